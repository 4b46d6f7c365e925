#include "DataGroupSelectionWidget.h"

#include "DataProbesRemapping.h"
#include "RemapCfgFile.h"
#include "RemapCodes.h"
#include "chDdDataGroupSelection.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBProbesDictionary.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitDataGroupResources()
{
    Q_INIT_RESOURCE(DataGroupResources);
}

DataGroupSelectionWidget::DataGroupSelectionWidget(QWidget* parent) : QWidget(parent)
{
    InitDataGroupResources();
    setObjectName(QStringLiteral("DataGroupSelectionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(218, 91);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(3);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setSpacing(3);
    frameColumn->setContentsMargins(0, 0, 0, 0);

    auto* titleWidget = new QWidget;
    titleWidget->setObjectName(QStringLiteral("title_widget"));
    titleWidget->setFixedHeight(24);
    auto* titleGrid = new QGridLayout(titleWidget);
    titleGrid->setContentsMargins(3, 3, 3, 3);
    auto* title = new QLabel(QStringLiteral("Data Group Selection"));
    title->setObjectName(QStringLiteral("title_label"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setToolTip(QStringLiteral("Select the data group to capture from."));
    titleGrid->addWidget(title, 0, 0);
    frameColumn->addWidget(titleWidget);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    auto* mux = new QLabel;
    mux->setObjectName(QStringLiteral("mux_label"));
    mux->setMaximumSize(30, 50);
    mux->setScaledContents(true);
    mux->setPixmap(QPixmap(QStringLiteral(":/images/data groups/mux-4-input.png")));
    row->addWidget(mux);
    dataGroupCombo = new QComboBox;
    dataGroupCombo->setObjectName(QStringLiteral("dataGroup_comboBox"));
    row->addWidget(dataGroupCombo);
    editProbesButton = new QPushButton(QStringLiteral("Edit Probes"));
    editProbesButton->setObjectName(QStringLiteral("editProbes_pushButton"));
    row->addWidget(editProbesButton);
    frameColumn->addLayout(row);
    column->addWidget(frame);

    // Combo box and button side by side at one height.
    const int comboHeight = dataGroupCombo->sizeHint().height();
    const int buttonHeight = editProbesButton->sizeHint().height();
    if (comboHeight < buttonHeight)
        dataGroupCombo->setMinimumHeight(buttonHeight);
    else
        editProbesButton->setMinimumHeight(comboHeight);
    QMetaObject::connectSlotsByName(this);
    scriptContext = std::make_unique<chDdDataGroupSelection>(this);
}

DataGroupSelectionWidget::~DataGroupSelectionWidget() = default;

ScriptCmdHandler* DataGroupSelectionWidget::ScriptContext() const
{
    return scriptContext.get();
}

void DataGroupSelectionWidget::SetCaptureUnit(CfgDB* cfg, int index)
{
    project = cfg;
    captureUnitIndex = index;
}

CfgDBCaptureUnit* DataGroupSelectionWidget::CaptureUnit() const
{
    return project ? project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(captureUnitIndex) : nullptr;
}

void DataGroupSelectionWidget::Refresh()
{
    {
        const QSignalBlocker blocker(dataGroupCombo);
        const CfgDBCaptureUnit* unit = CaptureUnit();
        QList<qint32> current;
        for (int i = 0; unit && i < unit->NrOfDataGroups(); ++i)
            current.append(unit->DataGroupAt(i)->Number());
        QList<qint32> added;
        for (qint32 number : current)
            if (!groupNumbers.contains(number))
                added.append(number);
        QList<qint32> removed;
        for (qint32 number : groupNumbers)
            if (!current.contains(number))
                removed.append(number);

        for (int i = removed.size() - 1; i >= 0; --i) {
            const int item = groupNumbers.lastIndexOf(removed.at(i));
            dataGroupCombo->removeItem(item);
            groupNumbers.removeAt(item);
        }
        for (int item = 0; item < groupNumbers.size(); ++item)
            if (const CfgDBDataGroup* group = unit->DataGroupById(groupNumbers.at(item)))
                dataGroupCombo->setItemText(item, group->DisplayName());
        for (qint32 number : added) {
            const CfgDBDataGroup* group = unit->DataGroupById(number);
            const QString text = group ? group->DisplayName() : QString();
            int item = 0;
            while (item < groupNumbers.size() && groupNumbers.at(item) < number)
                ++item;
            dataGroupCombo->insertItem(item, text);
            groupNumbers.insert(item, number);
        }

        const CfgDBCaptureUnitSettings* settings =
            project ? project->DesignDebugging()->CaptureUnitSettingsAt(captureUnitIndex) : nullptr;
        if (settings && settings->DataGroup() >= 0 && settings->DataGroup() < dataGroupCombo->count())
            dataGroupCombo->setCurrentIndex(settings->DataGroup());
    }
    editProbesButton->setVisible(project && project->Flow() == CfgDB::FlowRtl);
}

QString DataGroupSelectionWidget::CurrentDataGroup() const
{
    return dataGroupCombo->currentText();
}

void DataGroupSelectionWidget::on_dataGroup_comboBox_currentIndexChanged(int index)
{
    Q_EMIT DataGroupChanged(index);
}

QString DataGroupSelectionWidget::RemapRefusal() const
{
    return DataProbesRemapping::Refusal(project);
}

void DataGroupSelectionWidget::on_editProbes_pushButton_clicked()
{
    if (!project)
        return;
    // Said before any edit is made; the dialog's Done asks again.
    const QString refusal = RemapRefusal();
    if (!refusal.isEmpty()) {
        Q_EMIT Log(refusal, ZarLog::Error, true);
        return;
    }
    DataProbesRemapping dialog(project, this);
    connect(&dialog, &DataProbesRemapping::Committed, this, &DataGroupSelectionWidget::CaptureUnitsReplaced);
    connect(&dialog, &DataProbesRemapping::Log, this, &DataGroupSelectionWidget::Log);
    dialog.SetCurrentCaptureUnit(captureUnitIndex);
    dialog.SetCurrentDataGroup(dataGroupCombo->currentIndex());
    dialog.exec();
    // Done or not, the host reloads the data group.
    Q_EMIT DataGroupChanged(dataGroupCombo->currentIndex());
}

// --- script operations ---

int DataGroupSelectionWidget::SelectDataGroup(const QString& name)
{
    const int item = dataGroupCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item < 0)
        return -1;
    dataGroupCombo->setCurrentIndex(item);
    return 0;
}

ZarRes DataGroupSelectionWidget::GetProbes(const QString& dataGroupName, QString& text) const
{
    ZarRes result;
    text.clear();
    const CfgDBCaptureUnit* unit = CaptureUnit();
    const CfgDBDataGroup* group = unit ? unit->DataGroupAt(unit->IndexOfDataGroup(dataGroupName)) : nullptr;
    if (!group) {
        result.AddEntry(RemapCode::DataGroupNotFound, QStringLiteral("Data group '%1' not found").arg(dataGroupName),
                        ZarRes::SevError);
        return result;
    }
    text = QStringLiteral("Name,Width,Offset\n");
    qint64 offset = 0;
    for (const CfgDBCaptureUnitSignal* signal : group->Signals()) {
        const QString name = signal->Probe() ? signal->Probe()->Name() : QString();
        text += name + QLatin1Char(',') + QString::number(signal->ProbeWidth()) + QLatin1Char(',') +
                QString::number(offset) + QLatin1Char('\n');
        offset += signal->ProbeWidth();
    }
    return result;
}

quint32 DataGroupSelectionWidget::RunRowOperation(const std::function<quint32(DataProbesRemapping&)>& operation)
{
    if (!project)
        return RemapCode::NoCaptureUnit;
    if (!RemapRefusal().isEmpty())
        return RemapCode::ProjectInUse;
    DataProbesRemapping dialog(project, this);
    connect(&dialog, &DataProbesRemapping::Committed, this, &DataGroupSelectionWidget::CaptureUnitsReplaced);
    dialog.SetCurrentCaptureUnit(captureUnitIndex);
    dialog.SetCurrentDataGroup(dataGroupCombo->currentIndex());
    const quint32 code = operation(dialog);
    if (code == RemapCode::Ok && !dialog.Commit())
        return RemapCode::ProjectInUse;
    return code;
}

int DataGroupSelectionWidget::RowAtOffset(int offset, quint32& code) const
{
    const CfgDBCaptureUnit* unit = CaptureUnit();
    if (!unit) {
        code = RemapCode::NoCaptureUnit;
        return -1;
    }
    const CfgDBDataGroup* group = unit->DataGroupAt(dataGroupCombo->currentIndex());
    if (!group) {
        code = RemapCode::NoDataGroup;
        return -1;
    }
    code = RemapCode::RowOutside;
    if (offset < 0)
        return -1;
    qint64 start = 0;
    for (int row = 0; row < group->NrOfSignals(); ++row) {
        if (start == offset) {
            code = RemapCode::Ok;
            return row;
        }
        start += group->SignalAt(row)->ProbeWidth();
        if (start > offset) {
            // Inside a bus.
            code = RemapCode::RangeHoldsBus;
            return -1;
        }
    }
    return -1;
}

quint32 DataGroupSelectionWidget::MakeBus(int offset, int width, const QString& busName, QString* outBusName)
{
    quint32 code;
    const int row = RowAtOffset(offset, code);
    if (row < 0)
        return code;
    // Every probe of the range is one bit wide (a wider one refuses the
    // range), so the width counts rows.
    return RunRowOperation([&](DataProbesRemapping& dialog) {
        return dialog.MakeBus(row, width, busName, outBusName);
    });
}

quint32 DataGroupSelectionWidget::RenameProbe(int offset, const QString& name)
{
    quint32 code;
    const int row = RowAtOffset(offset, code);
    if (row < 0)
        return code == RemapCode::RangeHoldsBus ? quint32(RemapCode::RowOutside) : code;
    return RunRowOperation([&](DataProbesRemapping& dialog) { return dialog.Rename(row, name); });
}

quint32 DataGroupSelectionWidget::RestoreProbe(int offset, QString* outName)
{
    quint32 code;
    const int row = RowAtOffset(offset, code);
    if (row < 0)
        return code == RemapCode::RangeHoldsBus ? quint32(RemapCode::RowOutside) : code;
    return RunRowOperation([&](DataProbesRemapping& dialog) { return dialog.Restore(row, outName); });
}

quint32 DataGroupSelectionWidget::SplitBus(int offset, QString* outBusName)
{
    quint32 code;
    const int row = RowAtOffset(offset, code);
    if (row < 0)
        return code == RemapCode::RangeHoldsBus ? quint32(RemapCode::RowOutside) : code;
    const CfgDBCaptureUnitSignal* signal = CaptureUnit()->DataGroupAt(dataGroupCombo->currentIndex())->SignalAt(row);
    if (!signal->Probe())
        return RemapCode::RowOutside;
    if (outBusName)
        *outBusName = signal->Probe()->Name();
    // Splitting a single probe would only rename it.
    if (signal->ProbeWidth() <= 1)
        return RemapCode::NotABus;
    return RunRowOperation([&](DataProbesRemapping& dialog) { return dialog.SplitBus(row); });
}

ZarRes DataGroupSelectionWidget::ApplyRemapFileOn(const QString& path, int dataGroupIndex)
{
    ZarRes result;
    if (!project)
        return result;
    const QString refusal = RemapRefusal();
    if (!refusal.isEmpty()) {
        result.AddEntry(RemapCode::ProjectInUse, refusal, ZarRes::SevError);
        return result;
    }
    DataProbesRemapping dialog(project, this);
    connect(&dialog, &DataProbesRemapping::Committed, this, &DataGroupSelectionWidget::CaptureUnitsReplaced);
    if (dataGroupIndex >= 0) {
        dialog.SetCurrentCaptureUnit(captureUnitIndex);
        dialog.SetCurrentDataGroup(dataGroupIndex);
    }
    result.AddMessages(ReadAndApplyRemapFile(&dialog, path));
    if (!result.HasError() && !dialog.Commit())
        result.AddEntry(RemapCode::ProjectInUse, RemapRefusal(), ZarRes::SevError);
    return result;
}

ZarRes DataGroupSelectionWidget::RenameDataGroupProbes(const QString& dataGroupName, const QString& path)
{
    const CfgDBCaptureUnit* unit = CaptureUnit();
    const int index = unit ? unit->IndexOfDataGroup(dataGroupName) : -1;
    if (index < 0) {
        ZarRes result;
        result.AddEntry(RemapCode::DataGroupNotFound, QStringLiteral("Data group '%1' not found").arg(dataGroupName),
                        ZarRes::SevError);
        return result;
    }
    dataGroupCombo->setCurrentIndex(index);
    return ApplyRemapFileOn(path, index);
}

ZarRes DataGroupSelectionWidget::RenameProbes(const QString& path)
{
    return ApplyRemapFileOn(path, -1);
}
