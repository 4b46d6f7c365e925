#include "AllSignalsDispatchThread.h"

#include "EncoderJobThread.h"
#include "EncoderPools.h"
#include "SdfSignalDefinition.h"

#include <algorithm>
#include <cstring>

AllSignalsDispatch::AllSignalsDispatch(int number)
    : thread(new EncoderJobThread(QStringLiteral("AllSignalsDispatch")))
{
    setObjectName(QStringLiteral("AllSignalsDispatch %1").arg(number));
}

AllSignalsDispatch::~AllSignalsDispatch() = default;

void AllSignalsDispatch::Start(QVector<SignalList*> jobLists, QVector<SignalsPoolItem*> jobItems)
{
    lists = std::move(jobLists);
    items = std::move(jobItems);
    thread->Start([this] {
        for (int i = 0; i < lists.size(); ++i)
            Append(*lists[i], *items[i]);
        Q_EMIT Done(this);
    });
}

void AllSignalsDispatch::Append(SignalList& list, SignalsPoolItem& item)
{
    // The split stage leaves the list's cursor behind its last value.
    int left = list.Count();
    list.First();
    // A value that repeats the item's last one comes from a buffer boundary.
    if (left > 0 && !item.Previous().IsEmpty() && item.Previous().Equals(list.Current())) {
        list.Next();
        --left;
    }
    uchar* last = item.Values().CopySlots(list.Values(), left);
    if (last)
        item.SyncViews(last);
    item.Current().SetInUse(false);
}

// ---------------------------------------------------------------------------

AllSignalsDispatchThreadWorker::AllSignalsDispatchThreadWorker(const SdfSignalDefinitions* definitions,
                                                               ObjectPool* listsPool, SignalsPool* signalsPool)
    : jobSize(std::min(64, std::max(1, definitions->Count() / SdfEncoderThreadCount()))),
      listsPool(listsPool),
      signalsPool(signalsPool)
{
    for (int i = 0; i < SdfEncoderThreadCount(); ++i) {
        auto* dispatch = new AllSignalsDispatch(i);
        dispatch->setParent(this);
        connect(dispatch, &AllSignalsDispatch::Done, this, &AllSignalsDispatchThreadWorker::DispatchDone,
                Qt::QueuedConnection);
        idleDispatchers.append(dispatch);
    }
}

AllSignalsDispatchThreadWorker::~AllSignalsDispatchThreadWorker() = default;

void AllSignalsDispatchThreadWorker::ReadBufferReady()
{
    if (running) {
        ++waiting;
        return;
    }
    StartList();
}

void AllSignalsDispatchThreadWorker::StartList()
{
    running = true;
    listFinished = false;
    currentList = static_cast<AllSignalsList*>(listsPool->GetReadBuffer(&readIndex));
    nextSignal = 0;
    DispatchDone(nullptr);  // deals the first jobs
}

void AllSignalsDispatchThreadWorker::Deal()
{
    const int count = currentList->Count();
    while (nextSignal < count && !idleDispatchers.isEmpty()) {
        // A job of signals that have values in this list; the others have
        // nothing to append.
        QList<int> ids;
        QVector<SignalList*> lists;
        for (; nextSignal < count && ids.size() < jobSize; ++nextSignal) {
            SignalList* list = currentList->At(nextSignal);
            if (list->Count() == 0)
                continue;
            ids.append(list->Definition()->id);
            lists.append(list);
        }
        if (ids.isEmpty())
            break;
        // Blocks on any item that the store-and-fold stage still holds.
        const QList<PoolObjectIndexed*> taken = signalsPool->GetWriteItems(ids);
        QVector<SignalsPoolItem*> items;
        items.reserve(taken.size());
        for (PoolObjectIndexed* item : taken)
            items.append(static_cast<SignalsPoolItem*>(item));
        AllSignalsDispatch* dispatch = idleDispatchers.takeFirst();
        busyDispatchers.append(dispatch);
        dispatch->Start(std::move(lists), std::move(items));
    }
    if (nextSignal == count)
        listFinished = true;
}

void AllSignalsDispatchThreadWorker::DispatchDone(AllSignalsDispatch* dispatch)
{
    if (dispatch) {
        QList<int> keep;
        QList<int> handOn;
        for (SignalsPoolItem* item : dispatch->Items()) {
            const int id = item->Definition()->id;
            if (item->Count() < HandOnValues) {
                keep.append(id);
                keptItems.insert(id, item);
            } else {
                handOn.append(id);
                keptItems.remove(id);
            }
        }
        signalsPool->ReleaseWriteItems(keep);
        signalsPool->MarkReadyList(handOn);
        busyDispatchers.removeOne(dispatch);
        idleDispatchers.append(dispatch);
    }
    // Deals what is left; signals without values start no job, so the list
    // may be through without a dispatcher busy.
    Deal();
    if (!listFinished || !busyDispatchers.isEmpty())
        return;
    listsPool->ReleaseReadBuffer(&readIndex);
    currentList = nullptr;
    // The input has ended and nothing more is upstream: what is kept goes on.
    if (flushRequested && listsPool->Outstanding() == 0)
        HandOverKept();
    if (waiting > 0) {
        --waiting;
        StartList();
        return;
    }
    running = false;
    Q_EMIT AllSignalsDispatched(true);
}

void AllSignalsDispatchThreadWorker::HandOverKept()
{
    if (keptItems.isEmpty())
        return;
    const QList<int> ids = keptItems.keys();
    keptItems.clear();
    signalsPool->HandOver(ids);
}

void AllSignalsDispatchThreadWorker::RequestFlush()
{
    flushRequested = true;
    if (running)
        return;  // the running dispatch hands over and reports when it ends
    if (listsPool->Outstanding() == 0)
        HandOverKept();
    Q_EMIT AllSignalsDispatched(true);
}

// ---------------------------------------------------------------------------

AllSignalsDispatchThread::AllSignalsDispatchThread(const SdfSignalDefinitions* definitions, ObjectPool* listsPool,
                                                   SignalsPool* signalsPool)
{
    for (const SdfSignalDefinition* definition : definitions->Map())
        signalsPool->Add(definition->id, new SignalsPoolItem(definition));
    worker = new AllSignalsDispatchThreadWorker(definitions, listsPool, signalsPool);
    thread.setObjectName(QStringLiteral("AllSignalsDispatchThreadWorker"));
    worker->moveToThread(&thread);
    connect(this, &AllSignalsDispatchThread::RequestFlushSignal, worker, &AllSignalsDispatchThreadWorker::RequestFlush);
    connect(worker, &AllSignalsDispatchThreadWorker::AllSignalsDispatched, this,
            &AllSignalsDispatchThread::AllSignalsDispatched, Qt::DirectConnection);
    connect(listsPool, &ObjectPool::ReadBufferReady, worker, &AllSignalsDispatchThreadWorker::ReadBufferReady);
    thread.start();
}

AllSignalsDispatchThread::~AllSignalsDispatchThread()
{
    // The encoder has drained the stage: no dispatcher runs.
    thread.quit();
    thread.wait();
    delete worker;
}
