#include "ZarTest.h"

#include "viewer/model/ShellActions.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/UserActionHandler.h"
#include "viewer/model/UserActionQueue.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr qint32 GateType = 300;  // held until the test opens the gate
constexpr qint32 IgnoredType = 301;

// Counts its deletions, so tests see what the queue dropped.
class CountedAction : public UserAction
{
public:
    CountedAction(qint32 type, qint32 threadType, std::atomic<int>* deleted)
        : UserAction(UserActionSource::Window, type, threadType), deleted(deleted)
    {
    }
    ~CountedAction() override { ++*deleted; }

private:
    std::atomic<int>* deleted;
};

// Dropped unhandled, it opens the gate that holds the worker.
class GateOpener : public CountedAction
{
public:
    GateOpener(QSemaphore* gate, std::atomic<int>* deleted)
        : CountedAction(UserActionType::AllSignals, UserActionThread::Worker, deleted), gate(gate)
    {
    }
    ~GateOpener() override { gate->release(); }

private:
    QSemaphore* gate;
};

struct Handled
{
    qint32 type;
    bool onGuiThread;
    QString threadName;
    QString text;  // of a find
};

// Records every action it takes (all but IgnoredType); holds the worker on
// GateType actions until the gate opens.
class Recorder : public UserActionHandler
{
public:
    void Handle(UserAction* action) override
    {
        if (action->getType() == IgnoredType)
            return;
        Handled entry{action->getType(), QThread::currentThread() == qApp->thread(),
                      QThread::currentThread()->objectName(), QString()};
        if (auto* find = dynamic_cast<UserActionFind*>(action))
            entry.text = find->text;
        {
            QMutexLocker lock(&mutex);
            handled.append(entry);
        }
        if (action->getType() == GateType) {
            ++gatesReached;
            // Bounded: a case whose gate never opens fails instead of hanging.
            gate.tryAcquire(1, 60000);
        }
        if (onHandle)
            onHandle(action);
        action->setHandled(true);
    }

    QList<Handled> Entries()
    {
        QMutexLocker lock(&mutex);
        return handled;
    }
    QList<qint32> Types()
    {
        QList<qint32> types;
        for (const Handled& entry : Entries())
            types.append(entry.type);
        return types;
    }

    // The close asks to cut off the running action: counted, and with
    // cancelOpensGate the gate opens, as a bus edit ends when cancelled.
    void CancelWork() override
    {
        ++cancels;
        if (cancelOpensGate)
            gate.release();
    }

    QSemaphore gate;
    std::atomic<int> gatesReached{0};
    std::atomic<int> cancels{0};
    bool cancelOpensGate = false;
    std::function<void(UserAction*)> onHandle;

private:
    QMutex mutex;
    QList<Handled> handled;
};

UserAction* Gate()
{
    return new UserAction(UserActionSource::Window, GateType, UserActionThread::Worker);
}

UserAction* WorkerAction(qint32 type)
{
    return new UserAction(UserActionSource::Window, type, UserActionThread::Worker);
}

UserActionMouse* MouseMove(int x)
{
    auto* mouse = new UserActionMouse(UserActionSource::WaveArea, UserActionType::Mouse, UserActionThread::Worker);
    mouse->move = true;
    mouse->position = QPoint(x, 7);
    return mouse;
}

UserActionFind* FindByName(const QString& text)
{
    auto* find = new UserActionFind(UserActionSource::NameColumn, UserActionType::Find, UserActionThread::Worker);
    find->byName = true;
    find->forward = true;
    find->text = text;
    return find;
}

using MakeActions = std::function<QList<UserAction*>()>;

}  // namespace

Q_DECLARE_METATYPE(MakeActions)

class UserActionQueueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void servedInOrderOnTheWorker()
    {
        Recorder recorder;
        UserActionQueue queue(&recorder);
        for (qint32 type : {4, 65, 11, 80, 81})
            queue.Add(WorkerAction(type));
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Entries().size() == 5; }));
        QCOMPARE(recorder.Types(), (QList<qint32>{4, 65, 11, 80, 81}));
        for (const Handled& entry : recorder.Entries()) {
            QVERIFY(!entry.onGuiThread);
            QCOMPARE(entry.threadName, QStringLiteral("UserActionQueueWorker"));
        }
    }

    void mergesRepeatsWaitingAtTheTail_data()
    {
        QTest::addColumn<MakeActions>("make");
        QTest::addColumn<QList<qint32>>("handledTypes");
        QTest::addColumn<QStringList>("findTexts");

        QTest::newRow("two zoom-ins while the first waits: one")
            << MakeActions([] { return QList<UserAction*>{ShellActions::ZoomIn(), ShellActions::ZoomIn()}; })
            << QList<qint32>{48} << QStringList();
        QTest::newRow("a repeat not at the tail stays")
            << MakeActions([] {
                   return QList<UserAction*>{ShellActions::ZoomIn(), ShellActions::ZoomOut(), ShellActions::ZoomIn()};
               })
            << QList<qint32>{48, 49, 48} << QStringList();
        QTest::newRow("mouse moves to two positions: both")
            << MakeActions([] { return QList<UserAction*>{MouseMove(10), MouseMove(11)}; }) << QList<qint32>{96, 96}
            << QStringList();
        QTest::newRow("mouse moves to one position: one")
            << MakeActions([] { return QList<UserAction*>{MouseMove(10), MouseMove(10)}; }) << QList<qint32>{96}
            << QStringList();
        QTest::newRow("a find differing only in its text is dropped")
            << MakeActions([] { return QList<UserAction*>{FindByName("clk"), FindByName("rst")}; })
            << QList<qint32>{144} << QStringList{"clk"};
        QTest::newRow("two snap clicks: both")
            << MakeActions([] {
                   return QList<UserAction*>{ShellActions::SnapTransition(), ShellActions::SnapTransition()};
               })
            << QList<qint32>{144, 144} << QStringList{"", ""};
    }
    void mergesRepeatsWaitingAtTheTail()
    {
        QFETCH(MakeActions, make);
        QFETCH(QList<qint32>, handledTypes);
        QFETCH(QStringList, findTexts);

        Recorder recorder;
        UserActionQueue queue(&recorder);
        queue.Add(Gate());
        QVERIFY(ZarTest::WaitFor([&] { return recorder.gatesReached == 1; }));
        for (UserAction* action : make())
            queue.Add(action);
        recorder.gate.release();

        QList<qint32> expected{GateType};
        expected += handledTypes;
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Entries().size() >= expected.size(); }));
        // Nothing else trickles in after the wait.
        queue.Add(WorkerAction(4));
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Entries().size() == expected.size() + 1; }));
        expected.append(4);
        QCOMPARE(recorder.Types(), expected);
        QStringList texts;
        for (const Handled& entry : recorder.Entries())
            if (entry.type == UserActionType::Find)
                texts.append(entry.text);
        QCOMPARE(texts, findTexts);
    }

    void repeatWhileItsTwinIsHandledIsKept()
    {
        Recorder recorder;
        UserActionQueue queue(&recorder);
        queue.Add(Gate());
        QVERIFY(ZarTest::WaitFor([&] { return recorder.gatesReached == 1; }));
        // The first gate has left the list: the second is no repeat of a waiting one.
        queue.Add(Gate());
        recorder.gate.release(2);
        QVERIFY(ZarTest::WaitFor([&] { return recorder.gatesReached == 2; }));
        QCOMPARE(recorder.Types(), (QList<qint32>{GateType, GateType}));
    }

    void guiThreadActionRunsThereWhileTheWorkerWaits()
    {
        Recorder recorder;
        int workerActionsSeenDuringGuiAction = -1;
        recorder.onHandle = [&](UserAction* action) {
            if (action->getType() == UserActionType::EditSettings)
                workerActionsSeenDuringGuiAction = recorder.Entries().size() - 1;
        };
        UserActionQueue queue(&recorder);
        queue.Add(ShellActions::EditSettings());
        queue.Add(WorkerAction(65));
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Entries().size() == 2; }));
        const QList<Handled> entries = recorder.Entries();
        QCOMPARE(entries.at(0).type, 6);
        QVERIFY(entries.at(0).onGuiThread);
        QCOMPARE(entries.at(1).type, 65);
        QVERIFY(!entries.at(1).onGuiThread);
        QCOMPARE(workerActionsSeenDuringGuiAction, 0);
    }

    void anActionNoHandlerTakesIsDeleted()
    {
        Recorder recorder;
        std::atomic<int> deleted{0};
        UserActionQueue queue(&recorder);
        queue.Add(new CountedAction(IgnoredType, UserActionThread::Worker, &deleted));
        queue.Add(new CountedAction(IgnoredType, UserActionThread::Gui, &deleted));
        QVERIFY(ZarTest::WaitFor([&] { return deleted == 2; }));
        QVERIFY(recorder.Entries().isEmpty());
    }

    void duringADragOnlyTheStoreActionGetsThrough_data()
    {
        QTest::addColumn<qint32>("nestedType");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("store and refresh") << qint32(UserActionType::StoreWavesAndRefresh) << true;
        QTest::newRow("mouse") << qint32(UserActionType::Mouse) << false;
        QTest::newRow("another drag") << qint32(UserActionType::DragAndDrop) << false;
    }
    void duringADragOnlyTheStoreActionGetsThrough()
    {
        QFETCH(qint32, nestedType);
        QFETCH(bool, reaches);
        Recorder recorder;
        std::atomic<int> deleted{0};
        std::unique_ptr<UserActionQueue> queue;
        // A drop inside the drag's own event loop hands its action straight in.
        recorder.onHandle = [&](UserAction* action) {
            if (action->getType() == UserActionType::DragAndDrop && action->getSource() == UserActionSource::NameColumn)
                queue->Handle(new CountedAction(nestedType, UserActionThread::Gui, &deleted));
        };
        queue = std::make_unique<UserActionQueue>(&recorder);
        queue->Add(new UserActionDragAndDrop(UserActionSource::NameColumn, UserActionType::DragAndDrop,
                                             UserActionThread::Gui));
        QVERIFY(ZarTest::WaitFor([&] { return deleted == 1; }));
        QList<qint32> expected{UserActionType::DragAndDrop};
        if (reaches)
            expected.append(nestedType);
        QCOMPARE(recorder.Types(), expected);

        // After the drag everything gets through again.
        queue->Add(WorkerAction(UserActionType::Mouse));
        QVERIFY(ZarTest::WaitFor([&] { return recorder.Types().last() == UserActionType::Mouse; }));
        queue.reset();
    }

    // A window that closes behind a long action: the inputs queued behind
    // it are dropped unserved, the store an edit left behind is served, and
    // what arrives meanwhile is discarded.
    void closingDropsWhatWaitsButTheStores()
    {
        Recorder recorder;
        std::atomic<int> deleted{0};
        auto* queue = new UserActionQueue(&recorder);
        recorder.onHandle = [&](UserAction* action) {
            if (action->getType() == UserActionType::StoreWavesAndRefresh)
                queue->Add(new CountedAction(4, UserActionThread::Worker, &deleted));
        };
        queue->Add(Gate());
        QVERIFY(ZarTest::WaitFor([&] { return recorder.gatesReached == 1; }));
        // The first action dropped lets the long one end: were the waiting
        // ones served instead, the close would wait on the gate.
        queue->Add(new GateOpener(&recorder.gate, &deleted));
        queue->Add(new CountedAction(UserActionType::ExportWaves, UserActionThread::Gui, &deleted));
        queue->Add(new UserAction(UserActionSource::NameColumn, UserActionType::StoreWavesAndRefresh,
                                  UserActionThread::Worker));
        queue->Add(new CountedAction(UserActionType::ZoomIn, UserActionThread::Worker, &deleted));
        delete queue;
        QCOMPARE(recorder.Types(), (QList<qint32>{GateType, UserActionType::StoreWavesAndRefresh}));
        QCOMPARE(deleted.load(), 4);
    }

    // A window that closes while an action runs that nothing else would
    // end: the handlers are told to cut it off, and of the stores waiting
    // the last of each source is served (each stores the whole tree).
    void closingCutsOffTheRunningActionAndServesTheLastStore()
    {
        Recorder recorder;
        recorder.cancelOpensGate = true;
        std::atomic<int> deleted{0};
        auto* queue = new UserActionQueue(&recorder);
        queue->Add(Gate());
        QVERIFY(ZarTest::WaitFor([&] { return recorder.gatesReached == 1; }));
        auto store = [](qint32 source) {
            return new UserAction(source, UserActionType::StoreWavesAndRefresh, UserActionThread::Worker);
        };
        queue->Add(store(UserActionSource::NameColumn));
        queue->Add(new CountedAction(UserActionType::ZoomIn, UserActionThread::Worker, &deleted));
        queue->Add(store(UserActionSource::Window));
        queue->Add(new CountedAction(UserActionType::ZoomOut, UserActionThread::Worker, &deleted));
        queue->Add(store(UserActionSource::NameColumn));
        delete queue;
        QCOMPARE(recorder.cancels.load(), 1);
        QCOMPARE(recorder.Types(), (QList<qint32>{GateType, UserActionType::StoreWavesAndRefresh,
                                                  UserActionType::StoreWavesAndRefresh}));
        QCOMPARE(deleted.load(), 2);
    }
};

ZAR_TEST(UserActionQueueTest)
#include "tst_useractionqueue.moc"
