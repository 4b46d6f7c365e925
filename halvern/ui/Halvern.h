// Halvern's main window: owns the project document and the engine objects
// (action emitter, capture engine, action handlers, action queue), shows
// the three pages (system configuration, signal selection, run capture)
// above the log, wires every panel's actions to the queue and its log lines
// to the log widget, and runs the start-up step, the welcome dialog and the
// File menu's project commands. The action handler calls back into it
// through HWindowOps on the GUI thread. One per process, also in headless
// runs, where it is never shown.
#pragma once

#include "HalvernForm.h"

#include "halvern/HActionHandler.h"
#include "halvern/HalvernCfg.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class EquationToolbar;
class HActionEmit;
class HActionQueue;
class HCapture;
class HCaptureActionHandler;
class HDruneActionHandler;
class HRecentProjectsMenu;
class HRunCaptureWidget;
class HSession;
class HSignalActionHandler;
class HSignalsTreeViewFilter;
class HalvernApi;
class HSyrinthWrapper;
class SelectedSignalsDialog;
class QCommandLineParser;
class QMenuBar;
class QTabWidget;

class Halvern : public QMainWindow, public HWindowOps
{
    Q_OBJECT
public:
    // parser may be null (no start-up step); it must outlive the window.
    explicit Halvern(QCommandLineParser* parser, QWidget* parent = nullptr);
    ~Halvern() override;

    // File dialogs, replaceable for tests: (save, caption, start, filter)
    // gives the chosen path or an empty text.
    using FileQuestion = std::function<QString(bool save, const QString& caption, const QString& start,
                                               const QString& filter)>;
    void SetFileQuestion(FileQuestion question) { askFile = std::move(question); }

    HalvernCfg* Project() { return &project; }
    HCapture* Capture() const { return capture.get(); }
    HActionQueue* Queue() const { return queue.get(); }
    HDruneActionHandler* DruneHandler() const { return druneHandler.get(); }
    EquationToolbar* Toolbar() const { return equationToolbar.get(); }
    SelectedSignalsDialog* SelectedDialog() const { return selectedSignalsDialog; }
    HalvernApi* Api() const { return api; }
    const HalvernForm& Form() const { return *form; }
    HSyrinthWrapper* Viewer() const;

    // Start-up (posted once by the constructor): API server, project file,
    // then the start mode or the welcome dialog.
    Q_INVOKABLE void StartUp();
    void LoadProjectFile(const QString& file, bool wait);
    void ShowWelcomeDialogLater();
    void PrepareProjectChange(bool exiting);
    void SaveUiState();
    void RestoreUiState();

    // What the action handler calls (see HWindowOps), by their own names.
    void UpdateSignalViews();
    void RebuildSignalLists(bool clear);
    void ResetCapturePanel() override;
    void RefreshUnitLists();
    void ApplyProjectMode() override;
    void UpdateWindowTitle(const QString& fileName);
    void SetUpProbeMode();
    void ShowSelectedSignalsDialog() override;
    void ShowTriggerPanelInRunCapture();
    void ShowTriggerPanelInSignalSelection();
    void CloseWithoutQuestion();
    QWidget* EquationToolbarWidget() const;
    QMenuBar* MenuBar() const;
    HRunCaptureWidget* RunCaptureWidget() const;
    QTabWidget* TabWidget() const;

Q_SIGNALS:
    // The close went ahead: the program ends with this window, also when it
    // was never shown.
    void CloseAccepted();

public Q_SLOTS:
    void on_action_Load_Project_triggered();
    void on_action_Save_Project_triggered();
    void on_action_Save_Project_As_triggered();
    void on_action_Close_Project_triggered();
    void on_action_Welcome_Dialog_triggered();
    void on_action_Exit_triggered();
    void on_action_Options_triggered();
    void on_action_Select_User_triggered();
    void on_action_Save_Log_Files_triggered();
    void on_action_About_triggered();
    void on_signals_tabWidget_currentChanged(int index);
    void ShowSelectedSignalsDialogDone();
    void RunWelcomeDialog();
    void ShowSessionLog(HSession* session);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // HWindowOps.
    void UpdateSignalViews(bool clear) override;
    void SetTabEnabled(int index, bool enabled) override;
    void CloseFromAction() override;
    QObject* ContextObject() override { return this; }
    void RefreshSignalLists(bool clear) override;
    void ClearUnitPanels() override;
    void SetProjectTitle(const QString& path) override;
    void StartProbeMode() override;
    void AddRecentProject(const QString& path, qint32 mode) override;
    void LogToProject(const QString& path) override;
    void OnCaptureTabSelected() override;
    void OnCaptureTabLeft() override;
    void ApplyWidgets(const QList<QPair<qint32, bool>>& items) override;

    void AttachRecentProjectsMenu();
    void LogWelcome();
    void NameSignalLists();
    void WireLogsAndViews();
    void WireActions();
    void QueueInitialWidgetStates();
    void SetUpSignalFilters();
    void InstallStyleSheet();
    // Moves the trigger signals panel into the run-capture page or back.
    void MoveTriggerPanel(bool toRunCapture);
    // Logs into the HTML file beside projectFile (the project's own file
    // when empty); nothing without a file name.
    void LogToProjectFile(const QString& projectFile = QString());
    void QueueProjectAction(bool load, bool save, bool saveAs, bool close, const QString& file, qint32 mode,
                            bool wait);
    void SetupProbe();
    void ClearProbeFields();
    QString AskFile(bool save, const QString& caption, const QString& start, const QString& filter);

    std::unique_ptr<HalvernForm> form;
    bool stateRestored = false;
    QCommandLineParser* parser;
    HalvernCfg project;
    HRecentProjectsMenu* recentProjectsMenu = nullptr;
    std::unique_ptr<EquationToolbar> equationToolbar;
    std::unique_ptr<HActionEmit> emitter;
    std::unique_ptr<HCapture> capture;
    std::unique_ptr<HDruneActionHandler> druneHandler;
    std::unique_ptr<HSignalActionHandler> signalHandler;
    std::unique_ptr<HCaptureActionHandler> captureHandler;
    std::unique_ptr<HActionHandler> actionHandler;
    std::unique_ptr<HActionQueue> queue;
    // All, selected, trigger; no parent until their sections take them.
    HSignalsTreeViewFilter* allFilter = nullptr;
    HSignalsTreeViewFilter* selectedFilter = nullptr;
    HSignalsTreeViewFilter* triggerFilter = nullptr;
    int previousTabIndex = -1;
    HRunCaptureWidget* runCapturePage = nullptr;
    SelectedSignalsDialog* selectedSignalsDialog = nullptr;
    HalvernApi* api = nullptr;
    bool firstShowHandled = false;
    bool welcomeOnShow = false;
    bool welcomePending = false;
    bool closeCancelled = false;
    bool exitConfirmed = false;
    bool closeWithoutQuestion = false;
    FileQuestion askFile;
};
