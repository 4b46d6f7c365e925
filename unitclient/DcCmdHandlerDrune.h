// Serves the unit commands on one unit's data through the live link of the
// command's link (or of the connected unit when the command names none):
// sessions, user accounts, files, link diagnostics and the USB probe. A
// child of the engine's main handler; runs on the queue's worker thread.
#pragma once

#include "common/ZarCmd.h"

#include <QFuture>
#include <QMap>
#include <QMutex>

class DcCfgLink;
class DcCmdDrune;
class DcCmdEyeScan;
class DcCmdEyeScanValue;
class DcCmdFileManagement;
class DcCmdHandlerMainGuiWorker;
class DcCmdIbert;
class DcCmdSessionAddRemove;
class DcCmdSessionConnection;
class DcCmdSessionUpdate;
class DcCmdUsersManagement;
class DcDruneLink;
class DruneClient;

class DcCmdHandlerDrune : public ZarCmdHandler
{
    Q_OBJECT
public:
    DcCmdHandlerDrune(DruneClient* client, DcCmdHandlerMainGuiWorker* guiWorker, QObject* parent = nullptr);
    // Waits for the eye-scan readers still running.
    ~DcCmdHandlerDrune() override;

    void Handle(ZarCmd* cmd) override;

    // How long an eye-scan value command waits for the unit to start the
    // stream before it fails.
    static constexpr int EyeScanStartTimeoutMs = 5000;

private:
    // The live link for the command, or an error entry in the command.
    DcDruneLink* LinkFor(DcCmdDrune* cmd);
    void HandleSessionConnection(DcCmdSessionConnection* cmd);
    void HandleSessionUpdate(DcCmdSessionUpdate* cmd);
    void HandleSessionAddRemove(DcCmdSessionAddRemove* cmd);
    void HandleUsers(DcCmdUsersManagement* cmd);
    void HandleFiles(DcCmdFileManagement* cmd);
    void HandleIbert(DcCmdIbert* cmd);
    void HandleEyeScan(DcCmdEyeScan* cmd);
    void HandleEyeScanValue(DcCmdEyeScanValue* cmd);
    // The uuid of the first logical unit of the link's session; 0 with an
    // error entry in the command when there is none.
    quint32 LogicalUnitOf(DcCmdDrune* cmd);
    void Report(const QString& text, bool success);

    DruneClient* client;
    DcCmdHandlerMainGuiWorker* guiWorker;
    QMutex scansMutex;
    QMap<quint32, QFuture<void>> scans;  // channel id -> its eye-scan reader
};
