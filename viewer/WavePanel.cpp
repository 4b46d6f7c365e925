#include "WavePanel.h"

#include "GuiSettingsDialog.h"
#include "KeyMap.h"
#include "SyrinthPersistentSettings.h"
#include "WaitCursor.h"
#include "WavePanelUah.h"
#include "WaveView.h"

#include "common/ZarMsgBox.h"
#include "sdf/RsdfFileInfo.h"
#include "sdf/SdfFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>

WavePanel::WavePanel(QWidget* parent) : QWidget(parent)
{
    UiLocker::RegisterMetaTypes();
    actionHandler = std::make_unique<WavePanelUah>(this);
    database = std::make_unique<WaveDataBase>();
    connect(database.get(), &WaveDataBase::ShowProgressBusDialog, this, &WavePanel::ShowProgressBusDialog);
    refresher = std::make_unique<WavePanelRefresh>(this);
    connect(refresher.get(), &WavePanelRefresh::RequestPaintEvent, this, &WavePanel::RepaintAll);
    connect(refresher.get(), &WavePanelRefresh::UiSetLock, this, &WavePanel::SetFeatureLock);
    AttachWaveView();
}

void WavePanel::AttachWaveView()
{
    waveView = new WaveView(this, &database->Cfg());
    waveView->SetRangeSource([this] { return VisibleRange(); });
    connect(waveView, &WaveView::UserActionEvent, this, &WavePanel::UserActionEvent);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(waveView);
}

WavePanel::~WavePanel()
{
    refresher->StopRequests();
    // The engine's thread runs steps on this panel: it ends first.
    refresher.reset();
    database.reset();
}

void WavePanel::Attach(SyrinthPersistentSettings* newSettings, UiLocker* newLocker, WaitCursor* newWaitCursor)
{
    settings = newSettings;
    locker = newLocker;
    waitCursor = newWaitCursor;
    // New rows take their defaults from the settings.
    if (!database->IsOpen()) {
        WaveRefreshLocker lock(*refresher);
        database = std::make_unique<WaveDataBase>(settings);
        connect(database.get(), &WaveDataBase::ShowProgressBusDialog, this, &WavePanel::ShowProgressBusDialog);
        waveView->SetConfiguration(&database->Cfg());
    }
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
    if (database->IsOpen()) {
        WaveRefreshLocker lock(*refresher);
        database->ResetCfg();
        ApplySampleRange();
    }
    Refresh(WavePanel::RefreshDefaultsChanged);
}

void WavePanel::ApplyDefaultWaveSettings(const DefaultWaveSettings&) {}

void WavePanel::Refresh(qint32 refreshFlag)
{
    refresher->RequestRefresh(refreshFlag);
}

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
    return database->FileName();
}

void WavePanel::SetRemoteFileIntf(RemoteFileIntf* newRemoteFiles)
{
    remoteFiles = newRemoteFiles;
}

void WavePanel::WaitIdle()
{
    refresher->WaitIdle();
}

void WavePanel::StopHandling()
{
    WaitIdle();
    stopped = true;
}

void WavePanel::SetFeatureLock(UiFeatures feature, bool value)
{
    if (locker)
        locker->SetLock(feature, value);
}

void WavePanel::RepaintAll()
{
    update();
}

WaveSampleRange WavePanel::VisibleRange() const
{
    QMutexLocker lock(&rangeMutex);
    return visibleRange;
}

void WavePanel::ApplySampleRange()
{
    database->Cfg().FlushPendingWrite();
    if (database->Sdf().NrOfSamples() == 0 && database->IsOpen())
        return;
    const WaveSampleRange range = database->SampleRange();
    QMutexLocker lock(&rangeMutex);
    visibleRange = range;
}

void WavePanel::RunRefreshStep(const WaveRefreshStep& step)
{
    switch (step.kind) {
    case WaveRefreshStep::UpdatePositions:
        database->Cfg().UpdatePositions();
        break;
    case WaveRefreshStep::ApplyFullRange: {
        const quint64 samples = database->Sdf().NrOfSamples();
        QMutexLocker lock(&rangeMutex);
        visibleRange = {0, samples > 0 ? samples - 1 : 0};
        break;
    }
    case WaveRefreshStep::ApplyVisibleRange: {
        if (!database->IsOpen())
            break;
        const WaveSampleRange range = WidenToThreeSamples(VisibleRange(), database->Sdf().NrOfSamples());
        {
            QMutexLocker lock(&rangeMutex);
            visibleRange = range;
        }
        database->Cfg().SetFirstSample(range.first);
        database->Cfg().SetLastSample(range.last);
        database->Cfg().StoreCfgFile(false);
        break;
    }
    default:
        // The columns that the other steps recompute are not built yet.
        break;
    }
    // The wave column's part of the step, after the panel's own.
    waveView->SetConfiguration(&database->Cfg());
    waveView->RunRefreshStep(step);
}

qint32 WavePanel::OpenFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return -1;
    SetFeatureLock(UiFeatureOpenFile, true);
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("sdf"))
        return OpenLocalSdf(fileName);
    if (suffix == QLatin1String("rsdf"))
        return OpenRemoteSdf(fileName);
    ZarMsgBox::critical(this, tr("Invalid File"), tr("Files with a .%1 suffix are not supported.").arg(suffix));
    SetFeatureLock(UiFeatureOpenFile, false);
    return -1;
}

qint32 WavePanel::OpenLocalSdf(const QString& fileName)
{
    if (settings)
        settings->SetSdfFile(fileName);
    const qint32 result = LoadSdfFile(new SdfFileLocal(fileName), true);
    switch (result) {
    case 0:
        Q_EMIT DataBaseChanged(fileName, false);
        break;
    case -10:
        ZarMsgBox::critical(this, tr("Invalid File"), tr("File %1 isn't a valid signal database file.").arg(fileName));
        break;
    case -20:
        ZarMsgBox::critical(this, tr("Corrupted File"),
                            tr("Database file %1 is corrupted and can't be read.\nThe file has been deleted.")
                                .arg(fileName));
        break;
    case -30:
        ZarMsgBox::critical(this, tr("Newer File"),
                            tr("Database file %1 has a newer version that is not supported.\n"
                               "Please update to the latest software.")
                                .arg(fileName));
        break;
    default:
        break;
    }
    return result;
}

qint32 WavePanel::OpenRemoteSdf(const QString& rsdfPath)
{
    if (!remoteFiles) {
        ZarMsgBox::critical(this, tr("Drune Connection Error"), tr("Zarnith Drune is not connected."));
        SetFeatureLock(UiFeatureOpenFile, false);
        return -30;
    }
    RsdfFileInfo info;
    if (info.Read(rsdfPath) != 0) {
        ZarMsgBox::critical(this, tr("File Error"), tr("Failed to read file %1.").arg(rsdfPath));
        SetFeatureLock(UiFeatureOpenFile, false);
        return -40;
    }
    const QString remotePath = info.FilePath();
    const qint32 result = LoadSdfFile(new SdfFileRemote(remotePath, remoteFiles), true);
    switch (result) {
    case 0:
        Q_EMIT DataBaseChanged(rsdfPath, true);
        break;
    case -10:
        ZarMsgBox::critical(this, tr("Invalid File"),
                            tr("File %1 isn't a valid signal database file.").arg(remotePath));
        break;
    case -20:
        ZarMsgBox::critical(this, tr("Corrupted File"),
                            tr("Database file %1 is corrupted and can't be read.").arg(remotePath));
        break;
    default:
        break;
    }
    return result;
}

qint32 WavePanel::LoadSdfFile(SdfFile* file, bool refresh)
{
    if (waitCursor)
        waitCursor->Request();
    const qint32 result = RunOnLoadThread([&] {
        // No refresh walks the tree while it is replaced.
        QMutexLocker lock(&refresher->RefreshLock());
        const qint32 loaded = database->Load(file);
        ApplySampleRange();
        if (refresh)
            Refresh(0);
        return loaded;
    });
    if (waitCursor)
        waitCursor->Release();
    return result;
}

qint32 WavePanel::Reload(bool lock)
{
    if (!database->IsOpen() || !database->Sdf().File())
        return 0;
    if (lock)
        SetFeatureLock(UiFeatureWaveList, true);
    const qint32 result = LoadSdfFile(database->Sdf().File()->Clone(), false);
    if (result != 0)
        SetFeatureLock(UiFeatureWaveList, false);
    else
        Refresh(1);
    return result;
}

void WavePanel::CloseFile(bool refresh)
{
    if (!database->IsOpen() || database->FileName().isEmpty())
        return;
    if (refresh)
        SetFeatureLock(UiFeatureCloseFile, true);
    if (waitCursor)
        waitCursor->Request();
    {
        WaveRefreshLocker lock(*refresher);
        database->Close();
        ApplySampleRange();
    }
    if (refresh)
        Refresh(2);
    if (waitCursor)
        waitCursor->Release();
}
