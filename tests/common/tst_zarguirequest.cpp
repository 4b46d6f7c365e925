#include "ZarTest.h"

#include "common/ZarGuiRequest.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

std::unique_ptr<QThread> StartWorker(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    return thread;
}

}  // namespace

class ZarGuiRequestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onTheGuiThreadTheWorkRunsAtOnce()
    {
        QObject context;
        bool ran = false;
        QVERIFY(ZarGuiRequest::Run(&context, [&] { ran = true; }));
        QVERIFY(ran);
        QVERIFY(ZarGuiRequest::OnGuiThread());
    }

    void aWorkerGetsTheWorkDoneOnTheGuiThread_data()
    {
        QTest::addColumn<bool>("processEvents");
        QTest::newRow("blocking") << false;
        QTest::newRow("processing its events") << true;
    }
    void aWorkerGetsTheWorkDoneOnTheGuiThread()
    {
        QFETCH(bool, processEvents);
        QObject context;
        QThread* ranOn = nullptr;
        int answer = 0;
        bool returned = false;
        bool onGuiSeenByWorker = true;
        auto worker = StartWorker([&] {
            onGuiSeenByWorker = ZarGuiRequest::OnGuiThread();
            int local = 0;
            returned = ZarGuiRequest::Run(
                &context,
                [&] {
                    ranOn = QThread::currentThread();
                    local = 42;  // the caller's own local, written on the GUI thread
                },
                processEvents ? ZarGuiRequest::Wait::ProcessEvents : ZarGuiRequest::Wait::Block);
            answer = local;
        });
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QVERIFY(returned);
        QCOMPARE(ranOn, qApp->thread());
        QCOMPARE(answer, 42);
        QVERIFY(!onGuiSeenByWorker);
    }

    // The context goes before the GUI thread ran the request: the worker is
    // released with false and the work never runs.
    void aRequestWhoseContextIsDeletedReleasesItsCaller()
    {
        auto* context = new QObject;
        std::atomic<bool> ran{false};
        std::atomic<int> result{-1};
        // Events posted to the probe run only inside the worker's wait, which
        // starts after its request was posted.
        QObject probe;
        QSemaphore waiting;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            const bool done = ZarGuiRequest::Run(
                context, [&] { ran = true; }, ZarGuiRequest::Wait::ProcessEvents);
            result = done ? 1 : 0;
        }));
        probe.moveToThread(worker.get());
        worker->start();
        QMetaObject::invokeMethod(&probe, [&] { waiting.release(); }, Qt::QueuedConnection);
        QVERIFY(waiting.tryAcquire(1, 10000));
        delete context;  // drops the request still waiting in this thread's queue
        QVERIFY(worker->wait(10000));
        QCOMPARE(result.load(), 0);
        QVERIFY(!ran);
    }

    // A GUI-thread wait for what its own events bring: it ends once a call
    // that a worker queued has set the flag, also when it waits inside the
    // handler of another queued call (as a capture start waits for its first
    // progress report), and also when the flag's call was queued behind that
    // call before either ran (a poll that came while the GUI thread was busy,
    // just after the start): the event loop alone takes such a call as served
    // and would sleep until the wait's time is over.
    void servingEventsUntilAFlagIsSet_data()
    {
        QTest::addColumn<bool>("insideAQueuedCall");
        QTest::addColumn<bool>("queuedBehindIt");
        QTest::newRow("from the event loop") << false << false;
        QTest::newRow("inside a queued call") << true << false;
        QTest::newRow("inside a queued call, the flag's call queued behind it") << true << true;
    }
    void servingEventsUntilAFlagIsSet()
    {
        QFETCH(bool, insideAQueuedCall);
        QFETCH(bool, queuedBehindIt);
        QObject context;
        bool flag = false;
        const auto setFlag = [&] { flag = true; };
        std::atomic<bool> waiting{false};
        std::unique_ptr<QThread> worker = StartWorker([&] {
            if (queuedBehindIt)
                return;
            while (!waiting)
                QThread::msleep(1);
            QMetaObject::invokeMethod(&context, setFlag, Qt::QueuedConnection);
        });
        int result = -1;
        const auto wait = [&] {
            waiting = true;
            result = ZarGuiRequest::ServeEventsUntil([&] { return flag; }, 20000) ? 1 : 0;
        };
        if (insideAQueuedCall) {
            QMetaObject::invokeMethod(&context, wait, Qt::QueuedConnection);
            if (queuedBehindIt)
                QMetaObject::invokeMethod(&context, setFlag, Qt::QueuedConnection);
            QVERIFY(ZarTest::WaitFor([&] { return result != -1; }, 30000));
        } else {
            wait();
        }
        QCOMPARE(result, 1);
        QVERIFY(worker->wait(10000));

        QElapsedTimer waited;
        waited.start();
        QVERIFY(!ZarGuiRequest::ServeEventsUntil([] { return false; }, 120));
        QVERIFY(waited.elapsed() >= 120);
    }

    // A worker that waits for the GUI thread while processing its own events
    // runs the calls queued to it meanwhile, also those queued behind the
    // call it waits in before that call ran: here the GUI thread's work needs
    // one of them, and would give up after its time if the wait left it
    // queued.
    void aWorkerWaitingForTheGuiThreadRunsTheCallsQueuedBehindIt()
    {
        QObject context;
        QThread worker;
        QObject onWorker;
        onWorker.moveToThread(&worker);
        std::atomic<bool> behindRan{false};
        std::atomic<bool> ranInTheWait{false};
        std::atomic<int> result{-1};
        // Both are queued before the worker's event loop starts, so they reach
        // it together, the waiting call first.
        QMetaObject::invokeMethod(
            &onWorker,
            [&] {
                const bool done = ZarGuiRequest::Run(
                    &context,
                    [&] { ranInTheWait = ZarTest::WaitHoldingEvents([&] { return behindRan.load(); }, 20000); },
                    ZarGuiRequest::Wait::ProcessEvents);
                result = done ? 1 : 0;
            },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(&onWorker, [&] { behindRan = true; }, Qt::QueuedConnection);
        worker.start();
        const bool ended = ZarTest::WaitFor([&] { return result.load() != -1; }, 30000);
        worker.quit();
        QVERIFY(worker.wait(30000));
        QVERIFY(ended);
        QCOMPARE(result.load(), 1);
        QVERIFY(ranInTheWait);
    }
};

ZAR_TEST(ZarGuiRequestTest)
#include "tst_zarguirequest.moc"
