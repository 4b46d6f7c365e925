#include "WavePanel.h"

#include "DrawingWidget.h"
#include "GuiSettingsDialog.h"
#include "viewer/model/KeyMap.h"
#include "ProgressDialog.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "Splitter.h"
#include "WaveCaptures.h"
#include "WaveLabelView.h"
#include "WaveMarkers.h"
#include "viewer/model/WaveSelection.h"
#include "AllSignalsDialog.h"
#include "viewer/model/WaveSearch.h"
#include "SmallWaveDialogs.h"
#include "WaveRuler.h"
#include "WavePanelUah.h"
#include "WaveView.h"
#include "WaveEditor.h"
#include "WavePanelSearch.h"
#include "WaveToolTip.h"
#include "DragAndDrop.h"

#include "common/ZarGuiRequest.h"
#include "sdf/SdfFile.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMetaMethod>

#include <limits>

WaveFileImporter::~WaveFileImporter() = default;

namespace {

void ConnectDataBase(WavePanel* panel, WaveDataBase* database)
{
    QObject::connect(database, &WaveDataBase::ShowProgressBusDialog, panel, &WavePanel::ShowProgressBusDialog);
    QObject::connect(database, &WaveDataBase::UpdateProgress, panel, &WavePanel::UpdateProgress);
    // The window's log (Nerith's status bar) tells of a saved layout that
    // could not be used.
    QObject::connect(database, &WaveDataBase::CfgNotice, panel,
                     [panel](const QString& text) { Q_EMIT panel->Log(text, ZarLog::Warning, false); });
    QObject::connect(database, &WaveDataBase::LoadStatus, panel, &WavePanel::StatusText);
    // Rows a store of the range alone left uncopied are copied where the
    // list is edited, once the timer runs out.
    database->Cfg().WriteCache().SetDeferredRowsRequest([panel] {
        Q_EMIT panel->UserActionEvent(
            new UserAction(UserActionSource::Window, UserActionType::StoreWavesAndRefresh, UserActionThread::Worker));
    });
}

}  // namespace

WavePanel::WavePanel(QWidget* parent) : QWidget(parent)
{
    UiLocker::RegisterMetaTypes();
    qRegisterMetaType<qint8>("qint8");
    viewState = std::make_unique<WaveViewState>();
    selection = std::make_unique<WaveSelection>();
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
    CreateViews();
    toolTip = std::make_unique<WaveToolTip>();
    toolTip->Watch(nameView->Drawing());
    toolTip->Watch(valueView->Drawing());
    editor = std::make_unique<WaveEditor>(this);
    searches = std::make_unique<WavePanelSearch>(this);
    dragAndDrop = new DragAndDrop(&database->Cfg(), nameView, &editor->Reorder(), waveView->LabelLock(),
                                  refresher.get());
    dragAndDrop->SetOffsetSource([this] { return waveView->VerticalOffset(); });
    connect(dragAndDrop, &DragAndDrop::UserActionEvent, this, &WavePanel::UserActionEvent);
}

void WavePanel::CreateViews()
{
    splitter = new Splitter(Qt::Horizontal, this);
    splitter->setBackgroundRole(QPalette::Highlight);
    connect(splitter, &Splitter::UserActionEvent, this, &WavePanel::UserActionEvent);
    // The time scale draws nothing itself: its three parts go below the
    // three columns, and it takes the presses that reach the panel.
    timeScale = new WaveTimeScale(this);
    timeScale->hide();
    connect(timeScale, &WaveTimeScale::UserActionEvent, this, &WavePanel::UserActionEvent);
    // The capture bar above the columns and the marker rows below them
    // give each column a strip; both bars then lie over the wave view.
    captures = new WaveCaptures(this);
    connect(captures, &WaveCaptures::UserActionEvent, this, &WavePanel::UserActionEvent);
    markers = new WaveMarkers(this);
    connect(markers, &WaveMarkers::UserActionEvent, this, &WavePanel::UserActionEvent);
    waveView = new WaveView(splitter, &database->Cfg(), timeScale->Ruler(), markers->WaveLayout(), captures->Ruler());
    nameView = new WaveNameView(splitter, &database->Cfg(), waveView->LabelLock(), timeScale->Buttons(),
                                markers->NameLayout(), captures->NameLabel());
    valueView = new WaveValueView(splitter, &database->Cfg(), waveView->LabelLock(), timeScale->Label(),
                                  markers->ValueLayout(), captures->ValueLabel());
    captures->TriggerMarker()->SetLabelLock(waveView->LabelLock());
    for (WaveLabelView* view : {static_cast<WaveLabelView*>(nameView), static_cast<WaveLabelView*>(valueView)}) {
        // The label columns scroll with the waves.
        view->SetOffsetSource([this] { return waveView->VerticalOffset(); });
        connect(view, &WaveLabelView::UserActionEvent, this, &WavePanel::UserActionEvent);
        splitter->addWidget(view);
    }
    splitter->addWidget(waveView);
    waveView->SetRangeSource([this] { return viewState->VisibleRange(); });
    connect(waveView, &WaveView::UserActionEvent, this, &WavePanel::UserActionEvent);
    // The state changes on the action worker; the view follows on its own thread.
    connect(viewState.get(), &WaveViewState::VisibleRangeChanged, waveView, &WaveView::SetVisibleRange,
            Qt::QueuedConnection);
    // The offset is only stored (atomically), and at once: the refresh that
    // follows a scroll reads it on the refresh thread, which a queued store
    // could reach after that refresh, or after a later scroll's store.
    connect(viewState.get(), &WaveViewState::VerticalOffsetChanged, waveView, &WaveView::SetVerticalOffset,
            Qt::DirectConnection);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 1);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(splitter);
    captures->setParent(waveView);
    markers->setParent(waveView);
    captures->show();
    markers->show();
    splitter->setSizes({100, 50, 700});
    // The bars measure the pointer as the wave area does: both start at
    // the view's left edge.
    markers->SetCursorSource([this](qint32* x) { return viewPort && viewPort->PointerX(x); });
    // Every range shown reaches the bars on the thread that sets it, under
    // the refresh lock that every range change holds.
    connect(viewState.get(), &WaveViewState::VisibleRangeChanged, this,
            [this](quint64 first, quint64 last, bool) { RangeToBars(first, last); }, Qt::DirectConnection);
    AttachWavesCfg(&database->Cfg());
    SetViewPort(waveView);
}

WavePanel::~WavePanel()
{
    BeginClose();
    refresher->StopRequests();
    // The engine's thread runs steps on this panel: it ends first.
    refresher.reset();
    // A running value search reads the database and moves the current
    // marker until it ends: it goes before the marker bar.
    searches.reset();
    // The marker rows sit in the columns: the bar goes while they exist.
    delete markers;
    markers = nullptr;
    delete progressDialog;
    delete allSignalsDialog;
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
        AttachWavesCfg(&database->Cfg());
    }
    ReloadKeyMap();
}

void WavePanel::AttachWavesCfg(WavesCfg* cfg)
{
    waveView->SetConfiguration(cfg);
    nameView->SetConfiguration(cfg);
    valueView->SetConfiguration(cfg);
    timeScale->SetWavesCfg(cfg);
    captures->SetWavesCfg(cfg);
    markers->SetWavesCfg(cfg);
    selection->SetWavesCfg(cfg);
    if (dragAndDrop)
        dragAndDrop->SetConfiguration(cfg, &editor->Reorder());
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

bool WavePanel::RequestGoToSample(quint64 maximum, qint64 current, quint64* sample)
{
    bool accepted = false;
    ZarGuiRequest::Run(
        this,
        [&] {
            GoToSampleDialog dialog(this);
            dialog.SetMaximumSample(qint64(qMin<quint64>(maximum, quint64(std::numeric_limits<qint64>::max()))));
            dialog.SetCurrentSample(current);
            dialog.exec();
            if (dialog.Accepted()) {
                accepted = true;
                *sample = dialog.Value();
            }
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

void WavePanel::ToggleAllSignals()
{
    ZarGuiRequest::Run(this, [this] {
        if (allSignalsDialog) {
            delete allSignalsDialog;
            return;
        }
        allSignalsDialog = new AllSignalsDialog(settings);
        allSignalsOpen = true;
        connect(allSignalsDialog, &QObject::destroyed, this, [this] { allSignalsOpen = false; });
        {
            SdfIntf& sdf = database->Sdf();
            SdfReadLock access(sdf);
            allSignalsDialog->Reload(database->IsOpen() ? &sdf : nullptr);
        }
        connect(allSignalsDialog, &AllSignalsDialog::UserActionEvent, this, &WavePanel::UserActionEvent);
        // Closed by its button or the title bar: it goes.
        connect(allSignalsDialog, &QDialog::finished, allSignalsDialog, &QObject::deleteLater);
        allSignalsDialog->show();
    });
}

AllSignalsDialog* WavePanel::AllSignalsWindow() const
{
    return allSignalsDialog;
}

void WavePanel::HideAllSignals()
{
    if (allSignalsOpen)
        ZarGuiRequest::Run(this, [this] { delete allSignalsDialog; }, ZarGuiRequest::Wait::ProcessEvents);
}

void WavePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    delete allSignalsDialog;
}

void WavePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The receiver owns the action: without one it would be lost.
    if (isSignalConnected(QMetaMethod::fromSignal(&WavePanel::UserActionEvent)))
        Q_EMIT UserActionEvent(new UserAction(UserActionSource::Resize, UserActionType::Resized, UserActionThread::Any));
}

void WavePanel::mousePressEvent(QMouseEvent* event)
{
    // Presses no column took: a right click chooses the time unit.
    timeScale->mousePressEvent(event);
}

void WavePanel::Refresh(qint32 refreshFlag)
{
    refresher->RequestRefresh(refreshFlag);
}

SettingsBundleWaves* WavePanel::WavesConfiguration() const
{
    // It names no database while none is open, which the bundle tells the
    // user when asked for the waves.
    return &database->Cfg();
}

qint32 WavePanel::ReloadWavesCfg()
{
    // The database is opened again and its new .cfg file read, as any load
    // does (rows built from the signals when the file does not read).
    if (!database->IsOpen() || !database->Sdf().File())
        return 0;
    return LoadSdfFile(database->Sdf().File()->Clone(), false);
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

void WavePanel::BeginClose()
{
    markers->Freeze();
    // A load that runs ends now rather than after a million rows.
    database->CancelLoad();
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
    // The label columns compose their images when painted.
    nameView->Drawing()->update();
    valueView->Drawing()->update();
    captures->update();
    captures->Ruler()->update();
    captures->TriggerMarker()->update();
    // The bar hands each marker row its neighbours when it paints.
    markers->update();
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
    case WaveRefreshStep::ClearViews:
        nameView->Clear();
        valueView->Clear();
        break;
    case WaveRefreshStep::UpdateNameView:
        nameView->Refresh(step.a, step.b);
        nameView->MarkAllRedraw(step.c);
        break;
    case WaveRefreshStep::UpdateValues:
        UpdateValuesAtMarker();
        valueView->Refresh(step.a, step.b);
        valueView->MarkAllRedraw(step.c);
        break;
    case WaveRefreshStep::UpdateMarkers:
        UpdateMarkers(step.a, step.b, step.c, step.d);
        break;
    case WaveRefreshStep::UpdateGeometry:
        waveView->SetZoomArea(contentsRect());
        markers->SetDrawingRect(waveView->MarkersArea());
        captures->SetDrawingRect(waveView->CapturesArea());
        break;
    case WaveRefreshStep::UpdateTimeScale: {
        const WaveSampleRange range = viewState->VisibleRange();
        timeScale->SetRange(range.first, range.last);
        timeScale->EnableButtons(step.a);
        break;
    }
    case WaveRefreshStep::RepaintRulers: {
        const WaveSampleRange range = viewState->VisibleRange();
        timeScale->SetRange(range.first, range.last);
        captures->SetRange(range.first, range.last);
        break;
    }
    default:
        // The wave column recomputes the other steps.
        break;
    }
    // The wave column's part of the step, after the panel's own: it takes
    // the range the panel has just settled.
    if (viewPort)
        viewPort->RunRefreshStep(step);
}

