// The wave panel: the central widget of a viewer window, which opens a
// signal database and shows its name, value and wave columns.
//
// Minimal for now: the window's side of the panel (its signals, the services
// the window attaches, the file name of the open database, idling and
// stopping), its shortcut sets, the settings dialog and the reset of the
// settings; it holds no database yet, so closing finds nothing to close and
// there are no waves to take new defaults or a wave configuration to share.
#pragma once

#include "UiLocker.h"
#include "common/ZarLog.h"

#include <QHostAddress>
#include <QString>
#include <QWidget>

#include <memory>

class KeyMap;
class RemoteFileIntf;
class SettingsBundleWaves;
class ShortcutSet;
class SyrinthPersistentSettings;
class UserAction;
class UserActionHandler;
class WaitCursor;
struct DefaultWaveSettings;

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

private:
    SyrinthPersistentSettings* settings = nullptr;
    std::unique_ptr<UserActionHandler> actionHandler;
    std::unique_ptr<KeyMap> keyMap;
    ShortcutSet* activeShortcuts = nullptr;
    UiLocker* locker = nullptr;
    WaitCursor* waitCursor = nullptr;
    RemoteFileIntf* remoteFiles = nullptr;
    bool stopped = false;
};
