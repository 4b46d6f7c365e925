#include "SplitSamplesThread.h"

#include "EncoderPools.h"
#include "SdfSignalDefinition.h"

#include <QThreadPool>
#include <QtAlgorithms>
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
    bool disjoint = true;
    for (const auto& list : perWord) {
        quint64 union_ = 0;
        for (const WordSignal& ws : list) {
            disjoint = disjoint && (union_ & ws.mask) == 0;
            union_ |= ws.mask;
            wordSignals.append(ws);
        }
        covered.append(union_);
        wordStart.append(wordSignals.size());
    }
    // A table of one int per sample bit; samples of more than 2^20 bits
    // are compared signal by signal instead.
    if (disjoint && words <= (1 << 20) / 64) {
        bitEntry.fill(-1, words * 64);
        for (int w = 0; w < words; ++w) {
            for (int e = wordStart[w]; e < wordStart[w + 1]; ++e) {
                for (int bit = 0; bit < 64; ++bit) {
                    if (wordSignals[e].mask & (Q_UINT64_C(1) << bit))
                        bitEntry[w * 64 + bit] = e;
                }
            }
        }
    }
}

void SplitLayout::ExtractWide(const Field& f, const uchar* p, uchar* out)
{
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

// Word w (64 bits, little-endian) of a sample.
inline quint64 Word(const uchar* sample, int w)
{
    return qFromLittleEndian<quint64>(sample + 8 * w);
}

// A new value: the header is written whole (timestamp and in-use flag).
inline void AppendValue(SignalList* list, quint64 timestamp, const SplitLayout& layout, const uchar* sample,
                        int signal)
{
    uchar* slot = list->Current().Slot();
    qToLittleEndian<quint64>((timestamp & SdfValueSlot::TimestampMask) | SdfValueSlot::InUseFlag, slot);
    layout.Extract(sample, signal, slot + SdfValueSlot::HeaderBytes);
    list->Next();
    SdfValueSlot::SetInUse(list->Current().Slot(), false);
}

}  // namespace

void SplitSamples::run()
{
    const int samples = buffer->Samples();
    const int signalCount = list->Count();
    const int stride = buffer->stride;
    const int words = layout->Words();
    const bool byBit = layout->ByBit();
    const uchar* start = buffer->start;

    lastSample.fill(-1, signalCount);
    int* seen = lastSample.data();
    const uchar* previousSample = buffer->Previous();
    if (!previousSample) {
        // The first buffer: every signal's first value.
        const quint64 firstTimestamp = buffer->TimestampAt(0);
        for (int s = 0; s < signalCount; ++s)
            AppendValue(list->At(s), firstTimestamp, *layout, start, s);
    }
    for (int i = previousSample ? 0 : 1; i < samples; ++i) {
        const uchar* row = start + qint64(i) * stride;
        const uchar* previous = i == 0 ? previousSample : row - stride;
        quint64 timestamp = 0;
        bool timestampRead = false;
        auto wordChanged = [&](int w, quint64 changed) {
            if (!timestampRead) {
                timestamp = buffer->TimestampAt(i);
                timestampRead = true;
            }
            if (byBit) {
                // Each changed bit names its signal; the signal's other bits
                // in the word need no second look.
                changed &= layout->Covered(w);
                while (changed != 0) {
                    const auto& e = layout->EntryAt(w * 64 + int(qCountTrailingZeroBits(changed)));
                    changed &= ~e.mask;
                    if (seen[e.signal] == i)
                        continue;  // seen in an earlier word
                    seen[e.signal] = i;
                    AppendValue(list->At(e.signal), timestamp, *layout, row, e.signal);
                }
                return;
            }
            for (auto* e = layout->WordBegin(w), *end = layout->WordEnd(w); e != end; ++e) {
                if ((changed & e->mask) == 0 || seen[e->signal] == i)
                    continue;
                seen[e->signal] = i;
                AppendValue(list->At(e->signal), timestamp, *layout, row, e->signal);
            }
        };
        // Words are compared four at a time, which passes over the unchanged
        // parts of wide samples quickly.
        int w = 0;
        for (; w + 4 <= words; w += 4) {
            quint64 changed[4];
            for (int k = 0; k < 4; ++k)
                changed[k] = Word(row, w + k) ^ Word(previous, w + k);
            if ((changed[0] | changed[1] | changed[2] | changed[3]) == 0)
                continue;
            for (int k = 0; k < 4; ++k) {
                if (changed[k] != 0)
                    wordChanged(w + k, changed[k]);
            }
        }
        for (; w < words; ++w) {
            const quint64 changed = Word(row, w) ^ Word(previous, w);
            if (changed != 0)
                wordChanged(w, changed);
        }
    }
    buffer->readPosition = buffer->writePosition;
    buffer->runningSample = buffer->firstSample + quint64(samples);
    Q_EMIT Done(readId, writeId);
}

// ---------------------------------------------------------------------------

SplitSamplesThreadWorker::SplitSamplesThreadWorker(ObjectPool* samplesPool, ObjectPool* listsPool,
                                                   const SplitLayout* layout, QThreadPool* jobs)
    : samplesPool(samplesPool), listsPool(listsPool), jobs(jobs)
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
    jobs->start(runnable);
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
    : layout(definitions, sampleBytes)
{
    // As many threads as jobs, so a job never waits for one.
    jobs.setMaxThreadCount(SdfEncoderThreadCount());
    worker = new SplitSamplesThreadWorker(samplesPool, listsPool, &layout, &jobs);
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
    jobs.waitForDone();
    delete worker;
}
