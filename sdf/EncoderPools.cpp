#include "EncoderPools.h"

#include "SdfSignalDefinition.h"

#include <QMutexLocker>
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

SamplesBufferPool::SamplesBufferPool(int sampleBytes, int samplesPerBuffer, bool timestamped, QObject* parent)
    : ObjectPool(parent)
{
    setObjectName(Name());
    for (int i = 0; i < SdfEncoderThreadCount(); ++i) {
        if (timestamped)
            AddItem(new SamplesWithTimestampBuffer(sampleBytes, samplesPerBuffer));
        else
            AddItem(new SamplesBuffer(sampleBytes, sampleBytes, samplesPerBuffer));
    }
}

// ---------------------------------------------------------------------------

SignalValueStore::SignalValueStore(int slotSize, int slotsPerChunk) : slotSize(slotSize), slotsPerChunk(slotsPerChunk)
{
    NextChunk();
    First();
}

SignalValueStore::~SignalValueStore()
{
    for (uchar* allocation : allocations)
        std::free(allocation);
}

void SignalValueStore::Swap(SignalValueStore& other)
{
    Q_ASSERT(slotSize == other.slotSize && slotsPerChunk == other.slotsPerChunk);
    chunks.swap(other.chunks);
    allocations.swap(other.allocations);
    std::swap(chunkIndex, other.chunkIndex);
    std::swap(current, other.current);
    std::swap(chunkEnd, other.chunkEnd);
    std::swap(count, other.count);
}

uchar* SignalValueStore::First()
{
    chunkIndex = 0;
    current = chunks[0].start;
    chunkEnd = chunks[0].end;
    count = 0;
    return current;
}

uchar* SignalValueStore::CopySlots(SignalValueStore& from, int count)
{
    Q_ASSERT(slotSize == from.slotSize);
    uchar* last = nullptr;
    while (count > 0) {
        const int run = std::min({count, from.SlotsLeftInChunk(), SlotsLeftInChunk()});
        std::memcpy(current, from.current, size_t(run) * size_t(slotSize));
        Skip(run, &last);
        from.Skip(run);
        count -= run;
    }
    return last;
}

void SignalValueStore::NextChunk()
{
    const size_t next = current ? chunkIndex + 1 : 0;
    if (next == chunks.size()) {
        const size_t chunkBytes = size_t(slotSize) * size_t(slotsPerChunk);
        const size_t count = std::min<size_t>(1024, std::max<size_t>(1, chunks.size()));
        uchar* start = AllocateZeroed(chunkBytes * count);
        allocations.push_back(start);
        for (size_t i = 0; i < count; ++i)
            chunks.push_back({start + i * chunkBytes, start + (i + 1) * chunkBytes});
    }
    chunkIndex = next;
    current = chunks[next].start;
    chunkEnd = chunks[next].end;
}

// ---------------------------------------------------------------------------

namespace {

int ComponentsOf(const SdfSignalDefinition* definition, bool folded)
{
    if (!folded)
        return 1;
    return definition->Width() == 1 ? EncSignalValueFoldedBit::Components : EncSignalValueFoldedBus::Components;
}

}  // namespace

SignalList::SignalList(const SdfSignalDefinition* definition, bool folded, int slotsPerChunk)
    : definition(definition),
      folded(folded),
      values(SdfValueSlot::HeaderBytes + ComponentsOf(definition, folded) * definition->ValueBytes(), slotsPerChunk),
      current(MakeView()),
      previous(MakeView())
{
    First();
}

SignalList::~SignalList() = default;

std::unique_ptr<EncSignalValueBase> SignalList::MakeView() const
{
    const int length = definition->ValueBytes();
    if (!folded)
        return std::unique_ptr<EncSignalValueBase>(new EncSignalValueRaw(length));
    if (definition->Width() == 1)
        return std::unique_ptr<EncSignalValueBase>(new EncSignalValueFoldedBit(length));
    return std::unique_ptr<EncSignalValueBase>(new EncSignalValueFoldedBus(length));
}

void SignalList::Clear()
{
    First();
    current->SetInUse(false);
}

void SignalList::Reset()
{
    First();
    std::memset(current->Slot(), 0, SdfValueSlot::HeaderBytes);
}

void SignalList::SwapValues(SignalList& other)
{
    values.Swap(other.values);
    other.Clear();
    current->Place(values.Current());
    previous->Place(nullptr);
}

// ---------------------------------------------------------------------------

AllSignalsList::AllSignalsList(const SdfSignalDefinitions* definitions, bool folded)
{
    lists.reserve(definitions->Count());
    for (const SdfSignalDefinition* definition : definitions->Map())
        lists.append(new SignalList(definition, folded));
}

AllSignalsList::~AllSignalsList()
{
    qDeleteAll(lists);
}

SignalList* AllSignalsList::First()
{
    cursor = 0;
    return Next();
}

SignalList* AllSignalsList::Next()
{
    return cursor < lists.size() ? lists.at(cursor++) : nullptr;
}

void AllSignalsList::Reset()
{
    // A list that took no value in the last buffer is still as a reset
    // leaves it.
    for (SignalList* list : qAsConst(lists)) {
        if (list->Count() != 0)
            list->Reset();
    }
}

AllSignalsListPool::AllSignalsListPool(const SdfSignalDefinitions* definitions, bool folded, QObject* parent)
    : ObjectPool(parent)
{
    setObjectName(Name());
    for (int i = 0; i < SdfEncoderThreadCount(); ++i)
        AddItem(new AllSignalsList(definitions, folded));
}

// ---------------------------------------------------------------------------

PoolObjectIndexed::~PoolObjectIndexed() = default;

ObjectPoolIndexed::~ObjectPoolIndexed()
{
    qDeleteAll(items);
}

void ObjectPoolIndexed::Add(int id, PoolObjectIndexed* item)
{
    QMutexLocker lock(&mutex);
    delete items.value(id);
    items.insert(id, item);
    freeItems.insert(id, true);
    readyItems.insert(id, false);
}

PoolObjectIndexed* ObjectPoolIndexed::Find(int id) const
{
    QMutexLocker lock(&mutex);
    return items.value(id);
}

bool ObjectPoolIndexed::Contains(int id) const
{
    QMutexLocker lock(&mutex);
    return items.contains(id);
}

QList<PoolObjectIndexed*> ObjectPoolIndexed::GetWriteItems(const QList<int>& ids)
{
    QList<PoolObjectIndexed*> found;
    {
        QMutexLocker lock(&mutex);
        found.reserve(ids.size());
        for (int id : ids)
            found.append(items.value(id));
    }
    // Outside the mutex: the reader must be able to release what it holds.
    for (PoolObjectIndexed* item : qAsConst(found)) {
        if (item)
            item->writeToken.acquire();
    }
    QMutexLocker lock(&mutex);
    for (int id : ids) {
        auto it = freeItems.find(id);
        if (it != freeItems.end() && it.value()) {
            it.value() = false;
            inUse.fetch_add(1);
        }
    }
    return found;
}

void ObjectPoolIndexed::ReleaseWriteItems(const QList<int>& ids)
{
    QMutexLocker lock(&mutex);
    for (int id : ids) {
        if (PoolObjectIndexed* item = items.value(id))
            item->writeToken.release();
    }
}

void ObjectPoolIndexed::MarkReadyList(const QList<int>& ids)
{
    if (ids.isEmpty())
        return;
    {
        QMutexLocker lock(&mutex);
        for (int id : ids) {
            if (PoolObjectIndexed* item = items.value(id)) {
                readyItems[id] = true;
                level.fetch_add(1);
                item->readToken.release();
            }
        }
    }
    Q_EMIT ReadBufferListReady(ids);
}

void ObjectPoolIndexed::HandOver(const QList<int>& ids)
{
    if (ids.isEmpty())
        return;
    GetWriteItems(ids);
    MarkReadyList(ids);
}

void ObjectPoolIndexed::FlushReadBuffers()
{
    QList<int> ids;
    {
        QMutexLocker lock(&mutex);
        for (auto it = freeItems.constBegin(); it != freeItems.constEnd(); ++it) {
            if (!it.value() && !readyItems.value(it.key()))
                ids.append(it.key());
        }
    }
    // The write tokens are taken as by any writer, so that no writer can
    // touch an item while the reader has it.
    HandOver(ids);
}

PoolObjectIndexed* ObjectPoolIndexed::GetReadItem(int id)
{
    PoolObjectIndexed* item = Find(id);
    if (item)
        item->readToken.acquire();
    return item;
}

QList<PoolObjectIndexed*> ObjectPoolIndexed::GetReadItems(const QList<int>& ids)
{
    QList<PoolObjectIndexed*> found;
    found.reserve(ids.size());
    for (int id : ids)
        found.append(GetReadItem(id));
    return found;
}

void ObjectPoolIndexed::Released(int id)
{
    PoolObjectIndexed* item = items.value(id);
    if (!item)
        return;
    level.fetch_sub(1);
    readyItems[id] = false;
    freeItems[id] = true;
    item->writeToken.release();
    if (inUse.fetch_sub(1) == 1)
        drained.wakeAll();
}

void ObjectPoolIndexed::ReleaseRead(int id)
{
    QMutexLocker lock(&mutex);
    Released(id);
}

void ObjectPoolIndexed::ReleaseReadList(const QList<int>& ids)
{
    QMutexLocker lock(&mutex);
    for (int id : ids)
        Released(id);
}

void ObjectPoolIndexed::WaitUntilDrained()
{
    QMutexLocker lock(&mutex);
    while (inUse.load() != 0)
        drained.wait(&mutex);
}

// ---------------------------------------------------------------------------

SignalsPoolItem::SignalsPoolItem(const SdfSignalDefinition* definition) : SignalList(definition, false)
{
    Clear();
}

SignalsPool::SignalsPool(QObject* parent) : ObjectPoolIndexed(parent)
{
    setObjectName(QStringLiteral("SignalsPool"));
}

void SignalsPool::ReleaseRead(int id)
{
    if (SignalsPoolItem* item = Item(id))
        item->Clear();
    ObjectPoolIndexed::ReleaseRead(id);
}

void SignalsPool::ReleaseReadList(const QList<int>& ids)
{
    for (int id : ids) {
        if (SignalsPoolItem* item = Item(id))
            item->Clear();
    }
    ObjectPoolIndexed::ReleaseReadList(ids);
}
