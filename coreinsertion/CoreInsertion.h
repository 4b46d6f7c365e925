// The main window's core-insertion page: a bar of step buttons joined by
// arrows (Link Configuration, Generate Wrapper, Capture Configuration, Run
// Insertion, then ECO and, in the client edition, Debug Design) over a
// stacked widget that shows one step's page at a time. It passes the
// project, the Vivado interface and the netlist explorer on to the steps and
// forwards their log lines and requests to the main window.
#pragma once

#include <QWidget>

#include <memory>

class CaptureUnits;
class CfgDB;
class CiLinkCfg;
class GenerateWrapper;
class NetlistExplorer;
class QPushButton;
class QStackedWidget;
class RunInsertion;
class EcoUi;
class ScriptCmdHandler;
class chCoreInsertion;
class VivadoIntf;

class CoreInsertion : public QWidget
{
    Q_OBJECT
public:
    explicit CoreInsertion(QWidget* parent = nullptr);
    ~CoreInsertion() override;

    // Hands the Vivado interface to the step pages.
    void SetVivadoIntf(VivadoIntf* intf);
    // Hands the netlist explorer to the capture configuration step.
    void SetNetlistExplorer(NetlistExplorer* explorer);
    // Called when a project is created, closed or before one is loaded.
    void ResetPages();
    // Binds the page and its steps to the project; init is true for the
    // first, empty project and when a project closes. A project that names
    // its part keeps it whatever init says, and the link configuration
    // step shows the project at once.
    void SetCfg(CfgDB* cfg, bool init);
    // The link, wrapper, capture configuration and run steps show the
    // project again: after it was created, loaded or closed, and after an
    // archive replaced its configuration in place.
    void RefreshCaptureUnits();

    CfgDB* Cfg() const { return cfg; }
    VivadoIntf* Vivado() const { return vivadoIntf; }
    NetlistExplorer* Explorer() const { return netlistExplorer; }
    // The page's script context core_insertion, with the contexts of the
    // step pages below it.
    ScriptCmdHandler* ScriptContext() const;
    QStackedWidget* Steps() const { return stackedWidget; }
    CiLinkCfg* LinkCfgPage() const { return linkCfgPage; }
    GenerateWrapper* GenerateWrapperPage() const { return generateWrapperPage; }
    CaptureUnits* CaptureUnitsPage() const { return captureUnitsPage; }
    RunInsertion* RunInsertionPage() const { return runInsertionPage; }
    EcoUi* EcoPage() const { return ecoPage; }

Q_SIGNALS:
    void CfgUpdated();
    void Log(QString text, quint32 type, bool msgBox = false);
    void SaveProjectFile(bool* success = nullptr);
    void SelectCoreInsertion();
    void SelectDesignDebugging();

public Q_SLOTS:
    void DeviceChanged();
    void on_linkCfg_pushButton_clicked();
    void on_designDebugging_pushButton_clicked();
    // Reloads the link configuration step from the project; the argument is
    // not used.
    void AdvancedTransceiverSettings(bool enabled);

private Q_SLOTS:
    void on_captureUnits_pushButton_clicked();
    void on_generateWrapper_pushButton_clicked();
    void on_runInsertion_pushButton_clicked();
    void on_eco_pushButton_clicked();

private:
    void BuildForm();
    void ShowStep(int index, QPushButton* button);
    void HighlightStep(QPushButton* button);
    void UpdateStepVisibility();
    // Whether a run, a wrapper generation or the ECO flow works on the
    // records now (as their state signals told).
    bool WorkRunning() const { return insertionRunning || wrapperRunning || ecoRunning; }
    // The pages that edit those records follow.
    void WorkStateChanged();

    CfgDB* cfg = nullptr;
    VivadoIntf* vivadoIntf = nullptr;
    NetlistExplorer* netlistExplorer = nullptr;
    std::unique_ptr<chCoreInsertion> scriptContext;

    QStackedWidget* stackedWidget = nullptr;
    CiLinkCfg* linkCfgPage = nullptr;
    GenerateWrapper* generateWrapperPage = nullptr;
    CaptureUnits* captureUnitsPage = nullptr;
    RunInsertion* runInsertionPage = nullptr;
    EcoUi* ecoPage = nullptr;
    QPushButton* linkCfgButton = nullptr;
    QPushButton* generateWrapperButton = nullptr;
    QPushButton* captureUnitsButton = nullptr;
    QPushButton* runInsertionButton = nullptr;
    QPushButton* ecoButton = nullptr;
    QPushButton* designDebuggingButton = nullptr;
    QWidget* wrapperArrows = nullptr;
    QString selectedStyle;
    QString unselectedStyle;
    bool refreshAfterRun = false;
    bool insertionRunning = false;
    bool wrapperRunning = false;
    bool ecoRunning = false;
};
