#include "Eco.h"
#include "EcoWait.h"

#include "EcoFlow.h"
#include "EcoSourceProbes.h"
#include "EcoTasksDialog.h"

#include "common/ZarProcess.h"
#include "config/CfgDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTime>
#include <QtConcurrent>

#include <memory>


Eco::Eco(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
}

Eco::~Eco() = default;

QList<EcoItemProbe*> Eco::Probes(int cu, int dg) const
{
    return tree.ProbesOf(cu, dg);
}

ZarRes Eco::RefusedWhileRunning() const
{
    ZarRes res;
    res.AddEntry(0x80010C16, QStringLiteral("The ECO flow is running: the ECO result cannot be changed now."),
                 ZarRes::SevError, true);
    return res;
}

ZarRes Eco::RefusedForOtherWork() const
{
    ZarRes res;
    const QString refusal =
        project ? project->WorkRefusal(QStringLiteral("The %1 cannot start").arg(FlowWorkName)) : QString();
    if (!refusal.isEmpty())
        res.AddEntry(0x80010C16, refusal, ZarRes::SevError, true);
    return res;
}

ZarRes Eco::ApplyOperation(const EcoOperation& operation)
{
    // The flow task reads the tree without a lock.
    if (running)
        return RefusedWhileRunning();
    ZarRes res;
    std::unique_ptr<EcoOp> op(EcoOp::Create(operation.type));
    if (!op) {
        res.AddEntry(0x80010C17, QStringLiteral("Unknown ECO operation %1.").arg(operation.type), ZarRes::SevError);
        LogResult(res);
        return res;
    }
    res.AddMessages(op->Apply(&tree, operation));
    if (res.HasError())
        LogResult(res);
    else
        ClearSelection(operation);
    return res;
}

void Eco::ClearSelection(const EcoOperation& operation)
{
    const EcoItemDataGroup* group = tree.DataGroupAt(operation.captureUnit, operation.dataGroup);
    if (!group)
        return;
    for (EcoItemProbe* probe : group->Probes())
        probe->SetSelected(false);
}

void Eco::LogResult(ZarRes& res)
{
    if (!res.HasError())
        return;
    int type = ZarLog::Info;
    bool msgBox = res.showMsgBox;
    const QString text = res.MessagesText(true, &type, &msgBox);
    if (!text.isEmpty())
        Q_EMIT Log(text, ZarLog::MessageType(type), msgBox);
}

ZarRes Eco::CheckDisconnectedNets()
{
    ZarRes res;
    if (!AllProbesConnected())
        res.AddEntry(0x80010C03,
                     QStringLiteral("All disconnected nets must be reconnected before running the ECO flow."),
                     ZarRes::SevError, true);
    return res;
}

ZarRes Eco::PrepareBitstreamFile()
{
    ZarRes res;
    if (!project || !project->CoreInsertion()->EcoFlow()->BitstreamEnable())
        return res;
    const QString name = project->CoreInsertion()->EcoFlow()->BitstreamFileName();
    const QString old = QStringLiteral("%1.old").arg(name);
    if (name.isEmpty()) {
        res.AddEntry(0x80010C0E,
                     QStringLiteral("No bitstream file defined.\nPlease select a bitstream file before running the "
                                    "ECO flow."),
                     ZarRes::SevError, true);
        return res;
    }
    const QString folder = QFileInfo(name).absoluteDir().path();
    if (!QDir(folder).exists() && !ZarDir::MakePath(folder)) {
        res.AddEntry(0x80010C11, QStringLiteral("Failed to create output folder '%1'.").arg(folder), ZarRes::SevError,
                     true);
        return res;
    }
    if (QFile::exists(name) && QFile::exists(old) && !QFile::remove(old)) {
        res.AddEntry(0x80010C0F, QStringLiteral("Failed to delete old bitstream file '%1'.").arg(old),
                     ZarRes::SevError, true);
        return res;
    }
    if (QFile::exists(name) && !QFile::rename(name, old))
        res.AddEntry(0x80010C10, QStringLiteral("Failed to rename bitstream file '%1' to '%2'.").arg(name, old),
                     ZarRes::SevError, true);
    return res;
}

ZarRes Eco::PreEcoChecks()
{
    Q_EMIT Log(QStringLiteral("Running pre-ECO checks..."), ZarLog::Info, false);
    ZarRes res = CheckDisconnectedNets();
    if (!res.HasError())
        res.AddMessages(PrepareBitstreamFile());
    return res;
}

ZarRes Eco::RunPreEcoChecks()
{
    Q_EMIT Busy(true);
    ZarRes res = WaitForTask(QtConcurrent::run([this] { return PreEcoChecks(); }),
                             QEventLoop::ExcludeUserInputEvents);
    Q_EMIT Busy(false);
    return res;
}

bool Eco::ConfirmTasks(const EcoPendingTasks& tasks)
{
    if (confirmation)
        return confirmation(tasks, tree);
    EcoTasksDialog dialog(nullptr);
    dialog.ShowTasks(tasks, tree);
    return dialog.IsApplied();
}

ZarRes Eco::Run(bool& aborted)
{
    aborted = false;
    if (running)
        return RefusedWhileRunning();
    // The flow writes the project's records without a lock.
    ZarRes refused = RefusedForOtherWork();
    if (refused.HasError()) {
        LogResult(refused);
        return refused;
    }
    const CfgDBWorkScope work(project, FlowWorkName);
    running = true;
    Q_EMIT RunStateChanged(true);
    const auto ended = qScopeGuard([this] { Q_EMIT RunStateChanged(false); });
    ZarRes res = RunPreEcoChecks();
    EcoPendingTasks tasks;
    if (!res.HasError() && reference)
        res.AddMessages(EcoPendingTasks::Build(reference->CaptureUnits(), tree, tasks));
    if (!res.HasError()) {
        if (!ConfirmTasks(tasks)) {
            aborted = true;
            running = false;
            return res;
        }
        if (!tasks.HasWork()) {
            aborted = true;
            Q_EMIT Log(QStringLiteral("No pending tasks, ECO flow aborted."), ZarLog::Info, false);
            running = false;
            return res;
        }
    }
    if (!res.HasError())
        res.AddMessages(RunFlow(&tasks));
    if (res.HasError())
        LogResult(res);
    running = false;
    return res;
}

ZarRes Eco::FlowTask(EcoPendingTasks* tasks)
{
    EcoFlow flow(project, tasks, &tree, vivado);
    flow.SetDbgCfgPath(dbgCfgPath);
    connect(&flow, &EcoFlow::Log, this, &Eco::Log);
    return flow.Run();
}

QString Eco::ElapsedText(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(ms % (24LL * 3600 * 1000))).toString(QStringLiteral("hh:mm:ss"));
}

QString Eco::CompletionText(bool bitstreamEnabled)
{
    QString text = QStringLiteral("ECO flow finished successfully.\n\nThe following steps are:\n");
    int n = 1;
    if (!bitstreamEnabled) {
        text += QStringLiteral("\t%1. Run the bitstream generation in Vivado\n").arg(1);
        n = 2;
    }
    text += QStringLiteral("\t%2. Reload the FPGA with the generated bitstream.").arg(n);
    return text;
}

ZarRes Eco::RunFlow(EcoPendingTasks* tasks)
{
    QElapsedTimer timer;
    timer.start();
    Q_EMIT Busy(true);
    ZarRes res = WaitForTask(QtConcurrent::run([this, tasks] { return FlowTask(tasks); }), QEventLoop::AllEvents);
    Q_EMIT Busy(false);
    // The flow's queued lines come before the closing ones.
    QCoreApplication::processEvents();
    Q_EMIT Log(QStringLiteral("\nECO flow execution time : %1").arg(ElapsedText(timer.elapsed())), ZarLog::Info,
               false);
    if (!res.HasError())
        Q_EMIT Log(CompletionText(project->CoreInsertion()->EcoFlow()->BitstreamEnable()), ZarLog::Info, true);
    return res;
}

ZarRes Eco::CompatibilityTask()
{
    EcoFlow flow(project, nullptr, nullptr, vivado);
    flow.SetDbgCfgPath(dbgCfgPath);
    connect(&flow, &EcoFlow::Log, this, &Eco::Log);
    ZarRes res = flow.CheckCompatibility();
    if (res.HasError())
        LogResult(res);
    return res;
}

ZarRes Eco::CheckIpEcoCompatibility()
{
    if (running)
        return RefusedWhileRunning();
    // It only reads the records: it goes beside another work, and while it
    // runs nothing replaces them.
    const CfgDBWorkScope work(project, CompatibilityWorkName);
    running = true;
    ZarRes res = WaitForTask(QtConcurrent::run([this] { return CompatibilityTask(); }),
                             QEventLoop::ExcludeUserInputEvents);
    running = false;
    return res;
}
