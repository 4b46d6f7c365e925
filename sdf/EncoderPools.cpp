#include "EncoderPools.h"

#include "SdfSignalDefinition.h"

#include <QMutexLocker>
#include <QtEndian>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

std::atomic<int> threadCountOverride{0};

int ComputedThreadCount()
{
    static const int count = [] {
        const int ideal = QThread::idealThreadCount();
        return ideal > 0 ? ideal : 4;
    }();
    return count;
}

uchar* AllocateZeroed(size_t bytes)
{
    auto* p = static_cast<uchar*>(std::calloc(bytes, 1));
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

int SdfEncoderThreadCount()
{
    const int set = threadCountOverride.load();
    return set > 0 ? set : ComputedThreadCount();
}

void SetSdfEncoderThreadCount(int count)
{
    threadCountOverride.store(count > 0 ? count : 0);
}

PoolObject::~PoolObject() = default;

// ---------------------------------------------------------------------------

ObjectPool::~ObjectPool()
{
    for (PoolObject* item : items)
        delete item;
}

void ObjectPool::AddItem(PoolObject* item)
{
    {
        QMutexLocker lock(&mutex);
        items.push_back(item);
        ++freeCount;
    }
    freeBuffers.release();
}

PoolObject* ObjectPool::GetWriteBuffer(int* index)
{
    freeBuffers.acquire();
    QMutexLocker lock(&mutex);
    --freeCount;
    PoolObject* item = items[size_t(writeIndex)];
    if (index)
        *index = writeIndex;
    writeIndex = (writeIndex + 1) % int(items.size());
    return item;
}

void ObjectPool::ReleaseWriteBuffer(const int* index)
{
    int published = 0;
    {
        QMutexLocker lock(&mutex);
        const int i = (index && *index >= 0) ? *index : publishIndex;
        items[size_t(i)]->ready = true;
        while (items[size_t(publishIndex)]->ready) {
            items[size_t(publishIndex)]->ready = false;
            publishIndex = (publishIndex + 1) % int(items.size());
            readyBuffers.release();
            ++published;
        }
    }
    for (int i = 0; i < published; ++i)
        Q_EMIT ReadBufferReady();
}

PoolObject* ObjectPool::GetReadBuffer(int* index)
{
    readyBuffers.acquire();
    QMutexLocker lock(&mutex);
    PoolObject* item = items[size_t(readIndex)];
    if (index)
        *index = readIndex;
    readIndex = (readIndex + 1) % int(items.size());
    return item;
}

void ObjectPool::ReleaseReadBuffer(const int* index)
{
    QMutexLocker lock(&mutex);
    const int i = (index && *index >= 0) ? *index : returnIndex;
    items[size_t(i)]->done = true;
    while (items[size_t(returnIndex)]->done) {
        items[size_t(returnIndex)]->done = false;
        returnIndex = (returnIndex + 1) % int(items.size());
        ++freeCount;
        freeBuffers.release();
    }
    if (freeCount == int(items.size()))
        idle.wakeAll();
}

int ObjectPool::Outstanding() const
{
    QMutexLocker lock(&mutex);
    return int(items.size()) - freeCount;
}

void ObjectPool::WaitUntilIdle()
{
    // Not by taking every buffer from the semaphore and giving them back:
    // for that moment every buffer would look taken, and the dispatch stage,
    // which asks at the end whether anything is still upstream, would then
    // keep its last values for ever.
    QMutexLocker lock(&mutex);
    while (freeCount != int(items.size()))
        idle.wait(&mutex);
}

// ---------------------------------------------------------------------------

SamplesBuffer::SamplesBuffer(int sampleBytes, int stride, int capacity)
    : stride(stride), sampleBytes(sampleBytes), capacity(capacity)
{
    const size_t bytes = size_t(stride) * size_t(capacity);
    start = AllocateZeroed(bytes + 8);
    end = start + bytes;
    writePosition = readPosition = start;
}

SamplesBuffer::~SamplesBuffer()
{
    std::free(start);
}

void SamplesBuffer::SetPrevious(const uchar* sample)
{
    previous.resize(size_t(sampleBytes) + 8);
    std::memcpy(previous.data(), sample, size_t(sampleBytes));
    hasPrevious = true;
}

SamplesWithTimestampBuffer::SamplesWithTimestampBuffer(int sampleBytes, int capacity)
    : SamplesBuffer(sampleBytes, sampleBytes + 8, capacity)
{
}

quint64 SamplesWithTimestampBuffer::Timestamp() const
{
    return qFromUnaligned<quint64>(readPosition + SampleBytes());
}

quint64 SamplesWithTimestampBuffer::TimestampAt(int i) const
{
    return qFromUnaligned<quint64>(start + size_t(i) * size_t(stride) + size_t(SampleBytes()));
}

SamplesBufferPool::SamplesBufferPool(int sampleBytes, int samplesPerBuffer, bool timestamped, QObject* parent,
                                     int buffers)
    : ObjectPool(parent)
{
    setObjectName(Name());
    for (int i = 0; i < (buffers > 0 ? buffers : SdfEncoderThreadCount()); ++i) {
        if (timestamped)
            AddItem(new SamplesWithTimestampBuffer(sampleBytes, samplesPerBuffer));
        else
            AddItem(new SamplesBuffer(sampleBytes, sampleBytes, samplesPerBuffer));
    }
}
