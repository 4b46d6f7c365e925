// The viewer's input queue: every user action of one window waits here and
// is served, one at a time and in order, by the window's own worker thread
// "UserActionQueueWorker".
//
// The worker offers each action to the handler chain. An action of thread
// type Gui is carried out on the GUI thread while the worker waits, so at
// most one action of a window is ever being handled. A new action equal to
// the one still waiting at the tail (UserAction::Equals) is dropped: a burst
// of identical inputs is served once. The queue owns every action from Add
// on and deletes it after handling, or when it drops it; it reports nothing.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>

#include <atomic>

class QThread;
class UserAction;
class UserActionHandler;

class UserActionQueue : public QObject
{
    Q_OBJECT
public:
    // Lives in the GUI thread; starts its worker at once. The root handler is
    // not owned and must outlive the queue.
    explicit UserActionQueue(UserActionHandler* root, QObject* parent = nullptr);
    // Drops what still waits but the last store of the wave configuration
    // of each source (StoreWavesAndRefresh: each stores the whole tree),
    // asks the handlers to cut off the work of the action being handled
    // (CancelWork), serves the stores and lets that action end (GUI-thread
    // work included, so this thread's events are processed meanwhile),
    // discards what arrives meanwhile, then stops the worker. Call it on the
    // GUI thread, never from a handler.
    ~UserActionQueue() override;

    // Offers one action to the handler chain on the calling thread and
    // deletes it. While a drag started by an action of type DragAndDrop is
    // being handled, only StoreWavesAndRefresh actions reach the chain; the
    // others are dropped.
    void Handle(UserAction* action);

    // Registers UserAction* for queued signals; safe to call any number of times.
    static void RegisterMetaTypes();

public Q_SLOTS:
    // Takes ownership of the action and queues it behind the waiting ones,
    // unless it equals the last waiting one, or the queue is closing: then
    // it is deleted.
    void Add(UserAction* action);

private:
    void Serve();

    UserActionHandler* root;
    QList<UserAction*> waiting;
    QMutex waitingMutex;
    QSemaphore available;  // one permit per waiting action, one more to stop
    QThread* worker = nullptr;
    bool handlingDrag = false;
    std::atomic<bool> closing{false};
    std::atomic<bool> stopping{false};
};
