// The capture form of one capture unit: the capture settings of the unit's
// record in the project, checked against the ranges the unit reports, and
// the run control (trigger run, immediate run, stop, download) with the
// progress of the running capture. The panel never talks to the unit: every
// request leaves as a signal that the pages pass on to capture control, and
// progress comes back through Progress.
#pragma once

#include "CaptureOutcome.h"
#include "CaptureProgress.h"
#include "CaptureRanges.h"
#include "CaptureTarget.h"

#include "common/FloatingWidget.h"

#include <memory>

class CfgDBCaptureSettings;
class CfgDBCaptureUnit;
class CfgDBCaptureUnitSettings;
class CfgDBCoreInsertion;
class CircularProgressIndicator;
class ClickableLabel;
class DraggableLabel;
class QCheckBox;
class QComboBox;
class QFormLayout;
class ScriptCmdHandler;
class QLabel;
class QLineEdit;
class QProgressBar64;
class QSlider;
class QWidget;
class ScriptCmdHandler;
class chDdCaptureSettings;

class CaptureSettingsWidget : public FloatingWidget
{
    Q_OBJECT
public:
    explicit CaptureSettingsWidget(QWidget* parent = nullptr);
    ~CaptureSettingsWidget() override;

    QSize sizeHint() const override { return QSize(350, 500); }
    QString Title() override;
    // The panel's script context (capture_control), which it keeps; the
    // capture-unit page adds it to its own.
    ScriptCmdHandler* ScriptContext() const;

    // Binds the records; shows nothing until UpdateFromSettings.
    void SetCaptureUnit(CfgDBCoreInsertion* coreInsertion, CfgDBCaptureUnit* captureUnit,
                        CfgDBCaptureUnitSettings* captureUnitSettings);
    CfgDBCaptureUnit* CaptureUnit() const { return captureUnit; }
    void UpdateFromSettings();
    // Whether RequestCaptureRanges may ask the unit; without it edits go
    // into the record unchecked.
    void SetRangesAvailable(bool available) { rangesAvailable = available; }
    bool RangesAvailable() const { return rangesAvailable; }
    // Asks the unit for the valid ranges of the form's values and takes its
    // answer into form and record; whether the unit answered.
    bool RequestCaptureRanges();

    void ResetStatus();
    void SetRunning(bool running);
    bool ManuallyDownloadingData() const { return manuallyDownloadingData; }

    // Getters of the form, as scripts read it.
    int TransferModeIndex() const;
    quint64 NumberOfSegments() const;
    quint64 SamplesPerSegment() const;
    bool ManualDataDownload() const;
    bool WaveEncodingDisabled() const;
    quint64 TriggerPosition() const;
    bool TriggerCounterEnabled() const;
    // The field's value; for a counter the capture unit does not have
    // (its field empty), the value the project holds.
    quint64 TriggerCounterValue() const;
    bool QualificationCounterEnabled() const;
    quint64 QualificationCounterValue() const;
    // Why the capture unit's counter cannot be used (CaptureCounterRules);
    // empty when it can, or without a capture unit.
    QString TriggerCounterRefusal() const;
    QString QualificationCounterRefusal() const;
    QString CrossTriggeringText() const;
    bool AutoExportEnabled() const;
    int FileFormatIndex() const;
    int RadixIndex() const;
    QString StatusText() const;
    quint64 LastCaptureNr() const { return lastCaptureNr; }
    quint64 LastSampleNr() const { return lastSampleNr; }
    int LastProgress() const { return lastProgress; }
    CaptureRangesReply CaptureRanges() const { return rangeReply; }

    // Setters for scripts: 0 (or true) on success, -1 for an index or a
    // burst size that the form does not offer.
    int SetTransferModeIndex(int index);
    int SetNumberOfSegments(quint64 value);
    int SetSamplesPerSegment(quint64 value);
    int SetTriggerPosition(quint64 value);
    int SetManualDataDownload(bool flag);
    int SetWaveEncodingDisabled(bool flag);
    bool SetTriggerCounterEnabled(bool flag);
    bool SetQualificationCounterEnabled(bool flag);
    bool SetTriggerCounterValue(quint64 value);
    bool SetQualificationCounterValue(quint64 value);
    bool SetCrossTriggeringText(const QString& text);
    int SetAutoExportEnabled(bool flag);
    int SetFileFormatIndex(int index);
    int SetRadixIndex(int index);

    // Run operations for scripts: -1 when the panel's state forbids it;
    // NoProbes, with the page's warning in refusal, when the capture unit
    // has no probes (nothing is sent); UnitRefused when the configuration
    // or the start failed on its way to the unit or was refused there, with
    // the reason in refusal.
    static constexpr int UnitRefused = -3;
    static constexpr int NoProbes = -4;
    // The warning the page shows for a capture unit without probes.
    static inline const QString NoProbesTitle = QStringLiteral("No Probes Defined");
    static inline const QString NoProbesText = QStringLiteral("A capture can not be started if no probes are defined.");
    int ScriptConfigure(QString* refusal = nullptr);
    int ScriptTriggerRun(QString* refusal = nullptr);
    int ScriptImmediateRun(QString* refusal = nullptr);
    int ScriptStop();
    int ScriptDownloadData();
    // Waits (user input excluded) for the first progress report of a run
    // started by a script, at most 5 s.
    bool WaitForFirstProgress();

    // "%1  to  %2" with both numbers digit-grouped by the user's setting.
    static QString RangeText(quint64 low, quint64 high);
    // Inserts the separator between groups of three digits from the right.
    static QString GroupDigits(const QString& digits, const QString& separator);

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
    void Log(QString text, quint32 type, bool msgBox = false);

public Q_SLOTS:
    void Progress(CaptureProgress progress);
    void TriggerRun_Clicked();
    void ImmediateRun_Clicked();
    void StopRun_Clicked();
    void DownloadData_Clicked();
    void CancelClicked();

    void on_transferMode_comboBox_currentIndexChanged(int index);
    void on_numberOfSegments_lineEdit_textChanged();
    void on_numberOfSegments_lineEdit_editingFinished();
    void on_samplesPerSegmentBurst_comboBox_currentTextChanged();
    void on_samplesPerSegmentStreaming_lineEdit_textChanged();
    void on_samplesPerSegmentStreaming_lineEdit_editingFinished();
    void on_manualDataDownload_checkBox_clicked(bool checked);
    void on_disableWaveEncoding_checkBox_clicked(bool checked);
    void on_triggerPosition_lineEdit_textChanged();
    void on_triggerPosition_lineEdit_editingFinished();
    void on_triggerPosition_horizontalSlider_valueChanged(int value);
    void on_triggerPosition_horizontalSlider_sliderReleased();
    void on_triggerCounter_checkBox_clicked(bool checked);
    void on_triggerCounter_lineEdit_textChanged(QString text);
    void on_triggerCounter_lineEdit_editingFinished();
    void on_contiguousTriggerCounter_checkBox_clicked(bool checked);
    void on_qualificationCounter_checkBox_clicked(bool checked);
    void on_qualificationCounter_lineEdit_textChanged(QString text);
    void on_qualificationCounter_lineEdit_editingFinished();
    void on_contiguousQualificationCounter_checkBox_clicked(bool checked);
    void on_triggerDelay_lineEdit_editingFinished();
    void on_enableAutoExport_checkBox_stateChanged(int state);
    void on_fileFormat_comboBox_currentIndexChanged(int index);
    void on_radix_comboBox_currentIndexChanged(int index);
    void on_crossTriggeringMode_comboBox_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    bool StartChecks();
    // A trigger run or an immediate run, as its button starts it; false
    // when the capture unit has no probes (the warning shown, nothing sent).
    bool StartRun(bool forced, ZarRes* outcome);
    int ScriptRun(bool forced, QString* refusal);
    void UpdateRunButtons(bool running);
    bool Running() const;
    void FillBurstSizes();
    void ApplyDefaultCaptureSize();
    void ApplyTransferMode(int mode);
    void ApplyCaptureRanges();
    void CommitFormValues();
    // The trigger position into the field and the slider, neither
    // announcing a change.
    void ShowTriggerPosition(quint64 value);
    void MoveSliderQuietly(quint64 value);
    void UpdateRangeLabels();
    void UpdateRadixEnabled();
    void EmitCaptureConfig();
    CaptureTarget Target() const;
    QString CounterRangeText() const;
    quint64 CounterLimit() const;
    // Corrects a counter field left at 0, empty or above the counter's range.
    void LimitCounterField(QLineEdit* field);

    CfgDBCoreInsertion* coreInsertion = nullptr;
    CfgDBCaptureUnit* captureUnit = nullptr;
    CfgDBCaptureUnitSettings* captureUnitSettings = nullptr;
    CfgDBCaptureSettings* settings = nullptr;
    CaptureRangesRequest rangeRequest;
    CaptureRangesReply rangeReply;
    bool rangesAvailable = false;
    int ipType = 0;
    int sampleWidth = 0;
    int fifoDepth = 0;
    bool streamMode = false;
    // The slider holds ints: positions of 2^31 and more are shown divided
    // by this power of two.
    quint64 sliderScale = 1;

    bool debuggingEnabled = true;
    bool enableDataDownload = false;
    bool manuallyDownloadingData = false;
    int lastState = 0;
    quint64 lastCaptureNr = 0;
    quint64 lastSampleNr = 0;
    quint8 lastProgress = 0;
    bool firstProgressReceived = false;

    // The form.
    QFormLayout* formLayout = nullptr;
    ClickableLabel* triggerRunButton = nullptr;
    ClickableLabel* immediateRunButton = nullptr;
    ClickableLabel* stopRunButton = nullptr;
    ClickableLabel* downloadDataButton = nullptr;
    DraggableLabel* titleLabel = nullptr;
    QLabel* statusValue = nullptr;
    CircularProgressIndicator* runningIndicator = nullptr;
    QLabel* captureValue = nullptr;
    QLabel* captureSampleValue = nullptr;
    QProgressBar64* progressBar = nullptr;
    QComboBox* transferMode = nullptr;
    QLineEdit* numberOfSegments = nullptr;
    QLabel* numberOfSegmentsRange = nullptr;
    QLabel* samplesBurstLabel = nullptr;
    QComboBox* samplesBurst = nullptr;
    QLabel* samplesBurstRange = nullptr;
    QLabel* samplesStreamLabel = nullptr;
    QLineEdit* samplesStream = nullptr;
    QLabel* samplesStreamRange = nullptr;
    QCheckBox* manualDataDownload = nullptr;
    QCheckBox* disableWaveEncoding = nullptr;
    QLineEdit* triggerPosition = nullptr;
    QLabel* triggerPositionRange = nullptr;
    QSlider* triggerPositionSlider = nullptr;
    QLabel* triggerCounterLabel = nullptr;
    QCheckBox* triggerCounter = nullptr;
    QLineEdit* triggerCounterValue = nullptr;
    QLabel* triggerCounterRange = nullptr;
    QCheckBox* contiguousTriggerCounter = nullptr;
    QLabel* qualificationCounterLabel = nullptr;
    QCheckBox* qualificationCounter = nullptr;
    QLineEdit* qualificationCounterValue = nullptr;
    QLabel* qualificationCounterRange = nullptr;
    QCheckBox* contiguousQualificationCounter = nullptr;
    QLabel* triggerDelayLabel = nullptr;
    QLineEdit* triggerDelay = nullptr;
    QLabel* triggerDelayRange = nullptr;
    QComboBox* crossTriggeringMode = nullptr;
    QList<QWidget*> autoExportSection;
    QList<QWidget*> autoExportHeader;
    QCheckBox* enableAutoExport = nullptr;
    QLabel* fileFormatLabel = nullptr;
    QComboBox* fileFormat = nullptr;
    QLabel* radixLabel = nullptr;
    QComboBox* radix = nullptr;

    std::unique_ptr<chDdCaptureSettings> scriptContext;
};
