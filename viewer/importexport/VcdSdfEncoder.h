// The VCD import's end of the signal database encoder. The reader collects
// the value changes of all signals, in the order in which it meets them,
// into a change batch (VcdChangeBatch: 16 bytes a change, wider values in
// an arena beside), and hands the batch over when it is full and at the end.
// The encoder sorts each batch by signal and encodes the signals in
// parallel on threads of its own, each signal's changes through its
// SdfSignalEncoder (sdf/SdfSignalEncoder.h: raw blocks and summary levels),
// each thread's blocks gathered in its SdfBlockSink and written in runs.
//
// Memory goes with the changes, not with the declared signals. A dump whose
// changes fit in one batch is encoded from that batch, each signal's state
// freed at once; a signal with fewer values than a summary level's block
// gets its raw block straight from the batch.
//
// A dump of more batches is encoded in one of two ways:
// - Few signals (the default): a signal holds encoding state from the first
//   batch that is not the last one in which it changes (StateBytesOf
//   estimates it), its raw block ends with each batch and its buffer goes
//   with it.
// - Many signals (SetSpill): each batch goes, sorted by signal, to a
//   temporary file beside the new one, in pieces of a group of signals
//   (a slice) each, a few bytes a change. Drain then encodes the signals
//   from their first change to their last, a run of slices (a unit) on
//   each thread at a time: a unit small enough is read whole and its
//   signals are encoded one after the other, so only one signal's state is
//   held at a time; a slice too large for that is read a batch at a time,
//   holding the state of its own signals only. Nothing is held per signal
//   between the batches, and the raw blocks are as long as in a one-batch
//   dump.
//
//     VcdSdfEncoder encoder;
//     encoder.SetFileName(path); encoder.SetSignalDefinitions(&defs);
//     encoder.SetFileInfo(&info);
//     encoder.SetSpill(many);
//     if (encoder.Open() != 0) ...
//     VcdChangeBatch batch(defs.Count());
//     batch.Add(...) ...; encoder.Encode(batch);   // while reading; batch comes back empty
//     encoder.Drain(batch);                        // the last changes; every level written
//     info.nrOfSamples = ...;
//     encoder.Finish(flags);                       // sections, close
//
// The new file is put in place only by Finish: an encoder deleted before
// (after an abort or a refused text) discards it, and the temporary file
// goes with the encoder in any case.
#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QFile;
class SdfFileWriter;
class SdfSignalDefinition;
class SdfSignalDefinitions;
struct SdfFileInfo;
struct SdfSectionFlags;

// Value changes of many signals. A signal is its index (definition id - 1);
// values are (width + 7) / 8 bytes, those of up to 4 bytes kept in the
// change itself. The changes of one signal must come in rising time order;
// the batch keeps only the last value given at a time (Add on the same
// signal and time replaces it).
class VcdChangeBatch
{
public:
    struct Change
    {
        quint64 time;
        quint32 signal;
        quint32 value;  // the bytes, or their offset in the arena
    };

    // valueBytes: of each signal by index; not owned, outlives the batch.
    explicit VcdChangeBatch(const std::vector<int>* valueBytes = nullptr) : valueBytes(valueBytes) {}

    void SetValueBytes(const std::vector<int>* bytes) { valueBytes = bytes; }
    // lastChange: where the signal's last change went, kept by the caller
    // per signal (an index that is out of date is recognised as such).
    // sameStep false: the caller knows that the signal's last change was at
    // another time, and the batch does not look at it.
    void Add(quint32 signal, quint64 time, const uchar* value, quint32& lastChange, bool sameStep = true);
    void Clear()
    {
        changes.clear();
        arena.clear();
    }
    // Room for that many changes: address space only, until they come.
    void Reserve(size_t count) { changes.reserve(count); }
    size_t Reserved() const { return changes.capacity(); }
    bool IsEmpty() const { return changes.empty(); }
    // Bytes a change of a value of that many bytes takes.
    static qint64 BytesOf(int valueBytes);
    // Bytes held by the changes and their values.
    qint64 Bytes() const { return qint64(changes.size()) * qint64(sizeof(Change)) + qint64(arena.size()); }
    // Bytes allocated, as held until the batch goes.
    qint64 Capacity() const
    {
        return qint64(changes.capacity()) * qint64(sizeof(Change)) + qint64(arena.capacity());
    }
    const std::vector<Change>& Changes() const { return changes; }
    const uchar* Value(const Change& change) const;
    // The changes and values (not the widths) of the two batches.
    void Swap(VcdChangeBatch& other)
    {
        changes.swap(other.changes);
        arena.swap(other.arena);
    }

private:
    const std::vector<int>* valueBytes;
    std::vector<Change> changes;
    std::vector<uchar> arena;
};

class VcdSdfEncoder
{
public:
    VcdSdfEncoder();
    ~VcdSdfEncoder();
    VcdSdfEncoder(const VcdSdfEncoder&) = delete;
    VcdSdfEncoder& operator=(const VcdSdfEncoder&) = delete;

    void SetFileName(const QString& name) { fileName = name; }
    // Not owned; both must outlive the encoder's work. Ids run 1, 2, 3 ...
    void SetSignalDefinitions(const SdfSignalDefinitions* definitions) { signalDefinitions = definitions; }
    void SetFileInfo(const SdfFileInfo* info) { fileInfo = info; }
    // Batches before the last go to a temporary file, and the signals are
    // encoded from it at Drain (above). Before Open.
    void SetSpill(bool spill) { spillAsked = spill; }
    bool Spills() const { return spillAsked; }
    // Bytes the encoding from the temporary file may hold at Drain: the
    // units being encoded and their signals' state. Before Drain.
    void SetSpillBudget(qint64 bytes) { spillBudget = bytes; }

    // Creates a new file (never appends). 0, or -1 when it cannot be made.
    int Open();
    // Starts encoding the batch after the one before it is done, and gives
    // back an empty batch (the caller's is swapped). 0, or -1 when the
    // encoding failed or was aborted.
    int Encode(VcdChangeBatch& batch);
    // Encodes the last batch and every signal's summary levels; returns when
    // all is written. 0, or -1 when a block could not be written, the memory
    // ran out or a unit of the temporary file needs more than the budget.
    int Drain(VcdChangeBatch& last);
    // Writes the closing sections and closes the file. 0, or -1.
    int Finish(const SdfSectionFlags& flags);
    // From any thread: the encoding stops at the next signal.
    void Abort() { aborted.store(true); }
    // A flag of the caller's that aborts as Abort does (not owned; null:
    // none).
    void SetAbortFlag(const std::atomic<bool>* flag) { abortFlag = flag; }
    // The memory ran out while encoding.
    bool OutOfMemory() const { return outOfMemory.load(); }
    // Drain failed since a unit of the temporary file would need more than
    // the budget: the signals of the largest unit.
    int SignalsOverBudget() const { return signalsOverBudget; }
    // After a failure: the system's reason of the first failed open, write
    // or rename of the new file or the temporary file ("File too large");
    // empty when the system gave none.
    QString FailureReason() const;

    // Bytes the encoding state of one signal of that value width holds
    // between batches, about.
    static qint64 StateBytesOf(int valueBytes);
    // Bytes the state of a signal of that value width may come to when it
    // changes all through a long dump: its summary levels' open blocks.
    static qint64 BusyStateBytesOf(int valueBytes);
    // Bytes an encoder thread holds while it encodes values of that width
    // (beside the changes of the batch, about as many again).
    static qint64 WorkBytesOf(int valueBytes);
    // Bytes the temporary file's bookkeeping takes for each batch (with
    // SetSpill), beside the one-time share that Open sets up.
    qint64 SpillBytesPerBatch() const;

private:
    struct SignalState;
    struct Worker;
    struct Unit;
    struct Piece;

    void Wait();
    bool TakeBatch(VcdChangeBatch& batch, bool more);
    bool SortRunning();
    void Run(bool last);
    void EncodeSignals(Worker& worker, bool last);
    void EncodeSignal(Worker& worker, quint32 signal, bool last);

    // The temporary file.
    void SetUpSlices();
    bool OpenSpill();
    void SpillRunning();
    bool SpillWrite(const uchar* data, qint64 size);
    bool SpillRead(qint64 offset, qint64 size, uchar* out);
    void KeepReason(const QString& reason);
    void KeepSpillReason();
    int EncodeSpilled();
    void EncodeUnits(Worker& worker, const std::vector<Unit>& units, std::atomic<size_t>& next);
    void EncodeWhole(Worker& worker, const Unit& unit);
    void EncodeSliceByBatch(Worker& worker, const Unit& unit);
    qint64 PieceBegin(size_t batch, size_t slice) const;
    qint64 PieceEnd(size_t batch, size_t slice) const;

    QString fileName;
    const SdfSignalDefinitions* signalDefinitions = nullptr;
    const SdfFileInfo* fileInfo = nullptr;
    std::unique_ptr<SdfFileWriter> writer;
    std::vector<const SdfSignalDefinition*> definitions;  // by signal index
    std::vector<int> valueBytes;                           // by signal index
    std::vector<std::unique_ptr<SignalState>> states;     // by signal index; empty until needed
    std::vector<std::unique_ptr<Worker>> workers;

    // The batch being encoded, and its changes sorted by signal: those of
    // signal s from start[s] to start[s + 1], in time order.
    VcdChangeBatch running;
    std::unique_ptr<VcdChangeBatch::Change[]> sorted;
    size_t sortedCapacity = 0;
    std::vector<quint32> start;
    std::atomic<int> nextSignal{0};
    int signalsPerTurn = 1;
    std::thread runner;

    // The temporary file: the first signal of each slice (and the count at
    // the end); for each batch where its pieces begin in the file, and the
    // end of each slice's piece from there.
    bool spillAsked = false;
    bool spilling = false;  // a batch went to the file
    qint64 spillBudget = 0;
    std::unique_ptr<QFile> spillFile;
    QMutex spillMutex;  // reads of the encoding threads
    qint64 spillSize = 0;
    std::vector<quint32> sliceStart;
    std::vector<quint32> sliceOf;  // by signal index
    std::vector<qint64> batchBase;
    std::vector<quint32> pieceEnds;  // batch * slices + slice
    std::vector<uchar> spillBuffer;
    int signalsOverBudget = 0;
    mutable QMutex reasonMutex;  // over failureReason, kept from any thread
    QString failureReason;       // the temporary file's, or the writer's once it is gone

    bool Stopped() const
    {
        return aborted.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed) ||
               (abortFlag && abortFlag->load(std::memory_order_relaxed));
    }

    std::atomic<bool> aborted{false};
    const std::atomic<bool>* abortFlag = nullptr;
    std::atomic<bool> failed{false};
    std::atomic<bool> outOfMemory{false};
};
