// The wave panel: the central widget of a viewer window, which opens a
// signal database and shows its name, value and wave columns.
//
// Minimal for now: the window's side of the panel (its signals, the services
// the window attaches, the file name of the open database, idling and
// stopping); it holds no database yet, so closing finds nothing to close.
#pragma once

#include "UiLocker.h"
#include "common/ZarLog.h"

#include <QHostAddress>
#include <QString>
#include <QWidget>

class RemoteFileIntf;
class SyrinthPersistentSettings;
class UserAction;
class WaitCursor;

class WavePanel : public QWidget
{
    Q_OBJECT
public:
    explicit WavePanel(QWidget* parent = nullptr);
    ~WavePanel() override;

    // What the window shares with its panel; none of them is owned.
    void Attach(SyrinthPersistentSettings* settings, UiLocker* locker, WaitCursor* waitCursor);

    // The file name of the open database, empty when none is open.
    QString DataBase() const;
    // The unit's file interface, through which pointer files to databases on
    // the unit are opened; null while no unit is connected.
    void SetRemoteFileIntf(RemoteFileIntf* remoteFiles);
    RemoteFileIntf* RemoteFiles() const { return remoteFiles; }

    // Returns once no action is being handled and no refresh runs; on the
    // GUI thread this thread's events are processed meanwhile.
    void WaitIdle();
    // Waits until idle; later actions are dropped.
    void StopHandling();
    // Closes the open database; with refresh, under feature lock
    // UiFeatureCloseFile and followed by a refresh of the columns.
    void CloseFile(bool refresh);

Q_SIGNALS:
    void UserActionEvent(UserAction* action);
    void UiSetLock(UiFeatures feature, bool value);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DataBaseLoaded(bool success);
    void DataBaseChanged(QString fileName, bool remote);
    void DefaultSettingsChanged(void* source);
    void ConnectDrune(QHostAddress ipAddress, QString userName, qint32* res);

private:
    SyrinthPersistentSettings* settings = nullptr;
    UiLocker* locker = nullptr;
    WaitCursor* waitCursor = nullptr;
    RemoteFileIntf* remoteFiles = nullptr;
    bool stopped = false;
};
