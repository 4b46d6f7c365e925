#include "OutputGenerationWidget.h"

#include "common/ZarLogWidget.h"
#include "mergent/AlignFuse.h"
#include "mergent/Fuse.h"
#include "mergent/MgCmd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

QLabel* GenerationLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

QString OutputGenerationWidget::OffsetsListing(const QMap<QString, AlignmentEntry>& offsets)
{
    QList<QPair<qint64, bool>> entries;
    for (const AlignmentEntry& entry : offsets)
        entries.append({entry.masterOffsetNs, entry.master});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QPair<qint64, bool>& a, const QPair<qint64, bool>& b) { return a.first < b.first; });
    for (int turn = 0; turn < entries.size() && !entries.first().second; ++turn)
        entries.append(entries.takeFirst());
    QString text = QStringLiteral("Cross-trigger offsets:");
    for (const auto& entry : qAsConst(entries)) {
        text += QStringLiteral("\n\t%1").arg(entry.first);
        if (entry.second)
            text += QStringLiteral(" (Master)");
    }
    return text;
}

OutputGenerationWidget::OutputGenerationWidget(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    fileProgress_progressBar->setRange(0, 100);
    miscProgress_progressBar->setRange(0, 100);
    log_widget->timestamp = false;
    QMetaObject::connectSlotsByName(this);
    Reset();
}

OutputGenerationWidget::~OutputGenerationWidget()
{
    // A run still going is aborted and waited for (Fuse's destructor).
    generation.reset();
}

void OutputGenerationWidget::BuildForm()
{
    setObjectName(QStringLiteral("OutputGenerationWidget"));
    resize(569, 462);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(18);
    stepValue_label = GenerationLabel(this, "stepValue_label", QStringLiteral("-"));
    fileProgressValue_label = GenerationLabel(this, "fileProgressValue_label", QStringLiteral("-"));
    fileProgressValue_label->setWordWrap(true);
    fileProgress_progressBar = new QProgressBar(this);
    fileProgress_progressBar->setObjectName(QStringLiteral("fileProgress_progressBar"));
    miscProgress_label = GenerationLabel(this, "miscProgress_label", QStringLiteral("Processing signal"));
    miscProgressValue_label = GenerationLabel(this, "miscProgressValue_label", QStringLiteral("-"));
    miscProgress_progressBar = new QProgressBar(this);
    miscProgress_progressBar->setObjectName(QStringLiteral("miscProgress_progressBar"));
    grid->addWidget(GenerationLabel(this, "step_label", QStringLiteral("Step")), 0, 0);
    grid->addWidget(stepValue_label, 0, 1);
    grid->addWidget(GenerationLabel(this, "fileProgress_label", QStringLiteral("Progressing file")), 1, 0);
    grid->addWidget(fileProgressValue_label, 1, 1);
    grid->addWidget(fileProgress_progressBar, 2, 1);
    grid->addWidget(miscProgress_label, 3, 0);
    grid->addWidget(miscProgressValue_label, 3, 1);
    grid->addWidget(miscProgress_progressBar, 4, 1);
    grid->setColumnStretch(1, 1);
    verticalLayout->addLayout(grid);
    verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    run_pushButton = new QPushButton(QStringLiteral("Run"), this);
    run_pushButton->setObjectName(QStringLiteral("run_pushButton"));
    run_pushButton->setMinimumSize(100, 40);
    buttons->addWidget(run_pushButton);
    verticalLayout->addLayout(buttons);
    verticalLayout->addItem(new QSpacerItem(548, 17, QSizePolicy::Minimum, QSizePolicy::Fixed));
    log_widget = new ZarLogWidget(this);
    log_widget->setObjectName(QStringLiteral("log_widget"));
    log_widget->setReadOnly(true);
    verticalLayout->addWidget(log_widget, 1);
}

QString OutputGenerationWidget::StepText() const
{
    return stepValue_label->text();
}

void OutputGenerationWidget::Reset()
{
    stepValue_label->setText(QStringLiteral("-"));
    fileProgressValue_label->setText(QStringLiteral("-"));
    miscProgressValue_label->setText(QStringLiteral("-"));
    fileProgress_progressBar->setValue(0);
    miscProgress_progressBar->setValue(0);
    // Assigning a result appends its entries: the last run's error would
    // stay the first one the progress names.
    lastResult.DeleteMessages();
}

void OutputGenerationWidget::SetRunRefusal(const ZarRes& refusal)
{
    runRefusal.DeleteMessages();
    runRefusal.AddMessages(refusal);
}

void OutputGenerationWidget::AddLogLine(const QString& given, ZarLog::MessageType type, bool)
{
    QString text = given;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    lastLine = text;
    lastLineType = type;
    log_widget->Log(text, type, false);
    if (!consoleEcho)
        return;
    const bool error = type == ZarLog::Error || type == ZarLog::CriticalError;
    std::FILE* stream = error ? stderr : stdout;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QByteArray bytes = QStringLiteral("%1 : %2\n").arg(log_widget->TypeName(type), line).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    }
    std::fflush(stream);
}

void OutputGenerationWidget::on_run_pushButton_clicked()
{
    closeWhenDone = false;
    Run();
}

void OutputGenerationWidget::Run()
{
    if (generation) {
        Abort();
        return;
    }
    Reset();
    if (runRefusal.HasError()) {
        lastResult.AddMessages(runRefusal);
        lastRunSucceeded = false;
        AddLogLine(QStringLiteral("Generation failed\n"), ZarLog::Error, false);
        EndRun();
        return;
    }
    run_pushButton->setText(QStringLiteral("Abort"));
    miscProgress_progressBar->setValue(0);
    OutputConfig config;
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &OutputGenerationWidget::Cmd);
    SendMgCmd(&emitter, new MgCmdGetOutputCfg(&config), MgCmdWaitMode::Wait);
    if (config.alignOnClocks) {
        auto* align = new AlignFuse;
        connect(align, &AlignFuse::FuseStep, this, &OutputGenerationWidget::FusionStep);
        connect(align, &AlignFuse::FileProgress, this, &OutputGenerationWidget::FusionFileProgress);
        connect(align, &AlignFuse::AlignProgress, this, &OutputGenerationWidget::FusionAlignProgress);
        align->SetAlignResolution(config.alignResolution);
        align->SetUseCrossTriggering(config.useCrossTriggering);
        generation.reset(align);
    } else {
        auto* raw = new RawFuse;
        raw->SetOutputFormat(config.format);
        generation.reset(raw);
    }
    connect(generation.get(), &Fuse::Cmd, this, &OutputGenerationWidget::Cmd);
    connect(generation.get(), &Fuse::Log, this, &OutputGenerationWidget::AddLogLine);
    connect(generation.get(), &Fuse::SampleProgress, this, &OutputGenerationWidget::FusionSampleProgress);
    connect(generation.get(), &Fuse::Done, this, &OutputGenerationWidget::FusionDone);
    lastLine.clear();
    generation->Start(config.fileName);
}

void OutputGenerationWidget::Abort()
{
    if (!generation)
        return;
    AddLogLine(QStringLiteral("Aborting...\n"), ZarLog::Info, false);
    run_pushButton->setEnabled(false);
    generation->Abort();
}

void OutputGenerationWidget::FusionStep(const QString& message)
{
    stepValue_label->setText(message);
}

void OutputGenerationWidget::FusionSampleProgress(qulonglong sample, uchar percent)
{
    miscProgress_label->setText(QStringLiteral("Processing sample"));
    miscProgressValue_label->setText(QString::number(sample));
    miscProgress_progressBar->setValue(percent);
}

void OutputGenerationWidget::FusionFileProgress(const QString& message, uchar percent)
{
    fileProgressValue_label->setText(message);
    fileProgress_progressBar->setValue(percent);
}

void OutputGenerationWidget::FusionAlignProgress(const QString& message, uchar percent)
{
    miscProgress_label->setText(QStringLiteral("Processing signal"));
    miscProgressValue_label->setText(message);
    miscProgress_progressBar->setValue(percent);
}

void OutputGenerationWidget::FusionDone()
{
    if (!generation)
        return;
    run_pushButton->setText(QStringLiteral("Run"));
    lastResult.AddMessages(generation->Result());
    lastRunSucceeded = generation->Succeeded();
    generation.reset();
    run_pushButton->setEnabled(true);
    EndRun();
}

void OutputGenerationWidget::EndRun()
{
    // The step shows how the run ended ("Done", "Generation failed",
    // "Generation aborted"), not a step it went through.
    if (!lastLine.isEmpty())
        stepValue_label->setText(lastLine);
    // A script learns from the error output whether the run failed.
    if (consoleEcho && !lastRunSucceeded && lastLineType != ZarLog::Error && !lastLine.isEmpty()) {
        const QByteArray bytes = lastLine.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    Q_EMIT RunEnded(lastRunSucceeded);
    if (closeWhenDone) {
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, this, &OutputGenerationWidget::Cmd);
        SendMgCmd(&emitter, new MgCmdRequestClose, MgCmdWaitMode::NoWait);
    }
}

void OutputGenerationWidget::AppendOffsets(QString& message)
{
    if (!generation)
        return;
    const QMap<QString, AlignmentEntry> offsets = generation->PublishedOffsets();
    if (offsets.isEmpty())
        return;
    if (message == QLatin1String("-"))
        message.clear();
    message += OffsetsListing(offsets);
    generation->SetOffsetsShown(true);
}

void OutputGenerationWidget::FillProgress(FusionProgress& progress)
{
    progress.running = bool(generation);
    progress.message = stepValue_label->text();
    if (generation && !generation->OffsetsShown())
        AppendOffsets(progress.message);
    progress.progress = progress.message.contains(QLatin1String("Done")) ? 100 : miscProgress_progressBar->value();
    if (lastResult.HasError()) {
        for (int i = 0; i < lastResult.Count(); ++i) {
            if (lastResult.Entry(i).code != 0) {
                progress.errorCode = lastResult.Entry(i).code;
                progress.errorText = lastResult.Entry(i).text;
                break;
            }
        }
    }
}

void OutputGenerationWidget::SetLogFile(const QString& path)
{
    log_widget->SetLogFile(!path.isEmpty(), path, false, ZarLog::PlainText);
}

bool OutputGenerationWidget::Handle(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdSetLogFile::Type:
        SetLogFile(static_cast<MgCmdSetLogFile*>(cmd)->path);
        break;
    case MgCmdRequestRun::Type:
        if (!generation)
            Run();
        break;
    case MgCmdRequestAbort::Type:
        Abort();
        break;
    case MgCmdGetProgress::Type:
        FillProgress(*static_cast<MgCmdGetProgress*>(cmd)->progress);
        break;
    case MgCmdStartGeneration::Type: {
        auto* c = static_cast<MgCmdStartGeneration*>(cmd);
        closeWhenDone = c->closeWhenDone;
        SetLogFile(c->logFile);
        consoleEcho = true;
        Run();
        break;
    }
    default:
        return false;
    }
    cmd->handled = true;
    return true;
}
