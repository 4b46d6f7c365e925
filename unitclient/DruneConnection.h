// The unit connection flow as the main window and the script contexts run
// it: it brings the client to a connected session on a unit for the open
// project and keeps the project's capture memory in step with that session.
//
// The connection panel (unit list, login and session choice) is not part of
// this client yet, so Run only confirms a session the client already holds;
// ConnectionDialog stays null until the panel exists.
#pragma once

#include "common/ZarLog.h"

#include <QObject>
#include <QPointer>

class CfgDB;
class DcCfgLogicalUnit;
class DruneIntf;
class QWidget;

class DruneConnection : public LoggingQObject
{
    Q_OBJECT
public:
    // Neither record is owned; the parent widget is where the panel opens.
    DruneConnection(CfgDB* project, DruneIntf* druneIntf, QWidget* parentWidget);
    ~DruneConnection() override;

    // 0 when the client holds a connected session on its current unit, else
    // a code of the application catalogue; failures are logged here (with a
    // box when showDialog is set: the user asked for the connection).
    quint32 Run(bool showDialog);

    // Sets each project capture unit's capture memory (MBytes) from the
    // connected session's logical unit. True when a value changed.
    bool RefreshCaptureMemory();

    // The panel that unit requests for the user address while Run runs;
    // null while there is none.
    QObject* ConnectionDialog() const { return connectionDialog; }

    // The logical unit the connected session serves, or null.
    const DcCfgLogicalUnit* ConnectedLogicalUnit() const;

Q_SIGNALS:
    void SaveProjectFile(bool* success);
    void ProjectFileSent();

private:
    CfgDB* project;
    DruneIntf* druneIntf;
    QPointer<QObject> connectionDialog;
};
