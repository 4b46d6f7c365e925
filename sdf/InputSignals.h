// The input-signal front end of the encoder: for producers that deliver
// values signal by signal (the VCD import) rather than whole samples. A run
// of one signal's timestamped values goes in lists of 1024 values; a decode
// step keeps only the value changes of each list; a transfer step gathers
// them per signal in the signals pool, from which the store-and-fold stage
// (StoreAndFoldThread.h) encodes the blocks. Every step runs in parallel
// across signals and keeps each signal's values in time order; the
// transfer on several threads, each signal always on the same one.
//
//     producer --lists--> input buffer --DecodeInputSignals tasks-->
//       signals buffer --SbToSp--> SignalsPool --> store and fold --> file
//
// InputSignalsEncoder puts the chain together for a producer.
//
// Memory: each signal has at most SdfEncoderThreadCount lists in use in
// each buffer (a producer that runs ahead waits); lists given back are kept
// for reuse up to ListKeepBytes per buffer and freed beyond. A signal's
// pool item goes to store and fold at HandOnValuesFor values: 65536, fewer
// when the signals' items together would pass ItemBudget.
#pragma once

#include "EncoderPools.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QRunnable>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

class SdfFileWriter;
class SdfSignalDefinition;
class SdfSignalDefinitions;
class StoreAndFoldThread;
struct SdfFileInfo;
struct SdfSectionFlags;

// Timestamped values of one signal: slots of an 8-byte header and the
// value's bytes, 1024 of them and the slot that ends the list in one chunk.
class InputSignalList : public SignalList
{
public:
    static constexpr int ValuesPerList = 1024;

    explicit InputSignalList(const SdfSignalDefinition* definition);
};

// Lists by signal, handed from a producer to a consumer. A producer takes a
// list (NewSignalList), fills it and hands it back (SignalListReady); lists
// become ready, announced by ReadBufferReady, in the order in which they
// were taken; the consumer takes the oldest ready list (TakeReadyList) and
// returns it (ListDone).
class InputSignalsBuffer : public QObject
{
    Q_OBJECT
public:
    // Bytes of lists kept for reuse; lists given back beyond are freed.
    static constexpr qint64 ListKeepBytes = qint64(16) << 20;

    explicit InputSignalsBuffer(const SdfSignalDefinitions* definitions, QObject* parent = nullptr);
    ~InputSignalsBuffer() override;

    // Lists a signal may have in use at once; before the first is taken.
    void SetListLimit(int limit) { listLimit = std::max(1, limit); }
    int ListLimit() const { return listLimit; }

    // Blocks while the signal has the limit of lists in use. Null for a
    // signal without a definition.
    InputSignalList* NewSignalList(int signalId);
    void SignalListReady(int signalId, InputSignalList* list);
    // The oldest ready list of the signal; only after its ReadBufferReady.
    InputSignalList* TakeReadyList(int signalId);
    void ListDone(int signalId, InputSignalList* list);
    // No list is handed back and not yet done.
    bool IsEmpty() const { return level.load() == 0; }
    // Signals whose list being filled holds values; a producer hands its
    // last list back itself, so nothing is handed over here.
    QList<int> FlushAll();
    // Bytes of the lists that exist now.
    qint64 AllocatedBytes() const;
    const SdfSignalDefinitions* Definitions() const { return definitions; }

Q_SIGNALS:
    void ReadBufferReady(int signalId);

private:
    struct PerSignal
    {
        QList<InputSignalList*> freeLists;
        QList<InputSignalList*> current;
        QList<InputSignalList*> filled;
        QList<InputSignalList*> all;
        QList<InputSignalList*> ready;
        QList<InputSignalList*> inProcess;
    };

    const SdfSignalDefinitions* definitions;
    int listLimit = 1;
    QHash<int, QSemaphore*> semaphores;  // owned
    QHash<int, PerSignal> lists;         // the lists are owned
    qint64 keptBytes = 0;
    qint64 allocatedBytes = 0;
    std::atomic<int> level{0};
    QMutex producerMutex;
    QMutex consumerMutex;
    QMutex semaphoreMutex;
    mutable QMutex listMutex;
};

// Copies the value changes of one input list into one output list.
class DecodeInputSignals : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit DecodeInputSignals(int number);

    void Set(int signalId, InputSignalList* input, InputSignalList* output);
    int SignalId() const { return signalId; }
    InputSignalList* Input() const { return input; }
    InputSignalList* Output() const { return output; }

    void run() override;

Q_SIGNALS:
    void Done(DecodeInputSignals* task);

private:
    int signalId = 0;
    InputSignalList* input = nullptr;
    InputSignalList* output = nullptr;
};

// Starts a decode task for each ready input list and retires the tasks in
// the order they were started, so that each signal's output lists stay in
// time order. The tasks run in a thread pool of the worker's own, so that a
// producer that is itself a task of Qt's global pool never waits for them.
class DecodeInputSignalsThreadWorker : public QObject
{
    Q_OBJECT
public:
    DecodeInputSignalsThreadWorker(InputSignalsBuffer* inputBuffer, InputSignalsBuffer* outputBuffer);
    ~DecodeInputSignalsThreadWorker() override;

public Q_SLOTS:
    void ReadBufferReady(int signalId);
    void Done(DecodeInputSignals* task);

private:
    void Start(int signalId);

    InputSignalsBuffer* inputBuffer;
    InputSignalsBuffer* outputBuffer;
    QList<DecodeInputSignals*> tasks;  // owned
    QList<DecodeInputSignals*> idle;
    QSemaphore idleCount;
    QList<int> pending;
    QList<DecodeInputSignals*> running;
    QList<DecodeInputSignals*> finished;
    QThreadPool jobs;
};

// Moves the value changes of the signals buffer's ready lists into the
// signals' pool items, and hands an item to store and fold once it holds
// its hand-on count.
class SbToSpSignalsWorker : public QObject
{
    Q_OBJECT
public:
    SbToSpSignalsWorker(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool, int handOnValues);

    void AddReady(int signalId);
    void RequestStop();
    bool StopPending() const { return stop.load(); }
    void Wake() { readyCount.release(); }

    // The steps of Run, one batch at a time: waits for a ready list and
    // takes up to 32 signals that have one, each once, in ascending id; and
    // moves one ready list of each into its pool item.
    QList<int> NextBatch();
    void Process(const QList<int>& batch);

public Q_SLOTS:
    void Run();

private:
    QList<int> TakeBatch();

    InputSignalsBuffer* signalsBuffer;
    SignalsPool* signalsPool;
    const int handOnValues;
    QMap<int, int> readyLists;  // signal id -> ready lists not yet taken
    QSemaphore readyCount;
    QReadWriteLock lock;
    std::atomic<bool> stop{false};
};

// Spreads the signals over transfer workers, each on a thread of its own:
// a signal always goes to the same worker, which keeps its lists in order,
// while the copies into the pool items (and the first touch of the items'
// memory, which dominates) run in parallel across signals.
class SbToSpBufferWorker : public QObject
{
    Q_OBJECT
public:
    // TransferWorkerCount workers, at most one a signal.
    SbToSpBufferWorker(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool, int handOnValues);
    ~SbToSpBufferWorker() override;

    // Half the encoder threads, at least 1.
    static int TransferWorkerCount();

Q_SIGNALS:
    void StartThread();

public Q_SLOTS:
    void ReadBufferReady(int signalId);

private:
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<SbToSpSignalsWorker*> signalsWorkers;  // owned
    QHash<int, int> workerOf;                          // signal id -> worker index
};

// A thread with one worker; both owned. Teardown: the thread is asked to
// quit, given a second, then terminated.
class DecodeInputSignalsThread
{
public:
    DecodeInputSignalsThread(InputSignalsBuffer* inputBuffer, InputSignalsBuffer* outputBuffer);
    ~DecodeInputSignalsThread();

private:
    QThread thread;
    DecodeInputSignalsThreadWorker* worker;
};

class SbToSpThread
{
public:
    SbToSpThread(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool, int handOnValues);
    ~SbToSpThread();

private:
    QThread thread;
    SbToSpBufferWorker* worker;
};

// Values a signal's pool item gathers before it goes to store and fold:
// 65536, fewer (not below 1024) when the items of all these signals would
// pass ItemBudget bytes.
int HandOnValuesFor(const SdfSignalDefinitions& definitions);

// Encodes values given signal by signal into a new signal database file.
//
//     InputSignalsEncoder encoder;
//     if (encoder.Open(path, &definitions, &info) != 0) ...
//     encoder.AddValues(id, timestamps, values, count);   // per run, any order of signals
//     encoder.Finish();
//     info.nrOfSamples = ...;
//     encoder.WriteAndClose(flags);
//
// A run's timestamps must rise, and each signal's runs must follow each
// other in time. Values are (width + 7) / 8 bytes each, back to back. All
// calls on one thread.
class InputSignalsEncoder
{
public:
    static constexpr qint64 ItemBudget = qint64(64) << 20;

    InputSignalsEncoder();
    ~InputSignalsEncoder();

    // 0, or -1 when the file cannot be opened.
    int Open(const QString& fileName, const SdfSignalDefinitions* definitions, const SdfFileInfo* fileInfo);
    // 0, or -1 when not open or the signal is not defined.
    int AddValues(int signalId, const quint64* timestamps, const uchar* values, int count);
    // Returns when every value is written. 0, or -1 when a block was not.
    int Finish();
    // Writes the sections, closes the file and tears the chain down.
    int WriteAndClose(const SdfSectionFlags& flags);

private:
    void Teardown();

    const SdfSignalDefinitions* definitions = nullptr;
    std::unique_ptr<SdfFileWriter> writer;
    std::unique_ptr<InputSignalsBuffer> inputBuffer;
    std::unique_ptr<InputSignalsBuffer> signalsBuffer;
    std::unique_ptr<DecodeInputSignalsThread> decodeThread;
    std::unique_ptr<SignalsPool> signalsPool;
    std::unique_ptr<SbToSpThread> transferThread;
    std::unique_ptr<StoreAndFoldThread> storeAndFold;
    bool finished = false;
};
