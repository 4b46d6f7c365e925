#include "MainWindow.h"
#include "common/ZarSaveFile.h"
#include "common/AppKeys.h"

#include "About.h"
#include "AppImages.h"
#include "ArchiveManagerDialog.h"
#include "LogWindow.h"
#include "LogicalUnitMemConfigDialog.h"
#include "MainWindowForm.h"
#include "NewProjectDialog.h"
#include "OptionsDialog.h"
#include "RecentCfgFileDialog.h"
#include "RecentProjects.h"
#include "SaveChangesDialog.h"
#include "StatusIndicators.h"
#include "ToolBarWithoutContextMenu.h"
#include "VersionCheck.h"
#include "WebPage.h"
#include "WelcomePane.h"

#include "admin/AdminClientUi.h"
#include "admin/AdminConnectionDialog.h"
#include "admin/EmergencyDialog.h"
#include "admin/LinkDiagnosticsDialog.h"
#include "admin/MemoryAllocationUi.h"
#include "admin/RemoteFileBrowserDialog.h"
#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/CallerReport.h"
#include "common/CallerUuid.h"
#include "common/CommandLineArgs.h"
#include "common/MakerLinks.h"
#include "common/ProgramStart.h"
#include "common/ReturnMessages.h"
#include "common/UserFeedback.h"
#include "common/ZarGuiRequest.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"
#include "common/ZarStyle.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/FpgaDb.h"
#include "coreinsertion/CfgDBGuiQuestions.h"
#include "coreinsertion/CoreInsertion.h"
#include "insertion/RunInsertion.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureRanges.h"
#include "debugging/DesignDebugging.h"
#include "scripting/PythonIntf.h"
#include "scripting/PythonMsgStream.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/chDruneConnection.h"
#include "scripting/chMain.h"
#include "scripting/chProject.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdHandlers.h"
#include "unitclient/DcMemoryConfig.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneConnection.h"
#include "unitclient/DruneIntf.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWhatsThis>

namespace {

QString applicationFolder;

const QString ProjectFileExtension = QStringLiteral(".dpf");

bool IsKernwell()
{
    return AppEdition::Current() == AppEdition::Kernwell;
}

}  // namespace

void MainWindow::SetApplicationFolder(const QString& folder)
{
    applicationFolder = folder;
}

QString MainWindow::ApplicationFolder()
{
    return applicationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : applicationFolder;
}

bool MainWindow::UnattendedRun(const CommandLineArgs& args)
{
    if (args.PythonPort() != 0 || !args.ConsoleUuid().isNull())
        return true;
    return args.UiMode() == QLatin1String("headless");
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      ui(new MainWindowForm),
      statusIndicators(new StatusIndicators),
      projectRecord(std::make_shared<CfgDB>()),
      project(*projectRecord),
      vivadoRecord(std::make_shared<VivadoIntf>(&project)),
      vivadoIntf(*vivadoRecord),
      netlistExplorer(&vivadoIntf)
{
    // A run that nobody watches (started by a script or an orchestrating
    // program) must never wait on a box, from the very first one on. The
    // arguments are only looked at here, on a silent copy: the command line
    // itself (what -h and -version print) is handled on the first turn, and
    // not at all when the device database is missing.
    if (UnattendedRun(CommandLineArgs(QCoreApplication::arguments())))
        ZarMsgBox::setGuiEnabled(false);

    if (!CheckDeviceDatabase())
        return;
    // Read once for the whole run: the families and parts that projects
    // and the pages look their part up in.
    if (FpgaDb::Instance()->Path().isEmpty())
        FpgaDb::Instance()->OpenFolder(ApplicationFolder());

    QCoreApplication::setApplicationName(AppEdition::Title());
    ui->setupUi(this);
    ReturnMessages::Instance();
    // A loaded project that names no target platform asks through a dialog
    // (only while boxes are on).
    CfgDBGuiQuestions::Install();

    ApplyStyleSheet();

    welcomePage = ui->Welcome_page;
    coreInsertionPage = ui->CoreInsertion_page;
    if (RunInsertion* run = coreInsertionPage->RunInsertionPage())
        run->KeepRecordsWhileRunning({projectRecord, vivadoRecord});
    designDebuggingPage = ui->DesignDebugging_page;
    logWidget = ui->zarLogWindow_Widget;
    connect(statusIndicators, &StatusIndicators::ReconnectFpga, this, &MainWindow::ReconnectFpga);
    statusBar()->addWidget(statusIndicators, 0);
    ui->action_Whats_this->setVisible(false);
    ConnectActions();
    UpdateActions();

    userFeedback = UserFeedback::Instance();
    logWindow = new LogWindow;
    userFeedback->SetLogWindow(logWindow);
    logWindow->SetLogWidget(logWidget);
    connect(
        &initClt, &InitClt::Log, logWindow,
        [this](QString text, quint32 type) { logWindow->Log(text, type, false); }, Qt::QueuedConnection);

    logWidget->SetColor(ZarLog::Info, QColor(12, 219, 12));
    logWidget->SetColor(ZarLog::Warning, QColor(135, 205, 222));
    logWidget->SetColor(ZarLog::Error, QColor(255, 85, 85));
    logWidget->SetColor(ZarLog::CriticalError, QColor(255, 85, 85));
    LogWelcome();

    connect(coreInsertionPage, &CoreInsertion::CfgUpdated, this, &MainWindow::UpdateDesignDebuggingCfg);
    connect(coreInsertionPage, &CoreInsertion::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    connect(coreInsertionPage, &CoreInsertion::SaveProjectFile, this,
            [this](bool* success) { SaveProjectFile(success); });

    AttachUnitInterface();

    captureControl = new CaptureControl(&project, druneIntf);
    connect(captureControl, &CaptureControl::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    connect(captureControl, &CaptureControl::IpLinkStateChange, statusIndicators, &StatusIndicators::SetFpgaConnected);
    connect(designDebuggingPage, &DesignDebugging::GetCaptureRanges, captureControl,
            &CaptureControl::GetCaptureRanges);
    connect(designDebuggingPage, &DesignDebugging::ConfigureCapture, captureControl,
            &CaptureControl::ConfigureCapture);
    connect(designDebuggingPage, &DesignDebugging::StartCapture, captureControl, &CaptureControl::StartCapture);
    connect(designDebuggingPage, &DesignDebugging::StopCapture, captureControl,
            [this](CaptureTarget target) { captureControl->StopCapture(target); });
    connect(designDebuggingPage, &DesignDebugging::DownloadData, captureControl, &CaptureControl::DownloadData);
    connect(designDebuggingPage, &DesignDebugging::CancelDownloadData, captureControl,
            &CaptureControl::CancelDownloadData);
    connect(designDebuggingPage, &DesignDebugging::CancelDataEncoding, captureControl,
            &CaptureControl::CancelDataEncoding);
    connect(designDebuggingPage, &DesignDebugging::DeleteCapture, captureControl, &CaptureControl::DeleteCapture);
    connect(designDebuggingPage, &DesignDebugging::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    connect(captureControl, &CaptureControl::Progress, designDebuggingPage, &DesignDebugging::Progress);
    connect(captureControl, &CaptureControl::UpdateFromDruneConfig, designDebuggingPage,
            &DesignDebugging::UpdateFromDruneConfig);

    connect(coreInsertionPage, &CoreInsertion::SelectCoreInsertion, this,
            &MainWindow::on_action_Core_Insertion_triggered);
    connect(coreInsertionPage, &CoreInsertion::SelectDesignDebugging, this,
            &MainWindow::on_action_Design_Debugging_triggered);
    connect(designDebuggingPage, &DesignDebugging::RequestSelect, coreInsertionPage,
            &CoreInsertion::on_designDebugging_pushButton_clicked);
    connect(designDebuggingPage, &DesignDebugging::ZarLog, logWidget, &ZarLogWidget::Log);

    // The lamp and the log follow the link before it is first tried.
    connect(&vivadoIntf, &VivadoIntf::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    connect(&vivadoIntf, &VivadoIntf::VivadoConnected, statusIndicators, &StatusIndicators::SetVivadoConnected);
    vivadoIntf.ConnectFromCommandLine();
    connect(&initClt, &InitClt::RaiseWindow, this, &MainWindow::RaiseWindow, Qt::QueuedConnection);
    connect(&initClt, &InitClt::LinkToVivado, &vivadoIntf, &VivadoIntf::Connect);
    connect(&vivadoIntf, &VivadoIntf::ConnectAck, &initClt, &InitClt::LinkToVivadoAckSlot);
    initClt.SetPortsFromEnvironment();
    initClt.Start();

    ui->splitter->setSizes({8, 2});
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 0);

    auto* welcome = ui->Welcome_page;
    connect(welcome, &WelcomePane::NewProjectFile, this, &MainWindow::on_action_New_Project_triggered);
    connect(welcome, &WelcomePane::OpenProjectFile, this, &MainWindow::on_action_Open_Project_triggered);
    connect(welcome, &WelcomePane::OpenRecentProjectFile, this, &MainWindow::on_action_Open_Recent_Project_triggered);
    connect(welcome, &WelcomePane::GettingsStarted, this, &MainWindow::Getting_Started_triggered);
    connect(welcome, &WelcomePane::KnowledgeBase, this, &MainWindow::KnowledgeBase_triggered);

    coreInsertionPage->SetVivadoIntf(&vivadoIntf);
    coreInsertionPage->SetNetlistExplorer(&netlistExplorer);

    rootContext = chMain::Instance(this, druneIntf);
    connect(rootContext, &chMain::CloseApp, this, &MainWindow::on_action_Close_triggered, Qt::QueuedConnection);
    // The message-box service and the root live as long as the process: one
    // link between them, however many windows were built.
    connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, rootContext, &chMain::MessageChannel,
            Qt::UniqueConnection);
    connect(ZarMsgBox::Instance(), &ZarMsgBox::Log, logWidget, &ZarLogWidget::Log);

    projectContext = new chProject(this, &project);
    rootContext->AddContext(projectContext);
    rootContext->AddContext(coreInsertionPage->ScriptContext());
    rootContext->AddContext(designDebuggingPage->ScriptContext());
    druneConnectionContext = new chDruneConnection(&project, druneIntf);
    connect(druneConnectionContext, &chDruneConnection::DcCmdSignal, druneIntf, &DruneIntf::DcCmdSlot);
    connect(druneConnectionContext, &chDruneConnection::SaveProjectFile, this,
            [this](bool* success) { SaveProjectFile(success); });
    connect(druneConnectionContext, &chDruneConnection::ProjectFileSent, this, &MainWindow::ProjectFileSent);
    connect(druneConnectionContext, &chDruneConnection::StartStateTracking, captureControl,
            &CaptureControl::StartStateTracking);
    connect(druneConnectionContext, &chDruneConnection::Log, logWidget, &ZarLogWidget::Log);
    rootContext->AddContext(druneConnectionContext);

    consolePage = ui->tclConsole_Widget;
    consolePage->SetCommandHandler(rootContext);

    setWindowIcon(QIcon(EditionIconPath()));
    SetSplitterHandleStyle(this);

    SetTitle(QString());

    project.Clear();
    coreInsertionPage->ResetPages();
    // Binding the pages also hands the link settings to the transceiver
    // models.
    coreInsertionPage->SetCfg(&project, true);
    designDebuggingPage->SetProject(&project);
    UpdateCfg(false);
    ui->stackedWidget->setCurrentIndex(0);

    QTimer::singleShot(0, this, &MainWindow::HandleCommandLineArguments);
    QTimer::singleShot(1000, this, [this] { CheckNewSwVersion(false); });

    ApplyEditionRemovals();
    startedUp = true;
}

MainWindow::~MainWindow()
{
    // Normally done by the close event; a window torn down without one
    // (the event loop ended by other means) still stops the engines in order.
    ShutDown();

    // Pages the close took out of their tabs wait for the event loop to
    // delete them, which may not run again. They go now, one at a time,
    // while the window around them is whole: deleted with their parent, a
    // viewer among them serves events while it winds down, and that would
    // hand its page the page's own pending deletion in the middle of the
    // page's destructor.
    QList<QPointer<QObject>> descendants;
    for (QObject* child : findChildren<QObject*>())
        descendants << child;
    for (const QPointer<QObject>& child : qAsConst(descendants)) {
        if (child)
            QCoreApplication::sendPostedEvents(child, QEvent::DeferredDelete);
    }

    // The pages and the console refer to the project record, the Vivado
    // link and the netlist explorer: they go before those members do.
    if (consolePage && !consolePage->parent())
        delete consolePage;
    delete centralWidget();
    delete ui;
    ui = nullptr;
    delete statusIndicators;
}

StatusIndicators* MainWindow::Indicators() const
{
    return statusIndicators;
}

TclConsoleWidget* MainWindow::ConsolePage() const
{
    return consolePage;
}

void MainWindow::ConnectActions()
{
    const struct
    {
        QAction* action;
        void (MainWindow::*slot)();
    } links[] = {
        {ui->action_New_Project, &MainWindow::on_action_New_Project_triggered},
        {ui->action_Open_Project, &MainWindow::on_action_Open_Project_triggered},
        {ui->action_Open_Recent_Project, &MainWindow::on_action_Open_Recent_Project_triggered},
        {ui->action_Save_Project, &MainWindow::on_action_Save_Project_triggered},
        {ui->action_Save_Project_As, &MainWindow::on_action_Save_Project_As_triggered},
        {ui->action_Close_Project, &MainWindow::on_action_Close_Project_triggered},
        {ui->action_Project_Archive_Manager, &MainWindow::on_action_Project_Archive_Manager_triggered},
        {ui->action_Close, &MainWindow::on_action_Close_triggered},
        {ui->action_Core_Insertion, &MainWindow::on_action_Core_Insertion_triggered},
        {ui->action_Design_Debugging, &MainWindow::on_action_Design_Debugging_triggered},
        {ui->action_Connect_Probe, &MainWindow::on_action_Connect_Probe_triggered},
        {ui->action_Settings, &MainWindow::on_action_Settings_triggered},
        {ui->action_LogicalUnitMemConfig, &MainWindow::on_action_LogicalUnitMemConfig_triggered},
        {ui->action_Browse_Remote_Files, &MainWindow::on_action_Browse_Remote_Files_triggered},
        {ui->action_Emergency, &MainWindow::on_action_Emergency_triggered},
        {ui->action_Install_Helmdeck_Shortcut, &MainWindow::on_action_Install_Helmdeck_Shortcut_triggered},
        {ui->action_Options, &MainWindow::on_action_Options_triggered},
        {ui->action_Ibert_Mode, &MainWindow::on_action_Ibert_Mode_triggered},
        {ui->action_Check_for_updates, &MainWindow::on_action_Check_for_updates_triggered},
        {ui->action_Knowledge_Base, &MainWindow::on_action_Knowledge_Base_triggered},
        {ui->action_Whats_this, &MainWindow::on_action_Whats_this_triggered},
        {ui->action_About, &MainWindow::on_action_About_triggered},
    };
    for (const auto& link : links)
        connect(link.action, &QAction::triggered, this, link.slot);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::on_tabWidget_currentChanged);
}

void MainWindow::ApplyStyleSheet()
{
    const QString styleSheet = StyleSheetText(QStringLiteral(":/styles/default_style_windows.qss"));
    if (!styleSheet.isEmpty())
        qApp->setStyleSheet(styleSheet);
}

void MainWindow::ApplyEditionRemovals()
{
    if (IsKernwell()) {
        ui->menuTools->removeAction(ui->action_Connect_Probe);
        ui->menuTools->removeAction(ui->action_Install_Helmdeck_Shortcut);
        ui->action_Ibert_Mode->setVisible(false);
        const QList<QAction*> kept{ui->action_New_Project, ui->action_Open_Project, ui->action_Save_Project,
                                   ui->action_Save_Project_As};
        for (QAction* action : ui->mainToolBar->actions()) {
            if (action->isSeparator())
                action->setVisible(false);
            else if (!kept.contains(action))
                ui->mainToolBar->removeAction(action);
        }
    } else {
        ui->menuFile->removeAction(ui->action_New_Project);
        ui->menuTools->removeAction(ui->action_Install_Helmdeck_Shortcut);
        ui->action_Ibert_Mode->setEnabled(false);
        ui->action_Ibert_Mode->setVisible(false);
        ui->mainToolBar->removeAction(ui->action_New_Project);
        ui->mainToolBar->removeAction(ui->action_Core_Insertion);
        ui->mainToolBar->removeAction(ui->action_Design_Debugging);
    }
}

bool MainWindow::CheckDeviceDatabase()
{
    const QString folder = ApplicationFolder();
    if (QFileInfo::exists(folder + QStringLiteral("/FpgaDb/FpgaDb.xml")) ||
        QFileInfo::exists(folder + QStringLiteral("/Fpga.db")))
        return true;

    const QString text = QStringLiteral("FPGA database components are missing.\n") +
                         QStringLiteral("Please re-install %1.").arg(AppEdition::Title());
    if (!ZarMsgBox::guiEnabled()) {
        // Nobody sees a box, and the log does not exist yet: whoever started
        // the program learns why it ended from its error output.
        SayOnErrorOutput(text);
    }
    ZarMsgBox::critical(this, QStringLiteral("Application Corrupted"), text, QMessageBox::Ok);
    QTimer::singleShot(0, this, &MainWindow::on_action_Close_triggered);
    return false;
}

// The unit interface with its engine, and the two handlers the window puts
// behind the engine's own: commands reach the UI handler first, the
// interrupt handler second.
void MainWindow::AttachUnitInterface()
{
    druneIntf = new DruneIntf(false, &project);
    druneIntf->SetDeleteRemoteProject(
        AppPersistentSettings().value(AppKey::OnCloseDeleteRemoteProject, true).toBool());

    connect(druneIntf, &DruneIntf::Log, logWidget, &ZarLogWidget::Log);
    connect(druneIntf, &DruneIntf::DruneConnected, this, &MainWindow::DruneConnected);
    connect(druneIntf, &DruneIntf::SessionConnected, this, &MainWindow::SessionConnected);
    connect(druneIntf, &DruneIntf::SendProjectFile, this, &MainWindow::SendProjectFile);
    connect(druneIntf, &DruneIntf::PreCloseConnection, this, &MainWindow::PreCloseConnection);
    connect(druneIntf, &DruneIntf::ReqAppClose, this, &QWidget::close);
    connect(this, &MainWindow::PreCloseConnectionDone, druneIntf, &DruneIntf::PreCloseConnectionDone);

    cmdHandlerUi = new CmdHandlerUi(this);
    druneIntf->AddCmdHandler(cmdHandlerUi);
    // The unit client's add-unit, login and connection dialogs.
    AdminClientUi::Install();
    cmdHandlerIrq = new CmdHandlerIrq(this);
    connect(cmdHandlerIrq, &CmdHandlerIrq::IpLinkState, this, &MainWindow::IpLinkState);
    connect(cmdHandlerIrq, &CmdHandlerIrq::IpInfo, this, &MainWindow::IpInfo);
    connect(cmdHandlerIrq, &CmdHandlerIrq::UsbProbeEvent, this, &MainWindow::UsbProbeEvent);
    druneIntf->AddCmdHandler(cmdHandlerIrq);
}

void MainWindow::UpdateActions()
{
    const bool p = !projectFilePath.isEmpty();
    const bool u = AppState::Instance()->value(AppKey::DruneConnected, false).toBool();

    ui->action_Open_Project->setEnabled(!u);
    ui->action_Open_Recent_Project->setEnabled(!u);
    for (QAction* action : {ui->action_Save_Project, ui->action_Save_Project_As, ui->action_Close_Project,
                            ui->action_Project_Archive_Manager, ui->action_Options, ui->action_Core_Insertion,
                            ui->action_Design_Debugging})
        action->setEnabled(p);
    ui->action_Connect_Probe->setEnabled(p || u);
    ui->action_Settings->setEnabled(!p);
    ui->action_LogicalUnitMemConfig->setEnabled(p && u);
    ui->action_Browse_Remote_Files->setEnabled(p && u);

    if (p && !project.CoreInsertion()->Enable()) {
        ui->action_Core_Insertion->setEnabled(false);
        designDebuggingPage->UpdateCaptureUnits(false);
        ui->stackedWidget->setCurrentIndex(2);
    }
}

void MainWindow::SetTitle(const QString& path)
{
    QString title = AppEdition::Title();
    if (IsKernwell())
        title = QStringLiteral("%1-%2").arg(title, AppEdition::BuildTarget());
    if (!path.isEmpty())
        title += QStringLiteral(" - ") + path;
    setWindowTitle(title);
    if (consolePage)
        consolePage->setWindowTitle(title);
}

void MainWindow::LogWelcome()
{
    if (!logWindow)
        return;
    logWindow->Log(QStringLiteral("Welcome to %1-%2 v%3 (%4)\n")
                       .arg(AppEdition::Title(), AppEdition::BuildTarget(), AppVersionText(), AppBuildText()),
                   ZarLog::Info, false);
}

void MainWindow::SetLogFile(bool enable)
{
    if (logWidget)
        logWidget->SetLogFile(enable, enable ? ProjectLogFileName(projectFilePath) : QString(), false, ZarLog::Html);
}

QString MainWindow::ProjectLogFileName(const QString& projectPath)
{
    // Only a dot in the file's own name counts: one in a folder name would
    // send the log into a folder that does not exist.
    const int dot = projectPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < projectPath.lastIndexOf(QLatin1Char('/')))
        return projectPath;
    return projectPath.left(dot) + QStringLiteral("_KW") + projectPath.mid(dot);
}

QString MainWindow::ProjectFileFilter()
{
    return QStringLiteral("Project files (*%1)").arg(ProjectFileExtension) + QStringLiteral(";;All files (*)");
}

void MainWindow::UpdateCfg(bool showProgress)
{
    statusIndicators->SetTargetPlatform(project.TargetPlatformText());
    UpdateDesignDebuggingCfg();
    // The pages show the project's records, which a restored archive
    // replaces in place.
    coreInsertionPage->RefreshCaptureUnits();
    designDebuggingPage->UpdateCaptureUnits(showProgress);
}

void MainWindow::UpdateDesignDebuggingCfg()
{
    project.DesignDebugging()->SyncCaptureUnits(*project.CoreInsertion()->CaptureUnits());
}

void MainWindow::RaiseWindow()
{
    activateWindow();
    raise();
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    if (QWidget* page = ui->tabWidget->widget(index))
        page->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Start-up turns

void MainWindow::HandleCommandLineArguments()
{
    HandleCommandLine(CommandLineArgs::Instance());
}

void MainWindow::HandleCommandLine(const CommandLineArgs& args)
{
    // A window closed before its first turn shows and starts nothing.
    if (shutDown)
        return;
    if (args.ExitRequested()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }

    // Boxes are settled before anything can ask: the project load (its
    // target platform question included) must not wait for a user in an
    // unattended run.
    const bool unattended = UnattendedRun(args);
    if (unattended)
        ZarMsgBox::setGuiEnabled(false);

    // What the mode shows comes before the project: a project that fails to
    // load reports in boxes, and a box closed while no window of the
    // program is shown would end the program with it.
    const QString mode = args.UiMode();
    bool windowShown = true;
    if (IsKernwell() && mode == AppEdition::ActedUiMode()) {
        // The console alone, as a window of its own.
        ui->tabWidget->removeTab(ui->tabWidget->indexOf(consolePage));
        consolePage->setParent(nullptr);
        consolePage->installEventFilter(this);
        consolePage->show();
    } else if (mode == QLatin1String("headless")) {
        // Kernwell runs headless as the client edition does: asked for no
        // window, it shows none (and says below how it is reached).
        ZarMsgBox::Instance();
        ZarMsgBox::setGuiEnabled(false);
        windowShown = false;
    } else {
        show();
    }

    const bool apiRequested = !args.ConsoleUuid().isNull() || args.PythonPort() != 0;
    if (!args.ProjectFile().isEmpty()) {
        const quint32 res = LoadProjectFile(args.ProjectFile(), false, false, true);
        if (res != 0 && !ZarMsgBox::guiEnabled()) {
            // Nobody reads the window's log: whoever started the program
            // learns it from the error output.
            SayOnErrorOutput(ZarWithReason(
                QStringLiteral("%1 (%2)").arg(ReturnMessages::Instance()->Text(res), args.ProjectFile()),
                loadFailureReason));
        }
        // With no window, no Python API and no script, nothing could use
        // the program without its project: it ends, telling the failure.
        if (res != 0 && !windowShown && !apiRequested && args.SourceFile().isEmpty()) {
            runFailed = true;
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
    }

    // A headless run without a Python API and without a script has no way
    // in: whoever started it learns so at once, not after waiting for it.
    if (!windowShown && !apiRequested && args.SourceFile().isEmpty()) {
        SayOnErrorOutput(
            QStringLiteral("%1 runs headless without -python_api and without -source: nothing can reach it. "
                           "Give it a Python API port with -python_api:<port> (-python_api alone takes 7002 or "
                           "the next free port) or a Tcl file with -source <file>; this run goes on until it is "
                           "ended from outside.")
                .arg(AppEdition::Title()));
    }

    // In shell mode the console is all there is: from here on (scripts,
    // typed commands, the runs they start) a box would stop the shell until
    // someone found it, so its text comes out in the console and the log
    // instead, questions answered as in any unattended run. The command line's
    // project has reported above in boxes over the console; a user who
    // wants boxes back says so (set_property show_dialogs true).
    if (IsKernwell() && mode == AppEdition::ActedUiMode())
        ZarMsgBox::setGuiEnabled(false);

    if (apiRequested)
        StartPythonApi(args);

    // The file of the command line handled here (not necessarily the
    // process's own) is sourced on the next turn.
    const QString source = args.SourcePath();
    QTimer::singleShot(0, this, [this, source] { HandleCommandLineSource(source); });
}

void MainWindow::StartPythonApi(const CommandLineArgs& args)
{
    ZarMsgBox::setGuiEnabled(false);
    pythonIntf = new PythonIntf(rootContext);
    connect(pythonIntf, &PythonIntf::Log, logWidget, &ZarLogWidget::Log);
    connect(pythonIntf, &PythonIntf::CloseApp, this, &MainWindow::on_action_Close_triggered, Qt::QueuedConnection);

    // The server holds the unit login of this program. A start by a user
    // serves scripts on this machine only (the loopback addresses); a start
    // for another program (the uuid it passed) serves that program alone,
    // which names the uuid in every call.
    // (A test that plays a unit's host on a loopback address names it in
    // ZAR_TEST_LISTEN_HOST, and its own host mediator in
    // ZAR_TEST_MEDIATOR_PORT.)
    const QString testHost = qEnvironmentVariable("ZAR_TEST_LISTEN_HOST");
    // The uuid the starter's calls name, when it handed one over in the
    // environment (the suite's own programs do): the command line's uuid,
    // which every account reads, then only names where the port goes. One
    // handed over that is no uuid names nobody.
    const CallerUuid::HandOver handed = CallerUuid::TakeHandedOver();
    CallerReport::TakeHandedOver();
    QUuid handedCaller = handed.uuid;
    if (handed.given && handedCaller.isNull()) {
        handedCaller = QUuid::createUuid();
        logWidget->Log(QStringLiteral("The caller uuid handed over in %1 is not a uuid: every call will be refused.")
                           .arg(QLatin1String(CallerUuid::HandOverVariable)),
                       ZarLog::Warning);
    }
    if (!args.ConsoleUuid().isNull()) {
        // Started through the host mediator for a Halvern that may sit on
        // another machine: every interface.
        pythonIntf->SetListenHost(testHost.isEmpty() ? QStringLiteral("[::]") : testHost);
        bool mediatorGiven = false;
        const uint mediatorPort = qEnvironmentVariable("ZAR_TEST_MEDIATOR_PORT").toUInt(&mediatorGiven);
        if (mediatorGiven && mediatorPort > 0 && mediatorPort <= 0xFFFF)
            pythonIntf->SetHostMediatorPort(quint16(mediatorPort));
        pythonIntf->StartByUuid(args.ConsoleUuid(), handedCaller);
        return;
    }
    // A local parent reads the port over a local socket and connects to
    // 127.0.0.1.
    if (!args.PythonUuid().isNull()) {
        pythonIntf->SetListenHost(testHost.isEmpty() ? QStringLiteral("127.0.0.1") : testHost);
        pythonIntf->SetCallerUuid(handed.given ? handedCaller : args.PythonUuid());
    }
    int port = args.PythonPort();
    const ZarRes res = pythonIntf->StartByPort(port);
    // A start that bound no port has nothing to report; neither has a run
    // without a parent to report to.
    if (res.HasError() || pythonIntf->BoundPort() == 0 || args.PythonUuid().isNull())
        return;
    PythonIntf::ReportPortToParent(args.PythonUuid(), port);
}

void MainWindow::HandleCommandLineSource(const QString& path)
{
    if (shutDown || path.isEmpty() || !consolePage)
        return;
    // The path was made absolute when the command line was read: loading a
    // project has moved the current folder since.
    consolePage->SourceFile(path, true, true);
}

void MainWindow::CheckNewSwVersion(bool showDialog)
{
    if (shutDown)
        return;
    auto* check = new VersionCheck;
    if (logWindow)
        connect(check, &VersionCheck::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    check->Start(showDialog);
}

// ---------------------------------------------------------------------------
// Project

void MainWindow::SetProjectPaths(const QString& path)
{
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    AppState* state = AppState::Instance();
    state->setValue(AppKey::ProjectName, info.completeBaseName());
    state->setValue(AppKey::ProjectPath, info.absolutePath());
    state->setValue(AppKey::ProjectFilePath, info.absoluteFilePath());
}

bool MainWindow::ProjectChangeRefused(const QString& refused, bool quiet)
{
    const QString refusal = project.WorkRefusal(refused);
    if (refusal.isEmpty())
        return false;
    if (logWindow)
        logWindow->Log(refusal, ZarLog::Error, !quiet);
    return true;
}

quint32 MainWindow::LoadProjectFile(const QString& path, bool addToRecent, bool quiet, bool disconnectFirst)
{
    loadFailureReason.clear();
    // The work reads and writes the records that the load replaces.
    if (ProjectChangeRefused(chProject::OpenProjectRefused(), quiet))
        return ProjectInUse;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The absolute path, taken before anything moves the current folder.
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    // The file is read into a record of its own first: one that cannot be
    // read leaves the program as it was (project, pages, unit connection,
    // paths and current folder), so nothing goes on pointing into a project
    // that was cleared.
    CfgDB loaded;
    const quint32 res = loaded.Load(absolutePath, quiet, false);
    if (res != 0) {
        loadFailureReason = loaded.LoadFailureReason();
        if (!quiet)
            logWindow->Log(ZarWithReason(QStringLiteral("%1 (%2)").arg(ReturnMessages::Instance()->Text(res),
                                                                    absolutePath),
                                         loadFailureReason),
                           ZarLog::Error, true);
        QApplication::restoreOverrideCursor();
        return res;
    }

    if (disconnectFirst && druneIntf)
        druneIntf->DisconnectDrune();
    // The session folder belongs to the unit connection, not to the file.
    const QString sessionFolder = project.SessionTargetFolder();
    project.Clear();
    coreInsertionPage->ResetPages();
    project = loaded;
    project.SetSessionTargetFolder(sessionFolder);

    projectFilePath = absolutePath;
    SetProjectPaths(projectFilePath);
    SetLogFile(true);
    LogWelcome();
    if (addToRecent)
        RecentProjects::Add(*RecentProjects::OpenSettings(), projectFilePath);
    coreInsertionPage->SetCfg(&project, false);
    designDebuggingPage->SetProject(&project);
    UpdateCfg(ZarMsgBox::guiEnabled());
    // What the pages fill in for settings the file leaves out (a part
    // for a project that names none, the link's swing tables) is part
    // of opening it: a project that was only opened is not changed.
    project.SnapshotSaved();
    coreInsertionPage->on_linkCfg_pushButton_clicked();
    statusIndicators->SetFlowType(CfgDB::FlowName(project.Flow()));
    const CfgDBLinkSettings* links = project.CoreInsertion()->LinkSettings();
    statusIndicators->SetFpgaLink(
        QStringLiteral("%1 transceivers at %2 Gb/s")
            .arg(links->Upstream().NrOfEnabledMgts())
            .arg(QString::number(double(links->RefClock().LineRate()) / 1e9, 'g', 12)));
    SetTitle(projectFilePath);
    UpdateActions();
    ui->stackedWidget->setCurrentIndex(1);
    QApplication::restoreOverrideCursor();
    return res;
}

bool MainWindow::CloseProject(bool closing)
{
    // The program's close has ended the run before it comes here, and
    // clears nothing.
    if (!closing && ProjectChangeRefused(chProject::CloseProjectRefused()))
        return false;
    projectClosing = true;
    if (druneIntf)
        druneIntf->DisconnectDrune();
    if (closing)
        return true;

    project.Clear();
    coreInsertionPage->ResetPages();
    coreInsertionPage->SetCfg(&project, true);
    designDebuggingPage->SetProject(&project);
    UpdateCfg(false);
    ui->stackedWidget->setCurrentIndex(0);

    AppState::Instance()->setValue(AppKey::ProjectName, QString());
    projectFilePath.clear();
    SetLogFile(false);
    SetTitle(QString());
    statusIndicators->SetFpgaLink(QString());
    statusIndicators->SetFlowType(QString());
    UpdateActions();
    projectClosing = false;
    return true;
}

bool MainWindow::ConfirmProjectClose(bool programCloses)
{
    quint32 saveResult = 0;
    const bool leave = SaveChangesDialog::ConfirmLeave(!projectFilePath.isEmpty(), ProjectFileChanged(), [&] {
        if (programCloses)
            EndInsertionRun();
        saveResult = SaveProjectFile();
    });
    // Changes that were to be saved and could not be are not dropped behind
    // the user's back: the project stays (and its error is on screen). An
    // unattended run goes on, with the error in its log.
    if (leave && saveResult != 0 && DialogsShown())
        return false;
    return leave;
}

bool MainWindow::ProjectFileChanged() const
{
    return project.IsModified(CfgDB::AllSections);
}

quint32 MainWindow::SaveProjectFile(bool* success)
{
    quint32 res = 0;
    bool saved = false;
    if (!projectFilePath.isEmpty()) {
        if (projectFilePath.size() < 4 || !projectFilePath.endsWith(ProjectFileExtension)) {
            projectFilePath += ProjectFileExtension;
            // The run-time values name the file that is written.
            SetProjectPaths(projectFilePath);
        }
        res = project.Save(projectFilePath);
        saved = res == 0;
        if (saved)
            RecentProjects::Add(*RecentProjects::OpenSettings(), projectFilePath);
        else if (logWindow)
            logWindow->Log(ZarWithReason(QStringLiteral("%1 (%2)").arg(ReturnMessages::Instance()->Text(res),
                                                                       projectFilePath),
                                         project.SaveFailureReason()),
                           ZarLog::Error, true);
    } else {
        res = SaveProjectFileAs(&saved);
    }
    // While a project stays loaded its log follows the project file, also
    // when this save gave the file its extension; a file that was not
    // written gets no log beside it.
    if (saved)
        FollowProjectFile();
    if (success) {
        LogWelcome();
        *success = saved;
        SetTitle(projectFilePath);
    }
    return res;
}

void MainWindow::FollowProjectFile()
{
    // Pointing the log at the file it already writes keeps what it holds.
    SetLogFile(true);
    SetTitle(projectFilePath);
}

quint32 MainWindow::SaveProjectFileAs(bool* success)
{
    if (!DialogsShown()) {
        // Nobody could answer the file dialog: nothing is chosen.
        if (success)
            *success = false;
        return 0;
    }
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save Project File"), projectFilePath,
                                                          ProjectFileFilter());
    return SaveProjectFileAs(fileName, success);
}

quint32 MainWindow::SaveProjectFileAs(const QString& fileName, bool* success)
{
    if (fileName.isEmpty()) {
        if (success)
            *success = false;
        return 0;
    }
    const QString previous = projectFilePath;
    projectFilePath = fileName;
    SetProjectPaths(projectFilePath);
    bool saved = false;
    const quint32 res = SaveProjectFile(&saved);
    if (!saved && !previous.isEmpty()) {
        // Nothing was written there: the project, its title, its log and
        // the next Save stay with the file it came from.
        projectFilePath = previous;
        SetProjectPaths(projectFilePath);
        FollowProjectFile();
    }
    if (success)
        *success = saved;
    return res;
}

quint32 MainWindow::CreateProject(QString projectType, QString projectName, QString desinationFolder,
                                  QString platformName)
{
    if (ProjectChangeRefused(chProject::NewProjectRefused()))
        return ProjectInUse;
    project.SetVendorName(AppEdition::Vendor());
    CloseProject(false);
    project.SetVendorName(AppEdition::Vendor());
    project.SetFlow(projectType == QLatin1String("netlist") ? CfgDB::FlowNetlist : CfgDB::FlowRtl);
    project.SetTargetPlatformByName(platformName);

    projectFilePath = desinationFolder + QLatin1Char('/') + projectName;
    // The path is set: the save writes there or answers why not.
    quint32 res = SaveProjectFile();
    if (res == 0)
        res = LoadProjectFile(projectFilePath, false, true, true);
    if (res != 0) {
        // Nothing half-made stays open under a file that was not written.
        CloseProject(false);
        return res;
    }
    AppState::Instance()->setValue(AppKey::ProjectName, projectFilePath);
    SetTitle(projectFilePath);
    return 0;
}

// ---------------------------------------------------------------------------
// Close

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close that comes (from a script, the API or the unit) while a
    // dialog or box is open for a worker that waits for its answer (the
    // Vivado link's time-out question during a run) runs inside that
    // dialog: ending the run from here would wait for the worker, which
    // waits for the dialog below. It is put off until the dialog returned.
    if (startedUp && !shutDown && ZarGuiRequest::InWaitedWork()) {
        event->ignore();
        DeferClose();
        return;
    }
    if (startedUp && !shutDown && !ConfirmProjectClose(true)) {
        event->ignore();
        return;
    }
    if (!shutDown) {
        initClt.SendClosing();
        if (pythonIntf)
            pythonIntf->Shutdown();
    }
    ShutDown();
    if (consolePage && !consolePage->parent())
        consolePage->hide();
    event->accept();
}

void MainWindow::DeferClose()
{
    if (closeDeferred)
        return;
    closeDeferred = true;
    if (logWindow)
        logWindow->Log(QStringLiteral("The program closes once the open dialog has been answered."), ZarLog::Info,
                       false);
    auto* timer = new QTimer(this);
    timer->setInterval(DeferredCloseCheckMs);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // Also fired inside the dialog's own event loop: only once that
        // has returned does the close go on.
        if (ZarGuiRequest::InWaitedWork())
            return;
        timer->stop();
        timer->deleteLater();
        closeDeferred = false;
        close();
    });
    timer->start();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == consolePage && event->type() == QEvent::Close && !shutDown) {
        // Closing the console alone is closing the program.
        if (!close())
            event->ignore();
        return !event->isAccepted();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ShutDown()
{
    if (shutDown)
        return;
    shutDown = true;
    if (!startedUp)
        return;

    // The run works on the project and the Vivado link: it ends first.
    EndInsertionRun();
    CloseProject(true);
    // A command still waiting for the user's Vivado (another page's worker)
    // would hold the link, and the close, for as long as Vivado does not
    // answer; an idle link still gets its goodbye.
    vivadoIntf.Abandon();
    vivadoIntf.Disconnect();

    delete pythonIntf;
    pythonIntf = nullptr;

    // The root outlives the window: it must not keep contexts that go.
    rootContext->RemoveContext(druneConnectionContext);
    delete druneConnectionContext;
    druneConnectionContext = nullptr;
    rootContext->RemoveContext(projectContext);
    delete projectContext;
    projectContext = nullptr;
    rootContext->RemoveContext(coreInsertionPage->ScriptContext());
    rootContext->RemoveContext(designDebuggingPage->ScriptContext());

    // The viewers read databases on the unit through the unit interface
    // (closing one closes its file there): they let go of them while it
    // still exists, also when the connection was lost before and no
    // PreCloseConnection released them.
    designDebuggingPage->ClosePages();

    delete captureControl;
    captureControl = nullptr;
    // Ends the unit client engine and its command queue thread.
    delete druneIntf;
    druneIntf = nullptr;

    delete logWindow;
    logWindow = nullptr;
}

void MainWindow::EndInsertionRun()
{
    RunInsertion* run = coreInsertionPage ? coreInsertionPage->RunInsertionPage() : nullptr;
    if (!run || !run->IsRunning())
        return;
    // A box of the run's end would wait for a user who is closing the
    // program: its text goes to the log, and a question takes the answer
    // of an unattended run.
    const bool boxes = ZarMsgBox::guiEnabled();
    ZarMsgBox::setGuiEnabled(false);
    run->EndRun();
    ZarMsgBox::setGuiEnabled(boxes);
}

// ---------------------------------------------------------------------------
// Menu actions

bool MainWindow::DialogsShown()
{
    return ZarMsgBox::guiEnabled();
}

// The project flows below need someone to answer their dialogs; in an
// unattended run they leave everything as it is.

void MainWindow::on_action_New_Project_triggered()
{
    // Refused before the save question, which would be asked for nothing;
    // a work started while it was open refuses the close.
    if (!DialogsShown() || ProjectChangeRefused(chProject::NewProjectRefused()) || !ConfirmProjectClose() ||
        !CloseProject(false))
        return;

    NewProjectDialog dialog(&project, this);
    if (dialog.exec() != 0)
        return;
    projectFilePath = dialog.ProjectPath();
    SaveProjectFile();
    if (LoadProjectFile(projectFilePath, false, false, true) != 0)
        return;
    AppState::Instance()->setValue(AppKey::ProjectName, projectFilePath);
    SetTitle(projectFilePath);
}

void MainWindow::on_action_Open_Project_triggered()
{
    if (!DialogsShown() || ProjectChangeRefused(chProject::OpenProjectRefused()) || !ConfirmProjectClose())
        return;
    QString location = projectFilePath;
    if (location.isEmpty())
        location = AppState::Instance()->value(AppKey::ProjectPath, QString()).toString();

    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Project File"), location, ProjectFileFilter());
    if (!file.isEmpty())
        LoadProjectFile(file, true, false, true);
}

void MainWindow::on_action_Open_Recent_Project_triggered()
{
    if (!DialogsShown() || ProjectChangeRefused(chProject::OpenProjectRefused()))
        return;
    const QString file = RecentCfgFileDialog::ChooseRecentProject([this] { return ConfirmProjectClose(); });
    if (!file.isEmpty())
        LoadProjectFile(file, true, false, true);
}

void MainWindow::on_action_Save_Project_triggered()
{
    SaveProjectFile();
}

void MainWindow::on_action_Save_Project_As_triggered()
{
    SaveProjectFileAs();
}

void MainWindow::on_action_Close_Project_triggered()
{
    if (!ProjectChangeRefused(chProject::CloseProjectRefused()) && ConfirmProjectClose())
        CloseProject(false);
}

void MainWindow::on_action_Project_Archive_Manager_triggered()
{
    if (!DialogsShown())
        return;
    ArchiveManagerDialog dialog(&project, this);
    connect(&dialog, &ArchiveManagerDialog::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    connect(&dialog, &ArchiveManagerDialog::UpdateCfg, this, [this] { UpdateCfg(false); });
    // Row i stands for archive i: the list must show every archive before
    // any action can map a row to one.
    dialog.Populate();
    dialog.exec();
}

void MainWindow::on_action_Close_triggered()
{
    close();
}

void MainWindow::on_action_Core_Insertion_triggered()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void MainWindow::on_action_Design_Debugging_triggered()
{
    designDebuggingPage->UpdateCaptureUnits(false);
    ui->stackedWidget->setCurrentIndex(2);
}

void MainWindow::on_action_Connect_Probe_triggered()
{
    ConnectDrune(true);
}

void MainWindow::on_action_Settings_triggered()
{
    if (!DialogsShown() || !druneIntf)
        return;
    AdminConnectionDialog dialog(druneIntf->Client()->Cfg(), this);
    connect(&dialog, &AdminDialog::DcCmdSignal, druneIntf, &DruneIntf::DcCmdSlot);
    connect(&dialog, &AdminDialog::Log, logWindow, qOverload<QString, uint, bool>(&LogWindow::Log));
    dialog.SetDruneClient(druneIntf->Client());
    cmdHandlerUi->SetAdminDialog(&dialog);
    dialog.exec();
    cmdHandlerUi->SetAdminDialog(nullptr);
}

void MainWindow::on_action_LogicalUnitMemConfig_triggered()
{
    DcMemoryTarget target;
    if (!druneIntf || !CurrentMemoryTarget(*druneIntf->Client()->Cfg(), target) || !DialogsShown())
        return;
    UpdateDesignDebuggingCfg();
    LogicalUnitMemConfigDialog dialog(this);
    dialog.Editor()->SetTotalMemory(int(target.logicalUnit->memory));
    dialog.Editor()->SetEntries(CaptureMemoryEntries(project));
    dialog.exec();
    if (!dialog.Applied())
        return;

    // The unit takes the allocation first; the project follows only then.
    ZarRes res = SendCaptureMemory(*druneIntf->Client(), target, project, dialog.MemoryConfig());
    if (res.HasError()) {
        ZarLog::MessageType type = ZarLog::Error;
        bool box = false;
        const QString text = res.TakeReport(&type, &box);
        if (!text.isEmpty())
            logWidget->Log(text, type, box);
    } else {
        SaveProjectFile();
    }
    designDebuggingPage->UpdateCaptureRanges();
}

void MainWindow::on_action_Browse_Remote_Files_triggered()
{
    if (!druneIntf || !druneIntf->Client()->IsConnected() || !DialogsShown())
        return;
    RemoteFileBrowserDialog dialog(this);
    connect(&dialog, &RemoteFileBrowserDialog::Log, logWidget, &ZarLogWidget::Log);
    connect(&dialog, &RemoteFileBrowserDialog::DcCmdSignal, druneIntf, &DruneIntf::DcCmdSlot);
    dialog.exec();
}

void MainWindow::on_action_Emergency_triggered()
{
    if (!DialogsShown() || !druneIntf)
        return;
    EmergencyDialog dialog(druneIntf->Client(), this);
    connect(&dialog, &AdminDialog::Log, logWidget, &ZarLogWidget::Log);
    connect(&dialog, &AdminDialog::DcCmdSignal, druneIntf, &DruneIntf::DcCmdSlot);
    cmdHandlerUi->SetEmergencyDialog(&dialog);
    dialog.exec();
    cmdHandlerUi->SetEmergencyDialog(nullptr);
}

void MainWindow::on_action_Install_Helmdeck_Shortcut_triggered()
{
#ifdef Q_OS_WIN
    const QString folder = ApplicationFolder();
    const QString installer = QStringLiteral("%1/%2").arg(folder, QStringLiteral("Vostrel.exe"));
    if (QFileInfo::exists(installer)) {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(installer, QStringList());
        process.waitForFinished(-1);
        return;
    }
    ZarMsgBox::critical(this, QStringLiteral("Application Error"),
                        QStringLiteral("Failed to find application file \"%1\".").arg(installer) +
                            QStringLiteral("\n\nPlease reinstall ZARNITH software to fix the problem."),
                        QMessageBox::Ok);
#else
    // The shortcut installer is a Windows program; desktops here take their
    // launchers from the system's packages.
    ZarMsgBox::information(this, QStringLiteral("Install Shortcut"),
                           QStringLiteral("The shortcut installer \"Vostrel.exe\" is a Windows program; it is not "
                                          "available on this system."),
                           QMessageBox::Ok);
#endif
}

void MainWindow::on_action_Options_triggered()
{
    if (!DialogsShown())
        return;
    OptionsDialog dialog(&project, druneIntf ? druneIntf->Client() : nullptr);
    const QMetaObject::Connection timeout =
        connect(&dialog, &OptionsDialog::VivadoLinkTimeoutChanged, &vivadoIntf, &VivadoIntf::VivadoLinkTimeoutChanged);
    const QMetaObject::Connection transceivers = connect(
        &dialog, &OptionsDialog::AdvancedTransceiverSettings, coreInsertionPage,
        &CoreInsertion::AdvancedTransceiverSettings);
    dialog.exec();
    disconnect(timeout);
    disconnect(transceivers);
}

void MainWindow::on_action_Ibert_Mode_triggered()
{
    if (druneIntf)
        druneIntf->RequestIbertMode();
}

void MainWindow::on_action_Check_for_updates_triggered()
{
    CheckNewSwVersion(true);
}

void MainWindow::OpenWebPage(const char* address)
{
    ::OpenWebPage(QString::fromLatin1(address));
}

void MainWindow::Getting_Started_triggered()
{
    OpenWebPage(MakerLinks::GettingStarted);
}

void MainWindow::KnowledgeBase_triggered()
{
    OpenWebPage(MakerLinks::KnowledgeBase);
}

void MainWindow::on_action_Knowledge_Base_triggered()
{
    KnowledgeBase_triggered();
}

void MainWindow::on_action_Whats_this_triggered()
{
    QWhatsThis::enterWhatsThisMode();
}

void MainWindow::on_action_About_triggered()
{
    if (!DialogsShown())
        return;
    About about;
    about.exec();
}

// ---------------------------------------------------------------------------
// Unit, probe and IP events

void MainWindow::DruneConnected(bool connected)
{
    AppState* state = AppState::Instance();
    state->setValue(AppKey::DruneConnected, connected);
    statusIndicators->SetDruneConnected(connected);
    state->setValue(AppKey::ProbeConnected, connected);
    state->setValue(AppKey::ProbeUsed, connected);
    statusIndicators->SetProbeConnected(connected);
    statusIndicators->SetProbeUsed(connected);
    UpdateActions();
}

void MainWindow::SessionConnected(bool connected)
{
    // Every capture unit is captured on the session's logical unit: the
    // pages' requests name it from now on.
    QString serialNr;
    qint32 logicalUnit = -1;
    if (connected && druneIntf && druneIntf->Client()) {
        DruneClient* client = druneIntf->Client();
        QMutexLocker lock(&client->CfgMutex());
        const DcCfgList* units = client->Cfg();
        if (units && units->Current() && units->CurrentLogicalUnit()) {
            serialNr = units->Current()->serialNumber;
            logicalUnit = qint32(units->CurrentLogicalUnit()->uuid);
        }
    }
    project.DesignDebugging()->SetCaptureTargets(serialNr, logicalUnit);
    designDebuggingPage->SetSessionConnected(connected);
    // The viewers open captures on the unit through its session.
    designDebuggingPage->SetRemoteFileIntf(connected ? druneIntf : nullptr, connected ? druneIntf : nullptr);
}

void MainWindow::PreCloseConnection(QString serialNr)
{
    Q_UNUSED(serialNr);
    designDebuggingPage->PreCloseConnection(projectClosing);
    AppState* state = AppState::Instance();
    state->setValue(AppKey::IpConnected, false);
    state->setValue(AppKey::IpIdRead, false);
    state->setValue(AppKey::IpValidId, false);
    statusIndicators->SetFpgaConnected(false);
    statusIndicators->SetValidIp(false);
    if (!projectClosing)
        designDebuggingPage->UpdateCaptureUnits(false);
    // The unit interface waits for this before it closes the connection.
    Q_EMIT PreCloseConnectionDone();
}

void MainWindow::IpLinkState(quint32 logicalLinkUuid, bool linkUp)
{
    AppState* state = AppState::Instance();
    const bool known = state->contains(AppKey::IpConnected);
    const bool wasUp = state->value(AppKey::IpConnected, false).toBool();
    // Reconnecting is offered while the link is down and was not up a
    // moment ago.
    statusIndicators->ShowFpgaReconnect(!linkUp && !wasUp);
    if (known && wasUp == linkUp)
        return;

    state->setValue(AppKey::IpConnected, linkUp);
    statusIndicators->SetFpgaConnected(linkUp);
    if (!linkUp) {
        state->setValue(AppKey::IpIdRead, false);
        state->setValue(AppKey::IpValidId, false);
        statusIndicators->SetValidIp(false);
    }
    designDebuggingPage->UpdateCaptureUnits(false);
    ForwardIpLinkState(logicalLinkUuid, linkUp);
}

void MainWindow::ForwardIpLinkState(quint32 logicalLinkUuid, bool linkUp)
{
    Q_UNUSED(logicalLinkUuid);
    PythonMsgStream* stream = pythonIntf ? pythonIntf->MsgStream() : nullptr;
    if (!stream || !druneIntf || !druneIntf->Client())
        return;
    // The API names the link by the first slot and connector of the
    // current logical unit; without one there is nothing to name.
    QPair<quint16, quint16> first;
    {
        DruneClient* client = druneIntf->Client();
        QMutexLocker lock(&client->CfgMutex());
        const DcCfgList* units = client->Cfg();
        const DcCfgLogicalUnit* unit = units ? units->CurrentLogicalUnit() : nullptr;
        if (!unit || unit->connectorIds.isEmpty())
            return;
        first = unit->connectorIds.first();
    }
    stream->PushIpLinkState(first.first, first.second, linkUp);
}

void MainWindow::IpInfo(DcIpInfo info)
{
    const DcIpCheck check = CheckIpInfo(info, project.CoreInsertion()->EcoId() != 0);
    AppState* state = AppState::Instance();
    state->setValue(AppKey::IpValidId, check.valid);
    state->setValue(AppKey::IpIdRead, true);
    statusIndicators->SetValidIp(check.valid);
    // An archived configuration made for the detected IP is taken instead.
    if (!check.message.isEmpty() && !RestoreArchiveForIp(QUuid(info.ipUuid), info.ecoId))
        logWidget->Log(check.message, ZarLog::Error, true);

    designDebuggingPage->UpdateCaptureUnits(false);
}

bool MainWindow::RestoreArchiveForIp(const QUuid& uuid, quint16 ecoId)
{
    // An IP that gave no readable uuid matches no archive (archives made
    // before any IP was generated carry none either).
    if (uuid.isNull())
        return false;
    const int index = project.FindArchive(uuid, ecoId);
    if (index < 0)
        return false;
    const QString refusal = ArchiveManagerDialog::RestoreRefusal(project);
    if (!refusal.isEmpty()) {
        const QString text =
            QStringLiteral("The archive of the detected IP, uuid %1, was not restored. ").arg(uuid.toString());
        logWindow->Log(text + refusal, ZarLog::Error, false);
        return false;
    }
    const CfgDBArchive* archive = project.RestoreArchive(index);
    if (!archive)
        return false;

    AppState* state = AppState::Instance();
    state->setValue(AppKey::IpIdRead, true);
    state->setValue(AppKey::IpValidId, true);
    statusIndicators->SetValidIp(true);
    DruneConnection connection(&project, druneIntf, this);
    connection.RefreshCaptureMemory();
    UpdateCfg(false);

    QString text = QStringLiteral("Successfully restored archive");
    if (!archive->Name().isEmpty())
        text += QStringLiteral("\"%1\", ").arg(archive->Name());
    text += QStringLiteral(" with IP uuid ") + uuid.toString();
    if (ecoId != 0)
        text += QStringLiteral(" and ECO ID %1").arg(ecoId);
    text += QLatin1Char('.');
    logWindow->Log(text, ZarLog::Info, true);
    return true;
}

void MainWindow::UsbProbeEvent(DcUsbProbeEventInfo event)
{
    logWindow->Log(UsbProbeEventText(event), ZarLog::Info, false);
    if (event.attached || event.detached) {
        AppState::Instance()->setValue(AppKey::ProbeConnected, event.attached);
        statusIndicators->SetProbeConnected(event.attached);
    }
    UpdateActions();
}

void MainWindow::SendProjectFile(QString fileName, bool* done)
{
    Q_UNUSED(fileName);
    ConnectDrune(false);
    if (done)
        *done = true;
}

void MainWindow::ProjectFileSent()
{
    designDebuggingPage->UpdateCaptureRanges();
}

void MainWindow::ReadFlashParams()
{
    designDebuggingPage->UpdateCaptureUnits(false);
}

void MainWindow::ReconnectFpga()
{
    logWindow->Log(QStringLiteral("Trying to reconnect to the FPGA..."), ZarLog::Info, false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ConnectDrune(false);
}

void MainWindow::ConnectDrune(bool showDialog)
{
    if (!druneIntf)
        return;
    DruneConnection connection(&project, druneIntf, this);
    connect(&connection, &DruneConnection::Log, logWidget, &ZarLogWidget::Log);
    connect(&connection, &DruneConnection::SaveProjectFile, this, [this](bool* success) { SaveProjectFile(success); });
    connect(&connection, &DruneConnection::ProjectFileSent, this, &MainWindow::ProjectFileSent);
    connect(&connection, &DruneConnection::StartStateTracking, captureControl, &CaptureControl::StartStateTracking);

    cmdHandlerUi->SetConnectionDialog(connection.ConnectionDialog());
    const quint32 res = connection.Run(showDialog);
    cmdHandlerUi->SetConnectionDialog(nullptr);
    UpdateCfg(false);
    if (res == 0)
        OpenLinkDiagnostics();
}

void MainWindow::OpenLinkDiagnostics()
{
    if (!druneIntf)
        return;
    DcCfgList* units = druneIntf->Client()->Cfg();
    const QList<DcCfgDrune*> inUse = DrunesWithSessionInUse(units->Drunes());
    if (inUse.isEmpty())
        return;
    const DcCfgDrune* unit = inUse.first();
    if (!unit->HasActiveSession() || !unit->HasIbertSession())
        return;
    const QList<DcCfgSession*> sessions = unit->Sessions();
    if (sessions.isEmpty() || sessions.first()->logicalUnits.isEmpty() || !DialogsShown())
        return;
    DcCfgSession* session = sessions.first();
    const DcCfgLogicalUnit* logicalUnit = session->logicalUnits.first();
    DcCfgLink* link = FirstConnectedLink(units->Drunes());
    if (!link)
        return;
    QList<quint8> channels;
    for (quint32 lane : logicalUnit->UsedLanes())
        channels << quint8(lane);

    // The project's transceivers send towards the unit: their swing is the
    // one the diagnostics can change.
    const CfgDBTxDiffCtrl& swing = project.CoreInsertion()->LinkSettings()->Upstream().TxDiffCtrl();
    LinkDiagnosticsDialog dialog(link, session, channels, swing.AllowedValues(), swing.DefaultValue(), nullptr);
    connect(&dialog, &LinkDiagnosticsDialog::DcCmdSignal, druneIntf, &DruneIntf::DcCmdSlot);
    connect(&dialog, &LinkDiagnosticsDialog::Log, druneIntf, &DruneIntf::Log);
    dialog.setGeometry(x() + width() / 2 - 700, y() + height() / 2 - 500, 1400, 1000);
    dialog.exec();
}
