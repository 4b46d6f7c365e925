// The sessions of a capture: the connector check before connecting, the
// state texts, the log file of a session, the master session and the
// rebuild of a capture's sessions.

#include "HCaptureFixture.h"
#include "ZarTest.h"

#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"

#include <QPointer>

namespace {

// An IP on a slot and connector whose capture units have these roles.
HIp* MakeIp(qint32 slot, qint32 connector, QList<CrossTriggeringTypes> roles = {})
{
    auto* ip = new HIp(true);
    ip->SetSlot(slot);
    ip->SetConnector(connector);
    for (const CrossTriggeringTypes role : roles) {
        auto* unit = new HCaptureUnit(ip, true);
        unit->SetCrossTriggering(role);
        ip->AddCaptureUnit(unit);
    }
    return ip;
}

struct Fixture
{
    HalvernCfg project;
    HIpList ips{true};
    HSessions sessions;

    HSession* Add(const QString& address, HIp* ip)
    {
        ips.Append(ip);
        auto* session = new HSession(&project);
        session->SetAddress(QHostAddress(address));
        session->SetIp(ip);
        sessions.Add(session);
        return session;
    }
};

}  // namespace

class SessionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectorCheck_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("entries");
        // Every session on slot 1, connector 2.
        QTest::newRow("one session") << QStringList{"10.0.0.1"} << 0;
        QTest::newRow("two on one unit give one entry") << QStringList{"10.0.0.1", "10.0.0.1"} << 1;
        QTest::newRow("three on one unit give two") << QStringList{"10.0.0.1", "10.0.0.1", "10.0.0.1"} << 2;
        QTest::newRow("two units give none") << QStringList{"10.0.0.1", "10.0.0.2"} << 0;
    }
    void connectorCheck()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, entries);
        Fixture fixture;
        fixture.project.SetMode(HalvernCfg::Drune);
        for (const QString& address : addresses)
            fixture.Add(address, MakeIp(1, 2));
        const ZarRes res = HSlotConnectorCheck(&fixture.project, &fixture.sessions).Check();
        QCOMPARE(res.Count(), entries);
        for (int i = 0; i < res.Count(); ++i) {
            QCOMPARE(res.Entry(i).code, quint32(0x83001004));
            QCOMPARE(res.Entry(i).severity, 4);
            QVERIFY(res.Entry(i).msgBox);
            QCOMPARE(res.Entry(i).text,
                     QStringLiteral("Connector 2 of slot 1, on Drune with address 10.0.0.1, is already used.\nPlease "
                                    "review the slot and connector numbers for every project file in the 'System "
                                    "Configuration' tab."));
        }
    }

    void otherConnectorsOfOneUnitPass()
    {
        Fixture fixture;
        fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 2));
        fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 3));
        fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(2, 2));
        QVERIFY(HSlotConnectorCheck(&fixture.project, &fixture.sessions).Check().IsEmpty());
    }

    void stateTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("disconnected") << 0 << "Probe Disconnected.";
        QTest::newRow("connecting") << 1 << "Connecting Probe....";
        QTest::newRow("connected") << 2 << "Probe Connected.";
        QTest::newRow("link up and valid") << 6 << "IP LinkUp and Valid.";
        QTest::newRow("invalid id") << 7 << "IP LinkUp but ID is invalid..";
        QTest::newRow("ready reads as valid") << 8 << "IP LinkUp and Valid.";
        QTest::newRow("unknown state") << 9 << "";
    }
    void stateTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        HalvernCfg project;
        project.SetMode(HalvernCfg::Probe);
        HSession session(&project);
        session.SetState(state);
        QCOMPARE(session.StateText(), text);
    }

    void activeSessionsAndDisconnect()
    {
        Fixture fixture;
        HSession* session = fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 1));
        QVERIFY(!fixture.sessions.AnyActive());
        session->SetState(HSession::WaitingLinkUp);
        QVERIFY(fixture.sessions.AnyActive());
        QVERIFY(session->SetDisconnected().IsEmpty());
        QVERIFY(!fixture.sessions.AnyActive());
        QCOMPARE(session->GetSessionId(), -1);
        QCOMPARE(fixture.sessions.SessionOfIp(session->Ip()), session);
    }

    // A rebuild (a unit recheck asks for one whenever a unit's state text
    // changes) replaces closed sessions; open ones stay while the rebuild
    // would give the same sessions, and go when it would not.
    void rebuildKeepsOpenSessionsThatStayAlike()
    {
        HCaptureFixture fx;
        HCapture capture(&fx.project);
        QVERIFY(capture.CreateSessions().IsEmpty());
        QCOMPARE(capture.Sessions()->Count(), 2);
        QPointer<HSession> first = capture.Sessions()->Items().at(0);
        QVERIFY(capture.CreateSessions().IsEmpty());
        QVERIFY(first.isNull());

        first = capture.Sessions()->Items().at(0);
        first->SetState(HSession::WaitingLinkUp);
        QVERIFY(capture.AnyOpen());
        QVERIFY(capture.CreateSessions().IsEmpty());
        QCOMPARE(capture.Sessions()->Items().at(0), first.data());
        QCOMPARE(first->GetState(), qint32(HSession::WaitingLinkUp));

        // The unit of the second IP moved: its session is built anew, and so
        // are the others.
        fx.project.FindUnitOfIp(fx.ip2)->SetAddress(QHostAddress(QStringLiteral("192.0.2.7")));
        QVERIFY(capture.CreateSessions().IsEmpty());
        QVERIFY(first.isNull());
        QCOMPARE(capture.Sessions()->Items().at(1)->Address(), QHostAddress(QStringLiteral("192.0.2.7")));
        QVERIFY(!capture.AnyOpen());
    }

    void logFileName_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("projectFolder");
        QTest::addColumn<QString>("logFile");
        QTest::newRow("Drune without project folder") << 1 << "" << "";
        QTest::newRow("Drune in the project folder") << 1 << "HOME/runs/core" << "HOME/runs/core/core_CC.dpf.html";
        QTest::newRow("Probe beside the design project") << 2 << "" << "/d/x/core_CC.dpf.html";
        QTest::newRow("undefined mode") << 0 << "HOME/runs" << "";
    }
    void logFileName()
    {
        QFETCH(int, mode);
        QFETCH(QString, projectFolder);
        QFETCH(QString, logFile);
        Fixture fixture;
        fixture.project.SetMode(mode);
        HIp* ip = MakeIp(0, 0);
        ip->SetProjectFile(QStringLiteral("/d/x/core.dpf"));
        HSession* session = fixture.Add(QStringLiteral("10.0.0.1"), ip);
        session->SetProjectFolder(projectFolder);
        QCOMPARE(session->LogFileName(), logFile);
    }

    void masterSession()
    {
        Fixture fixture;
        QVERIFY(!fixture.sessions.MasterSession());
        fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 1, {Slave, Slave}));
        HSession* b = fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 2, {Slave, Master}));
        HSession* c = fixture.Add(QStringLiteral("10.0.0.1"), MakeIp(1, 3, {}));
        QCOMPARE(fixture.sessions.MasterSession(), b);
        QCOMPARE(b->MasterCaptureUnit(), b->CaptureUnits().at(1));
        QCOMPARE(b->CaptureUnitIndex(b->CaptureUnits().at(1)), 1);
        b->CaptureUnits().at(1)->SetCrossTriggering(Slave);
        QCOMPARE(fixture.sessions.MasterSession(), c);
    }
};

ZAR_TEST(SessionsTest)
#include "tst_sessions.moc"
