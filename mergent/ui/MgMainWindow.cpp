#include "MgMainWindow.h"

#include "MgCommandLine.h"
#include "MgPages.h"
#include "common/ZarMsgBox.h"
#include "mergent/AlignFuse.h"
#include "mergent/MergentGrpcIntf.h"
#include "mergent/Fuse.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>

#include <algorithm>

MgMainWindow::MgMainWindow(QWidget* parent) : QMainWindow(parent)
{
    RegisterMgErrorMessages();
    pages = new QTabWidget(this);
    inputPage = new MgInputFilesPage(&project, pages);
    outputPage = new MgOutputPage(&project, pages);
    generationPage = new MgGenerationPage(pages);
    pages->addTab(inputPage, tr("Input Files"));
    pages->addTab(outputPage, tr("Output"));
    pages->addTab(generationPage, tr("Generation"));
    setCentralWidget(pages);
    CreateMenus();
    resize(900, 640);

    connect(this, &MgMainWindow::Cmd, this, &MgMainWindow::CmdHandler, Qt::QueuedConnection);
    // The pages' commands are answered at once: their senders wait on the
    // GUI thread.
    connect(inputPage, &MgInputFilesPage::Cmd, this, &MgMainWindow::CmdHandler);
    connect(outputPage, &MgOutputPage::Cmd, this, &MgMainWindow::CmdHandler);
    connect(inputPage, &MgInputFilesPage::Changed, this, [this] {
        outputPage->Refresh();
        UpdateTitle();
    });
    connect(inputPage, &MgInputFilesPage::Message, this, [this](const QString& text) { LogLine(text); });
    connect(outputPage, &MgOutputPage::Changed, this, &MgMainWindow::UpdateTitle);
    connect(generationPage, &MgGenerationPage::GenerateRequested, this,
            [this] { StartGeneration(false, QString()); });
    connect(generationPage, &MgGenerationPage::AbortRequested, this, &MgMainWindow::AbortGeneration);
    New();
    if (MgCommandLine::IsSet(QStringLiteral("console_uuid")))
        StartService(MgCommandLine::Value(QStringLiteral("console_uuid")));
}

MgMainWindow::~MgMainWindow()
{
    // No call reaches the pages any more once they start to go.
    service.reset();
    // A running generation is aborted and waited for before the project
    // it asks about goes.
    generation.reset();
}

void MgMainWindow::SetMessageBoxes(bool on)
{
    messageBoxes = on;
    inputPage->SetMessageBoxes(on);
}

void MgMainWindow::StartService(const QString& uuidText)
{
    // Nobody would answer a box: texts go to the log, questions answer Yes.
    SetMessageBoxes(false);
    ZarMsgBox::setGuiEnabled(false);
    const QUuid uuid(uuidText);
    service = std::make_unique<MergentGrpcIntf>();
    // Tests run the real program on loopback only, with a mediator of
    // their own.
    const QString listenHost = qEnvironmentVariable("ZAR_TEST_LISTEN_HOST");
    if (!listenHost.isEmpty())
        service->SetListenHost(listenHost);
    bool mediatorGiven = false;
    const uint mediatorPort = qEnvironmentVariable("ZAR_TEST_MEDIATOR_PORT").toUInt(&mediatorGiven);
    if (mediatorGiven && mediatorPort > 0 && mediatorPort <= 0xFFFF)
        service->SetHostMediatorPort(quint16(mediatorPort));
    connect(service.get(), &LoggingQObject::Log, this, [this](const QString& text) { LogLine(text); });
    // Queued: a close asked for by a failed start arrives once the event
    // loop runs, when closing can end it.
    connect(service.get(), &MergentGrpcIntf::Cmd, this, &MgMainWindow::CmdHandler, Qt::QueuedConnection);
    if (uuid.isNull())
        LogLine(tr("The console uuid '%1' is not a uuid: every call will be refused.").arg(uuidText));
    service->Start(uuid);
    if (service->Port() != 0)
        MergentGrpcIntf::ReportPort(uuidText, service->Port());
}

void MgMainWindow::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), this, &MgMainWindow::New, QKeySequence::New);
    file->addAction(tr("&Open..."), this, &MgMainWindow::Open, QKeySequence::Open);
    file->addAction(tr("&Save"), this, &MgMainWindow::Save, QKeySequence::Save);
    file->addAction(tr("Save &As..."), this, &MgMainWindow::SaveAsDialog, QKeySequence::SaveAs);
    file->addSeparator();
    file->addAction(tr("E&xit"), this, &QWidget::close, QKeySequence::Quit);
    QMenu* run = menuBar()->addMenu(tr("&Generation"));
    run->addAction(tr("&Generate"), this, [this] { StartGeneration(false, QString()); }, Qt::Key_F5);
    run->addAction(tr("&Abort"), this, &MgMainWindow::AbortGeneration);
}

void MgMainWindow::New()
{
    project.Clear();
    project.AddInput(QString());
    configPath.clear();
    Refresh();
    TakeSnapshot();
}

void MgMainWindow::Refresh()
{
    inputPage->Refresh();
    outputPage->Refresh();
    UpdateTitle();
}

void MgMainWindow::TakeSnapshot()
{
    savedState = project.ToString();
    UpdateTitle();
}

bool MgMainWindow::IsModified() const
{
    return project.ToString() != savedState;
}

void MgMainWindow::UpdateTitle()
{
    const QString name = configPath.isEmpty() ? tr("untitled") : QFileInfo(configPath).fileName();
    setWindowTitle(QStringLiteral("Mergent - %1%2").arg(name, IsModified() ? QStringLiteral("*") : QString()));
}

void MgMainWindow::Report(const ZarRes& res)
{
    if (res.IsEmpty())
        return;
    ZarRes copy(res);
    const QString text = copy.MessagesText(true);
    LogLine(text);
    if (res.HasError() && messageBoxes)
        QMessageBox::critical(this, tr("Mergent"), text);
}

void MgMainWindow::LogLine(const QString& text)
{
    generationPage->AppendLog(text);
    if (runLog.isOpen()) {
        QTextStream out(&runLog);
        out << text;
        if (!text.endsWith(QLatin1Char('\n')))
            out << '\n';
        out.flush();
    }
}

ZarRes MgMainWindow::ReadConfigFile(const QString& path)
{
    requestedPath = path;
    const ZarRes res = project.Load(path);
    if (!res.HasCode(MgCode::ConfigOpen))
        configPath = path;
    Refresh();
    TakeSnapshot();
    Report(res);
    return res;
}

ZarRes MgMainWindow::WriteConfigFile(const QString& path)
{
    const ZarRes res = project.Save(path);
    if (!res.HasError()) {
        configPath = path;
        TakeSnapshot();
    }
    Report(res);
    return res;
}

void MgMainWindow::Open()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open configuration"), configPath,
                                                      tr("Mergent configuration (*.mgc)"));
    if (!path.isEmpty())
        ReadConfigFile(path);
}

void MgMainWindow::Save()
{
    if (configPath.isEmpty())
        SaveAsDialog();
    else
        WriteConfigFile(configPath);
}

void MgMainWindow::SaveAsDialog()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save configuration"), configPath,
                                                      tr("Mergent configuration (*.mgc)"));
    if (!path.isEmpty())
        SaveAs(path);
}

bool MgMainWindow::SaveAs(const QString& path)
{
    return !WriteConfigFile(MgConfigFile::WithSuffix(path)).HasError();
}

void MgMainWindow::ExecuteProject()
{
    // The log is opened first, so that it also holds the load's messages.
    OpenRunLog(logFileName);
    if (!requestedPath.isEmpty())
        ReadConfigFile(requestedPath);
    StartGeneration(true, QString());
}

void MgMainWindow::OpenRunLog(const QString& logFile)
{
    if (logFile.isEmpty() || runLog.isOpen())
        return;
    // A name without the suffix .log or .txt gets .log.
    QString name = logFile;
    if (!name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive) &&
        !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        name += QStringLiteral(".log");
    runLog.setFileName(name);
    if (!runLog.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        generationPage->AppendLog(tr("Failed to open log file '%1'.").arg(name));
}

void MgMainWindow::StartGeneration(bool closeAtEnd, const QString& logFile)
{
    if (generation)
        return;
    closeWhenDone = closeAtEnd;
    if (!runLog.isOpen())
        generationPage->ClearLog();
    pages->setCurrentWidget(generationPage);
    OpenRunLog(logFile);
    const MgOutputFileConfig& out = project.config.output;
    if (out.alignOnClocks) {
        auto* align = new AlignFuse;
        align->SetAlignResolution(out.alignResolution);
        align->SetUseCrossTriggering(out.useCrossTriggering);
        generation.reset(align);
    } else {
        auto* raw = new RawFuse;
        raw->SetOutputFormat(out.format);
        generation.reset(raw);
    }
    // The generation's task asks from a pool thread: its commands come here
    // queued and are answered on the GUI thread.
    connect(generation.get(), &Fuse::Cmd, this, &MgMainWindow::CmdHandler);
    connect(generation.get(), &Fuse::Log, this, [this](const QString& text) {
        lastStep = text.trimmed();
        LogLine(text);
    });
    connect(generation.get(), &Fuse::SampleProgress, this, [this](qulonglong, uchar percent) {
        progressPercent = percent;
        generationPage->SetProgress(percent);
    });
    lastStep.clear();
    progressPercent = 0;
    connect(generation.get(), &Fuse::Done, this, &MgMainWindow::GenerationEnded, Qt::QueuedConnection);
    generationPage->SetRunning(true);
    generation->Start(out.fileName);
}

void MgMainWindow::AbortGeneration()
{
    if (generation)
        generation->Abort();
}

QString MgMainWindow::OffsetsListing(const QMap<QString, AlignmentEntry>& offsets)
{
    QList<QPair<qint64, bool>> entries;
    for (const AlignmentEntry& entry : offsets)
        entries.append({entry.masterOffsetNs, entry.master});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QPair<qint64, bool>& a, const QPair<qint64, bool>& b) { return a.first < b.first; });
    // The master first, the others after it in ascending order, wrapping.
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

FusionProgress MgMainWindow::Progress()
{
    FusionProgress p;
    p.running = bool(generation);
    p.message = lastStep;
    // The offsets once per generation, as soon as it has read them.
    if (generation && !generation->OffsetsShown()) {
        const QMap<QString, AlignmentEntry> offsets = generation->PublishedOffsets();
        if (!offsets.isEmpty()) {
            if (p.message == QLatin1String("-"))
                p.message.clear();
            p.message += OffsetsListing(offsets);
            generation->SetOffsetsShown(true);
        }
    }
    p.progress = p.message.contains(QLatin1String("Done")) ? 100 : progressPercent;
    p.errorCode = lastErrorCode;
    p.errorText = lastErrorText;
    return p;
}

void MgMainWindow::GenerationEnded()
{
    if (!generation)
        return;
    const ZarRes result = generation->Result();
    lastErrorCode = 0;
    lastErrorText.clear();
    for (int i = 0; i < result.Count(); ++i) {
        if (result.Entry(i).severity >= ZarRes::SevError) {
            lastErrorCode = result.Entry(i).code;
            lastErrorText = result.Entry(i).text;
            break;
        }
    }
    const bool failed = result.HasError() || generation->AbortRequested();
    generation.reset();
    runLog.close();
    generationPage->SetRunning(false);
    Q_EMIT GenerationDone(failed);
    if (closeWhenDone)
        close();
}

void MgMainWindow::CmdHandler(MgCmd* cmd)
{
    if (!project.Answer(cmd) && !inputPage->HandleCmd(cmd)) {
        switch (cmd->Code()) {
        case MgCmdRequestAbort::Type:
            AbortGeneration();
            cmd->handled = true;
            break;
        case MgCmdRequestClose::Type:
            close();
            cmd->handled = true;
            break;
        case MgCmdStartGeneration::Type: {
            auto* c = static_cast<MgCmdStartGeneration*>(cmd);
            StartGeneration(c->closeWhenDone, c->logFile);
            cmd->handled = true;
            break;
        }
        case MgCmdRequestRun::Type:
            // A run while one runs changes nothing.
            StartGeneration(false, QString());
            cmd->handled = true;
            break;
        case MgCmdGetProgress::Type:
            *static_cast<MgCmdGetProgress*>(cmd)->progress = Progress();
            cmd->handled = true;
            break;
        case MgCmdLoadProject::Type:
            ReadConfigFile(static_cast<MgCmdLoadProject*>(cmd)->path);
            cmd->handled = true;
            break;
        default:
            break;
        }
    }
    delete cmd;
}

void MgMainWindow::closeEvent(QCloseEvent* event)
{
    if (generation && !closeWhenDone && messageBoxes) {
        if (QMessageBox::question(this, tr("Mergent"), tr("A generation is running. Abort it and close?")) !=
            QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    if (!closeWhenDone && messageBoxes && isVisible() && IsModified()) {
        const auto answer = QMessageBox::question(this, tr("Mergent"), tr("Save the changes to the configuration?"),
                                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save) {
            Save();
            if (IsModified()) {
                event->ignore();
                return;
            }
        }
    }
    generation.reset();
    event->accept();
    Q_EMIT Closed();
}
