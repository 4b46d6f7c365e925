#pragma once

// Follows a running multi-unit capture: a worker thread reads the state of
// every started capture unit through its session's scripting client, one
// unit after another (master first), every 100 ms until the unit's state
// text begins with "Done", and reports progress, overflow and the end.

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>

class HCaptureUnit;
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
    // Consecutive failed state reads of one unit that end the run (10 s).
    static constexpr int MaxFailedReads = 100;
    static constexpr quint32 ErrOverflow = 0x83001007;
    static constexpr quint32 ErrNoAnswer = 0x8300100a;

    void RequestStop() { stopRequested = true; }

Q_SIGNALS:
    void Progress(unsigned percent, QString message);
    void Done(bool overflow);
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

public Q_SLOTS:
    void Run(CaptureMetricsMap* captureMetricsMap, RunningHCaptureUnits* runningHCaptureUnits, ZarRes* zarRes);

private:
    const HSessions* sessions;
    std::atomic<bool> stopRequested{false};
};

class HCaptureStateCheck : public QObject
{
    Q_OBJECT
public:
    explicit HCaptureStateCheck(QObject* parent = nullptr);
    // Stops a polling run that is still going before the thread goes.
    ~HCaptureStateCheck() override;

    // Starts one polling run; ignored while one runs. The inputs must stay
    // unchanged until Done.
    void Start(CaptureMetricsMap* captureMetricsMap, const HSessions* sessions,
               RunningHCaptureUnits* runningHCaptureUnits);
    bool IsRunning() const { return worker != nullptr; }
    const ZarRes& Result() const { return result; }

Q_SIGNALS:
    void StartThread(CaptureMetricsMap* captureMetricsMap, RunningHCaptureUnits* runningHCaptureUnits,
                     ZarRes* zarRes);
    void Progress(unsigned percent, QString message);
    void Done(bool overflow);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void ThreadDone(bool overflow);

private:
    void StopThread();

    QThread thread;
    HCaptureStateCheckWorker* worker = nullptr;
    ZarRes result;
};

Q_DECLARE_METATYPE(CaptureMetricsMap*)
Q_DECLARE_METATYPE(RunningHCaptureUnits*)
