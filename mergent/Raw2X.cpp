#include "Raw2X.h"

#include "MgThread.h"
#include "RawReader.h"

#include <QCoreApplication>

TrackProgress::TrackProgress(std::shared_ptr<ZarOwnerLink> link) : link(std::move(link)) {}

void TrackProgress::Run(const std::atomic<quint64>* totalSamples, const std::atomic<quint64>* processedSamples)
{
    link->Use([this] { Q_EMIT Progress(0, 0); });
    int last = -1;
    for (;;) {
        bool stopping;
        {
            QMutexLocker locker(&lock);
            if (!stop)
                wake.wait(&lock, PeriodMs);
            stopping = stop;
        }
        const bool linked = link->Use([&] {
            const quint64 total = totalSamples->load();
            const quint64 done = processedSamples->load();
            const int percent = total == 0 ? 100 : int(quint8(done * 100 / total));
            if (percent > last) {
                Q_EMIT Progress(done, uchar(percent));
                last = percent;
            }
        });
        if (stopping || !linked)
            break;
    }
    QMutexLocker locker(&lock);
    stop = false;
}

void TrackProgress::Stop()
{
    QMutexLocker locker(&lock);
    stop = true;
    wake.wakeAll();
}

// ---------------------------------------------------------------------------

Raw2X::Raw2X(RawReader* source, SampleBufferPool* pool, OutputStage* stage, QObject* parent)
    : LoggingQObject(parent), source(source), pool(pool), stage(stage)
{
}

Raw2X::~Raw2X()
{
    StopTracking();
}

ZarRes Raw2X::EncodeRanges(const QList<Range>& ranges, const std::atomic<bool>* abort)
{
    ZarRes res;
    abortFlag = abort;
    quint64 total = 0;
    for (const Range& r : ranges)
        total += r.second;
    totalSamples.store(total);
    processedSamples.store(0);
    lastCommitted = false;
    StartTracking();
    FusionWriter* writer = Writer();
    for (int i = 0; i < ranges.size(); ++i) {
        if (res.HasError())
            break;
        res = EncodeRange(ranges.at(i).first, ranges.at(i).second, i == ranges.size() - 1);
        if ((abortFlag && abortFlag->load()) || (writer && writer->Failed()))
            break;
    }
    if (!lastCommitted && writer) {
        // The writer takes buffers until one is flagged last: after an
        // early stop (or with no range at all) an empty one ends its run.
        SampleBuffer* buffer = pool->AcquireFree();
        buffer->level = 0;
        buffer->last = true;
        pool->Commit();
    }
    if (writer) {
        writer->WaitDone();
        res.Append(writer->RunResult());
    }
    StopTracking();
    if ((abortFlag && abortFlag->load()) || res.HasError()) {
        if (writer)
            writer->RemoveOutput();
    }
    QCoreApplication::processEvents();
    return res;
}

ZarRes Raw2X::EncodeRange(quint64 first, quint64 length, bool lastRange)
{
    Q_EMIT Log(QStringLiteral("Processing samples %1 to %2...").arg(first).arg(first + length - 1), ZarLog::Info,
               false);
    source->Seek(first);
    const quint32 width = source->SampleWidth();
    FusionWriter* writer = Writer();
    quint64 rest = length;
    while (rest > 0) {
        const bool aborting = (abortFlag && abortFlag->load()) || (writer && writer->Failed());
        SampleBuffer* buffer = pool->AcquireFree();
        quint64 n = buffer->capacity;
        bool last;
        if (n >= rest) {
            n = rest;
            last = lastRange || aborting;
        } else {
            last = aborting;
        }
        ZarRes readRes;
        if (width > 0)
            readRes = source->Read(quint32(n), buffer->data.data());
        // Records an input could not give are not written: the run ends
        // with this buffer, and its output is removed.
        const bool readFailed = readRes.HasError();
        buffer->level = readFailed ? 0 : quint32(n);
        buffer->last = last || readFailed;
        lastCommitted = lastCommitted || buffer->last;
        pool->Commit();
        if (readFailed)
            return readRes;
        processedSamples.fetch_add(n);
        rest -= n;
        if (aborting)
            break;
    }
    return ZarRes();
}

void Raw2X::StartTracking()
{
    if (tracker)
        return;
    trackerLink = ZarOwnerLink::Create();
    tracker = new TrackProgress(trackerLink);
    connect(tracker, &TrackProgress::Progress, this, &Raw2X::SampleProgress, Qt::DirectConnection);
    TrackProgress* t = tracker;
    const std::atomic<quint64>* total = &totalSamples;
    const std::atomic<quint64>* processed = &processedSamples;
    trackerThread = QThread::create([t, total, processed] { t->Run(total, processed); });
    trackerThread->setObjectName(QStringLiteral("TrackProgress"));
    tracker->moveToThread(trackerThread);
    trackerThread->start(QThread::InheritPriority);
}

void Raw2X::StopTracking()
{
    if (!tracker)
        return;
    tracker->Stop();
    // Its last look reports the final percentage; a tracker whose thread
    // outlives the wait reads and reports nothing more once cut off.
    MgThread::End(trackerThread, tracker);
    trackerLink->Cut();
    trackerLink.reset();
    trackerThread = nullptr;
    tracker = nullptr;
}

// ---------------------------------------------------------------------------

ZarRes Raw2Raw::Open(const QList<FusionSignal>& outputSignals, const FusionCaptureSettings& settings,
                     const QString& outputFile)
{
    writer.reset(new RawWriter);
    connect(writer.get(), &RawWriter::Log, this, &Raw2Raw::Log);
    return writer->Open(pool, outputSignals, settings, outputFile, source->SampleWidth(), stage);
}

Raw2Sdf::Raw2Sdf(RawReader* source, SampleBufferPool* pool, const SampleTiming* givenTiming, OutputStage* stage,
                 QObject* parent)
    : Raw2X(source, pool, stage, parent), hasTiming(givenTiming != nullptr)
{
    if (givenTiming)
        timing = *givenTiming;
}

ZarRes Raw2Sdf::Open(const QList<FusionSignal>& outputSignals, const FusionCaptureSettings& settings,
                     const QString& outputFile)
{
    writer.reset(new SdfWriter);
    connect(writer.get(), &SdfWriter::Log, this, &Raw2Sdf::Log);
    return writer->Open(pool, outputSignals, settings, outputFile, source->SampleWidth(), hasTiming ? &timing : nullptr,
                        stage);
}
