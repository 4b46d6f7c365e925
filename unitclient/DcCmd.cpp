#include "DcCmd.h"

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
    text += QStringLiteral("logicalUnitUuid : %1\n").arg(logicalUnitUuid);
    text += QStringLiteral("matchingIpUuid : %1\n").arg(matchingIpUuid ? 1 : 0);
    text += QStringLiteral("ipUuid : %1\n").arg(ipUuid);
    text += QStringLiteral("ecoCompatible : %1\n").arg(ecoCompatible ? 1 : 0);
    text += QStringLiteral("matchingEcoId : %1\n").arg(matchingEcoId ? 1 : 0);
    text += QStringLiteral("ecoId : %1\n").arg(ecoId);
    text += QStringLiteral("projectIpUuid : %1\n").arg(projectIpUuid);
    text += QStringLiteral("projectEcoId : %1\n").arg(projectEcoId);
}

DcCmdUsbProbeEvent::DcCmdUsbProbeEvent() : DcCmd(DcCmdType::UsbProbeEvent, AnyThread) {}

void DcCmdUsbProbeEvent::ToString(QString& text) const
{
    DcCmd::ToString(text);
    text += QStringLiteral("attached : %1\n").arg(attached ? 1 : 0);
    text += QStringLiteral("detached : %1\n").arg(detached ? 1 : 0);
    text += QStringLiteral("name : %1\n").arg(name);
    text += QStringLiteral("vendorId : 0x%1\n").arg(vendorId, 8, 16, QLatin1Char('0'));
    text += QStringLiteral("productId : 0x%1\n").arg(productId, 8, 16, QLatin1Char('0'));
}
