// The input-signal front end of the encoder: for producers that deliver
// values signal by signal rather than whole samples. (The VCD import has
// an end of its own, viewer/importexport/VcdSdfEncoder, over the same
// per-signal encoder: it sorts its changes by signal in batches and encodes
// them on its threads without a further copy.)
//
//     InputSignalsEncoder encoder;
//     if (encoder.Open(path, &definitions, &info) != 0) ...
//     encoder.AddValues(id, timestamps, values, count);   // per run, any order of signals
//     encoder.Finish();
//     info.nrOfSamples = ...;
//     encoder.WriteAndClose(flags);
//
// A run's timestamps must rise, and each signal's runs must follow each
// other in time. Values are (width + 7) / 8 bytes each, back to back; bits
// above the width are ignored. Only changes are kept: a value equal to the
// signal's value before it (in its run or the run before) is dropped. All
// calls on one thread.
//
// The calling thread keeps the changes and packs them, signal after
// signal, into jobs of about JobBytes; each signal belongs to one of the
// encoder's threads, which encodes its jobs in order into the signal's raw
// blocks and summary levels (sdf/SdfSignalEncoder.h). A raw block is
// written when it holds the hand-on count (SdfHandOnValues). Memory: the
// jobs in flight (a caller that runs ahead waits) and, per declared signal,
// a few hundred bytes of state and its open blocks; nothing is allocated
// for a signal before its first value.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SdfFileWriter;
class SdfSignalDefinition;
class SdfSignalDefinitions;
class SdfSignalEncoder;
struct SdfFileInfo;
struct SdfSectionFlags;

class InputSignalsEncoder
{
public:
    // Bytes of changes a job gathers before it goes to its thread.
    static constexpr int JobBytes = 64 * 1024;
    // Bytes of jobs a thread may have waiting before the caller waits.
    static constexpr qint64 QueueBytes = qint64(4) << 20;

    InputSignalsEncoder();
    ~InputSignalsEncoder();
    InputSignalsEncoder(const InputSignalsEncoder&) = delete;
    InputSignalsEncoder& operator=(const InputSignalsEncoder&) = delete;

    // 0, or -1 when the file cannot be opened.
    int Open(const QString& fileName, const SdfSignalDefinitions* definitions, const SdfFileInfo* fileInfo);
    // 0, or -1 when not open or the signal is not defined.
    int AddValues(int signalId, const quint64* timestamps, const uchar* values, int count);
    // Returns when every value is written. 0, or -1 when a block was not.
    int Finish();
    // Writes the sections, closes the file and stops the threads.
    int WriteAndClose(const SdfSectionFlags& flags);
    // After a failure: the system's reason of the first failed open, write
    // or rename of the file; empty when the system gave none. Kept until
    // the next Open.
    QString FailureReason() const;

    // Bytes the encoder holds for its signals now (state, last values and
    // open blocks), without the jobs in flight; only between calls, and
    // exact only once Finish has returned.
    qint64 SignalBytes() const;

private:
    struct Worker;
    struct Signal;

    int IndexOf(int signalId) const;
    void Push(int worker);
    void Teardown();

    const SdfSignalDefinitions* definitions = nullptr;
    std::unique_ptr<SdfFileWriter> writer;
    QString failureReason;  // the writer's, once it is gone
    int handOn = 0;
    std::vector<int> ids;         // in definition order
    std::vector<Signal> signalState;  // the caller's side: last values
    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex mutex;  // over the workers' queues and the spare jobs
    std::condition_variable queueSpace;
    std::vector<std::vector<uchar>> spareJobs;
    bool finished = false;
};
