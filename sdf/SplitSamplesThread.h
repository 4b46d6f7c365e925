// The split stage of the sample encoder: turns each sample buffer into one
// list of value changes per signal (an AllSignalsList). Every list holds the
// signal's value at the buffer's first sample, then one value at each sample
// whose signal bits differ from the sample before, each stamped with that
// sample's timestamp. Buffers are split in parallel, as SplitSamples jobs in
// a thread pool of the stage's own (not Qt's global one: an encoding that
// itself runs as a task of the global pool would otherwise wait for threads
// it may never get); the lists pool publishes the lists in buffer order.
#pragma once

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVector>
#include <QtEndian>

#include <memory>

class ObjectPool;
class SamplesBuffer;
class AllSignalsList;
class SdfSignalDefinitions;

// Where each signal lies in a sample, computed once per encoding. Samples
// are compared 64 bits at a time; each 64-bit word of a sample lists the
// signals with bits in it and the mask of those bits.
class SplitLayout
{
public:
    SplitLayout(const SdfSignalDefinitions& definitions, int sampleBytes);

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

    // Copies the signal's value out of a sample into out (value bytes).
    void Extract(const uchar* sample, int signal, uchar* out) const
    {
        const Field& f = fields[signal];
        const uchar* p = sample + f.byteOffset;
        if (f.width == 1) {
            out[0] = (p[0] >> f.shift) & 1;
            return;
        }
        if (f.shift + f.width > 64) {
            ExtractWide(f, p, out);
            return;
        }
        // Reads 8 bytes from the byte offset: within the sample, or the
        // bytes behind it that the buffers keep for this.
        quint64 v = qFromLittleEndian<quint64>(p) >> f.shift;
        if (f.width < 64)
            v &= (Q_UINT64_C(1) << f.width) - 1;
        for (int i = 0; i < f.valueBytes; ++i)
            out[i] = uchar(v >> (8 * i));
    }

    int SampleBytes() const { return sampleBytes; }
    int Words() const { return int(wordStart.size()) - 1; }
    const QVector<Field>& Fields() const { return fields; }
    const WordSignal* WordBegin(int word) const { return wordSignals.constData() + wordStart[word]; }
    const WordSignal* WordEnd(int word) const { return wordSignals.constData() + wordStart[word + 1]; }

    // When no two signals share a bit, each bit of a sample names the one
    // signal it belongs to, so a change is found from its bits alone.
    bool ByBit() const { return !bitEntry.isEmpty(); }
    // The bits of the word that belong to some signal.
    quint64 Covered(int word) const { return covered[word]; }
    // The signal and mask of a covered bit (word * 64 + bit).
    const WordSignal& EntryAt(int bit) const { return wordSignals[bitEntry[bit]]; }

private:
    static void ExtractWide(const Field& f, const uchar* p, uchar* out);

    int sampleBytes;
    QVector<Field> fields;
    QVector<int> wordStart;
    QVector<WordSignal> wordSignals;
    QVector<quint64> covered;
    QVector<int> bitEntry;
};

// Splits one sample buffer into one AllSignalsList.
class SplitSamples : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit SplitSamples(const SplitLayout* layout);
    void Set(SamplesBuffer* buffer, int readId, AllSignalsList* list, int writeId);
    void run() override;

Q_SIGNALS:
    void Done(int readId, int writeId);

private:
    const SplitLayout* layout;
    SamplesBuffer* buffer = nullptr;
    int readId = -1;
    AllSignalsList* list = nullptr;
    int writeId = -1;
    QVector<int> lastSample;  // per signal: the sample of its last value
};

class SplitSamplesThreadWorker : public QObject
{
    Q_OBJECT
public:
    SplitSamplesThreadWorker(ObjectPool* samplesPool, ObjectPool* listsPool, const SplitLayout* layout,
                             QThreadPool* jobs);
    ~SplitSamplesThreadWorker() override;

public Q_SLOTS:
    void ReadBufferReady();
    void SplitDone(int readId, int writeId);

private:
    void StartWaiting();
    bool Start();

    ObjectPool* samplesPool;
    ObjectPool* listsPool;
    QThreadPool* jobs;
    QList<SplitSamples*> idleRunnables;  // owned, as are the busy ones
    QList<SplitSamples*> busyRunnables;
    int waiting = 0;
};

class SplitSamplesThread
{
public:
    SplitSamplesThread(ObjectPool* samplesPool, ObjectPool* listsPool, const SdfSignalDefinitions& definitions,
                       int sampleBytes);
    ~SplitSamplesThread();

private:
    SplitLayout layout;
    QThreadPool jobs;
    QThread thread;
    SplitSamplesThreadWorker* worker;
};
