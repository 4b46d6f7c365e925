// Decoded blocks kept per signal and folding level, with a current block
// and entry per key, bounded at about 16 MiB: the value arrays, and what
// each block and each signal's list of blocks cost beside (a file of a great many signals of a few values each is
// mostly that). The bytes held are kept as blocks come and go, so that a
// check costs nothing however many blocks are cached. While the hold flag
// is set (a picture being painted) nothing is evicted.
#pragma once

#include "SdfTypes.h"

#include <QHash>

#include <deque>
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
    // Counted for each block beside its entries, and for each signal and
    // level with blocks: the objects, their map and hash nodes, allocations.
    static constexpr quint64 BlockBytes = 256;
    static constexpr quint64 ListBytes = 128;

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

    // Bytes held by the cached blocks, as counted when they came.
    quint64 TotalSize() const { return total; }
    // No signal keeps a current block any more: every block may be evicted
    // (and is, beyond the limit, unless held).
    void ReleasePositions();
    // Evicts the blocks used longest ago, down to EvictTarget.
    void Evict();
    void SetHold(bool hold);
    bool Hold() const { return hold; }

    SdfSignalBlocks* Current() const { return current; }
    int BlockCount() const;

private:
    SdfSignalBlocks* BlocksOf(quint32 signalId, int level) const;
    // What a block of the load will hold once decoded (its bytes to decode
    // go when it is).
    static quint64 BytesOf(const SdfBlockLoad& load, quint32 width);

    const SdfSignalTable* table;
    QHash<quint64, SdfSignalBlocks*> signalBlocks;  // owned
    SdfSignalBlocks* current = nullptr;
    bool hold = false;
    int insertions = 0;
    quint64 total = 0;
    quint64 retryAbove = 0;  // after an eviction that left more than its target
    // The cached blocks in the order they came, the oldest first, as
    // evicted; an entry whose block went or came again since is passed over.
    struct Arrival
    {
        quint64 key;
        quint64 firstTimestamp;
        quint64 serial;
    };
    std::deque<Arrival> arrivals;
    MoveHandler moveHandler;
};
