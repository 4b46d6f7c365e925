#include "RunImplementation.h"

#include "VivadoIntf.h"

#include "common/AppEdition.h"
#include "common/ZarTclWord.h"
#include "config/CfgDBRunInsertion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {
constexpr quint32 ImplementationFailed = 0x8003050eu;
constexpr int PollIntervalMs = 1000;
}  // namespace

RunImplementation::RunImplementation(CfgDBImplementation* implementationRecord, VivadoIntf* vivadoIntf,
                                     QObject* parent)
    : IpInsertBase(parent), implementation(implementationRecord), vivado(vivadoIntf)
{
}

QString RunImplementation::LaunchCommand(const QString& runName, bool bitstream, unsigned threads)
{
    QString command = QStringLiteral("launch_runs %1").arg(ZarTclWord(runName));
    if (bitstream)
        command += QStringLiteral(" -to_step write_bitstream");
    command += QStringLiteral(" -jobs %1").arg(threads);
    return command;
}

bool RunImplementation::IsCompleteStatus(const QString& status, bool bitstream)
{
    if (!bitstream)
        return status.contains(QLatin1String("route_design Complete!"));
    return status.contains(QLatin1String("write_bitstream Complete!")) ||
           status.contains(QLatin1String("write_device_image Complete!"));
}

int RunImplementation::Send(const QString& command, QString* reply)
{
    QString ignored;
    return vivado->SendCmd(command, reply ? reply : &ignored, 0);
}

void RunImplementation::Cancel(bool flag)
{
    cancel = flag;
}

void RunImplementation::ResetAfterCancel()
{
    if (!launched)
        return;
    launched = false;
    Send(QStringLiteral("reset_run %1").arg(ZarTclWord(run)), nullptr);
}

quint32 RunImplementation::Run()
{
    if (!implementation || !implementation->Enable())
        return 0;
    running = true;
    run = implementation->Current();
    StartItem(IpInsertItem::Implementation);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Implementation, InsertionProgressState::Running));

    quint32 code = 0;
    if (!cancel) {
        code = quint32(Send(QStringLiteral("reset_run %1").arg(ZarTclWord(run)), nullptr));
        if (code == 0 && !cancel) {
            const unsigned threads = idealThreads ? VivadoThreadCount(idealThreads) : VivadoThreadCount();
            Q_EMIT Log(QStringLiteral("Setting maximum threads for implementation to %1.").arg(threads),
                       ZarLog::Info, false);
            launched = true;
            code = quint32(Send(LaunchCommand(run, implementation->BitstreamRequested(), threads), nullptr));
            if (code == 0 && !cancel)
                code = WaitForRun();
        }
    }
    running = false;
    if (cancel) {
        ResetAfterCancel();
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Implementation, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
        return code;
    }
    if (code != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Implementation, InsertionProgressState::Failed));
        FinishItem(FinishError);
    } else {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Implementation, InsertionProgressState::Done));
        FinishItem(FinishDone);
    }
    return code;
}

quint32 RunImplementation::WaitForRun()
{
    const bool bitstream = implementation->BitstreamRequested();
    QString lastStatus;
    quint32 code = 0;
    bool done = false;
    while (!done && !cancel) {
        // A queued cancel reaches this thread here.
        QDeadlineTimer pause(PollIntervalMs);
        while (!pause.hasExpired() && !cancel) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        if (cancel)
            break;
        QString status;
        code = quint32(Send(QStringLiteral("get_property STATUS [get_runs %1]").arg(ZarTclWord(run)), &status));
        if (code == 0 && status != lastStatus) {
            lastStatus = status;
            EmitLog(status, ZarLog::Info, false);
            if (status.contains(QLatin1String("ERROR"))) {
                code = ImplementationFailed;
                done = true;
            } else {
                done = IsCompleteStatus(status, bitstream);
            }
        }
        if (code != 0) {
            EmitLog(CatalogueText(int(code)), ZarLog::Error, false);
            break;
        }
    }
    running = false;
    return code;
}
