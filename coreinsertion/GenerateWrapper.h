// The "Generate Wrapper" step page of core insertion (Versal devices in the
// netlist flow): the instance name and output folder of the IP wrapper,
// kept in the project's RunInsertion section, a button that runs the
// wrapper generation on a worker thread, and its six steps in a progress
// list with elapsed times. The page owns the script context
// generate_wrapper, which drives the same page from the Tcl shell and the
// Python API.
#pragma once

#include "ipgen/WrapperProgress.h"

#include "common/ScriptCmd.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CfgDB;
class CfgDBRunInsertion;
class CfgDBWorkScope;
class GenerateWrapper;
class GenerateWrapperWorker;
class InsertionProgressItem;
class QLineEdit;
class QPushButton;

// The six rows of the wrapper steps; row n - 1 shows step n.
class WrapperProgressList : public QListWidget
{
    Q_OBJECT
public:
    explicit WrapperProgressList(QWidget* parent = nullptr);

    // Makes the six rows anew.
    void Reset();
    void AddItem(InsertionProgressItem* row);
    void SetCurrentStep(WrapperProgress::Step step);
    // Running shows a busy bar, Failed a half bar, Done a full one.
    void SetCurrentProgress(WrapperProgress::Progress progress);
    // Left alone once the row shows "Done", "Error", "Cancelled" or
    // "Skipped".
    void ShowItemStatus(const QString& text);

    InsertionProgressItem* Row(int index) const { return rows.value(index); }
    int CurrentRow() const { return current; }

private:
    QList<InsertionProgressItem*> rows;  // owned by the list's items
    int current = -1;
};

// The script context core_insertion.generate_wrapper: properties
// instance_name and output_folder, commands select and start.
class chCiGenerateWrapper : public ScriptCmdContext
{
public:
    explicit chCiGenerateWrapper(GenerateWrapper* page);

private:
    // Starts a generation as the page's button does and waits, serving the
    // GUI thread's events (user input held back), until it has ended; the
    // reply is its outcome: "Successfully created the IP wrapper", or the
    // failed step's code with "Failed to create the IP wrapper" and the
    // run's error lines. A start while a generation runs waits for that
    // one; a start another work of the project forbids is refused (-1).
    void Start(ScriptCmdReply& reply);

    GenerateWrapper* page;  // not owned; the page owns the context
};

class GenerateWrapper : public QWidget
{
    Q_OBJECT
public:
    // How long the generation's thread is waited for once the generation
    // reported its end; one that takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;

    explicit GenerateWrapper(QWidget* parent = nullptr);
    // A running generation is finished first (it reads the project): the
    // page waits for its thread, keeping the events flowing (the worker's
    // message boxes need them).
    ~GenerateWrapper() override;

    void SetConfiguration(CfgDB* root);
    void UpdateFromConfiguration();

    QString InstanceName() const;
    QString OutputFolder() const;
    // Into the line edit and the project, with InstanceNameChanged.
    void SetInstanceName(const QString& text);
    // Into the line edit and the project, with OutputFolderChanged.
    void SetOutputFolder(const QString& text);
    void Select();

    // What a generation is registered as on the project while it runs
    // (CfgDB::BeginWork).
    static inline const QString WorkName = QStringLiteral("IP wrapper generation");
    // Starts a generation on the worker thread; ignored while one runs,
    // refused (logged with a box) while another work uses the project.
    void StartGeneration();
    // Empty while a generation may start; else why not: another work (an
    // insertion run, an ECO task) uses the project.
    QString StartRefusal() const;
    bool Running() const { return worker != nullptr; }
    // The result of the last generation that ended (0 before any).
    int LastResult() const { return lastResult; }

    ScriptCmdHandler* ScriptContext() const { return scriptContext.get(); }
    WrapperProgressList* Progress() const { return progressList; }
    // Replaces the folder dialog of the browse button (for tests): given
    // the starting folder, returns the chosen one or an empty text.
    void SetFolderChooser(std::function<QString(const QString&)> chooser) { folderChooser = std::move(chooser); }

Q_SIGNALS:
    void InstanceNameChanged(QString newName);
    void OutputFolderChanged(QString newFolder);
    void RunThread(bool checkUserClock);
    void Log(QString text, quint32 type, bool msgBox = false);
    void RequestSelect();
    // True when a generation starts, false when its thread is gone.
    void RunStateChanged(bool running);

public Q_SLOTS:
    void StartElapsedTimer(WrapperProgress::Step step);
    void StopElapsedTimer(WrapperProgress::Progress progress);
    void ThreadDone();

private Q_SLOTS:
    void TimerTimeout();
    void on_ipWrapperInstanceName_lineEdit_editingFinished();
    void on_outputFolder_lineEdit_editingFinished();
    void on_outputFolder_pushButton_clicked();
    void on_generateIpWrapper_pushButton_clicked();

private:
    void BuildForm();
    void StopWorkerThread();
    // The fields and the button stay still while a run reads the project.
    void SetInputsEnabled(bool enabled);

    QPushButton* generateButton = nullptr;
    QLineEdit* instanceNameEdit = nullptr;
    QLineEdit* outputFolderEdit = nullptr;
    QPushButton* outputFolderButton = nullptr;
    WrapperProgressList* progressList = nullptr;

    CfgDB* configuration = nullptr;             // not owned
    CfgDBRunInsertion* runInsertion = nullptr;  // not owned
    GenerateWrapperWorker* worker = nullptr;    // owned; only while a run goes on
    QThread* workerThread = nullptr;            // a child of the page while a run goes on
    QElapsedTimer elapsed;
    QTimer timer;
    int lastResult = 0;
    // The generation's registration as the project's work, while it runs.
    std::unique_ptr<CfgDBWorkScope> work;
    std::function<QString(const QString&)> folderChooser;
    std::unique_ptr<chCiGenerateWrapper> scriptContext;
};
