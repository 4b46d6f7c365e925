#include "SignalDataBaseDecoder.h"

#include "BlockDecoder.h"
#include "FileReader.h"
#include "SdfBlockCache.h"
#include "SdfBlockIndex.h"
#include "SdfFile.h"
#include "SdfMergedChanges.h"
#include "SdfRangeReader.h"
#include "SdfReadWindow.h"
#include "SdfSignal.h"
#include "SdfIntCode.h"
#include "SignalValue.h"
#include "common/ZarFile.h"

#include <algorithm>
#include <cstring>
#include <new>

SignalDataBaseDecoder::SignalDataBaseDecoder(QObject* parent)
    : QObject(parent),
      signalTable(new SdfSignalTable),
      blockIndex(new SdfBlockIndex),
      fileInfo(new SdfFileInfo),
      rawDecoder(new BlockDecoderRaw),
      foldedBitDecoder(new BlockDecoderFoldedBit),
      foldedBusDecoder(new BlockDecoderFoldedBus)
{
    cache.reset(new SdfBlockCache(signalTable.get()));
    cache->SetMoveHandler([this](const uchar* b, const uchar* e, const SdfValueArray& moved) {
        MoveBoundValues(b, e, moved);
    });
    reader.reset(new FileReader(signalTable.get(), blockIndex.get(), fileInfo.get()));
    connect(reader.get(), &FileReader::Log, this, &SignalDataBaseDecoder::Log);
}

SignalDataBaseDecoder::~SignalDataBaseDecoder()
{
    currentValue = nullptr;
    cursorValue = nullptr;
    qDeleteAll(rawValues);
    qDeleteAll(foldedBitValues);
    qDeleteAll(foldedBusValues);
    reader.reset();
    cache.reset();
}

int SignalDataBaseDecoder::Open(const SdfFile* file)
{
    // Value objects and cached blocks point at the signals of the file read
    // before; they go first.
    currentValue = nullptr;
    cursorValue = nullptr;
    qDeleteAll(rawValues);
    qDeleteAll(foldedBitValues);
    qDeleteAll(foldedBusValues);
    rawValues.clear();
    foldedBitValues.clear();
    foldedBusValues.clear();
    cache.reset(new SdfBlockCache(signalTable.get()));
    cache->SetMoveHandler([this](const uchar* b, const uchar* e, const SdfValueArray& moved) {
        MoveBoundValues(b, e, moved);
    });
    cursor = SdfCursor();
    return reader->Open(file);
}

int SignalDataBaseDecoder::ReadAppended()
{
    return reader->ReadAppended();
}

QString SignalDataBaseDecoder::FileName() const
{
    return reader->FileName();
}

QString SignalDataBaseDecoder::OpenFailure() const
{
    return reader->OpenFailure();
}

int SignalDataBaseDecoder::HeaderEnd() const
{
    return reader->HeaderEnd();
}

bool SignalDataBaseDecoder::IsRemote() const
{
    return dynamic_cast<ZarFileRemote*>(reader->File()) != nullptr;
}

QVector<quint32> SignalDataBaseDecoder::SignalIds() const
{
    return signalTable->Ids();
}

QVector<SdfSignal*> SignalDataBaseDecoder::Signals() const
{
    return signalTable->Definitions();
}

SdfSignal* SignalDataBaseDecoder::SignalById(quint32 id) const
{
    return signalTable->Find(id);
}

bool SignalDataBaseDecoder::HasSignals(const QVector<quint32>& ids) const
{
    for (quint32 id : ids) {
        if (!signalTable->Find(id))
            return false;
    }
    return true;
}

int SignalDataBaseDecoder::LastSignalId() const
{
    const QVector<quint32>& ids = signalTable->Ids();
    return ids.isEmpty() ? -1 : int(ids.last());
}

int SignalDataBaseDecoder::FoldingLevels(quint32 id) const
{
    return blockIndex->Level(id);
}

const BlockDecoder* SignalDataBaseDecoder::DecoderFor(int level, int width) const
{
    if (level == 0)
        return rawDecoder.get();
    return width == 1 ? foldedBitDecoder.get() : foldedBusDecoder.get();
}

SignalValue* SignalDataBaseDecoder::ValueObject(const SdfSignal* signal, int level)
{
    QHash<quint32, SignalValue*>* values = &foldedBusValues;
    if (level == 0)
        values = &rawValues;
    else if (signal->width == 1)
        values = &foldedBitValues;
    SignalValue*& value = (*values)[signal->id];
    if (!value)
        value = NewValueView(signal, level);
    return value;
}

SignalValue* SignalDataBaseDecoder::NewValueView(const SdfSignal* signal, int level)
{
    if (level == 0)
        return new SignalValueRaw(signal);
    if (signal->width == 1)
        return new SignalValueFoldedBit(signal);
    return new SignalValueFoldedBus(signal);
}

SignalValue* SignalDataBaseDecoder::Bind(const SdfEntry& entry)
{
    if (!cursorValue || !entry)
        return nullptr;
    cursorValue->Bind(entry.timestamp, entry.cell);
    currentValue = cursorValue;
    return cursorValue;
}

// A member of a vector or bus is found only by walking every top-level
// signal, so the signal and its value object are looked up once per cursor
// and not again for each block and value change.
void SignalDataBaseDecoder::SetCursor(const SdfCursor& newCursor)
{
    cursor = newCursor;
    const SdfSignal* signal = signalTable->Find(cursor.signalId);
    cursorValue = signal ? ValueObject(signal, cursor.foldingLevel) : nullptr;
}

SignalValue* SignalDataBaseDecoder::ValueAt(const SdfCursor& newCursor)
{
    currentValue = nullptr;
    SetCursor(newCursor);
    const SdfBlockEntry* found = blockIndex->FindBlock(cursor);
    cache->Select(cursor.signalId, cursor.foldingLevel);
    if (!cursorValue)
        return nullptr;
    if (cursor.preload != 0) {
        for (const SdfBlockEntry* block : blockIndex->BlocksAround(cursor))
            LoadBlock(block);
    } else if (found) {
        LoadBlock(found);
    }
    // A block that could not be read leaves no value, rather than one taken
    // from some other cached block.
    if (found && !cache->Contains(cursor.signalId, cursor.foldingLevel, found->firstTimestamp))
        return nullptr;
    SdfEntry entry;
    if (!cache->Position(cursor, entry))
        return nullptr;
    return Bind(entry);
}

SignalValue* SignalDataBaseDecoder::SeekSignal(const SdfCursor& newCursor)
{
    SetCursor(newCursor);
    blockIndex->FindBlock(cursor);
    cache->Select(cursor.signalId, cursor.foldingLevel);
    currentValue = cursorValue;
    return currentValue;
}

SignalValue* SignalDataBaseDecoder::NextTransition(qint64 limit)
{
    if (!cache->Current())
        return nullptr;
    SdfEntry entry = cache->NextEntry();
    if (!entry) {
        const SdfBlockEntry* next = blockIndex->NextBlock();
        if (!next)
            return nullptr;
        if (!cache->Contains(cursor.signalId, cursor.foldingLevel, next->firstTimestamp))
            LoadBlock(next);
        if (!cache->Contains(cursor.signalId, cursor.foldingLevel, next->firstTimestamp)) {
            blockIndex->PreviousBlock();
            return nullptr;
        }
        cache->Select(cursor.signalId, cursor.foldingLevel);
        if (!cache->NextBlock() || cache->Current()->currentBlock->FirstTimestamp() != next->firstTimestamp)
            cache->SelectBlock(next->firstTimestamp);
        entry = cache->FirstEntryOfBlock();
        if (!entry)
            return nullptr;
    }
    if (limit != -1 && entry.Timestamp() > quint64(limit))
        return nullptr;
    return Bind(entry);
}

SignalValue* SignalDataBaseDecoder::PreviousTransition(qint64 limit)
{
    if (!cache->Current())
        return nullptr;
    SdfEntry entry = cache->PreviousEntry();
    if (!entry) {
        const SdfBlockEntry* previous = blockIndex->PreviousBlock();
        if (!previous)
            return nullptr;
        if (!cache->Contains(cursor.signalId, cursor.foldingLevel, previous->firstTimestamp))
            LoadBlock(previous);
        if (!cache->Contains(cursor.signalId, cursor.foldingLevel, previous->firstTimestamp)) {
            blockIndex->NextBlock();
            return nullptr;
        }
        cache->Select(cursor.signalId, cursor.foldingLevel);
        if (!cache->PreviousBlock() || cache->Current()->currentBlock->FirstTimestamp() != previous->firstTimestamp)
            cache->SelectBlock(previous->firstTimestamp);
        entry = cache->LastEntryOfBlock();
        if (!entry)
            return nullptr;
    }
    if (limit != -1 && entry.Timestamp() < quint64(limit))
        return nullptr;
    return Bind(entry);
}

bool SignalDataBaseDecoder::LoadBlock(const SdfBlockEntry* block)
{
    return LoadBlock(cursorValue ? cursorValue->Signal() : nullptr, cursor.signalId, cursor.foldingLevel, block);
}

bool SignalDataBaseDecoder::LoadBlock(const SdfSignal* signal, quint32 signalId, int level,
                                      const SdfBlockEntry* block)
{
    if (!signal || !block)
        return false;
    if (cache->Contains(signalId, level, block->firstTimestamp))
        return false;
    SdfReadWindow* window = reader->Window();
    if (!window)
        return false;
    SdfBlockLoad load;
    load.signalId = signalId;
    load.level = level;
    load.firstTimestamp = block->firstTimestamp;
    load.byteLength = block->length;
    load.entryCount = block->entryCount;
    load.decoder = DecoderFor(level, signal->width);
    load.defer = false;
    if (window->CanReadAt()) {
        // A local block is read into the buffer it is decoded from: no
        // mapping to make and undo.
        load.bytes.reset(new (std::nothrow) uchar[block->length]);
        if (!load.bytes || window->ReadAt(qint64(block->offset), block->length, load.bytes.get()) != block->length)
            return false;
    } else {
        window->SetWindowLength(block->length);
        if (window->Seek(qint64(block->offset)) != 0)
            return false;
        load.window = window;
    }
    return cache->Insert(load) != nullptr;
}

std::unique_ptr<SdfRangeReader> SignalDataBaseDecoder::RangeReader(quint32 signalId, int level, quint64 first,
                                                                   quint64 end)
{
    const SdfSignal* signal = signalTable->Find(signalId);
    SdfReadWindow* window = reader->Window();
    if (!signal || !window)
        return nullptr;
    DecodeCriteria range;
    range.signalId = signalId;
    range.foldingLevel = quint8(level);
    range.firstTimestamp = first;
    range.lastTimestamp = end;
    blockIndex->BlocksInRange(range);
    if (range.blocks.isEmpty())
        return nullptr;
    const int cellSize = DecoderFor(level, signal->width)->CellSize(quint32(std::max(signal->width, 0)));
    // A view of its own, of the class the decoder's positioning gives.
    std::unique_ptr<SignalValue> view(NewValueView(signal, level));
    if (window->CanReadAt()) {
        QVector<SdfBlockEntry> blocks;
        blocks.reserve(range.blocks.size());
        for (const SdfBlockEntry* block : qAsConst(range.blocks))
            blocks.append(*block);
        return std::make_unique<SdfRangeReader>(blocks, window, std::move(view), cellSize, first, end);
    }
    // A block the decode could not bring in is tried once more on its own;
    // the entries end before the first one still missing.
    QVector<const SdfDecodedBlock*> blocks;
    for (const SdfBlockEntry* block : qAsConst(range.blocks)) {
        if (!cache->Contains(signalId, level, block->firstTimestamp))
            LoadBlock(signal, signalId, level, block);
        SdfDecodedBlock* cached = cache->Find(signalId, level, block->firstTimestamp);
        if (!cached || (cached->IsPending() && !cached->Decode()))
            break;
        blocks.append(cached);
    }
    if (blocks.isEmpty())
        return nullptr;
    return std::make_unique<SdfRangeReader>(blocks, std::move(view), cellSize, first, end);
}

bool SignalDataBaseDecoder::CanMergeChanges() const
{
    const SdfReadWindow* window = reader->Window();
    return window && window->CanReadAt();
}

std::unique_ptr<SdfMergedChanges> SignalDataBaseDecoder::MergedChanges(const QVector<quint32>& ids,
                                                                       const QVector<int>& cellBytes)
{
    SdfReadWindow* window = reader->Window();
    if (!CanMergeChanges() || cellBytes.size() != ids.size())
        return nullptr;
    std::vector<SdfMergedChanges::Source> sources(size_t(ids.size()));
    for (int i = 0; i < ids.size(); ++i) {
        const SdfSignal* signal = signalTable->Find(ids.at(i));
        const SdfBlockList* list = blockIndex->Find(ids.at(i), 0);
        if (!signal || !list || list->isEmpty())
            continue;
        const int cell = int(BlockDecoder::CellSizeFor(0, quint32(std::max(signal->width, 0))));
        if (cell != cellBytes.at(i))
            continue;
        sources[size_t(i)] = {list->constData(), list->size(), cell};
    }
    return std::make_unique<SdfMergedChanges>(window, std::move(sources), fileInfo->nrOfSamples);
}

void SignalDataBaseDecoder::SelectBlocks(DecodeCriteria& criterion) const
{
    blockIndex->BlocksInRange(criterion);
}

bool SignalDataBaseDecoder::ReadBlocksLocal(DecodeCriteria& criterion)
{
    criterion.blockData.clear();
    SdfReadWindow* window = reader->Window();
    for (const SdfBlockEntry* block : qAsConst(criterion.blocks)) {
        if (!window)
            return false;
        std::unique_ptr<uchar[]> bytes(new (std::nothrow) uchar[block->length]);
        if (!bytes) {
            criterion.blockData.clear();
            return false;
        }
        bool read = false;
        if (window->CanReadAt()) {
            read = window->ReadAt(qint64(block->offset), block->length, bytes.get()) == block->length;
        } else {
            window->SetWindowLength(block->length);
            read = window->Seek(qint64(block->offset)) == 0 && window->Remaining() >= qint64(block->length);
            if (read)
                std::memcpy(bytes.get(), window->Cursor(), block->length);
        }
        if (!read) {
            criterion.blockData.clear();
            return false;
        }
        criterion.blockData.push_back(std::move(bytes));
    }
    return true;
}

bool SignalDataBaseDecoder::ReadBlocksRemote(const QVector<DecodeCriteria*>& criteria)
{
    struct Piece
    {
        qint64 offset;
        qint64 length;
        char* destination;
    };
    auto* remote = dynamic_cast<ZarFileRemote*>(reader->File());
    auto dropAll = [&criteria]() {
        for (DecodeCriteria* criterion : criteria)
            criterion->blockData.clear();
    };

    std::vector<Piece> pieces;
    for (DecodeCriteria* criterion : criteria) {
        // Blocks the caller dropped as cached are read again, so that the
        // criterion's blocks and buffers stay in step.
        SelectBlocks(*criterion);
        criterion->blockData.clear();
        for (const SdfBlockEntry* block : qAsConst(criterion->blocks)) {
            std::unique_ptr<uchar[]> bytes(new (std::nothrow) uchar[block->length]);
            if (!bytes) {
                dropAll();
                return false;
            }
            char* destination = reinterpret_cast<char*>(bytes.get());
            criterion->blockData.push_back(std::move(bytes));
            for (qint64 done = 0; done < qint64(block->length); done += MaxRequest) {
                pieces.push_back({qint64(block->offset) + done, qMin<qint64>(MaxRequest, block->length - done),
                                  destination + done});
            }
        }
    }
    if (!remote) {
        dropAll();
        return false;
    }
    if (pieces.empty())
        return true;

    // One request per stretch of the file of at most 4 MiB: neighbouring
    // pieces of the file share a request, their bytes filling their
    // destinations one after another.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.destination < b.destination;
    });
    RemoteFileChunkList chunks;
    for (const Piece& piece : pieces) {
        if (!chunks.isEmpty()) {
            RemoteFileChunk& last = chunks.last();
            if (last.offset + last.length == piece.offset && last.length + piece.length <= MaxRequest) {
                last.length += piece.length;
                last.destinations.append({piece.destination, piece.length});
                continue;
            }
        }
        RemoteFileChunk chunk;
        chunk.offset = piece.offset;
        chunk.length = piece.length;
        chunk.destinations.append({piece.destination, piece.length});
        chunks.append(chunk);
    }
    // A failed exchange leaves the buffers undefined: they are dropped so
    // that nothing decodes or caches them.
    if (!remote->ReadChunks(chunks)) {
        dropAll();
        return false;
    }
    return true;
}

bool SignalDataBaseDecoder::AddBlock(const SdfBlockEntry& block, std::unique_ptr<uchar[]> bytes, quint32 signalId,
                                     int level, QVector<SdfDecodedBlock*>* decodedBlocks, bool defer)
{
    const SdfSignal* signal = signalTable->Find(signalId);
    if (!signal || !bytes)
        return false;
    SdfBlockLoad load;
    load.signalId = signalId;
    load.level = level;
    load.firstTimestamp = block.firstTimestamp;
    load.bytes = std::move(bytes);
    load.byteLength = block.length;
    load.entryCount = block.entryCount;
    load.decoder = DecoderFor(level, signal->width);
    load.defer = defer;
    SdfDecodedBlock* decoded = cache->Insert(load);
    if (!decoded)
        return false;
    if (decodedBlocks)
        decodedBlocks->append(decoded);
    return true;
}

bool SignalDataBaseDecoder::IsCached(quint32 signalId, int level, quint64 firstTimestamp) const
{
    return cache->Contains(signalId, level, firstTimestamp);
}

void SignalDataBaseDecoder::ReleasePositions()
{
    currentValue = nullptr;
    cursorValue = nullptr;
    for (QHash<quint32, SignalValue*>* values : {&rawValues, &foldedBitValues, &foldedBusValues}) {
        qDeleteAll(*values);
        values->clear();
    }
    blockIndex->ClearPositions();
    cache->ReleasePositions();
}

namespace {

// Blocks read together when they lie this close in the file, in runs of at
// most this many bytes.
constexpr qint64 ValuesAtGap = 4096;
constexpr qint64 ValuesAtRunBytes = qint64(4) << 20;

}  // namespace

bool SignalDataBaseDecoder::ValuesAtLocal(const QVector<quint32>& ids, quint64 timestamp,
                                          const std::function<bool(int, SignalValue*)>& visit)
{
    SdfReadWindow* window = reader ? reader->Window() : nullptr;
    if (!window || !window->CanReadAt())
        return false;
    // The block in force at the timestamp of each signal: the one starting
    // there, else the one before, else the first.
    struct Wanted
    {
        const SdfBlockEntry* block;
        int index;
    };
    std::vector<Wanted> wanted;
    wanted.reserve(size_t(ids.size()));
    std::vector<bool> found(size_t(ids.size()), false);
    for (int i = 0; i < ids.size(); ++i) {
        const SdfBlockList* list = blockIndex->Find(ids.at(i), 0);
        if (!list || list->isEmpty() || !signalTable->Find(ids.at(i)))
            continue;
        const auto it = std::lower_bound(list->cbegin(), list->cend(), timestamp,
                                         [](const SdfBlockEntry& block, quint64 t) { return block.firstTimestamp < t; });
        int at = int(it - list->cbegin());
        if (!(at < list->size() && list->at(at).firstTimestamp == timestamp) && at > 0)
            --at;
        found[size_t(i)] = true;
        wanted.push_back({&list->at(at), i});
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const Wanted& a, const Wanted& b) { return a.block->offset < b.block->offset; });

    // The entry in force of each, its timestamp and cell kept by index.
    struct Value
    {
        quint64 timestamp = 0;
        qint64 cell = -1;  // in cells; -1: none
    };
    std::vector<Value> values(size_t(ids.size()));
    std::vector<uchar> cells;
    std::vector<uchar> run;
    for (size_t first = 0; first < wanted.size();) {
        // A run of blocks close together, read at once.
        const qint64 from = qint64(wanted[first].block->offset);
        qint64 to = from + qint64(wanted[first].block->length);
        size_t end = first + 1;
        while (end < wanted.size()) {
            const qint64 offset = qint64(wanted[end].block->offset);
            const qint64 stop = std::max(to, offset + qint64(wanted[end].block->length));
            if (offset > to + ValuesAtGap || stop - from > ValuesAtRunBytes)
                break;
            to = stop;
            ++end;
        }
        run.resize(size_t(to - from));
        if (window->ReadAt(from, to - from, run.data()) != to - from)
            return false;
        for (size_t w = first; w < end; ++w) {
            const SdfBlockEntry& block = *wanted[w].block;
            const SdfSignal* signal = signalTable->Find(ids.at(wanted[w].index));
            const qint64 cellSize = BlockDecoder::CellSizeFor(0, quint32(std::max(signal->width, 0)));
            const uchar* p = run.data() + (qint64(block.offset) - from);
            qint64 left = qint64(block.length);
            const uchar* kept = nullptr;
            quint64 keptTimestamp = 0;
            for (quint32 e = 0; e < block.entryCount; ++e) {
                quint64 delta = 0;
                const int n = SdfIntCode::Decode(p, left, delta);
                if (n <= 0 || left - n < cellSize) {
                    kept = nullptr;  // a damaged block gives no value
                    break;
                }
                const quint64 entryTimestamp = block.firstTimestamp + delta;
                if (e > 0 && entryTimestamp > timestamp)
                    break;
                kept = p + n;
                keptTimestamp = entryTimestamp;
                p += n + cellSize;
                left -= n + cellSize;
            }
            if (kept) {
                Value& value = values[size_t(wanted[w].index)];
                value.timestamp = keptTimestamp;
                value.cell = qint64(cells.size());
                cells.insert(cells.end(), kept, kept + cellSize);
            }
        }
        first = end;
    }
    for (int i = 0; i < ids.size(); ++i) {
        if (!found[size_t(i)]) {
            SdfCursor at;
            at.signalId = ids.at(i);
            at.timestamp = timestamp;
            if (!visit(i, ValueAt(at)))
                return true;
            continue;
        }
        const Value& value = values[size_t(i)];
        if (value.cell < 0) {
            if (!visit(i, nullptr))
                return true;
            continue;
        }
        SignalValueRaw view(signalTable->Find(ids.at(i)));
        view.Bind(reinterpret_cast<const uchar*>(&value.timestamp), cells.data() + value.cell);
        if (!visit(i, &view))
            return true;
    }
    return true;
}

void SignalDataBaseDecoder::SetCacheHold(bool hold)
{
    cache->SetHold(hold);
}

void SignalDataBaseDecoder::MoveBoundValues(const uchar* oldBegin, const uchar* oldEnd, const SdfValueArray& moved)
{
    const int entrySize = moved.EntrySize();
    for (QHash<quint32, SignalValue*>* values : {&rawValues, &foldedBitValues, &foldedBusValues}) {
        for (SignalValue* value : qAsConst(*values)) {
            const uchar* bound = value->TimestampPointer();
            if (!bound || bound < oldBegin || bound >= oldEnd)
                continue;
            const int index = entrySize ? int((bound - oldBegin) / entrySize) : 0;
            const SdfEntry entry = moved.EntryAt(qMin(index, moved.Count() - 1));
            value->Bind(entry.timestamp, entry.cell);
        }
    }
}
