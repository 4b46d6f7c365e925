#include "WavePanel.h"

#include "GuiSettingsDialog.h"
#include "KeyMap.h"
#include "ProgressDialog.h"
#include "SyrinthPersistentSettings.h"
#include "UserAction.h"
#include "WavePanelUah.h"
#include "WaveView.h"

#include "common/ZarGuiRequest.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMetaMethod>

WaveFileImporter::~WaveFileImporter() = default;

namespace {

void ConnectDataBase(WavePanel* panel, WaveDataBase* database)
{
    QObject::connect(database, &WaveDataBase::ShowProgressBusDialog, panel, &WavePanel::ShowProgressBusDialog);
    QObject::connect(database, &WaveDataBase::UpdateProgress, panel, &WavePanel::UpdateProgress);
}

}  // namespace

WavePanel::WavePanel(QWidget* parent) : QWidget(parent)
{
    UiLocker::RegisterMetaTypes();
    qRegisterMetaType<qint8>("qint8");
    viewState = std::make_unique<WaveViewState>();
    actionHandler = std::make_unique<WavePanelUah>(this);
    connect(actionHandler.get(), &WavePanelUah::DataBaseLoaded, this, &WavePanel::DataBaseLoaded);
    database = std::make_unique<WaveDataBase>();
    ConnectDataBase(this, database.get());
    // Emitted on worker threads: the dialog is made on the GUI thread.
    connect(this, &WavePanel::ShowProgressBusDialog, this, &WavePanel::ShowProgressBusDialogSlot);
    connect(this, &WavePanel::UpdateProgress, this, &WavePanel::UpdateProgressSlot);
    refresher = std::make_unique<WavePanelRefresh>(this);
    connect(refresher.get(), &WavePanelRefresh::RequestPaintEvent, this, &WavePanel::RepaintAll);
    connect(refresher.get(), &WavePanelRefresh::UiSetLock, this, &WavePanel::SetFeatureLock);
    // The state of the last input event: asking the window system from the
    // action worker would not be safe.
    modifierSource = [] { return QGuiApplication::keyboardModifiers(); };
    AttachWaveView();
}

void WavePanel::AttachWaveView()
{
    waveView = new WaveView(this, &database->Cfg());
    waveView->SetRangeSource([this] { return viewState->VisibleRange(); });
    connect(waveView, &WaveView::UserActionEvent, this, &WavePanel::UserActionEvent);
    // The state changes on the action worker; the view follows on its own thread.
    connect(viewState.get(), &WaveViewState::VisibleRangeChanged, waveView, &WaveView::SetVisibleRange,
            Qt::QueuedConnection);
    connect(viewState.get(), &WaveViewState::VerticalOffsetChanged, waveView, &WaveView::SetVerticalOffset,
            Qt::QueuedConnection);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(waveView);
    SetViewPort(waveView);
}

WavePanel::~WavePanel()
{
    refresher->StopRequests();
    // The engine's thread runs steps on this panel: it ends first.
    refresher.reset();
    delete progressDialog;
    actionHandler.reset();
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
        ConnectDataBase(this, database.get());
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

void WavePanel::ApplyDefaultWaveSettings(const DefaultWaveSettings& old)
{
    if (!settings)
        return;
    WaveRefreshLocker lock(*refresher);
    ApplyWaveDefaults(database->Cfg(), old, settings->WaveDefaults());
}

bool WavePanel::RequestWaveHeight(quint32* height)
{
    bool accepted = false;
    ZarGuiRequest::Run(
        this,
        [&] {
            const Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                          Qt::MSWindowsFixedSizeDialogHint;
            const int chosen = QInputDialog::getInt(nullptr, tr("Set Height"), tr("New item height:"),
                                                    int(qMin<quint32>(*height, 9999)), 0, 9999, 1, &accepted, flags);
            if (accepted)
                *height = quint32(chosen);
            // Thinner rows cannot be drawn.
            *height = qMax<quint32>(*height, 5);
        },
        ZarGuiRequest::Wait::ProcessEvents);
    return accepted;
}

bool WavePanel::RequestColor(QColor* color)
{
    bool accepted = false;
    ZarGuiRequest::Run(this, [&] {
        QColorDialog dialog(*color);
        if (dialog.exec() == QDialog::Accepted) {
            accepted = true;
            *color = dialog.selectedColor();
        }
    });
    return accepted;
}

void WavePanel::SetClipboardText(const QString& text)
{
    ZarGuiRequest::Run(this, [&] { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); });
}

void WavePanel::OtherPanelSettingsChanged(void* source)
{
    if (source != this)
        Refresh(RefreshDefaultsChanged);
}

void WavePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The receiver owns the action: without one it would be lost.
    if (isSignalConnected(QMetaMethod::fromSignal(&WavePanel::UserActionEvent)))
        Q_EMIT UserActionEvent(new UserAction(UserActionSource::Resize, UserActionType::Resized, UserActionThread::Any));
}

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

void WavePanel::SetRemoteFileIntf(RemoteFileIntf* newRemoteFiles, const UnitConnectionStatus* unit)
{
    remoteFiles = newRemoteFiles;
    unitStatus = unit;
}

void WavePanel::WaitIdle()
{
    actionHandler->WaitIdle();
    refresher->WaitIdle();
}

void WavePanel::StopHandling()
{
    actionHandler->Stop();
    refresher->WaitIdle();
}

void WavePanel::ShowProgressBusDialogSlot(QString text, bool show)
{
    if (!show) {
        delete progressDialog;
        return;
    }
    if (progressDialog)
        progressDialog->setLabelText(text);
    else
        progressDialog = new ProgressDialog(text, this);
}

void WavePanel::UpdateProgressSlot(qint8 progress)
{
    if (progressDialog)
        progressDialog->SetProgress(progress);
}

ProgressDialog* WavePanel::ProgressBusDialog() const
{
    return progressDialog;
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
    return viewState->VisibleRange();
}

void WavePanel::ApplySampleRange()
{
    database->Cfg().FlushPendingWrite();
    const quint64 samples = database->IsOpen() ? database->Sdf().NrOfSamples() : 0;
    viewState->SetNrOfSamples(samples);
    if (samples == 0 && database->IsOpen())
        return;
    viewState->ShowRange(database->SampleRange(), true);
}

void WavePanel::RunRefreshStep(const WaveRefreshStep& step)
{
    switch (step.kind) {
    case WaveRefreshStep::UpdatePositions:
        database->Cfg().UpdatePositions();
        break;
    case WaveRefreshStep::ApplyFullRange: {
        const quint64 samples = database->IsOpen() ? database->Sdf().NrOfSamples() : 0;
        viewState->ShowRange({0, samples > 0 ? samples - 1 : 0}, true);
        break;
    }
    case WaveRefreshStep::ApplyVisibleRange:
        ApplyVisibleRange();
        break;
    default:
        // The columns recompute the other steps; the label views, markers
        // and rulers are still to come.
        break;
    }
    // The wave column's part of the step, after the panel's own: it takes
    // the range the panel has just settled.
    if (viewPort)
        viewPort->RunRefreshStep(step);
}

