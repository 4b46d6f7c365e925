#include "chDruneConnection.h"

#include "unitclient/DcCmd.h"

chDruneConnectionBase::chDruneConnectionBase(QObject* parent) : QObject(parent)
{
    DcCmd::RegisterMetaType();
    CaptureTarget::RegisterMetaType();
    CaptureConfigDrune::RegisterMetaType();
}

chDruneConnection::chDruneConnection(CfgDB* project, DruneIntf* druneIntf, QObject* parent)
    : chDruneConnectionBase(parent), project(project), druneIntf(druneIntf)
{
}

chDruneConnection::~chDruneConnection() = default;

void chDruneConnection::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // The drune commands (connect, disconnect, session, files, IP flags)
    // arrive with the unit connection flow; until then a command on this
    // path is left to end as an unknown context.
    Q_UNUSED(cmd);
    Q_UNUSED(reply);
}
