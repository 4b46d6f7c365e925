#include "ZarTest.h"

#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgress.h"
#include "debugging/CaptureRanges.h"
#include "debugging/DesignDebugging.h"
#include "debugging/UnitCaptureState.h"

#include <QSignalSpy>
#include <QTabWidget>

class CaptureControlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitStatesMapToProgressStates_data()
    {
        QTest::addColumn<int>("unitState");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        const QList<QPair<int, QString>> expected{
            {0, "Idle"},          {1, "Prefetching..."},       {2, "Waiting for trigger..."}, {3, "Capturing..."},
            {3, "Capturing..."},  {4, "Transferring data..."}, {4, "Transferring data..."},   {5, "Encoding data..."},
            {5, "Encoding data..."}, {6, "Done"}};
        for (int unitState = 0; unitState < expected.size(); ++unitState)
            QTest::newRow(qPrintable(QString::number(unitState)))
                << unitState << expected.at(unitState).first << expected.at(unitState).second;
        QTest::newRow("10") << 10 << -1 << QString();
    }

    void unitStatesMapToProgressStates()
    {
        QFETCH(int, unitState);
        QFETCH(int, state);
        QFETCH(QString, name);
        QCOMPARE(CaptureProgress::FromUnitState(unitState), state);
        CaptureProgress progress;
        progress.state = state;
        QCOMPARE(progress.getStateName(), name);
        QCOMPARE(progress.IsDone(), state == CaptureProgress::Done);
    }

    // The unit's report becomes the pages' progress: states 3 and 4 read
    // "Capturing...", 7 and 8 "Encoding data..."; counters, flags and the
    // folder are copied, networkError stays clear.
    void progressFromTheUnitReport_data()
    {
        QTest::addColumn<int>("unitState");
        QTest::addColumn<QString>("name");
        QTest::newRow("3 captures") << 3 << "Capturing...";
        QTest::newRow("4 captures") << 4 << "Capturing...";
        QTest::newRow("7 encodes") << 7 << "Encoding data...";
        QTest::newRow("8 encodes") << 8 << "Encoding data...";
        QTest::newRow("9 is done") << 9 << "Done";
        QTest::newRow("above 9 has no name") << 12 << "";
    }
    void progressFromTheUnitReport()
    {
        QFETCH(int, unitState);
        QFETCH(QString, name);
        UnitCaptureState report;
        report.state = quint32(unitState);
        report.captureNr = 2;
        report.sampleNr = 2048;
        report.progress = 66;
        report.transferAborted = true;
        report.overflow = true;
        report.outputFolder = QStringLiteral("HOME/captures/lu70");
        const CaptureProgress progress(report);
        QCOMPARE(progress.getStateName(), name);
        QCOMPARE(progress.captureNr, quint64(2));
        QCOMPARE(progress.sampleNr, quint64(2048));
        QCOMPARE(int(progress.progress), 66);
        QVERIFY(progress.transferAborted && progress.overflow);
        QVERIFY(!progress.captureAborted && !progress.encodingAborted && !progress.networkError);
        QCOMPARE(progress.outputFolder, QStringLiteral("HOME/captures/lu70"));
    }

    void stateTrackingHandsTheUnitConfigurationToThePages()
    {
        CaptureControl control(nullptr, nullptr);
        DesignDebugging page;
        connect(&control, &CaptureControl::UpdateFromDruneConfig, &page, &DesignDebugging::UpdateFromDruneConfig);
        QSignalSpy updates(&control, &CaptureControl::UpdateFromDruneConfig);
        CaptureConfigDrune config;
        config.samplesFile = QStringLiteral("cu1_dg0.sdf");
        control.StartStateTracking(CaptureTarget(QStringLiteral("SN1"), 2, 1), config);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.first().at(0).value<CaptureTarget>().getDeviceSerialNr(), QStringLiteral("SN1"));
        QCOMPARE(updates.first().at(1).value<CaptureConfigDrune>().samplesFile, QStringLiteral("cu1_dg0.sdf"));

        // The caller of a range request always learns that it is done, and
        // its reply is left as it passed it.
        CaptureRangesRequest request;
        CaptureRangesReply reply;
        reply.nrOfCaptures = 7;
        bool done = false;
        control.GetCaptureRanges(CaptureTarget(), &request, &reply, &done);
        QVERIFY(done);
        QCOMPARE(reply.nrOfCaptures, quint64(7));
        control.GetCaptureRanges(CaptureTarget(), &request, &reply, nullptr);
    }

    void pageRelaysMultiCapturesAndClosesItsTabs()
    {
        DesignDebugging page;
        QSignalSpy starts(&page, &DesignDebugging::StartCapture);
        QSignalSpy stops(&page, &DesignDebugging::StopCapture);
        CaptureTarget target(QStringLiteral("SN1"), 0, 0);
        target.AddCaptureUnitIndex(1);
        page.MultiStartCapture(target, true);
        page.MultiStopCapture(target);
        QCOMPARE(starts.count(), 1);
        QCOMPARE(starts.first().at(0).value<CaptureTarget>().CaptureUnitIndexCount(), 2);
        QCOMPARE(starts.first().at(1).toBool(), true);
        QCOMPARE(stops.count(), 1);

        QCOMPARE(page.SelectCaptureUnit(QStringLiteral("Multi Capture")), 0);
        QCOMPARE(page.SelectCaptureUnit(QStringLiteral("cu0")), -1);
        QCOMPARE(page.SelectTab(page.TabWidget()->count()), -1);
        page.ClosePages();
        QCOMPARE(page.TabWidget()->count(), 0);
    }
};

ZAR_TEST(CaptureControlTest)
#include "tst_capturecontrol.moc"
