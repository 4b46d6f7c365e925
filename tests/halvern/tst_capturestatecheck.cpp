// The capture state polling against two stand-in unit clients on loopback:
// units followed one after another, master first, progress from the state
// texts, overflow reported at the end.

#include "ZarTest.h"

#include "halvern/HCaptureStateCheck.h"
#include "halvern/HDruneIntf.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"
#include "standins/unitclient/UnitClientStandin.h"

#include <QSignalSpy>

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

    void clientThatStopsAnsweringEndsTheRun()
    {
        HalvernCfg project;
        HIp ip(true);
        auto* unit = new HCaptureUnit(&ip, true);
        unit->SetName(QStringLiteral("A"));
        ip.AddCaptureUnit(unit);
        HSessions sessions;
        auto* session = new HSession(&project);
        session->SetIp(&ip);
        UnitClientStandin gone;
        QVERIFY(gone.Start());
        const quint16 port = gone.Port();
        gone.Stop();
        QVERIFY(session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, port).IsEmpty());
        sessions.Add(session);
        CaptureMetricsMap metrics;
        RunningHCaptureUnits units{unit};
        HCaptureStateCheck check;
        QSignalSpy done(&check, &HCaptureStateCheck::Done);
        check.Start(&metrics, &sessions, &units);
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }, 60000));
        QVERIFY(check.Result().HasCode(HCaptureStateCheckWorker::ErrNoAnswer));
        QVERIFY(check.Result().HasCode(0x8300300f));
    }
};

ZAR_TEST(CaptureStateCheckTest)
#include "tst_capturestatecheck.moc"
