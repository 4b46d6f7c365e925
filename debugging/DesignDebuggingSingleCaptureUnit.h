// The tab of the design-debugging page for one capture unit: data group
// selection, capture settings, the trigger and qualification editor and the
// wave viewer, bound to the capture unit at one index of the project and
// its selected data group. When a capture of the unit is done it writes the
// pointer file to the unit's database into the project folder and records
// it in the data group's wave viewer settings.
//
// The page holds the capture unit by index: a probe remapping replaces the
// project's capture unit records, so every binding looks the records up
// again (SetCaptureUnit, DataGroupChanged, Refresh).
#pragma once

#include "CaptureConfigDrune.h"
#include "CaptureOutcome.h"
#include "CaptureProgress.h"
#include "CaptureTarget.h"

#include "common/ZarLog.h"

#include <QWidget>

#include <memory>

class CaptureSettingsWidget;
class CfgDB;
class CfgDBCaptureUnit;
class CfgDBCaptureUnitSettings;
class CfgDBTriggerSettings;
class DataGroupSelectionWidget;
class FloatingWidgetHost;
class RemoteFileIntf;
class TriggerAndQualificationWidget;
class UnitConnectionStatus;
class WaveViewerWidget;
class ScriptCmdHandler;
class chDesignDebuggingSingleCaptureUnit;
struct CaptureRangesReply;
struct CaptureRangesRequest;

class DesignDebuggingSingleCaptureUnit : public QWidget
{
    Q_OBJECT
public:
    explicit DesignDebuggingSingleCaptureUnit(QWidget* parent = nullptr);
    ~DesignDebuggingSingleCaptureUnit() override;

    void SetCaptureUnit(CfgDB* project, qint32 captureUnitIndex);
    qint32 CaptureUnitIndex() const { return captureUnitIndex; }
    // The records of the bound index; null when the project lacks it.
    CfgDBCaptureUnit* CaptureUnit() const;
    CfgDBCaptureUnitSettings* Settings() const;
    void Refresh();
    void LoadDataGroup(bool updateViewer);
    void ShowProgress(const CaptureProgress& progress);
    void UpdateFromDruneConfig(const CaptureConfigDrune& config);
    void SdfEncodingDone();
    void SetSessionConnected(bool connected);
    void SetMultiCaptureRunning(bool running);
    bool UpdateCaptureRanges();
    void ReleaseWaves();
    void PreCloseConnection(bool closingProject);
    // The unit's file interface for the viewer; null when not connected.
    void SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* unit);

    // Writes the pointer file for a capture written into the unit's folder
    // sdfOutputDir; returns its path (the record takes it even when the
    // write failed, which is logged).
    QString WriteRsdfFile(const QString& sdfOutputDir);

    CaptureSettingsWidget* CaptureSettings() const { return captureSettings; }
    WaveViewerWidget* WaveViewer() const { return waveViewer; }
    DataGroupSelectionWidget* DataGroupSelection() const { return dataGroupSelection; }
    TriggerAndQualificationWidget* TriggerEditor() const { return triggerEditor; }
    // The page's script context "capture_unit", over its panes' contexts;
    // lives as long as the page.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void GetCaptureRanges(CaptureTarget captureTarget, CaptureRangesRequest* rangeRequest,
                          CaptureRangesReply* rangeReply, bool* done);
    void CaptureConfig(CaptureTarget captureTarget, quint64 nrOfCaptures, quint64 samplesPerCapture);
    // outcome: see CaptureOutcome.h.
    void Configure(CaptureTarget captureTarget, ZarRes* outcome = nullptr);
    void Start(CaptureTarget captureTarget, bool forced, ZarRes* outcome = nullptr);
    void Stop(CaptureTarget captureTarget);
    void DownloadData(CaptureTarget captureTarget);
    void CancelDownloadData(CaptureTarget captureTarget);
    void CancelDataEncoding(CaptureTarget captureTarget);
    void DeleteCapture(CaptureTarget captureTarget, bool updateSdf);
    void DefaultSettingsChanged(void* source);
    // A probe remapping replaced the project's capture unit records.
    void CaptureUnitsReplaced();
    void Log(QString text, quint32 type, bool msgBox = false);
    void ZarLog(QString text, ::ZarLog::MessageType type = ::ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void Close(int result = 0);
    void DataGroupChanged(qint32 index);
    void SetOtherCaptureUnitsCommonClock(qint32 commonClock);
    void GetOtherCaptureUnitsCommonClock(qint32& commonClock);
    void RefreshDefaultSettingsChanged(void* source);
    void LoadWaves(QString folder);

private:
    CfgDBTriggerSettings* SelectedTriggerSettings() const;
    void BindWaveViewer();

    CfgDB* project = nullptr;
    qint32 captureUnitIndex = -1;
    DataGroupSelectionWidget* dataGroupSelection = nullptr;
    TriggerAndQualificationWidget* triggerEditor = nullptr;
    FloatingWidgetHost* captureSettingsHost = nullptr;
    FloatingWidgetHost* waveViewerHost = nullptr;
    CaptureSettingsWidget* captureSettings = nullptr;
    WaveViewerWidget* waveViewer = nullptr;
    std::unique_ptr<chDesignDebuggingSingleCaptureUnit> scriptContext;
};
