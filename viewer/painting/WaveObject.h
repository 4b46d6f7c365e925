// The painted form of one row of a wave column: its image, the painter open
// on it and what is needed to paint it again. WaveObject is the common base
// of the wave view's rows and of the label views' objects; Wave and its
// kinds WaveBit (one-bit signals), WaveBus (value cells) and WaveAnalog (a
// line) are the wave view's.
//
// A paint pass prepares a wave (on its own thread: what the row looks like,
// its drawing primitive set up) and hands it with a reader of its cells to
// a paint thread, which reads the cells straight from the database, draws
// them with the wave's drawing primitive and stores the finished image in
// the wave's cache. The image pointer is replaced only under the view's
// label lock, which the drawing widget holds while it composes.
//
// An object remembers its row's id and top position itself: the drawing
// widget composes from them on the GUI thread without reaching into the
// wave configuration, whose rows a load may have replaced meanwhile.
#pragma once

#include "WaveDrawPrimitives.h"
#include "WaveImageCache.h"

#include "sdf/SdfRangeReader.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRecursiveMutex>

#include <atomic>
#include <memory>

class CfgObject;
class WaveCfg;

class WaveObject
{
public:
    // labelLock: the lock of the views that compose this object; not owned.
    WaveObject(CfgObject* cfg, QRecursiveMutex* labelLock);
    virtual ~WaveObject();
    WaveObject(const WaveObject&) = delete;
    WaveObject& operator=(const WaveObject&) = delete;

    // Stores the row and makes the font Arial, 10 pixels, not antialiased.
    virtual void SetCfg(CfgObject* cfg);
    CfgObject* Cfg() const { return cfg; }
    // The row's id and kind as they were when the object was made.
    quint32 ObjectId() const { return objectId; }
    virtual int Kind() const { return 0; }

    void SetFont(const QFont& font);
    // Fills the image with transparency.
    void ClearImage();
    void SetWidth(int pixels) { width = pixels; }
    int Width() const { return width; }
    int ImageHeight() const { return image ? image->height() : 0; }
    const QImage* Image() const { return image.get(); }
    bool IsDirty() const { return dirty.load(); }
    void SetDirty(bool value) { dirty.store(value); }
    // The row's top in the column, before the vertical offset; copied from
    // the row under the label lock when the object list is handed over.
    int Top() const { return top; }
    void SetTop(int y) { top = y; }

protected:
    // Under the label lock: a new RGB32 image of width x height, with a new
    // painter on it.
    void MakeImage(int height);

    CfgObject* cfg;
    quint32 objectId = 0;
    QRecursiveMutex* labelLock;
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
    int width = 0;
    std::atomic<bool> dirty{false};
    QFont font;
    int top = 0;
};

// A row of the wave view that shows a signal.
class Wave : public WaveObject
{
public:
    enum Kinds { BitKind = 1, BusKind = 2, AnalogKind = 3 };

    Wave(WaveCfg* wave, QRecursiveMutex* labelLock);
    ~Wave() override;

    void SetCfg(CfgObject* cfg) override;
    WaveCfg* Cfg() const { return waveCfg; }
    // The signal, width in bits and analog flag the object was made for.
    quint32 SignalId() const { return signalId; }
    quint32 WidthBits() const { return widthBits; }

    void SetOrigin(quint64 sample) { origin = sample; }
    void SetScale(double pixelsPerSample) { scale = pixelsPerSample; }
    quint64 Origin() const { return origin; }
    double Scale() const { return scale; }
    void ClearImageCache() { imageCache.ReleaseAll(); }
    WaveImageCache& ImageCache() { return imageCache; }

    // On the pass's thread: takes from the row what painting it needs (its
    // name, selection, height, whether it must be drawn anew, its colours)
    // and sets up the drawing primitive. style carries the colours of this
    // pass; waveColour is the row's colour after the colour preset.
    virtual void Prepare(const WavePaintStyle& style, const QColor& waveColour);
    // On a paint thread, after Prepare: reads the cells. With a value at
    // the first sample, makes the image again when its size is no longer
    // the row's, fills it with the background (and the selection tint)
    // when made again or when the row had to be drawn anew, draws the cells
    // at origin and scale (the wave's geometry from then on), stores the
    // image in its cache and marks it dirty: true. Without one the image
    // stays as it was: false.
    bool Paint(SdfRangeReader& reader, quint64 origin, double scale, bool folded);
    // Shows the image stored for the row's name, colours, selection and the
    // wave's geometry, when there is one; true then (the object is dirty
    // unless the stored image already was the current one).
    bool ShowCachedImage(const WavePaintStyle& style, const QColor& waveColour);
    // Stores the finished image under the keys it was prepared with.
    void StoreInImageCache();

    // The tint of a selected row.
    static QColor SelectionColor() { return QColor(61, 96, 89, 192); }

protected:
    // Cells read at a time.
    static constexpr int Batch = 256;

    QColor Fill() const;
    // Draws the cells of the reader, the first n of which are in batch.
    virtual void DrawCells(SdfRangeReader& reader, SdfRangeReader::Entry* batch, int n, WaveRowCanvas& canvas,
                           const WaveCellValues& values, bool folded) = 0;

    WaveCfg* waveCfg;
    quint32 signalId = 0;
    quint32 widthBits = 0;
    WaveImageCache imageCache;
    quint64 origin = 0;
    double scale = 0;
    QPen pen;
    // What the row looked like when it was prepared: the keys of the image
    // being drawn, its height, whether it must be drawn anew, and the bytes
    // of its values.
    QString keyName;
    QColor keyBackground;
    QColor keyForeground;
    bool keySelected = false;
    int preparedHeight = 1;
    bool preparedRedraw = false;
    int valueBytes = 1;
};

// A wave drawn with one kind of primitive: WaveBit with single-bit lines,
// WaveBus with value cells, WaveAnalog with an analog line.
template <typename DrawingPrimitive, int KindOfWave>
class WaveDrawnWith : public Wave
{
public:
    using Wave::Wave;
    int Kind() const override { return KindOfWave; }
    void Prepare(const WavePaintStyle& style, const QColor& waveColour) override
    {
        Wave::Prepare(style, waveColour);
        primitive.Setup(waveCfg, style);
    }

private:
    void DrawCells(SdfRangeReader& reader, SdfRangeReader::Entry* batch, int n, WaveRowCanvas& canvas,
                   const WaveCellValues& values, bool folded) override
    {
        // Each cell in order, the last one of a batch kept before its
        // bytes go.
        primitive.Begin(&canvas, &values, image->width(), origin, scale, folded);
        while (n > 0) {
            for (int i = 0; i < n; ++i)
                primitive.Add(batch[i].timestamp, batch[i].cell);
            primitive.KeepLast();
            n = reader.Read(batch, Batch);
        }
        primitive.End();
    }

    DrawingPrimitive primitive;
};

using WaveBit = WaveDrawnWith<DrawSingleBitLine, Wave::BitKind>;
using WaveBus = WaveDrawnWith<DrawBusCell, Wave::BusKind>;
using WaveAnalog = WaveDrawnWith<DrawAnalogLine, Wave::AnalogKind>;

// The object for a row: WaveBit below 2 bits, WaveAnalog when analog, else
// WaveBus; WaveSeparator and WaveGroup (WaveLabel.h) for those rows; null
// for any other.
WaveObject* MakeWaveObject(CfgObject* cfg, QRecursiveMutex* labelLock);
// Whether object was made for the row as it is now (same row id, kind,
// signal and width), so that it may be reused.
bool WaveObjectFits(const WaveObject* object, const CfgObject* cfg);
