// Halvern's scripting client of a unit-client instance against the stand-in
// scripting service on loopback: request encoding, refusals and failed calls
// as result entries, the chunked project file, the inflated log file and the
// IP link-state stream.

#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "common/RemoteFileIntf.h"
#include "halvern/HCaptureCfg.h"
#include "halvern/HDruneIntf.h"
#include "halvern/HIpActions.h"
#include "halvern/HalvernCfg.h"
#include "standins/unitclient/UnitClientStandin.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Collects the link actions the client forwards, deleting them.
struct LinkLog
{
    QStringList items;
    void Take(HAction* action)
    {
        auto* link = static_cast<HAIpLink*>(action);
        items << QStringLiteral("%1/%2 %3 gui=%4")
                     .arg(link->slotNr)
                     .arg(link->connectorNr)
                     .arg(link->linkUp ? "up" : "down")
                     .arg(link->RunInGuiThread());
        delete action;
    }
};

}  // namespace

class DruneIntfTest : public QObject
{
    Q_OBJECT

    HalvernCfg cfg;
    std::unique_ptr<UnitClientStandin> unit;
    std::unique_ptr<HDruneIntf> intf;

private Q_SLOTS:
    void init()
    {
        unit.reset(new UnitClientStandin);
        QVERIFY(unit->Start());
        intf.reset(new HDruneIntf(&cfg));
        QVERIFY(intf->CreateChannel(QHostAddress::LocalHost, unit->Port()).IsEmpty());
    }
    void cleanup()
    {
        intf.reset();
        unit.reset();
    }

    void replyErrorText_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("code in eight lower-case digits") << qint32(0x80029005) << "No capture unit selected."
                                                         << "ERROR: No capture unit selected. (0x80029005)";
        QTest::newRow("small code padded") << qint32(0x1a) << "x" << "ERROR: x (0x0000001a)";
        QTest::newRow("-1 gives no code") << qint32(-1) << "gone" << "ERROR: gone";
        QTest::newRow("no message: the code's text")
            << qint32(0x80030019) << "" << "ERROR: The session is in use by another user. (0x80030019)";
        QTest::newRow("no message, unknown code")
            << qint32(0x1a) << " " << "ERROR: The Capture Client gave no reason. (0x0000001a)";
    }
    void replyErrorText()
    {
        QFETCH(qint32, code);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(HDruneIntf::ReplyErrorText(code, message), text);
    }

    void withoutChannelNothingIsSent()
    {
        HDruneIntf idle(&cfg);
        bool valid = true;
        QString state = QStringLiteral("kept");
        QString remote;
        QVERIFY(idle.IsIpValid(valid).IsEmpty());
        QCOMPARE(valid, false);
        QVERIFY(idle.GetCaptureState(state).IsEmpty());
        QCOMPARE(state, QStringLiteral("kept"));
        QVERIFY(idle.StartCapture(QStringLiteral("A"), true).IsEmpty());
        QVERIFY(idle.SendProjectFile(QStringLiteral("/nonexistent"), remote).IsEmpty());
        QVERIFY(idle.Close().IsEmpty());
    }

    void refusalCarriesTheClientsError()
    {
        ZarRes res = intf->RemoveAllTriggers();
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x8300301bu);
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to remove all triggers. ERROR: No capture unit selected. (0x80029005)"));
        QCOMPARE(res.Entry(0).severity, 4);
        QVERIFY(!res.Entry(0).msgBox);
        QVERIFY(intf->SelectCaptureUnit(QStringLiteral("A")).IsEmpty());
        QVERIFY(intf->RemoveAllTriggers().IsEmpty());
    }

    void failedCallCarriesTheTransportMessage()
    {
        HDruneIntf gone(&cfg);
        QVERIFY(gone.CreateChannel(QHostAddress::LocalHost, UnusedPort()).IsEmpty());
        ZarRes res = gone.StartCaptureMulti({QStringLiteral("B")}, false);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x8300300du);
        QVERIFY2(res.Entry(0).text.startsWith(QStringLiteral("Failed to start the capture. (gRPC message : ")),
                 qPrintable(res.Entry(0).text));

        CaptureRangeInfo range;
        range.nrOfCaptures = 9;
        range.samplesPerCaptureList = {1, 2};
        ZarRes rangeRes = gone.GetCaptureRange(QStringLiteral("A"), range);
        QCOMPARE(rangeRes.Codes(), QList<quint32>({0x83003010u}));
        QCOMPARE(range.nrOfCaptures, quint64(0));
        QVERIFY(range.samplesPerCaptureList.isEmpty());
        QCOMPARE(range.samplesPerCaptureRange, CaptureRangeInfo::Range(0, 0));
    }

    // The state read: a state only from a reply that carries one; a read
    // the instance refuses is a failure with its reason, told apart from a
    // call that got no answer.
    void captureStateRead()
    {
        QVERIFY(intf->OpenProjectFile(QStringLiteral("p.dpf")).IsEmpty());
        QString state;
        bool answered = false;
        QVERIFY(intf->GetCaptureState(state, &answered).IsEmpty());
        QCOMPARE(state, QStringLiteral("-"));
        QVERIFY(answered);

        unit->Refuse(QStringLiteral("GetCaptureState"), qint32(0x80029005),
                     QStringLiteral("No capture unit selected."));
        state = QStringLiteral("kept");
        const ZarRes refused = intf->GetCaptureState(state, &answered);
        QCOMPARE(refused.Codes(), QList<quint32>({0x8300300fu}));
        QCOMPARE(refused.Entry(0).text, QStringLiteral("Failed to read the capture state for project file p.dpf. "
                                                       "ERROR: No capture unit selected. (0x80029005)"));
        QVERIFY(state.isEmpty());
        QVERIFY(answered);

        HDruneIntf gone(&cfg);
        QVERIFY(gone.CreateChannel(QHostAddress::LocalHost, UnusedPort()).IsEmpty());
        state = QStringLiteral("kept");
        const ZarRes failed = gone.GetCaptureState(state, &answered);
        QCOMPARE(failed.Codes(), QList<quint32>({0x8300300fu}));
        QVERIFY2(failed.Entry(0).text.startsWith(QStringLiteral("Failed to read the capture state for project file . "
                                                                "(gRPC message : ")),
                 qPrintable(failed.Entry(0).text));
        QVERIFY(state.isEmpty());
        QVERIFY(!answered);
    }

    void requestsAsTheClientReadsThem()
    {
        QVERIFY(intf->SetTriggerOperation(QStringLiteral("sig"), 2, QStringLiteral("5"), QString()).IsEmpty());
        QVERIFY(intf->SetTriggerOperation(QStringLiteral("sig"), 8, QStringLiteral("5"), QString()).IsEmpty());
        QVERIFY(intf->SetTriggerRadix(QStringLiteral("sig"), 3, 4).IsEmpty());
        QVERIFY(intf->SetCrossTriggeringType(3).IsEmpty());
        QVERIFY(intf->StartCaptureMulti({QStringLiteral("B"), QStringLiteral("C")}, false).IsEmpty());
        QVERIFY(intf->StartCapture(QStringLiteral("A"), true).IsEmpty());
        QVERIFY(intf->ConnectSession(7).IsEmpty());
        QVERIFY(intf->DisconnectSession(7, false).IsEmpty());
        QVERIFY(intf->SelectTriggerEquation(1, 1).IsEmpty());
        QVERIFY(intf->SetNumberOfCaptures(QStringLiteral("A"), 3).IsEmpty());
        QVERIFY(intf->SetSamplesPerCapture(QStringLiteral("A"), 250000).IsEmpty());
        QVERIFY(intf->SetTriggerPosition(QStringLiteral("A"), 25000).IsEmpty());
        QCOMPARE(unit->Calls(), QStringList({
                                    "SetTriggerOperation sig [ >] 5 ",
                                    "SetTriggerOperation sig [] 5 ",
                                    "SetTriggerRadix sig [hex] []",
                                    "SetCrossTriggering Bypass",
                                    "CaptureStartMulti B,C forced=0",
                                    "CaptureStart A forced=1",
                                    "SessionConnection connect=1 disconnect=0 closeClient=absent uuid=7",
                                    "SessionConnection connect=0 disconnect=1 closeClient=0 uuid=7",
                                    "SelectEquation 1 1",
                                    "SetNrOfCaptures 3",
                                    "SetSamplesPerCapture 250000",
                                    "SetTriggerPosition 25000",
                                }));
    }

    void readsOfTheInstance()
    {
        quint8 progress = 0;
        QVERIFY(intf->GetTransferProgress(progress).IsEmpty());
        QCOMPARE(progress, quint8(44));  // the low 8 bits of 300

        CaptureRangeInfo range;
        QVERIFY(intf->ReadCaptureRange(QStringLiteral("A"), range).IsEmpty());
        QCOMPARE(range.samplesPerCaptureRange, CaptureRangeInfo::Range(64, 1048576));
        QCOMPARE(range.samplesPerCaptureList, QList<quint64>({1024, 4096}));
        QCOMPARE(range.triggerPositionRange, CaptureRangeInfo::Range(0, 1048575));

        RemoteDirItem root;
        QVERIFY(intf->GetDirInfo(QStringLiteral("/captures"), root).IsEmpty());
        QCOMPARE(root.name, QStringLiteral("/captures"));
        QCOMPARE(root.ChildCount(), 2);
        QCOMPARE(root.getChild(0)->size, qint64(4096));
        QCOMPARE(root.getChild(1)->ChildCount(), 1);
        QCOMPARE(root.getChild(1)->getChild(0)->name, QStringLiteral("client.log"));
    }

    void sessionRefusals()
    {
        unit->Refuse(QStringLiteral("SessionConnection"), 0, QString());
        ZarRes res = intf->ConnectSession(12);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x83003005u);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to connect to session 12. The Capture Client gave no reason."));

        unit->Refuse(QStringLiteral("SessionConnection"), qint32(0x80021234), QStringLiteral("Session busy."));
        ZarRes both = intf->ConnectSession(12);
        QCOMPARE(both.Codes(), QList<quint32>({0x80021234u, 0x83003005u}));
        QCOMPARE(both.Entry(0).text, QStringLiteral("Session busy."));
        QCOMPARE(both.Entry(1).text, QStringLiteral("Failed to connect to session 12. Session busy."));
        // A refusal by its code alone carries the code's text.
        unit->Refuse(QStringLiteral("SessionConnection"), qint32(0x80030019), QString());
        ZarRes inUse = intf->DisconnectSession(1, false);
        QCOMPARE(inUse.Entry(0).text, QStringLiteral("Failed to disconnect from session 1. ERROR: The session is in "
                                                     "use by another user. (0x80030019)"));

        unit->Refuse(QStringLiteral("ProjectFile"), 1, QStringLiteral("No such file."));
        ZarRes open = intf->OpenProjectFile(QStringLiteral("p.zar"));
        QCOMPARE(open.Codes(), QList<quint32>({0x83003005u}));
        QCOMPARE(intf->ProjectFile(), QString());
    }

    void projectFileInMessages_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("empty file: start message only") << 0 << QList<int>({0});
        QTest::newRow("exactly one chunk") << 1048576 << QList<int>({0, 1048576});
        QTest::newRow("one byte more: a third message") << 1048577 << QList<int>({0, 1048576, 1});
    }
    void projectFileInMessages()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, messages);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unit.zar"));
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        QString remote;
        QVERIFY(intf->SendProjectFile(path, remote).IsEmpty());
        QCOMPARE(remote, QStringLiteral("/remote/unit.zar"));
        QCOMPARE(unit->LastFileMessages(), messages);
        QVERIFY(unit->LastFileData() == data);
    }

    void projectFileErrors()
    {
        QString remote = QStringLiteral("kept");
        ZarRes res = intf->SendProjectFile(QStringLiteral("/nonexistent/p.zar"), remote);
        QCOMPARE(res.Codes(), QList<quint32>({0x83003007u}));
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to open project file '/nonexistent/p.zar'.\nNo such file or directory"));
        QCOMPARE(remote, QStringLiteral("kept"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.zar"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        unit->Refuse(QStringLiteral("ProjectFileSend"), qint32(0x80020001), QStringLiteral("Disk full."));
        ZarRes refused = intf->SendProjectFile(path, remote);
        QCOMPARE(refused.Codes(), QList<quint32>({0x83003008u}));
        QCOMPARE(refused.Entry(0).text,
                 QStringLiteral("Failed to send project file '%1'.\nERROR: Disk full. (0x80020001)").arg(path));
    }

    // The instance sends the log file's own bytes in pieces: joined they
    // are the file, also where a piece ends inside a character.
    void logFileJoinedFromItsPieces()
    {
        // 46 bytes: the second piece begins with the second byte of the a umlaut.
        const QByteArray text = "line one\nzweite Zeile \xc3\xa4\nline three, and more\n";
        QCOMPARE(text.mid(text.size() / 2, 1), QByteArray("\xa4"));
        unit->SetLog(text);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(intf->GetLogFile(QStringLiteral("client.log"), &out).IsEmpty());
        QCOMPARE(out.data(), text);

        // A stream that breaks off fails; what came before stays.
        unit->SetLog(text, true);
        QBuffer cut;
        QVERIFY(cut.open(QIODevice::WriteOnly));
        ZarRes res = intf->GetLogFile(QStringLiteral("client.log"), &cut);
        QCOMPARE(res.Codes(), QList<quint32>({0x83003023u}));
        QCOMPARE(cut.data(), text.left(text.size() / 2));
        QVERIFY(cut.isOpen());

        unit->Refuse(QStringLiteral("GetDruneFile"), qint32(0x80020002), QStringLiteral("No log file."));
        QBuffer refused;
        QVERIFY(refused.open(QIODevice::WriteOnly));
        ZarRes noLog = intf->GetLogFile(QStringLiteral("client.log"), &refused);
        QCOMPARE(noLog.Count(), 1);
        QCOMPARE(noLog.Entry(0).text, QStringLiteral("Failed to read the log file. ERROR: No log file. (0x80020002)"));
    }

    void linkStatesBecomeActions()
    {
        LinkLog links;
        connect(intf.get(), &HDruneIntf::Action, this, [&](HAction* a) { links.Take(a); });
        QVERIFY(intf->EnableMsgStream(true).IsEmpty());
        QVERIFY(unit->Streaming());
        unit->PushLinkStates({{1, 0, true}, {2, 1, false}, {3, 2, true}});
        QVERIFY(ZarTest::WaitFor([&] { return links.items.size() == 3; }));
        QCOMPARE(links.items, QStringList({"1/0 up gui=1", "2/1 down gui=1", "3/2 up gui=1"}));

        // Stopping sends the stop with this process's id; the instance ends
        // the stream with "stopped", which logs nothing.
        QVERIFY(intf->EnableMsgStream(false).IsEmpty());
        QCOMPARE(unit->StopRequests(), 1);
        QCOMPARE(unit->LastStopPid(), quint32(QCoreApplication::applicationPid()));
        QVERIFY(ZarTest::WaitFor([&] { return !unit->Streaming(); }));
    }

    void restartStopsTheFirstStream()
    {
        QVERIFY(intf->EnableMsgStream(true).IsEmpty());
        QVERIFY(intf->EnableMsgStream(true).IsEmpty());
        QCOMPARE(unit->StopRequests(), 1);
        QVERIFY(unit->Streaming());
        QVERIFY(intf->Close().IsEmpty());
        QCOMPARE(unit->StopRequests(), 2);
        QVERIFY(unit->Calls().contains(QStringLiteral("Close")));
    }

    void brokenStreamIsLogged()
    {
        PythonGrpcMsgClient client(&cfg);
        QVERIFY(client.StopThread().IsEmpty());  // never started: returns at once

        HDruneIntf stream(&cfg);
        QVERIFY(stream.CreateChannel(QHostAddress::LocalHost, unit->Port()).IsEmpty());
        QStringList lines;
        // The message client is the interface's child; its log lines are
        // for the session to show.
        PythonGrpcMsgClient* msg = stream.findChild<PythonGrpcMsgClient*>();
        QVERIFY(msg);
        connect(msg, &PythonGrpcMsgClient::Log, this,
                [&](const QString& text, ZarLog::MessageType type, bool box) {
                    QCOMPARE(type, ZarLog::Warning);
                    QVERIFY(!box);
                    lines << text;
                });
        QVERIFY(stream.EnableMsgStream(true).IsEmpty());
        unit->BreakStream();
        QVERIFY(ZarTest::WaitFor([&] { return !lines.isEmpty(); }));
        QCOMPARE(lines, QStringList({"The message stream from the Drune to the Client was interrupted."}));
        // The stream is over: stopping sends nothing more.
        QVERIFY(stream.EnableMsgStream(false).IsEmpty());
        QCOMPARE(unit->StopRequests(), 0);
    }

    // The stream stops also when its thread is slow to end afterwards: the
    // thread is left to end by itself, never ended by force, and goes with
    // its worker afterwards.
    void stopWhileTheStreamThreadIsSlowToEnd()
    {
        PythonGrpcMsgClient* msg = intf->findChild<PythonGrpcMsgClient*>();
        QVERIFY(msg);
        QVERIFY(intf->EnableMsgStream(true).IsEmpty());
        QVERIFY(unit->Streaming());
        ZarTest::SlowThreadEnd slow(msg->findChild<QThread*>());
        QVERIFY(slow.Exists());
        QVERIFY(intf->EnableMsgStream(false).IsEmpty());
        QCOMPARE(unit->StopRequests(), 1);
        QVERIFY(!msg->Streaming());
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        // A new stream starts meanwhile.
        QVERIFY(intf->EnableMsgStream(true).IsEmpty());
        QVERIFY(msg->Streaming());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    void unreachableStreamEndsTheWait()
    {
        HDruneIntf gone(&cfg);
        QVERIFY(gone.CreateChannel(QHostAddress::LocalHost, UnusedPort()).IsEmpty());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(gone.EnableMsgStream(true).IsEmpty());
        QVERIFY(timer.elapsed() < PythonGrpcMsgClient::StartWaitMs);
    }
};

ZAR_TEST(DruneIntfTest)
#include "tst_druneintf.moc"
