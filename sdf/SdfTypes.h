// Small records shared by the signal database reader, decoder and access
// object.
#pragma once

#include <QString>
#include <QVector>

#include <cstring>
#include <memory>
#include <vector>

// The info section of a signal database file.
struct SdfFileInfo
{
    quint64 nrOfSamples = 0;    // all captures together
    quint64 nrOfCaptures = 0;
    quint64 triggerPosition = 0;  // sample offset of the trigger in each capture
    quint64 timeUnitsPerSecond = 0;
    QString unit;               // "ns", "us", ...; empty when not stored
};

// Where the decoder reads: signal, sample number and folding level.
struct SdfCursor
{
    quint32 signalId = 0;
    quint64 timestamp = 0;
    quint8 foldingLevel = 0;  // 0 = full resolution
    qint32 preload = 0;       // 0 in normal use
};

// One block of the block index.
// 24 bytes, the wide fields first: an open file holds one for each of its
// blocks, at least one a signal.
struct SdfBlockEntry
{
    SdfBlockEntry() = default;
    SdfBlockEntry(quint64 offset, quint32 length, quint64 firstTimestamp, quint32 entryCount)
        : offset(offset), firstTimestamp(firstTimestamp), length(length), entryCount(entryCount)
    {
    }

    quint64 offset = 0;
    quint64 firstTimestamp = 0;
    quint32 length = 0;
    quint32 entryCount = 0;
};
static_assert(sizeof(SdfBlockEntry) == 24, "a block's entry stays small");

// One decoded entry: its timestamp (8 bytes, machine order, not necessarily
// aligned) and its cell; both null when there is none.
struct SdfEntry
{
    const uchar* timestamp = nullptr;
    const uchar* cell = nullptr;

    bool IsValid() const { return timestamp != nullptr; }
    explicit operator bool() const { return IsValid(); }
    quint64 Timestamp() const
    {
        quint64 t = 0;
        if (timestamp)
            std::memcpy(&t, timestamp, sizeof t);
        return t;
    }
};

// A range of one signal at one level to bring into the block cache ahead of
// painting. The caller allocates and owns it; the access object fills the
// blocks still to read and their bytes, which the block cache takes over.
struct DecodeCriteria
{
    quint32 signalId = 0;
    quint8 foldingLevel = 0;
    quint64 firstTimestamp = 0;
    quint64 lastTimestamp = 0;
    QVector<const SdfBlockEntry*> blocks;
    std::vector<std::unique_ptr<uchar[]>> blockData;
};
