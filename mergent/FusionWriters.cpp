#include "FusionWriters.h"

#include "MgArith.h"
#include "MgResultCodes.h"
#include "MgThread.h"
#include "RawFiles.h"
#include "common/ZarSaveFile.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SdfWriteback.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void SampleBufferPool::Reset(quint32 recordBytes, quint32 records, int buffers)
{
    FreeAll();
    QMutexLocker locker(&lock);
    qDeleteAll(filledList);
    filledList.clear();
    filledCount.tryAcquire(filledCount.available());
    for (int i = 0; i < buffers; ++i) {
        auto* buffer = new SampleBuffer;
        buffer->data.resize(size_t(recordBytes) * records);
        buffer->capacity = records;
        freeList.append(buffer);
    }
    freeCount.release(buffers);
}

quint32 SampleBufferPool::MergeRecordsFor(quint32 recordBytes)
{
    if (recordBytes == 0)
        return MergeRecordsPerBuffer;
    return quint32(qBound<qint64>(1, MergeBufferBytes / recordBytes, MergeRecordsPerBuffer));
}

SampleBuffer* SampleBufferPool::AcquireFree()
{
    freeCount.acquire();
    QMutexLocker locker(&lock);
    return freeList.first();
}

void SampleBufferPool::Commit()
{
    {
        QMutexLocker locker(&lock);
        filledList.append(freeList.takeFirst());
    }
    filledCount.release();
}

SampleBuffer* SampleBufferPool::AcquireFilled()
{
    filledCount.acquire();
    QMutexLocker locker(&lock);
    return filledList.first();
}

void SampleBufferPool::Release()
{
    {
        QMutexLocker locker(&lock);
        freeList.append(filledList.takeFirst());
    }
    freeCount.release();
}

void SampleBufferPool::FreeAll()
{
    freeCount.tryAcquire(freeCount.available());
    QMutexLocker locker(&lock);
    qDeleteAll(freeList);
    freeList.clear();
}

quint64 RecordStamp(const SampleTiming* timing, quint64 n)
{
    if (!timing)
        return n;
    return MgArith::MulDiv(n, timing->unitsPerSecond, timing->samplingFrequency) + timing->offset;
}

QString FusionOutputPath(const QString& name, const QString& suffix)
{
    const QFileInfo info(name);
    return QStringLiteral("%1/%2.%3").arg(info.absolutePath(), info.baseName(), suffix);
}

// ---------------------------------------------------------------------------

FusionWriterWorker::FusionWriterWorker(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                                       const FusionCaptureSettings& settings, OutputStage* stage)
    : pool(pool), signalList(signalList), settings(settings), stage(stage)
{
}

QString FusionWriterWorker::StageFile(const QString& target, quint32 code, const QString& message)
{
    if (!OutputStage::Replaceable(target)) {
        openResult.AddEntry(MgCode::OutputCreate, QStringLiteral("Failed to create file '%1'.").arg(target),
                            ZarRes::SevError);
        return QString();
    }
    QString why;
    const QString file = stage->Add(target, &why);
    // Whichever file it is, the user learns why it could not be made (a
    // read-only folder, a full disk).
    if (file.isEmpty())
        openResult.AddEntry(code, ZarWithReason(message, why), ZarRes::SevError);
    return file;
}

void FusionWriterWorker::RemoveOutput()
{
    stage->Discard();
}

void FusionWriterWorker::SetOpened()
{
    QMutexLocker locker(&flagLock);
    opened = true;
    flagChanged.wakeAll();
}

void FusionWriterWorker::SetDone()
{
    QMutexLocker locker(&flagLock);
    done = true;
    flagChanged.wakeAll();
}

void FusionWriterWorker::WaitOpened()
{
    QMutexLocker locker(&flagLock);
    while (!opened)
        flagChanged.wait(&flagLock);
}

void FusionWriterWorker::WaitDone()
{
    QMutexLocker locker(&flagLock);
    while (!done)
        flagChanged.wait(&flagLock);
}

void FusionWriterWorker::Drain(bool lastSeen)
{
    while (!lastSeen) {
        SampleBuffer* buffer = pool->AcquireFilled();
        lastSeen = buffer->last;
        pool->Release();
    }
}

// ---------------------------------------------------------------------------

void RawWriterWorker::Run(const QString& fileName, quint32 sampleWidth)
{
    rawdPath = FusionOutputPath(fileName, QStringLiteral("rawd"));
    rawiPath = FusionOutputPath(fileName, QStringLiteral("rawi"));
    // Both files are written under temporary names; the run's stage puts
    // them in place of the pair once the generation is done, so that a
    // failed or aborted run leaves an earlier pair of that name whole.
    for (const QString& path : {rawdPath, rawiPath}) {
        Q_EMIT Log(QStringLiteral("Opening output file '%1'").arg(path), ZarLog::Info, false);
        const QString file = StageFile(path, MgCode::OutputOpen, QStringLiteral("Failed to open file '%1'.").arg(path));
        (path == rawdPath ? rawdFile : rawiFile) = file;
    }
    ZarSaveFile rawd(rawdFile);
    // Unbuffered: the records come in blocks of megabytes.
    if (!openResult.HasError() && !rawd.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        openResult.AddEntry(MgCode::OutputOpen,
                            QStringLiteral("Failed to open file '%1'.\n%2").arg(rawdPath, rawd.errorString()),
                            ZarRes::SevError);
    failed.store(openResult.HasError());
    SetOpened();

    const bool opened = !failed.load();
    bool lastSeen = false;
    // The commit syncs the file: its writeback starts as it is written.
    SdfWriteback writeback;
    writeback.Reset(0);
    if (opened) {
        while (!lastSeen) {
            SampleBuffer* buffer = pool->AcquireFilled();
            lastSeen = buffer->last;
            const qint64 bytes = qint64(buffer->level) * sampleWidth;
            const qint64 written = bytes > 0 ? rawd.write(reinterpret_cast<const char*>(buffer->data.data()), bytes) : 0;
            if (written != bytes) {
                // Unbuffered: the disk's refusal comes with the write, and
                // its reason is on the file (a partial write was followed
                // by a try for the rest).
                // A write of which nothing reached the file answers -1:
                // told as the none it is.
                runResult.AddEntry(MgCode::OutputWrite,
                                   QStringLiteral("Failed to write to file '%1'.\n%2\n")
                                           .arg(rawdPath, rawd.FailureText()) +
                                       QStringLiteral("Expected to write %1 bytes, but only %2 were written.")
                                           .arg(bytes)
                                           .arg(qMax<qint64>(written, 0)),
                                   ZarRes::SevError);
                failed.store(true);
            } else {
                recordsWritten += buffer->level;
                writeback.Written(rawd, rawd.pos());
            }
            pool->Release();
            if (failed.load())
                break;
        }
        Drain(lastSeen);
    }
    if (opened && !failed.load()) {
        QString why;
        if (!rawd.Commit(&why)) {
            runResult.AddEntry(MgCode::OutputWrite,
                               QStringLiteral("Failed to write to file '%1'.\n%2").arg(rawdPath, why),
                               ZarRes::SevError);
            failed.store(true);
        } else if (!WriteInfo(&why)) {
            runResult.AddEntry(MgCode::OutputWrite,
                               ZarWithReason(QStringLiteral("Failed to write to file '%1'.").arg(rawiPath), why),
                               ZarRes::SevError);
            failed.store(true);
        }
    } else if (opened) {
        rawd.cancelWriting();
    }
    Q_EMIT Log(QStringLiteral("Closing output file '%1'").arg(rawdPath), ZarLog::Info, false);
    Q_EMIT Log(QStringLiteral("Closing output file '%1'").arg(rawiPath), ZarLog::Info, false);
    SetDone();
}

FusionCaptureSettings RawOutputCounts(const FusionCaptureSettings& settings, quint64 records)
{
    FusionCaptureSettings counts = settings;
    const quint64 spc = settings.samplesPerCapture;
    const bool covers = spc != 0 && settings.nrOfCaptures <= records / spc && settings.nrOfCaptures * spc == records;
    if (!covers) {
        counts.nrOfCaptures = 1;
        counts.samplesPerCapture = records;
    }
    return counts;
}

bool RawWriterWorker::WriteInfo(QString* why)
{
    return WriteRawDataInfo(rawiFile, signalList, RawOutputCounts(settings, recordsWritten), why);
}

// ---------------------------------------------------------------------------

SdfWriterWorker::SdfWriterWorker(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                                 const FusionCaptureSettings& settings, const SampleTiming* givenTiming,
                                 OutputStage* stage)
    : FusionWriterWorker(pool, signalList, settings, stage), hasTiming(givenTiming != nullptr)
{
    if (givenTiming)
        timing = *givenTiming;
}

void SdfWriterWorker::Run(const QString& fileName, quint32 sampleWidth)
{
    const SampleTiming* t = hasTiming ? &timing : nullptr;
    SignalDataBaseEncoderForSamples encoder;
    SdfSignalDefinitions definitions;
    SdfFileInfo info;

    sdfPath = FusionOutputPath(fileName, QStringLiteral("sdf"));
    Q_EMIT Log(QStringLiteral("Opening output file '%1'").arg(sdfPath), ZarLog::Info, false);
    // Written under a temporary name, which the run's stage puts in place
    // once the generation is done.
    sdfFile = StageFile(sdfPath, MgCode::SdfEncoderInit, MgErrorMessage(MgCode::SdfEncoderInit));
    encoder.SetFileName(sdfFile);
    encoder.SetSampleBytes(int(sampleWidth));
    int id = t ? int(t->firstSignalId) : 1;
    for (const FusionSignal& s : qAsConst(signalList)) {
        SdfSignalDefinition d;
        d.kind = s.width == 1 ? 1 : 2;
        d.name = s.name;
        d.SetWidth(s.width);
        d.id = id++;
        d.SetBitOffset(s.offset);
        definitions.Add(d);
    }
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    encoder.SetHasTimestamps(true);
    const bool open = !openResult.HasError() && encoder.Open(false) == 0;
    if (!open && !openResult.HasError())
        openResult.AddEntry(MgCode::SdfEncoderInit,
                            ZarWithReason(MgErrorMessage(MgCode::SdfEncoderInit), encoder.FailureReason()),
                            ZarRes::SevError);
    failed.store(!open);
    SetOpened();

    bool lastSeen = false;
    std::vector<quint64> stamps;
    if (open) {
        while (!lastSeen) {
            SampleBuffer* buffer = pool->AcquireFilled();
            lastSeen = buffer->last;
            if (stamps.size() < buffer->level)
                stamps.resize(buffer->level);
            for (quint32 i = 0; i < buffer->level; ++i)
                stamps[i] = RecordStamp(t, recordsWritten + i);
            if (buffer->level > 0 &&
                encoder.AddSamplesWithTimestamps(buffer->data.data(), stamps.data(), int(buffer->level)) != 0) {
                runResult.AddEntry(MgCode::OutputWrite,
                                   ZarWithReason(QStringLiteral("Failed to write to file '%1'.").arg(sdfPath),
                                              encoder.FailureReason()),
                                   ZarRes::SevError);
                failed.store(true);
            }
            recordsWritten += buffer->level;
            pool->Release();
            if (failed.load())
                break;
        }
        Drain(lastSeen);
    }
    if (open) {
        const int finished = encoder.Finish();
        info.nrOfSamples = RecordStamp(t, recordsWritten);
        info.nrOfCaptures = settings.nrOfCaptures;
        info.triggerPosition = RecordStamp(t, settings.triggerPosition);
        info.timeUnitsPerSecond = settings.samplingFrequency;
        info.unit = t ? t->unit : QString();
        Q_EMIT Log(QStringLiteral("Closing output file '%1'").arg(sdfPath), ZarLog::Info, false);
        // The encoder fills its file only when it is complete. After a
        // failure nothing is closed: the encoder's destruction abandons
        // the encoding, and the stage's temporary file goes with the run.
        SdfSectionFlags flags;
        flags.SetDefault();
        if (!failed.load() && (finished != 0 || encoder.WriteAndClose(flags) != 0)) {
            runResult.AddEntry(MgCode::OutputWrite,
                               ZarWithReason(QStringLiteral("Failed to write to file '%1'.").arg(sdfPath),
                                          encoder.FailureReason()),
                               ZarRes::SevError);
            failed.store(true);
        }
    }
    SetDone();
}

// ---------------------------------------------------------------------------

FusionWriter::FusionWriter(const QString& threadName, QObject* parent)
    : LoggingQObject(parent), threadName(threadName)
{
}

FusionWriter::~FusionWriter()
{
    Close();
}

ZarRes FusionWriter::Start(FusionWriterWorker* newWorker, const QString& name, quint32 recordBytes)
{
    if (worker) {
        delete newWorker;
        return ZarRes();
    }
    worker = newWorker;
    thread = new QThread(this);
    thread->setObjectName(threadName);
    worker->moveToThread(thread);
    connect(worker, &FusionWriterWorker::Log, this, &FusionWriter::Log);
    thread->start(QThread::InheritPriority);
    FusionWriterWorker* w = worker;
    QMetaObject::invokeMethod(
        w, [w, name, recordBytes] { w->Run(name, recordBytes); }, Qt::QueuedConnection);
    worker->WaitOpened();
    return worker->OpenResult();
}

void FusionWriter::WaitDone()
{
    if (worker)
        worker->WaitDone();
}

void FusionWriter::RemoveOutput()
{
    if (worker)
        worker->RemoveOutput();
}

void FusionWriter::Close()
{
    if (!worker)
        return;
    MgThread::End(thread, worker);
    worker = nullptr;
    thread = nullptr;
}

ZarRes RawWriter::Open(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                       const FusionCaptureSettings& settings, const QString& name, quint32 recordBytes,
                       OutputStage* stage)
{
    if (worker)
        return ZarRes();
    return Start(new RawWriterWorker(pool, signalList, settings, stage), name, recordBytes);
}

ZarRes SdfWriter::Open(SampleBufferPool* pool, const QList<FusionSignal>& signalList,
                       const FusionCaptureSettings& settings, const QString& name, quint32 recordBytes,
                       const SampleTiming* timing, OutputStage* stage)
{
    if (worker)
        return ZarRes();
    return Start(new SdfWriterWorker(pool, signalList, settings, timing, stage), name, recordBytes);
}
