#include "SdfSignalEncoder.h"

#include "SdfFileWriter.h"
#include "SdfSampleEncoding.h"
#include "SdfSignalDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

int SdfHandOnValues(const SdfSignalDefinitions& definitions)
{
    constexpr qint64 budget = qint64(32) << 20;
    qint64 entryBytes = 0;
    for (const SdfSignalDefinition* definition : definitions.All())
        entryBytes += definition->ValueBytes() + 4;
    if (entryBytes == 0)
        return 65536;
    return int(std::max<qint64>(1024, std::min<qint64>(65536, budget / entryBytes)));
}

// ---------------------------------------------------------------------------

SdfByteRun::~SdfByteRun()
{
    std::free(data);
}

void SdfByteRun::Grow(qint64 n)
{
    // A quarter as much again: a block's buffer settles after a few blocks,
    // and the unused tail stays small (buffers of thousands of signals are
    // open at once).
    const qint64 wanted = std::max({size + n, capacity + capacity / 4, qint64(64)});
    auto* bigger = static_cast<uchar*>(std::realloc(data, size_t(wanted)));
    if (!bigger)
        throw std::bad_alloc();
    data = bigger;
    capacity = wanted;
}

void SdfByteRun::Release()
{
    std::free(data);
    data = nullptr;
    size = capacity = 0;
}

// ---------------------------------------------------------------------------

SdfBlockSink::~SdfBlockSink()
{
    Flush();
}

void SdfBlockSink::Put(const SdfSignalDefinition* definition, int level, quint64 firstTimestamp, int count,
                       const uchar* data, qint64 size)
{
    EncodedBlockInfo block;
    block.definition = definition;
    block.level = level;
    block.firstTimestamp = firstTimestamp;
    block.count = count;
    block.size = size;
    // A block larger than a run is not copied: it follows what this sink
    // has handed to the queue.
    if (queue ? size > RunBytes : size >= DirectBytes) {
        Flush();
        if (queue)
            queue->Finish();
        block.data = data;
        writer->WriteBlock(block);
        return;
    }
    if (run.size + size > RunBytes || blocks.size() >= RunBlocks)
        Flush();
    run.Reserve(size);
    std::memcpy(run.End(), data, size_t(size));
    block.fileOffset = run.size;  // where it lies in the run, until written
    run.Add(size);
    blocks.append(block);
}

void SdfBlockSink::Flush()
{
    if (blocks.isEmpty())
        return;
    if (queue) {
        // The offsets into the run stay as they are; the queue's thread
        // points the blocks at its bytes.
        queue->Submit(run, blocks);
        blocks.clear();
        run.Clear();
        return;
    }
    for (EncodedBlockInfo& block : blocks)
        block.data = run.data + block.fileOffset;
    writer->WriteBlocks(run.data, run.size, blocks);
    blocks.clear();
    run.Clear();
}

// ---------------------------------------------------------------------------

namespace {

quint64 SpanOf(int level)
{
    // 16^16 does not fit 64 bits; any span from 2^56 on covers every
    // timestamp.
    return level >= 16 ? (Q_UINT64_C(1) << 63) : (Q_UINT64_C(1) << (4 * level));
}

// Little-endian unsigned numbers of n bytes: the most significant
// differing byte decides.
inline int Compare(const uchar* a, const uchar* b, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

SdfFoldLevel::SdfFoldLevel(const SdfSignalDefinition* definition, int level)
    : definition(definition),
      span(SpanOf(level)),
      valueBytes(definition->ValueBytes()),
      cellBytes(definition->Width() == 1 ? 1 : 4 * definition->ValueBytes()),
      level(quint8(level)),
      bit(definition->Width() == 1)
{
    cells = 2 * cellBytes <= int(sizeof inlineCells) ? inlineCells : new uchar[size_t(2 * cellBytes)];
}

SdfFoldLevel::~SdfFoldLevel()
{
    if (cells != inlineCells)
        delete[] cells;
}

qint64 SdfFoldLevel::HeldBytes() const
{
    return qint64(sizeof *this) + block.capacity + (cells != inlineCells ? 2 * cellBytes : 0) +
           (next ? next->HeldBytes() : 0);
}

// A value beyond the open cell's window (or the first value).
void SdfFoldLevel::StartBitCell(quint64 timestamp, uchar value, SdfBlockSink& sink)
{
    uchar& cell = cells[0];
    if (merged > 0) {
        // A value that repeats a cell of one value is dropped.
        if (merged == 1 && (cell & 3) == (value ? 3 : 0) && !(cell & 4))
            return;
        Commit(sink, false);
    }
    Begin(timestamp);
    cell = uchar(value | (value << 1));
}

// A bus cell: first, last, smallest and largest value.
void SdfFoldLevel::AddBusValue(quint64 timestamp, const uchar* value, SdfBlockSink& sink)
{
    uchar* first = cells;
    uchar* last = cells + valueBytes;
    uchar* low = cells + 2 * valueBytes;
    uchar* high = cells + 3 * valueBytes;
    const size_t n = size_t(valueBytes);
    if (merged > 0 && timestamp < cellTimestamp + span) {
        std::memcpy(last, value, n);
        if (Compare(value, low, valueBytes) < 0)
            std::memcpy(low, value, n);
        else if (Compare(value, high, valueBytes) > 0)
            std::memcpy(high, value, n);
        ++merged;
        return;
    }
    if (merged > 0) {
        if (merged == 1 && std::memcmp(first, value, n) == 0 && std::memcmp(last, value, n) == 0 &&
            std::memcmp(low, high, n) == 0)
            return;
        Commit(sink, false);
    }
    Begin(timestamp);
    for (uchar* component : {first, last, low, high})
        std::memcpy(component, value, n);
}

void SdfFoldLevel::AddCell(quint64 timestamp, const uchar* other, SdfBlockSink& sink)
{
    if (bit) {
        AddBitCell(timestamp, other[0], sink);
        return;
    }
    uchar* cell = Cell();
    const size_t n = size_t(valueBytes);
    if (merged > 0 && timestamp < cellTimestamp + span) {
        std::memcpy(cell + n, other + n, n);
        if (Compare(other + 2 * n, cell + 2 * n, valueBytes) < 0)
            std::memcpy(cell + 2 * n, other + 2 * n, n);
        if (Compare(other + 3 * n, cell + 3 * n, valueBytes) > 0)
            std::memcpy(cell + 3 * n, other + 3 * n, n);
        ++merged;
        return;
    }
    if (merged > 0) {
        // A cell without a transition repeated by the next is dropped.
        const bool transition = std::memcmp(cell + 2 * n, cell + 3 * n, n) != 0;
        if (merged == 1 && !transition && std::memcmp(cell, other, size_t(cellBytes)) == 0)
            return;
        Commit(sink, false);
    }
    Begin(timestamp);
    std::memcpy(cell, other, size_t(cellBytes));
}

// A cell of the level below beyond the open cell's window (or the first).
void SdfFoldLevel::StartBitCellFromCell(quint64 timestamp, uchar other, SdfBlockSink& sink)
{
    uchar& cell = cells[0];
    if (merged > 0) {
        if (merged == 1 && !(cell & 4) && cell == other)
            return;
        Commit(sink, false);
    }
    Begin(timestamp);
    cell = other;
}

void SdfFoldLevel::Begin(quint64 timestamp)
{
    cellTimestamp = timestamp;
    merged = 1;
}

// The open cell is complete: it joins the open block (unless it is the
// block's first and repeats the last cell written) and goes up a level.
void SdfFoldLevel::Commit(SdfBlockSink& sink, bool atEnd)
{
    ++cellsInBlock;
    const uchar* cell = Cell();
    const bool repeat = cellsInBlock == 1 && hasLastWritten &&
                        (bit ? cell[0] == LastWritten()[0] : std::memcmp(cell, LastWritten(), size_t(cellBytes)) == 0);
    if (!repeat) {
        block.Reserve(SdfIntCode::MaxLength + 1 + cellBytes);
        if (entries == 0)
            blockFirst = cellTimestamp;
        uchar* out = block.End();
        const int n = SdfIntCode::EncodeShortest((cellTimestamp - blockFirst) & SdfTimestampMask, out);
        if (bit)
            out[n] = cell[0];
        else
            std::memcpy(out + n, cell, size_t(cellBytes));
        block.Add(n + cellBytes);
        ++entries;
    }
    // A level above sees every cell of a block that is written; only a
    // last block made of nothing but a left-out repeat is not.
    if (next && !(atEnd && repeat)) {
        if (bit)
            next->AddBitCell(cellTimestamp, cell[0], sink);
        else
            next->AddCell(cellTimestamp, cell, sink);
    }
    if (cellsInBlock >= CellsPerBlock)
        WriteBlock(sink);
}

void SdfFoldLevel::WriteBlock(SdfBlockSink& sink)
{
    if (cellsInBlock > 0) {
        std::memcpy(LastWritten(), Cell(), size_t(cellBytes));
        hasLastWritten = true;
    }
    if (entries > 0) {
        sink.Put(definition, level, blockFirst, entries, block.data, block.size);
        wroteBlock = true;
        // The level above begins with the cells of this level's first block.
        if (!next && level < MaxLevel) {
            next.reset(new SdfFoldLevel(definition, level + 1));
            Replay(sink);
        }
    }
    block.Clear();
    entries = 0;
    cellsInBlock = 0;
}

void SdfFoldLevel::Replay(SdfBlockSink& sink)
{
    const uchar* p = block.data;
    const uchar* end = block.data + block.size;
    while (p < end) {
        quint64 delta = 0;
        const int n = SdfIntCode::Decode(p, end - p, delta);
        next->AddCell(blockFirst + delta, p + n, sink);
        p += n + cellBytes;
    }
}

void SdfFoldLevel::Flush(SdfBlockSink& sink)
{
    for (SdfFoldLevel* l = this; l && l->wroteBlock; l = l->next.get()) {
        if (l->merged > 0)
            l->Commit(sink, true);
        l->WriteBlock(sink);
    }
}

// ---------------------------------------------------------------------------

SdfSignalEncoder::SdfSignalEncoder(SdfSignalEncoder&& other) noexcept
    : definition(other.definition), rawFirst(other.rawFirst), rawCount(other.rawCount), levels(std::move(other.levels))
{
    std::swap(raw.data, other.raw.data);
    std::swap(raw.size, other.raw.size);
    std::swap(raw.capacity, other.raw.capacity);
}

SdfSignalEncoder::~SdfSignalEncoder() = default;

void SdfSignalEncoder::StartLevels()
{
    levels.reset(new SdfFoldLevel(definition, 1));
}

void SdfSignalEncoder::AddValue(quint64 timestamp, const uchar* value, SdfBlockSink& sink)
{
    const int valueBytes = definition->ValueBytes();
    if (definition->Width() == 1) {
        AddBit(timestamp, value[0], sink);
        return;
    }
    raw.Reserve(SdfIntCode::MaxLength + 1 + valueBytes);
    if (rawCount == 0)
        rawFirst = timestamp;
    uchar* out = raw.End();
    const int n = SdfIntCode::EncodeShortest((timestamp - rawFirst) & SdfTimestampMask, out);
    std::memcpy(out + n, value, size_t(valueBytes));
    raw.Add(n + valueBytes);
    ++rawCount;
    if (!levels)
        StartLevels();
    levels->AddBusValue(timestamp, value, sink);
}

void SdfSignalEncoder::EndRawBlock(SdfBlockSink& sink)
{
    if (rawCount == 0)
        return;
    sink.Put(definition, 0, rawFirst, rawCount, raw.data, raw.size);
    raw.Clear();
    rawCount = 0;
}

void SdfSignalEncoder::Finish(SdfBlockSink& sink)
{
    EndRawBlock(sink);
    if (levels)
        levels->Flush(sink);
}

qint64 SdfSignalEncoder::HeldBytes() const
{
    return qint64(sizeof *this) + raw.capacity + (levels ? levels->HeldBytes() : 0);
}
