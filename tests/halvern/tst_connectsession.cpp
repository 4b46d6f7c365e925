// Connecting capture sessions: the controller's checks and status actions,
// and the connection of one session through a local unit-client start (a
// helper program that only does the handshake) to a stand-in unit client
// on loopback, its link watched until the session is closed.

#include "HCaptureFixture.h"
#include "SilentPeer.h"
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "halvern/HConnectSession.h"
#include "halvern/HSession.h"
#include "halvern/HalvernSettings.h"
#include "standins/mediator/MediatorStandin.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUuid>

class ConnectSessionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HCaptureFixture> fx;
    std::unique_ptr<UnitClientStandin> client;
    std::unique_ptr<HCapture> capture;
    ActionRecorder actions;
    QStringList logs;
    // Stream requests kept unserved, as in a queue that is busy elsewhere.
    bool holdStreamRequests = false;
    QList<HCaptureAction*> heldStreamRequests;

    HSession* Session() const { return capture->Sessions()->Items().value(0); }
    bool Logged(const QString& line) const { return logs.contains(line); }

    static QString SeenFile() { return ZarTest::ScratchDir() + QStringLiteral("/handshake-seen.txt"); }
    // The handshake client's arguments and the caller uuid it was handed.
    static QList<QByteArray> ReadSeen()
    {
        QFile file(SeenFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Serves the actions as the window's handler would: the session-opened
    // request turns on the session's message stream.
    void Serve(HAction* action)
    {
        if (action->Type() == HActionType::Capture) {
            auto* request = static_cast<HCaptureAction*>(action);
            if (request->startMsgStream && holdStreamRequests) {
                heldStreamRequests << request;
                return;
            }
            if (request->startMsgStream)
                request->SwitchMessages(true);
            if (request->sessionReady)
                actions.lines << QStringLiteral("ready ok=%1").arg(request->sessionOk);
            if (request->sessionLinkDown)
                actions.lines << QStringLiteral("link lost");
        }
        actions.Take(action);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(HAccountStore::WritePassword(HalvernCfg::Probe, QStringLiteral("secret"))); }

    void init()
    {
        fx.reset(new HCaptureFixture);
        fx->project.SetMode(HalvernCfg::Probe);
        // One session: IP 1 of unit Alpha.
        fx->project.Drunes().Selected().removeLast();
        client.reset(new UnitClientStandin);
        QVERIFY(client->Start());
        qputenv("ZAR_TEST_CLIENT_PROGRAM",
                (ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client")).toLocal8Bit());
        qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(client->Port()));
        QFile::remove(SeenFile());
        qputenv("ZAR_TEST_HANDSHAKE_SEEN_FILE", SeenFile().toLocal8Bit());
        capture.reset(new HCapture(&fx->project));
        actions.lines.clear();
        logs.clear();
        connect(capture.get(), &HCapture::Action, this, [this](HAction* action) { Serve(action); });
        connect(capture.get(), &HCapture::Log, this, [this](const QString& text, ZarLog::MessageType type, bool) {
            logs << QStringLiteral("%1 %2").arg(type).arg(text);
        });
    }
    void cleanup()
    {
        holdStreamRequests = false;
        for (HCaptureAction* request : qAsConst(heldStreamRequests))
            actions.Take(request);
        heldStreamRequests.clear();
        capture.reset();
        client.reset();
        fx.reset();
        qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
        qunsetenv("ZAR_TEST_HANDSHAKE_SEEN_FILE");
    }

    void handshakePort_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("port");
        QTest::newRow("7005 is port 7005") << QByteArray("7005") << quint32(7005);
        QTest::newRow("no number gives 0") << QByteArray("port") << quint32(0);
        QTest::newRow("empty gives 0") << QByteArray() << quint32(0);
    }
    void handshakePort()
    {
        QFETCH(QByteArray, text);
        QFETCH(quint32, port);
        QCOMPARE(HConnectSessionWorker::HandshakePort(text), port);
    }

    void clientArguments()
    {
        QCOMPARE(HConnectSessionWorker::ClientArguments("u", false),
                 QStringList({"-python_api", "-ui_mode", "headless", "-python_uuid:u"}));
        // Shown: the client opens its window.
        QCOMPARE(HConnectSessionWorker::ClientArguments("u", true), QStringList({"-python_api", "-python_uuid:u"}));
    }

    void emptyProjectStartsNothing()
    {
        fx->project.Drunes().Selected().clear();
        QVERIFY(capture->CreateSessions().IsEmpty());
        QCOMPARE(capture->Sessions()->Count(), 0);
        actions.lines.clear();
        QVERIFY(!capture->ConnectSessions().HasError());
        QCOMPARE(actions.lines, QStringList({"status 'Connecting sessions...' start=1 stop=0"}));
        QVERIFY(capture->AllLinksUpAndValid());
        QVERIFY(capture->AllSessionsConnected());
    }

    void oneConnectorTwiceStartsNothing()
    {
        fx->project.Drunes().Selected().append(fx->project.Drunes().All().last());
        fx->ip2->SetSlot(1);
        QVERIFY(capture->CreateSessions().IsEmpty());
        actions.lines.clear();
        QSignalSpy failed(capture.get(), &HCapture::ConnectSessionsFailed);
        ZarRes res = capture->ConnectSessions();
        QCOMPARE(res.Codes(), QList<quint32>({0x83001004u}));
        QCOMPARE(failed.count(), 1);
        for (HSession* session : capture->Sessions()->Items())
            QCOMPARE(session->GetState(), qint32(HSession::Disconnected));
        QVERIFY(actions.lines.isEmpty());
    }

    void localClientConnectsAndFollowsTheLink()
    {
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        // A second connect finds the session active and does nothing.
        const int logsBefore = logs.size();
        QVERIFY(capture->ConnectSessions().IsEmpty());
        QVERIFY(logs.size() >= logsBefore);

        QVERIFY(ZarTest::WaitFor([this] { return client->Streaming(); }));
        QVERIFY(ZarTest::WaitFor([this] { return Logged("0 Waiting for link up for slot 1, connector 1..."); }));
        QCOMPARE(Session()->GetState(), qint32(HSession::WaitingLinkUp));
        QVERIFY(!capture->AllLinksUpAndValid());
        client->PushLinkStates({{1, 1, true}});
        QVERIFY(ZarTest::WaitFor([this] { return Session()->GetState() == HSession::Ready; }));
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=1"); }));
        QVERIFY(capture->AllLinksUpAndValid());
        QVERIFY(Session()->IsReady());

        const QString clientLabel = QStringLiteral("Capture Client for 'Alpha' (127.0.0.1), slot 1, connector 1");
        QVERIFY(Logged("0 Starting " + clientLabel + "..."));
        QVERIFY(Logged("0 Successfully started " + clientLabel + "."));
        QVERIFY(Logged("0 Successfully loaded project file '/projects/ip1.dpf' for slot 1, connector 1."));
        QVERIFY(Logged("0 Successfully connect to the IP for slot 1, connector 1."));
        QVERIFY(Logged("0 Successfully read capture range information from IP for slot 1, connector 1."));
        const QStringList calls = client->Calls();
        QVERIFY2(calls.first().startsWith("DruneConnection connect=1"), qPrintable(calls.join('|')));
        for (const char* call : {"ProjectFile open=1 /projects/ip1.dpf", "IpValid", "GetCaptureRange A",
                                 "GetCaptureRange B", "GetCaptureRange D"})
            QVERIFY2(calls.contains(call), call);
        // Every call, the link-state stream's too, names the uuid the
        // instance was handed in its environment: it serves nobody else.
        // That uuid is not on the instance's command line, which every
        // account of the machine reads.
        const QStringList named = client->CallerUuids();
        QVERIFY(named.size() >= calls.size());
        QVERIFY2(!QUuid(named.first()).isNull(), qPrintable(named.first()));
        QCOMPARE(named.count(named.first()), named.size());
        const QList<QByteArray> seen = ReadSeen();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(QString::fromUtf8(seen.at(1)), named.first());
        QVERIFY2(!seen.at(0).contains(named.first().toUtf8()), seen.at(0).constData());
        QVERIFY2(seen.at(0).contains("-python_uuid:"), seen.at(0).constData());

        // A lost link is waited for again.
        client->PushLinkStates({{1, 1, false}});
        QVERIFY(ZarTest::WaitFor([this] { return Logged("1 The link went down for slot 1, connector 1..."); }));
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("link lost"); }));
        client->PushLinkStates({{1, 1, true}});
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.count("ready ok=1") == 2; }));
        QCOMPARE(Session()->GetState(), qint32(HSession::Ready));

        QVERIFY(capture->CloseClients().IsEmpty());
        QCOMPARE(Session()->GetState(), qint32(HSession::Disconnected));
        QVERIFY(Logged("0 Closing Client for slot 1, connector 1 on Probe 'Alpha' (127.0.0.1)..."));
        QVERIFY(Logged("0 Successfully closed Client for slot 1, connector 1 on Probe 'Alpha' (127.0.0.1)."));
        QVERIFY(client->Calls().contains("Close"));
    }

    // The link came up before the session's stream opened, so the stream
    // never tells it: the state read from the instance lets the session go
    // on.
    void linkUpBeforeTheStreamOpened()
    {
        client->SetIpLinkUp(true);
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return Session()->GetState() == HSession::Ready; }));
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=1"); }));
        QVERIFY(Logged("0 Successfully connect to the IP for slot 1, connector 1."));
        QVERIFY(logs.filter("didn't come up yet").isEmpty());
        QVERIFY(capture->CloseClients().IsEmpty());
    }

    void closingWhileWaitingForTheLink()
    {
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return Logged("0 Waiting for link up for slot 1, connector 1..."); }));
        QElapsedTimer timer;
        timer.start();
        capture->CloseClients();
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(logs.filter("Successfully connect to").isEmpty());
        QCOMPARE(Session()->GetState(), qint32(HSession::Disconnected));
    }

    // The sessions close while the request to open a session's stream still
    // waits in the queue: once served, it no longer reaches the session that
    // went, and no stream opens.
    void streamRequestServedAfterTheSessionWent()
    {
        holdStreamRequests = true;
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return heldStreamRequests.size() == 1; }));
        capture->CloseAll();
        QCOMPARE(capture->Sessions()->Count(), 0);
        QVERIFY(!heldStreamRequests.first()->SwitchMessages(true));
        QVERIFY(!client->Streaming());
    }

    // Without a stored password no unit client is started, and the user
    // reads where to enter one; a login the unit refuses says what is
    // wrong and turns the Connect switch off.
    void noPasswordAndRefusedLogin()
    {
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Probe, QString()));
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=0"); }, 20000));
        // The failure is logged after the session was reported.
        QVERIFY2(ZarTest::WaitFor([this] {
                     return !logs.filter("2 No password is set for the Probe account 'user': enter it with Tools > Select User.")
                                 .isEmpty();
                 }),
                 qPrintable(logs.join('\n')));
        QVERIFY(client->Calls().isEmpty());
        QVERIFY(capture->CloseClients().IsEmpty());

        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Probe, QStringLiteral("secret")));
        client->Refuse("DruneConnection", qint32(0x80010010), "Invalid user name or password.");
        QSignalSpy switchedOff(capture.get(), &HCapture::ConnectSessionsFailed);
        actions.lines.clear();
        logs.clear();
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=0"); }, 20000));
        QVERIFY2(ZarTest::WaitFor([this] { return !logs.filter("2 Login refused by Alpha: wrong user name or password").isEmpty(); }),
                 qPrintable(logs.join('\n')));
        QVERIFY(Session()->LoginRefused());
        // The window's handler reports the session; the switch goes off.
        capture->OnSessionReady(Session(), false);
        QCOMPARE(switchedOff.count(), 1);
        // No session number is shown where there is none.
        QVERIFY(logs.filter("4294967295").isEmpty());
        QVERIFY(capture->CloseClients().IsEmpty());
    }

    // Drune mode: the unit client starts through the unit host's mediator,
    // but the unit named no session for the IP's slot and connector: the
    // connection says so, sends no session request, and shows no number.
    void driveModeIpWithoutSession()
    {
        fx->project.SetMode(HalvernCfg::Drune);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));
        MediatorStandin mediator;
        mediator.SetClientProgram(ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client"));
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        capture->SetMediatorPort(mediator.HostPort());
        QVERIFY(capture->CreateSessions().IsEmpty());
        QCOMPARE(Session()->GetSessionId(), -1);
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=0"); }, 20000));
        QVERIFY2(Logged("3 Failed to connect to session on 'Alpha' (127.0.0.1), slot 1, connector 1 (ERROR : 0x83003027)."),
                 qPrintable(logs.join('\n')));
        QVERIFY(ZarTest::WaitFor([this] {
            return Logged("2 Drune 'Alpha' has no session for slot 1, connector 1: check the unit's sessions, or recheck the unit.");
        }));
        QVERIFY(logs.filter("4294967295").isEmpty());
        QVERIFY(client->Calls().filter("SessionConnection").isEmpty());
        QVERIFY(capture->CloseClients().IsEmpty());
    }

    // The unit host's mediator takes the start but its unit client never
    // reports: closing the session (the Connect switch off, the window
    // closing) ends the waiting start at once instead of waiting for the
    // mediator, and the session is offline.
    void closingWhileTheMediatorStartsTheClient()
    {
        fx->project.SetMode(HalvernCfg::Drune);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));
        qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
        MediatorStandin mediator;
        mediator.SetClientProgram(ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client"));
        mediator.SetStartTimeoutMs(30000);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        capture->SetMediatorPort(mediator.HostPort());
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([&] { return !mediator.RunningProcesses().isEmpty(); }, 20000));

        QElapsedTimer timer;
        timer.start();
        capture->CloseClients();
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(Session()->GetState(), qint32(HSession::Disconnected));
        QVERIFY(logs.filter("Successfully started").isEmpty());
    }

    // The unit client stops answering while the session connects: closing
    // the session cancels the call in flight, and waits for the client's
    // close no longer than that call's deadline.
    void closingASessionWhoseClientStoppedAnswering()
    {
        SilentPeer silent;
        QVERIFY(silent.Start());
        qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(silent.Port()));
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        QVERIFY(ZarTest::WaitFor([&] { return silent.Waiting() == 1; }));
        QElapsedTimer timer;
        timer.start();
        capture->CloseClients();
        // Bounded by the close's own limit (and the stream's grace), not held.
        QVERIFY2(timer.elapsed() < 3 * HDruneIntf::CloseLimitMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(Session()->GetState(), qint32(HSession::Disconnected));
        // The call in flight was given up, then the close was.
        QVERIFY(ZarTest::WaitFor([&] { return silent.GivenUp() == 2; }));
        QCOMPARE(silent.Calls().size(), 2);
        QCOMPARE(silent.Calls().last(), QStringLiteral("/pythonGrpc.PythonGrpc/Close"));
    }

    // Closing a connection goes on also when its thread is slow to end once
    // its run has stopped: the thread is left to end by itself, never ended
    // by force, and goes with its worker afterwards.
    void closeWhileTheConnectionThreadIsSlowToEnd()
    {
        QVERIFY(capture->CreateSessions().IsEmpty());
        auto* connection = new HConnectSession(&fx->project, Session());
        connect(connection, &HConnectSession::Action, this, [this](HAction* action) { Serve(action); });
        connect(connection, &HConnectSession::Log, this, [this](const QString& text, ZarLog::MessageType type, bool) {
            logs << QStringLiteral("%1 %2").arg(type).arg(text);
        });
        QVERIFY(connection->Start().IsEmpty());
        ZarTest::SlowThreadEnd slow(connection->findChild<QThread*>());
        QVERIFY(slow.Exists());
        QVERIFY(ZarTest::WaitFor([this] { return Logged("0 Waiting for link up for slot 1, connector 1..."); }));
        QVERIFY(connection->Close().IsEmpty());
        delete connection;
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    void clientWithoutHandshakeFailsAfterTenSeconds()
    {
        qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
        QVERIFY(capture->CreateSessions().IsEmpty());
        QVERIFY(!capture->ConnectSessions().HasError());
        const QString failure = QStringLiteral("3 Failed to start Capture Client for 'Alpha' (127.0.0.1), slot 1, "
                                               "connector 1 (ERROR : 0x83001008).");
        QElapsedTimer timer;
        timer.start();
        QVERIFY(ZarTest::WaitFor([&] { return Logged(failure); }, 20000));
        QVERIFY(timer.elapsed() >= 9000);
        // The step's result is reported once, as an error with a box.
        QVERIFY(ZarTest::WaitFor([this] { return !logs.filter("2 Failed to start local Probe Client.").isEmpty(); }));
        QVERIFY(ZarTest::WaitFor([this] { return actions.lines.contains("ready ok=0"); }));
        QCOMPARE(Session()->GetState(), qint32(HSession::Connecting));
        QVERIFY(client->Calls().isEmpty());
    }
};

ZAR_TEST(ConnectSessionTest)
#include "tst_connectsession.moc"
