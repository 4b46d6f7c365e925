#include "SplitSamplesThread.h"

#include "EncoderPools.h"
#include "SdfSignalDefinition.h"

#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

SplitLayout::SplitLayout(const SdfSignalDefinitions& definitions, int sampleBytes) : sampleBytes(sampleBytes)
{
    const int words = (sampleBytes + 7) / 8;
    std::vector<std::vector<WordSignal>> perWord(size_t(qMax(words, 0)));
    int index = 0;
    for (const SdfSignalDefinition* d : definitions.Map()) {
        Field f;
        f.byteOffset = d->ByteOffset();
        f.shift = d->Shift();
        f.width = d->Width();
        f.valueBytes = d->ValueBytes();
        const int rest = f.width % 8;
        f.lastByteMask = rest == 0 ? uchar(0xFF) : uchar((1u << rest) - 1);
        f.spill = rest == 0 ? f.shift > 0 : rest + f.shift > 8;
        fields.append(f);
        // Bits [first, last) of the sample, cut into 64-bit words.
        const qint64 first = d->BitOffset();
        const qint64 last = first + f.width;
        for (qint64 word = first / 64; word * 64 < last && word < words; ++word) {
            const int lo = int(std::max(first, word * 64) - word * 64);
            const int hi = int(std::min(last, word * 64 + 64) - word * 64);
            const quint64 high = hi == 64 ? ~Q_UINT64_C(0) : (Q_UINT64_C(1) << hi) - 1;
            const quint64 low = (Q_UINT64_C(1) << lo) - 1;
            perWord[size_t(word)].push_back({index, high & ~low});
        }
        ++index;
    }
    wordStart.append(0);
    for (const auto& list : perWord) {
        for (const WordSignal& ws : list)
            wordSignals.append(ws);
        wordStart.append(wordSignals.size());
    }
}

void SplitLayout::Extract(const uchar* sample, int signal, uchar* out) const
{
    const Field& f = fields[signal];
    const uchar* p = sample + f.byteOffset;
    if (f.shift + f.width <= 64) {
        // Reads up to 8 bytes from the byte offset: within the sample, or
        // the bytes behind it that the buffers keep for this.
        quint64 v = qFromLittleEndian<quint64>(p) >> f.shift;
        if (f.width < 64)
            v &= (Q_UINT64_C(1) << f.width) - 1;
        for (int i = 0; i < f.valueBytes; ++i)
            out[i] = uchar(v >> (8 * i));
        return;
    }
    const int last = f.valueBytes - 1;
    if (f.shift == 0) {
        std::memcpy(out, p, size_t(f.valueBytes));
    } else {
        for (int i = 0; i < last; ++i)
            out[i] = uchar((p[i] | (p[i + 1] << 8)) >> f.shift);
        out[last] = f.spill ? uchar((p[last] | (p[last + 1] << 8)) >> f.shift) : uchar(p[last] >> f.shift);
    }
    out[last] &= f.lastByteMask;
}

// ---------------------------------------------------------------------------

SplitSamples::SplitSamples(const SplitLayout* layout) : layout(layout)
{
    setAutoDelete(false);
}

void SplitSamples::Set(SamplesBuffer* b, int r, AllSignalsList* l, int w)
{
    buffer = b;
    readId = r;
    list = l;
    writeId = w;
}

namespace {

inline void AppendValue(SignalList* list, quint64 timestamp, const SplitLayout& layout, const uchar* sample,
                        int signal)
{
    uchar* slot = list->Current().Slot();
    SdfValueSlot::SetTimestamp(slot, timestamp);
    layout.Extract(sample, signal, slot + SdfValueSlot::HeaderBytes);
    SdfValueSlot::SetInUse(slot, true);
    list->Next();
    SdfValueSlot::SetInUse(list->Current().Slot(), false);
}

}  // namespace

void SplitSamples::run()
{
    const int samples = buffer->Samples();
    const int signalCount = list->Count();
    const int stride = buffer->stride;
    const int sampleBytes = layout->SampleBytes();
    const int words = layout->Words();
    const uchar* start = buffer->start;

    const quint64 firstTimestamp = buffer->TimestampAt(0);
    for (int s = 0; s < signalCount; ++s) {
        SignalList* l = list->At(s);
        l->First();
        AppendValue(l, firstTimestamp, *layout, start, s);
    }
    lastSample.fill(0, signalCount);

    for (int i = 1; i < samples; ++i) {
        const uchar* row = start + qint64(i) * stride;
        const uchar* previous = row - stride;
        if (std::memcmp(row, previous, size_t(sampleBytes)) == 0)
            continue;
        const quint64 timestamp = buffer->TimestampAt(i);
        for (int w = 0; w < words; ++w) {
            const quint64 changed =
                qFromLittleEndian<quint64>(row + 8 * w) ^ qFromLittleEndian<quint64>(previous + 8 * w);
            if (changed == 0)
                continue;
            for (auto* e = layout->WordBegin(w), *end = layout->WordEnd(w); e != end; ++e) {
                if ((changed & e->mask) == 0 || lastSample[e->signal] == i)
                    continue;
                lastSample[e->signal] = i;
                AppendValue(list->At(e->signal), timestamp, *layout, row, e->signal);
            }
        }
    }
    // The slot after each list's last value carries the buffer's last
    // timestamp, not in use.
    const quint64 lastTimestamp = buffer->TimestampAt(samples - 1);
    for (int s = 0; s < signalCount; ++s)
        SdfValueSlot::SetTimestamp(list->At(s)->Current().Slot(), lastTimestamp);
    buffer->readPosition = buffer->writePosition;
    buffer->runningSample = buffer->firstSample + quint64(samples);
    Q_EMIT Done(readId, writeId);
}

// ---------------------------------------------------------------------------

SplitSamplesThreadWorker::SplitSamplesThreadWorker(ObjectPool* samplesPool, ObjectPool* listsPool,
                                                   const SplitLayout* layout)
    : samplesPool(samplesPool), listsPool(listsPool)
{
    for (int i = 0; i < SdfEncoderThreadCount(); ++i) {
        auto* runnable = new SplitSamples(layout);
        runnable->setParent(this);
        connect(runnable, &SplitSamples::Done, this, &SplitSamplesThreadWorker::SplitDone, Qt::QueuedConnection);
        idleRunnables.append(runnable);
    }
}

SplitSamplesThreadWorker::~SplitSamplesThreadWorker() = default;

void SplitSamplesThreadWorker::ReadBufferReady()
{
    ++waiting;
    StartWaiting();
}

void SplitSamplesThreadWorker::StartWaiting()
{
    // An empty buffer starts no job, so go on while buffers wait and a job
    // is free.
    while (waiting > 0 && !idleRunnables.isEmpty()) {
        --waiting;
        Start();
    }
}

bool SplitSamplesThreadWorker::Start()
{
    int readId = -1;
    auto* buffer = static_cast<SamplesBuffer*>(samplesPool->GetReadBuffer(&readId));
    if (buffer->Samples() == 0) {
        samplesPool->ReleaseReadBuffer(&readId);
        return false;
    }
    int writeId = -1;
    auto* list = static_cast<AllSignalsList*>(listsPool->GetWriteBuffer(&writeId));
    list->Reset();
    SplitSamples* runnable = idleRunnables.takeFirst();
    busyRunnables.append(runnable);
    runnable->Set(buffer, readId, list, writeId);
    QThreadPool::globalInstance()->start(runnable);
    return true;
}

void SplitSamplesThreadWorker::SplitDone(int readId, int writeId)
{
    samplesPool->ReleaseReadBuffer(&readId);
    listsPool->ReleaseWriteBuffer(&writeId);
    auto* runnable = static_cast<SplitSamples*>(sender());
    busyRunnables.removeOne(runnable);
    idleRunnables.append(runnable);
    StartWaiting();
}

// ---------------------------------------------------------------------------

SplitSamplesThread::SplitSamplesThread(ObjectPool* samplesPool, ObjectPool* listsPool,
                                       const SdfSignalDefinitions& definitions, int sampleBytes)
    : layout(definitions, sampleBytes), worker(new SplitSamplesThreadWorker(samplesPool, listsPool, &layout))
{
    thread.setObjectName(QStringLiteral("SplitSamplesThread"));
    worker->moveToThread(&thread);
    QObject::connect(samplesPool, &ObjectPool::ReadBufferReady, worker, &SplitSamplesThreadWorker::ReadBufferReady);
    thread.start();
}

SplitSamplesThread::~SplitSamplesThread()
{
    // The encoder has drained the stage: no job runs.
    thread.quit();
    thread.wait();
    delete worker;
}
