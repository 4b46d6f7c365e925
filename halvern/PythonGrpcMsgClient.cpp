#include "PythonGrpcMsgClient.h"

#include "HDruneStub.h"
#include "HIpActions.h"
#include "HalvernCfg.h"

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
    : cfg(cfg), stubAddress(stubAddress)
{
}

PythonGrpcMsgClientWorker::~PythonGrpcMsgClientWorker() = default;

void PythonGrpcMsgClientWorker::Run(bool* running)
{
    const QString mode = cfg ? cfg->ModeName() : QStringLiteral("Drune");
    const QString interrupted = QStringLiteral("The message stream from the %1 to the Client was interrupted.").arg(mode);
    std::shared_ptr<pythonGrpc::PythonGrpc::Stub> stub = stubAddress ? stubAddress->stub : nullptr;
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
            if (running)
                *reinterpret_cast<std::atomic<bool>*>(running) = true;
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
    worker.reset();
}

bool PythonGrpcMsgClient::Streaming() const
{
    return worker && worker->Streaming();
}

ZarRes PythonGrpcMsgClient::StartThread(HDruneStub* stubAddress)
{
    if (worker)
        StopThread();
    thread.setObjectName(QStringLiteral("PythonGrpcMsgStreamTread"));
    worker.reset(new PythonGrpcMsgClientWorker(cfg, stubAddress));
    worker->setObjectName(QStringLiteral("PythonGrpcMsgStreamWorker"));
    worker->moveToThread(&thread);
    connect(this, &PythonGrpcMsgClient::RunThread, worker.get(), &PythonGrpcMsgClientWorker::Run);
    connect(worker.get(), &PythonGrpcMsgClientWorker::Action, this, &PythonGrpcMsgClient::Action);
    connect(worker.get(), &PythonGrpcMsgClientWorker::Log, this, &PythonGrpcMsgClient::Log);
    thread.start(QThread::InheritPriority);

    // The worker sets the flag through the bool* it is handed; it is an
    // atomic so the write is seen here.
    std::atomic<bool> running{false};
    static_assert(sizeof(std::atomic<bool>) == sizeof(bool), "flag handed as bool*");
    Q_EMIT RunThread(reinterpret_cast<bool*>(&running));
    PythonGrpcMsgClientWorker* w = worker.get();
    PumpUntil([&] { return running.load() || w->Finished(); }, StartWaitMs);
    // The worker may still hold the flag's address if the start timed out.
    if (!running.load() && !w->Finished())
        StopThread();
    return ZarRes();
}

ZarRes PythonGrpcMsgClient::StopThread()
{
    if (!worker)
        return ZarRes();
    worker->Stop();
    thread.quit();
    if (!thread.wait(1000)) {
        thread.terminate();
        thread.wait(1000);
    }
    return ZarRes();
}
