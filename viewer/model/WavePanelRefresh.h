// The wave panel's refresh engine. Every change in the panel ends with a
// refresh request: a small number, the refresh flag, naming which parts of
// the panel must be recomputed. The engine runs the refreshes one at a time
// on a thread of its own ("WavePanelRefreshWorker"), coalesces the requests
// that arrive meanwhile, and after each refresh asks the GUI thread to
// repaint (RequestPaintEvent).
//
// Which steps a flag runs is data (WaveRefreshStepsFor), so the table is
// tested on its own; the steps themselves are the panel's
// (WaveRefreshTarget). The recursive refresh lock is held for the whole of
// each refresh, and by the database load and the panel's tree edits, so a
// load or an edit never overlaps a refresh walking the tree.
#pragma once

#include "UiLocker.h"

#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

// One step of a refresh, with its arguments.
struct WaveRefreshStep
{
    enum Kind : quint8 {
        ClearViews,
        ApplyFullRange,
        UpdateMarkers,         // four switches
        UpdateGeometry,
        UpdatePositions,
        UpdateVScrollbar,
        ResetVerticalOffset,
        UpdateVisibleObjects,
        UpdateNameView,        // recompute widths, force redraw, mark all redraw
        UpdateValues,          // the same three
        UpdateTimeScale,       // one switch
        PaintWaves,            // two switches
        ApplyVisibleRange,
        RepaintRulers,
        Unlock,                // unlocks feature `feature`
    };
    Kind kind;
    bool a = false;
    bool b = false;
    bool c = false;
    bool d = false;
    UiFeatures feature = UiFeatureOpenFile;

    bool operator==(const WaveRefreshStep& o) const
    {
        return kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d && feature == o.feature;
    }
};

// The steps a refresh flag runs, in order; empty for the flags that only
// repaint (5, 23) and for unknown flags (above 28, negative).
QVector<WaveRefreshStep> WaveRefreshStepsFor(qint32 flag);

// What a refresh works on: the panel. Steps run on the refresh thread while
// the refresh lock is held; a step that has nothing to work on (no database
// open, no current marker) does nothing.
class WaveRefreshTarget
{
public:
    virtual ~WaveRefreshTarget();
    virtual void RunRefreshStep(const WaveRefreshStep& step) = 0;
};

// The flags asked for while a refresh runs: distinct, ordered by their
// latest request. Guarded by the engine's request lock.
class WavePanelRefreshQueue
{
public:
    // Removes earlier requests of the flag, then appends it.
    void Add(qint32 flag);
    // The first flag, removed; false when the queue is empty.
    bool TakeNext(qint32* flag);
    bool IsEmpty() const { return flags.isEmpty(); }

private:
    QVector<qint32> flags;
};

class WavePanelRefresh : public QObject
{
    Q_OBJECT
public:
    // Lives in the thread that builds it (the GUI thread); starts the
    // refresh thread. The target is not owned and must outlive the engine.
    explicit WavePanelRefresh(WaveRefreshTarget* target, QObject* parent = nullptr);
    // Ends the refresh thread after the refresh that runs, if any.
    ~WavePanelRefresh() override;

    // Asks for a refresh; returns at once. Ignored once stopped.
    void RequestRefresh(qint32 flag);
    // Returns once no refresh runs or waits; the calling thread's events
    // (user input excluded) are processed meanwhile. Not from a step, nor
    // while holding the refresh lock: the refresh it waits for needs it.
    void WaitIdle();
    // Waits until idle, then ignores every later request.
    void StopRequests();
    // Held for each refresh; taken by the load and by tree edits, which may
    // request refreshes while holding it (those only queue).
    QRecursiveMutex& RefreshLock() { return refreshLock; }
    // Whether a refresh runs or waits.
    bool Pending() const { return pending.load(); }

Q_SIGNALS:
    // Emitted on the refresh thread after each refresh, also after one that
    // ran no step; connect it queued to the GUI side.
    void RequestPaintEvent();
    // Emitted on the refresh thread by the unlock steps.
    void UiSetLock(UiFeatures feature, bool value);

private:
    // Runs on the refresh thread: the loop of waiting and refreshing.
    void RunLoop();
    void RunRefresh(qint32 flag);

    WaveRefreshTarget* target;
    WavePanelRefreshQueue queue;
    QMutex requestLock;
    QRecursiveMutex refreshLock;
    QSemaphore wakeUp;
    std::atomic<bool> pending{false};
    std::atomic<bool> stopThread{false};
    std::atomic<bool> stopped{false};
    qint32 currentFlag = 255;
    std::unique_ptr<QThread> thread;
};

// Holds a refresh lock for a scope. On the GUI thread it is taken by trying
// while that thread's events (user input excluded) are processed, as
// WaitIdle does: a refresh step may be waiting for the GUI thread.
class WaveRefreshLocker
{
public:
    explicit WaveRefreshLocker(WavePanelRefresh& refresh);
    ~WaveRefreshLocker();
    WaveRefreshLocker(const WaveRefreshLocker&) = delete;
    WaveRefreshLocker& operator=(const WaveRefreshLocker&) = delete;

private:
    QRecursiveMutex& lock;
};
