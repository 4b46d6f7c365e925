// The one serial action queue: a worker thread takes the actions in append
// order and hands each, one at a time, to the handler chain, on its own
// thread or, for an action marked runInGuiThread, on the GUI thread while it
// waits. The queue deletes an action after handling unless its autoDelete
// is cleared.
#pragma once

#include "HAction.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>

class HActionHandler;
class HActionQueueWorker;

// Whatever handles the actions the worker takes: HActionHandler in the
// program, a recorder in tests.
class HActionSink
{
public:
    virtual ~HActionSink() = default;
    virtual void Handle(HAction* action) = 0;
};

// Lives on the GUI thread; runs the actions that must run there.
class HActionQueueWorkerGui : public QObject
{
    Q_OBJECT
public:
    explicit HActionQueueWorkerGui(HActionSink* handler);

public Q_SLOTS:
    void Run(HAction* action, QSemaphore* semaphore);

private:
    HActionSink* handler;
};

class HActionQueueWorker : public QObject
{
    Q_OBJECT
public:
    explicit HActionQueueWorker(HActionSink* handler);
    ~HActionQueueWorker() override;

    // Thread-safe: queues the action behind the ones already there.
    void Append(HAction* action);
    // Ends the loop after the actions already queued; called on the GUI
    // thread by the queue's destructor, which keeps serving GUI-thread
    // actions until the end is reached.
    void Stop();

Q_SIGNALS:
    void ReqRunInGuiThread(HAction* action, QSemaphore* semaphore);

public Q_SLOTS:
    void Run();

private:
    HActionSink* handler;
    QList<HAction*> actions;
    QMutex mutex;
    QSemaphore queued{0};
    HActionQueueWorkerGui* guiWorker;
    QAtomicInt stopping{0};
};

class HActionQueue : public QObject
{
    Q_OBJECT
public:
    // How long the destructor waits for the worker thread to end once the
    // queued actions ran; a thread that takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;

    explicit HActionQueue(HActionSink* handler, QObject* parent = nullptr);
    // Runs the actions queued so far (they call back into the window, which
    // goes right after the queue), then ends the worker thread
    // (ZarEndThread).
    ~HActionQueue() override;

    // Appends the action; safe from any thread.
    void Append(HAction* action);
    // Connects a source's action signal to the queue: a signal emitted on
    // another thread reaches the GUI thread first and is appended there.
    template <typename Source, typename Signal>
    void Attach(Source* source, Signal signal)
    {
        connect(source, signal, this, [this](HAction* action) { Append(action); });
    }

Q_SIGNALS:
    void StartWorker();

private:
    QThread* thread = nullptr;  // a child of the queue until it ends
    HActionQueueWorker* worker = nullptr;
};
