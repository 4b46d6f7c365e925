#include "RunInsertion.h"

#include "IPInsertXil.h"
#include "InsertionProgress.h"
#include "RunInsertionThread.h"
#include "VivadoGuiRequest.h"
#include "VivadoIntf.h"

#include "ipgen/IPCacheManagerDialog.h"

#include "common/ZarGuiRequest.h"
#include "common/ZarLog.h"
#include "common/ZarThread.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/FpgaFamilyRules.h"
#include "common/ZarLineEdits.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

namespace {

QString RunTr(const char* text)
{
    return QCoreApplication::translate("RunInsertion", text);
}

QString RunIpText()
{
    return QStringLiteral("Zarnith IP");
}

QString FlagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// A script flag: exactly "true" or "false".
bool ParseFlag(const QString& text, bool* flag)
{
    if (text != QLatin1String("true") && text != QLatin1String("false"))
        return false;
    *flag = text == QLatin1String("true");
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

chCiRunInsertion::chCiRunInsertion(RunInsertion* runPage)
    : ScriptCmdContext(QStringLiteral("run_insertion"), ScriptCmdTable::OtherVerbs::LeaveUnhandled), page(runPage)
{
    const QString noImplementation = QStringLiteral("An design implementation can't be selected in RTL mode.");
    // A set of a flag property: the flag check first, then the row.
    auto flagSetter = [this, noImplementation](const QString& name, const QString& done,
                                               std::function<void(InsertionProgressImpl*, bool)> apply) {
        return [this, name, done, apply, noImplementation](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool flag = false;
            if (!ParseFlag(cmd.args(), &flag)) {
                reply.setError(-1, QStringLiteral("Command %1 accepts two paramaters: true or false.").arg(name));
                return;
            }
            InsertionProgressImpl* row = page->ImplementationItem();
            if (!row) {
                reply.setResult(noImplementation);
                return;
            }
            apply(row, flag);
            reply.setResult(done.arg(FlagText(flag)));
        };
    };
    // The implementation row's gets; without the row (RTL flow) the reply of
    // implement_design's set.
    auto rowGetter = [this, noImplementation](std::function<QString(InsertionProgressImpl*)> read) {
        return [this, read, noImplementation](ScriptCmd&, ScriptCmdReply& reply) {
            InsertionProgressImpl* row = page->ImplementationItem();
            reply.setResult(row ? read(row) : noImplementation);
        };
    };

    table
        .Property(
            QStringLiteral("%1_installation_folder").arg(QStringLiteral("Vivado")).toLower(),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->VivadoFolder()); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetVivadoFolder(cmd.args());
                reply.setResult(QStringLiteral("Set %1 folder to \"%2\".").arg(QStringLiteral("Vivado"), cmd.args()));
            })
        .Property(
            QStringLiteral("use_cache"),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(FlagText(page->UseIpCache())); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                bool flag = false;
                if (!ParseFlag(cmd.args(), &flag)) {
                    reply.setError(-1, QStringLiteral("Command use_cache accepts two paramaters: true or false."));
                    return;
                }
                page->SetUseIpCache(flag);
                reply.setResult(QStringLiteral("Set use cache to %1.").arg(FlagText(flag)));
            })
        .Property(
            QStringLiteral("instance_name"),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->InstanceName()); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetInstanceName(cmd.args());
                reply.setResult(QStringLiteral("Set %1 instance name to \"%2\".").arg(RunIpText(), cmd.args()));
            })
        .Property(
            QStringLiteral("output_folder"),
            [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->OutputFolder()); },
            [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
                page->SetOutputFolder(cmd.args());
                reply.setResult(QStringLiteral("Set output folder to \"%1\".").arg(cmd.args()));
            })
        .Property(QStringLiteral("implement_design"),
                  rowGetter([](InsertionProgressImpl* row) { return FlagText(row->ImplementChecked()); }),
                  flagSetter(QStringLiteral("implement_design"), QStringLiteral("Set implement design to %1."),
                             [](InsertionProgressImpl* row, bool flag) { row->SetImplement(flag); }))
        .Property(
            QStringLiteral("implementation_name"),
            rowGetter([](InsertionProgressImpl* row) { return row->CurrentRun(); }),
            [this, noImplementation](ScriptCmd& cmd, ScriptCmdReply& reply) {
                InsertionProgressImpl* row = page->ImplementationItem();
                if (!row)
                    reply.setResult(noImplementation);
                else if (row->SelectRun(cmd.args()) != 0)
                    reply.setError(-1, QStringLiteral("Failed to select implementation %1!").arg(cmd.args()));
                else
                    reply.setResult(QStringLiteral("Selected implementation %1.").arg(cmd.args()));
            })
        .Property(QStringLiteral("generate_bitstream"),
                  rowGetter([](InsertionProgressImpl* row) { return FlagText(row->BitstreamChecked()); }),
                  flagSetter(QStringLiteral("generate_bitstream"), QStringLiteral("Set generate bitstream to %1."),
                             [](InsertionProgressImpl* row, bool flag) { row->SetBitstream(flag); }))
        .Property(QStringLiteral("running"),
                  [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(FlagText(page->IsRunning())); })
        .Property(QStringLiteral("status"),
                  [this](ScriptCmd&, ScriptCmdReply& reply) {
                      reply.setResult(page->IsRunning() ? page->CurrentStep() : QStringLiteral("Idle"));
                  })
        .Command(QStringLiteral("select"),
                 [this](ScriptCmd&, ScriptCmdReply& reply) {
                     Q_EMIT page->RequestSelect();
                     reply.setResult(QStringLiteral("Selected run insertion."));
                 })
        .Command(QStringLiteral("start"),
                 [this](ScriptCmd&, ScriptCmdReply& reply) {
                     if (page->IsRunning()) {
                         reply.setError(-1, QStringLiteral("Already running!"));
                         return;
                     }
                     const QString refusal = page->StartRefusal();
                     if (!refusal.isEmpty()) {
                         reply.setError(-1, refusal);
                         return;
                     }
                     page->StartRun();
                     reply.setResult(QStringLiteral("Started."));
                 })
        .Command(QStringLiteral("stop"), [this](ScriptCmd&, ScriptCmdReply& reply) {
            if (!page->IsRunning()) {
                reply.setError(-1, QStringLiteral("Not running!"));
                return;
            }
            page->ReleaseRunControls();
            reply.setResult(QStringLiteral("Stopping, this can take a while...."));
        });
}

// ---------------------------------------------------------------------------

RunInsertion::RunInsertion(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    folderEditStyle = vivadoFolderEdit->styleSheet();
    connect(progress, &InsertionProgress::Log, this,
            [this](const QString& text, quint32 type, bool msgBox) { Q_EMIT Log(text, type, msgBox && !closing); },
            Qt::QueuedConnection);
    scriptContext = std::make_unique<chCiRunInsertion>(this);
    useIpCacheLabel->hide();
    useIpCacheCheck->hide();
    manageCacheButton->hide();
}

RunInsertion::~RunInsertion()
{
    EndRun();
    delete cancelDialog;
    cancelDialog = nullptr;
}

bool RunInsertion::EndRun()
{
    if (!worker)
        return true;
    closing = true;
    Q_EMIT Log(QStringLiteral("Cancelling %1...").arg(RunName()), ZarLog::Info, false);
    // A cancel alone is seen between steps, and a step may be waiting for a
    // Vivado that no longer answers: those waits end here.
    worker->Abandon();
    if (vivado)
        vivado->Abandon();
    Q_EMIT StopThread();
    // The run's Done tears the thread down here. Meanwhile what the run
    // asks of this thread is served (its queued signals, the dialogs of the
    // Vivado link), also when the close came inside a queued call.
    QDeadlineTimer deadline(closeWaitMs);
    while (worker && !deadline.hasExpired()) {
        VivadoGuiRequest::ServePending();
        ZarGuiRequest::ServePending();
        if (worker)
            QThread::msleep(1);
    }
    if (!worker)
        return true;
    Q_EMIT Log(QStringLiteral("The %1 did not end within %2 seconds of the close; it is left to end by itself.")
                   .arg(RunName())
                   .arg(closeWaitMs / 1000),
               ZarLog::Error, false);
    worker->disconnect(this);
    disconnect(worker);
    ZarEndThread(thread, worker, 0);
    worker = nullptr;
    thread = nullptr;
    work.reset();
    SetFieldsEditable();
    Q_EMIT RunStateChanged(false);
    return false;
}

void RunInsertion::BuildForm()
{
    setObjectName(QStringLiteral("RunInsertion"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* layout = new QVBoxLayout(content);

    auto* top = new QHBoxLayout;
    insertButton = new QPushButton(content);
    insertButton->setObjectName(QStringLiteral("insert_pushButton"));
    QFont font = insertButton->font();
    font.setPointSize(10);
    font.setWeight(75);
    insertButton->setFont(font);
    insertButton->setIcon(QIcon(QStringLiteral(":/images/CoreInsertion/RunCoreInsertion.png")));
    insertButton->setIconSize(QSize(48, 48));
    top->addWidget(insertButton);
    top->addStretch(1);
    layout->addLayout(top);

    auto* configuration = new QGroupBox(RunTr("Configuration"), content);
    configuration->setObjectName(QStringLiteral("configuration_groupBox"));
    auto* configForm = new QFormLayout(configuration);
    configForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* folderRow = new QHBoxLayout;
    vivadoFolderEdit = new QLineEdit(configuration);
    vivadoFolderEdit->setObjectName(QStringLiteral("vivadoInstallationFolder_lineEdit"));
    ZarRefuseUnwritableText(vivadoFolderEdit);
    vivadoFolderButton = new QPushButton(QStringLiteral("..."), configuration);
    vivadoFolderButton->setObjectName(QStringLiteral("vivadoInstallationFolder_pushButton"));
    vivadoFolderButton->setFixedWidth(20);
    folderRow->addWidget(vivadoFolderEdit);
    folderRow->addWidget(vivadoFolderButton);
    configForm->addRow(RunTr("Vivado installation folder"), folderRow);
    auto* cacheRow = new QHBoxLayout;
    useIpCacheLabel = new QLabel(RunTr("Use IP cache"), configuration);
    useIpCacheCheck = new QCheckBox(configuration);
    useIpCacheCheck->setObjectName(QStringLiteral("useIpCache_checkBox"));
    manageCacheButton = new QPushButton(RunTr("Manage Cache"), configuration);
    manageCacheButton->setObjectName(QStringLiteral("manageCache_pushButton"));
    cacheRow->addWidget(useIpCacheCheck);
    cacheRow->addWidget(manageCacheButton);
    cacheRow->addStretch(1);
    configForm->addRow(useIpCacheLabel, cacheRow);
    layout->addWidget(configuration);

    auto* output = new QGroupBox(RunTr("Output"), content);
    output->setObjectName(QStringLiteral("output_groupBox"));
    auto* outputForm = new QFormLayout(output);
    outputForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    instanceNameEdit = new QLineEdit(output);
    instanceNameEdit->setObjectName(QStringLiteral("zarnithIpInstanceName_lineEdit"));
    ZarRefuseUnwritableText(instanceNameEdit);
    outputForm->addRow(RunTr("ZARNITH IP instance name"), instanceNameEdit);
    outputFolderLabel = new QLabel(RunTr("Output folder"), output);
    auto* outputRow = new QHBoxLayout;
    outputFolderEdit = new QLineEdit(output);
    outputFolderEdit->setObjectName(QStringLiteral("outputFolder_lineEdit"));
    ZarRefuseUnwritableText(outputFolderEdit);
    outputFolderButton = new QPushButton(QStringLiteral("..."), output);
    outputFolderButton->setObjectName(QStringLiteral("outputFolder_pushButton"));
    outputFolderButton->setFixedWidth(20);
    outputRow->addWidget(outputFolderEdit);
    outputRow->addWidget(outputFolderButton);
    outputForm->addRow(outputFolderLabel, outputRow);
    layout->addWidget(output);

    auto* progressBox = new QGroupBox(RunTr("Progress"), content);
    progressBox->setObjectName(QStringLiteral("progress_groupBox"));
    auto* progressLayout = new QVBoxLayout(progressBox);
    progress = new InsertionProgress(progressBox);
    progress->setObjectName(QStringLiteral("insertionProgress_widget"));
    progressLayout->addWidget(progress);
    layout->addWidget(progressBox, 1);

    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The page's background shows through the scroll area.
    for (QWidget* widget : {static_cast<QWidget*>(scroll), content}) {
        QPalette palette = widget->palette();
        palette.setBrush(QPalette::Window, QBrush(Qt::transparent));
        widget->setPalette(palette);
    }
    QMetaObject::connectSlotsByName(this);
    SetButtonInsert();
}

bool RunInsertion::Versal() const
{
    return coreInsertion && IsVersalFamily(coreInsertion->LinkSettings()->Fpga().Family());
}

QString RunInsertion::What() const
{
    return cfg && cfg->Flow() == CfgDB::FlowRtl ? QStringLiteral("generation") : QStringLiteral("insertion");
}

QString RunInsertion::RunName() const
{
    return QStringLiteral("%1 %2").arg(RunIpText(), What());
}

void RunInsertion::SetCfg(CfgDB* configuration)
{
    cfg = configuration;
    coreInsertion = cfg ? cfg->CoreInsertion() : nullptr;
    runInsertion = coreInsertion ? coreInsertion->RunInsertion() : nullptr;
    if (runInsertion) {
        vivadoFolderEdit->setText(runInsertion->EdaToolPath());
        on_vivadoInstallationFolder_lineEdit_textChanged(vivadoFolderEdit->text());
        const QSignalBlocker nameBlocker(instanceNameEdit);
        const QSignalBlocker folderBlocker(outputFolderEdit);
        instanceNameEdit->setText(runInsertion->IpInstanceName());
        outputFolderEdit->setText(runInsertion->OutputFolder());
    }
    progress->SetCfg(cfg);
}

void RunInsertion::SetVivadoIntf(VivadoIntf* intf)
{
    vivado = intf;
    progress->SetVivadoIntf(intf);
}

void RunInsertion::UpdateFromConfiguration()
{
    if (!runInsertion)
        return;
    {
        const QSignalBlocker blocker(useIpCacheCheck);
        useIpCacheCheck->setChecked(runInsertion->UseCache());
    }
    progress->Refresh();
    UpdateFieldVisibility();
    if (Versal()) {
        instanceNameEdit->setText(runInsertion->IpInstanceName());
        outputFolderEdit->setText(runInsertion->OutputFolder());
    }
    SetButtonInsert();
}

void RunInsertion::UpdateFieldVisibility()
{
    const bool rtl = cfg && cfg->Flow() == CfgDB::FlowRtl;
    const bool versal = Versal();
    outputFolderLabel->setVisible(rtl || versal);
    outputFolderEdit->setVisible(rtl || versal);
    outputFolderButton->setVisible(rtl);
    SetFieldsEditable();
}

void RunInsertion::SetFieldsEditable()
{
    const bool running = IsRunning();
    // Versal in the netlist flow: the wrapper page fills both fields.
    const bool fromWrapper = Versal() && cfg && cfg->Flow() == CfgDB::FlowNetlist;
    instanceNameEdit->setReadOnly(running || fromWrapper);
    outputFolderEdit->setReadOnly(running || fromWrapper);
    vivadoFolderEdit->setReadOnly(running);
    vivadoFolderButton->setEnabled(!running);
    outputFolderButton->setEnabled(!running);
    useIpCacheCheck->setEnabled(!running);
    if (InsertionProgressImpl* row = progress->ImplementationItem())
        row->setEnabled(!running);
}

int RunInsertion::StartRun()
{
    if (IsRunning())
        return 0;
    BeginRun();
    return 0;
}

void RunInsertion::ReleaseRunControls()
{
    // The script's stop cancels the run, as the button does.
    if (IsRunning())
        CancelRun();
}

QString RunInsertion::CurrentStep() const
{
    return progress->CurrentStepTitle();
}

QString RunInsertion::VivadoFolder() const
{
    return vivadoFolderEdit->text();
}

QString RunInsertion::InstanceName() const
{
    return instanceNameEdit->text();
}

QString RunInsertion::OutputFolder() const
{
    return outputFolderEdit->text();
}

bool RunInsertion::UseIpCache() const
{
    return useIpCacheCheck->isChecked();
}

void RunInsertion::SetVivadoFolder(const QString& folder)
{
    vivadoFolderEdit->setText(folder);
}

void RunInsertion::SetInstanceName(const QString& name)
{
    instanceNameEdit->setText(name);
}

void RunInsertion::SetOutputFolder(const QString& folder)
{
    outputFolderEdit->setText(folder);
}

void RunInsertion::SetUseIpCache(bool use)
{
    useIpCacheCheck->setChecked(use);
}

InsertionProgressImpl* RunInsertion::ImplementationItem() const
{
    return progress->ImplementationItem();
}

int RunInsertion::BeginRun()
{
    if (!cfg || RefusedByOtherWork())
        return -1;
    if (cfg->Flow() == CfgDB::FlowNetlist) {
        if (!vivado || !vivado->CheckConnected(true) || !vivado->CheckSynthesizedDesign(true))
            return -1;
    }
    IpInsertionSummaryDialog summary(this);
    summary.SetFlow(cfg->Flow());
    summary.SetImplement(runInsertion->Implementation().Enable());
    summary.SetBitstream(runInsertion->Implementation().BitstreamRequested());
    // However the summary was closed, the run starts.
    summary.exec();
    return int(LaunchThread());
}

quint32 RunInsertion::LaunchThread()
{
    // One run at a time; without a project there is nothing to run.
    if (IsRunning() || !cfg)
        return 0;
    // Another page's work may have started while the summary was open.
    if (RefusedByOtherWork())
        return quint32(-1);
    {
        IPInsertXil checks;
        checks.SetConfiguration(cfg);
        quint32 code = checks.CheckInstanceName();
        if (code == 0)
            code = checks.CheckOutputFolder();
        if (code != 0)
            return code;
    }
    CfgDBCaptureUnits* units = coreInsertion->CaptureUnits();
    for (int i = 0; i < units->Count(); ++i)
        units->CaptureUnitAt(i)->SetTriggerUnitType(1);

    closing = false;
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("RunInsertionThread"));
    worker = new RunInsertionThread;
    worker->SetConfiguration(cfg);
    worker->SetVivadoIntf(vivado);
    worker->KeepWhileRunning(keptRecords);
    if (workerSetup)
        workerSetup(worker);
    worker->moveToThread(thread);

    connect(this, &RunInsertion::StartThread, worker, &RunInsertionThread::Start);
    connect(this, &RunInsertion::StopThread, worker, &RunInsertionThread::Cancel);
    connect(this, &RunInsertion::AutoSaveProjectFileDone, worker, &RunInsertionThread::AutoSaveProjectFileDone);
    connect(worker, &RunInsertionThread::SetButtonCancel, this, &RunInsertion::SetButtonCancel);
    connect(worker, &RunInsertionThread::SetButtonInsert, this, &RunInsertion::SetButtonInsert);
    connect(worker, &RunInsertionThread::AutoSaveProjectFile, this, &RunInsertion::AutoSaveProjectFile);
    connect(worker, &RunInsertionThread::CancelDone, this, &RunInsertion::CancelInsertionDone);
    connect(worker, &RunInsertionThread::Done, this, &RunInsertion::ThreadDone);
    connect(worker, &RunInsertionThread::Log, this,
            [this](const QString& text, quint32 type, bool msgBox) { Q_EMIT Log(text, type, msgBox && !closing); });
    connect(worker, &RunInsertionThread::ProgressUpdate, progress, &InsertionProgress::ProgressUpdate);
    connect(worker, &RunInsertionThread::StatusUpdate, progress, &InsertionProgress::StatusUpdate);
    connect(worker, &RunInsertionThread::SetStatusMessage, progress, &InsertionProgress::SetStatusMessage);
    connect(worker, &RunInsertionThread::StartElapsedTimer, progress, &InsertionProgress::StartElapsedTimer);
    connect(worker, &RunInsertionThread::StopElapsedTimer, progress, &InsertionProgress::StopElapsedTimer);

    work = std::make_unique<CfgDBWorkScope>(cfg, RunName());
    SetFieldsEditable();
    Q_EMIT RunStateChanged(true);
    thread->start(QThread::InheritPriority);
    Q_EMIT StartThread();
    return 0;
}

void RunInsertion::CancelRun()
{
    const QString text = QStringLiteral("Cancelling %1...").arg(RunName());
    Q_EMIT Log(text, ZarLog::Info, false);
    Q_EMIT StopThread();
    insertButton->setEnabled(false);
    if (!cancelDialog) {
        cancelDialog = new QProgressDialog(text, QString(), 0, 0, this);
        cancelDialog->setWindowTitle(QStringLiteral("Zarnith Kernwell"));
        cancelDialog->setCancelButton(nullptr);
        cancelDialog->setMinimumDuration(0);
        cancelDialog->show();
    }
}

void RunInsertion::SetButtonInsert()
{
    const int flow = cfg ? cfg->Flow() : CfgDB::FlowNetlist;
    QString text;
    if (flow == CfgDB::FlowNetlist)
        text = QStringLiteral("Insert %1    ").arg(RunIpText());
    else if (flow == CfgDB::FlowRtl)
        text = QStringLiteral("Generate %1    ").arg(RunIpText());
    insertButton->setText(text);
    insertButton->setIcon(QIcon(QStringLiteral(":/images/CoreInsertion/RunCoreInsertion.png")));
}

void RunInsertion::SetButtonCancel()
{
    const bool rtl = cfg && cfg->Flow() == CfgDB::FlowRtl;
    insertButton->setText(rtl ? QStringLiteral("Cancel Generation     ") : QStringLiteral("Cancel Insertion    "));
    insertButton->setIcon(QIcon(QStringLiteral(":/images/CoreInsertion/Stop.png")));
    progress->ResetSteps();
}

int RunInsertion::AutoSaveProjectFile()
{
    if (closing) {
        // The close has asked (or not) whether to save, and saves after the
        // run has ended: the run's own save is not the user's answer.
        Q_EMIT AutoSaveProjectFileDone(int(0x80010004u));
        return int(0x80010004u);
    }
    bool success = false;
    Q_EMIT SaveProjectFile(&success);
    if (success) {
        Q_EMIT AutoSaveProjectFileDone(0);
        return 0;
    }
    Q_EMIT Log(QStringLiteral("Failed to save the project file.\n") + QStringLiteral("ZARNITH IP insertion aborted."),
               ZarLog::Error, true);
    Q_EMIT AutoSaveProjectFileDone(int(0x80010004u));
    return int(0x80010004u);
}

void RunInsertion::CancelInsertionDone()
{
    insertButton->setEnabled(true);
    delete cancelDialog;
    cancelDialog = nullptr;
}

void RunInsertion::DeviceChanged()
{
    if (!cfg)
        return;
    UpdateFieldVisibility();
    progress->SetCfg(cfg);
}

void RunInsertion::InstanceNameChanged(QString newName)
{
    // The wrapper page wrote the record this field shows, for every part:
    // the field follows, quietly, so it never writes an older name back.
    const QSignalBlocker blocker(instanceNameEdit);
    instanceNameEdit->setText(newName);
}

void RunInsertion::OutputFolderChanged(QString newFolder)
{
    const QSignalBlocker blocker(outputFolderEdit);
    outputFolderEdit->setText(newFolder);
}

void RunInsertion::on_insert_pushButton_clicked()
{
    if (IsRunning())
        CancelRun();
    else
        BeginRun();
}

void RunInsertion::on_vivadoInstallationFolder_lineEdit_textChanged(const QString& text)
{
    if (!text.isEmpty() && QDir(text).exists()) {
        if (runInsertion)
            runInsertion->SetEdaToolPath(text);
        vivadoFolderEdit->setStyleSheet(folderEditStyle);
    } else {
        vivadoFolderEdit->setStyleSheet(QStringLiteral("color: red"));
    }
}

QString RunInsertion::ChooseFolder(const QString& title, const QString& start)
{
    if (folderChooser)
        return folderChooser(title, start);
    return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
}

void RunInsertion::on_vivadoInstallationFolder_pushButton_clicked()
{
    const QString chosen =
        ChooseFolder(QStringLiteral("Select %1 Installation Folder").arg(QStringLiteral("Vivado")), VivadoFolder());
    if (!chosen.isEmpty())
        vivadoFolderEdit->setText(chosen);
}

void RunInsertion::on_useIpCache_checkBox_stateChanged(int state)
{
    if (runInsertion)
        runInsertion->SetUseCache(state == Qt::Checked);
}

void RunInsertion::on_manageCache_pushButton_clicked()
{
    IPCacheManagerDialog dialog(this);
    dialog.exec();
}

void RunInsertion::on_zarnithIpInstanceName_lineEdit_textChanged(const QString& text)
{
    if (runInsertion)
        runInsertion->SetIpInstanceName(text);
}

void RunInsertion::on_outputFolder_lineEdit_textChanged(const QString& text)
{
    if (runInsertion)
        runInsertion->SetOutputFolder(text);
}

void RunInsertion::on_outputFolder_pushButton_clicked()
{
    const QString chosen = ChooseFolder(QStringLiteral("Select Output Folder"), OutputFolder());
    if (!chosen.isEmpty())
        outputFolderEdit->setText(chosen);
}

void RunInsertion::ThreadDone()
{
    if (!worker)
        return;
    // The run is over: only the thread's own end is left, and a thread that
    // is slow to end goes by itself.
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
    work.reset();
    SetFieldsEditable();
    Q_EMIT RunStateChanged(false);
}

QString RunInsertion::StartRefusal() const
{
    return cfg ? cfg->WorkRefusal(QStringLiteral("The %1 cannot start").arg(RunName())) : QString();
}

bool RunInsertion::RefusedByOtherWork()
{
    const QString refusal = StartRefusal();
    if (refusal.isEmpty())
        return false;
    Q_EMIT Log(refusal, ZarLog::Error, true);
    return true;
}
