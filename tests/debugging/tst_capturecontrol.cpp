#include "ZarTest.h"

#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgress.h"
#include "debugging/CaptureRanges.h"
#include "debugging/DesignDebugging.h"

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
