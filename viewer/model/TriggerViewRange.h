// The range rules of the trigger view, apart from its widgets: what the
// zoom buttons and keys, the control wheel and the centring
// on a trigger make of the visible sample range. Ranges are inclusive and
// signed, so that a step past sample 0 can be seen and put back.
#pragma once

#include <QtGlobal>

struct TriggerRange
{
    qint64 first = 0;
    qint64 last = -1;

    qint64 Span() const { return last - first + 1; }
    bool operator==(const TriggerRange& other) const { return first == other.first && last == other.last; }
};

// A quarter of the span off each side; a span of 4 samples or fewer stays.
TriggerRange TriggerZoomIn(const TriggerRange& range);
// Half the span added on each side, then moved inside minimum .. maximum
// with its width kept; once twice the span reaches the sample count, the
// whole of minimum .. maximum.
TriggerRange TriggerZoomOut(const TriggerRange& range, qint64 minimum, qint64 maximum);

// The control wheel: zooms in (forward) or out around the point at fraction
// pointerFraction (0 left, 1 right) of the plot, which stays in place.
// Zooming in stops at a span of 4 samples; zooming out is kept inside
// 0 .. total − 1 with its width, or becomes all of it when wider.
TriggerRange TriggerWheelZoom(const TriggerRange& range, bool forward, double pointerFraction, qint64 total);

// The range moved so that sample lies in its middle, then kept inside
// 0 .. maximum (the start first, then the end).
TriggerRange TriggerCenterOn(const TriggerRange& range, qint64 sample, qint64 maximum);
