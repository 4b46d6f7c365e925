#include "DruneClient.h"

#include "DcCfgList.h"
#include "DcCmd.h"
#include "DcEngineMain.h"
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

void DruneClient::DcCmdSlot(DcCmd* cmd)
{
    if (engine)
        engine->DcCmdSlot(cmd);
}
