// The VCD import's end of the signal database encoder. The reader collects
// the value changes of all signals, in the order in which it meets them,
// into a change batch (VcdChangeBatch: 16 bytes a change, wider values in
// an arena beside), and hands the batch over when it is full and at the end.
// The encoder sorts each batch by signal and encodes the signals in
// parallel on threads of its own, each signal's changes through its
// SdfSignalEncoder (sdf/SdfSignalEncoder.h: raw blocks and summary levels),
// each thread's blocks gathered in its SdfBlockSink and written in runs.
//
// Memory goes with the changes, not with the declared signals: a signal
// holds encoding state only from the first batch that is not the last one
// in which it changes (StateBytesOf estimates it), and the last batch
// encodes, folds and frees each signal at once; a signal's raw block ends
// with each batch, and its buffer goes with it. A signal met only in the
// last batch with fewer values than a summary level's block gets its raw
// block straight from the batch. A dump whose changes fit in one batch
// therefore never holds more than a few signals' state.
//
//     VcdSdfEncoder encoder;
//     encoder.SetFileName(path); encoder.SetSignalDefinitions(&defs);
//     encoder.SetFileInfo(&info);
//     if (encoder.Open() != 0) ...
//     VcdChangeBatch batch(defs.Count());
//     batch.Add(...) ...; encoder.Encode(batch);   // while reading; batch comes back empty
//     encoder.Drain(batch);                        // the last changes; every level written
//     info.nrOfSamples = ...;
//     encoder.Finish(flags);                       // sections, close
//
// The new file is put in place only by Finish: an encoder deleted before
// (after an abort or a refused text) discards it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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
    void Add(quint32 signal, quint64 time, const uchar* value, quint32& lastChange);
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

    // Creates a new file (never appends). 0, or -1 when it cannot be made.
    int Open();
    // Starts encoding the batch after the one before it is done, and gives
    // back an empty batch (the caller's is swapped). 0, or -1 when the
    // encoding failed or was aborted.
    int Encode(VcdChangeBatch& batch);
    // Encodes the last batch and every signal's summary levels; returns when
    // all is written. 0, or -1 when a block could not be written or the
    // memory ran out.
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

    // Bytes the encoding state of one signal of that value width holds
    // between batches, about.
    static qint64 StateBytesOf(int valueBytes);
    // Bytes an encoder thread holds while it encodes values of that width
    // (beside the changes of the batch, about as many again).
    static qint64 WorkBytesOf(int valueBytes);

private:
    struct SignalState;
    struct Worker;

    void Wait();
    bool TakeBatch(VcdChangeBatch& batch);
    void Run(bool last);
    void EncodeSignals(Worker& worker, bool last);
    void EncodeSignal(Worker& worker, quint32 signal, bool last);

    QString fileName;
    const SdfSignalDefinitions* signalDefinitions = nullptr;
    const SdfFileInfo* fileInfo = nullptr;
    std::unique_ptr<SdfFileWriter> writer;
    std::vector<const SdfSignalDefinition*> definitions;  // by signal index
    std::vector<int> valueBytes;                           // by signal index
    std::vector<std::unique_ptr<SignalState>> states;     // by signal index; empty until needed
    std::vector<std::unique_ptr<Worker>> workers;

    // The batch being encoded, sorted by signal: for each signal the
    // positions of its changes in order, from start[s] to start[s + 1].
    VcdChangeBatch running;
    std::vector<quint32> order;
    std::vector<quint32> start;
    std::atomic<int> nextSignal{0};
    int signalsPerTurn = 1;
    std::thread runner;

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
