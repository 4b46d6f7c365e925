#include "WaveDrawPrimitives.h"

#include "viewer/model/CfgObject.h"
#include "WaveAnalogScale.h"

#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// to - from in samples, negative when to lies before from.
double SampleSpan(quint64 from, quint64 to)
{
    return to >= from ? double(to - from) : -double(from - to);
}

constexpr double PixelMin = -1073741824.0;
constexpr double PixelMax = 1073741823.0;

// A pixel position that fits an int whatever the geometry: x truncated.
int ToPixel(double x)
{
    return int(std::max(PixelMin, std::min(x, PixelMax)));
}

// floor(x + 0.5) as a pixel position. The clamp comes first, so that the
// rest is an integer conversion (std::floor is a library call here, and
// this runs for every cell).
int Round(double x)
{
    const double y = std::max(PixelMin, std::min(x + 0.5, PixelMax));
    const int i = int(y);
    return double(i) > y ? i - 1 : i;
}

const uchar NoTimestamp[8] = {};

}  // namespace

// ---------------------------------------------------------------------------
// Cell values

WaveCellValues::WaveCellValues(SignalValue* view, int length, int cellSize)
    : view(view), length(std::max(length, 1)), cellSize(cellSize)
{
    const SdfSignal* signal = view ? view->Signal() : nullptr;
    available = signal ? std::min(this->length, signal->valueBytes) : this->length;
    if (dynamic_cast<SignalValueRaw*>(view))
        kind = RawCells;
    else if (dynamic_cast<SignalValueFoldedBit*>(view))
        kind = FoldedBitCells;
}

const uchar* WaveCellValues::Data(const uchar* cell, int which) const
{
    view->Bind(NoTimestamp, cell);
    return view->Data(which);
}

const uchar* WaveCellValues::Copy(const uchar* cell, int which, uchar* to) const
{
    // A row whose width disagrees with its signal copies no more than the
    // signal's value holds.
    const uchar* data = Data(cell, which);
    std::memset(to, 0, size_t(length));
    if (data && available > 0)
        std::memcpy(to, data, size_t(available));
    return to;
}

// ---------------------------------------------------------------------------
// Row canvas

void WaveRowCanvas::Begin(QImage* newImage, QPainter* newPainter, const QColor& newColour)
{
    image = newImage;
    painter = newPainter;
    colour = newColour;
    direct = image && image->format() == QImage::Format_RGB32 && colour.alpha() == 255;
    pixel = colour.rgba();
    bits = direct ? image->bits() : nullptr;
    bytesPerLine = image ? image->bytesPerLine() : 0;
    width = image ? image->width() : 0;
    height = image ? image->height() : 0;
}

void WaveRowCanvas::VLine(int x, int y0, int y1)
{
    if (!direct) {
        painter->drawLine(x, y0, x, y1);
        return;
    }
    if (y0 > y1)
        std::swap(y0, y1);
    if (x < 0 || x >= width || y1 < 0 || y0 >= height)
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height - 1);
    uchar* at = bits + qptrdiff(y0) * bytesPerLine + qptrdiff(x) * 4;
    for (int y = y0; y <= y1; ++y, at += bytesPerLine)
        *reinterpret_cast<quint32*>(at) = pixel;
}

void WaveRowCanvas::HLine(int x0, int x1, int y)
{
    if (!direct) {
        painter->drawLine(x0, y, x1, y);
        return;
    }
    if (x0 > x1)
        std::swap(x0, x1);
    if (y < 0 || y >= height || x1 < 0 || x0 >= width)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    auto* row = reinterpret_cast<quint32*>(bits + qptrdiff(y) * bytesPerLine);
    std::fill(row + x0, row + x1 + 1, pixel);
}

void WaveRowCanvas::Lines(const QLine* lines, int count)
{
    if (!direct) {
        painter->drawLines(lines, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QLine& line = lines[i];
        if (line.x1() == line.x2())
            VLine(line.x1(), line.y1(), line.y2());
        else if (line.y1() == line.y2())
            HLine(line.x1(), line.x2(), line.y1());
        else
            painter->drawLine(line);
    }
}

// ---------------------------------------------------------------------------
// Single-bit line

DrawSingleBitLine::~DrawSingleBitLine() = default;

void DrawSingleBitLine::Setup(const WaveCfg* wave, const WavePaintStyle& style)
{
    yLow = qint32(wave->Height()) - style.marginLow - 1;
    yHigh = style.marginTop;
}

void DrawSingleBitLine::Begin(WaveRowCanvas* newCanvas, const WaveCellValues* newValues, int imageWidth,
                              quint64 firstSample, double pixelsPerSample, bool isFolded)
{
    canvas = newCanvas;
    values = newValues;
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
    folded = isFolded;
    pending = false;
    lastX = -1.0;
    lastEdgeX = -1;
    levelDrawn = false;
}

void DrawSingleBitLine::Add(quint64 timestamp, const uchar* cell)
{
    // A folded cell is drawn at the level it ends with.
    const bool high = values->Bit(cell, folded ? SignalValue::Last : SignalValue::Value) != 0;
    if (pending)
        DrawSegment(pendingTime, timestamp, pendingHigh, false);
    pending = true;
    pendingTime = timestamp;
    pendingHigh = high;
}

void DrawSingleBitLine::End()
{
    if (pending)
        DrawSegment(pendingTime, 0, pendingHigh, true);
    pending = false;
}

void DrawSingleBitLine::DrawSegment(quint64 from, quint64 to, bool high, bool isLast)
{
    double x0 = 0;
    double w = 0;
    if (origin > from) {
        x0 = 0;
        w = isLast ? 0 : SampleSpan(origin, to) * scale;
    } else {
        x0 = double(from - origin) * scale;
        w = isLast ? 0 : SampleSpan(from, to) * scale;
    }
    double x1;
    if (isLast) {
        x1 = width;
        w = x1 - x0;
    } else {
        x1 = x0 + w;
    }
    const int X0 = Round(x0);
    const int X1 = Round(x1);
    // A segment under a pixel that starts where the last one ended adds
    // nothing (floor(w + 0.5) <= 1).
    if (double(X0) == lastX && w + 0.5 < 2.0)
        return;
    QLine lines[2];
    int count = 0;
    // Every segment but the first starts with an edge, level change or
    // not: a run of folded cells shows its activity as a block of edges.
    // An edge or level already drawn on the same pixels is not drawn again
    // (up to 16 folded cells share a pixel).
    if (lastX != -1.0 && X0 != lastEdgeX) {
        lines[count++] = QLine(X0, yLow, X0, yHigh);
        lastEdgeX = X0;
    }
    const int y = high ? yHigh : yLow;
    const QLine level(X0, y, X1, y);
    if (level != lastLevel || !levelDrawn) {
        lines[count++] = level;
        lastLevel = level;
        levelDrawn = true;
    }
    if (count > 0)
        canvas->Lines(lines, count);
    lastX = x1;
}

// ---------------------------------------------------------------------------
// Bus cells

DrawBusCell::DrawBusCell() : outline(6)
{
    cellFont.setFamily(QStringLiteral("Arial"));
    cellFont.setPixelSize(10);
    cellFont.setStyleStrategy(QFont::NoAntialias);
    textWidths.SetFont(cellFont);
    digitWidth = textWidths.CharWidth(QLatin1Char('0'));
}

DrawBusCell::~DrawBusCell() = default;

void DrawBusCell::Setup(const WaveCfg* wave, const WavePaintStyle& style)
{
    const int h = qint32(wave->Height());
    yMid = (h - style.marginTop - style.marginLow) / 2 + style.marginTop;
    yTop = style.marginTop;
    yBottom = h - style.marginLow - 1;
    const qreal ys[6] = {qreal(yMid), qreal(yTop), qreal(yTop), qreal(yMid), qreal(yBottom), qreal(yBottom)};
    for (int i = 0; i < 6; ++i)
        outline[i].setY(ys[i]);
    textRect.setTop(yTop + 1);
    textRect.setBottom(yBottom);
    digitWidth = textWidths.CharWidth(QLatin1Char('0'));
    textColour = Qt::white;
    widthBits = int(wave->Width());
    radix = wave->Radix();
}

void DrawBusCell::Begin(WaveRowCanvas* newCanvas, const WaveCellValues* newValues, int imageWidth,
                        quint64 firstSample, double pixelsPerSample, bool isFolded)
{
    canvas = newCanvas;
    values = newValues;
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
    folded = isFolded;
    lastX = 0xFFFFFFFF;
    pending = false;
    cellBytes = values->CellSize();
    if (int(keptCell.size()) < cellBytes)
        keptCell.resize(size_t(cellBytes));
    if (int(valueBytes.size()) < values->Length())
        valueBytes.resize(size_t(values->Length()));
}

void DrawBusCell::Add(quint64 timestamp, const uchar* cell)
{
    if (pending)
        DrawCell(pendingTime, timestamp, pendingCell, false);
    pending = true;
    pendingTime = timestamp;
    pendingCell = cell;
}

void DrawBusCell::KeepLast()
{
    if (!pending || pendingCell == keptCell.data())
        return;
    if (cellBytes > 0)
        std::memcpy(keptCell.data(), pendingCell, size_t(cellBytes));
    pendingCell = keptCell.data();
}

void DrawBusCell::End()
{
    if (pending)
        DrawCell(pendingTime, 0, pendingCell, true);
    pending = false;
}

int DrawBusCell::Slope(int w)
{
    int slope = 2;
    while (slope > 0 && w / 2 < slope)
        slope /= 2;
    return slope;
}

void DrawBusCell::DrawCell(quint64 from, quint64 to, const uchar* cell, bool isLast)
{
    int x0 = 0;
    double dx = 0;
    if (origin > from) {
        x0 = 0;
        dx = isLast ? 0 : SampleSpan(origin, to);
    } else {
        x0 = ToPixel(double(from - origin) * scale);
        dx = isLast ? 0 : SampleSpan(from, to);
    }
    int w = isLast ? width - x0 : ToPixel(dx * scale);
    w = std::max(w, 0);
    if (quint32(x0) == lastX && w == 0)
        return;
    if (w == 0) {
        // A change narrower than a pixel.
        DrawTransitionLine(x0);
        return;
    }
    BuildShape(x0, w);
    DrawShape(x0, w);
    if (w >= 8) {
        // A folded cell shows the value it ends with.
        const uchar* value = values->Copy(cell, folded ? SignalValue::Last : SignalValue::Value, valueBytes.data());
        DrawText(textRect, ValueText(value, widthBits, radix));
    }
    lastX = quint32(x0 + w);
}

void DrawBusCell::SetLinePen()
{
    QPainter* painter = canvas->Painter();
    if (painter->pen().color() != canvas->Colour())
        painter->setPen(QPen(canvas->Colour(), 1));
}

void DrawBusCell::DrawTransitionLine(int x)
{
    if (!canvas->Direct())
        SetLinePen();
    canvas->VLine(x, yTop, yBottom);
}

void DrawBusCell::BuildShape(int x, int w)
{
    const int s = Slope(w);
    const qreal xs[6] = {qreal(x), qreal(x + s), qreal(x + w - s), qreal(x + w), qreal(x + w - s), qreal(x + s)};
    for (int i = 0; i < 6; ++i)
        outline[i].setX(xs[i]);
    textRect.setLeft(x + s);
    textRect.setRight(x + w - s);
}

const std::vector<DrawBusCell::Run>& DrawBusCell::Outline(int w)
{
    if (outlineTop != yTop || outlineMid != yMid || outlineBottom != yBottom) {
        for (std::vector<Run>& runs : outlines)
            runs.clear();
        outlineTop = yTop;
        outlineMid = yMid;
        outlineBottom = yBottom;
    }
    std::vector<Run>& runs = outlines[size_t(w)];
    if (!runs.empty())
        return runs;
    // Drawn once by the painter, as every cell of that width would be, two
    // pixels in from the left; a shape drawn elsewhere is the same pixels
    // moved.
    constexpr int Left = 2;
    QImage scratch(w + 2 * Left + 2, yBottom + 3, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        QPolygonF shape(outline);
        const int s = Slope(w);
        const qreal xs[6] = {qreal(Left), qreal(Left + s), qreal(Left + w - s), qreal(Left + w), qreal(Left + w - s),
                             qreal(Left + s)};
        for (int i = 0; i < 6; ++i)
            shape[i].setX(xs[i]);
        painter.drawPolygon(shape, Qt::OddEvenFill);
    }
    const quint32 black = QColor(Qt::black).rgba();
    for (int x = 0; x < scratch.width(); ++x) {
        int start = -1;
        for (int y = 0; y <= scratch.height(); ++y) {
            const bool on = y < scratch.height() && scratch.pixel(x, y) != black;
            if (on && start < 0)
                start = y;
            if (!on && start >= 0) {
                runs.push_back({x - Left, start, y - 1});
                start = -1;
            }
        }
    }
    return runs;
}

void DrawBusCell::DrawShape(int x, int w)
{
    QPainter* painter = canvas->Painter();
    // A row lower than its margins keeps the painter's own outline.
    if (!canvas->Direct() || yTop < 0 || yBottom < yTop) {
        SetLinePen();
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(outline, Qt::OddEvenFill);
        return;
    }
    // The outline as the painter draws it: its pixels do not depend on
    // where it lies, and a cell wider than 16 pixels has the ends of a
    // 16-pixel one with straight edges between.
    constexpr int Widest = 16;
    if (w <= Widest) {
        for (const Run& run : Outline(w))
            canvas->VLine(x + run.dx, run.y0, run.y1);
        return;
    }
    const int ends = Slope(Widest);
    for (const Run& run : Outline(Widest)) {
        if (run.dx <= ends)
            canvas->VLine(x + run.dx, run.y0, run.y1);
        else if (run.dx >= Widest - ends)
            canvas->VLine(x + w - Widest + run.dx, run.y0, run.y1);
    }
    canvas->HLine(x + ends + 1, x + w - ends - 1, yTop);
    canvas->HLine(x + ends + 1, x + w - ends - 1, yBottom);
}

void DrawBusCell::DrawText(const QRectF& rect, const QString& text)
{
    // A text that does not fit is left out whole: no ellipsis.
    if (rect.width() <= textWidths.TextWidth(text) || rect.height() < digitWidth)
        return;
    QPainter* painter = canvas->Painter();
    if (painter->pen().color() != textColour)
        painter->setPen(QPen(textColour, 1));
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

QString DrawBusCell::ValueText(const uchar* value, int bits, int radixOfText)
{
    QString text;
    if (bits <= 0)
        return text;
    auto bitAt = [value](int i) { return (value[i / 8] >> (i % 8)) & 1; };
    switch (radixOfText) {
    case WaveCfg::Binary:
        text.resize(bits);
        for (int i = 0; i < bits; ++i)
            text[bits - 1 - i] = bitAt(i) ? QLatin1Char('1') : QLatin1Char('0');
        break;
    case WaveCfg::Hexadecimal: {
        static const char digits[] = "0123456789ABCDEF";
        const int count = (bits + 3) / 4;
        text.resize(count);
        for (int d = 0; d < count; ++d) {
            int nibble = (d % 2 == 0) ? (value[d / 2] & 0x0F) : (value[d / 2] >> 4);
            // Bits above the width do not count.
            const int bitsInDigit = std::min(4, bits - d * 4);
            nibble &= (1 << bitsInDigit) - 1;
            text[count - 1 - d] = QLatin1Char(digits[nibble]);
        }
        break;
    }
    case WaveCfg::Unsigned:
        converter.ToUnsigned(value, quint32(bits), text);
        break;
    case WaveCfg::SignedTwos:
        converter.ToSignedTwosComplement(value, quint32(bits), text);
        break;
    case WaveCfg::SignedSignBit:
        converter.ToSignedSignBit(value, quint32(bits), text);
        break;
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Analog line

DrawAnalogLine::DrawAnalogLine() = default;

DrawAnalogLine::~DrawAnalogLine() = default;

void DrawAnalogLine::Setup(const WaveCfg* wave, const WavePaintStyle& style)
{
    if (!scaleMap || scaleMap->WidthBits() != int(wave->Width())) {
        scaleMap.reset(AnalogScaleBase::Make(wave, style.marginTop, style.marginLow));
        bufferBytes = std::max(int(wave->WidthBytes()), 1);
        convertBuffer.reset(new uchar[size_t(bufferBytes)]());
    } else {
        // A row whose height or range changed keeps its object: the scale
        // follows it.
        scaleMap->Update(style.marginTop, style.marginLow);
    }
    base = qint32(wave->Height()) - style.marginTop - 1;
    widthBits = wave->Width();
    radix = wave->Radix();
}

void DrawAnalogLine::Begin(WaveRowCanvas* newCanvas, const WaveCellValues* newValues, int imageWidth,
                           quint64 firstSample, double pixelsPerSample, bool isFolded)
{
    canvas = newCanvas;
    values = newValues;
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
    folded = isFolded;
    first = true;
    pending = false;
    if (int(valueBytes.size()) < values->Length())
        valueBytes.resize(size_t(values->Length()));
}

const uchar* DrawAnalogLine::ToOffsetBinary(const uchar* value)
{
    switch (radix) {
    case WaveCfg::SignedTwos:
        converter.TwosComplementToOffset(value, widthBits, convertBuffer.get());
        return convertBuffer.get();
    case WaveCfg::SignedSignBit:
        converter.SignMagnitudeToOffset(value, widthBits, convertBuffer.get());
        return convertBuffer.get();
    default:
        return value;
    }
}

int DrawAnalogLine::YOf(const uchar* cell, int which)
{
    return base - scaleMap->Map(ToOffsetBinary(values->Copy(cell, which, valueBytes.data())));
}

void DrawAnalogLine::XRange(quint64 from, quint64 to, bool isLast, int& x0, int& x1) const
{
    double start = 0;
    double dx = 0;
    if (first) {
        start = 0;
        dx = isLast ? 0 : SampleSpan(origin, to);
    } else {
        start = SampleSpan(origin, from) * scale;
        dx = isLast ? 0 : SampleSpan(from, to);
    }
    const double end = isLast ? double(width - 1) : start + dx * scale;
    x0 = Round(start);
    x1 = Round(end);
}

void DrawAnalogLine::Add(quint64 timestamp, const uchar* cell)
{
    Heights heights;
    if (folded) {
        heights.y = YOf(cell, SignalValue::First);
        heights.yMin = YOf(cell, SignalValue::Smallest);
        heights.yMax = YOf(cell, SignalValue::Largest);
        heights.yLast = YOf(cell, SignalValue::Last);
    } else {
        heights.y = YOf(cell, SignalValue::Value);
    }
    if (pending)
        DrawPair(pendingTime, pendingHeights, timestamp, &heights);
    pending = true;
    pendingTime = timestamp;
    pendingHeights = heights;
}

void DrawAnalogLine::End()
{
    if (pending)
        DrawPair(pendingTime, pendingHeights, 0, nullptr);
    pending = false;
}

void DrawAnalogLine::DrawPair(quint64 from, const Heights& e, quint64 to, const Heights* n)
{
    int x0 = 0;
    int x1 = 0;
    XRange(from, to, n == nullptr, x0, x1);
    if (!folded) {
        // A step line that holds each value until the next one.
        const int y2 = n ? n->y : e.y;
        lines[0] = QLine(x0, e.y, x1, e.y);
        lines[1] = QLine(x1, e.y, x1, y2);
        canvas->Lines(lines, 2);
    } else {
        // A folded cell: vertical lines at its x from the last cell's last
        // value through its first, smallest, largest and last value, then
        // its last value held to the next cell.
        if (first)
            lastY = e.y;
        lines[0] = QLine(x0, lastY, x0, e.y);
        lines[1] = QLine(x0, e.y, x0, e.yMin);
        lines[2] = QLine(x0, e.yMin, x0, e.yMax);
        lines[3] = QLine(x0, e.yMax, x0, e.yLast);
        lines[4] = QLine(x0, e.yLast, x1, e.yLast);
        canvas->Lines(lines, 5);
        lastY = e.yLast;
    }
    first = false;
}
