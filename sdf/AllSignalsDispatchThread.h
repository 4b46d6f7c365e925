// The dispatch stage of the sample encoder: appends the per-buffer lists of
// the split stage, in buffer order, to one long-lived list per signal (a
// SignalsPoolItem of the signals pool), and hands a signal's item to the
// store-and-fold stage once it holds 65536 values or more at the end of the
// job that filled it, or, for the rest, when the input has ended (a flush is
// requested and nothing is left upstream). Items are not handed over merely
// because the caller is slower than the stages: that would cut quiet
// signals into many small blocks. The signals
// of one list are dealt out in jobs to dispatcher threads that run in
// parallel; the next list is begun only when every job of the current one
// is back, so each signal's values stay in time order.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVector>

#include <memory>

class EncoderJobThread;
class ObjectPool;
class AllSignalsList;
class SignalList;
class SignalsPool;
class SignalsPoolItem;
class SdfSignalDefinitions;

// One dispatcher: appends a job's per-buffer lists to their pool items on a
// thread of its own, then emits Done from that thread.
class AllSignalsDispatch : public QObject
{
    Q_OBJECT
public:
    explicit AllSignalsDispatch(int number);
    ~AllSignalsDispatch() override;

    void Start(QVector<SignalList*> lists, QVector<SignalsPoolItem*> items);
    const QVector<SignalList*>& Lists() const { return lists; }
    const QVector<SignalsPoolItem*>& Items() const { return items; }

    // Appends one per-buffer list to its item: every value in use, except a
    // first value equal to the item's last one.
    static void Append(SignalList& list, SignalsPoolItem& item);

Q_SIGNALS:
    void Done(AllSignalsDispatch* dispatch);

private:
    QVector<SignalList*> lists;
    QVector<SignalsPoolItem*> items;
    std::unique_ptr<EncoderJobThread> thread;
};

class AllSignalsDispatchThreadWorker : public QObject
{
    Q_OBJECT
public:
    // Values after which an item goes to the store-and-fold stage.
    static constexpr int HandOnValues = 65536;

    AllSignalsDispatchThreadWorker(const SdfSignalDefinitions* definitions, ObjectPool* listsPool,
                                   SignalsPool* signalsPool);
    ~AllSignalsDispatchThreadWorker() override;

Q_SIGNALS:
    void AllSignalsDispatched(bool last);

public Q_SLOTS:
    void ReadBufferReady();
    void RequestFlush();
    void DispatchDone(AllSignalsDispatch* dispatch);

private:
    void StartList();
    void Deal();
    void HandOverKept();

    int jobSize;
    ObjectPool* listsPool;
    SignalsPool* signalsPool;
    QList<AllSignalsDispatch*> idleDispatchers;  // owned, as are the busy ones
    QList<AllSignalsDispatch*> busyDispatchers;
    int readIndex = -1;
    AllSignalsList* currentList = nullptr;
    int nextSignal = 0;  // index in the current list of the next signal to deal
    bool running = false;
    bool listFinished = false;
    int waiting = 0;
    bool flushRequested = false;
    QHash<int, SignalsPoolItem*> keptItems;
};

class AllSignalsDispatchThread : public QObject
{
    Q_OBJECT
public:
    // Creates one SignalsPoolItem per definition in the signals pool, then
    // starts the stage.
    AllSignalsDispatchThread(const SdfSignalDefinitions* definitions, ObjectPool* listsPool,
                             SignalsPool* signalsPool);
    ~AllSignalsDispatchThread() override;

Q_SIGNALS:
    // Every list published so far has been dispatched.
    void AllSignalsDispatched(bool last);
    // Tells the stage that the input has ended: it hands over what it keeps
    // once nothing is left upstream, and emits AllSignalsDispatched once
    // nothing is being dispatched.
    void RequestFlushSignal();

private:
    QThread thread;
    AllSignalsDispatchThreadWorker* worker;
};
