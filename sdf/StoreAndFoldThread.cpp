#include "StoreAndFoldThread.h"

#include "EncoderJobThread.h"
#include "EncoderPools.h"
#include "SdfFileWriter.h"
#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"

#include <QMutexLocker>

#include <algorithm>

SignalBlockEncoder::SignalBlockEncoder(const SdfSignalDefinition* definition, int folded)
    : lastValue(new SignalList(definition, folded != 0, 1))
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

const EncSignalValueBase& SignalBlockEncoder::LastValue() const
{
    return lastValue->Current();
}

int SignalBlockEncoder::EncodePending(SignalList& list, EncodedSignalBuffer& buffer, quint64& firstTimestamp)
{
    list.First();
    EncSignalValueBase& value = list.Current();
    if (hasLastValue && value.InUse() && LastValue().Equals(value))
        list.Next();
    // The block's first timestamp is that of its first entry.
    const quint64 base = value.Timestamp();
    firstTimestamp = base;
    int count = 0;
    while (value.InUse()) {
        buffer.EnsureRoom(SdfIntCode::MaxLength + 1 + valueSize);
        uchar* out = buffer.WritePosition();
        const int n = SdfIntCode::EncodeShortest((value.Timestamp() - base) & SdfValueSlot::TimestampMask, out);
        encoder->Encode(value, out + n);
        buffer.Skip(n + valueSize);
        ++count;
        list.Next();
    }
    buffer.count += count;
    if (list.Count() != 0) {
        std::memcpy(lastValue->Current().Slot(), list.Previous().Slot(), size_t(list.Values().SlotSize()));
        hasLastValue = true;
    }
    return count;
}

// ---------------------------------------------------------------------------

namespace {

// Hands the encoded block to the writer. A failed write is the writer's to
// report: it fails the whole encoding.
void WriteEncoded(SdfFileWriter* writer, const EncodedSignalBuffer& scratch, const SdfSignalDefinition* definition,
                  int level, quint64 firstTimestamp, int count)
{
    EncodedBlockInfo block;
    block.data = scratch.Data();
    block.size = scratch.UsedSize();
    block.definition = definition;
    block.firstTimestamp = firstTimestamp;
    block.count = count;
    block.level = level;
    writer->WriteBlock(block);
}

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
      fromRaw(level == 1),
      level(level),
      span(SpanOf(level)),
      cells(new SignalList(definition, true)),
      encoder(new SignalBlockEncoder(definition, level)),
      writer(writer)
{
    cells->Clear();
}

FoldLevel::~FoldLevel() = default;

void FoldLevel::Fold(EncodedSignalBuffer& scratch)
{
    if (definition->Width() == 1)
        FoldInto<EncSignalValueFoldedBit>(scratch);
    else
        FoldInto<EncSignalValueFoldedBus>(scratch);
}

// The cell type is known here, so its operations are called directly.
template <class Cell>
void FoldLevel::FoldInto(EncodedSignalBuffer& scratch)
{
    auto begin = [this](Cell& cell, const EncSignalValueBase& value) {
        if (fromRaw)
            cell.InitFromRaw(value);
        else
            cell.InitFromFolded(static_cast<const EncSignalValueFolded&>(value));
    };
    source->First();
    const EncSignalValueBase& value = source->Current();
    auto& cell = static_cast<Cell&>(cells->Current());
    if (merged == 0) {
        // No open cell: a value that repeats the last cell written comes from
        // a hand-over boundary.
        if (value.InUse() && encoder->HasLastValue() && encoder->LastValue().Equals(value))
            source->Next();
        if (!value.InUse())
            return;
        cells->First();
        begin(cell, value);
        merged = 1;
        source->Next();
    }
    while (value.InUse()) {
        if (value.Timestamp() < cell.Timestamp() + span) {
            if (fromRaw)
                cell.MergeRaw(value);
            else
                cell.MergeFolded(static_cast<const EncSignalValueFolded&>(value));
            ++merged;
        } else if (merged > 1 || !cell.Equals(value) || cell.HasTransition()) {
            // The cell is complete; the next begins here. A full block goes
            // out at once, which keeps the cells of a level to one block.
            cells->Next();
            if (cells->Count() >= CellsPerBlock) {
                cells->Current().SetInUse(false);
                WriteCells(scratch);
            }
            begin(cell, value);
            merged = 1;
        }
        // else: a repeat of a one-value cell, dropped
        source->Next();
    }
}

void FoldLevel::WriteLevelBlock(EncodedSignalBuffer& scratch)
{
    if (merged > 0)
        cells->Next();  // commits the open cell
    cells->Current().SetInUse(false);
    WriteCells(scratch);
}

void FoldLevel::WriteCells(EncodedSignalBuffer& scratch)
{
    quint64 first = 0;
    scratch.Reset();
    const int count = encoder->EncodePending(*cells, scratch, first);
    if (count > 0) {
        WriteEncoded(writer, scratch, definition, level, first, count);
        writtenCount = count;
        scratch.Reset();
        if (level < MaxLevel) {
            if (!next)
                next.reset(new FoldLevel(definition, cells.get(), level + 1, writer));
            next->Fold(scratch);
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

StoreAndFold::StoreAndFold(SdfFileWriter* writer, const SdfSignalDefinition* definition, int level)
    : writer(writer),
      definition(definition),
      level(level),
      rawEncoder(definition, 0),
      firstLevel(new FoldLevel(definition, nullptr, 1, writer))
{
}

StoreAndFold::~StoreAndFold() = default;

int StoreAndFold::Id() const
{
    return definition->id;
}

void StoreAndFold::Run(SignalList& list, EncodedSignalBuffer& scratch)
{
    scratch.Reset();
    quint64 first = 0;
    const int count = rawEncoder.EncodePending(list, scratch, first);
    if (count > 0) {
        WriteEncoded(writer, scratch, definition, level, first, count);
        scratch.Reset();
        firstLevel->SetSource(&list);
        firstLevel->Fold(scratch);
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
    for (int i = 0; i < folds.size(); ++i) {
        if (mode == Encode)
            folds[i]->Run(*lists[i], scratch);
        else
            folds[i]->FlushLevels(scratch);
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
    for (const QList<SignalList*>& lists : qAsConst(spareLists))
        qDeleteAll(lists);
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

SignalList* StoreAndFoldThreadWorker::TakeList(const SdfSignalDefinition* definition)
{
    QList<SignalList*>& spare = spareLists[definition->ValueBytes()];
    if (!spare.isEmpty())
        return spare.takeLast();
    return new SignalList(definition, false);
}

// Every announced signal goes into a batch as soon as one is idle, unless
// the signal is being encoded already.
void StoreAndFoldThreadWorker::Schedule()
{
    while (!flushing && !pending.isEmpty() && !idleBatches.isEmpty()) {
        QList<int> ids;
        for (auto it = pending.begin(); it != pending.end() && ids.size() < batchSize;) {
            if (runningIds.contains(*it) || ids.contains(*it)) {
                ++it;
                continue;
            }
            ids.append(*it);
            it = pending.erase(it);
        }
        if (ids.isEmpty())
            return;
        StoreAndFoldBatch* batch = idleBatches.takeFirst();
        batch->mode = StoreAndFoldBatch::Encode;
        const QList<PoolObjectIndexed*> items = signalsPool->GetReadItems(ids);
        for (int j = 0; j < ids.size(); ++j) {
            auto* item = static_cast<SignalsPoolItem*>(items[j]);
            StoreAndFold*& fold = folds[ids[j]];
            if (!fold)
                fold = new StoreAndFold(writer, item->Definition(), level);
            SignalList* list = TakeList(item->Definition());
            list->SwapValues(*item);
            runningIds.insert(ids[j]);
            batch->Add(fold, list);
        }
        signalsPool->ReleaseReadList(ids);
        Start(batch);
    }
}

void StoreAndFoldThreadWorker::Done(StoreAndFoldBatch* batch)
{
    for (int i = 0; i < batch->Level(); ++i) {
        runningIds.remove(batch->Folds()[i]->Id());
        if (SignalList* list = batch->Lists()[i]) {
            list->Clear();
            spareLists[list->Definition()->ValueBytes()].append(list);
        }
    }
    threadPool.Release(runningBatches.take(batch));
    batch->Clear();
    idleBatches.append(batch);
    Schedule();
    ContinueFlush();
}

void StoreAndFoldThreadWorker::Flush(bool levels)
{
    flushRequested = true;
    flushLevels = levels;
    ContinueFlush();
}

void StoreAndFoldThreadWorker::ContinueFlush()
{
    if (!flushRequested)
        return;
    if (!flushing) {
        // Every signal handed over is encoded first.
        if (!pending.isEmpty() || !runningBatches.isEmpty())
            return;
        flushing = true;
        if (flushLevels)
            flushQueue = folds.values();
    }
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
        flushRequested = false;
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

void StoreAndFoldThread::FlushAndWait(bool levels)
{
    {
        QMutexLocker lock(&flushMutex);
        flushDone = false;
    }
    Q_EMIT StartFlush(levels);
    QMutexLocker lock(&flushMutex);
    while (!flushDone)
        flushed.wait(&flushMutex);
}
