// The wave column of the wave panel: the drawing widget where the rows are
// composed, a 64-bit horizontal scroll bar over the sample axis and a
// vertical scroll bar over the rows, and the operations the panel's action
// handler and refresh call on it (from their worker threads): the
// horizontal model (which samples are visible, scrolling and dragging), the
// vertical model (an offset in pixels and the rows inside the window), and
// the paint pass (WaveViewPainter).
//
// The view never acts on input itself: its own changes (key scrolling,
// dragging, scroll-bar moves) become user actions, so that the other
// columns follow when the panel applies them. Whatever touches a widget
// from a worker goes through ZarGuiRequest.
//
// The label lock, owned here, guards the object lists, the dirty flags and
// the row images against the composition; the label views take the same
// lock (LabelLock).
#pragma once

#include "QPaintingWidget.h"
#include "viewer/model/WavePanelRefresh.h"
#include "viewer/model/WaveViewModel.h"
#include "viewer/painting/WaveViewPainter.h"
#include "viewer/model/WaveViewState.h"

#include <QLayout>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRecursiveMutex>

#include <atomic>
#include <functional>

class DrawingWidget;
class QGridLayout;
class QLayout;
class QScrollBar;
class Scrollbar64;
class UserAction;
class WaveViewDrawingWidget;
class WavesCfg;

// The base of the panel's painted columns: a drawing widget, the
// configuration and a vertical offset.
class WaveViewBase : public QPaintingWidget
{
    Q_OBJECT
public:
    WaveViewBase(QWidget* parent, WavesCfg* cfg);

protected:
    DrawingWidget* drawingWidget = nullptr;
    QWidget* owner;
    WavesCfg* cfg;
    int verticalOffset = 0;
};

class WaveView : public WaveViewBase, public WaveViewPort
{
    Q_OBJECT
public:
    // The time-scale widget, the marker layout and the top widget (the
    // capture ruler) take their rows of the grid when given.
    WaveView(QWidget* parent, WavesCfg* cfg, QWidget* timeScaleWidget = nullptr, QLayout* markerLayout = nullptr,
             QWidget* topWidget = nullptr);
    ~WaveView() override;

    int ViewKind() const override { return WaveViewKind; }
    // The configuration of the open database (the panel may replace it
    // before any file is open). Between refreshes.
    void SetConfiguration(WavesCfg* configuration);
    QRecursiveMutex* LabelLock() { return &labelLock; }
    WaveViewPainter& Painter() { return painter; }

    // Horizontal model.
    void SetVisibleSamples(quint64 first, quint64 last, bool updateScrollbar);
    quint64 FirstSample() const;
    quint64 LastSample() const;
    WaveHScrollModel HScrollModel() const;
    // Recomputes the model from the visible range and the file, and puts
    // it on the bar.
    void UpdateHScrollModel();
    void ScrollHorizontal(bool left, int steps) override;
    // A drag by delta pixels since the previous call.
    void Pan(const QPoint& delta) override;

    // Vertical model.
    void ScrollVertical(bool up, bool singleStep, bool pageStep) override;
    bool ScrollToShowRow(qint32 top, qint32 height, bool toTop, qint32* offset) override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollToSelectedWave();
    int VerticalOffset() const { return vOffset.load(); }
    // The rows inside the window become the configuration's visible rows.
    void UpdateVisibleObjects();
    qint32 VerticalMaximum() const { return VModel().maximum; }

    void SetZoomArea(const QRect& area);
    QRect MarkersArea() const;
    QRect CapturesArea() const;

    // Deletes every wave object.
    void Clear();
    // The paint pass: objects for the visible rows, their images, dirty
    // flags for the composition. Each returns 0.
    int RebuildWaveObjects();
    int Refresh(bool all);
    int MarkAllDirty(bool mark);

    // Where the panel keeps the range to show; the paint step and the
    // range steps take it from there, so a pass never paints a range that
    // is still on its way to the view.
    void SetRangeSource(std::function<WaveSampleRange()> source);
    // The view's part of a panel refresh step. On the refresh thread, under
    // the refresh lock.
    void RunRefreshStep(const WaveRefreshStep& step) override;
    // The drawing area's width in pixels.
    int DrawingWidth() const override { return areaWidth.load(); }
    // The pointer's x in the drawing area; false when it is elsewhere.
    bool PointerX(int* x) const override;
    // The zoom band's two ends, not ordered.
    void GetZoomRange(quint32* pixel1, quint32* pixel2) const override;

    Scrollbar64* HScrollbar() const { return hScrollbar; }
    QScrollBar* VScrollbar() const { return vScrollbar; }
    WaveViewDrawingWidget* Drawing() const;
    // The drawing area's size as last laid out.
    QSize AreaSize() const;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void HScrollBarValueChangedSlot(int value);
    void VScrollBarValueChangedSlot(int value);
    // The zoom band: 51 pressed at pos, 52 dragged to pos, 53 ended.
    void Zoom(const QPoint& pos, quint32 state) override;
    void GetVisibleSamples(quint64& firstSample, quint64& lastSample);
    void GetZoomRange(quint32& pixel1, quint32& pixel2);
    void SetVerticalOffset(int offset);
    // The range to show; with updateScrollbar the bar is moved to it.
    void SetVisibleRange(quint64 first, quint64 last, bool updateScrollbar);
    void UpdateVScrollbar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AreaResized();
    void EmitZoom(const WaveSampleRange& range, bool notFromScrollBar);
    void EmitScrollVertical(int position);
    // Puts the horizontal model on the bar (GUI thread).
    void ApplyHScrollbar(const WaveHScrollModel& model);
    // Puts the vertical model and offset on the bar, without reading the
    // rows (the action worker scrolls while a refresh may walk them).
    void ApplyVScrollbar();
    WaveVScrollModel VModel() const;

    Scrollbar64* hScrollbar = nullptr;
    QScrollBar* vScrollbar = nullptr;
    QGridLayout* layout = nullptr;
    QWidget* timeScaleWidget;
    QWidget* topWidget;
    QPointer<QLayout> markerRows;

    mutable QMutex modelMutex;  // both scroll models and the range
    WaveHScrollModel hModel;
    quint64 nrOfSamples = 0;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    int dragAccumX = 0;

    std::atomic<int> vOffset{0};
    WaveVScrollModel vModel;

    std::atomic<int> areaWidth{0};
    std::atomic<int> areaHeight{0};
    std::atomic<int> viewWidth{0};
    std::function<WaveSampleRange()> rangeSource;
    // The display list that the last UpdateVisibleObjects flagged.
    quint64 visibleRevision = 0;
    const WavesCfg* visibleList = nullptr;

    QRecursiveMutex labelLock;
    WaveViewPainter painter;
};
