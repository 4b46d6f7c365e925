// The horizontal zoom rules of the wave panel, apart from its widgets: the
// zoom history (at most 16 earlier ranges, the oldest dropped first), the
// ranges that zooming in, out, to the full file and back give, and the
// wheel's accumulation of small deltas (touch pads) into whole notches.
#pragma once

#include "WaveDataBase.h"

#include <QVector>

class WaveZoomHistory
{
public:
    static constexpr int MaxEntries = 16;

    // Appends the range; beyond MaxEntries the oldest goes.
    void Push(const WaveSampleRange& range);
    // The newest entry, removed; false (and range untouched) when empty.
    bool TakeLast(WaveSampleRange* range);
    const QVector<WaveSampleRange>& Entries() const { return entries; }

private:
    QVector<WaveSampleRange> entries;
};

// The range after zooming in around sample center: each side halved toward
// it, kept within the file; a one-sample range stays.
WaveSampleRange ZoomInRange(const WaveSampleRange& range, quint64 center, quint64 nrOfSamples);
// The range after zooming out: half the span added on each side (at least
// one sample), kept within the file; the full range stays.
WaveSampleRange ZoomOutRange(const WaveSampleRange& range, quint64 nrOfSamples);

// The range that shows sample: range itself when sample lies within it,
// else a range of the same span around it, moved inside the file.
WaveSampleRange CenterOnSampleRange(const WaveSampleRange& range, quint64 sample, quint64 nrOfSamples);

// The sample at pixel x of a drawing area width pixels wide that shows
// range: the first sample left of the area, the last one from its right
// edge on, else the nearest sample.
quint64 SampleAtPixel(const WaveSampleRange& range, int width, int x);

// Turns wheel deltas into notches of 120 units; what is left over waits for
// the next delta of the same axis.
class WaveWheelAccumulator
{
public:
    // Adds a delta; returns the whole notches it completes (toward zero).
    int Add(int delta);
    int Pending() const { return accumulated; }

private:
    int accumulated = 0;
};
