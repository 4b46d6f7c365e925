// The painted form of one row of a wave column: its image, the painter open
// on it and what is needed to paint it again. WaveObject is the common base
// of the wave view's rows and of the label views' objects; Wave and its
// kinds WaveBit (one-bit signals), WaveBus (value cells) and WaveAnalog (a
// line) are the wave view's.
//
// A paint pass prepares a wave's image, fills its event pool from the
// database and hands it to a paint thread, which draws the events with the
// wave's drawing primitive and stores the finished image in the wave's
// cache. The image pointer is replaced only under the view's label lock,
// which the drawing widget holds while it composes.
//
// An object remembers its row's id and top position itself: the drawing
// widget composes from them on the GUI thread without reaching into the
// wave configuration, whose rows a load may have replaced meanwhile.
#pragma once

#include "WaveDrawPrimitives.h"
#include "WaveEventPool.h"
#include "WaveImageCache.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRecursiveMutex>

#include <atomic>
#include <memory>

class CfgObject;
class SignalValue;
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

    // The event pool takes both prototypes over.
    Wave(WaveCfg* wave, QRecursiveMutex* labelLock, WaveEvent* rawPrototype, WaveEvent* foldedPrototype);
    ~Wave() override;

    void SetCfg(CfgObject* cfg) override;
    WaveCfg* Cfg() const { return waveCfg; }
    // The signal, width in bits and analog flag the object was made for:
    // its events are sized by them.
    quint32 SignalId() const { return signalId; }
    quint32 WidthBits() const { return widthBits; }

    void SetOrigin(quint64 sample) { origin = sample; }
    void SetScale(double pixelsPerSample) { scale = pixelsPerSample; }
    quint64 Origin() const { return origin; }
    double Scale() const { return scale; }
    void ClearImageCache() { imageCache.ReleaseAll(); }
    WaveImageCache& ImageCache() { return imageCache; }

    // Makes the image again when its size is no longer the row's, fills it
    // with the background (and the selection tint when selected) when made
    // again or when the row must be redrawn, sets the pen and selects the
    // raw or folded events. style carries the colours of this pass;
    // waveColour is the row's colour after the colour preset.
    virtual void Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour);
    // Rewinds the event pool and fills its first event.
    void AddFirstEvent(SignalValue* value);
    void AddNextEvent(SignalValue* value);
    // Draws the events (on a paint thread).
    virtual void DrawEvents(bool folded);
    // Shows the image stored for the row's name, colours, selection and the
    // wave's geometry, when there is one; true then (the object is dirty
    // unless the stored image already was the current one).
    bool ShowCachedImage(const WavePaintStyle& style, const QColor& waveColour);
    // Stores the finished image under the same keys (on the paint thread).
    void StoreInImageCache();

    // The tint of a selected row.
    static QColor SelectionColor() { return QColor(61, 96, 89, 192); }

protected:
    QColor Fill() const;
    // Calls draw(e, n, isLast) for each event e filled in this pass and the
    // event n after it; n is invalid (isLast) for the last one.
    template <typename Draw>
    void ForEachPair(Draw draw)
    {
        WaveEvent* e = eventPool->First(false);
        for (;;) {
            WaveEvent* n = eventPool->Next(false);
            if (!EventValid(e))
                break;
            draw(e, n, !EventValid(n));
            e = n;
        }
    }
    static bool EventValid(const WaveEvent* event);

    WaveCfg* waveCfg;
    quint32 signalId = 0;
    quint32 widthBits = 0;
    WaveImageCache imageCache;
    quint64 origin = 0;
    double scale = 0;
    std::unique_ptr<WaveEventPool> eventPool;
    QPen pen;
    // The keys of the image being drawn, taken when it was prepared.
    QString keyName;
    QColor keyBackground;
    QColor keyForeground;
    bool keySelected = false;
};

class WaveBit : public Wave
{
public:
    WaveBit(WaveCfg* wave, QRecursiveMutex* labelLock);
    int Kind() const override { return BitKind; }
    void Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour) override;
    void DrawEvents(bool folded) override;
    const DrawSingleBitLine& Primitive() const { return line; }

private:
    DrawSingleBitLine line;
};

class WaveBus : public Wave
{
public:
    WaveBus(WaveCfg* wave, QRecursiveMutex* labelLock);
    int Kind() const override { return BusKind; }
    void Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour) override;
    void DrawEvents(bool folded) override;

private:
    DrawBusCell cell;
};

class WaveAnalog : public Wave
{
public:
    WaveAnalog(WaveCfg* wave, QRecursiveMutex* labelLock);
    int Kind() const override { return AnalogKind; }
    void Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour) override;
    void DrawEvents(bool folded) override;

private:
    DrawAnalogLine line;
};

// The object for a row: WaveBit below 2 bits, WaveAnalog when analog, else
// WaveBus; WaveSeparator and WaveGroup (WaveLabel.h) for those rows; null
// for any other.
WaveObject* MakeWaveObject(CfgObject* cfg, QRecursiveMutex* labelLock);
// Whether object was made for the row as it is now (same row id, kind,
// signal and width), so that it may be reused.
bool WaveObjectFits(const WaveObject* object, const CfgObject* cfg);
