#include "CaptureProgressTracking.h"

#include "CaptureConfigDrune.h"
#include "UnitCaptureState.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "common/ZarThread.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBDesignDebugging.h"
#include "unitclient/DruneIntf.h"

#include <QPair>
#include <QTimer>

#include <atomic>
#include <iterator>

namespace {

std::atomic<quint32> nextWorkerId{1};

}  // namespace

CaptureProgressTrackingWorker::CaptureProgressTrackingWorker(CfgDBDesignDebugging* designDebugging,
                                                             DruneIntf* druneIntf, QThread* thread)
    : designDebugging(designDebugging), druneIntf(druneIntf), id(nextWorkerId++)
{
    CaptureTarget::RegisterMetaType();
    RunningCapture::RegisterMetaTypes();
    thread->setObjectName(QStringLiteral("CaptureProgressTrackingWorker"));
    // The timer belongs to the worker's thread: it goes with the thread.
    connect(
        thread, &QThread::finished, this,
        [this] {
            QMutexLocker lock(&mutex);
            delete timer;
            timer = nullptr;
        },
        Qt::DirectConnection);
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

CaptureProgressTrackingWorker::~CaptureProgressTrackingWorker() = default;

bool CaptureProgressTrackingWorker::IsIdle()
{
    QMutexLocker lock(&mutex);
    return !timer || !timer->isActive();
}

void CaptureProgressTrackingWorker::StartTracking(CaptureTarget captureTarget)
{
    QMutexLocker lock(&mutex);
    deviceSerialNr = captureTarget.getDeviceSerialNr();
    for (int i = 0; i < captureTarget.CaptureUnitIndexCount(); ++i) {
        RunningCapture running;
        running.logicalUnit = captureTarget.getLogicalUnit();
        running.captureUnitIndex = captureTarget.CaptureUnitIndex(i);
        runningCaptures.append(running);
    }
    if (!timer) {
        timer = new QTimer;
        timer->setSingleShot(true);
        timer->setInterval(IntervalMs);
        connect(timer, &QTimer::timeout, this, &CaptureProgressTrackingWorker::TrackProgress);
        timer->start();
    }
}

void CaptureProgressTrackingWorker::TrackProgress()
{
    QMutexLocker lock(&mutex);
    const QList<RunningCapture> tick = runningCaptures;
    for (const RunningCapture& running : tick) {
        const qint32 index = running.captureUnitIndex;
        // The capture unit's own target in the project; the followed
        // target's device when the project names none.
        const CfgDBCaptureUnitSettings* settings =
            designDebugging ? designDebugging->CaptureUnitSettingsAt(index) : nullptr;
        CaptureTarget target(deviceSerialNr, running.logicalUnit, index);
        if (settings && !settings->Target().getDeviceSerialNr().isEmpty() &&
            settings->Target().CaptureUnitIndexCount() > 0)
            target = settings->Target();

        UnitCaptureState state;
        const ZarRes res = druneIntf ? druneIntf->GetCaptureState(target, state) : ZarRes();
        if (!druneIntf || res.HasError()) {
            const int failures = failedReads.value(index, 0);
            if (failures == 0) {
                Q_EMIT Log(QStringLiteral("Failed to read capture state for capture unit %1.").arg(index),
                           quint32(ZarLog::Error), false);
                failedReads.insert(index, 1);
            } else if (failures < MaxFailedReads - 1) {
                failedReads.insert(index, failures + 1);
            } else {
                CaptureProgress progress(state);
                progress.state = CaptureProgress::Done;
                progress.networkError = true;
                Q_EMIT Progress(running, progress);
                runningCaptures.removeOne(running);
                failedReads.remove(index);
                Q_EMIT Log(
                    QStringLiteral("Repeatedly failed to read capture state for capture unit %1.\nAborting capture.")
                        .arg(index),
                    quint32(ZarLog::Error), false);
            }
            continue;
        }
        Q_EMIT Progress(running, CaptureProgress(state));
        if (state.state == 9 || state.state == 0)
            runningCaptures.removeOne(running);
        if (failedReads.contains(index)) {
            Q_EMIT Log(QStringLiteral("Recovered capture state for capture unit %1.").arg(index), quint32(ZarLog::Info),
                       false);
            failedReads.remove(index);
        }
    }
    if (runningCaptures.isEmpty()) {
        delete timer;
        timer = nullptr;
        Q_EMIT Done(int(id));
    } else if (timer) {
        timer->start();
    }
}

// ---------------------------------------------------------------------------

CaptureProgressTracking::CaptureProgressTracking(CfgDBDesignDebugging* designDebugging, DruneIntf* druneIntf,
                                                 QObject* parent)
    : QObject(parent), designDebugging(designDebugging), druneIntf(druneIntf)
{
    CaptureTarget::RegisterMetaType();
    RunningCapture::RegisterMetaTypes();
}

CaptureProgressTracking::~CaptureProgressTracking()
{
    QMap<quint32, Follower> left;
    {
        QMutexLocker lock(&mutex);
        left.swap(workers);
    }
    for (const Follower& follower : qAsConst(left))
        EndFollower(follower);
}

void CaptureProgressTracking::EndFollower(const Follower& follower)
{
    // The unit interface and the project records outlive this object; a
    // read under way when the wait runs out finishes on its own.
    ZarEndThread(follower.thread, follower.worker, StopWaitMs);
}

void CaptureProgressTracking::StartTracking(const CaptureTarget& captureTarget)
{
    QMutexLocker lock(&mutex);
    auto* thread = new QThread(this);
    auto* worker = new CaptureProgressTrackingWorker(designDebugging, druneIntf, thread);
    workers.insert(worker->Id(), Follower{worker, thread});
    connect(worker, &CaptureProgressTrackingWorker::Log, this, &CaptureProgressTracking::Log);
    const quint32 id = worker->Id();
    for (int i = 0; i < captureTarget.CaptureUnitIndexCount(); ++i)
        reporters.insert(qMakePair(captureTarget.getLogicalUnit(), captureTarget.CaptureUnitIndex(i)), id);
    connect(worker, &CaptureProgressTrackingWorker::Progress, this,
            [this, id](RunningCapture running, CaptureProgress progress) { WorkerProgress(id, running, progress); });
    connect(worker, &CaptureProgressTrackingWorker::Done, this, &CaptureProgressTracking::WorkerDone);
    connect(this, &CaptureProgressTracking::StartTrackingSignal, worker, &CaptureProgressTrackingWorker::StartTracking);
    Q_EMIT StartTrackingSignal(captureTarget);
    // Every worker gets exactly one target.
    disconnect(this, &CaptureProgressTracking::StartTrackingSignal, worker,
               &CaptureProgressTrackingWorker::StartTracking);
}

void CaptureProgressTracking::WorkerProgress(quint32 workerId, const RunningCapture& runningCapture,
                                             const CaptureProgress& progress)
{
    {
        QMutexLocker lock(&mutex);
        if (reporters.value(qMakePair(runningCapture.logicalUnit, runningCapture.captureUnitIndex)) != workerId)
            return;
    }
    Q_EMIT Progress(runningCapture, progress);
}

int CaptureProgressTracking::WorkerCount()
{
    QMutexLocker lock(&mutex);
    return workers.size();
}

void CaptureProgressTracking::WorkerDone(int id)
{
    QMutexLocker lock(&mutex);
    const Follower follower = workers.value(quint32(id));
    if (!follower.worker || !follower.worker->IsIdle())
        return;
    workers.remove(quint32(id));
    for (auto it = reporters.begin(); it != reporters.end();)
        it = it.value() == quint32(id) ? reporters.erase(it) : std::next(it);
    lock.unlock();
    EndFollower(follower);
}
