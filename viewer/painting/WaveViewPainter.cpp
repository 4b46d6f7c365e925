#include "WaveViewPainter.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "WaveObject.h"
#include "WaveLabel.h"
#include "viewer/model/WaveViewModel.h"
#include "viewer/model/WavesCfg.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfRangeReader.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

// ---------------------------------------------------------------------------
// Paint threads

WaveViewPaintSamples::WaveViewPaintSamples(int count)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QThread> thread(QThread::create([this] { Run(); }));
        thread->setObjectName(QStringLiteral("WaveViewPaintSamplesThread %1").arg(i));
        thread->start();
        threads.push_back(std::move(thread));
    }
}

WaveViewPaintSamples::~WaveViewPaintSamples()
{
    WaitDone();
    {
        QMutexLocker lock(&mutex);
        stop = true;
        jobReady.wakeAll();
    }
    for (const std::unique_ptr<QThread>& thread : threads)
        thread->wait();
}

bool WaveViewPaintSamples::Paint(Job& job, std::vector<uchar>* buffer)
{
    job.reader->SetBuffer(buffer);
    const bool drawn = job.wave->Paint(*job.reader, job.origin, job.scale, job.folded);
    // The reader reads under the pass's lock, which is released once every
    // job is done.
    job.reader.reset();
    return drawn;
}

void WaveViewPaintSamples::Enqueue(Wave* wave, std::unique_ptr<SdfRangeReader> reader, quint64 origin, double scale,
                                   bool folded)
{
    Job job{wave, std::move(reader), origin, scale, folded};
    if (threads.empty()) {
        if (Paint(job, &serialBuffer))
            ++painted;
        return;
    }
    QMutexLocker lock(&mutex);
    pending.push_back(std::move(job));
    jobReady.wakeOne();
}

bool WaveViewPaintSamples::IsBusy()
{
    QMutexLocker lock(&mutex);
    return busy > 0 || nextJob < pending.size();
}

int WaveViewPaintSamples::WaitDone()
{
    QMutexLocker lock(&mutex);
    while (busy > 0 || nextJob < pending.size())
        jobDone.wait(&mutex);
    pending.clear();
    nextJob = 0;
    const int count = painted;
    painted = 0;
    return count;
}

void WaveViewPaintSamples::Run()
{
    // Each thread reads the files' blocks into a buffer of its own, kept
    // from job to job.
    std::vector<uchar> buffer;
    QMutexLocker lock(&mutex);
    for (;;) {
        while (!stop && nextJob >= pending.size())
            jobReady.wait(&mutex);
        if (nextJob >= pending.size())
            return;  // stopping, and nothing is left
        // Jobs are handed out in the order they came.
        Job job = std::move(pending[nextJob++]);
        ++busy;
        lock.unlock();
        const bool drawn = Paint(job, &buffer);
        lock.relock();
        --busy;
        if (drawn)
            ++painted;
        jobDone.wakeAll();
    }
}

// ---------------------------------------------------------------------------
// The pass

WaveViewPainter::WaveViewPainter(QRecursiveMutex* labelLock)
    : labelLock(labelLock), threadCount(QThread::idealThreadCount())
{
}

WaveViewPainter::~WaveViewPainter()
{
    paintSamples.reset();
    Clear();
}

void WaveViewPainter::SetPaintThreads(int count)
{
    count = std::max(count, 0);
    if (count == threadCount && paintSamples)
        return;
    threadCount = count;
    paintSamples.reset();
}

int WaveViewPainter::PaintThreads() const
{
    return threadCount;
}

WavePaintStyle WaveViewPainter::StyleOf(const SyrinthPersistentSettings* settings)
{
    WavePaintStyle style;
    if (settings) {
        style.background = settings->BackgroundColor();
        style.marginTop = settings->WaveMargin();
        style.marginLow = settings->WaveMarginLow();
    }
    if (!style.background.isValid())
        style.background = Qt::black;
    return style;
}

QColor WaveViewPainter::WaveColourOf(const SyrinthPersistentSettings* settings, const WaveCfg* wave)
{
    QColor colour = wave->WaveColor();
    if (!colour.isValid())
        colour = CfgTree().DefaultWaveColor();
    return settings ? settings->WaveColor(colour) : colour;
}

int WaveViewPainter::RebuildWaveObjects(WavesCfg& cfg)
{
    const QVector<CfgObject*> visible = cfg.DisplayedWaves();
    // The list shown stays whole until the new one replaces it, so the
    // composition never sees a half-built list.
    QVector<WaveObject*> reuse = waveObjects;
    QVector<WaveObject*> rebuilt;
    rebuilt.reserve(visible.size());
    for (CfgObject* row : visible) {
        WaveObject* object = nullptr;
        for (int i = 0; i < reuse.size(); ++i) {
            if (WaveObjectFits(reuse.at(i), row)) {
                object = reuse.takeAt(i);
                break;
            }
        }
        if (object) {
            if (object->ImageHeight() != int(row->Height()))
                row->SetRedraw(true);
        } else {
            object = MakeWaveObject(row, labelLock);
            row->SetRedraw(true);
        }
        rebuilt.append(object);
    }
    QMutexLocker lock(labelLock);
    waveObjects = rebuilt;
    rows = visible;
    for (int i = reuse.size() - 1; i >= 0; --i)
        delete reuse.at(i);
    return 0;
}

void WaveViewPainter::DecodeVisibleRange(WavesCfg& cfg, const Geometry& geometry)
{
    SdfIntf* sdf = cfg.Sdf();
    QVector<DecodeCriteria*> criteria;
    for (CfgObject* row : qAsConst(rows)) {
        if (row->Type() != CfgObject::Wave)
            continue;
        auto* criterion = new DecodeCriteria;
        criterion->signalId = static_cast<WaveCfg*>(row)->SignalId();
        criterion->foldingLevel = WaveFoldingLevel(geometry.firstSample, geometry.lastSample, geometry.areaWidth,
                                                   sdf->FoldingLevels(criterion->signalId));
        criterion->firstTimestamp = geometry.firstSample;
        criterion->lastTimestamp = geometry.lastSample;
        criteria.append(criterion);
    }
    // The decoder deletes the criteria it has nothing to read for.
    sdf->Decode(criteria);
    qDeleteAll(criteria);
}

void WaveViewPainter::PaintWave(WavesCfg& cfg, WaveCfg* row, Wave* wave, const Geometry& geometry,
                                const WavePaintStyle& style)
{
    SdfIntf* sdf = cfg.Sdf();
    const quint32 id = row->SignalId();
    const quint8 level =
        WaveFoldingLevel(geometry.firstSample, geometry.lastSample, geometry.areaWidth, sdf->FoldingLevels(id));
    // Changes at or beyond the last visible sample are not read: the last
    // cell reaches the right edge.
    std::unique_ptr<SdfRangeReader> reader = sdf->RangeReader(id, level, geometry.firstSample, geometry.lastSample);
    if (reader) {
        wave->Prepare(style, WaveColourOf(cfg.Shared().settings, row));
        paintSamples->Enqueue(wave, std::move(reader), paintOrigin, pixelsPerSample, level != 0);
    }
    row->SetRedraw(false);
}

int WaveViewPainter::PaintAll(WavesCfg& cfg, const Geometry& geometry, bool all)
{
    wavesDecoded = 0;
    SdfIntf* sdf = cfg.Sdf();
    if (!sdf || !sdf->IsOpen() || geometry.areaWidth <= 0)
        return 0;
    // Pixels per sample over the difference of the ends, not the count.
    const quint64 span = geometry.lastSample > geometry.firstSample ? geometry.lastSample - geometry.firstSample : 1;
    pixelsPerSample = double(geometry.areaWidth) / double(span);
    paintOrigin = geometry.firstSample;
    if (!paintSamples)
        paintSamples = std::make_unique<WaveViewPaintSamples>(threadCount);
    const WavePaintStyle style = StyleOf(cfg.Shared().settings);
    const int imageWidth = std::max(geometry.imageWidth, 1);

    // The jobs read the file until they are done: the lock is held as long.
    const bool holdCache = true;
    sdf->Lock(holdCache);
    if (sdf->IsRemote())
        DecodeVisibleRange(cfg, geometry);
    for (int i = 0; i < rows.size() && i < waveObjects.size(); ++i) {
        CfgObject* row = rows.at(i);
        WaveObject* object = waveObjects.at(i);
        if (!object)
            continue;
        if (row->Type() != CfgObject::Wave) {
            object->SetWidth(imageWidth);
            static_cast<WaveLabel*>(object)->DrawBlank(style);
            continue;
        }
        auto* wave = static_cast<Wave*>(object);
        auto* waveRow = static_cast<WaveCfg*>(row);
        // A cached image of another size is no image of this row.
        if (wave->ImageHeight() != 0 &&
            (wave->Image()->width() != imageWidth || wave->ImageHeight() != int(row->Height())))
            wave->ClearImageCache();
        if (all) {
            wave->SetWidth(imageWidth);
            wave->ClearImageCache();
            row->SetRedraw(true);
        } else if (wave->Width() != imageWidth) {
            wave->SetWidth(imageWidth);
            row->SetRedraw(true);
        }
        if (!wave->ShowCachedImage(style, WaveColourOf(cfg.Shared().settings, waveRow)) && (row->Redraw() || all)) {
            row->SetRedraw(true);
            PaintWave(cfg, waveRow, wave, geometry, style);
        }
    }
    wavesDecoded = paintSamples->WaitDone();
    sdf->Unlock();
    return 0;
}

void WaveViewPainter::MarkAllDirty(bool mark)
{
    if (!mark)
        return;
    QMutexLocker lock(labelLock);
    for (WaveObject* object : qAsConst(waveObjects)) {
        if (object)
            object->SetDirty(true);
    }
}

void WaveViewPainter::UpdateTops()
{
    QMutexLocker lock(labelLock);
    for (int i = 0; i < rows.size() && i < waveObjects.size(); ++i) {
        if (waveObjects.at(i))
            waveObjects.at(i)->SetTop(rows.at(i)->VerticalOffset());
    }
}

void WaveViewPainter::Clear()
{
    QMutexLocker lock(labelLock);
    qDeleteAll(waveObjects);
    waveObjects.clear();
    rows.clear();
}
