#include "SdfBlockCache.h"

#include "BlockDecoder.h"
#include "SdfBlockIndex.h"
#include "SdfSignal.h"

#include <algorithm>
#include <memory>

SdfSignalBlocks::~SdfSignalBlocks()
{
    for (auto& node : blocks)
        delete node.second;
}

void SdfSignalBlocks::SetCurrent(Map::iterator node)
{
    currentNode = node;
    currentBlock = node == blocks.end() ? nullptr : node->second;
}

SdfBlockCache::~SdfBlockCache()
{
    qDeleteAll(signalBlocks);
}

SdfSignalBlocks* SdfBlockCache::BlocksOf(quint32 signalId, int level) const
{
    return signalBlocks.value(SdfBlockIndex::Key(signalId, level), nullptr);
}

SdfDecodedBlock* SdfBlockCache::Insert(SdfBlockLoad& load)
{
    if (hold) {
        insertions = 0;
    } else if (insertions >= CheckInterval) {
        if (total > std::max(SizeLimit, retryAbove))
            Evict();
        insertions = 0;
    } else {
        ++insertions;
    }

    const SdfSignal* signal = table ? table->Find(load.signalId) : nullptr;
    if (!signal)
        return nullptr;
    const quint64 bytes = BytesOf(load, quint32(signal->width));
    std::unique_ptr<SdfDecodedBlock> block(SdfDecodedBlock::Make(load, quint32(signal->width)));
    if (!block)
        return nullptr;
    block->SetCachedBytes(bytes);

    const quint64 key = SdfBlockIndex::Key(load.signalId, load.level);
    SdfSignalBlocks* entry = signalBlocks.value(key, nullptr);
    if (!entry) {
        entry = new SdfSignalBlocks(signal);
        signalBlocks.insert(key, entry);
        total += ListBytes;
    }

    // Bytes in the read window are only valid until its next mapping.
    if (!load.defer || load.window)
        block->Decode();

    auto node = entry->blocks.find(load.firstTimestamp);
    if (node == entry->blocks.end()) {
        SdfDecodedBlock* stored = block.release();
        entry->blocks.emplace(load.firstTimestamp, stored);
        total += bytes;
        arrivals.push_back({key, load.firstTimestamp, stored->Serial()});
        return stored;
    }

    // Inserted again: the cached object stays where it is, so the current
    // block and every list holding it remain valid; its entries are replaced,
    // and the cursor and bound values are moved onto the new entries before
    // the old ones are freed.
    SdfDecodedBlock* kept = node->second;
    total = total - std::min(total, kept->CachedBytes()) + bytes;
    kept->SetCachedBytes(bytes);
    if (!kept->IsPending())
        block->Decode();
    const int cursorIndex = kept->Values().CursorIndex();
    const uchar* oldBegin = kept->Values().Begin();
    const uchar* oldEnd = kept->Values().End();
    kept->SwapContent(*block);
    arrivals.push_back({key, load.firstTimestamp, kept->Serial()});
    if (!kept->IsPending()) {
        kept->Values().SetCursorIndex(cursorIndex);
        if (moveHandler && oldBegin != oldEnd)
            moveHandler(oldBegin, oldEnd, kept->Values());
    }
    return kept;  // block now holds the old entries and frees them
}

bool SdfBlockCache::Contains(quint32 signalId, int level, quint64 firstTimestamp) const
{
    const SdfSignalBlocks* entry = BlocksOf(signalId, level);
    return entry && entry->blocks.count(firstTimestamp) != 0;
}

SdfDecodedBlock* SdfBlockCache::Find(quint32 signalId, int level, quint64 firstTimestamp) const
{
    const SdfSignalBlocks* entry = BlocksOf(signalId, level);
    if (!entry)
        return nullptr;
    auto node = entry->blocks.find(firstTimestamp);
    return node == entry->blocks.end() ? nullptr : node->second;
}

void SdfBlockCache::Select(quint32 signalId, int level)
{
    current = BlocksOf(signalId, level);
}

bool SdfBlockCache::Position(const SdfCursor& cursor, SdfEntry& found)
{
    current = BlocksOf(cursor.signalId, cursor.foldingLevel);
    if (!current || cursor.preload != 0 || current->blocks.empty())
        return false;
    auto node = current->blocks.upper_bound(cursor.timestamp);
    if (node != current->blocks.begin())
        --node;
    current->SetCurrent(node);
    if (current->currentBlock->IsPending())
        current->currentBlock->Decode();
    found = current->currentBlock->Seek(cursor.timestamp);
    return found.IsValid();
}

SdfEntry SdfBlockCache::NextEntry()
{
    if (!current)
        return SdfEntry();
    if (!current->currentBlock) {
        if (current->blocks.empty())
            return SdfEntry();
        current->SetCurrent(current->blocks.begin());
        current->currentBlock->Decode();
        return current->currentBlock->Values().First();
    }
    return current->currentBlock->Values().Next();
}

SdfEntry SdfBlockCache::PreviousEntry()
{
    if (!current)
        return SdfEntry();
    if (!current->currentBlock) {
        if (current->blocks.empty())
            return SdfEntry();
        current->SetCurrent(std::prev(current->blocks.end()));
        current->currentBlock->Decode();
        return current->currentBlock->Values().Last();
    }
    return current->currentBlock->Values().Previous();
}

SdfEntry SdfBlockCache::FirstEntryOfBlock()
{
    if (!current || !current->currentBlock)
        return SdfEntry();
    return current->currentBlock->Values().First();
}

SdfEntry SdfBlockCache::LastEntryOfBlock()
{
    if (!current || !current->currentBlock)
        return SdfEntry();
    return current->currentBlock->Values().Last();
}

SdfEntry SdfBlockCache::CurrentEntry()
{
    if (!current || !current->currentBlock)
        return SdfEntry();
    return current->currentBlock->Values().Current();
}

bool SdfBlockCache::NextBlock()
{
    if (!current || current->currentNode == current->blocks.end())
        return false;
    auto next = std::next(current->currentNode);
    if (next == current->blocks.end())
        return false;
    current->SetCurrent(next);
    current->currentBlock->Decode();
    return true;
}

bool SdfBlockCache::PreviousBlock()
{
    if (!current || current->currentNode == current->blocks.end() ||
        current->currentNode == current->blocks.begin())
        return false;
    current->SetCurrent(std::prev(current->currentNode));
    current->currentBlock->Decode();
    return true;
}

bool SdfBlockCache::SelectBlock(quint64 firstTimestamp)
{
    if (!current)
        return false;
    auto node = current->blocks.find(firstTimestamp);
    if (node == current->blocks.end())
        return false;
    current->SetCurrent(node);
    current->currentBlock->Decode();
    return true;
}

quint64 SdfBlockCache::BytesOf(const SdfBlockLoad& load, quint32 width)
{
    const qint64 cell = BlockDecoder::CellSizeFor(load.level, width);
    return BlockBytes + quint64(load.entryCount) * quint64(SdfValueArray::TimestampSize + std::max<qint64>(cell, 0));
}

int SdfBlockCache::BlockCount() const
{
    int count = 0;
    for (const SdfSignalBlocks* entry : signalBlocks)
        count += int(entry->blocks.size());
    return count;
}

// The oldest blocks first, as they came. The block under a cursor stays,
// and so does one inserted for a caller that has still to decode it: both
// come round again at the end of the line.
void SdfBlockCache::Evict()
{
    for (size_t looked = 0, waiting = arrivals.size(); looked < waiting && total > EvictTarget; ++looked) {
        const Arrival arrival = arrivals.front();
        arrivals.pop_front();
        SdfSignalBlocks* entry = signalBlocks.value(arrival.key, nullptr);
        if (!entry)
            continue;
        auto node = entry->blocks.find(arrival.firstTimestamp);
        if (node == entry->blocks.end() || node->second->Serial() != arrival.serial)
            continue;  // gone, or came again and is in the line a second time
        SdfDecodedBlock* block = node->second;
        if (block == entry->currentBlock || block->IsPending()) {
            arrivals.push_back(arrival);
            continue;
        }
        entry->blocks.erase(node);
        total -= std::min(total, block->CachedBytes());
        delete block;
        // A signal's list that lost its last block goes too, unless a cursor
        // is on it.
        if (entry->blocks.empty() && entry != current) {
            signalBlocks.remove(arrival.key);
            delete entry;
            total -= std::min(total, ListBytes);
        }
    }
    // Blocks that could not go (pending ones of a large request) are not
    // looked at again until as much more has come as an eviction frees.
    retryAbove = total > EvictTarget ? total + (SizeLimit - EvictTarget) : 0;
}

void SdfBlockCache::ReleasePositions()
{
    for (SdfSignalBlocks* entry : qAsConst(signalBlocks))
        entry->SetCurrent(entry->blocks.end());
    current = nullptr;
    retryAbove = 0;
    if (!hold && total > SizeLimit)
        Evict();
}

void SdfBlockCache::SetHold(bool newHold)
{
    if (newHold == hold)
        return;
    hold = newHold;
    if (!hold && total > SizeLimit)
        Evict();
}
