// The pools through which the encoder's stages pass reusable objects between
// threads, and the objects they carry.
//
// ObjectPool is a ring of interchangeable buffers handed from one producer
// stage to one consumer stage in order: SamplesBufferPool (sample buffers,
// from the caller to the split stage) and AllSignalsListPool (one list per
// signal for each sample buffer, from the split stage to the dispatch
// stage). A producer that runs ahead blocks until a buffer comes back, which
// bounds the memory in flight.
//
// ObjectPoolIndexed is a set of objects addressed by signal id, each handed
// back and forth between a writer stage and a reader stage: SignalsPool holds
// one SignalsPoolItem (a SignalList) per signal, filled by the dispatch stage
// (or the input-signal front end) and emptied by the store-and-fold stage.
//
// SignalList holds the timestamped values of one signal in a chunked
// SignalValueStore of value slots (sdf/EncodedValues.h); chunks are kept for
// reuse, so nothing is allocated per value once a list has grown.
#pragma once

#include "EncodedValues.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QHash>
#include <QSemaphore>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class SdfSignalDefinition;
class SdfSignalDefinitions;

// Threads the encoder works with: QThread::idealThreadCount(), or 4 when
// that is unknown. It sizes the buffer and list pools, the split jobs, the
// dispatchers and the store-and-fold threads. Computed once.
int SdfEncoderThreadCount();
// Sets the count for encoders opened afterwards (benchmarks and tests);
// 0 or less goes back to the computed count.
void SetSdfEncoderThreadCount(int count);

// Base of every ring buffer.
class PoolObject
{
public:
    virtual ~PoolObject();
    bool ready = false;  // filled and not yet published
    bool done = false;   // consumed and not yet returned
};

class ObjectPool : public QObject
{
    Q_OBJECT
public:
    explicit ObjectPool(QObject* parent = nullptr) : QObject(parent) {}
    ~ObjectPool() override;

    virtual int Kind() const = 0;
    virtual QString Name() const = 0;

    // Takes the item over; it may then be taken for writing.
    void AddItem(PoolObject* item);
    int Count() const { return int(items.size()); }
    PoolObject* Item(int index) const { return items[size_t(index)]; }

    // The next buffer to fill, in ring order; blocks while none is free.
    PoolObject* GetWriteBuffer(int* index = nullptr);
    // Marks the buffer filled (index null or -1: the next to publish).
    // Buffers are published, each with one ReadBufferReady, in the order in
    // which they were taken for writing, however they are released.
    void ReleaseWriteBuffer(const int* index = nullptr);
    // The next published buffer; blocks while none is published.
    PoolObject* GetReadBuffer(int* index = nullptr);
    // Marks the buffer consumed; buffers become free again in ring order.
    void ReleaseReadBuffer(const int* index = nullptr);
    // Buffers being written, waiting or being read.
    int Outstanding() const;
    // Blocks until every buffer is free. Only while nobody takes buffers for
    // writing. Takes no buffer, so Outstanding stays true meanwhile.
    void WaitUntilIdle();

Q_SIGNALS:
    void ReadBufferReady();

private:
    std::vector<PoolObject*> items;  // owned
    QSemaphore freeBuffers;
    QSemaphore readyBuffers;
    int writeIndex = 0;
    int publishIndex = 0;
    int readIndex = 0;
    int returnIndex = 0;
    int freeCount = 0;  // buffers free for writing, as Outstanding counts them
    mutable QMutex mutex;
    QWaitCondition idle;  // every buffer free
};

// Samples back to back, each of `stride` bytes. The allocation has 8 bytes
// beyond the last sample, so 64-bit loads at the end of a sample stay inside.
class SamplesBuffer : public PoolObject
{
public:
    SamplesBuffer(int sampleBytes, int stride, int capacity);
    ~SamplesBuffer() override;

    // Timestamp of the sample at the read position: its sample number.
    virtual quint64 Timestamp() const { return runningSample; }
    // Timestamp of sample i of the buffer.
    virtual quint64 TimestampAt(int i) const { return firstSample + quint64(i); }

    int Samples() const { return int((writePosition - start) / stride); }
    int Capacity() const { return capacity; }
    int SampleBytes() const { return sampleBytes; }
    // Read and write positions back to the start; no sample before.
    void Rewind()
    {
        readPosition = writePosition = start;
        hasPrevious = false;
    }
    // Keeps a copy of the sample that came before this buffer's first (the
    // last of the buffer before), so that the split stage records at the
    // first sample only the signals that changed.
    void SetPrevious(const uchar* sample);
    const uchar* Previous() const { return hasPrevious ? previous.data() : nullptr; }

    quint64 firstSample = 0;
    quint64 runningSample = 0;
    uchar* start;
    uchar* end;
    uchar* writePosition;
    uchar* readPosition;
    const int stride;

private:
    const int sampleBytes;
    const int capacity;
    std::vector<uchar> previous;  // with 8 bytes behind, as the samples have
    bool hasPrevious = false;
};

// Every sample is followed by its 64-bit timestamp.
class SamplesWithTimestampBuffer : public SamplesBuffer
{
public:
    SamplesWithTimestampBuffer(int sampleBytes, int capacity);
    quint64 Timestamp() const override;
    quint64 TimestampAt(int i) const override;
};

class SamplesBufferPool : public ObjectPool
{
    Q_OBJECT
public:
    // SdfEncoderThreadCount buffers of samplesPerBuffer samples.
    SamplesBufferPool(int sampleBytes, int samplesPerBuffer, bool timestamped, QObject* parent = nullptr);
    int Kind() const override { return 1; }
    QString Name() const override { return QStringLiteral("SamplesBufferPool"); }
    SamplesBuffer* Buffer(int index) const { return static_cast<SamplesBuffer*>(Item(index)); }
};

// Slots of a fixed size in chunks of a fixed number of slots; chunks are
// allocated when first needed and kept until the store goes. Each
// allocation holds as many chunks as the store has already (at most 1024),
// so a store that grows to n chunks allocates about log n times. A cursor walks
// the slots for writing and for reading alike.
class SignalValueStore
{
public:
    SignalValueStore(int slotSize, int slotsPerChunk);
    SignalValueStore(const SignalValueStore&) = delete;
    SignalValueStore& operator=(const SignalValueStore&) = delete;
    ~SignalValueStore();

    // Rewinds to the first slot; Count() 0.
    uchar* First();
    // Steps to the next slot (the current one is given back as previous),
    // taking or allocating the next chunk; adds 1 to Count().
    uchar* Next(uchar** previous = nullptr)
    {
        if (previous)
            *previous = current;
        ++count;
        current += slotSize;
        if (current == chunkEnd)
            NextChunk();
        return current;
    }
    // Steps over n slots at once, at most SlotsLeftInChunk(); the last one
    // stepped over is given back as previous.
    uchar* Skip(int n, uchar** previous = nullptr)
    {
        current += qint64(n) * slotSize;
        count += n;
        if (previous)
            *previous = current - slotSize;
        if (current == chunkEnd)
            NextChunk();
        return current;
    }
    // Slots from the cursor to the end of its chunk.
    int SlotsLeftInChunk() const { return int((chunkEnd - current) / slotSize); }
    // Copies count slots from the other store's cursor to this one's, in
    // runs as far as both chunks go, moving both cursors on; the slots must
    // be of one size. Returns the last slot written, or null.
    uchar* CopySlots(SignalValueStore& from, int count);
    uchar* Current() const { return current; }
    // Slots stepped over since the last rewind.
    int Count() const { return count; }
    int SlotSize() const { return slotSize; }
    // Bytes of the chunks allocated.
    qint64 AllocatedBytes() const { return qint64(chunks.size()) * slotSize * slotsPerChunk; }
    // Exchanges slots and cursors with a store of the same slot and chunk
    // sizes.
    void Swap(SignalValueStore& other);

private:
    struct SignalValueChunk
    {
        uchar* start;
        uchar* end;
    };

    void NextChunk();

    const int slotSize;
    const int slotsPerChunk;
    std::vector<SignalValueChunk> chunks;
    std::vector<uchar*> allocations;  // owned; the chunks lie in them
    size_t chunkIndex = 0;
    uchar* current = nullptr;
    uchar* chunkEnd = nullptr;
    int count = 0;
};

// The values of one signal, raw or folded, with views on the current slot
// and on the last completed one (previous).
class SignalList
{
public:
    SignalList(const SdfSignalDefinition* definition, bool folded, int slotsPerChunk = 128);
    SignalList(const SignalList&) = delete;
    SignalList& operator=(const SignalList&) = delete;
    virtual ~SignalList();

    const SdfSignalDefinition* Definition() const { return definition; }
    bool IsFolded() const { return folded; }
    SignalValueStore& Values() { return values; }

    // Rewinds: current on the first slot, previous empty. Slots stay as
    // they are.
    void First()
    {
        current->Place(values.First());
        previous->Place(nullptr);
    }
    // The current slot is complete and becomes previous; current moves on.
    void Next()
    {
        uchar* left = nullptr;
        current->Place(values.Next(&left));
        previous->Place(left);
    }
    int Count() const { return values.Count(); }
    // Puts the views back on the store's cursor after its slots were
    // stepped over directly; previousSlot is the last one stepped over.
    void SyncViews(uchar* previousSlot)
    {
        current->Place(values.Current());
        previous->Place(previousSlot);
    }

    EncSignalValueBase& Current() const { return *current; }
    EncSignalValueBase& Previous() const { return *previous; }

    // Empty for the next writer: rewound, the first slot not in use.
    void Clear();
    // Empty for a new sample buffer: rewound, the first slot's header
    // cleared.
    void Reset();
    // Takes the values of a list of the same signal width and gives it its
    // own, emptied; the views of both are placed anew.
    void SwapValues(SignalList& other);

private:
    std::unique_ptr<EncSignalValueBase> MakeView() const;

    const SdfSignalDefinition* definition;
    const bool folded;
    SignalValueStore values;
    std::unique_ptr<EncSignalValueBase> current;
    std::unique_ptr<EncSignalValueBase> previous;
};

// One SignalList per definition, in ascending id order.
class AllSignalsList : public PoolObject
{
public:
    AllSignalsList(const SdfSignalDefinitions* definitions, bool folded);
    ~AllSignalsList() override;

    // The first list (null without signals); Next walks on, null at the end.
    SignalList* First();
    SignalList* Next();
    int Count() const { return lists.size(); }
    SignalList* At(int i) const { return lists.at(i); }
    // Prepares every list for a new sample buffer.
    void Reset();

private:
    QVector<SignalList*> lists;  // owned
    int cursor = 0;
};

class AllSignalsListPool : public ObjectPool
{
    Q_OBJECT
public:
    // SdfEncoderThreadCount lists; the encoder's are raw (not folded).
    AllSignalsListPool(const SdfSignalDefinitions* definitions, bool folded, QObject* parent = nullptr);
    int Kind() const override { return 2; }
    QString Name() const override { return QStringLiteral("AllSignalsListPool"); }
    AllSignalsList* List(int index) const { return static_cast<AllSignalsList*>(Item(index)); }
};

// An item of an indexed pool: held by its writer while the write token is
// taken, by its reader while the read token is.
class PoolObjectIndexed
{
public:
    virtual ~PoolObjectIndexed();
    QSemaphore writeToken{1};
    QSemaphore readToken{0};
};

// Items by signal id. Protocol per item: the writer takes it
// (GetWriteItems), fills it, and either keeps it for later
// (ReleaseWriteItems) or gives it to the reader (MarkReadyList, HandOver);
// the reader takes it (GetReadItem(s)) once announced by ReadBufferReady or
// ReadBufferListReady, and gives it back (ReleaseRead(List)), which makes
// it free. A writer blocks on an item while the reader holds it.
class ObjectPoolIndexed : public QObject
{
    Q_OBJECT
public:
    explicit ObjectPoolIndexed(QObject* parent = nullptr) : QObject(parent) {}
    ~ObjectPoolIndexed() override;

    virtual int Kind() const { return 0; }

    // Takes the item over: free, not ready.
    void Add(int id, PoolObjectIndexed* item);
    PoolObjectIndexed* Find(int id) const;
    bool Contains(int id) const;

    // Takes the write tokens in list order (blocking while the reader holds
    // an item) and counts free items as in use.
    QList<PoolObjectIndexed*> GetWriteItems(const QList<int>& ids);
    // Gives the write tokens back; the items stay in use.
    void ReleaseWriteItems(const QList<int>& ids);
    // Hands items held for writing to the reader, announced together.
    void MarkReadyList(const QList<int>& ids);
    // GetWriteItems, then MarkReadyList.
    void HandOver(const QList<int>& ids);
    // Hands every item in use and not yet handed over to the reader.
    void FlushReadBuffers();

    // The reader's side; ids must have been announced.
    PoolObjectIndexed* GetReadItem(int id);
    QList<PoolObjectIndexed*> GetReadItems(const QList<int>& ids);
    virtual void ReleaseRead(int id);
    virtual void ReleaseReadList(const QList<int>& ids);

    // No item in use.
    bool IsDrained() const { return inUse.load() == 0; }
    // Items handed to the reader and not yet released.
    int Level() const { return level.load(); }
    // Blocks until no item is in use.
    void WaitUntilDrained();

Q_SIGNALS:
    void ReadBufferReady(int id);
    void ReadBufferListReady(QList<qint32> idList);

private:
    void Released(int id);

    QHash<int, PoolObjectIndexed*> items;  // owned
    QHash<int, bool> freeItems;
    QHash<int, bool> readyItems;
    std::atomic<int> inUse{0};
    std::atomic<int> level{0};
    mutable QMutex mutex;
    QWaitCondition drained;
};

// A raw SignalList that travels through the signals pool.
class SignalsPoolItem : public SignalList, public PoolObjectIndexed
{
public:
    explicit SignalsPoolItem(const SdfSignalDefinition* definition);
};

class SignalsPool : public ObjectPoolIndexed
{
    Q_OBJECT
public:
    explicit SignalsPool(QObject* parent = nullptr);
    int Kind() const override { return 2; }
    SignalsPoolItem* Item(int id) const { return static_cast<SignalsPoolItem*>(Find(id)); }
    // Empty the items' lists for the next writer, then release them.
    void ReleaseRead(int id) override;
    void ReleaseReadList(const QList<int>& ids) override;
};
