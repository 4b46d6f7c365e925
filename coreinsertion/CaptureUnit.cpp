#include "CaptureUnit.h"

#include "CaptureUnitStatus.h"
#include "NetConnectionsDialog.h"
#include "NrOfItemsLineEdit.h"

#include "insertion/VivadoIntf.h"
#include "transceiver/FrequencyText.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

#include "common/ZarMsgBox.h"
#include "common/ZarLineEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int MaxUnitDataGroups = 16;
constexpr int MaxTriggerInputs = 2048;
constexpr int EsfProbeLimit = 1024;

QLabel* FormLabel(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

template <class W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Bits before the signal at the index.
int BitOffset(const CfgDBDataGroup* group, int index)
{
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += group->SignalAt(i)->ProbeWidth();
    return offset;
}

}  // namespace

CaptureUnit::CaptureUnit(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    {
        const QSignalBlocker counter(counterWidthCombo);
        counterWidthCombo->addItem(QStringLiteral("Disabled"));
        for (int i = 1; i <= 32; ++i)
            counterWidthCombo->addItem(QString::number(i));
    }
    {
        const QSignalBlocker pipes(pipesCombo);
        pipesCombo->addItem(QStringLiteral("Disabled"));
        for (int i = 1; i <= 8; ++i)
            pipesCombo->addItem(QString::number(i));
    }
    {
        const QSignalBlocker fifo(fifoDepthCombo);
        fifoDepthCombo->addItems({QStringLiteral("1024"), QStringLiteral("2048"), QStringLiteral("4096"),
                                  QStringLiteral("8192")});
    }
    dataGroupsEdit->SetMaximum(MaxUnitDataGroups);
    dataGroupsEdit->SetFormat(QStringLiteral("%1 out of max. %2"));
    dataProbesEdit->SetMaximum(2048);
    dataProbesEdit->SetFormat(QStringLiteral("%1 out of max. %2"));
    dataOnlyEdit->SetFormat(QStringLiteral("%1 out of %2"));
    connect(dataGroupsEdit, &NrOfItemsLineEdit::ValueChanged, this, &CaptureUnit::NrOfDataGroupsChanged);
    connect(dataProbesEdit, &NrOfItemsLineEdit::ValueChanged, this, &CaptureUnit::NrOfDataProbesChanged);
    connect(dataOnlyEdit, &NrOfItemsLineEdit::ValueChanged, this, &CaptureUnit::NrOfDataOnlyProbesChanged);
    connect(status, &CaptureUnitStatus::DsEsfrChanged, this, &CaptureUnit::DsEsfrChange);
    frequencyEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(\\d*|\\d*\\.\\d*)")), frequencyEdit));
    resyncLabel->hide();
    resyncCheck->hide();
    QMetaObject::connectSlotsByName(this);
}

CaptureUnit::~CaptureUnit() = default;

void CaptureUnit::BuildForm()
{
    setObjectName(QStringLiteral("CaptureUnit"));
    QVBoxLayout* outer = new QVBoxLayout(this);
    titleLabel = Named(new QLabel(this), "title_label");
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(12);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    outer->addWidget(titleLabel);

    QGroupBox* triggering = Named(new QGroupBox(QStringLiteral("Triggering"), this), "Triggering_groupBox");
    triggeringForm = Named(new QFormLayout(triggering), "Triggering_formLayout");
    counterWidthCombo = Named(new QComboBox(triggering), "CounterWidth_comboBox");
    triggeringForm->addRow(FormLabel(QStringLiteral("Event counter width"), "CounterWidth_label", triggering),
                           counterWidthCombo);
    storageQualificationLabel = FormLabel(QStringLiteral("Storage qualification"), "StorageQualification_label", triggering);
    storageQualificationCheck = Named(new QCheckBox(triggering), "StorageQualification_checkBox");
    storageQualificationCheck->setToolTip(
        QStringLiteral("Enable this option if you want to be able to filter the captured data based on a logic "
                       "equation (e.g., capture only if a signal is at '1')."));
    triggeringForm->addRow(storageQualificationLabel, storageQualificationCheck);
    pipesLabel = FormLabel(QStringLiteral("Number of pipes"), "NrOfDataPipes_label", triggering);
    pipesCombo = Named(new QComboBox(triggering), "NrOfDataPipes_comboBox");
    triggeringForm->addRow(pipesLabel, pipesCombo);
    QLabel* timeStampingLabel = FormLabel(QStringLiteral("Enable timestamping"), "timeStamping_label", triggering);
    timeStampingCheck = Named(new QCheckBox(triggering), "timeStamping_checkBox");
    triggeringForm->addRow(timeStampingLabel, timeStampingCheck);
    QLabel* lostLabel = FormLabel(QStringLiteral("Monitor lost triggers"), "lostTrigger_label", triggering);
    lostTriggersCheck = Named(new QCheckBox(triggering), "lostTriggers_checkBox");
    triggeringForm->addRow(lostLabel, lostTriggersCheck);
    for (QWidget* hidden : std::initializer_list<QWidget*>{timeStampingLabel, timeStampingCheck, lostLabel,
                                                           lostTriggersCheck})
        hidden->hide();
    outer->addWidget(triggering);

    QGroupBox* data = Named(new QGroupBox(QStringLiteral("Data"), this), "Data_groupBox");
    dataForm = Named(new QFormLayout(data), "Data_formLayout");
    fifoDepthLabel = FormLabel(QStringLiteral("Fifo depth"), "FifoDepth_label", data);
    fifoDepthCombo = Named(new QComboBox(data), "FifoDepth_comboBox");
    fifoDepthCombo->setToolTip(QStringLiteral("Each capture unit implements a FIFO for buffering the captured data. "
                                              "\nSelect the size of this FIFO in numbers of samples."));
    dataForm->addRow(fifoDepthLabel, fifoDepthCombo);
    dataGroupsLabel = FormLabel(QStringLiteral("Number of data groups"), "NrOfDataGroups_name_label", data);
    dataGroupsEdit = Named(new NrOfItemsLineEdit(data), "NrOfDataGroups_lineEdit");
    dataForm->addRow(dataGroupsLabel, dataGroupsEdit);
    dataProbesLabel = FormLabel(QStringLiteral("Number of data probes"), "NrOfDataProbes_label", data);
    dataProbesEdit = Named(new NrOfItemsLineEdit(data), "NrOfDataProbes_lineEdit");
    dataForm->addRow(dataProbesLabel, dataProbesEdit);
    dataOnlyRow = new QWidget(data);
    QHBoxLayout* dataOnlyLayout = new QHBoxLayout(dataOnlyRow);
    dataOnlyLayout->setContentsMargins(0, 0, 0, 0);
    dataOnlyCheck = Named(new QCheckBox(dataOnlyRow), "NrOfDataOnlyProbes_checkBox");
    dataOnlyLabel = FormLabel(QStringLiteral("Number of data only probes"), "NrOfDataOnlyProbes_label", dataOnlyRow);
    dataOnlyLayout->addWidget(dataOnlyCheck);
    dataOnlyLayout->addWidget(dataOnlyLabel);
    dataOnlyEdit = Named(new NrOfItemsLineEdit(data), "NrOfDataOnlyProbes_lineEdit");
    dataForm->addRow(dataOnlyRow, dataOnlyEdit);
    esfLabel = FormLabel(QStringLiteral("Extended sampling frequency"), "extendedSamplingFrequency_label", data);
    esfCheck = Named(new QCheckBox(data), "extendedSamplingFrequency_checkBox");
    dataForm->addRow(esfLabel, esfCheck);
    lboLabel = FormLabel(QStringLiteral("Link bandwidth optimization"), "linkBandwidthOptimization_label", data);
    lboCheck = Named(new QCheckBox(data), "linkBandwidthOptimization_checkBox");
    dataForm->addRow(lboLabel, lboCheck);
    resyncLabel = FormLabel(QStringLiteral("Input resync"), "DataInputResync_label", data);
    resyncCheck = Named(new QCheckBox(data), "DataInputResync_checkBox");
    resyncCheck->setToolTip(QStringLiteral("Add synchronization stage for asynchronous data sampling."));
    dataForm->addRow(resyncLabel, resyncCheck);
    outer->addWidget(data);

    QGroupBox* clock = Named(new QGroupBox(QStringLiteral("Sampling Clock"), this), "samplingClock_groupBox");
    clock->setToolTip(QStringLiteral("Select the clock from the target FPGA used to sample the signals connected to "
                                     "the capture unit."));
    QFormLayout* clockForm = new QFormLayout(clock);
    samplingClockLabel = FormLabel(QStringLiteral("Clock signal"), "SamplingClock_label", clock);
    QWidget* clockRow = new QWidget(clock);
    QHBoxLayout* clockLayout = new QHBoxLayout(clockRow);
    clockLayout->setContentsMargins(0, 0, 0, 0);
    samplingClockEdit = Named(new QLineEdit(clockRow), "SamplingClock_lineEdit");
    ZarRefuseUnwritableText(samplingClockEdit);
    samplingClockButton = Named(new QPushButton(QStringLiteral("..."), clockRow), "SamplingClock_pushButton");
    clockLayout->addWidget(samplingClockEdit);
    clockLayout->addWidget(samplingClockButton);
    clockForm->addRow(samplingClockLabel, clockRow);
    frequencyEdit = Named(new QLineEdit(clock), "SamplingClockFrequency_lineEdit");
    clockForm->addRow(FormLabel(QStringLiteral("Clock frequency (MHz)"), "SamplingClockFrequency_label", clock),
                      frequencyEdit);
    outer->addWidget(clock);

    status = Named(new CaptureUnitStatus(this), "captureUnitStatus_widget");
    outer->addWidget(status);
    outer->addStretch();
}

int CaptureUnit::IpType() const
{
    return unit ? unit->IpType() : -1;
}

QList<CfgDBDataGroup*> CaptureUnit::Groups() const
{
    QList<CfgDBDataGroup*> groups;
    if (unit)
        for (int i = 0; i < unit->NrOfDataGroups(); ++i)
            groups.append(unit->DataGroupAt(i));
    return groups;
}

void CaptureUnit::SetCfg(CfgDBProbesDictionary* dictionary, CfgDBCoreInsertion* section, CfgDBCaptureUnit* captureUnit,
                         int projectFlow)
{
    probes = dictionary;
    coreInsertion = section;
    linkSettings = section ? section->LinkSettings() : nullptr;
    unit = captureUnit;
    flow = projectFlow;
    UpdateFromCfg();
}

void CaptureUnit::Reset()
{
    unit = nullptr;
    flow = 0;
    status->Update(nullptr, nullptr);
    ShowStandardIpLayout();
}

void CaptureUnit::SetPipesFromRecord()
{
    const QSignalBlocker blocker(pipesCombo);
    // The extended-width IP has no "Disabled" item: index value - 1.
    const int index = IsExtendedWidthLayout() ? unit->NrOfPipes() - 1 : unit->NrOfPipes();
    pipesCombo->setCurrentIndex(std::max(0, index));
}

void CaptureUnit::SetDataProbeLimits()
{
    const qint32 limit = unit->MaxDataProbes();
    if (limit > 0)
        dataProbesEdit->SetMaximum(limit);
}

void CaptureUnit::UpdateFromCfg()
{
    if (!unit)
        return;
    titleLabel->setText(unit->DisplayName());
    {
        const QSignalBlocker a(counterWidthCombo);
        const QSignalBlocker b(storageQualificationCheck);
        const QSignalBlocker c(fifoDepthCombo);
        counterWidthCombo->setCurrentIndex(unit->CounterWidth());
        storageQualificationCheck->setChecked(unit->StorageQualification());
        int fifoIndex = 0;
        for (int depth = unit->FifoDepth() / 1024; depth > 1; depth >>= 1)
            ++fifoIndex;
        fifoDepthCombo->setCurrentIndex(fifoIndex);
    }
    SetPipesFromRecord();
    SetDataProbeLimits();

    const bool rtl = flow == 1;
    const bool standard = IpType() != 1;
    for (NrOfItemsLineEdit* edit : {dataGroupsEdit, dataProbesEdit, dataOnlyEdit}) {
        edit->setFocusPolicy(rtl ? Qt::StrongFocus : Qt::NoFocus);
        edit->setReadOnly(!rtl);
        if (rtl)
            edit->setPalette(QLineEdit().palette());
    }
    const bool dataOnlyShown = rtl && standard;
    dataOnlyRow->setVisible(dataOnlyShown);
    dataOnlyCheck->setVisible(dataOnlyShown);
    dataOnlyLabel->setVisible(dataOnlyShown);
    dataOnlyEdit->setVisible(dataOnlyShown);
    if (rtl) {
        const QSignalBlocker check(dataOnlyCheck);
        dataOnlyCheck->setChecked(unit->DataOnlyProbesEnable());
        dataOnlyLabel->setEnabled(unit->DataOnlyProbesEnable());
        dataOnlyEdit->setEnabled(unit->DataOnlyProbesEnable());
        const QSignalBlocker edit(dataOnlyEdit);
        dataOnlyEdit->SetMaximum(std::max(1, unit->MaxDataGroupDataWidth()));
        dataOnlyEdit->SetValue(std::max(0, unit->DataMinusTriggerWidth()));
    }
    {
        const QSignalBlocker resync(resyncCheck);
        resyncCheck->setChecked(unit->DataResync());
    }
    dataGroupsEdit->SetValue(unit->NrOfDataGroups());
    dataProbesEdit->SetValue(unit->MaxDataGroupDataWidth());

    if (standard) {
        ShowStandardIpLayout();
    } else {
        ShowExtendedWidthIpLayout();
        triggerInputsEdit->SetValue(unit->MaxDataGroupTriggerWidth());
        dataInputsEdit->SetValue(std::max(0, unit->DataMinusTriggerWidth()));
        CheckInputRanges();
    }
    {
        const QSignalBlocker a(esfCheck);
        const QSignalBlocker b(lboCheck);
        esfCheck->setChecked(unit->ExtendedSamplingFrequency());
        lboCheck->setChecked(unit->LinkBandwidthOptimization());
    }
    timeStampingCheck->setChecked(unit->TimeStamping());
    lostTriggersCheck->setChecked(unit->LostTriggers());

    samplingClockLabel->setVisible(!rtl);
    samplingClockEdit->setVisible(!rtl);
    samplingClockButton->setVisible(!rtl);
    {
        const QSignalBlocker clock(samplingClockEdit);
        samplingClockEdit->setText(unit->SamplingClock());
    }
    frequencyEdit->setText(unit->SamplingFrequency() ? FormatMega(unit->SamplingFrequency()) : QString());
    UpdateStatus();
}

void CaptureUnit::UpdateStatus()
{
    if (unit)
        status->Update(linkSettings, unit);
}

void CaptureUnit::showEvent(QShowEvent* event)
{
    UpdateStatus();
    QWidget::showEvent(event);
}

void CaptureUnit::ShowExtendedWidthIpLayout()
{
    if (IsExtendedWidthLayout())
        return;
    storageQualificationLabel->hide();
    storageQualificationCheck->hide();
    fifoDepthLabel->hide();
    fifoDepthCombo->hide();
    {
        const QSignalBlocker blocker(pipesCombo);
        pipesCombo->removeItem(0);
    }
    if (unit && unit->NrOfPipes() == 0)
        unit->SetNrOfPipes(1);
    const int widest = unit ? unit->MaxDataGroupDataWidth() : 0;
    const int dataOnly = unit ? std::max(0, unit->DataMinusTriggerWidth()) : 0;
    const bool rtl = flow == 1;

    dataGroupsLabel->setText(QStringLiteral("Number of trigger inputs"));
    savedDataGroupsEdit = dataGroupsEdit;
    int row = -1;
    QFormLayout::ItemRole role;
    dataForm->getWidgetPosition(dataGroupsEdit, &row, &role);
    dataForm->removeWidget(dataGroupsEdit);
    dataGroupsEdit->hide();
    triggerInputsEdit = Named(new NrOfItemsLineEdit(this), "NrOfTriggerInputs_lineEdit");
    triggerInputsEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*|^$")), triggerInputsEdit));
    triggerInputsEdit->SetFormat(QStringLiteral("%1 (Range : %2 to %3)"));
    triggerInputsEdit->setReadOnly(!rtl);
    dataForm->setWidget(row, QFormLayout::FieldRole, triggerInputsEdit);
    connect(triggerInputsEdit, &QLineEdit::editingFinished, this,
            &CaptureUnit::NrOfTriggerProbesEditingFinishedExtWidthIp);
    triggerInputsEdit->SetValue(widest - dataOnly);

    dataProbesLabel->setText(QStringLiteral("Number of data inputs"));
    savedDataProbesEdit = dataProbesEdit;
    dataForm->getWidgetPosition(dataProbesEdit, &row, &role);
    dataForm->removeWidget(dataProbesEdit);
    dataProbesEdit->hide();
    dataInputsEdit = Named(new NrOfItemsLineEdit(this), "NrOfDataInputs_lineEdit");
    dataInputsEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*|^$")), dataInputsEdit));
    dataInputsEdit->SetFormat(QStringLiteral("%1 (Range : %2 to %3)"));
    dataInputsEdit->setReadOnly(!rtl);
    dataForm->setWidget(row, QFormLayout::FieldRole, dataInputsEdit);
    connect(dataInputsEdit, &QLineEdit::editingFinished, this, &CaptureUnit::NrOfDataProbesEditingFinishedExtWidthIp);
    dataInputsEdit->SetValue(dataOnly);

    if (rtl)
        CheckInputRanges();
    for (QWidget* hidden : std::initializer_list<QWidget*>{dataOnlyRow, dataOnlyEdit, esfLabel, esfCheck, lboLabel,
                                                           lboCheck})
        hidden->hide();
    resyncLabel->show();
    resyncCheck->show();
    // The pipes row moves into the data form, just before input resync.
    triggeringForm->takeRow(pipesCombo);
    int resyncRow = -1;
    dataForm->getWidgetPosition(resyncCheck, &resyncRow, &role);
    dataForm->insertRow(resyncRow, pipesLabel, pipesCombo);
    pipesLabel->show();
    pipesCombo->show();
}

void CaptureUnit::ShowStandardIpLayout()
{
    if (!IsExtendedWidthLayout())
        return;
    storageQualificationLabel->show();
    storageQualificationCheck->show();
    dataForm->takeRow(pipesCombo);
    int row = -1;
    QFormLayout::ItemRole role;
    triggeringForm->getWidgetPosition(storageQualificationCheck, &row, &role);
    triggeringForm->insertRow(row + 1, pipesLabel, pipesCombo);
    pipesLabel->show();
    pipesCombo->show();
    {
        const QSignalBlocker blocker(pipesCombo);
        pipesCombo->insertItem(0, QStringLiteral("Disabled"));
        pipesCombo->setCurrentIndex(0);
    }
    dataGroupsLabel->setText(QStringLiteral("Number of data groups"));
    dataProbesLabel->setText(QStringLiteral("Number of data probes"));
    dataForm->getWidgetPosition(triggerInputsEdit, &row, &role);
    dataForm->removeWidget(triggerInputsEdit);
    delete triggerInputsEdit;
    triggerInputsEdit = nullptr;
    dataForm->setWidget(row, QFormLayout::FieldRole, savedDataGroupsEdit);
    savedDataGroupsEdit->show();
    dataForm->getWidgetPosition(dataInputsEdit, &row, &role);
    dataForm->removeWidget(dataInputsEdit);
    delete dataInputsEdit;
    dataInputsEdit = nullptr;
    dataForm->setWidget(row, QFormLayout::FieldRole, savedDataProbesEdit);
    savedDataProbesEdit->show();
    savedDataGroupsEdit = nullptr;
    savedDataProbesEdit = nullptr;
    fifoDepthLabel->show();
    fifoDepthCombo->show();
    if (unit) {
        SetDataProbeLimits();
        const qint32 limit = unit->MaxDataProbes();
        if (limit > 0 && dataProbesEdit->Value() > limit) {
            dataProbesEdit->SetValue(limit);
            const QSignalBlocker check(dataOnlyCheck);
            dataOnlyCheck->setChecked(false);
            unit->SetDataOnlyProbesEnable(false);
            NrOfDataOnlyProbesChanged(0);
            UpdateFromCfg();
        }
    }
    for (QWidget* shown : std::initializer_list<QWidget*>{esfLabel, esfCheck, lboLabel, lboCheck})
        shown->show();
    dataOnlyRow->setVisible(flow == 1);
    dataOnlyEdit->setVisible(flow == 1);
    resyncLabel->hide();
    resyncCheck->hide();
}

void CaptureUnit::CheckInputRanges()
{
    if (!unit || !IsExtendedWidthLayout())
        return;
    qint32 low = 0;
    qint32 high = 0;
    unit->DataInputRange(low, high);
    int value = dataInputsEdit->Value();
    dataInputsEdit->SetRange(low, high);
    const bool rtl = flow == 1;
    if (rtl && value < low)
        value = low;
    if (rtl && value > high)
        value = high;
    dataInputsEdit->SetValue(value);
    if (!rtl)
        dataInputsEdit->setStyleSheet(value < low || value > high ? QStringLiteral("color: %1").arg(QStringLiteral("#FF5555"))
                                                                  : QString());
    int triggers = triggerInputsEdit->Value();
    triggerInputsEdit->SetRange(1, MaxTriggerInputs);
    if (rtl && (triggers < 1 || triggers > MaxTriggerInputs))
        triggers = 1;
    triggerInputsEdit->SetValue(triggers);
    if (!rtl)
        triggerInputsEdit->setStyleSheet(triggers < 1 || triggers > MaxTriggerInputs
                                             ? QStringLiteral("color: %1").arg(QStringLiteral("#FF5555"))
                                             : QString());
}

void CaptureUnit::RefreshForIpType()
{
    if (unit) {
        if (IpType() == 1)
            CheckInputRanges();
        status->SetIpType(IpType());
    } else {
        ShowStandardIpLayout();
        status->SetIpType(0);
    }
}

void CaptureUnit::SetNrOfDataGroupsText(int n)
{
    const QSignalBlocker blocker(dataGroupsEdit);
    dataGroupsEdit->SetValue(n);
}

void CaptureUnit::NrOfDataGroupsChanged(qint32 count)
{
    if (flow == 1)
        Q_EMIT NewNrOfDataGroups(count);
}

// --- Placeholder probes (RTL flow) ---

QString CaptureUnit::PlaceholderName(bool trigger, int group, int number) const
{
    const int unitIndex = unit ? unit->Index() : 0;
    return QStringLiteral("cu%1_dg%2_%3[%4]")
        .arg(unitIndex)
        .arg(group)
        .arg(trigger ? QStringLiteral("Trig") : QStringLiteral("Data"))
        .arg(number);
}

void CaptureUnit::AppendPlaceholder(CfgDBDataGroup* group, int groupIndex, bool trigger, int number, int at)
{
    if (!probes)
        return;
    CfgDBProbe* probe = probes->AddProbe(PlaceholderName(trigger, groupIndex, number), 1);
    CfgDBCaptureUnitSignal* signal = new CfgDBCaptureUnitSignal(probe, true, trigger);
    if (at < 0)
        group->AddSignal(signal);
    else
        group->InsertSignal(at, signal);
}

void CaptureUnit::NrOfDataProbesChanged(qint32 count)
{
    if (!unit)
        return;
    if (flow == 1) {
        if (IpType() == 0) {
            const qint32 limit = unit->MaxDataProbes();
            if (limit > 0 && count > limit) {
                count = limit;
                const QSignalBlocker blocker(dataProbesEdit);
                dataProbesEdit->SetValue(count);
            }
            const QSignalBlocker blocker(dataOnlyEdit);
            dataOnlyEdit->SetMaximum(std::max(1, count));
            if (dataOnlyEdit->Value() > count)
                dataOnlyEdit->SetValue(count);
        }
        const int widest = unit->MaxDataGroupDataWidth();
        const int dataOnly = std::max(0, unit->DataMinusTriggerWidth());
        const QList<CfgDBDataGroup*> groups = Groups();
        for (int g = 0; g < groups.size(); ++g) {
            CfgDBDataGroup* group = groups.at(g);
            while (group->CountDataWidth() > count && group->NrOfSignals() > 0)
                group->RemoveSignalAt(group->NrOfSignals() - 1);
            while (group->CountDataWidth() < count) {
                const int width = group->CountDataWidth();
                if (unit->DataOnlyProbesEnable() && width >= widest - dataOnly)
                    AppendPlaceholder(group, g, false, width + dataOnly - widest);
                else
                    AppendPlaceholder(group, g, true, width);
            }
            group->RecomputeWidths();
            unit->UpdateMaxGroupWidths();
        }
    }
    UpdateStatus();
}

void CaptureUnit::RenumberPlaceholders(CfgDBDataGroup* group, int groupIndex)
{
    const int unitIndex = unit->Index();
    const QString dataTag = QStringLiteral("cu%1_dg%2_Data").arg(unitIndex).arg(groupIndex);
    const QString triggerTag = QStringLiteral("cu%1_dg%2_Trig").arg(unitIndex).arg(groupIndex);
    struct Wanted
    {
        QString name;
        int width;
        bool trigger;
    };
    QList<Wanted> wanted;
    int dataNumber = 0;
    for (int i = 0; i < group->NrOfSignals(); ++i) {
        const CfgDBCaptureUnitSignal* signal = group->SignalAt(i);
        QString name = signal->Probe() ? signal->Probe()->Name() : QString();
        if (name.contains(dataTag) || name.contains(triggerTag))
            name = signal->Trigger() ? PlaceholderName(true, groupIndex, i)
                                     : PlaceholderName(false, groupIndex, dataNumber++);
        wanted.append({name, signal->ProbeWidth(), signal->Trigger()});
    }
    // The group's signals are made again from the names, each on the
    // dictionary's probe of that name and width.
    while (group->NrOfSignals() > 0)
        group->RemoveSignalAt(group->NrOfSignals() - 1);
    for (const Wanted& entry : qAsConst(wanted)) {
        CfgDBProbe* probe = probes->AddProbe(entry.name, entry.width);
        group->AddSignal(new CfgDBCaptureUnitSignal(probe, true, entry.trigger));
    }
}

void CaptureUnit::NrOfDataOnlyProbesChanged(qint32 value)
{
    if (!unit || flow != 1 || !probes)
        return;
    if (value == std::max(0, unit->DataMinusTriggerWidth()))
        return;
    const int widest = unit->MaxDataGroupDataWidth();
    if (value > widest) {
        value = widest;
        const QSignalBlocker blocker(dataOnlyEdit);
        dataOnlyEdit->SetValue(value);
    }
    value = std::max(0, value);
    const int boundary = widest - value;
    const QList<CfgDBDataGroup*> groups = Groups();
    for (int g = 0; g < groups.size(); ++g) {
        CfgDBDataGroup* group = groups.at(g);
        // Split a wide signal that straddles the boundary into trigger bits.
        for (int i = 0; i < group->NrOfSignals(); ++i) {
            const CfgDBCaptureUnitSignal* signal = group->SignalAt(i);
            const int offset = BitOffset(group, i);
            const int width = signal->ProbeWidth();
            if (width > 1 && offset < boundary && offset + width > boundary) {
                group->RemoveSignalAt(i);
                for (int bit = 0; bit < width; ++bit)
                    AppendPlaceholder(group, g, true, group->CountDataWidth(), i + bit);
                i += width - 1;
            }
        }
        for (int i = 0; i < group->NrOfSignals(); ++i)
            group->SignalAt(i)->SetTrigger(BitOffset(group, i) < boundary);
        group->RecomputeWidths();
        RenumberPlaceholders(group, g);
    }
    unit->UpdateMaxGroupWidths();
    UpdateStatus();
}

void CaptureUnit::NrOfTriggerProbesEditingFinishedExtWidthIp()
{
    if (!unit || flow != 1 || !triggerInputsEdit)
        return;
    const int current = unit->MaxDataGroupDataWidth() - std::max(0, unit->DataMinusTriggerWidth());
    int wanted = triggerInputsEdit->Value();
    const int bounded = qBound(1, wanted, MaxTriggerInputs);
    if (bounded != wanted) {
        wanted = bounded;
        triggerInputsEdit->SetValue(wanted);
    }
    bool changed = false;
    const QList<CfgDBDataGroup*> groups = Groups();
    for (int g = 0; g < groups.size(); ++g) {
        CfgDBDataGroup* group = groups.at(g);
        for (int number = current; number < wanted; ++number) {
            AppendPlaceholder(group, g, true, number, number);
            changed = true;
        }
        for (int position = current - 1; position >= wanted; --position) {
            group->RemoveSignalAt(position);
            changed = true;
        }
        group->RecomputeWidths();
    }
    if (changed) {
        unit->UpdateMaxGroupWidths();
        qint32 low = 0;
        qint32 high = 0;
        unit->DataInputRange(low, high);
        dataInputsEdit->SetRange(low, high);
        if (dataInputsEdit->Value() > high)
            dataInputsEdit->SetValue(high);
        Q_EMIT CfgUpdated();
    }
}

void CaptureUnit::NrOfDataProbesEditingFinishedExtWidthIp()
{
    if (!unit || flow != 1 || !dataInputsEdit)
        return;
    const int dataOnly = std::max(0, unit->DataMinusTriggerWidth());
    qint32 low = 0;
    qint32 high = 0;
    unit->DataInputRange(low, high);
    int wanted = dataInputsEdit->Value();
    const int bounded = std::max(low, std::min(wanted, high));
    if (bounded != wanted) {
        wanted = bounded;
        dataInputsEdit->SetValue(wanted);
    }
    bool changed = false;
    const QList<CfgDBDataGroup*> groups = Groups();
    for (int g = 0; g < groups.size(); ++g) {
        CfgDBDataGroup* group = groups.at(g);
        for (int number = dataOnly; number < wanted; ++number) {
            AppendPlaceholder(group, g, false, number);
            changed = true;
        }
        for (int i = wanted; i < dataOnly && group->NrOfSignals() > 0; ++i) {
            group->RemoveSignalAt(group->NrOfSignals() - 1);
            changed = true;
        }
        group->RecomputeWidths();
    }
    if (changed) {
        unit->UpdateMaxGroupWidths();
        Q_EMIT CfgUpdated();
    }
}

// --- Form slots ---

void CaptureUnit::on_CounterWidth_comboBox_currentIndexChanged(int index)
{
    if (!unit)
        return;
    unit->SetCounterWidth(index);
    Q_EMIT CfgUpdated();
}

void CaptureUnit::on_StorageQualification_checkBox_clicked(bool checked)
{
    if (!unit)
        return;
    unit->SetStorageQualification(checked);
    unit->SetNrOfTriggerUnits(checked ? 2 : 1);
    Q_EMIT CfgUpdated();
}

void CaptureUnit::on_NrOfDataPipes_comboBox_currentIndexChanged(int index)
{
    if (!unit || index < 0)
        return;
    const QString text = pipesCombo->itemText(index);
    unit->SetNrOfPipes(text == QLatin1String("Disabled") ? 0 : text.toInt());
    Q_EMIT CfgUpdated();
}

void CaptureUnit::on_DataInputResync_checkBox_clicked(bool checked)
{
    if (!unit)
        return;
    unit->SetDataResync(checked);
    if (!checked)
        SetPipesFromRecord();
    Q_EMIT CfgUpdated();
}

void CaptureUnit::on_NrOfDataOnlyProbes_checkBox_clicked(bool checked)
{
    if (!unit)
        return;
    unit->SetDataOnlyProbesEnable(checked);
    if (!checked)
        NrOfDataOnlyProbesChanged(0);
    UpdateFromCfg();
}

void CaptureUnit::on_FifoDepth_comboBox_currentIndexChanged(int index)
{
    if (!unit || index < 0)
        return;
    unit->SetFifoDepth(1024 << index);
    Q_EMIT CfgUpdated();
}

void CaptureUnit::on_extendedSamplingFrequency_checkBox_clicked(bool checked)
{
    if (!unit)
        return;
    if (checked && unit->MaxDataGroupDataWidth() > EsfProbeLimit) {
        {
            const QSignalBlocker blocker(esfCheck);
            esfCheck->setChecked(false);
        }
        ZarMsgBox::critical(this, QString(),
                            QStringLiteral("The number of probes is limited to %1 when enabling the extended "
                                           "sampling frequency feature.")
                                .arg(EsfProbeLimit),
                            QMessageBox::Ok);
        return;
    }
    unit->SetExtendedSamplingFrequency(checked);
    {
        const QSignalBlocker blocker(dataProbesEdit);
        SetDataProbeLimits();
        dataProbesEdit->SetValue(unit->MaxDataGroupDataWidth());
    }
    UpdateStatus();
}

void CaptureUnit::on_linkBandwidthOptimization_checkBox_clicked(bool checked)
{
    if (!unit)
        return;
    unit->SetLinkBandwidthOptimization(checked);
    UpdateStatus();
}

void CaptureUnit::on_timeStamping_checkBox_clicked(bool checked)
{
    if (unit)
        unit->SetTimeStamping(checked);
}

void CaptureUnit::on_lostTriggers_checkBox_clicked(bool checked)
{
    if (unit)
        unit->SetLostTriggers(checked);
}

void CaptureUnit::DsEsfrChange()
{
    if (!unit)
        return;
    unit->SetExtendedSamplingFrequency(status->IsEsfColumnSelected());
    unit->SetLinkBandwidthOptimization(status->IsLboColumnSelected());
    {
        const QSignalBlocker a(esfCheck);
        const QSignalBlocker b(lboCheck);
        esfCheck->setChecked(unit->ExtendedSamplingFrequency());
        lboCheck->setChecked(unit->LinkBandwidthOptimization());
    }
    {
        const QSignalBlocker blocker(dataProbesEdit);
        SetDataProbeLimits();
        dataProbesEdit->SetValue(unit->MaxDataGroupDataWidth());
    }
    status->UpdateStreamingStatus();
}

void CaptureUnit::on_SamplingClock_pushButton_clicked()
{
    if (!vivado || !unit)
        return;
    if (!vivado->CheckConnected(true) || !vivado->CheckSynthesizedDesign(true))
        return;
    samplingClockButton->setEnabled(false);
    NetConnectionsDialog* dialog = new NetConnectionsDialog(unit, this);
    connect(dialog, &NetConnectionsDialog::Log, this, &CaptureUnit::Log);
    dialog->SetMode(NetConnectionsDialog::ClockMode);
    dialog->SetVivadoIntf(vivado);
    if (dialog->SetNetlistExplorer(netlistExplorer) == 0) {
        dialog->SetClock(samplingClockEdit->text());
        Q_EMIT ClockDialogOpening(dialog);
        dialog->exec();
        if (dialog->Result() == 0) {
            samplingClockEdit->setText(dialog->Clock());
            on_SamplingClock_lineEdit_editingFinished();
        }
    }
    delete dialog;
    samplingClockButton->setEnabled(true);
}

void CaptureUnit::on_SamplingClock_lineEdit_editingFinished()
{
    if (unit)
        unit->SetSamplingClock(samplingClockEdit->text());
}

void CaptureUnit::on_SamplingClockFrequency_lineEdit_editingFinished()
{
    if (!unit)
        return;
    const QString typed = frequencyEdit->text();
    const quint64 hertz = ParseMegaText(typed);
    if (hertz == 0 && ParseMegaTextToDouble(typed) > 0) {
        // Kept in whole hertz: a frequency below 1 Hz would be stored as
        // none, and the field would go blank.
        {
            const QSignalBlocker blocker(frequencyEdit);
            frequencyEdit->setText(unit->SamplingFrequency() ? FormatMega(unit->SamplingFrequency()) : QString());
        }
        ZarMsgBox::warning(this, QStringLiteral("Clock Frequency"),
                           QStringLiteral("A clock frequency of %1 MHz is below 1 Hz, the smallest a capture unit "
                                          "samples at. The frequency stays as it was.")
                               .arg(typed),
                           QMessageBox::Ok);
        return;
    }
    unit->SetSamplingFrequency(hertz);
    UpdateStatus();
    Q_EMIT CfgUpdated();
}

// --- Script properties ---

int CaptureUnit::EventCounterWidth() const
{
    return counterWidthCombo->currentText().toInt();
}

int CaptureUnit::SetEventCounterWidth(int width)
{
    if (width < 0 || width > counterWidthCombo->itemText(counterWidthCombo->count() - 1).toInt())
        return -1;
    counterWidthCombo->setCurrentIndex(width);
    return 0;
}

bool CaptureUnit::StorageQualificationEnabled() const
{
    return storageQualificationCheck->isChecked();
}

int CaptureUnit::SetStorageQualification(bool enabled)
{
    storageQualificationCheck->setChecked(enabled);
    on_StorageQualification_checkBox_clicked(enabled);
    return 0;
}

int CaptureUnit::NrOfPipes() const
{
    return pipesCombo->currentIndex() + (IsExtendedWidthLayout() ? 1 : 0);
}

int CaptureUnit::SetNrOfPipes(int pipes)
{
    const int lowest = IsExtendedWidthLayout() ? 1 : 0;
    if (pipes < lowest || pipes > pipesCombo->itemText(pipesCombo->count() - 1).toInt())
        return -1;
    pipesCombo->setCurrentIndex(IsExtendedWidthLayout() ? pipes - 1 : pipes);
    return 0;
}

int CaptureUnit::FifoDepth() const
{
    return fifoDepthCombo->currentText().toInt();
}

int CaptureUnit::SetFifoDepth(int depth)
{
    const int index = fifoDepthCombo->findText(QString::number(depth));
    if (index < 0)
        return -1;
    fifoDepthCombo->setCurrentIndex(index);
    return 0;
}

int CaptureUnit::NrOfDataGroups() const
{
    return dataGroupsEdit->Value();
}

int CaptureUnit::SetNrOfDataGroups(int count)
{
    if (count < 1 || count > MaxUnitDataGroups)
        return -1;
    dataGroupsEdit->SetValue(count);
    return 0;
}

int CaptureUnit::NrOfDataProbes() const
{
    return IsExtendedWidthLayout() ? dataInputsEdit->Value() : dataProbesEdit->Value();
}

int CaptureUnit::SetNrOfDataProbes(int count)
{
    if (IsExtendedWidthLayout()) {
        qint32 low = 0;
        qint32 high = 0;
        if (unit)
            unit->DataInputRange(low, high);
        if (count < 0 || count > high)
            return -1;
        dataInputsEdit->SetValue(count);
        return 0;
    }
    const qint32 limit = unit ? unit->MaxDataProbes() : 2048;
    if (count < 1 || count > limit)
        return -1;
    dataProbesEdit->SetValue(count);
    return 0;
}

int CaptureUnit::NrOfDataOnlyProbes(int& count) const
{
    if (IpType() == 0)
        count = dataOnlyEdit->Value();
    return 0;
}

int CaptureUnit::SetNrOfDataOnlyProbes(int count)
{
    if (!unit || IpType() != 0)
        return 0;
    if (count < 0 || count > std::max(unit->MaxDataGroupDataWidth(), 0))
        return -1;
    unit->SetDataOnlyProbesEnable(count != 0);
    if (count == 0)
        NrOfDataOnlyProbesChanged(0);
    UpdateFromCfg();
    dataOnlyEdit->SetValue(count);
    return 0;
}

int CaptureUnit::NrOfTriggerProbes(int& count) const
{
    if (IpType() == 1 && triggerInputsEdit)
        count = triggerInputsEdit->Value();
    return 0;
}

int CaptureUnit::SetNrOfTriggerProbes(int count)
{
    if (IpType() != 1 || !triggerInputsEdit)
        return 0;
    if (count < 1 || count > MaxTriggerInputs)
        return -1;
    triggerInputsEdit->SetValue(count);
    NrOfTriggerProbesEditingFinishedExtWidthIp();
    return 0;
}

bool CaptureUnit::DataInputResync() const
{
    return resyncCheck->isChecked();
}

int CaptureUnit::SetDataInputResync(bool enabled)
{
    resyncCheck->setChecked(enabled);
    on_DataInputResync_checkBox_clicked(enabled);
    return 0;
}

bool CaptureUnit::ExtendedSamplingFrequency() const
{
    return esfCheck->isChecked();
}

int CaptureUnit::SetExtendedSamplingFrequency(bool enabled)
{
    esfCheck->setChecked(enabled);
    on_extendedSamplingFrequency_checkBox_clicked(enabled);
    return 0;
}

bool CaptureUnit::LinkBandwidthOptimization() const
{
    return lboCheck->isChecked();
}

int CaptureUnit::SetLinkBandwidthOptimization(bool enabled)
{
    lboCheck->setChecked(enabled);
    on_linkBandwidthOptimization_checkBox_clicked(enabled);
    return 0;
}

QString CaptureUnit::SamplingClock() const
{
    return samplingClockEdit->text();
}

int CaptureUnit::SetSamplingClock(const QString& net)
{
    if (unit)
        unit->SetSamplingClock(net);
    samplingClockEdit->setText(net);
    return 0;
}

quint64 CaptureUnit::SamplingClockFrequency() const
{
    return unit ? unit->SamplingFrequency() : 0;
}

int CaptureUnit::SetSamplingClockFrequency(quint64 hertz)
{
    if (unit)
        unit->SetSamplingFrequency(hertz);
    frequencyEdit->setText(hertz ? FormatMega(hertz) : QString());
    UpdateStatus();
    return 0;
}
