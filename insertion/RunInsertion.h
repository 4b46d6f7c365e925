// The "Run Insertion" step page of core insertion: the Vivado installation
// folder, the IP instance name and output folder, the start/cancel button
// and the progress list of the run. Starting checks what must hold before a
// run, then hands the run to a RunInsertionThread on a QThread of its own;
// the page relays what needs the GUI thread (the automatic save, the button)
// and tears the thread down at the end. The page owns the script context
// run_insertion, which drives the same operations from the Tcl shell and the
// Python API.
//
// While a run exists the page's fields are read-only and RunStateChanged
// tells the pages that edit the same records to be read-only too: the run
// reads and writes them from its own thread without a lock.
#pragma once

#include "common/ScriptCmd.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CfgDB;
class CfgDBCoreInsertion;
class CfgDBRunInsertion;
class CfgDBWorkScope;
class InsertionProgress;
class InsertionProgressImpl;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QThread;
class RunInsertion;
class RunInsertionThread;
class VivadoIntf;

// The script context core_insertion.run_insertion.
class chCiRunInsertion : public ScriptCmdContext
{
public:
    explicit chCiRunInsertion(RunInsertion* page);

private:
    RunInsertion* page;  // not owned; the page owns the context
};

class RunInsertion : public QWidget
{
    Q_OBJECT
public:
    // How long the run's thread is waited for once the run reported its
    // end; one that takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;
    // How long the program's close waits for a run to end (EndRun). A run
    // whose Vivado waits were all cut ends within seconds; the bound only
    // keeps a step that still holds on from holding the close up for ever.
    static constexpr int CloseWaitMs = 30000;

    explicit RunInsertion(QWidget* parent = nullptr);
    // A run in progress is ended first (EndRun; the run works on the
    // project's records).
    ~RunInsertion() override;

    // Called by the core-insertion page.
    void SetCfg(CfgDB* cfg);
    void SetVivadoIntf(VivadoIntf* intf);
    void UpdateFromConfiguration();
    void UpdateFieldVisibility();

    // Called by the script context (GUI thread).
    bool IsRunning() const { return worker != nullptr; }
    // What a run of the project's flow is called: "Zarnith IP insertion",
    // or "Zarnith IP generation" in the RTL flow.
    QString RunName() const;
    // BeginRun unless a run exists; 0.
    int StartRun();
    // Empty while a run may start; else why not: another work (a wrapper
    // generation, an ECO task) uses the project.
    QString StartRefusal() const;
    // The script's stop: cancels the run like the button does.
    void ReleaseRunControls();
    QString CurrentStep() const;
    QString VivadoFolder() const;
    QString InstanceName() const;
    QString OutputFolder() const;
    bool UseIpCache() const;
    void SetVivadoFolder(const QString& folder);
    void SetInstanceName(const QString& name);
    void SetOutputFolder(const QString& folder);
    void SetUseIpCache(bool use);
    InsertionProgressImpl* ImplementationItem() const;

    // The checks and the summary, then LaunchThread; -1 when the linked
    // Vivado is not usable (netlist flow) or another work uses the project
    // (CfgDB::WorkInProgress, logged with a box), else LaunchThread's code.
    int BeginRun();
    // Instance name and output folder checks, then the thread; 0 or the
    // check's code, quint32(-1) (logged) while another work uses the
    // project. Nothing (0) while a run exists or without a project. The run
    // is registered as the project's work (under RunName) until it ends.
    quint32 LaunchThread();
    void CancelRun();
    // For the program's close: cancels the run and cuts its waits for
    // Vivado (the generation's Vivado, which the run started, is ended; the
    // user's linked Vivado is no longer waited for, and left running), then
    // waits up to the page's close bound (CloseWaitMs unless set) for the
    // run's end while serving what it asks of the GUI thread. Meanwhile the
    // run's lines come without boxes and its automatic save is declined: the
    // close's own question decides whether the project is saved. True when
    // no run is left; false when the run did not end in time and its thread
    // was left to end by itself.
    bool EndRun();
    void SetCloseWaitMs(int ms) { closeWaitMs = ms; }
    // Shares in the records a run reads and writes, handed to every run
    // (RunInsertionThread::KeepWhileRunning): the window that owns them
    // may go before a run left to end by itself.
    void KeepRecordsWhileRunning(std::vector<std::shared_ptr<void>> records) { keptRecords = std::move(records); }

    ScriptCmdHandler* ScriptContext() const { return scriptContext.get(); }
    InsertionProgress* Progress() const { return progress; }
    QPushButton* InsertButton() const { return insertButton; }
    QProgressDialog* CancelDialog() const { return cancelDialog; }
    RunInsertionThread* Worker() const { return worker; }
    // Applied to every new worker before it starts (tests: debug switches,
    // shell time-outs).
    void SetWorkerSetup(std::function<void(RunInsertionThread*)> setup) { workerSetup = std::move(setup); }
    // Replaces the folder dialogs (tests): given the title and the starting
    // folder, returns the chosen one or an empty text.
    void SetFolderChooser(std::function<QString(const QString&, const QString&)> chooser)
    {
        folderChooser = std::move(chooser);
    }

Q_SIGNALS:
    void SaveProjectFile(bool* success);
    void Log(QString text, quint32 type, bool msgBox = false);
    void AutoSaveProjectFileDone(int code);
    void RequestSelect();
    void StartThread();
    void StopThread();
    // True when a run starts, false when its thread is gone.
    void RunStateChanged(bool running);

public Q_SLOTS:
    void SetButtonInsert();
    void SetButtonCancel();
    int AutoSaveProjectFile();
    void CancelInsertionDone();
    void DeviceChanged();
    void InstanceNameChanged(QString newName);
    void OutputFolderChanged(QString newFolder);
    void on_insert_pushButton_clicked();
    void on_vivadoInstallationFolder_lineEdit_textChanged(const QString& text);
    void on_vivadoInstallationFolder_pushButton_clicked();
    void on_useIpCache_checkBox_stateChanged(int state);
    void on_manageCache_pushButton_clicked();
    void on_zarnithIpInstanceName_lineEdit_textChanged(const QString& text);
    void on_outputFolder_lineEdit_textChanged(const QString& text);
    void on_outputFolder_pushButton_clicked();
    void ThreadDone();

private:
    void BuildForm();
    bool Versal() const;
    QString What() const;
    // The fields stay still while a run reads the records.
    void SetFieldsEditable();
    QString ChooseFolder(const QString& title, const QString& start);
    // True (logged with a box) when another work uses the project.
    bool RefusedByOtherWork();

    QPushButton* insertButton = nullptr;
    QLineEdit* vivadoFolderEdit = nullptr;
    QPushButton* vivadoFolderButton = nullptr;
    QLabel* useIpCacheLabel = nullptr;
    QCheckBox* useIpCacheCheck = nullptr;
    QPushButton* manageCacheButton = nullptr;
    QLineEdit* instanceNameEdit = nullptr;
    QLabel* outputFolderLabel = nullptr;
    QLineEdit* outputFolderEdit = nullptr;
    QPushButton* outputFolderButton = nullptr;
    InsertionProgress* progress = nullptr;
    QString folderEditStyle;

    CfgDB* cfg = nullptr;                          // borrowed
    CfgDBCoreInsertion* coreInsertion = nullptr;   // borrowed
    CfgDBRunInsertion* runInsertion = nullptr;     // borrowed
    VivadoIntf* vivado = nullptr;                  // borrowed
    QProgressDialog* cancelDialog = nullptr;       // owned while cancelling
    RunInsertionThread* worker = nullptr;          // owned while a run exists
    QThread* thread = nullptr;                     // a child of the page while a run exists
    std::unique_ptr<chCiRunInsertion> scriptContext;
    std::function<void(RunInsertionThread*)> workerSetup;
    std::vector<std::shared_ptr<void>> keptRecords;
    int closeWaitMs = CloseWaitMs;
    std::function<QString(const QString&, const QString&)> folderChooser;
    // Set by EndRun: the page is going with the program.
    bool closing = false;
    // The run's registration as the project's work, while a run exists.
    std::unique_ptr<CfgDBWorkScope> work;
};
