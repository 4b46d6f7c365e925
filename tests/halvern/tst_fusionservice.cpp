// The fusion run against the real fusion tool on loopback: Probe mode
// starts it locally (the port comes back over the handshake socket), the
// run streams it the configuration naming the raw captures of two IPs,
// runs it with the caller's uuid on every call, follows its progress and
// closes it; the merged signal database file is left where the
// configuration names it.

#include "HCaptureFixture.h"
#include "RawCaptureWriter.h"
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "halvern/HMergent.h"
#include "halvern/HSession.h"
#include "standins/mediator/MediatorStandin.h"

#include <QSignalSpy>


class FusionServiceTest : public QObject
{
    Q_OBJECT

    MediatorStandin mediator;

private Q_SLOTS:
    void initTestCase()
    {
        // The fusion tool announces itself to this mediator and serves on
        // loopback only.
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        mediator.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"));
        qputenv("ZAR_TEST_LISTEN_HOST", "127.0.0.1");
        qputenv("ZAR_TEST_MEDIATOR_PORT", QByteArray::number(mediator.Port()));
        qputenv("ZAR_TEST_MERGENT_PROGRAM", (ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent")).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void localFusionOfTwoUnits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("mediatorsUuid");
        QTest::newRow("Probe: the tool runs on this PC") << int(HalvernCfg::Probe) << false;
        QTest::newRow("Drune: the unit's host mediator starts it") << int(HalvernCfg::Drune) << false;
        QTest::newRow("Drune: the mediator starts it with a uuid of its own") << int(HalvernCfg::Drune) << true;
    }
    void localFusionOfTwoUnits()
    {
        QFETCH(int, mode);
        QFETCH(bool, mediatorsUuid);
        mediator.SetOwnMergentUuid(mediatorsUuid);
        const int announcedBefore = mediator.Announcements().size();
        HCaptureFixture fx;
        fx.project.SetMode(mode);
        fx.a->SetCrossTriggering(Master);
        fx.b->SetCrossTriggering(Slave);
        fx.d->SetCrossTriggering(Bypass);
        fx.c->SetCrossTriggering(Slave);
        for (HSignal* signal : {fx.sA, fx.sB, fx.sC})
            signal->SetWidth(8);
        HCapture capture(&fx.project);
        capture.SetMediatorPort(mediator.HostPort());
        QVERIFY(capture.CreateSessions().IsEmpty());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/fusion%1-%2").arg(mode).arg(mediatorsUuid);
        for (HSession* session : capture.Sessions()->Items())
            session->SetProjectFolder(folder + QLatin1Char('/') + session->Ip()->Name());
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/ip1/ip1/cu0_dg0"), QStringLiteral("sA"), 1000, 0, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/ip1/ip1/cu1_dg0"), QStringLiteral("sB"), 1000, 50, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/ip2/ip2/cu0_dg0"), QStringLiteral("sC"), 1000, 100, 1000));

        HMergent fusion;
        QSignalSpy done(&fusion, &HMergent::Done);
        QList<int> percents;
        QStringList logs;
        connect(&fusion, &HMergent::Progress, this, [&](int percent, const QString&) { percents << percent; });
        connect(&fusion, &HMergent::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        HSession* master = capture.Sessions()->Items().first();
        fusion.Start(&fx.project, &capture, master);
        // A second start while the run goes on changes nothing.
        fusion.Start(&fx.project, &capture, master);
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }, 60000));
        ZarRes res = fusion.Result();
        QVERIFY2(!res.HasError(), qPrintable(res.MessagesText(false) + " | " + logs.join(" | ")));
        const QString merged = folder + QStringLiteral("/ip1/ip1/merged.sdf");
        QCOMPARE(fusion.OutputFileName(), merged);
        QVERIFY(QFileInfo(merged).size() > 0);
        QVERIFY(!percents.isEmpty());
        // The tool was closed: its client is gone from the session.
        QVERIFY(master->DruneIntf()->Mergent() == nullptr);
        if (mode == HalvernCfg::Drune)
            QVERIFY(!mediator.Calls().isEmpty() && mediator.Calls().last().rpc == QLatin1String("ClientDisconnect"));
        if (mediatorsUuid) {
            // The tool announced the mediator's uuid, not the caller's, and
            // the run still reached it with every call.
            QCOMPARE(mediator.Announcements().size(), announcedBefore + 1);
            QVERIFY(mediator.Announcements().last().uuid != mediator.Calls().last().clientUuid);
        }
        mediator.SetOwnMergentUuid(false);
    }

    // A fusion run going when its owner goes (here still waiting for a tool
    // that never reports its port): the run is told to stop, and the owner
    // goes also when the run's thread is slow to end; the thread is never
    // ended by force, and goes with its worker afterwards.
    void ownerGoesWhileTheRunIsBusy()
    {
        HCaptureFixture fx;
        fx.project.SetMode(HalvernCfg::Probe);
        HCapture capture(&fx.project);
        QVERIFY(capture.CreateSessions().IsEmpty());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/fusion-going");
        for (HSession* session : capture.Sessions()->Items())
            session->SetProjectFolder(folder + QLatin1Char('/') + session->Ip()->Name());
        // The run gets as far as starting the tool.
        const QList<QPair<const char*, int>> captures{{"/ip1/ip1/cu0_dg0", 0}, {"/ip1/ip1/cu1_dg0", 50},
                                                      {"/ip2/ip2/cu0_dg0", 100}};
        const QStringList names{"sA", "sB", "sC"};
        for (int i = 0; i < captures.size(); ++i)
            QVERIFY(RawCaptureWriter::Write(folder + QLatin1String(captures[i].first), names[i], 1000,
                                            captures[i].second, 1000));
        const QByteArray program = qgetenv("ZAR_TEST_MERGENT_PROGRAM");
        qputenv("ZAR_TEST_MERGENT_PROGRAM", (folder + QStringLiteral("/no-such-fusion-tool")).toLocal8Bit());

        auto* fusion = new HMergent;
        fusion->Start(&fx.project, &capture, capture.Sessions()->Items().first());
        ZarTest::SlowThreadEnd slow(fusion->findChild<QThread*>());
        QVERIFY(slow.Exists());
        QVERIFY(fusion->IsRunning());
        delete fusion;
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        qputenv("ZAR_TEST_MERGENT_PROGRAM", program);
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }
};

ZAR_TEST(FusionServiceTest)
#include "tst_fusionservice.moc"
