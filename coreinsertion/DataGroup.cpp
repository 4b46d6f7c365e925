#include "DataGroup.h"

#include "DgSignalList.h"
#include "NetConnectionsDialog.h"

#include "insertion/NetEntry.h"
#include "insertion/NetlistExplorer.h"
#include "insertion/VivadoIntf.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

#include "common/ZarLog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

DataGroup::DataGroup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataGroup"));
    resize(256, 314);
    setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    QHBoxLayout* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    titleLabel = new QLabel(QStringLiteral("Data Group"), this);
    titleLabel->setObjectName(QStringLiteral("title_label"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(12);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleRow->addStretch();
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    verticalLayout->addLayout(titleRow);

    QHBoxLayout* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    editProbesButton = new QPushButton(QStringLiteral("Edit Probes"), this);
    editProbesButton->setObjectName(QStringLiteral("EditProbes_pushButton"));
    buttonRow->addWidget(editProbesButton);
    buttonRow->addStretch();
    verticalLayout->addLayout(buttonRow);

    signalList = new DgSignalList(this);
    signalList->setObjectName(QStringLiteral("signalList_tableView"));
    verticalLayout->addWidget(signalList);
    manualFlowLabel = new QLabel(QStringLiteral("TextLabel"), this);
    manualFlowLabel->setObjectName(QStringLiteral("ManualFlow_label"));
    verticalLayout->addWidget(manualFlowLabel);
    bottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(bottomSpacer);

    connect(signalList, &DgSignalList::TriggerToggled, this, &DataGroup::TriggerToggled);
    connect(signalList, &DgSignalList::SignalsRemoved, this, &DataGroup::SignalsRemoved);
    QMetaObject::connectSlotsByName(this);
}

DataGroup::~DataGroup() = default;

CfgDBDataGroup* DataGroup::CurrentDataGroup() const
{
    return BoundDataGroup(m_captureUnit, m_dataGroup);
}

void DataGroup::SetDataGroup(CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion,
                             CfgDBCaptureUnit* captureUnit, CfgDBDataGroup* dataGroup, int flow)
{
    m_probes = probes;
    m_coreInsertion = coreInsertion;
    m_captureUnit = captureUnit;
    m_dataGroup = dataGroup;
    m_flow = flow;
    signalList->SetDataGroup(captureUnit, dataGroup);
    Refresh();
}

void DataGroup::Refresh()
{
    if (!CurrentDataGroup())
        return;
    titleLabel->setText(CurrentDataGroup()->DisplayName());
    const bool netlist = m_flow == 0;
    editProbesButton->setVisible(netlist);
    signalList->setVisible(netlist);
    manualFlowLabel->setVisible(!netlist);
    if (netlist) {
        bottomSpacer->changeSize(40, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        manualFlowLabel->setText(ManualFlowText());
        bottomSpacer->changeSize(40, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    verticalLayout->invalidate();
}

void DataGroup::Reset()
{
    m_probes = nullptr;
    m_coreInsertion = nullptr;
    m_captureUnit = nullptr;
    m_dataGroup = nullptr;
    signalList->SetDataGroup(nullptr, nullptr);
    titleLabel->setText(QStringLiteral("Data Group"));
}

QString DataGroup::ManualFlowText() const
{
    const qint32 nodes = m_captureUnit ? m_captureUnit->MaxDataGroupDataWidth() : 0;
    return QStringLiteral("The RTL flow doesn't require signals to be selected in the user design.\n") +
           QStringLiteral("Only the number of probes must be defined.\n") +
           QStringLiteral("\nNumber of nodes currently defined for this capture unit: ") + QString::number(nodes) +
           QStringLiteral(".\n");
}

void DataGroup::on_EditProbes_pushButton_clicked()
{
    if (!m_vivado || !m_captureUnit || !CurrentDataGroup())
        return;
    if (!m_vivado->CheckConnected(true) || !m_vivado->CheckSynthesizedDesign(true))
        return;
    editProbesButton->setEnabled(false);
    NetConnectionsDialog* dialog = new NetConnectionsDialog(m_captureUnit, this);
    connect(dialog, &NetConnectionsDialog::Log, this, &DataGroup::Log);
    dialog->SetMode(NetConnectionsDialog::DataMode);
    dialog->SetVivadoIntf(m_vivado);
    dialog->SetNetlistExplorer(m_netlistExplorer);
    dialog->SetDataSignals(signalList->SignalNames());
    Q_EMIT NetDialogOpening(dialog);
    dialog->exec();
    if (dialog->Result() == 0)
        ApplySignalNames(dialog->DataSignals());
    editProbesButton->setEnabled(true);
    delete dialog;
}

void DataGroup::ApplySignalNames(const QStringList& names)
{
    if (!CurrentDataGroup() || !m_captureUnit || !m_probes)
        return;
    const QStringList before = signalList->SignalNames();
    const QSet<QString> held(before.cbegin(), before.cend());
    const QSet<QString> wanted(names.cbegin(), names.cend());
    for (int i = CurrentDataGroup()->NrOfSignals() - 1; i >= 0; --i) {
        const CfgDBCaptureUnitSignal* signal = CurrentDataGroup()->SignalAt(i);
        const QString name = signal && signal->Probe() ? signal->Probe()->Name() : QString();
        if (!wanted.contains(name))
            CurrentDataGroup()->RemoveSignalAt(i);
    }

    const qint32 maxData = m_captureUnit->MaxDataProbes();
    const qint32 maxTrigger = m_captureUnit->MaxTriggerProbes();
    for (const QString& name : names) {
        // A signal the group holds is in its sums already: counting it again
        // would discard nets that fit.
        if (held.contains(name))
            continue;
        const int width = BusWidthFromName(name);
        if (qint64(CurrentDataGroup()->DataWidth()) + CurrentDataGroup()->TriggerWidth() + width > maxData) {
            Q_EMIT Log(QStringLiteral("Discarded the last signals to fit into the maximum of %1 probes.").arg(maxData),
                       ZarLog::Warning, false);
            break;
        }
        qint32 id = -1;
        m_probes->AddProbe(name, width, id);
        CfgDBProbe* probe = m_probes->FindProbe(name, 0);
        if (!probe)
            continue;
        CfgDBCaptureUnitSignal* signal = new CfgDBCaptureUnitSignal(probe, true, true);
        if (qint64(CurrentDataGroup()->TriggerWidth()) + width > maxTrigger)
            signal->SetTrigger(false);
        CurrentDataGroup()->AddSignal(signal);
    }

    signalList->SetDataGroup(m_captureUnit, CurrentDataGroup());
    m_captureUnit->UpdateMaxGroupWidths();
    Q_EMIT CfgUpdated();
}

void DataGroup::TriggerToggled(qint32 index)
{
    if (!CurrentDataGroup() || !m_captureUnit)
        return;
    const CfgDBCaptureUnitSignal* signal = CurrentDataGroup()->SignalAt(index);
    if (!signal)
        return;
    // The unit keeps the largest data-minus-trigger width of its groups; a
    // toggle moves it by the signal's width until the next full count.
    m_captureUnit->AdjustDataMinusTriggerWidth(signal->Trigger() ? -signal->ProbeWidth() : signal->ProbeWidth());
    CurrentDataGroup()->RecomputeWidths();
}

void DataGroup::SignalsRemoved()
{
    if (m_captureUnit)
        m_captureUnit->UpdateMaxGroupWidths();
    Refresh();
    Q_EMIT CfgUpdated();
}

int DataGroup::ProbeNames(QStringList& names) const
{
    names = signalList->SignalNames();
    return 0;
}

int DataGroup::AddProbe(const QString& name)
{
    ApplySignalNames(signalList->SignalNames() << name);
    return 0;
}

int DataGroup::RemoveProbe(const QString& name)
{
    QStringList names = signalList->SignalNames();
    if (!names.contains(name))
        return -1;
    names.removeOne(name);
    ApplySignalNames(names);
    return 0;
}

int DataGroup::SelectSignal(const QString& name)
{
    return signalList->SelectSignal(name);
}

int DataGroup::SelectedProbeName(QString& name) const
{
    const CfgDBCaptureUnitSignal* signal = signalList->SelectedSignal();
    name = signal && signal->Probe() ? signal->Probe()->Name() : QString();
    return 0;
}

int DataGroup::SelectedProbeTrigger(bool& trigger) const
{
    trigger = signalList->SelectedSignalTrigger();
    return 0;
}

int DataGroup::SetSelectedProbeTrigger(bool trigger)
{
    signalList->SetSelectedSignalTrigger(trigger);
    return 0;
}

int DataGroup::ChildCells(const QString& instancePath, QStringList* childCells)
{
    return m_netlistExplorer ? m_netlistExplorer->ChildCells(instancePath, childCells) : -1;
}

int DataGroup::FindClocks(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly,
                          const NetSearchFilter* filter, QList<Net*>** result, QString* error)
{
    return m_netlistExplorer
               ? m_netlistExplorer->FindClocks(instancePath, markDebugOnly, flipFlopsOnly, filter, result, error)
               : -1;
}

int DataGroup::FindNets(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly,
                        const NetSearchFilter* filter, QList<Net*>** result, QString* error)
{
    return m_netlistExplorer
               ? m_netlistExplorer->FindNets(instancePath, markDebugOnly, flipFlopsOnly, filter, result, error)
               : -1;
}

int DataGroup::TopDesign(QString* top)
{
    return m_netlistExplorer ? m_netlistExplorer->TopDesign(top) : -1;
}
