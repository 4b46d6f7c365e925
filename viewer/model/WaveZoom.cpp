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

WaveSampleRange CenterOnSampleRange(const WaveSampleRange& range, quint64 sample, quint64 nrOfSamples)
{
    if (sample >= range.first && sample <= range.last)
        return range;
    const quint64 span = range.last - range.first;
    const quint64 half = (span + 1) / 2;
    WaveSampleRange centred;
    if (sample < half) {
        centred.first = 0;
        centred.last = span;
    } else if (sample + half < nrOfSamples) {
        centred.first = sample - half;
        centred.last = sample + half;
    } else {
        centred.last = nrOfSamples > 0 ? nrOfSamples - 1 : 0;
        centred.first = centred.last > span ? centred.last - span : 0;
    }
    return centred;
}

quint64 SampleAtPixel(const WaveSampleRange& range, int width, int x)
{
    if (x < 0 || width <= 0)
        return range.first;
    if (x >= width)
        return range.last;
    const double perPixel = double(range.last - range.first) / double(width);
    return qMin(range.last, quint64(double(x) * perPixel + double(range.first) + 0.5));
}

int WaveWheelAccumulator::Add(int delta)
{
    accumulated += delta;
    // Eighths of a degree, 15 degrees a notch.
    const int steps = qAbs(accumulated / 8) / 15;
    accumulated += accumulated < 0 ? steps * 120 : -steps * 120;
    return steps;
}
