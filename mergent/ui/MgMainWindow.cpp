#include "MgMainWindow.h"

#include "InputFilesTabWidget.h"
#include "MgCommandLine.h"
#include "OutputFileWidget.h"
#include "OutputGenerationWidget.h"
#include "common/CallerReport.h"
#include "common/CallerUuid.h"
#include "common/ZarMsgBox.h"
#include "mergent/MergentGrpcIntf.h"
#include "mergent/MgCmd.h"
#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString ConfigFileKey = QStringLiteral("Config/File");
const QString ConfigFilter = QStringLiteral("Mergent Configuratio file (*.mgc)");

QString LastConfigFile()
{
    return QSettings(QStringLiteral("ZARNITH Labs"), QStringLiteral("Mergent")).value(ConfigFileKey).toString();
}

void RememberConfigFile(const QString& path)
{
    QSettings(QStringLiteral("ZARNITH Labs"), QStringLiteral("Mergent")).setValue(ConfigFileKey, path);
}

// The result without the entries of one code.
ZarRes Without(const ZarRes& res, quint32 code)
{
    ZarRes kept;
    for (int i = 0; i < res.Count(); ++i) {
        if (res.Entry(i).code != code)
            kept.AddEntry(res.Entry(i).code, res.Entry(i).text, res.Entry(i).severity);
    }
    return kept;
}

QString StyleSheetOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
}

}  // namespace

MgMainWindow::MgMainWindow(QWidget* parent) : QMainWindow(parent)
{
    Q_INIT_RESOURCE(MergentResources);
    RegisterMgErrorMessages();
    BuildForm();
    setStyleSheet(StyleSheetOf(QStringLiteral(":resources/styles/default_style_linux.qss")));
    connect(this, &MgMainWindow::Cmd, this, &MgMainWindow::CmdHandler);
    connect(inputFiles_tabWidget, &InputFilesTabWidget::Cmd, this, &MgMainWindow::CmdHandler);
    connect(output_tabWidget, &OutputTabWidget::Cmd, this, &MgMainWindow::CmdHandler);
    // With message boxes off their texts reach the generation's log.
    connect(ZarMsgBox::Instance(), &ZarMsgBox::Log, GenerationPage(), &OutputGenerationWidget::AddLogLine);
    QMetaObject::connectSlotsByName(this);
    TakeSnapshot();
    if (MgCommandLine::IsSet(QStringLiteral("console_uuid")))
        StartService(MgCommandLine::Value(QStringLiteral("console_uuid")));
}

MgMainWindow::~MgMainWindow()
{
    // No call reaches the pages any more once they start to go.
    service.reset();
}

void MgMainWindow::BuildForm()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(1200, 800);
    setWindowIcon(QIcon(QStringLiteral(":/resources/images/fusionnement.png")));
    setWindowTitle(QStringLiteral("Mergent"));

    auto makeAction = [this](const char* name, const QString& text, const QString& tip) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (!tip.isEmpty())
            action->setToolTip(tip);
        return action;
    };
    QAction* load = makeAction("action_LoadConfig", QStringLiteral("&Load"), QStringLiteral("Load Configuration"));
    QAction* save = makeAction("action_SaveConfig", QStringLiteral("&Save"), QStringLiteral("Save Configuration"));
    QAction* saveAs = makeAction("action_SaveConfigAs", QStringLiteral("Save &as..."), QString());
    QAction* closeConfig = makeAction("action_Close", QStringLiteral("&Close"), QString());
    QAction* exitApp = makeAction("action_Exit", QStringLiteral("&Exit"), QString());

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto* horizontal = new QHBoxLayout(central);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    auto* inputs = new QGroupBox(QStringLiteral("Inputs"), central);
    inputs->setObjectName(QStringLiteral("inputs_groupBox"));
    auto* inputsLayout = new QVBoxLayout(inputs);
    inputsLayout->setObjectName(QStringLiteral("verticalLayout"));
    inputFiles_tabWidget = new InputFilesTabWidget(inputs);
    inputFiles_tabWidget->setObjectName(QStringLiteral("inputFiles_tabWidget"));
    inputsLayout->addWidget(inputFiles_tabWidget);
    auto* output = new QGroupBox(QStringLiteral("Output"), central);
    output->setObjectName(QStringLiteral("output_groupBox"));
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    output_tabWidget = new OutputTabWidget(output);
    output_tabWidget->setObjectName(QStringLiteral("output_tabWidget"));
    outputLayout->addWidget(output_tabWidget);
    horizontal->addWidget(inputs);
    horizontal->addWidget(output);
    setCentralWidget(central);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    bar->setGeometry(0, 0, 1200, 23);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu_File"));
    file->addAction(load);
    file->addAction(save);
    file->addAction(saveAs);
    file->addSeparator();
    file->addAction(closeConfig);
    file->addSeparator();
    file->addAction(exitApp);
    setMenuBar(bar);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(status);
}

QAction* MgMainWindow::Action(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name));
}

OutputFileWidget* MgMainWindow::OutputPage() const
{
    return output_tabWidget->FilePage();
}

OutputGenerationWidget* MgMainWindow::GenerationPage() const
{
    return output_tabWidget->GenerationPage();
}

void MgMainWindow::StartService(const QString& uuidText)
{
    // Nobody would answer a box: texts go to the log, questions answer Yes.
    ZarMsgBox::setGuiEnabled(false);
    const QUuid uuid(uuidText);
    service = std::make_unique<MergentGrpcIntf>();
    // The suite's own programs hand over the uuid their calls name in the
    // environment: the option's uuid, which every account reads on the
    // command line, then only names the socket the port goes to. Halvern
    // starting the tool on this machine reaches it on loopback; a host
    // mediator starts it for callers on other machines, as does whoever
    // gives the uuid on the command line alone (a mediator from outside the
    // suite): it then serves every interface.
    const CallerUuid::HandOver handed = CallerUuid::TakeHandedOver();
    CallerReport::TakeHandedOver();
    if (handed.given)
        service->SetCallerUuid(handed.uuid);
    const bool otherMachines = !handed.given || handed.otherMachines;
    service->SetServesOtherMachines(otherMachines);
    service->SetListenHost(otherMachines ? QStringLiteral("[::]") : QStringLiteral("127.0.0.1"));
    // Tests run the real program on loopback only, with a mediator of
    // their own.
    const QString listenHost = qEnvironmentVariable("ZAR_TEST_LISTEN_HOST");
    if (!listenHost.isEmpty())
        service->SetListenHost(listenHost);
    bool mediatorGiven = false;
    const uint mediatorPort = qEnvironmentVariable("ZAR_TEST_MEDIATOR_PORT").toUInt(&mediatorGiven);
    if (mediatorGiven && mediatorPort > 0 && mediatorPort <= 0xFFFF)
        service->SetHostMediatorPort(quint16(mediatorPort));
    connect(service.get(), &LoggingQObject::Log, GenerationPage(), &OutputGenerationWidget::AddLogLine);
    // Queued: a close asked for by a failed start arrives once the event
    // loop runs, when closing can end it.
    connect(service.get(), &MergentGrpcIntf::Cmd, this, &MgMainWindow::CmdHandler, Qt::QueuedConnection);
    if (handed.given && handed.uuid.isNull())
        GenerationPage()->AddLogLine(QStringLiteral("The caller uuid handed over in %1 is not a uuid: every call "
                                                    "will be refused.")
                                         .arg(QLatin1String(CallerUuid::HandOverVariable)));
    else if (!handed.given && uuid.isNull())
        GenerationPage()->AddLogLine(
            QStringLiteral("The console uuid '%1' is not a uuid: every call will be refused.").arg(uuidText));
    service->Start(uuid);
    if (service->Port() != 0)
        MergentGrpcIntf::ReportPort(uuidText, service->Port());
}

bool MgMainWindow::StartupRun() const
{
    return MgCommandLine::IsSet(QStringLiteral("project")) || MgCommandLine::IsSet(QStringLiteral("log"));
}

void MgMainWindow::SetTitle(const QString& path)
{
    setWindowTitle(path.isEmpty() ? QStringLiteral("Mergent") : QStringLiteral("Mergent - %1").arg(path));
}

MgConfig MgMainWindow::PagesConfig() const
{
    MgConfig config;
    config.inputs = inputFiles_tabWidget->WriteInputFiles();
    config.output = OutputPage()->WriteOutput();
    return config;
}

QString MgMainWindow::ConfigToString() const
{
    return MgConfigFile::ToString(PagesConfig(), configPath);
}

bool MgMainWindow::IsModified() const
{
    return ConfigToString() != savedState;
}

void MgMainWindow::TakeSnapshot()
{
    savedState = ConfigToString();
    if (!configPath.isEmpty() && !serviceLoad)
        RememberConfigFile(configPath);
}

void MgMainWindow::ResetPages()
{
    inputFiles_tabWidget->Reset();
    OutputPage()->Clear();
}

ZarRes MgMainWindow::ReadConfigFile(const QString& path)
{
    MgConfig config;
    ZarRes read = MgConfigFile::ReadFile(path, &config);
    // A file that does not read, or is no configuration of ours, changes
    // nothing: neither its part before the damage nor an empty page takes
    // the place of what the pages hold.
    if (read.HasCode(MgCode::ConfigOpen) || read.HasCode(MgCode::ConfigRead) || read.HasCode(MgCode::ConfigInvalid))
        return read;
    ResetPages();
    TakeSnapshot();
    // Output signals of a missing input are reported by the pages' own
    // check, which names each of them.
    ZarRes res = Without(read, MgCode::InputFileMissing);
    ZarRes pages;
    // The inputs' masters are the configuration's unless it lets the
    // lowest counter choose; a configuration without inputs keeps the one
    // empty tab.
    inputFiles_tabWidget->SetAutomaticMaster(config.output.alignOnClocks && config.output.useCrossTriggering);
    if (!config.inputs.isEmpty())
        pages = inputFiles_tabWidget->ReadInputFiles(config.inputs);
    if (!pages.HasError())
        pages.AddMessages(OutputPage()->ReadOutput(config.output));
    res.AddMessages(pages);
    return res;
}

ZarRes MgMainWindow::WriteConfigFile(const QString& path)
{
    return MgConfigFile::WriteFile(path, PagesConfig());
}

ZarRes MgMainWindow::LoadConfig(bool withoutDialog)
{
    const QString previous = configPath;
    if (configPath.isEmpty())
        configPath = LastConfigFile();
    if (!withoutDialog) {
        const QString chosen =
            QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select configuration file"), configPath, ConfigFilter);
        if (chosen.isEmpty()) {
            configPath = previous;
            return ZarRes();
        }
        configPath = chosen;
    }
    ZarRes res = ReadConfigFile(configPath);
    // A configuration handed in by name (the command line, the service)
    // that did not read is not run: a run would fuse what the pages hold
    // instead and replace its output. One the user picked shows its error
    // over the pages they see.
    GenerationPage()->SetRunRefusal(withoutDialog && res.HasError() ? res : ZarRes());
    if (res.HasError()) {
        ZarRes shown(res);
        ZarMsgBox::critical(this, shown.MessagesText(true), QMessageBox::Ok);
        configPath = previous;
        return res;
    }
    TakeSnapshot();
    if (!StartupRun()) {
        // The generation log of a configuration lies beside it.
        if (!serviceLoad) {
            const QFileInfo info(configPath);
            logPath = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".log");
            Q_EMIT Cmd(new MgCmdSetLogFile(logPath));
        }
        SetTitle(configPath);
    }
    return res;
}

ZarRes MgMainWindow::LoadConfigFile(const QString& path)
{
    const QString previous = configPath;
    configPath = path;
    const ZarRes res = LoadConfig(true);
    if (res.HasError())
        configPath = previous;
    return res;
}

void MgMainWindow::RequestAbort()
{
    Q_EMIT Cmd(new MgCmdRequestAbort);
}

void MgMainWindow::SetLogPath(const QString& path)
{
    logPath = path;
    // From now on: what loading the configuration says is in the run's log.
    Q_EMIT Cmd(new MgCmdSetLogFile(path));
}

void MgMainWindow::ExecuteProject()
{
    // The file named on the command line, also when it cannot be read:
    // never the last file the window remembers. One that did not read at
    // the start is not read again (its reason is told once): the run
    // then fails at once.
    const QString project = MgCommandLine::Value(QStringLiteral("project"));
    if (project.isEmpty())
        LoadConfig(true);
    else if (!GenerationPage()->RunRefused())
        LoadConfigFile(project);
    Q_EMIT Cmd(new MgCmdStartGeneration(true, logPath));
}

void MgMainWindow::CmdHandler(MgCmd* cmd)
{
    if (!output_tabWidget->Handle(cmd) && !inputFiles_tabWidget->HandleCmd(cmd)) {
        switch (cmd->Code()) {
        case MgCmdRequestClose::Type:
            cmd->handled = true;
            close();
            break;
        case MgCmdLoadProject::Type:
            cmd->handled = true;
            serviceLoad = true;
            LoadConfigFile(static_cast<MgCmdLoadProject*>(cmd)->path);
            serviceLoad = false;
            break;
        case MgCmdGetProjectFile::Type:
            *static_cast<MgCmdGetProjectFile*>(cmd)->path = configPath;
            cmd->handled = true;
            break;
        default:
            break;
        }
    }
    delete cmd;
}

void MgMainWindow::on_action_LoadConfig_triggered()
{
    LoadConfig(false);
}

void MgMainWindow::on_action_SaveConfig_triggered()
{
    const ZarRes res = WriteConfigFile(configPath);
    if (res.HasError()) {
        ZarRes shown(res);
        ZarMsgBox::critical(this, shown.MessagesText(true), QMessageBox::Ok);
        return;
    }
    TakeSnapshot();
}

void MgMainWindow::on_action_SaveConfigAs_triggered()
{
    const QString previous = configPath;
    const QString chosen =
        QFileDialog::getSaveFileName(nullptr, QStringLiteral("Select configuration file"), configPath, ConfigFilter);
    if (chosen.isEmpty()) {
        configPath = previous;
        return;
    }
    configPath = QFileInfo(chosen).suffix() == QLatin1String("mgc") ? chosen : chosen + QStringLiteral(".mgc");
    const ZarRes res = WriteConfigFile(configPath);
    if (res.HasError()) {
        ZarRes shown(res);
        ZarMsgBox::critical(this, shown.MessagesText(true), QMessageBox::Ok);
        configPath = previous;
        return;
    }
    TakeSnapshot();
    SetTitle(configPath);
}

void MgMainWindow::AskToSave(const QString& question)
{
    if (!IsModified())
        return;
    if (ZarMsgBox::question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (configPath.isEmpty())
        on_action_SaveConfigAs_triggered();
    else
        on_action_SaveConfig_triggered();
}

void MgMainWindow::on_action_Close_triggered()
{
    AskToSave(QStringLiteral("Save project before closing?"));
    ResetPages();
    TakeSnapshot();
    SetTitle(QString());
    // A new configuration starts here: a refusal of the one before is over.
    GenerationPage()->SetRunRefusal(ZarRes());
}

void MgMainWindow::on_action_Exit_triggered()
{
    close();
}

void MgMainWindow::CloseApp()
{
    close();
}

void MgMainWindow::closeEvent(QCloseEvent* event)
{
    // A window nobody sees (a headless run, the service) never rewrites
    // the configuration it was given.
    if (isVisible())
        AskToSave(QStringLiteral("Save project before closing the application?"));
    GenerationPage()->Abort();
    ResetPages();
    TakeSnapshot();
    QMainWindow::closeEvent(event);
    Q_EMIT Closed();
}
