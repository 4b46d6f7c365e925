#include "WaveRulerImage.h"

#include "viewer/model/WavesCfg.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

void RulerGlyphCache::Clear()
{
    digits.clear();
    units.clear();
    minus.reset();
    dot.reset();
    ready = false;
}

WaveRulerImage::WaveRulerImage() : font(QStringLiteral("Arial"))
{
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
}

const QStringList& WaveRulerImage::Units()
{
    static const QStringList units = {"as", "fs", "ps", "ns", "us", "ms", "s"};
    return units;
}

namespace {

quint64 PowerOf1000(int steps)
{
    quint64 value = 1;
    for (int i = 0; i < steps; ++i)
        value *= 1000;
    return value;
}

}  // namespace

void WaveRulerImage::UpdateUnits()
{
    divisor = 0;
    multiplier = 1;
    if (!cfg || cfg->SdfUnit().isEmpty())
        return;
    if (cfg->ViewerUnit().isEmpty())
        cfg->SetViewerUnit(QStringLiteral("ns"));
    const int d = Units().indexOf(cfg->SdfUnit());
    const int v = Units().indexOf(cfg->ViewerUnit());
    // A unit we do not know converts nothing: plain sample counts.
    if (d < 0 || v < 0)
        return;
    if (d < v)
        divisor = PowerOf1000(v - d);
    else if (v < d)
        multiplier = PowerOf1000(d - v);
}

QString WaveRulerImage::FormatText(quint64 value) const
{
    QString text;
    if (divisor != 0)
        text = QString::number(double(multiplier) * double(value) / double(divisor), 'f', 3);
    else
        text = QString::number(multiplier * value);
    const QString unit = cfg ? cfg->ViewerUnit() : QString();
    if (!unit.isEmpty())
        text += QStringLiteral(" %1").arg(unit);
    return text;
}

QImage WaveRulerImage::RenderGlyph(const QString& text, const QColor& background, const QColor& textColour) const
{
    const int width = std::max(QFontMetrics(font).horizontalAdvance(text), 1);
    QImage image(width, std::max(height, 1), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(QRectF(0, 0, width, image.height()), text, QTextOption());
    return image;
}

void WaveRulerImage::BuildGlyphs(const QColor& background, const QColor& textColour)
{
    if (height == 0)
        return;
    glyphs.Clear();
    glyphs.background = background;
    glyphs.text = textColour;
    auto make = [&](const QString& text) { return std::make_shared<QImage>(RenderGlyph(text, background, textColour)); };
    for (quint8 digit = 0; digit < 10; ++digit)
        glyphs.digits.insert(digit, make(QString::number(digit)));
    glyphs.minus = make(QStringLiteral("-"));
    for (const QString& unit : Units())
        glyphs.units.insert(unit, make(QStringLiteral(" %1").arg(unit)));
    glyphs.dot = make(QStringLiteral("."));
    glyphs.ready = true;
}

int WaveRulerImage::CollectGlyphs(qint64 value, QVector<const QImage*>* list) const
{
    if (!glyphs.ready)
        return 0;
    int total = 0;
    auto add = [&](const QImage* glyph) {
        if (!glyph)
            return;
        total += glyph->width();
        if (list)
            list->append(glyph);
    };
    auto digit = [&](int d) { add(glyphs.digits.value(quint8(d)).get()); };
    const QString unit = cfg ? cfg->ViewerUnit() : QString();
    if (!unit.isEmpty())
        add(glyphs.units.value(unit).get());
    const quint64 magnitude = value < 0 ? quint64(-(value + 1)) + 1 : quint64(value);
    if (value == 0) {
        digit(0);
        return total;
    }
    if (divisor != 0) {
        const QString text = QString::number(double(magnitude) / double(divisor), 'f', 3);
        for (int i = text.size() - 1; i >= 0; --i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('.'))
                add(glyphs.dot.get());
            else if (c.isDigit())
                digit(c.digitValue());
        }
    } else {
        for (quint64 rest = magnitude * multiplier; rest != 0; rest /= 10)
            digit(int(rest % 10));
    }
    if (value < 0)
        add(glyphs.minus.get());
    return total;
}

QImage WaveRulerImage::RenderValue(qint64 value) const
{
    QVector<const QImage*> list;
    const int width = CollectGlyphs(value, &list);
    if (width <= 0 || height <= 7)
        return QImage();
    QImage image(width, height - 7, QImage::Format_RGB32);
    image.fill(glyphs.background);
    QPainter painter(&image);
    int right = width;
    for (const QImage* glyph : qAsConst(list)) {
        right -= glyph->width();
        painter.drawImage(right, 0, *glyph);
    }
    return image;
}

WaveTickSpacing TickSpacing(quint64 range, int rulerWidth, int labelWidth)
{
    WaveTickSpacing spacing;
    if (labelWidth <= 0 || rulerWidth <= 0)
        return spacing;
    const quint64 n = quint64((rulerWidth / labelWidth) / 2);
    if (n == 0)
        return spacing;
    const quint64 s = range < n ? 1 : range / n;
    quint64 p = 1;
    while (s / p >= 10)
        p *= 10;
    spacing.major = quint64(std::trunc(double(s) / double(p) + 0.5)) * p;
    spacing.minor = double(spacing.major) / 10.0;
    return spacing;
}

void CapturesState::SetRange(quint64 firstSample, quint64 lastSample)
{
    first = firstSample;
    last = lastSample;
    range = last - first;
}

quint64 CapturesState::CaptureIndex(quint64 sample) const
{
    const quint64 perCapture = cfg ? cfg->SamplesPerCapture() : 0;
    return perCapture == 0 ? 0 : sample / perCapture;
}

quint64 CapturesState::Pixel(quint64 sample, int width) const
{
    if (range == 0)
        return 0;
    const quint64 from = sample < first ? 0 : sample - first;
    // Wide enough for any sample count times any width.
    const unsigned __int128 product = static_cast<unsigned __int128>(from) * quint64(std::max(width, 0));
    return quint64(product / range);
}

bool CapturesState::Dense(int width) const
{
    const quint64 f = CaptureIndex(first);
    const quint64 l = CaptureIndex(last);
    if (l == f || width <= 0)
        return false;
    return quint64(width) / (l - f) < 10 && range > quint64(width);
}

int RulerLabelLeft(int x, int labelWidth, int rulerWidth)
{
    const int left = x - labelWidth / 2;
    if (left + labelWidth > rulerWidth)
        return qMax(0, rulerWidth - labelWidth);
    return qMax(0, left);
}
