// The paint pass of a wave view, apart from its widgets: one object per
// visible row, a decision per wave whether its image must be painted again,
// and for each wave to paint a job on a set of paint threads, one wave at a
// time per thread, that reads the wave's cells for the visible range at its
// folding level straight from the database (SdfRangeReader) and draws them.
// The pass holds the database's lock until every job is done. A database on
// the unit is first brought into the decoder's cache for all waves in one
// batched read (SdfIntf::Decode).
//
// The paint threads are kept from pass to pass; a pass hands out its waves
// in order and returns when every wave it handed out is drawn. With no
// paint threads the waves are drawn on the calling thread (the serial
// oracle of the tests).
//
// The object list and the images are guarded by the label lock against the
// composition on the GUI thread; a pass runs on one thread at a time (the
// panel's refresh worker).
#pragma once

#include "WaveDrawPrimitives.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QVector>
#include <QWaitCondition>

#include <memory>
#include <vector>

class CfgObject;
class SdfRangeReader;
class QThread;
class SyrinthPersistentSettings;
class Wave;
class WaveCfg;
class WaveObject;
class WavesCfg;

// The paint threads of one view.
class WaveViewPaintSamples
{
public:
    // threads paint threads, named "WaveViewPaintSamplesThread %1"; 0 draws
    // every wave at once on the thread that enqueues it.
    explicit WaveViewPaintSamples(int threads);
    // Lets the threads finish what they hold, then ends them.
    ~WaveViewPaintSamples();
    WaveViewPaintSamples(const WaveViewPaintSamples&) = delete;
    WaveViewPaintSamples& operator=(const WaveViewPaintSamples&) = delete;

    int ThreadCount() const { return int(threads.size()); }
    // Paints the wave from the reader at the geometry (Wave::Paint); the
    // wave must not be touched until WaitDone.
    void Enqueue(Wave* wave, std::unique_ptr<SdfRangeReader> reader, quint64 origin, double scale, bool folded);
    bool IsBusy();
    // Returns once every wave enqueued so far is drawn; the count of those
    // that had a value to draw.
    int WaitDone();

private:
    struct Job
    {
        Wave* wave;
        std::unique_ptr<SdfRangeReader> reader;
        quint64 origin;
        double scale;
        bool folded;
    };
    void Run();
    // Paints the job's wave, reading into buffer; whether it had a value.
    static bool Paint(Job& job, std::vector<uchar>* buffer);

    QMutex mutex;
    QWaitCondition jobReady;
    QWaitCondition jobDone;
    std::vector<Job> pending;
    size_t nextJob = 0;
    int busy = 0;
    int painted = 0;
    bool stop = false;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<uchar> serialBuffer;  // of the calling thread, without threads
};

class WaveViewPainter
{
public:
    // labelLock: the lock of the columns' composition; not owned.
    explicit WaveViewPainter(QRecursiveMutex* labelLock);
    ~WaveViewPainter();
    WaveViewPainter(const WaveViewPainter&) = delete;
    WaveViewPainter& operator=(const WaveViewPainter&) = delete;

    // The geometry of a pass: the visible samples (both included), the
    // width of the drawing area (which sets the scale and the folding
    // level) and the width of the row images.
    struct Geometry
    {
        quint64 firstSample = 0;
        quint64 lastSample = 0;
        qint32 areaWidth = 0;
        qint32 imageWidth = 0;
    };

    // The number of paint threads, QThread::idealThreadCount by default;
    // 0 paints serially. Between passes only.
    void SetPaintThreads(int count);
    int PaintThreads() const;

    // Brings the objects in line with the configuration's visible rows:
    // an object whose row is still shown (same id, kind, signal and width)
    // is kept, others are made; rows whose object is new or whose height
    // changed are marked for redraw. 0.
    int RebuildWaveObjects(WavesCfg& cfg);
    // Paints the visible rows; with all, every wave again with its image
    // cache released. 0; nothing happens without an open database or with
    // no drawing width.
    int PaintAll(WavesCfg& cfg, const Geometry& geometry, bool all);
    // Marks every object dirty when mark is set.
    void MarkAllDirty(bool mark);
    // Copies every row's top position into its object (under the label
    // lock), for the composition.
    void UpdateTops();
    // Deletes every object (under the label lock).
    void Clear();

    // The objects, one per visible row in display order (null for a row
    // of a kind the wave column does not draw). Read under the label lock.
    QVector<WaveObject*>* Objects() { return &waveObjects; }
    quint64 PaintOrigin() const { return paintOrigin; }
    double PixelsPerSample() const { return pixelsPerSample; }
    // Waves whose values were read from the database in the last pass.
    int WavesDecoded() const { return wavesDecoded; }

    // The style of a pass, from the configuration's settings (none: the
    // settings' defaults), and a row's colour after the colour preset.
    static WavePaintStyle StyleOf(const SyrinthPersistentSettings* settings);
    static QColor WaveColourOf(const SyrinthPersistentSettings* settings, const WaveCfg* wave);

private:
    // Brings the visible range of every wave of a database on the unit into
    // the decoder's cache, in one batched read.
    void DecodeVisibleRange(WavesCfg& cfg, const Geometry& geometry);
    void PaintWave(WavesCfg& cfg, WaveCfg* row, Wave* wave, const Geometry& geometry, const WavePaintStyle& style);

    QRecursiveMutex* labelLock;
    QVector<WaveObject*> waveObjects;
    QVector<CfgObject*> rows;  // the row of each object, as of the last rebuild
    std::unique_ptr<WaveViewPaintSamples> paintSamples;
    int threadCount;
    quint64 paintOrigin = 0;
    double pixelsPerSample = 0;
    int wavesDecoded = 0;
};
