#include "SdfRangeReader.h"

#include "BlockDecoder.h"
#include "SdfIntCode.h"
#include "SdfReadWindow.h"
#include "SignalValue.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes read from a local file at a time: most of a raw block of a few
// signals, and little waste past the end of a range.
constexpr qint64 ReadPiece = 65536;

}  // namespace

SdfRangeReader::SdfRangeReader(const QVector<SdfBlockEntry>& blocks, const SdfReadWindow* window,
                               std::unique_ptr<SignalValue> view, int cellSize, quint64 first, quint64 end)
    : blocks(blocks), window(window), view(std::move(view)), cellSize(cellSize),
      maxEntry(SdfIntCode::MaxLength + 1 + cellSize), first(first), end(end)
{
}

SdfRangeReader::SdfRangeReader(const QVector<const SdfDecodedBlock*>& blocks, std::unique_ptr<SignalValue> view,
                               int cellSize, quint64 first, quint64 end)
    : decoded(blocks), view(std::move(view)), cellSize(cellSize), maxEntry(SdfIntCode::MaxLength + 1 + cellSize),
      first(first), end(end)
{
}

SdfRangeReader::~SdfRangeReader() = default;

void SdfRangeReader::Finish(bool failure)
{
    stage = Stage::Done;
    failed = failed || failure;
}

bool SdfRangeReader::StartBlock(int at)
{
    block = at;
    index = 0;
    if (!window)
        return decoded.at(at)->Values().Count() > 0;
    entriesLeft = blocks.at(at).entryCount;
    readPos = 0;
    p = 0;
    filled = 0;
    // A block without entries is none the encoder writes: the entries end.
    return entriesLeft > 0;
}

bool SdfRangeReader::Fill(qint64 need, qint64* keep)
{
    if (filled - p >= need)
        return true;
    const qint64 length = blocks.at(block).length;
    if (readPos >= length)
        return true;  // all of the block is in
    std::vector<uchar>& bytes = *buffer;
    const qint64 from = keep ? std::min(*keep, p) : p;
    const qint64 kept = filled - from;
    if (from > 0 && kept > 0)
        std::memmove(bytes.data(), bytes.data() + from, size_t(kept));
    p -= from;
    if (keep)
        *keep -= from;
    filled = kept;
    const qint64 piece = std::min(std::max(ReadPiece, 2 * need), length - readPos);
    if (bytes.size() < size_t(filled + piece))
        bytes.resize(size_t(filled + piece));
    if (window->ReadAt(qint64(blocks.at(block).offset) + readPos, piece, bytes.data() + filled) != piece)
        return false;
    filled += piece;
    readPos += piece;
    return true;
}

void SdfRangeReader::ParseWhole(Entry& entry)
{
    const uchar* at = buffer->data() + p;
    quint64 delta = 0;
    const int n = SdfIntCode::DecodeWhole(at, delta);
    entry.timestamp = blocks.at(block).firstTimestamp + delta;
    entry.cell = at + n;
    p += n + cellSize;
    --entriesLeft;
}

bool SdfRangeReader::ParseEntry(Entry& entry)
{
    if (entriesLeft == 0)
        return false;
    if (!Fill(maxEntry)) {
        Finish(true);
        return false;
    }
    if (filled - p >= maxEntry) {
        ParseWhole(entry);
        return true;
    }
    const uchar* at = buffer->data() + p;
    const qint64 available = filled - p;
    quint64 delta = 0;
    const int n = SdfIntCode::Decode(at, available, delta);
    if (n <= 0 || available - n < cellSize) {
        Finish(true);
        return false;
    }
    entry.timestamp = blocks.at(block).firstTimestamp + delta;
    entry.cell = at + n;
    p += n + cellSize;
    --entriesLeft;
    return true;
}

bool SdfRangeReader::DecodedEntry(Entry& entry)
{
    while (block < decoded.size()) {
        const SdfValueArray& values = decoded.at(block)->Values();
        if (index < values.Count()) {
            const SdfEntry at = values.EntryAt(index++);
            entry.timestamp = at.Timestamp();
            entry.cell = at.cell;
            return true;
        }
        if (block + 1 >= decoded.size() || !StartBlock(block + 1))
            return false;
    }
    return false;
}

bool SdfRangeReader::FindStart(Entry& entry)
{
    if (!StartBlock(0)) {
        Finish(true);
        return false;
    }
    if (!window) {
        // The last entry at or before first, else the block's first.
        const SdfValueArray& values = decoded.at(0)->Values();
        int low = 0;
        int high = values.Count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (values.EntryAt(middle).Timestamp() <= first)
                low = middle + 1;
            else
                high = middle;
        }
        index = std::max(low - 1, 0);
        return DecodedEntry(entry);
    }
    Entry current;
    if (!ParseEntry(current))
        return false;
    // Entries are stepped over until the next one lies after first; the one
    // in force keeps its bytes in the buffer, and the one after it is the
    // next to give.
    qint64 cellAt = current.cell - buffer->data();
    const quint64 blockFirst = blocks.at(block).firstTimestamp;
    while (entriesLeft > 0) {
        if (filled - p < maxEntry && !Fill(maxEntry, &cellAt)) {
            Finish(true);
            break;
        }
        Entry following;
        if (filled - p >= maxEntry) {
            // The common case, without a bound to check: most of a raw
            // block lies before a zoomed-in range.
            quint64 delta = 0;
            const int n = SdfIntCode::DecodeWhole(buffer->data() + p, delta);
            if (blockFirst + delta <= first) {
                cellAt = p + n;
                current.timestamp = blockFirst + delta;
                p += n + cellSize;
                --entriesLeft;
                continue;
            }
            ParseWhole(following);
        } else if (!ParseEntry(following)) {
            break;  // damaged: the entries end after the one in force
        } else if (following.timestamp <= first) {
            current = following;
            cellAt = following.cell - buffer->data();
            continue;
        }
        lookahead = true;
        next = following;
        break;
    }
    entry.timestamp = current.timestamp;
    entry.cell = buffer->data() + cellAt;
    return true;
}

int SdfRangeReader::Read(Entry* out, int capacity)
{
    if (stage == Stage::Done || capacity <= 0)
        return 0;
    if (!buffer)
        buffer = &ownBuffer;
    int n = 0;
    if (stage == Stage::Start) {
        if (blocks.isEmpty() && decoded.isEmpty()) {
            Finish(false);
            return 0;
        }
        Entry start;
        if (!FindStart(start)) {
            Finish(true);
            return 0;
        }
        // The entry in force is always given, wherever it lies.
        out[n++] = start;
        if (stage == Stage::Start)
            stage = Stage::Entries;
    }
    if (lookahead && stage == Stage::Entries && n < capacity) {
        lookahead = false;
        if (next.timestamp >= end) {
            Finish(false);
            return n;
        }
        out[n++] = next;
    }
    while (n < capacity && stage == Stage::Entries) {
        Entry entry;
        if (window) {
            // Whole entries in the buffer, without a bound to check.
            while (n < capacity && entriesLeft > 0 && filled - p >= maxEntry) {
                ParseWhole(entry);
                if (entry.timestamp >= end) {
                    Finish(false);
                    return n;
                }
                out[n++] = entry;
            }
            if (n >= capacity)
                break;
            if (entriesLeft == 0) {
                if (block + 1 >= blocks.size()) {
                    Finish(false);
                    break;
                }
                // The next block's bytes take the place of the cells given.
                if (n > 0)
                    break;
                if (!StartBlock(block + 1)) {
                    Finish(true);
                    break;
                }
                continue;
            }
            // So does a refill.
            if (n > 0 && readPos < qint64(blocks.at(block).length))
                break;
            if (!ParseEntry(entry))
                break;
        } else if (!DecodedEntry(entry)) {
            Finish(false);
            break;
        }
        if (entry.timestamp >= end) {
            Finish(false);
            break;
        }
        out[n++] = entry;
    }
    return n;
}
