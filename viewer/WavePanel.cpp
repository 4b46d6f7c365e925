#include "WavePanel.h"

#include "GuiSettingsDialog.h"
#include "KeyMap.h"
#include "SyrinthPersistentSettings.h"
#include "WavePanelUah.h"

WavePanel::WavePanel(QWidget* parent) : QWidget(parent)
{
    UiLocker::RegisterMetaTypes();
    actionHandler = std::make_unique<WavePanelUah>(this);
}

WavePanel::~WavePanel() = default;

void WavePanel::Attach(SyrinthPersistentSettings* newSettings, UiLocker* newLocker, WaitCursor* newWaitCursor)
{
    settings = newSettings;
    locker = newLocker;
    waitCursor = newWaitCursor;
    ReloadKeyMap();
}

UserActionHandler* WavePanel::ActionHandler() const
{
    return actionHandler.get();
}

void WavePanel::ReloadKeyMap()
{
    if (keyMap)
        keyMap->Load();
    else
        keyMap = std::make_unique<KeyMap>();
    activeShortcuts = keyMap->ActiveSet(settings ? settings->ShortcutSetName() : QString());
}

void WavePanel::ShowGuiSettingsDialog()
{
    GuiSettingsDialog dialog(settings, this);
    connect(&dialog, &GuiSettingsDialog::UserActionEvent, this, &WavePanel::UserActionEvent);
    dialog.exec();
    ReloadKeyMap();
    if (!dialog.SettingsChanged())
        return;
    DefaultWaveSettings old;
    const bool heightChanged = dialog.WaveHeightChanged(old.height);
    const bool spacingChanged = dialog.WaveSpacingChanged(old.spacing);
    const bool colorChanged = dialog.WaveColorChanged(old.color);
    if (heightChanged || spacingChanged || colorChanged)
        ApplyDefaultWaveSettings(old);
    Refresh(WavePanel::RefreshDefaultsChanged);
    Q_EMIT DefaultSettingsChanged(this);
}

void WavePanel::ResetSettings()
{
    settings->Reset(DataBase());
    ReloadKeyMap();
    Refresh(WavePanel::RefreshDefaultsChanged);
}

void WavePanel::ApplyDefaultWaveSettings(const DefaultWaveSettings&) {}

void WavePanel::Refresh(qint32) {}

SettingsBundleWaves* WavePanel::WavesConfiguration() const
{
    return nullptr;
}

qint32 WavePanel::ReloadWavesCfg()
{
    return 0;
}

QString WavePanel::DataBase() const
{
    return QString();
}

void WavePanel::SetRemoteFileIntf(RemoteFileIntf* newRemoteFiles)
{
    remoteFiles = newRemoteFiles;
}

void WavePanel::WaitIdle() {}

void WavePanel::StopHandling()
{
    WaitIdle();
    stopped = true;
}

void WavePanel::CloseFile(bool) {}
