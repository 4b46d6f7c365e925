#include "InputSignals.h"

#include "SdfFileWriter.h"
#include "SdfSignalDefinition.h"
#include "SdfTypes.h"
#include "SignalDataBaseEncoderForSamples.h"
#include "StoreAndFoldThread.h"

#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace {

// The thread of a holder: asked to quit, given a second, then terminated.
void StopInputThread(QThread& thread)
{
    thread.quit();
    if (!thread.wait(1000)) {
        thread.terminate();
        thread.wait(1000);
    }
}

}  // namespace

InputSignalList::InputSignalList(const SdfSignalDefinition* definition) : SignalList(definition, false, ValuesPerList + 1) {}

// ---------------------------------------------------------------------------

InputSignalsBuffer::InputSignalsBuffer(const SdfSignalDefinitions* definitions, QObject* parent)
    : QObject(parent), definitions(definitions)
{
}

InputSignalsBuffer::~InputSignalsBuffer()
{
    qDeleteAll(semaphores);
    QSet<InputSignalList*> owned;
    for (const PerSignal& perSignal : qAsConst(lists)) {
        for (const QList<InputSignalList*>* role : {&perSignal.freeLists, &perSignal.current, &perSignal.filled,
                                                    &perSignal.all, &perSignal.ready, &perSignal.inProcess}) {
            for (InputSignalList* list : *role)
                owned.insert(list);
        }
    }
    qDeleteAll(owned);
}

InputSignalList* InputSignalsBuffer::NewSignalList(int signalId)
{
    const SdfSignalDefinition* definition = definitions->Find(signalId);
    if (!definition)
        return nullptr;
    QMutexLocker producer(&producerMutex);
    QSemaphore* semaphore = nullptr;
    {
        QMutexLocker lock(&semaphoreMutex);
        semaphore = semaphores.value(signalId);
        if (!semaphore) {
            semaphore = new QSemaphore(listLimit);
            semaphores.insert(signalId, semaphore);
        }
    }
    semaphore->acquire();
    QMutexLocker lock(&listMutex);
    PerSignal& perSignal = lists[signalId];
    InputSignalList* list = nullptr;
    if (!perSignal.freeLists.isEmpty()) {
        list = perSignal.freeLists.takeLast();
        keptBytes -= list->Values().AllocatedBytes();
    } else {
        list = new InputSignalList(definition);
        allocatedBytes += list->Values().AllocatedBytes();
    }
    perSignal.current.append(list);
    perSignal.all.append(list);
    return list;
}

void InputSignalsBuffer::SignalListReady(int signalId, InputSignalList* list)
{
    QMutexLocker producer(&producerMutex);
    QMutexLocker lock(&listMutex);
    PerSignal& perSignal = lists[signalId];
    perSignal.current.removeOne(list);
    perSignal.filled.append(list);
    level.fetch_add(1);
    // Ready in the order taken, however they were filled.
    while (!perSignal.all.isEmpty() && perSignal.filled.contains(perSignal.all.first())) {
        InputSignalList* next = perSignal.all.takeFirst();
        perSignal.filled.removeOne(next);
        perSignal.ready.append(next);
        Q_EMIT ReadBufferReady(signalId);
    }
}

InputSignalList* InputSignalsBuffer::TakeReadyList(int signalId)
{
    QMutexLocker consumer(&consumerMutex);
    QMutexLocker lock(&listMutex);
    PerSignal& perSignal = lists[signalId];
    if (perSignal.ready.isEmpty())
        return nullptr;
    InputSignalList* list = perSignal.ready.takeFirst();
    perSignal.inProcess.append(list);
    return list;
}

void InputSignalsBuffer::ListDone(int signalId, InputSignalList* list)
{
    QMutexLocker consumer(&consumerMutex);
    {
        QMutexLocker lock(&listMutex);
        PerSignal& perSignal = lists[signalId];
        perSignal.inProcess.removeOne(list);
        list->First();
        list->Current().SetInUse(false);
        const qint64 bytes = list->Values().AllocatedBytes();
        if (keptBytes + bytes <= ListKeepBytes) {
            perSignal.freeLists.append(list);
            keptBytes += bytes;
        } else {
            delete list;
            allocatedBytes -= bytes;
        }
        level.fetch_sub(1);
    }
    QSemaphore* semaphore = nullptr;
    {
        QMutexLocker lock(&semaphoreMutex);
        semaphore = semaphores.value(signalId);
    }
    if (semaphore)
        semaphore->release();
}

QList<int> InputSignalsBuffer::FlushAll()
{
    QMutexLocker lock(&listMutex);
    QList<int> holding;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        for (InputSignalList* list : it.value().current) {
            if (list->Count() > 0) {
                holding.append(it.key());
                break;
            }
        }
    }
    return holding;
}

qint64 InputSignalsBuffer::AllocatedBytes() const
{
    QMutexLocker lock(&listMutex);
    return allocatedBytes;
}

// ---------------------------------------------------------------------------

DecodeInputSignals::DecodeInputSignals(int number)
{
    setObjectName(QStringLiteral("DecodeInputSignals %1").arg(number));
    setAutoDelete(false);
}

void DecodeInputSignals::Set(int id, InputSignalList* in, InputSignalList* out)
{
    signalId = id;
    input = in;
    output = out;
}

void DecodeInputSignals::run()
{
    // The first value of the list, then every change; each list on its own.
    input->First();
    if (input->Current().InUse()) {
        output->Current().CopyTimestamp(input->Current());
        output->Next();
        output->Current().SetInUse(false);
        input->Next();
        while (input->Current().InUse()) {
            if (!input->Current().Equals(input->Previous())) {
                output->Current().CopyTimestamp(input->Current());
                output->Next();
                output->Current().SetInUse(false);
            }
            input->Next();
        }
    }
    Q_EMIT Done(this);
}

// ---------------------------------------------------------------------------

DecodeInputSignalsThreadWorker::DecodeInputSignalsThreadWorker(InputSignalsBuffer* inputBuffer,
                                                               InputSignalsBuffer* outputBuffer)
    : inputBuffer(inputBuffer), outputBuffer(outputBuffer)
{
    qRegisterMetaType<DecodeInputSignals*>("DecodeInputSignals*");
    // As many threads as tasks, so a task never waits for one.
    jobs.setMaxThreadCount(SdfEncoderThreadCount());
    for (int i = 0; i < SdfEncoderThreadCount(); ++i) {
        auto* task = new DecodeInputSignals(i);
        connect(task, &DecodeInputSignals::Done, this, &DecodeInputSignalsThreadWorker::Done, Qt::QueuedConnection);
        tasks.append(task);
        idle.append(task);
    }
    connect(inputBuffer, &InputSignalsBuffer::ReadBufferReady, this, &DecodeInputSignalsThreadWorker::ReadBufferReady,
            Qt::QueuedConnection);
    idleCount.release(tasks.size());
}

DecodeInputSignalsThreadWorker::~DecodeInputSignalsThreadWorker()
{
    // Drained by the producer: every task is idle.
    jobs.waitForDone();
    qDeleteAll(tasks);
}

void DecodeInputSignalsThreadWorker::ReadBufferReady(int signalId)
{
    if (pending.isEmpty() && idleCount.tryAcquire())
        Start(signalId);
    else
        pending.append(signalId);
}

void DecodeInputSignalsThreadWorker::Start(int signalId)
{
    InputSignalList* input = inputBuffer->TakeReadyList(signalId);
    // May wait until the signal has a list to spare in the output buffer.
    InputSignalList* output = outputBuffer->NewSignalList(signalId);
    DecodeInputSignals* task = idle.takeFirst();
    task->Set(signalId, input, output);
    running.append(task);
    jobs.start(task);
}

void DecodeInputSignalsThreadWorker::Done(DecodeInputSignals* task)
{
    finished.append(task);
    // In start order, so that each signal's lists stay in time order. The
    // output goes on before the input is given back, so that the input
    // buffer is never empty while a change is still on its way.
    while (!running.isEmpty() && finished.contains(running.first())) {
        DecodeInputSignals* done = running.takeFirst();
        finished.removeOne(done);
        outputBuffer->SignalListReady(done->SignalId(), done->Output());
        inputBuffer->ListDone(done->SignalId(), done->Input());
        idle.append(done);
        idleCount.release();
    }
    while (!pending.isEmpty() && idleCount.tryAcquire())
        Start(pending.takeFirst());
}

// ---------------------------------------------------------------------------

SbToSpSignalsWorker::SbToSpSignalsWorker(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool,
                                         int handOnValues)
    : signalsBuffer(signalsBuffer), signalsPool(signalsPool), handOnValues(handOnValues)
{
}

void SbToSpSignalsWorker::AddReady(int signalId)
{
    {
        QWriteLocker locker(&lock);
        ++readyLists[signalId];
    }
    readyCount.release();
}

void SbToSpSignalsWorker::RequestStop()
{
    stop = true;
}

void SbToSpSignalsWorker::Run()
{
    for (;;) {
        const QList<int> batch = NextBatch();
        if (stop.load()) {
            stop = false;
            return;
        }
        if (!batch.isEmpty())
            Process(batch);
    }
}

QList<int> SbToSpSignalsWorker::NextBatch()
{
    readyCount.acquire();
    return stop.load() ? QList<int>() : TakeBatch();
}

// Up to 32 signals, each once, in ascending id; a signal with more ready
// lists comes again in the next batches.
QList<int> SbToSpSignalsWorker::TakeBatch()
{
    QList<int> batch;
    {
        QWriteLocker locker(&lock);
        for (auto it = readyLists.begin(); it != readyLists.end() && batch.size() < 32;) {
            batch.append(it.key());
            if (--it.value() == 0)
                it = readyLists.erase(it);
            else
                ++it;
        }
    }
    // Run took the count of the first.
    if (batch.size() > 1)
        readyCount.acquire(batch.size() - 1);
    return batch;
}

void SbToSpSignalsWorker::Process(const QList<int>& batch)
{
    for (int id : batch) {
        if (signalsPool->Contains(id))
            continue;
        if (const SdfSignalDefinition* definition = signalsBuffer->Definitions()->Find(id))
            signalsPool->Add(id, new SignalsPoolItem(definition));
    }
    // Waits for an item that store and fold is taking the values of.
    const QList<PoolObjectIndexed*> items = signalsPool->GetWriteItems(batch);
    QList<InputSignalList*> done;
    QList<int> handOn;
    QList<int> keep;
    for (int j = 0; j < batch.size(); ++j) {
        const int id = batch[j];
        InputSignalList* list = signalsBuffer->TakeReadyList(id);
        auto* item = static_cast<SignalsPoolItem*>(items[j]);
        if (!item || !list) {
            if (item)
                keep.append(id);
            if (list)
                done.append(list);
            continue;
        }
        int left = list->Count();
        list->First();
        // A list's first value repeats the item's last one when the signal
        // did not change across the lists: kept out, as within a list.
        if (left > 0 && item->Count() > 0 && !item->Previous().IsEmpty() && item->Previous().Equals(list->Current())) {
            list->Next();
            --left;
        }
        if (uchar* last = item->Values().CopySlots(list->Values(), left))
            item->SyncViews(last);
        item->Current().SetInUse(false);
        done.append(list);
        if (item->Count() >= handOnValues)
            handOn.append(id);
        else
            keep.append(id);
    }
    signalsPool->ReleaseWriteItems(keep);
    signalsPool->MarkReadyList(handOn);
    // Given back last: the buffer is empty only once the items are.
    for (int j = 0; j < done.size(); ++j)
        signalsBuffer->ListDone(done[j]->Definition()->id, done[j]);
}

// ---------------------------------------------------------------------------

SbToSpBufferWorker::SbToSpBufferWorker(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool, int handOnValues)
{
    const int count = std::max(1, std::min(TransferWorkerCount(), signalsBuffer->Definitions()->Count()));
    // Round robin in definition order, so that each worker gets its share
    // of the signals whatever their ids.
    int next = 0;
    for (const SdfSignalDefinition* definition : signalsBuffer->Definitions()->Map())
        workerOf.insert(definition->id, next++ % count);
    connect(signalsBuffer, &InputSignalsBuffer::ReadBufferReady, this, &SbToSpBufferWorker::ReadBufferReady,
            Qt::QueuedConnection);
    for (int i = 0; i < count; ++i) {
        auto* signalsWorker = new SbToSpSignalsWorker(signalsBuffer, signalsPool, handOnValues);
        std::unique_ptr<QThread> thread(new QThread);
        thread->setObjectName(QStringLiteral("SbToSpSignalsWorker"));
        signalsWorker->moveToThread(thread.get());
        connect(this, &SbToSpBufferWorker::StartThread, signalsWorker, &SbToSpSignalsWorker::Run,
                Qt::QueuedConnection);
        thread->start(QThread::InheritPriority);
        signalsWorkers.push_back(signalsWorker);
        threads.push_back(std::move(thread));
    }
    Q_EMIT StartThread();
}

SbToSpBufferWorker::~SbToSpBufferWorker()
{
    for (size_t i = 0; i < signalsWorkers.size(); ++i) {
        SbToSpSignalsWorker* signalsWorker = signalsWorkers[i];
        signalsWorker->RequestStop();
        while (signalsWorker->StopPending()) {
            signalsWorker->Wake();
            QThread::msleep(1);
        }
        StopInputThread(*threads[i]);
        delete signalsWorker;
    }
}

int SbToSpBufferWorker::TransferWorkerCount()
{
    return std::max(1, SdfEncoderThreadCount() / 2);
}

void SbToSpBufferWorker::ReadBufferReady(int signalId)
{
    signalsWorkers[size_t(workerOf.value(signalId, 0))]->AddReady(signalId);
}

// ---------------------------------------------------------------------------

DecodeInputSignalsThread::DecodeInputSignalsThread(InputSignalsBuffer* inputBuffer, InputSignalsBuffer* outputBuffer)
    : worker(new DecodeInputSignalsThreadWorker(inputBuffer, outputBuffer))
{
    thread.setObjectName(QStringLiteral("DecodeInputSignalsThreadWorker"));
    worker->moveToThread(&thread);
    thread.start(QThread::InheritPriority);
}

DecodeInputSignalsThread::~DecodeInputSignalsThread()
{
    StopInputThread(thread);
    delete worker;
}

SbToSpThread::SbToSpThread(InputSignalsBuffer* signalsBuffer, SignalsPool* signalsPool, int handOnValues)
    : worker(new SbToSpBufferWorker(signalsBuffer, signalsPool, handOnValues))
{
    thread.setObjectName(QStringLiteral("SbToSpBufferWorker"));
    worker->moveToThread(&thread);
    thread.start(QThread::InheritPriority);
}

SbToSpThread::~SbToSpThread()
{
    StopInputThread(thread);
    delete worker;
}

// ---------------------------------------------------------------------------

int HandOnValuesFor(const SdfSignalDefinitions& definitions)
{
    qint64 slotBytes = 0;
    for (const SdfSignalDefinition* definition : definitions.Map())
        slotBytes += 8 + definition->ValueBytes();
    if (slotBytes == 0)
        return 65536;
    return int(std::max<qint64>(1024, std::min<qint64>(65536, InputSignalsEncoder::ItemBudget / slotBytes)));
}

InputSignalsEncoder::InputSignalsEncoder() = default;

InputSignalsEncoder::~InputSignalsEncoder()
{
    Teardown();
}

int InputSignalsEncoder::Open(const QString& fileName, const SdfSignalDefinitions* signalDefinitions,
                              const SdfFileInfo* fileInfo)
{
    if (writer || !signalDefinitions)
        return -1;
    definitions = signalDefinitions;
    writer.reset(new SdfFileWriter);
    writer->SetDefinitions(definitions);
    writer->SetFileName(fileName);
    writer->SetFileInfo(fileInfo);
    if (writer->Open(false) != 0) {
        writer.reset();
        return -1;
    }
    finished = false;
    inputBuffer.reset(new InputSignalsBuffer(definitions));
    inputBuffer->setObjectName(QStringLiteral("inputSignalsBuffer"));
    inputBuffer->SetListLimit(SdfEncoderThreadCount());
    signalsBuffer.reset(new InputSignalsBuffer(definitions));
    signalsBuffer->setObjectName(QStringLiteral("signalsBuffer"));
    signalsBuffer->SetListLimit(SdfEncoderThreadCount());
    decodeThread.reset(new DecodeInputSignalsThread(inputBuffer.get(), signalsBuffer.get()));
    signalsPool.reset(new SignalsPool);
    transferThread.reset(new SbToSpThread(signalsBuffer.get(), signalsPool.get(), HandOnValuesFor(*definitions)));
    storeAndFold.reset(new StoreAndFoldThread(writer.get(), signalsPool.get(), 0, definitions->Count()));
    return 0;
}

int InputSignalsEncoder::AddValues(int signalId, const quint64* timestamps, const uchar* values, int count)
{
    if (!inputBuffer || finished || count < 0 || (count > 0 && (!timestamps || !values)))
        return -1;
    const SdfSignalDefinition* definition = definitions->Find(signalId);
    if (!definition)
        return -1;
    if (count == 0)
        return 0;
    const int valueBytes = definition->ValueBytes();
    // Bits above the width are zero in every value the encoder keeps.
    const uchar topMask = definition->Width() % 8 ? uchar((1u << (definition->Width() % 8)) - 1) : uchar(0xFF);
    InputSignalList* list = inputBuffer->NewSignalList(signalId);
    for (int i = 0; i < count; ++i) {
        EncSignalValueBase& slot = list->Current();
        slot.SetTimestamp(timestamps[i]);
        slot.SetInUse(true);
        std::memcpy(slot.Value(), values + qint64(i) * valueBytes, size_t(valueBytes));
        slot.Value()[valueBytes - 1] &= topMask;
        list->Next();
        list->Current().SetInUse(false);
        if (list->Count() == InputSignalList::ValuesPerList) {
            inputBuffer->SignalListReady(signalId, list);
            list = i + 1 < count ? inputBuffer->NewSignalList(signalId) : nullptr;
        }
    }
    if (list)
        inputBuffer->SignalListReady(signalId, list);
    return 0;
}

int InputSignalsEncoder::Finish()
{
    if (!writer || !inputBuffer)
        return -1;
    if (!finished) {
        while (!inputBuffer->IsEmpty())
            QThread::msleep(10);
        while (!signalsBuffer->IsEmpty())
            QThread::msleep(10);
        signalsPool->FlushReadBuffers();
        storeAndFold->FlushAndWait(true);
        finished = true;
    }
    return writer->HasFailed() ? -1 : 0;
}

int InputSignalsEncoder::WriteAndClose(const SdfSectionFlags& flags)
{
    if (!writer)
        return -1;
    if (!finished)
        Finish();
    const int result = SdfWriteSections(*writer, flags);
    Teardown();
    return result;
}

void InputSignalsEncoder::Teardown()
{
    if (inputBuffer && !finished)
        Finish();
    // Upstream first, as in the sample encoder: each stage's thread is
    // joined before the pool or stage it feeds goes (the transfer stage
    // holds the signals pool).
    decodeThread.reset();
    transferThread.reset();
    storeAndFold.reset();
    signalsPool.reset();
    signalsBuffer.reset();
    inputBuffer.reset();
    writer.reset();  // not closed: the new file is discarded
}
