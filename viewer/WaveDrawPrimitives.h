// The three ways a wave row is drawn from consecutive event pairs: a
// single-bit line (levels and edges), bus cells (hexagons with the value
// text in the wave's radix) and an analog line (a step line scaled between
// the minimum and the maximum of the wave's range). Each belongs to one
// wave, is set up on the painting pass's thread and then draws on one paint
// thread, with the colours and margins it was set up with: it reads no
// settings and no database while drawing.
//
// x of sample s is (s - origin) * scale. An event that began before the
// origin starts at x 0; the last event reaches the image's right edge.
#pragma once

#include "TextWidthCache.h"

#include "common/DecimalConverter.h"

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class AnalogScaleBase;
class QPainter;
class WaveCfg;
class WaveEvent;

// What a row is painted with, taken from the viewer settings once per pass.
struct WavePaintStyle
{
    QColor background = Qt::black;
    qint32 marginTop = 2;  // half the wave spacing, rounded up
    qint32 marginLow = 2;  // half the wave spacing, rounded down
};

class DrawSingleBitLine
{
public:
    virtual ~DrawSingleBitLine();
    void Setup(const WaveCfg* wave, QPainter* painter, const WavePaintStyle& style);
    // Also starts a new row: nothing is drawn yet.
    void SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample);
    // lastX: the unrounded end of the previous segment, -1 before the first.
    void DrawRaw(const WaveEvent* e, const WaveEvent* n, bool isLast, double& lastX);
    // A folded cell is drawn at the level it ends with.
    void DrawFolded(const WaveEvent* e, const WaveEvent* n, bool isLast, double& lastX);

    int YLow() const { return yLow; }
    int YHigh() const { return yHigh; }

private:
    void DrawSegment(quint64 from, quint64 to, bool high, bool isLast, double& lastX);

    QPainter* painter = nullptr;
    const WaveCfg* wave = nullptr;
    int yLow = 0;
    int yHigh = 0;
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    // What the last segments drew, to leave out repeats on the same pixels.
    int lastEdgeX = -1;
    QLine lastLevel;
    bool levelDrawn = false;
};

class DrawBusCell
{
public:
    DrawBusCell();
    virtual ~DrawBusCell();
    // lineColour: the wave colour after the colour preset.
    void Setup(const WaveCfg* wave, QPainter* painter, const WavePaintStyle& style, const QColor& lineColour);
    void SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample);
    // lastX: where the previous cell ended, 0xFFFFFFFF before the first.
    void DrawRaw(const WaveEvent* e, const WaveEvent* n, bool isLast, quint32& lastX);
    void DrawFolded(const WaveEvent* e, const WaveEvent* n, bool isLast, quint32& lastX);

    // The text of a value (bytes least significant first) in radix 1
    // binary, 2 hexadecimal, 3 unsigned, 4 two's complement, 5 sign bit;
    // empty for any other radix.
    QString ValueText(const uchar* value, int widthBits, int radix);
    // The slope of a cell w pixels wide: 2 from 4 pixels, 1 from 2, else 0.
    static int Slope(int w);

private:
    void DrawCell(quint64 from, quint64 to, const uchar* value, bool isLast, quint32& lastX);
    void DrawTransitionLine(int x);
    void BuildShape(int x, int w);
    void DrawShape();
    void DrawText(const QRectF& rect, const QString& text);

    QPainter* painter = nullptr;
    QPolygonF outline;
    int digitWidth = 0;
    QRectF textRect;
    const WaveCfg* wave = nullptr;
    QFont cellFont;
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    TextWidthCache textWidths;
    QColor lineColour;
    QColor textColour = Qt::white;
    int yTop = 0;
    int yBottom = 0;
    // The row's width and radix as set up: the paint thread reads no row.
    int widthBits = 0;
    qint32 radix = 0;
    DecimalConverter converter;
};

class DrawAnalogLine
{
public:
    DrawAnalogLine();
    virtual ~DrawAnalogLine();
    // Makes the scale for the wave's width and brings it up to the wave's
    // present height and range.
    void Setup(const WaveCfg* wave, QPainter* painter, const WavePaintStyle& style);
    void SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample);
    void DrawRaw(const WaveEvent* e, const WaveEvent* n, bool& first, bool isLast);
    // A folded cell: vertical lines at its x through its first, smallest,
    // largest and last value, then its last value held to the next cell.
    void DrawFolded(const WaveEvent* e, const WaveEvent* n, bool& first, bool isLast);

private:
    // The value in offset binary for the signed radixes, else as it is.
    const uchar* ToOffsetBinary(const uchar* value);
    int YOf(const uchar* value);
    void XRange(const WaveEvent* e, const WaveEvent* n, bool first, bool isLast, int& x0, int& x1) const;

    QPainter* painter = nullptr;
    const WaveCfg* wave = nullptr;
    std::unique_ptr<AnalogScaleBase> scaleMap;
    QVector<QLine> lines;
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    int lastY = 0;
    int base = 0;
    DecimalConverter converter;
    std::unique_ptr<uchar[]> convertBuffer;
    int bufferBytes = 0;
    quint32 widthBits = 0;
    qint32 radix = 0;
};
