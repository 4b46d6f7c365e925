#include "ZarTest.h"

#include "mergent/MgCmd.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace {

// The main window's dispatch as far as these tests need it: answers
// MgCmdGetProjectFile, leaves other codes unhandled, deletes every command.
class Dispatcher : public QObject
{
    Q_OBJECT
public:
    QString projectFile = QStringLiteral("/p/cfg.mgc");
    int dispatched = 0;
    int handled = 0;

public Q_SLOTS:
    void CmdHandler(MgCmd* cmd)
    {
        ++dispatched;
        if (cmd->Code() == MgCmdGetProjectFile::Type) {
            *static_cast<MgCmdGetProjectFile*>(cmd)->path = projectFile;
            cmd->handled = true;
            ++handled;
        }
        delete cmd;
    }
};

class UnknownCmd : public MgCmd
{
    Q_OBJECT
public:
    explicit UnknownCmd(std::atomic<bool>* deleted) : MgCmd(0x1FFF), deleted(deleted) {}
    ~UnknownCmd() override { deleted->store(true); }
    std::atomic<bool>* deleted;
};

}  // namespace

class MgCmdTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guiThreadSenderIsAnsweredAtOnce()
    {
        Dispatcher dispatcher;
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, &dispatcher, &Dispatcher::CmdHandler);
        QString path;
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetProjectFile(&path), MgCmdWaitMode::Wait));
        QCOMPARE(path, QStringLiteral("/p/cfg.mgc"));
    }

    void guiThreadSenderWithoutWaitGetsItsAnswerToo()
    {
        Dispatcher dispatcher;
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, &dispatcher, &Dispatcher::CmdHandler);
        QString path;
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetProjectFile(&path), MgCmdWaitMode::NoWait));
        QCOMPARE(path, QStringLiteral("/p/cfg.mgc"));
    }

    void workerSenderGetsTheAnswerAfterDispatch()
    {
        Dispatcher dispatcher;
        QString path;
        bool inTime = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            MgCmdEmit emitter;
            connect(&emitter, &MgCmdEmit::Cmd, &dispatcher, &Dispatcher::CmdHandler);
            inTime = SendMgCmd(&emitter, new MgCmdGetProjectFile(&path), MgCmdWaitMode::Wait);
        }));
        worker->start();
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QVERIFY(inTime);
        QCOMPARE(path, QStringLiteral("/p/cfg.mgc"));
        QCOMPARE(dispatcher.handled, 1);
    }

    void lateDispatchLeavesTheSenderAlone()
    {
        Dispatcher dispatcher;
        // The sender's payload outlives its wait here only so that the test
        // can look at it after the late dispatch.
        auto path = std::make_shared<QString>(QStringLiteral("untouched"));
        bool inTime = true;
        std::unique_ptr<QThread> worker(QThread::create([&, path] {
            MgCmdEmit emitter;
            connect(&emitter, &MgCmdEmit::Cmd, &dispatcher, &Dispatcher::CmdHandler);
            inTime = SendMgCmd(&emitter, new MgCmdGetProjectFile(path.get()), MgCmdWaitMode::Wait, 100);
        }));
        worker->start();
        QVERIFY(worker->wait(5000));  // the GUI thread dispatches nothing meanwhile
        QVERIFY(!inTime);
        QCOMPARE(*path, QStringLiteral("untouched"));
        QVERIFY(ZarTest::WaitFor([&] { return dispatcher.handled == 1; }));
        QCOMPARE(*path, QStringLiteral("untouched"));
    }

    void unknownCodeIsDeletedAndReleasesItsSender()
    {
        Dispatcher dispatcher;
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, &dispatcher, &Dispatcher::CmdHandler);
        std::atomic<bool> deleted{false};
        QVERIFY(SendMgCmd(&emitter, new UnknownCmd(&deleted), MgCmdWaitMode::Wait));
        QVERIFY(deleted.load());
        QCOMPARE(dispatcher.dispatched, 1);
        QCOMPARE(dispatcher.handled, 0);
    }

    void commandWithoutReceiverIsDeleted()
    {
        MgCmdEmit emitter;
        std::atomic<bool> deleted{false};
        QVERIFY(SendMgCmd(&emitter, new UnknownCmd(&deleted), MgCmdWaitMode::Wait));
        QVERIFY(deleted.load());
    }

    void removeSignalsForms()
    {
        MgCmdRemoveSignals all(true);
        QVERIFY(all.all);
        QCOMPARE(all.sourceId, -1);
        QVERIFY(!all.hasNames);
        const QStringList names{QStringLiteral("a")};
        MgCmdRemoveSignals some(3, &names);
        QVERIFY(!some.all);
        QCOMPARE(some.sourceId, 3);
        QCOMPARE(some.names, names);
        QCOMPARE(some.Code(), 0x1005);
    }

    void resultsAreMergedIntoTheSenders()
    {
        Dispatcher dispatcher;
        dispatcher.disconnect();
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, this, [](MgCmd* cmd) {
            static_cast<MgCmdCheckOutputConfig*>(cmd)->result->AddEntry(0x81003003u, QStringLiteral("none"),
                                                                        ZarRes::SevError);
            cmd->handled = true;
            delete cmd;
        });
        ZarRes res;
        res.AddEntry(0x81001001u, QStringLiteral("earlier"), ZarRes::SevError);
        QVERIFY(SendMgCmd(&emitter, new MgCmdCheckOutputConfig(&res), MgCmdWaitMode::Wait));
        QCOMPARE(res.Codes(), (QList<quint32>{0x81001001u, 0x81003003u}));
    }
};

ZAR_TEST(MgCmdTest)
#include "tst_mgcmd.moc"
