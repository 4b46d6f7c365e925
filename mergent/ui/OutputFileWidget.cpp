#include "OutputFileWidget.h"

#include "OutputGenerationWidget.h"
#include "OutputTree.h"
#include "mergent/AlignFuse.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"
#include "mergent/OutputChecks.h"
#include "mergent/OutputStage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

QLabel* OutputLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

OutputFileWidget::OutputFileWidget(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    const qint64 largest = std::numeric_limits<qint64>::max();
    firstSample_lineEdit->setValidator(new QLongLongValidator(0, largest, firstSample_lineEdit));
    lastSample_lineEdit->setValidator(new QLongLongValidator(0, largest, lastSample_lineEdit));
    treeView->setColumnWidth(1, 75);
    treeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    treeView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    treeView->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    connect(treeView, &OutputTree::Cmd, this, &OutputFileWidget::Cmd);
    QMetaObject::connectSlotsByName(this);
}

void OutputFileWidget::BuildForm()
{
    setObjectName(QStringLiteral("OutputFileWidget"));
    resize(526, 533);
    setAcceptDrops(true);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    outputFileFormat_comboBox = new QComboBox(this);
    outputFileFormat_comboBox->setObjectName(QStringLiteral("outputFileFormat_comboBox"));
    outputFileFormat_comboBox->addItems({QStringLiteral("Wave File (.sdf)"), QStringLiteral("Raw file (.rawi + .rawd)")});
    outputFileFormat_comboBox->setEnabled(false);
    form->addRow(OutputLabel(this, "outputFileFormat_label", QStringLiteral("Output file format")),
                 outputFileFormat_comboBox);

    auto* fileRow = new QHBoxLayout;
    outputFile_lineEdit = new QLineEdit(this);
    outputFile_lineEdit->setObjectName(QStringLiteral("outputFile_lineEdit"));
    outputFile_pushButton = new QPushButton(QStringLiteral("..."), this);
    outputFile_pushButton->setObjectName(QStringLiteral("outputFile_pushButton"));
    outputFile_pushButton->setMaximumWidth(30);
    fileRow->addWidget(outputFile_lineEdit, 1);
    fileRow->addWidget(outputFile_pushButton);
    form->addRow(OutputLabel(this, "outputFile_label", QStringLiteral("Output file")), fileRow);

    auto* rangeRows = new QGridLayout;
    range_comboBox = new QComboBox(this);
    range_comboBox->setObjectName(QStringLiteral("range_comboBox"));
    range_comboBox->addItems({QStringLiteral("All Samples"), QStringLiteral("Range")});
    firstSample_label = OutputLabel(this, "firstSample_label", QStringLiteral("First sample"));
    firstSample_lineEdit = new QLineEdit(this);
    firstSample_lineEdit->setObjectName(QStringLiteral("firstSample_lineEdit"));
    lastSample_label = OutputLabel(this, "lastSample_label", QStringLiteral("Last sample"));
    lastSample_lineEdit = new QLineEdit(this);
    lastSample_lineEdit->setObjectName(QStringLiteral("lastSample_lineEdit"));
    rangeRows->addWidget(range_comboBox, 0, 0, 1, 4);
    rangeRows->addWidget(firstSample_label, 1, 0);
    rangeRows->addWidget(firstSample_lineEdit, 1, 1);
    rangeRows->addWidget(lastSample_label, 1, 2);
    rangeRows->addWidget(lastSample_lineEdit, 1, 3);
    for (QWidget* w : {static_cast<QWidget*>(firstSample_label), static_cast<QWidget*>(firstSample_lineEdit),
                       static_cast<QWidget*>(lastSample_label), static_cast<QWidget*>(lastSample_lineEdit)})
        w->setEnabled(false);
    form->addRow(OutputLabel(this, "range_label", QStringLiteral("Range")), rangeRows);

    shortSourcePath_checkBox = new QCheckBox(this);
    shortSourcePath_checkBox->setObjectName(QStringLiteral("shortSourcePath_checkBox"));
    shortSourcePath_checkBox->setChecked(true);
    form->addRow(OutputLabel(this, "shortSourcePath_label", QStringLiteral("Short source path")), shortSourcePath_checkBox);

    auto* alignRow = new QHBoxLayout;
    alignOnClocks_checkBox = new QCheckBox(this);
    alignOnClocks_checkBox->setObjectName(QStringLiteral("alignOnClocks_checkBox"));
    alignOnClocks_checkBox->setChecked(true);
    resolution_label = OutputLabel(this, "resolution_label", QStringLiteral("resolution"));
    resolution_comboBox = new QComboBox(this);
    resolution_comboBox->setObjectName(QStringLiteral("resolution_comboBox"));
    resolution_comboBox->addItems({QStringLiteral("ns"), QStringLiteral("ps"), QStringLiteral("fs")});
    alignRow->addWidget(alignOnClocks_checkBox);
    alignRow->addWidget(resolution_label);
    alignRow->addWidget(resolution_comboBox);
    alignRow->addStretch(1);
    form->addRow(OutputLabel(this, "alignOnClocks_label", QStringLiteral("Align on clocks")), alignRow);

    useCrossTriggering_label = OutputLabel(this, "useCrossTriggering_label", QStringLiteral("Use cross-triggering"));
    useCrossTriggering_checkBox = new QCheckBox(this);
    useCrossTriggering_checkBox->setObjectName(QStringLiteral("useCrossTriggering_checkBox"));
    useCrossTriggering_checkBox->setChecked(true);
    form->addRow(useCrossTriggering_label, useCrossTriggering_checkBox);
    layout->addLayout(form);

    treeView = new OutputTree(this);
    treeView->setObjectName(QStringLiteral("treeView"));
    layout->addWidget(treeView, 1);
}

void OutputFileWidget::Send(MgCmd* cmd, bool wait)
{
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &OutputFileWidget::Cmd);
    SendMgCmd(&emitter, cmd, wait ? MgCmdWaitMode::Wait : MgCmdWaitMode::NoWait);
}

void OutputFileWidget::on_alignOnClocks_checkBox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    if (on)
        outputFileFormat_comboBox->setCurrentIndex(0);
    outputFileFormat_comboBox->setEnabled(!on);
    resolution_label->setEnabled(on);
    resolution_comboBox->setEnabled(on);
    useCrossTriggering_label->setEnabled(on);
    if (!on)
        useCrossTriggering_checkBox->setChecked(false);
    useCrossTriggering_checkBox->setEnabled(on);
}

void OutputFileWidget::on_useCrossTriggering_checkBox_stateChanged(int)
{
    const bool on = useCrossTriggering_checkBox->isChecked();
    Send(new MgCmdCrossTriggering(on, !on), false);
}

void OutputFileWidget::on_range_comboBox_currentIndexChanged(int index)
{
    const bool range = index == 1;
    firstSample_label->setEnabled(range);
    firstSample_lineEdit->setEnabled(range);
    lastSample_label->setEnabled(range);
    lastSample_lineEdit->setEnabled(range);
}

void OutputFileWidget::on_shortSourcePath_checkBox_stateChanged(int)
{
    treeView->Model()->SetShortSourcePath(shortSourcePath_checkBox->isChecked());
}

void OutputFileWidget::on_outputFile_pushButton_clicked()
{
    const QString path =
        QFileDialog::getSaveFileName(nullptr, QStringLiteral("Select output file"), outputFile_lineEdit->text());
    if (!path.isEmpty())
        outputFile_lineEdit->setText(path);
}

void OutputFileWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void OutputFileWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void OutputFileWidget::dropEvent(QDropEvent* event)
{
    QByteArray bytes = event->mimeData()->data(QStringLiteral("InputTree/Signals"));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    SignalSelection selection;
    stream >> selection;
    treeView->Model()->AddSignals(selection);
    event->acceptProposedAction();
}

QString OutputFileWidget::ProjectFile()
{
    QString path;
    Send(new MgCmdGetProjectFile(&path), true);
    return path;
}

QString OutputFileWidget::AllSamplesRange(const QList<qint32>& sourceIds, QString* message)
{
    QString range;
    Send(new MgCmdGetAllSamplesRange(sourceIds, &range, message), true);
    return range;
}

QString OutputFileWidget::ChosenRange() const
{
    // "N" reads as "N-": without a last sample the first stands alone, so
    // that a refusal names the range as it was given.
    const QString first = firstSample_lineEdit->text();
    const QString last = lastSample_lineEdit->text();
    if (last.isEmpty() && !first.isEmpty())
        return first;
    return QStringLiteral("%1-%2").arg(first, last);
}

quint64 OutputFileWidget::LastSampleOf(const QString& rangeText)
{
    return rangeText.split(QLatin1Char('-'), Qt::KeepEmptyParts).value(1).toULongLong();
}

QStringList OutputFileWidget::OutputFileNames() const
{
    return FusionOutput::OldOutputNames(outputFile_lineEdit->text(), outputFileFormat_comboBox->currentIndex());
}

void OutputFileWidget::SelectedSignals(FusionSignalList& list)
{
    QMap<qint32, QString> paths;
    for (const OutputSignalItem* item : treeView->Model()->Items()) {
        QString path = paths.value(item->sourceId);
        if (path.isEmpty()) {
            InputFileInfo info;
            Send(new MgCmdGetFileInfo(item->sourceId, &info), true);
            path = info.rawInfoPath;
            paths.insert(item->sourceId, path);
        }
        FusionSignal s;
        s.name = item->DisplayName();
        s.width = item->width;
        s.offset = item->offset;
        s.sourceId = item->sourceId;
        s.rawInfoPath = path;
        list.Append(s);
    }
}

ZarRes OutputFileWidget::CheckOutputConfig()
{
    ZarRes res;
    const QList<OutputSignalItem*>& items = treeView->Model()->Items();
    if (items.isEmpty()) {
        res.AddEntry(MgCode::NoOutputSignals, QStringLiteral("No output signals selected."), ZarRes::SevError);
        return res;
    }
    const QString field = outputFile_lineEdit->text();
    if (field.isEmpty()) {
        res.AddEntry(MgCode::OutputCreate, QStringLiteral("No output file selected."), ZarRes::SevError);
        return res;
    }
    QStringList names;
    for (const OutputSignalItem* item : items)
        names.append(item->DisplayName());
    res = FusionOutput::CheckUniqueNames(names);
    if (res.HasError())
        return res;

    // Nothing this run writes or deletes may be a file the configuration
    // reads: its inputs' captures, the configuration itself and, when
    // aligning on clocks, the inputs' temporary files.
    QMap<QString, AlignmentEntry> inputs;
    Send(new MgCmdGetOffsets(&inputs), true);
    FusionSignalList selected;
    SelectedSignals(selected);
    QStringList inputFiles = inputs.keys();
    inputFiles.append(selected.Files());
    QStringList kept;
    for (const QString& input : qAsConst(inputFiles)) {
        if (!input.isEmpty())
            kept.append(FusionOutput::CaptureFiles(input));
    }
    kept.append(ProjectFile());
    const bool align = alignOnClocks_checkBox->isChecked();
    if (align) {
        const QStringList files = selected.Files();
        for (int i = 0; i < files.size(); ++i)
            kept.append(ConvertRawToSdf::TemporaryName(files.at(i), i));
    }
    const qint32 format = align ? 0 : outputFileFormat_comboBox->currentIndex();
    res = FusionOutput::CheckKept(FusionOutput::TouchedFiles(field, format), kept);
    if (res.HasError())
        return res;

    const QString folder = QFileInfo(field).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        res.AddEntry(MgCode::OutputFolder, QStringLiteral("Failed to create output folder '%1'.").arg(folder),
                     ZarRes::SevError);
        return res;
    }
    // The old output files stay until the run is done: the generation
    // writes beside them and replaces them only then, so that a run that
    // fails keeps them. What cannot be replaced is refused here.
    for (const QString& name : OutputFileNames()) {
        if (!OutputStage::Replaceable(name))
            res.AddEntry(MgCode::OutputDelete, QStringLiteral("Failed to delete output file '%1'.").arg(name),
                         ZarRes::SevError);
    }
    return res;
}

bool OutputFileWidget::Handle(MgCmd* cmd)
{
    if (treeView->Model()->Handle(cmd))
        return true;
    switch (cmd->Code()) {
    case MgCmdAddSignals::Type:
        treeView->Model()->AddSignals(static_cast<MgCmdAddSignals*>(cmd)->selection);
        break;
    case MgCmdCheckOutputConfig::Type:
        static_cast<MgCmdCheckOutputConfig*>(cmd)->result->AddMessages(CheckOutputConfig());
        break;
    case MgCmdGetSelectedSignals::Type:
        SelectedSignals(*static_cast<MgCmdGetSelectedSignals*>(cmd)->signalList);
        break;
    case MgCmdGetOutputCfg::Type: {
        OutputConfig& config = *static_cast<MgCmdGetOutputCfg*>(cmd)->config;
        config.fileName = outputFile_lineEdit->text();
        config.format = outputFileFormat_comboBox->currentIndex();
        config.alignOnClocks = alignOnClocks_checkBox->isChecked();
        config.alignResolution = resolution_comboBox->currentText();
        config.useCrossTriggering = useCrossTriggering_checkBox->isChecked();
        break;
    }
    case MgCmdGetOutputRange::Type: {
        auto* c = static_cast<MgCmdGetOutputRange*>(cmd);
        // One look at the full common range serves both answers, so the
        // input page's notes reach the message once.
        const QString all = AllSamplesRange(c->sourceIds, &*c->message);
        *c->range = range_comboBox->currentIndex() == 1 ? ChosenRange() : all;
        *c->lastSample = LastSampleOf(all);
        break;
    }
    default:
        return false;
    }
    cmd->handled = true;
    return true;
}

void OutputFileWidget::Clear()
{
    outputFileFormat_comboBox->setCurrentIndex(0);
    outputFile_lineEdit->clear();
    range_comboBox->setCurrentIndex(0);
    firstSample_lineEdit->clear();
    lastSample_lineEdit->clear();
    alignOnClocks_checkBox->setChecked(true);
    useCrossTriggering_checkBox->setChecked(true);
    Send(new MgCmdRemoveSignals(true), false);
}

ZarRes OutputFileWidget::ReadOutput(const MgOutputFileConfig& output)
{
    ZarRes res;
    outputFileFormat_comboBox->setCurrentIndex(output.format == MgOutputFileConfig::RawFilePair ? 1 : 0);
    outputFile_lineEdit->setText(output.fileName);
    if (output.useRange) {
        range_comboBox->setCurrentIndex(1);
        firstSample_lineEdit->setText(output.firstSample);
        lastSample_lineEdit->setText(output.lastSample);
    }
    const int resolution = resolution_comboBox->findText(output.alignResolution);
    if (resolution >= 0)
        resolution_comboBox->setCurrentIndex(resolution);
    if (!output.signalList.isEmpty()) {
        QList<OutputSignalItem*> items;
        for (const MgOutputSignalConfig& s : output.signalList) {
            auto* item = new OutputSignalItem;
            item->sourceId = s.source;
            item->name = s.name;
            item->width = s.width;
            item->offset = s.offset;
            items.append(item);
        }
        Send(new MgCmdCheckOutputSignals(&res, &items, 31), false);
        treeView->Model()->SetSignals(items);
    }
    shortSourcePath_checkBox->setChecked(output.shortSourcePath);
    alignOnClocks_checkBox->setChecked(output.alignOnClocks);
    useCrossTriggering_checkBox->setChecked(output.useCrossTriggering);
    return res;
}

MgOutputFileConfig OutputFileWidget::WriteOutput() const
{
    MgOutputFileConfig output;
    output.format =
        outputFileFormat_comboBox->currentIndex() == 1 ? MgOutputFileConfig::RawFilePair : MgOutputFileConfig::SdfFile;
    output.fileName = outputFile_lineEdit->text();
    output.useRange = range_comboBox->currentIndex() == 1;
    output.firstSample = firstSample_lineEdit->text();
    output.lastSample = lastSample_lineEdit->text();
    output.shortSourcePath = shortSourcePath_checkBox->isChecked();
    output.alignOnClocks = alignOnClocks_checkBox->isChecked();
    output.alignResolution = resolution_comboBox->currentText();
    output.useCrossTriggering = useCrossTriggering_checkBox->isChecked();
    for (const OutputSignalItem* item : treeView->Model()->Items())
        output.signalList.append(MgOutputSignalConfig{item->name, item->width, item->offset, item->sourceId});
    return output;
}

// ---------------------------------------------------------------------------

OutputTabWidget::OutputTabWidget(QWidget* parent) : QTabWidget(parent)
{
    filePage = new OutputFileWidget(this);
    connect(filePage, &OutputFileWidget::Cmd, this, &OutputTabWidget::Cmd);
    addTab(filePage, QStringLiteral("Configure"));
    generationPage = new OutputGenerationWidget(this);
    connect(generationPage, &OutputGenerationWidget::Cmd, this, &OutputTabWidget::Cmd);
    addTab(generationPage, QStringLiteral("Generate"));
}

bool OutputTabWidget::Handle(MgCmd* cmd)
{
    return filePage->Handle(cmd) || generationPage->Handle(cmd);
}
