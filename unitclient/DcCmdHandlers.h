// The handlers of the unit command chain: the engine's own handler, which
// serves the unit commands on the engine's queue thread, and the main
// program's two handlers that the unit interface appends behind it.
#pragma once

#include "common/ZarCmd.h"

#include <QPointer>

class DruneClient;

// Serves the unit commands for the unit client; lives in the engine and runs
// on the queue's worker thread.
class DcCmdHandlerMain : public ZarCmdHandler
{
    Q_OBJECT
public:
    explicit DcCmdHandlerMain(DruneClient* client, QObject* parent = nullptr);
    ~DcCmdHandlerMain() override;

    void Handle(ZarCmd* cmd) override;

    DruneClient* Client() const { return client; }

private:
    DruneClient* client;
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
    void IpInfo(quint32 logicalUnitUuid, bool matchingIpUuid, QString ipUuid, bool ecoCompatible, bool matchingEcoId,
                quint16 ecoId, QString projectIpUuid, quint16 projectEcoId);
    void UsbProbeEvent(bool attached, bool detached, QString name, unsigned vendorId, unsigned productId);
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
