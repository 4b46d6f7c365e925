#include "VcdSdfEncoder.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntCode.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Values of up to this many bytes travel in the change itself.
constexpr int VcdInlineValueBytes = 4;
// A raw block holds at most 65536 values, and fewer of wide values, so
// that the block a thread builds stays small.
constexpr qint64 VcdBlockBytes = qint64(4) << 20;
constexpr qint64 VcdMaxBlockValues = 65536;
constexpr qint64 VcdMinBlockValues = 64;

int BlockValuesOf(int valueBytes)
{
    return int(std::clamp(VcdBlockBytes / (8 + valueBytes), VcdMinBlockValues, VcdMaxBlockValues));
}

// Bytes of a raw block entry at most: the time code (the coder may write
// one byte past the longest code) and the value.
qint64 RawEntryBytesOf(int valueBytes)
{
    return SdfIntCode::MaxLength + 1 + qint64(valueBytes);
}

}  // namespace

void VcdChangeBatch::Add(quint32 signal, quint64 time, const uchar* value, quint32& lastChange)
{
    const int bytes = (*valueBytes)[signal];
    if (lastChange < changes.size()) {
        Change& last = changes[lastChange];
        if (last.signal == signal && last.time == time) {
            if (bytes <= VcdInlineValueBytes) {
                last.value = 0;
                std::memcpy(&last.value, value, size_t(bytes));
            } else {
                std::memcpy(arena.data() + last.value, value, size_t(bytes));
            }
            return;
        }
    }
    Change change{time, signal, 0};
    if (bytes <= VcdInlineValueBytes) {
        std::memcpy(&change.value, value, size_t(bytes));
    } else {
        change.value = quint32(arena.size());
        arena.insert(arena.end(), value, value + bytes);
    }
    lastChange = quint32(changes.size());
    changes.push_back(change);
}

qint64 VcdChangeBatch::BytesOf(int valueBytes)
{
    return qint64(sizeof(Change)) + (valueBytes > VcdInlineValueBytes ? valueBytes : 0);
}

const uchar* VcdChangeBatch::Value(const Change& change) const
{
    if ((*valueBytes)[change.signal] <= VcdInlineValueBytes)
        return reinterpret_cast<const uchar*>(&change.value);
    return arena.data() + change.value;
}

// ---------------------------------------------------------------------------

// A signal that changes in more than one batch keeps its encoder (open
// summary cells and blocks) and its last value from one batch to the next.
struct VcdSdfEncoder::SignalState
{
    explicit SignalState(const SdfSignalDefinition* definition)
        : encoder(definition), last(size_t(definition->ValueBytes()))
    {
    }
    SdfSignalEncoder encoder;
    std::vector<uchar> last;
};

// What one encoding thread reuses from signal to signal: the sink that
// gathers its blocks, and the buffer of raw blocks made straight from a
// batch.
struct VcdSdfEncoder::Worker
{
    explicit Worker(SdfFileWriter* writer) : sink(writer) {}
    SdfBlockSink sink;
    SdfByteRun raw;
};

VcdSdfEncoder::VcdSdfEncoder() = default;

// An encoder that was not finished stops its threads, and the new file is
// discarded with the writer.
VcdSdfEncoder::~VcdSdfEncoder()
{
    aborted.store(true);
    Wait();
}

qint64 VcdSdfEncoder::StateBytesOf(int valueBytes)
{
    // The encoder and its first two summary levels, with the entries of a
    // quarter of a first-level block (2048 cells of a time code of a few
    // bytes and, for a bus, four values) and a sixteenth as many above, and
    // the last value; allocations beside. A signal that changes all through
    // the dump fills whole blocks at several levels and holds more.
    const qint64 entry = 3 + 4 * qint64(valueBytes);
    return 1024 + qint64(sizeof(SignalState)) + 2 * qint64(sizeof(SdfFoldLevel)) + (512 + 32) * entry +
           2 * qint64(valueBytes);
}

qint64 VcdSdfEncoder::WorkBytesOf(int valueBytes)
{
    // The blocks the sink gathers, the raw block being built (its buffer
    // grows by a quarter at a time), the state of a signal met only in the
    // last batch, and what the sink's list and the stack hold.
    const qint64 block = BlockValuesOf(valueBytes) * RawEntryBytesOf(valueBytes);
    return SdfBlockSink::RunBytes + block + block / 4 + StateBytesOf(valueBytes) + 65536;
}

int VcdSdfEncoder::Open()
{
    if (writer || !signalDefinitions || !fileInfo)
        return -1;
    std::unique_ptr<SdfFileWriter> made(new SdfFileWriter);
    made->SetDefinitions(signalDefinitions);
    made->SetFileName(fileName);
    made->SetFileInfo(fileInfo);
    if (made->Open(false) != 0)
        return -1;
    writer = std::move(made);
    const int count = signalDefinitions->Count();
    definitions.assign(size_t(count), nullptr);
    valueBytes.assign(size_t(count), 1);
    for (const SdfSignalDefinition* definition : signalDefinitions->Map()) {
        if (definition->id < 1 || definition->id > count)
            return -1;  // not numbered 1, 2, 3 ...
        definitions[size_t(definition->id - 1)] = definition;
        valueBytes[size_t(definition->id - 1)] = definition->ValueBytes();
    }
    states.resize(size_t(count));
    running.SetValueBytes(&valueBytes);
    const int threads = std::max(1, SdfEncoderThreadCount());
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(new Worker(writer.get()));
    // Turns of a few signals, so that the threads share the work also when
    // a few signals change most.
    signalsPerTurn = std::max(1, std::min(64, count / (threads * 8)));
    return 0;
}

void VcdSdfEncoder::Wait()
{
    if (runner.joinable())
        runner.join();
}

// Takes the batch as the running one once the one before is encoded, and
// gives back an empty batch of the same room.
bool VcdSdfEncoder::TakeBatch(VcdChangeBatch& batch)
{
    if (!writer)
        return false;
    Wait();
    if (Stopped())
        return false;
    running.Swap(batch);
    batch.Clear();
    batch.Reserve(running.Reserved());
    return true;
}

int VcdSdfEncoder::Encode(VcdChangeBatch& batch)
{
    if (!TakeBatch(batch))
        return -1;
    try {
        runner = std::thread([this] { Run(false); });
    } catch (const std::system_error&) {
        Run(false);  // no thread to spare: encoded before the reader goes on
    }
    return Stopped() ? -1 : 0;
}

int VcdSdfEncoder::Drain(VcdChangeBatch& last)
{
    if (!TakeBatch(last))
        return -1;
    Run(true);
    running.Clear();
    return Stopped() || writer->HasFailed() ? -1 : 0;
}

int VcdSdfEncoder::Finish(const SdfSectionFlags& flags)
{
    if (!writer || Stopped())
        return -1;
    const int result = SdfWriteSections(*writer, flags);
    writer.reset();
    return result;
}

// Sorts the running batch by signal (stable, so each signal's changes stay
// in time order), then encodes the signals on every worker. Each worker
// writes what its sink gathered before the batch counts as done: a signal
// may go to another worker in the next batch, and its blocks must reach
// the file in time order.
void VcdSdfEncoder::Run(bool last)
{
    try {
        const std::vector<VcdChangeBatch::Change>& changes = running.Changes();
        const size_t signalCount = definitions.size();
        start.assign(signalCount + 1, 0);
        for (const VcdChangeBatch::Change& change : changes)
            ++start[change.signal + 1];
        for (size_t s = 0; s < signalCount; ++s)
            start[s + 1] += start[s];
        order.resize(changes.size());
        {
            std::vector<quint32> fill(start.begin(), start.end() - 1);
            for (size_t i = 0; i < changes.size(); ++i)
                order[fill[changes[i].signal]++] = quint32(i);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
        return;
    }
    nextSignal.store(0);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < workers.size(); ++i) {
        try {
            helpers.emplace_back([this, i, last] { EncodeSignals(*workers[i], last); });
        } catch (const std::system_error&) {
            break;  // the threads there are take the signals
        }
    }
    EncodeSignals(*workers[0], last);
    for (std::thread& helper : helpers)
        helper.join();
    if (writer->HasFailed())
        failed.store(true);
}

void VcdSdfEncoder::EncodeSignals(Worker& worker, bool last)
{
    const int count = int(definitions.size());
    try {
        for (;;) {
            const int first = nextSignal.fetch_add(signalsPerTurn);
            if (first >= count || Stopped())
                break;
            const int end = std::min(count, first + signalsPerTurn);
            for (int s = first; s < end; ++s)
                EncodeSignal(worker, quint32(s), last);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
    try {
        worker.sink.Flush();
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
}

// The signal's changes of the running batch, without values that repeat
// the one before, go through its encoder; its raw block ends with the
// batch, and in the last batch its levels are written and its state freed
// at once.
void VcdSdfEncoder::EncodeSignal(Worker& worker, quint32 signal, bool last)
{
    quint32 next = start[signal];
    const quint32 to = start[signal + 1];
    std::unique_ptr<SignalState>& state = states[signal];
    const SdfSignalDefinition* definition = definitions[signal];
    const size_t bytes = size_t(valueBytes[signal]);
    const std::vector<VcdChangeBatch::Change>& changes = running.Changes();
    if (next == to) {
        if (last && state) {
            state->encoder.Finish(worker.sink);
            state.reset();
        }
        return;
    }
    if (last && !state && to - next < quint32(SdfFoldLevel::CellsPerBlock)) {
        // Too few values for a block of the first summary level: a raw block
        // is all the file gets of this signal, made straight from the batch.
        SdfByteRun& raw = worker.raw;
        raw.Clear();
        raw.Reserve(qint64(to - next) * RawEntryBytesOf(int(bytes)));
        uchar* out = raw.data;
        const uchar* previous = nullptr;
        quint64 first = 0;
        int entries = 0;
        for (; next < to; ++next) {
            const VcdChangeBatch::Change& change = changes[order[next]];
            const uchar* value = running.Value(change);
            if (previous && std::memcmp(previous, value, bytes) == 0)
                continue;
            if (entries == 0)
                first = change.time;
            out += SdfIntCode::EncodeShortest((change.time - first) & SdfTimestampMask, out);
            std::memcpy(out, value, bytes);
            out += bytes;
            previous = value;
            ++entries;
        }
        raw.Add(out - raw.data);
        worker.sink.Put(definition, 0, first, entries, raw.data, raw.size);
        return;
    }
    const uchar* previous = state ? state->last.data() : nullptr;
    if (!state && !last)
        state.reset(new SignalState(definition));
    SdfSignalEncoder once(definition);  // a signal met only in the last batch
    SdfSignalEncoder& encoder = state ? state->encoder : once;
    const int blockValues = BlockValuesOf(int(bytes));
    for (; next < to; ++next) {
        const VcdChangeBatch::Change& change = changes[order[next]];
        const uchar* value = running.Value(change);
        if (previous && std::memcmp(previous, value, bytes) == 0)
            continue;
        encoder.AddValue(change.time, value, worker.sink);
        previous = value;
        if (encoder.RawCount() >= blockValues)
            encoder.EndRawBlock(worker.sink);
    }
    if (!state) {
        once.Finish(worker.sink);
    } else if (last) {
        state->encoder.Finish(worker.sink);
        state.reset();
    } else {
        if (previous && previous != state->last.data())
            std::memcpy(state->last.data(), previous, bytes);
        state->encoder.EndRawBlock(worker.sink);
        state->encoder.ReleaseRawBuffer();
    }
}
