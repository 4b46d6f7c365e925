// The fusion run against a fusion tool that stops answering one of its
// calls: the run ends by that call's deadline with an error naming the tool
// and the call, and a stop while the call waits ends it at once, so the
// owner goes and the thread ends with nothing of the capture left in use.
// The tool is started as the run starts it: in Probe mode on this PC (a
// stand-in program writes the silent service's port back over the
// handshake), otherwise by the unit host's mediator.

#include "HCaptureFixture.h"
#include "SilentFusionTool.h"
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "halvern/HMergent.h"
#include "halvern/HSession.h"
#include "standins/mediator/MediatorStandin.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <signal.h>

namespace {

// A capture of two sessions whose fusion runs on the first one's unit.
struct FusionCapture
{
    HCaptureFixture fx;
    std::unique_ptr<HCapture> capture;

    FusionCapture(int mode, quint16 mediatorPort)
    {
        fx.project.SetMode(mode);
        fx.a->SetCrossTriggering(Master);
        fx.b->SetCrossTriggering(Slave);
        fx.c->SetCrossTriggering(Slave);
        fx.d->SetCrossTriggering(Bypass);
        capture = std::make_unique<HCapture>(&fx.project);
        capture->SetMediatorPort(mediatorPort);
    }
    bool CreateSessions(const QString& folder)
    {
        if (!capture->CreateSessions().IsEmpty())
            return false;
        for (HSession* session : capture->Sessions()->Items())
            session->SetProjectFolder(folder + QLatin1Char('/') + session->Ip()->Name());
        return true;
    }
    HSession* FusionSession() const { return capture->Sessions()->Items().first(); }
};

}  // namespace

class FusionToolSilenceTest : public QObject
{
    Q_OBJECT

    MediatorStandin mediator;
    QByteArray mergentProgram;

    static QString HandshakeProgram()
    {
        return ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client");
    }

    // Ends the stand-in programs the mediator started for this test since
    // then, by their ids, while the ids still name them.
    void EndStartedSince(int count)
    {
        const QList<qint64> pids = mediator.StartedProcesses().mid(count);
        for (qint64 pid : pids) {
            const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
            if (program == QFileInfo(HandshakeProgram()).canonicalFilePath())
                ::kill(pid_t(pid), SIGKILL);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        mediator.SetMergentProgram(HandshakeProgram());
        mediator.SetStartTimeoutMs(60000);
        mergentProgram = qgetenv("ZAR_TEST_MERGENT_PROGRAM");
        qputenv("ZAR_TEST_MERGENT_PROGRAM", HandshakeProgram().toLocal8Bit());
    }
    void cleanupTestCase()
    {
        qputenv("ZAR_TEST_MERGENT_PROGRAM", mergentProgram);
        qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
    }

    void silentCallEndsTheRunByItsDeadline_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("the configuration is never taken")
            << int(HalvernCfg::Probe) << "LoadProjectFile" << 0x83004003u << "Failed to send project file";
        QTest::newRow("the run is never started")
            << int(HalvernCfg::Probe) << "Run" << 0x83004007u
            << "Failed to run Mergent. Mergent did not answer Run within 400 ms.";
        QTest::newRow("progress never comes")
            << int(HalvernCfg::Probe) << "GetProgress" << 0x83004008u
            << "Failed to read Mergent progress. Mergent did not answer GetProgress within 400 ms.";
        QTest::newRow("progress never comes from a tool on the unit")
            << int(HalvernCfg::Drune) << "GetProgress" << 0x83004008u
            << "Failed to read Mergent progress. Mergent did not answer GetProgress within 400 ms.";
    }
    void silentCallEndsTheRunByItsDeadline()
    {
        QFETCH(int, mode);
        QFETCH(QString, rpc);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        SilentFusionTool tool;
        QVERIFY(tool.Start());
        tool.SetSilent(rpc);
        qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(tool.Port()));
        FusionCapture run(mode, mediator.HostPort());
        QVERIFY(run.CreateSessions(ZarTest::ScratchDir() + QStringLiteral("/silent-") + rpc + QString::number(mode)));

        HMergent fusion;
        fusion.SetCallLimitMs(400);
        QSignalSpy done(&fusion, &HMergent::Done);
        fusion.Start(&run.fx.project, run.capture.get(), run.FusionSession());
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }, 20000));
        const ZarRes res = fusion.Result();
        QCOMPARE(res.Codes(), QList<quint32>{code});
        QVERIFY2(res.Entry(0).text.startsWith(text), qPrintable(res.Entry(0).text));
        QVERIFY2(res.Entry(0).text.contains(QStringLiteral("Mergent did not answer %1 within ").arg(rpc)),
                 qPrintable(res.Entry(0).text));
        // The call was given up; a tool that let its deadline pass is not
        // waited for again (no close), and the session's client is dropped.
        QVERIFY(ZarTest::WaitFor([&] { return tool.GivenUp() == 1; }));
        QCOMPARE(tool.Calls().last(), rpc);
        QVERIFY(run.FusionSession()->DruneIntf()->Mergent() == nullptr);
    }

    // A close that is never answered does not fail the fused capture; the
    // log names the tool that did not answer.
    void silentCloseIsNamedInTheLog()
    {
        SilentFusionTool tool;
        QVERIFY(tool.Start());
        tool.SetSilent(QStringLiteral("Close"));
        qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(tool.Port()));
        FusionCapture run(HalvernCfg::Probe, mediator.HostPort());
        QVERIFY(run.CreateSessions(ZarTest::ScratchDir() + QStringLiteral("/silent-close")));

        HMergent fusion;
        fusion.SetCallLimitMs(400);
        QSignalSpy done(&fusion, &HMergent::Done);
        QStringList warnings;
        connect(&fusion, &HMergent::Log, this, [&](const QString& text, ZarLog::MessageType type, bool) {
            if (type == ZarLog::Warning)
                warnings << text;
        });
        fusion.Start(&run.fx.project, run.capture.get(), run.FusionSession());
        QVERIFY(ZarTest::WaitFor([&] { return done.count() == 1; }, 20000));
        QVERIFY2(!fusion.Result().HasError(), qPrintable(fusion.Result().MessagesText(false)));
        QCOMPARE(tool.Calls(), QStringList({"LoadProjectFile", "Run", "GetProgress", "Close"}));
        QCOMPARE(warnings, QStringList{"Failed to gracefully close the Mergent interface. Mergent did not answer "
                                       "Close within 400 ms."});
        QVERIFY(run.FusionSession()->DruneIntf()->Mergent() == nullptr);
    }

    // The owner goes while a call waits for a tool that does not answer
    // (and whose deadline is far off): the call is cancelled, the owner
    // does not wait for it, and the thread, held in its end, goes once let
    // go; Qt never reports a thread destroyed while running. The capture
    // and its sessions then go too, without a call to the silent tool.
    void stopDuringASilentCall_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("rpc");
        QTest::newRow("sending the configuration") << int(HalvernCfg::Probe) << "LoadProjectFile";
        QTest::newRow("starting the run") << int(HalvernCfg::Probe) << "Run";
        QTest::newRow("reading progress") << int(HalvernCfg::Probe) << "GetProgress";
        QTest::newRow("closing the tool") << int(HalvernCfg::Probe) << "Close";
        QTest::newRow("reading progress from a tool on the unit") << int(HalvernCfg::Drune) << "GetProgress";
        QTest::newRow("the unit's mediator starting the tool") << int(HalvernCfg::Drune) << "";
    }
    void stopDuringASilentCall()
    {
        QFETCH(int, mode);
        QFETCH(QString, rpc);
        SilentFusionTool tool;
        QVERIFY(tool.Start());
        tool.SetSilent(rpc);
        // Without a port to write back, the started tool never reports.
        if (rpc.isEmpty())
            qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
        else
            qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(tool.Port()));
        const int startedBefore = mediator.StartedProcesses().size();
        {
            FusionCapture run(mode, mediator.HostPort());
            QVERIFY(run.CreateSessions(ZarTest::ScratchDir() + QStringLiteral("/stop-") + rpc + QString::number(mode)));
            auto* fusion = new HMergent;
            fusion->SetCallLimitMs(600000);
            fusion->Start(&run.fx.project, run.capture.get(), run.FusionSession());
            if (rpc.isEmpty())
                QVERIFY(ZarTest::WaitFor([&] { return mediator.StartedProcesses().size() > startedBefore; }, 20000));
            else
                QVERIFY(ZarTest::WaitFor([&] { return tool.Waiting() == 1; }, 20000));
            ZarTest::SlowThreadEnd slow(fusion->findChild<QThread*>());
            QVERIFY(slow.Exists());
            delete fusion;
            // Only a cancel ends the call this soon.
            QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
            if (!rpc.isEmpty())
                QVERIFY(ZarTest::WaitFor([&] { return tool.GivenUp() == 1; }));
            slow.Release();
            QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
            // The mediator waits for the port of the tool it started until
            // that program ends.
            if (rpc.isEmpty())
                EndStartedSince(startedBefore);
            for (const QString& text : ZarTest::SlowThreadEnd::Collected())
                QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
        }
        // The sessions went without a further call to the tool.
        QCOMPARE(tool.Waiting(), 0);
        if (!rpc.isEmpty())
            QCOMPARE(tool.Calls().last(), rpc);
    }
};

ZAR_TEST(FusionToolSilenceTest)
#include "tst_fusionsilence.moc"
