// The main program's window and the spine of the program: its constructor
// builds every long-lived object (the project record, the links to Vivado,
// the netlist explorer, the log, the unit interface with its command
// handlers, capture control, the script command tree and the Tcl console) in
// a fixed order and wires them together. The first event-loop turn handles
// the command line, which decides what is shown; the next one runs the
// -source file; one second after construction the program looks for a newer
// release. Every way of ending goes through the close event, which takes the
// engine objects down in order.
#pragma once

#include "config/CfgDB.h"
#include "insertion/InitClt.h"
#include "insertion/NetlistExplorer.h"
#include "insertion/VivadoIntf.h"
#include "unitclient/DcIpInfo.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>

class CaptureControl;
class chDruneConnection;
class chMain;
class chProject;
class CmdHandlerIrq;
class CmdHandlerUi;
class CommandLineArgs;
class CoreInsertion;
class DesignDebugging;
class DruneIntf;
class LogWindow;
class MainWindowForm;
class PythonIntf;
class StatusIndicators;
class TclConsoleWidget;
class UserFeedback;
class ZarLogWidget;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The folder searched for the device database: the program's own folder
    // unless set otherwise before a window is built (tests use their own).
    static void SetApplicationFolder(const QString& folder);
    static QString ApplicationFolder();

    // Whether the command line asks for a run without anyone at the screen:
    // the Python API (by port or host mediator session), or headless mode
    // (either edition). Such runs never open a message box.
    static bool UnattendedRun(const CommandLineArgs& args);

    // False when the device database was missing: the window stays empty
    // and closes on the first event-loop turn.
    bool StartedUp() const { return startedUp; }
    // True when the command line asked for something the program could not
    // do and nobody could take over (a run without window, Python API or
    // script whose project failed to load): the program ends with an error.
    bool RunFailed() const { return runFailed; }

    // The start-up handling of the given command line (what the first
    // event-loop turn does with the program's own).
    void HandleCommandLine(const CommandLineArgs& args);

    void UpdateActions();
    void SetTitle(const QString& path);
    void LogWelcome();
    bool CheckDeviceDatabase();

    // What LoadProjectFile and CreateProject return, and CloseProject(false)
    // answers false, while a work uses the project (CfgDB::WorkInProgress:
    // an insertion run, a wrapper generation, an ECO task): the records stay
    // as they are, and the refusal, which names the work, is in the log. A
    // code of the window's own, outside the catalogue.
    static constexpr quint32 ProjectInUse = 0x800100ffu;

    // 0 or the project load's result code.
    // Invokable: the project script context calls both by name.
    Q_INVOKABLE quint32 LoadProjectFile(const QString& path, bool addToRecent, bool quiet, bool disconnectFirst);
    // False, and nothing changed, when the project may not go now (not for
    // the program's close, which ends the run first).
    Q_INVOKABLE bool CloseProject(bool closing);
    // Whether the project may go: the save question (and the save it asks
    // for). For the program's close, an insertion run ends before the save,
    // so that what is saved is the project without the run's half-done
    // changes.
    bool ConfirmProjectClose(bool programCloses = false);
    void SetProjectPaths(const QString& path);
    // The project path with "_KW" before the last dot of its file name.
    static QString ProjectLogFileName(const QString& projectPath);
    static QString ProjectFileFilter();

    // The close sequence; runs once.
    void ShutDown();
    // For the close: an insertion run is cancelled and its Vivado waits
    // cut, and its end is waited for (bounded) without boxes, since nobody
    // answers them now.
    void EndInsertionRun();

    // The unit connection flow; with showDialog the user asked for it.
    void ConnectDrune(bool showDialog);
    // IBERT and eye scan when the first unit has a session connected for it.
    void OpenLinkDiagnostics();
    // Passes an IP link change on to the Python API's message stream.
    void ForwardIpLinkState(quint32 logicalLinkUuid, bool linkUp);
    // Restores the first archive of that IP and ECO revision as the current
    // configuration; false when the project has none, or when a restore is
    // refused now (ArchiveManagerDialog::RestoreRefusal, logged).
    bool RestoreArchiveForIp(const QUuid& uuid, quint16 ecoId);

    MainWindowForm* Form() const { return ui; }
    StatusIndicators* Indicators() const;
    CfgDB* Project() { return &project; }
    // The project record as shared: it lives as long as a run still holds it.
    std::weak_ptr<CfgDB> ProjectRecord() const { return projectRecord; }
    DruneIntf* Unit() const { return druneIntf; }
    CaptureControl* Capture() const { return captureControl; }
    PythonIntf* Python() const { return pythonIntf; }
    LogWindow* Logs() const { return logWindow; }
    // The two ends of the link with the user's Vivado.
    InitClt* DatagramLink() { return &initClt; }
    VivadoIntf* Vivado() { return &vivadoIntf; }
    TclConsoleWidget* ConsolePage() const;
    bool ProjectClosing() const { return projectClosing; }
    bool IsShutDown() const { return shutDown; }
    // A close waits for a dialog that a worker waits for (DeferClose).
    bool CloseDeferred() const { return closeDeferred; }

Q_SIGNALS:
    void PreCloseConnectionDone();

public Q_SLOTS:
    void RaiseWindow();
    void on_action_New_Project_triggered();
    void on_action_Open_Project_triggered();
    void on_action_Open_Recent_Project_triggered();
    void on_action_Save_Project_triggered();
    void on_action_Save_Project_As_triggered();
    void on_action_Close_Project_triggered();
    void on_action_Project_Archive_Manager_triggered();
    void on_action_Close_triggered();
    void on_action_Core_Insertion_triggered();
    void on_action_Design_Debugging_triggered();
    void on_action_Connect_Probe_triggered();
    void on_action_Settings_triggered();
    void on_action_LogicalUnitMemConfig_triggered();
    void on_action_Browse_Remote_Files_triggered();
    void on_action_Emergency_triggered();
    void on_action_Install_Helmdeck_Shortcut_triggered();
    void on_action_Options_triggered();
    void on_action_Ibert_Mode_triggered();
    void on_action_Check_for_updates_triggered();
    void Getting_Started_triggered();
    void KnowledgeBase_triggered();
    void on_action_Knowledge_Base_triggered();
    void on_action_Whats_this_triggered();
    void on_action_About_triggered();

    // For the script commands: a new project of the type ("netlist" or any
    // other for RTL) named projectName in the folder, for the platform
    // ("ZP-1", "ZP-2", "ZP-3" or "Drune"), saved and loaded. Returns 0, or
    // the code of the save or load that failed (the new project is then
    // closed again).
    quint32 CreateProject(QString projectType, QString projectName, QString desinationFolder, QString platformName);
    // Writes the project file (appending ".dpf" when missing); without a
    // project path it asks for one. Returns the write's result code, 0 on
    // success; *success tells whether the file was written.
    quint32 SaveProjectFile(bool* success = nullptr);
    quint32 SaveProjectFileAs(bool* success = nullptr);
    quint32 SaveProjectFileAs(const QString& fileName, bool* success = nullptr);
    QString GetProjectFile() const { return projectFilePath; }
    bool ProjectFileChanged() const;

    void ReconnectFpga();
    void CheckNewSwVersion(bool showDialog = false);
    void UpdateDesignDebuggingCfg();
    void ReadFlashParams();
    void HandleCommandLineArguments();
    void HandleCommandLineSource(const QString& path);
    void UpdateCfg(bool showProgress = false);

    void IpLinkState(quint32 logicalLinkUuid, bool linkUp);
    void IpInfo(DcIpInfo info);
    void UsbProbeEvent(DcUsbProbeEventInfo event);
    void DruneConnected(bool connected);
    void SessionConnected(bool connected);
    void SendProjectFile(QString fileName, bool* done);
    void ProjectFileSent();
    void PreCloseConnection(QString serialNr = QString());

    void on_tabWidget_currentChanged(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The Tcl console shown alone (Kernwell's shell mode) closes the program
    // through the window's close event like every other way of ending.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectActions();
    void AttachUnitInterface();
    void ApplyEditionRemovals();
    void ApplyStyleSheet();
    void SetLogFile(bool enable);
    void StartPythonApi(const CommandLineArgs& args);
    void OpenWebPage(const char* address);
    // Whether modal dialogs may open: never in an unattended run, where
    // nobody could close them.
    static bool DialogsShown();
    // The project log follows the project file.
    void FollowProjectFile();
    // Closes the window once the GUI thread no longer runs work a worker
    // waits for (checked every DeferredCloseCheckMs); logged once.
    void DeferClose();
    static constexpr int DeferredCloseCheckMs = 50;
    // True, with the refusal in the log (and a box unless quiet), while a
    // work uses the project.
    bool ProjectChangeRefused(const QString& refused, bool quiet = false);

    MainWindowForm* ui;
    QWidget* welcomePage = nullptr;
    CoreInsertion* coreInsertionPage = nullptr;
    DesignDebugging* designDebuggingPage = nullptr;
    QPointer<StatusIndicators> statusIndicators;
    UserFeedback* userFeedback = nullptr;
    QString projectFilePath;
    // Why the last project that did not open failed (CfgDB::LoadFailureReason).
    QString loadFailureReason;
    // Shared with an insertion run, which may be left to end by itself
    // after the window went (RunInsertion::KeepRecordsWhileRunning).
    std::shared_ptr<CfgDB> projectRecord;
    CfgDB& project;
    LogWindow* logWindow = nullptr;
    ZarLogWidget* logWidget = nullptr;
    PythonIntf* pythonIntf = nullptr;
    QPointer<TclConsoleWidget> consolePage;
    chMain* rootContext = nullptr;
    chProject* projectContext = nullptr;
    chDruneConnection* druneConnectionContext = nullptr;
    InitClt initClt;
    std::shared_ptr<VivadoIntf> vivadoRecord;
    VivadoIntf& vivadoIntf;
    NetlistExplorer netlistExplorer;
    CmdHandlerUi* cmdHandlerUi = nullptr;
    CmdHandlerIrq* cmdHandlerIrq = nullptr;
    DruneIntf* druneIntf = nullptr;
    CaptureControl* captureControl = nullptr;
    bool projectClosing = false;
    bool closeDeferred = false;

    bool startedUp = false;
    bool runFailed = false;
    bool shutDown = false;
};
