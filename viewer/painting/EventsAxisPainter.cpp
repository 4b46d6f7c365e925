#include "EventsAxisPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

qint64 OneSignificantDigit(qint64 raw)
{
    qint64 power = 1;
    while (raw / power >= 10)
        power *= 10;
    // Halves go up: 15 gives 20, 149 gives 100.
    const qint64 digit = (raw + power / 2) / power;
    return std::max<qint64>(digit * power, 1);
}

// The first multiple of step at or after value.
double FirstMultipleFrom(double value, double step)
{
    return std::ceil(value / step) * step;
}

}  // namespace

EventsAxisPainter::EventsAxisPainter(QPainter* painter, const QRect& rect, Axis axis, qint64 first, qint64 last)
    : painter(painter), rect(rect), axis(axis), first(first), last(last), font(AxisFont())
{
}

QFont EventsAxisPainter::AxisFont()
{
    QFont axisFont;
    axisFont.setPixelSize(10);
    axisFont.setFamily(QStringLiteral("Arial"));
    axisFont.setStyleStrategy(QFont::NoAntialias);
    return axisFont;
}

EventsAxisTicks EventsAxisPainter::Ticks(int axisLength, int labelSize, qint64 first, qint64 last)
{
    EventsAxisTicks ticks;
    const qint64 slots = std::max<qint64>(qint64(axisLength / std::max(labelSize, 1)) / 2, 1);
    const qint64 span = last - first;
    qint64 raw = 1;
    if (span < slots)
        ticks.everySample = true;
    else
        raw = span / slots;
    ticks.majorStep = OneSignificantDigit(raw);
    ticks.minorStep = double(ticks.majorStep) / 10.0;
    if ((first == 0 && last == 0) || axisLength <= 0 || last < first)
        return ticks;

    double nextMajor = FirstMultipleFrom(double(first), double(ticks.majorStep));
    // Positions are counted in minor steps rather than summed, and a hair
    // short of a major one counts as it: ten tenths added up fall short of
    // one, which would put a tenth minor tick into a step.
    const double tolerance = ticks.minorStep / 1000.0;
    double step = std::ceil(double(first) / ticks.minorStep);
    for (;;) {
        double position = step * ticks.minorStep;
        if (position + tolerance >= nextMajor || ticks.everySample) {
            position = nextMajor;
            ticks.majors.append(qint64(position));
            nextMajor += double(ticks.majorStep);
            step = std::round(position / ticks.minorStep);
        } else {
            ticks.minors.append(qint64(position));
        }
        if (position >= double(last))
            break;
        step += 1;
    }
    return ticks;
}

int EventsAxisPainter::Position(qint64 value) const
{
    const qint64 span = std::max<qint64>(last - first, 1);
    if (axis == Axis::Samples)
        return int((value - first) * rect.width() / span);
    return int(rect.height() - (value - first) * rect.height() / span);
}

void EventsAxisPainter::DrawMajor(qint64 value)
{
    const int at = Position(value);
    painter->setPen(QPen(Qt::lightGray, 2));
    if (axis == Axis::Samples)
        painter->drawLine(at, 2, at, 5);
    else
        painter->drawLine(rect.width() - 2, at, rect.width() - 5, at);
    painter->setPen(QPen(Qt::lightGray, 1));

    const QString text = QString::number(value);
    const QFontMetrics metrics(font);
    QImage label(std::max(metrics.horizontalAdvance(text), 1), metrics.height(), QImage::Format_RGB32);
    label.fill(Qt::black);
    {
        QPainter labelPainter(&label);
        labelPainter.setFont(font);
        labelPainter.setPen(Qt::lightGray);
        labelPainter.drawText(label.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (axis == Axis::Samples)
        painter->drawImage(at - label.width() / 2, 7, label);
    else
        painter->drawImage(rect.width() - label.width() - 10, at - label.height() / 2, label);
}

void EventsAxisPainter::DrawMinor(qint64 value)
{
    const int at = Position(value);
    if (axis == Axis::Samples)
        painter->drawLine(at, 1, at, 3);
    else
        painter->drawLine(rect.width() - 1, at, rect.width() - 3, at);
}

void EventsAxisPainter::Paint()
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter->save();
    painter->translate(rect.topLeft());
    painter->setPen(QPen(Qt::lightGray, 1));
    if (axis == Axis::Samples)
        painter->drawLine(0, 0, rect.width() - 1, 0);
    else
        painter->drawLine(rect.width() - 1, 0, rect.width() - 1, rect.height());

    const QFontMetrics metrics(font);
    const int length = axis == Axis::Samples ? rect.width() : rect.height();
    const int labelSize =
        axis == Axis::Samples ? metrics.horizontalAdvance(QString::number(last)) : metrics.height();
    const EventsAxisTicks ticks = Ticks(length, labelSize, first, last);
    // Minor ticks first, so that labels lie over them.
    for (qint64 value : ticks.minors)
        DrawMinor(value);
    for (qint64 value : ticks.majors)
        DrawMajor(value);
    painter->restore();
}
