#pragma once

// Follows a running multi-unit capture: a worker thread reads the state of
// every started capture unit through its session's scripting client, one
// unit after another (master first), every 100 ms until the unit's state
// text begins with "Done", and reports progress, overflow and the end.
//
// A run fails when a unit or its unit client is lost (the client reports
// the capture "Not received: the Drune could not be reached", or "Done
// (network error)" as the earlier release did, or does not answer the
// state reads for a second), when a unit's state cannot be read for a second although its
// client answers (the client refuses the read), or when a capture unit
// ends aborted without a stop of ours: the loss is
// logged at once with the unit's name, the captures still running on the
// other units are stopped and followed to their end, and the run ends
// failed (Failed, LostSessions), so that nothing of it is fused.

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class HCaptureUnit;
class HDruneIntf;
class HSession;
class HSessions;

struct CaptureMetrics
{
    quint64 nrOfCaptures = 0;
    quint64 nrOfSamples = 0;
};
using CaptureMetricsMap = QHash<const HCaptureUnit*, CaptureMetrics>;
// The started capture units, master first, then the slaves in start order.
using RunningHCaptureUnits = QList<HCaptureUnit*>;

class HCaptureStateCheckWorker : public QObject
{
    Q_OBJECT
public:
    explicit HCaptureStateCheckWorker(const HSessions* sessions);

    // The percentage a state text stands for; NoPercent when none is known.
    static constexpr unsigned NoPercent = 4294967295u;
    // Consecutive failed state reads of one unit (failed calls and
    // refusals alike) after which its capture can no longer be followed
    // (one second, as the client's own tracking gives up on its unit); its
    // unit client counts as lost when the last of them got no answer.
    static constexpr int MaxFailedReads = 10;
    static constexpr quint32 ErrOverflow = 0x83001007;
    static constexpr quint32 ErrUnitLost = 0x83001011;
    static constexpr quint32 ErrUnitFailed = 0x83001012;

    void RequestStop() { stopRequested = true; }
    // Marks the run as pending before Run is queued, so that a stop that
    // comes first waits for it too.
    void MarkRunning();
    // Whether Run is pending or under way.
    bool Running();
    // Waits until Run has ended (after RequestStop and with the sessions'
    // calls cancelled, within one poll).
    void WaitUntilEnded();
    // The run is being stopped by the user: units that end aborted are
    // expected then.
    void SetUserStop() { userStop = true; }
    // Read after Done: whether the run failed, and the sessions whose unit
    // or unit client was lost.
    bool Failed() const { return failed; }
    QList<HSession*> LostSessions() const { return lost; }
    // Read after Done: what the polling gathered (the worker's own, as it
    // may outlive its owner).
    ZarRes Result() const { return result; }

Q_SIGNALS:
    void Progress(unsigned percent, QString message);
    void Done(bool overflow);
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

public Q_SLOTS:
    void Run(CaptureMetricsMap* captureMetricsMap, RunningHCaptureUnits* runningHCaptureUnits);

private:
    // Records the failure of the unit's session, logs it, and stops the
    // captures of the units still to follow (except on lost clients).
    void Fail(HSession* session, bool lostSession, const QString& text, ZarRes* zarRes,
              const RunningHCaptureUnits& remaining);

    const HSessions* sessions;
    QMutex runLock;
    QWaitCondition runEnded;
    bool running = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> userStop{false};
    bool failed = false;
    QList<HSession*> lost;
    ZarRes result;
};

class HCaptureStateCheck : public QObject
{
    Q_OBJECT
public:
    // How long the worker thread is waited for once its run has ended; one
    // that takes longer ends by itself.
    static constexpr int StopWaitMs = 5000;

    explicit HCaptureStateCheck(QObject* parent = nullptr);
    // Stops a polling run that is still going before the thread goes: the
    // state reads in flight are cancelled and the run, which works on the
    // sessions, is over when this returns.
    ~HCaptureStateCheck() override;

    // Starts one polling run; ignored while one runs or is about to. The
    // inputs must stay unchanged until Done. Called from another thread (the
    // capture's start task runs on the thread pool), the run is set up on
    // this object's thread, where its thread becomes a child of this object
    // and its end is taken; it counts as running from the call on.
    void Start(CaptureMetricsMap* captureMetricsMap, const HSessions* sessions,
               RunningHCaptureUnits* runningHCaptureUnits);
    // On this object's thread: ends a polling run at once, as the
    // destructor does, and reports nothing of it (no Progress, Log or Done
    // comes from it any more); a start not yet taken up is dropped. The
    // inputs may go once this returns.
    void Stop();
    bool IsRunning() const { return active; }
    const ZarRes& Result() const { return result; }
    // Tells the running poll, or the one about to start, that the user stops
    // the run.
    void SetUserStop();
    // The end of the last run (valid from Done until the next Start): it
    // failed, and the sessions whose unit or unit client was lost.
    bool Failed() const { return failed; }
    QList<HSession*> LostSessions() const { return lostSessions; }

Q_SIGNALS:
    void StartThread(CaptureMetricsMap* captureMetricsMap, RunningHCaptureUnits* runningHCaptureUnits);
    void Progress(unsigned percent, QString message);
    void Done(bool overflow);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void ThreadDone(bool overflow);

private:
    // The run's set-up, on this object's thread.
    void Begin(CaptureMetricsMap* captureMetricsMap, const HSessions* sessions,
               RunningHCaptureUnits* runningHCaptureUnits);
    void StopThread();

    QThread* thread = nullptr;  // a child of this object while a run exists
    HCaptureStateCheckWorker* worker = nullptr;
    // Guards the start of a run against a Stop on this object's thread.
    QMutex startLock;
    // From Start until the run's end (or Stop), read on any thread.
    std::atomic<bool> active{false};
    std::atomic<bool> userStop{false};
    // Counts the runs given up by Stop: a start, or a worker's signal, of an
    // earlier count is dropped.
    std::atomic<quint64> generation{0};
    const HSessions* sessions = nullptr;
    ZarRes result;
    bool failed = false;
    QList<HSession*> lostSessions;
};

Q_DECLARE_METATYPE(CaptureMetricsMap*)
Q_DECLARE_METATYPE(RunningHCaptureUnits*)
