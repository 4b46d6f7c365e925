#include "SdfMergedChanges.h"

#include "SdfIntCode.h"
#include "SdfReadWindow.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Pieces of the file closer than this are read in one run, up to a run of
// this many bytes; a piece this large is read on its own, straight into
// place.
constexpr qint64 MergedGap = 4096;
constexpr qint64 MergedRunBytes = qint64(4) << 20;
constexpr qint64 MergedAlone = qint64(256) << 10;
// What a scan for the value in force reads at a time.
constexpr qint64 MergedScanPiece = qint64(1) << 20;
// The widest window of time, and below how many changes a window is sorted
// by comparison rather than by digits (of up to this many bits a pass).
constexpr quint64 MergedMaxSpan = quint64(1) << 44;
constexpr size_t MergedFewChanges = 4096;
constexpr int MergedDigitBits = 16;
// The changes a window takes, about, when the budget allows more: so that
// the window's changes, their sorted copy and their lines stay in the
// processor's caches.
constexpr double MergedWindowChanges = 262144;
// A last block of at most this many bytes is read whole when its signal is
// positioned, and its changes taken at once (while the budget's share for
// them lasts).
constexpr qint64 MergedQuietBlock = 512;

// The longest entry of a cell: the time code and the cell.
inline qint64 EntryBytes(quint32 cell)
{
    return SdfIntCode::MaxLength + qint64(cell);
}

}  // namespace

// The columns with a change to come, by the time of that change (a key):
// the smallest taken first. Keys taken only grow, so the columns lie in
// buckets by the highest bit in which their key differs from the key taken
// last (a radix heap): a column moves down a bucket or a few before it is
// taken, whatever the number of columns. A column whose key lies below the
// last one taken (given back from a window that is taken anew, narrower, or
// put back after it) waits in a small heap of its own beside them.
struct SdfMergedChanges::Queue
{
    // A column by its key: 12 bytes, as every signal may wait here.
#pragma pack(push, 4)
    struct Item
    {
        Item(quint64 key, quint32 column) : first(key), second(column) {}
        bool operator>(const Item& other) const
        {
            return first > other.first || (first == other.first && second > other.second);
        }
        quint64 first;
        quint32 second;
    };
#pragma pack(pop)
    static constexpr int Buckets = 65;

    std::vector<Item> buckets[Buckets];
    quint64 bucketMin[Buckets];
    quint64 occupied = 0;  // bit b - 1: bucket b holds columns (bucket 0 apart)
    quint64 last = 0;      // the key taken last
    size_t count = 0;
    std::vector<Item> early;  // a binary heap, the smallest first

    Queue() { Clear(); }
    void Clear()
    {
        for (int b = 0; b < Buckets; ++b) {
            std::vector<Item>().swap(buckets[b]);
            bucketMin[b] = std::numeric_limits<quint64>::max();
        }
        std::vector<Item>().swap(early);
        occupied = 0;
        last = 0;
        count = 0;
    }
    bool Empty() const { return count == 0 && early.empty(); }
    static int BucketOf(quint64 key, quint64 last)
    {
        return key == last ? 0 : 64 - qCountLeadingZeroBits(key ^ last);
    }
    void Place(const Item& item)
    {
        const int b = BucketOf(item.first, last);
        buckets[b].push_back(item);
        bucketMin[b] = std::min(bucketMin[b], item.first);
        if (b > 0)
            occupied |= quint64(1) << (b - 1);
    }
    void Push(quint64 key, quint32 column)
    {
        // A key below the last one taken (after a window that was taken
        // anew, narrower) waits beside the buckets.
        if (key < last) {
            Return(key, column);
            return;
        }
        Place({key, column});
        ++count;
    }
    // A column taken in this window and given back unchanged.
    void Return(quint64 key, quint32 column)
    {
        early.emplace_back(key, column);
        std::push_heap(early.begin(), early.end(), std::greater<>());
    }
    quint64 RadixMin() const
    {
        if (!buckets[0].empty())
            return last;
        return occupied ? bucketMin[qCountTrailingZeroBits(occupied) + 1] : std::numeric_limits<quint64>::max();
    }
    // The smallest key; not empty.
    quint64 Min() const
    {
        const quint64 radix = count ? RadixMin() : std::numeric_limits<quint64>::max();
        return early.empty() ? radix : std::min(radix, early.front().first);
    }
    // Takes the column of the smallest key; not empty.
    quint32 Take()
    {
        const quint64 radix = count ? RadixMin() : std::numeric_limits<quint64>::max();
        if (!early.empty() && early.front().first <= radix) {
            std::pop_heap(early.begin(), early.end(), std::greater<>());
            const quint32 column = early.back().second;
            early.pop_back();
            return column;
        }
        if (buckets[0].empty()) {
            // The lowest bucket's smallest key becomes the last: its columns
            // spread over the buckets below it.
            const int b = qCountTrailingZeroBits(occupied) + 1;
            std::vector<Item> moving;
            moving.swap(buckets[b]);
            occupied &= ~(quint64(1) << (b - 1));
            last = bucketMin[b];
            bucketMin[b] = std::numeric_limits<quint64>::max();
            for (const Item& item : moving)
                Place(item);
        }
        const quint32 column = buckets[0].back().second;
        buckets[0].pop_back();
        if (buckets[0].empty())
            bucketMin[0] = std::numeric_limits<quint64>::max();
        --count;
        return column;
    }
};

namespace {

// Sorts indexes by a key not above most, keeping the order of equal keys:
// by their digits, 16 bits at a time, when there are many.
template <class Key>
void MergedSortBy(std::vector<quint32>& items, std::vector<quint32>& temp, quint64 most, Key key)
{
    if (items.size() < 4096) {
        std::stable_sort(items.begin(), items.end(), [&key](quint32 a, quint32 b) { return key(a) < key(b); });
        return;
    }
    temp.resize(items.size());
    std::vector<size_t> counts(65537);
    for (int shift = 0; shift < 64 && (most >> shift) != 0; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (quint32 item : items)
            ++counts[size_t((key(item) >> shift) & 0xFFFF) + 1];
        for (size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (quint32 item : items)
            temp[counts[size_t((key(item) >> shift) & 0xFFFF)]++] = item;
        items.swap(temp);
    }
}

}  // namespace

// Every signal has one, for the whole export: packed to 44 bytes (a
// million signals of 56 bytes each took more than the walk's budget).
#pragma pack(push, 4)
struct SdfMergedChanges::Column
{
    static constexpr quint32 MaxCell = (quint32(1) << 30) - 1;

    const SdfBlockEntry* blocks = nullptr;
    quint64 next = 0;       // the time of the next entry, or a time it cannot lie before
    quint64 lastTaken = 0;  // of the last entry taken (Taken)
    quint32 blockCount = 0;
    quint32 block = 0;
    quint32 at = 0;    // where the next entry begins in the block
    quint32 left = 0;  // entries of the block from there on
    quint32 cell : 30;
    quint32 flags : 2;

    Column() : cell(0), flags(0) {}
    enum : quint8 { Taken = 1, Done = 2 };
    bool IsDone() const { return flags & Done; }
};
#pragma pack(pop)

// A column's bytes for the window: where they lie in the file and in the
// arena.
struct SdfMergedChanges::Request
{
    qint64 offset = 0;
    qint64 length = 0;
    qint64 arenaAt = 0;
    qint64 got = 0;  // bytes read (fewer at the end of the file)
};

// A column as it was before the window took its entries.
struct SdfMergedChanges::Undo
{
    quint32 index;
    quint32 block;
    quint32 at;
    quint32 left;
    quint64 next;
    quint64 lastTaken;
    quint8 flags;
};

SdfMergedChanges::SdfMergedChanges(const SdfReadWindow* window, std::vector<Source> sources, quint64 samples)
    : window(window), samples(samples), queue(new Queue)
{
    static_assert(sizeof(Column) == 44 && sizeof(Queue::Item) == 12, "a column's place stays small");
    columns.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        Column& column = columns[i];
        // A cell wider than a column holds (a GiB, where a value of the
        // widest signal takes 2 MiB) could not be read into any budget: its
        // signal goes without values.
        const quint32 cell = quint32(std::max(0, sources[i].cellBytes));
        const bool fits = cell <= Column::MaxCell;
        column.blocks = fits ? sources[i].blocks : nullptr;
        column.blockCount = fits && sources[i].blocks && sources[i].blockCount > 0 ? quint32(sources[i].blockCount) : 0;
        column.cell = fits ? cell : 0;
    }
}

SdfMergedChanges::~SdfMergedChanges() = default;

int SdfMergedChanges::Count() const
{
    return int(columns.size());
}

void SdfMergedChanges::SetBudget(qint64 bytes)
{
    budget = bytes;
}

void SdfMergedChanges::Start(quint64 firstSample, quint64 lastSample)
{
    first = firstSample;
    last = lastSample;
    failed = false;
    started = true;
    nextStart = 0;
    queue->Clear();
    pending.clear();
    pendingAt = 0;
    span = 1;
    // The widest value must fit many times over; a few MiB at least.
    quint32 widest = 0;
    for (const Column& column : columns)
        widest = std::max(widest, column.cell);
    // Of the budget: 1/4 for the bytes of a window, 3/16 for its changes
    // (and their sorted copy), 3/16 for what a window keeps of each column
    // it reads, 1/4 for the quiet changes and 1/8 for their values.
    const qint64 total = std::max(budget, qint64(256) << 10);
    arenaBytes = std::max(total / 4, 64 * EntryBytes(widest));
    maxChanges = size_t(std::max<qint64>(256, total * 3 / 16 / qint64(2 * sizeof(Change))));
    maxTouched = size_t(std::max<qint64>(256, total * 3 / 16 / qint64(sizeof(Request) + sizeof(Undo) + 12)));
    quietCapacity = size_t(std::max<qint64>(256, total / 4 / qint64(sizeof(Change))));
    quietValueCapacity = std::max<qint64>(qint64(64) << 10, total / 8);
    quiet.clear();
    quietAt = 0;
    quietValues.clear();
    // Not touched until used: only the bytes read take memory.
    arena.reset(new uchar[size_t(arenaBytes)]);
    changes.reserve(maxChanges);
    arenaUsed = 0;
    for (Column& column : columns) {
        column.block = 0;
        column.at = 0;
        column.left = 0;
        column.next = 0;
        column.lastTaken = 0;
        column.flags = column.blockCount == 0 ? Column::Done : 0;
    }
}

// On to the next block while the current one has no entries left: the
// column is done after its last block, and at a block without entries.
void SdfMergedChanges::Normalise(Column& column) const
{
    while (!column.IsDone() && column.left == 0) {
        if (column.block + 1 >= column.blockCount) {
            column.flags |= Column::Done;
            return;
        }
        ++column.block;
        column.at = 0;
        column.left = column.blocks[column.block].entryCount;
        if (column.left == 0)
            column.flags |= Column::Done;
    }
}

// Where the entries of the column's current block end in time: the next
// block's start, or the end of the file.
quint64 SdfMergedChanges::BlockEnd(const Column& column) const
{
    if (column.block + 1 < column.blockCount)
        return column.blocks[column.block + 1].firstTimestamp;
    return std::max(samples, column.blocks[column.block].firstTimestamp + 1);
}

// The bytes of the column's current block from its position that hold its
// entries up to until, about: its entries taken as spread evenly over the
// block's time, a quarter more, and two whole entries.
qint64 SdfMergedChanges::Estimate(const Column& column, quint64 until) const
{
    if (column.IsDone() || column.left == 0)
        return 0;
    const SdfBlockEntry& block = column.blocks[column.block];
    const qint64 rest = std::max<qint64>(0, qint64(block.length) - qint64(column.at));
    const quint64 from = std::max(column.next, block.firstTimestamp);
    const quint64 end = BlockEnd(column);
    if (until >= end || end <= from)
        return rest;
    const double share = (double(until - from) + 1.0) / double(end - from);
    const double bytes = double(rest) * std::min(1.0, share) * 1.25 + double(2 * EntryBytes(column.cell));
    return std::min(rest, qint64(bytes));
}

// The bytes of the columns to read, at their positions, as Estimate gives
// them up to until: requests by place in indexes. Their sum.
qint64 SdfMergedChanges::Plan(const std::vector<quint32>& indexes, quint64 until, bool normalise)
{
    requests.assign(indexes.size(), Request());
    qint64 total = 0;
    for (size_t k = 0; k < indexes.size(); ++k) {
        Column& column = columns[indexes[k]];
        if (normalise)
            Normalise(column);
        if (column.IsDone())
            continue;
        Request& request = requests[k];
        request.offset = qint64(column.blocks[column.block].offset) + qint64(column.at);
        request.length = Estimate(column, until);
        total += request.length;
    }
    return total;
}

// Reads the planned bytes into the arena, close pieces in one run. False
// when they do not fit the arena or a read failed (failed is then set).
bool SdfMergedChanges::ReadPlanned()
{
    qint64 total = 0;
    order.clear();
    for (size_t k = 0; k < requests.size(); ++k) {
        if (requests[k].length > 0) {
            order.push_back(quint32(k));
            total += requests[k].length;
        }
    }
    if (arenaUsed + total > arenaBytes)
        return false;
    const auto byOffset = [this](quint32 a, quint32 b) { return requests[a].offset < requests[b].offset; };
    if (!std::is_sorted(order.begin(), order.end(), byOffset))
        MergedSortBy(order, sortTemp, quint64(window->FileSize()),
                     [this](quint32 k) { return quint64(requests[k].offset); });
    for (size_t i = 0; i < order.size();) {
        Request& head = requests[order[i]];
        if (head.length >= MergedAlone) {
            // Straight into its place.
            head.arenaAt = arenaUsed;
            head.got = window->ReadAt(head.offset, head.length, arena.get() + arenaUsed);
            if (head.got < 0) {
                failed = true;
                return false;
            }
            arenaUsed += head.length;
            ++i;
            continue;
        }
        const qint64 from = head.offset;
        qint64 to = from + head.length;
        size_t end = i + 1;
        while (end < order.size()) {
            const Request& next = requests[order[end]];
            const qint64 stop = std::max(to, next.offset + next.length);
            if (next.length >= MergedAlone || next.offset > to + MergedGap || stop - from > MergedRunBytes)
                break;
            to = stop;
            ++end;
        }
        run.resize(size_t(to - from));
        const qint64 got = window->ReadAt(from, to - from, run.data());
        if (got < 0) {
            failed = true;
            return false;
        }
        for (size_t r = i; r < end; ++r) {
            Request& request = requests[order[r]];
            const qint64 within = request.offset - from;
            request.got = std::max<qint64>(0, std::min(request.length, got - within));
            request.arenaAt = arenaUsed;
            if (request.got > 0)
                std::memcpy(arena.get() + arenaUsed, run.data() + within, size_t(request.got));
            arenaUsed += request.length;
        }
        i = end;
    }
    return true;
}

// More bytes of the column's current block from its position, into the
// arena: request k then holds them.
bool SdfMergedChanges::TopUp(quint32 k, qint64 wanted)
{
    const Column& column = columns[touched[k]];
    const SdfBlockEntry& block = column.blocks[column.block];
    const qint64 rest = qint64(block.length) - qint64(column.at);
    // As much as wanted and fits, but the next entry whole at least.
    const qint64 least = std::min(rest, 2 * EntryBytes(column.cell));
    const qint64 length = std::min({rest, std::max(wanted, least + 4096), arenaBytes - arenaUsed});
    if (length <= 0 || length < least)
        return false;
    Request& request = requests[k];
    request.offset = qint64(block.offset) + qint64(column.at);
    request.length = length;
    request.arenaAt = arenaUsed;
    request.got = window->ReadAt(request.offset, length, arena.get() + arenaUsed);
    if (request.got < 0) {
        failed = true;
        return false;
    }
    arenaUsed += length;
    return true;
}

// The entries of touched[k] up to until, from the bytes of its request on,
// as changes. False when the changes or the arena are full, or a read
// failed (failed); the column is then to be put back as it was.
bool SdfMergedChanges::TakeColumn(quint32 k, quint64 until)
{
    const quint32 index = touched[k];
    Column& column = columns[index];
    const qint64 entryMax = EntryBytes(column.cell);
    const uchar* p = nullptr;
    qint64 avail = 0;
    bool fresh = true;     // the request's bytes start at the column's position
    bool readMore = false;  // the bytes at p were read for this entry already
    for (;;) {
        if (column.IsDone())
            return true;
        if (column.left == 0) {
            if (column.block + 1 >= column.blockCount) {
                column.flags |= Column::Done;
                return true;
            }
            // Another block: read only when its entries may belong here.
            if (column.blocks[column.block + 1].firstTimestamp > until) {
                column.next = column.blocks[column.block + 1].firstTimestamp;
                return true;
            }
            Normalise(column);
            fresh = false;
            avail = 0;
            continue;
        }
        if (fresh) {
            const Request& request = requests[k];
            p = arena.get() + request.arenaAt;
            avail = request.got;
            fresh = false;
        }
        const SdfBlockEntry& block = column.blocks[column.block];
        const qint64 rest = qint64(block.length) - qint64(column.at);
        const qint64 need = avail >= 1 ? SdfIntCode::Length(*p) + qint64(column.cell) : 1;
        if (avail < need) {
            if (readMore || rest < need || rest <= avail) {
                // The entries run past the block's bytes, or the file's.
                column.flags |= Column::Done;
                return true;
            }
            if (!TopUp(k, std::max(Estimate(column, until), 2 * entryMax)))
                return false;
            const Request& request = requests[k];
            p = arena.get() + request.arenaAt;
            avail = request.got;
            readMore = true;
            continue;
        }
        readMore = false;
        if (avail > entryMax) {
            // Whole entries at hand: taken without a bound to check, the
            // column's place kept in registers meanwhile.
            const quint64 blockFirst = block.firstTimestamp;
            const qint64 cell = qint64(column.cell);
            quint32 at = column.at;
            quint32 left = column.left;
            quint64 lastTaken = column.lastTaken;
            bool taken = column.flags & Column::Taken;
            bool beyond = false;
            bool full = false;
            // Into the room reserved for the window's changes.
            const size_t had = changes.size();
            changes.resize(std::max(had, maxChanges));
            Change* out = changes.data() + had;
            Change* const outEnd = changes.data() + maxChanges;
            const uchar* const base = arena.get();
            while (left > 0 && avail > entryMax) {
                quint64 delta = 0;
                const int n = SdfIntCode::DecodeWhole(p, delta);
                const quint64 time = blockFirst + delta;
                if (time > until) {
                    column.next = time;
                    beyond = true;
                    break;
                }
                if (!(taken && time <= lastTaken)) {
                    if (out == outEnd) {
                        full = true;
                        break;
                    }
                    *out++ = {time, index, quint32(p + n - base)};
                    lastTaken = time;
                    taken = true;
                }
                const qint64 size = n + cell;
                p += size;
                avail -= size;
                at += quint32(size);
                --left;
            }
            changes.resize(size_t(out - changes.data()));
            if (full)
                return false;
            column.at = at;
            column.left = left;
            column.lastTaken = lastTaken;
            if (taken)
                column.flags |= Column::Taken;
            if (beyond)
                return true;
            continue;
        }
        quint64 delta = 0;
        const int n = SdfIntCode::Decode(p, avail, delta);
        if (n <= 0) {
            column.flags |= Column::Done;
            return true;
        }
        const quint64 time = block.firstTimestamp + delta;
        if (time > until) {
            column.next = time;
            return true;
        }
        const uchar* value = p + n;
        const qint64 size = n + qint64(column.cell);
        p += size;
        avail -= size;
        column.at += quint32(size);
        --column.left;
        if ((column.flags & Column::Taken) && time <= column.lastTaken)
            continue;
        if (changes.size() >= maxChanges)
            return false;
        changes.push_back({time, index, quint32(value - arena.get())});
        column.lastTaken = time;
        column.flags |= Column::Taken;
    }
}

// The value in force at first of touched[k], from its block in force (its
// request's bytes, then the rest of the block as needed): the change list
// gets its entry (NoValue when none is in force), and the column stands on
// the entry after it.
bool SdfMergedChanges::Position(quint32 k)
{
    const quint32 index = touched[k];
    Column& column = columns[index];
    Change found{0, index, NoValue};
    if (column.IsDone() || column.blocks[column.block].entryCount == 0) {
        // A block without entries gives nothing, as a cursor finds it.
        column.flags |= Column::Done;
        changes.push_back(found);
        return true;
    }
    const SdfBlockEntry& block = column.blocks[column.block];
    const quint32 cell = column.cell;
    // The entry at first, else the last one before it, else the first: its
    // cell where the bytes lie, or kept once they go.
    bool candidate = false;
    quint64 candidateTime = 0;
    const uchar* candidateCell = nullptr;
    const Request& request = requests[k];
    const uchar* p = arena.get() + request.arenaAt;
    qint64 avail = request.got;
    qint64 blockAt = 0;  // where p lies in the block
    bool damaged = false;
    bool readMore = false;  // the bytes at p were read for this entry already
    quint32 entries = block.entryCount;
    bool stopped = false;  // at the first entry after first
    quint64 stopTime = 0;
    while (entries > 0) {
        const qint64 need = avail >= 1 ? SdfIntCode::Length(*p) + qint64(cell) : 1;
        if (avail < need) {
            const qint64 rest = qint64(block.length) - blockAt;
            if (readMore || rest < need || rest <= avail) {
                damaged = true;
                break;
            }
            if (candidateCell) {
                kept.assign(candidateCell, candidateCell + cell);
                candidateCell = nullptr;
            }
            const qint64 length = std::min(rest, std::max(MergedScanPiece, need));
            scratch.resize(size_t(length));
            const qint64 got = window->ReadAt(qint64(block.offset) + blockAt, length, scratch.data());
            if (got < 0) {
                failed = true;
                return false;
            }
            p = scratch.data();
            avail = got;
            readMore = true;
            continue;
        }
        readMore = false;
        quint64 delta = 0;
        const int n = SdfIntCode::Decode(p, avail, delta);
        if (n <= 0) {
            damaged = true;
            break;
        }
        const quint64 time = block.firstTimestamp + delta;
        if (time > first) {
            stopped = true;
            stopTime = time;
            break;
        }
        candidate = true;
        candidateTime = time;
        candidateCell = p + n;
        p += n + cell;
        avail -= n + cell;
        blockAt += n + cell;
        --entries;
        if (time == first) {
            // The next entry's time, when its code was read with it.
            quint64 nextDelta = 0;
            if (entries > 0 && avail >= 1 && SdfIntCode::Decode(p, avail, nextDelta) > 0) {
                stopped = true;
                stopTime = block.firstTimestamp + nextDelta;
            }
            break;
        }
    }
    if (damaged) {
        // A block that does not read gives nothing, as a cursor finds it.
        column.flags |= Column::Done;
        changes.push_back(found);
        return true;
    }
    column.at = quint32(blockAt);
    column.left = entries;
    if (candidate) {
        if (arenaUsed + qint64(cell) > arenaBytes)
            return false;
        if (cell > 0)
            std::memcpy(arena.get() + arenaUsed, candidateCell ? candidateCell : kept.data(), cell);
        found.time = candidateTime;
        found.value = quint32(arenaUsed);
        arenaUsed += cell;
        // Entries at or before first are passed over from here on.
        column.lastTaken = std::max(candidateTime, first);
        column.flags |= Column::Taken;
    }
    if (stopped) {
        column.next = stopTime;
    } else if (entries > 0) {
        column.next = first + 1;
    } else if (column.block + 1 < column.blockCount) {
        column.next = column.blocks[column.block + 1].firstTimestamp;
    } else {
        column.flags |= Column::Done;
    }
    changes.push_back(found);
    if (!column.IsDone() && entries > 0 && column.block + 1 == column.blockCount)
        TakeQuiet(column, index, p, avail);
    return true;
}

// The rest of a column's last block, when its bytes are at hand and there
// is room: into the quiet changes, and the column is done.
void SdfMergedChanges::TakeQuiet(Column& column, quint32 index, const uchar* p, qint64 avail)
{
    const SdfBlockEntry& block = column.blocks[column.block];
    const qint64 cell = qint64(column.cell);
    const size_t quietBefore = quiet.size();
    const size_t valuesBefore = quietValues.size();
    quint64 lastTaken = column.lastTaken;
    bool taken = column.flags & Column::Taken;
    for (quint32 left = column.left; left > 0; --left) {
        quint64 delta = 0;
        const int n = avail >= 1 ? SdfIntCode::Decode(p, avail, delta) : 0;
        if (n <= 0 || avail - n < cell || quiet.size() >= quietCapacity ||
            qint64(quietValues.size()) + cell > quietValueCapacity) {
            // Not all at hand, damaged, or no room: the windows read it.
            quiet.resize(quietBefore);
            quietValues.resize(valuesBefore);
            return;
        }
        const quint64 time = block.firstTimestamp + delta;
        if (time > last)
            break;
        if (!taken || time > lastTaken) {
            quiet.push_back({time, index, quint32(quietValues.size()) | QuietValue});
            quietValues.insert(quietValues.end(), p + n, p + n + cell);
            lastTaken = time;
            taken = true;
        }
        p += n + cell;
        avail -= n + cell;
    }
    column.flags |= Column::Done;
}

bool SdfMergedChanges::NextStart(const Change*& begin, const Change*& end)
{
    if (!started || failed)
        return false;
    changes.clear();
    arenaUsed = 0;
    const quint32 count = quint32(columns.size());
    if (nextStart >= count) {
        if (nextStart == count) {
            for (quint32 i = 0; i < count; ++i)
                PushColumn(i);
            ++nextStart;  // the queue is filled once
            // The quiet changes came column by column: in time order now.
            quint64 earliest = std::numeric_limits<quint64>::max();
            for (const Change& change : quiet)
                earliest = std::min(earliest, change.time);
            SortChanges(quiet, earliest);
            std::vector<Change>().swap(sorted);
        }
        return false;
    }
    // A run of columns whose values and first bytes fit.
    touched.clear();
    qint64 bytes = 0;
    for (quint32 i = nextStart; i < count && touched.size() < maxTouched; ++i) {
        Column& column = columns[i];
        qint64 want = 0;
        if (!column.IsDone()) {
            // The block in force at first: the one starting there, else the
            // one before, else the first.
            const SdfBlockEntry* blocks = column.blocks;
            const SdfBlockEntry* at = std::lower_bound(
                blocks, blocks + column.blockCount, first,
                [](const SdfBlockEntry& block, quint64 t) { return block.firstTimestamp < t; });
            quint32 found = quint32(at - blocks);
            if (!(found < column.blockCount && blocks[found].firstTimestamp == first) && found > 0)
                --found;
            column.block = found;
            column.at = 0;
            column.left = blocks[found].entryCount;
            // From the block's start up to the entry after first; a small
            // last block whole, for its changes to be taken at once.
            column.next = blocks[found].firstTimestamp;
            want = Estimate(column, first) + qint64(column.cell);
            if (found + 1 == column.blockCount && blocks[found].length <= MergedQuietBlock)
                want = std::max<qint64>(want, blocks[found].length);
        }
        if (!touched.empty() && bytes + want > arenaBytes / 2)
            break;
        bytes += want;
        touched.push_back(i);
    }
    nextStart = touched.empty() ? nextStart : touched.back() + 1;
    // A block in force without entries gives no value (Position): it is
    // not stepped over.
    Plan(touched, first, false);
    if (!ReadPlanned()) {
        if (failed)
            return false;
        // The run was cut to fit: not reached. Each reads its own then.
        arenaUsed = 0;
        requests.assign(touched.size(), Request());
    }
    for (quint32 k = 0; k < touched.size(); ++k) {
        if (!Position(k))
            return false;
    }
    begin = changes.data();
    end = changes.data() + changes.size();
    return true;
}

void SdfMergedChanges::PushColumn(quint32 index)
{
    const Column& column = columns[index];
    if (!column.IsDone() && column.next <= last)
        queue->Push(column.next, index);
}

void SdfMergedChanges::ReturnColumn(quint32 index)
{
    const Column& column = columns[index];
    if (!column.IsDone() && column.next <= last)
        queue->Return(column.next, index);
}

// The window's changes, taken column by column (each in time order), in
// time order: a stable sort, by comparison when they are few, else by the
// digits of their time in the window.
void SdfMergedChanges::SortWindow(quint64 t0)
{
    SortChanges(changes, t0);
}

void SdfMergedChanges::SortChanges(std::vector<Change>& list, quint64 t0)
{
    if (list.size() < 2)
        return;
    quint64 widest = 0;
    for (const Change& change : list)
        widest = std::max(widest, change.time - t0);
    if (widest == 0)
        return;
    if (list.size() < MergedFewChanges) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Change& a, const Change& b) { return a.time < b.time; });
        return;
    }
    sorted.resize(list.size());
    // As few passes as digits of up to 16 bits allow: a window of up to
    // 65536 times in one.
    const int bits = 64 - qCountLeadingZeroBits(widest);
    const int passes = (bits + MergedDigitBits - 1) / MergedDigitBits;
    const int digitBits = (bits + passes - 1) / passes;
    const quint64 mask = (quint64(1) << digitBits) - 1;
    std::vector<size_t> counts(size_t(mask) + 2);
    for (int shift = 0; shift < bits; shift += digitBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Change& change : list)
            ++counts[size_t(((change.time - t0) >> shift) & mask) + 1];
        for (size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (const Change& change : list)
            sorted[counts[size_t(((change.time - t0) >> shift) & mask)]++] = change;
        list.swap(sorted);
    }
}

// The quiet changes before until, and at until those of columns up to
// lastColumn, merged into the window's changes.
void SdfMergedChanges::MergeQuiet(quint64 until, quint32 lastColumn)
{
    size_t end = quietAt;
    while (end < quiet.size() &&
           (quiet[end].time < until || (quiet[end].time == until && quiet[end].column <= lastColumn)))
        ++end;
    if (end == quietAt)
        return;
    if (changes.empty()) {
        changes.assign(quiet.begin() + qptrdiff(quietAt), quiet.begin() + qptrdiff(end));
    } else {
        sorted.clear();
        sorted.reserve(changes.size() + (end - quietAt));
        std::merge(changes.begin(), changes.end(), quiet.begin() + qptrdiff(quietAt), quiet.begin() + qptrdiff(end),
                   std::back_inserter(sorted), [](const Change& a, const Change& b) {
                       return a.time < b.time || (a.time == b.time && a.column < b.column);
                   });
        changes.swap(sorted);
    }
    quietAt = end;
}

void SdfMergedChanges::BeginPieces(quint64 t0)
{
    pendingTime = t0;
    pending.clear();
    pendingAt = 0;
    while (!queue->Empty() && queue->Min() <= t0)
        pending.push_back(queue->Take());
    MergedSortBy(pending, order, quint64(columns.size()), [](quint32 index) { return quint64(index); });
}

bool SdfMergedChanges::Next(const Change*& begin, const Change*& end)
{
    if (!started)
        return false;
    // The values in force go first (here without being handed out).
    const Change* b;
    const Change* e;
    while (NextStart(b, e)) {
    }
    for (;;) {
        if (failed)
            return false;
        changes.clear();
        arenaUsed = 0;
        if (pendingAt < pending.size()) {
            // A single time in pieces: as many of its columns, in order, as fit.
            touched.clear();
            qint64 bytes = 0;
            while (pendingAt + touched.size() < pending.size() && touched.size() < maxTouched) {
                Column& column = columns[pending[pendingAt + touched.size()]];
                Normalise(column);
                const qint64 want = Estimate(column, pendingTime) + qint64(column.cell);
                if (!touched.empty() && bytes + want > arenaBytes / 2)
                    break;
                bytes += want;
                touched.push_back(pending[pendingAt + touched.size()]);
            }
            Plan(touched, pendingTime, true);
            if (!ReadPlanned()) {
                if (failed)
                    return false;
                arenaUsed = 0;
                requests.assign(touched.size(), Request());
            }
            size_t done = 0;
            for (quint32 k = 0; k < touched.size(); ++k) {
                const Column kept = columns[touched[k]];
                const size_t before = changes.size();
                const qint64 arenaBefore = arenaUsed;
                if (!TakeColumn(k, pendingTime)) {
                    if (failed)
                        return false;
                    columns[touched[k]] = kept;
                    changes.resize(before);
                    arenaUsed = arenaBefore;
                    break;
                }
                PushColumn(touched[k]);
                ++done;
            }
            if (done == 0) {
                // Not even one value fits: the arena holds many, so the file
                // does not read as it says.
                failed = true;
                return false;
            }
            MergeQuiet(pendingTime, pending[pendingAt + done - 1]);
            pendingAt += done;
            if (pendingAt >= pending.size()) {
                pending.clear();
                pendingAt = 0;
            }
            if (changes.empty())
                continue;
            begin = changes.data();
            end = changes.data() + changes.size();
            return true;
        }
        const quint64 quietNext = quietAt < quiet.size() ? quiet[quietAt].time : std::numeric_limits<quint64>::max();
        if (queue->Empty() || queue->Min() > last) {
            queue->Clear();
            if (quietAt >= quiet.size())
                return false;
            // Only quiet changes are left: as many as a window holds.
            const size_t stop = std::min(quiet.size(), quietAt + maxChanges);
            changes.assign(quiet.begin() + qptrdiff(quietAt), quiet.begin() + qptrdiff(stop));
            quietAt = stop;
            begin = changes.data();
            end = changes.data() + changes.size();
            return true;
        }
        const quint64 t0 = std::min(queue->Min(), quietNext);
        quint64 until = span - 1 > last - t0 ? last : t0 + span - 1;
        touched.clear();
        while (!queue->Empty() && queue->Min() <= until && touched.size() < maxTouched)
            touched.push_back(queue->Take());
        bool tooMany = !queue->Empty() && queue->Min() <= until;
        if (tooMany && columns[touched.back()].next > t0) {
            // The window ends before the last time taken: the columns taken
            // before it are all of the times before it.
            const quint64 cut = columns[touched.back()].next;
            while (!touched.empty() && columns[touched.back()].next == cut) {
                ReturnColumn(touched.back());
                touched.pop_back();
            }
            until = cut - 1;
            span = until - t0 + 1;
            tooMany = false;
        }
        MergedSortBy(touched, order, quint64(columns.size()), [](quint32 index) { return quint64(index); });
        const qint64 bytes = tooMany ? 0 : Plan(touched, until, true);
        bool narrower = tooMany || bytes > arenaBytes * 3 / 4;
        if (!narrower && !ReadPlanned()) {
            if (failed)
                return false;
            narrower = true;
        }
        if (!narrower) {
            undo.clear();
            for (quint32 k = 0; k < touched.size() && !narrower; ++k) {
                const Column& column = columns[touched[k]];
                undo.push_back(
                    {touched[k], column.block, column.at, column.left, column.next, column.lastTaken, quint8(column.flags)});
                if (!TakeColumn(k, until)) {
                    if (failed)
                        return false;
                    narrower = true;
                }
            }
            if (narrower) {
                // Put back as they were.
                for (const Undo& u : undo) {
                    Column& column = columns[u.index];
                    column.block = u.block;
                    column.at = u.at;
                    column.left = u.left;
                    column.next = u.next;
                    column.lastTaken = u.lastTaken;
                    column.flags = u.flags;
                }
            }
        }
        for (quint32 index : touched) {
            if (narrower)
                ReturnColumn(index);
            else
                PushColumn(index);
        }
        if (narrower) {
            // A narrower window; one time with more changes than a window
            // holds goes in pieces.
            if (span > 1)
                span = std::max<quint64>(1, span / 2);
            else
                BeginPieces(t0);
            continue;
        }
        SortWindow(t0);
        MergeQuiet(until, std::numeric_limits<quint32>::max());
        // The next window as wide as takes about the changes a window
        // should hold (MergedWindowChanges, half the budget's room at most)
        // and half its bytes, from what this one took: at most four times as
        // wide, at least half. (The columns a window touches
        // stop growing once all of them change in it.)
        const double wanted = std::min(double(maxChanges) / 2, double(MergedWindowChanges));
        const double fill = std::max({double(changes.size()) / wanted, double(arenaUsed) / (double(arenaBytes) / 2), 1.0 / 4});
        if (until < last)
            span = std::clamp<quint64>(quint64(double(span) * std::clamp(1.0 / fill, 0.5, 4.0)), 1, MergedMaxSpan);
        if (changes.empty())
            continue;
        begin = changes.data();
        end = changes.data() + changes.size();
        return true;
    }
}
