// The block index of a signal database file: per signal and level the
// blocks sorted by first timestamp, with the block position of the decode
// cursor per signal and level.
//
// The blocks of all lists lie in one array, found by signal and level in a
// table of their own: a file of a million signals holds no node, vector or
// allocation per signal. The lists are added while the file's index is
// read, then sealed (Seal); they are found only after that, and do not
// change until the index is cleared.
#pragma once

#include "SdfTypes.h"

#include <QHash>
#include <QVector>

#include <vector>

// A signal's blocks at one level, in order of their first timestamps: a
// view into the index, valid while the index stays as it is.
class SdfBlockList
{
public:
    const SdfBlockEntry* constData() const { return data; }
    const SdfBlockEntry* begin() const { return data; }
    const SdfBlockEntry* end() const { return data + count; }
    const SdfBlockEntry* cbegin() const { return data; }
    const SdfBlockEntry* cend() const { return data + count; }
    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    const SdfBlockEntry& at(int i) const { return data[i]; }
    const SdfBlockEntry& first() const { return data[0]; }
    const SdfBlockEntry& last() const { return data[count - 1]; }

private:
    friend class SdfBlockIndex;
    const SdfBlockEntry* data = nullptr;
    int count = 0;
};

class SdfBlockIndex
{
public:
    static quint64 Key(quint32 signalId, int level) { return quint64(signalId) | (quint64(quint32(level)) << 32); }

    SdfBlockIndex() { Clear(); }
    void Clear();
    // Forgets where each signal and level was positioned (FindBlock).
    void ClearPositions() { positions.clear(); }
    // The blocks of a signal at a level, in any order; a second list of the
    // same signal and level joins the first.
    void AddList(quint32 signalId, int level, const SdfBlockEntry* blocks, int count);
    // Room for that many lists (of one block each at least), before they come.
    void Reserve(size_t lists);
    // After the last AddList: puts each list in order and makes the lists
    // findable.
    void Seal();
    // The list of the signal and level, or null.
    const SdfBlockList* Find(quint32 signalId, int level) const;
    bool HasRawBlocks(quint32 signalId) const;
    // Highest level stored for the signal, 0 when unknown.
    int Level(quint32 signalId) const { return levels.value(signalId, 0); }
    // Every list with its key, in the order they were added.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const Range& range : ranges)
            visit(range.key, range.list);
    }
    // A copy of every list by key (for a caller that edits them).
    QHash<quint64, QVector<SdfBlockEntry>> Lists() const;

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
    struct Range
    {
        quint64 key;
        SdfBlockList list;
    };

    // The range of the key in the table, or -1.
    int RangeOf(quint64 key) const;
    void Place(int range);
    void Hash(size_t count);

    struct Slot
    {
        quint64 key;
        qint32 range;  // -1: empty
    };
    static constexpr int MaxLevels = 64;

    std::vector<SdfBlockEntry> entries;
    std::vector<Range> ranges;
    std::vector<quint32> firsts;  // while adding: where each range's blocks begin in entries
    std::vector<qint32> raw;      // sealed: the range of each signal's raw list by number, -1 for none
    std::vector<Slot> slots;      // open addressing over the other ranges
    qint64 largestId[MaxLevels] = {};  // of the lists added at each level, -1 before the first
    bool hashed = false;          // the table holds every key added so far
    bool joined = false;          // a key was added twice
    bool sealed = false;
    QHash<quint32, quint8> levels;  // above 0 only
    QHash<quint64, int> positions;
    quint64 currentKey = 0;
    const SdfBlockList* currentList = nullptr;
};
