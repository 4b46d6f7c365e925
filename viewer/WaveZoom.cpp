#include "WaveZoom.h"

#include <QtGlobal>

void WaveZoomHistory::Push(const WaveSampleRange& range)
{
    entries.append(range);
    while (entries.size() > MaxEntries)
        entries.removeFirst();
}

bool WaveZoomHistory::TakeLast(WaveSampleRange* range)
{
    if (entries.isEmpty())
        return false;
    *range = entries.takeLast();
    return true;
}

WaveSampleRange ZoomInRange(const WaveSampleRange& range, quint64 center, quint64 nrOfSamples)
{
    if (range.first == range.last || nrOfSamples == 0)
        return range;
    center = qBound(range.first, center, range.last);
    WaveSampleRange zoomed;
    zoomed.first = center - (center - range.first) / 2;
    zoomed.last = qMin(nrOfSamples - 1, center + (range.last - center) / 2);
    return zoomed;
}

WaveSampleRange ZoomOutRange(const WaveSampleRange& range, quint64 nrOfSamples)
{
    if (nrOfSamples == 0 || (range.first == 0 && range.last == nrOfSamples - 1))
        return range;
    const quint64 half = qMax<quint64>(1, (range.last - range.first) / 2);
    WaveSampleRange zoomed;
    zoomed.first = range.first > half ? range.first - half : 0;
    zoomed.last = qMin(nrOfSamples - 1, range.last + half);
    return zoomed;
}

int WaveWheelAccumulator::Add(int delta)
{
    accumulated += delta;
    // Eighths of a degree, 15 degrees a notch.
    const int steps = qAbs(accumulated / 8) / 15;
    accumulated += accumulated < 0 ? steps * 120 : -steps * 120;
    return steps;
}
