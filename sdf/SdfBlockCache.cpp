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
        const quint64 total = TotalSize();
        if (total > SizeLimit)
            Evict(total);
        insertions = 0;
    } else {
        ++insertions;
    }

    const SdfSignal* signal = table ? table->Find(load.signalId) : nullptr;
    if (!signal)
        return nullptr;
    std::unique_ptr<SdfDecodedBlock> block(SdfDecodedBlock::Make(load, quint32(signal->width)));
    if (!block)
        return nullptr;

    const quint64 key = SdfBlockIndex::Key(load.signalId, load.level);
    SdfSignalBlocks* entry = signalBlocks.value(key, nullptr);
    if (!entry) {
        entry = new SdfSignalBlocks(signal);
        signalBlocks.insert(key, entry);
    }

    // Bytes in the read window are only valid until its next mapping.
    if (!load.defer || load.window)
        block->Decode();

    auto node = entry->blocks.find(load.firstTimestamp);
    if (node == entry->blocks.end()) {
        SdfDecodedBlock* stored = block.release();
        entry->blocks.emplace(load.firstTimestamp, stored);
        return stored;
    }

    // Inserted again: the cached object stays where it is, so the current
    // block and every list holding it remain valid; its entries are replaced,
    // and the cursor and bound values are moved onto the new entries before
    // the old ones are freed.
    SdfDecodedBlock* kept = node->second;
    if (!kept->IsPending())
        block->Decode();
    const int cursorIndex = kept->Values().CursorIndex();
    const uchar* oldBegin = kept->Values().Begin();
    const uchar* oldEnd = kept->Values().End();
    kept->SwapContent(*block);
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

quint64 SdfBlockCache::TotalSize() const
{
    quint64 total = 0;
    for (const SdfSignalBlocks* entry : signalBlocks) {
        for (const auto& node : entry->blocks)
            total += quint64(node.second->Values().Capacity());
    }
    return total;
}

int SdfBlockCache::BlockCount() const
{
    int count = 0;
    for (const SdfSignalBlocks* entry : signalBlocks)
        count += int(entry->blocks.size());
    return count;
}

void SdfBlockCache::Evict(quint64 total)
{
    struct Candidate
    {
        quint64 serial;
        SdfSignalBlocks* owner;
        quint64 firstTimestamp;
        quint64 size;
    };
    std::vector<Candidate> candidates;
    for (SdfSignalBlocks* entry : qAsConst(signalBlocks)) {
        for (const auto& node : entry->blocks) {
            candidates.push_back(
                {node.second->Serial(), entry, node.first, quint64(node.second->Values().Capacity())});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.serial < b.serial; });
    for (const Candidate& candidate : candidates) {
        if (total <= EvictTarget)
            break;
        auto node = candidate.owner->blocks.find(candidate.firstTimestamp);
        if (node == candidate.owner->blocks.end())
            continue;
        SdfDecodedBlock* block = node->second;
        // The block under a cursor stays, and so does one inserted for a
        // caller that has still to decode it.
        if (block == candidate.owner->currentBlock || block->IsPending())
            continue;
        candidate.owner->blocks.erase(node);
        delete block;
        total -= qMin(total, candidate.size);
    }
}

void SdfBlockCache::SetHold(bool newHold)
{
    if (newHold == hold)
        return;
    hold = newHold;
    if (!hold) {
        const quint64 total = TotalSize();
        if (total > SizeLimit)
            Evict(total);
    }
}
