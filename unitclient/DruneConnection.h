// The unit connection flow as the main window and the script contexts run
// it: it brings the client to a connected session on a unit for the open
// project, sends the project file to each logical unit of that session and
// keeps the project's capture memory in step with the session.
//
// The project keeps each capture unit's capture memory in bytes; the unit
// gives it in MBytes (2^20 bytes). Both directions convert here.
//
// The connection panel (unit list, login and session choice) belongs to the
// administration dialogs: a program that installs a DcClientUi with one gets
// it made at construction (when a parent widget is given); without it
// ConnectionDialog stays null and Run works with the session the client
// holds.
#pragma once

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureTarget.h"

#include "common/ZarLog.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CfgDB;
class CfgDBDesignDebugging;
class DcCfgDrune;
class DcCfgLogicalUnit;
class DcConnectionView;
class DruneClient;
class DruneIntf;
class QWidget;

class DruneConnection : public LoggingQObject
{
    Q_OBJECT
public:
    // Neither record is owned; the parent widget is where the panel opens.
    DruneConnection(CfgDB* project, DruneIntf* druneIntf, QWidget* parentWidget);
    ~DruneConnection() override;

    // With showDialog and a connection panel: ShowDialog. Otherwise 0 when
    // the client holds a connected session on a unit (after the project was
    // sent to the session), else a non-zero code of the application
    // catalogue; failures are logged here (with a box when showDialog is
    // set: the user asked for the connection).
    quint32 Run(bool showDialog);
    // The connection panel (when there is one), then the project for the
    // connected session: 0 unless sending a project file failed.
    quint32 ShowDialog();

    // Sets each project capture unit's capture memory from the connected
    // session's logical unit (MBytes x 2^20 bytes), logs it and asks for
    // the project to be saved when a value changed.
    bool UpdateCaptureMemory(const DcCfgDrune* unit);
    // The same without logging or saving. True when a value changed.
    bool RefreshCaptureMemory();

    // 0x80028001 without a unit, 0x80028002 when it has no session;
    // otherwise for each logical unit of the unit's first session loads the
    // project file into a fresh project, gives it the logical unit's
    // capture memory and sends it there (0x80010007 when that fails, the
    // loader's code when the file does not load); emits ProjectFileSent
    // when all went.
    // With ownFiles, a logical unit that names a project file of this
    // computer (the connection panel's choice) gets that file instead.
    quint32 SendProjectToSessions(DruneClient* client, const DcCfgDrune* unit, const QString& projectFilePath,
                                  bool ownFiles = false);

    // The panel that unit requests for the user address while Run runs;
    // null while there is none.
    QObject* ConnectionDialog() const { return connectionDialog; }

    // Asks the unit, for every capture unit of the connected session's first
    // logical unit, for its stored capture configuration, and emits
    // StartStateTracking for each one found (the target names the unit's
    // serial number, the logical unit's uuid and the capture unit's index).
    // Returns how many were found. ShowDialog calls it once the session is
    // connected.
    int ReportStoredCaptureConfigs();
    // The unit whose session the client holds, and that session's first
    // logical unit; null when there is none.
    const DcCfgDrune* ConnectedUnit() const;
    const DcCfgLogicalUnit* ConnectedLogicalUnit() const;

Q_SIGNALS:
    void SaveProjectFile(bool* success);
    void ProjectFileSent();
    // Once per capture unit with a capture configuration stored on the
    // unit, when a session connects: capture control follows it.
    void StartStateTracking(CaptureTarget captureTarget, CaptureConfigDrune druneConfig);

private:
    // The project to the unit's connected session, then its capture memory
    // into the project: 0 unless sending failed (nothing to do without a
    // connected session).
    quint32 SendToConnectedSession(const DcCfgDrune* unit, bool ownFiles);

    CfgDB* project;
    DruneIntf* druneIntf;
    QPointer<QObject> connectionDialog;
    std::unique_ptr<DcConnectionView> view;
    bool viewWired = false;
};
