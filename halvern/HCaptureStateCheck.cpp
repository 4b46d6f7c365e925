#include "HCaptureStateCheck.h"

#include "HDruneIntf.h"
#include "HProjectItems.h"
#include "HSession.h"

#include "common/ZarThread.h"
#include "debugging/UnitCaptureState.h"

namespace {

const int metricsMapTypeId = qRegisterMetaType<CaptureMetricsMap*>("CaptureMetricsMap*");
const int runningUnitsTypeId = qRegisterMetaType<RunningHCaptureUnits*>("RunningHCaptureUnits*");
// Queued to the session connection's worker as well.
const int zarResPtrTypeId = qRegisterMetaType<ZarRes*>("ZarRes*");

}  // namespace

HCaptureStateCheckWorker::HCaptureStateCheckWorker(const HSessions* sessions) : sessions(sessions) {}

void HCaptureStateCheckWorker::MarkRunning()
{
    QMutexLocker locker(&runLock);
    running = true;
}

bool HCaptureStateCheckWorker::Running()
{
    QMutexLocker locker(&runLock);
    return running;
}

void HCaptureStateCheckWorker::WaitUntilEnded()
{
    QMutexLocker locker(&runLock);
    while (running)
        runEnded.wait(&runLock);
}

void HCaptureStateCheckWorker::Fail(HSession* session, bool lostSession, const QString& text, ZarRes* zarRes,
                                    const RunningHCaptureUnits& remaining)
{
    zarRes->AddEntry(lostSession ? ErrUnitLost : ErrUnitFailed, text, ZarRes::SevError);
    Q_EMIT Log(text, ZarLog::Error, false);
    if (lostSession && session && !lost.contains(session))
        lost.append(session);
    if (failed)
        return;
    failed = true;
    // The run cannot be fused any more: the units still capturing would
    // otherwise wait for a trigger that may never come.
    for (HCaptureUnit* other : remaining) {
        HSession* otherSession = sessions ? sessions->SessionOfIp(other->Ip()) : nullptr;
        if (!otherSession || lost.contains(otherSession))
            continue;
        HDruneIntf* client = otherSession->DruneIntf();
        ZarRes stop = client->SelectCaptureUnit(other->Name());
        if (!stop.HasError())
            stop.AddMessages(client->StopCapture(other->Name()));
        zarRes->AddMessages(stop);
    }
}

void HCaptureStateCheckWorker::Run(CaptureMetricsMap* captureMetricsMap, RunningHCaptureUnits* runningHCaptureUnits)
{
    ZarRes* zarRes = &result;
    RunningHCaptureUnits units = runningHCaptureUnits ? *runningHCaptureUnits : RunningHCaptureUnits();
    QHash<const HCaptureUnit*, HDruneIntf*> clients;
    const HCaptureUnit* selected = nullptr;
    bool overflow = false;
    int failedReads = 0;

    while (!units.isEmpty() && !stopRequested) {
        HCaptureUnit* unit = units.first();
        HSession* session = sessions ? sessions->SessionOfIp(unit->Ip()) : nullptr;
        if (session && lost.contains(session)) {
            // Its unit client is gone: nothing more can be read for it.
            units.removeFirst();
            continue;
        }
        HDruneIntf* client = clients.value(unit);
        if (!client) {
            client = sessions ? sessions->DruneIntfOfCaptureUnit(unit) : nullptr;
            clients.insert(unit, client);
        }
        if (!client) {
            // No session holds the unit's IP: nothing can be read for it.
            units.removeFirst();
            continue;
        }
        if (unit != selected) {
            zarRes->AddMessages(client->SelectCaptureUnit(unit->Name()));
            selected = unit;
        }
        QString state;
        bool answered = true;
        const ZarRes stateRes = client->GetCaptureState(state, &answered);
        zarRes->AddMessages(stateRes);
        failedReads = stateRes.HasError() ? failedReads + 1 : 0;

        unsigned percent = NoPercent;
        // A unit client that lost its unit tells the capture as not
        // received; one of the earlier release said "Done (network error)".
        const bool networkError =
            !stateRes.HasError() &&
            (state.startsWith(CaptureNotReceivedStatus) ||
             (state.startsWith(QLatin1String("Done")) && state.contains(QLatin1String("(network error)"))));
        const bool done = !stateRes.HasError() && (state.startsWith(QLatin1String("Done")) || networkError);
        // "Done (capture aborted)", "Done (transfer, encoding aborted)": the
        // unit gave up on its capture.
        const bool abortedOnUnit = done && state.contains(QLatin1String("aborted)"));
        if (state.contains(QLatin1String("Capturing"))) {
            quint64 storedCaptures = 0;
            quint64 storedSamples = 0;
            zarRes->AddMessages(client->GetStoredCaptures(storedCaptures));
            zarRes->AddMessages(client->GetStoredSamples(storedSamples));
            const CaptureMetrics metrics = captureMetricsMap ? captureMetricsMap->value(unit) : CaptureMetrics();
            const quint64 total = metrics.nrOfCaptures * metrics.nrOfSamples;
            const quint64 current = metrics.nrOfSamples * storedCaptures + storedSamples;
            percent = total == 0 ? 0u : unsigned(current * 100 / total);
        } else if (state.contains(QLatin1String("Transferring data"))) {
            quint8 progress = 0;
            zarRes->AddMessages(client->GetTransferProgress(progress));
            percent = progress;
        } else if (state.contains(QLatin1String("aborted")) || networkError) {
            percent = 0;
        } else if (state.contains(QLatin1String("Done with overflow"))) {
            const HIp* ip = unit->Ip();
            Q_EMIT Log(QStringLiteral("Overflow detected on slot %1, connector %2, capture unit %3.")
                           .arg(ip ? ip->Slot() : 0)
                           .arg(ip ? ip->Connector() : 0)
                           .arg(unit->Name()),
                       ZarLog::Error, false);
            overflow = true;
        }
        Q_EMIT Progress(percent, state);

        const QString unitLabel = session ? session->UnitLabel() : unit->Name();
        if (done) {
            units.removeFirst();
            if (networkError)
                Fail(session, true,
                     QStringLiteral("Lost %1 during the capture: capture unit %2 ended in state \"%3\".")
                         .arg(unitLabel, unit->Name(), state),
                     zarRes, units);
            else if (abortedOnUnit && !userStop && !failed)
                Fail(session, false,
                     QStringLiteral("Capture unit %1 of %2 ended in error: \"%3\".")
                         .arg(unit->Name(), unitLabel, state),
                     zarRes, units);
            continue;
        }
        if (failedReads >= MaxFailedReads) {
            units.removeFirst();
            failedReads = 0;
            if (answered) {
                // The unit client answers but cannot tell the state: the
                // capture of this unit can no longer be followed, while the
                // client itself is still there.
                Fail(session, false,
                     QStringLiteral("The state of capture unit %1 of %2 could not be read: %3")
                         .arg(unit->Name(), unitLabel,
                              stateRes.Count() > 0 ? stateRes.Entry(stateRes.Count() - 1).text : QString()),
                     zarRes, units);
            } else {
                // The unit client stopped answering: the capture of this
                // unit, and of every other unit of its client, can no
                // longer be followed.
                Fail(session, true,
                     QStringLiteral("Lost the Capture Client of %1 during the capture: the state of capture unit "
                                    "%2 could not be read.")
                         .arg(unitLabel, unit->Name()),
                     zarRes, units);
            }
            continue;
        }
        QThread::msleep(100);
    }
    if (overflow) {
        zarRes->AddEntry(ErrOverflow, QStringLiteral("Capture failed with overflow."), ZarRes::SevError);
        Q_EMIT Progress(0, QStringLiteral("Done with overflow"));
    }
    {
        // Nothing of the sessions is used from here on.
        QMutexLocker locker(&runLock);
        running = false;
        runEnded.wakeAll();
    }
    Q_EMIT Done(overflow);
}

HCaptureStateCheck::HCaptureStateCheck(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
}

HCaptureStateCheck::~HCaptureStateCheck()
{
    Stop();
}

void HCaptureStateCheck::Start(CaptureMetricsMap* captureMetricsMap, const HSessions* sessions,
                               RunningHCaptureUnits* runningHCaptureUnits)
{
    quint64 run = 0;
    {
        QMutexLocker locker(&startLock);
        if (active)
            return;
        active = true;
        userStop = false;
        run = generation;
    }
    if (QThread::currentThread() == QObject::thread()) {
        Begin(captureMetricsMap, sessions, runningHCaptureUnits);
        return;
    }
    // The thread object and the connections are made where the run's end
    // is taken; a Stop before that drops the start.
    QMetaObject::invokeMethod(
        this,
        [this, run, captureMetricsMap, sessions, runningHCaptureUnits] {
            if (run == generation)
                Begin(captureMetricsMap, sessions, runningHCaptureUnits);
        },
        Qt::QueuedConnection);
}

void HCaptureStateCheck::Begin(CaptureMetricsMap* captureMetricsMap, const HSessions* sessions,
                               RunningHCaptureUnits* runningHCaptureUnits)
{
    if (worker)
        return;
    result.DeleteMessages();
    failed = false;
    lostSessions.clear();
    this->sessions = sessions;
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("HCaptureStateCheckThread"));
    worker = new HCaptureStateCheckWorker(sessions);
    worker->setObjectName(QStringLiteral("HCaptureStateCheck"));
    if (userStop)
        worker->SetUserStop();
    worker->moveToThread(thread);
    // What a run given up by Stop still sends is dropped: its owner has
    // moved on.
    const quint64 run = generation;
    connect(this, &HCaptureStateCheck::StartThread, worker, &HCaptureStateCheckWorker::Run);
    connect(worker, &HCaptureStateCheckWorker::Progress, this, [this, run](unsigned percent, const QString& message) {
        if (run == generation)
            Q_EMIT Progress(percent, message);
    });
    connect(worker, &HCaptureStateCheckWorker::Done, this, [this, run](bool overflow) {
        if (run == generation)
            ThreadDone(overflow);
    });
    connect(worker, &HCaptureStateCheckWorker::Log, this,
            [this, run](const QString& text, ZarLog::MessageType type, bool msgBox) {
                if (run == generation)
                    Q_EMIT Log(text, type, msgBox);
            });
    thread->start(QThread::InheritPriority);
    worker->MarkRunning();
    Q_EMIT StartThread(captureMetricsMap, runningHCaptureUnits);
}

void HCaptureStateCheck::Stop()
{
    {
        QMutexLocker locker(&startLock);
        ++generation;
    }
    StopThread();
    QMutexLocker locker(&startLock);
    active = false;
}

void HCaptureStateCheck::StopThread()
{
    if (!worker)
        return;
    // The run reacts to a stop request within one poll. A unit client that
    // no longer answers would hold it in a state read: the sessions' calls
    // in flight are cancelled, and the run is waited for, as it works on the
    // sessions, which its owner's owner frees next.
    worker->RequestStop();
    if (worker->Running()) {
        QList<HDruneIntf*> clients;
        for (HSession* session : sessions ? sessions->Items() : QList<HSession*>()) {
            clients << session->DruneIntf();
            clients.last()->CancelCalls();
        }
        worker->WaitUntilEnded();
        for (HDruneIntf* client : qAsConst(clients))
            client->ResumeCalls();
    }
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
}

void HCaptureStateCheck::SetUserStop()
{
    userStop = true;
    if (worker)
        worker->SetUserStop();
}

void HCaptureStateCheck::ThreadDone(bool overflow)
{
    // The worker wrote these before it emitted Done, and is deleted next.
    if (worker) {
        failed = worker->Failed();
        lostSessions = worker->LostSessions();
        result = worker->Result();
    }
    StopThread();
    active = false;
    if (result.HasError()) {
        const bool markShown = true;
        Q_EMIT Log(result.MessagesText(markShown), ZarLog::CriticalError, false);
    }
    Q_EMIT Done(overflow);
}
