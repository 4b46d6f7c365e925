// Events and rows for the drawing cases: events filled through the same
// SignalValue views the database hands out, and colour tests on images.
#pragma once

#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"
#include "viewer/CfgObject.h"
#include "viewer/WaveEvent.h"

#include <QByteArray>
#include <QImage>

#include <memory>

// Fills event from a value of a signal of width bits: cell holds the value
// bytes (raw), the first and last byte of a folded bit, or first, last,
// smallest and largest of a folded bus.
inline void FillEvent(WaveEvent* event, quint64 timestamp, const QByteArray& cell, int width, bool folded)
{
    SdfSignal signal;
    signal.width = width;
    signal.valueBytes = (width + 7) / 8;
    std::unique_ptr<SignalValue> value;
    if (!folded)
        value = std::make_unique<SignalValueRaw>(&signal);
    else if (width == 1)
        value = std::make_unique<SignalValueFoldedBit>(&signal);
    else
        value = std::make_unique<SignalValueFoldedBus>(&signal);
    value->Bind(reinterpret_cast<const uchar*>(&timestamp), reinterpret_cast<const uchar*>(cell.constData()));
    event->SetFrom(value.get());
}

// A wave row outside any tree.
inline std::unique_ptr<WaveCfg> Row(quint32 width, qint32 radix = WaveCfg::Hexadecimal, quint32 height = 18)
{
    auto row = std::make_unique<WaveCfg>();
    row->SetType(CfgObject::Wave);
    row->SetWidth(width);
    row->SetRadix(radix);
    row->SetHeight(height);
    row->SetName(QStringLiteral("w"));
    return row;
}

inline QImage Black(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

inline bool IsColour(const QImage& image, int x, int y, const QColor& colour)
{
    return image.pixelColor(x, y) == colour;
}

// The pixels of one column of that colour.
inline int CountInColumn(const QImage& image, int x, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// The box of the pixels of that colour in [x0, x1).
inline QRect BoxOf(const QImage& image, int x0, int x1, const QColor& colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
