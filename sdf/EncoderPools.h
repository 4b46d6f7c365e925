// The ring of sample buffers through which the sample encoder's caller
// hands samples to the encoder's threads, and the encoder's thread count.
//
// ObjectPool is a ring of interchangeable buffers handed from one producer
// to one consumer in order; SamplesBufferPool holds the sample buffers. A
// producer that runs ahead blocks until a buffer comes back, which bounds
// the memory in flight.
#pragma once

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <vector>

// Threads the encoder works with: QThread::idealThreadCount(), or 4 when
// that is unknown. It sizes the sample encoder's threads and buffers and the
// threads of the input-signal front end. Computed once.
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
    // Buffers of samplesPerBuffer samples: SdfEncoderThreadCount of them
    // unless a count is given.
    SamplesBufferPool(int sampleBytes, int samplesPerBuffer, bool timestamped, QObject* parent = nullptr,
                      int buffers = 0);
    int Kind() const override { return 1; }
    QString Name() const override { return QStringLiteral("SamplesBufferPool"); }
    SamplesBuffer* Buffer(int index) const { return static_cast<SamplesBuffer*>(Item(index)); }
};
