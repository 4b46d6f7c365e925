#include "ZarTest.h"

#include "viewer/model/UiLocker.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

struct Applied
{
    UiFeatures feature;
    bool locked;
    bool onGuiThread;
};

class RecordingTarget : public UiLockTarget
{
public:
    void ApplyLock(UiFeatures feature, bool locked) override
    {
        QMutexLocker lock(&mutex);
        applied.append({feature, locked, QThread::currentThread() == qApp->thread()});
    }
    QList<Applied> Steps()
    {
        QMutexLocker lock(&mutex);
        return applied;
    }
    QString Trace()
    {
        QStringList steps;
        for (const Applied& step : Steps())
            steps.append(QStringLiteral("%1%2").arg(step.locked ? "lock" : "unlock").arg(step.feature));
        return steps.join(' ');
    }

private:
    QMutex mutex;
    QList<Applied> applied;
};

std::unique_ptr<QThread> StartWorker(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    return thread;
}

}  // namespace

class UiLockerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aWorkersLockReturnsOnceTheGuiThreadApplied()
    {
        RecordingTarget target;
        UiLocker locker({&target});
        int appliedAtReturn = -1;
        auto worker = StartWorker([&] {
            locker.Lock(UiFeatureWaveList);
            appliedAtReturn = target.Steps().size();
        });
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QCOMPARE(appliedAtReturn, 1);
        QVERIFY(target.Steps().at(0).onGuiThread);

        // Released by another thread than the one that took it.
        locker.Unlock(UiFeatureWaveList);
        locker.Lock(UiFeatureOpenFile);
        locker.Unlock(UiFeatureOpenFile);
        QCOMPARE(target.Trace(), QStringLiteral("lock1 unlock1 lock0 unlock0"));
        for (const Applied& step : target.Steps())
            QVERIFY(step.onGuiThread);
    }

    void aLockWaitsWhileAnyFeatureIsLocked()
    {
        RecordingTarget target;
        UiLocker locker({&target});
        locker.Lock(UiFeatureCloseFile);
        std::atomic<bool> trying{false};
        std::atomic<bool> acquired{false};
        auto worker = StartWorker([&] {
            trying = true;
            locker.Lock(UiFeatureOpenFile);
            acquired = true;
            locker.Unlock(UiFeatureOpenFile);
        });
        QVERIFY(ZarTest::WaitFor([&] { return trying.load(); }));
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!acquired);
        locker.Unlock(UiFeatureCloseFile);
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QVERIFY(acquired);
        QCOMPARE(target.Trace(), QStringLiteral("lock2 unlock2 lock0 unlock0"));
    }

    void anUnlockWithoutLockOpensItOnlyOnce()
    {
        RecordingTarget target;
        UiLocker locker({&target});
        locker.Unlock(UiFeatureWaveList);
        locker.Lock(UiFeatureWaveList);
        std::atomic<bool> acquired{false};
        auto worker = StartWorker([&] {
            locker.Lock(UiFeatureOpenFile);
            acquired = true;
            locker.Unlock(UiFeatureOpenFile);
        });
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!acquired);
        locker.Unlock(UiFeatureWaveList);
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QVERIFY(acquired);
    }

    void aGuardHoldsTheLockForItsScope()
    {
        RecordingTarget target;
        UiLocker locker({&target});
        {
            UiLockGuard guard(&locker, UiFeatureWaveList);
            QCOMPARE(target.Trace(), QStringLiteral("lock1"));
        }
        QCOMPARE(target.Trace(), QStringLiteral("lock1 unlock1"));
    }
};

ZAR_TEST(UiLockerTest)
#include "tst_uilocker.moc"
