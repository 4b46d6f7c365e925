#include "PythonGrpcMsgClient.h"

#include "HDruneStub.h"
#include "HIpActions.h"
#include "HalvernCfg.h"

#include "common/ZarThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>

#include <grpcpp/grpcpp.h>

namespace {

// Serves the calling thread's queued work while waiting, so actions and log
// lines keep flowing; returns false when the time ran out.
template <typename Pred>
bool PumpUntil(Pred done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

}  // namespace

struct PythonGrpcMsgClientWorker::Call
{
    grpc::ClientContext ctx;
    std::unique_ptr<grpc::ClientReaderWriter<pythonGrpc::MsgStreamRequest, pythonGrpc::MsgStreamReply>> stream;
    // The one writer besides Run's start message is Stop.
    QMutex writeLock;
};

PythonGrpcMsgClientWorker::PythonGrpcMsgClientWorker(HalvernCfg* cfg, HDruneStub* stubAddress)
    // Taken here, on the owner's thread: a run that begins only after its
    // owner gave up waiting reads nothing of the owner's.
    : mode(cfg ? cfg->ModeName() : QStringLiteral("Drune")), stubCopy(std::make_unique<HDruneStub>())
{
    if (stubAddress)
        stubCopy->stub = stubAddress->stub;
}

PythonGrpcMsgClientWorker::~PythonGrpcMsgClientWorker() = default;

void PythonGrpcMsgClientWorker::Run()
{
    const QString interrupted = QStringLiteral("The message stream from the %1 to the Client was interrupted.").arg(mode);
    const std::shared_ptr<pythonGrpc::PythonGrpc::Stub> stub = stubCopy->stub;
    if (!stub) {
        // Nothing to open: reported like a stream that broke at once.
        Q_EMIT Log(interrupted, ZarLog::Warning, false);
        finished = true;
        return;
    }
    auto active = std::make_shared<Call>();
    active->stream = stub->MsgStream(&active->ctx);
    {
        QMutexLocker lock(&callLock);
        call = active;
    }
    // Stop may have run before the call existed: it cannot cancel it then.
    if (stopRequested)
        active->ctx.TryCancel();

    pythonGrpc::MsgStreamRequest start;
    start.set_start(true);
    {
        QMutexLocker lock(&active->writeLock);
        active->stream->Write(start);
    }
    pythonGrpc::MsgStreamReply reply;
    for (;;) {
        reply.Clear();
        if (!active->stream->Read(&reply)) {
            Q_EMIT Log(interrupted, ZarLog::Warning, false);
            break;
        }
        if (reply.started()) {
            streaming = true;
            started = true;
        }
        for (const auto& item : reply.iplinkstate()) {
            auto* action = new HAIpLink(qint32(item.slotnr()), qint32(item.connectornr()), item.linkup());
            action->SetRunInGuiThread(true);
            Q_EMIT Action(action);
        }
        if (reply.stopped())
            break;
    }
    active->stream->Finish();
    streaming = false;
    finished = true;
}

void PythonGrpcMsgClientWorker::Stop()
{
    stopRequested = true;
    std::shared_ptr<Call> active;
    {
        QMutexLocker lock(&callLock);
        active = call;
    }
    if (!active)
        return;
    if (!streaming) {
        // Never answered the start (or already ended): end the read at once.
        active->ctx.TryCancel();
        return;
    }
    finished = false;
    pythonGrpc::MsgStreamRequest stop;
    stop.set_stop(true);
    stop.set_pid(quint32(QCoreApplication::applicationPid()));
    {
        QMutexLocker lock(&active->writeLock);
        active->stream->Write(stop);
    }
    // An instance that never answers the stop must not hang the caller.
    if (!PumpUntil([this] { return !streaming.load(); }, StopWaitMs)) {
        active->ctx.TryCancel();
        PumpUntil([this] { return !streaming.load(); }, StopWaitMs);
    }
}

PythonGrpcMsgClient::PythonGrpcMsgClient(HalvernCfg* cfg, QObject* parent) : QObject(parent), cfg(cfg)
{
    // Log lines cross from the worker thread queued.
    ZarLog::RegisterMetaType();
}

PythonGrpcMsgClient::~PythonGrpcMsgClient()
{
    StopThread();
}

bool PythonGrpcMsgClient::Streaming() const
{
    return worker && worker->Streaming();
}

ZarRes PythonGrpcMsgClient::StartThread(HDruneStub* stubAddress)
{
    if (worker)
        StopThread();
    // The session connection starts the stream from its own thread: a
    // parent on another thread cannot take the thread object as its child,
    // and ZarEndThread deletes it either way.
    thread = new QThread(QThread::currentThread() == QObject::thread() ? this : nullptr);
    thread->setObjectName(QStringLiteral("PythonGrpcMsgStreamTread"));
    worker = new PythonGrpcMsgClientWorker(cfg, stubAddress);
    worker->setObjectName(QStringLiteral("PythonGrpcMsgStreamWorker"));
    worker->moveToThread(thread);
    connect(this, &PythonGrpcMsgClient::RunThread, worker, &PythonGrpcMsgClientWorker::Run);
    connect(worker, &PythonGrpcMsgClientWorker::Action, this, &PythonGrpcMsgClient::Action);
    connect(worker, &PythonGrpcMsgClientWorker::Log, this, &PythonGrpcMsgClient::Log);
    thread->start(QThread::InheritPriority);

    Q_EMIT RunThread();
    PythonGrpcMsgClientWorker* w = worker;
    PumpUntil([w] { return w->Started() || w->Finished(); }, StartWaitMs);
    if (!w->Started() && !w->Finished())
        StopThread();
    return ZarRes();
}

ZarRes PythonGrpcMsgClient::StopThread()
{
    if (!worker)
        return ZarRes();
    worker->Stop();
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
    return ZarRes();
}
