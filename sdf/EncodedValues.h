// The small types that the encoder and the file writer share: the record
// of a finished block, and the growable memory that collects the block
// index entries of one signal and level (SignalIndices).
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

// The block index entries of one signal at one level, as compact codes,
// until the index section is written.
class SignalIndices : public EncodedSignalMemory
{
public:
    SignalIndices(const SdfSignalDefinition& definition, int level);

    // Four codes: file offset, size, first timestamp, entry count. False
    // when a value does not fit its field.
    bool AddEntry(const EncodedBlockInfo& block);
    // The codes of the signal id, the level and the number of entry codes
    // (four per block), as they precede the entries in the file.
    void Header(const uchar*& data, int& length);

    qint64 Advance(qint64 n) override;
    uchar* Reset() override;

    quint64 Integers() const { return integers; }
    int SignalId() const { return signalId; }
    int Level() const { return level; }

private:
    quint64 integers = 0;
    int signalId;
    int level;
    uchar header[16];
    int headerLength = 0;
};
