#include "IPGenShell.h"

IPGenShell::IPGenShell(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
}

IPGenShell::~IPGenShell() = default;
