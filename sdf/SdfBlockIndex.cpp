#include "SdfBlockIndex.h"

#include <algorithm>

void SdfBlockIndex::Clear()
{
    lists.clear();
    levels.clear();
    positions.clear();
    currentKey = 0;
    currentList = nullptr;
}

QVector<SdfBlockEntry>& SdfBlockIndex::ListFor(quint32 signalId, int level)
{
    return lists[Key(signalId, level)];
}

const QVector<SdfBlockEntry>* SdfBlockIndex::Find(quint32 signalId, int level) const
{
    auto it = lists.constFind(Key(signalId, level));
    return it == lists.constEnd() ? nullptr : &it.value();
}

bool SdfBlockIndex::HasRawBlocks(quint32 signalId) const
{
    return lists.contains(Key(signalId, 0));
}

void SdfBlockIndex::ComputeLevels()
{
    levels.clear();
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        const quint32 id = quint32(it.key() & 0xFFFFFFFFu);
        const quint8 level = quint8(it.key() >> 32);
        if (level > levels.value(id, 0))
            levels[id] = level;
        else if (!levels.contains(id))
            levels.insert(id, level);
    }
}

const SdfBlockEntry* SdfBlockIndex::FindBlock(const SdfCursor& cursor)
{
    currentKey = Key(cursor.signalId, cursor.foldingLevel);
    currentList = Find(cursor.signalId, cursor.foldingLevel);
    if (!currentList)
        return nullptr;
    const QVector<SdfBlockEntry>& list = *currentList;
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
    const QVector<SdfBlockEntry>* list = Find(criterion.signalId, criterion.foldingLevel);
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
