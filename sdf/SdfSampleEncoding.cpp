#include "SdfSampleEncoding.h"

#include "EncoderPools.h"
#include "SdfFileWriter.h"
#include "SdfSignalDefinition.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

QVector<double> SdfSampleLayout::BitActivity(const uchar* samples, int count, int stride, int sampleBytes,
                                             const uchar* previous)
{
    const int words = (sampleBytes + 7) / 8;
    QVector<double> activity(words, 0.0);
    if (count <= 0)
        return activity;
    QVector<quint64> changed(words, 0);
    const uchar* before = previous;
    const uchar* sample = samples;
    int compared = 0;
    if (!before) {
        before = samples;
        sample += stride;
    }
    // A sample's last word may have fewer than 8 bytes: read as far as
    // the sample goes.
    const int full = sampleBytes / 8;
    const int tail = sampleBytes % 8;
    for (; sample < samples + qint64(count) * stride; before = sample, sample += stride, ++compared) {
        for (int w = 0; w < full; ++w) {
            const quint64 x = qFromLittleEndian<quint64>(sample + 8 * w) ^ qFromLittleEndian<quint64>(before + 8 * w);
            changed[w] += quint64(qPopulationCount(x));
        }
        if (tail > 0) {
            quint64 a = 0;
            quint64 b = 0;
            std::memcpy(&a, sample + 8 * full, size_t(tail));
            std::memcpy(&b, before + 8 * full, size_t(tail));
            changed[full] += quint64(qPopulationCount(a ^ b));
        }
    }
    if (compared > 0) {
        for (int w = 0; w < words; ++w)
            activity[w] = double(changed[w]) / (64.0 * compared);
    }
    return activity;
}

QVector<double> SdfSampleLayout::SignalWork(const SdfSignalDefinitions& definitions, const QVector<double>& activity)
{
    QVector<double> work;
    work.reserve(definitions.Count());
    for (const SdfSignalDefinition* d : definitions.All()) {
        const int word = d->BitOffset() / 64;
        const double changes = word < activity.size() ? activity[word] * d->Width() : 0.0;
        work.append(d->Width() / 64.0 + WorkOfChange * changes);
    }
    return work;
}

int SdfSampleLayout::GroupsFor(const QVector<double>& work, int most)
{
    double total = 0;
    for (double w : work)
        total += w;
    return int(std::max<double>(1, std::min<double>(most, std::floor(total / MinGroupWork))));
}

SdfSampleLayout::SdfSampleLayout(const SdfSignalDefinitions& definitions, int sampleBytes, int groupCount,
                                 const QVector<double>* weights)
    : sampleBytes(sampleBytes)
{
    const int words = (sampleBytes + 7) / 8;
    QVector<qint64> offsets;
    for (const SdfSignalDefinition* d : definitions.All()) {
        Field f;
        f.byteOffset = d->ByteOffset();
        f.shift = d->Shift();
        f.width = d->Width();
        f.valueBytes = d->ValueBytes();
        const int rest = f.width % 8;
        f.lastByteMask = rest == 0 ? uchar(0xFF) : uchar((1u << rest) - 1);
        f.spill = rest == 0 ? f.shift > 0 : rest + f.shift > 8;
        fields.append(f);
        offsets.append(d->BitOffset());
    }
    // Whether any two signals share a bit.
    QVector<quint64> covered(words, 0);
    for (int s = 0; s < fields.size(); ++s) {
        for (qint64 word = offsets[s] / 64; word * 64 < offsets[s] + fields[s].width && word < words; ++word) {
            const quint64 mask = MaskOf(s, int(word));
            disjoint = disjoint && (covered[int(word)] & mask) == 0;
            covered[int(word)] |= mask;
        }
    }
    // A table of one int per sample bit; samples of more than 2^20 bits
    // are looked at signal by signal instead.
    disjoint = disjoint && words <= (1 << 20) / 64;
    if (disjoint) {
        bitSignal.fill(-1, words * 64);
        for (int s = 0; s < fields.size(); ++s) {
            for (qint64 bit = offsets[s]; bit < offsets[s] + fields[s].width; ++bit)
                bitSignal[int(bit)] = s;
        }
    }

    // Groups of neighbouring signals (in the order of their bits) with
    // about the same work each (their bits, unless weights say otherwise);
    // a signal stays whole.
    QVector<int> order(fields.size());
    for (int s = 0; s < order.size(); ++s)
        order[s] = s;
    std::stable_sort(order.begin(), order.end(), [&offsets](int a, int b) { return offsets[a] < offsets[b]; });
    qint64 totalBits = 0;
    for (const Field& f : qAsConst(fields))
        totalBits += f.width;
    const bool weighed = weights && weights->size() == fields.size();
    auto weightOf = [&](int s) { return weighed ? std::max(0.0, weights->at(s)) : double(fields[s].width); };
    double totalWeight = 0;
    for (int s = 0; s < fields.size(); ++s)
        totalWeight += weightOf(s);
    // A group of fewer than 8 bits costs more in passes over the samples
    // than it saves.
    const int count = int(std::max<qint64>(1, std::min<qint64>({qint64(groupCount), qint64(fields.size()), totalBits / 8})));
    Group group;
    double weightSoFar = 0;
    for (int k = 0; k < order.size(); ++k) {
        group.signalList.append(order[k]);
        weightSoFar += weightOf(order[k]);
        // Group g ends once the work reaches its share of the total.
        const double share = totalWeight * (groups.size() + 1) / count;
        const int signalsLeft = order.size() - k - 1;
        const int groupsLeft = count - groups.size() - 1;
        if (k + 1 == order.size() || (groupsLeft > 0 && (weightSoFar >= share || signalsLeft == groupsLeft))) {
            groups.append(group);
            group = Group();
        }
    }
    for (Group& g : groups) {
        std::map<int, Word> byWord;
        for (int s : qAsConst(g.signalList)) {
            g.bitsOnly = g.bitsOnly && fields[s].width == 1 && disjoint;
            g.wordByWord = g.wordByWord && disjoint && offsets[s] / 64 == (offsets[s] + fields[s].width - 1) / 64;
            for (qint64 word = offsets[s] / 64; word * 64 < offsets[s] + fields[s].width && word < words; ++word) {
                Word& w = byWord[int(word)];
                w.word = int(word);
                const quint64 mask = MaskOf(s, int(word));
                w.mask |= mask;
                w.signalsIn.append({s, mask});
            }
        }
        for (const auto& entry : byWord)
            g.words.append(entry.second);
    }
}

quint64 SdfSampleLayout::MaskOf(int signal, int word) const
{
    const Field& f = fields[signal];
    const qint64 first = qint64(f.byteOffset) * 8 + f.shift;
    const qint64 last = first + f.width;
    const qint64 lo = std::max(first, qint64(word) * 64) - qint64(word) * 64;
    const qint64 hi = std::min(last, qint64(word) * 64 + 64) - qint64(word) * 64;
    if (hi <= lo)
        return 0;
    const quint64 high = hi == 64 ? ~Q_UINT64_C(0) : (Q_UINT64_C(1) << hi) - 1;
    const quint64 low = (Q_UINT64_C(1) << lo) - 1;
    return high & ~low;
}

void SdfSampleLayout::Extract(const uchar* sample, int signal, uchar* out) const
{
    const Field& f = fields[signal];
    const uchar* p = sample + f.byteOffset;
    if (f.width == 1) {
        out[0] = (p[0] >> f.shift) & 1;
        return;
    }
    if (f.shift + f.width > 64) {
        ExtractWide(f, p, out);
        return;
    }
    quint64 v = qFromLittleEndian<quint64>(p) >> f.shift;
    if (f.width < 64)
        v &= (Q_UINT64_C(1) << f.width) - 1;
    for (int i = 0; i < f.valueBytes; ++i)
        out[i] = uchar(v >> (8 * i));
}

void SdfSampleLayout::ExtractWide(const Field& f, const uchar* p, uchar* out)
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

SdfBlockQueue::SdfBlockQueue(SdfFileWriter* writer, int buffers) : writer(writer), most(std::max(1, buffers))
{
    thread = std::thread([this] { Run(); });
}

SdfBlockQueue::~SdfBlockQueue()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
    for (Item& item : spare)
        std::free(item.data);
}

void SdfBlockQueue::Submit(SdfByteRun& run, QVector<EncodedBlockInfo>& blocks)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return inFlight < most; });
    Item item;
    item.data = run.data;
    item.size = run.size;
    item.capacity = run.capacity;
    item.blocks.swap(blocks);
    if (!spare.empty()) {
        run.data = spare.back().data;
        run.capacity = spare.back().capacity;
        blocks.swap(spare.back().blocks);
        spare.pop_back();
    } else {
        run.data = nullptr;
        run.capacity = 0;
    }
    run.size = 0;
    waiting.push_back(std::move(item));
    ++inFlight;
    lock.unlock();
    changed.notify_all();
}

void SdfBlockQueue::Finish()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return inFlight == 0; });
}

void SdfBlockQueue::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            break;
        Item item = std::move(waiting.front());
        waiting.pop_front();
        lock.unlock();
        for (EncodedBlockInfo& block : item.blocks)
            block.data = item.data + block.fileOffset;
        writer->WriteBlocks(item.data, item.size, item.blocks);
        item.blocks.clear();
        item.size = 0;
        lock.lock();
        spare.push_back(std::move(item));
        --inFlight;
        changed.notify_all();
    }
}

// ---------------------------------------------------------------------------

SdfSampleWorkers::SdfSampleWorkers(const SdfSampleLayout& layout, std::vector<SdfSignalEncoder>& encoders,
                                   SdfFileWriter* writer, SamplesBufferPool* pool, int threads, int handOn)
    : layout(layout),
      encoders(encoders),
      writer(writer),
      pool(pool),
      handOn(handOn),
      queue(writer, threads + 2),
      lastSeen(size_t(layout.SignalCount()), 0),
      ring(size_t(pool->Count())),
      groups(size_t(layout.Groups().size()))
{
    threadCount = std::max(1, std::min(threads, layout.Groups().size()));
    for (int i = 0; i < threadCount; ++i)
        workers.emplace_back([this] { Run(); });
}

SdfSampleWorkers::~SdfSampleWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers)
        t.join();
}

void SdfSampleWorkers::Publish(SamplesBuffer* buffer, int readIndex)
{
    if (groups.empty()) {
        // No signal to take anything from it.
        pool->ReleaseReadBuffer(&readIndex);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        Chunk& chunk = ring[size_t(published % ring.size())];
        chunk.buffer = buffer;
        chunk.readIndex = readIndex;
        chunk.firstSampleIndex = samplesPublished;
        chunk.groupsLeft = int(groups.size());
        ++published;
        samplesPublished += quint64(buffer->Samples());
    }
    wake.notify_all();
}

void SdfSampleWorkers::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
    }
    wake.notify_all();
    for (std::thread& t : workers)
        t.join();
    workers.clear();
    queue.Finish();
}

void SdfSampleWorkers::Run()
{
    SdfBlockSink sink(writer, &queue);
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        // The group furthest behind first, so that buffers come back soon.
        int pick = -1;
        for (int g = 0; g < int(groups.size()); ++g) {
            const GroupState& state = groups[size_t(g)];
            if (!state.running && state.next < published && (pick < 0 || state.next < groups[size_t(pick)].next))
                pick = g;
        }
        if (pick >= 0) {
            GroupState& state = groups[size_t(pick)];
            state.running = true;
            Chunk& chunk = ring[size_t(state.next % ring.size())];
            lock.unlock();
            EncodeGroup(pick, chunk, sink);
            lock.lock();
            state.running = false;
            ++state.next;
            if (--chunk.groupsLeft == 0)
                pool->ReleaseReadBuffer(&chunk.readIndex);
            continue;
        }
        if (finishing) {
            // Every buffer is through: each group writes the rest of its
            // signals' blocks.
            for (int g = 0; g < int(groups.size()) && pick < 0; ++g) {
                if (!groups[size_t(g)].running && !groups[size_t(g)].finished)
                    pick = g;
            }
            if (pick >= 0) {
                groups[size_t(pick)].running = true;
                lock.unlock();
                for (int s : layout.Groups()[pick].signalList)
                    encoders[size_t(s)].Finish(sink);
                lock.lock();
                groups[size_t(pick)].running = false;
                groups[size_t(pick)].finished = true;
                ++finishedGroups;
                continue;
            }
            if (finishedGroups == int(groups.size()))
                break;
        }
        wake.wait(lock);
    }
    lock.unlock();
    wake.notify_all();
    sink.Flush();
}

namespace {

inline quint64 WordAt(const uchar* sample, int word)
{
    return qFromLittleEndian<quint64>(sample + 8 * word);
}

// One word of single-bit signals through the samples [first, end) of a
// buffer: the inner loop of busy and quiet captures alike, kept to few live
// values. signalOf: the signal of each bit of the word.
template <bool Timestamped>
void ScanBitWord(const uchar* start, int stride, int sampleBytes, int word, int first, int end, quint64 firstSample,
                 quint64 mask, quint64 before, const int* signalOf, SdfSignalEncoder* enc, SdfBlockSink& sink)
{
    const uchar* p = start + qint64(first) * stride + 8 * word;
    const uchar* stop = start + qint64(end) * stride + 8 * word;
    quint64 sample = firstSample + quint64(first);
    for (; p != stop; p += stride, ++sample) {
        const quint64 now = qFromLittleEndian<quint64>(p);
        quint64 changed = (now ^ before) & mask;
        before = now;
        if (Q_LIKELY(changed == 0))
            continue;
        const quint64 timestamp = Timestamped ? qFromUnaligned<quint64>(p - 8 * word + sampleBytes) : sample;
        do {
            const int bit = int(qCountTrailingZeroBits(changed));
            changed &= changed - 1;
            enc[signalOf[bit]].AddBit(timestamp, uchar((now >> bit) & 1), sink);
        } while (changed != 0);
    }
}

}  // namespace

void SdfSampleWorkers::EncodeGroup(int groupIndex, const Chunk& chunk, SdfBlockSink& sink)
{
    const SdfSampleLayout::Group& group = layout.Groups()[groupIndex];
    const SamplesBuffer& buffer = *chunk.buffer;
    const int samples = buffer.Samples();
    const int stride = buffer.stride;
    const int sampleBytes = layout.SampleBytes();
    const bool timestamped = stride != sampleBytes;
    const uchar* start = buffer.start;
    const uchar* previousSample = buffer.Previous();
    auto timestampAt = [&](int i) {
        return timestamped ? qFromUnaligned<quint64>(start + qint64(i) * stride + sampleBytes)
                           : buffer.firstSample + quint64(i);
    };
    SdfSignalEncoder* enc = encoders.data();
    uchar value[64];
    std::vector<uchar> wide;
    auto add = [&](int s, quint64 timestamp, const uchar* row) {
        const SdfSampleLayout::Field& f = layout.Fields()[s];
        uchar* out = value;
        if (f.valueBytes > int(sizeof value)) {
            wide.resize(size_t(f.valueBytes));
            out = wide.data();
        }
        layout.Extract(row, s, out);
        enc[s].AddValue(timestamp, out, sink);
    };

    int i = 0;
    if (!previousSample) {
        // The first buffer: every signal's first value.
        for (int s : group.signalList)
            add(s, timestampAt(0), start);
        i = 1;
    }
    const SdfSampleLayout::Word* words = group.words.constData();
    const int wordCount = group.words.size();
    const int first = i;
    if (group.wordByWord) {
        // Each signal's values stay in time order, and only the signals of
        // one word are in hand at a time.
        for (int k = 0; k < wordCount; ++k) {
            const int w = words[k].word;
            const quint64 mask = words[k].mask;
            quint64 before = WordAt(first == 0 ? previousSample : start, w);
            if (group.bitsOnly) {
                const int* signalOf = &layout.SignalOfBit(w * 64);
                if (timestamped)
                    ScanBitWord<true>(start, stride, sampleBytes, w, first, samples, 0, mask, before, signalOf, enc,
                                      sink);
                else
                    ScanBitWord<false>(start, stride, sampleBytes, w, first, samples, buffer.firstSample, mask,
                                       before, signalOf, enc, sink);
                continue;
            }
            for (i = first; i < samples; ++i) {
                const uchar* row = start + qint64(i) * stride;
                const quint64 now = WordAt(row, w);
                quint64 changed = (now ^ before) & mask;
                before = now;
                if (changed == 0)
                    continue;
                const quint64 timestamp = timestampAt(i);
                do {
                    const int s = layout.SignalOfBit(w * 64 + int(qCountTrailingZeroBits(changed)));
                    changed &= ~layout.MaskOf(s, w);
                    add(s, timestamp, row);
                } while (changed != 0);
            }
        }
    } else {
        quint64* seen = lastSeen.data();
        for (; i < samples; ++i) {
            const uchar* row = start + qint64(i) * stride;
            const uchar* previous = i == 0 ? previousSample : row - stride;
            quint64 timestamp = 0;
            bool timestampRead = false;
            for (int k = 0; k < wordCount; ++k) {
                const int w = words[k].word;
                quint64 changed = (WordAt(row, w) ^ WordAt(previous, w)) & words[k].mask;
                if (changed == 0)
                    continue;
                if (!timestampRead) {
                    timestamp = timestampAt(i);
                    timestampRead = true;
                }
                // A signal over several words, or one that shares bits, is
                // taken once a sample.
                const quint64 sampleIndex = chunk.firstSampleIndex + quint64(i) + 1;
                if (layout.Disjoint()) {
                    do {
                        const int s = layout.SignalOfBit(w * 64 + int(qCountTrailingZeroBits(changed)));
                        changed &= ~layout.MaskOf(s, w);
                        if (seen[s] == sampleIndex)
                            continue;
                        seen[s] = sampleIndex;
                        add(s, timestamp, row);
                    } while (changed != 0);
                    continue;
                }
                for (const SdfSampleLayout::WordSignal& e : words[k].signalsIn) {
                    if ((changed & e.mask) == 0 || seen[e.signal] == sampleIndex)
                        continue;
                    seen[e.signal] = sampleIndex;
                    add(e.signal, timestamp, row);
                }
            }
        }
    }
    for (int s : group.signalList) {
        if (enc[s].RawCount() >= handOn)
            enc[s].EndRawBlock(sink);
    }
}
