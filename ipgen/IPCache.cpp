#include "IPCache.h"

#include <QStandardPaths>

namespace {
constexpr int StoreFailed = int(0x80030602u);
}

IPCache::IPCache()
{
    ZarLog::RegisterMetaType();
}

void IPCache::SetConfig(CfgDBProbesDictionary* probesDictionary, CfgDBCoreInsertion* core)
{
    probes = probesDictionary;
    coreInsertion = core;
}

void IPCache::SetRoot(const QString& vendor, const QString& version)
{
    root = QStringLiteral("%1/ipcache/%2/%3")
               .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), vendor, version);
}

int IPCache::Store()
{
    return StoreFailed;
}

IPCacheXil::IPCacheXil(IPGenShell* shellLink) : shell(shellLink)
{
}
