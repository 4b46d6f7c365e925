#include "SdfBlockIndex.h"

#include <algorithm>

namespace {

inline size_t BlockIndexSlot(quint64 key, size_t mask)
{
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 29) & mask;
}

}  // namespace

void SdfBlockIndex::Clear()
{
    std::vector<SdfBlockEntry>().swap(entries);
    std::vector<Range>().swap(ranges);
    std::vector<quint32>().swap(firsts);
    std::vector<Slot>().swap(slots);
    std::vector<qint32>().swap(raw);
    std::fill(std::begin(largestId), std::end(largestId), -1);
    hashed = false;
    joined = false;
    sealed = false;
    levels.clear();
    positions.clear();
    currentKey = 0;
    currentList = nullptr;
}

int SdfBlockIndex::RangeOf(quint64 key) const
{
    // Raw lists of signals numbered closely are found by number.
    if ((key >> 32) == 0 && !raw.empty())
        return key < raw.size() ? raw[size_t(key)] : -1;
    if (slots.empty())
        return -1;
    const size_t mask = slots.size() - 1;
    for (size_t slot = BlockIndexSlot(key, mask);; slot = (slot + 1) & mask) {
        if (slots[slot].range < 0)
            return -1;
        if (slots[slot].key == key)
            return slots[slot].range;
    }
}

// Makes the range findable by its key (the first range of a key only);
// the table has room.
void SdfBlockIndex::Place(int range)
{
    const quint64 key = ranges[size_t(range)].key;
    const size_t mask = slots.size() - 1;
    size_t slot = BlockIndexSlot(key, mask);
    while (slots[slot].range >= 0)
        slot = (slot + 1) & mask;
    slots[slot] = {key, qint32(range)};
}

// The table for the ranges not found by number: at least twice as many
// slots as ranges, each key's first range in it.
void SdfBlockIndex::Hash(size_t count)
{
    size_t size = 64;
    while (size < 2 * count)
        size *= 2;
    slots.assign(size, Slot{0, -1});
    for (size_t r = 0; r < ranges.size(); ++r) {
        const quint64 key = ranges[r].key;
        if (((key >> 32) != 0 || raw.empty()) && RangeOf(key) < 0)
            Place(int(r));
    }
}

void SdfBlockIndex::Reserve(size_t lists)
{
    if (lists > ranges.capacity()) {
        ranges.reserve(lists);
        firsts.reserve(lists);
        entries.reserve(lists);
    }
}

void SdfBlockIndex::AddList(quint32 signalId, int level, const SdfBlockEntry* blocks, int count)
{
    const quint64 key = Key(signalId, level);
    if (sealed && firsts.size() != ranges.size()) {
        // Sealing let go of where each list starts (the lists point there):
        // taken back before the entries may move.
        firsts.resize(ranges.size());
        for (size_t r = 0; r < ranges.size(); ++r)
            firsts[r] = quint32(ranges[r].list.data - entries.data());
    }
    if (sealed || !raw.empty()) {
        // Added to after sealing: every key in the table again.
        std::vector<qint32>().swap(raw);
        Hash(ranges.size() * 2 + 64);
        hashed = true;
    }
    // Producers write the lists of each level by rising signal: a list
    // beyond the largest signal of its level so far is new, the others are
    // looked up (in a table made once the first is met).
    bool known = false;
    const bool rising = level >= 0 && level < MaxLevels && qint64(signalId) > largestId[level];
    if (!rising) {
        if (!hashed) {
            Hash(ranges.size() * 2 + 64);
            hashed = true;
        }
        known = RangeOf(key) >= 0;
    }
    if (level >= 0 && level < MaxLevels)
        largestId[level] = std::max(largestId[level], qint64(signalId));
    ranges.push_back({key, SdfBlockList()});
    ranges.back().list.count = count;
    firsts.push_back(quint32(entries.size()));
    entries.insert(entries.end(), blocks, blocks + count);
    if (known) {
        joined = true;
    } else if (hashed) {
        if (ranges.size() * 2 > slots.size())
            Hash(ranges.size() * 2);
        else
            Place(int(ranges.size() - 1));
    }
    sealed = false;
}

void SdfBlockIndex::Seal()
{
    // Nothing added since the last seal (a read of an appended part that
    // holds none): the lists stand, and where each started is let go.
    if (sealed)
        return;
    if (joined) {
        // The lists of one key (from several index sections) become one, in
        // the place of its first.
        QHash<quint64, QVector<int>> parts;
        QVector<quint64> order;
        for (size_t r = 0; r < ranges.size(); ++r) {
            QVector<int>& list = parts[ranges[r].key];
            if (list.isEmpty())
                order.append(ranges[r].key);
            list.append(int(r));
        }
        std::vector<SdfBlockEntry> merged;
        merged.reserve(entries.size());
        std::vector<Range> joinedRanges;
        std::vector<quint32> joinedFirsts;
        for (quint64 key : qAsConst(order)) {
            joinedFirsts.push_back(quint32(merged.size()));
            int count = 0;
            for (int r : parts.value(key)) {
                const SdfBlockEntry* from = entries.data() + firsts[size_t(r)];
                merged.insert(merged.end(), from, from + ranges[size_t(r)].list.count);
                count += ranges[size_t(r)].list.count;
            }
            joinedRanges.push_back({key, SdfBlockList()});
            joinedRanges.back().list.count = count;
        }
        entries.swap(merged);
        ranges.swap(joinedRanges);
        firsts.swap(joinedFirsts);
        joined = false;
    }
    // The raw lists by number when the signals are numbered closely (as
    // producers number them 1, 2, 3 ...), the rest in the table.
    size_t rawCount = 0;
    for (const Range& range : ranges)
        rawCount += (range.key >> 32) == 0 ? 1 : 0;
    std::vector<qint32>().swap(raw);
    if (rawCount > 0 && largestId[0] >= 0 && quint64(largestId[0]) <= 2 * rawCount + 1024) {
        raw.assign(size_t(largestId[0]) + 1, -1);
        for (size_t r = 0; r < ranges.size(); ++r) {
            const quint64 key = ranges[r].key;
            if ((key >> 32) == 0 && key < raw.size() && raw[size_t(key)] < 0)
                raw[size_t(key)] = qint32(r);
        }
    }
    Hash(ranges.size() - (raw.empty() ? 0 : rawCount));
    hashed = true;
    levels.clear();
    for (size_t r = 0; r < ranges.size(); ++r) {
        Range& range = ranges[r];
        SdfBlockEntry* begin = entries.data() + firsts[r];
        SdfBlockEntry* end = begin + range.list.count;
        const auto byFirst = [](const SdfBlockEntry& a, const SdfBlockEntry& b) {
            return a.firstTimestamp < b.firstTimestamp;
        };
        if (!std::is_sorted(begin, end, byFirst))
            std::stable_sort(begin, end, byFirst);
        range.list.data = begin;
        // Only levels above 0 are kept: Level gives 0 for the others, and a
        // file of many quiet signals has summary levels for few of them.
        const quint32 id = quint32(range.key & 0xFFFFFFFFu);
        const quint8 level = quint8(range.key >> 32);
        if (level > 0 && level > levels.value(id, 0))
            levels[id] = level;
    }
    std::vector<quint32>().swap(firsts);
    sealed = true;
}

const SdfBlockList* SdfBlockIndex::Find(quint32 signalId, int level) const
{
    if (!sealed)
        return nullptr;
    const int range = RangeOf(Key(signalId, level));
    return range < 0 ? nullptr : &ranges[size_t(range)].list;
}

bool SdfBlockIndex::HasRawBlocks(quint32 signalId) const
{
    return Find(signalId, 0) != nullptr;
}

QHash<quint64, QVector<SdfBlockEntry>> SdfBlockIndex::Lists() const
{
    QHash<quint64, QVector<SdfBlockEntry>> lists;
    lists.reserve(int(ranges.size()));
    for (const Range& range : ranges) {
        QVector<SdfBlockEntry>& list = lists[range.key];
        list.reserve(range.list.size());
        for (const SdfBlockEntry& entry : range.list)
            list.append(entry);
    }
    return lists;
}

const SdfBlockEntry* SdfBlockIndex::FindBlock(const SdfCursor& cursor)
{
    currentKey = Key(cursor.signalId, cursor.foldingLevel);
    currentList = Find(cursor.signalId, cursor.foldingLevel);
    if (!currentList)
        return nullptr;
    const SdfBlockList& list = *currentList;
    // The list is sorted by first timestamp: the first block at or after the
    // cursor is found by halving, which matters for signals of thousands of
    // blocks positioned on every look-up.
    const auto it = std::lower_bound(list.cbegin(), list.cend(), cursor.timestamp,
                                     [](const SdfBlockEntry& block, quint64 t) { return block.firstTimestamp < t; });
    const int at = int(it - list.cbegin());
    int found = -1;
    if (!list.isEmpty()) {
        // The block starting at the cursor, else the one before it, else the
        // first.
        const bool exact = at < list.size() && list.at(at).firstTimestamp == cursor.timestamp;
        found = exact || at == 0 ? at : at - 1;
    }
    positions[currentKey] = found;
    return found < 0 ? nullptr : &list.at(found);
}

const SdfBlockEntry* SdfBlockIndex::CurrentBlock() const
{
    if (!currentList)
        return nullptr;
    const int pos = positions.value(currentKey, -1);
    return pos < 0 || pos >= currentList->size() ? nullptr : &currentList->at(pos);
}

const SdfBlockEntry* SdfBlockIndex::NextBlock()
{
    if (!currentList)
        return nullptr;
    auto it = positions.find(currentKey);
    if (it == positions.end() || it.value() < 0 || it.value() >= currentList->size() - 1)
        return nullptr;
    ++it.value();
    return &currentList->at(it.value());
}

const SdfBlockEntry* SdfBlockIndex::PreviousBlock()
{
    if (!currentList)
        return nullptr;
    auto it = positions.find(currentKey);
    if (it == positions.end() || it.value() <= 0)
        return nullptr;
    --it.value();
    if (it.value() >= currentList->size())
        it.value() = currentList->size() - 1;
    return &currentList->at(it.value());
}

QVector<const SdfBlockEntry*> SdfBlockIndex::BlocksAround(const SdfCursor& cursor)
{
    QVector<const SdfBlockEntry*> result;
    const SdfBlockEntry* found = FindBlock(cursor);
    if (!found)
        return result;
    const int pos = positions.value(currentKey);
    if (pos > 0)
        result.append(&currentList->at(pos - 1));
    result.append(found);
    if (pos + 1 < currentList->size())
        result.append(&currentList->at(pos + 1));
    return result;
}

void SdfBlockIndex::BlocksInRange(DecodeCriteria& criterion) const
{
    criterion.blocks.clear();
    const SdfBlockList* list = Find(criterion.signalId, criterion.foldingLevel);
    if (!list || list->isEmpty())
        return;
    const quint64 first = criterion.firstTimestamp;
    const quint64 last = criterion.lastTimestamp;
    // The first block at or after first, found by halving: a raw level has
    // thousands of blocks, and every paint looks up each visible wave.
    const auto from = std::lower_bound(list->cbegin(), list->cend(), first,
                                       [](const SdfBlockEntry& block, quint64 t) { return block.firstTimestamp < t; });
    const int at = int(from - list->cbegin());
    if (at == list->size()) {
        // The range lies in or behind the last block.
        criterion.blocks.append(&list->last());
        return;
    }
    // A block starting at first starts the range; otherwise the one before
    // it holds first, when there is one.
    if (list->at(at).firstTimestamp != first && at > 0)
        criterion.blocks.append(&list->at(at - 1));
    int i = at;
    if (list->at(at).firstTimestamp == first)
        criterion.blocks.append(&list->at(i++));
    for (; i < list->size() && list->at(i).firstTimestamp <= last; ++i)
        criterion.blocks.append(&list->at(i));
    if (criterion.blocks.isEmpty())
        criterion.blocks.append(&list->at(at));
}
