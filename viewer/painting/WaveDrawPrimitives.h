// The three ways a wave row is drawn from its cells, the values the
// database holds for the visible range in order: a single-bit line (levels
// and edges), bus cells (hexagons with the value text in the wave's radix)
// and an analog line (a step line scaled between the minimum and the
// maximum of the wave's range). Each belongs to one wave, is set up on the
// painting pass's thread and then draws on one paint thread, with the
// margins it was set up with, in the colour of the row canvas it is given:
// it reads no settings and no database while drawing.
//
// A primitive takes the cells one at a time (Add) and draws each from its
// start to the next cell's (the last one to the image's right edge), with
// the positions of x = (s - origin) * scale rounded as each kind rounds
// them; a cell that began before the origin starts at x 0. Up to 16 cells
// share a pixel column: what they draw there comes down to at most a
// vertical line and the level pixels, which go straight into the row's
// pixels (WaveRowCanvas) rather than through a painter call per cell.
#pragma once

#include "TextWidthCache.h"

#include "common/DecimalConverter.h"
#include "sdf/SignalValue.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class AnalogScaleBase;
class QPainter;
class WaveCfg;

// What a row is painted with, taken from the viewer settings once per pass.
struct WavePaintStyle
{
    QColor background = Qt::black;
    qint32 marginTop = 2;  // half the wave spacing, rounded up
    qint32 marginLow = 2;  // half the wave spacing, rounded down
};

// The value bytes a wave reads of a cell, as the database's value view of
// the signal at that level gives them (SignalValue::Data): length bytes,
// zero above what the signal holds.
class WaveCellValues
{
public:
    // view: the value view of the signal at the level read; not owned.
    // length: the row's value bytes; cellSize: the bytes of a cell.
    WaveCellValues(SignalValue* view, int length, int cellSize);
    int Length() const { return length; }
    int CellSize() const { return cellSize; }
    // The bytes of which into to (length bytes); to.
    const uchar* Copy(const uchar* cell, int which, uchar* to) const;
    // Bit 0 of the first byte of which; 0 when there is none.
    uchar Bit(const uchar* cell, int which) const
    {
        // The two views of nearly every bit row, read without a call.
        if (kind == RawCells)
            return cell[0] & 1;
        if (kind == FoldedBitCells && (which == SignalValue::Last || which == SignalValue::Value))
            return (cell[0] >> 1) & 1;  // the last level
        const uchar* data = Data(cell, which);
        return data ? data[0] & 1 : 0;
    }

private:
    enum Kind { RawCells, FoldedBitCells, OtherCells };

    const uchar* Data(const uchar* cell, int which) const;

    Kind kind = OtherCells;
    SignalValue* view;
    int length;
    int cellSize;
    int available;  // bytes the signal's values hold, at most length
};

// The pixels of one row image, drawn in the row's colour. An opaque colour
// is written straight into the pixels: lines of one colour cover the same
// pixels in any order, so repeated lines on a column cost nothing more. A
// translucent one goes through the painter call by call, each line blended
// over what lies below it, as a painter draws them.
class WaveRowCanvas
{
public:
    // The image and the painter open on it; colour: the row's lines.
    void Begin(QImage* image, QPainter* painter, const QColor& colour);
    bool Direct() const { return direct; }
    QPainter* Painter() const { return painter; }
    const QColor& Colour() const { return colour; }

    // Lines parallel to an axis, both ends included, clipped to the image;
    // count of them in one painter call.
    void Lines(const QLine* lines, int count);
    void VLine(int x, int y0, int y1);
    void HLine(int x0, int x1, int y);

private:
    QImage* image = nullptr;
    QPainter* painter = nullptr;
    QColor colour;
    bool direct = false;
    quint32 pixel = 0;
    uchar* bits = nullptr;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

class DrawSingleBitLine
{
public:
    virtual ~DrawSingleBitLine();
    // The row's levels.
    void Setup(const WaveCfg* wave, const WavePaintStyle& style);
    // Starts a row: nothing is drawn yet. folded: the cells are folded and
    // drawn at the level they end with.
    void Begin(WaveRowCanvas* canvas, const WaveCellValues* values, int imageWidth, quint64 firstSample,
               double pixelsPerSample, bool folded);
    // The next cell (bytes as the database holds them), valid until the
    // next Add or KeepLast.
    void Add(quint64 timestamp, const uchar* cell);
    void KeepLast() {}
    // Draws the last cell to the right edge.
    void End();

    int YLow() const { return yLow; }
    int YHigh() const { return yHigh; }

private:
    void DrawSegment(quint64 from, quint64 to, bool high, bool isLast);

    WaveRowCanvas* canvas = nullptr;
    const WaveCellValues* values = nullptr;
    int yLow = 0;
    int yHigh = 0;
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    bool folded = false;
    bool pending = false;
    quint64 pendingTime = 0;
    bool pendingHigh = false;
    // The unrounded end of the last segment, -1 before the first.
    double lastX = -1.0;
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
    void Setup(const WaveCfg* wave, const WavePaintStyle& style);
    void Begin(WaveRowCanvas* canvas, const WaveCellValues* values, int imageWidth, quint64 firstSample,
               double pixelsPerSample, bool folded);
    void Add(quint64 timestamp, const uchar* cell);
    // Copies the cell given last, whose bytes are about to go.
    void KeepLast();
    void End();

    // The text of a value (bytes least significant first) in radix 1
    // binary, 2 hexadecimal, 3 unsigned, 4 two's complement, 5 sign bit;
    // empty for any other radix.
    QString ValueText(const uchar* value, int widthBits, int radix);
    // The slope of a cell w pixels wide: 2 from 4 pixels, 1 from 2, else 0.
    static int Slope(int w);

private:
    // A column run of a hexagon's outline, dx from its left end.
    struct Run
    {
        int dx;
        int y0;
        int y1;
    };

    void DrawCell(quint64 from, quint64 to, const uchar* cell, bool isLast);
    void DrawTransitionLine(int x);
    void BuildShape(int x, int w);
    void DrawShape(int x, int w);
    void DrawText(const QRectF& rect, const QString& text);
    // The outline of a cell w pixels wide at x 0, as the painter draws it.
    const std::vector<Run>& Outline(int w);
    void SetLinePen();

    WaveRowCanvas* canvas = nullptr;
    const WaveCellValues* values = nullptr;
    QPolygonF outline;
    int digitWidth = 0;
    QRectF textRect;
    QFont cellFont;
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    bool folded = false;
    TextWidthCache textWidths;
    QColor textColour = Qt::white;
    int yTop = 0;
    int yMid = 0;
    int yBottom = 0;
    // The row's width and radix as set up: the paint thread reads no row.
    int widthBits = 0;
    qint32 radix = 0;
    DecimalConverter converter;
    quint32 lastX = 0xFFFFFFFF;
    bool pending = false;
    quint64 pendingTime = 0;
    const uchar* pendingCell = nullptr;
    std::vector<uchar> keptCell;
    std::vector<uchar> valueBytes;
    int cellBytes = 0;
    // Outlines of cells 1 to 16 pixels wide for the row's heights; wider
    // ones are the ends of the 16-pixel one with straight edges between.
    std::array<std::vector<Run>, 17> outlines;
    int outlineTop = -1;
    int outlineMid = -1;
    int outlineBottom = -1;
};

class DrawAnalogLine
{
public:
    DrawAnalogLine();
    virtual ~DrawAnalogLine();
    // Makes the scale for the wave's width and brings it up to the wave's
    // present height and range.
    void Setup(const WaveCfg* wave, const WavePaintStyle& style);
    void Begin(WaveRowCanvas* canvas, const WaveCellValues* values, int imageWidth, quint64 firstSample,
               double pixelsPerSample, bool folded);
    void Add(quint64 timestamp, const uchar* cell);
    void KeepLast() {}
    void End();

private:
    // The heights of a cell's values: its value, or its first, smallest,
    // largest and last.
    struct Heights
    {
        int y = 0;
        int yMin = 0;
        int yMax = 0;
        int yLast = 0;
    };

    // The value in offset binary for the signed radixes, else as it is.
    const uchar* ToOffsetBinary(const uchar* value);
    int YOf(const uchar* cell, int which);
    void XRange(quint64 from, quint64 to, bool isLast, int& x0, int& x1) const;
    void DrawPair(quint64 from, const Heights& e, quint64 to, const Heights* n);

    WaveRowCanvas* canvas = nullptr;
    const WaveCellValues* values = nullptr;
    std::unique_ptr<AnalogScaleBase> scaleMap;
    QLine lines[5];
    int width = 0;
    quint64 origin = 0;
    double scale = 0;
    bool folded = false;
    bool first = true;
    int lastY = 0;
    int base = 0;
    DecimalConverter converter;
    std::unique_ptr<uchar[]> convertBuffer;
    std::vector<uchar> valueBytes;
    int bufferBytes = 0;
    quint32 widthBits = 0;
    qint32 radix = 0;
    bool pending = false;
    quint64 pendingTime = 0;
    Heights pendingHeights;
};
