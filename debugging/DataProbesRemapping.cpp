#include "DataProbesRemapping.h"
#include "common/ZarHelpers.h"

#include "RemapCfgFile.h"
#include "RemapCodes.h"
#include "RemapDataGroupTable.h"

#include "common/ZarMsgBox.h"
#include "common/ZarRes.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString RemapFileExtension = QStringLiteral(".pcf");

QPushButton* RemapButton(const QString& name, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// --- one capture unit ---

RemapCaptureUnit::RemapCaptureUnit(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(446, 295);
    auto* column = new QVBoxLayout(this);
    groupBox = new QGroupBox(QStringLiteral("Data Group Probes Remapping"));
    groupBox->setObjectName(QStringLiteral("probesRemapping_groupBox"));
    auto* groupColumn = new QVBoxLayout(groupBox);
    auto* selectorRow = new QHBoxLayout;
    dataGroupCombo = new QComboBox;
    dataGroupCombo->setObjectName(QStringLiteral("dataGroup_comboBox"));
    selectorRow->addWidget(dataGroupCombo);
    selectorRow->addStretch(1);
    groupColumn->addLayout(selectorRow);
    column->addWidget(groupBox);
    connect(dataGroupCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RemapCaptureUnit::DataGroupSelectionChanged);
}

RemapCaptureUnit::~RemapCaptureUnit() = default;

void RemapCaptureUnit::Setup(CfgDBProbesDictionary* dictionary, CfgDBCoreInsertion* coreInsertion,
                             CfgDBCaptureUnit* unit, CfgDBDesignDebugging* designDebugging)
{
    captureUnit = unit;
    const QSignalBlocker blocker(dataGroupCombo);
    for (int i = 0; unit && i < unit->NrOfDataGroups(); ++i) {
        CfgDBDataGroup* group = unit->DataGroupAt(i);
        dataGroupCombo->addItem(group->DisplayName());
        auto* table = new RemapDataGroupTable(this);
        table->SetDataGroup(dictionary, coreInsertion, group, designDebugging);
        table->hide();
        connect(table, &RemapDataGroupTable::ValidActionsChanged, this, &RemapCaptureUnit::ValidActionsChanged);
        connect(table, &RemapDataGroupTable::UserFeedback, this, &RemapCaptureUnit::UserFeedback);
        // Questions answered within the emit: direct connections only.
        connect(table, &RemapDataGroupTable::GetCurrentDataGroupIndex, this,
                &RemapCaptureUnit::GetCurrentDataGroupIndex, Qt::DirectConnection);
        connect(table, &RemapDataGroupTable::GetCurrentCaptureUnitIndex, this,
                &RemapCaptureUnit::GetCurrentCaptureUnitIndex, Qt::DirectConnection);
        tables.append(table);
    }
}

RemapDataGroupTable* RemapCaptureUnit::CurrentTable() const
{
    const int index = dataGroupCombo->currentIndex();
    return index >= 0 && index < tables.size() ? tables.at(index) : nullptr;
}

QString RemapCaptureUnit::CurrentDataGroupName() const
{
    return dataGroupCombo->currentText();
}

int RemapCaptureUnit::CurrentDataGroupIndex() const
{
    return dataGroupCombo->currentIndex();
}

void RemapCaptureUnit::DataGroupSelectionChanged(qint32 dataGroup)
{
    QLayout* layout = groupBox->layout();
    if (layout->count() > 0) {
        if (auto* shown = qobject_cast<RemapDataGroupTable*>(layout->itemAt(layout->count() - 1)->widget())) {
            shown->hide();
            layout->removeWidget(shown);
        }
    }
    {
        // Called by the combo box too: setting the index must not call back.
        const QSignalBlocker blocker(dataGroupCombo);
        dataGroupCombo->setCurrentIndex(dataGroup);
    }
    if (dataGroup >= 0 && dataGroup < tables.size()) {
        layout->addWidget(tables.at(dataGroup));
        tables.at(dataGroup)->show();
    }
    Q_EMIT ValidActionsChanged();
}

void RemapCaptureUnit::GetCurrentDataGroupIndex(qint32& index)
{
    index = dataGroupCombo->currentIndex();
}

void RemapCaptureUnit::showEvent(QShowEvent* event)
{
    DataGroupSelectionChanged(dataGroupCombo->currentIndex());
    QWidget::showEvent(event);
}

// --- tabs ---

void RemapTabWidget::Build(CfgDB& projectCopy)
{
    CfgDBCaptureUnits* units = projectCopy.CoreInsertion()->CaptureUnits();
    for (int i = 0; i < units->Count(); ++i) {
        CfgDBCaptureUnit* unit = units->CaptureUnitAt(i);
        auto* page = new RemapCaptureUnit;
        page->Setup(projectCopy.ProbesDictionary(), projectCopy.CoreInsertion(), unit, projectCopy.DesignDebugging());
        connect(page, &RemapCaptureUnit::ValidActionsChanged, this, &RemapTabWidget::ValidActionsChanged);
        connect(page, &RemapCaptureUnit::UserFeedback, this, &RemapTabWidget::UserFeedback);
        connect(page, &RemapCaptureUnit::GetCurrentCaptureUnitIndex, this, &RemapTabWidget::GetCurrentCaptureUnitIndex,
                Qt::DirectConnection);
        // Listed before the tab is added: adding the first tab makes it
        // current, and the dialog then asks for the current page.
        pages.append(page);
        addTab(page, MnemonicFree(unit->DisplayName()));
    }
}

RemapCaptureUnit* RemapTabWidget::CurrentPage() const
{
    const int index = currentIndex();
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

void RemapTabWidget::GetCurrentCaptureUnitIndex(qint32& index)
{
    const int position = pages.indexOf(qobject_cast<RemapCaptureUnit*>(sender()));
    if (position >= 0)
        index = position;
}

// --- dialog ---

DataProbesRemapping::DataProbesRemapping(CfgDB* project, QWidget* parent)
    : QDialog(parent), project(project), projectCopy(std::make_unique<CfgDB>())
{
    setWindowTitle(QStringLiteral("Data Probes Remapping"));
    resize(834, 500);
    setMinimumSize(700, 500);
    auto* column = new QVBoxLayout(this);
    tabWidget = new RemapTabWidget;
    tabWidget->setObjectName(QStringLiteral("remapTab_widget"));
    column->addWidget(tabWidget, 1);
    auto* feedbackRow = new QHBoxLayout;
    feedbackLabel = new QLabel;
    feedbackLabel->setObjectName(QStringLiteral("userFeedback_label"));
    feedbackRow->addWidget(feedbackLabel, 1);
    column->addLayout(feedbackRow);

    auto* buttonRow = new QHBoxLayout;
    makeBusButton = RemapButton(QStringLiteral("makeBus_pushButton"), QStringLiteral("Make Bus"),
                                QStringLiteral("Make a bus with the selected probes."));
    splitBusButton = RemapButton(QStringLiteral("splitBus_pushButton"), QStringLiteral("Split Bus"),
                                 QStringLiteral("Split the selected bus into probes."));
    renameButton = RemapButton(QStringLiteral("rename_pushButton"), QStringLiteral("Rename"),
                               QStringLiteral("Rename a probe or a bus."));
    restoreButton = RemapButton(QStringLiteral("restore_pushButton"), QStringLiteral("Restore"),
                                QStringLiteral("Restore original probes."));
    readCfgButton = RemapButton(QStringLiteral("readCfg_pushButton"), QStringLiteral("Read Cfg"),
                                QStringLiteral("Import configuration from csv file."));
    cancelButton = RemapButton(QStringLiteral("cancel_pushButton"), QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    doneButton = RemapButton(QStringLiteral("done_pushButton"), QStringLiteral("Done"), QStringLiteral("Done"));
    buttonRow->addWidget(makeBusButton);
    buttonRow->addWidget(splitBusButton);
    buttonRow->addWidget(renameButton);
    buttonRow->addWidget(restoreButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(readCfgButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(doneButton);
    column->addLayout(buttonRow);
    cancelButton->setFocus();
    QMetaObject::connectSlotsByName(this);

    connect(tabWidget, &QTabWidget::currentChanged, this, &DataProbesRemapping::CurrentTabChanged);
    connect(tabWidget, &RemapTabWidget::ValidActionsChanged, this, &DataProbesRemapping::ValidActionsChanged);
    connect(tabWidget, &RemapTabWidget::UserFeedback, this, &DataProbesRemapping::UserFeedback);

    if (project)
        *projectCopy = *project;
    projectCopy->CoreInsertion()->SetProbesDictionary(projectCopy->ProbesDictionary());
    tabWidget->Build(*projectCopy);
    UpdateButtons();
    feedbackLabel->setText(
        QStringLiteral("Select one or more probes, to make busses, split busses or rename probes."));
}

DataProbesRemapping::~DataProbesRemapping()
{
    // The tables point into the copy: they go before it.
    delete tabWidget;
}

int DataProbesRemapping::exec()
{
    QDialog::exec();
    return resultFlag;
}

void DataProbesRemapping::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape &&
        ZarMsgBox::question(this, QStringLiteral("Are you sure you want to close the window?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DataProbesRemapping::RunAction(int code)
{
    if (RemapDataGroupTable* table = CurrentTable())
        table->DoAction(code);
    UpdateButtons();
}

void DataProbesRemapping::on_makeBus_pushButton_clicked()
{
    RunAction(RemapAction::MakeBus);
}

void DataProbesRemapping::on_splitBus_pushButton_clicked()
{
    RunAction(RemapAction::SplitBus);
}

void DataProbesRemapping::on_rename_pushButton_clicked()
{
    RunAction(RemapAction::Rename);
}

void DataProbesRemapping::on_restore_pushButton_clicked()
{
    RunAction(RemapAction::Restore);
}

void DataProbesRemapping::on_readCfg_pushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Probes Configuration File"), QString(),
        QStringLiteral("Probes configuration files (*%1);;All files (*)").arg(RemapFileExtension));
    if (path.isEmpty())
        return;
    ZarRes result = ReadAndApplyRemapFile(this, path);
    UpdateButtons();
    if (result.HasError())
        Q_EMIT Log(result.MessagesText(true), ZarLog::Error, true);
}

void DataProbesRemapping::on_cancel_pushButton_clicked()
{
    close();
}

void DataProbesRemapping::on_done_pushButton_clicked()
{
    // Refused, the dialog stays with the edits, to be done once the work
    // has ended.
    if (!Commit())
        return;
    resultFlag = 0;
    close();
}

void DataProbesRemapping::CurrentTabChanged(int)
{
    UpdateButtons();
}

void DataProbesRemapping::ValidActionsChanged()
{
    UpdateButtons();
}

void DataProbesRemapping::UserFeedback(QString feedback)
{
    feedbackLabel->setText(feedback);
}

void DataProbesRemapping::UpdateButtons()
{
    const RemapDataGroupTable* table = CurrentTable();
    const int mask = table ? table->ValidActions() : 0;
    makeBusButton->setEnabled(mask & RemapAction::MakeBus);
    splitBusButton->setEnabled(mask & RemapAction::SplitBus);
    renameButton->setEnabled(mask & RemapAction::Rename);
    restoreButton->setEnabled(mask & RemapAction::Restore);
}

QString DataProbesRemapping::Refusal(const CfgDB* project)
{
    return project ? project->WorkRefusal(QStringLiteral("The probes cannot be remapped")) : QString();
}

bool DataProbesRemapping::Commit()
{
    if (!project)
        return true;
    // The commit replaces the capture unit records that the work reads.
    const QString refusal = Refusal(project);
    if (!refusal.isEmpty()) {
        Q_EMIT Log(refusal, ZarLog::Error, true);
        return false;
    }
    project->ApplyCoreInsertionFrom(*projectCopy);
    Q_EMIT Committed();
    return true;
}

// --- hidden use ---

void DataProbesRemapping::SetCurrentCaptureUnit(int tabIndex)
{
    tabWidget->setCurrentIndex(tabIndex);
}

void DataProbesRemapping::SetCurrentDataGroup(int dataGroupIndex)
{
    if (RemapCaptureUnit* page = tabWidget->CurrentPage())
        page->DataGroupSelectionChanged(dataGroupIndex);
}

CfgDBCaptureUnit* DataProbesRemapping::CurrentCaptureUnit() const
{
    return projectCopy->CoreInsertion()->CaptureUnits()->CaptureUnitAt(tabWidget->currentIndex());
}

QString DataProbesRemapping::CurrentCaptureUnitName() const
{
    const CfgDBCaptureUnit* unit = CurrentCaptureUnit();
    return unit ? unit->DisplayName() : QString();
}

QString DataProbesRemapping::CurrentDataGroupName() const
{
    const RemapCaptureUnit* page = tabWidget->CurrentPage();
    return page ? page->CurrentDataGroupName() : QString();
}

RemapDataGroupTable* DataProbesRemapping::CurrentTable() const
{
    const RemapCaptureUnit* page = tabWidget->CurrentPage();
    return page ? page->CurrentTable() : nullptr;
}

quint32 DataProbesRemapping::CheckCurrent(RemapDataGroupTable** table) const
{
    *table = nullptr;
    const RemapCaptureUnit* page = tabWidget->CurrentPage();
    if (!page)
        return RemapCode::NoCaptureUnit;
    *table = page->CurrentTable();
    return *table ? RemapCode::Ok : RemapCode::NoDataGroup;
}

quint32 DataProbesRemapping::MakeBus(int firstRow, int rowCount, const QString& busName, QString* outBusName)
{
    RemapDataGroupTable* table;
    const quint32 code = CheckCurrent(&table);
    return code != RemapCode::Ok ? code : table->MakeBusAt(firstRow, rowCount, busName, outBusName);
}

quint32 DataProbesRemapping::Rename(int row, const QString& name)
{
    RemapDataGroupTable* table;
    const quint32 code = CheckCurrent(&table);
    return code != RemapCode::Ok ? code : table->RenameAt(row, name);
}

quint32 DataProbesRemapping::Restore(int row, QString* outName)
{
    RemapDataGroupTable* table;
    const quint32 code = CheckCurrent(&table);
    if (code != RemapCode::Ok)
        return code;
    return table->RestoreAt(row, tabWidget->currentIndex(), tabWidget->CurrentPage()->CurrentDataGroupIndex(),
                            outName);
}

quint32 DataProbesRemapping::SplitBus(int row)
{
    RemapDataGroupTable* table;
    const quint32 code = CheckCurrent(&table);
    return code != RemapCode::Ok ? code : table->SplitBusAt(row);
}
