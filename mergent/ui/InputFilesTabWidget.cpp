#include "InputFilesTabWidget.h"

#include "InputFileWidget.h"
#include "OutputTree.h"
#include "common/ZarMsgBox.h"
#include "mergent/CrossTriggerOffsets.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTabBar>

#include <limits>

void CheckSelectedSignals::Check(MgCmd* cmd)
{
    auto* c = static_cast<MgCmdCheckOutputSignals*>(cmd);
    if (!c->items)
        return;
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &CheckSelectedSignals::Cmd);
    QSet<qint32> ids;
    for (const OutputSignalItem* item : qAsConst(*c->items))
        ids.insert(item->sourceId);
    QMap<qint32, InputFileInfo> files;
    for (qint32 id : qAsConst(ids)) {
        InputFileInfo info;
        SendMgCmd(&emitter, new MgCmdGetFileInfo(id, &info), MgCmdWaitMode::Wait);
        if (info.known)
            files.insert(id, info);
    }
    ZarRes entries;
    const QColor text = QApplication::palette().color(QPalette::Text);
    for (OutputSignalItem* item : qAsConst(*c->items)) {
        auto file = files.constFind(item->sourceId);
        if (file == files.cend()) {
            entries.AddEntry(MgCode::InputFileMissing,
                             QStringLiteral("Configuration file corrupted.\nInput file not found for signal '%1'.")
                                 .arg(item->name),
                             ZarRes::SevError);
            continue;
        }
        if (c->updateMask & 1)
            item->sourceFile = file->rawInfoPath;
        if (c->updateMask & 2)
            item->prefix = file->label;
        if (c->updateMask & 4)
            item->prefixOn = file->prefix;
        if (c->updateMask & 8)
            item->colour = file->labelColour;
        if ((c->updateMask & 16) && !file->useColour)
            item->colour = text;
    }
    if (entries.HasError())
        c->result->AddMessages(entries);
    QList<InputSignalInfo> inputs;
    SendMgCmd(&emitter, new MgCmdGetInputSignals(&inputs), MgCmdWaitMode::Wait);
    for (OutputSignalItem* item : qAsConst(*c->items)) {
        const InputSignalInfo wanted{item->sourceId, item->name, item->width, item->offset};
        const int at = inputs.indexOf(wanted);
        item->found = at >= 0;
        if (at >= 0)
            inputs.removeAt(at);
    }
}

// ---------------------------------------------------------------------------

InputFilesTabWidget::InputFilesTabWidget(QWidget* parent) : QTabWidget(parent)
{
    addTab(new QWidget, QString());
    setTabEnabled(0, false);
    tabBar()->setTabButton(0, QTabBar::RightSide, MakeTabButton(QStringLiteral(":/resources/images/Add.png")));
    AddFile(QString(), false);
    if (QPushButton* first = TabButton(0))
        first->setEnabled(false);
}

QPushButton* InputFilesTabWidget::MakeTabButton(const QString& image)
{
    auto* button = new QPushButton;
    const int side = qMax(1, QFontInfo(tabBar()->font()).pixelSize());
    button->setIcon(QIcon(QPixmap(image).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; margin: 0px; padding: 0px; }"
                                         "QPushButton::hover { background-color: rgba(255, 83, 31, 20%); }"));
    connect(button, &QPushButton::clicked, this, &InputFilesTabWidget::TabButttonclicked);
    return button;
}

InputFileWidget* InputFilesTabWidget::FileTab(int index) const
{
    return index >= 0 && index < count() - 1 ? qobject_cast<InputFileWidget*>(widget(index)) : nullptr;
}

QPushButton* InputFilesTabWidget::TabButton(int index) const
{
    return qobject_cast<QPushButton*>(tabBar()->tabButton(index, QTabBar::RightSide));
}

QString InputFilesTabWidget::ShownTitle(const QString& title)
{
    if (title.size() <= MaxShownTitle)
        return title;
    int cut = MaxShownTitle - 1;
    if (title.at(cut - 1).isHighSurrogate())
        --cut;
    return title.left(cut) + QChar(0x2026);
}

void InputFilesTabWidget::SetFileTitle(int index, const QString& title)
{
    // The tab bar lays its texts out again and again as tabs come and go:
    // a title of megabytes would be measured each time. It shows the start
    // of the title; the configuration keeps it whole.
    tabBar()->setTabData(index, title);
    setTabText(index, ShownTitle(title));
}

QString InputFilesTabWidget::FileTitle(int index) const
{
    const QVariant title = tabBar()->tabData(index);
    return title.isValid() ? title.toString() : tabText(index);
}

InputFileWidget* InputFilesTabWidget::AddFile(const QString& title, bool removable)
{
    const QString text = title.isEmpty() ? QStringLiteral("File %1").arg(tabCounter) : title;
    ++tabCounter;
    auto* tab = new InputFileWidget(tabCounter);
    connect(tab, &InputFileWidget::Cmd, this, &InputFilesTabWidget::Cmd);
    const int index = addTab(tab, ShownTitle(text));
    tabBar()->setTabData(index, text);
    tab->SetLabel(QString(text).replace(QLatin1Char(' '), QLatin1Char('_')));
    QPushButton* remove = MakeTabButton(QStringLiteral(":/resources/images/Remove.png"));
    remove->setEnabled(removable);
    tabBar()->setTabButton(index, QTabBar::RightSide, remove);
    if (QPushButton* first = TabButton(0))
        first->setEnabled(true);
    tabBar()->moveTab(index, count() - 2);
    setCurrentIndex(count() - 2);
    return tab;
}

void InputFilesTabWidget::AddFileTab(const QString& title, InputFileWidget* tab)
{
    connect(tab, &InputFileWidget::Cmd, this, &InputFilesTabWidget::Cmd);
    const int index = addTab(tab, title);
    QPushButton* remove = MakeTabButton(QStringLiteral(":/resources/images/Remove.png"));
    remove->setEnabled(false);
    tabBar()->setTabButton(index, QTabBar::RightSide, remove);
    tabBar()->moveTab(index, count() - 2);
    setCurrentIndex(count() - 2);
}

void InputFilesTabWidget::TabButttonclicked(bool)
{
    for (int i = 0; i < count(); ++i) {
        if (TabButton(i) != sender())
            continue;
        if (i == count() - 1)
            AddFile(QString(), true);
        else
            RemoveTab(i, false);
        return;
    }
}

void InputFilesTabWidget::SendRemoveSignals(int fileId)
{
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &InputFilesTabWidget::Cmd);
    SendMgCmd(&emitter, new MgCmdRemoveSignals(fileId, nullptr), MgCmdWaitMode::Wait);
}

void InputFilesTabWidget::RemoveTab(int index, bool force)
{
    InputFileWidget* tab = FileTab(index);
    if (!tab || (FileTabCount() <= 1 && !force))
        return;
    if (!force) {
        const QString question = QStringLiteral("Press 'Yes' to remove tab '%1', press 'No' otherwse.\n").arg(tabText(index)) +
                                 QStringLiteral("Note that the selected signals will also be removed.");
        if (ZarMsgBox::question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    tab->Clear();
    removeTab(index);
    SendRemoveSignals(tab->FileId());
    delete tab;
    if (index > 0)
        setCurrentIndex(index - 1);
    if (!force)
        RecomputeCrossTriggerOffsets();
    if (FileTabCount() == 1) {
        if (QPushButton* last = TabButton(0))
            last->setEnabled(false);
    }
}

void InputFilesTabWidget::Reset()
{
    while (FileTabCount() > 0)
        RemoveTab(0, true);
    tabCounter = 1;
    AddFile(QString(), false);
    if (QPushButton* first = TabButton(0))
        first->setEnabled(false);
}

void InputFilesTabWidget::UpdateRemoveButtons()
{
    for (int i = 0; i < FileTabCount(); ++i) {
        if (QPushButton* remove = TabButton(i))
            remove->setEnabled(FileTabCount() > 1);
    }
}

bool InputFilesTabWidget::HandleCmd(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdGetFileInfo::Type:
        for (int i = 0; i < FileTabCount() && !cmd->handled; ++i)
            FileTab(i)->HandleCmd(cmd);
        break;
    case MgCmdCheckOutputSignals::Type: {
        CheckSelectedSignals check;
        connect(&check, &CheckSelectedSignals::Cmd, this, &InputFilesTabWidget::Cmd);
        check.Check(cmd);
        break;
    }
    case MgCmdCheckRange::Type:
        AnswerCheckRange(cmd);
        break;
    case MgCmdGetAllSamplesRange::Type:
        AnswerAllSamplesRange(cmd);
        break;
    case MgCmdGetCaptureSettings::Type: {
        auto* c = static_cast<MgCmdGetCaptureSettings*>(cmd);
        // Tabs without a file have no capture to compare.
        for (int i = 0; i < FileTabCount(); ++i) {
            const InputFileWidget* tab = FileTab(i);
            if (tab->FilePathInUse().isEmpty())
                continue;
            const RawCaptureInfo& capture = tab->RawData().capture;
            FusionCaptureSettings s;
            s.fileId = tab->FileId();
            s.nrOfCaptures = capture.nrOfCaptures;
            s.samplesPerCapture = capture.samplesPerCapture;
            s.triggerPosition = capture.triggerPosition;
            s.samplingFrequency = capture.samplingFrequency;
            c->settings->append(s);
        }
        break;
    }
    case MgCmdGetOffsets::Type: {
        auto* c = static_cast<MgCmdGetOffsets*>(cmd);
        for (int i = 0; i < FileTabCount(); ++i) {
            const InputFileWidget* tab = FileTab(i);
            AlignmentEntry entry;
            entry.customOffset = tab->CustomOffset();
            entry.customOffsetUnit = tab->OffsetUnit();
            entry.master = tab->IsMaster();
            entry.masterOffsetNs = tab->OffsetVsMaster();
            c->offsets->insert(tab->FilePathInUse(), entry);
        }
        break;
    }
    case MgCmdGetInputSignals::Type:
        for (int i = 0; i < FileTabCount(); ++i)
            FileTab(i)->HandleCmd(cmd);
        break;
    case MgCmdIsFileUsed::Type: {
        auto* c = static_cast<MgCmdIsFileUsed*>(cmd);
        for (int i = 0; i < FileTabCount(); ++i) {
            if (FileTab(i)->FilePathInUse() == c->path)
                *c->used = true;
        }
        break;
    }
    case MgCmdCtMasterChanged::Type:
        OnCtMasterChanged(static_cast<MgCmdCtMasterChanged*>(cmd));
        break;
    case MgCmdRawFileLoaded::Type:
        RecomputeCrossTriggerOffsets();
        break;
    case MgCmdCrossTriggering::Type:
        OnCrossTriggering(static_cast<MgCmdCrossTriggering*>(cmd));
        break;
    default:
        for (int i = 0; i < FileTabCount() && !cmd->handled; ++i)
            FileTab(i)->HandleCmd(cmd);
        return cmd->handled;
    }
    cmd->handled = true;
    return true;
}

void InputFilesTabWidget::AnswerCheckRange(MgCmd* cmd)
{
    auto* c = static_cast<MgCmdCheckRange*>(cmd);
    for (int i = 0; i < FileTabCount(); ++i) {
        const InputFileWidget* tab = FileTab(i);
        const quint64 total = tab->TotalSamples();
        // A file without samples holds none of the range.
        if (!c->sourceIds.contains(tab->FileId()) || (total != 0 && c->last < total))
            continue;
        c->result->AddEntry(MgCode::OutOfRange,
                            QStringLiteral("Sample %1 is out of range for file '%2'.").arg(c->last).arg(tab->FilePathInUse()),
                            ZarRes::SevError);
        return;
    }
}

void InputFilesTabWidget::AnswerAllSamplesRange(MgCmd* cmd)
{
    auto* c = static_cast<MgCmdGetAllSamplesRange*>(cmd);
    quint64 smallest = std::numeric_limits<quint64>::max();
    bool listed = false;
    for (int i = 0; i < FileTabCount(); ++i) {
        if (c->sourceIds.contains(FileTab(i)->FileId())) {
            smallest = qMin(smallest, FileTab(i)->TotalSamples());
            listed = true;
        }
    }
    // Without a listed file that holds samples there is no range to fuse
    // (a file may hold 2^64 - 1 of them).
    if (smallest == 0 || !listed) {
        c->range->clear();
        return;
    }
    *c->range = QStringLiteral("0-%1").arg(smallest - 1);
    QString notes;
    for (int i = 0; i < FileTabCount(); ++i) {
        const InputFileWidget* tab = FileTab(i);
        if (c->sourceIds.contains(tab->FileId()) && tab->TotalSamples() > smallest)
            notes += QStringLiteral("Limited file '%1' to %2 samples.\n").arg(tab->FilePathInUse()).arg(smallest);
    }
    notes.chop(1);
    *c->message += notes;
}

ZarRes InputFilesTabWidget::ReadInputFiles(const QList<MgInputConfig>& inputs)
{
    while (FileTabCount() > 0)
        RemoveTab(0, true);
    ZarRes res;
    int largest = 1;
    for (const MgInputConfig& input : inputs) {
        auto* tab = new InputFileWidget(-1);
        AddFileTab(QString(), tab);
        QString title;
        const ZarRes read = tab->ReadRawFile(input, &title);
        res.AddMessages(read);
        if (!read.HasError()) {
            SetFileTitle(indexOf(tab), title);
            largest = qMax(largest, tab->FileId());
        }
        if (res.HasError())
            break;
    }
    tabCounter = largest;
    if (res.HasError()) {
        Reset();
        return res;
    }
    res.AddMessages(RecomputeCrossTriggerOffsets());
    UpdateRemoveButtons();
    setCurrentIndex(0);
    return res;
}

QList<MgInputConfig> InputFilesTabWidget::WriteInputFiles() const
{
    QList<MgInputConfig> inputs;
    for (int i = 0; i < FileTabCount(); ++i)
        inputs.append(FileTab(i)->WriteRawFile(FileTitle(i)));
    return inputs;
}

void InputFilesTabWidget::SetAutomaticMaster(bool on)
{
    automaticMaster = on;
    for (int i = 0; i < FileTabCount(); ++i)
        FileTab(i)->SetMasterEnabled(!on);
}

void InputFilesTabWidget::OnCrossTriggering(MgCmdCrossTriggering* cmd)
{
    if (cmd->on)
        SetAutomaticMaster(true);
    else if (cmd->off)
        SetAutomaticMaster(false);
    cmd->handled = true;
}

void InputFilesTabWidget::OnCtMasterChanged(MgCmdCtMasterChanged* cmd)
{
    for (int i = 0; i < FileTabCount(); ++i) {
        InputFileWidget* tab = FileTab(i);
        if (tab == cmd->widget || !tab->IsMaster())
            continue;
        tab->SetMaster(false);
        ZarMsgBox::information(this, QStringLiteral("Disabled cross-trigger master in tab '%1'.").arg(tabText(i)),
                               QMessageBox::Ok);
    }
    RecomputeCrossTriggerOffsets();
    cmd->handled = true;
}

ZarRes InputFilesTabWidget::RecomputeCrossTriggerOffsets()
{
    const int n = FileTabCount();
    if (n == 0)
        return ZarRes();
    CrossTriggerTabs tabs;
    for (int i = 0; i < n; ++i) {
        tabs.counters.append(FileTab(i)->CounterValue());
        tabs.masters.append(FileTab(i)->IsMaster());
    }
    const QList<quint32> before = tabs.counters;
    const ZarRes res = RecomputeCrossTrigger(tabs, FileTab(0)->CounterFrequency(), automaticMaster);
    for (int i = 0; i < n; ++i) {
        InputFileWidget* tab = FileTab(i);
        if (tabs.counters.at(i) != before.at(i))
            tab->SetCounterValue(tabs.counters.at(i));
        tab->SetMaster(tabs.masters.at(i));
        if (tabs.offsets.size() == n) {
            const qint64 offset = tabs.offsets.at(i);
            tab->SetOffsetVsMaster(tabs.masters.at(i) || offset < 0 ? QStringLiteral("-") : QString::number(offset));
        }
    }
    return res;
}
