// The capture state polling against two stand-in unit clients on loopback:
// units followed one after another, master first, progress from the state
// texts, overflow reported at the end.

#include "QtWarnings.h"
#include "SilentPeer.h"
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "halvern/HCaptureStateCheck.h"
#include "halvern/HDruneIntf.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"
#include "standins/unitclient/UnitClientStandin.h"

#include <QSignalSpy>

#include <thread>

namespace {

// Two units, each with one IP on a stand-in unit client of its own: unit
// Alpha's capture unit A (the master) is polled first, then unit Beta's B.
struct TwoClients
{
    UnitClientStandin clientA;
    UnitClientStandin clientB;
    HalvernCfg project;
    HSessions sessions;
    CaptureMetricsMap metrics;
    RunningHCaptureUnits units;
    HCaptureStateCheck check;
    QSignalSpy done{&check, &HCaptureStateCheck::Done};
    QStringList logs;
    bool started = false;

    TwoClients()
    {
        started = clientA.Start() && clientB.Start();
        project.SetMode(HalvernCfg::Drune);
        for (const char* name : {"Alpha", "Beta"}) {
            auto* unit = new HDrune(true);
            unit->SetName(QString::fromLatin1(name));
            auto* ip = new HIp(true);
            ip->SetSlot(project.Drunes().All().size() + 1);
            ip->SetConnector(1);
            unit->Ips().Append(ip);
            auto* captureUnit = new HCaptureUnit(ip, true);
            captureUnit->SetName(QString::fromLatin1(name).left(1));
            ip->AddCaptureUnit(captureUnit);
            project.Drunes().All().append(unit);
            project.Drunes().Selected().append(unit);
            units.append(captureUnit);
        }
        QObject::connect(&check, &HCaptureStateCheck::Log, [this](const QString& text, ZarLog::MessageType type, bool) {
            logs << QStringLiteral("%1 %2").arg(type).arg(text);
        });
    }
    bool Connect(quint16 portA, quint16 portB)
    {
        if (!started)
            return false;
        int n = 0;
        for (quint16 port : {portA, portB}) {
            auto* session = new HSession(&project);
            session->SetIp(units.at(n++)->Ip());
            if (!session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, port).IsEmpty())
                return false;
            sessions.Add(session);
        }
        return true;
    }
    QStringList Logged(const QString& start) const
    {
        QStringList found;
        for (const QString& line : logs)
            if (line.startsWith(start))
                found << line;
        return found;
    }
};

}  // namespace

class CaptureStateCheckTest : public QObject
{
    Q_OBJECT

    struct Progress
    {
        unsigned percent;
        QString text;
        bool operator==(const Progress& o) const { return percent == o.percent && text == o.text; }
    };

private Q_SLOTS:
    void emptyListEndsAtOnce()
    {
        HSessions sessions;
        CaptureMetricsMap metrics;
        RunningHCaptureUnits units;
        HCaptureStateCheck check;
        QSignalSpy progress(&check, &HCaptureStateCheck::Progress);
        QSignalSpy done(&check, &HCaptureStateCheck::Done);
        check.Start(&metrics, &sessions, &units);
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(progress.count(), 0);
        QVERIFY(!check.IsRunning());
    }

    // The run's end is reported also when the polling thread is slow to
    // end: the thread is left to end by itself, never ended by force, and
    // goes with its worker afterwards; so does one left running by a check
    // that goes.
    void endWhileThePollingThreadIsSlowToEnd()
    {
        HSessions sessions;
        CaptureMetricsMap metrics;
        RunningHCaptureUnits units;
        HCaptureStateCheck check;
        QSignalSpy done(&check, &HCaptureStateCheck::Done);
        check.Start(&metrics, &sessions, &units);
        ZarTest::SlowThreadEnd slow(check.findChild<QThread*>());
        QVERIFY(slow.Exists());
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }));
        QVERIFY(!check.IsRunning());
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));

        auto* going = new HCaptureStateCheck;
        going->Start(&metrics, &sessions, &units);
        ZarTest::SlowThreadEnd slowToo(going->findChild<QThread*>());
        delete going;
        QVERIFY(ZarTest::WaitFor([&] { return slowToo.Held(); }));
        QVERIFY(slowToo.Exists());
        slowToo.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slowToo.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    // The check goes while a read waits for a unit client that no longer
    // answers (unit A's): the read is cancelled and the polling, which works
    // on the sessions, is over before they go; the thread, held in its end,
    // goes once let go. The sessions answer again afterwards.
    void endWhileAReadWaitsForASilentClient()
    {
        SilentPeer silent;
        QVERIFY(silent.Start());
        TwoClients f;
        QVERIFY(f.Connect(quint16(silent.Port()), f.clientB.Port()));
        auto* going = new HCaptureStateCheck;
        going->Start(&f.metrics, &f.sessions, &f.units);
        QVERIFY(ZarTest::WaitFor([&] { return silent.Waiting() == 1; }));
        ZarTest::SlowThreadEnd slow(going->findChild<QThread*>());
        QVERIFY(slow.Exists());
        delete going;
        QVERIFY(ZarTest::WaitFor([&] { return silent.GivenUp() == 1; }));
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
        QString state;
        QVERIFY(f.sessions.Items().at(1)->DruneIntf()->GetCaptureState(state).IsEmpty());
    }

    // The capture's start task runs on the thread pool: a run started from
    // another thread counts as running at once and is set up on the check's
    // own thread once its event loop comes round (the polling thread a child
    // of the check, no warning from Qt); a stop by the user before that
    // reaches the run, so that units ending aborted do not fail it.
    void startFromAnotherThread()
    {
        const ZarTest::QtWarnings warnings;
        TwoClients f;
        f.clientA.SetStateSequence({"Capturing", "Done (capture aborted)"});
        f.clientB.SetStateSequence({"Done"});
        QVERIFY(f.Connect(f.clientA.Port(), f.clientB.Port()));
        std::thread([&f] { f.check.Start(&f.metrics, &f.sessions, &f.units); }).join();
        QVERIFY(f.check.IsRunning());
        QVERIFY(!f.check.findChild<QThread*>());
        f.check.SetUserStop();
        QCoreApplication::processEvents();
        QVERIFY(f.check.findChild<QThread*>());
        QVERIFY(ZarTest::WaitFor([&] { return f.done.count() == 1; }, 20000));
        QVERIFY(!f.check.IsRunning());
        QVERIFY2(!f.check.Failed(), qPrintable(f.logs.join('\n')));
        QCOMPARE(f.clientB.Calls(), QStringList({"SelectCaptureUnit B", "GetCaptureState"}));
        QVERIFY2(ZarTest::QtWarnings::Taken().filter(QStringLiteral("Cannot create children")).isEmpty(),
                 qPrintable(ZarTest::QtWarnings::Taken().join('\n')));
    }

    // Stop ends the run at once and reports nothing of it: a start from
    // another thread not yet taken up is dropped, and of a run that polls,
    // what its worker sent before the stop goes unreported. A new run
    // starts afresh afterwards.
    void stopReportsNothing()
    {
        TwoClients f;
        f.clientA.SetPollsUntilDone(1000000);
        f.clientB.SetStateSequence({"Done"});
        QVERIFY(f.Connect(f.clientA.Port(), f.clientB.Port()));
        QVERIFY(f.sessions.Items().at(0)->DruneIntf()->StartCapture(QStringLiteral("A"), false).IsEmpty());
        QSignalSpy progress(&f.check, &HCaptureStateCheck::Progress);
        std::thread([&f] { f.check.Start(&f.metrics, &f.sessions, &f.units); }).join();
        f.check.Stop();
        QVERIFY(!f.check.IsRunning());
        QCoreApplication::processEvents();
        QVERIFY(!f.check.findChild<QThread*>());
        QVERIFY(!f.check.IsRunning());
        QCOMPARE(f.clientA.Calls().filter(QStringLiteral("GetCaptureState")).size(), 0);

        f.check.Start(&f.metrics, &f.sessions, &f.units);
        QVERIFY(ZarTest::WaitFor([&] { return f.clientA.Calls().filter(QStringLiteral("GetCaptureState")).size() >= 3; }));
        f.check.Stop();
        QVERIFY(!f.check.IsRunning());
        const int reads = f.clientA.Calls().filter(QStringLiteral("GetCaptureState")).size();
        const int seen = progress.count();
        QCoreApplication::processEvents();
        QCOMPARE(progress.count(), seen);
        QCOMPARE(f.done.count(), 0);
        // The run was over when Stop returned.
        QCOMPARE(f.clientA.Calls().filter(QStringLiteral("GetCaptureState")).size(), reads);

        f.clientA.SetStateSequence({"Done"});
        f.check.Start(&f.metrics, &f.sessions, &f.units);
        QVERIFY(ZarTest::WaitFor([&] { return f.done.count() == 1; }, 20000));
        QVERIFY(!f.check.Failed());
    }

    // Unit A: IP 1 with the master; unit B: IP 2 (slot 2, connector 1) with
    // two slaves on one client.
    void unitsOneAfterAnotherMasterFirst()
    {
        UnitClientStandin clientA;
        UnitClientStandin clientB;
        QVERIFY(clientA.Start());
        QVERIFY(clientB.Start());
        clientA.SetStateSequence({"Capturing", "Done"});
        clientA.SetStored(1, 500);
        clientB.SetStateSequence({"Waiting for trigger", "Done with overflow", "Capture aborted", "Done"});

        HalvernCfg project;
        HIp ipA(true);
        HIp ipB(true);
        ipB.SetSlot(2);
        ipB.SetConnector(1);
        auto* master = new HCaptureUnit(&ipA, true);
        master->SetName(QStringLiteral("A"));
        ipA.AddCaptureUnit(master);
        auto* slaveB = new HCaptureUnit(&ipB, true);
        slaveB->SetName(QStringLiteral("B"));
        auto* slaveC = new HCaptureUnit(&ipB, true);
        slaveC->SetName(QStringLiteral("C"));
        ipB.AddCaptureUnit(slaveB);
        ipB.AddCaptureUnit(slaveC);

        HSessions sessions;
        for (auto pair : {qMakePair(&ipA, &clientA), qMakePair(&ipB, &clientB)}) {
            auto* session = new HSession(&project);
            session->SetIp(pair.first);
            QVERIFY(session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, pair.second->Port()).IsEmpty());
            sessions.Add(session);
        }
        CaptureMetricsMap metrics;
        metrics.insert(master, {2, 1000});
        RunningHCaptureUnits units{master, slaveB, slaveC};

        HCaptureStateCheck check;
        QList<Progress> seen;
        QStringList logs;
        connect(&check, &HCaptureStateCheck::Progress, this,
                [&](unsigned percent, const QString& text) { seen << Progress{percent, text}; });
        connect(&check, &HCaptureStateCheck::Log, this,
                [&](const QString& text, ZarLog::MessageType type, bool) { logs << QStringLiteral("%1 %2").arg(type).arg(text); });
        QSignalSpy done(&check, &HCaptureStateCheck::Done);
        check.Start(&metrics, &sessions, &units);
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }));
        QCOMPARE(done.at(0).at(0).toBool(), true);

        const unsigned none = HCaptureStateCheckWorker::NoPercent;
        // 1 capture of 1000 samples and 500 more of 2 x 1000: 75 %.
        const QList<Progress> expected{{75, "Capturing"},        {none, "Done"},
                                       {none, "Waiting for trigger"}, {none, "Done with overflow"},
                                       {0, "Capture aborted"},    {none, "Done"},
                                       {0, "Done with overflow"}};
        QCOMPARE(seen.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(seen[i] == expected[i], qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(seen[i].percent).arg(seen[i].text)));
        QCOMPARE(clientA.Calls(), QStringList({"SelectCaptureUnit A", "GetCaptureState", "GetStoredCaptures",
                                               "GetStoredSamples", "GetCaptureState"}));
        // Each unit is selected once when the polling reaches it.
        QCOMPARE(clientB.Calls(), QStringList({"SelectCaptureUnit B", "GetCaptureState", "GetCaptureState",
                                               "SelectCaptureUnit C", "GetCaptureState", "GetCaptureState"}));
        QCOMPARE(check.Result().Codes(), QList<quint32>({0x83001007u}));
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs[0], QStringLiteral("2 Overflow detected on slot 2, connector 1, capture unit B."));
        QVERIFY2(logs[1].startsWith(QStringLiteral("3 ")) && logs[1].contains(QStringLiteral("Capture failed with overflow.")),
                 qPrintable(logs[1]));
    }

    // A client that stops answering is lost after a second of failed reads:
    // the run ends failed, naming the unit, and the units of the other
    // client that were still to follow are stopped.
    void clientThatStopsAnsweringFailsTheRun()
    {
        TwoClients f;
        const quint16 port = f.clientA.Port();
        f.clientA.Stop();
        // Unit B waits for its trigger until it is stopped.
        f.clientB.SetPollsUntilDone(1000000);
        QVERIFY(f.Connect(port, f.clientB.Port()));
        QVERIFY(f.sessions.Items().at(1)->DruneIntf()->StartCapture(QStringLiteral("B"), false).IsEmpty());
        f.check.Start(&f.metrics, &f.sessions, &f.units);
        QVERIFY(ZarTest::WaitFor([&] { return f.done.count() == 1; }, 20000));
        QCOMPARE(f.done.at(0).at(0).toBool(), false);
        QVERIFY(f.check.Failed());
        QCOMPARE(f.check.LostSessions(), QList<HSession*>{f.sessions.Items().at(0)});
        QVERIFY(f.check.Result().HasCode(HCaptureStateCheckWorker::ErrUnitLost));
        QVERIFY(f.check.Result().HasCode(0x8300300f));
        QVERIFY2(!f.Logged("2 Lost the Capture Client of Drune 'Alpha'").isEmpty(), qPrintable(f.logs.join('\n')));
        // Unit B of the other client was stopped, then followed to its end.
        QVERIFY(f.clientB.Calls().contains(QStringLiteral("CaptureStop B")));
    }

    // A client that answers a state read with a refusal has no state to
    // give: ten refusals in a row end the following of that unit and fail
    // the run, as ten unanswered reads do, but the client is not lost.
    // Fewer are outlasted.
    void refusedStateReads_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("failed");
        QTest::newRow("nine refusals in a row are outlasted") << 9 << false;
        QTest::newRow("refusals for good fail the run, the client stays") << -1 << true;
    }
    void refusedStateReads()
    {
        QFETCH(int, refusals);
        QFETCH(bool, failed);
        TwoClients f;
        f.clientA.SetStateSequence({"Done"});
        f.clientA.Refuse(QStringLiteral("GetCaptureState"), qint32(0x80029005),
                         QStringLiteral("No capture unit selected."), refusals);
        // Unit B waits for its trigger until it is stopped, or ends.
        f.clientB.SetPollsUntilDone(failed ? 1000000 : 1);
        QVERIFY(f.Connect(f.clientA.Port(), f.clientB.Port()));
        QVERIFY(f.sessions.Items().at(1)->DruneIntf()->StartCapture(QStringLiteral("B"), false).IsEmpty());
        f.check.Start(&f.metrics, &f.sessions, &f.units);
        QVERIFY(ZarTest::WaitFor([&] { return f.done.count() == 1; }, 20000));
        QCOMPARE(f.check.Failed(), failed);
        QCOMPARE(f.check.LostSessions(), QList<HSession*>());
        // Ten reads either way: ten refusals, or nine and the one that
        // answered "Done".
        QCOMPARE(f.clientA.Calls().filter(QStringLiteral("GetCaptureState")).size(), 10);
        QVERIFY(f.check.Result().HasCode(0x8300300f));
        QCOMPARE(f.check.Result().HasCode(HCaptureStateCheckWorker::ErrUnitFailed), failed);
        QVERIFY(!f.check.Result().HasCode(HCaptureStateCheckWorker::ErrUnitLost));
        QVERIFY2(f.Logged("2 Lost").isEmpty(), qPrintable(f.logs.join('\n')));
        QCOMPARE(f.Logged("2 The state of capture unit A of Drune 'Alpha' could not be read: Failed to read the "
                          "capture state for project file . ERROR: No capture unit selected. (0x80029005)")
                     .size(),
                 failed ? 1 : 0);
        // A failed run stops the units still to follow.
        QCOMPARE(f.clientB.Calls().contains(QStringLiteral("CaptureStop B")), failed);
    }

    // What a unit client reports at the end of a capture: the run fails
    // when the unit was lost or the unit itself gave up, not when the user
    // stopped it.
    void endStatesOfAUnit_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("userStop");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("logged");
        QTest::newRow("done") << "Done" << false << false << false << "";
        QTest::newRow("unit lost: the client did not receive the capture")
            << "Not received: the Drune could not be reached" << false << true << true
            << "2 Lost Drune 'Alpha' during the capture: capture unit A ended in state \"Not received: the Drune "
               "could not be reached\".";
        QTest::newRow("unit lost: a client of the earlier release")
            << "Done (network error)" << false << true << true
            << "2 Lost Drune 'Alpha' during the capture: capture unit A ended in state \"Done (network error)\".";
        QTest::newRow("unit lost with overflow") << "Done (network error) with overflow" << false << true << true
                                                 << "2 Lost Drune 'Alpha'";
        QTest::newRow("capture aborted on the unit")
            << "Done (capture aborted)" << false << true << false
            << "2 Capture unit A of Drune 'Alpha' ended in error: \"Done (capture aborted)\".";
        QTest::newRow("transfer aborted on the unit") << "Done (transfer aborted)" << false << true << false
                                                      << "2 Capture unit A of Drune 'Alpha' ended in error";
        QTest::newRow("aborted by the user's stop") << "Done (capture aborted)" << true << false << false << "";
    }
    void endStatesOfAUnit()
    {
        QFETCH(QString, state);
        QFETCH(bool, userStop);
        QFETCH(bool, failed);
        QFETCH(bool, lost);
        QFETCH(QString, logged);
        TwoClients f;
        // The first read keeps the run going until the stop is known.
        f.clientA.SetStateSequence({"Capturing", "Capturing", state});
        f.clientB.SetStateSequence({"Done"});
        QVERIFY(f.Connect(f.clientA.Port(), f.clientB.Port()));
        f.check.Start(&f.metrics, &f.sessions, &f.units);
        if (userStop)
            f.check.SetUserStop();
        QVERIFY(ZarTest::WaitFor([&] { return f.done.count() == 1; }, 20000));
        QCOMPARE(f.check.Failed(), failed);
        QCOMPARE(f.check.LostSessions().size(), lost ? 1 : 0);
        if (!logged.isEmpty())
            QVERIFY2(!f.Logged(logged).isEmpty(), qPrintable(f.logs.join('\n')));
        else
            QVERIFY2(f.logs.filter(QStringLiteral("ended")).isEmpty(), qPrintable(f.logs.join('\n')));
        // A failed run stops the units still to follow.
        QCOMPARE(f.clientB.Calls().contains(QStringLiteral("CaptureStop B")), failed);
    }
};

ZAR_TEST(CaptureStateCheckTest)
#include "tst_capturestatecheck.moc"
