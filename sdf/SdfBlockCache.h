// Decoded blocks kept per signal and folding level, with a current block
// and entry per key, bounded at about 16 MiB of value arrays. While the hold
// flag is set (a picture being painted) nothing is evicted.
#pragma once

#include "SdfTypes.h"

#include <QHash>

#include <functional>
#include <map>

class SdfSignal;
class SdfSignalTable;
class SdfDecodedBlock;
class SdfValueArray;
struct SdfBlockLoad;

class SdfSignalBlocks
{
public:
    using Map = std::map<quint64, SdfDecodedBlock*>;

    explicit SdfSignalBlocks(const SdfSignal* signal) : signal(signal) {}
    ~SdfSignalBlocks();
    SdfSignalBlocks(const SdfSignalBlocks&) = delete;
    SdfSignalBlocks& operator=(const SdfSignalBlocks&) = delete;

    const SdfSignal* signal;
    Map blocks;  // by first timestamp, owned
    Map::iterator currentNode = blocks.end();
    SdfDecodedBlock* currentBlock = nullptr;

    void SetCurrent(Map::iterator node);
};

class SdfBlockCache
{
public:
    static constexpr quint64 SizeLimit = 0xFFFFFF;    // checked against
    static constexpr quint64 EvictTarget = 0xEFFFFF;  // evicted down to
    static constexpr int CheckInterval = 128;

    // Told when a cached block's entries move to new memory because the
    // block was inserted again: whatever points into [oldBegin, oldEnd)
    // must move to the same entry of the block's new value array.
    using MoveHandler = std::function<void(const uchar* oldBegin, const uchar* oldEnd, const SdfValueArray& moved)>;

    explicit SdfBlockCache(const SdfSignalTable* table) : table(table) {}
    ~SdfBlockCache();
    SdfBlockCache(const SdfBlockCache&) = delete;
    SdfBlockCache& operator=(const SdfBlockCache&) = delete;

    void SetMoveHandler(MoveHandler handler) { moveHandler = std::move(handler); }

    // Caches the block of the load; decoded at once unless deferred. A block
    // cached before under the same first timestamp keeps its place and takes
    // the new entries. Null when the load's entries do not fit its bytes.
    SdfDecodedBlock* Insert(SdfBlockLoad& load);
    bool Contains(quint32 signalId, int level, quint64 firstTimestamp) const;
    SdfDecodedBlock* Find(quint32 signalId, int level, quint64 firstTimestamp) const;
    void Select(quint32 signalId, int level);
    bool Position(const SdfCursor& cursor, SdfEntry& entry);

    SdfEntry NextEntry();
    SdfEntry PreviousEntry();
    SdfEntry FirstEntryOfBlock();
    SdfEntry LastEntryOfBlock();
    SdfEntry CurrentEntry();
    bool NextBlock();
    bool PreviousBlock();
    // Makes the block with that first timestamp current; false when it is
    // not cached.
    bool SelectBlock(quint64 firstTimestamp);

    quint64 TotalSize() const;
    void Evict(quint64 total);
    void SetHold(bool hold);
    bool Hold() const { return hold; }

    SdfSignalBlocks* Current() const { return current; }
    int BlockCount() const;

private:
    SdfSignalBlocks* BlocksOf(quint32 signalId, int level) const;

    const SdfSignalTable* table;
    QHash<quint64, SdfSignalBlocks*> signalBlocks;  // owned
    SdfSignalBlocks* current = nullptr;
    bool hold = false;
    int insertions = 0;
    MoveHandler moveHandler;
};
