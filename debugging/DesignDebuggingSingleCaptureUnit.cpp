#include "DesignDebuggingSingleCaptureUnit.h"

#include "CaptureSettingsWidget.h"
#include "DataGroupSelectionWidget.h"
#include "DualEquationWidget.h"
#include "WaveViewerWidget.h"
#include "chDesignDebugging.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/FloatingWidget.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBTriggerSettings.h"
#include "sdf/RsdfFileInfo.h"
#include "viewer/widgets/Syrinth.h"

#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

DesignDebuggingSingleCaptureUnit::DesignDebuggingSingleCaptureUnit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DesignDebuggingSingleCaptureUnit"));
    resize(780, 559);
    setWindowTitle(QStringLiteral("Dialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* verticalSplitter = new QSplitter(Qt::Vertical, this);
    verticalSplitter->setObjectName(QStringLiteral("vertical_splitter"));
    layout->addWidget(verticalSplitter);

    auto* horizontalSplitter = new QSplitter(Qt::Horizontal, verticalSplitter);
    horizontalSplitter->setObjectName(QStringLiteral("horizontal_splitter"));
    horizontalSplitter->setChildrenCollapsible(false);
    auto* left = new QWidget(horizontalSplitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("verticalLayout"));
    leftLayout->setSpacing(3);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    dataGroupSelection = new DataGroupSelectionWidget(left);
    dataGroupSelection->setObjectName(QStringLiteral("dataGroupSelection_widget"));
    leftLayout->addWidget(dataGroupSelection);
    captureSettingsHost = new FloatingWidgetHost(left);
    captureSettingsHost->setObjectName(QStringLiteral("captureSettings_widget"));
    leftLayout->addWidget(captureSettingsHost, 1);
    triggerEditor = new TriggerAndQualificationWidget(horizontalSplitter);
    triggerEditor->setObjectName(QStringLiteral("triggerAndQualification_widget"));
    waveViewerHost = new FloatingWidgetHost(verticalSplitter);
    waveViewerHost->setObjectName(QStringLiteral("waveViewer_widget"));

    captureSettings = new CaptureSettingsWidget;
    captureSettingsHost->AttachDragItem(captureSettings);
    captureSettingsHost->SetName(captureSettings->Title());
    // The settings column is as wide as the settings' labels and values, so
    // that the trigger editor beside it does not squeeze the values out.
    if (auto* scroll = captureSettings->findChild<QScrollArea*>(QStringLiteral("scrollArea")))
        if (QWidget* contents = scroll->widget())
            left->setMinimumWidth(contents->sizeHint().width() +
                                  scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                  2 * scroll->frameWidth());
    waveViewer = new WaveViewerWidget;
    waveViewerHost->AttachDragItem(waveViewer);
    waveViewerHost->SetName(waveViewer->Title());

    connect(captureSettings, &CaptureSettingsWidget::GetCaptureRanges, this,
            &DesignDebuggingSingleCaptureUnit::GetCaptureRanges);
    connect(captureSettings, &CaptureSettingsWidget::CaptureConfig, this,
            &DesignDebuggingSingleCaptureUnit::CaptureConfig);
    connect(captureSettings, &CaptureSettingsWidget::Configure, this, &DesignDebuggingSingleCaptureUnit::Configure);
    connect(captureSettings, &CaptureSettingsWidget::Start, this, &DesignDebuggingSingleCaptureUnit::Start);
    connect(captureSettings, &CaptureSettingsWidget::Stop, this, &DesignDebuggingSingleCaptureUnit::Stop);
    connect(captureSettings, &CaptureSettingsWidget::DownloadData, this,
            &DesignDebuggingSingleCaptureUnit::DownloadData);
    connect(captureSettings, &CaptureSettingsWidget::CancelDownloadData, this,
            &DesignDebuggingSingleCaptureUnit::CancelDownloadData);
    connect(captureSettings, &CaptureSettingsWidget::CancelDataEncoding, this,
            &DesignDebuggingSingleCaptureUnit::CancelDataEncoding);
    // The panel clears the unit's copy after every finished capture; a
    // capture unit not yet placed on a unit (a capture started for it from
    // the multi capture panel) has no copy of its own to clear.
    connect(captureSettings, &CaptureSettingsWidget::DeleteCapture, this,
            [this](CaptureTarget target, bool updateSdf) {
                if (!target.getDeviceSerialNr().isEmpty() && target.getLogicalUnit() >= 0)
                    Q_EMIT DeleteCapture(target, updateSdf);
            });
    connect(captureSettings, &CaptureSettingsWidget::Log, this, &DesignDebuggingSingleCaptureUnit::Log);
    connect(waveViewer, &WaveViewerWidget::DefaultSettingsChanged, this,
            &DesignDebuggingSingleCaptureUnit::DefaultSettingsChanged);
    connect(waveViewer, &WaveViewerWidget::ZarLog, this, &DesignDebuggingSingleCaptureUnit::ZarLog);
    connect(dataGroupSelection, &DataGroupSelectionWidget::Log, this, &DesignDebuggingSingleCaptureUnit::ZarLog);
    connect(dataGroupSelection, &DataGroupSelectionWidget::DataGroupChanged, this,
            &DesignDebuggingSingleCaptureUnit::DataGroupChanged);
    connect(dataGroupSelection, &DataGroupSelectionWidget::CaptureUnitsReplaced, this,
            &DesignDebuggingSingleCaptureUnit::CaptureUnitsReplaced);
    connect(triggerEditor, &TriggerAndQualificationWidget::SetOtherCaptureUnitsCommonClock, this,
            &DesignDebuggingSingleCaptureUnit::SetOtherCaptureUnitsCommonClock);
    connect(triggerEditor, &TriggerAndQualificationWidget::GetOtherCaptureUnitsCommonClock, this,
            &DesignDebuggingSingleCaptureUnit::GetOtherCaptureUnitsCommonClock, Qt::DirectConnection);

    // Offered in this order: data group, capture settings, trigger editor,
    // wave viewer. A pane without a context is left out.
    scriptContext = std::make_unique<chDesignDebuggingSingleCaptureUnit>();
    scriptContext->AddContext(dataGroupSelection->ScriptContext());
    scriptContext->AddContext(captureSettings->ScriptContext());
    scriptContext->AddContext(triggerEditor->ScriptContext());
    scriptContext->AddContext(waveViewer->Viewer() ? waveViewer->Viewer()->ScriptContext() : nullptr);
}

ScriptCmdHandler* DesignDebuggingSingleCaptureUnit::ScriptContext() const
{
    return scriptContext.get();
}

DesignDebuggingSingleCaptureUnit::~DesignDebuggingSingleCaptureUnit()
{
    // The panels may still be busy answering; nothing they say reaches a
    // page half torn down.
    captureSettings->blockSignals(true);
    waveViewer->blockSignals(true);
    // The contexts below go with their panes.
    scriptContext.reset();
    // The viewer serves events while it winds down, so it goes while the
    // page is still whole.
    delete waveViewer;
    delete captureSettings;
}

CfgDBCaptureUnit* DesignDebuggingSingleCaptureUnit::CaptureUnit() const
{
    return project ? project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(captureUnitIndex) : nullptr;
}

CfgDBCaptureUnitSettings* DesignDebuggingSingleCaptureUnit::Settings() const
{
    return project ? project->DesignDebugging()->CaptureUnitSettingsAt(captureUnitIndex) : nullptr;
}

CfgDBTriggerSettings* DesignDebuggingSingleCaptureUnit::SelectedTriggerSettings() const
{
    CfgDBCaptureUnitSettings* settings = Settings();
    if (!settings || settings->DataGroup() < 0 || settings->DataGroup() >= settings->TriggerSettings().Count())
        return nullptr;
    return settings->TriggerSettings().TriggerSettingsAt(settings->DataGroup());
}

void DesignDebuggingSingleCaptureUnit::BindWaveViewer()
{
    CfgDBCaptureUnitSettings* settings = Settings();
    CfgDBTriggerSettings* group = SelectedTriggerSettings();
    waveViewer->Bind(CaptureUnit(), group ? &group->WaveViewer() : nullptr, settings, captureUnitIndex,
                     settings ? settings->DataGroup() : 0);
    waveViewerHost->SetName(waveViewer->Title());
}

void DesignDebuggingSingleCaptureUnit::SetCaptureUnit(CfgDB* newProject, qint32 index)
{
    project = newProject;
    captureUnitIndex = index;
    CfgDBCaptureUnitSettings* settings = Settings();
    captureSettings->SetCaptureUnit(project ? project->CoreInsertion() : nullptr, CaptureUnit(), settings);
    captureSettingsHost->SetName(captureSettings->Title());
    if (settings && settings->DataGroup() >= settings->TriggerSettings().Count())
        settings->SetDataGroup(0);
    BindWaveViewer();
    LoadDataGroup(false);
}

void DesignDebuggingSingleCaptureUnit::LoadDataGroup(bool updateViewer)
{
    CfgDBCaptureUnitSettings* settings = Settings();
    if (CfgDBTriggerSettings* group = SelectedTriggerSettings()) {
        triggerEditor->Load(project, captureUnitIndex, settings->DataGroup(), &group->TriggerEquation(),
                            &group->QualificationEquation());
        triggerEditor->Refresh();
    }
    if (project)
        dataGroupSelection->SetCaptureUnit(project, captureUnitIndex);
    BindWaveViewer();
    if (updateViewer)
        waveViewer->UpdateViewer();
}

void DesignDebuggingSingleCaptureUnit::Refresh()
{
    dataGroupSelection->Refresh();
    captureSettings->UpdateFromSettings();
    LoadDataGroup(false);
    waveViewer->UpdateViewer();
}

void DesignDebuggingSingleCaptureUnit::DataGroupChanged(qint32 index)
{
    CfgDBCaptureUnitSettings* settings = Settings();
    if (!settings || index < 0 || index >= settings->TriggerSettings().Count() || index == settings->DataGroup())
        return;
    waveViewer->ReleaseDataBase(false);
    settings->SetDataGroup(index);
    LoadDataGroup(true);
}

void DesignDebuggingSingleCaptureUnit::ShowProgress(const CaptureProgress& progress)
{
    CfgDBCaptureUnitSettings* settings = Settings();
    const bool manual = settings && settings->CaptureSettings().ManualDataDownload();
    const bool encodingDisabled = settings && settings->CaptureSettings().DisableWaveEncoding();
    // A capture the tracking gave up on has no folder to point at.
    const bool reloadWaves = !progress.networkError && !progress.transferAborted && !progress.encodingAborted &&
                             !(manual && !captureSettings->ManuallyDownloadingData()) && !encodingDisabled &&
                             !progress.outputFolder.isEmpty();
    if (progress.IsDone() && reloadWaves)
        waveViewer->ReleaseDataBase(true);
    captureSettings->Progress(progress);
    if (!progress.IsDone())
        return;
    waveViewer->UpdateViewer();
    if (reloadWaves)
        LoadWaves(progress.outputFolder);
}

void DesignDebuggingSingleCaptureUnit::LoadWaves(QString folder)
{
    waveViewer->ReleaseDataBase(true);
    const QString path = WriteRsdfFile(folder);
    if (CfgDBTriggerSettings* group = SelectedTriggerSettings()) {
        group->WaveViewer().SetSdfFile(path, true);
        group->WaveViewer().SetAvailable(true);
    }
    waveViewer->UpdateViewer();
}

QString DesignDebuggingSingleCaptureUnit::WriteRsdfFile(const QString& sdfOutputDir)
{
    CfgDBCaptureUnitSettings* settings = Settings();
    const QString baseName =
        QStringLiteral("cu%1_dg%2").arg(captureUnitIndex).arg(settings ? settings->DataGroup() : 0);
    AppState* state = AppState::Instance();
    const QString projectPath = state->value(AppKey::ProjectPath).toString();
    const QString projectName = state->value(AppKey::ProjectName).toString();
    const QString path = QStringLiteral("%1/%2_%3.%4").arg(projectPath, projectName, baseName, QStringLiteral("rsdf"));
    RsdfFileInfo info;
    info.SetFilePath(QStringLiteral("%1/%2.%3").arg(sdfOutputDir, baseName, QStringLiteral("sdf")));
    if (info.Write(path) != 0)
        Q_EMIT ZarLog(QStringLiteral("Could not write the pointer file '%1'.").arg(path), ::ZarLog::Error, false);
    return path;
}

void DesignDebuggingSingleCaptureUnit::UpdateFromDruneConfig(const CaptureConfigDrune& config)
{
    CfgDBCaptureUnitSettings* settings = Settings();
    if (!settings)
        return;
    CfgDBCaptureSettings& capture = settings->CaptureSettings();
    // The unit stores 1 for burst and 2 for stream; the page's modes are
    // 0 burst and 1 stream.
    const bool burst = config.transferMode == 1;
    capture.SetTransferMode(burst ? 0 : 1);
    if (burst)
        capture.SetSamplesPerSegmentBurst(config.samplesPerCapture);
    else
        capture.SetSamplesPerSegmentStream(config.samplesPerCapture);
    capture.SetNumberOfSegments(config.nrOfCaptures);
    capture.SetTriggerPosition(config.triggerPosition);
    // The unit reports the counters as values only; a counter of 0 is off.
    capture.SetTriggerCounterEnable(config.triggerCounter != 0);
    capture.SetTriggerCounterValue(config.triggerCounter);
    capture.SetQualificationCounterEnable(config.qualificationCounter != 0);
    capture.SetQualificationCounterValue(config.qualificationCounter);
    captureSettings->UpdateFromSettings();
}

void DesignDebuggingSingleCaptureUnit::SdfEncodingDone()
{
    waveViewer->UpdateViewer();
}

void DesignDebuggingSingleCaptureUnit::SetSessionConnected(bool connected)
{
    captureSettings->SetRangesAvailable(connected);
}

void DesignDebuggingSingleCaptureUnit::SetMultiCaptureRunning(bool running)
{
    captureSettings->ResetStatus();
    captureSettings->SetRunning(running);
}

bool DesignDebuggingSingleCaptureUnit::UpdateCaptureRanges()
{
    // A capture unit not yet placed on a unit's logical unit has no ranges
    // to ask for; asking would only log a failed request.
    CfgDBCaptureUnitSettings* settings = Settings();
    if (!settings || settings->Target().getDeviceSerialNr().isEmpty() || settings->Target().getLogicalUnit() < 0)
        return false;
    return captureSettings->RequestCaptureRanges();
}

void DesignDebuggingSingleCaptureUnit::ReleaseWaves()
{
    waveViewer->CloseDataBase();
}

void DesignDebuggingSingleCaptureUnit::PreCloseConnection(bool closingProject)
{
    waveViewer->PreCloseConnection(closingProject);
}

void DesignDebuggingSingleCaptureUnit::SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* unit)
{
    waveViewer->SetRemoteFileIntf(files, unit);
}

void DesignDebuggingSingleCaptureUnit::Close(int result)
{
    captureSettingsHost->Close(result);
    waveViewerHost->Close(result);
    triggerEditor->CloseFloatingWidgets();
}

void DesignDebuggingSingleCaptureUnit::SetOtherCaptureUnitsCommonClock(qint32 commonClock)
{
    if (CfgDBCaptureUnitSettings* settings = Settings())
        settings->CaptureSettings().SetOtherCaptureUnitsCommonClock(commonClock);
}

void DesignDebuggingSingleCaptureUnit::GetOtherCaptureUnitsCommonClock(qint32& commonClock)
{
    if (CfgDBCaptureUnitSettings* settings = Settings())
        commonClock = settings->CaptureSettings().OtherCaptureUnitsCommonClock();
}

void DesignDebuggingSingleCaptureUnit::RefreshDefaultSettingsChanged(void* source)
{
    waveViewer->RefreshDefaultSettingsChanged(source);
}
