#include "HCapture.h"

#include "HCaptureActions.h"
#include "HCaptureFsm.h"
#include "HDruneIntf.h"
#include "HWaveViewerIntf.h"
#include "HalvernCfg.h"

HCapture::HCapture(HalvernCfg* project, QObject* parent)
    : QObject(parent), project(project), fsm(new HCaptureFsm(project, this))
{
    connect(&sessions, &HSessions::Log, this, &HCapture::Log);
    connect(fsm.get(), &HCaptureFsm::Action, this, &HCapture::Action);
    connect(fsm.get(), &HCaptureFsm::Log, this, &HCapture::Log);
    connect(&emitter, &HActionEmit::Action, this, &HCapture::Action);
    // A test or demo run names its stand-in mediator, as it does for the
    // fusion tool.
    bool given = false;
    const uint port = qEnvironmentVariable("ZAR_TEST_MEDIATOR_PORT").toUInt(&given);
    if (given && port > 0 && port <= 0xFFFF)
        mediatorPort = quint16(port);
}

HCapture::~HCapture()
{
    // The polling and fusion threads use the sessions: they end first.
    fsm.reset();
    CloseAll();
}

ZarRes HCapture::CreateSessions()
{
    // A run polls these very sessions from its own thread.
    if (fsm->IsBusy()) {
        ZarRes res;
        res.AddEntry(ErrCaptureRunning, QStringLiteral("The sessions cannot be rebuilt while a capture runs."),
                     ZarRes::SevError);
        return res;
    }
    QMutexLocker locker(&listLock);
    const QList<SessionPlace> places = WantedSessions();
    // A unit recheck asks for a rebuild whenever a unit's state text
    // changed, also the one run when the Connect switch goes on, whose
    // request comes after the connection started: sessions that would be
    // built alike stay, with the connections they are making or hold.
    if (AnyOpen() && places == CurrentSessions())
        return ZarRes();
    CloseClients();
    connecting.clear();
    sessions.Clear();
    for (const SessionPlace& place : places) {
        auto* session = new HSession(project);
        connect(session, &HSession::Action, this, &HCapture::Action);
        connect(session, &HSession::Log, this, &HCapture::Log);
        session->SetIp(place.ip);
        session->SetAddress(place.address);
        session->SetSessionId(place.sessionId);
        session->SetSecondNumber(place.secondNumber);
        session->DruneIntf()->SetMediatorPort(mediatorPort);
        sessions.Add(session);
    }
    return ZarRes();
}

QList<HCapture::SessionPlace> HCapture::WantedSessions() const
{
    QList<SessionPlace> places;
    HIpList ips(false);
    project->Drunes().CollectIps(ips);
    for (HIp* ip : ips.Items()) {
        SessionPlace place;
        place.ip = ip;
        if (const HDrune* unit = project->FindUnitOfIp(ip)) {
            place.address = unit->Address();
            unit->SessionOfIp(ip, &place.sessionId, &place.secondNumber);
        }
        places.append(place);
    }
    return places;
}

QList<HCapture::SessionPlace> HCapture::CurrentSessions() const
{
    QList<SessionPlace> places;
    for (const HSession* session : sessions.Items()) {
        SessionPlace place;
        place.ip = session->Ip();
        place.address = session->Address();
        place.sessionId = session->GetSessionId();
        place.secondNumber = session->SecondNumber();
        places.append(place);
    }
    return places;
}

bool HCapture::AnyOpen() const
{
    QMutexLocker locker(&listLock);
    for (const HSession* session : sessions.Items()) {
        if (session->GetState() != HSession::Disconnected || session->HasConnection())
            return true;
    }
    return false;
}

ZarRes HCapture::ConnectSessions()
{
    QMutexLocker locker(&listLock);
    ZarRes res;
    if (sessions.AnyActive())
        return res;
    ZarRes check = HSlotConnectorCheck(project, &sessions).Check();
    if (check.HasError()) {
        ZarRes shown(check);
        bool msgBox = false;
        const QString text = shown.MessagesText(true, nullptr, &msgBox);
        Q_EMIT Log(text, ZarLog::Error, msgBox);
        Q_EMIT ConnectSessionsFailed();
        return check;
    }
    EmitConnectionStatus(true);
    for (HSession* session : sessions.Items()) {
        bool started = false;
        res.AddMessages(session->Connect(started));
        if (started)
            connecting.append(session);
        if (res.HasError())
            break;
    }
    return res;
}

QString HCapture::ClientText(const QString& format, const HSession* session) const
{
    const HDrune* unit = project->FindUnitOfIp(session->Ip());
    return format.arg(session->Slot())
        .arg(session->Connector())
        .arg(project->ModeName(), unit ? unit->Name() : QString(), session->Address().toString());
}

ZarRes HCapture::CloseClients()
{
    QMutexLocker locker(&listLock);
    for (HSession* session : sessions.Items()) {
        if (session->GetState() == HSession::Disconnected) {
            // A session a failed run took offline still has its connection
            // (its thread, and the channel to a unit client that may live
            // on): it ends now, without a word, as the user was told.
            if (session->HasConnection())
                session->Disconnect();
            connecting.removeAll(session);
            continue;
        }
        Q_EMIT Log(ClientText(QStringLiteral("Closing Client for slot %1, connector %2 on %3 '%4' (%5)..."), session));
        if (connecting.contains(session)) {
            session->Disconnect();
            connecting.removeAll(session);
        }
        Q_EMIT Log(ClientText(QStringLiteral("Successfully closed Client for slot %1, connector %2 on %3 '%4' (%5)."),
                              session));
        session->SetDisconnected();
        auto* refresh = new HCaptureAction;
        refresh->refreshStatus = true;
        refresh->SetRunInGuiThread(true);
        emitter.EmitAction(refresh, false);
        EmitUpdateCaptureLimits();
    }
    EmitConnectionStatus(false);
    return ZarRes();
}

void HCapture::CloseAll()
{
    // A run works on these sessions, and on the project's records that a
    // close deletes next, from threads of its own: it is given up first.
    if (fsm)
        fsm->EndRun();
    CloseClients();
    QMutexLocker locker(&listLock);
    connecting.clear();
    sessions.Clear();
}

bool HCapture::AllLinksUpAndValid() const
{
    QMutexLocker locker(&listLock);
    for (const HSession* session : connecting) {
        if (session->GetState() != HSession::Ready || !session->IsReady())
            return false;
    }
    return true;
}

bool HCapture::AllSessionsConnected() const
{
    QMutexLocker locker(&listLock);
    for (const HSession* session : sessions.Items()) {
        if (session->GetState() < HSession::Connected)
            return false;
    }
    return true;
}

ZarRes HCapture::StartCapture(qint64 nrOfCaptures, qint64 captureLengthInNs, bool immediate, quint8 triggerPosition)
{
    return fsm->StartCapture(quint64(nrOfCaptures), quint64(captureLengthInNs), immediate, triggerPosition,
                             project->TriggerEquation());
}

ZarRes HCapture::StopCapture()
{
    return fsm->StopCapture();
}

ZarRes HCapture::OnSessionReady(HSession* session, bool ok)
{
    EmitConnectionStatus(false);
    // A session that could not be connected waits for nothing more, and the
    // capture cannot start without it: the Connect switch goes off, which
    // closes the others too.
    if (!ok && session)
        ReportConnectFailed();
    if (AllLinksUpAndValid())
        EmitUpdateCaptureLimits();
    return ZarRes();
}

ZarRes HCapture::OnSessionLinkDown(HSession*)
{
    EmitConnectionStatus(true);
    return ZarRes();
}

void HCapture::SetSyrinthWrapper(HWaveViewerIntf* viewer)
{
    fsm->SetViewer(viewer);
    if (viewer)
        viewer->SetCapture(this);
}

void HCapture::EmitConnectionStatus(bool connecting)
{
    auto* action = new HConnectionStatusAction;
    if (connecting) {
        action->message = QStringLiteral("Connecting sessions...");
        action->startSpinning = true;
    } else {
        action->stopSpinning = true;
    }
    action->SetRunInGuiThread(true);
    emitter.EmitAction(action, false);
}

void HCapture::EmitUpdateCaptureLimits()
{
    auto* action = new HCaptureAction;
    action->updateCaptureLimits = true;
    action->SetRunInGuiThread(true);
    emitter.EmitAction(action, false);
}
