#include "SdfBlockIndex.h"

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
    int found = -1;
    for (int i = 0; i < list.size(); ++i) {
        const quint64 first = list.at(i).firstTimestamp;
        if (first == cursor.timestamp) {
            found = i;
            break;
        }
        if (first > cursor.timestamp && i > 0) {
            found = i - 1;
            break;
        }
    }
    if (found < 0)
        found = list.isEmpty() ? -1 : (list.at(0).firstTimestamp > cursor.timestamp ? 0 : list.size() - 1);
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
    bool started = false;
    int stop = list->size() - 1;  // where the walk stopped
    for (int i = 0; i < list->size(); ++i) {
        const SdfBlockEntry& block = list->at(i);
        if (!started) {
            if (block.firstTimestamp == first) {
                criterion.blocks.append(&block);
                started = true;
                continue;
            }
            if (block.firstTimestamp > first) {
                if (i > 0)
                    criterion.blocks.append(&list->at(i - 1));
                if (block.firstTimestamp <= last) {
                    criterion.blocks.append(&block);
                    started = true;
                    continue;
                }
                stop = i;
                break;
            }
        } else {
            if (block.firstTimestamp <= last) {
                criterion.blocks.append(&block);
                continue;
            }
            stop = i;
            break;
        }
    }
    if (criterion.blocks.isEmpty())
        criterion.blocks.append(&list->at(stop));
}
