// The encoding of one signal's values into the blocks of a signal database
// file, value by value as they come: raw blocks of (timestamp offset,
// value) entries, and up to sixteen summary levels that fold the values
// into cells (level L: windows of 16^L timestamp units; a bit cell holds
// its first and last value and whether it changed, a bus cell its first,
// last, smallest and largest value). A level writes a block each time 2048
// of its cells are complete, and its rest at the end; a level that never
// completed 2048 cells is not written at all. A block whose first entry
// would repeat the last entry of the block before leaves it out. The
// producer decides where raw blocks end (EndRawBlock).
//
// An encoder is used by one thread at a time. Finished blocks go to an
// SdfBlockSink, which gathers the blocks of one thread and writes them to
// the file in runs.
//
// Memory: nothing until the first value; then the open raw block, and per
// level its open cell and the entries of its open block. Buffers grow with
// the block and are kept for the next one.
#pragma once

#include "EncodedValues.h"
#include "SdfIntCode.h"

#include <QVector>

#include <memory>

class SdfBlockQueue;
class SdfFileWriter;
class SdfSignalDefinition;
class SdfSignalDefinitions;

// Values a signal gathers in its open raw block before the block is
// written: 65536, fewer (not below 1024) when the open raw blocks of all
// these signals could pass 32 MiB (a value and about four bytes of
// timestamp each). Few signals get large blocks; thousands of busy ones
// get smaller blocks in bounded memory.
int SdfHandOnValues(const SdfSignalDefinitions& definitions);

// A growable run of bytes, kept between uses.
class SdfByteRun
{
public:
    SdfByteRun() = default;
    SdfByteRun(const SdfByteRun&) = delete;
    SdfByteRun& operator=(const SdfByteRun&) = delete;
    ~SdfByteRun();

    // Makes room for n more bytes behind the used ones.
    void Reserve(qint64 n)
    {
        if (size + n > capacity)
            Grow(n);
    }
    uchar* End() const { return data + size; }
    void Add(qint64 n) { size += n; }
    void Clear() { size = 0; }
    void Release();

    uchar* data = nullptr;
    qint64 size = 0;
    qint64 capacity = 0;

private:
    void Grow(qint64 n);
};

// Collects finished blocks of one thread and writes them with one write of
// the file at a time (SdfFileWriter::WriteBlocks): blocks are many and
// mostly small, and each write holds the writer's lock. With a queue
// (SdfBlockQueue) its runs are written by the queue's thread instead.
class SdfBlockSink
{
public:
    // Bytes gathered before they are written, and blocks (small blocks of
    // many quiet signals would otherwise gather a long list of them).
    static constexpr qint64 RunBytes = qint64(1) << 20;
    static constexpr int RunBlocks = 16384;
    // Without a queue, a block of this many bytes or more (the raw blocks
    // of busy signals) is written from where it lies, after what is
    // gathered: a copy would cost more than the one more write.
    static constexpr qint64 DirectBytes = qint64(64) << 10;

    explicit SdfBlockSink(SdfFileWriter* writer) : writer(writer) {}
    // Hands its runs to the queue's thread, which writes them in turn, so
    // that the encoding goes on while they are written; not owned.
    SdfBlockSink(SdfFileWriter* writer, SdfBlockQueue* queue) : writer(writer), queue(queue) {}
    SdfBlockSink(const SdfBlockSink&) = delete;
    SdfBlockSink& operator=(const SdfBlockSink&) = delete;
    ~SdfBlockSink();

    // Takes a copy of the block's bytes, or writes a large block at once.
    void Put(const SdfSignalDefinition* definition, int level, quint64 firstTimestamp, int count, const uchar* data,
             qint64 size);
    // Writes what is gathered.
    void Flush();

private:
    SdfFileWriter* writer;
    SdfBlockQueue* queue = nullptr;
    SdfByteRun run;
    QVector<EncodedBlockInfo> blocks;  // data: offsets into run until written
};

// One summary level of one signal; levels form a chain upwards. Aligned to
// a cache line, as are the signals' encoders: neighbouring signals may be
// encoded by different threads.
class alignas(64) SdfFoldLevel
{
public:
    static constexpr int MaxLevel = 16;
    static constexpr int CellsPerBlock = 2048;

    SdfFoldLevel(const SdfSignalDefinition* definition, int level);
    ~SdfFoldLevel();

    // Level 1 takes raw values: a bit's value (0 or 1), or a bus value of
    // the signal's value bytes. A bit cell is its block byte: bit 0 the
    // first value, bit 1 the last, bit 2 set when the value changed inside
    // the cell.
    Q_ALWAYS_INLINE void AddBit(quint64 timestamp, uchar value, SdfBlockSink& sink)
    {
        uchar& cell = cells[0];
        if (merged > 0 && timestamp < cellTimestamp + span) {
            cell = uchar((cell & ~2) | (value << 1) | ((((cell >> 1) & 1) ^ value) << 2));
            ++merged;
            return;
        }
        // The common end of a cell, taken here: a cell inside its block
        // that is neither the block's first (which may repeat the last cell
        // written) nor its last (which writes the block), and not the one
        // cell of a value the new value repeats (which is dropped).
        if (merged > 0 && entries > 0 && cellsInBlock + 1 < CellsPerBlock &&
            block.size + SdfIntCode::MaxLength + 2 <= block.capacity &&
            !(merged == 1 && (cell & 3) == (value ? 3 : 0) && !(cell & 4))) {
            ++cellsInBlock;
            uchar* out = block.End();
            __builtin_prefetch(out + 256, 1);
            const int n = SdfIntCode::EncodeShortest((cellTimestamp - blockFirst) & SdfTimestampMask, out);
            out[n] = cell;
            block.Add(n + 1);
            ++entries;
            if (next)
                next->AddBitCell(cellTimestamp, cell, sink);
            cellTimestamp = timestamp;
            merged = 1;
            cell = uchar(value | (value << 1));
            return;
        }
        StartBitCell(timestamp, value, sink);
    }
    void AddBusValue(quint64 timestamp, const uchar* value, SdfBlockSink& sink);
    // The levels above take the cells of the level below, as block bytes.
    void AddCell(quint64 timestamp, const uchar* cell, SdfBlockSink& sink);
    void AddBitCell(quint64 timestamp, uchar other, SdfBlockSink& sink)
    {
        uchar& cell = cells[0];
        if (merged > 0 && timestamp < cellTimestamp + span) {
            // Changed when the other cell's first value differs from this
            // cell's last, or the other cell changed inside.
            const int changed = (((cell >> 1) ^ other) & 1) | ((other >> 2) & 1);
            cell = uchar((cell & ~2) | (other & 2) | (changed << 2));
            ++merged;
            return;
        }
        StartBitCellFromCell(timestamp, other, sink);
    }
    // At the end: writes the rest of each level of the chain that has
    // written a block (its open cell included).
    void Flush(SdfBlockSink& sink);

    int Level() const { return level; }
    const SdfFoldLevel* Next() const { return next.get(); }
    // Bytes held: the open block and the cells.
    qint64 HeldBytes() const;

private:
    // The open cell and the last cell written, as block bytes.
    uchar* Cell() const { return cells; }
    uchar* LastWritten() const { return cells + cellBytes; }
    void Begin(quint64 timestamp);
    void StartBitCell(quint64 timestamp, uchar value, SdfBlockSink& sink);
    void StartBitCellFromCell(quint64 timestamp, uchar other, SdfBlockSink& sink);
    void Commit(SdfBlockSink& sink, bool atEnd);
    void WriteBlock(SdfBlockSink& sink);
    void Replay(SdfBlockSink& sink);

    // Ordered to pack: a file may have a great many signals.
    const SdfSignalDefinition* definition;
    SdfByteRun block;  // entries of the open block
    const quint64 span;
    quint64 cellTimestamp = 0;
    quint64 blockFirst = 0;
    uchar* cells;  // open cell, then last written cell: inline or owned
    std::unique_ptr<SdfFoldLevel> next;
    int merged = 0;        // values in the open cell; 0 before the first
    int entries = 0;       // in the open block
    int cellsInBlock = 0;  // cells committed since the last block, one left out included
    const int valueBytes;
    const int cellBytes;  // 1 for a bit, 4 value bytes for a bus
    const quint8 level;
    const bool bit;
    bool hasLastWritten = false;
    bool wroteBlock = false;
    uchar inlineCells[16];
};

// The whole encoding state of one signal. Values must come in time order,
// each different from the one before.
class alignas(64) SdfSignalEncoder
{
public:
    explicit SdfSignalEncoder(const SdfSignalDefinition* definition) : definition(definition) {}
    SdfSignalEncoder(const SdfSignalEncoder&) = delete;
    SdfSignalEncoder& operator=(const SdfSignalEncoder&) = delete;
    SdfSignalEncoder(SdfSignalEncoder&&) noexcept;
    ~SdfSignalEncoder();

    const SdfSignalDefinition* Definition() const { return definition; }

    // A single bit's value, 0 or 1.
    Q_ALWAYS_INLINE void AddBit(quint64 timestamp, uchar value, SdfBlockSink& sink)
    {
        raw.Reserve(SdfIntCode::MaxLength + 2);
        if (rawCount == 0)
            rawFirst = timestamp;
        uchar* out = raw.End();
        __builtin_prefetch(out + 256, 1);
        const int n = SdfIntCode::EncodeShortest((timestamp - rawFirst) & SdfTimestampMask, out);
        out[n] = value;
        raw.Add(n + 1);
        ++rawCount;
        if (!levels)
            StartLevels();
        levels->AddBit(timestamp, value, sink);
    }
    // A value of the signal's value bytes, the bits above the width 0.
    void AddValue(quint64 timestamp, const uchar* value, SdfBlockSink& sink);

    // Values in the open raw block.
    int RawCount() const { return rawCount; }
    // Writes the open raw block, if it holds values.
    void EndRawBlock(SdfBlockSink& sink);
    // Frees the raw block's buffer once the block is written (RawCount 0):
    // for producers whose signals wait long between their runs of values,
    // which would otherwise each keep a buffer of their largest block.
    void ReleaseRawBuffer()
    {
        if (rawCount == 0)
            raw.Release();
    }
    // Writes the open raw block and the rest of every summary level.
    void Finish(SdfBlockSink& sink);
    // Bytes held by the open blocks and cells.
    qint64 HeldBytes() const;

private:
    void StartLevels();

    const SdfSignalDefinition* definition;
    SdfByteRun raw;
    quint64 rawFirst = 0;
    int rawCount = 0;
    std::unique_ptr<SdfFoldLevel> levels;
};
