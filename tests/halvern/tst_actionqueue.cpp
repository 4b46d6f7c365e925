// The action queue as its sources meet it: actions appended from several
// threads run one at a time in append order, waiting emitters resume after
// handling on whichever thread they wait, and the handler chain offers an
// action to the later handlers only while it is not done.

#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "halvern/HActionHandler.h"
#include "halvern/HActionQueue.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> liveActions{0};

class CountedAction : public HAction
{
public:
    explicit CountedAction(qint32 type, int sequence = -1) : HAction(type), sequence(sequence) { ++liveActions; }
    ~CountedAction() override { --liveActions; }
    const int sequence;
};

// Records what it handles, checks that no two handler calls overlap and
// marks actions done unless told otherwise.
class Recorder : public HActionSink
{
public:
    void Handle(HAction* action) override
    {
        if (busy.fetch_add(1) != 0)
            overlapped = true;
        QThread::usleep(200);
        {
            QMutexLocker lock(&mutex);
            auto* counted = dynamic_cast<CountedAction*>(action);
            sequences.append(counted ? counted->sequence : -1);
            types.append(action->Type());
            threads.append(QThread::currentThread());
            semaphoreSet.append(action->Semaphore() != nullptr);
        }
        busy.fetch_sub(1);
        if (markDone)
            action->SetDone(true);
    }
    QList<int> Sequences()
    {
        QMutexLocker lock(&mutex);
        return sequences;
    }

    bool markDone = true;
    std::atomic<int> busy{0};
    std::atomic<bool> overlapped{false};
    QMutex mutex;
    QList<int> sequences;
    QList<qint32> types;
    QList<QThread*> threads;
    QList<bool> semaphoreSet;
};

class FakeWindow : public HWindowOps
{
public:
    void ShowSelectedSignalsDialog() override { calls.append(QStringLiteral("dialog")); }
    void UpdateSignalViews(bool clear) override { calls.append(QStringLiteral("views %1").arg(clear)); }
    void SetTabEnabled(int index, bool enabled) override
    {
        calls.append(QStringLiteral("tab %1 %2").arg(index).arg(enabled));
    }
    void CloseFromAction() override { calls.append(QStringLiteral("close")); }
    QObject* ContextObject() override { return &context; }

    QStringList calls;
    QObject context;
};

}  // namespace

class ActionQueueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tenActionsFromThreeThreadsRunInAppendOrder()
    {
        Recorder recorder;
        {
            HActionQueue queue(&recorder);
            QMutex appendOrder;
            int next = 0;
            const auto source = [&](int count) {
                for (int i = 0; i < count; ++i) {
                    QMutexLocker lock(&appendOrder);
                    queue.Append(new CountedAction(500, next++));
                }
            };
            std::thread a(source, 4), b(source, 3), c(source, 3);
            a.join();
            b.join();
            c.join();
            QVERIFY(ZarTest::WaitFor([&] { return recorder.Sequences().size() == 10; }));
        }
        QCOMPARE(recorder.Sequences(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(!recorder.overlapped);
        QCOMPARE(liveActions.load(), 0);
    }

    // The queue goes once the actions queued before ran, also when its
    // thread is slow to end: the thread is left to end by itself, never
    // ended by force, and goes with its worker afterwards.
    void queueGoesWhileItsThreadIsSlowToEnd()
    {
        Recorder recorder;
        auto* queue = new HActionQueue(&recorder);
        ZarTest::SlowThreadEnd slow(queue->findChild<QThread*>());
        QVERIFY(slow.Exists());
        queue->Append(new CountedAction(500, 1));
        queue->Append(new CountedAction(500, 2));
        delete queue;
        QCOMPARE(recorder.Sequences(), (QList<int>{1, 2}));
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QCOMPARE(liveActions.load(), 0);
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    void waitingEmitterResumesAfterHandling_data()
    {
        QTest::addColumn<bool>("guiAction");
        QTest::addColumn<bool>("fromGuiThread");
        QTest::newRow("queue action, emitter on a worker thread") << false << false;
        QTest::newRow("queue action, emitter on the GUI thread") << false << true;
        QTest::newRow("GUI action, emitter on a worker thread") << true << false;
        QTest::newRow("GUI action, emitter on the GUI thread keeps the loop turning") << true << true;
    }
    void waitingEmitterResumesAfterHandling()
    {
        QFETCH(bool, guiAction);
        QFETCH(bool, fromGuiThread);
        Recorder recorder;
        HActionQueue queue(&recorder);
        std::atomic<bool> returned{false};
        const auto emitAndWait = [&] {
            HActionEmit emitter;
            QObject::connect(&emitter, &HActionEmit::Action, &queue, [&queue](HAction* a) { queue.Append(a); });
            auto* action = new CountedAction(501);
            action->SetRunInGuiThread(guiAction);
            emitter.EmitAction(action, true);
            returned = true;
        };
        if (fromGuiThread) {
            emitAndWait();
            QVERIFY(returned);
        } else {
            QThread worker;
            QObject runner;
            runner.moveToThread(&worker);
            worker.start();
            QMetaObject::invokeMethod(&runner, emitAndWait, Qt::QueuedConnection);
            QVERIFY(ZarTest::WaitFor([&] { return returned.load(); }));
            worker.quit();
            worker.wait();
        }
        QCOMPARE(recorder.types, QList<qint32>{501});
        QCOMPARE(recorder.semaphoreSet, QList<bool>{true});
        QThread* gui = QCoreApplication::instance()->thread();
        QCOMPARE(recorder.threads.first() == gui, guiAction);
        QVERIFY(ZarTest::WaitFor([] { return liveActions.load() == 0; }));
    }

    // Waits nest on the GUI thread: a queued call (Halvern's start-up
    // loading its project) runs while a tab change waits for its action and
    // waits in turn. Each wait ends when its own action is done, whichever
    // loop's poll comes first.
    void nestedWaitsOnTheGuiThreadEndWithTheirOwnActions()
    {
        Recorder recorder;
        HActionQueue queue(&recorder);
        HActionEmit emitter;
        queue.Attach(&emitter, &HActionEmit::Action);
        // A wait that never ends would hold this thread: the watchdog ends
        // the test instead.
        std::mutex mutex;
        std::condition_variable over;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!over.wait_for(lock, std::chrono::seconds(30), [&] { return finished; }))
                qFatal("A nested wait for an action never ended.");
        });
        for (int round = 0; round < 50; ++round) {
            bool innerReturned = false;
            bool innerSawItsAction = false;
            QMetaObject::invokeMethod(
                &emitter,
                [&] {
                    auto* inner = new CountedAction(506, 2 * round + 1);
                    inner->SetRunInGuiThread(true);
                    emitter.EmitAction(inner, true);
                    innerSawItsAction = recorder.Sequences().contains(2 * round + 1);
                    innerReturned = true;
                },
                Qt::QueuedConnection);
            auto* outer = new CountedAction(506, 2 * round);
            outer->SetRunInGuiThread(true);
            emitter.EmitAction(outer, true);
            QVERIFY(recorder.Sequences().contains(2 * round));
            QVERIFY(ZarTest::WaitFor([&] { return innerReturned; }));
            QVERIFY2(innerSawItsAction, qPrintable(QString::number(round)));
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        over.notify_all();
        watchdog.join();
        QVERIFY(ZarTest::WaitFor([] { return liveActions.load() == 0; }));
    }

    void unwaitedActionIsDeletedWithoutSemaphore()
    {
        Recorder recorder;
        HActionQueue queue(&recorder);
        HActionEmit emitter;
        queue.Attach(&emitter, &HActionEmit::Action);
        emitter.EmitAction(new CountedAction(502), false);
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Sequences().size() == 1 && liveActions.load() == 0; }));
        QCOMPARE(recorder.semaphoreSet, QList<bool>{false});
    }

    void actionKeptByItsCreatorIsNotDeleted()
    {
        Recorder recorder;
        // The creator's copy outlives the queue: the queue still looks at the
        // action after its handler marked it done.
        auto owned = std::make_unique<CountedAction>(503);
        CountedAction* action = owned.get();
        action->SetAutoDelete(false);
        {
            HActionQueue queue(&recorder);
            queue.Append(action);
            // The handler records the action first and marks it done after.
            QVERIFY(ZarTest::WaitFor([&] { return recorder.Sequences().size() == 1 && action->Done(); }));
        }
        QCOMPARE(liveActions.load(), 1);
    }

    void destroyingTheQueueRunsPendingGuiActionsFirst()
    {
        Recorder recorder;
        {
            HActionQueue queue(&recorder);
            for (int i = 0; i < 3; ++i) {
                auto* action = new CountedAction(504, i);
                action->SetRunInGuiThread(true);
                queue.Append(action);
            }
        }
        QCOMPARE(recorder.Sequences(), (QList<int>{0, 1, 2}));
        QCOMPARE(liveActions.load(), 0);
    }

    void chainOffersUndoneActionsInOrder_data()
    {
        QTest::addColumn<qint32>("type");
        QTest::addColumn<QStringList>("windowCalls");
        QTest::addColumn<bool>("reachesLaterHandlers");
        QTest::newRow("refresh signal views") << qint32(134) << QStringList{"views 0"} << false;
        QTest::newRow("signal selection dialog") << qint32(257) << QStringList{"dialog"} << false;
        QTest::newRow("disable first tab") << qint32(260) << QStringList{"tab 0 0"} << false;
        QTest::newRow("enable first tab") << qint32(261) << QStringList{"tab 0 1"} << false;
        QTest::newRow("unit removal goes on down the chain") << qint32(70) << QStringList{} << true;
        QTest::newRow("unknown type passes every handler") << qint32(999) << QStringList{} << true;
    }
    void chainOffersUndoneActionsInOrder()
    {
        QFETCH(qint32, type);
        QFETCH(QStringList, windowCalls);
        QFETCH(bool, reachesLaterHandlers);
        FakeWindow window;
        Recorder drunes, signalHandler, captures;
        drunes.markDone = false;
        signalHandler.markDone = false;
        captures.markDone = false;
        HActionHandler handler(&window, nullptr, &drunes, &signalHandler, &captures);
        CountedAction action(type);
        handler.Handle(&action);
        QCOMPARE(window.calls, windowCalls);
        QCOMPARE(action.Done(), !reachesLaterHandlers);
        const QList<qint32> expected = reachesLaterHandlers ? QList<qint32>{type} : QList<qint32>{};
        QCOMPARE(drunes.types, expected);
        QCOMPARE(signalHandler.types, expected);
        QCOMPARE(captures.types, expected);
    }

    void firstHandlerToFinishEndsTheChain()
    {
        Recorder drunes, signalHandler, captures;
        drunes.markDone = false;
        HActionHandler handler(nullptr, nullptr, &drunes, &signalHandler, &captures);
        CountedAction action(130);
        handler.Handle(&action);
        QCOMPARE(drunes.types, QList<qint32>{130});
        QCOMPARE(signalHandler.types, QList<qint32>{130});
        QVERIFY(captures.types.isEmpty());
    }

    void typeTravelsThroughADataStream()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << HAction(384);
        QCOMPARE(bytes, QByteArray::fromHex("00000180"));
        HAction back(0);
        QDataStream in(bytes);
        in >> back;
        QCOMPARE(back.Type(), 384);
    }

    void closeActionIsDoneBeforeTheWindowCloses()
    {
        FakeWindow window;
        HActionHandler handler(&window, nullptr, nullptr, nullptr, nullptr);
        HActionQueue queue(&handler);
        HActionEmit emitter;
        queue.Attach(&emitter, &HActionEmit::Action);
        emitter.EmitAction(new CountedAction(35), true);
        QVERIFY(window.calls.isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return window.calls == QStringList{"close"}; }));
    }
};

ZAR_TEST(ActionQueueTest)
#include "tst_actionqueue.moc"
