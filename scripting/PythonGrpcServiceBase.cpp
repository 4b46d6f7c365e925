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

// How RunOnGui takes the commands of the thread it runs on: handed over as
// usual, handled at once (the reads of a call, on the GUI thread), or
// answered as stopped (the reads of a call that came too late).
enum class ReadsMode { HandOver, HandleHere, Stopped };
thread_local ReadsMode readsMode = ReadsMode::HandOver;

struct ReadsModeScope
{
    explicit ReadsModeScope(ReadsMode mode) : before(readsMode) { readsMode = mode; }
    ~ReadsModeScope() { readsMode = before; }
    ReadsModeScope(const ReadsModeScope&) = delete;
    ReadsModeScope& operator=(const ReadsModeScope&) = delete;
    const ReadsMode before;
};

}  // namespace

// The reads of one call, shared by the rpc thread that waits and the GUI
// thread that runs them; the rpc thread may give up (the service stops).
struct PythonGrpcPendingReads
{
    std::function<void()> reads;
    // Held while the reads run; the rpc thread takes it to give up.
    QMutex mutex;
    bool givenUp = false;
    QSemaphore done;
};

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

void PythonGrpcServiceGuiThread::RunReads(PythonGrpcPendingReads& pending)
{
    QMutexLocker lock(&pending.mutex);
    if (pending.givenUp)
        return;
    ScriptCmdReply stored;
    if (handler) {
        ScriptCmd ask(QStringLiteral("get_property"), QStringLiteral("context"), QString());
        handler->Handle(ask, stored);
    }
    {
        const ReadsModeScope here(ReadsMode::HandleHere);
        pending.reads();
    }
    if (handler && stored.code() == 0) {
        ScriptCmd back(QStringLiteral("set_property"), QStringLiteral("context"), stored.result());
        ScriptCmdReply ignored;
        handler->Handle(back, ignored);
    }
    pending.done.release();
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
    if (readsMode == ReadsMode::HandleHere) {
        if (guiThread->handler)
            guiThread->handler->Handle(cmd, reply);
        return;
    }
    if (readsMode == ReadsMode::Stopped) {
        AnswerStopped(reply);
        return;
    }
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

void PythonGrpcServiceBase::ReadOnGui(const std::function<void()>& reads)
{
    auto pending = std::make_shared<PythonGrpcPendingReads>();
    pending->reads = reads;
    if (QThread::currentThread() == guiThread->thread()) {
        if (stopping) {
            const ReadsModeScope stopped(ReadsMode::Stopped);
            reads();
            return;
        }
        guiThread->RunReads(*pending);
        return;
    }
    if (!stopping) {
        PythonGrpcServiceGuiThread* gui = guiThread;
        QMetaObject::invokeMethod(
            gui, [gui, pending] { gui->RunReads(*pending); }, Qt::QueuedConnection);
        for (;;) {
            if (pending->done.tryAcquire(1, 50))
                return;
            if (stopping)
                break;
        }
    }
    {
        QMutexLocker lock(&pending->mutex);
        if (pending->done.tryAcquire(1, 0))
            return;
        pending->givenUp = true;
    }
    const ReadsModeScope stopped(ReadsMode::Stopped);
    reads();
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
