#include "VcdSdfEncoder.h"

#include "sdf/EncodedValues.h"
#include "sdf/EncoderPools.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntCode.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/StoreAndFoldThread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>

namespace {

// Values of up to this many bytes travel in the change itself.
constexpr int VcdInlineValueBytes = 4;
// Slots of a chunk of the encoder's value lists (SignalList's default).
constexpr qint64 VcdListChunkSlots = 128;
// Raw blocks a thread gathers before it writes them at once.
constexpr size_t VcdOutgoingBytes = 256 << 10;
// A raw block holds at most 65536 values, as the encoder's hand-overs do,
// and fewer of wide values, so that a thread's value list stays small.
constexpr qint64 VcdBlockListBytes = qint64(4) << 20;
constexpr qint64 VcdMaxBlockValues = 65536;
constexpr qint64 VcdMinBlockValues = 64;

int BlockValuesOf(int valueBytes)
{
    return int(std::clamp(VcdBlockListBytes / (8 + valueBytes), VcdMinBlockValues, VcdMaxBlockValues));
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

// A signal that changes in more than one batch keeps its fold levels and
// its last value from one batch to the next.
struct VcdSdfEncoder::SignalState
{
    SignalState(SdfFileWriter* writer, const SdfSignalDefinition* definition)
        : fold(writer, definition, 0), last(size_t(definition->ValueBytes()))
    {
    }
    StoreAndFold fold;
    std::vector<uchar> last;
};

// What one encoding thread reuses from signal to signal: the block buffer,
// a value list for each value width it met, and the raw blocks of signals
// encoded whole, written together.
struct VcdSdfEncoder::Worker
{
    EncodedSignalBuffer scratch{64};
    std::unordered_map<int, std::unique_ptr<SignalList>> lists;
    std::vector<uchar> outgoing;
    std::vector<EncodedBlockInfo> blocks;  // their data: offsets in outgoing until written

    SignalList& ListFor(const SdfSignalDefinition* definition)
    {
        std::unique_ptr<SignalList>& list = lists[definition->ValueBytes()];
        if (!list)
            list.reset(new SignalList(definition, false));
        return *list;
    }

    // The raw block of a signal's values (those that repeat the one before
    // left out), written as the raw block encoder writes its entries: the
    // time after the block's first as the shortest code, then the value.
    template <class Values>
    void KeepRawBlock(const SdfSignalDefinition* definition, int valueBytes, int count, Values values)
    {
        const size_t at = outgoing.size();
        // An entry takes at most 9 bytes of time code (the coder writes one
        // more than the longest code) and the value.
        outgoing.resize(at + size_t(count) * size_t(SdfIntCode::MaxLength + 1 + valueBytes) + 1);
        uchar* out = outgoing.data() + at;
        const uchar* previous = nullptr;
        quint64 first = 0;
        int entries = 0;
        values([&](quint64 time, const uchar* value) {
            if (previous && std::memcmp(previous, value, size_t(valueBytes)) == 0)
                return;
            if (entries == 0)
                first = time;
            out += SdfIntCode::EncodeShortest((time - first) & SdfValueSlot::TimestampMask, out);
            std::memcpy(out, value, size_t(valueBytes));
            out += valueBytes;
            previous = value;
            ++entries;
        });
        outgoing.resize(size_t(out - outgoing.data()));
        EncodedBlockInfo info;
        info.data = reinterpret_cast<const uchar*>(at);
        info.size = qint64(outgoing.size() - at);
        info.definition = definition;
        info.firstTimestamp = first;
        info.count = entries;
        info.level = 0;
        blocks.push_back(info);
    }

    int Write(SdfFileWriter& writer)
    {
        for (EncodedBlockInfo& block : blocks)
            block.data = outgoing.data() + reinterpret_cast<size_t>(block.data);
        const int result = writer.WriteBlocks(blocks.data(), int(blocks.size()));
        outgoing.clear();
        blocks.clear();
        return result;
    }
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
    // The raw block encoder's last value, the first summary level's cells
    // (a chunk of folded slots of up to four components) with its own
    // encoder, and room for a second level; objects and allocations beside.
    const qint64 foldedSlot = 8 + 4 * qint64(valueBytes);
    return 1024 + 2 * (VcdListChunkSlots + 4) * foldedSlot + 2 * qint64(valueBytes);
}

qint64 VcdSdfEncoder::WorkBytesOf(int valueBytes)
{
    // The value list of a block, the block it encodes to, the state of a
    // signal met only in the last batch and the raw blocks gathered.
    const qint64 list = std::max<qint64>(VcdListChunkSlots, BlockValuesOf(valueBytes)) * (8 + qint64(valueBytes));
    return 2 * list + StateBytesOf(valueBytes) + qint64(VcdOutgoingBytes) + 65536;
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
        workers.emplace_back(new Worker);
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
// in time order), then encodes the signals on every worker.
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
}

void VcdSdfEncoder::EncodeSignals(Worker& worker, bool last)
{
    const int count = int(definitions.size());
    try {
        for (;;) {
            const int first = nextSignal.fetch_add(signalsPerTurn);
            if (first >= count || Stopped()) {
                if (!worker.blocks.empty() && worker.Write(*writer) != 0)
                    failed.store(true);
                return;
            }
            const int end = std::min(count, first + signalsPerTurn);
            for (int s = first; s < end; ++s)
                EncodeSignal(worker, quint32(s), last);
            if (worker.outgoing.size() >= VcdOutgoingBytes && worker.Write(*writer) != 0)
                failed.store(true);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
}

// The signal's changes of the running batch, without values that repeat
// the one before, go through its raw blocks and fold levels, a block at a
// time; in the last batch its levels are written and its state freed at
// once.
void VcdSdfEncoder::EncodeSignal(Worker& worker, quint32 signal, bool last)
{
    quint32 next = start[signal];
    const quint32 to = start[signal + 1];
    std::unique_ptr<SignalState>& state = states[signal];
    const SdfSignalDefinition* definition = definitions[signal];
    const size_t bytes = size_t(valueBytes[signal]);
    if (last && !state && next < to && to - next < quint32(FoldLevel::CellsPerBlock)) {
        // Too few values for a block of the first summary level: a raw block
        // is all the file gets of this signal, written with those of other
        // such signals.
        worker.KeepRawBlock(definition, int(bytes), int(to - next), [&](auto&& add) {
            for (quint32 i = next; i < to; ++i) {
                const VcdChangeBatch::Change& change = running.Changes()[order[i]];
                add(change.time, running.Value(change));
            }
        });
        return;
    }
    const int blockValues = BlockValuesOf(int(bytes));
    std::unique_ptr<StoreAndFold> once;  // a signal met only in the last batch
    const uchar* previous = state ? state->last.data() : nullptr;
    while (next < to) {
        SignalList& list = worker.ListFor(definition);
        list.First();
        int count = 0;
        for (; next < to && count < blockValues; ++next) {
            const VcdChangeBatch::Change& change = running.Changes()[order[next]];
            const uchar* value = running.Value(change);
            if (previous && std::memcmp(previous, value, bytes) == 0)
                continue;
            EncSignalValueBase& slot = list.Current();
            slot.SetTimestamp(change.time);
            slot.SetInUse(true);
            std::memcpy(slot.Value(), value, bytes);
            list.Next();
            previous = value;
            ++count;
        }
        list.Current().SetInUse(false);
        if (count == 0)
            break;
        if (!state && !last)
            state.reset(new SignalState(writer.get(), definition));
        if (state) {
            state->fold.Run(list, worker.scratch);
            std::memcpy(state->last.data(), previous, bytes);
        } else {
            if (!once)
                once.reset(new StoreAndFold(writer.get(), definition, 0));
            once->Run(list, worker.scratch);
        }
    }
    if (once)
        once->FlushLevels(worker.scratch);
    if (last && state) {
        state->fold.FlushLevels(worker.scratch);
        state.reset();
    }
}
