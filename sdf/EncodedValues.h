// The small types that the encoder and the file writer share: the record
// of a finished block, and a growable byte memory.
#pragma once

#include <QtGlobal>

class SdfSignalDefinition;

// Timestamps are sample numbers or the producer's time units, below 2^56.
constexpr quint64 SdfTimestampMask = (Q_UINT64_C(1) << 56) - 1;

// A block handed to the writer: its bytes, the signal and level, the
// timestamp of its first entry and its entry count. The writer sets the
// file offset when it writes the block.
struct EncodedBlockInfo
{
    const uchar* data = nullptr;
    qint64 size = 0;
    const SdfSignalDefinition* definition = nullptr;
    quint64 firstTimestamp = 0;
    int count = 0;
    int level = 0;
    qint64 fileOffset = 0;
};

// A growable byte area: the first allocation has the initial size, each
// growth adds at least the growth and half the size so far, and `margin`
// bytes stay free before the end.
class EncodedSignalMemory
{
public:
    EncodedSignalMemory(qint64 initialSize, qint64 growth, qint64 margin);
    EncodedSignalMemory(const EncodedSignalMemory&) = delete;
    EncodedSignalMemory& operator=(const EncodedSignalMemory&) = delete;
    virtual ~EncodedSignalMemory();

    // Makes room for n more bytes at the write position.
    void EnsureRoom(qint64 n)
    {
        if (writePosition + n >= limit)
            Grow(n);
    }
    virtual qint64 Advance(qint64 n);
    virtual uchar* Reset();
    // Moves the write position on without the bookkeeping of Advance.
    void Skip(qint64 n) { writePosition += n; }

    uchar* WritePosition() const { return writePosition; }
    uchar* Data() const { return start; }
    qint64 UsedSize() const { return writePosition - start; }
    qint64 Capacity() const { return capacity; }

private:
    void Grow(qint64 n);

    qint64 margin;
    qint64 growth;
    qint64 capacity;
    uchar* start;
    uchar* writePosition;
    uchar* limit;
    uchar* end;
};
