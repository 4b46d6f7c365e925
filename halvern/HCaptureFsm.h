// One synchronised capture over every capture unit of every connected IP
// session: check for pending captures, assign the cross-triggering roles,
// configure every unit, start them with the master last, poll their states
// (master first), then fuse the raw captures into one wave file and load it
// into the embedded viewer. Progress and the locking of the capture controls
// reach the window as actions; every message goes out through Log.
#pragma once

#include "HCaptureStateCheck.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class HAction;
class HCapture;
class HCaptureUnit;
class HDruneIntf;
class HMergent;
class HSession;
class HSessions;
class HWaveViewerIntf;
class HalvernCfg;

class HCaptureFsm : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrCapturePending = 0x8300100d;
    // Reads of a pending capture after the stop, 100 ms apart.
    static constexpr int MaxPendingReads = 100;

    HCaptureFsm(HalvernCfg* cfg, HCapture* capture);
    ~HCaptureFsm() override;

    // The whole preparation, on the caller's thread (blocking unit-client
    // calls); empty when a run is in progress, and when the run was given
    // up meanwhile (EndRun).
    ZarRes StartCapture(quint64 nrOfCaptures, quint64 captureLengthInNs, bool immediate, quint8 triggerPosition,
                        quint32 triggerEquation);
    ZarRes StopCapture();
    // Gives a run up before its sessions and the project's records go (the
    // sessions close with the project or the window): a preparation on
    // another thread has its unit-client calls cancelled and is waited for,
    // the polling and a fusion end, and nothing more of the run is
    // reported; the controls are freed. Units still capturing are left to
    // their unit clients, which close with the sessions. Runs on this
    // object's thread, also when called from another.
    void EndRun();
    bool IsRunning() const { return running != 0; }
    // Running, still polling after a stop, or fusing.
    bool IsBusy() const;
    void SetViewer(HWaveViewerIntf* value) { viewer = value; }

    // The started units in polling order, and what each was configured with.
    const RunningHCaptureUnits& RunningUnits() const { return runningCaptureUnits; }
    const CaptureMetricsMap& Metrics() const { return captureMetrics; }
    QString MergedFile() const { return mergedFile; }

    // round-down(frequency x length / 1e9), exact for any 64-bit inputs.
    static qint64 SamplesPerCapture(quint64 samplingFrequency, quint64 captureLengthInNs);
    // "bin" 0, "dec" 1, "sdec" 2, "hex" 3; -1 for anything else.
    static int RadixFromText(const QString& text);

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void CaptureDone(bool overflow);
    void StartMergent();
    void MergentDone();
    void CloseMergedWaves();
    void LoadMergedWaves();
    void Progress(unsigned percent, QString message);

private:
    HSessions* Sessions() const;
    QString UnitText(const QString& format, const HSession* session) const;
    void Step(int& counter, int total);
    void SetRunIdle(bool idle);
    void SetStopEnabled(bool enabled);

    int NrOfCaptureUnits() const;
    ZarRes CheckPendingCaptures(int& counter, int total);
    ZarRes CheckPendingCapture(HDruneIntf* intf, const HSession* session, HCaptureUnit* unit);
    void AssignCrossTriggering();
    ZarRes ConfigureCaptureUnits(int& counter, int total);
    ZarRes ConfigureCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit);
    ZarRes ConfigureTriggers(HDruneIntf* intf, HCaptureUnit* unit);
    ZarRes ConfigureCaptureSettings(HDruneIntf* intf, HCaptureUnit* unit);
    ZarRes StartCaptureUnits(bool immediate, int& counter, int total);
    ZarRes StartSessionCaptureUnits(HDruneIntf* intf, const QList<HCaptureUnit*>& units);
    ZarRes StartCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit, bool forced);
    ZarRes StopCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit);
    void MoveMasterFirst();
    // The sessions whose unit client no longer answers a call.
    QList<HSession*> SessionsNotAnswering() const;
    // Their dots offline, and the units checked again.
    void MarkLostSessions(const QList<HSession*>& lost);
    // "Capture failed: lost Drune 'A', Drune 'B'."
    static QString LostText(const QList<HSession*>& lost);
    void LogEncodingTime();
    void LogOutputFileSize();

    HalvernCfg* cfg;
    HCapture* capture;
    HWaveViewerIntf* viewer = nullptr;
    int running = 0;
    // A preparation is under way on the thread of StartCapture; EndRun gave
    // the run up (also read without the lock). Both set under prepLock,
    // whose holder may start the polling, never make a unit-client call.
    QMutex prepLock;
    QWaitCondition prepEnded;
    bool preparing = false;
    std::atomic<bool> givenUp{false};
    RunningHCaptureUnits runningCaptureUnits;
    HCaptureStateCheck stateCheck;
    HMergent* fusion = nullptr;
    QString mergedFile;
    quint64 nrOfCaptures = 0;
    quint64 captureLengthInNs = 0;
    quint8 triggerPosition = 0;
    quint32 triggerEquation = 0;
    CaptureMetricsMap captureMetrics;
    HSession* masterSession = nullptr;
    HCaptureUnit* masterCaptureUnit = nullptr;
    bool aborted = false;
    QElapsedTimer fusionTimer;
};
