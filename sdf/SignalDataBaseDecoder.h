// The reading side of a signal database file: opens it through the file
// reader, answers questions about its signals, keeps a decode cursor, loads
// and decodes the blocks the cursor needs (keeping them in the block cache),
// walks value changes across block ends and reads whole ranges of blocks
// ahead of painting. Used under the access object's mutex only.
#pragma once

#include "SdfTypes.h"
#include "common/ZarLog.h"

#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class SdfFile;
class SdfSignal;
class SdfSignalTable;
class SdfBlockCache;
class SdfBlockIndex;
class SdfDecodedBlock;
class SdfMergedChanges;
class SdfRangeReader;
class SdfValueArray;
class FileReader;
class BlockDecoder;
class SignalValue;

class SignalDataBaseDecoder : public QObject
{
    Q_OBJECT
public:
    // Largest piece of one remote ranges request.
    static constexpr qint64 MaxRequest = 4194304;

    explicit SignalDataBaseDecoder(QObject* parent = nullptr);
    ~SignalDataBaseDecoder() override;

    int Open(const SdfFile* file);
    // The sections appended to the open file since (FileReader::ReadAppended).
    int ReadAppended();
    QString FileName() const;
    // Why the last Open failed before the file was read (FileReader).
    QString OpenFailure() const;
    int HeaderEnd() const;
    bool IsRemote() const;

    QVector<quint32> SignalIds() const;
    QVector<SdfSignal*> Signals() const;
    SdfSignal* SignalById(quint32 id) const;
    bool HasSignals(const QVector<quint32>& ids) const;
    int LastSignalId() const;
    int FoldingLevels(quint32 id) const;
    const SdfFileInfo& FileInfo() const { return *fileInfo; }

    SignalValue* ValueAt(const SdfCursor& cursor);
    SignalValue* SeekSignal(const SdfCursor& cursor);
    // limit -1: none.
    SignalValue* NextTransition(qint64 limit = -1);
    SignalValue* PreviousTransition(qint64 limit = -1);
    SignalValue* CurrentValue() const { return currentValue; }
    // As SdfIntf::ReleasePositions: the value objects go, and the cache
    // keeps no block under a position.
    void ReleasePositions();
    // The raw value in force at the timestamp of each of the signals, read
    // from a local file in file order without the cache (SdfIntf::ValuesAt;
    // a signal without raw blocks of its own is positioned on as ValueAt
    // does). False when the file cannot be read this way (a file on the
    // unit) or a read fails; visit then was not called.
    bool ValuesAtLocal(const QVector<quint32>& ids, quint64 timestamp,
                       const std::function<bool(int, SignalValue*)>& visit);

    void SelectBlocks(DecodeCriteria& criterion) const;
    // Each reads the bytes of the criteria's blocks into buffers of their
    // own; false when a block could not be read, and then no buffer is kept.
    bool ReadBlocksLocal(DecodeCriteria& criterion);
    bool ReadBlocksRemote(const QVector<DecodeCriteria*>& criteria);
    // Caches one block from bytes read beforehand (taken over).
    bool AddBlock(const SdfBlockEntry& block, std::unique_ptr<uchar[]> bytes, quint32 signalId, int level,
                  QVector<SdfDecodedBlock*>* decodedBlocks, bool defer);
    bool IsCached(quint32 signalId, int level, quint64 firstTimestamp) const;
    void SetCacheHold(bool hold);

    // The entries of the signal at the level from the one in force at first
    // on, before end (SdfRangeReader); null for an unknown signal or one
    // without blocks at that level. A file on the unit is read from the
    // cache: decode the range first (SdfIntf::Decode), under the same lock.
    std::unique_ptr<SdfRangeReader> RangeReader(quint32 signalId, int level, quint64 first, quint64 end);
    // As SdfIntf::MergedChanges: null for a file on the unit.
    std::unique_ptr<SdfMergedChanges> MergedChanges(const QVector<quint32>& ids, const QVector<int>& cellBytes);
    bool CanMergeChanges() const;

    SdfBlockCache* Cache() const { return cache.get(); }
    SdfBlockIndex* BlockIndex() const { return blockIndex.get(); }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    void SetCursor(const SdfCursor& newCursor);
    bool LoadBlock(const SdfBlockEntry* block);
    bool LoadBlock(const SdfSignal* signal, quint32 signalId, int level, const SdfBlockEntry* block);
    const BlockDecoder* DecoderFor(int level, int width) const;
    SignalValue* ValueObject(const SdfSignal* signal, int level);
    // A new value view of the class that reads the signal's cells at level.
    static SignalValue* NewValueView(const SdfSignal* signal, int level);
    SignalValue* Bind(const SdfEntry& entry);
    void MoveBoundValues(const uchar* oldBegin, const uchar* oldEnd, const SdfValueArray& moved);

    std::unique_ptr<SdfSignalTable> signalTable;
    std::unique_ptr<SdfBlockCache> cache;
    std::unique_ptr<SdfBlockIndex> blockIndex;
    std::unique_ptr<SdfFileInfo> fileInfo;
    std::unique_ptr<FileReader> reader;
    SdfCursor cursor;
    std::unique_ptr<BlockDecoder> rawDecoder;
    std::unique_ptr<BlockDecoder> foldedBitDecoder;
    std::unique_ptr<BlockDecoder> foldedBusDecoder;
    SignalValue* currentValue = nullptr;
    SignalValue* cursorValue = nullptr;  // value object of the cursor's signal and level
    QHash<quint32, SignalValue*> rawValues;
    QHash<quint32, SignalValue*> foldedBitValues;
    QHash<quint32, SignalValue*> foldedBusValues;
};
