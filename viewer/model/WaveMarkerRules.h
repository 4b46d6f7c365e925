// The arithmetic of the marker bar, apart from its widgets: turning pixels
// of the wave area into sample numbers and back, and the choices the bar
// makes (which marker is nearest, next or previous, where a marker snaps).
// All conversions work in double arithmetic and drop the fraction, so that a
// marker lands on the sample a user sees under the pointer.
#pragma once

#include <QVector>
#include <QtGlobal>

namespace WaveMarkerRules {

// The largest number of markers a bar holds.
constexpr int MaxMarkers = 16;
// How far, in pixels, a transition may lie from the pointer to be snapped to.
constexpr qint32 SnapReach = 10;

// The sample under pixel pos of a bar width pixels wide: the first sample
// left of the bar, the last one from its right edge on.
quint64 BarSampleAtPixel(qint32 pos, int width, quint64 first, quint64 last);
// The same for a marker moved to pos; false (and *sample untouched) when pos
// lies left of the area or beyond its width.
bool MarkerSampleAtPixel(qint32 pos, int width, quint64 first, quint64 last, quint64* sample);
// The pixel of sample in an area width pixels wide; -1 outside first..last.
qint32 MarkerPixelOfSample(quint64 sample, int width, quint64 first, quint64 last);
// The pixel of sample as the bar measures it for snapping.
qint32 BarPixelOfSample(quint64 sample, int width, quint64 first, quint64 last);

// Index of the sample nearest to target (the earlier one on a tie); -1
// when samples is empty.
int Nearest(const QVector<quint64>& samples, quint64 target);
// Index of the sample after (forward) or before current that lies closest
// to it; samples equal to current never qualify; -1 when none does.
int Neighbour(const QVector<quint64>& samples, quint64 current, bool forward);

// Where a marker on markerSample goes when snapping, with the pointer at
// cursorX in a bar width pixels wide showing first..last: the previous or
// next transition (-1 for none) when within SnapReach pixels of the
// pointer, the next one when both are and it is not farther; else the
// marker's own sample. Transitions outside first..last are never taken.
quint64 SnapTarget(qint64 previous, qint64 next, qint32 cursorX, int width, quint64 first, quint64 last,
                   quint64 markerSample);

}  // namespace WaveMarkerRules
