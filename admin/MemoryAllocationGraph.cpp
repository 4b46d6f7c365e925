#include "MemoryAllocationGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor BarColour(255, 83, 31);

void DrawArea(QPainter& painter, const QRect& rect, const QColor& colour, bool highlighted, const QString& text)
{
    QColor fill = colour;
    fill.setAlpha(highlighted ? 128 : 64);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 2, 2);
    painter.setPen(Qt::lightGray);
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

MemoryAllocationGraph::MemoryAllocationGraph(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(75);
    setMouseTracking(true);
}

void MemoryAllocationGraph::SetData(int totalMemory, const MemoryAllocationEntries& list)
{
    total = totalMemory;
    entries = list;
    Redraw();
}

void MemoryAllocationGraph::TableItemChanged(int itemIndex)
{
    highlighted = itemIndex;
    Redraw();
}

void MemoryAllocationGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    barTop = Margin;
    barHeight = height() - 2 * Margin - 1;
}

int MemoryAllocationGraph::HitTest(int x) const
{
    if (total == 0)
        return NoHighlight;
    quint32 sum = 0;
    quint32 left = 0;
    for (int i = 0; i < entries.size(); ++i) {
        sum += entries.at(i).Size();
        const quint32 right = quint32(quint64(quint32(width())) * sum / quint32(total));
        const int barLeft = int(left) + 2;
        const int barWidth = int(right) - int(left) - 4;
        if (entries.at(i).Size() != 0 && barLeft <= x && x <= barLeft + barWidth)
            return i;
        left = right;
    }
    return FreeArea;
}

void MemoryAllocationGraph::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->pos().x());
    if (hit == NoHighlight || hit == highlighted)
        return;
    highlighted = hit;
    Redraw();
    Q_EMIT ItemChanged(hit);
}

void MemoryAllocationGraph::Redraw()
{
    image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(64, 64, 64, 255));
    if (total != 0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        quint32 sum = 0;
        quint32 left = 0;
        int lastRight = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const MemoryAllocationEntry& entry = entries.at(i);
            if (entry.Size() == 0)
                continue;
            sum += entry.Size();
            // In 64 bits: a width times a large total overflows 32.
            const quint32 right = quint32(quint64(quint32(width())) * sum / quint32(total));
            const QRect bar(int(left) + 2, 2, int(right) - int(left) - 4, height() - 5);
            DrawArea(painter, bar, BarColour, i == highlighted, entry.Name());
            lastRight = bar.right() + 1;
            left = right;
        }
        if (sum != quint32(total)) {
            const int x = lastRight + Margin;
            const QRect area(x, barTop, width() - Margin - 1 - x, barHeight);
            DrawArea(painter, area, Qt::blue, highlighted == FreeArea, QStringLiteral("Free"));
        }
    }
    update();
}

void MemoryAllocationGraph::paintEvent(QPaintEvent*)
{
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), image);
}
