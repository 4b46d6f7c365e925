#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "common/ZarCmd.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>

namespace {

// A handler whose behaviour the test gives as a function.
class FnHandler : public ZarCmdHandler
{
public:
    explicit FnHandler(std::function<void(ZarCmd*)> fn, QObject* parent = nullptr)
        : ZarCmdHandler(parent), fn(std::move(fn))
    {
    }
    void Handle(ZarCmd* cmd) override { fn(cmd); }

private:
    std::function<void(ZarCmd*)> fn;
};

// Types of the commands destroyed so far, written by the worker thread.
class Trace
{
public:
    void append(quint32 type)
    {
        QMutexLocker lock(&mutex);
        types.append(type);
    }
    int size() const
    {
        QMutexLocker lock(&mutex);
        return types.size();
    }
    bool isEmpty() const { return size() == 0; }

private:
    mutable QMutex mutex;
    QList<quint32> types;
};

// A command that records its own destruction.
class TracedCmd : public ZarCmd
{
public:
    TracedCmd(quint32 type, Trace* deleted, qint32 threadType = AnyThread)
        : ZarCmd(type, threadType), deleted(deleted)
    {
    }
    ~TracedCmd() override
    {
        if (deleted)
            deleted->append(type);
    }
    Trace* deleted;
};

}  // namespace

class ZarCmdTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toStringAppendsThreeLinesAndABlankOne()
    {
        ZarCmd cmd(0x1201, 1);
        QString text = QStringLiteral("head\n");
        cmd.ToString(text);
        QCOMPARE(text, QStringLiteral("head\ntype : 0x00001201\nthreadType : 1\nhandled : 0\n\n"));
    }

    void mergeResTakesOnlyFailures()
    {
        ZarCmd cmd(1);
        ZarRes empty;
        cmd.MergeRes(empty);
        QVERIFY(!cmd.result);

        ZarRes warning;
        warning.AddError(3, QStringLiteral("w"), 3);
        warning.showMsgBox = false;
        cmd.MergeRes(warning);
        QVERIFY(cmd.result && cmd.resultOwned);
        QCOMPARE(cmd.result->Count(), 0);
        QVERIFY(!cmd.result->showMsgBox);

        ZarRes error;
        error.AddError(4, QStringLiteral("e"));
        cmd.MergeRes(error);
        QCOMPARE(cmd.result->Codes(), QList<quint32>{4});
        QVERIFY(cmd.result->showMsgBox);
    }

    void destructorReleasesWaitingSender()
    {
        QSemaphore sem;
        auto* cmd = new ZarCmd(1);
        cmd->doneSemaphore = &sem;
        delete cmd;
        QCOMPARE(sem.available(), 1);
    }

    void chainStopsAtTheFirstHandlerThatTakesIt()
    {
        QStringList calls;
        ZarCmdHandler root;
        FnHandler a([&](ZarCmd*) { calls << "a"; });
        FnHandler b([&](ZarCmd* c) {
            calls << "b";
            c->handled = true;
        });
        FnHandler c([&](ZarCmd*) { calls << "c"; });
        root.AddHandler(&a);
        root.AddHandler(&b);
        root.AddHandler(&c);
        ZarCmd cmd(1);
        root.Handle(&cmd);
        QCOMPARE(calls, (QStringList{"a", "b"}));

        calls.clear();
        ZarCmd done(2);
        done.handled = true;
        root.Handle(&done);
        QVERIFY(calls.isEmpty());

        QVERIFY(root.RemoveHandler(&b));
        QVERIFY(!root.RemoveHandler(&b));
        ZarCmd again(3);
        root.Handle(&again);
        QCOMPARE(calls, (QStringList{"a", "c"}));
    }

    void guiThreadCommandOnGuiThreadIsDirect()
    {
        ZarCmdHandler root;
        QThread* ranOn = nullptr;
        FnHandler child([&](ZarCmd* c) {
            ranOn = QThread::currentThread();
            c->handled = true;
        });
        root.AddHandler(&child);
        QSignalSpy handOffs(&root, &ZarCmdHandler::HandleReq);
        ZarCmd cmd(1, ZarCmd::GuiThread);
        root.Handle(&cmd);
        QVERIFY(cmd.handled);
        QCOMPARE(ranOn, QThread::currentThread());
        QCOMPARE(handOffs.count(), 0);
    }

    // The queue's worker hands a GUI-thread command to the GUI thread and
    // continues only once the GUI thread has handled it.
    void guiThreadCommandFromWorkerRunsOnGuiThread()
    {
        ZarCmdHandler root;
        QThread* ranOn = nullptr;
        QStringList order;
        QMutex orderMutex;
        FnHandler child([&](ZarCmd* c) {
            ranOn = QThread::currentThread();
            QThread::msleep(50);
            QMutexLocker lock(&orderMutex);
            order << QStringLiteral("gui %1").arg(c->type);
            c->handled = true;
        });
        FnHandler tail([&](ZarCmd* c) {
            QMutexLocker lock(&orderMutex);
            order << QStringLiteral("worker %1").arg(c->type);
            c->handled = true;
        });
        root.AddHandler(&child);
        ZarCmdQueue queue(&root, false);

        Trace deleted;
        queue.Add(new TracedCmd(1, &deleted, ZarCmd::GuiThread));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 1; }));
        QCOMPARE(ranOn, QThread::currentThread());
        root.RemoveHandler(&child);
        root.AddHandler(&tail);
        queue.Add(new TracedCmd(2, &deleted));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 2; }));
        QCOMPARE(order, (QStringList{"gui 1", "worker 2"}));
    }

    void unhandledCommandIsFinishedOrPassedOn()
    {
        ZarCmdHandler root;
        {
            ZarCmdQueue queue(&root, false);
            Trace deleted;
            auto* cmd = new TracedCmd(7, &deleted);
            bool done = false;
            connect(cmd, &ZarCmd::CmdDone, this, [&] { done = true; }, Qt::DirectConnection);
            queue.Add(cmd);
            QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 1; }));
            QVERIFY(done);
        }
        {
            ZarCmdQueue queue(&root, true);
            QSignalSpy passed(&queue, &ZarCmdQueue::ZarCmdSignal);
            Trace deleted;
            auto* cmd = new TracedCmd(8, &deleted);
            queue.Add(cmd);
            QVERIFY(passed.wait(10000) || passed.count() == 1);
            QCOMPARE(passed.count(), 1);
            QCOMPARE(passed.at(0).at(0).value<ZarCmd*>(), static_cast<ZarCmd*>(cmd));
            QVERIFY(deleted.isEmpty());
            delete cmd;
        }
    }

    // [failing, skip-after-error, plain]: the second is dropped (finished,
    // carrying the cause), the third is served.
    void failedCommandDropsItsDependents()
    {
        QList<quint32> served;
        QMutex servedMutex;
        // The worker is held in the first command until all three are queued.
        QSemaphore gate;
        FnHandler handler([&](ZarCmd* c) {
            if (c->type == 1)
                gate.acquire();
            {
                QMutexLocker lock(&servedMutex);
                served << c->type;
            }
            c->handled = true;
            if (c->type == 1)
                c->Res().AddError(0x10, QStringLiteral("first failed"));
        });
        ZarCmdQueue queue(&handler, false);
        QSignalSpy logs(&queue, &ZarCmdQueue::Log);

        Trace deleted;
        auto* failing = new TracedCmd(1, &deleted);
        auto* dependent = new TracedCmd(2, &deleted);
        dependent->skipAfterError = true;
        auto* plain = new TracedCmd(3, &deleted);
        ZarRes dependentRes;
        dependent->result = &dependentRes;
        ZarCmdWait waitDependent(dependent);
        queue.Add(failing);
        queue.Add(dependent);
        queue.Add(plain);
        gate.release();

        QVERIFY(waitDependent.Wait(10000));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 3; }));
        QCOMPARE(served, (QList<quint32>{1, 3}));
        QVERIFY(dependentRes.HasError());
        QCOMPARE(dependentRes.Codes(), QList<quint32>{0x10});
        QVERIFY(dependentRes.Entry(0).shown);  // already reported once
        QVERIFY(ZarTest::WaitFor([&] { return logs.count() >= 1; }));
        QCoreApplication::processEvents();
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("first failed (ERROR : 0x00000010)"));
        QCOMPARE(logs.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Error);
    }

    void warningsAreNotLogged()
    {
        FnHandler handler([&](ZarCmd* c) {
            c->handled = true;
            c->Res().AddError(0x11, QStringLiteral("just a warning"), 3);
        });
        ZarCmdQueue queue(&handler, false);
        QSignalSpy logs(&queue, &ZarCmdQueue::Log);
        Trace deleted;
        queue.Add(new TracedCmd(1, &deleted));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 1; }));
        QCoreApplication::processEvents();
        QCOMPARE(logs.count(), 0);
    }

    // A receiver connected directly to the queue's signals may add commands
    // while it is called: the list mutex is not held then.
    void directReceiverMayAddCommands()
    {
        FnHandler handler([&](ZarCmd* c) {
            c->handled = c->type != 1;
            if (c->type == 1)
                c->Res().AddError(1, QStringLiteral("fail"));
        });
        ZarCmdQueue queue(&handler, false);
        Trace deleted;
        connect(&queue, &ZarCmdQueue::Log, &queue, [&](QString) { queue.Add(new TracedCmd(2, &deleted)); },
                Qt::DirectConnection);
        queue.Add(new TracedCmd(1, &deleted));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 2; }));
    }

    void commandsAddedWhileBusyAreServedInOrder()
    {
        QSemaphore gate;
        QList<quint32> served;
        FnHandler handler([&](ZarCmd* c) {
            if (c->type == 1)
                gate.acquire();
            served << c->type;
            c->handled = true;
        });
        ZarCmdQueue queue(&handler, false);
        Trace deleted;
        for (quint32 t = 1; t <= 5; ++t)
            queue.Add(new TracedCmd(t, &deleted));
        QVERIFY(!queue.IsEmpty());
        gate.release();
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 5; }));
        QCOMPARE(served, (QList<quint32>{1, 2, 3, 4, 5}));
        QVERIFY(queue.IsEmpty());
    }

    // A sender gives up after the time limit; the command finishing later
    // touches nothing of the sender's.
    void senderGivesUpAfterTimeout()
    {
        QCOMPARE(ZarCmdWait::DefaultTimeoutMs, 5000);
        QSemaphore gate;
        FnHandler handler([&](ZarCmd* c) {
            gate.acquire();
            c->handled = true;
            c->Res().AddError(0x22, QStringLiteral("late"));
        });
        ZarCmdQueue queue(&handler, false);
        Trace deleted;
        {
            ZarRes senderRes;
            auto* cmd = new TracedCmd(1, &deleted);
            cmd->result = &senderRes;
            ZarCmdWait wait(cmd);
            queue.Add(cmd);
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!wait.Wait());
            QVERIFY(timer.elapsed() >= 4900);
            QVERIFY(senderRes.IsEmpty());
        }  // the sender's result is gone now
        gate.release();
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 1; }));

        // Within the limit, the borrowed result receives the command's entries.
        gate.release();
        ZarRes senderRes;
        auto* cmd = new TracedCmd(2, &deleted);
        cmd->result = &senderRes;
        ZarCmdWait wait(cmd);
        queue.Add(cmd);
        QVERIFY(wait.Wait(10000, true));
        QCOMPARE(senderRes.Codes(), QList<quint32>{0x22});
    }

    // The queue goes also when its thread is slow to end: the thread is left
    // to end by itself, never ended by force, and goes with its worker
    // afterwards.
    void queueGoesWhileItsThreadIsSlowToEnd()
    {
        FnHandler handler([&](ZarCmd* c) { c->handled = true; });
        Trace deleted;
        auto* queue = new ZarCmdQueue(&handler, false);
        ZarTest::SlowThreadEnd slow(queue->findChild<QThread*>());
        QVERIFY(slow.Exists());
        for (quint32 t = 1; t <= 3; ++t)
            queue->Add(new TracedCmd(t, &deleted));
        QVERIFY(ZarTest::WaitFor([&] { return deleted.size() == 3; }));
        delete queue;
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }
};

ZAR_TEST(ZarCmdTest)
#include "tst_zarcmd.moc"
