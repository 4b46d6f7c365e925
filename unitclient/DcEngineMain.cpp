#include "DcEngineMain.h"

#include "DcCmd.h"
#include "DcCmdHandlers.h"

#include "common/ZarCmd.h"

DcEngineMain::DcEngineMain(DruneClient* client, QObject* parent) : LoggingQObject(parent)
{
    DcCmd::RegisterMetaType();
    root = new ZarCmdHandler;
    mainHandler = new DcCmdHandlerMain(client);
    root->AddHandler(mainHandler);
    queue = new ZarCmdQueue(root, false);
    queue->setObjectName(QStringLiteral("DcEngineMain"));
    connect(queue, &ZarCmdQueue::Log, this, &DcEngineMain::Log);
}

DcEngineMain::~DcEngineMain()
{
    delete queue;
    queue = nullptr;
    delete mainHandler;
    delete root;
}

void DcEngineMain::AddHandler(ZarCmdHandler* handler)
{
    if (handler)
        root->AddHandler(handler);
}

bool DcEngineMain::RemoveHandler(ZarCmdHandler* handler)
{
    return root->RemoveHandler(handler);
}

void DcEngineMain::DcCmdSlot(DcCmd* cmd)
{
    if (cmd)
        queue->Add(cmd);
}
