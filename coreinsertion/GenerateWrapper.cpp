#include "GenerateWrapper.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ReturnMessages.h"
#include "common/ZarGuiRequest.h"
#include "common/ZarLog.h"
#include "common/ZarThread.h"
#include "config/CfgDB.h"
#include "insertion/GenerateWrapperWorker.h"
#include "insertion/InsertionProgress.h"
#include "ipgen/IpInsertBase.h"
#include "common/ZarLineEdits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

#include <limits>

namespace {

QString WrapperTr(const char* text)
{
    return QCoreApplication::translate("GenerateWrapper", text);
}

// The elapsed time as "h:mm:ss".
QString ElapsedText(qint64 milliseconds)
{
    return QTime(0, 0).addMSecs(int(qMin<qint64>(milliseconds, 86399999))).toString(QStringLiteral("h:mm:ss"));
}

}  // namespace

// ---------------------------------------------------------------------------

WrapperProgressList::WrapperProgressList(QWidget* parent) : QListWidget(parent)
{
    setAlternatingRowColors(true);
    Reset();
}

void WrapperProgressList::Reset()
{
    clear();
    rows.clear();
    current = -1;
    for (const char* title : {"Checking configuration", "Configuring IP wrapper", "Generating pinout file",
                              "Generating block design scripts", "Generating project scripts",
                              "Generating wrapper files"}) {
        auto* row = new InsertionProgressItem;
        row->SetTitle(QLatin1String(title));
        rows.append(row);
        AddItem(row);
    }
}

void WrapperProgressList::AddItem(InsertionProgressItem* row)
{
    auto* item = new QListWidgetItem(this);
    setItemWidget(item, row);
    QSize hint = row->sizeHint();
    hint.setHeight(hint.height() + 5);
    item->setSizeHint(hint);
    item->setFlags(Qt::NoItemFlags);
}

void WrapperProgressList::SetCurrentStep(WrapperProgress::Step step)
{
    current = int(step) - 1;
}

void WrapperProgressList::SetCurrentProgress(WrapperProgress::Progress progress)
{
    InsertionProgressItem* row = Row(current);
    if (!row)
        return;
    switch (progress) {
    case WrapperProgress::Running:
        row->ProgressUpdate(InsertionProgressState(0, InsertionProgressState::Running));
        break;
    case WrapperProgress::Failed:
        row->ProgressUpdate(InsertionProgressState(0, InsertionProgressState::Failed));
        break;
    case WrapperProgress::Done:
        row->ProgressUpdate(InsertionProgressState(0, InsertionProgressState::Done));
        break;
    }
}

void WrapperProgressList::ShowItemStatus(const QString& text)
{
    if (InsertionProgressItem* row = Row(current))
        row->StatusUpdate(text);
}

// ---------------------------------------------------------------------------

chCiGenerateWrapper::chCiGenerateWrapper(GenerateWrapper* wrapperPage)
    : ScriptCmdContext(QStringLiteral("generate_wrapper"), ScriptCmdTable::OtherVerbs::LeaveUnhandled),
      page(wrapperPage)
{
    table
        .Property(
            QStringLiteral("instance_name"),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->InstanceName()); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetInstanceName(cmd.args());
                reply.setResult(
                    QStringLiteral("Set %1 instance name to \"%2\".").arg(QStringLiteral("Zarnith IP"), cmd.args()));
            })
        .Property(
            QStringLiteral("output_folder"),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->OutputFolder()); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetOutputFolder(cmd.args());
                reply.setResult(QStringLiteral("Set output folder to \"%1\".").arg(cmd.args()));
            })
        .Command(QStringLiteral("select"),
                 [this](ScriptCmd&, ScriptCmdReply& reply) {
                     page->Select();
                     reply.setResult(QStringLiteral("Selected generate wrapper."));
                 })
        // Starts a generation as the button does and replies once it has
        // ended, with its outcome: a script may use the wrapper files on
        // its next line.
        .Command(QStringLiteral("start"), [this](ScriptCmd&, ScriptCmdReply& reply) { Start(reply); });
}

void chCiGenerateWrapper::Start(ScriptCmdReply& reply)
{
    // A start while a generation runs starts nothing, as on the page: the
    // script then waits for that run and is told its outcome.
    const QString refusal = page->Running() ? QString() : page->StartRefusal();
    if (!refusal.isEmpty()) {
        reply.setError(-1, refusal);
        return;
    }
    // The run's errors say why it failed; the script reads only its reply.
    QStringList errors;
    const QPointer<GenerateWrapper> watched(page);
    const QMetaObject::Connection listening =
        QObject::connect(page, &GenerateWrapper::Log, page, [&errors](const QString& text, quint32 type, bool) {
            if (type == quint32(ZarLog::Error) || type == quint32(ZarLog::CriticalError))
                errors << text;
        });
    if (!page->Running())
        page->StartGeneration();
    if (!page->Running()) {
        QObject::disconnect(listening);
        reply.setError(-1, errors.isEmpty() ? QStringLiteral("The %1 did not start.").arg(GenerateWrapper::WorkName)
                                            : errors.join(QLatin1Char('\n')));
        return;
    }
    // The worker's signals (progress rows, log lines, questions) come as
    // events of this thread: they are served meanwhile, user input held back.
    ZarGuiRequest::ServeEventsUntil([&watched] { return !watched || !watched->Running(); },
                                    std::numeric_limits<int>::max());
    if (!watched) {
        reply.setError(-1, QStringLiteral("The %1 was closed before it ended.").arg(GenerateWrapper::WorkName));
        return;
    }
    QObject::disconnect(listening);
    const int result = page->LastResult();
    if (result != 0) {
        errors.removeAll(GenerateWrapperWorker::FailedText);
        // A check that said why in its own box logged nothing: the code's
        // text says it then.
        const ReturnMessages* catalogue = ReturnMessages::Instance();
        if (errors.isEmpty())
            errors << (catalogue->Contains(quint32(result))
                           ? catalogue->Text(quint32(result)) + catalogue->MessageId(quint32(result))
                           : catalogue->Text(quint32(result)));
        errors.prepend(GenerateWrapperWorker::FailedText);
        reply.setError(qint32(result), errors.join(QLatin1Char('\n')));
        return;
    }
    reply.setResult(GenerateWrapperWorker::SucceededText);
}

// ---------------------------------------------------------------------------

GenerateWrapper::GenerateWrapper(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &GenerateWrapper::TimerTimeout);
    scriptContext = std::make_unique<chCiGenerateWrapper>(this);
}

GenerateWrapper::~GenerateWrapper()
{
    timer.stop();
    if (worker) {
        // The run goes to its end (it reads the project, which goes after
        // the page); its signals no longer reach the page.
        worker->disconnect(this);
        while (!workerThread->wait(10))
            QCoreApplication::processEvents();
        ZarEndThread(workerThread, worker, StopWaitMs);
        worker = nullptr;
        workerThread = nullptr;
        work.reset();
    }
}

QString GenerateWrapper::StartRefusal() const
{
    return configuration ? configuration->WorkRefusal(QStringLiteral("The %1 cannot start").arg(WorkName))
                         : QString();
}

void GenerateWrapper::BuildForm()
{
    setObjectName(QStringLiteral("GenerateWrapper"));
    setWindowTitle(WrapperTr("Form"));
    resize(872, 627);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    content->resize(870, 625);
    auto* layout = new QVBoxLayout(content);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 10, 0, 10);
    generateButton = new QPushButton(WrapperTr("Generate ZARNITH IP wrapper     "), content);
    generateButton->setObjectName(QStringLiteral("generateIpWrapper_pushButton"));
    QFont font = generateButton->font();
    font.setPointSize(10);
    font.setWeight(75);
    generateButton->setFont(font);
    generateButton->setIcon(QIcon(QStringLiteral(":/images/CoreInsertion/RunCoreInsertion.png")));
    generateButton->setIconSize(QSize(48, 48));
    top->addWidget(generateButton);
    top->addStretch(1);
    layout->addLayout(top);

    auto* output = new QGroupBox(WrapperTr("Output"), content);
    output->setObjectName(QStringLiteral("output_groupBox"));
    auto* form = new QFormLayout(output);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* nameLabel = new QLabel(WrapperTr("IP wrapper instance name"), output);
    nameLabel->setObjectName(QStringLiteral("ipWrapperInstanceName_label"));
    instanceNameEdit = new QLineEdit(output);
    instanceNameEdit->setObjectName(QStringLiteral("ipWrapperInstanceName_lineEdit"));
    ZarRefuseUnwritableText(instanceNameEdit);
    form->addRow(nameLabel, instanceNameEdit);
    auto* folderLabel = new QLabel(WrapperTr("Output folder"), output);
    folderLabel->setObjectName(QStringLiteral("outputFolder_label"));
    auto* folderRow = new QHBoxLayout;
    outputFolderEdit = new QLineEdit(output);
    outputFolderEdit->setObjectName(QStringLiteral("outputFolder_lineEdit"));
    ZarRefuseUnwritableText(outputFolderEdit);
    outputFolderButton = new QPushButton(QStringLiteral("..."), output);
    outputFolderButton->setObjectName(QStringLiteral("outputFolder_pushButton"));
    outputFolderButton->setFixedWidth(20);
    folderRow->addWidget(outputFolderEdit);
    folderRow->addWidget(outputFolderButton);
    form->addRow(folderLabel, folderRow);
    layout->addWidget(output);

    auto* progress = new QGroupBox(WrapperTr("Progress"), content);
    progress->setObjectName(QStringLiteral("progress_groupBox"));
    auto* progressLayout = new QVBoxLayout(progress);
    progressList = new WrapperProgressList(progress);
    progressList->setObjectName(QStringLiteral("wrapperProgress_widget"));
    progressLayout->addWidget(progressList);
    layout->addWidget(progress, 1);

    scroll->setWidget(content);
    outer->addWidget(scroll);
    QMetaObject::connectSlotsByName(this);
}

void GenerateWrapper::SetConfiguration(CfgDB* root)
{
    configuration = root;
    runInsertion = root ? root->CoreInsertion()->RunInsertion() : nullptr;
}

void GenerateWrapper::UpdateFromConfiguration()
{
    if (!runInsertion)
        return;
    instanceNameEdit->setText(runInsertion->IpInstanceName());
    outputFolderEdit->setText(runInsertion->OutputFolder());
}

QString GenerateWrapper::InstanceName() const
{
    return instanceNameEdit->text();
}

QString GenerateWrapper::OutputFolder() const
{
    return outputFolderEdit->text();
}

void GenerateWrapper::SetInstanceName(const QString& text)
{
    instanceNameEdit->setText(text);
    on_ipWrapperInstanceName_lineEdit_editingFinished();
}

void GenerateWrapper::SetOutputFolder(const QString& text)
{
    outputFolderEdit->setText(text);
    on_outputFolder_lineEdit_editingFinished();
}

void GenerateWrapper::Select()
{
    Q_EMIT RequestSelect();
}

void GenerateWrapper::on_ipWrapperInstanceName_lineEdit_editingFinished()
{
    if (!runInsertion)
        return;
    runInsertion->SetIpInstanceName(instanceNameEdit->text());
    Q_EMIT InstanceNameChanged(runInsertion->IpInstanceName());
}

void GenerateWrapper::on_outputFolder_lineEdit_editingFinished()
{
    if (!runInsertion)
        return;
    runInsertion->SetOutputFolder(outputFolderEdit->text());
    Q_EMIT OutputFolderChanged(runInsertion->OutputFolder());
}

void GenerateWrapper::on_outputFolder_pushButton_clicked()
{
    const QString start = runInsertion ? runInsertion->OutputFolder() : QString();
    const QString chosen =
        folderChooser ? folderChooser(start)
                      : QFileDialog::getExistingDirectory(this, WrapperTr("Select Output Folder"), start,
                                                          QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty() || !runInsertion)
        return;
    // Without a project the folder is taken relative to the current folder.
    const QString project = AppState::Instance()->value(AppKey::ProjectPath, QString()).toString();
    const QString relative = QDir(project).relativeFilePath(chosen);
    runInsertion->SetOutputFolder(relative);
    outputFolderEdit->setText(relative);
}

void GenerateWrapper::on_generateIpWrapper_pushButton_clicked()
{
    StartGeneration();
}

void GenerateWrapper::StartGeneration()
{
    // One run at a time: a start while a worker exists is ignored.
    if (worker || !configuration)
        return;
    // The worker reads the project's records without a lock.
    const QString refusal = StartRefusal();
    if (!refusal.isEmpty()) {
        Q_EMIT Log(refusal, ZarLog::Error, true);
        return;
    }
    workerThread = new QThread(this);
    workerThread->setObjectName(QStringLiteral("GenerateWrapperWorker"));
    worker = new GenerateWrapperWorker(configuration, false);
    worker->moveToThread(workerThread);
    WrapperProgress::RegisterMetaTypes();
    connect(this, &GenerateWrapper::RunThread, worker, &GenerateWrapperWorker::Run);
    connect(worker, &GenerateWrapperWorker::Log, this, &GenerateWrapper::Log);
    connect(worker, &GenerateWrapperWorker::Done, this, &GenerateWrapper::ThreadDone);
    // The thread ends with the run, also when the page no longer listens.
    connect(worker, &GenerateWrapperWorker::Done, workerThread, &QThread::quit, Qt::DirectConnection);
    connect(worker, &GenerateWrapperWorker::StartElapsedTimer, this, &GenerateWrapper::StartElapsedTimer);
    connect(worker, &GenerateWrapperWorker::StopElapsedTimer, this, &GenerateWrapper::StopElapsedTimer);
    SetInputsEnabled(false);
    work = std::make_unique<CfgDBWorkScope>(configuration, WorkName);
    Q_EMIT RunStateChanged(true);
    workerThread->start(QThread::InheritPriority);
    Q_EMIT RunThread(false);
}

void GenerateWrapper::StartElapsedTimer(WrapperProgress::Step step)
{
    progressList->SetCurrentStep(step);
    progressList->SetCurrentProgress(WrapperProgress::Running);
    elapsed.restart();
    TimerTimeout();
    timer.start();
}

void GenerateWrapper::StopElapsedTimer(WrapperProgress::Progress progress)
{
    timer.stop();
    progressList->ShowItemStatus(QStringLiteral("Done (%1)").arg(ElapsedText(elapsed.isValid() ? elapsed.elapsed() : 0)));
    progressList->SetCurrentProgress(progress);
}

void GenerateWrapper::TimerTimeout()
{
    progressList->ShowItemStatus(ElapsedText(elapsed.isValid() ? elapsed.elapsed() : 0));
}

void GenerateWrapper::ThreadDone()
{
    StopWorkerThread();
}

void GenerateWrapper::StopWorkerThread()
{
    if (!worker)
        return;
    // The worker has signalled Done, so only its thread's own end is left.
    lastResult = worker->Result();
    ZarEndThread(workerThread, worker, StopWaitMs);
    worker = nullptr;
    workerThread = nullptr;
    work.reset();
    SetInputsEnabled(true);
    Q_EMIT RunStateChanged(false);
}

void GenerateWrapper::SetInputsEnabled(bool enabled)
{
    for (QWidget* input : std::initializer_list<QWidget*>{generateButton, instanceNameEdit, outputFolderEdit,
                                                           outputFolderButton})
        input->setEnabled(enabled);
}
