#include "ZarTest.h"

#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcCmdHandlers.h"
#include "unitclient/DcEngineMain.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"

#include "common/ZarCmd.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <functional>

namespace {

// A handler whose behaviour the test gives as a function; it records the
// thread it ran on.
class FnHandler : public ZarCmdHandler
{
public:
    explicit FnHandler(std::function<void(ZarCmd*)> fn) : fn(std::move(fn)) {}
    void Handle(ZarCmd* cmd) override
    {
        thread = QThread::currentThread();
        fn(cmd);
    }

    std::function<void(ZarCmd*)> fn;
    std::atomic<QThread*> thread{nullptr};
};

// A view of the unit list that takes the commands offered to it.
class FakeView : public QObject
{
    Q_OBJECT
public:
    explicit FakeView(bool take) : take(take) {}
    Q_INVOKABLE void HandleCmd(ZarCmd* cmd)
    {
        offered.append(cmd->type);
        thread = QThread::currentThread();
        if (take)
            cmd->handled = true;
    }
    Q_INVOKABLE void HandleDruneAddRemove(ZarCmd* cmd) { HandleCmd(cmd); }

    bool take;
    QList<quint32> offered;
    QThread* thread = nullptr;
};

}  // namespace

class DcEngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void engineChainsItsHandlerFirstThenAddedOnesInOrder()
    {
        DcEngineMain engine(nullptr);
        QCOMPARE(engine.Queue()->objectName(), QStringLiteral("DcEngineMain"));
        QCOMPARE(engine.Root()->children.size(), 1);
        QCOMPARE(engine.Root()->children.first(), static_cast<ZarCmdHandler*>(engine.MainHandler()));

        QList<int> order;
        QMutex orderMutex;
        FnHandler first([&](ZarCmd*) {
            QMutexLocker lock(&orderMutex);
            order.append(1);
        });
        FnHandler second([&](ZarCmd* cmd) {
            QMutexLocker lock(&orderMutex);
            order.append(2);
            cmd->handled = true;
        });
        FnHandler third([&](ZarCmd*) {
            QMutexLocker lock(&orderMutex);
            order.append(3);
        });
        engine.AddHandler(&first);
        engine.AddHandler(&second);
        engine.AddHandler(&third);

        auto* cmd = new DcCmd(0x1234);
        ZarCmdWait waiter(cmd);
        engine.DcCmdSlot(cmd);
        QVERIFY(waiter.Wait(5000));
        {
            QMutexLocker lock(&orderMutex);
            QCOMPARE(order, (QList<int>{1, 2}));
        }
        // Served on the queue's worker thread, never the caller's.
        QVERIFY(first.thread.load() != nullptr);
        QVERIFY(first.thread.load() != QThread::currentThread());

        QVERIFY(engine.RemoveHandler(&second));
        QVERIFY(!engine.RemoveHandler(&second));
        auto* next = new DcCmd(0x1235);
        ZarCmdWait nextWaiter(next);
        engine.DcCmdSlot(next);
        QVERIFY(nextWaiter.Wait(5000));
        QMutexLocker lock(&orderMutex);
        QCOMPARE(order, (QList<int>{1, 2, 1, 3}));
    }

    void failedCommandIsLoggedThroughTheEngine()
    {
        DcEngineMain engine(nullptr);
        FnHandler failing([](ZarCmd* cmd) {
            cmd->Res().AddEntry(0x90010001u, QStringLiteral("Failed to communicate with the Drune."),
                                ZarRes::SevError);
            cmd->handled = true;
        });
        engine.AddHandler(&failing);
        QSignalSpy logs(&engine, &DcEngineMain::Log);
        engine.DcCmdSlot(new DcCmd(0x1002));
        QVERIFY(ZarTest::WaitFor([&] { return logs.count() == 1; }));
        QVERIFY(logs.first().at(0).toString().contains(QStringLiteral("Failed to communicate with the Drune.")));
        QCOMPARE(logs.first().at(1).value<ZarLog::MessageType>(), ZarLog::Error);
    }

    void emitWaitsAndCopiesTheResult_data()
    {
        QTest::addColumn<bool>("eventLoop");
        QTest::newRow("semaphore") << false;
        QTest::newRow("event loop") << true;
    }

    void emitWaitsAndCopiesTheResult()
    {
        QFETCH(bool, eventLoop);
        DcEngineMain engine(nullptr);
        FnHandler handler([](ZarCmd* cmd) {
            cmd->Res().AddEntry(0x80010004u, QStringLiteral("card offline"), ZarRes::SevError);
            cmd->handled = true;
        });
        engine.AddHandler(&handler);
        DcCmdEmit emitter;
        QCOMPARE(emitter.Timeout(), 5000);
        connect(&emitter, &DcCmdEmit::DcCmdSignal, &engine, &DcEngineMain::DcCmdSlot);

        ZarRes callers;
        auto* cmd = new DcCmd(0x1101);
        cmd->result = &callers;
        QVERIFY(emitter.Emit(cmd, true, eventLoop));
        QVERIFY(callers.HasCode(0x80010004u));
        QVERIFY(emitter.Result().HasCode(0x80010004u));
    }

    void emitGivesUpWithoutTouchingTheSenderAfterwards_data()
    {
        QTest::addColumn<bool>("eventLoop");
        QTest::newRow("semaphore") << false;
        QTest::newRow("event loop") << true;
    }

    void emitGivesUpWithoutTouchingTheSenderAfterwards()
    {
        QFETCH(bool, eventLoop);
        QSemaphore release;
        std::atomic<bool> finished{false};
        DcEngineMain engine(nullptr);
        FnHandler slow([&](ZarCmd* cmd) {
            release.acquire();
            cmd->Res().AddEntry(0x80010005u, QStringLiteral("late"), ZarRes::SevError);
            cmd->handled = true;
            finished = true;
        });
        engine.AddHandler(&slow);

        auto* callers = new ZarRes;
        {
            DcCmdEmit emitter;
            emitter.SetTimeout(200);
            connect(&emitter, &DcCmdEmit::DcCmdSignal, &engine, &DcEngineMain::DcCmdSlot);
            auto* cmd = new DcCmd(0x1101);
            cmd->result = callers;
            QTest::ignoreMessage(QtWarningMsg,
                                 eventLoop ? "DcCmdEmit: command timed out waiting for handler (event loop path)"
                                           : "DcCmdEmit: command timed out waiting for handler");
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!emitter.Emit(cmd, true, eventLoop));
            QVERIFY(timer.elapsed() < 4000);
            // The sender learns that it gave up: a time-out is a failure.
            QVERIFY(emitter.Result().HasCode(0x90010001u));
            QVERIFY(callers->HasCode(0x90010001u));
            QVERIFY(!callers->HasCode(0x80010005u));
        }
        // The sender is gone (its result freed); the late command must not
        // write into it.
        delete callers;
        release.release();
        QVERIFY(ZarTest::WaitFor([&] { return finished.load(); }));
        QVERIFY(ZarTest::WaitFor([&] { return engine.Queue()->IsEmpty(); }));
    }

    void interruptHandlerReportsLinkStateAfterUiHandler()
    {
        DruneIntf unit(false, nullptr);
        CmdHandlerUi ui;
        CmdHandlerIrq irq;
        FakeView view(false);
        ui.SetConnectionDialog(&view);
        unit.AddCmdHandler(&ui);
        unit.AddCmdHandler(&irq);

        // Received on this thread, as the main window receives it.
        QList<QPair<quint32, bool>> linkStates;
        connect(&irq, &CmdHandlerIrq::IpLinkState, this,
                [&](quint32 uuid, bool up) { linkStates.append(qMakePair(uuid, up)); });
        auto* cmd = new DcCmdIpLinkState;
        cmd->logicalUnitUuid = 42;
        cmd->linkUp = true;
        unit.DcCmdSlot(cmd);
        QVERIFY(ZarTest::WaitFor([&] { return linkStates.size() == 1; }));
        QCOMPARE(linkStates.first(), qMakePair(42u, true));
        // The view saw the command first, on the GUI thread.
        QCOMPARE(view.offered, (QList<quint32>{DcCmdType::IpLinkState}));
        QCOMPARE(view.thread, QThread::currentThread());
    }

    // The IP identification and the USB probe events become the handler's
    // signals with every field; a command of another class that carries one
    // of the interrupt codes is not taken for them.
    void interruptHandlerReportsIpInfoAndUsbProbe()
    {
        CmdHandlerIrq irq;
        QSignalSpy ipInfo(&irq, &CmdHandlerIrq::IpInfo);
        QSignalSpy probe(&irq, &CmdHandlerIrq::UsbProbeEvent);

        DcCmdIpInfo info;
        info.info.logicalUnitUuid = 9;
        info.info.matchingIpUuid = true;
        info.info.ipUuid = QStringLiteral("{a}");
        info.info.ecoCompatible = true;
        info.info.ecoId = 5;
        info.info.projectIpUuid = QStringLiteral("{b}");
        info.info.projectEcoId = 3;
        irq.Handle(&info);
        QVERIFY(info.handled);
        QCOMPARE(ipInfo.count(), 1);
        const DcIpInfo got = ipInfo.first().at(0).value<DcIpInfo>();
        QCOMPARE(got.logicalUnitUuid, 9u);
        QVERIFY(got.matchingIpUuid);
        QCOMPARE(got.ipUuid, QStringLiteral("{a}"));
        QVERIFY(got.ecoCompatible);
        QVERIFY(!got.matchingEcoId);
        QCOMPARE(got.ecoId, quint16(5));
        QCOMPARE(got.projectIpUuid, QStringLiteral("{b}"));
        QCOMPARE(got.projectEcoId, quint16(3));

        DcCmdUsbProbeEvent event;
        event.event.detached = true;
        event.event.name = QStringLiteral("ZP-1");
        event.event.vendorId = 0x1234;
        event.event.productId = 0x5678;
        irq.Handle(&event);
        QVERIFY(event.handled);
        QCOMPARE(probe.count(), 1);
        const DcUsbProbeEventInfo seen = probe.first().at(0).value<DcUsbProbeEventInfo>();
        QVERIFY(!seen.attached);
        QVERIFY(seen.detached);
        QCOMPARE(seen.name, QStringLiteral("ZP-1"));
        QCOMPARE(seen.vendorId, 0x1234u);
        QCOMPARE(seen.productId, 0x5678u);

        QSignalSpy linkState(&irq, &CmdHandlerIrq::IpLinkState);
        for (quint32 type : {DcCmdType::IpLinkState, DcCmdType::IpInfo, DcCmdType::UsbProbeEvent}) {
            DcCmd other(type);
            irq.Handle(&other);
            QVERIFY(!other.handled);
        }
        QCOMPARE(linkState.count(), 0);
        QCOMPARE(ipInfo.count(), 1);
        QCOMPARE(probe.count(), 1);
    }

    void uiHandlerOffersViewsInOrderUntilOneTakes()
    {
        DcEngineMain engine(nullptr);
        CmdHandlerUi ui;
        FakeView admin(false);
        FakeView connection(true);
        FakeView emergency(false);
        ui.SetAdminDialog(&admin);
        ui.SetConnectionDialog(&connection);
        ui.SetEmergencyDialog(&emergency);
        engine.AddHandler(&ui);

        auto* cmd = new DcCmd(0x1003);
        ZarCmdWait waiter(cmd);
        engine.DcCmdSlot(cmd);
        QVERIFY(waiter.Wait(5000, true));
        QCOMPARE(admin.offered.size(), 1);
        QCOMPARE(connection.offered.size(), 1);
        QVERIFY(emergency.offered.isEmpty());

        // A closed view is offered nothing.
        ui.SetConnectionDialog(nullptr);
        auto* next = new DcCmd(0x1003);
        ZarCmdWait nextWaiter(next);
        engine.DcCmdSlot(next);
        QVERIFY(nextWaiter.Wait(5000, true));
        QCOMPARE(connection.offered.size(), 1);
        QCOMPARE(emergency.offered.size(), 1);
    }

    void unitInterfaceWithoutUnit()
    {
        DruneIntf unit(false, nullptr);
        QVERIFY(!unit.Client()->IsConnected());
        QVERIFY(!unit.Client()->DeleteRemoteProject());
        unit.Client()->SetDeleteRemoteProject(true);
        QVERIFY(unit.Client()->DeleteRemoteProject());
        QVERIFY(unit.DisconnectDrune().IsEmpty());

        qint32 handle = -1;
        const ZarRes open = unit.Open(QStringLiteral("HOME/x.sdf"), QIODevice::ReadOnly, handle);
        QVERIFY(open.HasCode(0x80020001u));
        QVERIFY(open.Entry(0).text.contains(QStringLiteral("HOME/x.sdf")));
        QCOMPARE(handle, -1);
        qint64 size = 0;
        QVERIFY(unit.Size(QStringLiteral("HOME/x.sdf"), size).HasError());
    }
};

ZAR_TEST(DcEngineTest)
#include "tst_dcengine.moc"
