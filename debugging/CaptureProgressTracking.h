// Follows captures on the unit: one worker with a thread of its own per
// request polls the capture state of each capture unit of its target every
// 100 ms and reports it as a CaptureProgress, until the unit reports the
// capture unit idle (0) or done (9), or until the eleventh failed read in
// a row, when it gives the capture unit up with a final Done report marked
// networkError. A capture unit followed again (a start after the
// connection's own check, a download) is reported by its newest worker
// only: an older one could otherwise report the unit idle once the
// capture's data were deleted, after the newer one had reported it done.
#pragma once

#include "CaptureProgress.h"
#include "CaptureTarget.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QThread>

class CfgDBDesignDebugging;
class DruneIntf;
class QTimer;

class CaptureProgressTrackingWorker : public QObject
{
    Q_OBJECT
public:
    // Failed reads in a row after which a capture unit is given up.
    static constexpr int MaxFailedReads = 11;
    static constexpr int IntervalMs = 100;

    // Moves itself to the thread and starts it; the owner ends the thread
    // (ZarEndThread), which deletes the worker. Neither record is owned.
    CaptureProgressTrackingWorker(CfgDBDesignDebugging* designDebugging, DruneIntf* druneIntf, QThread* thread);
    ~CaptureProgressTrackingWorker() override;

    quint32 Id() const { return id; }
    // No timer, or one that is not running: nothing left to follow.
    bool IsIdle();

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);
    void Progress(RunningCapture runningCapture, CaptureProgress captureProgress);
    void Done(int id);

public Q_SLOTS:
    void StartTracking(CaptureTarget captureTarget);
    void TrackProgress();

private:
    CfgDBDesignDebugging* designDebugging;
    DruneIntf* druneIntf;
    quint32 id;
    QTimer* timer = nullptr;
    QList<RunningCapture> runningCaptures;
    // Failed reads in a row, by capture-unit index.
    QHash<qint32, int> failedReads;
    // The device of the target this worker follows, for a capture unit
    // whose project record names none.
    QString deviceSerialNr;
    QMutex mutex;
};

class CaptureProgressTracking : public QObject
{
    Q_OBJECT
public:
    // How long a worker's thread is waited for once it is told to end; one
    // that takes longer (a state read still under way) ends by itself.
    static constexpr int StopWaitMs = 1000;

    CaptureProgressTracking(CfgDBDesignDebugging* designDebugging, DruneIntf* druneIntf, QObject* parent = nullptr);
    // Ends the workers still following captures: their threads quit, so that
    // none starts another read of the unit.
    ~CaptureProgressTracking() override;

    // A worker of its own follows every capture unit of the target; it
    // takes their reports over from any worker that followed them before.
    void StartTracking(const CaptureTarget& captureTarget);
    // Workers still following captures.
    int WorkerCount();

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);
    void StartTrackingSignal(CaptureTarget captureTarget);
    void Progress(RunningCapture runningCapture, CaptureProgress captureProgress);

public Q_SLOTS:
    void WorkerDone(int id);

private:
    void WorkerProgress(quint32 workerId, const RunningCapture& runningCapture, const CaptureProgress& progress);

    CfgDBDesignDebugging* designDebugging;
    DruneIntf* druneIntf;
    struct Follower
    {
        CaptureProgressTrackingWorker* worker = nullptr;
        QThread* thread = nullptr;  // a child of this object until it ends
    };
    void EndFollower(const Follower& follower);

    QMap<quint32, Follower> workers;
    // The worker whose reports count, by logical unit and capture unit.
    QHash<QPair<qint32, qint32>, quint32> reporters;
    QMutex mutex;
};
