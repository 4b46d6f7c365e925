// What the wave panel shows of its database, kept apart from the widgets
// that draw it: the visible samples, how far the rows are scrolled, the
// zoom history, the zoom rubber band and panning.
//
// The panel's operations (zoom, scroll actions, loads, resizes) change this
// state on the action worker; the wave view follows it through the signals
// (queued to the GUI thread) and answers what only it knows through
// WaveViewPort. So the state has one owner, and the view only mirrors it.
#pragma once

#include "WaveDataBase.h"
#include "WaveZoom.h"

#include <QMutex>
#include <QObject>
#include <QPoint>

struct WaveRefreshStep;

// The zoom rubber band's states, as the wave view's Zoom takes them.
namespace WaveZoomBand {
enum : quint32 { Start = 51, Move = 52, End = 53 };
}

// What only the wave view can do or tell. The view implements it; the
// panel calls it on the action worker or the refresh thread, never on the
// GUI thread while it waits for the panel.
class WaveViewPort
{
public:
    virtual ~WaveViewPort();
    // Moves the visible range by steps horizontal steps (a tenth of the
    // visible samples each); the view reports the new range as a
    // UserActionZoom (type VisibleRange).
    virtual void ScrollHorizontal(bool left, int steps) = 0;
    // Scrolls the rows by a single step (a tenth of the view's height) or a
    // page; the view reports the new offset as a UserActionScrollVertical.
    virtual void ScrollVertical(bool up, bool singleStep, bool pageStep) = 0;
    // Scrolls the rows the least that shows the row whose top lies at top
    // (pixels from the first row's top) with height pixels; toTop brings a
    // row from below to the top too (WaveOffsetShowingRow). The view and its
    // bar go there at once. True, with the new offset for the panel's
    // state, when the rows moved.
    virtual bool ScrollToShowRow(qint32 top, qint32 height, bool toTop, qint32* offset) = 0;
    virtual void ScrollToTop() = 0;
    virtual void ScrollToBottom() = 0;
    // Drags the waves by delta pixels (Shift + left button).
    virtual void Pan(const QPoint& delta) = 0;
    // The zoom rubber band: WaveZoomBand::Start at position, Move to
    // position, End.
    virtual void Zoom(const QPoint& position, quint32 state) = 0;
    // The band's two ends in pixels of the drawing area, not ordered.
    virtual void GetZoomRange(quint32* pixel1, quint32* pixel2) const = 0;
    // The drawing area's width in pixels.
    virtual int DrawingWidth() const = 0;
    // The pointer's x in the drawing area; false when it is elsewhere.
    virtual bool PointerX(int* x) const = 0;
    // The refresh steps that work on the view (its rows, scroll bars,
    // geometry and painting); on the refresh thread.
    virtual void RunRefreshStep(const WaveRefreshStep& step) = 0;
};

class WaveViewState : public QObject
{
    Q_OBJECT
public:
    explicit WaveViewState(QObject* parent = nullptr);

    // Samples of the open database; 0 while none is open.
    quint64 NrOfSamples() const;
    void SetNrOfSamples(quint64 samples);

    WaveSampleRange VisibleRange() const;
    // Shows range as it is (a stored or the full range).
    void ShowRange(const WaveSampleRange& range, bool updateScrollbar);
    // Orders first and last and, while the database has samples, widens a
    // span under three samples as far as the database allows; shows it and
    // returns it.
    WaveSampleRange SetRange(quint64 first, quint64 last, bool updateScrollbar);

    int VerticalOffset() const;
    void SetVerticalOffset(int offset);

    // The zoom history: the range shown is pushed before every zoom.
    void PushZoomHistory();
    bool TakeZoomHistory(WaveSampleRange* range);
    int ZoomHistorySize() const;
    QVector<WaveSampleRange> ZoomHistory() const;

    // The zoom rubber band.
    bool ZoomDragActive() const;
    QPoint ZoomDragStart() const;
    void StartZoomDrag(const QPoint& position);
    // Ends the band; false when none was active.
    bool StopZoomDrag();

    // Panning with Shift + left button.
    bool Panning() const;
    // Starts panning at position.
    void StartPanning(const QPoint& position);
    // The distance from the previous pan point, which becomes position.
    QPoint PanTo(const QPoint& position);
    // False when it was not panning.
    bool StopPanning();

    // The mouse button of the press in progress (Qt::MouseButton), 0 when none.
    qint32 PressedButton() const;
    void SetPressedButton(qint32 button);
    QPoint PressPosition() const;
    void SetPressPosition(const QPoint& position);

    // Wheel deltas of each axis, turned into whole notches.
    WaveWheelAccumulator& HorizontalWheel() { return horizontalWheel; }
    WaveWheelAccumulator& VerticalWheel() { return verticalWheel; }

Q_SIGNALS:
    // The range to show; with updateScrollbar the horizontal scroll bar
    // must be moved to it (the range did not come from the bar).
    void VisibleRangeChanged(quint64 first, quint64 last, bool updateScrollbar);
    void VerticalOffsetChanged(int offset);

private:
    mutable QMutex mutex;
    quint64 nrOfSamples = 0;
    WaveSampleRange visible;
    int verticalOffset = 0;
    WaveZoomHistory history;
    bool zoomDrag = false;
    QPoint zoomDragStart;
    bool panning = false;
    QPoint lastPanPoint;
    qint32 pressedButton = 0;
    QPoint pressPosition;
    WaveWheelAccumulator horizontalWheel;
    WaveWheelAccumulator verticalWheel;
};
