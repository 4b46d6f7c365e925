#pragma once

// The long-lived message stream of one unit-client instance: a worker thread
// holds the bidirectional MsgStream call and turns every IP link-state item
// into an HAIpLink action. A broken stream is reported by the Log signal
// only; there is no automatic reconnect.

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

class HAction;
class HalvernCfg;
struct HDruneStub;

class PythonGrpcMsgClientWorker : public QObject
{
    Q_OBJECT
public:
    PythonGrpcMsgClientWorker(HalvernCfg* cfg, HDruneStub* stubAddress);
    ~PythonGrpcMsgClientWorker() override;

    // From the owner's thread: asks the instance to end the stream and waits
    // (bounded) until the read loop has ended; cancels the call otherwise.
    void Stop();

    bool Streaming() const { return streaming.load(); }
    bool Finished() const { return finished.load(); }
    // The instance answered the start.
    bool Started() const { return started.load(); }

    // How long Stop waits for the instance to answer the stop.
    static constexpr int StopWaitMs = 5000;

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

public Q_SLOTS:
    void Run();

private:
    struct Call;

    // The worker's own copies: it may outlive its owner.
    QString mode;
    std::unique_ptr<HDruneStub> stubCopy;
    QMutex callLock;
    std::shared_ptr<Call> call;
    std::atomic<bool> streaming{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
};

class PythonGrpcMsgClient : public QObject
{
    Q_OBJECT
public:
    explicit PythonGrpcMsgClient(HalvernCfg* cfg, QObject* parent = nullptr);
    ~PythonGrpcMsgClient() override;

    // Starts the thread and the stream; returns once the instance answered
    // the start, or the stream ended, or StartWaitMs passed. Always success.
    ZarRes StartThread(HDruneStub* stubAddress);
    // Ends the stream (bounded by the worker's Stop) and the thread
    // (ZarEndThread). Always success.
    ZarRes StopThread();

    bool Streaming() const;

    static constexpr int StartWaitMs = 10000;
    // How long the thread is waited for once its stream has ended; one that
    // takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;

Q_SIGNALS:
    void RunThread();
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

private:
    HalvernCfg* cfg;
    // While the worker exists; a child of this object when started on its
    // thread.
    QThread* thread = nullptr;
    PythonGrpcMsgClientWorker* worker = nullptr;
};
