// How every worker thread ends: asked to quit, waited for a bounded time,
// and, when it is slow to end, left to end by itself and deleted then, its
// worker on its own thread; never ended by force. And the link through which
// a worker that may outlive its owner reaches the owner.
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "common/ZarThread.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Where and whether a worker was deleted.
struct Deletion
{
    std::atomic<bool> done{false};
    std::atomic<QThread*> on{nullptr};
};

class Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<Deletion> deletion) : deletion(std::move(deletion)) {}
    ~Worker() override
    {
        deletion->on = QThread::currentThread();
        deletion->done = true;
    }

private:
    std::shared_ptr<Deletion> deletion;
};

bool NoThreadDestroyedRunning()
{
    for (const QString& text : ZarTest::SlowThreadEnd::Collected())
        if (text.contains(QLatin1String("Destroyed while thread is still running")))
            return false;
    return true;
}

}  // namespace

class ZarThreadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A thread that ends in time goes at once, its worker on the thread.
    void endsInTime()
    {
        auto deletion = std::make_shared<Deletion>();
        auto* thread = new QThread;
        auto* worker = new Worker(deletion);
        worker->moveToThread(thread);
        thread->start();
        QPointer<QThread> guard(thread);
        QThread* running = nullptr;
        QMetaObject::invokeMethod(
            worker, [&running] { running = QThread::currentThread(); }, Qt::BlockingQueuedConnection);
        QVERIFY(ZarEndThread(thread, worker, 10000));
        QVERIFY(guard.isNull());
        QVERIFY(deletion->done);
        QCOMPARE(deletion->on.load(), running);
    }

    // A thread never started, and none at all: the worker goes at once.
    void neverStarted()
    {
        auto deletion = std::make_shared<Deletion>();
        auto* thread = new QThread;
        auto* worker = new Worker(deletion);
        worker->moveToThread(thread);
        QVERIFY(ZarEndThread(thread, worker, 0));
        QVERIFY(deletion->done);

        auto alone = std::make_shared<Deletion>();
        QVERIFY(ZarEndThread(nullptr, new Worker(alone), 0));
        QVERIFY(alone->done);
    }

    // A thread slow to end is left to itself: the caller goes on, the
    // thread's parent may go, and the thread deletes its worker on its own
    // side and is deleted once over.
    void slowEndIsLeftToTheThread()
    {
        auto deletion = std::make_shared<Deletion>();
        auto* owner = new QObject;
        auto* thread = new QThread(owner);
        auto* worker = new Worker(deletion);
        worker->moveToThread(thread);
        thread->start();
        ZarTest::SlowThreadEnd slow(thread);
        QVERIFY(!ZarEndThread(thread, worker, 100));
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        delete owner;
        QVERIFY(slow.Exists());
        QVERIFY(!deletion->done);
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(deletion->done);
        QVERIFY(deletion->on.load() != QThread::currentThread());
        QVERIFY(NoThreadDestroyedRunning());
    }

    // Handed over from a thread that runs no event loop (a pool thread, as
    // in the fusion tool): the thread is still deleted once it is over,
    // from the application's loop, and what its worker kept goes there.
    void slowEndHandedOverFromAThreadWithoutLoop()
    {
        auto deletion = std::make_shared<Deletion>();
        auto* thread = new QThread;
        auto* worker = new Worker(deletion);
        worker->moveToThread(thread);
        thread->start();
        ZarTest::SlowThreadEnd slow(thread);
        bool ended = true;
        std::thread plain([&] { ended = ZarEndThread(thread, worker, 100); });
        plain.join();
        QVERIFY(!ended);
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(deletion->done);
        QVERIFY(NoThreadDestroyedRunning());

        // Released off the application's thread: the records go on it.
        auto record = std::make_shared<Deletion>();
        std::weak_ptr<Deletion> watched = record;
        std::thread releasing([held = std::vector<std::shared_ptr<void>>{std::move(record)}]() mutable {
            ZarReleaseOnAppThread(std::move(held));
        });
        releasing.join();
        QVERIFY(!watched.expired());
        QVERIFY(ZarTest::WaitFor([&] { return watched.expired(); }));
    }

    // A thread that ended its run by itself and is still on its way out
    // when it is handed over: it goes, with its worker, once it is over.
    void slowEndAlreadyUnderWay()
    {
        auto deletion = std::make_shared<Deletion>();
        QThread* thread = QThread::create([] {});
        auto* worker = new Worker(deletion);
        worker->moveToThread(thread);
        ZarTest::SlowThreadEnd slow(thread);
        thread->start();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(!ZarEndThread(thread, worker, 100));
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(deletion->done);
        QVERIFY(NoThreadDestroyedRunning());
    }

    // The owner's side: Use runs while the link holds and never after Cut;
    // Cut waits for a Use under way.
    void ownerLink()
    {
        const std::shared_ptr<ZarOwnerLink> link = ZarOwnerLink::Create();
        int calls = 0;
        QVERIFY(link->Use([&] { ++calls; }));
        QCOMPARE(calls, 1);

        QSemaphore inUse;
        QSemaphore mayEnd;
        std::atomic<bool> useEnded{false};
        std::thread user([&] {
            link->Use([&] {
                inUse.release();
                mayEnd.acquire();
                useEnded = true;
            });
        });
        inUse.acquire();
        std::atomic<bool> sawEnded{false};
        std::thread cutter([&] {
            link->Cut();
            sawEnded = useEnded.load();
        });
        mayEnd.release();
        cutter.join();
        user.join();
        QVERIFY(sawEnded);
        QVERIFY(link->IsCut());
        QVERIFY(!link->Use([&] { ++calls; }));
        QCOMPARE(calls, 1);
    }
};

ZAR_TEST(ZarThreadTest)
#include "tst_zarthread.moc"
