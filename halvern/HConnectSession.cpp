#include "HConnectSession.h"

#include "HCaptureActions.h"
#include "HDebugSwitches.h"
#include "HDruneIntf.h"
#include "HIpActions.h"
#include "HLocalHandshake.h"
#include "HSession.h"
#include "HalvernCfg.h"

#include "common/ZarThread.h"
#include "unitclient/DcErrorCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

HConnectSessionWorker::HConnectSessionWorker(HalvernCfg* project, HSession* session)
    : project(project), session(session), sessionLink(ZarOwnerLink::Create()), emitter(new HActionEmit(this))
{
    setObjectName(QStringLiteral("HConnectSessionsWorker"));
    connect(emitter, &HActionEmit::Action, this, &HConnectSessionWorker::Action, Qt::DirectConnection);
}

HConnectSessionWorker::~HConnectSessionWorker()
{
    // A local client that never reported its port is ended with us.
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
}

quint32 HConnectSessionWorker::HandshakePort(const QByteArray& text)
{
    return HLocalHandshake::PortFromText(text);
}

QString HConnectSessionWorker::ClientProgram()
{
    return HProgramBeside(QStringLiteral("Vantor"), "ZAR_TEST_CLIENT_PROGRAM");
}

QStringList HConnectSessionWorker::ClientArguments(const QString& handshakeName, bool showLocalClient)
{
    const QString uuidArgument = QStringLiteral("-python_uuid:") + handshakeName;
    if (showLocalClient)
        return {QStringLiteral("-python_api"), uuidArgument};
    return {QStringLiteral("-python_api"), QStringLiteral("-ui_mode"), QStringLiteral("headless"), uuidArgument};
}

void HConnectSessionWorker::MarkRunning()
{
    QMutexLocker locker(&mutex);
    running = true;
}

void HConnectSessionWorker::Stop()
{
    QMutexLocker locker(&mutex);
    if (!running) {
        sessionLink->Cut();
        return;
    }
    stopRequested = true;
    // A step may be waiting for a unit client or a host mediator that no
    // longer answers: its call ends now, so the wait below is short. The
    // session may go once this returns: the stream's start, should its
    // request still wait in the queue, does not reach it then.
    HDruneIntf* client = session ? session->DruneIntf() : nullptr;
    if (client)
        client->CancelCalls();
    sessionLink->Cut();
    while (running)
        ended.wait(&mutex);
    stopRequested = false;
    if (client)
        client->ResumeCalls();
}

void HConnectSessionWorker::LinkEvent(bool up)
{
    (up ? linkUp : linkDown).release();
}

HDrune* HConnectSessionWorker::Unit() const
{
    return project ? project->FindUnitOfIp(session->Ip()) : nullptr;
}

QString HConnectSessionWorker::ClientLabel() const
{
    const HDrune* unit = Unit();
    return QStringLiteral("Capture Client for '%1' (%2), slot %3, connector %4")
        .arg(unit ? unit->Name() : QString(), session->Address().toString())
        .arg(session->Slot())
        .arg(session->Connector());
}

QString HConnectSessionWorker::SessionLabel() const
{
    const HDrune* unit = Unit();
    // A session the unit's table did not name has no number to show.
    const QString number = session->GetSessionId() < 0 ? QString() : QString::number(session->GetSessionId());
    return QStringLiteral("session %1on '%2' (%3), slot %4, connector %5")
        .arg(number.isEmpty() ? number : number + QLatin1Char(' '))
        .arg(unit ? unit->Name() : QString(), session->Address().toString())
        .arg(session->Slot())
        .arg(session->Connector());
}

QString HConnectSessionWorker::ProjectLabel() const
{
    return QStringLiteral("project file '%1' for slot %2, connector %3")
        .arg(session->Ip() ? session->Ip()->ProjectFile() : QString())
        .arg(session->Slot())
        .arg(session->Connector());
}

QString HConnectSessionWorker::IpLabel() const
{
    return QStringLiteral("the IP for slot %1, connector %2").arg(session->Slot()).arg(session->Connector());
}

QString HConnectSessionWorker::SlotConnector() const
{
    return QStringLiteral("slot %1, connector %2").arg(session->Slot()).arg(session->Connector());
}

QString HConnectSessionWorker::FailureText(const ZarRes& res) const
{
    QStringList lines;
    for (int i = 0; i < res.Count(); ++i) {
        const ZarResEntry& entry = res.Entry(i);
        if (entry.severity > ZarRes::SevWarning && !entry.text.trimmed().isEmpty() && !lines.contains(entry.text))
            lines << entry.text;
    }
    if (lines.isEmpty())
        lines << QStringLiteral("The connection of %1 failed (ERROR : 0x%2).").arg(SlotConnector(), CodeText(res));
    return lines.join(QLatin1Char('\n'));
}

QString HConnectSessionWorker::CodeText(const ZarRes& res)
{
    quint32 code = 0;
    for (quint32 c : res.Codes()) {
        if (c != 0) {
            code = c;
            break;
        }
    }
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0'));
}

void HConnectSessionWorker::EmitRefresh()
{
    auto* action = new HCaptureAction;
    action->refreshStatus = true;
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}

void HConnectSessionWorker::ShowReadingRanges()
{
    auto* action = new HConnectionStatusAction;
    action->message = QStringLiteral("Reading capture ranges...");
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}

void HConnectSessionWorker::OpenMessageStream()
{
    // The handler releases the semaphore when it has enabled the stream. A
    // stop may end the wait first; the semaphore is then left to the
    // handler (a few bytes) rather than freed under it.
    auto* handled = new QSemaphore(0);
    auto* action = new HCaptureAction;
    action->startMsgStream = true;
    action->session = session;
    action->sessionLink = sessionLink;
    action->SetSemaphore(handled);
    emitter->EmitAction(action, false);
    while (!Stopping()) {
        if (handled->tryAcquire(1, 100)) {
            delete handled;
            return;
        }
    }
}

void HConnectSessionWorker::SleepUntilStop()
{
    while (!Stopping())
        QThread::msleep(100);
}

void HConnectSessionWorker::Run(ZarRes* zarRes)
{
    ZarRes& res = *zarRes;
    const bool probe = project && project->IsProbeMode();
    auto ok = [&res] { return !res.HasError(); };
    {
        QMutexLocker locker(&mutex);
        running = true;
    }
    if (!Stopping()) {
        EmitRefresh();
        res.AddMessages(StartClient());
        if (ok())
            res.AddMessages(ConnectSession());
        if (!Stopping() && ok())
            OpenMessageStream();
        if (!Stopping() && ok())
            res.AddMessages(probe ? LoadProjectFile() : SendProjectFile());
        if (!Stopping() && ok())
            res.AddMessages(probe ? MarkIpConnected() : ConnectIp());
        // The link loop: a lost link is waited for again until the stop.
        while (!Stopping()) {
            if (ok())
                res.AddMessages(WaitLinkUp());
            if (!Stopping() && ok())
                res.AddMessages(CheckIpValidity());
            if (!Stopping() && ok()) {
                res.AddMessages(ReadCaptureRange());
                session->SetReady(ok());
            }
            // Every message of the failure, also those a step has logged
            // already: the box is all the user is shown. It goes before the
            // ready action, as a failed session turns the Connect switch
            // off, which stops this worker.
            if (!Stopping() && !ok())
                Q_EMIT Log(FailureText(res), ZarLog::Error, true);
            if (!Stopping()) {
                auto* action = new HCaptureAction;
                action->sessionReady = true;
                action->sessionOk = ok();
                action->session = session;
                emitter->EmitAction(action, false);
            }
            if (!Stopping()) {
                if (!ok()) {
                    res.DeleteMessages();
                    SleepUntilStop();
                } else {
                    res.AddMessages(MonitorLink());
                }
            }
            session->SetReady(false);
            if (Stopping())
                break;
            auto* action = new HCaptureAction;
            action->sessionLinkDown = true;
            action->refreshStatus = true;
            action->session = session;
            action->SetRunInGuiThread(true);
            emitter->EmitAction(action, false);
        }
    }
    QMutexLocker locker(&mutex);
    running = false;
    ended.wakeAll();
}

void HConnectSessionWorker::CloseDruneClient()
{
    session->DruneIntf()->CloseClient();
    if (project && project->IsProbeMode() && process)
        process->waitForFinished(3000);
}

ZarRes HConnectSessionWorker::StartClient()
{
    ZarRes res;
    const HDrune* unit = Unit();
    if (session->GetState() != HSession::Connecting || !unit)
        return res;
    Q_EMIT Log(QStringLiteral("Starting %1...").arg(ClientLabel()));
    if (!unit->Up()) {
        // Nothing would answer: the steps after this one would go on against
        // no client and wait for its link for ever.
        res.AddEntry(ErrUnitDown,
                     QStringLiteral("%1 '%2' is not up and running: recheck its state, or deselect it.")
                         .arg(project->ModeName(), unit->Name()),
                     ZarRes::SevError);
        Q_EMIT Log(QStringLiteral("Failed to start %1 (ERROR : 0x%2).").arg(ClientLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    res.AddMessages(project->CheckLoginPassword());
    if (!res.HasError())
        res.AddMessages(project->IsProbeMode() ? StartLocalClient(unit->Address())
                                               : StartRemoteClient(unit->Address()));
    if (res.HasCode(DcErr::LoginRefused)) {
        // The unit refused the account: say what the user can do about it.
        res.DeleteMessages();
        res.AddEntry(HDrune::ErrLoginRefused, unit->LoginRefusedText(), ZarRes::SevError);
        session->SetLoginRefused(true);
    }
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to start %1 (ERROR : 0x%2).").arg(ClientLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    Q_EMIT Log(QStringLiteral("Successfully started %1.").arg(ClientLabel()));
    session->SetState(HSession::Connected);
    EmitRefresh();
    return res;
}

ZarRes HConnectSessionWorker::StartLocalClient(const QHostAddress& address)
{
    ZarRes res;
    HLocalHandshake handshake;
    process = new QProcess(this);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->setProcessEnvironment(handshake.Environment());
    process->start(ClientProgram(), ClientArguments(handshake.Name(), HDebugSwitches().showLocalClient),
                   QIODevice::ReadWrite);
    const qint64 port = handshake.WaitForPort(HandshakeTimeoutMs, [this] { return Stopping(); });
    if (port == -1) {
        if (!Stopping())
            res.AddEntry(ErrLocalClient, QStringLiteral("Failed to start local %1 Client.\n").arg(project->ModeName()),
                         ZarRes::SevError);
        return res;
    }
    res.AddMessages(session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, quint32(port), handshake.Caller()));
    if (!res.HasError())
        res.AddMessages(session->DruneIntf()->SetDruneConnection(address, project->LoginUser(),
                                                                 project->LoginPassword(), true));
    return res;
}

ZarRes HConnectSessionWorker::StartRemoteClient(const QHostAddress& address)
{
    return session->DruneIntf()->ConnectRemote(address, project->LoginUser(), project->LoginPassword());
}

ZarRes HConnectSessionWorker::ConnectSession()
{
    ZarRes res;
    if (session->GetState() != HSession::Connected)
        return res;
    Q_EMIT Log(QStringLiteral("Connecting to %1...").arg(SessionLabel()));
    // A unit names the session of each slot and connector (the probe has
    // one of its own): without one, nothing can be connected.
    if (session->GetSessionId() < 0 && project && !project->IsProbeMode()) {
        const HDrune* unit = Unit();
        res.AddEntry(ErrNoSession,
                     QStringLiteral("%1 '%2' has no session for slot %3, connector %4: check the unit's sessions, "
                                    "or recheck the unit.")
                         .arg(project ? project->ModeName() : QString(), unit ? unit->Name() : QString())
                         .arg(session->Slot())
                         .arg(session->Connector()),
                     ZarRes::SevError);
        Q_EMIT Log(QStringLiteral("Failed to connect to %1 (ERROR : 0x%2).").arg(SessionLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    int attemptsLeft = 2;
    while (true) {
        res.AddMessages(session->DruneIntf()->ConnectSession(quint32(session->GetSessionId())));
        --attemptsLeft;
        if (attemptsLeft == 0 || !res.HasError())
            break;
        if (res.Codes().value(0) != ErrSessionInUse)
            break;
        Q_EMIT Log(QStringLiteral("Session %1 already in use, trying to close the sesssion before connecting...")
                       .arg(session->GetSessionId()),
                   ZarLog::Warning);
        res.DeleteMessages();
        res.AddMessages(DisconnectSession(true));
        QThread::msleep(500);
        if (res.HasError()) {
            Q_EMIT Log(res.MessagesText(true), ZarLog::CriticalError);
            Q_EMIT Log(QStringLiteral("Failed to connect to %1 (ERROR : 0x%2).").arg(SessionLabel(), CodeText(res)),
                       ZarLog::CriticalError);
            return res;
        }
    }
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to connect to %1 (ERROR : 0x%2).").arg(SessionLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    Q_EMIT Log(QStringLiteral("Successfully connected to %1.").arg(SessionLabel()));
    return res;
}

ZarRes HConnectSessionWorker::DisconnectSession(bool closePendingClient)
{
    ZarRes res;
    if (session->GetState() != HSession::Connected)
        return res;
    const HDrune* unit = Unit();
    const QString label = QStringLiteral("session %1 on Capture Client for '%2' (%3), slot %4, connector %5")
                              .arg(session->GetSessionId())
                              .arg(unit ? unit->Name() : QString(), session->Address().toString())
                              .arg(session->Slot())
                              .arg(session->Connector());
    Q_EMIT Log(QStringLiteral("Disconnecting from %1...").arg(label));
    res.AddMessages(session->DruneIntf()->DisconnectSession(quint32(session->GetSessionId()), closePendingClient));
    if (res.HasError())
        Q_EMIT Log(QStringLiteral("Failed to disconnect from %1 (ERROR : 0x%2).").arg(label, CodeText(res)),
                   ZarLog::CriticalError);
    else
        Q_EMIT Log(QStringLiteral("Successfully disconnected from %1.").arg(label));
    return res;
}

ZarRes HConnectSessionWorker::LoadProjectFile()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Loading %1...").arg(ProjectLabel()));
    res.AddMessages(session->DruneIntf()->OpenProjectFile(session->Ip()->ProjectFile()));
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to load %1 (ERROR : 0x%2).").arg(ProjectLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    Q_EMIT Log(QStringLiteral("Successfully loaded %1.").arg(ProjectLabel()));
    session->SetState(HSession::ConnectingIp);
    EmitRefresh();
    return res;
}

ZarRes HConnectSessionWorker::SendProjectFile()
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Sending %1...").arg(ProjectLabel()));
    QString remoteName;
    res.AddMessages(session->DruneIntf()->SendProjectFile(session->Ip()->ProjectFile(), remoteName));
    session->SetProjectFolder(QFileInfo(remoteName).path());
    if (!res.HasError())
        res.AddMessages(session->DruneIntf()->OpenProjectFile(remoteName));
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to send %1 (ERROR : 0x%2).").arg(ProjectLabel(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    Q_EMIT Log(QStringLiteral("Successfully sent %1.").arg(ProjectLabel()));
    session->SetState(HSession::ConnectingIp);
    EmitRefresh();
    return res;
}

ZarRes HConnectSessionWorker::MarkIpConnected()
{
    if (session->GetState() == HSession::ConnectingIp) {
        Q_EMIT Log(QStringLiteral("Connecting to %1...").arg(IpLabel()));
        session->SetState(HSession::WaitingLinkUp);
    }
    return ZarRes();
}

ZarRes HConnectSessionWorker::ConnectIp()
{
    ZarRes res;
    if (session->GetState() != HSession::ConnectingIp)
        return res;
    Q_EMIT Log(QStringLiteral("Connecting to %1...").arg(IpLabel()));
    res.AddMessages(session->DruneIntf()->ConnectIp());
    if (res.HasError())
        Q_EMIT Log(QStringLiteral("Failed to connect to %1 (ERROR : 0x%2).").arg(IpLabel(), CodeText(res)),
                   ZarLog::CriticalError);
    session->SetState(HSession::WaitingLinkUp);
    return res;
}

ZarRes HConnectSessionWorker::WaitLinkUp()
{
    if (session->GetState() != HSession::WaitingLinkUp)
        return ZarRes();
    Q_EMIT Log(QStringLiteral("Waiting for link up for %1...").arg(SlotConnector()));
    QElapsedTimer timer;
    timer.start();
    bool toldStillTrying = false;
    // The stream tells changes only: a link that came up before the stream
    // opened (the unit reports it when the session connects) is read from
    // the instance, at once and then every second. A failed read counts as
    // not known yet.
    qint64 nextRead = 0;
    while (!linkUp.tryAcquire(1, 100)) {
        if (Stopping())
            return ZarRes();
        if (timer.elapsed() >= nextRead) {
            nextRead = timer.elapsed() + 1000;
            bool up = false;
            if (!session->DruneIntf()->IsIpLinkUp(up).HasError() && up) {
                while (linkUp.tryAcquire())
                    ;
                break;
            }
        }
        if (!toldStillTrying && timer.elapsed() > 3000) {
            Q_EMIT Log(QStringLiteral("The IP link didn't come up yet for %1.\nStill trying...").arg(SlotConnector()));
            toldStillTrying = true;
        }
    }
    Q_EMIT Log(QStringLiteral("Successfully connect to %1.").arg(IpLabel()));
    session->SetState(HSession::LinkUp);
    EmitRefresh();
    return ZarRes();
}

ZarRes HConnectSessionWorker::CheckIpValidity()
{
    ZarRes res;
    if (session->GetState() != HSession::LinkUp)
        return res;
    Q_EMIT Log(QStringLiteral("Checking the IP validity for %1...").arg(SlotConnector()));
    bool valid = false;
    res.AddMessages(session->DruneIntf()->IsIpValid(valid));
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to check the IP validity for %1 (ERROR : 0x%2).")
                       .arg(SlotConnector(), CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    if (valid) {
        Q_EMIT Log(QStringLiteral("The IP validity check succeeded for %1.").arg(SlotConnector()));
        session->SetState(HSession::LinkUpValid);
    } else {
        res.AddEntry(ErrInvalidIpId,
                     QStringLiteral("The detected IP identification number is invalid for IP %1.\nPlease load the "
                                    "valid firmware to the target FPGA and reconnect the Drunes.")
                         .arg(session->Ip()->Name()),
                     ZarRes::SevError);
        session->SetState(HSession::LinkUpInvalidId);
    }
    EmitRefresh();
    return res;
}

ZarRes HConnectSessionWorker::ReadCaptureRange()
{
    ZarRes res;
    if (session->GetState() != HSession::LinkUpValid)
        return res;
    ShowReadingRanges();
    const QString label = QStringLiteral("from IP for %1").arg(SlotConnector());
    Q_EMIT Log(QStringLiteral("Reading capture range information  %1...").arg(label));
    for (HCaptureUnit* unit : session->CaptureUnits())
        res.AddMessages(session->DruneIntf()->ReadCaptureRange(unit->Name(), unit->CaptureRange()));
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to read capture range information %1 (ERROR : 0x%2).")
                       .arg(label, CodeText(res)),
                   ZarLog::CriticalError);
        return res;
    }
    session->SetState(HSession::Ready);
    EmitRefresh();
    Q_EMIT Log(QStringLiteral("Successfully read capture range information %1.").arg(label));
    return res;
}

ZarRes HConnectSessionWorker::MonitorLink()
{
    if (session->GetState() != HSession::Ready)
        return ZarRes();
    while (!linkDown.tryAcquire(1, 100)) {
        if (Stopping()) {
            session->SetState(HSession::WaitingLinkUp);
            return ZarRes();
        }
    }
    Q_EMIT Log(QStringLiteral("The link went down for %1...").arg(SlotConnector()), ZarLog::Warning);
    session->SetState(HSession::WaitingLinkUp);
    return ZarRes();
}

HConnectSession::HConnectSession(HalvernCfg* project, HSession* session, QObject* parent)
    : QObject(parent), project(project), session(session)
{
}

HConnectSession::~HConnectSession()
{
    Close();
}

ZarRes HConnectSession::Start()
{
    if (worker)
        return ZarRes();
    thread = new QThread(this);
    thread->setObjectName(QStringLiteral("HConnectSessionThread"));
    worker = new HConnectSessionWorker(project, session);
    worker->moveToThread(thread);
    connect(this, &HConnectSession::RunThread, worker, &HConnectSessionWorker::Run);
    connect(this, &HConnectSession::CloseDruneClient, worker, &HConnectSessionWorker::CloseDruneClient);
    connect(worker, &HConnectSessionWorker::Action, this, &HConnectSession::Action, Qt::DirectConnection);
    connect(worker, &HConnectSessionWorker::Log, this, &HConnectSession::Log, Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
    worker->MarkRunning();
    Q_EMIT RunThread(&result);
    return ZarRes();
}

ZarRes HConnectSession::Close()
{
    if (!worker)
        return ZarRes();
    worker->Stop();
    QMetaObject::invokeMethod(worker, "CloseDruneClient", Qt::BlockingQueuedConnection);
    ZarEndThread(thread, worker, StopWaitMs);
    worker = nullptr;
    thread = nullptr;
    return ZarRes();
}

void HConnectSession::OnAction(HAction* action)
{
    if (!worker || action->Type() != HActionType::IpLink)
        return;
    worker->LinkEvent(static_cast<HAIpLink*>(action)->linkUp);
    action->SetDone(true);
}
