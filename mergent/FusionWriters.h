// The sample buffer pool between the producer of combined records (the
// range pump, Raw2X) and the writer threads that store them: RawWriter as a
// .rawd/.rawi pair, SdfWriter as a signal database file with time stamps.
//
// Producer cycle: AcquireFree, fill data, set level and last, Commit.
// Consumer cycle: AcquireFilled, use level records, Release. Exactly one
// buffer of a run carries the last flag; the writer takes none after it.
#pragma once

#include "AlignOffsets.h"
#include "MgTypes.h"
#include "OutputStage.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

struct SampleBuffer
{
    std::vector<uchar> data;
    quint32 capacity = 0;  // records
    quint32 level = 0;     // records filled
    bool last = false;
};

class SampleBufferPool
{
public:
    static constexpr quint32 RecordsPerBuffer = 1024;
    static constexpr int BufferCount = 2;
    // What a sample merge uses: large buffers, so that the inputs are read
    // and the output written in long runs, and enough of them that reading
    // and writing overlap. Below 2 MiB, the size of a huge page: the kernel
    // put larger buffers on huge pages, and writes from those into the page
    // cache took four times as long (Linux 6.18: four inputs fused at 300
    // against 950 MB/s).
    static constexpr quint32 MergeRecordsPerBuffer = 65536;
    static constexpr qint64 MergeBufferBytes = qint64(1) << 20;
    static constexpr int MergeBufferCount = 4;

    SampleBufferPool() = default;
    SampleBufferPool(const SampleBufferPool&) = delete;
    SampleBufferPool& operator=(const SampleBufferPool&) = delete;
    ~SampleBufferPool() { FreeAll(); }

    // Empty buffers of recordBytes × records bytes. Only between runs.
    void Reset(quint32 recordBytes, quint32 records = RecordsPerBuffer, int buffers = BufferCount);
    // The records a merge buffer holds: MergeRecordsPerBuffer, fewer for
    // records so large that a buffer would pass MergeBufferBytes.
    static quint32 MergeRecordsFor(quint32 recordBytes);
    SampleBuffer* AcquireFree();
    void Commit();
    SampleBuffer* AcquireFilled();
    void Release();
    void FreeAll();

private:
    QMutex lock;
    QList<SampleBuffer*> freeList;
    QList<SampleBuffer*> filledList;
    QSemaphore freeCount;
    QSemaphore filledCount;
};

// Stamp of the n-th record of a run: n × U / f + offset, exact, low 64
// bits; n without a timing.
quint64 RecordStamp(const SampleTiming* timing, quint64 n);

// What both writer workers share: the run's inputs, result and the two
// completion flags the front waits on. A worker writes its files under the
// temporary names of the run's stage (OutputStage), which puts them in
// place of the named files only when the whole generation ends well.
class FusionWriterWorker : public LoggingQObject
{
    Q_OBJECT
public:
    FusionWriterWorker(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                       const FusionCaptureSettings& settings, OutputStage* stage);

    virtual void Run(const QString& fileName, quint32 sampleWidth) = 0;
    // Removes what the run wrote (its temporary files): the files of the
    // output's names stay as they were.
    void RemoveOutput();

    void WaitOpened();
    void WaitDone();
    bool Failed() const { return failed.load(); }
    // The outcome of opening the output (valid once opened).
    ZarRes OpenResult() const { return openResult; }
    // Failures after opening (valid once done).
    ZarRes RunResult() const { return runResult; }

protected:
    void SetOpened();
    void SetDone();
    // Takes buffers until the last one without writing them, so that the
    // producer never waits for a writer that has stopped.
    void Drain(bool lastSeen);

    // The temporary file that stands for target; empty, with the failure
    // in openResult, when none can be made (code and message: when it
    // cannot be made beside the target, the system's reason following a
    // 0x81003007 message; a folder in the way is 0x81003005).
    QString StageFile(const QString& target, quint32 code, const QString& message);

    SampleBufferPool* pool;
    QList<FusionSignal> signalList;
    FusionCaptureSettings settings;
    OutputStage* stage;
    quint64 recordsWritten = 0;
    ZarRes openResult;
    ZarRes runResult;
    std::atomic<bool> failed{false};

private:
    QMutex flagLock;
    QWaitCondition flagChanged;
    bool opened = false;
    bool done = false;
};

class RawWriterWorker : public FusionWriterWorker
{
    Q_OBJECT
public:
    using FusionWriterWorker::FusionWriterWorker;
    void Run(const QString& fileName, quint32 sampleWidth) override;
    bool WriteInfo(QString* why);

    // The pair's names, and the temporary files written in their stead.
    QString rawdPath;
    QString rawiPath;
    QString rawdFile;
    QString rawiFile;
};

class SdfWriterWorker : public FusionWriterWorker
{
    Q_OBJECT
public:
    SdfWriterWorker(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                    const FusionCaptureSettings& settings, const SampleTiming* timing, OutputStage* stage);
    void Run(const QString& fileName, quint32 sampleWidth) override;

    // The output's name, and the temporary file written in its stead.
    QString sdfPath;
    QString sdfFile;

private:
    bool hasTiming;
    SampleTiming timing;
};

// The front of a writer: lives in the generation's thread, runs its worker
// in a thread of its own.
class FusionWriter : public LoggingQObject
{
    Q_OBJECT
public:
    explicit FusionWriter(const QString& threadName, QObject* parent = nullptr);
    ~FusionWriter() override;

    // Blocks until the worker has tried to open the output; its outcome.
    // A second Open returns an empty result and starts nothing.
    ZarRes Start(FusionWriterWorker* newWorker, const QString& name, quint32 recordBytes);
    // Blocks until the worker's run has ended.
    void WaitDone();
    // The worker stopped on a failure; the producer should end the run.
    bool Failed() const { return worker && worker->Failed(); }
    ZarRes RunResult() const { return worker ? worker->RunResult() : ZarRes(); }
    void RemoveOutput();
    void Close();

protected:
    FusionWriterWorker* worker = nullptr;

private:
    QString threadName;
    QThread* thread = nullptr;  // a child of this writer while the worker exists
};

class RawWriter : public FusionWriter
{
    Q_OBJECT
public:
    explicit RawWriter(QObject* parent = nullptr) : FusionWriter(QStringLiteral("RawWriterThread"), parent) {}
    // The pair goes into stage, which puts it in place.
    ZarRes Open(SampleBufferPool* pool, const QList<FusionSignal>& signalList, const FusionCaptureSettings& settings,
                const QString& name, quint32 recordBytes, OutputStage* stage);
};

class SdfWriter : public FusionWriter
{
    Q_OBJECT
public:
    explicit SdfWriter(QObject* parent = nullptr) : FusionWriter(QStringLiteral("SdfWriterThread"), parent) {}
    // timing null: stamps are record numbers and the unit stays empty. The
    // file goes into stage, which puts it in place.
    ZarRes Open(SampleBufferPool* pool, const QList<FusionSignal>& signalList, const FusionCaptureSettings& settings,
                const QString& name, quint32 recordBytes, const SampleTiming* timing, OutputStage* stage);
};

// The capture values a raw pair's info file gives for the records its data
// file holds: the settings' when their captures cover exactly those records,
// else one capture of all of them (so that the pair can be fused again).
FusionCaptureSettings RawOutputCounts(const FusionCaptureSettings& settings, quint64 records);

// "<absolute folder>/<name up to its first dot>.<suffix>" of an output name.
QString FusionOutputPath(const QString& name, const QString& suffix);
