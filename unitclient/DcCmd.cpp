#include "DcCmd.h"

namespace {

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

DcCmd::DcCmd(quint32 type, qint32 threadType) : ZarCmd(type, threadType)
{
    RegisterMetaType();
}

DcCmd::~DcCmd() = default;

void DcCmd::RegisterMetaType()
{
    static const bool done = [] {
        qRegisterMetaType<DcCmd*>("DcCmd*");
        return true;
    }();
    Q_UNUSED(done);
}

DcCmdDrune::DcCmdDrune(quint32 type, qint32 threadType) : DcCmd(type, threadType) {}

void DcCmdDrune::ToString(QString& text) const
{
    DcCmd::ToString(text);
}

// ---------------------------------------------------------------------------

DcCmdDruneConnection::DcCmdDruneConnection(qint32 threadType) : DcCmdDrune(DcCmdType::DruneConnection, threadType) {}

void DcCmdDruneConnection::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("showConnectionDialog : %1\n").arg(Flag(showConnectionDialog));
    text += QStringLiteral("connectUser : %1\n").arg(Flag(connectUser));
    text += QStringLiteral("disconnectUser : %1\n").arg(Flag(disconnectUser));
    text += QStringLiteral("closeClient : %1\n").arg(Flag(closeClient));
    text += QStringLiteral("updateUi : %1\n").arg(Flag(updateUi));
    text += QStringLiteral("adminConnection : %1\n").arg(Flag(adminConnection));
    text += QStringLiteral("msgStreamFailure : %1\n").arg(Flag(msgStreamFailure));
}

DcCmdDruneAddRemove::DcCmdDruneAddRemove(qint32 threadType) : DcCmdDrune(DcCmdType::DruneAddRemove, threadType) {}

void DcCmdDruneAddRemove::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("showAddDruneDialog : %1\n").arg(Flag(showAddDruneDialog));
    text += QStringLiteral("addDrune : %1\n").arg(Flag(addDrune));
    text += QStringLiteral("address : %1\n").arg(address.toString());
    text += QStringLiteral("showRemoveDruneDialog : %1\n").arg(Flag(showRemoveDruneDialog));
    text += QStringLiteral("removeDrune : %1\n").arg(Flag(removeDrune));
    text += QStringLiteral("updateUi : %1\n").arg(Flag(updateUi));
    text += QStringLiteral("scanNetwork : %1\n").arg(Flag(scanNetwork));
}

DcCmdDruneNicManagement::DcCmdDruneNicManagement() : DcCmdDrune(DcCmdType::DruneNicManagement) {}

void DcCmdDruneNicManagement::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("nic : %1\n").arg(nic ? nic->name : QString());
    text += QStringLiteral("useNic : %1\n").arg(Flag(useNic));
    text += QStringLiteral("changeNicAddress : %1\n").arg(Flag(changeNicAddress));
    text += QStringLiteral("newIpAddress : %1\n").arg(newIpAddress.toString());
    text += QStringLiteral("newSubnetMask : %1\n").arg(newSubnetMask.toString());
    text += QStringLiteral("newGateway : %1\n").arg(newGateway.toString());
}

// ---------------------------------------------------------------------------

DcCmdSessionConnection::DcCmdSessionConnection() : DcCmdDrune(DcCmdType::SessionConnection) {}

void DcCmdSessionConnection::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("connect : %1\n").arg(Flag(connect));
    text += QStringLiteral("connectForIbert : %1\n").arg(Flag(connectForIbert));
    text += QStringLiteral("disconnect : %1\n").arg(Flag(disconnect));
    text += QStringLiteral("disconnectForce : %1\n").arg(Flag(disconnectForce));
    text += QStringLiteral("closeClient : %1\n").arg(Flag(closeClient));
    text += QStringLiteral("reconnect : %1\n").arg(Flag(reconnect));
    text += QStringLiteral("autoDisconnect : %1\n").arg(Flag(autoDisconnect));
    text += QStringLiteral("uuid : %1\n").arg(uuid);
}

DcCmdSessionUpdate::DcCmdSessionUpdate() : DcCmdDrune(DcCmdType::SessionUpdate) {}

void DcCmdSessionUpdate::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("session : %1\n").arg(session.uuid);
}

DcCmdSessionCount::DcCmdSessionCount() : DcCmdDrune(DcCmdType::SessionCount) {}

DcCmdSessionGetInfo::DcCmdSessionGetInfo() : DcCmdDrune(DcCmdType::SessionGetInfo, AnyThread) {}

void DcCmdSessionGetInfo::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("byIndex : %1\n").arg(Flag(byIndex));
    text += QStringLiteral("index : %1\n").arg(index);
    text += QStringLiteral("byUuid : %1\n").arg(Flag(byUuid));
    text += QStringLiteral("uuid : %1\n").arg(uuid);
}

DcCmdSessionAddRemove::DcCmdSessionAddRemove() : DcCmdDrune(DcCmdType::SessionAddRemove) {}

void DcCmdSessionAddRemove::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("add : %1\n").arg(Flag(add));
    text += QStringLiteral("remove : %1\n").arg(Flag(remove));
    text += QStringLiteral("session : %1\n").arg(session.uuid);
}

DcCmdSessionNewUuid::DcCmdSessionNewUuid() : DcCmdDrune(DcCmdType::SessionNewUuid) {}

DcCmdSessionGetTargetFolder::DcCmdSessionGetTargetFolder() : DcCmdDrune(DcCmdType::SessionGetTargetFolder) {}

void DcCmdSessionGetTargetFolder::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("uuid : %1\n").arg(uuid);
}

// ---------------------------------------------------------------------------

DcCmdUsersManagement::DcCmdUsersManagement(qint32 threadType) : DcCmdDrune(DcCmdType::UsersManagement, threadType) {}

void DcCmdUsersManagement::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("getUserInfo : %1\n").arg(Flag(getUserInfo));
    text += QStringLiteral("addUser : %1\n").arg(Flag(addUser));
    text += QStringLiteral("editUser : %1\n").arg(Flag(editUser));
    text += QStringLiteral("deleteUser : %1\n").arg(Flag(deleteUser));
    text += QStringLiteral("changePassword : %1\n").arg(Flag(changePassword));
    text += QStringLiteral("cfgUser : %1\n").arg(cfgUser.userName);
    text += QStringLiteral("newCfgUser : %1\n").arg(newCfgUser.userName);
    text += QStringLiteral("cfgDrune : %1\n").arg(cfgDrune ? cfgDrune->name : QString());
}

DcCmdStartAdminConsole::DcCmdStartAdminConsole() : DcCmdDrune(DcCmdType::StartAdminConsole, AnyThread) {}

// ---------------------------------------------------------------------------

DcCmdIbert::DcCmdIbert() : DcCmdDrune(DcCmdType::Ibert) {}

DcCmdIbert::~DcCmdIbert() = default;

DcCmdEyeScan::DcCmdEyeScan() : DcCmdDrune(DcCmdType::EyeScan) {}

DcCmdEyeScan::~DcCmdEyeScan() = default;

DcCmdEyeScanValue::DcCmdEyeScanValue() : DcCmdDrune(DcCmdType::EyeScanValue) {}

void DcCmdEyeScanValue::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("channelId : %1\n").arg(channelId);
}

// ---------------------------------------------------------------------------

DcCmdIpLinkState::DcCmdIpLinkState() : DcCmd(DcCmdType::IpLinkState, AnyThread) {}

void DcCmdIpLinkState::ToString(QString& text) const
{
    DcCmd::ToString(text);
    text += QStringLiteral("logicalUnitUuid : %1\n").arg(logicalUnitUuid);
    text += QStringLiteral("linkUp : %1\n").arg(linkUp ? 1 : 0);
}

DcCmdIpInfo::DcCmdIpInfo() : DcCmd(DcCmdType::IpInfo, AnyThread) {}

void DcCmdIpInfo::ToString(QString& text) const
{
    DcCmd::ToString(text);
    text += QStringLiteral("logicalUnitUuid : %1\n").arg(info.logicalUnitUuid);
    text += QStringLiteral("matchingIpUuid : %1\n").arg(info.matchingIpUuid ? 1 : 0);
    text += QStringLiteral("ipUuid : %1\n").arg(info.ipUuid);
    text += QStringLiteral("ecoCompatible : %1\n").arg(info.ecoCompatible ? 1 : 0);
    text += QStringLiteral("matchingEcoId : %1\n").arg(info.matchingEcoId ? 1 : 0);
    text += QStringLiteral("ecoId : %1\n").arg(info.ecoId);
    text += QStringLiteral("projectIpUuid : %1\n").arg(info.projectIpUuid);
    text += QStringLiteral("projectEcoId : %1\n").arg(info.projectEcoId);
}

DcCmdUsbProbeEvent::DcCmdUsbProbeEvent() : DcCmd(DcCmdType::UsbProbeEvent, AnyThread) {}

void DcCmdUsbProbeEvent::ToString(QString& text) const
{
    DcCmd::ToString(text);
    text += QStringLiteral("attached : %1\n").arg(event.attached ? 1 : 0);
    text += QStringLiteral("detached : %1\n").arg(event.detached ? 1 : 0);
    text += QStringLiteral("name : %1\n").arg(event.name);
    text += QStringLiteral("vendorId : 0x%1\n").arg(event.vendorId, 8, 16, QLatin1Char('0'));
    text += QStringLiteral("productId : 0x%1\n").arg(event.productId, 8, 16, QLatin1Char('0'));
}

DcCmdGetUsbProbeInfo::DcCmdGetUsbProbeInfo() : DcCmdDrune(DcCmdType::GetUsbProbeInfo) {}
