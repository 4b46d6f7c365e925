// Command objects that carry work across threads, the handler chain that
// serves them, and the queue whose worker thread serves them one at a time.
#pragma once

#include "ZarLog.h"
#include "ZarRes.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;

// What a finished command leaves for a sender that waits on it. Shared by the
// command and the sender, so a sender that gave up never touches freed memory.
struct ZarCmdCompletion
{
    QSemaphore done;
    QMutex mutex;
    ZarRes result;
    bool finished = false;
    QEventLoop* loop = nullptr;  // woken when set (guarded by mutex)
    // Outputs for the sender, run on the sender's thread when its wait ends
    // in time; dropped unrun when it gave up.
    std::vector<std::function<void()>> deliveries;
};

class ZarCmd : public QObject
{
    Q_OBJECT
public:
    enum ThreadType { AnyThread = 0, GuiThread = 1 };

    ZarCmd(quint32 type, qint32 threadType = AnyThread);
    ~ZarCmd() override;

    virtual void ToString(QString& text) const;
    void MergeRes(const ZarRes& res);
    void AddErrorCode(quint32 code);
    // Hands an output to the sender that waits for this command (ZarCmdWait):
    // fn runs on the sender's thread once its wait ends in time, and never
    // when the sender gave up or nobody waits. Call it before the command
    // finishes (at the latest in the destructor of a derived class).
    void DeliverToSender(std::function<void()> fn);
    // The command's result, created (owned) on first use.
    ZarRes& Res();

    quint32 type;
    qint32 threadType;
    bool handled = false;
    ZarRes* result = nullptr;
    bool resultOwned = false;
    bool skipAfterError = false;
    QSemaphore* doneSemaphore = nullptr;
    std::shared_ptr<ZarCmdCompletion> completion;

Q_SIGNALS:
    void CmdDone();
};

// Lets a sender wait for a command it hands to another thread, with a time
// limit. Create it before handing the command over; afterwards only the
// waiter is touched, never the command, which may already be gone.
class ZarCmdWait
{
public:
    static constexpr int DefaultTimeoutMs = 5000;

    explicit ZarCmdWait(ZarCmd* cmd);

    // True when the command finished within the time; with eventLoop the
    // calling thread keeps processing its events while it waits. The
    // command's outputs (DeliverToSender) are handed over only then.
    bool Wait(int timeoutMs = DefaultTimeoutMs, bool eventLoop = false);
    // The command's result as it was when the command finished.
    ZarRes Result() const;

private:
    std::shared_ptr<ZarCmdCompletion> completion;
    ZarRes* borrowed = nullptr;
};

class ZarCmdHandler;

// Lives in the handler's thread (the GUI thread) and runs hand-offs there.
class ZarCmdHandlerMainThread : public QObject
{
    Q_OBJECT
public:
    explicit ZarCmdHandlerMainThread(ZarCmdHandler* handler);

public Q_SLOTS:
    void Handle(ZarCmd* cmd, QSemaphore* done);

private:
    ZarCmdHandler* handler;
};

class ZarCmdHandler : public QObject
{
    Q_OBJECT
public:
    explicit ZarCmdHandler(QObject* parent = nullptr);
    ~ZarCmdHandler() override;

    void AddHandler(ZarCmdHandler* handler);
    bool RemoveHandler(ZarCmdHandler* handler);
    virtual void Handle(ZarCmd* cmd);

    QList<ZarCmdHandler*> children;

Q_SIGNALS:
    void HandleReq(ZarCmd* cmd, QSemaphore* done);

private:
    ZarCmdHandlerMainThread* mainThreadProxy;
    // Serialises GUI-thread hand-offs from several threads through this handler.
    QMutex handOff;
};

class ZarCmdQueueWorker : public QObject
{
    Q_OBJECT
public:
    ZarCmdQueueWorker(ZarCmdHandler* handler, bool reemitUnhandled);
    ~ZarCmdQueueWorker() override;

    void AddCmd(ZarCmd* cmd);
    bool IsEmpty();
    void WaitIdle();

    bool reemitUnhandled;
    std::atomic<bool> running{false};

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void StartWorker();
    void ZarCmdSignal(ZarCmd* cmd);

public Q_SLOTS:
    void Run();

private:
    bool FinishFirst();
    void LogResult(ZarRes& res);

    QList<ZarCmd*> pending;
    ZarCmdHandler* handler;
    QMutex mutex;
};

class ZarCmdQueue : public QObject
{
    Q_OBJECT
public:
    // How long the destructor waits for the worker thread to end once the
    // queue is served; a thread that takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;

    ZarCmdQueue(ZarCmdHandler* handler, bool reemitUnhandled);
    // Serves the commands queued so far, then ends the worker thread
    // (ZarEndThread).
    ~ZarCmdQueue() override;

    bool IsEmpty();

Q_SIGNALS:
    void ZarCmdSignal(ZarCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void Add(ZarCmd* cmd);

private:
    ZarCmdQueueWorker* worker;
    QThread* thread;
};

Q_DECLARE_METATYPE(ZarCmd*)
