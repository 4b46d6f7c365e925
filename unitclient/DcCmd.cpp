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
