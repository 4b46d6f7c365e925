#include "ZarCmd.h"

#include "ZarThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RegisterCmdTypes()
{
    static const bool done = [] {
        qRegisterMetaType<ZarCmd*>("ZarCmd*");
        qRegisterMetaType<QSemaphore*>("QSemaphore*");
        ZarLog::RegisterMetaType();
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace

ZarCmd::ZarCmd(quint32 type, qint32 threadType) : type(type), threadType(threadType)
{
    RegisterCmdTypes();
}

ZarCmd::~ZarCmd()
{
    if (completion) {
        QMutexLocker lock(&completion->mutex);
        if (result) {
            completion->result.AddMessages(*result);
            completion->result.showMsgBox = result->showMsgBox;
        }
        completion->finished = true;
        if (completion->loop)
            QMetaObject::invokeMethod(completion->loop, "quit", Qt::QueuedConnection);
        completion->done.release();
    }
    if (result && resultOwned)
        delete result;
    result = nullptr;
    if (doneSemaphore)
        doneSemaphore->release();
}

void ZarCmd::ToString(QString& text) const
{
    text += QStringLiteral("type : 0x%1\n").arg(type, 8, 16, QLatin1Char('0'));
    text += QStringLiteral("threadType : %1\n").arg(threadType);
    text += QStringLiteral("handled : %1\n\n").arg(handled ? 1 : 0);
}

ZarRes& ZarCmd::Res()
{
    if (!result) {
        result = new ZarRes;
        resultOwned = true;
    }
    return *result;
}

void ZarCmd::MergeRes(const ZarRes& res)
{
    if (res.IsEmpty())
        return;
    Res().Append(res);
    result->showMsgBox = res.showMsgBox;
}

void ZarCmd::AddErrorCode(quint32 code)
{
    Res().AddErrorCode(code);
}

void ZarCmd::DeliverToSender(std::function<void()> fn)
{
    if (!completion || !fn)
        return;
    QMutexLocker lock(&completion->mutex);
    if (!completion->finished)
        completion->deliveries.push_back(std::move(fn));
}

// ---------------------------------------------------------------------------

ZarCmdWait::ZarCmdWait(ZarCmd* cmd) : completion(std::make_shared<ZarCmdCompletion>())
{
    cmd->completion = completion;
    // A result borrowed from the sender is only written back here, while the
    // sender still waits; the command itself works on a result of its own.
    if (cmd->result && !cmd->resultOwned) {
        borrowed = cmd->result;
        cmd->result = new ZarRes;
        cmd->resultOwned = true;
    }
}

bool ZarCmdWait::Wait(int timeoutMs, bool eventLoop)
{
    bool finished;
    if (eventLoop) {
        QEventLoop loop;
        {
            QMutexLocker lock(&completion->mutex);
            finished = completion->finished;
            if (!finished)
                completion->loop = &loop;
        }
        if (!finished) {
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
            QMutexLocker lock(&completion->mutex);
            completion->loop = nullptr;
        }
        finished = completion->done.tryAcquire(1, 0);
    } else {
        finished = completion->done.tryAcquire(1, timeoutMs);
    }
    if (finished) {
        QMutexLocker lock(&completion->mutex);
        if (borrowed)
            *borrowed = completion->result;
        for (const std::function<void()>& deliver : completion->deliveries)
            deliver();
        completion->deliveries.clear();
    }
    return finished;
}

ZarRes ZarCmdWait::Result() const
{
    QMutexLocker lock(&completion->mutex);
    return completion->result;
}

// ---------------------------------------------------------------------------

ZarCmdHandlerMainThread::ZarCmdHandlerMainThread(ZarCmdHandler* handler) : QObject(handler), handler(handler) {}

void ZarCmdHandlerMainThread::Handle(ZarCmd* cmd, QSemaphore* done)
{
    handler->Handle(cmd);
    done->release();
}

ZarCmdHandler::ZarCmdHandler(QObject* parent) : QObject(parent)
{
    RegisterCmdTypes();
    mainThreadProxy = new ZarCmdHandlerMainThread(this);
    connect(this, &ZarCmdHandler::HandleReq, mainThreadProxy, &ZarCmdHandlerMainThread::Handle, Qt::AutoConnection);
}

ZarCmdHandler::~ZarCmdHandler()
{
    delete mainThreadProxy;
}

void ZarCmdHandler::AddHandler(ZarCmdHandler* handler)
{
    children.append(handler);
}

bool ZarCmdHandler::RemoveHandler(ZarCmdHandler* handler)
{
    return children.removeOne(handler);
}

void ZarCmdHandler::Handle(ZarCmd* cmd)
{
    if (cmd->threadType == ZarCmd::GuiThread && !OnGuiThread()) {
        // A semaphore, not a mutex, carries the completion: the waiting thread
        // and the GUI thread are different threads.
        QMutexLocker serial(&handOff);
        QSemaphore done;
        Q_EMIT HandleReq(cmd, &done);
        done.acquire();
        return;
    }
    for (ZarCmdHandler* child : children) {
        if (cmd->handled)
            break;
        child->Handle(cmd);
    }
}

// ---------------------------------------------------------------------------

ZarCmdQueueWorker::ZarCmdQueueWorker(ZarCmdHandler* handler, bool reemitUnhandled)
    : reemitUnhandled(reemitUnhandled), handler(handler)
{
    RegisterCmdTypes();
    connect(this, &ZarCmdQueueWorker::StartWorker, this, &ZarCmdQueueWorker::Run, Qt::AutoConnection);
}

ZarCmdQueueWorker::~ZarCmdQueueWorker()
{
    WaitIdle();
    // Commands never served are finished so that no sender waits for them.
    QList<ZarCmd*> left;
    {
        QMutexLocker lock(&mutex);
        left.swap(pending);
    }
    for (ZarCmd* cmd : left) {
        Q_EMIT cmd->CmdDone();
        delete cmd;
    }
}

void ZarCmdQueueWorker::AddCmd(ZarCmd* cmd)
{
    bool start;
    {
        QMutexLocker lock(&mutex);
        pending.append(cmd);
        start = pending.size() == 1;
    }
    if (start)
        Q_EMIT StartWorker();
}

bool ZarCmdQueueWorker::IsEmpty()
{
    QMutexLocker lock(&mutex);
    return pending.isEmpty();
}

void ZarCmdQueueWorker::WaitIdle()
{
    while (running.load())
        QThread::usleep(1);
}

void ZarCmdQueueWorker::Run()
{
    running.exchange(true);
    for (;;) {
        ZarCmd* cmd;
        {
            QMutexLocker lock(&mutex);
            if (pending.isEmpty())
                break;
            cmd = pending.first();
        }
        handler->Handle(cmd);
        if (FinishFirst())
            break;
    }
    running.exchange(false);
}

bool ZarCmdQueueWorker::FinishFirst()
{
    ZarCmd* cmd;
    QList<ZarCmd*> dropped;
    bool empty;
    bool failed;
    {
        QMutexLocker lock(&mutex);
        cmd = pending.takeFirst();
        failed = cmd->result && cmd->result->HasError();
        if (failed)
            while (!pending.isEmpty() && pending.first()->skipAfterError)
                dropped.append(pending.takeFirst());
        empty = pending.isEmpty();
    }
    // Signals leave after the list mutex is released, so a directly
    // connected receiver may add commands without deadlocking.
    if (failed)
        LogResult(*cmd->result);

    // A dropped command carries its predecessor's error (already reported, so
    // marked shown): its sender sees a failure, never a silent success.
    for (ZarCmd* skipped : dropped) {
        skipped->Res().AddMessages(*cmd->result);
        Q_EMIT skipped->CmdDone();
    }

    if (!cmd->handled && reemitUnhandled) {
        Q_EMIT ZarCmdSignal(cmd);
    } else {
        Q_EMIT cmd->CmdDone();
        delete cmd;
    }
    qDeleteAll(dropped);
    return empty;
}

void ZarCmdQueueWorker::LogResult(ZarRes& res)
{
    ZarLog::MessageType type;
    bool box;
    const QString text = res.TakeReport(&type, &box);
    if (!text.isEmpty())
        Q_EMIT Log(text, type, box);
}

// ---------------------------------------------------------------------------

ZarCmdQueue::ZarCmdQueue(ZarCmdHandler* handler, bool reemitUnhandled)
{
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("ZarCmdQueueWorker"));
    worker = new ZarCmdQueueWorker(handler, reemitUnhandled);
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    connect(worker, &ZarCmdQueueWorker::Log, this, &ZarCmdQueue::Log);
    connect(worker, &ZarCmdQueueWorker::ZarCmdSignal, this, &ZarCmdQueue::ZarCmdSignal);
}

ZarCmdQueue::~ZarCmdQueue()
{
    // The commands queued so far are served first: the handlers they go to
    // are freed right after the queue, and each command bounds its own wait
    // (a unit call has its deadline). Only the thread's own end is left then.
    worker->WaitIdle();
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
}

void ZarCmdQueue::Add(ZarCmd* cmd)
{
    worker->AddCmd(cmd);
}

bool ZarCmdQueue::IsEmpty()
{
    return worker->IsEmpty();
}
