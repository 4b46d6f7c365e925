// Following captures when the followers' threads are slow to end: the
// tracking goes on (a follower done, or the tracking itself gone) and the
// thread is left to end by itself, never ended by force, and goes with its
// follower afterwards.
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "debugging/CaptureProgressTracking.h"

namespace {

bool NoThreadDestroyedRunning()
{
    for (const QString& text : ZarTest::SlowThreadEnd::Collected())
        if (text.contains(QLatin1String("Destroyed while thread is still running")))
            return false;
    return true;
}

}  // namespace

class CaptureProgressTrackingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without a unit every read fails: the follower gives the capture unit
    // up after its eleventh failed read and is done.
    void followerDoneWhileItsThreadIsSlowToEnd()
    {
        CaptureProgressTracking tracking(nullptr, nullptr);
        QList<CaptureProgress> reports;
        connect(&tracking, &CaptureProgressTracking::Progress, this,
                [&](const RunningCapture&, const CaptureProgress& progress) { reports << progress; });
        tracking.StartTracking(CaptureTarget(QStringLiteral("SN1"), 0, 2));
        ZarTest::SlowThreadEnd slow(tracking.findChild<QThread*>());
        QVERIFY(slow.Exists());
        QCOMPARE(tracking.WorkerCount(), 1);
        QVERIFY(ZarTest::WaitFor([&] { return tracking.WorkerCount() == 0; }, 10000));
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().networkError);
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(NoThreadDestroyedRunning());
    }

    // The tracking goes while a follower still runs and its thread is slow
    // to end.
    void trackingGoesWhileAFollowerThreadIsSlowToEnd()
    {
        auto* tracking = new CaptureProgressTracking(nullptr, nullptr);
        tracking->StartTracking(CaptureTarget(QStringLiteral("SN1"), 0, 1));
        ZarTest::SlowThreadEnd slow(tracking->findChild<QThread*>());
        QVERIFY(slow.Exists());
        delete tracking;
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(NoThreadDestroyedRunning());
    }
};

ZAR_TEST(CaptureProgressTrackingTest)
#include "tst_captureprogresstracking.moc"
