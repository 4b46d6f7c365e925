// The value changes of many signals of a local signal database file over a
// range of samples, merged: in time order, and at one time in the order in
// which the signals were given. For a writer that writes every change (the
// VCD export), whatever the number and width of the signals, within a
// bounded amount of memory.
//
// Only raw (level 0) entries are read, straight from the file (pread), a
// window of time at a time: the signals that change in the window are read
// in file order, in runs, their entries taken up to the window's end, and
// the window's changes sorted by time. The window follows the changes: it
// widens while few come, narrows when many do, and a single time whose
// changes would take more than the budget is handed out in pieces (the
// signals of each piece in order). Nothing is kept for a signal between
// windows but where its entries go on (a few dozen bytes).
//
// What a signal gives, as the decoder's cursor gives it:
// - at the range's first sample, the value in force: of the signal's block
//   in force there (the one starting there, else the one before, else the
//   first), the entry at that sample, else the one before it, else the
//   block's first entry, which is then not in force but the first change;
// - then every later entry, across block ends, whose time lies after the
//   one taken before it (an entry at or before it is passed over), up to
//   the range's last sample.
// A signal without raw blocks has no value and no change. A block without
// entries, or whose entries run past its bytes, ends the signal's changes
// there; a read of the file that fails ends every change (Failed).
//
//     SdfMergedChanges changes(window, columns, samples);
//     changes.Start(first, last);
//     while (changes.NextStart(begin, end)) ...   // the values in force, column by column
//     while (changes.Next(begin, end)) ...        // the changes, a window at a time
#pragma once

#include "SdfTypes.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class SdfReadWindow;

class SdfMergedChanges
{
public:
    // One signal to read: its raw blocks in time order (not owned; they must
    // stay valid and unchanged while the object is used) and the bytes of
    // its values. No blocks: a signal without values.
    struct Source
    {
        const SdfBlockEntry* blocks = nullptr;
        int blockCount = 0;
        int cellBytes = 0;
    };

    // A change, or a value in force: the time of its entry, the signal's
    // place in the list given, and where its value lies (Value).
    struct Change
    {
        // Left unset: room for a window's changes is made without writing it.
        Change() {}
        Change(quint64 time, quint32 column, quint32 value) : time(time), column(column), value(value) {}
        quint64 time;
        quint32 column;
        quint32 value;  // NoValue: none in force
    };
    static constexpr quint32 NoValue = 0xFFFFFFFFu;
    // A value kept among the quiet changes, not in the window's bytes.
    static constexpr quint32 QuietValue = 0x80000000u;

    // What the object holds at most, beside a few dozen bytes for each
    // signal, by default.
    static constexpr qint64 DefaultBudget = qint64(64) << 20;

    // window: the open file's, which reads it (SdfReadWindow::CanReadAt);
    // samples: the file's number of samples, the end of its last blocks.
    SdfMergedChanges(const SdfReadWindow* window, std::vector<Source> sources, quint64 samples);
    ~SdfMergedChanges();
    SdfMergedChanges(const SdfMergedChanges&) = delete;
    SdfMergedChanges& operator=(const SdfMergedChanges&) = delete;

    // The memory the reading may hold (values, changes and the file's bytes
    // read); at least a few MiB are taken. Before Start.
    void SetBudget(qint64 bytes);
    int Count() const;

    // Positions every signal at first; changes up to last are given.
    void Start(quint64 first, quint64 last);
    // The values in force at first, a run of signals at a time, every
    // signal once in the order given: false when all were given. Valid
    // until the next call of NextStart or Next.
    bool NextStart(const Change*& begin, const Change*& end);
    // The next changes after first, up to last, in time order and at one
    // time in the order of the signals; false at the end. Valid until the
    // next call. The values in force are all given first.
    bool Next(const Change*& begin, const Change*& end);
    // The bytes of a change's value (cellBytes of its signal).
    const uchar* Value(const Change& change) const
    {
        return change.value & QuietValue ? quietValues.data() + (change.value & ~QuietValue)
                                         : arena.get() + change.value;
    }

    // A read of the file failed: the changes ended early.
    bool Failed() const { return failed; }

private:
    struct Column;
    struct Request;
    struct Undo;
    struct Queue;

    void Normalise(Column& column) const;
    quint64 BlockEnd(const Column& column) const;
    qint64 Estimate(const Column& column, quint64 until) const;
    qint64 Plan(const std::vector<quint32>& indexes, quint64 until, bool normalise);
    bool ReadPlanned();
    bool TopUp(quint32 k, qint64 wanted);
    bool TakeColumn(quint32 k, quint64 until);
    // Puts the columns in force at time t0 into the pieces of a single time.
    void BeginPieces(quint64 t0);
    bool Position(quint32 k);
    void SortWindow(quint64 t0);
    void SortChanges(std::vector<Change>& list, quint64 t0);
    void TakeQuiet(Column& column, quint32 index, const uchar* p, qint64 avail);
    void MergeQuiet(quint64 until, quint32 lastColumn);
    // Puts the column into the queue by its next change, unless it has none
    // up to last; given back from a window that is taken anew.
    void PushColumn(quint32 index);
    void ReturnColumn(quint32 index);

    const SdfReadWindow* window;
    std::vector<Column> columns;
    quint64 samples;
    quint64 first = 0;
    quint64 last = 0;
    bool failed = false;

    qint64 budget = DefaultBudget;
    qint64 arenaBytes = 0;
    size_t maxChanges = 0;
    std::unique_ptr<uchar[]> arena;
    qint64 arenaUsed = 0;
    std::vector<uchar> run;      // a run of blocks read at once
    std::vector<uchar> scratch;  // the block in force read on while looking for the value at first
    std::vector<uchar> kept;     // the cell of the entry in force, once its bytes go
    size_t maxTouched = 0;       // columns in a window
    std::vector<Change> changes;
    std::vector<Change> sorted;
    std::vector<Request> requests;
    std::vector<quint32> order;  // of the requests by place in the file
    std::vector<quint32> sortTemp;
    std::vector<Undo> undo;

    // Start: the next column to position.
    quint32 nextStart = 0;
    bool started = false;
    // The columns with a change to come, by its time.
    std::unique_ptr<Queue> queue;
    quint64 span = 1;
    // A single time handed out in pieces: its columns, and the next one.
    std::vector<quint32> pending;
    size_t pendingAt = 0;
    quint64 pendingTime = 0;
    std::vector<quint32> touched;
    // The changes of columns whose last block was read whole when they were
    // positioned, in time order, and their values: the windows need not
    // come back to them.
    std::vector<Change> quiet;
    size_t quietAt = 0;
    std::vector<uchar> quietValues;
    size_t quietCapacity = 0;
    qint64 quietValueCapacity = 0;
};
