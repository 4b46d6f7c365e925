// Syrinth, the waveform viewer window: a main window whose central widget is
// the wave panel, with its own menu bar and toolbar, feature lock, action
// queue with its handler chain, and the script context "wave_viewer".
//
// Hosts (the capture page of the main program, the tabs of Nerith, the
// viewer of Halvern) create one window per viewer, embed it, and drive it
// only through the public operations below. Everything the user does inside
// it travels as user actions through the window's queue, served one at a
// time on its worker thread "UserActionQueueWorker".
#pragma once

#include "viewer/model/SyrinthUah.h"
#include "viewer/model/UiLocker.h"
#include "common/ZarLog.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class MainMenu;
class MainToolbar;
class RemoteFileIntf;
class ScriptCmdHandler;
class SyrinthPersistentSettings;
class UserActionHandler;
class QStatusBar;
class UnitConnectionStatus;
class UserActionQueue;
class WaitCursor;
class WaveFileImporter;
class WavePanel;
class chSyrinth;

class Syrinth : public QMainWindow, private SyrinthOperations
{
    Q_OBJECT
public:
    // settings: the viewer settings the host shares between its viewers (not
    // owned); without them the window keeps a store of its own.
    explicit Syrinth(QWidget* parent = nullptr, SyrinthPersistentSettings* settings = nullptr);
    // Emits nothing from its start on: a host hears nothing of what the
    // window's close cuts short.
    ~Syrinth() override;

    // Queues the opening of a database; the panel signals DataBaseLoaded.
    void QueueLoadSdfFile(const QString& filePath);
    // The host is about to delete the window (its close is decided): a load
    // under way or queued ends at once, and nothing opens any more. The
    // window's destructor does it too; a host calls it ahead where it waits
    // for the viewer before that (Refresh).
    void BeginClose();
    // Empties the viewer once the panel is idle: with blocking at once on the
    // calling thread, else through the queue.
    void Refresh(bool blocking, bool refresh);
    // The file name of the open database, empty when none is open.
    QString DataBase() const;
    // Whether a load of a database (QueueLoadSdfFile, LoadSdfFile) still
    // waits in the queue or runs; any thread.
    bool LoadPending() const;
    // The connected unit's file interface (null when none): databases on the
    // unit are opened through it; unit tells which unit is connected, so
    // that a pointer file to another unit is refused.
    void SetRemoteFileIntf(RemoteFileIntf* remoteFiles, const UnitConnectionStatus* unit = nullptr);
    // The main program's dock hides the window's own menu bar.
    void SetMenuBarVisible(bool visible);
    // The formats the export dialog offers: a mask of its format codes
    // (SdfExportDialog::ExportFormat), listed in the order of the codes.
    void SetExportFormats(int mask);
    // The file that a database was imported from in this window (a dump the
    // user opened), empty when it was not.
    QString ImportSourceOf(const QString& database) const;
    // "wave_viewer": the host adds it to its own script context.
    ScriptCmdHandler* ScriptContext() const;
    // What Help > "&About Syrinth..." shows: the host program's About dialog.
    void SetAboutHandler(std::function<void()> showAbout);
    // Another viewer of the host changed the display defaults (source is
    // what its DefaultSettingsChanged carried): this one reads the settings
    // again, gives the new defaults to its waves that still carry the old
    // ones, and refreshes. Nothing when source is this viewer's own.
    // GUI thread.
    void OtherViewerSettingsChanged(void* source);

    SyrinthPersistentSettings* Settings() const { return settings; }

    // Shows what a load is doing (StatusText) in the status bar the host
    // gives when a line comes (its main window's; none: not shown), and
    // what that bar showed before once the load is over. A line the host
    // shows meanwhile stays.
    void ShowStatusIn(std::function<QStatusBar*()> statusBar);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DataBaseChanged(QString filename, bool remote);
    void DataBaseLoaded(bool success);
    void DefaultSettingsChanged(void* source);
    // What a load is doing ("Opening run.sdf...", "Reading the wave layout
    // of run.sdf: 40%"), for the host's status line; empty once it is over.
    void StatusText(QString text);
    // Answered synchronously by the host through the pointer.
    void RequestDefaultExportFolder(QString* folder);
    void RequestDefaultSdfFile(QString* sdfFile);
    // The panel asks the host to connect to the unit that holds a database;
    // the host writes its result code through res, 0 for success. Emitted
    // on the GUI thread: connect it directly (ConfirmDruneConnection).
    void ConnectDrune(QHostAddress ipAddress, QString userName, qint32* res);

public Q_SLOTS:
    // Queues the opening of a database. With done given, success receives
    // whether the database opened and then done turns true, both written on
    // the GUI thread; the requester waits on done while processing events.
    void LoadSdfFile(QString filePath, bool* done = nullptr, bool* success = nullptr);

private Q_SLOTS:
    void UiSetLock(UiFeatures feature, bool value);

private:
    void SetupForm();

    // The window's own action types, run on the GUI thread.
    void ExportWaves() override;
    void EditSettings() override;
    void ExportSettings() override;
    qint32 ImportSettings() override;
    void CloseWindow() override;

    std::unique_ptr<SyrinthPersistentSettings> ownSettings;
    SyrinthPersistentSettings* settings = nullptr;
    std::unique_ptr<WaitCursor> waitCursor;
    WavePanel* panel = nullptr;  // belongs to the central widget
    std::unique_ptr<MainMenu> menu;
    std::unique_ptr<MainToolbar> toolbar;
    std::unique_ptr<UserActionHandler> rootHandler;
    std::unique_ptr<UiLocker> locker;
    std::unique_ptr<UserActionQueue> queue;
    std::unique_ptr<SyrinthUah> windowHandler;
    std::unique_ptr<chSyrinth> scriptContext;
    // Converts .vcd and .rawi files the user opens into databases.
    std::unique_ptr<WaveFileImporter> importer;
    // Loads queued and not yet gone; each load action holds it.
    std::shared_ptr<std::atomic<int>> loadsPending = std::make_shared<std::atomic<int>>(0);
    // Gives the host's status bar back the line a load took the place of
    // (ShowStatusIn), for a close that cuts the load short.
    std::function<void()> endStatusLine;
};
