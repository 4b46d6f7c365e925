#include "BlockDecoder.h"

#include "SdfIntCode.h"
#include "SdfReadWindow.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Orders eviction only, so it needs no exactness across threads.
std::atomic<quint64> nextSerial{1};
}  // namespace

BlockDecoder::~BlockDecoder() = default;

qint64 BlockDecoder::CellSizeFor(int level, quint32 width)
{
    const qint64 bytes = (qint64(width) + 7) / 8;
    if (level == 0)
        return bytes;
    return width == 1 ? 1 : 4 * bytes;
}

// ---------------------------------------------------------------------------

SdfValueArray::~SdfValueArray()
{
    std::free(begin);
}

bool SdfValueArray::Allocate(int cells, quint32 count)
{
    std::free(begin);
    begin = end = write = cursor = nullptr;
    capacity = 0;
    cellSize = cells;
    entrySize = TimestampSize + cells;
    const qint64 bytes = qint64(entrySize) * qint64(count);
    if (bytes <= 0)
        return false;
    begin = static_cast<uchar*>(std::malloc(size_t(bytes)));
    if (!begin)
        return false;
    end = begin + bytes;
    write = cursor = begin;
    capacity = bytes;
    return true;
}

void SdfValueArray::Append(quint64 timestamp, const uchar* cell)
{
    if (write + entrySize > end)
        return;
    std::memcpy(write, &timestamp, TimestampSize);
    if (cellSize > 0)
        std::memcpy(write + TimestampSize, cell, size_t(cellSize));
    write += entrySize;
}

void SdfValueArray::Swap(SdfValueArray& other)
{
    std::swap(cellSize, other.cellSize);
    std::swap(entrySize, other.entrySize);
    std::swap(begin, other.begin);
    std::swap(end, other.end);
    std::swap(write, other.write);
    std::swap(cursor, other.cursor);
    std::swap(capacity, other.capacity);
}

SdfEntry SdfValueArray::At(const uchar* p) const
{
    SdfEntry entry;
    if (p && p >= begin && p < write) {
        entry.timestamp = p;
        entry.cell = p + TimestampSize;
    }
    return entry;
}

SdfEntry SdfValueArray::First()
{
    cursor = begin;
    return At(cursor);
}

SdfEntry SdfValueArray::Last()
{
    if (write == begin)
        return SdfEntry();
    cursor = write - entrySize;
    return At(cursor);
}

// At the last entry the cursor stays there, so that a step back after the
// end gives the entry before it, as a step forward after the start does.
SdfEntry SdfValueArray::Next()
{
    if (!cursor || cursor + entrySize >= write)
        return SdfEntry();
    cursor += entrySize;
    return At(cursor);
}

SdfEntry SdfValueArray::Previous()
{
    if (!cursor || cursor <= begin)
        return SdfEntry();
    cursor -= entrySize;
    return At(cursor);
}

SdfEntry SdfValueArray::Current() const
{
    return At(cursor);
}

void SdfValueArray::SetCursorIndex(int i)
{
    const int count = Count();
    if (count == 0) {
        cursor = begin;
        return;
    }
    if (i < 0)
        i = 0;
    if (i >= count)
        i = count - 1;
    cursor = begin + qint64(i) * entrySize;
}

SdfEntry SdfValueArray::EntryAt(int i) const
{
    if (i < 0 || i >= Count())
        return SdfEntry();
    return At(begin + qint64(i) * entrySize);
}

// ---------------------------------------------------------------------------

const uchar* SdfBlockData::Source() const
{
    return bytes ? bytes.get() : (window ? window->Cursor() : nullptr);
}

bool SdfDecodedBlock::Fits(const uchar* bytes, qint64 avail, quint32 count, int cellSize)
{
    if (!bytes || count == 0)
        return false;
    const uchar* p = bytes;
    const uchar* const stop = bytes + avail;
    for (quint32 i = 0; i < count; ++i) {
        if (p >= stop)
            return false;
        const qint64 entry = SdfIntCode::Length(*p) + qint64(cellSize);
        if (entry > stop - p)
            return false;
        p += entry;
    }
    return true;
}

SdfDecodedBlock* SdfDecodedBlock::Make(SdfBlockLoad& load, quint32 width)
{
    if (!load.decoder || load.entryCount == 0 || load.entryCount > quint32(INT_MAX))
        return nullptr;
    auto data = std::make_unique<SdfBlockData>();
    data->window = load.window;
    data->bytes = std::move(load.bytes);
    data->available = data->bytes ? qint64(load.byteLength)
                                  : (load.window ? qMin<qint64>(load.window->Remaining(), load.byteLength) : 0);
    data->entryCount = load.entryCount;
    data->width = width;
    data->firstTimestamp = load.firstTimestamp;
    data->decoder = load.decoder;
    const int cellSize = load.decoder->CellSize(width);
    // A damaged block must never make the decoder read past its bytes.
    if (!Fits(data->Source(), data->available, data->entryCount, cellSize))
        return nullptr;

    std::unique_ptr<SdfDecodedBlock> block(new (std::nothrow) SdfDecodedBlock);
    if (!block || !block->values.Allocate(cellSize, load.entryCount))
        return nullptr;
    block->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    block->firstTimestamp = load.firstTimestamp;
    block->data = std::move(data);
    return block.release();
}

SdfDecodedBlock::~SdfDecodedBlock() = default;

bool SdfDecodedBlock::Decode()
{
    if (!data)
        return true;
    const uchar* p = data->Source();
    const uchar* const stop = p + data->available;
    const int cellSize = values.CellSize();
    bool ok = true;
    for (quint32 i = 0; i < data->entryCount; ++i) {
        quint64 delta = 0;
        const int n = SdfIntCode::Decode(p, stop - p, delta);
        if (n <= 0 || cellSize > stop - p - n) {
            ok = false;
            break;
        }
        p += n;
        values.Append(data->firstTimestamp + delta, p);
        p += cellSize;
    }
    if (!data->bytes && data->window)
        data->window->Advance(p - data->Source());
    data.reset();
    values.First();
    return ok;
}

// Entries ascend by timestamp, so the first one at or after the target is
// found by halving: a raw block holds tens of thousands of entries, and
// every positioning of the cursor seeks in one.
SdfEntry SdfDecodedBlock::Seek(quint64 timestamp)
{
    const int count = values.Count();
    if (count == 0)
        return values.First();
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (values.EntryAt(middle).Timestamp() < timestamp)
            low = middle + 1;
        else
            high = middle;
    }
    // The entry at the target, else the one before it, else the first.
    const bool exact = low < count && values.EntryAt(low).Timestamp() == timestamp;
    values.SetCursorIndex(exact || low == 0 ? low : low - 1);
    return values.Current();
}

void SdfDecodedBlock::SwapContent(SdfDecodedBlock& other)
{
    std::swap(data, other.data);
    values.Swap(other.values);
    std::swap(serial, other.serial);
    std::swap(firstTimestamp, other.firstTimestamp);
}
