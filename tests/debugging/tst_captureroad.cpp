// The capture road as a user drives it, with real processes on loopback:
// the project's capture settings go through capture control and the unit
// interface to the stand-in unit, which captures its own design, and the
// signal database it writes is read back through the unit's remote files.
#include "ZarTest.h"

#include "CaptureRoadFixture.h"
#include "CaptureTestProject.h"
#include "tests/unitclient/ClientFixture.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureRanges.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"
#include "standins/unit/StandinDesign.h"
#include "unitclient/DruneConnection.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace ClientFixture;
using namespace CaptureTestProject;
using namespace CaptureRoad;

namespace {

// The probes of the acceptance capture: the walking bus and the counter
// trigger, the shift register is data only.
QList<FixtureSignal> DesignProbes()
{
    return {{"bus", 8, true, true}, {"counter", 16, true, true}, {"shift", 8, true, false}, {"slow_en", 1, true, true}};
}

// Faults the stand-in reads again whenever the file changes.
bool SetFaults(const DruneStandinProcess& unit, const QJsonObject& faults)
{
    return WriteLocal(unit.StorageFolder() + QStringLiteral("/capture-faults.json"),
                      QJsonDocument(faults).toJson(QJsonDocument::Compact));
}

int Count(const QSignalSpy& spy, const QString& text)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.at(0).toString().contains(text) ? 1 : 0;
    return n;
}

}  // namespace

class CaptureRoadTest : public QObject
{
    Q_OBJECT
    RoadFixture road;
    std::unique_ptr<CaptureControl> control;

private Q_SLOTS:
    void initTestCase()
    {
        AddCaptureUnits(road.project, 2, DesignProbes(), Serial, LogicalUnit);
        QVERIFY(road.Start(QStringLiteral("road")));
        control = std::make_unique<CaptureControl>(&road.project, road.intf.get());
    }
    void cleanupTestCase()
    {
        control.reset();
        road.intf.reset();
        road.unit.reset();
    }
    void init() { QVERIFY(SetFaults(*road.unit, {})); }

    // Trigger "bus == 0x55" at position 100 of 1024 samples, 3 captures:
    // the database on the unit holds 3 captures, the bus is 0x55 at sample
    // 100 of each, and the samples around it are the design's.
    void triggeredCaptureEndToEnd()
    {
        CfgDBCaptureSettings& settings = road.project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        settings.SetTransferMode(0);
        settings.SetNumberOfSegments(3);
        settings.SetSamplesPerSegmentBurst(1024);
        settings.SetTriggerPosition(100);
        AddTriggerCondition(road.project, 0, QStringLiteral("bus"), CfgDBEquationSignal::Equal, QStringLiteral("55"),
                            QStringLiteral("hex"));

        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        control->StartCapture(CaptureTarget(Serial, LogicalUnit, 0), false);
        QVERIFY2(ZarTest::WaitFor([&] { return Finished(progress, 0); }, 30000), qPrintable(LogText(log)));
        QCOMPARE(log.count(), 0);
        CaptureProgress last;
        QVERIFY(LastProgress(progress, 0, last));
        QCOMPARE(last.getStateName(), QStringLiteral("Done"));
        QVERIFY(!last.networkError && !last.captureAborted && !last.encodingAborted);
        QTRY_COMPARE_WITH_TIMEOUT(control->Tracking()->WorkerCount(), 0, 5000);

        SdfIntf sdf;
        const QString path = last.outputFolder + QStringLiteral("/cu0_dg0.sdf");
        QCOMPARE(sdf.Open(new SdfFileRemote(path, road.intf.get())), 0);
        sdf.Lock(false);
        QCOMPARE(sdf.NrOfCaptures(), quint64(3));
        QCOMPARE(sdf.NrOfSamples(), quint64(3 * 1024));
        QMap<QString, quint32> ids;
        for (SdfSignal* signal : sdf.Signals())
            ids.insert(signal->name, signal->id);
        QVERIFY(ids.contains("bus") && ids.contains("counter") && ids.contains("shift"));
        // With seed 0 the bus is 0x55 at clock 113 + 256 k; each capture
        // starts where the one before ended, 100 clocks before its trigger.
        const quint64 triggerClocks[] = {113, 1137, 2161};
        for (int c = 0; c < 3; ++c) {
            const quint64 sample = quint64(c) * 1024 + 100;
            QCOMPARE(ValueAt(sdf, ids["bus"], sample), quint64(0x55));
            for (qint64 d : {-2, -1, 1, 2, 500}) {
                const quint64 clock = triggerClocks[c] + quint64(d);
                QCOMPARE(ValueAt(sdf, ids["bus"], sample + quint64(d)), StandinDesign::Value(0, clock, 0));
                QCOMPARE(ValueAt(sdf, ids["counter"], sample + quint64(d)), clock & 0xFFFF);
                QCOMPARE(ValueAt(sdf, ids["shift"], sample + quint64(d)), StandinDesign::Value(2, clock, 0));
            }
        }
        sdf.Unlock();
        sdf.Close();

        // The unit keeps the configuration, with what it made of it.
        bool found = false;
        CaptureConfigDrune stored;
        VERIFY_OK(road.intf->GetCaptureConfig(CaptureTarget(Serial, LogicalUnit, 0), found, stored));
        QVERIFY(found);
        QCOMPARE(stored.transferMode, 1);
        QCOMPARE(stored.requestedNrOfCaptures, quint64(3));
        QCOMPARE(stored.actualNrOfCaptures, quint64(3));
        QCOMPARE(stored.samplesPerCapture, quint64(1024));
        QCOMPARE(stored.triggerPosition, quint64(100));
        QCOMPARE(stored.samplesFile, QStringLiteral("cu0_dg0.sdf"));
    }

    // Counter values beyond an int (a 32-bit event counter counts up to
    // 2^32) reach the unit as they are, and come back from it so.
    void countersBeyondAnIntReachTheUnit()
    {
        CfgDBCaptureSettings& settings = road.project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        settings.SetTransferMode(0);
        settings.SetNumberOfSegments(1);
        settings.SetSamplesPerSegmentBurst(1024);
        settings.SetTriggerCounterEnable(true);
        settings.SetTriggerCounterValue(Q_UINT64_C(4294967296));
        settings.SetQualificationCounterEnable(true);
        settings.SetQualificationCounterValue(Q_UINT64_C(3000000000));
        QSignalSpy log(control.get(), &CaptureControl::Log);
        control->ConfigureCapture(CaptureTarget(Serial, LogicalUnit, 0));
        bool found = false;
        CaptureConfigDrune stored;
        VERIFY_OK(road.intf->GetCaptureConfig(CaptureTarget(Serial, LogicalUnit, 0), found, stored));
        QVERIFY2(found, qPrintable(LogText(log)));
        QCOMPARE(stored.triggerCounter, Q_UINT64_C(4294967296));
        QCOMPARE(stored.qualificationCounter, Q_UINT64_C(3000000000));
        settings.SetTriggerCounterEnable(false);
        settings.SetQualificationCounterEnable(false);
    }

    // A target of two capture units whose first configuration the unit
    // refuses: the second is still sent, neither starts, one Log line.
    void refusedConfigurationStartsNothing()
    {
        QVERIFY(SetFaults(*road.unit, {{"refuseConfig", QJsonArray{0}}}));
        const qint64 before = QFileInfo(road.unit->LogFile()).size();
        CaptureTarget target(Serial, LogicalUnit, 0);
        target.AddCaptureUnitIndex(1);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        control->StartCapture(target, false);
        QCOMPARE(log.count(), 1);
        QVERIFY2(log.first().at(0).toString().contains("Failed to write the capture configuration."),
                 qPrintable(LogText(log)));
        QCOMPARE(control->Tracking()->WorkerCount(), 0);
        const QByteArray unitLog = ReadLocal(road.unit->LogFile()).mid(int(before));
        QVERIFY(unitLog.contains("Capture configuration stored for logical unit 70, capture unit 1."));
        QVERIFY(!unitLog.contains("capture unit 0."));
        QVERIFY(!unitLog.contains("Capture started"));
        QTest::qWait(50);
        QCOMPARE(progress.count(), 0);
    }

    // Eleven failed state reads in a row give the capture unit up; ten and
    // then a success recover.
    void failedStateReads_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("eleven give up") << 11 << true;
        QTest::newRow("ten then a success recover") << 10 << false;
    }
    void failedStateReads()
    {
        QFETCH(int, failures);
        QFETCH(bool, givenUp);
        QVERIFY(SetFaults(*road.unit, {{"failStateReads", failures}}));
        QSignalSpy log(control.get(), &CaptureControl::Log);
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        control->StartStateTracking(CaptureTarget(Serial, LogicalUnit, 1), CaptureConfigDrune());
        QVERIFY(ZarTest::WaitFor([&] { return control->Tracking()->WorkerCount() == 0; }, 10000));
        QCOMPARE(Count(log, QStringLiteral("Failed to read capture state for capture unit 1.")), 1);
        QCOMPARE(Count(log, QStringLiteral(
                                "Repeatedly failed to read capture state for capture unit 1.\nAborting capture.")),
                 givenUp ? 1 : 0);
        QCOMPARE(Count(log, QStringLiteral("Recovered capture state for capture unit 1.")), givenUp ? 0 : 1);
        QCOMPARE(progress.count(), 1);
        const CaptureProgress last = progress.first().at(1).value<CaptureProgress>();
        QCOMPARE(last.networkError, givenUp);
        QCOMPARE(last.state, int(givenUp ? CaptureProgress::Done : CaptureProgress::Idle));
    }

    // One start for two capture units: one worker follows both to the end,
    // and each has its own database.
    void multiCaptureStartsBoth()
    {
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        CaptureTarget target(Serial, LogicalUnit, 0);
        target.AddCaptureUnitIndex(1);
        control->StartCapture(target, true);
        QCOMPARE(control->Tracking()->WorkerCount(), 1);
        QVERIFY2(ZarTest::WaitFor([&] { return Finished(progress, 0) && Finished(progress, 1); }, 30000),
                 qPrintable(LogText(log)));
        QCOMPARE(log.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(control->Tracking()->WorkerCount(), 0, 5000);
        bool exists = false;
        VERIFY_OK(road.intf->Exists(QStringLiteral("HOME/captures/lu70/cu1_dg0.sdf"), exists));
        QVERIFY(exists);
    }

    // A capture unit followed twice (the connection's own check not yet
    // done when the start comes) is reported by the newest worker only:
    // once the page has the capture done and deletes its raw data, the unit
    // answers idle, and no other worker may report that after the Done.
    void followedTwiceEndsOnDone()
    {
        CfgDBCaptureSettings& settings = road.project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        settings.SetTransferMode(0);
        settings.SetNumberOfSegments(4);
        settings.SetSamplesPerSegmentBurst(256);
        const CaptureTarget target(Serial, LogicalUnit, 0);
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        bool deleted = false;
        QMetaObject::Connection onDone = connect(control.get(), &CaptureControl::Progress, this,
                                                 [&](RunningCapture, CaptureProgress p) {
                                                     if (p.IsDone() && !deleted) {
                                                         deleted = true;
                                                         control->DeleteCapture(target, true);
                                                     }
                                                 });
        auto disconnectDone = qScopeGuard([&] { disconnect(onDone); });
        // The check's first read comes after the start: both follow it.
        control->StartStateTracking(target, CaptureConfigDrune());
        control->StartCapture(target, true);
        QCOMPARE(control->Tracking()->WorkerCount(), 2);
        QVERIFY2(ZarTest::WaitFor([&] { return control->Tracking()->WorkerCount() == 0; }, 30000),
                 qPrintable(LogText(log)));
        QCOMPARE(log.count(), 0);
        QVERIFY(deleted);
        CaptureProgress last;
        QVERIFY(LastProgress(progress, 0, last));
        QCOMPARE(last.getStateName(), QStringLiteral("Done"));
    }

    // Capture control stops the workers still following captures before it
    // goes, so that none of them uses the unit interface after it.
    void controlStopsItsWorkersWhenItGoes()
    {
        CaptureControl* doomed = new CaptureControl(&road.project, road.intf.get());
        AddTriggerCondition(road.project, 1, QStringLiteral("counter"), CfgDBEquationSignal::Greater,
                            QStringLiteral("65535"), QStringLiteral("dec"));
        QSignalSpy progress(doomed, &CaptureControl::Progress);
        doomed->StartCapture(CaptureTarget(Serial, LogicalUnit, 1), false);
        QVERIFY(ZarTest::WaitFor([&] { return progress.count() > 0; }, 5000));
        QCOMPARE(doomed->Tracking()->WorkerCount(), 1);
        delete doomed;
        // The unit still waits for the trigger; a stop through the other
        // capture control ends it.
        QSignalSpy after(control.get(), &CaptureControl::Progress);
        control->StopCapture(CaptureTarget(Serial, LogicalUnit, 1), false);
        control->StartStateTracking(CaptureTarget(Serial, LogicalUnit, 1), CaptureConfigDrune());
        QVERIFY(ZarTest::WaitFor([&] { return control->Tracking()->WorkerCount() == 0; }, 10000));
        CaptureProgress last;
        QVERIFY(LastProgress(after, 1, last));
        QVERIFY(last.captureAborted);
        QCOMPARE(last.state, int(CaptureProgress::Idle));
    }

    // The ranges come only while a probe is connected and in use.
    void captureRangesNeedAProbe()
    {
        AppState::Instance()->setValue(AppKey::ProbeConnected, true);
        AppState::Instance()->setValue(AppKey::ProbeUsed, false);
        CaptureRangesRequest request;
        request.sampleWidth = 25;
        request.ipMemory = 1024;
        request.samplesPerCapture = 1000;
        request.nrOfCaptures = 2;
        CaptureRangesReply reply;
        bool done = false;
        control->GetCaptureRanges(CaptureTarget(Serial, LogicalUnit, 0), &request, &reply, &done);
        QVERIFY(done);
        QVERIFY(!reply.success);

        AppState::Instance()->setValue(AppKey::ProbeUsed, true);
        done = false;
        control->GetCaptureRanges(CaptureTarget(Serial, LogicalUnit, 0), &request, &reply, &done);
        QVERIFY(done);
        QVERIFY(reply.success);
        QCOMPARE(reply.samplesPerCaptureList, (QList<quint64>{32, 64, 128, 256, 512, 1024}));
        QCOMPARE(reply.samplesPerCapture, quint64(512));
        QCOMPARE(reply.nrOfCaptures, quint64(2));
        QCOMPARE(reply.triggerPositionRange.second, quint64(511));
        AppState::Instance()->setValue(AppKey::ProbeConnected, false);
        AppState::Instance()->setValue(AppKey::ProbeUsed, false);
    }
};

// Killing the unit mid-capture ends the tracking with the network error;
// the restarted unit still holds the configuration, and a session that
// connects reports it for tracking.
class CaptureRoadKillTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedUnitEndsTrackingAndKeepsConfiguration()
    {
        RoadFixture road;
        AddCaptureUnits(road.project, 1, DesignProbes(), Serial, LogicalUnit);
        // The counter never exceeds 0xFFFF: the unit waits for the trigger.
        AddTriggerCondition(road.project, 0, QStringLiteral("counter"), CfgDBEquationSignal::Greater,
                            QStringLiteral("65535"), QStringLiteral("dec"));
        road.project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings().SetNumberOfSegments(2);
        QVERIFY(road.Start(QStringLiteral("road-kill")));
        auto control = std::make_unique<CaptureControl>(&road.project, road.intf.get());
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        control->StartCapture(CaptureTarget(Serial, LogicalUnit, 0), false);
        QVERIFY2(ZarTest::WaitFor(
                     [&] {
                         CaptureProgress last;
                         return LastProgress(progress, 0, last) && last.state == CaptureProgress::WaitingForTrigger;
                     },
                     10000),
                 qPrintable(LogText(log)));

        road.unit->Kill();
        QVERIFY(ZarTest::WaitFor([&] { return Finished(progress, 0); }, 20000));
        CaptureProgress last;
        QVERIFY(LastProgress(progress, 0, last));
        QVERIFY(last.networkError);
        QCOMPARE(Count(log, QStringLiteral("Failed to read capture state for capture unit 0.")), 1);
        QCOMPARE(Count(log, QStringLiteral("Repeatedly failed to read capture state for capture unit 0.")), 1);
        control.reset();

        // The same storage, a new process and a new connection.
        road.intf.reset();
        const QString storage = road.unit->StorageFolder();
        road.unit = std::make_unique<DruneStandinProcess>(storage);
        road.unit->config = FastUnitConfig();
        QVERIFY2(road.unit->Start(), qPrintable(road.unit->Output()));
        QVERIFY(road.Connect(QStringLiteral("road-kill-again")));
        bool found = false;
        CaptureConfigDrune stored;
        VERIFY_OK(road.intf->GetCaptureConfig(CaptureTarget(Serial, LogicalUnit, 0), found, stored));
        QVERIFY(found);
        QCOMPARE(stored.requestedNrOfCaptures, quint64(2));
        QCOMPARE(stored.probes.size(), 4);

        DruneConnection connection(&road.project, road.intf.get(), nullptr);
        QSignalSpy tracking(&connection, &DruneConnection::StartStateTracking);
        QCOMPARE(connection.ReportStoredCaptureConfigs(), 1);
        QCOMPARE(tracking.count(), 1);
        QCOMPARE(tracking.first().at(0).value<CaptureTarget>().CaptureUnitIndex(0), 0);
    }
};

ZAR_TEST(CaptureRoadTest)
ZAR_TEST(CaptureRoadKillTest)
#include "tst_captureroad.moc"
