// The last stage of the encoder. It takes per-signal value lists from the
// signals pool (filled by the dispatch stage or the input-signal front end),
// encodes each list into a raw block of the file and folds the same values
// into a chain of up to sixteen summary levels: level L summarises windows
// of 16^L timestamp units into cells (first and last value and whether it
// changed for a bit; first, last, minimum and maximum for a bus). A level's
// cells are written as a block of that level each time 2048 or more have
// gathered, and the rest at the final flush; a level that never gathered
// 2048 cells is not in the file. Signals are encoded in parallel, in
// batches, on a small set of threads; blocks go to the file through
// SdfFileWriter::WriteBlock.
//
// A producer feeds the stage through the signals pool: it adds one
// SignalsPoolItem per signal, takes items for writing (GetWriteItems),
// appends timestamped values in time order (timestamps below 2^56), and
// hands an item over (MarkReadyList or HandOver) when it holds enough
// values, or keeps filling it (ReleaseWriteItems). The stage moves the
// values out and releases the item at once. At the end the producer hands
// over what it still holds and calls FlushAndWait, then writes the file's
// sections.
#pragma once

#include "EncodedValues.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <memory>

class EncoderJobThread;
class SdfFileWriter;
class SdfSignalDefinition;
class SignalList;
class SignalsPool;
class SignalsPoolItem;

// Encodes the values of one signal's lists, raw or folded, into block bytes,
// keeping the last value of the block before.
class SignalBlockEncoder
{
public:
    // folded: 0 for raw values, else the fold level.
    SignalBlockEncoder(const SdfSignalDefinition* definition, int folded);
    ~SignalBlockEncoder();

    // Appends the list's values since its last rewind to buffer as block
    // entries (timestamp offset from the first entry, then the value), and
    // keeps the last one. A first value that repeats the last value of the
    // previous block is left out. Returns the entries written;
    // firstTimestamp receives the first one's timestamp.
    int EncodePending(SignalList& list, EncodedSignalBuffer& buffer, quint64& firstTimestamp);
    // Bytes of one value in a block.
    int ValueSize() const { return valueSize; }
    // The last value encoded, if any.
    bool HasLastValue() const { return hasLastValue; }
    const EncSignalValueBase& LastValue() const;

private:
    std::unique_ptr<EncodeSignalValue> encoder;
    int valueSize;
    std::unique_ptr<SignalList> lastValue;  // one slot
    bool hasLastValue = false;
};

// One summary level of one signal; levels form a chain upwards.
class FoldLevel
{
public:
    static constexpr int MaxLevel = 16;
    static constexpr int CellsPerBlock = 2048;

    // source: the raw list for level 1 (set anew for each list), the cells
    // of level - 1 above.
    FoldLevel(const SdfSignalDefinition* definition, SignalList* source, int level, SdfFileWriter* writer);
    ~FoldLevel();

    void SetSource(SignalList* list) { source = list; }

    // Folds the source's values since its last rewind into cells; each time
    // 2048 cells are complete they are written as a block and folded into
    // the level above.
    void Fold(EncodedSignalBuffer& scratch);
    // Writes the cells gathered so far, the open cell included, as one block
    // and folds them into the level above.
    void WriteLevelBlock(EncodedSignalBuffer& scratch);
    // At the end: writes the rest of every level of the chain that has
    // written a block.
    void Flush(EncodedSignalBuffer& scratch);

    int Level() const { return level; }
    quint64 Span() const { return span; }
    FoldLevel* Next() const { return next.get(); }

private:
    template <class Cell>
    void FoldInto(EncodedSignalBuffer& scratch);
    // Writes the complete cells (the current slot not in use), folds them
    // upwards and empties the cells list.
    void WriteCells(EncodedSignalBuffer& scratch);

    const SdfSignalDefinition* definition;
    SignalList* source;
    const bool fromRaw;
    const int level;
    const quint64 span;
    std::unique_ptr<SignalList> cells;
    std::unique_ptr<SignalBlockEncoder> encoder;
    SdfFileWriter* writer;
    int writtenCount = 0;  // entries of the last block written; 0 when none
    int merged = 0;        // values in the open cell; 0 when no cell is open
    std::unique_ptr<FoldLevel> next;
};

// One signal's encoding state, kept from its first hand-over to the end.
class StoreAndFold
{
public:
    StoreAndFold(SdfFileWriter* writer, const SdfSignalDefinition* definition, int level);
    ~StoreAndFold();

    // Encodes a list of the signal's values as a raw block and folds it.
    void Run(SignalList& list, EncodedSignalBuffer& scratch);
    // Writes the rest of the summary levels.
    void FlushLevels(EncodedSignalBuffer& scratch);

    const SdfSignalDefinition* Definition() const { return definition; }
    int Id() const;
    const FoldLevel* FirstLevel() const { return firstLevel.get(); }

private:
    SdfFileWriter* writer;
    const SdfSignalDefinition* definition;
    int level;
    SignalBlockEncoder rawEncoder;
    std::unique_ptr<FoldLevel> firstLevel;
};

// Signals run together on one thread, each with the list of values it
// encodes.
class StoreAndFoldBatch : public QObject
{
    Q_OBJECT
public:
    enum Mode { Encode, Flush };

    void Add(StoreAndFold* fold, SignalList* list = nullptr)
    {
        folds.append(fold);
        lists.append(list);
    }
    void Clear()
    {
        folds.clear();
        lists.clear();
    }
    int Level() const { return folds.size(); }
    const QList<StoreAndFold*>& Folds() const { return folds; }
    const QList<SignalList*>& Lists() const { return lists; }
    Mode mode = Encode;

    // Runs the batch; emits Done on the calling thread.
    void Run(EncodedSignalBuffer& scratch);

Q_SIGNALS:
    void Done(StoreAndFoldBatch* batch);

private:
    QList<StoreAndFold*> folds;  // not owned
    QList<SignalList*> lists;    // not owned
};

// A thread of the stage, with the block buffer its batches encode into.
class StoreAndFoldThreadPoolItem
{
public:
    StoreAndFoldThreadPoolItem();
    ~StoreAndFoldThreadPoolItem();
    void Start(StoreAndFoldBatch* batch);

private:
    std::unique_ptr<EncoderJobThread> thread;
    std::unique_ptr<EncodedSignalBuffer> scratch;
};

class StoreAndFoldThreadPool
{
public:
    explicit StoreAndFoldThreadPool(int count);
    ~StoreAndFoldThreadPool();
    StoreAndFoldThreadPoolItem* Acquire();
    void Release(StoreAndFoldThreadPoolItem* item);

private:
    QList<StoreAndFoldThreadPoolItem*> all;  // owned
    QList<StoreAndFoldThreadPoolItem*> idle;
    QSemaphore available;
    QMutex mutex;
};

// Schedules the signals handed over. A signal's values move out of its pool
// item into a list of the stage before they are encoded, so the item is
// free for the dispatch stage again at once; a signal handed over again
// while it is being encoded waits for its turn, which keeps its blocks in
// time order.
class StoreAndFoldThreadWorker : public QObject
{
    Q_OBJECT
public:
    StoreAndFoldThreadWorker(SdfFileWriter* writer, SignalsPool* signalsPool, int level, int signalCount);
    ~StoreAndFoldThreadWorker() override;

    const QHash<int, StoreAndFold*>& Folds() const { return folds; }

Q_SIGNALS:
    void FlushDone();

public Q_SLOTS:
    void ReadBufferReady(int signalId);
    void ReadBufferListReady(QList<qint32> idList);
    void RunBatch(bool last);
    void Done(StoreAndFoldBatch* batch);
    // Once every signal handed over is encoded: with levels, writes the
    // rest of every summary level; then emits FlushDone.
    void Flush(bool levels);

private:
    void Schedule();
    void ContinueFlush();
    void Start(StoreAndFoldBatch* batch);
    SignalList* TakeList(const SdfSignalDefinition* definition);

    int batchSize;
    SdfFileWriter* writer;
    SignalsPool* signalsPool;
    int level;
    QHash<int, StoreAndFold*> folds;  // owned
    StoreAndFoldThreadPool threadPool;
    QList<StoreAndFoldBatch*> idleBatches;  // owned, as are the running ones
    QHash<StoreAndFoldBatch*, StoreAndFoldThreadPoolItem*> runningBatches;
    QSet<int> runningIds;
    QHash<int, QList<SignalList*>> spareLists;  // by value bytes; owned, as are those in use
    QList<int> pending;
    bool doneWhenEmpty = false;
    bool flushRequested = false;
    bool flushLevels = false;
    bool flushing = false;
    QList<StoreAndFold*> flushQueue;
};

class StoreAndFoldThread : public QObject
{
    Q_OBJECT
public:
    // level: the level of the raw blocks (0); signalCount sizes the
    // batches. Neither the writer nor the pool is owned.
    StoreAndFoldThread(SdfFileWriter* writer, SignalsPool* signalsPool, int level, int signalCount);
    ~StoreAndFoldThread() override;

    // Returns when every signal handed over is encoded and, with levels,
    // the last blocks of every summary level are written. Only once nothing
    // more is handed over.
    void FlushAndWait(bool levels = true);

    // The stage's per-signal state; only while the stage is idle.
    const QHash<int, StoreAndFold*>& Folds() const { return worker->Folds(); }

Q_SIGNALS:
    void StartFlush(bool levels);
    void RunBatchReq(bool last);

public Q_SLOTS:
    // Starts whatever waits for a batch.
    void RunBatch(bool last);

private:
    QThread thread;
    StoreAndFoldThreadWorker* worker;
    QMutex flushMutex;
    QWaitCondition flushed;
    bool flushDone = false;
};
