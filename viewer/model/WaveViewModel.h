// The wave view's rules apart from its widgets: which folding level a zoom
// reads, how the 64-bit sample axis becomes a scroll model (centre, half
// span, maximum, steps), how scrolling and dragging move the visible range,
// and which row holds the top edge of the vertical window.
#pragma once

#include "WaveDataBase.h"

#include <QVector>

class CfgObject;

// The folding level to read for first..last (both included) on width
// pixels: the finest level at which a pixel covers at most 16 cells, but
// no coarser than the levels stored. Each level folds 16 cells of the one
// below. 16 samples a pixel stay raw (0), 17 give level 1. A width of 0 or
// less counts as 1 pixel.
quint8 WaveFoldingLevel(quint64 first, quint64 last, qint32 width, int storedLevels);

// The horizontal scroll model of a visible range in a file of nrOfSamples:
// the bar's value is the centre sample, its minimum the half span. All zero
// when the file is empty or shown whole (the bar cannot move).
struct WaveHScrollModel
{
    quint64 centerSample = 0;
    quint64 halfSpan = 0;
    quint64 scrollMax = 0;
    quint64 pageStep = 0;
    quint64 singleStep = 0;

    static WaveHScrollModel For(quint64 first, quint64 last, quint64 nrOfSamples);

    // The range the bar at centre shows: centre clamped into
    // [halfSpan, scrollMax], the half span on each side; the whole file
    // when the model cannot scroll.
    WaveSampleRange RangeAt(quint64 centre, quint64 nrOfSamples) const;
    // Moves the centre steps single steps left or right, clamped at each
    // step, and returns the new range; false (nothing moved) when the model
    // cannot scroll.
    bool Scroll(bool left, int steps, WaveSampleRange* range);
    // Moves the centre by samples (positive: towards earlier samples, as a
    // rightward drag does), clamped; false when the model cannot scroll or
    // samples is 0.
    bool Pan(qint64 samples, WaveSampleRange* range);

    bool operator==(const WaveHScrollModel& o) const
    {
        return centerSample == o.centerSample && halfSpan == o.halfSpan && scrollMax == o.scrollMax &&
               pageStep == o.pageStep && singleStep == o.singleStep;
    }
};

// The vertical scroll model of rows totalling rowsHeight pixels in a window
// of windowHeight pixels. The total gets 5 pixels of bottom room.
struct WaveVScrollModel
{
    qint32 maximum = 0;
    qint32 pageStep = 0;
    qint32 singleStep = 0;

    static WaveVScrollModel For(qint64 rowsHeight, qint32 windowHeight);
    // offset clamped into [0, maximum].
    qint32 Clamp(qint64 offset) const;
};

// The offset at which a window of windowHeight pixels, now at offset,
// shows the row whose top lies at top with height pixels, moving the least
// (as Qt's item views bring a current item into view): the offset as it is
// when the row lies inside; the row's top at the window's top when it lies
// above or does not fit; its bottom at the window's bottom when it lies
// below, or with toTop its top at the window's top there too. Clamped into
// the model.
qint32 WaveOffsetShowingRow(qint32 offset, qint32 windowHeight, qint32 top, qint32 height,
                            const WaveVScrollModel& model, bool toTop = false);

// The index of the row (by its VerticalOffset, ascending) that holds the
// window's top edge at offset; -1 for an empty list.
int WaveFirstVisibleIndex(const QVector<CfgObject*>& rows, qint32 offset);

// The rows inside the window [offset, offset + height - 1]: from the first
// visible index while a row's top lies at or above the bottom edge.
QVector<CfgObject*> WaveVisibleRows(const QVector<CfgObject*>& rows, qint32 offset, qint32 height);
