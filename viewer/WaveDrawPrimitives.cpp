#include "WaveDrawPrimitives.h"

#include "CfgObject.h"
#include "WaveAnalogScale.h"
#include "WaveEvent.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// to - from in samples, negative when to lies before from.
double SampleSpan(quint64 from, quint64 to)
{
    return to >= from ? double(to - from) : -double(from - to);
}

// A pixel position that fits an int whatever the geometry.
int ToPixel(double x)
{
    return int(std::max(-1073741824.0, std::min(x, 1073741823.0)));
}

int Round(double x)
{
    return ToPixel(std::floor(x + 0.5));
}

}  // namespace

// ---------------------------------------------------------------------------
// Single-bit line

DrawSingleBitLine::~DrawSingleBitLine() = default;

void DrawSingleBitLine::Setup(const WaveCfg* newWave, QPainter* newPainter, const WavePaintStyle& style)
{
    wave = newWave;
    painter = newPainter;
    yLow = qint32(wave->Height()) - style.marginLow - 1;
    yHigh = style.marginTop;
}

void DrawSingleBitLine::SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample)
{
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
    lastEdgeX = -1;
    levelDrawn = false;
}

void DrawSingleBitLine::DrawRaw(const WaveEvent* e, const WaveEvent* n, bool isLast, double& lastX)
{
    const bool high = static_cast<const WaveEventBitRaw*>(e)->value != 0;
    DrawSegment(e->timestamp, n->timestamp, high, isLast, lastX);
}

void DrawSingleBitLine::DrawFolded(const WaveEvent* e, const WaveEvent* n, bool isLast, double& lastX)
{
    const bool high = static_cast<const WaveEventBitFolded*>(e)->lastValue != 0;
    DrawSegment(e->timestamp, n->timestamp, high, isLast, lastX);
}

void DrawSingleBitLine::DrawSegment(quint64 from, quint64 to, bool high, bool isLast, double& lastX)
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
    // nothing.
    if (double(X0) == lastX && std::floor(w + 0.5) <= 1)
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
        painter->drawLines(lines, count);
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

void DrawBusCell::Setup(const WaveCfg* newWave, QPainter* newPainter, const WavePaintStyle& style,
                        const QColor& colour)
{
    wave = newWave;
    painter = newPainter;
    const int h = qint32(wave->Height());
    const int yMid = (h - style.marginTop - style.marginLow) / 2 + style.marginTop;
    yTop = style.marginTop;
    yBottom = h - style.marginLow - 1;
    const qreal ys[6] = {qreal(yMid), qreal(yTop), qreal(yTop), qreal(yMid), qreal(yBottom), qreal(yBottom)};
    for (int i = 0; i < 6; ++i)
        outline[i].setY(ys[i]);
    textRect.setTop(yTop + 1);
    textRect.setBottom(yBottom);
    digitWidth = textWidths.CharWidth(QLatin1Char('0'));
    lineColour = colour;
    textColour = Qt::white;
    widthBits = int(wave->Width());
    radix = wave->Radix();
}

void DrawBusCell::SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample)
{
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
}

void DrawBusCell::DrawRaw(const WaveEvent* e, const WaveEvent* n, bool isLast, quint32& lastX)
{
    DrawCell(e->timestamp, n->timestamp, static_cast<const WaveEventBusRaw*>(e)->Value(), isLast, lastX);
}

void DrawBusCell::DrawFolded(const WaveEvent* e, const WaveEvent* n, bool isLast, quint32& lastX)
{
    DrawCell(e->timestamp, n->timestamp, static_cast<const WaveEventBusFolded*>(e)->LastValue(), isLast, lastX);
}

int DrawBusCell::Slope(int w)
{
    int slope = 2;
    while (slope > 0 && w / 2 < slope)
        slope /= 2;
    return slope;
}

void DrawBusCell::DrawCell(quint64 from, quint64 to, const uchar* value, bool isLast, quint32& lastX)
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
    DrawShape();
    if (w >= 8)
        DrawText(textRect, ValueText(value, widthBits, radix));
    lastX = quint32(x0 + w);
}

void DrawBusCell::DrawTransitionLine(int x)
{
    if (painter->pen().color() != lineColour)
        painter->setPen(QPen(lineColour, 1));
    painter->drawLine(x, yTop, x, yBottom);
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

void DrawBusCell::DrawShape()
{
    if (painter->pen().color() != lineColour)
        painter->setPen(QPen(lineColour, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(outline, Qt::OddEvenFill);
}

void DrawBusCell::DrawText(const QRectF& rect, const QString& text)
{
    // A text that does not fit is left out whole: no ellipsis.
    if (rect.width() <= textWidths.TextWidth(text) || rect.height() < digitWidth)
        return;
    if (painter->pen().color() != textColour)
        painter->setPen(QPen(textColour, 1));
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

QString DrawBusCell::ValueText(const uchar* value, int widthBits, int radix)
{
    QString text;
    if (widthBits <= 0)
        return text;
    auto bitAt = [value](int i) { return (value[i / 8] >> (i % 8)) & 1; };
    switch (radix) {
    case WaveCfg::Binary:
        text.resize(widthBits);
        for (int i = 0; i < widthBits; ++i)
            text[widthBits - 1 - i] = bitAt(i) ? QLatin1Char('1') : QLatin1Char('0');
        break;
    case WaveCfg::Hexadecimal: {
        static const char digits[] = "0123456789ABCDEF";
        const int count = (widthBits + 3) / 4;
        text.resize(count);
        for (int d = 0; d < count; ++d) {
            int nibble = (d % 2 == 0) ? (value[d / 2] & 0x0F) : (value[d / 2] >> 4);
            // Bits above the width do not count.
            const int bitsInDigit = std::min(4, widthBits - d * 4);
            nibble &= (1 << bitsInDigit) - 1;
            text[count - 1 - d] = QLatin1Char(digits[nibble]);
        }
        break;
    }
    case WaveCfg::Unsigned:
        converter.ToUnsigned(value, quint32(widthBits), text);
        break;
    case WaveCfg::SignedTwos:
        converter.ToSignedTwosComplement(value, quint32(widthBits), text);
        break;
    case WaveCfg::SignedSignBit:
        converter.ToSignedSignBit(value, quint32(widthBits), text);
        break;
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Analog line

DrawAnalogLine::DrawAnalogLine() : lines(6) {}

DrawAnalogLine::~DrawAnalogLine() = default;

void DrawAnalogLine::Setup(const WaveCfg* newWave, QPainter* newPainter, const WavePaintStyle& style)
{
    wave = newWave;
    painter = newPainter;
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

void DrawAnalogLine::SetGeometry(int imageWidth, quint64 firstSample, double pixelsPerSample)
{
    width = imageWidth;
    origin = firstSample;
    scale = pixelsPerSample;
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

int DrawAnalogLine::YOf(const uchar* value)
{
    return base - scaleMap->Map(ToOffsetBinary(value));
}

void DrawAnalogLine::XRange(const WaveEvent* e, const WaveEvent* n, bool first, bool isLast, int& x0, int& x1) const
{
    double from = 0;
    double dx = 0;
    if (first) {
        from = 0;
        dx = isLast ? 0 : SampleSpan(origin, n->timestamp);
    } else {
        from = SampleSpan(origin, e->timestamp) * scale;
        dx = isLast ? 0 : SampleSpan(e->timestamp, n->timestamp);
    }
    const double to = isLast ? double(width - 1) : from + dx * scale;
    x0 = Round(from);
    x1 = Round(to);
}

void DrawAnalogLine::DrawRaw(const WaveEvent* e, const WaveEvent* n, bool& first, bool isLast)
{
    int x0 = 0;
    int x1 = 0;
    XRange(e, n, first, isLast, x0, x1);
    const int y = YOf(static_cast<const WaveEventAnalogRaw*>(e)->Value());
    const int y2 = isLast ? y : YOf(static_cast<const WaveEventAnalogRaw*>(n)->Value());
    lines[0] = QLine(x0, y, x1, y);
    lines[1] = QLine(x1, y, x1, y2);
    painter->drawLines(lines.constData(), 2);
}

void DrawAnalogLine::DrawFolded(const WaveEvent* e, const WaveEvent* n, bool& first, bool isLast)
{
    int x0 = 0;
    int x1 = 0;
    XRange(e, n, first, isLast, x0, x1);
    const auto* cell = static_cast<const WaveEventAnalogFolded*>(e);
    const int yF = YOf(cell->FirstValue());
    const int yMin = YOf(cell->MinValue());
    const int yMax = YOf(cell->MaxValue());
    const int yL = YOf(cell->LastValue());
    if (first)
        lastY = yF;
    lines[0] = QLine(x0, lastY, x0, yF);
    lines[1] = QLine(x0, yF, x0, yMin);
    lines[2] = QLine(x0, yMin, x0, yMax);
    lines[3] = QLine(x0, yMax, x0, yL);
    lines[4] = QLine(x0, yL, x1, yL);
    painter->drawLines(lines.constData(), 5);
    lastY = yL;
}
