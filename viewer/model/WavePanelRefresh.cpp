#include "WavePanelRefresh.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "common/ZarGuiRequest.h"

namespace {

using Step = WaveRefreshStep;

Step S(Step::Kind kind, bool a = false, bool b = false, bool c = false, bool d = false)
{
    Step step{kind};
    step.a = a;
    step.b = b;
    step.c = c;
    step.d = d;
    return step;
}

Step Unlock(UiFeatures feature)
{
    Step step{Step::Unlock};
    step.feature = feature;
    return step;
}

// The step lists shared by several flags.
QVector<Step> RebuildRows(bool nameWidths, bool valueWidths)
{
    return {S(Step::ClearViews),
            S(Step::UpdatePositions),
            S(Step::UpdateVScrollbar),
            S(Step::UpdateVisibleObjects),
            S(Step::UpdateNameView, nameWidths),
            S(Step::UpdateValues, valueWidths),
            S(Step::PaintWaves)};
}

}  // namespace

WaveRefreshTarget::~WaveRefreshTarget() = default;

QVector<WaveRefreshStep> WaveRefreshStepsFor(qint32 flag)
{
    QVector<Step> steps;
    switch (flag) {
    case 0:  // a database was loaded
        return {S(Step::UpdateMarkers, true, false, false, true),
                S(Step::UpdateGeometry),
                S(Step::UpdatePositions),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, true, true),
                S(Step::UpdateValues, true, true),
                S(Step::UpdateTimeScale, true),
                S(Step::PaintWaves, true),
                Unlock(UiFeatureOpenFile)};
    case 1:  // the wave list changed, or a reload ended
        return {S(Step::ClearViews),
                S(Step::UpdatePositions),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, true),
                S(Step::UpdateValues),
                S(Step::PaintWaves),
                S(Step::UpdateTimeScale, true),
                Unlock(UiFeatureWaveList)};
    case 2:  // the database was closed
        return {S(Step::ClearViews),
                S(Step::ApplyFullRange),
                S(Step::UpdateMarkers, true, false, true, false),
                S(Step::UpdateGeometry),
                S(Step::UpdatePositions),
                S(Step::ResetVerticalOffset),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, false, true),
                S(Step::UpdateValues, false, true),
                S(Step::UpdateTimeScale, false),
                S(Step::PaintWaves, true),
                Unlock(UiFeatureCloseFile)};
    case 3:
        return {S(Step::UpdateGeometry),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, false, true),
                S(Step::UpdateValues, false, true),
                S(Step::PaintWaves, true),
                S(Step::UpdateMarkers)};
    case 4:
        return {S(Step::PaintWaves, true)};
    case 6:
        return {S(Step::UpdateNameView, true), S(Step::UpdateValues, true)};
    case 7:
    case 21:  // the value view scrolled sideways
        return {S(Step::UpdateValues)};
    case 8:
    case 16:
    case 20:  // the name view scrolled sideways
        return {S(Step::UpdateNameView), S(Step::UpdateValues), S(Step::PaintWaves)};
    case 9:
        return {S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, false, false, true),
                S(Step::UpdateValues, true, false, true),
                S(Step::PaintWaves, false, true)};
    case 10:
    case 11:
        steps = RebuildRows(true, true);
        steps.append(S(Step::UpdateTimeScale, true));
        return steps;
    case 12:
    case 13:
    case 17:
    case 18:
        steps = RebuildRows(false, false);
        steps.append(S(Step::UpdateTimeScale, true));
        return steps;
    case 14:
        return {S(Step::UpdateMarkers, true, true),
                S(Step::UpdateGeometry),
                S(Step::UpdatePositions),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, true, true),
                S(Step::UpdateValues, true, true),
                S(Step::UpdateTimeScale, true),
                S(Step::PaintWaves, true),
                S(Step::UpdateMarkers)};
    case 15:
        return {S(Step::UpdatePositions),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, true, true),
                S(Step::UpdateValues, true, true),
                S(Step::UpdateTimeScale, true),
                S(Step::PaintWaves, true)};
    case 19:
        steps = RebuildRows(true, false);
        steps.append(S(Step::UpdateTimeScale, true));
        return steps;
    case 22:  // rows were dropped
    case 24:
    case 25:  // a group was expanded or collapsed
        return RebuildRows(true, false);
    case 26:  // display defaults changed, or a new configuration
        return {S(Step::ClearViews),
                S(Step::UpdateGeometry),
                S(Step::UpdateMarkers),
                S(Step::UpdatePositions),
                S(Step::UpdateVScrollbar),
                S(Step::UpdateVisibleObjects),
                S(Step::UpdateNameView, true, true),
                S(Step::UpdateValues, true, true),
                S(Step::UpdateTimeScale, true),
                S(Step::ApplyVisibleRange),
                S(Step::PaintWaves, true)};
    case 27:
        return {S(Step::UpdateNameView, true), S(Step::UpdateValues, false, true), S(Step::PaintWaves, true)};
    case 28:
        return {S(Step::RepaintRulers)};
    default:  // 5 and 23 only repaint; unknown flags too
        return {};
    }
}

void WavePanelRefreshQueue::Add(qint32 flag)
{
    flags.removeAll(flag);
    flags.append(flag);
}

bool WavePanelRefreshQueue::TakeNext(qint32* flag)
{
    if (flags.isEmpty())
        return false;
    *flag = flags.takeFirst();
    return true;
}

WavePanelRefresh::WavePanelRefresh(WaveRefreshTarget* refreshTarget, QObject* parent)
    : QObject(parent), target(refreshTarget)
{
    UiLocker::RegisterMetaTypes();
    thread.reset(QThread::create([this] { RunLoop(); }));
    thread->setObjectName(QStringLiteral("WavePanelRefreshWorker"));
    thread->start(QThread::InheritPriority);
}

WavePanelRefresh::~WavePanelRefresh()
{
    stopped = true;
    stopThread = true;
    wakeUp.release();
    thread->wait();
}

void WavePanelRefresh::RequestRefresh(qint32 flag)
{
    if (stopped)
        return;
    QMutexLocker lock(&requestLock);
    if (pending) {
        queue.Add(flag);
        return;
    }
    pending = true;
    currentFlag = flag;
    wakeUp.release();
}

void WavePanelRefresh::RunLoop()
{
    while (!stopThread) {
        // Slices, so that work queued to this thread still runs while idle.
        while (!wakeUp.tryAcquire(1, 1000)) {
            if (stopThread)
                return;
            QCoreApplication::processEvents();
        }
        if (stopThread)
            return;
        qint32 flag;
        {
            QMutexLocker lock(&requestLock);
            flag = currentFlag;
        }
        RunRefresh(flag);
        QMutexLocker lock(&requestLock);
        Q_EMIT RequestPaintEvent();
        if (queue.TakeNext(&currentFlag)) {
            wakeUp.release();
        } else {
            currentFlag = 255;
            pending = false;
        }
    }
}

void WavePanelRefresh::RunRefresh(qint32 flag)
{
    const QVector<WaveRefreshStep> steps = WaveRefreshStepsFor(flag);
    QMutexLocker lock(&refreshLock);
    for (const WaveRefreshStep& step : steps) {
        if (step.kind == WaveRefreshStep::Unlock)
            Q_EMIT UiSetLock(step.feature, false);
        else
            target->RunRefreshStep(step);
    }
}

void WavePanelRefresh::WaitIdle()
{
    for (;;) {
        if (refreshLock.tryLock(1)) {
            const bool stillPending = pending;
            refreshLock.unlock();
            if (!stillPending)
                return;
        }
        ZarGuiRequest::ServePending();
    }
}

void WavePanelRefresh::StopRequests()
{
    WaitIdle();
    stopped = true;
}

WaveRefreshLocker::WaveRefreshLocker(WavePanelRefresh& refresh) : lock(refresh.RefreshLock())
{
    if (!ZarGuiRequest::OnGuiThread()) {
        lock.lock();
        return;
    }
    while (!lock.tryLock(1))
        ZarGuiRequest::ServePending();
}

WaveRefreshLocker::~WaveRefreshLocker()
{
    lock.unlock();
}
