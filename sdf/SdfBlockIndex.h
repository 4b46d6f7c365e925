// The block index of a signal database file: per signal and level the
// blocks sorted by first timestamp, with the block position of the decode
// cursor per signal and level.
#pragma once

#include "SdfTypes.h"

#include <QHash>
#include <QVector>

class SdfBlockIndex
{
public:
    static quint64 Key(quint32 signalId, int level) { return quint64(signalId) | (quint64(quint32(level)) << 32); }

    void Clear();
    // Forgets where each signal and level was positioned (FindBlock).
    void ClearPositions() { positions.clear(); }
    // The vector of the key, created empty when missing.
    QVector<SdfBlockEntry>& ListFor(quint32 signalId, int level);
    // The vector of the key, or null.
    const QVector<SdfBlockEntry>* Find(quint32 signalId, int level) const;
    bool HasRawBlocks(quint32 signalId) const;
    void ComputeLevels();
    // Highest level stored for the signal, 0 when unknown.
    int Level(quint32 signalId) const { return levels.value(signalId, 0); }
    const QHash<quint64, QVector<SdfBlockEntry>>& Lists() const { return lists; }

    // Makes the cursor's key current and stores the position of the block in
    // force at the cursor's timestamp (the first block when it precedes all).
    const SdfBlockEntry* FindBlock(const SdfCursor& cursor);
    const SdfBlockEntry* NextBlock();
    const SdfBlockEntry* PreviousBlock();
    const SdfBlockEntry* CurrentBlock() const;
    // Previous, found and next block around the cursor.
    QVector<const SdfBlockEntry*> BlocksAround(const SdfCursor& cursor);
    // Clears the criterion's blocks and fills them with the blocks that cover
    // its range.
    void BlocksInRange(DecodeCriteria& criterion) const;

private:
    QHash<quint64, QVector<SdfBlockEntry>> lists;
    QHash<quint32, quint8> levels;
    QHash<quint64, int> positions;
    quint64 currentKey = 0;
    const QVector<SdfBlockEntry>* currentList = nullptr;
};
