// The handlers of the unit command chain: the engine's own handler, which
// serves the unit commands on the engine's queue thread, and the main
// program's two handlers that the unit interface appends behind it.
#pragma once

#include "DcIpInfo.h"

#include "common/ZarCmd.h"
#include "common/ZarLog.h"

#include <QPointer>

#include <functional>

class DcCfgLink;
class DcCmd;
class DcCmdDruneAddRemove;
class DcCmdDruneConnection;
class DcCmdDruneNicManagement;
class DcCmdHandlerDrune;
class DcCmdStartAdminConsole;
class DruneClient;

// Lives in the GUI thread and runs there what the engine's handler may not
// do on its own thread: the dialogs of the unit client. Its DcCmdSignal and
// Log carry what those dialogs send.
class DcCmdHandlerMainGuiWorker : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcCmdHandlerMainGuiWorker(DruneClient* client);

    // Runs fn on the GUI thread and waits for it (at once when called
    // there).
    void RunAndWait(const std::function<void()>& fn);

public Q_SLOTS:
    // Runs the administration panel for the link, modally; nobody waits.
    void CmdHandler(DcCfgLink* link);

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

private:
    DruneClient* client;
};

// Serves the unit commands for the unit client: connection, units of the
// configuration, network cards and the administration console here, the
// commands on one unit's data through its child DcCmdHandlerDrune. Lives in
// the engine and runs on the queue's worker thread.
class DcCmdHandlerMain : public ZarCmdHandler
{
    Q_OBJECT
public:
    explicit DcCmdHandlerMain(DruneClient* client, QObject* parent = nullptr);
    ~DcCmdHandlerMain() override;

    void Handle(ZarCmd* cmd) override;

    DruneClient* Client() const { return client; }
    DcCmdHandlerMainGuiWorker* GuiWorker() const { return guiWorker; }

private:
    void HandleConnection(DcCmdDruneConnection* cmd);
    void HandleAddRemove(DcCmdDruneAddRemove* cmd);
    void HandleNic(DcCmdDruneNicManagement* cmd);
    void HandleAdminConsole(DcCmdStartAdminConsole* cmd);

    DruneClient* client;
    DcCmdHandlerMainGuiWorker* guiWorker;
    DcCmdHandlerDrune* druneHandler;
};

// Turns the unit's interrupt commands into signals for the main window.
class CmdHandlerIrq : public ZarCmdHandler
{
    Q_OBJECT
public:
    explicit CmdHandlerIrq(QObject* parent = nullptr);
    ~CmdHandlerIrq() override;

    void Handle(ZarCmd* cmd) override;

Q_SIGNALS:
    void IpLinkState(quint32 logicalLinkUuid, bool linkUp);
    void IpInfo(DcIpInfo info);
    void UsbProbeEvent(DcUsbProbeEventInfo event);
};

// Offers every command that no handler before it took to the views that
// follow the unit list while they are open: the administration login, the
// unit connection panel and the recovery view, in that order and while the
// command stays unhandled. The views are widgets: the offer runs on the GUI
// thread (the thread this handler lives in) and the engine thread waits for
// it. A view takes the offer through its invokable method
// HandleDruneAddRemove(ZarCmd*) (administration and recovery) or
// HandleCmd(ZarCmd*) (connection panel).
class CmdHandlerUi : public ZarCmdHandler
{
    Q_OBJECT
public:
    explicit CmdHandlerUi(QObject* parent = nullptr);
    ~CmdHandlerUi() override;

    // The dialog that such commands address while it is open, or null.
    // Called on the GUI thread.
    void SetAdminDialog(QObject* dialog);
    void SetConnectionDialog(QObject* dialog);
    void SetEmergencyDialog(QObject* dialog);

    void Handle(ZarCmd* cmd) override;

private Q_SLOTS:
    void OfferToViews(ZarCmd* cmd);

private:
    QPointer<QObject> adminDialog;
    QPointer<QObject> connectionDialog;
    QPointer<QObject> emergencyDialog;
};
