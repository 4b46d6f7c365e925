#include "ZarTest.h"

#include "viewer/model/WavePanelRefresh.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

QString StepName(const WaveRefreshStep& step)
{
    static const char* const names[] = {"ClearViews", "ApplyFullRange", "UpdateMarkers", "UpdateGeometry",
                                        "UpdatePositions", "UpdateVScrollbar", "ResetVerticalOffset",
                                        "UpdateVisibleObjects", "UpdateNameView", "UpdateValues",
                                        "UpdateTimeScale", "PaintWaves", "ApplyVisibleRange", "RepaintRulers",
                                        "Unlock"};
    QString name = QString::fromLatin1(names[step.kind]);
    switch (step.kind) {
    case WaveRefreshStep::UpdateMarkers:
        return name + QStringLiteral("(%1%2%3%4)").arg(step.a).arg(step.b).arg(step.c).arg(step.d);
    case WaveRefreshStep::UpdateNameView:
    case WaveRefreshStep::UpdateValues:
        return name + QStringLiteral("(%1%2%3)").arg(step.a).arg(step.b).arg(step.c);
    case WaveRefreshStep::PaintWaves:
        return name + QStringLiteral("(%1%2)").arg(step.a).arg(step.b);
    case WaveRefreshStep::UpdateTimeScale:
        return name + QStringLiteral("(%1)").arg(step.a);
    case WaveRefreshStep::Unlock:
        return name + QString::number(step.feature);
    default:
        return name;
    }
}

QString Trace(const QVector<WaveRefreshStep>& steps)
{
    QStringList names;
    for (const WaveRefreshStep& step : steps)
        names.append(StepName(step));
    return names.join(' ');
}

// Records the steps it is asked to run, and can hold the first refresh
// until the test lets it go, so that requests arrive while it runs.
class RecordingTarget : public WaveRefreshTarget
{
public:
    void RunRefreshStep(const WaveRefreshStep& step) override
    {
        if (holdNext.exchange(false)) {
            held.release();
            release.acquire();
        }
        QMutexLocker lock(&mutex);
        steps.append(StepName(step));
    }
    QStringList Steps()
    {
        QMutexLocker lock(&mutex);
        return steps;
    }
    std::atomic<bool> holdNext{false};
    QSemaphore held;
    QSemaphore release;

private:
    QMutex mutex;
    QStringList steps;
};

}  // namespace

class tst_WavePanelRefresh : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsOfFlag_data()
    {
        QTest::addColumn<qint32>("flag");
        QTest::addColumn<QString>("steps");
        QTest::newRow("load ends: markers, rows, values, unlocks opening")
            << 0
            << "UpdateMarkers(1001) UpdateGeometry UpdatePositions UpdateVScrollbar UpdateVisibleObjects "
               "UpdateNameView(110) UpdateValues(110) UpdateTimeScale(1) PaintWaves(10) Unlock0";
        QTest::newRow("close: full range, offset reset, unlocks closing")
            << 2
            << "ClearViews ApplyFullRange UpdateMarkers(1010) UpdateGeometry UpdatePositions ResetVerticalOffset "
               "UpdateVisibleObjects UpdateNameView(010) UpdateValues(010) UpdateTimeScale(0) PaintWaves(10) "
               "Unlock2";
        QTest::newRow("value view scrolled: values only") << 21 << "UpdateValues(000)";
        QTest::newRow("group folded: rows rebuilt, no time scale")
            << 25
            << "ClearViews UpdatePositions UpdateVScrollbar UpdateVisibleObjects UpdateNameView(100) "
               "UpdateValues(000) PaintWaves(00)";
        QTest::newRow("defaults changed: visible range applied before painting")
            << 26
            << "ClearViews UpdateGeometry UpdateMarkers(0000) UpdatePositions UpdateVScrollbar "
               "UpdateVisibleObjects UpdateNameView(110) UpdateValues(110) UpdateTimeScale(1) ApplyVisibleRange "
               "PaintWaves(10)";
        QTest::newRow("rulers only") << 28 << "RepaintRulers";
        QTest::newRow("5 only repaints") << 5 << "";
        QTest::newRow("23 only repaints") << 23 << "";
        QTest::newRow("29 is unknown") << 29 << "";
        QTest::newRow("negative is unknown") << -1 << "";
    }
    void stepsOfFlag()
    {
        QFETCH(qint32, flag);
        QFETCH(QString, steps);
        QCOMPARE(Trace(WaveRefreshStepsFor(flag)), steps);
    }

    void requestsDuringRefreshRunCoalescedInOrder()
    {
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        int paints = 0;
        connect(&refresh, &WavePanelRefresh::RequestPaintEvent, this, [&] { ++paints; });
        target.holdNext = true;
        refresh.RequestRefresh(4);
        QVERIFY(target.held.tryAcquire(1, 10000));
        refresh.RequestRefresh(7);
        refresh.RequestRefresh(8);
        refresh.RequestRefresh(7);
        target.release.release();
        refresh.WaitIdle();
        QCOMPARE(target.Steps(),
                 QStringList({"PaintWaves(10)", "UpdateNameView(000)", "UpdateValues(000)", "PaintWaves(00)",
                              "UpdateValues(000)"}));
        QVERIFY(!refresh.Pending());
        QVERIFY(ZarTest::WaitFor([&] { return paints == 3; }));
    }

    void flagWithoutStepsStillRepaints_data()
    {
        QTest::addColumn<qint32>("flag");
        QTest::newRow("5") << 5;
        QTest::newRow("29") << 29;
    }
    void flagWithoutStepsStillRepaints()
    {
        QFETCH(qint32, flag);
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        bool painted = false;
        connect(&refresh, &WavePanelRefresh::RequestPaintEvent, this, [&] { painted = true; });
        refresh.RequestRefresh(flag);
        QVERIFY(ZarTest::WaitFor([&] { return painted; }));
        refresh.WaitIdle();
        QVERIFY(target.Steps().isEmpty());
    }

    void paintRequestReachesGuiThread()
    {
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        QThread* paintedOn = nullptr;
        connect(&refresh, &WavePanelRefresh::RequestPaintEvent, this,
                [&] { paintedOn = QThread::currentThread(); });
        refresh.RequestRefresh(4);
        QVERIFY(ZarTest::WaitFor([&] { return paintedOn != nullptr; }));
        QCOMPARE(paintedOn, qApp->thread());
    }

    void unlockStepReachesLockQueued()
    {
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        QList<QPair<int, bool>> unlocks;
        connect(&refresh, &WavePanelRefresh::UiSetLock, this,
                [&](UiFeatures feature, bool value) { unlocks.append({int(feature), value}); });
        refresh.RequestRefresh(1);
        QVERIFY(ZarTest::WaitFor([&] { return !unlocks.isEmpty(); }));
        QCOMPARE(unlocks, (QList<QPair<int, bool>>{{1, false}}));
    }

    void requestAfterStopIsIgnored()
    {
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        refresh.RequestRefresh(4);
        refresh.StopRequests();
        QCOMPARE(target.Steps(), QStringList{"PaintWaves(10)"});
        refresh.RequestRefresh(28);
        QVERIFY(!refresh.Pending());
        refresh.WaitIdle();
        QCOMPARE(target.Steps(), QStringList{"PaintWaves(10)"});
    }

    // A load holds the refresh lock and requests refreshes meanwhile; a wait
    // for idle returns only after the load and the refreshes.
    void waitIdleOutlastsHolderOfRefreshLock()
    {
        RecordingTarget target;
        WavePanelRefresh refresh(&target);
        QSemaphore locked;
        QSemaphore finish;
        std::unique_ptr<QThread> load(QThread::create([&] {
            QMutexLocker lock(&refresh.RefreshLock());
            refresh.RequestRefresh(28);
            locked.release();
            finish.acquire();
        }));
        load->start();
        QVERIFY(locked.tryAcquire(1, 10000));
        bool idle = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(!idle);
            QVERIFY(target.Steps().isEmpty());
            finish.release();
        });
        refresh.WaitIdle();
        idle = true;
        QCOMPARE(target.Steps(), QStringList{"RepaintRulers"});
        load->wait();
    }

    void destroyedWhileRefreshRuns()
    {
        RecordingTarget target;
        auto refresh = std::make_unique<WavePanelRefresh>(&target);
        target.holdNext = true;
        refresh->RequestRefresh(4);
        refresh->RequestRefresh(28);
        QVERIFY(target.held.tryAcquire(1, 10000));
        target.release.release();
        refresh.reset();
        QCOMPARE(target.Steps().value(0), QString("PaintWaves(10)"));
    }
};

ZAR_TEST(tst_WavePanelRefresh)
#include "tst_wavepanelrefresh.moc"
