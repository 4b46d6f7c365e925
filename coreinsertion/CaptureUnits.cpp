#include "CaptureUnits.h"

#include "CaptureUnit.h"
#include "CrossTriggeringRules.h"
#include "DataGroup.h"
#include "IPTree.h"
#include "SingleIpCrossTriggerClockFreq.h"
#include "chCiCaptureCfg.h"

#include "insertion/AttributeFlow.h"
#include "insertion/AttributeFlowDialog.h"
#include "transceiver/FrequencyText.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const CrossTriggerClockSetting ResetClockSetting{false, -1, 0, true, 0};

QString FrameStyle(const QString& name)
{
    return QStringLiteral("QFrame[objectName=\"%1\"] { border:1px solid rgba(255, 83, 31, 40%);   border-radius: 2px; }")
        .arg(name);
}

QLabel* TitleLabel(const QString& text, const char* name, int points, bool bold, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

CrossTriggerClockSetting SettingOf(const SingleIpCrossTriggerClockFreq::CtClk& clock)
{
    return CrossTriggerClockSetting{true, clock.type, clock.index, !clock.pll, clock.pllIndex};
}

}  // namespace

CaptureUnits::CaptureUnits(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    readBdAttributesButton->hide();
    connect(dataGroupPage, &DataGroup::CfgUpdated, this, &CaptureUnits::CfgUpdated);
    connect(dataGroupPage, &DataGroup::Log, this, &CaptureUnits::Log);
    connect(captureUnitPage, &CaptureUnit::CfgUpdated, this, &CaptureUnits::CfgUpdated);
    connect(captureUnitPage, &CaptureUnit::CfgUpdated, this, &CaptureUnits::CfgUpdatedSlot);
    connect(captureUnitPage, &CaptureUnit::NewNrOfDataGroups, this, &CaptureUnits::NewNrOfDataGroups);
    connect(captureUnitPage, &CaptureUnit::Log, this, &CaptureUnits::Log);
    connect(ipTree, &IPTree::CfgUpdated, this, &CaptureUnits::CfgUpdated);
    connect(ipTree, &IPTree::CfgUpdated, this, &CaptureUnits::CfgUpdatedSlot);
    connect(ipTree, &IPTree::CaptureUnitSelected, this, &CaptureUnits::CaptureUnitSelected);
    connect(ipTree, &IPTree::DataGroupSelected, this, &CaptureUnits::DataGroupSelected);
    connect(ipTree, &IPTree::NrOfCaptureUnitsChanged, this, &CaptureUnits::NrOfCaptureUnitsChanged);
    connect(ipTree, &IPTree::NewNrOfDataGroups, this, &CaptureUnits::NewNrOfDataGroups);
    QMetaObject::connectSlotsByName(this);
    scriptContext = std::make_unique<chCiCaptureCfg>(this);
    UpdateCrossTriggeringWidgets();
}

CaptureUnits::~CaptureUnits() = default;

ScriptCmdHandler* CaptureUnits::ScriptContext() const
{
    return scriptContext.get();
}

int CaptureUnits::CurrentIpType() const
{
    return extendedWidthIpButton->isChecked() ? 1 : 0;
}

void CaptureUnits::BuildForm()
{
    setObjectName(QStringLiteral("CaptureUnits"));
    resize(917, 620);
    QVBoxLayout* outer = new QVBoxLayout(this);

    QGroupBox* ipType = new QGroupBox(this);
    ipType->setObjectName(QStringLiteral("ipType_groupBox"));
    QHBoxLayout* ipTypeLayout = new QHBoxLayout(ipType);
    standardIpButton = new QRadioButton(QStringLiteral("Standard IP"), ipType);
    standardIpButton->setObjectName(QStringLiteral("standardIp_radioButton"));
    standardIpButton->setChecked(true);
    extendedWidthIpButton = new QRadioButton(QStringLiteral("Extended Width IP"), ipType);
    extendedWidthIpButton->setObjectName(QStringLiteral("extendedWidthIp_radioButton"));
    ipTypeLayout->addWidget(standardIpButton);
    ipTypeLayout->addWidget(extendedWidthIpButton);
    ipTypeLayout->addStretch();
    outer->addWidget(ipType);

    QSplitter* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(splitter, 1);

    QScrollArea* listArea = new QScrollArea(splitter);
    listArea->setObjectName(QStringLiteral("captureList_scrollArea"));
    listArea->setWidgetResizable(true);
    QWidget* list = new QWidget;
    QVBoxLayout* listLayout = new QVBoxLayout(list);
    QHBoxLayout* titleRow = new QHBoxLayout;
    titleRow->addWidget(TitleLabel(QStringLiteral("Capture units"), "title_label", 10, true, list));
    nrCaptureUnitsLabel = TitleLabel(QString(), "nrCaptureUnits_label", 8, false, list);
    titleRow->addWidget(nrCaptureUnitsLabel);
    titleRow->addStretch();
    readBdAttributesButton = new QPushButton(QStringLiteral("Read BD Attributes"), list);
    readBdAttributesButton->setObjectName(QStringLiteral("readBdAttributes_pushButton"));
    titleRow->addWidget(readBdAttributesButton);
    listLayout->addLayout(titleRow);
    QFrame* unitsFrame = new QFrame(list);
    unitsFrame->setObjectName(QStringLiteral("captureUnits_frame"));
    unitsFrame->setFrameShape(QFrame::StyledPanel);
    unitsFrame->setStyleSheet(FrameStyle(unitsFrame->objectName()));
    QVBoxLayout* unitsLayout = new QVBoxLayout(unitsFrame);
    ipTree = new IPTree(unitsFrame);
    ipTree->setObjectName(QStringLiteral("IPTree_widget"));
    ipTree->setMinimumWidth(250);
    unitsLayout->addWidget(ipTree);
    listLayout->addWidget(unitsFrame, 1);

    crossTriggeringTitle =
        TitleLabel(QStringLiteral("Cross Triggering for Halvern"), "crossTriggeringTitle_label", 10, true, list);
    listLayout->addWidget(crossTriggeringTitle);
    QFrame* crossFrame = new QFrame(list);
    crossFrame->setObjectName(QStringLiteral("crossTriggering_frame"));
    crossFrame->setFrameShape(QFrame::StyledPanel);
    crossFrame->setStyleSheet(FrameStyle(crossFrame->objectName()));
    crossTriggeringFrame = crossFrame;
    QFormLayout* crossForm = new QFormLayout(crossFrame);
    const QString topologyTip = QStringLiteral(
        "Select the \"Single IP\" option when only one IP is used with Halvern. It automates the heavy lifting, and "
        "no additional configuration is required.\nThe \"Multiple IP\" option is used when multiple IPs are "
        "daisy-chained with a cross-triggering line. This allows Halvern to align the data for multiple IPs in a "
        "single view.");
    enableLabel = new QLabel(QStringLiteral("Enable"), crossFrame);
    enableLabel->setObjectName(QStringLiteral("crossTriggeringEnable_label"));
    enableLabel->setToolTip(topologyTip);
    enableCheck = new QCheckBox(crossFrame);
    enableCheck->setObjectName(QStringLiteral("crossTriggeringEnable_checkBox"));
    crossForm->addRow(enableLabel, enableCheck);
    topologyLabel = new QLabel(QStringLiteral("IP Topology"), crossFrame);
    topologyLabel->setObjectName(QStringLiteral("crossTriggeringIpTopology_label"));
    topologyLabel->setToolTip(topologyTip);
    topologyCombo = new QComboBox(crossFrame);
    topologyCombo->setObjectName(QStringLiteral("crossTriggeringIpTopology_comboBox"));
    topologyCombo->addItems({QStringLiteral("Single IP"), QStringLiteral("Multiple IPs")});
    crossForm->addRow(topologyLabel, topologyCombo);
    counterLabel = new QLabel(QStringLiteral("Counter frequency (MHz)"), crossFrame);
    counterLabel->setObjectName(QStringLiteral("crossTriggeringCounterFreq_label"));
    counterCombo = new QComboBox(crossFrame);
    counterCombo->setObjectName(QStringLiteral("crossTriggeringCounterFreq_comboBox"));
    crossForm->addRow(counterLabel, counterCombo);
    clockGatingLabel = new QLabel(QStringLiteral("Support clock gating"), crossFrame);
    clockGatingLabel->setObjectName(QStringLiteral("supportClockGating_label"));
    clockGatingCheck = new QCheckBox(crossFrame);
    clockGatingCheck->setObjectName(QStringLiteral("supportClockGating_checkBox"));
    crossForm->addRow(clockGatingLabel, clockGatingCheck);
    listLayout->addWidget(crossFrame);
    listArea->setWidget(list);

    QScrollArea* pageArea = new QScrollArea(splitter);
    pageArea->setObjectName(QStringLiteral("captureUnit_scrollArea"));
    pageArea->setWidgetResizable(true);
    stackedWidget = new QStackedWidget;
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    captureUnitPage = new CaptureUnit;
    captureUnitPage->setObjectName(QStringLiteral("CaptureUnit_page"));
    dataGroupPage = new DataGroup;
    dataGroupPage->setObjectName(QStringLiteral("DataGroup_page"));
    stackedWidget->addWidget(captureUnitPage);
    stackedWidget->addWidget(dataGroupPage);
    pageArea->setWidget(stackedWidget);
    splitter->addWidget(listArea);
    splitter->addWidget(pageArea);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
}

void CaptureUnits::SetCfg(CfgDB* project, bool addFirstUnit)
{
    // The pages may still show records of the project bound before.
    captureUnitPage->Reset();
    dataGroupPage->Reset();
    ipTree->Clear();
    disconnect(replacedConnection);
    cfg = project;
    probes = project ? project->ProbesDictionary() : nullptr;
    coreInsertion = project ? project->CoreInsertion() : nullptr;
    captureUnits = coreInsertion ? coreInsertion->CaptureUnits() : nullptr;
    if (captureUnits)
        replacedConnection =
            connect(captureUnits, &CfgDBCaptureUnits::UnitsReplaced, this, &CaptureUnits::RecordsReplaced);
    flow = project ? project->Flow() : 0;
    if (!captureUnits)
        return;
    if (captureUnits->Count() == 0 && addFirstUnit)
        captureUnits->AddCaptureUnit(true);
    ipTree->Init(coreInsertion, flow);
    captureUnitPage->SetCfg(probes, coreInsertion, captureUnits->CaptureUnitAt(0), flow);
    currentCaptureUnit = 1;
    stackedWidget->setCurrentIndex(0);
    DataGroupSelected(1, 1);
    // Another project: what was chosen in the one before means nothing.
    chosen = Choice();
}

void CaptureUnits::UpdateFromCfg()
{
    if (!captureUnits)
        return;
    const int type = int(coreInsertion->IpType());
    if (type == 1 && !extendedWidthIpButton->isChecked())
        extendedWidthIpButton->setChecked(true);
    else if (type == 0 && !standardIpButton->isChecked())
        standardIpButton->setChecked(true);
    // Rebuilding the rows selects rows of its own: the user's choice is
    // taken before, and comes back when its unit (and group) still exist.
    const Choice kept = chosen;
    ipTree->Rebuild();
    int unitNr = 1;
    int groupNr = 0;
    ResolveChoice(kept, unitNr, groupNr);
    if (ipTree->topLevelItemCount() > 1) {
        const QSignalBlocker blocker(ipTree->selectionModel());
        QTreeWidgetItem* row = ipTree->topLevelItem(unitNr - 1);
        if (groupNr > 0 && row->child(groupNr - 1))
            row = row->child(groupNr - 1);
        ipTree->setCurrentItem(row);
    }
    if (groupNr > 0) {
        DataGroupSelected(unitNr, groupNr);
    } else {
        DataGroupSelected(unitNr, 1);
        CaptureUnitSelected(unitNr);
    }
    captureUnitPage->UpdateFromCfg();
    dataGroupPage->Refresh();

    {
        const QSignalBlocker blocker(enableCheck);
        enableCheck->setChecked(captureUnits->CrossTriggeringEnabled());
    }
    topologyCombo->setCurrentIndex(std::max(0, captureUnits->IpTopology()));
    counterCombo->setCurrentText(FormatMega(captureUnits->Clock()));
    {
        const QSignalBlocker blocker(clockGatingCheck);
        clockGatingCheck->setChecked(captureUnits->ClockGating());
    }
    if (!MultipleIpsTopologyRefusal(flow).isEmpty())
        captureUnits->SetIpTopology(0);
    UpdateForDevice();
    FillCrossTriggerClocks(false);
    UpdateCrossTriggeringWidgets();
}

void CaptureUnits::ResolveChoice(const Choice& choice, int& unitNr, int& groupNr) const
{
    unitNr = 1;
    groupNr = 0;
    if (!captureUnits || choice.unitName.isEmpty())
        return;
    const CfgDBCaptureUnit* atPosition = captureUnits->CaptureUnitAt(choice.unitNr - 1);
    const int unitIndex = atPosition && atPosition->DisplayName() == choice.unitName
                              ? choice.unitNr - 1
                              : captureUnits->IndexOfCaptureUnit(choice.unitName);
    const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(unitIndex);
    if (!unit)
        return;
    unitNr = unitIndex + 1;
    if (choice.groupName.isEmpty())
        return;
    const CfgDBDataGroup* groupAtPosition = unit->DataGroupAt(choice.groupNr - 1);
    const int groupIndex = groupAtPosition && groupAtPosition->DisplayName() == choice.groupName
                               ? choice.groupNr - 1
                               : unit->IndexOfDataGroup(choice.groupName);
    if (unit->DataGroupAt(groupIndex))
        groupNr = groupIndex + 1;
}

void CaptureUnits::RecordsReplaced()
{
    captureUnitPage->Reset();
    dataGroupPage->Reset();
    ipTree->Clear();
    if (rebuildQueued)
        return;
    rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued = false;
            UpdateFromCfg();
        },
        Qt::QueuedConnection);
}

void CaptureUnits::Reset()
{
    chosen = Choice();
    captureUnitPage->Reset();
    dataGroupPage->Reset();
    if (!standardIpButton->isChecked())
        standardIpButton->setChecked(true);
    ipTree->Clear();
    enableCheck->setChecked(false);
}

void CaptureUnits::SetVivadoIntf(VivadoIntf* intf)
{
    vivado = intf;
    captureUnitPage->SetVivadoIntf(intf);
    dataGroupPage->SetVivadoIntf(intf);
}

void CaptureUnits::SetNetlistExplorer(NetlistExplorer* explorer)
{
    captureUnitPage->SetNetlistExplorer(explorer);
    dataGroupPage->SetNetlistExplorer(explorer);
}

int CaptureUnits::Select()
{
    Q_EMIT RequestSelect();
    return 0;
}

int CaptureUnits::SetIpType(int type)
{
    if (type != 0 && type != 1)
        return -1;
    {
        const QSignalBlocker a(standardIpButton);
        const QSignalBlocker b(extendedWidthIpButton);
        standardIpButton->setChecked(type == 0);
        extendedWidthIpButton->setChecked(type == 1);
    }
    if (coreInsertion)
        coreInsertion->SetIpType(quint32(type));
    ipTree->IpTypeChanged(type);
    if (type == 0) {
        captureUnitPage->ShowStandardIpLayout();
        nrCaptureUnitsLabel->show();
    } else {
        captureUnitPage->ShowExtendedWidthIpLayout();
        nrCaptureUnitsLabel->hide();
    }
    captureUnitPage->RefreshForIpType();
    return 0;
}

void CaptureUnits::on_standardIp_radioButton_toggled(bool checked)
{
    if (checked)
        SetIpType(0);
}

void CaptureUnits::on_extendedWidthIp_radioButton_toggled(bool checked)
{
    if (checked)
        SetIpType(1);
}

void CaptureUnits::CaptureUnitSelected(qint32 nr)
{
    if (!captureUnits || !captureUnits->CaptureUnitAt(nr - 1))
        return;
    CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(nr - 1);
    captureUnitPage->SetCfg(probes, coreInsertion, unit, flow);
    currentCaptureUnit = nr;
    stackedWidget->setCurrentIndex(0);
    chosen = Choice{nr, unit->DisplayName(), 0, QString()};
}

void CaptureUnits::DataGroupSelected(qint32 captureUnitNr, qint32 dataGroupNr)
{
    CfgDBCaptureUnit* unit = captureUnits ? captureUnits->CaptureUnitAt(captureUnitNr - 1) : nullptr;
    if (!unit)
        return;
    captureUnitPage->SetCfg(probes, coreInsertion, unit, flow);
    CfgDBDataGroup* group = unit->DataGroupAt(dataGroupNr - 1);
    if (group)
        dataGroupPage->SetDataGroup(probes, coreInsertion, unit, group, flow);
    chosen = group ? Choice{captureUnitNr, unit->DisplayName(), dataGroupNr, group->DisplayName()}
                   : Choice{captureUnitNr, unit->DisplayName(), 0, QString()};
    currentCaptureUnit = captureUnitNr;
    currentDataGroup = dataGroupNr;
    stackedWidget->setCurrentIndex(1);
}

void CaptureUnits::NrOfCaptureUnitsChanged(qint32 nr)
{
    nrCaptureUnitsLabel->setText(QStringLiteral("(%1 out of max. %2)").arg(nr).arg(IPTree::MaxCaptureUnits));
}

void CaptureUnits::NewNrOfDataGroups(qint32 nr)
{
    CfgDBCaptureUnit* unit = captureUnitPage->Unit();
    if (!unit)
        return;
    if (unit->NrOfDataGroups() != nr)
        ipTree->SetNrOfDataGroups(nr);
    captureUnitPage->SetNrOfDataGroupsText(nr);
    const CfgDBDataGroup* first = unit->DataGroupAt(0);
    captureUnitPage->NrOfDataProbesChanged(first ? first->CountDataWidth() : 0);
}

// --- Cross-triggering ---

void CaptureUnits::on_crossTriggeringEnable_checkBox_clicked()
{
    if (captureUnits)
        captureUnits->SetCrossTriggeringEnabled(enableCheck->isChecked());
    UpdateCrossTriggeringWidgets();
}

void CaptureUnits::on_supportClockGating_checkBox_clicked()
{
    if (captureUnits)
        captureUnits->SetClockGating(clockGatingCheck->isChecked());
}

void CaptureUnits::ResetCrossTriggerClockSetting()
{
    if (captureUnits)
        captureUnits->SetCrossTriggerClock(ResetClockSetting);
}

void CaptureUnits::on_crossTriggeringIpTopology_comboBox_currentIndexChanged(int index)
{
    if (!captureUnits || index < 0)
        return;
    captureUnits->SetIpTopology(index);
    {
        const QSignalBlocker blocker(counterCombo);
        counterCombo->clear();
        const bool multiple = index == 1;
        counterCombo->setEditable(multiple);
        counterCombo->setInsertPolicy(multiple ? QComboBox::NoInsert : QComboBox::InsertAtBottom);
        counterCombo->style()->unpolish(counterCombo);
        counterCombo->style()->polish(counterCombo);
        if (multiple) {
            auto* validator = new QDoubleValidator(0.0, 1000.0, 3, counterCombo);
            validator->setNotation(QDoubleValidator::StandardNotation);
            counterCombo->setValidator(validator);
            counterCombo->setEditText(FormatMega(captureUnits->Clock()));
            ResetCrossTriggerClockSetting();
        } else {
            FillCrossTriggerClocks(true);
        }
    }
    UpdateCrossTriggeringWidgets();
}

void CaptureUnits::on_crossTriggeringCounterFreq_comboBox_currentIndexChanged(int index)
{
    if (!captureUnits || topologyCombo->currentIndex() != 0 || index < 0)
        return;
    const auto clock = counterCombo->itemData(index).value<SingleIpCrossTriggerClockFreq::CtClk>();
    captureUnits->SetClock(FromMega(clock.frequency));
    captureUnits->SetCrossTriggerClock(SettingOf(clock));
}

void CaptureUnits::on_crossTriggeringCounterFreq_comboBox_currentTextChanged(const QString& text)
{
    if (!captureUnits || topologyCombo->currentIndex() != 1)
        return;
    captureUnits->SetClock(ParseMegaText(text));
}

void CaptureUnits::FillCrossTriggerClocks(bool chooseBest)
{
    if (!captureUnits)
        return;
    ResetCrossTriggerClockSetting();
    if (topologyCombo->currentIndex() != 0)
        return;
    QList<CfgDBCaptureUnit*> units;
    for (int i = 0; i < captureUnits->Count(); ++i)
        units.append(captureUnits->CaptureUnitAt(i));
    SingleIpCrossTriggerClockFreq solver(coreInsertion->LinkSettings(), &units);
    QList<SingleIpCrossTriggerClockFreq::CtClk> candidates = solver.Candidates();

    const QSignalBlocker blocker(counterCombo);
    counterCombo->clear();
    QList<SingleIpCrossTriggerClockFreq::CtClk> kept;
    QString previous;
    for (const SingleIpCrossTriggerClockFreq::CtClk& clock : qAsConst(candidates)) {
        QString text = QString::number(clock.frequency, 'f', 3);
        if (clock.pll)
            text += QStringLiteral(" (PLL)");
        // Equal neighbours are shown once.
        if (!kept.isEmpty() && text == previous)
            continue;
        counterCombo->addItem(text, QVariant::fromValue(clock));
        kept.append(clock);
        previous = text;
    }
    SingleIpCrossTriggerClockFreq::CtClk chosen;
    if (chooseBest) {
        chosen = solver.Select(kept);
    } else {
        for (const SingleIpCrossTriggerClockFreq::CtClk& clock : qAsConst(kept))
            if (FromMega(clock.frequency) == captureUnits->Clock()) {
                chosen = clock;
                break;
            }
    }
    if (chosen.IsNone())
        return;
    captureUnits->SetCrossTriggerClock(SettingOf(chosen));
    if (chooseBest)
        captureUnits->SetClock(FromMega(chosen.frequency));
    for (int i = 0; i < counterCombo->count(); ++i)
        if (counterCombo->itemData(i).value<SingleIpCrossTriggerClockFreq::CtClk>() == chosen) {
            counterCombo->setCurrentIndex(i);
            break;
        }
}

void CaptureUnits::UpdateCrossTriggeringWidgets()
{
    const bool enabled = enableCheck->isChecked();
    clockGatingLabel->setEnabled(enabled);
    clockGatingCheck->setEnabled(enabled);
    if (!cfg)
        return;
    crossTriggeringTitle->show();
    crossTriggeringFrame->show();
    enableLabel->show();
    enableCheck->show();
    topologyLabel->setEnabled(enabled);
    const int platform = cfg->TargetPlatform();
    const bool probePlatform = platform >= 0 && platform <= 2;
    const QString multipleIpsRefusal = MultipleIpsTopologyRefusal(flow);
    topologyCombo->setEnabled(enabled && !probePlatform && multipleIpsRefusal.isEmpty());
    topologyCombo->setToolTip(multipleIpsRefusal);
    if (captureUnits)
        topologyCombo->setCurrentIndex(std::max(0, captureUnits->IpTopology()));
    counterLabel->setEnabled(enabled);
    counterCombo->setEnabled(enabled);
    counterLabel->show();
    counterCombo->show();
    clockGatingLabel->show();
    clockGatingCheck->show();
}

void CaptureUnits::UpdateForDevice()
{
    if (!coreInsertion)
        return;
    const QString refusal = CrossTriggeringEnableRefusal();
    if (!refusal.isEmpty() && enableCheck->isChecked()) {
        const QSignalBlocker blocker(enableCheck);
        enableCheck->setChecked(false);
    }
    enableLabel->setEnabled(refusal.isEmpty());
    enableCheck->setEnabled(refusal.isEmpty());
    enableCheck->setToolTip(refusal);
}

QString CaptureUnits::CrossTriggeringEnableRefusal() const
{
    return coreInsertion ? CrossTriggeringRefusal(coreInsertion->LinkSettings()->Fpga().Family()) : QString();
}

QString CaptureUnits::TopologyRefusal(const QString& topology) const
{
    return topology == QLatin1String("multiple_ips") ? MultipleIpsTopologyRefusal(flow) : QString();
}

void CaptureUnits::DeviceChanged()
{
    UpdateForDevice();
}

void CaptureUnits::LinkChanged()
{
    captureUnitPage->RefreshForIpType();
}

void CaptureUnits::LineRateChanged()
{
    captureUnitPage->RefreshForIpType();
    FillCrossTriggerClocks(true);
}

void CaptureUnits::RefClockChanged()
{
    FillCrossTriggerClocks(true);
}

void CaptureUnits::CfgUpdatedSlot()
{
    FillCrossTriggerClocks(true);
}

void CaptureUnits::on_readBdAttributes_pushButton_clicked()
{
    AttributeFlow flowReader(vivado);
    flowReader.ReadAttributes();
    AttributeFlowDialog dialog;
    dialog.ShowAttributes(&flowReader.Tree());
}

// --- Script operations ---

int CaptureUnits::GetCrossTriggering(bool& enabled) const
{
    enabled = enableCheck->isChecked();
    return 0;
}

int CaptureUnits::SetCrossTriggering(bool enabled)
{
    if (enabled && !CrossTriggeringEnableRefusal().isEmpty())
        return -1;
    if (captureUnits)
        captureUnits->SetCrossTriggeringEnabled(enabled);
    enableCheck->setChecked(enabled);
    UpdateCrossTriggeringWidgets();
    return 0;
}

int CaptureUnits::GetCrossTriggeringTopology(QString& topology) const
{
    topology = captureUnits && captureUnits->IpTopology() == 1 ? QStringLiteral("multiple_ips")
                                                               : QStringLiteral("single_ip");
    return 0;
}

int CaptureUnits::SetCrossTriggeringTopology(const QString& topology)
{
    int index = -1;
    if (topology == QLatin1String("single_ip"))
        index = 0;
    else if (topology == QLatin1String("multiple_ips"))
        index = 1;
    if (index < 0 || !captureUnits || !TopologyRefusal(topology).isEmpty())
        return -1;
    captureUnits->SetIpTopology(index);
    topologyCombo->setCurrentIndex(index);
    return 0;
}

int CaptureUnits::GetCrossTriggerCounter(quint64& hertz) const
{
    hertz = captureUnits ? captureUnits->Clock() : 0;
    return 0;
}

int CaptureUnits::SetCrossTriggerCounter(quint64 hertz)
{
    if (!captureUnits)
        return -1;
    if (topologyCombo->currentIndex() == 0) {
        for (int i = 0; i < counterCombo->count(); ++i) {
            const auto clock = counterCombo->itemData(i).value<SingleIpCrossTriggerClockFreq::CtClk>();
            if (FromMega(clock.frequency) == hertz) {
                if (counterCombo->currentIndex() == i)
                    on_crossTriggeringCounterFreq_comboBox_currentIndexChanged(i);
                else
                    counterCombo->setCurrentIndex(i);
                return 0;
            }
        }
        return -1;
    }
    if (topologyCombo->currentIndex() == 1)
        counterCombo->setEditText(FormatMega(hertz));
    return 0;
}

bool CaptureUnits::GatedClockSupport() const
{
    return clockGatingCheck->isChecked();
}

int CaptureUnits::SetGatedClockSupport(bool enabled)
{
    if (captureUnits)
        captureUnits->SetClockGating(enabled);
    clockGatingCheck->setChecked(enabled);
    UpdateCrossTriggeringWidgets();
    return 0;
}
