// Block decoders: a stored block (coded timestamp deltas and cells) becomes
// an array of fixed-size entries (8-byte timestamp and the cell) that can be
// walked both ways and searched by timestamp.
#pragma once

#include "SdfTypes.h"

#include <memory>

class SdfReadWindow;

class BlockDecoder
{
public:
    virtual ~BlockDecoder();
    // Bytes of one cell of a signal of that width.
    virtual int CellSize(const quint32& width) const = 0;

    // The cell size of a level: raw values at level 0, folded cells above.
    static qint64 CellSizeFor(int level, quint32 width);
};

class BlockDecoderRaw : public BlockDecoder
{
public:
    int CellSize(const quint32& width) const override { return int((quint64(width) + 7) / 8); }
};

class BlockDecoderFoldedBit : public BlockDecoder
{
public:
    int CellSize(const quint32& width) const override { return 1; }
};

class BlockDecoderFoldedBus : public BlockDecoder
{
public:
    int CellSize(const quint32& width) const override { return int(4 * ((quint64(width) + 7) / 8)); }
};

// The entries of one decoded block, in one allocation.
class SdfValueArray
{
public:
    static constexpr int TimestampSize = 8;

    SdfValueArray() = default;
    SdfValueArray(const SdfValueArray&) = delete;
    SdfValueArray& operator=(const SdfValueArray&) = delete;
    ~SdfValueArray();

    bool Allocate(int cellSize, quint32 count);
    void Append(quint64 timestamp, const uchar* cell);
    void Swap(SdfValueArray& other);

    SdfEntry First();
    SdfEntry Last();
    SdfEntry Next();
    SdfEntry Previous();
    SdfEntry Current() const;

    int CellSize() const { return cellSize; }
    int EntrySize() const { return entrySize; }
    qint64 Capacity() const { return capacity; }
    int Count() const { return entrySize ? int((write - begin) / entrySize) : 0; }
    const uchar* Begin() const { return begin; }
    const uchar* End() const { return write; }
    int CursorIndex() const { return entrySize && cursor ? int((cursor - begin) / entrySize) : 0; }
    // Places the cursor on entry i, clamped to the entries present.
    void SetCursorIndex(int i);
    SdfEntry EntryAt(int i) const;

private:
    SdfEntry At(const uchar* p) const;

    int cellSize = 0;
    int entrySize = 0;
    uchar* begin = nullptr;
    uchar* end = nullptr;
    uchar* write = nullptr;
    uchar* cursor = nullptr;
    qint64 capacity = 0;
};

// A block not yet decoded: its bytes, either read beforehand into an owned
// buffer or lying at the read window's cursor.
struct SdfBlockData
{
    SdfReadWindow* window = nullptr;
    std::unique_ptr<uchar[]> bytes;
    qint64 available = 0;  // bytes that may be read from the source
    quint32 entryCount = 0;
    quint32 width = 0;
    quint64 firstTimestamp = 0;
    const BlockDecoder* decoder = nullptr;

    const uchar* Source() const;
};

// The request to cache one block.
struct SdfBlockLoad
{
    quint32 signalId = 0;
    int level = 0;
    quint64 firstTimestamp = 0;
    SdfReadWindow* window = nullptr;  // positioned on the block
    std::unique_ptr<uchar[]> bytes;   // or the bytes, taken over
    quint32 byteLength = 0;
    quint32 entryCount = 0;
    const BlockDecoder* decoder = nullptr;
    bool defer = false;
};

class SdfDecodedBlock
{
public:
    // A pending block for the load (its bytes are taken over), or null when
    // its entries do not fit its bytes or memory runs out.
    static SdfDecodedBlock* Make(SdfBlockLoad& load, quint32 width);
    ~SdfDecodedBlock();
    SdfDecodedBlock(const SdfDecodedBlock&) = delete;
    SdfDecodedBlock& operator=(const SdfDecodedBlock&) = delete;

    // Expands the pending bytes into the value array and frees them; nothing
    // when already decoded.
    bool Decode();
    bool IsPending() const { return data != nullptr; }
    // The entry in force at the timestamp: the last at or before it, or the
    // first when the timestamp precedes the block.
    SdfEntry Seek(quint64 timestamp);

    // Takes over the other block's entries, pending bytes and serial; the
    // other gets this block's, to be deleted by the caller.
    void SwapContent(SdfDecodedBlock& other);

    SdfValueArray& Values() { return values; }
    const SdfValueArray& Values() const { return values; }
    quint64 Serial() const { return serial; }
    // The bytes a cache counted for the block when it took it.
    quint64 CachedBytes() const { return cachedBytes; }
    void SetCachedBytes(quint64 bytes) { cachedBytes = bytes; }
    quint64 FirstTimestamp() const { return firstTimestamp; }

    // Walks count entries of cellSize-byte cells in [bytes, bytes + avail):
    // false when they do not fit.
    static bool Fits(const uchar* bytes, qint64 avail, quint32 count, int cellSize);

private:
    SdfDecodedBlock() = default;

    std::unique_ptr<SdfBlockData> data;
    SdfValueArray values;
    quint64 serial = 0;
    quint64 firstTimestamp = 0;
    quint64 cachedBytes = 0;
};
