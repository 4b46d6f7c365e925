#include "PythonGrpcServiceBase.h"

#include "common/ScriptCmd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

void AnswerStopped(ScriptCmdReply& reply)
{
    reply.setCode(-1);
    reply.setMessage(QStringLiteral("The program is closing."));
}

}  // namespace

PythonGrpcServiceGuiThread::PythonGrpcServiceGuiThread(ScriptCmdHandler* handler) : handler(handler) {}

void PythonGrpcServiceGuiThread::HandleCmd()
{
    QMutexLocker lock(&pendingMutex);
    // A caller that gave up has taken its command back.
    if (!pendingCmd)
        return;
    if (handler)
        handler->Handle(*pendingCmd, *pendingReply);
    pendingCmd = nullptr;
    pendingReply = nullptr;
    completion.release();
}

// ---------------------------------------------------------------------------

PythonGrpcServiceBase::PythonGrpcServiceBase(ScriptCmdHandler* handler, QObject* parent) : LoggingQObject(parent)
{
    ScriptCmd::RegisterMetaTypes();
    guiThread = new PythonGrpcServiceGuiThread(handler);
    connect(this, &PythonGrpcServiceBase::HandleCmdSignal, guiThread, &PythonGrpcServiceGuiThread::HandleCmd);
}

PythonGrpcServiceBase::~PythonGrpcServiceBase()
{
    Stop();
    delete guiThread;
}

void PythonGrpcServiceBase::RunOnGui(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    QMutexLocker serial(&handOff);
    if (stopping) {
        AnswerStopped(reply);
        return;
    }
    if (QThread::currentThread() == guiThread->thread()) {
        // Already on the GUI thread: nothing to hand over.
        if (guiThread->handler)
            guiThread->handler->Handle(cmd, reply);
        return;
    }
    {
        QMutexLocker lock(&guiThread->pendingMutex);
        guiThread->pendingCmd = &cmd;
        guiThread->pendingReply = &reply;
    }
    Q_EMIT HandleCmdSignal();
    for (;;) {
        if (guiThread->completion.tryAcquire(1, 50))
            return;
        if (!stopping)
            continue;
        QMutexLocker lock(&guiThread->pendingMutex);
        if (guiThread->completion.tryAcquire(1, 0))
            return;
        guiThread->pendingCmd = nullptr;
        guiThread->pendingReply = nullptr;
        AnswerStopped(reply);
        return;
    }
}

bool PythonGrpcServiceBase::WaitGuiClosed(qint32 timeoutMs)
{
    QMutexLocker lock(&guiClosedMutex);
    if (stopping)
        return false;
    const quint32 limit = quint32(timeoutMs);
    const QDeadlineTimer deadline =
        limit == 0xFFFFFFFFu ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(limit));
    return !guiClosed.wait(&guiClosedMutex, deadline);
}

void PythonGrpcServiceBase::WakeGuiClosedWaiters()
{
    {
        QMutexLocker lock(&guiClosedMutex);
        guiClosed.wakeAll();
    }
    QThread::msleep(100);
}

void PythonGrpcServiceBase::Stop()
{
    QMutexLocker lock(&guiClosedMutex);
    stopping = true;
    guiClosed.wakeAll();
}
