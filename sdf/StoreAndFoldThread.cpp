#include "StoreAndFoldThread.h"

#include "EncoderJobThread.h"
#include "EncoderPools.h"
#include "SdfFileWriter.h"
#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"

#include <QMutexLocker>

#include <algorithm>

SignalBlockEncoder::SignalBlockEncoder(SignalList* list, const SdfSignalDefinition* definition, int folded)
    : list(list)
{
    const int valueBytes = definition->ValueBytes();
    if (folded == 0) {
        encoder.reset(new EncodeRaw);
        valueSize = valueBytes;
    } else if (definition->Width() == 1) {
        encoder.reset(new EncodeFoldedBit);
        valueSize = 1;
    } else {
        encoder.reset(new EncodeFoldedBus);
        valueSize = 4 * valueBytes;
    }
}

SignalBlockEncoder::~SignalBlockEncoder() = default;

int SignalBlockEncoder::EncodePending(EncodedSignalBuffer& buffer, quint64& firstTimestamp)
{
    list->First();
    EncSignalValueBase& value = list->Current();
    if (list->hasLastValue && value.InUse() && list->LastValue().Equals(value))
        list->Next();
    // The block's first timestamp is that of its first entry, which the
    // list's slots keep as they are.
    const quint64 base = value.Timestamp();
    firstTimestamp = base;
    int count = 0;
    while (value.InUse()) {
        buffer.EnsureRoom(SdfIntCode::MaxLength + valueSize);
        buffer.Advance(SdfIntCode::Encode((value.Timestamp() - base) & SdfValueSlot::TimestampMask, 8,
                                          buffer.WritePosition()));
        encoder->Encode(value, buffer.WritePosition());
        buffer.Advance(valueSize);
        ++count;
        list->Next();
    }
    buffer.count += count;
    if (list->Count() != 0) {
        std::memcpy(list->LastValue().Slot(), list->Previous().Slot(), size_t(list->Values().SlotSize()));
        list->hasLastValue = true;
    }
    return count;
}

// ---------------------------------------------------------------------------

namespace {

quint64 SpanOf(int level)
{
    // 16^16 does not fit 64 bits; any span from 2^56 on covers every
    // timestamp.
    return level >= 16 ? (Q_UINT64_C(1) << 63) : (Q_UINT64_C(1) << (4 * level));
}

}  // namespace

FoldLevel::FoldLevel(const SdfSignalDefinition* definition, SignalList* source, int level, SdfFileWriter* writer)
    : definition(definition),
      source(source),
      fromRaw(!source->IsFolded()),
      level(level),
      span(SpanOf(level)),
      cells(new SignalList(definition, true)),
      encoder(new SignalBlockEncoder(cells.get(), definition, level)),
      writer(writer)
{
    cells->Clear();
}

FoldLevel::~FoldLevel() = default;

int FoldLevel::CellCount() const
{
    return cells->Count();
}

void FoldLevel::Begin(const EncSignalValueBase& value)
{
    auto& cell = static_cast<EncSignalValueFolded&>(cells->Current());
    if (fromRaw)
        cell.InitFromRaw(value);
    else
        cell.InitFromFolded(static_cast<const EncSignalValueFolded&>(value));
}

void FoldLevel::Merge(const EncSignalValueBase& value)
{
    auto& cell = static_cast<EncSignalValueFolded&>(cells->Current());
    if (fromRaw)
        cell.MergeRaw(value);
    else
        cell.MergeFolded(static_cast<const EncSignalValueFolded&>(value));
}

void FoldLevel::Fold()
{
    source->First();
    const EncSignalValueBase& value = source->Current();
    if (merged == 0) {
        // No open cell: a value that repeats the last cell written comes from
        // a hand-over boundary.
        if (value.InUse() && cells->hasLastValue && cells->LastValue().Equals(value))
            source->Next();
        if (!value.InUse())
            return;
        cells->First();
        Begin(value);
        merged = 1;
        source->Next();
    }
    auto& cell = static_cast<EncSignalValueFolded&>(cells->Current());
    while (value.InUse()) {
        if (value.Timestamp() < cell.Timestamp() + span) {
            Merge(value);
            ++merged;
        } else if (merged > 1 || !cell.Equals(value) || cell.HasTransition()) {
            cells->Next();  // the cell is complete; the next begins here
            Begin(value);
            merged = 1;
        }
        // else: a repeat of a one-value cell, dropped
        source->Next();
    }
}

void FoldLevel::WriteLevelBlock(EncodedSignalBuffer& scratch)
{
    cells->Next();
    cells->Current().SetInUse(false);
    quint64 first = 0;
    scratch.Reset();
    const int count = encoder->EncodePending(scratch, first);
    if (count > 0) {
        EncodedBlockInfo block;
        block.data = scratch.Data();
        block.size = scratch.UsedSize();
        block.definition = definition;
        block.firstTimestamp = first;
        block.count = count;
        block.level = level;
        writer->WriteBlock(block);
        writtenCount = count;
        scratch.Reset();
        if (level < MaxLevel) {
            if (!next)
                next.reset(new FoldLevel(definition, cells.get(), level + 1, writer));
            next->Fold();
            if (next->CellCount() >= CellsPerBlock)
                next->WriteLevelBlock(scratch);
        }
    }
    scratch.Reset();
    cells->Clear();
    merged = 0;
}

void FoldLevel::Flush(EncodedSignalBuffer& scratch)
{
    for (FoldLevel* l = this; l && l->level <= MaxLevel; l = l->next.get()) {
        if (l->writtenCount == 0)
            break;  // a level that never wrote has none above it that did
        l->WriteLevelBlock(scratch);
        l->writtenCount = 0;
    }
}

// ---------------------------------------------------------------------------

StoreAndFold::StoreAndFold(SdfFileWriter* writer, SignalsPoolItem* list, int level)
    : writer(writer),
      list(list),
      level(level),
      rawEncoder(list, list->Definition(), 0),
      firstLevel(new FoldLevel(list->Definition(), list, 1, writer))
{
}

StoreAndFold::~StoreAndFold() = default;

int StoreAndFold::Id() const
{
    return list->Definition()->id;
}

void StoreAndFold::Run(EncodedSignalBuffer& scratch)
{
    scratch.Reset();
    quint64 first = 0;
    const int count = rawEncoder.EncodePending(scratch, first);
    if (count > 0) {
        EncodedBlockInfo block;
        block.data = scratch.Data();
        block.size = scratch.UsedSize();
        block.definition = list->Definition();
        block.firstTimestamp = first;
        block.count = count;
        block.level = level;
        writer->WriteBlock(block);  // a failure is the writer's to report
        scratch.Reset();
        firstLevel->Fold();
        if (firstLevel->CellCount() >= FoldLevel::CellsPerBlock)
            firstLevel->WriteLevelBlock(scratch);
    }
    scratch.Reset();
}

void StoreAndFold::FlushLevels(EncodedSignalBuffer& scratch)
{
    firstLevel->Flush(scratch);
}

// ---------------------------------------------------------------------------

void StoreAndFoldBatch::Run(EncodedSignalBuffer& scratch)
{
    for (StoreAndFold* fold : qAsConst(folds)) {
        if (mode == Encode)
            fold->Run(scratch);
        else
            fold->FlushLevels(scratch);
    }
    Q_EMIT Done(this);
}

StoreAndFoldThreadPoolItem::StoreAndFoldThreadPoolItem()
    : thread(new EncoderJobThread(QStringLiteral("StoreAndFoldThreadPoolItem"))), scratch(new EncodedSignalBuffer(64))
{
}

StoreAndFoldThreadPoolItem::~StoreAndFoldThreadPoolItem() = default;

void StoreAndFoldThreadPoolItem::Start(StoreAndFoldBatch* batch)
{
    thread->Start([this, batch] { batch->Run(*scratch); });
}

StoreAndFoldThreadPool::StoreAndFoldThreadPool(int count)
{
    for (int i = 0; i < count; ++i) {
        auto* item = new StoreAndFoldThreadPoolItem;
        all.append(item);
        idle.append(item);
    }
    available.release(count);
}

StoreAndFoldThreadPool::~StoreAndFoldThreadPool()
{
    qDeleteAll(all);
}

StoreAndFoldThreadPoolItem* StoreAndFoldThreadPool::Acquire()
{
    available.acquire();
    QMutexLocker lock(&mutex);
    return idle.takeFirst();
}

void StoreAndFoldThreadPool::Release(StoreAndFoldThreadPoolItem* item)
{
    {
        QMutexLocker lock(&mutex);
        idle.append(item);
    }
    available.release();
}

// ---------------------------------------------------------------------------

StoreAndFoldThreadWorker::StoreAndFoldThreadWorker(SdfFileWriter* writer, SignalsPool* signalsPool, int level,
                                                   int signalCount)
    : batchSize(std::min(64, std::max(1, signalCount / SdfEncoderThreadCount()))),
      writer(writer),
      signalsPool(signalsPool),
      level(level),
      threadPool(SdfEncoderThreadCount())
{
    qRegisterMetaType<StoreAndFoldBatch*>("StoreAndFoldBatch*");
    qRegisterMetaType<QList<qint32>>("QList<qint32>");
    for (int i = 0; i < SdfEncoderThreadCount(); ++i) {
        auto* batch = new StoreAndFoldBatch;
        batch->setParent(this);
        connect(batch, &StoreAndFoldBatch::Done, this, &StoreAndFoldThreadWorker::Done, Qt::QueuedConnection);
        idleBatches.append(batch);
    }
}

StoreAndFoldThreadWorker::~StoreAndFoldThreadWorker()
{
    qDeleteAll(folds);
}

void StoreAndFoldThreadWorker::ReadBufferReady(int signalId)
{
    pending.append(signalId);
    Schedule();
}

void StoreAndFoldThreadWorker::ReadBufferListReady(QList<qint32> idList)
{
    pending.append(idList);
    Schedule();
}

void StoreAndFoldThreadWorker::RunBatch(bool last)
{
    doneWhenEmpty = last;
    Schedule();
}

void StoreAndFoldThreadWorker::Start(StoreAndFoldBatch* batch)
{
    StoreAndFoldThreadPoolItem* item = threadPool.Acquire();  // one per batch: never waits
    runningBatches.insert(batch, item);
    item->Start(batch);
}

// Every announced signal goes into a batch as soon as one is idle, so no
// item is held without being encoded.
void StoreAndFoldThreadWorker::Schedule()
{
    while (!flushing && !pending.isEmpty() && !idleBatches.isEmpty()) {
        StoreAndFoldBatch* batch = idleBatches.takeFirst();
        batch->mode = StoreAndFoldBatch::Encode;
        const int n = std::min(batchSize, pending.size());
        const QList<int> ids = pending.mid(0, n);
        pending.erase(pending.begin(), pending.begin() + n);
        const QList<PoolObjectIndexed*> items = signalsPool->GetReadItems(ids);
        for (int j = 0; j < ids.size(); ++j) {
            StoreAndFold*& fold = folds[ids[j]];
            if (!fold)
                fold = new StoreAndFold(writer, static_cast<SignalsPoolItem*>(items[j]), level);
            batch->Add(fold);
        }
        Start(batch);
    }
}

void StoreAndFoldThreadWorker::Done(StoreAndFoldBatch* batch)
{
    if (batch->mode == StoreAndFoldBatch::Encode) {
        QList<int> ids;
        for (StoreAndFold* fold : batch->Folds())
            ids.append(fold->Id());
        signalsPool->ReleaseReadList(ids);
    }
    threadPool.Release(runningBatches.take(batch));
    batch->Clear();
    idleBatches.append(batch);
    if (flushing)
        ContinueFlush();
    else
        Schedule();
}

void StoreAndFoldThreadWorker::Flush()
{
    flushing = true;
    flushQueue = folds.values();
    ContinueFlush();
}

void StoreAndFoldThreadWorker::ContinueFlush()
{
    while (!flushQueue.isEmpty() && !idleBatches.isEmpty()) {
        StoreAndFoldBatch* batch = idleBatches.takeFirst();
        batch->mode = StoreAndFoldBatch::Flush;
        const int n = std::min(batchSize, flushQueue.size());
        for (int j = 0; j < n; ++j)
            batch->Add(flushQueue.takeFirst());
        Start(batch);
    }
    if (flushQueue.isEmpty() && runningBatches.isEmpty()) {
        flushing = false;
        Q_EMIT FlushDone();
        Schedule();
    }
}

// ---------------------------------------------------------------------------

StoreAndFoldThread::StoreAndFoldThread(SdfFileWriter* writer, SignalsPool* signalsPool, int level, int signalCount)
    : worker(new StoreAndFoldThreadWorker(writer, signalsPool, level, signalCount))
{
    thread.setObjectName(QStringLiteral("StoreAndFoldThreadWorker"));
    worker->moveToThread(&thread);
    connect(signalsPool, &SignalsPool::ReadBufferReady, worker, &StoreAndFoldThreadWorker::ReadBufferReady);
    connect(signalsPool, &SignalsPool::ReadBufferListReady, worker, &StoreAndFoldThreadWorker::ReadBufferListReady);
    connect(this, &StoreAndFoldThread::StartFlush, worker, &StoreAndFoldThreadWorker::Flush);
    connect(this, &StoreAndFoldThread::RunBatchReq, worker, &StoreAndFoldThreadWorker::RunBatch);
    connect(
        worker, &StoreAndFoldThreadWorker::FlushDone, this,
        [this] {
            QMutexLocker lock(&flushMutex);
            flushDone = true;
            flushed.wakeAll();
        },
        Qt::DirectConnection);
    thread.start();
}

StoreAndFoldThread::~StoreAndFoldThread()
{
    // The encoder has drained the stage: no batch runs.
    thread.quit();
    thread.wait();
    delete worker;
}

void StoreAndFoldThread::RunBatch(bool last)
{
    Q_EMIT RunBatchReq(last);
}

void StoreAndFoldThread::FlushAndWait()
{
    {
        QMutexLocker lock(&flushMutex);
        flushDone = false;
    }
    Q_EMIT StartFlush();
    QMutexLocker lock(&flushMutex);
    while (!flushDone)
        flushed.wait(&flushMutex);
}
