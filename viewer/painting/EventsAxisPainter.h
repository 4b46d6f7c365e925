// The two axes of a trigger timeline: the sample axis under the plot and
// the value axis at its left. Major ticks carry a decimal label and fall on
// multiples of a step of one significant digit, chosen so that labels are at
// least two label sizes apart; minor ticks fall every tenth of it. When the
// range has fewer samples than label slots, every sample is a major tick.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>

class QPainter;

struct EventsAxisTicks
{
    qint64 majorStep = 1;
    double minorStep = 0.1;
    bool everySample = false;
    QList<qint64> majors;  // the labelled positions, ascending
    QList<qint64> minors;  // whole samples
};

class EventsAxisPainter
{
public:
    enum class Axis { Samples, Values };

    // painter is translated so that rect's corner is its origin.
    EventsAxisPainter(QPainter* painter, const QRect& rect, Axis axis, qint64 first, qint64 last);

    // Nothing for a rectangle without area; only the base line when first
    // and last are both 0.
    void Paint();

    // The ticks of an axis axisLength pixels long whose labels take
    // labelSize pixels each.
    static EventsAxisTicks Ticks(int axisLength, int labelSize, qint64 first, qint64 last);
    static QFont AxisFont();

private:
    int Position(qint64 value) const;
    void DrawMajor(qint64 value);
    void DrawMinor(qint64 value);

    QPainter* painter;
    QRect rect;
    Axis axis;
    qint64 first;
    qint64 last;
    QFont font;
};
