// The work of the sample encoder behind SignalDataBaseEncoderForSamples.
//
// The signals are dealt into groups, each group a few 64-bit words of the
// sample (or a part of one word, for narrow samples). A job takes one group
// through one buffer of samples from end to end: it compares each sample
// with the one before, 64 bits at a time, finds the changed bits of its
// words, and hands each change straight to its signal's SdfSignalEncoder,
// which writes the raw entry and folds the summary levels. At the end of
// each buffer a signal whose open raw block holds the hand-on count of
// values writes it.
//
// Jobs of different groups run in parallel on the encoder's threads; the
// buffers of one group are taken in order, so each signal's values stay in
// time order. A buffer goes back to the pool when every group is through
// with it. The threads are the encoder's own, never Qt's global pool, so a
// producer may itself be a task of that pool.
#pragma once

#include "SdfSignalEncoder.h"

#include <QVector>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SamplesBuffer;
class SamplesBufferPool;
class SdfFileWriter;
class SdfSignalDefinitions;

// Where each signal lies in a sample, and the groups of signals, computed
// once per encoding.
class SdfSampleLayout
{
public:
    // Groups made for each encoder thread, so that a thread that falls
    // behind holds back only a part of the work.
    static constexpr int GroupsPerThread = 2;

    // weights: the work of each signal (in definition order) a group's
    // share is measured in; none: its bits.
    SdfSampleLayout(const SdfSignalDefinitions& definitions, int sampleBytes, int groupCount,
                    const QVector<double>* weights = nullptr);

    // The work of the samples of one buffer, measured on them: for each
    // 64-bit word of the sample, how often one of its bits changes from one
    // sample to the next (a share of 64 bits times the samples). The
    // encoder takes as many groups, and threads, as that work gains from.
    static QVector<double> BitActivity(const uchar* samples, int count, int stride, int sampleBytes,
                                       const uchar* previous);
    // The work of each signal per sample, in word scans (WorkOfChange a
    // change), from the activity of its first word.
    static QVector<double> SignalWork(const SdfSignalDefinitions& definitions, const QVector<double>& activity);
    // Groups the work of the signals pays for: one for each MinGroupWork,
    // at least one and at most most.
    static int GroupsFor(const QVector<double>& work, int most);

    // A change costs about this many scans of a sample word (the 64-bit
    // busy capture on one thread against the quiet one), and a group pays
    // for its own pass over the samples and its thread from this much work
    // a sample.
    static constexpr double WorkOfChange = 16;
    static constexpr double MinGroupWork = 4;

    struct Field
    {
        int byteOffset;
        int shift;
        int width;
        int valueBytes;
        uchar lastByteMask;
        bool spill;  // the last value byte takes bits of the following sample byte
    };
    struct WordSignal
    {
        int signal;  // index in definition order
        quint64 mask;
    };
    struct Word
    {
        int word;
        quint64 mask;  // the bits of the group's signals
        QVector<WordSignal> signalsIn;  // the group's signals with bits in it
    };
    struct Group
    {
        QVector<int> signalList;  // indexes in definition order
        QVector<Word> words;
        bool bitsOnly = true;  // every signal a single bit, none sharing it
        // Every signal within one word, none sharing a bit: the buffer is
        // taken word by word, which keeps the signals in hand few.
        bool wordByWord = true;
    };

    // Copies the signal's value out of a sample into out (value bytes).
    // Reads up to 8 bytes behind the signal's last byte: the buffers keep
    // them.
    void Extract(const uchar* sample, int signal, uchar* out) const;

    int SampleBytes() const { return sampleBytes; }
    int SignalCount() const { return fields.size(); }
    const QVector<Field>& Fields() const { return fields; }
    const QVector<Group>& Groups() const { return groups; }
    // No two signals share a bit: each changed bit names one signal.
    bool Disjoint() const { return disjoint; }
    // The signal of a sample bit (word * 64 + bit), -1 for a bit of none;
    // only when disjoint.
    const int& SignalOfBit(int bit) const { return bitSignal[bit]; }
    // The bits of the signal in a word.
    quint64 MaskOf(int signal, int word) const;

private:
    static void ExtractWide(const Field& f, const uchar* p, uchar* out);

    int sampleBytes;
    QVector<Field> fields;
    QVector<Group> groups;
    QVector<int> bitSignal;
    bool disjoint = true;
};

// A thread that writes the runs of blocks the encoder's threads gather, one
// run after the other in the order they come: the file takes one write at a
// time, and an encoding thread that waited for its turn would hold back
// every group behind it. The runs' buffers go back and forth between the
// sinks and the queue; a sink waits only when every buffer is in the queue,
// which bounds memory.
class SdfBlockQueue
{
public:
    // buffers: runs in the queue at most. The writer is not owned.
    SdfBlockQueue(SdfFileWriter* writer, int buffers);
    // Writes what it holds first.
    ~SdfBlockQueue();
    SdfBlockQueue(const SdfBlockQueue&) = delete;
    SdfBlockQueue& operator=(const SdfBlockQueue&) = delete;

    // Takes the run's bytes and blocks (whose file offsets hold their
    // offsets in the run) and gives the run an empty buffer of the queue's.
    void Submit(SdfByteRun& run, QVector<EncodedBlockInfo>& blocks);
    // Returns when every run taken is written.
    void Finish();

private:
    struct Item
    {
        uchar* data = nullptr;
        qint64 size = 0;
        qint64 capacity = 0;
        QVector<EncodedBlockInfo> blocks;
    };
    void Run();

    SdfFileWriter* writer;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> waiting;  // in the order taken
    std::vector<Item> spare;   // empty buffers
    int inFlight = 0;           // taken and not yet written
    const int most;
    bool stopping = false;
    std::thread thread;
};

// The encoder's threads and the jobs they share.
class SdfSampleWorkers
{
public:
    // handOn: values after which a raw block is written at the end of a
    // buffer. Neither the layout, the encoders, the writer nor the pool is
    // owned; all must outlive the workers.
    SdfSampleWorkers(const SdfSampleLayout& layout, std::vector<SdfSignalEncoder>& encoders, SdfFileWriter* writer,
                     SamplesBufferPool* pool, int threads, int handOn);
    // Without Finish: the threads stop after the job they run.
    ~SdfSampleWorkers();
    SdfSampleWorkers(const SdfSampleWorkers&) = delete;
    SdfSampleWorkers& operator=(const SdfSampleWorkers&) = delete;

    // A filled buffer, taken for reading from the pool (with its index);
    // it goes back to the pool once every group is through with it.
    void Publish(SamplesBuffer* buffer, int readIndex);
    // After the last buffer: returns when every signal's blocks are written.
    void Finish();
    // The threads started (they end with Finish).
    int ThreadCount() const { return threadCount; }

private:
    struct Chunk
    {
        SamplesBuffer* buffer = nullptr;
        int readIndex = -1;
        quint64 firstSampleIndex = 0;  // counted over the whole encoding
        int groupsLeft = 0;
    };
    struct GroupState
    {
        quint64 next = 0;  // sequence number of the next buffer
        bool running = false;
        bool finished = false;
    };

    void Run();
    void EncodeGroup(int group, const Chunk& chunk, SdfBlockSink& sink);

    const SdfSampleLayout& layout;
    std::vector<SdfSignalEncoder>& encoders;
    SdfFileWriter* writer;
    SamplesBufferPool* pool;
    const int handOn;
    SdfBlockQueue queue;
    std::vector<quint64> lastSeen;  // per signal: the sample index of its last value + 1
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Chunk> ring;  // by sequence number modulo its size
    std::vector<GroupState> groups;
    quint64 published = 0;
    quint64 samplesPublished = 0;
    int finishedGroups = 0;
    bool finishing = false;
    bool stopping = false;
    std::vector<std::thread> workers;
    int threadCount = 0;
};
