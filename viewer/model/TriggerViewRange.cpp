#include "TriggerViewRange.h"

#include <algorithm>

TriggerRange TriggerZoomIn(const TriggerRange& range)
{
    const qint64 span = range.Span();
    if (span <= 4)
        return range;
    const qint64 step = span / 4;
    return {range.first + step, range.last - step};
}

TriggerRange TriggerZoomOut(const TriggerRange& range, qint64 minimum, qint64 maximum)
{
    const qint64 span = range.Span();
    const qint64 sampleCount = maximum - minimum + 1;
    if (2 * span >= sampleCount)
        return {minimum, maximum};
    TriggerRange wider{range.first - span / 2, range.last + span / 2};
    if (wider.first < minimum) {
        const qint64 shift = minimum - wider.first;
        wider.first += shift;
        wider.last += shift;
    }
    if (wider.last > maximum) {
        const qint64 shift = wider.last - maximum;
        wider.first -= shift;
        wider.last -= shift;
    }
    return wider;
}

TriggerRange TriggerWheelZoom(const TriggerRange& range, bool forward, double pointerFraction, qint64 total)
{
    const qint64 span = range.Span();
    const qint64 half = std::max<qint64>(span / 2, 1);
    if (forward) {
        if (span <= 4)
            return range;
        return {qint64(double(range.first) + double(half) * pointerFraction),
                qint64(double(range.last) - double(half) * (1.0 - pointerFraction))};
    }
    TriggerRange wider{qint64(double(range.first) - double(half) * pointerFraction),
                       qint64(double(range.last) + double(half) * (1.0 - pointerFraction))};
    if (wider.Span() > total)
        return {0, total - 1};
    if (wider.first < 0) {
        const qint64 shift = -wider.first;
        wider.first += shift;
        wider.last += shift;
    }
    if (wider.last > total - 1) {
        const qint64 shift = wider.last - (total - 1);
        wider.first -= shift;
        wider.last -= shift;
    }
    return wider;
}

TriggerRange TriggerCenterOn(const TriggerRange& range, qint64 sample, qint64 maximum)
{
    const qint64 shift = (range.first + range.last) / 2 - sample;
    TriggerRange moved{range.first - shift, range.last - shift};
    if (moved.first < 0) {
        moved.last -= moved.first;
        moved.first = 0;
    }
    if (moved.last > maximum) {
        moved.first -= moved.last - maximum;
        moved.last = maximum;
    }
    return moved;
}
