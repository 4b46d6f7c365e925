// The worker of one insertion run: on a thread of its own it runs the whole
// chain in order (work folder, configuration check, reference clock sharing,
// tool version, IP cache, IP generation, archive and automatic save, export,
// insertion into the netlist, constraints and the optional implementation),
// each through its step object, and reports the steps' progress and log
// lines by signals. The run page (RunInsertion) owns the worker and its
// QThread; tests may drive a worker on a thread of their own.
//
// Cancel arrives queued and is seen while the run thread processes events:
// in the automatic-save wait and inside the steps' own waits. It only sets
// flags; the chain stops at its next test. Abandon, for the program's close,
// is called directly from another thread and also ends the waits for the
// generation's Vivado.
#pragma once

#include "ipgen/IpInsertBase.h"
#include "ipgen/WrapperProgress.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <vector>

class CfgDB;
class CfgDBCoreInsertion;
class CfgDBRunInsertion;
class IPConstraintsXil;
class IPExportXil;
class IPGenXil;
class IPInsertXil;
class QTemporaryDir;
class RunImplementation;
class ShellIntf;
class VivadoIntf;
class VivadoUserDesign;

class RunInsertionThread : public QObject
{
    Q_OBJECT
public:
    RunInsertionThread();
    ~RunInsertionThread() override;

    // Both borrowed; set before Start.
    void SetConfiguration(CfgDB* cfg);
    void SetVivadoIntf(VivadoIntf* intf);
    // Shares in the records the run reads and writes (the project, the
    // Vivado link): kept until the worker goes, so that a run left to end
    // by itself after its page and window went still finds them whole.
    void KeepWhileRunning(std::vector<std::shared_ptr<void>> records) { kept = std::move(records); }
    // The debug switches file ("DbgCfg.ini" of the program folder unless
    // set), handed to the generation and its Vivado shell as well.
    void SetDebugSwitchesFile(const QString& path) { debugSwitchesFile = path; }
    // How long the generation's Vivado shell may take to link back; 0 keeps
    // the shell's own default.
    void SetShellBackConnectTimeout(int ms) { shellBackConnectMs = ms; }

    // From any thread, when the program closes during the run: the run is
    // cancelled, the generation's Vivado (which the run started) stops being
    // waited for and is ended when the run closes it, and every later start
    // of it fails; the run then goes to its end at once. The user's Vivado is
    // the caller's to abandon (VivadoIntf::Abandon). For good.
    void Abandon();

    // The code the last run ended with, and whether it was cancelled.
    quint32 Result() const { return result; }
    bool WasCancelled() const { return cancel; }
    bool IsRunning() const { return running; }
    // The work folder of the run in progress (empty outside a run).
    QString WorkFolderPath() const;

    // Copies a folder tree; files already at the destination stay.
    static void CopyFolderTree(const QString& source, const QString& destination);
    // "<folder>-saved", or with "-2", "-3" ... when that exists already.
    static QString SavedFolderName(const QString& workFolder);

Q_SIGNALS:
    void SetButtonInsert();
    void SetButtonCancel();
    void AutoSaveProjectFile();
    void CancelDone();
    void Done();
    void Log(QString text, quint32 type, bool msgBox = false);
    // The steps' reports, for the progress list.
    void ProgressUpdate(InsertionProgressState state);
    void StatusUpdate(quint32 item, QString status);
    void SetStatusMessage(quint32 item, QString status);
    void StartElapsedTimer(WrapperProgress::Step step);
    void StopElapsedTimer(WrapperProgress::Progress progress);

public Q_SLOTS:
    // The whole run; returns when it has ended.
    void Start();
    void Cancel();
    // The page's answer to AutoSaveProjectFile: 0, or the save's code.
    void AutoSaveProjectFileDone(int code);

private:
    void CreateSteps();
    void DeleteSteps();
    bool VivadoExecutableExists() const;
    quint32 RunWrapperGeneration();
    quint32 CreateWorkFolder();
    void ReleaseWorkFolder();
    // Archive, then the automatic save on the GUI thread, waited for.
    quint32 ArchiveAndSave();
    // From the tool version to the end of the export, insertion and
    // constraints; the final lines and the implementation.
    void RunMainChain(bool implementationFollows, bool useCache, bool versal);
    void FinalMessages(bool implementationFollows);
    void EmitLog(const QString& text, quint32 type, bool msgBox = false);
    // A step's line: an error that would show a box goes to the log only,
    // and its text is kept for the run's one failure box.
    void StepLog(const QString& text, quint32 type, bool msgBox);
    // The chain's test between steps: takes a pending Cancel first.
    bool CancelRequested();
    // Relays a step's signals through the worker's.
    void Forward(IpInsertBase* step);

    // First, so that it goes last.
    std::vector<std::shared_ptr<void>> kept;
    CfgDB* configuration = nullptr;          // borrowed
    CfgDBCoreInsertion* coreInsertion = nullptr;  // borrowed
    CfgDBRunInsertion* runInsertion = nullptr;    // borrowed
    VivadoIntf* vivado = nullptr;            // borrowed
    QString debugSwitchesFile;
    int shellBackConnectMs = 0;

    std::unique_ptr<QTemporaryDir> workFolder;
    std::unique_ptr<VivadoUserDesign> userDesign;
    std::unique_ptr<IPGenXil> generation;
    std::unique_ptr<IPInsertXil> insertion;
    std::unique_ptr<IPConstraintsXil> constraints;
    std::unique_ptr<IPExportXil> exporter;
    std::unique_ptr<RunImplementation> implementation;
    // The generation's link, while the steps exist; Abandon reaches it from
    // another thread under the lock.
    QMutex shellMutex;
    ShellIntf* shellLink = nullptr;
    std::atomic<bool> abandoned{false};

    QUuid savedUuid;
    QUuid freshUuid;
    quint16 savedEcoId = 0;
    quint32 result = 0;
    // The errors the steps reported with a box, in order, each once.
    QStringList failureDetails;
    int autoSaveResult = 0;
    bool running = false;
    // Written and read on the run thread; atomic so that a test may look.
    std::atomic<bool> cancel{false};
    std::atomic<bool> autoSaveDone{false};
};
