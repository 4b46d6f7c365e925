// The pump of a sample merge: reads the combined records of every output
// range from the raw reader into the buffer pool, where a writer thread
// (RawWriter for Raw2Raw, SdfWriter for Raw2Sdf) stores them, while a
// TrackProgress thread turns the sample counts into a percentage every
// 100 ms.
#pragma once

#include "AlignOffsets.h"
#include "FusionWriters.h"
#include "MgTypes.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class RawReader;
class ZarOwnerLink;

class TrackProgress : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 100;

    // The counters Run reads are its owner's: it reads them, and reports,
    // only through the link, which the owner cuts before it goes.
    explicit TrackProgress(std::shared_ptr<ZarOwnerLink> link);

    // Emits Progress (0, 0), then every period a higher percentage, until
    // stopped; a last look before it returns, so that a run that ends
    // reports its final percentage. With no samples at all, 100.
    void Run(const std::atomic<quint64>* totalSamples, const std::atomic<quint64>* processedSamples);
    // Makes Run return at its next look (at once when it waits).
    void Stop();

Q_SIGNALS:
    void Progress(qulonglong sample, uchar percent);

private:
    std::shared_ptr<ZarOwnerLink> link;
    QMutex lock;
    QWaitCondition wake;
    bool stop = false;
};

class Raw2X : public LoggingQObject
{
    Q_OBJECT
public:
    using Range = QPair<quint64, quint64>;  // first sample, count

    // stage: where the writer's files wait until the run has ended well
    // (may be null only for a pump without a writer).
    Raw2X(RawReader* source, SampleBufferPool* pool, OutputStage* stage = nullptr, QObject* parent = nullptr);
    ~Raw2X() override;

    virtual ZarRes Open(const QList<FusionSignal>& outputSignals, const FusionCaptureSettings& settings,
                        const QString& outputFile) = 0;
    // Pumps every range; stops at the first error, after an abort (then the
    // output written so far is removed) or when the writer failed.
    ZarRes EncodeRanges(const QList<Range>& ranges, const std::atomic<bool>* abortFlag);
    ZarRes EncodeRange(quint64 first, quint64 length, bool lastRange);

    quint64 ProcessedSamples() const { return processedSamples.load(); }

Q_SIGNALS:
    void SampleProgress(qulonglong sample, uchar percent);

protected:
    virtual FusionWriter* Writer() const = 0;

    RawReader* source;
    SampleBufferPool* pool;
    OutputStage* stage;

private:
    void StartTracking();
    void StopTracking();

    std::atomic<quint64> totalSamples{0};
    std::atomic<quint64> processedSamples{0};
    const std::atomic<bool>* abortFlag = nullptr;
    bool lastCommitted = false;
    QThread* trackerThread = nullptr;
    TrackProgress* tracker = nullptr;
    std::shared_ptr<ZarOwnerLink> trackerLink;
};

class Raw2Raw : public Raw2X
{
    Q_OBJECT
public:
    using Raw2X::Raw2X;
    ZarRes Open(const QList<FusionSignal>& outputSignals, const FusionCaptureSettings& settings,
                const QString& outputFile) override;

protected:
    FusionWriter* Writer() const override { return writer.get(); }

private:
    std::unique_ptr<RawWriter> writer;
};

class Raw2Sdf : public Raw2X
{
    Q_OBJECT
public:
    // timing null: no clock alignment (stamps are record numbers).
    Raw2Sdf(RawReader* source, SampleBufferPool* pool, const SampleTiming* timing, OutputStage* stage,
            QObject* parent = nullptr);
    ZarRes Open(const QList<FusionSignal>& outputSignals, const FusionCaptureSettings& settings,
                const QString& outputFile) override;

protected:
    FusionWriter* Writer() const override { return writer.get(); }

private:
    std::unique_ptr<SdfWriter> writer;
    bool hasTiming;
    SampleTiming timing;
};
