// The multi-unit capture over two stand-in unit clients on loopback:
// pending captures, cross-triggering roles, configuration, the start order
// (slaves first, the master last and alone forced), polling master first,
// the stop, and refusals ending the run.

#include "HCaptureFixture.h"
#include "SilentFusionTool.h"
#include "SilentPeer.h"
#include "ZarTest.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HMergent.h"
#include "halvern/HSession.h"
#include "standins/mediator/MediatorStandin.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>

#include <thread>

namespace {

// Keeps the lines that start with one of the prefixes.
QStringList Only(const QStringList& calls, const QStringList& prefixes)
{
    QStringList kept;
    for (const QString& call : calls) {
        for (const QString& prefix : prefixes) {
            if (call.startsWith(prefix)) {
                kept << call;
                break;
            }
        }
    }
    return kept;
}

quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

class CaptureFsmTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HCaptureFixture> fx;
    std::unique_ptr<UnitClientStandin> client1;
    std::unique_ptr<UnitClientStandin> client2;
    std::unique_ptr<HCapture> capture;
    ActionRecorder actions;
    QStringList logs;

private Q_SLOTS:
    void init()
    {
        fx.reset(new HCaptureFixture);
        client1.reset(new UnitClientStandin);
        client2.reset(new UnitClientStandin);
        QVERIFY(client1->Start());
        QVERIFY(client2->Start());
        client1->SetPollsUntilDone(1);
        client2->SetPollsUntilDone(1);
        capture.reset(new HCapture(&fx->project));
        // No fusion tool answers: the run ends after the polling.
        capture->SetMediatorPort(UnusedPort());
        actions.lines.clear();
        logs.clear();
        connect(capture.get(), &HCapture::Action, this, [this](HAction* action) { actions.Take(action); });
        connect(capture.get(), &HCapture::Log, this,
                [this](const QString& text, ZarLog::MessageType type, bool) { logs << QStringLiteral("%1 %2").arg(type).arg(text); });
        QVERIFY(capture->CreateSessions().IsEmpty());
        QCOMPARE(capture->Sessions()->Count(), 2);
        QList<UnitClientStandin*> clients{client1.get(), client2.get()};
        for (int i = 0; i < 2; ++i)
            QVERIFY(capture->Sessions()->Items()[i]->DruneIntf()->CreateChannel(QHostAddress::LocalHost, clients[i]->Port()).IsEmpty());
        actions.lines.clear();
    }
    void cleanup()
    {
        if (capture)
            QVERIFY(ZarTest::WaitFor([this] { return !capture->Fsm()->IsRunning(); }, 20000));
        capture.reset();
        client1.reset();
        client2.reset();
        fx.reset();
        qunsetenv("ZAR_TEST_HANDSHAKE_TEXT");
    }

    // The master's host mediator starts a fusion tool that takes the
    // configuration and the run, then never answers a progress read.
    bool StartSilentFusionTool(MediatorStandin& mediator, SilentFusionTool& tool)
    {
        if (!tool.Start() || !mediator.Start(QStringLiteral("127.0.0.1"), 0, 0))
            return false;
        tool.SetSilent(QStringLiteral("GetProgress"));
        mediator.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client"));
        qputenv("ZAR_TEST_HANDSHAKE_TEXT", QByteArray::number(tool.Port()));
        capture->SetMediatorPort(mediator.HostPort());
        for (HSession* session : capture->Sessions()->Items())
            session->DruneIntf()->SetMediatorPort(mediator.HostPort());
        return true;
    }

    void samplesPerCapture_data()
    {
        QTest::addColumn<quint64>("frequency");
        QTest::addColumn<quint64>("lengthNs");
        QTest::addColumn<qint64>("samples");
        QTest::newRow("250 MHz for 1 ms") << quint64(250000000) << quint64(1000000) << qint64(250000);
        QTest::newRow("truncated toward zero") << quint64(3) << quint64(999999999) << qint64(2);
        QTest::newRow("product beyond 64 bits stays exact") << quint64(4000000000ull) << quint64(10000000000000ull)
                                                            << qint64(40000000000000ull);
        QTest::newRow("no frequency") << quint64(0) << quint64(1000000) << qint64(0);
    }
    void samplesPerCapture()
    {
        QFETCH(quint64, frequency);
        QFETCH(quint64, lengthNs);
        QFETCH(qint64, samples);
        QCOMPARE(HCaptureFsm::SamplesPerCapture(frequency, lengthNs), samples);
    }

    void radixFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("bin") << "bin" << 0;
        QTest::newRow("dec") << "dec" << 1;
        QTest::newRow("sdec") << "sdec" << 2;
        QTest::newRow("hex") << "hex" << 3;
        QTest::newRow("case matters") << "HEX" << -1;
    }
    void radixFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(HCaptureFsm::RadixFromText(text), code);
    }

    void slavesFirstMasterLastAndPolledFirst()
    {
        const ZarRes res = capture->StartCapture(3, 1000000, true, 10);
        QVERIFY2(!res.HasError(), qPrintable(ZarRes(res).MessagesText(false)));
        // Roles: the trigger's unit leads, the other selected ones follow,
        // the rest only pass the cross-trigger on.
        QCOMPARE(fx->a->CrossTriggering(), Master);
        QCOMPARE(fx->b->CrossTriggering(), Slave);
        QCOMPARE(fx->c->CrossTriggering(), Slave);
        QCOMPARE(fx->d->CrossTriggering(), Bypass);

        const QStringList starts{"CaptureStart", "CaptureConfig", "CaptureStop"};
        QCOMPARE(Only(client1->Calls(), starts),
                 QStringList({"CaptureConfig D", "CaptureStartMulti B forced=0", "CaptureStart A forced=1"}));
        QCOMPARE(Only(client2->Calls(), starts), QStringList({"CaptureStartMulti C forced=0"}));
        // The master was started last of all: after client 2's start too.
        QCOMPARE(capture->Fsm()->RunningUnits(), RunningHCaptureUnits({fx->a, fx->b, fx->c}));

        // 250 MHz x 1 ms, trigger at 10 %; B at 100 MHz.
        const QStringList settings{"SetNrOfCaptures", "SetSamplesPerCapture", "SetTriggerPosition",
                                   "SetCrossTriggering", "SetDisableWaveEncoding", "SelectEquation", "AddTrigger",
                                   "SetTriggerRadix", "SetTriggerOperation", "SelectDataGroup"};
        QCOMPARE(Only(client1->Calls(), settings),
                 QStringList({"SelectEquation 0 0", "AddTrigger sA", "SetTriggerRadix sA [hex] [dec]",
                              "SetTriggerOperation sA [!=] 5 ", "SetCrossTriggering Master", "SelectDataGroup dgA",
                              "SetNrOfCaptures 3", "SetSamplesPerCapture 250000", "SetTriggerPosition 25000",
                              "SetDisableWaveEncoding 1", "SetCrossTriggering Slave", "SelectDataGroup dgB",
                              "SetNrOfCaptures 3", "SetSamplesPerCapture 100000", "SetTriggerPosition 10000",
                              "SetDisableWaveEncoding 1", "SetCrossTriggering Bypass", "SetNrOfCaptures 3",
                              "SetSamplesPerCapture 50000", "SetTriggerPosition 5000", "SetDisableWaveEncoding 1"}));
        QCOMPARE(capture->Fsm()->Metrics().value(fx->a).nrOfCaptures, quint64(3));
        QCOMPARE(capture->Fsm()->Metrics().value(fx->a).nrOfSamples, quint64(250000));

        // Polling: master first, then the slaves in start order.
        QVERIFY(ZarTest::WaitFor([this] { return !capture->Fsm()->IsRunning(); }, 20000));
        const QStringList afterStart1 = client1->Calls().mid(client1->Calls().indexOf("CaptureStart A forced=1") + 1);
        QCOMPARE(Only(afterStart1, {"SelectCaptureUnit"}), QStringList({"SelectCaptureUnit A", "SelectCaptureUnit A",
                                                                         "SelectCaptureUnit B"}));
        QVERIFY(logs.contains("0 Capture done."));
        QVERIFY(logs.contains("0 Starting Mergent..."));
        // No fusion tool could be started here.
        QVERIFY(logs.contains("3 Mergent failed."));
        // After the failed fusion the sessions can be rebuilt again.
        QVERIFY(!capture->Fsm()->IsBusy());
        QCOMPARE(actions.lines.first(), QStringLiteral("widgets 3:0 5:0 6:0 7:1 0:0 2:0"));
        QVERIFY(actions.lines.contains("widgets 7:1"));
        QCOMPARE(actions.lines.last(), QStringLiteral("widgets 3:1 5:1 6:1 7:0 0:1 2:1"));
        QVERIFY(actions.lines.contains("state 100 Preparing capture..."));
        QVERIFY(actions.lines.contains("state -1 Capture running..."));
    }

    void withoutTriggerSignalsTheFirstSelectedLeads()
    {
        fx->project.TriggerSignals()->Clear();
        fx->sA->SetTrigger(false);
        fx->project.SelectedSignals().Clear();
        fx->project.SelectedSignals().Append(fx->sC);
        fx->project.SelectedSignals().Append(fx->sB);
        QVERIFY(!capture->StartCapture(1, 1000, false, 50).HasError());
        QCOMPARE(fx->c->CrossTriggering(), Master);
        QCOMPARE(fx->b->CrossTriggering(), Slave);
        QCOMPARE(fx->a->CrossTriggering(), Bypass);
        // A unit without trigger signals chooses no equation.
        QVERIFY(Only(client1->Calls(), {"SelectEquation"}).isEmpty());
        QCOMPARE(Only(client2->Calls(), {"CaptureStart"}),
                 QStringList({"CaptureStartMulti  forced=0", "CaptureStart C forced=0"}));
    }

    void pendingCaptureIsStoppedOnce()
    {
        client2->SetStateSequence({"Capturing", "Capturing", "Done (aborted)", "Done"});
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        const QStringList calls = client2->Calls();
        QCOMPARE(Only(calls.mid(0, calls.indexOf("RemoveAllTriggers")), {"CaptureStop", "GetCaptureState"}),
                 QStringList({"GetCaptureState", "CaptureStop C", "GetCaptureState", "GetCaptureState"}));
        QCOMPARE(logs.filter("Aborting capture").size(), 1);
        QVERIFY(logs.contains("1 Aborting capture on Drune 'Beta', IP 'ip2', slot 2, connector 1."));
    }

    void refusedRemoveAllTriggersFailsTheRun()
    {
        client1->Refuse("RemoveAllTriggers", qint32(0x80029005), "No capture unit selected.");
        ZarRes res = capture->StartCapture(3, 1000000, false, 10);
        QVERIFY(res.HasError());
        QVERIFY2(res.MessagesText(false).contains(
                     "Failed to remove all triggers. ERROR: No capture unit selected. (0x80029005)"),
                 qPrintable(res.MessagesText(false)));
        QVERIFY(logs.contains("0 Capture failed."));
        QVERIFY(Only(client1->Calls(), {"CaptureStart"}).isEmpty());
        QVERIFY(Only(client2->Calls(), {"CaptureStart"}).isEmpty());
        QVERIFY(!capture->Fsm()->IsRunning());
        QCOMPARE(actions.lines.last(), QStringLiteral("widgets 3:1 5:1 6:1 7:0 0:1 2:1"));
    }

    // Unit Beta's client loses its unit during the capture: the run fails
    // naming the unit, nothing is fused, and Beta's session dot goes to its
    // offline state while the units are checked again.
    void unitLostDuringTheCaptureFailsTheRun()
    {
        client2->SetStateSequence({"Capturing", "Not received: the Drune could not be reached"});
        for (HSession* session : capture->Sessions()->Items())
            session->SetState(HSession::Ready);
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        QVERIFY(ZarTest::WaitFor([this] { return !capture->Fsm()->IsBusy(); }, 20000));
        QVERIFY2(logs.contains("3 Capture failed: lost Drune 'Beta'."), qPrintable(logs.join('\n')));
        QVERIFY(!logs.contains("0 Capture done."));
        QVERIFY(!logs.contains("0 Starting Mergent..."));
        QVERIFY(actions.lines.contains("state 0 Capture failed: lost Drune 'Beta'."));
        HSession* beta = capture->Sessions()->Items().at(1);
        QCOMPARE(beta->GetState(), qint32(HSession::Disconnected));
        QCOMPARE(capture->Sessions()->Items().at(0)->GetState(), qint32(HSession::Ready));
        // The run's end frees the controls, then the dots and the units'
        // state are brought up to date.
        const int idle = actions.lines.lastIndexOf("widgets 3:1 5:1 6:1 7:0 0:1 2:1");
        QVERIFY(idle >= 0);
        QCOMPARE(actions.lines.mid(idle + 1), QStringList({"action 258", "action 71"}));
    }

    // The unit client of Beta is gone before the units start: the run fails
    // in its preparation, naming the unit, and Beta's session goes offline.
    void clientLostWhilePreparingFailsTheRun()
    {
        for (HSession* session : capture->Sessions()->Items())
            session->SetState(HSession::Ready);
        client2->Stop();
        QVERIFY(capture->StartCapture(1, 1000, false, 0).HasError());
        QVERIFY(logs.contains("0 Capture failed."));
        QVERIFY2(logs.contains("2 Lost the Capture Client of Drune 'Beta' while preparing the capture."),
                 qPrintable(logs.join('\n')));
        QVERIFY(actions.lines.contains("state 0 Capture failed: lost Drune 'Beta'."));
        QCOMPARE(capture->Sessions()->Items().at(1)->GetState(), qint32(HSession::Disconnected));
        QCOMPARE(capture->Sessions()->Items().at(0)->GetState(), qint32(HSession::Ready));
        QVERIFY(Only(client1->Calls(), {"CaptureStart"}).isEmpty());
    }

    // Beta's client answers, but refuses to read a capture state: the
    // preparation fails at once with the client's reason, and Beta is not
    // taken for lost (its session stays as it was).
    void refusedStateReadFailsThePreparationWithoutLoss()
    {
        for (HSession* session : capture->Sessions()->Items())
            session->SetState(HSession::Ready);
        client2->Refuse("GetCaptureState", qint32(0x80029005), "No capture unit selected.");
        const ZarRes res = capture->StartCapture(1, 1000, false, 0);
        QVERIFY(res.HasError());
        const QString text = ZarRes(res).MessagesText(false);
        QVERIFY2(text.contains("Failed to read the capture state for project file . "
                               "ERROR: No capture unit selected. (0x80029005)"),
                 qPrintable(text));
        // Nothing was taken for a pending capture to stop.
        QVERIFY(Only(client2->Calls(), {"CaptureStop", "CaptureStart"}).isEmpty());
        QVERIFY(logs.contains("0 Capture failed."));
        QVERIFY2(logs.filter("Lost").isEmpty(), qPrintable(logs.join('\n')));
        QVERIFY(actions.lines.contains("state 0 Capture failed."));
        QCOMPARE(capture->Sessions()->Items().at(1)->GetState(), qint32(HSession::Ready));
        QVERIFY(Only(client1->Calls(), {"CaptureStart"}).isEmpty());
    }

    // A fusion tool that stops answering fails the run once the call's
    // deadline passed: the log names the tool and the call, and the
    // controls are free again.
    void fusionToolThatStopsAnsweringFailsTheRun()
    {
        MediatorStandin mediator;
        SilentFusionTool tool;
        QVERIFY(StartSilentFusionTool(mediator, tool));
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        QVERIFY(ZarTest::WaitFor([this] { return logs.contains("3 Mergent failed."); },
                                 HMergentGrpc::CallLimitMs + 20000));
        QVERIFY2(!logs.filter("Mergent did not answer GetProgress within 15 s.").isEmpty(), qPrintable(logs.join('\n')));
        QVERIFY(!capture->Fsm()->IsBusy());
        QCOMPARE(actions.lines.last(), QStringLiteral("widgets 3:1 5:1 6:1 7:0 0:1 2:1"));
    }

    // The capture goes (the window closes) while the fusion tool does not
    // answer: nothing waits for it.
    void closingWhileTheFusionToolDoesNotAnswer()
    {
        MediatorStandin mediator;
        SilentFusionTool tool;
        QVERIFY(StartSilentFusionTool(mediator, tool));
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        QVERIFY(ZarTest::WaitFor([&] { return tool.Waiting() == 1; }, 20000));
        QElapsedTimer timer;
        timer.start();
        capture.reset();
        // Well below the call's deadline: the close gave the call up.
        QVERIFY2(timer.elapsed() < HMergentGrpc::CallLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(ZarTest::WaitFor([&] { return tool.GivenUp() == 1; }));
        QVERIFY(!tool.Calls().contains(QStringLiteral("Close")));
    }

    // The sessions close (with the project or the window) while the units
    // are polled: the run is given up first, so that no state read reaches
    // a session or a capture unit record after it went. Nothing more of the
    // run is reported, and the controls are free.
    void closingTheSessionsWhileTheUnitsArePolled_data()
    {
        QTest::addColumn<bool>("transferring");
        QTest::newRow("the master captures") << false;
        QTest::newRow("the master transfers its data") << true;
    }
    void closingTheSessionsWhileTheUnitsArePolled()
    {
        QFETCH(bool, transferring);
        client1->SetPollsUntilDone(1000000);
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        if (transferring)
            client1->SetStateSequence({"Transferring data"});
        const QString polled = transferring ? QStringLiteral("GetTransferProgress") : QStringLiteral("GetCaptureState");
        const int before = client1->Calls().filter(polled).size();
        QVERIFY(ZarTest::WaitFor([&] { return client1->Calls().filter(polled).size() >= before + 2; }));
        const int logged = logs.size();
        const int sent = actions.lines.size();
        capture->CloseAll();
        QVERIFY(!capture->Fsm()->IsBusy());
        QCOMPARE(capture->Sessions()->Count(), 0);
        const QStringList calls = client1->Calls();
        QCoreApplication::processEvents();
        QCOMPARE(client1->Calls(), calls);
        QVERIFY2(logs.mid(logged).filter(QRegularExpression("Capture (done|failed|aborted)")).isEmpty(),
                 qPrintable(logs.join('\n')));
        QVERIFY(actions.lines.mid(sent).contains("widgets 3:1 5:1 6:1 7:0 0:1 2:1"));
    }

    // The sessions close while the run is prepared on another thread (the
    // capture's start task) and a call waits for a unit client that does not
    // answer: the call is cancelled, the preparation is waited for before the
    // sessions go, and it reports nothing; no unit is started.
    void closingTheSessionsWhileTheRunIsPrepared()
    {
        SilentPeer silent;
        QVERIFY(silent.Start());
        QVERIFY(capture->Sessions()->Items()[1]->DruneIntf()->CreateChannel(QHostAddress::LocalHost, quint16(silent.Port())).IsEmpty());
        ZarRes started;
        std::thread prepare([&] { started = capture->StartCapture(1, 1000, false, 0); });
        const bool waiting = ZarTest::WaitFor([&] { return silent.Waiting() == 1; });
        capture->CloseAll();
        prepare.join();
        QVERIFY(waiting);
        QVERIFY2(started.IsEmpty(), qPrintable(started.MessagesText(false)));
        QVERIFY(ZarTest::WaitFor([&] { return silent.GivenUp() == 1; }));
        QCOMPARE(capture->Sessions()->Count(), 0);
        QVERIFY(!capture->Fsm()->IsBusy());
        QCoreApplication::processEvents();
        QVERIFY(logs.contains("0 Preparing capture..."));
        QVERIFY2(logs.filter(QRegularExpression("Capture failed|Lost|Capture running")).isEmpty(), qPrintable(logs.join('\n')));
        QVERIFY(Only(client1->Calls(), {"CaptureStart"}).isEmpty());
        // The controls end free, after all the preparation sent.
        QVERIFY(actions.lines.lastIndexOf("widgets 3:1 5:1 6:1 7:0 0:1 2:1") > actions.lines.lastIndexOf("widgets 7:1"));
    }

    void secondStartAndIdleStopDoNothing()
    {
        QVERIFY(capture->StopCapture().IsEmpty());
        QVERIFY(logs.isEmpty());
        client1->SetPollsUntilDone(1000000);
        client2->SetPollsUntilDone(1000000);
        QVERIFY(!capture->StartCapture(1, 1000, false, 0).HasError());
        const int callsBefore = client1->Calls().filter("CaptureStart").size();
        const int logsBefore = logs.size();
        QVERIFY(capture->StartCapture(1, 1000, false, 0).IsEmpty());
        QCOMPARE(client1->Calls().filter("CaptureStart").size(), callsBefore);
        QCOMPARE(logs.size(), logsBefore);

        // The polling thread uses the sessions: they stay.
        HSession* first = capture->Sessions()->Items().first();
        QCOMPARE(capture->CreateSessions().Codes(), QList<quint32>({HCapture::ErrCaptureRunning}));
        QCOMPARE(capture->Sessions()->Items().first(), first);

        // The stop goes to the master first; the bypass unit gets none.
        client1->ClearCalls();
        client2->ClearCalls();
        QVERIFY(!capture->StopCapture().HasError());
        QCOMPARE(Only(client1->Calls(), {"CaptureStop"}), QStringList({"CaptureStop A", "CaptureStop B"}));
        QCOMPARE(Only(client2->Calls(), {"CaptureStop"}), QStringList({"CaptureStop C"}));
        QVERIFY(ZarTest::WaitFor([this] { return logs.contains("0 Capture aborted."); }, 20000));
        QVERIFY(!logs.contains("0 Starting Mergent..."));
    }
};

ZAR_TEST(CaptureFsmTest)
#include "tst_capturefsm.moc"
