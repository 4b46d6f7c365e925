#include "EcoUi.h"

#include "EcoDesignBrowserWidget.h"
#include "EcoProbeTables.h"
#include "EcoRefUpdateFromNetlist.h"
#include "EcoWait.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "insertion/VivadoIntf.h"
#include "common/ZarLineEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString OffsetText(int low, int width)
{
    if (width == 1)
        return QString::number(low);
    return QStringLiteral("%1..%2").arg(low + width - 1).arg(low);
}

void SetupTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
}

}  // namespace

EcoUi::EcoUi(QWidget* parent) : QWidget(parent), eco(this)
{
    BuildForm();
    generateBitstream->hide();
    checkpointGroup->hide();
    splitter->setSizes({333, 333, 334});
    browserBusy->setColor(QColor(255, 192, 0));
    ecoBusyWidget->setColor(QColor(255, 192, 0));
    browserBusy->hide();
    ecoBusyWidget->hide();
    runButton->setStyleSheet(QStringLiteral("padding: 10px;"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    connect(&eco, &Eco::Busy, this, &EcoUi::EcoBusy);
    connect(&eco, &Eco::Log, this, &EcoUi::Log);
    connect(captureUnitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EcoUi::CaptureUnitIndexChanged);
    connect(dataGroupCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EcoUi::DataGroupIndexChanged);
    connect(ecoTable, &EcoTableWidget::GetEcoProbes, this, &EcoUi::GetEcoProbes, Qt::DirectConnection);
    connect(ecoTable, &EcoTableWidget::StateChanged, this, &EcoUi::EcoTableStateChanged);
    connect(ecoTable, &EcoTableWidget::EcoEvent, this, &EcoUi::EcoEvent);
    connect(browser, &EcoDesignBrowserWidget::Busy, this, &EcoUi::FileBrowserBusy);
    connect(browser, &EcoDesignBrowserWidget::VivadoConnected, this, &EcoUi::UpdateFromNetlist);
    connect(filterEdit, &QLineEdit::textChanged, browser, &EcoDesignBrowserWidget::SetFilter);
    connect(browser, &EcoDesignBrowserWidget::CheckIpEcoCompatibility, this, &EcoUi::CheckIpEcoCompatibility);
    QMetaObject::connectSlotsByName(this);

    sourceTable->Init();
    ecoTable->Init();
    UpdateButtons();
}

EcoUi::~EcoUi() = default;

void EcoUi::BuildForm()
{
    setObjectName(QStringLiteral("EcoUi"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1318, 684);
    auto* page = new QVBoxLayout(this);

    splitter = Named(new QSplitter(Qt::Horizontal), "horizontal_splitter");
    page->addWidget(splitter, 1);

    auto* sourceGroup = Named(new QGroupBox(QStringLiteral("Current Probes")), "source_groupBox");
    auto* sourceBox = new QVBoxLayout(sourceGroup);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(Named(new QLabel(QStringLiteral("Capture unit")), "captureUnit_label"));
    captureUnitCombo = Named(new QComboBox, "captureUnit_comboBox");
    unitRow->addWidget(captureUnitCombo, 1);
    sourceBox->addLayout(unitRow);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(Named(new QLabel(QStringLiteral("Data group")), "dataGroup_label"));
    dataGroupCombo = Named(new QComboBox, "dataGroup_comboBox");
    groupRow->addWidget(dataGroupCombo, 1);
    sourceBox->addLayout(groupRow);
    sourceTable = Named(new SourceTableWidget, "source_tableWidget");
    SetupTable(sourceTable, {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Width"),
                             QStringLiteral("Offset")});
    sourceBox->addWidget(sourceTable);
    splitter->addWidget(sourceGroup);

    auto* ecoGroup = Named(new QGroupBox(QStringLiteral("Eco Result")), "eco_groupBox");
    auto* ecoBox = new QVBoxLayout(ecoGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Named(new QPushButton(QStringLiteral("Reset")), "reset_pushButton"));
    buttons->addSpacing(10);
    disconnectButton = Named(new QPushButton(QStringLiteral("Disconnect")), "disconnect_pushButton");
    buttons->addWidget(disconnectButton);
    consolidateButton = Named(new QPushButton(QStringLiteral("Consolidate")), "consolidate_pushButton");
    buttons->addWidget(consolidateButton);
    buttons->addStretch();
    ecoBox->addLayout(buttons);
    ecoTable = Named(new EcoTableWidget, "eco_tableWidget");
    SetupTable(ecoTable, {QStringLiteral("Select"), QStringLiteral("Name"), QStringLiteral("Type"),
                          QStringLiteral("Width"), QStringLiteral("Offset")});
    ecoBox->addWidget(ecoTable);
    splitter->addWidget(ecoGroup);

    auto* browserGroup = Named(new QGroupBox(QStringLiteral("Design Browser")), "designBrowser_groupBox");
    auto* browserBox = new QVBoxLayout(browserGroup);
    auto* browserRow = new QHBoxLayout;
    browserRow->addWidget(Named(new QPushButton(QStringLiteral("Refresh")), "refreshBrowser_pushButton"));
    filterEdit = Named(new QLineEdit, "browseFilter_lineEdit");
    browserRow->addWidget(filterEdit, 1);
    browserBusy = Named(new ZarCircularProgress, "fileBrowserBusy_widget");
    browserRow->addWidget(browserBusy);
    browserBox->addLayout(browserRow);
    browser = Named(new EcoDesignBrowserWidget, "designBrowser_widget");
    browserBox->addWidget(browser, 1);
    splitter->addWidget(browserGroup);

    auto* bottom = new QHBoxLayout;
    auto* bitstreamGroup = Named(new QGroupBox(QStringLiteral("Write Bitstream")), "bitstream_groupBox");
    auto* bitstreamBox = new QHBoxLayout(bitstreamGroup);
    generateBitstream = Named(new QCheckBox(QStringLiteral("Generate bitstream")), "generateBitstream_checkBox");
    generateBitstream->setChecked(true);
    bitstreamBox->addWidget(generateBitstream);
    bitstreamFile = Named(new QLineEdit, "bitstreamFile_lineEdit");
    ZarRefuseUnwritableText(bitstreamFile);
    bitstreamBox->addWidget(bitstreamFile, 1);
    bitstreamBox->addWidget(Named(new QPushButton(QStringLiteral("Browse")), "browseBitstream_pushButton"));
    bottom->addWidget(bitstreamGroup, 1);
    checkpointGroup = Named(new QGroupBox(QStringLiteral("Design Checkpoint")), "designCheckpoint_groupBox");
    auto* checkpointBox = new QHBoxLayout(checkpointGroup);
    checkpointCheck = Named(new QCheckBox(QStringLiteral("Create design checkpoint")), "designCheckpoint_checkBox");
    checkpointCheck->setToolTip(
        QStringLiteral("Create a design checkpoint and restore the checkpoint when the ECO flow fails."));
    checkpointBox->addWidget(checkpointCheck);
    bottom->addWidget(checkpointGroup);
    ecoBusyWidget = Named(new ZarCircularProgress, "ecoBusy_widget");
    bottom->addWidget(ecoBusyWidget);
    runButton = Named(new QPushButton(QStringLiteral("Run ECO")), "runEco_pushButton");
    QFont runFont = runButton->font();
    runFont.setPointSize(18);
    runButton->setFont(runFont);
    bottom->addWidget(runButton);
    page->addLayout(bottom);
}

void EcoUi::SetCfg(CfgDB* project)
{
    cfg = project;
    eco.SetCfg(project);
    eco.SetReference(&source);
}

void EcoUi::SetVivadoIntf(VivadoIntf* intf)
{
    vivado = intf;
    browser->SetVivadoIntf(intf);
    eco.SetVivadoIntf(intf);
}

void EcoUi::ResetPage()
{
    source.Clear();
}

void EcoUi::ShowPage()
{
    if (!source.IsValid()) {
        source.Build(cfg);
        if (!UpdateFromNetlist()) {
            FillCaptureUnits();
            FillDataGroups(0);
        }
    }
    EcoOperation resetAll;
    resetAll.type = EcoOpTypeResetAll;
    resetAll.sourceProbes = &source.CaptureUnits();
    EcoEvent(resetAll);
    ShowBitstreamFile();
    ShowDesignCheckpoint();
}

void EcoUi::ShowBitstreamFile()
{
    const QSignalBlocker blocker(bitstreamFile);
    bitstreamFile->setText(cfg ? cfg->CoreInsertion()->EcoFlow()->BitstreamFileName() : QString());
}

void EcoUi::ShowDesignCheckpoint()
{
    const QSignalBlocker blocker(checkpointCheck);
    checkpointCheck->setChecked(cfg && cfg->CoreInsertion()->EcoFlow()->DesignCheckpointEnable());
}

void EcoUi::FillCaptureUnits()
{
    const QSignalBlocker blocker(captureUnitCombo);
    const int current = captureUnitCombo->currentIndex();
    captureUnitCombo->clear();
    captureUnitCombo->addItems(source.CaptureUnitNames());
    if (current != -1 && current < captureUnitCombo->count())
        captureUnitCombo->setCurrentIndex(current);
}

void EcoUi::FillDataGroups(int captureUnit)
{
    {
        const QSignalBlocker blocker(dataGroupCombo);
        const int current = dataGroupCombo->currentIndex();
        dataGroupCombo->clear();
        if (captureUnit >= 0 && captureUnit < source.CaptureUnits().size())
            dataGroupCombo->addItems(source.DataGroupNames(captureUnit));
        if (current != -1 && current < dataGroupCombo->count())
            dataGroupCombo->setCurrentIndex(current);
    }
    FillSourceTable();
}

void EcoUi::FillSourceTable()
{
    sourceTable->setRowCount(0);
    const int cu = captureUnitCombo->currentIndex();
    const int dg = dataGroupCombo->currentIndex();
    const QList<EcoSourceProbe*> probes = cu < 0 || dg < 0 ? QList<EcoSourceProbe*>() : source.ProbesOf(cu, dg);
    int low = 0;
    for (const EcoSourceProbe* probe : probes) {
        const bool isData = probe->type == EcoDataOnly || probe->type == EcoDataAndTrigger;
        const bool isTrigger = probe->type == EcoDataAndTrigger;
        sourceTable->AddRow(probe->name, isData, isTrigger, probe->width, OffsetText(low, probe->width));
        low += probe->width;
    }
    FillEcoTable();
}

void EcoUi::FillEcoTable()
{
    ecoTable->setRowCount(0);
    QList<EcoItemProbe*> probes;
    GetEcoProbes(&probes);
    const QColor cyan(Qt::cyan);
    const QColor green(Qt::green);
    for (const EcoItemProbe* probe : probes) {
        const QString offset = OffsetText(probe->Offset(), probe->Width());
        switch (probe->State()) {
        case EcoUnchanged:
            ecoTable->AddRow(probe->Name(), probe->Type(), probe->Width(), offset);
            break;
        case EcoConnected:
        case EcoGrounded:
            ecoTable->AddRow(probe->Name(), probe->Type(), probe->Width(), offset, &cyan);
            break;
        default:
            ecoTable->AddRow(QStringLiteral("<available>"), probe->Type(), probe->Width(), offset, &green);
            break;
        }
    }
}

void EcoUi::UpdateButtons()
{
    const EcoTableSelection selection = ecoTable->Selection();
    disconnectButton->setEnabled(selection.canDisconnect);
    consolidateButton->setEnabled(selection.canConsolidate);
}

void EcoUi::CaptureUnitIndexChanged(int index)
{
    FillDataGroups(index);
}

void EcoUi::DataGroupIndexChanged(int)
{
    FillSourceTable();
}

void EcoUi::GetEcoProbes(QList<EcoItemProbe*>* probes)
{
    const int cu = captureUnitCombo->currentIndex();
    const int dg = dataGroupCombo->currentIndex();
    *probes = cu < 0 || dg < 0 ? QList<EcoItemProbe*>() : eco.Probes(cu, dg);
}

void EcoUi::EcoTableStateChanged()
{
    UpdateButtons();
}

void EcoUi::EcoEvent(EcoOperation operation)
{
    if (operation.captureUnit == -1)
        operation.captureUnit = captureUnitCombo->currentIndex();
    if (operation.dataGroup == -1)
        operation.dataGroup = dataGroupCombo->currentIndex();
    const ZarRes res = eco.ApplyOperation(operation);
    if (!res.HasError())
        FillEcoTable();
    UpdateButtons();
}

void EcoUi::on_reset_pushButton_clicked()
{
    RequestReset(captureUnitCombo->currentIndex(), dataGroupCombo->currentIndex());
}

void EcoUi::RequestReset(int captureUnit, int dataGroup)
{
    EcoOperation reset;
    reset.type = captureUnit == -1 || dataGroup == -1 ? EcoOpTypeResetAll : EcoOpTypeResetDataGroup;
    reset.captureUnit = captureUnit;
    reset.dataGroup = dataGroup;
    reset.sourceProbes = &source.CaptureUnits();
    EcoEvent(reset);
}

void EcoUi::on_disconnect_pushButton_clicked()
{
    EcoOperation operation;
    operation.type = EcoOpTypeDisconnect;
    operation.rows = ecoTable->Selection().rows;
    EcoEvent(operation);
}

void EcoUi::on_consolidate_pushButton_clicked()
{
    EcoOperation operation;
    operation.type = EcoOpTypeConsolidate;
    operation.rows = ecoTable->Selection().rows;
    EcoEvent(operation);
}

void EcoUi::SetBusy(ZarCircularProgress* widget, bool busy)
{
    widget->setVisible(busy);
    if (busy)
        widget->startAnimation();
    else
        widget->stopAnimation();
}

void EcoUi::EcoBusy(bool busy)
{
    SetBusy(ecoBusyWidget, busy);
}

void EcoUi::FileBrowserBusy(bool busy)
{
    SetBusy(browserBusy, busy);
}

void EcoUi::CheckIpEcoCompatibility()
{
    eco.CheckIpEcoCompatibility();
}

void EcoUi::on_refreshBrowser_pushButton_clicked()
{
    browser->Refresh(CheckImplementedDesign());
}

void EcoUi::on_bitstreamFile_lineEdit_textChanged(const QString& text)
{
    if (cfg)
        cfg->CoreInsertion()->EcoFlow()->SetBitstreamFileName(text);
}

void EcoUi::on_browseBitstream_pushButton_clicked()
{
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Select bitstream file"), bitstreamFile->text(), QString());
    if (!file.isEmpty())
        bitstreamFile->setText(file);
}

void EcoUi::on_generateBitstream_checkBox_stateChanged(int state)
{
    if (cfg)
        cfg->CoreInsertion()->EcoFlow()->SetBitstreamEnable(state == Qt::Checked);
}

void EcoUi::on_designCheckpoint_checkBox_stateChanged(int state)
{
    if (cfg)
        cfg->CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(state == Qt::Checked);
}

void EcoUi::keyPressEvent(QKeyEvent* event)
{
    ecoTable->HandleKeyPress(event);
}

bool EcoUi::CheckImplementedDesign()
{
    if (!vivado || !vivado->CheckConnected(true))
        return false;
    if (vivado->CheckImplementedDesign(false))
        return true;
    ZarMsgBox::critical(nullptr, QString(),
                        QStringLiteral("No implementation run found in Vivado.\nPlease open a implemented design or a "
                                       "design checkpoint."),
                        QMessageBox::Ok);
    return false;
}

bool EcoUi::UpdateFromNetlist()
{
    if (!CheckImplementedDesign())
        return false;
    SetBusy(browserBusy, true);
    bool updated = false;
    {
        // It reads the records from the pool: nothing replaces them meanwhile.
        const CfgDBWorkScope work(cfg, QStringLiteral("ECO reference update"));
        EcoRefUpdateFromNetlist updater(cfg, vivado, &source, eco.Tree());
        connect(&updater, &EcoRefUpdateFromNetlist::EcoEvent, this, &EcoUi::EcoEvent);
        connect(&updater, &EcoRefUpdateFromNetlist::Log, this, &EcoUi::Log);
        EcoRefUpdateFromNetlist* task = &updater;
        WaitForTask(QtConcurrent::run([task, &updated] { return task->UpdateFromNetlist(&updated); }),
                    QEventLoop::ExcludeUserInputEvents);
        // The resets emitted last are still queued: apply them while the
        // updater (their sender) exists.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (updated) {
        FillCaptureUnits();
        FillDataGroups(0);
    }
    SetBusy(browserBusy, false);
    return updated;
}

bool EcoUi::ConfirmPendingNets()
{
    if (eco.AllProbesConnected())
        return true;
    const auto answer = ZarMsgBox::question(
        this, QGuiApplication::applicationDisplayName(),
        QStringLiteral("Some probes are not connected to any nets in the 'ECO Result' tabel.\nDo you want these nets "
                       "to be automatically connected to ground and proceed with the ECO flow?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        EcoOperation ground;
        ground.type = EcoOpTypeConnectPendingNets;
        EcoEvent(ground);
        FillEcoTable();
    }
    return true;
}

void EcoUi::on_runEco_pushButton_clicked()
{
    if (!CheckImplementedDesign())
        return;
    ConfirmPendingNets();
    bool aborted = false;
    const ZarRes res = eco.Run(aborted);
    if (res.HasError() || aborted)
        return;
    source.Build(cfg);
    if (!UpdateFromNetlist()) {
        FillCaptureUnits();
        FillDataGroups(0);
    }
    RequestReset(captureUnitCombo->currentIndex(), dataGroupCombo->currentIndex());
}
