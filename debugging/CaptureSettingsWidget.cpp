#include "CaptureSettingsWidget.h"

#include "CaptureCounterRules.h"
#include "chDdCaptureSettings.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/QProgressBar64.h"
#include "common/ZarCircularProgress.h"
#include "common/ZarGuiRequest.h"
#include "common/ZarLabels.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCoreInsertion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString RangeUnknown = QStringLiteral("The valid range is unkown");
constexpr quint8 MaxTriggerDelay = 255;

// Capture sizes are 64-bit: a text that does not parse reads as 0.
quint64 ParseU64(const QString& text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

QLabel* SectionTitle(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(10);
    label->setFont(font);
    return label;
}

QFrame* SectionLine(const QString& name)
{
    auto* line = new QFrame;
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* RowLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QLabel* RangeLabel(const QString& name)
{
    auto* label = new QLabel(QStringLiteral("-"));
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(190, 190, 190));
    label->setPalette(palette);
    return label;
}

QLineEdit* NumberField(const QString& name, int width)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

QComboBox* Choice(const QString& name, const QStringList& items)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

QCheckBox* Check(const QString& name, const QString& text = QString())
{
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    return box;
}

QWidget* Row(const QList<QWidget*>& widgets, bool stretch = true)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch(1);
    return row;
}

ClickableLabel* RunButton(const QString& name, const QString& text, const QString& tip)
{
    auto* button = new ClickableLabel;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAlignment(Qt::AlignCenter);
    button->setMinimumSize(20, 20);
    return button;
}

void SetTextQuietly(QLineEdit* field, const QString& text)
{
    const bool blocked = field->blockSignals(true);
    field->setText(text);
    field->blockSignals(blocked);
}

void SetCheckedQuietly(QCheckBox* box, bool checked)
{
    const bool blocked = box->blockSignals(true);
    box->setChecked(checked);
    box->blockSignals(blocked);
}

}  // namespace

CaptureSettingsWidget::CaptureSettingsWidget(QWidget* parent) : FloatingWidget(parent)
{
    CaptureTarget::RegisterMetaType();
    BuildForm();
    SetDragItem(titleLabel);
    stopRunButton->setEnabled(false);

    const QRegularExpression digits(QStringLiteral("\\d*"));
    for (QLineEdit* field :
         {numberOfSegments, samplesStream, triggerPosition, triggerCounterValue, qualificationCounterValue})
        field->setValidator(new QRegularExpressionValidator(digits, field));

    const bool blocked = transferMode->blockSignals(true);
    transferMode->setCurrentIndex(0);
    transferMode->blockSignals(blocked);

    connect(triggerRunButton, &ClickableLabel::Clicked, this, &CaptureSettingsWidget::TriggerRun_Clicked);
    connect(immediateRunButton, &ClickableLabel::Clicked, this, &CaptureSettingsWidget::ImmediateRun_Clicked);
    connect(stopRunButton, &ClickableLabel::Clicked, this, &CaptureSettingsWidget::StopRun_Clicked);
    connect(downloadDataButton, &ClickableLabel::Clicked, this, &CaptureSettingsWidget::DownloadData_Clicked);

    SetCheckedQuietly(triggerCounter, false);
    SetCheckedQuietly(qualificationCounter, false);
    runningIndicator->setColor(Qt::darkGray);
    UpdateRangeLabels();
    for (QWidget* w : autoExportSection)
        w->hide();
    SetRunning(false);
    fileFormatLabel->setEnabled(false);
    fileFormat->setEnabled(false);
    UpdateRadixEnabled();
    QMetaObject::connectSlotsByName(this);
    debuggingEnabled = true;
    UpdateRunButtons(Running());
    scriptContext = std::make_unique<chDdCaptureSettings>(this);
}

CaptureSettingsWidget::~CaptureSettingsWidget() = default;

ScriptCmdHandler* CaptureSettingsWidget::ScriptContext() const
{
    return scriptContext.get();
}

void CaptureSettingsWidget::BuildForm()
{
    setObjectName(QStringLiteral("CaptureSettingsWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(718, 739);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    outer->addWidget(scrollArea);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollArea->setWidget(contents);
    auto* column = new QVBoxLayout(contents);
    column->setSpacing(3);
    column->setContentsMargins(6, 0, 3, 3);

    // Title bar: the four run buttons and the drag handle.
    auto* titleWidget = new QWidget;
    titleWidget->setObjectName(QStringLiteral("title_widget"));
    titleWidget->setFixedHeight(24);
    auto* titleGrid = new QGridLayout(titleWidget);
    titleGrid->setContentsMargins(3, 3, 3, 3);
    triggerRunButton = RunButton(QStringLiteral("triggerRun_label"), QStringLiteral("\u25B6"),
                                 QStringLiteral("Start capturing with a trigger."));
    immediateRunButton = RunButton(
        QStringLiteral("immediateRun_label"), QStringLiteral("\u23E9"),
        QStringLiteral("Start one single capture without the trigger and the data qualification settings."));
    stopRunButton =
        RunButton(QStringLiteral("stopRun_label"), QStringLiteral("\u25A0"), QStringLiteral("Stop the capture unit."));
    downloadDataButton =
        RunButton(QStringLiteral("downloadData_label"), QStringLiteral("\u2B07"),
                  QStringLiteral("Download capture unit data from the probe to the host computer."));
    titleGrid->addWidget(triggerRunButton, 0, 0);
    titleGrid->addWidget(immediateRunButton, 0, 1);
    titleGrid->addWidget(stopRunButton, 0, 2);
    titleGrid->addWidget(downloadDataButton, 0, 3);
    titleLabel = new DraggableLabel;
    titleLabel->setObjectName(QStringLiteral("title_label"));
    titleLabel->setText(QStringLiteral("Capture Control"));
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleGrid->addWidget(titleLabel, 0, 6);
    titleGrid->setColumnStretch(6, 1);
    column->addWidget(titleWidget);

    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setHorizontalSpacing(10);
    formLayout->setVerticalSpacing(3);
    column->addLayout(formLayout);
    column->addStretch(1);
    auto spacer = [this] { formLayout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed)); };

    // Status.
    formLayout->addRow(SectionTitle(QStringLiteral("statusTitle_label"), QStringLiteral("Status")));
    formLayout->addRow(SectionLine(QStringLiteral("status_ine")));
    statusValue = RowLabel(QStringLiteral("statusValue_label"), QStringLiteral("-"));
    runningIndicator = new CircularProgressIndicator;
    runningIndicator->setObjectName(QStringLiteral("running_widget"));
    runningIndicator->setFixedSize(16, 16);
    formLayout->addRow(RowLabel(QStringLiteral("status_label"), QStringLiteral("Status")),
                       Row({statusValue, runningIndicator}, false));
    static_cast<QHBoxLayout*>(statusValue->parentWidget()->layout())->insertStretch(1, 1);
    captureValue = RowLabel(QStringLiteral("captureValue_label"), QStringLiteral("-"));
    formLayout->addRow(RowLabel(QStringLiteral("capture_label"), QStringLiteral("Capture")), captureValue);
    captureSampleValue = RowLabel(QStringLiteral("captureSampleValue_label"), QStringLiteral("-"));
    formLayout->addRow(RowLabel(QStringLiteral("captureSample_label"), QStringLiteral("Capture sample")),
                       captureSampleValue);
    progressBar = new QProgressBar64;
    progressBar->setObjectName(QStringLiteral("progress_progressBar"));
    progressBar->setValue(qint64(0));
    progressBar->setTextVisible(false);
    formLayout->addRow(RowLabel(QStringLiteral("progress_label"), QStringLiteral("Progress")), progressBar);
    spacer();

    // Data.
    formLayout->addRow(SectionTitle(QStringLiteral("dataTitle_label"), QStringLiteral("Data")));
    formLayout->addRow(SectionLine(QStringLiteral("data_line")));
    transferMode = Choice(QStringLiteral("transferMode_comboBox"),
                          {QStringLiteral("Burst to Probe"), QStringLiteral("Stream to Probe")});
    QLabel* transferLabel = RowLabel(QStringLiteral("transferMode_label"), QStringLiteral("Transfer mode"));
    transferLabel->setToolTip(QStringLiteral(
        "<html><head/><body><p>Select the transfer mode.</p><p>Burst to Probe uses single or repeated data "
        "chunks of size below or equal to the capture unit's FIFO size.</p><p>Stream to Probe uses single or "
        "repeated data chunks of size greater than the CU FIFO. It relies on data streaming to the "
        "probe.</p></body></html>"));
    formLayout->addRow(transferLabel, transferMode);
    numberOfSegments = NumberField(QStringLiteral("numberOfSegments_lineEdit"), 100);
    numberOfSegmentsRange = RangeLabel(QStringLiteral("numberOfSegmentsRange_label"));
    QLabel* segmentsLabel = RowLabel(QStringLiteral("numberOfSegments_label"), QStringLiteral("Number of captures"));
    segmentsLabel->setToolTip(
        QStringLiteral("Number of captures based on the trigger condition and the number of samples per captures."));
    formLayout->addRow(segmentsLabel, Row({numberOfSegments, numberOfSegmentsRange}));
    const QString samplesTip =
        QStringLiteral("Defines the number of samples for each capture started when meeting the trigger condition.");
    samplesBurst = Choice(QStringLiteral("samplesPerSegmentBurst_comboBox"), {});
    samplesBurst->setFixedWidth(100);
    samplesBurstRange = RangeLabel(QStringLiteral("samplesPerSegmentBurstRange_label"));
    samplesBurstLabel = RowLabel(QStringLiteral("samplesPerSegmentBurst_label"), QStringLiteral("Samples per capture"));
    samplesBurstLabel->setToolTip(samplesTip);
    formLayout->addRow(samplesBurstLabel, Row({samplesBurst, samplesBurstRange}));
    samplesStream = NumberField(QStringLiteral("samplesPerSegmentStreaming_lineEdit"), 100);
    samplesStreamRange = RangeLabel(QStringLiteral("samplesPerSegmentStreamingRange_label"));
    samplesStreamLabel =
        RowLabel(QStringLiteral("samplesPerSegmentStreaming_label"), QStringLiteral("Samples per capture"));
    samplesStreamLabel->setToolTip(samplesTip);
    formLayout->addRow(samplesStreamLabel, Row({samplesStream, samplesStreamRange}));
    manualDataDownload = Check(QStringLiteral("manualDataDownload_checkBox"));
    QLabel* manualLabel = RowLabel(QStringLiteral("manualDataDownload_label"), QStringLiteral("Manual data download"));
    manualLabel->setToolTip(QStringLiteral("Disable the automatic data download from the probe to the host computer."));
    formLayout->addRow(manualLabel, manualDataDownload);
    disableWaveEncoding = Check(QStringLiteral("disableWaveEncoding_checkBox"));
    formLayout->addRow(RowLabel(QStringLiteral("disableWaveEncoding_label"), QStringLiteral("Disable wave encoding")),
                       disableWaveEncoding);
    spacer();

    // Trigger and qualification.
    formLayout->addRow(SectionTitle(QStringLiteral("triggerTitle_label"), QStringLiteral("Trigger & Qualification")));
    formLayout->addRow(SectionLine(QStringLiteral("trigger_line")));
    triggerPosition = NumberField(QStringLiteral("triggerPosition_lineEdit"), 100);
    triggerPositionRange = RangeLabel(QStringLiteral("triggerPositionRange_label"));
    triggerPositionSlider = new QSlider(Qt::Horizontal);
    triggerPositionSlider->setObjectName(QStringLiteral("triggerPosition_horizontalSlider"));
    auto* positionBox = new QWidget;
    auto* positionColumn = new QVBoxLayout(positionBox);
    positionColumn->setContentsMargins(0, 0, 0, 0);
    positionColumn->addWidget(Row({triggerPosition, triggerPositionRange}));
    positionColumn->addWidget(triggerPositionSlider);
    QLabel* positionLabel = RowLabel(QStringLiteral("triggerPosition_label"), QStringLiteral("Trigger position"));
    positionLabel->setToolTip(QStringLiteral("Set trigger position in the capture."));
    formLayout->addRow(positionLabel, positionBox);
    triggerCounter = Check(QStringLiteral("triggerCounter_checkBox"));
    triggerCounterValue = NumberField(QStringLiteral("triggerCounter_lineEdit"), 100);
    triggerCounterRange = RangeLabel(QStringLiteral("triggerCounterRange_label"));
    triggerCounterLabel = RowLabel(QStringLiteral("triggerCounter_label"), QStringLiteral("Trigger counter"));
    formLayout->addRow(triggerCounterLabel, Row({triggerCounter, triggerCounterValue, triggerCounterRange}));
    contiguousTriggerCounter =
        Check(QStringLiteral("contiguousTriggerCounter_checkBox"), QStringLiteral("Contiguous trigger counter"));
    formLayout->addRow(new QLabel, contiguousTriggerCounter);
    qualificationCounter = Check(QStringLiteral("qualificationCounter_checkBox"));
    qualificationCounterValue = NumberField(QStringLiteral("qualificationCounter_lineEdit"), 100);
    qualificationCounterRange = RangeLabel(QStringLiteral("qualificationCounterRange_label"));
    qualificationCounterLabel =
        RowLabel(QStringLiteral("qualificationCounter_label"), QStringLiteral("Qualification counter"));
    formLayout->addRow(qualificationCounterLabel,
                       Row({qualificationCounter, qualificationCounterValue, qualificationCounterRange}));
    contiguousQualificationCounter = Check(QStringLiteral("contiguousQualificationCounter_checkBox"),
                                           QStringLiteral("Contiguous qualification counter"));
    formLayout->addRow(new QLabel, contiguousQualificationCounter);
    triggerDelay = NumberField(QStringLiteral("triggerDelay_lineEdit"), 100);
    triggerDelayRange = RangeLabel(QStringLiteral("triggerDelayRange_label"));
    triggerDelayLabel = RowLabel(QStringLiteral("triggerDelay_label"), QStringLiteral("Trigger delay"));
    formLayout->addRow(triggerDelayLabel, Row({triggerDelay, triggerDelayRange}));
    spacer();

    // Cross triggering.
    formLayout->addRow(SectionTitle(QStringLiteral("crossTriggeringTitle_label"), QStringLiteral("Cross Triggering")));
    formLayout->addRow(SectionLine(QStringLiteral("crossTriggering_line")));
    crossTriggeringMode =
        Choice(QStringLiteral("crossTriggeringMode_comboBox"),
               {QStringLiteral("Master"), QStringLiteral("Slave"), QStringLiteral("Pass-through"), QStringLiteral("Bypass")});
    formLayout->addRow(RowLabel(QStringLiteral("crossTriggeringMode_label"), QStringLiteral("Mode")),
                       crossTriggeringMode);
    spacer();

    // Auto export (hidden for now; the records keep the choices).
    QLabel* autoTitle = SectionTitle(QStringLiteral("autoExportTitle_label"), QStringLiteral("Auto Export Captures"));
    QFrame* autoLine = SectionLine(QStringLiteral("autoExport_line"));
    formLayout->addRow(autoTitle);
    formLayout->addRow(autoLine);
    enableAutoExport = Check(QStringLiteral("enableAutoExport_checkBox"));
    QLabel* enableLabel = RowLabel(QStringLiteral("enableAutoExport_label"), QStringLiteral("Enable auto export"));
    formLayout->addRow(enableLabel, enableAutoExport);
    fileFormat = Choice(QStringLiteral("fileFormat_comboBox"),
                        {QStringLiteral("Comma Separated Value"), QStringLiteral("Comma Separated Value (Transitions only)"),
                         QStringLiteral("VCD Format")});
    fileFormatLabel = RowLabel(QStringLiteral("fileFormat_label"), QStringLiteral("File format"));
    formLayout->addRow(fileFormatLabel, fileFormat);
    radix = Choice(QStringLiteral("radix_comboBox"),
                   {QStringLiteral("Binary"), QStringLiteral("Hexadecimal"), QStringLiteral("Unsigned"),
                    QStringLiteral("Signed (Two's complement)"), QStringLiteral("Signed (Sign bit)")});
    radixLabel = RowLabel(QStringLiteral("radix_label"), QStringLiteral("Radix"));
    formLayout->addRow(radixLabel, radix);
    autoExportHeader = {autoTitle, autoLine, enableLabel, enableAutoExport};
    autoExportSection = {autoTitle, autoLine, enableLabel, enableAutoExport, fileFormatLabel, fileFormat, radixLabel, radix};

    setTabOrder(transferMode, numberOfSegments);
    setTabOrder(numberOfSegments, samplesBurst);
    setTabOrder(samplesBurst, samplesStream);
    setTabOrder(samplesStream, triggerPosition);
    setTabOrder(triggerPosition, scrollArea);
}

QString CaptureSettingsWidget::Title()
{
    QString title;
    if (captureUnit)
        title = captureUnit->DisplayName() + QStringLiteral(" - ");
    return title + titleLabel->text();
}

void CaptureSettingsWidget::SetCaptureUnit(CfgDBCoreInsertion* coreIns, CfgDBCaptureUnit* unit,
                                           CfgDBCaptureUnitSettings* unitSettings)
{
    coreInsertion = coreIns;
    captureUnit = unit;
    captureUnitSettings = unitSettings;
    settings = unitSettings ? &unitSettings->CaptureSettings() : nullptr;
}

CaptureTarget CaptureSettingsWidget::Target() const
{
    return captureUnitSettings ? captureUnitSettings->Target() : CaptureTarget();
}

quint64 CaptureSettingsWidget::CounterLimit() const
{
    const int width = captureUnit ? captureUnit->CounterWidth() : 0;
    return width >= 63 ? quint64(1) << 63 : quint64(1) << width;
}

QString CaptureSettingsWidget::CounterRangeText() const
{
    if (!captureUnit || captureUnit->CounterWidth() == 0)
        return QStringLiteral("- to -");
    return RangeText(1, CounterLimit());
}

void CaptureSettingsWidget::FillBurstSizes()
{
    const bool blocked = samplesBurst->blockSignals(true);
    samplesBurst->clear();
    for (qint64 size = 32; size <= fifoDepth; size *= 2)
        samplesBurst->addItem(QString::number(size));
    samplesBurst->blockSignals(blocked);
}

void CaptureSettingsWidget::UpdateFromSettings()
{
    if (!captureUnit || !settings)
        return;
    ipType = coreInsertion ? int(coreInsertion->IpType()) : 0;
    sampleWidth = captureUnit->MaxDataGroupDataWidth();
    fifoDepth = captureUnit->FifoDepth();
    FillBurstSizes();
    if (settings->NumberOfSegments() == 0 || settings->SamplesPerSegment() == 0)
        ApplyDefaultCaptureSize();

    {
        const bool blocked = transferMode->blockSignals(true);
        if (ipType == 1) {
            transferMode->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            transferMode->setFocusPolicy(Qt::NoFocus);
            settings->SetTransferMode(1);
        } else {
            transferMode->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            transferMode->setFocusPolicy(Qt::WheelFocus);
        }
        transferMode->setCurrentIndex(int(settings->TransferMode() != 0 ? 1 : 0));
        transferMode->blockSignals(blocked);
    }

    SetTextQuietly(numberOfSegments, QString::number(settings->NumberOfSegments()));
    {
        const bool blocked = samplesBurst->blockSignals(true);
        samplesBurst->setCurrentText(QString::number(settings->SamplesPerSegmentBurst()));
        samplesBurst->blockSignals(blocked);
    }
    SetTextQuietly(samplesStream, QString::number(settings->SamplesPerSegmentStream()));
    SetCheckedQuietly(manualDataDownload, settings->ManualDataDownload());
    SetCheckedQuietly(disableWaveEncoding, settings->DisableWaveEncoding());
    ShowTriggerPosition(settings->TriggerPosition());
    SetCheckedQuietly(contiguousTriggerCounter, settings->TriggerCounterContiguous());
    SetCheckedQuietly(contiguousQualificationCounter, settings->QualificationCounterContiguous());

    // Trigger counter: one the capture unit does not have is switched off
    // and its fields disabled, the reason on the box.
    const quint64 limit = CounterLimit();
    triggerCounter->setToolTip(TriggerCounterRefusal());
    if (TriggerCounterUse(captureUnit->CounterWidth()) == CaptureCounterUse::Usable) {
        if (settings->TriggerCounterValue() > limit)
            settings->SetTriggerCounterValue(limit);
        triggerCounterLabel->setEnabled(true);
        triggerCounter->setEnabled(true);
        SetCheckedQuietly(triggerCounter, settings->TriggerCounterEnable());
        SetTextQuietly(triggerCounterValue, QString::number(settings->TriggerCounterValue()));
        const bool on = settings->TriggerCounterEnable();
        triggerCounterValue->setEnabled(on);
        triggerCounterRange->setEnabled(on);
        contiguousTriggerCounter->setEnabled(on);
    } else {
        settings->SetTriggerCounterEnable(false);
        settings->SetTriggerCounterValue(1);
        SetCheckedQuietly(triggerCounter, false);
        SetTextQuietly(triggerCounterValue, QString());
        for (QWidget* w : QList<QWidget*>{triggerCounterLabel, triggerCounter, triggerCounterValue,
                                          triggerCounterRange, contiguousTriggerCounter})
            w->setEnabled(false);
    }
    triggerCounterRange->setText(CounterRangeText());

    // Qualification counter: the standard IP only.
    const QList<QWidget*> qualification{qualificationCounterLabel, qualificationCounter, qualificationCounterValue,
                                        qualificationCounterRange, contiguousQualificationCounter};
    for (QWidget* w : qualification)
        w->setVisible(ipType == 0);
    qualificationCounter->setToolTip(QualificationCounterRefusal());
    const CaptureCounterUse qualificationUse =
        QualificationCounterUse(captureUnit->CounterWidth(), captureUnit->StorageQualification());
    if (qualificationUse != CaptureCounterUse::NoStorageQualification) {
        if (qualificationUse == CaptureCounterUse::Usable) {
            if (settings->QualificationCounterValue() > limit)
                settings->SetQualificationCounterValue(limit);
            SetCheckedQuietly(qualificationCounter, settings->QualificationCounterEnable());
            SetTextQuietly(qualificationCounterValue, QString::number(settings->QualificationCounterValue()));
            qualificationCounter->setEnabled(true);
            const bool on = settings->QualificationCounterEnable();
            qualificationCounterValue->setEnabled(on);
            qualificationCounterRange->setEnabled(on);
            contiguousQualificationCounter->setEnabled(on);
        } else {
            settings->SetQualificationCounterEnable(false);
            settings->SetQualificationCounterValue(1);
            SetCheckedQuietly(qualificationCounter, false);
            SetTextQuietly(qualificationCounterValue, QString());
            for (QWidget* w : qualification.mid(1))
                w->setEnabled(false);
        }
        qualificationCounterRange->setText(CounterRangeText());
    } else {
        SetCheckedQuietly(qualificationCounter, false);
        SetTextQuietly(qualificationCounterValue, QString());
        qualificationCounterRange->setText(QStringLiteral("-"));
        for (QWidget* w : qualification)
            w->setEnabled(false);
    }

    // Trigger delay: kept in the record, its row hidden.
    triggerDelayLabel->hide();
    triggerDelay->hide();
    triggerDelayRange->hide();
    triggerDelay->setText(QString::number(settings->TriggerDelay()));
    triggerDelayRange->setText(RangeText(0, MaxTriggerDelay));

    crossTriggeringMode->setCurrentIndex(settings->CrossTriggering());
    enableAutoExport->setChecked(settings->AutoExportEnable());
    {
        const bool b1 = fileFormat->blockSignals(true);
        const bool b2 = radix->blockSignals(true);
        fileFormat->setCurrentIndex(settings->AutoExportFileFormat());
        radix->setCurrentIndex(settings->AutoExportRadix());
        fileFormat->blockSignals(b1);
        radix->blockSignals(b2);
    }

    rangeRequest.transferType = settings->TransferMode() != 0 ? 2 : 1;
    rangeRequest.nrOfCaptures = settings->NumberOfSegments();
    rangeRequest.samplesPerCapture = rangeRequest.transferType == 2 ? settings->SamplesPerSegmentStream()
                                                                    : settings->SamplesPerSegmentBurst();
    rangeRequest.triggerPosition = settings->TriggerPosition();
    rangeRequest.init = false;
    rangeRequest.transferTypeChanged = false;
    rangeRequest.samplesPerCaptureChanged = false;
    rangeRequest.triggerPositionChanged = false;
    rangeRequest.nrOfCapturesChanged = true;
    rangeRequest.ipType = ipType;

    debuggingEnabled = AppState::Instance()->value(AppKey::IpValidId, false).toBool();
    UpdateRunButtons(Running());

    ApplyTransferMode(int(settings->TransferMode()));
    fileFormatLabel->setEnabled(settings->AutoExportEnable());
    fileFormat->setEnabled(settings->AutoExportEnable());
    UpdateRadixEnabled();
}

void CaptureSettingsWidget::ApplyDefaultCaptureSize()
{
    settings->SetNumberOfSegments(10);
    if (streamMode)
        settings->SetSamplesPerSegmentStream(10 * quint64(fifoDepth));
    else
        settings->SetSamplesPerSegmentBurst(quint64(fifoDepth));
    settings->SetTriggerPosition(quint64(fifoDepth / 4));
    settings->SetTriggerDelay(0);
    EmitCaptureConfig();
}

void CaptureSettingsWidget::ApplyTransferMode(int mode)
{
    streamMode = mode == 1;
    for (QWidget* w : QList<QWidget*>{samplesStreamLabel, samplesStream, samplesStreamRange})
        w->setVisible(streamMode);
    for (QWidget* w : QList<QWidget*>{samplesBurstLabel, samplesBurst, samplesBurstRange})
        w->setVisible(!streamMode);
}

void CaptureSettingsWidget::EmitCaptureConfig()
{
    if (!settings)
        return;
    Q_EMIT CaptureConfig(Target(), settings->NumberOfSegments(), settings->SamplesPerSegment());
}

// ---- capture ranges

bool CaptureSettingsWidget::RequestCaptureRanges()
{
    if (!settings)
        return false;
    if (!rangesAvailable) {
        CommitFormValues();
        return false;
    }
    const CaptureTarget target = Target();
    rangeRequest.sampleWidth = captureUnit ? captureUnit->MaxDataGroupDataWidth() : 0;
    rangeRequest.ipMemory = captureUnit ? captureUnit->FifoDepth() : 0;
    rangeReply = CaptureRangesReply();
    bool done = false;
    Q_EMIT GetCaptureRanges(target, &rangeRequest, &rangeReply, &done);
    while (!done) {
        QThread::usleep(1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (rangeReply.success) {
        UpdateRangeLabels();
        ApplyCaptureRanges();
    }
    return rangeReply.success;
}

void CaptureSettingsWidget::ApplyCaptureRanges()
{
    SetTextQuietly(numberOfSegments, QString::number(rangeReply.nrOfCaptures));
    settings->SetNumberOfSegments(rangeReply.nrOfCaptures);
    rangeRequest.nrOfCaptures = rangeReply.nrOfCaptures;

    if (rangeRequest.transferType == 1) {
        const bool blocked = samplesBurst->blockSignals(true);
        samplesBurst->clear();
        for (quint64 size : rangeReply.samplesPerCaptureList)
            samplesBurst->addItem(QString::number(size));
        samplesBurst->setCurrentText(QString::number(rangeReply.samplesPerCapture));
        samplesBurst->blockSignals(blocked);
        settings->SetSamplesPerSegmentBurst(rangeReply.samplesPerCapture);
    } else {
        SetTextQuietly(samplesStream, QString::number(rangeReply.samplesPerCapture));
        settings->SetSamplesPerSegment(rangeReply.samplesPerCapture);
    }
    rangeRequest.samplesPerCapture = rangeReply.samplesPerCapture;

    {
        // The slider holds ints: a range beyond them is shown scaled down by
        // a power of two, the field keeps the exact value.
        const quint64 high = rangeReply.triggerPositionRange.second;
        sliderScale = 1;
        while (high / sliderScale > quint64(std::numeric_limits<int>::max()))
            sliderScale *= 2;
        const bool blocked = triggerPositionSlider->blockSignals(true);
        triggerPositionSlider->setRange(int(rangeReply.triggerPositionRange.first / sliderScale),
                                        int(high / sliderScale));
        triggerPositionSlider->blockSignals(blocked);
    }
    ShowTriggerPosition(rangeReply.triggerPosition);
    settings->SetTriggerPosition(rangeReply.triggerPosition);
    rangeRequest.triggerPosition = rangeReply.triggerPosition;
    triggerDelay->setText(QString::number(settings->TriggerDelay()));
}

void CaptureSettingsWidget::CommitFormValues()
{
    settings->SetNumberOfSegments(ParseU64(numberOfSegments->text()));
    if (rangeRequest.transferType == 1)
        settings->SetSamplesPerSegmentBurst(ParseU64(samplesBurst->currentText()));
    else
        settings->SetSamplesPerSegment(ParseU64(samplesStream->text()));
    settings->SetTriggerPosition(ParseU64(triggerPosition->text()));
    triggerDelay->setText(QString::number(settings->TriggerDelay()));
}

void CaptureSettingsWidget::UpdateRangeLabels()
{
    const bool ok = rangeReply.success;
    numberOfSegmentsRange->setText(
        ok ? RangeText(rangeReply.nrOfCapturesRange.first, rangeReply.nrOfCapturesRange.second) : RangeUnknown);
    if (!ok)
        samplesBurstRange->setText(RangeUnknown);
    else if (rangeRequest.transferType == 1)
        samplesBurstRange->setText(rangeReply.samplesPerCaptureList.isEmpty()
                                       ? QStringLiteral("Received empty list!")
                                       : RangeText(rangeReply.samplesPerCaptureList.first(),
                                                   rangeReply.samplesPerCaptureList.last()));
    if (!ok)
        samplesStreamRange->setText(RangeUnknown);
    else if (rangeRequest.transferType == 2)
        samplesStreamRange->setText(
            RangeText(rangeReply.samplesPerCaptureRange.first, rangeReply.samplesPerCaptureRange.second));
    triggerPositionRange->setText(
        ok ? RangeText(rangeReply.triggerPositionRange.first, rangeReply.triggerPositionRange.second) : RangeUnknown);
}

QString CaptureSettingsWidget::GroupDigits(const QString& digits, const QString& separator)
{
    if (separator.isEmpty())
        return digits;
    QString out = digits;
    for (int pos = out.size() - 3; pos > 0; pos -= 3) {
        if (out.at(pos - 1) == QLatin1Char('-'))
            break;
        out.insert(pos, separator);
    }
    return out;
}

QString CaptureSettingsWidget::RangeText(quint64 low, quint64 high)
{
    const AppPersistentSettings persistent;
    const QString separator = persistent.value(QStringLiteral("Settings/DigitGrouping"), QStringLiteral(",")).toString();
    return QStringLiteral("%1  to  %2")
        .arg(GroupDigits(QString::number(low), separator), GroupDigits(QString::number(high), separator));
}

// ---- form slots

void CaptureSettingsWidget::on_transferMode_comboBox_currentIndexChanged(int index)
{
    if (!settings)
        return;
    settings->SetTransferMode(quint32(index));
    ApplyTransferMode(index);
    rangeRequest.transferType = transferMode->currentIndex() != 0 ? 2 : 1;
    rangeRequest.transferTypeChanged = true;
    RequestCaptureRanges();
    EmitCaptureConfig();
}

void CaptureSettingsWidget::on_numberOfSegments_lineEdit_textChanged()
{
    if (sampleWidth == 0)
        return;
    rangeRequest.nrOfCaptures = ParseU64(numberOfSegments->text());
    rangeRequest.nrOfCapturesChanged = true;
}

void CaptureSettingsWidget::on_numberOfSegments_lineEdit_editingFinished()
{
    if (numberOfSegments->text().isEmpty())
        numberOfSegments->setText(QStringLiteral("1"));
    RequestCaptureRanges();
}

void CaptureSettingsWidget::on_samplesPerSegmentBurst_comboBox_currentTextChanged()
{
    if (sampleWidth == 0)
        return;
    rangeRequest.samplesPerCapture = ParseU64(samplesBurst->currentText());
    rangeRequest.samplesPerCaptureChanged = true;
    RequestCaptureRanges();
}

void CaptureSettingsWidget::on_samplesPerSegmentStreaming_lineEdit_textChanged()
{
    if (sampleWidth == 0)
        return;
    rangeRequest.samplesPerCapture = ParseU64(samplesStream->text());
    rangeRequest.samplesPerCaptureChanged = true;
}

void CaptureSettingsWidget::on_samplesPerSegmentStreaming_lineEdit_editingFinished()
{
    RequestCaptureRanges();
}

void CaptureSettingsWidget::on_manualDataDownload_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetManualDataDownload(checked);
}

void CaptureSettingsWidget::on_disableWaveEncoding_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetDisableWaveEncoding(checked);
    if (checked)
        enableAutoExport->setChecked(false);
    for (QWidget* w : autoExportHeader)
        w->setEnabled(!checked);
}

void CaptureSettingsWidget::on_triggerPosition_lineEdit_textChanged()
{
    rangeRequest.triggerPosition = ParseU64(triggerPosition->text());
    rangeRequest.triggerPositionChanged = true;
    MoveSliderQuietly(rangeRequest.triggerPosition);
}

void CaptureSettingsWidget::ShowTriggerPosition(quint64 value)
{
    // Field and slider always show the one value a capture takes (the
    // field's): neither is set without the other.
    SetTextQuietly(triggerPosition, QString::number(value));
    MoveSliderQuietly(value);
}

void CaptureSettingsWidget::MoveSliderQuietly(quint64 value)
{
    const bool blocked = triggerPositionSlider->blockSignals(true);
    const quint64 scaled = value / sliderScale;
    triggerPositionSlider->setValue(scaled > quint64(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                      : int(scaled));
    triggerPositionSlider->blockSignals(blocked);
}

void CaptureSettingsWidget::on_triggerPosition_lineEdit_editingFinished()
{
    RequestCaptureRanges();
}

void CaptureSettingsWidget::on_triggerPosition_horizontalSlider_valueChanged(int value)
{
    triggerPosition->setText(QString::number(quint64(value) * sliderScale));
}

void CaptureSettingsWidget::on_triggerPosition_horizontalSlider_sliderReleased()
{
    RequestCaptureRanges();
}

void CaptureSettingsWidget::on_triggerCounter_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetTriggerCounterEnable(checked);
    triggerCounterValue->setEnabled(checked);
    triggerCounterRange->setEnabled(checked);
    contiguousTriggerCounter->setEnabled(checked);
}

void CaptureSettingsWidget::on_triggerCounter_lineEdit_textChanged(QString text)
{
    if (settings)
        settings->SetTriggerCounterValue(ParseU64(text));
}

void CaptureSettingsWidget::LimitCounterField(QLineEdit* field)
{
    const QString text = field->text();
    const quint64 limit = CounterLimit();
    // The validator lets digits only through: a text that does not parse is
    // a number beyond 64 bits, above any limit.
    bool parses = false;
    const quint64 value = text.toULongLong(&parses, 10);
    if ((!text.isEmpty() && !parses) || value > limit) {
        field->setText(QString::number(limit));
        return;
    }
    if (value == 0)
        field->setText(QStringLiteral("1"));
}

void CaptureSettingsWidget::on_triggerCounter_lineEdit_editingFinished()
{
    LimitCounterField(triggerCounterValue);
}

void CaptureSettingsWidget::on_contiguousTriggerCounter_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetTriggerCounterContiguous(checked);
}

void CaptureSettingsWidget::on_qualificationCounter_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetQualificationCounterEnable(checked);
    qualificationCounterValue->setEnabled(checked);
    qualificationCounterRange->setEnabled(checked);
    contiguousQualificationCounter->setEnabled(checked);
}

void CaptureSettingsWidget::on_qualificationCounter_lineEdit_textChanged(QString text)
{
    if (settings)
        settings->SetQualificationCounterValue(ParseU64(text));
}

void CaptureSettingsWidget::on_qualificationCounter_lineEdit_editingFinished()
{
    LimitCounterField(qualificationCounterValue);
}

void CaptureSettingsWidget::on_contiguousQualificationCounter_checkBox_clicked(bool checked)
{
    if (settings)
        settings->SetQualificationCounterContiguous(checked);
}

void CaptureSettingsWidget::on_triggerDelay_lineEdit_editingFinished()
{
    if (!settings)
        return;
    bool ok = false;
    const uint value = triggerDelay->text().toUInt(&ok, 10);
    if (ok && value <= MaxTriggerDelay)
        settings->SetTriggerDelay(int(value));
    else
        triggerDelay->setText(QString::number(settings->TriggerDelay()));
}

void CaptureSettingsWidget::on_enableAutoExport_checkBox_stateChanged(int state)
{
    if (settings)
        settings->SetAutoExportEnable(state == Qt::Checked);
    fileFormatLabel->setEnabled(state == Qt::Checked);
    fileFormat->setEnabled(state == Qt::Checked);
    UpdateRadixEnabled();
}

void CaptureSettingsWidget::on_fileFormat_comboBox_currentIndexChanged(int index)
{
    if (settings)
        settings->SetAutoExportFileFormat(index);
    UpdateRadixEnabled();
}

void CaptureSettingsWidget::on_radix_comboBox_currentIndexChanged(int index)
{
    if (settings)
        settings->SetAutoExportRadix(index);
}

void CaptureSettingsWidget::on_crossTriggeringMode_comboBox_currentIndexChanged(int index)
{
    if (settings)
        settings->SetCrossTriggering(index);
}

void CaptureSettingsWidget::UpdateRadixEnabled()
{
    const bool on = enableAutoExport->isChecked() && (fileFormat->currentIndex() == 0 || fileFormat->currentIndex() == 1);
    radixLabel->setEnabled(on);
    radix->setEnabled(on);
}

void CaptureSettingsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    int height = 0;
    for (int row = 0; row < formLayout->rowCount(); ++row) {
        QLayoutItem* item = formLayout->itemAt(row, QFormLayout::LabelRole);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (label && label->text() == QStringLiteral("Transfer mode")) {
            height = label->height();
            break;
        }
    }
    for (int row = 0; row < formLayout->rowCount(); ++row) {
        QLayoutItem* item = formLayout->itemAt(row, QFormLayout::LabelRole);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (label && label->text() != QStringLiteral("Trigger position"))
            label->setFixedHeight(height);
    }
}

// ---- run control

bool CaptureSettingsWidget::Running() const
{
    return runningIndicator->isAnimated();
}

bool CaptureSettingsWidget::StartChecks()
{
    if (sampleWidth != 0)
        return true;
    ZarMsgBox::information(this, NoProbesTitle, NoProbesText, QMessageBox::Ok, QMessageBox::NoButton);
    return false;
}

bool CaptureSettingsWidget::StartRun(bool forced, ZarRes* outcome)
{
    if (!StartChecks())
        return false;
    ResetStatus();
    Q_EMIT Start(Target(), forced, outcome);
    return true;
}

void CaptureSettingsWidget::TriggerRun_Clicked()
{
    StartRun(false, nullptr);
}

void CaptureSettingsWidget::ImmediateRun_Clicked()
{
    StartRun(true, nullptr);
}

void CaptureSettingsWidget::StopRun_Clicked()
{
    Q_EMIT Stop(Target());
}

void CaptureSettingsWidget::DownloadData_Clicked()
{
    manuallyDownloadingData = true;
    downloadDataButton->setEnabled(false);
    Q_EMIT DownloadData(Target());
}

void CaptureSettingsWidget::CancelClicked()
{
    if (lastState == CaptureProgress::Transferring)
        Q_EMIT CancelDownloadData(Target());
    else if (lastState == CaptureProgress::Encoding)
        Q_EMIT CancelDataEncoding(Target());
}

void CaptureSettingsWidget::ResetStatus()
{
    statusValue->setText(QStringLiteral("-"));
    captureValue->setText(QStringLiteral("-"));
    captureSampleValue->setText(QStringLiteral("-"));
    progressBar->setValue(qint64(0));
    enableDataDownload = settings && settings->ManualDataDownload();
    manuallyDownloadingData = false;
}

void CaptureSettingsWidget::SetRunning(bool running)
{
    if (!running)
        runningIndicator->stopAnimation();
    else if (!runningIndicator->isAnimated())
        runningIndicator->startAnimation();
    UpdateRunButtons(running);
}

void CaptureSettingsWidget::UpdateRunButtons(bool running)
{
    stopRunButton->setEnabled(debuggingEnabled && running);
    triggerRunButton->setEnabled(debuggingEnabled && !running);
    immediateRunButton->setEnabled(debuggingEnabled && !running);
    downloadDataButton->setEnabled(debuggingEnabled && !running && enableDataDownload && !manuallyDownloadingData);
}

void CaptureSettingsWidget::Progress(CaptureProgress progress)
{
    lastState = progress.state;
    // A capture given up on brings no counters of its own (the unit did not
    // answer): the last ones it reported stay.
    if (!progress.networkError) {
        lastCaptureNr = progress.captureNr;
        lastSampleNr = progress.sampleNr;
        lastProgress = progress.progress;
    }
    if (!settings)
        return;
    const quint64 captures = settings->NumberOfSegments();
    const quint64 samples = settings->SamplesPerSegment();
    if (captures == 0 || samples == 0) {
        firstProgressReceived = true;
        return;
    }

    statusValue->setProperty("error", progress.ShowsOverflow() || progress.networkError);
    statusValue->style()->unpolish(statusValue);
    statusValue->style()->polish(statusValue);
    statusValue->setText(progress.StatusText());

    if (progress.state == CaptureProgress::Done) {
        SetRunning(false);
        // A capture that ended on a lost connection was never downloaded:
        // it stays on the unit, so that the user can fetch it once the
        // unit answers again.
        const bool deleteCapture =
            !progress.networkError && !(settings->ManualDataDownload() && !manuallyDownloadingData);
        const bool updateSdf = deleteCapture && !progress.transferAborted && !progress.encodingAborted &&
                               !settings->DisableWaveEncoding();
        if (deleteCapture)
            Q_EMIT DeleteCapture(Target(), updateSdf);
    } else if (progress.state >= CaptureProgress::Prefetching && progress.state <= CaptureProgress::Encoding) {
        SetRunning(true);
    }
    if (progress.networkError) {
        // Counters and bar keep what the unit last reported.
        firstProgressReceived = true;
        return;
    }

    const bool complete = progress.captureNr == captures && progress.sampleNr == 0;
    captureValue->setText(QStringLiteral("%1 of %2").arg(progress.captureNr).arg(captures));
    captureSampleValue->setText(QStringLiteral("%1 of %2").arg(complete ? samples : progress.sampleNr).arg(samples));

    if (progress.state == CaptureProgress::Transferring || progress.state == CaptureProgress::Encoding) {
        progressBar->setMinimum(qint64(0));
        progressBar->setMaximum(qint64(100));
        progressBar->setValue(qint64(progress.progress));
    } else if (progress.state == CaptureProgress::Done) {
        progressBar->setMinimum(qint64(0));
        progressBar->setMaximum(qint64(100));
        progressBar->setValue(qint64(100));
    } else {
        progressBar->setMaximum(qint64(captures * samples));
        progressBar->setValue(complete ? progressBar->Maximum64()
                                       : qint64(progress.sampleNr + (samples - 1) * progress.captureNr));
    }
    EmitCaptureConfig();
    firstProgressReceived = true;
}

bool CaptureSettingsWidget::WaitForFirstProgress()
{
    if (ZarGuiRequest::ServeEventsUntil([this] { return firstProgressReceived; }, 5000))
        return true;
    Q_EMIT Log(QStringLiteral("Waiting for first progress feedback timed out."), ZarLog::Error, false);
    return false;
}

namespace {

// The reason a script is given for what the unit refused: the text of every
// entry of the result, the unit's own first, shown in the log or not.
int CaptureSettingsRefusal(const ZarRes& outcome, QString* refusal)
{
    if (!outcome.HasError())
        return 0;
    if (refusal) {
        QStringList lines;
        for (int i = 0; i < outcome.Count(); ++i)
            if (!lines.contains(outcome.Entry(i).text.trimmed()))
                lines << outcome.Entry(i).text.trimmed();
        *refusal = lines.join(QLatin1Char('\n'));
    }
    return CaptureSettingsWidget::UnitRefused;
}

int CaptureSettingsNoProbes(QString* refusal)
{
    if (refusal)
        *refusal = CaptureSettingsWidget::NoProbesText;
    return CaptureSettingsWidget::NoProbes;
}

}  // namespace

int CaptureSettingsWidget::ScriptConfigure(QString* refusal)
{
    // Nothing goes to the unit: the script is told so, with the warning
    // the page shows (and logs when boxes are off).
    if (!StartChecks())
        return CaptureSettingsNoProbes(refusal);
    ZarRes outcome;
    ResetStatus();
    Q_EMIT Configure(Target(), &outcome);
    return CaptureSettingsRefusal(outcome, refusal);
}

int CaptureSettingsWidget::ScriptRun(bool forced, QString* refusal)
{
    if (Running())
        return -1;
    firstProgressReceived = false;
    ZarRes outcome;
    // No start, and so no progress to wait for.
    if (!StartRun(forced, &outcome))
        return CaptureSettingsNoProbes(refusal);
    // A start that did not reach the unit sends no progress to wait for.
    if (outcome.HasError())
        return CaptureSettingsRefusal(outcome, refusal);
    WaitForFirstProgress();
    return 0;
}

int CaptureSettingsWidget::ScriptTriggerRun(QString* refusal)
{
    return ScriptRun(false, refusal);
}

int CaptureSettingsWidget::ScriptImmediateRun(QString* refusal)
{
    return ScriptRun(true, refusal);
}

int CaptureSettingsWidget::ScriptStop()
{
    if (!Running())
        return -1;
    StopRun_Clicked();
    return 0;
}

int CaptureSettingsWidget::ScriptDownloadData()
{
    if (!downloadDataButton->isEnabled())
        return -1;
    DownloadData_Clicked();
    return 0;
}

// ---- script getters and setters

int CaptureSettingsWidget::TransferModeIndex() const { return transferMode->currentIndex(); }
quint64 CaptureSettingsWidget::NumberOfSegments() const { return ParseU64(numberOfSegments->text()); }
quint64 CaptureSettingsWidget::SamplesPerSegment() const
{
    return ParseU64(transferMode->currentIndex() != 0 ? samplesStream->text() : samplesBurst->currentText());
}
bool CaptureSettingsWidget::ManualDataDownload() const { return manualDataDownload->isChecked(); }
bool CaptureSettingsWidget::WaveEncodingDisabled() const { return disableWaveEncoding->isChecked(); }
quint64 CaptureSettingsWidget::TriggerPosition() const { return ParseU64(triggerPosition->text()); }
bool CaptureSettingsWidget::TriggerCounterEnabled() const { return triggerCounter->isChecked(); }
quint64 CaptureSettingsWidget::TriggerCounterValue() const
{
    if (settings && !TriggerCounterRefusal().isEmpty())
        return settings->TriggerCounterValue();
    return ParseU64(triggerCounterValue->text());
}
bool CaptureSettingsWidget::QualificationCounterEnabled() const { return qualificationCounter->isChecked(); }
quint64 CaptureSettingsWidget::QualificationCounterValue() const
{
    if (settings && !QualificationCounterRefusal().isEmpty())
        return settings->QualificationCounterValue();
    return ParseU64(qualificationCounterValue->text());
}
QString CaptureSettingsWidget::TriggerCounterRefusal() const
{
    if (!captureUnit)
        return QString();
    return CaptureCounterRefusal(TriggerCounterUse(captureUnit->CounterWidth()), QStringLiteral("trigger counter"),
                                 captureUnit->DisplayName());
}
QString CaptureSettingsWidget::QualificationCounterRefusal() const
{
    if (!captureUnit)
        return QString();
    return CaptureCounterRefusal(
        QualificationCounterUse(captureUnit->CounterWidth(), captureUnit->StorageQualification()),
        QStringLiteral("qualification counter"), captureUnit->DisplayName());
}
QString CaptureSettingsWidget::CrossTriggeringText() const { return crossTriggeringMode->currentText(); }
bool CaptureSettingsWidget::AutoExportEnabled() const { return enableAutoExport->isChecked(); }
int CaptureSettingsWidget::FileFormatIndex() const { return fileFormat->currentIndex(); }
int CaptureSettingsWidget::RadixIndex() const { return radix->currentIndex(); }
QString CaptureSettingsWidget::StatusText() const { return statusValue->text(); }

int CaptureSettingsWidget::SetTransferModeIndex(int index)
{
    if (index < 0 || index >= transferMode->count())
        return -1;
    transferMode->setCurrentIndex(index);
    return 0;
}

int CaptureSettingsWidget::SetNumberOfSegments(quint64 value)
{
    numberOfSegments->setText(QString::number(value));
    RequestCaptureRanges();
    return 0;
}

int CaptureSettingsWidget::SetSamplesPerSegment(quint64 value)
{
    if (transferMode->currentIndex() != 0) {
        samplesStream->setText(QString::number(value));
        RequestCaptureRanges();
        return 0;
    }
    const int index = samplesBurst->findText(QString::number(value));
    if (index < 0)
        return -1;
    samplesBurst->setCurrentIndex(index);
    return 0;
}

int CaptureSettingsWidget::SetTriggerPosition(quint64 value)
{
    triggerPosition->setText(QString::number(value));
    RequestCaptureRanges();
    return 0;
}

int CaptureSettingsWidget::SetManualDataDownload(bool flag)
{
    manualDataDownload->setChecked(flag);
    if (settings)
        settings->SetManualDataDownload(flag);
    return 0;
}

int CaptureSettingsWidget::SetWaveEncodingDisabled(bool flag)
{
    disableWaveEncoding->setChecked(flag);
    on_disableWaveEncoding_checkBox_clicked(flag);
    return 0;
}

bool CaptureSettingsWidget::SetTriggerCounterEnabled(bool flag)
{
    triggerCounter->setChecked(flag);
    on_triggerCounter_checkBox_clicked(flag);
    return true;
}

bool CaptureSettingsWidget::SetQualificationCounterEnabled(bool flag)
{
    qualificationCounter->setChecked(flag);
    on_qualificationCounter_checkBox_clicked(flag);
    return true;
}

bool CaptureSettingsWidget::SetTriggerCounterValue(quint64 value)
{
    triggerCounterValue->setText(QString::number(value));
    on_triggerCounter_lineEdit_editingFinished();
    return true;
}

bool CaptureSettingsWidget::SetQualificationCounterValue(quint64 value)
{
    qualificationCounterValue->setText(QString::number(value));
    on_qualificationCounter_lineEdit_editingFinished();
    return true;
}

bool CaptureSettingsWidget::SetCrossTriggeringText(const QString& text)
{
    const int index = crossTriggeringMode->findText(text);
    if (index >= 0)
        crossTriggeringMode->setCurrentIndex(index);
    return crossTriggeringMode->currentText() == text;
}

int CaptureSettingsWidget::SetAutoExportEnabled(bool flag)
{
    enableAutoExport->setChecked(flag);
    return 0;
}

int CaptureSettingsWidget::SetFileFormatIndex(int index)
{
    if (index < 0 || index >= fileFormat->count())
        return -1;
    fileFormat->setCurrentIndex(index);
    return 0;
}

int CaptureSettingsWidget::SetRadixIndex(int index)
{
    if (index < 0 || index >= radix->count())
        return -1;
    radix->setCurrentIndex(index);
    return 0;
}
