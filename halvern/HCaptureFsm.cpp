#include "HCaptureFsm.h"

#include "HCapture.h"
#include "HCaptureActions.h"
#include "HDruneIntf.h"
#include "HFusionRun.h"
#include "HMergent.h"
#include "HSession.h"
#include "HWaveViewerIntf.h"
#include "HalvernCfg.h"

#include "common/RemoteFileIntf.h"
#include "common/ZarGuiRequest.h"

#include <QFileInfo>
#include <QThread>
#include <QTime>

HCaptureFsm::HCaptureFsm(HalvernCfg* cfg, HCapture* capture) : cfg(cfg), capture(capture)
{
    connect(&stateCheck, &HCaptureStateCheck::Done, this, &HCaptureFsm::CaptureDone);
    connect(&stateCheck, &HCaptureStateCheck::Progress, this, &HCaptureFsm::Progress);
    connect(&stateCheck, &HCaptureStateCheck::Log, this, &HCaptureFsm::Log);
}

HCaptureFsm::~HCaptureFsm()
{
    EndRun();
}

void HCaptureFsm::EndRun()
{
    if (QThread::currentThread() != thread()) {
        ZarGuiRequest::Run(this, [this] { EndRun(); });
        return;
    }
    const bool busy = IsBusy();
    {
        QMutexLocker locker(&prepLock);
        givenUp = true;
        if (preparing) {
            // Its calls fail at once from here on, so that it ends soon.
            const QList<HSession*> sessions = Sessions()->Items();
            for (HSession* session : sessions)
                session->DruneIntf()->CancelCalls();
            while (preparing)
                prepEnded.wait(&prepLock);
            for (HSession* session : sessions)
                session->DruneIntf()->ResumeCalls();
        }
    }
    stateCheck.Stop();
    delete fusion;
    fusion = nullptr;
    running = 0;
    masterSession = nullptr;
    masterCaptureUnit = nullptr;
    // After what a preparation's thread sent before its end.
    if (busy)
        QMetaObject::invokeMethod(this, [this] { SetRunIdle(true); }, Qt::QueuedConnection);
}

bool HCaptureFsm::IsBusy() const
{
    // A failed fusion leaves its (ended) run object behind.
    return running != 0 || stateCheck.IsRunning() || (fusion && fusion->IsRunning());
}

HSessions* HCaptureFsm::Sessions() const
{
    return capture->Sessions();
}

qint64 HCaptureFsm::SamplesPerCapture(quint64 samplingFrequency, quint64 captureLengthInNs)
{
    // The product of two 64-bit counts needs up to 128 bits.
    const unsigned __int128 product = static_cast<unsigned __int128>(samplingFrequency) * captureLengthInNs;
    return static_cast<qint64>(static_cast<quint64>(product / 1000000000u));
}

int HCaptureFsm::RadixFromText(const QString& text)
{
    static const QStringList radixes{QStringLiteral("bin"), QStringLiteral("dec"), QStringLiteral("sdec"),
                                     QStringLiteral("hex")};
    return radixes.indexOf(text);
}

QString HCaptureFsm::UnitText(const QString& format, const HSession* session) const
{
    const HDrune* unit = cfg->FindUnitOfIp(session->Ip());
    return format.arg(cfg->ModeName(), unit ? unit->Name() : QString(), session->Ip() ? session->Ip()->Name() : QString())
        .arg(session->Slot())
        .arg(session->Connector());
}

void HCaptureFsm::Step(int& counter, int total)
{
    ++counter;
    Progress(total ? unsigned(counter * 100 / total) : 0u, QStringLiteral("Preparing capture..."));
}

void HCaptureFsm::SetRunIdle(bool idle)
{
    auto* action = new HAWidgets({{HAWidgets::ConnectSessions, idle},
                                  {HAWidgets::CaptureWithTrigger, idle},
                                  {HAWidgets::CaptureImmediate, idle},
                                  {HAWidgets::CaptureStop, !idle},
                                  {HAWidgets::MenuBar, idle},
                                  {HAWidgets::SignalTabs, idle}});
    action->SetRunInGuiThread(true);
    Q_EMIT Action(action);
}

void HCaptureFsm::SetStopEnabled(bool enabled)
{
    auto* action = new HAWidgets({{HAWidgets::CaptureStop, enabled}});
    action->SetRunInGuiThread(true);
    Q_EMIT Action(action);
}

void HCaptureFsm::Progress(unsigned percent, QString message)
{
    auto* action = new HCaptureActionState(percent, message, aborted);
    action->SetRunInGuiThread(true);
    Q_EMIT Action(action);
}

ZarRes HCaptureFsm::StartCapture(quint64 captures, quint64 lengthInNs, bool immediate, quint8 position,
                                 quint32 equation)
{
    nrOfCaptures = captures;
    captureLengthInNs = lengthInNs;
    triggerPosition = position;
    triggerEquation = equation;
    ZarRes res;
    {
        QMutexLocker locker(&prepLock);
        if (running || stateCheck.IsRunning())
            return res;
        running = 1;
        preparing = true;
        givenUp = false;
    }
    Q_EMIT Log(QStringLiteral("Preparing capture..."));
    SetRunIdle(false);
    SetStopEnabled(false);
    Progress(0, QStringLiteral("Preparing capture..."));
    runningCaptureUnits.clear();
    captureMetrics.clear();
    const int total = 3 * NrOfCaptureUnits();
    int counter = 0;
    res.AddMessages(CheckPendingCaptures(counter, total));
    if (!res.HasError())
        AssignCrossTriggering();
    if (!res.HasError())
        res.AddMessages(ConfigureCaptureUnits(counter, total));
    if (!res.HasError())
        res.AddMessages(StartCaptureUnits(immediate, counter, total));
    SetStopEnabled(true);
    // The sessions stay while the preparation is under way (EndRun waits
    // for its end); a run given up meanwhile reports nothing.
    if (res.HasError() && !givenUp) {
        Q_EMIT Log(QStringLiteral("Capture failed."));
        // A unit client that went away during the preparation is named, and
        // its session goes offline.
        const QList<HSession*> lost = SessionsNotAnswering();
        for (const HSession* session : lost)
            Q_EMIT Log(QStringLiteral("Lost the Capture Client of %1 while preparing the capture.")
                           .arg(session->UnitLabel()),
                       ZarLog::Error);
        Progress(0, lost.isEmpty() ? QStringLiteral("Capture failed.") : LostText(lost));
        running = 0;
        SetRunIdle(true);
        if (!givenUp)
            MarkLostSessions(lost);
    }
    QMutexLocker locker(&prepLock);
    preparing = false;
    prepEnded.wakeAll();
    if (givenUp) {
        running = 0;
        return ZarRes();
    }
    if (res.HasError())
        return res;
    Progress(HCaptureActionState::NoPercent, QStringLiteral("Capture running..."));
    Q_EMIT Log(QStringLiteral("Capture running..."));
    MoveMasterFirst();
    stateCheck.Start(&captureMetrics, Sessions(), &runningCaptureUnits);
    return res;
}

ZarRes HCaptureFsm::StopCapture()
{
    ZarRes res;
    if (!running)
        return res;
    Q_EMIT Log(QStringLiteral("Stopping capture..."));
    // Before the first stop: the units that end aborted now do so on our
    // request.
    stateCheck.SetUserStop();
    const bool masterStopped = masterSession && masterCaptureUnit;
    if (masterStopped)
        res.AddMessages(StopCaptureUnit(masterSession->DruneIntf(), masterCaptureUnit));
    for (HSession* session : Sessions()->Items()) {
        for (HCaptureUnit* unit : session->CaptureUnits()) {
            const CrossTriggeringTypes type = unit->CrossTriggering();
            if (type == PassThrough || type == Bypass || (type == Master && masterStopped))
                continue;
            res.AddMessages(StopCaptureUnit(session->DruneIntf(), unit));
        }
    }
    masterSession = nullptr;
    masterCaptureUnit = nullptr;
    running = 0;
    return res;
}

ZarRes HCaptureFsm::StopCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit)
{
    aborted = true;
    ZarRes res;
    res.AddMessages(intf->SelectCaptureUnit(unit->Name()));
    if (!res.HasError())
        res.AddMessages(intf->StopCapture(unit->Name()));
    return res;
}

void HCaptureFsm::CaptureDone(bool overflow)
{
    const bool failed = stateCheck.Failed();
    if (!aborted && !overflow && !failed) {
        Q_EMIT Log(QStringLiteral("Capture done."));
        captureMetrics.clear();
        StartMergent();
        return;
    }
    if (aborted) {
        Q_EMIT Log(QStringLiteral("Capture aborted."));
    } else if (failed) {
        // Nothing of the run is fused: the raw captures of a lost unit are
        // missing, or are those of an earlier run.
        const QList<HSession*> lost = stateCheck.LostSessions();
        const QString text =
            lost.isEmpty() ? QStringLiteral("Capture failed: a capture unit ended in error.") : LostText(lost);
        Q_EMIT Log(text, ZarLog::CriticalError);
        Progress(0, text);
    }
    SetRunIdle(true);
    running = 0;
    if (failed)
        MarkLostSessions(stateCheck.LostSessions());
}

QString HCaptureFsm::LostText(const QList<HSession*>& lost)
{
    QStringList units;
    for (const HSession* session : lost)
        if (!units.contains(session->UnitLabel()))
            units << session->UnitLabel();
    return QStringLiteral("Capture failed: lost %1.").arg(units.join(QStringLiteral(", ")));
}

QList<HSession*> HCaptureFsm::SessionsNotAnswering() const
{
    QList<HSession*> lost;
    for (HSession* session : Sessions()->Items()) {
        // A client that refuses the read still answers: only a call that
        // fails names a lost one.
        QString state;
        bool answered = true;
        if (session->DruneIntf()->HasChannel())
            session->DruneIntf()->GetCaptureState(state, &answered);
        if (!answered)
            lost << session;
    }
    return lost;
}

void HCaptureFsm::MarkLostSessions(const QList<HSession*>& lost)
{
    if (lost.isEmpty())
        return;
    // Their dots go to the offline state, and a recheck of the units shows
    // which of them are still up.
    for (HSession* session : lost) {
        session->SetReady(false);
        session->SetState(HSession::Disconnected);
    }
    auto* leds = new HCaptureAction;
    leds->updateSessionLeds = true;
    leds->SetRunInGuiThread(true);
    Q_EMIT Action(leds);
    Q_EMIT Action(new HAction(HActionType::DruneCheckState));
}

void HCaptureFsm::StartMergent()
{
    Q_EMIT Log(QStringLiteral("Starting Mergent..."));
    if (viewer)
        viewer->CloseWaves();
    if (cfg->IsProbeMode()) {
        for (HSession* session : Sessions()->Items()) {
            QString folder;
            session->DruneIntf()->GetCaptureFolder(folder);
            session->SetCaptureFolder(folder);
        }
    }
    delete fusion;
    fusion = new HMergent(Sessions());
    connect(fusion, &HMergent::Done, this, &HCaptureFsm::MergentDone);
    connect(fusion, &HMergent::Progress, this, [this](int percent, const QString& message) {
        Progress(percent < 0 ? HCaptureActionState::NoPercent : unsigned(percent), message);
    });
    connect(fusion, &HMergent::Log, this, &HCaptureFsm::Log);
    fusionTimer.start();
    fusion->Start(cfg, capture, masterSession ? masterSession : Sessions()->MasterSession());
    Q_EMIT Log(QStringLiteral("Mergent running..."));
}

void HCaptureFsm::LogEncodingTime()
{
    const QTime time = QTime(0, 0).addMSecs(int(fusionTimer.elapsed()));
    Q_EMIT Log(QStringLiteral("Encoding time : %1").arg(time.toString(QStringLiteral("hh:mm:ss.zzz"))));
}

void HCaptureFsm::MergentDone()
{
    LogEncodingTime();
    ZarRes res = fusion->Result();
    if (res.HasError()) {
        Q_EMIT Log(res.MessagesText(true), ZarLog::CriticalError);
        Q_EMIT Log(QStringLiteral("Mergent failed."), ZarLog::CriticalError);
    } else {
        mergedFile = fusion->OutputFileName();
        LogOutputFileSize();
        Q_EMIT Log(QStringLiteral("Loading waves..."));
        Progress(HCaptureActionState::NoPercent, QStringLiteral("Loading waves..."));
        fusion->deleteLater();
        fusion = nullptr;
        LoadMergedWaves();
        Progress(100, QStringLiteral("Done"));
        Q_EMIT Log(QStringLiteral("Waves loaded."));
    }
    running = 0;
    SetRunIdle(true);
}

void HCaptureFsm::LogOutputFileSize()
{
    HSession* session = masterSession ? masterSession : Sessions()->MasterSession();
    if (!session)
        return;
    const int slash = mergedFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = mergedFile.left(slash);
    const QString name = mergedFile.mid(slash + 1);
    RemoteDirItem root;
    session->DruneIntf()->GetDirInfo(folder, root);
    for (int i = 0; i < root.ChildCount(); ++i) {
        const RemoteDirItem* item = root.getChild(i);
        if (item->name != name)
            continue;
        if (item->size != -1)
            Q_EMIT Log(QStringLiteral("Output file size : %1").arg(ByteSizeText(item->size)));
        return;
    }
}

void HCaptureFsm::LoadMergedWaves()
{
    HSession* session = Sessions()->MasterSession();
    if (!viewer || !session)
        return;
    ZarRes res;
    if (cfg->IsProbeMode())
        res.AddMessages(viewer->LoadLocalWaves(mergedFile));
    else
        res.AddMessages(viewer->LoadRemoteWaves(session->Address(), mergedFile, cfg->LoginUser(), cfg->LoginPassword()));
    if (res.HasError())
        Q_EMIT Log(res.MessagesText(true), ZarLog::Error);
}

void HCaptureFsm::CloseMergedWaves()
{
    if (viewer)
        viewer->CloseWaves();
}
