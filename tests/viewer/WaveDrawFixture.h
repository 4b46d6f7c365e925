// Cells and rows for the drawing cases: cells read through the same value
// views the database reads them with, and colour tests on images.
#pragma once

#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"
#include "viewer/model/CfgObject.h"
#include "viewer/painting/WaveDrawPrimitives.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPair>
#include <QVector>

#include <memory>

// A signal of width bits and the value view its cells are read with, raw
// or folded: a raw cell holds the value bytes, a folded bit its first and
// last level in bits 0 and 1, a folded bus first, last, smallest and
// largest.
struct CellSignal
{
    CellSignal(int width, bool folded)
    {
        signal.width = width;
        signal.valueBytes = (width + 7) / 8;
        if (!folded)
            view = std::make_unique<SignalValueRaw>(&signal);
        else if (width == 1)
            view = std::make_unique<SignalValueFoldedBit>(&signal);
        else
            view = std::make_unique<SignalValueFoldedBus>(&signal);
        cellSize = !folded ? signal.valueBytes : width == 1 ? 1 : 4 * signal.valueBytes;
    }

    SdfSignal signal;
    std::unique_ptr<SignalValue> view;
    int cellSize = 0;
};

// A cell: its timestamp and bytes.
using Cell = QPair<quint64, QByteArray>;

// Draws the cells with the primitive, set up for row beforehand, on the
// painter's image in colour, as a paint job does: each from its timestamp
// to the next one's, the last to the right edge.
template <typename Primitive>
void DrawCells(Primitive& primitive, const WaveCfg& row, QPainter& painter, const QColor& colour, quint64 origin,
               double scale, bool folded, const QVector<Cell>& cells)
{
    CellSignal source(int(row.Width()), folded);
    const WaveCellValues values(source.view.get(), int(row.WidthBytes()), source.cellSize);
    auto* image = static_cast<QImage*>(painter.device());
    painter.setPen(QPen(colour, 1));
    WaveRowCanvas canvas;
    canvas.Begin(image, &painter, colour);
    primitive.Begin(&canvas, &values, image->width(), origin, scale, folded);
    for (const Cell& cell : cells) {
        primitive.Add(cell.first, reinterpret_cast<const uchar*>(cell.second.constData()));
        primitive.KeepLast();
    }
    primitive.End();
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
