#include "DcCmdHandlers.h"

#include "DcCmd.h"

#include <QCoreApplication>
#include <QThread>

DcCmdHandlerMain::DcCmdHandlerMain(DruneClient* client, QObject* parent) : ZarCmdHandler(parent), client(client)
{
    DcCmd::RegisterMetaType();
}

DcCmdHandlerMain::~DcCmdHandlerMain() = default;

void DcCmdHandlerMain::Handle(ZarCmd* cmd)
{
    // The unit commands are served here as the engine learns them; a command
    // this handler does not know goes on to the handlers behind it.
    ZarCmdHandler::Handle(cmd);
}

// ---------------------------------------------------------------------------

CmdHandlerIrq::CmdHandlerIrq(QObject* parent) : ZarCmdHandler(parent)
{
    DcCmd::RegisterMetaType();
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
        Q_EMIT IpInfo(info->logicalUnitUuid, info->matchingIpUuid, info->ipUuid, info->ecoCompatible,
                      info->matchingEcoId, info->ecoId, info->projectIpUuid, info->projectEcoId);
        cmd->handled = true;
        return;
    }
    if (auto* event = qobject_cast<DcCmdUsbProbeEvent*>(cmd)) {
        Q_EMIT UsbProbeEvent(event->attached, event->detached, event->name, event->vendorId, event->productId);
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
