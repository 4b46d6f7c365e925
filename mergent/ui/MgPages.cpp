#include "MgPages.h"

#include "mergent/MgCmd.h"
#include "mergent/MgProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

MgInputConfig* InputOf(MgProject* project, quint32 id)
{
    for (MgInputConfig& input : project->config.inputs) {
        if (input.id == id)
            return &input;
    }
    return nullptr;
}

const QStringList TimeUnits = {QStringLiteral("ns"), QStringLiteral("ps"), QStringLiteral("fs")};

// 125000000 gives "125 MHz", 156250000 "156.25 MHz".
QString MegahertzText(quint64 hertz)
{
    return QStringLiteral("%1 MHz").arg(QString::number(double(hertz) / 1e6, 'g', 12));
}

}  // namespace

// ---------------------------------------------------------------------------

MgInputFilesPage::MgInputFilesPage(MgProject* project, QWidget* parent) : QWidget(parent), project(project)
{
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setTabsClosable(true);
    auto* add = new QPushButton(tr("Add File"), this);
    add->setObjectName(QStringLiteral("addFile"));
    tabs->setCornerWidget(add);
    layout->addWidget(tabs);
    connect(add, &QPushButton::clicked, this, [this] { AddFile(QString()); });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        const quint32 id = tabs->widget(index)->property("sourceId").toUInt();
        this->project->RemoveInput(id);
        Refresh();
        RecomputeCrossTriggerOffsets();
        Q_EMIT Changed();
    });
}

void MgInputFilesPage::Refresh()
{
    refreshing = true;
    const int current = tabs->currentIndex();
    while (tabs->count() > 0) {
        QWidget* w = tabs->widget(0);
        tabs->removeTab(0);
        delete w;
    }
    for (const MgInputConfig& input : project->config.inputs)
        tabs->addTab(MakeTab(input.id), input.title);
    tabs->setCurrentIndex(qBound(0, current, tabs->count() - 1));
    ShowCrossTriggering();
    refreshing = false;
}

void MgInputFilesPage::AddFile(const QString& rawInfoPath)
{
    quint32 id = 0;
    const ZarRes res = project->AddInput(rawInfoPath, &id);
    if (res.HasError())
        Q_EMIT Message(ZarRes(res).MessagesText(true));
    Refresh();
    tabs->setCurrentIndex(tabs->count() - 1);
    Q_EMIT Changed();
}

QWidget* MgInputFilesPage::MakeTab(quint32 id)
{
    MgInputConfig* input = InputOf(project, id);
    auto* tab = new QWidget;
    tab->setProperty("sourceId", id);
    auto* form = new QFormLayout(tab);

    auto* pathRow = new QHBoxLayout;
    auto* pathEdit = new QLineEdit(input->rawInfoPath, tab);
    pathEdit->setObjectName(QStringLiteral("rawInfoPath"));
    auto* browse = new QPushButton(tr("Browse..."), tab);
    pathRow->addWidget(pathEdit);
    pathRow->addWidget(browse);
    form->addRow(tr("Raw data info file:"), pathRow);

    auto* label = new QLineEdit(input->label, tab);
    form->addRow(tr("File label:"), label);
    auto* useColour = new QCheckBox(tr("Label color"), tab);
    useColour->setChecked(input->useColour);
    auto* prefix = new QCheckBox(tr("Prefix signals with file label"), tab);
    prefix->setChecked(input->prefixSignals);
    auto* selectAll = new QCheckBox(tr("Select all signals"), tab);
    selectAll->setChecked(input->selectAllSignals);
    form->addRow(useColour);
    form->addRow(prefix);
    form->addRow(selectAll);

    // Cross-triggering: the counter of the capture, the master and the
    // offset versus the master (ShowCrossTriggering fills them).
    auto* counter = new QLabel(tab);
    counter->setObjectName(QStringLiteral("ctCounterValue_label"));
    auto* frequency = new QLabel(tab);
    frequency->setObjectName(QStringLiteral("ctCounterFrequency_label"));
    auto* masterLabel = new QLabel(tr("Cross-trigger master:"), tab);
    masterLabel->setObjectName(QStringLiteral("ctMaster_label"));
    auto* master = new QCheckBox(tab);
    master->setObjectName(QStringLiteral("ctMaster_checkBox"));
    auto* offsetVsMaster = new QLabel(tab);
    offsetVsMaster->setObjectName(QStringLiteral("ctOffsetVsMaster_label"));
    form->addRow(tr("Cross-trigger counter:"), counter);
    form->addRow(tr("Counter frequency:"), frequency);
    form->addRow(masterLabel, master);
    form->addRow(tr("Offset vs master (ns):"), offsetVsMaster);

    auto* offsetRow = new QHBoxLayout;
    auto* offset = new QLineEdit(input->offsetValue, tab);
    auto* unit = new QComboBox(tab);
    unit->addItems(TimeUnits);
    unit->setCurrentText(input->offsetUnit);
    offsetRow->addWidget(offset);
    offsetRow->addWidget(unit);
    form->addRow(tr("Add custom offset:"), offsetRow);

    auto* tree = new QTreeWidget(tab);
    tree->setObjectName(QStringLiteral("signalTree"));
    tree->setHeaderLabels({tr("Signal"), tr("Width"), tr("Offset")});
    FillSignals(tree, id);
    form->addRow(tree);

    // Each edit goes straight into the configuration.
    auto edit = [this, id](auto change) {
        if (refreshing)
            return;
        if (MgInputConfig* in = InputOf(project, id)) {
            change(*in);
            Q_EMIT Changed();
        }
    };
    connect(pathEdit, &QLineEdit::editingFinished, this,
            [this, id, pathEdit, tree, selectAll] { PathEntered(id, pathEdit, tree, selectAll); });
    connect(browse, &QPushButton::clicked, this, [this, id, pathEdit] { Browse(id, pathEdit); });
    connect(label, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](MgInputConfig& in) { in.label = t; }); });
    connect(useColour, &QCheckBox::toggled, this, [edit](bool on) { edit([&](MgInputConfig& in) { in.useColour = on; }); });
    connect(prefix, &QCheckBox::toggled, this, [edit](bool on) { edit([&](MgInputConfig& in) { in.prefixSignals = on; }); });
    // The page makes the box the only master (or none) and recomputes.
    connect(master, &QCheckBox::stateChanged, this, [this, tab](int state) {
        if (!refreshing)
            Send(new MgCmdCtMasterChanged(tab, state), MgCmdWaitMode::NoWait);
    });
    connect(offset, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](MgInputConfig& in) { in.offsetValue = t; }); });
    connect(unit, &QComboBox::currentTextChanged, this,
            [edit](const QString& t) { edit([&](MgInputConfig& in) { in.offsetUnit = t; }); });
    connect(selectAll, &QCheckBox::toggled, this, [this, id, tree](bool on) {
        if (refreshing)
            return;
        if (MgInputConfig* in = InputOf(project, id))
            in->selectAllSignals = on;
        if (on)
            project->SelectAllSignals(id);
        FillSignals(tree, id);
        Q_EMIT Changed();
    });
    connect(tree, &QTreeWidget::itemChanged, this, [this, id](QTreeWidgetItem* item) { SignalToggled(id, item); });
    return tab;
}

void MgInputFilesPage::PathEntered(quint32 id, QLineEdit* pathEdit, QTreeWidget* tree, QCheckBox* selectAll)
{
    MgInputConfig* in = InputOf(project, id);
    if (refreshing || !in || in->rawInfoPath == pathEdit->text())
        return;
    const QString path = pathEdit->text();
    bool used = false;
    Send(new MgCmdIsFileUsed(path, &used), MgCmdWaitMode::Wait);
    if (used) {
        Note(tr("A raw data file can only be added once to the project."), true);
        pathEdit->clear();
        return;
    }
    in = InputOf(project, id);
    if (!in)
        return;
    in->rawInfoPath = path;
    const ZarRes res = project->LoadInput(id);
    if (res.HasError())
        Q_EMIT Message(ZarRes(res).MessagesText(true));
    if (selectAll->isChecked())
        project->SelectAllSignals(id);
    FillSignals(tree, id);
    Send(new MgCmdRawFileLoaded(path), MgCmdWaitMode::NoWait);
    Q_EMIT Changed();
}

void MgInputFilesPage::Send(MgCmd* cmd, int waitMode)
{
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &MgInputFilesPage::Cmd);
    SendMgCmd(&emitter, cmd, waitMode);
}

void MgInputFilesPage::Note(const QString& text, bool warning)
{
    Q_EMIT Message(text);
    if (!messageBoxes)
        return;
    if (warning)
        QMessageBox::warning(this, tr("Mergent"), text);
    else
        QMessageBox::information(this, tr("Mergent"), text);
}

QWidget* MgInputFilesPage::TabOf(quint32 id) const
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->property("sourceId").toUInt() == id)
            return tabs->widget(i);
    }
    return nullptr;
}

QString MgInputFilesPage::TitleOf(quint32 id) const
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->property("sourceId").toUInt() == id)
            return tabs->tabText(i);
    }
    return QString();
}

bool MgInputFilesPage::HandleCmd(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdIsFileUsed::Type: {
        // A path counts as used once it loaded in a tab, the asking one too.
        auto* c = static_cast<MgCmdIsFileUsed*>(cmd);
        for (const MgInputConfig& input : project->config.inputs) {
            if (project->Info(input.id) && input.rawInfoPath == c->path)
                *c->used = true;
        }
        break;
    }
    case MgCmdCtMasterChanged::Type: {
        auto* c = static_cast<MgCmdCtMasterChanged*>(cmd);
        const quint32 id = c->widget ? c->widget->property("sourceId").toUInt() : 0;
        const bool on = c->checkState == Qt::Checked;
        for (const MgInputConfig& input : project->config.inputs) {
            if (on && input.id != id && input.master)
                Note(tr("Disabled cross-trigger master in tab '%1'.").arg(TitleOf(input.id)), false);
        }
        project->SetMaster(id, on);
        RecomputeCrossTriggerOffsets();
        Q_EMIT Changed();
        break;
    }
    case MgCmdRawFileLoaded::Type:
        RecomputeCrossTriggerOffsets();
        break;
    case MgCmdCrossTriggering::Type:
        // Only the master boxes follow; the offsets are recomputed with the
        // next change of a file or a master.
        ShowCrossTriggering();
        break;
    case MgCmdGetFileInfo::Type: {
        auto* c = static_cast<MgCmdGetFileInfo*>(cmd);
        if (const MgInputConfig* input = project->config.Input(quint32(c->sourceId))) {
            c->info->rawInfoPath = input->rawInfoPath;
            c->info->label = input->label;
            c->info->prefix = input->prefixSignals;
            c->info->labelColour = input->colour;
            c->info->useColour = input->useColour;
        }
        break;
    }
    case MgCmdGetInputSignals::Type: {
        auto* c = static_cast<MgCmdGetInputSignals*>(cmd);
        for (const MgInputConfig& input : project->config.inputs) {
            if (const Mergent::RawDataInfo* info = project->Info(input.id)) {
                for (const RawSignalItem* item : info->signalItems)
                    c->inputSignals->append({qint32(input.id), item->name, qint32(item->width), qint32(item->offset)});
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

ZarRes MgInputFilesPage::RecomputeCrossTriggerOffsets()
{
    const ZarRes res = project->RecomputeCrossTriggerOffsets();
    ShowCrossTriggering();
    return res;
}

void MgInputFilesPage::ShowCrossTriggering()
{
    const bool wasRefreshing = refreshing;
    refreshing = true;
    for (const MgInputConfig& input : project->config.inputs) {
        QWidget* tab = TabOf(input.id);
        if (!tab)
            continue;
        const bool loaded = project->Info(input.id) != nullptr;
        tab->findChild<QLabel*>(QStringLiteral("ctCounterValue_label"))
            ->setText(loaded ? QString::number(project->Counter(input.id)) : QStringLiteral("-"));
        const Mergent::RawDataInfo* info = project->Info(input.id);
        tab->findChild<QLabel*>(QStringLiteral("ctCounterFrequency_label"))
            ->setText(info ? MegahertzText(info->capture.crossTriggerFrequency) : QStringLiteral("-"));
        const qint64 offset = project->OffsetVsMaster(input.id);
        tab->findChild<QLabel*>(QStringLiteral("ctOffsetVsMaster_label"))
            ->setText(input.master || offset < 0 ? QStringLiteral("-") : QString::number(offset));
        auto* box = tab->findChild<QCheckBox*>(QStringLiteral("ctMaster_checkBox"));
        box->setChecked(input.master);
        box->setEnabled(!project->AutomaticMaster());
        tab->findChild<QLabel*>(QStringLiteral("ctMaster_label"))->setEnabled(!project->AutomaticMaster());
    }
    refreshing = wasRefreshing;
}

void MgInputFilesPage::FillSignals(QTreeWidget* tree, quint32 id)
{
    const bool was = refreshing;
    refreshing = true;
    tree->clear();
    if (const Mergent::RawDataInfo* info = project->Info(id)) {
        for (const RawSignalItem* s : info->signalItems) {
            auto* item = new QTreeWidgetItem(tree, {s->name, QString::number(s->width), QString::number(s->offset)});
            MgOutputSignalConfig out{s->name, qint32(s->width), qint32(s->offset), qint32(id)};
            item->setCheckState(0, project->config.output.signalList.contains(out) ? Qt::Checked : Qt::Unchecked);
        }
    }
    refreshing = was;
}

void MgInputFilesPage::SignalToggled(quint32 id, QTreeWidgetItem* item)
{
    if (refreshing)
        return;
    MgOutputSignalConfig out{item->text(0), item->text(1).toInt(), item->text(2).toInt(), qint32(id)};
    QList<MgOutputSignalConfig>& list = project->config.output.signalList;
    if (item->checkState(0) == Qt::Checked && !list.contains(out))
        list.append(out);
    else if (item->checkState(0) != Qt::Checked)
        list.removeAll(out);
    Q_EMIT Changed();
}

void MgInputFilesPage::Browse(quint32 id, QLineEdit* pathEdit)
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open raw data info file"), pathEdit->text(),
                                                      tr("Raw data info files (*.rawi)"));
    if (path.isEmpty())
        return;
    pathEdit->setText(path);
    Q_EMIT pathEdit->editingFinished();
    Q_UNUSED(id);
}

// ---------------------------------------------------------------------------

MgOutputPage::MgOutputPage(MgProject* project, QWidget* parent) : QWidget(parent), project(project)
{
    auto* form = new QFormLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("outputFile"));
    auto* browse = new QPushButton(tr("Browse..."), this);
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(browse);
    form->addRow(tr("Output file:"), fileRow);
    format = new QComboBox(this);
    format->addItems({tr("Signal database file (*.sdf)"), tr("Raw file pair (*.rawi, *.rawd)")});
    form->addRow(tr("Format:"), format);
    range = new QComboBox(this);
    range->addItems({tr("All Samples"), tr("Range")});
    first = new QLineEdit(this);
    last = new QLineEdit(this);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(range);
    rangeRow->addWidget(first);
    rangeRow->addWidget(new QLabel(QStringLiteral("-"), this));
    rangeRow->addWidget(last);
    form->addRow(tr("Samples:"), rangeRow);
    shortSourcePath = new QCheckBox(tr("Short source path"), this);
    alignOnClocks = new QCheckBox(tr("Align on clocks"), this);
    resolution = new QComboBox(this);
    resolution->addItems(TimeUnits);
    useCrossTriggering = new QCheckBox(tr("Use cross-triggering"), this);
    useCrossTriggering->setObjectName(QStringLiteral("useCrossTriggering"));
    form->addRow(shortSourcePath);
    form->addRow(alignOnClocks);
    form->addRow(tr("Resolution:"), resolution);
    form->addRow(useCrossTriggering);
    signalList = new QListWidget(this);
    form->addRow(tr("Output signals:"), signalList);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Output file"), fileEdit->text(),
                                                          tr("Signal database files (*.sdf);;Raw files (*.rawi)"));
        if (!path.isEmpty()) {
            fileEdit->setText(path);
            Store();
        }
    });
    connect(fileEdit, &QLineEdit::editingFinished, this, &MgOutputPage::Store);
    connect(first, &QLineEdit::editingFinished, this, &MgOutputPage::Store);
    connect(last, &QLineEdit::editingFinished, this, &MgOutputPage::Store);
    for (QComboBox* box : {format, range, resolution})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MgOutputPage::Store);
    for (QCheckBox* box : {shortSourcePath, alignOnClocks, useCrossTriggering})
        connect(box, &QCheckBox::toggled, this, &MgOutputPage::Store);
    // The input page lets the user choose the master only while
    // cross-triggering is not used.
    connect(useCrossTriggering, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing)
            Q_EMIT Cmd(new MgCmdCrossTriggering(on, !on));
    });
    // Aligning on clocks writes a signal database file only.
    connect(alignOnClocks, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            format->setCurrentIndex(MgOutputFileConfig::SdfFile);
    });
}

void MgOutputPage::Refresh()
{
    refreshing = true;
    const MgOutputFileConfig& out = project->config.output;
    fileEdit->setText(out.fileName);
    format->setCurrentIndex(out.format == MgOutputFileConfig::RawFilePair ? 1 : 0);
    range->setCurrentIndex(out.useRange ? 1 : 0);
    first->setText(out.firstSample);
    last->setText(out.lastSample);
    shortSourcePath->setChecked(out.shortSourcePath);
    alignOnClocks->setChecked(out.alignOnClocks);
    resolution->setCurrentText(out.alignResolution);
    useCrossTriggering->setChecked(out.useCrossTriggering);
    signalList->clear();
    for (const MgOutputSignalConfig& s : out.signalList) {
        const MgInputConfig* input = project->config.Input(quint32(s.source));
        signalList->addItem(input && input->prefixSignals ? input->label + QLatin1Char('/') + s.name : s.name);
    }
    first->setEnabled(out.useRange);
    last->setEnabled(out.useRange);
    refreshing = false;
}

void MgOutputPage::Store()
{
    if (refreshing)
        return;
    MgOutputFileConfig& out = project->config.output;
    out.fileName = fileEdit->text().isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(fileEdit->text()));
    out.format = format->currentIndex() == 1 ? MgOutputFileConfig::RawFilePair : MgOutputFileConfig::SdfFile;
    out.useRange = range->currentIndex() == 1;
    out.firstSample = first->text();
    out.lastSample = last->text();
    out.shortSourcePath = shortSourcePath->isChecked();
    out.alignOnClocks = alignOnClocks->isChecked();
    out.alignResolution = resolution->currentText();
    out.useCrossTriggering = useCrossTriggering->isChecked();
    first->setEnabled(out.useRange);
    last->setEnabled(out.useRange);
    Q_EMIT Changed();
}

// ---------------------------------------------------------------------------

MgGenerationPage::MgGenerationPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    log = new QPlainTextEdit(this);
    log->setReadOnly(true);
    log->setObjectName(QStringLiteral("generationLog"));
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    auto* buttons = new QHBoxLayout;
    generate = new QPushButton(tr("Generate"), this);
    abort = new QPushButton(tr("Abort"), this);
    abort->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(generate);
    buttons->addWidget(abort);
    layout->addWidget(log);
    layout->addWidget(progress);
    layout->addLayout(buttons);
    connect(generate, &QPushButton::clicked, this, &MgGenerationPage::GenerateRequested);
    connect(abort, &QPushButton::clicked, this, &MgGenerationPage::AbortRequested);
}

void MgGenerationPage::AppendLog(const QString& text)
{
    QString line = text;
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    log->appendPlainText(line);
}

void MgGenerationPage::ClearLog()
{
    log->clear();
    progress->setValue(0);
}

void MgGenerationPage::SetRunning(bool running)
{
    generate->setEnabled(!running);
    abort->setEnabled(running);
}

void MgGenerationPage::SetProgress(int percent)
{
    progress->setValue(percent);
}
