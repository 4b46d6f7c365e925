#include "DruneClient.h"

#include "DcCfgList.h"
#include "DcCmd.h"
#include "DcEngineMain.h"
#include "DcErrorCodes.h"
#include "DcErrorMessages.h"

DruneClient::DruneClient(QObject* parent) : LoggingQObject(parent)
{
    RegisterDcErrorMessages();
    DcCmd::RegisterMetaType();
    cfg = new DcCfgList;
    engine = new DcEngineMain(this, this);
    connect(this, &DruneClient::DcCmdSignal, this, &DruneClient::DcCmdSlot);
}

DruneClient::~DruneClient()
{
    // The queue thread may still serve a command that reaches the client;
    // it ends before the configuration goes.
    delete engine;
    engine = nullptr;
    remoteFiles.SetClient(nullptr);
    delete cfg;
}

void DruneClient::SetDeleteRemoteProject(bool enable)
{
    cfg->deleteRemoteProject = enable;
}

bool DruneClient::DeleteRemoteProject() const
{
    return cfg->deleteRemoteProject;
}

ZarRes DruneClient::DisconnectCurrent()
{
    // Without a unit link there is no user to disconnect.
    return ZarRes();
}

ZarRes DruneClient::SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                           const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig)
{
    Q_UNUSED(unitName);
    Q_UNUSED(session);
    Q_UNUSED(logicalUnit);
    Q_UNUSED(memoryConfig);
    // The allocation travels over the link of the connected unit; without a
    // link nothing can be sent.
    // TODO: send LinkMemoryAllocation once the client opens unit links.
    ZarRes res;
    res.AddErrorCode(DcErr::NotConnected);
    return res;
}

ZarRes DruneClient::RequestIbertMode()
{
    // TODO: switch the session to IBERT once the client opens unit links.
    ZarRes res;
    res.AddErrorCode(DcErr::NotConnected);
    return res;
}

void DruneClient::DcCmdSlot(DcCmd* cmd)
{
    if (engine)
        engine->DcCmdSlot(cmd);
}
