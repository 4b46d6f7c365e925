// The entries of one signal at one folding level over a range of samples,
// read straight from the file's blocks for painting: first the entry in
// force at the range's first sample (the signal's first entry when the
// range begins before it), then every later entry before the range's end,
// across block ends. The decoder makes one under the access object's lock;
// it is then read on any one thread while its maker keeps holding that
// lock, several readers at once (the file is neither closed nor changed
// meanwhile).
//
// A local file's blocks are read piece by piece into a buffer the caller
// lends (pread), and the entries of a raw block before the range are only
// stepped over, never expanded: a block of tens of thousands of entries
// costs little more than the part shown. A file on the unit is read from
// the decoded blocks that the decoder's cache holds for the range.
//
// A block that cannot be read or ends before its entries do ends the
// entries there.
#pragma once

#include "SdfTypes.h"

#include <QVector>

#include <memory>
#include <vector>

class SdfDecodedBlock;
class SdfReadWindow;
class SignalValue;

class SdfRangeReader
{
public:
    struct Entry
    {
        quint64 timestamp;
        const uchar* cell;  // CellSize() bytes as the file stores them
    };

    // Local: the blocks of the range in file order, read through window.
    // view: a value view of the signal at the level, taken over.
    SdfRangeReader(const QVector<SdfBlockEntry>& blocks, const SdfReadWindow* window, std::unique_ptr<SignalValue> view,
                   int cellSize, quint64 first, quint64 end);
    // On the unit: the decoded blocks of the range, in order, held by the
    // decoder's cache.
    SdfRangeReader(const QVector<const SdfDecodedBlock*>& blocks, std::unique_ptr<SignalValue> view, int cellSize,
                   quint64 first, quint64 end);
    ~SdfRangeReader();
    SdfRangeReader(const SdfRangeReader&) = delete;
    SdfRangeReader& operator=(const SdfRangeReader&) = delete;

    // A view of the signal at the level, for the values of a cell (bind it
    // to the cell first); the reader's own.
    SignalValue* View() const { return view.get(); }
    int CellSize() const { return cellSize; }
    quint64 First() const { return first; }
    quint64 End() const { return end; }

    // The buffer a local file's bytes are read into, reused from reader to
    // reader by the thread that reads; without one the reader keeps its own.
    void SetBuffer(std::vector<uchar>* buffer) { this->buffer = buffer; }

    // Fills out with up to capacity entries, in order; 0 once there are no
    // more. Their cells stay valid until the next call.
    int Read(Entry* out, int capacity);
    // Whether the entries ended early: a block that could not be read or
    // that is damaged.
    bool Failed() const { return failed; }

private:
    enum class Stage { Start, Entries, Done };

    // Local file: the next entry of the current block; false at its end or
    // when the bytes run out.
    bool ParseEntry(Entry& entry);
    // The entry at p, when a whole entry of the largest size is in the
    // buffer (no bounds to check).
    void ParseWhole(Entry& entry);
    // Makes need bytes of the current block available from p on (fewer at
    // the block's end), keeping the bytes from keep on; false on a failed
    // read.
    bool Fill(qint64 need, qint64* keep = nullptr);
    bool StartBlock(int index);
    // The entry in force at first, from the first block.
    bool FindStart(Entry& entry);
    bool DecodedEntry(Entry& entry);
    void Finish(bool failure);

    QVector<SdfBlockEntry> blocks;
    QVector<const SdfDecodedBlock*> decoded;
    const SdfReadWindow* window = nullptr;
    std::unique_ptr<SignalValue> view;
    int cellSize = 0;
    // The longest entry and the byte more that reading a code whole looks
    // at: with as many bytes in the buffer, no bound is checked.
    qint64 maxEntry = 0;
    quint64 first = 0;
    quint64 end = 0;
    Stage stage = Stage::Start;
    bool failed = false;
    // The first entry after the one in force, read while looking for it.
    bool lookahead = false;
    Entry next{0, nullptr};

    std::vector<uchar>* buffer = nullptr;
    std::vector<uchar> ownBuffer;
    int block = -1;            // current block
    quint32 entriesLeft = 0;   // in the current block
    qint64 readPos = 0;        // bytes of the current block read so far
    qint64 p = 0;              // next unparsed byte in the buffer
    qint64 filled = 0;         // bytes in the buffer
    int index = 0;             // next entry of a decoded block
};
