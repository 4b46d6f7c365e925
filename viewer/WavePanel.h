// The wave panel: the central widget of a viewer window, which opens a
// signal database and shows its name, value and wave columns.
//
// Minimal for now: the window's side of the panel (its signals, the services
// the window attaches, idling and stopping), its shortcut sets, the settings
// dialog and the reset of the settings, the refresh engine, and opening,
// loading, reloading and closing a database with its wave configuration.
// The columns (names, values, waves) and their refresh steps are still to
// come: the steps that need them do nothing yet.
#pragma once

#include "UiLocker.h"
#include "WaveDataBase.h"
#include "WavePanelRefresh.h"
#include "common/ZarLog.h"

#include <QHostAddress>
#include <QString>
#include <QWidget>

#include <memory>

class KeyMap;
class RemoteFileIntf;
class SdfFile;
class SettingsBundleWaves;
class ShortcutSet;
class SyrinthPersistentSettings;
class UserAction;
class UserActionHandler;
class WaitCursor;
struct DefaultWaveSettings;
class WaveView;

class WavePanel : public QWidget, public WaveRefreshTarget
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

    // Opens a database by its suffix ("sdf" local, "rsdf" a pointer file to
    // a database on the unit; case-sensitive) under feature lock
    // UiFeatureOpenFile, telling the user of failures. 0 on success; -1
    // without any message when the file does not exist.
    qint32 OpenFile(const QString& fileName);
    // Loads file (taken over) on a load thread under the refresh lock,
    // with the wait cursor; with refresh, ends with refresh 0, which
    // unlocks UiFeatureOpenFile, whether the open worked or not. The result
    // of opening: 0, -10 not a signal database, -20 corrupt, -30 newer.
    qint32 LoadSdfFile(SdfFile* file, bool refresh);
    // Loads the open database again (with lock, under UiFeatureWaveList);
    // 0 when none is open.
    qint32 Reload(bool lock);
    // The open database and its wave configuration.
    WaveDataBase& DataBaseState() { return *database; }
    // The samples shown, set by loads and closes from the stored range.
    WaveSampleRange VisibleRange() const;
    // Fits the configuration's stored range to the database and shows it.
    void ApplySampleRange();
    // The refresh engine; its lock is the one loads and tree edits hold.
    WavePanelRefresh& RefreshEngine() { return *refresher; }
    // Runs one refresh step; on the refresh thread, under the refresh lock.
    void RunRefreshStep(const WaveRefreshStep& step) override;
    // The wave column.
    WaveView* View() const { return waveView; }
    // Repaints the panel and its parts (GUI thread).
    void RepaintAll();

    // Returns once no action is being handled and no refresh runs; on the
    // GUI thread this thread's events are processed meanwhile.
    void WaitIdle();
    // Waits until idle; later actions are dropped.
    void StopHandling();
    // Closes the open database; with refresh, under feature lock
    // UiFeatureCloseFile and followed by a refresh of the columns.
    void CloseFile(bool refresh);

    // The panel's link of the window's action chain.
    UserActionHandler* ActionHandler() const;

    // The shortcut set that key presses are matched against (null when
    // there is none), chosen by "Keymap/Shortcuts".
    ShortcutSet* ActiveShortcuts() const { return activeShortcuts; }
    // Loads the shortcut sets again and chooses the active one.
    void ReloadKeyMap();

    // Runs the settings dialog; afterwards the shortcuts are loaded again
    // and changed display defaults are applied.
    void ShowGuiSettingsDialog();
    // Clears every viewer setting but the open database's path.
    void ResetSettings();
    // Gives the new default height, spacing and colour to the waves that
    // still carry the old ones.
    void ApplyDefaultWaveSettings(const DefaultWaveSettings& old);
    // The refresh after changed display defaults or a new configuration.
    static constexpr qint32 RefreshDefaultsChanged = 26;
    // Runs one kind of refresh of the columns.
    void Refresh(qint32 refreshFlag);

    // The wave configuration of the open database, for the settings
    // bundle; null while none is open.
    SettingsBundleWaves* WavesConfiguration() const;
    // Reads the open database's wave configuration file again after a
    // settings bundle replaced it; 0 on success.
    qint32 ReloadWavesCfg();

Q_SIGNALS:
    void UserActionEvent(UserAction* action);
    void UiSetLock(UiFeatures feature, bool value);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DataBaseLoaded(bool success);
    void DataBaseChanged(QString fileName, bool remote);
    void DefaultSettingsChanged(void* source);
    void ConnectDrune(QHostAddress ipAddress, QString userName, qint32* res);
    void ShowProgressBusDialog(QString text, bool show);

private:
    // Creates the wave column and lays it out.
    void AttachWaveView();
    qint32 OpenLocalSdf(const QString& fileName);
    qint32 OpenRemoteSdf(const QString& rsdfPath);
    // Takes the feature lock when a locker is attached.
    void SetFeatureLock(UiFeatures feature, bool value);

    SyrinthPersistentSettings* settings = nullptr;
    std::unique_ptr<WaveDataBase> database;
    std::unique_ptr<WavePanelRefresh> refresher;
    mutable QMutex rangeMutex;
    WaveSampleRange visibleRange;
    std::unique_ptr<UserActionHandler> actionHandler;
    std::unique_ptr<KeyMap> keyMap;
    ShortcutSet* activeShortcuts = nullptr;
    UiLocker* locker = nullptr;
    WaitCursor* waitCursor = nullptr;
    RemoteFileIntf* remoteFiles = nullptr;
    bool stopped = false;
    WaveView* waveView = nullptr;
};
