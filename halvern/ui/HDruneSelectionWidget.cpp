#include "HDruneSelectionWidget.h"

#include "HDruneActions.h"
#include "HUnitNamed.h"
#include "HDruneListWidget.h"

#include "halvern/HalvernCfg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QPushButton* PanelButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = HUnitNamed(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

// A box without frame or title while its property is "hidden".
QString HiddenBoxStyle(const char* property)
{
    return QStringLiteral("QGroupBox[%1=\"hidden\"] { border: 0px solid gray; margin-top: 0px; }"
                          "QGroupBox[%1=\"hidden\"]::title { width: 0; height: 0; padding: 0; margin: 0; }")
        .arg(QLatin1String(property));
}

}  // namespace

HDruneSelectionWidget::HDruneSelectionWidget(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    splitter->setSizes({1, 1});
    druneBox->setProperty("druneConfiguration", QStringLiteral("hidden"));
    probeBox->setProperty("probeConfiguration", QStringLiteral("hidden"));
    available->SetListId(HDruneListId::Available);
    selected->SetListId(HDruneListId::Selected);
    connect(&emitter, &HActionEmit::Action, this, &HDruneSelectionWidget::Action);
    relocated = false;
}

HDruneSelectionWidget::~HDruneSelectionWidget()
{
    available->DetachEditors();
    selected->DetachEditors();
}

void HDruneSelectionWidget::BuildForm()
{
    setWindowTitle(QStringLiteral("Form"));
    topLayout = HUnitNamed(new QVBoxLayout(this), "verticalLayout_5");
    topLayout->setSpacing(12);

    druneBox = HUnitNamed(new QGroupBox(tr("Configuration for Drune"), this), "druneConfiguration_groupBox");
    auto* druneLayout = new QVBoxLayout(druneBox);
    splitter = HUnitNamed(new QSplitter(Qt::Horizontal, druneBox), "drunes_splitter");
    druneLayout->addWidget(splitter);

    auto* availableBox = HUnitNamed(new QGroupBox(tr("Available Drunes"), splitter), "availableDrunes_groupBox");
    auto* availableLayout = new QVBoxLayout(availableBox);
    auto* availableRow = new QHBoxLayout;
    availableRow->addWidget(PanelButton(availableBox, "addDrune_pushButton", tr("Add Drune")));
    availableRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    availableLayout->addLayout(availableRow);
    auto* availableScroll = HUnitNamed(new QScrollArea(availableBox), "allDrunes_scrollArea");
    availableScroll->setWidgetResizable(true);
    available = HUnitNamed(new HDruneListWidget, "allDrunes_scrollAreaWidgetContents");
    availableScroll->setWidget(available);
    availableLayout->addWidget(availableScroll);

    auto* selectedBox = HUnitNamed(new QGroupBox(tr("Selected Drunes"), splitter), "selectedDrunes_groupBox");
    auto* selectedLayout = new QVBoxLayout(selectedBox);
    auto* selectedRow = new QHBoxLayout;
    selectedRow->addWidget(PanelButton(selectedBox, "showAllIPs_pushButton", tr("Show All IPs")));
    selectedRow->addWidget(PanelButton(selectedBox, "hideAllIPs_pushButton", tr("Hide All IPs")));
    selectedRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    selectedLayout->addLayout(selectedRow);
    auto* selectedScroll = HUnitNamed(new QScrollArea(selectedBox), "selectedDrunes_scrollArea");
    selectedScroll->setWidgetResizable(true);
    selected = HUnitNamed(new HDruneListWidget, "selectedDrunes_scrollAreaWidgetContents");
    selectedScroll->setWidget(selected);
    selectedLayout->addWidget(selectedScroll);
    topLayout->addWidget(druneBox, 1);

    probeBox = HUnitNamed(new QGroupBox(tr("Configuration for Probe"), this), "probeConfiguration_groupBox");
    auto* form = HUnitNamed(new QFormLayout(probeBox), "probe_formLayout");
    projectFileRow = new QHBoxLayout;
    auto* probeFile = HUnitNamed(new QLineEdit(probeBox), "probeProjectFile_lineEdit");
    auto* probeSelect = PanelButton(probeBox, "selectProbeProjectFile_pushButton", QStringLiteral("..."));
    probeSelect->setMinimumWidth(32);
    projectFileRow->addWidget(probeFile, 1);
    projectFileRow->addWidget(probeSelect);
    form->addRow(HUnitNamed(new QLabel(tr("Project file"), probeBox), "probeProjectFile_label"), projectFileRow);
    stateRow = new QHBoxLayout;
    stateRow->addWidget(HUnitNamed(new QLabel(QStringLiteral("-"), probeBox), "probeStateValue_label"), 1);
    stateRow->addWidget(PanelButton(probeBox, "recheckProbeState_pushButton", tr("Recheck")));
    form->addRow(HUnitNamed(new QLabel(tr("Probe state"), probeBox), "state_label"), stateRow);
    topLayout->addWidget(probeBox, 1);
    QMetaObject::connectSlotsByName(this);
}

void HDruneSelectionWidget::SetProject(HalvernCfg* value)
{
    project = value;
    available->SetProject(project);
    selected->SetProject(project);
}

void HDruneSelectionWidget::SetMode(qint32 mode)
{
    druneBox->setVisible(mode == HalvernCfg::Undefined || mode == HalvernCfg::Drune);
    probeBox->setVisible(mode == HalvernCfg::Undefined || mode == HalvernCfg::Probe);
    topLayout->setSpacing(12);
    topLayout->setContentsMargins(0, 0, 0, 0);
    switch (mode) {
    case HalvernCfg::Undefined:
        topLayout->setContentsMargins(9, 9, 9, 9);
        druneBox->setTitle(tr("Configuration for Drune"));
        probeBox->setTitle(tr("Configuration for Probe"));
        druneBox->setStyleSheet(QString());
        probeBox->setStyleSheet(QString());
        break;
    case HalvernCfg::Drune:
        druneBox->setTitle(QString());
        druneBox->setStyleSheet(HiddenBoxStyle("druneConfiguration"));
        break;
    case HalvernCfg::Probe:
        topLayout->setSpacing(0);
        probeBox->setTitle(QString());
        probeBox->setStyleSheet(HiddenBoxStyle("probeConfiguration"));
        break;
    default:
        druneBox->setVisible(false);
        probeBox->setVisible(false);
        break;
    }
}

void HDruneSelectionWidget::SetupProbe()
{
    available->AddDrune(ProbeName(), QHostAddress(QStringLiteral("127.0.0.1")));
    auto* select = new HDruneAction(HDruneKind::Select);
    select->SetRunInGuiThread(true);
    select->column = HDruneListId::Available;
    select->second = HDruneListId::Selected;
    select->index = 0;
    select->target = -1;
    emitter.EmitAction(select, true);
    auto* addIp = new HAIp(HAIp::Add);
    addIp->SetRunInGuiThread(true);
    addIp->druneName = ProbeName();
    addIp->newIpName = ProbeIpName();
    addIp->slotNr = 0;
    addIp->connectorNr = 0;
    emitter.EmitAction(addIp, true);
}

void HDruneSelectionWidget::RelocateForProbe()
{
    if (relocated)
        return;
    relocated = true;
    QLineEdit* lineEdit = nullptr;
    QPushButton* button = nullptr;
    auto* ipRelocate = new HIpRelocateForProbe;
    ipRelocate->SetRunInGuiThread(true);
    ipRelocate->druneName = ProbeName();
    ipRelocate->lineEdit = &lineEdit;
    ipRelocate->button = &button;
    emitter.EmitAction(ipRelocate, true);
    // The row's own editor and button (its last two items) make room.
    for (int i = 0; i < 2 && projectFileRow->count() > 0; ++i) {
        QLayoutItem* item = projectFileRow->takeAt(projectFileRow->count() - 1);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (lineEdit)
        projectFileRow->addWidget(lineEdit, 1);
    if (button)
        projectFileRow->addWidget(button);

    QLabel* label = nullptr;
    auto* druneRelocate = new HDruneRelocateForProbe;
    druneRelocate->SetRunInGuiThread(true);
    druneRelocate->druneName = ProbeName();
    druneRelocate->label = &label;
    emitter.EmitAction(druneRelocate, true);
    if (stateRow->count() > 0) {
        QLayoutItem* item = stateRow->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (label)
        stateRow->insertWidget(0, label, 1);
}

void HDruneSelectionWidget::ClearProbeFields()
{
    relocated = false;
    QLayoutItem* file = projectFileRow->itemAt(0);
    if (auto* edit = file ? qobject_cast<QLineEdit*>(file->widget()) : nullptr)
        edit->clear();
    QLayoutItem* state = stateRow->itemAt(0);
    if (auto* label = state ? qobject_cast<QLabel*>(state->widget()) : nullptr)
        label->clear();
}

void HDruneSelectionWidget::on_addDrune_pushButton_clicked()
{
    available->AddEmptyDrune();
}

void HDruneSelectionWidget::on_showAllIPs_pushButton_clicked()
{
    selected->ShowAllIps();
}

void HDruneSelectionWidget::on_hideAllIPs_pushButton_clicked()
{
    selected->HideAllIps();
}

void HDruneSelectionWidget::on_recheckProbeState_pushButton_clicked()
{
    emitter.EmitAction(new HDruneActionCheckState, false);
}
