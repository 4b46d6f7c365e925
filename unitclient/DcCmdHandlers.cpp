#include "DcCmdHandlers.h"

#include "DcCfgList.h"
#include "DcCmd.h"
#include "DcCmdHandlerDrune.h"
#include "DcErrorCodes.h"
#include "DruneClient.h"

#include <QCoreApplication>
#include <QThread>

DcCmdHandlerMainGuiWorker::DcCmdHandlerMainGuiWorker(DruneClient* client) : client(client)
{
    // Made on whatever thread builds the engine; it works on the GUI thread.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

void DcCmdHandlerMainGuiWorker::RunAndWait(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void DcCmdHandlerMainGuiWorker::CmdHandler(DcCfgLink* link)
{
    if (DcClientUi* ui = DruneClient::Ui())
        ui->RunAdminConsole(*client, link);
    else
        Q_EMIT Log(QStringLiteral("The administration panel is not available in this program."), ZarLog::Debug);
}

// ---------------------------------------------------------------------------

DcCmdHandlerMain::DcCmdHandlerMain(DruneClient* client, QObject* parent) : ZarCmdHandler(parent), client(client)
{
    DcCmd::RegisterMetaType();
    qRegisterMetaType<DcCfgLink*>();
    guiWorker = new DcCmdHandlerMainGuiWorker(client);
    if (client) {
        connect(guiWorker, &DcCmdHandlerMainGuiWorker::DcCmdSignal, client, &DruneClient::DcCmdSlot);
        connect(guiWorker, &DcCmdHandlerMainGuiWorker::Log, client, &DruneClient::Log);
    }
    druneHandler = new DcCmdHandlerDrune(client, guiWorker);
    AddHandler(druneHandler);
}

DcCmdHandlerMain::~DcCmdHandlerMain()
{
    delete druneHandler;
    // Deleted with its pending calls where it lives; from another thread it
    // goes once that thread gets to it.
    if (guiWorker->thread() == QThread::currentThread())
        delete guiWorker;
    else
        guiWorker->deleteLater();
}

void DcCmdHandlerMain::Handle(ZarCmd* cmd)
{
    if (!client) {
        ZarCmdHandler::Handle(cmd);
        return;
    }
    if (auto* connection = qobject_cast<DcCmdDruneConnection*>(cmd))
        HandleConnection(connection);
    else if (auto* addRemove = qobject_cast<DcCmdDruneAddRemove*>(cmd))
        HandleAddRemove(addRemove);
    else if (auto* nic = qobject_cast<DcCmdDruneNicManagement*>(cmd))
        HandleNic(nic);
    else if (auto* console = qobject_cast<DcCmdStartAdminConsole*>(cmd))
        HandleAdminConsole(console);
    else
        // The commands on one unit's data, then the handlers behind.
        ZarCmdHandler::Handle(cmd);
}

void DcCmdHandlerMain::HandleConnection(DcCmdDruneConnection* cmd)
{
    const bool anything = cmd->showConnectionDialog || cmd->connectUser || cmd->disconnectUser || cmd->closeClient
                          || cmd->msgStreamFailure;
    // Only for the views: the UI handler passes it on.
    if (!anything)
        return;
    // A link that left the configuration meanwhile is not touched.
    if (cmd->link && !client->Cfg()->Contains(cmd->link)) {
        cmd->AddErrorCode(DcErr::UnitLinkNotFound);
        cmd->handled = true;
        return;
    }
    ZarRes res;
    if (cmd->showConnectionDialog) {
        guiWorker->RunAndWait([&] { res.AddMessages(client->ShowConnectionDialog(cmd->link)); });
    } else if (cmd->connectUser) {
        res.AddMessages(client->ConnectUser(cmd->link, cmd->adminConnection));
    } else if (cmd->msgStreamFailure) {
        res.AddMessages(client->DropLink(cmd->link));
    } else if (cmd->disconnectUser) {
        res.AddMessages(cmd->link ? client->DisconnectUser(cmd->link) : client->DisconnectCurrent());
    }
    if (cmd->disconnectUser && cmd->closeClient)
        Q_EMIT client->ReqAppClose();
    cmd->MergeRes(res);
    cmd->handled = true;
}

void DcCmdHandlerMain::HandleAddRemove(DcCmdDruneAddRemove* cmd)
{
    ZarRes res;
    bool served = true;
    if (cmd->showAddDruneDialog) {
        guiWorker->RunAndWait([&] { res.AddMessages(client->ShowAddDruneDialog(cmd->done)); });
    } else if (cmd->addDrune) {
        res.AddMessages(client->AddDrune(cmd->address));
    } else if (cmd->showRemoveDruneDialog) {
        res.AddMessages(client->RemoveDrune(cmd->link));
    } else if (cmd->removeDrune) {
        res.AddMessages(client->DeleteDruneLink(cmd->link));
    } else if (cmd->scanNetwork) {
        res.AddMessages(client->DiscoverServers(false, true));
        // The views still refresh: the UI handler passes it on.
        served = !cmd->updateUi;
    } else {
        served = false;
    }
    cmd->MergeRes(res);
    cmd->handled = served;
}

void DcCmdHandlerMain::HandleNic(DcCmdDruneNicManagement* cmd)
{
    if (!cmd->changeNicAddress)
        return;
    cmd->MergeRes(
        client->ChangeNicAddress(cmd->link, cmd->nic, cmd->newIpAddress, cmd->newSubnetMask, cmd->newGateway));
    cmd->handled = true;
}

void DcCmdHandlerMain::HandleAdminConsole(DcCmdStartAdminConsole* cmd)
{
    // The panel runs modally on the GUI thread; the engine goes on.
    QMetaObject::invokeMethod(guiWorker, "CmdHandler", Qt::QueuedConnection, Q_ARG(DcCfgLink*, cmd->link));
    cmd->handled = true;
}

// ---------------------------------------------------------------------------

CmdHandlerIrq::CmdHandlerIrq(QObject* parent) : ZarCmdHandler(parent)
{
    DcCmd::RegisterMetaType();
    RegisterDcIpInfoTypes();
}

CmdHandlerIrq::~CmdHandlerIrq() = default;

void CmdHandlerIrq::Handle(ZarCmd* cmd)
{
    // A command of another class that carries one of these codes goes on.
    if (auto* linkState = qobject_cast<DcCmdIpLinkState*>(cmd)) {
        Q_EMIT IpLinkState(linkState->logicalUnitUuid, linkState->linkUp);
        cmd->handled = true;
        return;
    }
    if (auto* info = qobject_cast<DcCmdIpInfo*>(cmd)) {
        Q_EMIT IpInfo(info->info);
        cmd->handled = true;
        return;
    }
    if (auto* event = qobject_cast<DcCmdUsbProbeEvent*>(cmd)) {
        Q_EMIT UsbProbeEvent(event->event);
        cmd->handled = true;
        return;
    }
    ZarCmdHandler::Handle(cmd);
}

// ---------------------------------------------------------------------------

CmdHandlerUi::CmdHandlerUi(QObject* parent) : ZarCmdHandler(parent)
{
    DcCmd::RegisterMetaType();
}

CmdHandlerUi::~CmdHandlerUi() = default;

void CmdHandlerUi::SetAdminDialog(QObject* dialog)
{
    adminDialog = dialog;
}

void CmdHandlerUi::SetConnectionDialog(QObject* dialog)
{
    connectionDialog = dialog;
}

void CmdHandlerUi::SetEmergencyDialog(QObject* dialog)
{
    emergencyDialog = dialog;
}

void CmdHandlerUi::Handle(ZarCmd* cmd)
{
    if (cmd->handled)
        return;
    // The registrations are read and the views called on this object's
    // thread only, so a view that closes meanwhile is never called.
    if (QThread::currentThread() == thread())
        OfferToViews(cmd);
    else
        QMetaObject::invokeMethod(this, "OfferToViews", Qt::BlockingQueuedConnection, Q_ARG(ZarCmd*, cmd));
}

void CmdHandlerUi::OfferToViews(ZarCmd* cmd)
{
    const struct
    {
        QObject* view;
        const char* method;
    } offers[] = {
        {adminDialog.data(), "HandleDruneAddRemove"},
        {connectionDialog.data(), "HandleCmd"},
        {emergencyDialog.data(), "HandleDruneAddRemove"},
    };
    for (const auto& offer : offers) {
        if (cmd->handled)
            break;
        if (offer.view)
            QMetaObject::invokeMethod(offer.view, offer.method, Qt::DirectConnection, Q_ARG(ZarCmd*, cmd));
    }
}
