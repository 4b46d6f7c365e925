#include "InputFileWidget.h"

#include "InputTree.h"
#include "common/ZarMsgBox.h"
#include "mergent/MgCmd.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QLabel* FormLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A value label of the form, "-" until a file is read.
QLabel* ValueLabel(QWidget* owner, const char* name)
{
    return FormLabel(owner, name, QStringLiteral("-"));
}

QString DashOr(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

const QList<QColor>& InputFileWidget::LabelPalette()
{
    static const QList<QColor> palette = {QColor(137, 33, 2),  QColor(178, 100, 1), QColor(184, 160, 0),
                                          QColor(109, 151, 0), QColor(52, 74, 135), QColor(82, 56, 102),
                                          QColor(128, 91, 1),  QColor(187, 189, 182)};
    return palette;
}

QString InputFileWidget::MegahertzText(quint64 hertz)
{
    return QString::number(double(hertz) / 1000000.0, 'g', 12);
}

quint64 InputFileWidget::HertzOfMegahertz(const QString& given)
{
    QString text = given.trimmed();
    int decimals = 0;
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        decimals = text.size() - dot - 1;
        text.remove(dot, 1);
    }
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    if (!ok)
        return 0;
    quint64 scale = 1;
    if (decimals <= 6) {
        for (int i = decimals; i < 6; ++i)
            scale *= 10;
        return n * scale;
    }
    for (int i = 6; i < decimals && scale <= n; ++i)
        scale *= 10;
    return n / scale;
}

InputFileWidget::InputFileWidget(int id, QWidget* parent) : QWidget(parent)
{
    BuildForm();
    labelValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9_]+")), this);
    fileLabel_lineEdit->setValidator(labelValidator);
    offsetValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+")), this);
    addCustomOffset_lineEdit->setValidator(offsetValidator);
    samplingClockValue_label->setText(QStringLiteral("-"));
    triggerLatencyValue_label->setText(QStringLiteral("-"));
    connect(treeView, &InputTree::Cmd, this, &InputFileWidget::Cmd);
    SetFileId(id);
    RefreshColourButton();
    ctMaster_label->setEnabled(false);
    ctMaster_checkBox->setEnabled(false);
    QMetaObject::connectSlotsByName(this);
    initialised = true;
}

InputFileWidget::~InputFileWidget()
{
    // The model shows the raw data information's items: it goes first.
    QAbstractItemModel* model = treeView->model();
    treeView->setModel(nullptr);
    delete model;
}

void InputFileWidget::BuildForm()
{
    setWindowTitle(QStringLiteral("Dialog"));
    resize(615, 614);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("config_formLayout"));

    auto* pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("rawDataInfoFile_horizontalLayout"));
    rawDataInfoFile_lineEdit = new QLineEdit(this);
    rawDataInfoFile_lineEdit->setObjectName(QStringLiteral("rawDataInfoFile_lineEdit"));
    loadRawDataFile_pushButton = new QPushButton(QStringLiteral("..."), this);
    loadRawDataFile_pushButton->setObjectName(QStringLiteral("loadRawDataFile_pushButton"));
    loadRawDataFile_pushButton->setMaximumWidth(30);
    pathRow->addWidget(rawDataInfoFile_lineEdit, 1);
    pathRow->addWidget(loadRawDataFile_pushButton);
    form->addRow(FormLabel(this, "rawDataInfoFile_label", QStringLiteral("Raw data info file")), pathRow);

    fileLabel_lineEdit = new QLineEdit(this);
    fileLabel_lineEdit->setObjectName(QStringLiteral("fileLabel_lineEdit"));
    form->addRow(FormLabel(this, "fileLabel_label", QStringLiteral("File label")), fileLabel_lineEdit);

    selectAllSignals_checkBox = new QCheckBox(this);
    selectAllSignals_checkBox->setObjectName(QStringLiteral("selectAllSignals_checkBox"));
    form->addRow(FormLabel(this, "selectAllSignals_label", QStringLiteral("Select all signals")),
                 selectAllSignals_checkBox);

    auto* colourRow = new QHBoxLayout;
    colourRow->setObjectName(QStringLiteral("labelColor_horizontalLayout"));
    labelColor_checkBox = new QCheckBox(this);
    labelColor_checkBox->setObjectName(QStringLiteral("labelColor_checkBox"));
    labelColor_checkBox->setChecked(true);
    labelColor_pushButton = new QPushButton(this);
    labelColor_pushButton->setObjectName(QStringLiteral("labelColor_pushButton"));
    labelColor_pushButton->setToolTip(QStringLiteral("Seleect the label color"));
    labelColor_pushButton->setMaximumWidth(30);
    colourRow->addWidget(labelColor_checkBox);
    colourRow->addWidget(labelColor_pushButton);
    colourRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->addRow(FormLabel(this, "labelColor_label", QStringLiteral("Label color")), colourRow);

    prefixWithFileLabel_checkBox = new QCheckBox(this);
    prefixWithFileLabel_checkBox->setObjectName(QStringLiteral("prefixWithFileLabel_checkBox"));
    prefixWithFileLabel_checkBox->setChecked(true);
    form->addRow(FormLabel(this, "prefixWithFileLabel_label", QStringLiteral("Prefix signals with file label")),
                 prefixWithFileLabel_checkBox);

    samplingClockValue_label = ValueLabel(this, "samplingClockValue_label");
    form->addRow(FormLabel(this, "samplingClock_label", QStringLiteral("Sampling clock")), samplingClockValue_label);
    triggerLatencyValue_label = ValueLabel(this, "triggerLatencyValue_label");
    form->addRow(FormLabel(this, "triggerLatency_label", QStringLiteral("Trigger latency")), triggerLatencyValue_label);

    auto* crossTriggering = new QVBoxLayout;
    crossTriggering->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* ctForm = new QFormLayout;
    ctForm->setObjectName(QStringLiteral("crossTriggering_formLayout"));
    ctForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ctForm->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ctForm->setHorizontalSpacing(25);
    ctCounterFrequency_label = ValueLabel(this, "ctCounterFrequency_label");
    ctForm->addRow(FormLabel(this, "ctCounterFrequencyLabel_label", QStringLiteral("Counter Frequency")),
                   ctCounterFrequency_label);
    ctCounterValue_label = ValueLabel(this, "ctCounterValue_label");
    ctForm->addRow(FormLabel(this, "ctCounterValueLabel_label", QStringLiteral("Counter Value")), ctCounterValue_label);
    ctMaster_label = FormLabel(this, "ctMaster_label", QStringLiteral("Master"));
    ctMaster_checkBox = new QCheckBox(this);
    ctMaster_checkBox->setObjectName(QStringLiteral("ctMaster_checkBox"));
    ctForm->addRow(ctMaster_label, ctMaster_checkBox);
    ctOffsetVsMaster_label = ValueLabel(this, "ctOffsetVsMaster_label");
    ctForm->addRow(FormLabel(this, "ctOffsetVsMasterLabel_label", QStringLiteral("Offset vs master (ns)")),
                   ctOffsetVsMaster_label);
    crossTriggering->addLayout(ctForm);
    form->addRow(FormLabel(this, "crossTriggering_label", QStringLiteral("Cross-triggering")), crossTriggering);

    auto* offsetRow = new QHBoxLayout;
    offsetRow->setObjectName(QStringLiteral("addCustomOffset_horizontalLayout"));
    addCustomOffset_lineEdit = new QLineEdit(QStringLiteral("0"), this);
    addCustomOffset_lineEdit->setObjectName(QStringLiteral("addCustomOffset_lineEdit"));
    addCustomOffset_comboBox = new QComboBox(this);
    addCustomOffset_comboBox->setObjectName(QStringLiteral("addCustomOffset_comboBox"));
    addCustomOffset_comboBox->addItems({QStringLiteral("ns"), QStringLiteral("ps"), QStringLiteral("fs")});
    offsetRow->addWidget(addCustomOffset_lineEdit);
    offsetRow->addWidget(addCustomOffset_comboBox);
    form->addRow(FormLabel(this, "addCustomOffset_label", QStringLiteral("Add custom offset")), offsetRow);
    verticalLayout->addLayout(form);

    treeView = new InputTree(this);
    treeView->setObjectName(QStringLiteral("treeView"));
    verticalLayout->addWidget(treeView);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    nrOfCapturesValue_label = ValueLabel(this, "nrOfCapturesValue_label");
    samplesPerCaptureValue_label = ValueLabel(this, "samplesPerCaptureValue_label");
    totalSamplesValue_label = ValueLabel(this, "totalSamplesValue_label");
    triggerPositionValue_label = ValueLabel(this, "triggerPositionValue_label");
    grid->addWidget(FormLabel(this, "nrOfCaptures_label", QStringLiteral("Number of captures")), 0, 0);
    grid->addWidget(nrOfCapturesValue_label, 0, 1);
    grid->addWidget(FormLabel(this, "samplesPerCapture_label", QStringLiteral("Samples per capture")), 0, 2);
    grid->addWidget(samplesPerCaptureValue_label, 0, 3);
    grid->addWidget(FormLabel(this, "totalSamples_label", QStringLiteral("Total samples")), 1, 0);
    grid->addWidget(totalSamplesValue_label, 1, 1);
    grid->addWidget(FormLabel(this, "triggerPosition_label", QStringLiteral("Trigger position")), 1, 2);
    grid->addWidget(triggerPositionValue_label, 1, 3);
    verticalLayout->addLayout(grid);
}

void InputFileWidget::Send(MgCmd* cmd, bool wait)
{
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &InputFileWidget::Cmd);
    SendMgCmd(&emitter, cmd, wait ? MgCmdWaitMode::Wait : MgCmdWaitMode::NoWait);
}

void InputFileWidget::SetFileId(int id)
{
    if (fileId == -1 && id != -1)
        labelColour = LabelPalette().at(((id % 8) + 8) % 8);
    fileId = id;
    treeView->SetFileId(id);
}

void InputFileWidget::SetLabel(const QString& label)
{
    fileLabel_lineEdit->setText(label);
    treeView->SetPrefix(prefixWithFileLabel_checkBox->isChecked());
    treeView->SetLabel(label);
}

void InputFileWidget::Clear()
{
    QAbstractItemModel* model = treeView->model();
    treeView->setModel(nullptr);
    delete model;
    nrOfCapturesValue_label->setText(QStringLiteral("-"));
    samplesPerCaptureValue_label->setText(QStringLiteral("-"));
    triggerPositionValue_label->setText(QStringLiteral("-"));
    totalSamplesValue_label->setText(QStringLiteral("-"));
    ctCounterFrequency_label->setText(QStringLiteral("0"));
    addCustomOffset_lineEdit->setText(QStringLiteral("0"));
    addCustomOffset_comboBox->setCurrentIndex(0);
    // The output holds this file's signals by place and width: another
    // file would give them other bits.
    Send(new MgCmdRemoveSignals(fileId, nullptr), true);
}

ZarRes InputFileWidget::LoadRawDataInfo()
{
    Clear();
    ZarRes res;
    const QString path = rawDataInfoFile_lineEdit->text();
    if (!path.isEmpty()) {
        res = rawData.Read(path);
        if (!res.HasError())
            treeView->SetFilePath(path);
    }
    if (res.HasError())
        return res;
    auto* model = new InputTreeModel(rawData.signalItems, treeView);
    treeView->setModel(model);
    treeView->setColumnWidth(1, 75);
    treeView->setColumnWidth(2, 75);
    treeView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    treeView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    treeView->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    const RawCaptureInfo& c = rawData.capture;
    samplingClockValue_label->setText(QStringLiteral("%1 MHz").arg(MegahertzText(c.samplingFrequency)));
    triggerLatencyValue_label->setText(QString::number(c.triggerLatency));
    nrOfCapturesValue_label->setText(QString::number(c.nrOfCaptures));
    samplesPerCaptureValue_label->setText(QString::number(c.samplesPerCapture));
    triggerPositionValue_label->setText(QString::number(c.triggerPosition));
    totalSamplesValue_label->setText(QString::number(c.nrOfCaptures * c.samplesPerCapture));
    ctCounterFrequency_label->setText(QStringLiteral("%1 MHz").arg(MegahertzText(c.crossTriggerFrequency)));
    return res;
}

ZarRes InputFileWidget::LoadCrossTriggerCounter()
{
    const QFileInfo info(rawDataInfoFile_lineEdit->text());
    RawTiming timing;
    const ZarRes res = timing.Read(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".rawt"));
    // A file without a timing file has no counter: another file's value
    // must not stay in its place.
    ctCounterValue_label->setText(res.HasError() ? QStringLiteral("-") : QString::number(timing.counter));
    return res;
}

void InputFileWidget::on_rawDataInfoFile_lineEdit_editingFinished()
{
    const QString path = rawDataInfoFile_lineEdit->text();
    // An emptied field (also the one a refused path leaves) changes nothing.
    if (path.isEmpty() || path == rawData.path)
        return;
    bool used = false;
    Send(new MgCmdIsFileUsed(path, &used), true);
    if (used) {
        ZarMsgBox::warning(this, QStringLiteral("A raw data file can only be added once to the project."),
                           QMessageBox::Ok);
        rawDataInfoFile_lineEdit->clear();
        return;
    }
    ZarRes res = LoadRawDataInfo();
    res.AddMessages(LoadCrossTriggerCounter());
    if (selectAllSignals_checkBox->isChecked())
        on_selectAllSignals_checkBox_stateChanged(selectAllSignals_checkBox->checkState());
    Send(new MgCmdRawFileLoaded(path), false);
}

void InputFileWidget::on_loadRawDataFile_pushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Source File"), rawDataInfoFile_lineEdit->text(),
                                                      QStringLiteral("Raw data information file (*.rawi);;Sdf file (*.sdf)"));
    if (path.isEmpty())
        return;
    rawDataInfoFile_lineEdit->setText(path);
    on_rawDataInfoFile_lineEdit_editingFinished();
}

void InputFileWidget::on_fileLabel_lineEdit_editingFinished()
{
    treeView->SetLabel(fileLabel_lineEdit->text());
    Send(new MgCmdSetPrefix(fileId, prefixWithFileLabel_checkBox->isChecked(), fileLabel_lineEdit->text()), false);
}

QColor InputFileWidget::EffectiveColour() const
{
    return labelColor_checkBox->isChecked() ? labelColour : QApplication::palette().color(QPalette::Text);
}

void InputFileWidget::RefreshColourButton()
{
    const int side = qMax(1, fontInfo().pixelSize());
    QPixmap square(side, side);
    square.fill(labelColour);
    labelColor_pushButton->setIcon(QIcon(square));
    labelColor_pushButton->setStyleSheet(QStringLiteral("QPushButton { margin: 1px; padding: 1px; }"));
    ApplyEffectiveColour();
}

void InputFileWidget::ApplyEffectiveColour()
{
    const QColor colour = EffectiveColour();
    QPalette palette = fileLabel_lineEdit->palette();
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(colour, Qt::SolidPattern));
    fileLabel_lineEdit->setPalette(palette);
    treeView->SetColour(colour);
    if (initialised)
        Send(new MgCmdUpateColors(fileId, colour), false);
}

void InputFileWidget::on_labelColor_checkBox_stateChanged(int)
{
    labelColor_pushButton->setEnabled(labelColor_checkBox->isChecked());
    ApplyEffectiveColour();
}

void InputFileWidget::on_labelColor_pushButton_clicked()
{
    const QColor chosen = QColorDialog::getColor(labelColour, this);
    if (chosen.isValid())
        labelColour = chosen;
    RefreshColourButton();
}

void InputFileWidget::on_prefixWithFileLabel_checkBox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    treeView->SetPrefix(on);
    Send(new MgCmdSetPrefix(fileId, on, fileLabel_lineEdit->text()), false);
}

void InputFileWidget::on_selectAllSignals_checkBox_stateChanged(int state)
{
    if (state == Qt::Checked) {
        if (!treeView->model())
            return;
        SignalSelection selection;
        treeView->SelectionOfAll(selection);
        if (selection.Count() > 0)
            Send(new MgCmdAddSignals(&selection), true);
        return;
    }
    Send(new MgCmdRemoveSignals(fileId, nullptr), true);
}

void InputFileWidget::on_ctMaster_checkBox_stateChanged(int state)
{
    Send(new MgCmdCtMasterChanged(this, state), false);
}

bool InputFileWidget::HandleCmd(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdGetFileInfo::Type: {
        auto* c = static_cast<MgCmdGetFileInfo*>(cmd);
        if (c->sourceId != fileId)
            return false;
        c->info->known = true;
        c->info->rawInfoPath = rawDataInfoFile_lineEdit->text();
        c->info->label = fileLabel_lineEdit->text();
        c->info->prefix = prefixWithFileLabel_checkBox->isChecked();
        c->info->labelColour = labelColour;
        c->info->useColour = labelColor_checkBox->isChecked();
        break;
    }
    case MgCmdGetInputSignals::Type: {
        auto* c = static_cast<MgCmdGetInputSignals*>(cmd);
        if (QAbstractItemModel* model = treeView->model()) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (const RawSignalItem* item = InputTreeModel::ItemOf(model->index(row, 0)))
                    c->inputSignals->append({fileId, item->name, qint32(item->width), qint32(item->offset)});
            }
        }
        break;
    }
    default:
        return false;
    }
    cmd->handled = true;
    return true;
}

ZarRes InputFileWidget::ReadRawFile(const MgInputConfig& input, QString* title)
{
    ZarRes res;
    SetFileId(int(input.id));
    if (title)
        *title = input.title;
    if (!input.rawInfoPath.isEmpty()) {
        rawDataInfoFile_lineEdit->setText(input.rawInfoPath);
        res = LoadRawDataInfo();
        // A capture without its timing file still fuses sample by sample;
        // only an alignment needs the counter, and it reports the file.
        const ZarRes timing = LoadCrossTriggerCounter();
        for (int i = 0; i < timing.Count(); ++i)
            res.AddEntry(timing.Entry(i).code, timing.Entry(i).text, ZarRes::SevWarning);
    }
    if (res.HasError())
        return res;
    fileLabel_lineEdit->setText(input.label);
    treeView->SetLabel(input.label);
    if (input.colour.isValid()) {
        labelColour = input.colour;
        RefreshColourButton();
    }
    labelColor_checkBox->setChecked(input.useColour);
    prefixWithFileLabel_checkBox->setChecked(input.prefixSignals);
    treeView->SetPrefix(input.prefixSignals);
    selectAllSignals_checkBox->setChecked(input.selectAllSignals);
    SetMaster(input.master);
    addCustomOffset_lineEdit->setText(input.offsetValue);
    const int unit = addCustomOffset_comboBox->findText(input.offsetUnit);
    if (unit >= 0)
        addCustomOffset_comboBox->setCurrentIndex(unit);
    return res;
}

MgInputConfig InputFileWidget::WriteRawFile(const QString& title) const
{
    MgInputConfig input;
    input.id = quint32(fileId);
    input.title = title;
    input.rawInfoPath = rawDataInfoFile_lineEdit->text();
    input.label = fileLabel_lineEdit->text();
    input.colour = labelColour;
    input.useColour = labelColor_checkBox->isChecked();
    input.prefixSignals = prefixWithFileLabel_checkBox->isChecked();
    input.selectAllSignals = selectAllSignals_checkBox->isChecked();
    input.master = ctMaster_checkBox->isChecked();
    input.offsetValue = addCustomOffset_lineEdit->text();
    input.offsetUnit = addCustomOffset_comboBox->currentText();
    return input;
}

QString InputFileWidget::FilePathInUse() const
{
    return treeView->FilePath();
}

quint64 InputFileWidget::TotalSamples() const
{
    const QString text = totalSamplesValue_label->text();
    bool ok = false;
    const quint64 exact = text.toULongLong(&ok);
    return ok ? exact : quint64(qMax(0.0, text.toDouble()));
}

quint32 InputFileWidget::CounterValue() const
{
    return ctCounterValue_label->text().toUInt();
}

quint64 InputFileWidget::CounterFrequency() const
{
    QString text = ctCounterFrequency_label->text();
    text.remove(QStringLiteral(" MHz"));
    return HertzOfMegahertz(text);
}

bool InputFileWidget::IsMaster() const
{
    return ctMaster_checkBox->isChecked();
}

qint64 InputFileWidget::OffsetVsMaster() const
{
    return ctOffsetVsMaster_label->text().toLongLong();
}

qint64 InputFileWidget::CustomOffset() const
{
    return addCustomOffset_lineEdit->text().toLongLong();
}

QString InputFileWidget::OffsetUnit() const
{
    return addCustomOffset_comboBox->currentText();
}

void InputFileWidget::SetCounterValue(quint64 value)
{
    ctCounterValue_label->setText(QString::number(value));
}

void InputFileWidget::SetMaster(bool on)
{
    const QSignalBlocker block(ctMaster_checkBox);
    ctMaster_checkBox->setChecked(on);
}

void InputFileWidget::SetOffsetVsMaster(const QString& text)
{
    ctOffsetVsMaster_label->setText(DashOr(text));
}

void InputFileWidget::SetMasterEnabled(bool on)
{
    ctMaster_label->setEnabled(on);
    ctMaster_checkBox->setEnabled(on);
}
