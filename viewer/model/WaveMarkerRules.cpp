#include "WaveMarkerRules.h"

#include <cmath>

namespace WaveMarkerRules {

quint64 BarSampleAtPixel(qint32 pos, int width, quint64 first, quint64 last)
{
    if (pos < 0)
        return first;
    if (pos >= width)
        return last;
    const double range = double(last - first);
    return quint64(std::trunc(double(pos) * (range / double(width)) + double(first) + 0.5));
}

bool MarkerSampleAtPixel(qint32 pos, int width, quint64 first, quint64 last, quint64* sample)
{
    if (pos < 0 || pos > width || width <= 0)
        return false;
    const double range = double(last - first);
    *sample = quint64(std::trunc(double(pos) * (range / double(width)) + double(first) + 0.5));
    return true;
}

qint32 MarkerPixelOfSample(quint64 sample, int width, quint64 first, quint64 last)
{
    if (sample < first || sample > last)
        return -1;
    // A range of one sample: the sample stands at the left edge.
    if (last == first)
        return 0;
    return qint32(std::trunc(double(width) * (double(sample - first) / double(last - first))));
}

qint32 BarPixelOfSample(quint64 sample, int width, quint64 first, quint64 last)
{
    if (last == first || width <= 0)
        return 0;
    const double offset = sample >= first ? double(sample - first) : -double(first - sample);
    return qint32(std::trunc(offset / (double(last - first) / double(width))));
}

int Nearest(const QVector<quint64>& samples, quint64 target)
{
    int best = -1;
    quint64 bestDistance = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const quint64 s = samples.at(i);
        const quint64 distance = s > target ? s - target : target - s;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int Neighbour(const QVector<quint64>& samples, quint64 current, bool forward)
{
    int best = -1;
    qint64 bestDifference = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const qint64 difference =
            forward ? qint64(samples.at(i)) - qint64(current) : qint64(current) - qint64(samples.at(i));
        if (difference <= 0)
            continue;
        if (best < 0 || difference < bestDifference) {
            best = i;
            bestDifference = difference;
        }
    }
    return best;
}

quint64 SnapTarget(qint64 previous, qint64 next, qint32 cursorX, int width, quint64 first, quint64 last,
                   quint64 markerSample)
{
    const qint32 pl = previous != -1 && previous >= 0 && quint64(previous) >= first
                          ? BarPixelOfSample(quint64(previous), width, first, last)
                          : -1;
    const qint32 pr = next != -1 && next >= 0 && quint64(next) <= last
                          ? BarPixelOfSample(quint64(next), width, first, last)
                          : -1;
    // A side without a transition is out of reach, whatever the pixels, and
    // so is a transition on the wrong side of the pointer.
    const qint32 dl = cursorX - pl;
    const qint32 dr = pr - cursorX;
    const bool leftInReach = pl != -1 && dl >= 0 && dl <= SnapReach;
    const bool rightInReach = pr != -1 && dr >= 0 && dr <= SnapReach;
    if (leftInReach && rightInReach)
        return dl >= dr ? quint64(next) : quint64(previous);
    if (leftInReach)
        return quint64(previous);
    if (rightInReach)
        return quint64(next);
    return markerSample;
}

}  // namespace WaveMarkerRules
