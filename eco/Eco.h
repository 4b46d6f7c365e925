// The ECO engine behind the ECO page: owns the ECO item tree (the probe
// layout the user edits), applies ECO operations to it, and runs the ECO
// flow: pre-ECO checks, pending tasks, the user's confirmation, the flow
// steps in a background task, and the completion message with the time.
//
// Background work runs in QtConcurrent tasks on the global pool while the
// GUI thread polls. While the flow task runs, user input is processed, so
// the engine refuses operations and a second run until it has ended, and
// emits Busy for the pages to lock their editing.
#pragma once

#include "EcoItems.h"
#include "EcoOperation.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QObject>

#include <functional>

class CfgDB;
class EcoPendingTasks;
class EcoSourceProbes;
class VivadoIntf;

class Eco : public QObject
{
    Q_OBJECT
public:
    // Shows the pending tasks and answers whether the user chose Apply.
    using Confirmation = std::function<bool(const EcoPendingTasks&, const EcoItemTree&)>;

    explicit Eco(QObject* parent = nullptr);
    ~Eco() override;

    void SetCfg(CfgDB* cfg) { project = cfg; }
    void SetReference(EcoSourceProbes* source) { reference = source; }
    void SetVivadoIntf(VivadoIntf* intf) { vivado = intf; }
    // The pending tasks dialog unless replaced (tests, scripts).
    void SetConfirmation(const Confirmation& confirm) { confirmation = confirm; }
    // The DbgCfg.ini that the compatibility check reads; the program
    // folder's when empty.
    void SetDbgCfgPath(const QString& path) { dbgCfgPath = path; }

    EcoItemTree* Tree() { return &tree; }
    QList<EcoItemProbe*> Probes(int cu, int dg) const;
    bool AllProbesConnected() const { return tree.AllProbesConnected(); }
    // True while a check or flow task runs.
    bool IsRunning() const { return running; }
    // What the flow (Run, from its checks to its end) and the compatibility
    // check are registered as on the project while they run
    // (CfgDB::BeginWork). The flow, which writes the records, does not
    // start while another work is registered; the check only reads them.
    static inline const QString FlowWorkName = QStringLiteral("ECO flow");
    static inline const QString CompatibilityWorkName = QStringLiteral("ECO compatibility check");

    ZarRes ApplyOperation(const EcoOperation& operation);
    ZarRes CheckIpEcoCompatibility();
    ZarRes Run(bool& aborted);

    // "ECO flow finished successfully..." with the steps left to the user.
    static QString CompletionText(bool bitstreamEnabled);
    // The elapsed time as a time of day, "hh:mm:ss".
    static QString ElapsedText(qint64 ms);

Q_SIGNALS:
    void Busy(bool busy);
    // True when Run starts, false when it returns: the pages that edit the
    // records the flow reads stay still meanwhile.
    void RunStateChanged(bool running);
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

private:
    ZarRes RunPreEcoChecks();
    ZarRes PreEcoChecks();
    ZarRes CheckDisconnectedNets();
    ZarRes PrepareBitstreamFile();
    ZarRes RunFlow(EcoPendingTasks* tasks);
    ZarRes FlowTask(EcoPendingTasks* tasks);
    ZarRes CompatibilityTask();
    void LogResult(ZarRes& res);
    void ClearSelection(const EcoOperation& operation);
    bool ConfirmTasks(const EcoPendingTasks& tasks);
    ZarRes RefusedWhileRunning() const;
    // The refusal of a flow while another work is registered on the
    // project; no error when none is.
    ZarRes RefusedForOtherWork() const;

    CfgDB* project = nullptr;
    EcoSourceProbes* reference = nullptr;
    VivadoIntf* vivado = nullptr;
    EcoItemTree tree;
    Confirmation confirmation;
    QString dbgCfgPath;
    bool running = false;
};
