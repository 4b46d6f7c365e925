#include "NetlistExplorer.h"

#include "VivadoIntf.h"

NetlistExplorer::NetlistExplorer(VivadoIntf* intf, QObject* parent) : QObject(parent), intf(intf)
{
    if (intf)
        connect(intf, &VivadoIntf::Log, this, &NetlistExplorer::Log);
}

NetlistExplorer::~NetlistExplorer() = default;
