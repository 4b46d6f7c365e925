// A synchronised capture as the user runs it, in Probe mode: two stand-in
// unit clients on loopback report their captures done, the fusion tool
// (the real program, started locally) merges the raw captures they left in
// their capture folders, and the merged waves open in the embedded viewer.

#include "../HCaptureFixture.h"
#include "../RawCaptureWriter.h"
#include "ZarTest.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HSession.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "standins/mediator/MediatorStandin.h"
#include "viewer/widgets/Syrinth.h"

class HalvernCaptureTest : public QObject
{
    Q_OBJECT

    MediatorStandin mediator;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(mediator.Start());
        qputenv("ZAR_TEST_LISTEN_HOST", "127.0.0.1");
        qputenv("ZAR_TEST_MEDIATOR_PORT", QByteArray::number(mediator.Port()));
        qputenv("ZAR_TEST_MERGENT_PROGRAM", (ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent")).toLocal8Bit());
    }

    void captureFusesAndShowsTheMergedWaves()
    {
        HCaptureFixture fx;
        fx.project.SetMode(HalvernCfg::Probe);
        for (HSignal* signal : {fx.sA, fx.sB, fx.sC})
            signal->SetWidth(8);
        UnitClientStandin client1;
        UnitClientStandin client2;
        QVERIFY(client1.Start() && client2.Start());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/capture");
        client1.SetCaptureFolder(folder + QStringLiteral("/one"));
        client2.SetCaptureFolder(folder + QStringLiteral("/two"));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu0_dg0"), "sA", 500, 0, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu1_dg0"), "sB", 500, 50, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/two/ip2/cu0_dg0"), "sC", 500, 100, 1000));

        HSyrinthWrapper wrapper;
        wrapper.resize(800, 600);
        wrapper.show();
        // Declared first: the capture still reports while it goes.
        ActionRecorder actions;
        QStringList logs;
        HCapture capture(&fx.project);
        capture.SetSyrinthWrapper(&wrapper);
        connect(&capture, &HCapture::Action, this, [&](HAction* action) { actions.Take(action); });
        connect(&capture, &HCapture::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        QVERIFY(capture.CreateSessions().IsEmpty());
        const QList<UnitClientStandin*> clients{&client1, &client2};
        for (int i = 0; i < 2; ++i)
            QVERIFY(capture.Sessions()->Items()[i]->DruneIntf()->CreateChannel(QHostAddress::LocalHost, clients[i]->Port()).IsEmpty());

        ZarRes res = capture.StartCapture(1, 2000, false, 10);
        QVERIFY2(!res.HasError(), qPrintable(res.MessagesText(false)));
        QVERIFY2(ZarTest::WaitFor([&] { return !capture.Fsm()->IsRunning(); }, 90000), qPrintable(logs.join('\n')));
        QVERIFY2(logs.contains("Waves loaded."), qPrintable(logs.join('\n')));
        const QString merged = folder + QStringLiteral("/one/ip1/merged.sdf");
        QCOMPARE(capture.Fsm()->MergedFile(), merged);
        QCOMPARE(wrapper.Viewer()->DataBase(), merged);
        QVERIFY(actions.lines.contains("state 100 Done"));
        QVERIFY(logs.filter(QRegularExpression("^Encoding time : \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).size() == 1);
        // Both clients were asked where their captures lie.
        QVERIFY(client1.Calls().contains("GetCaptureFolder"));
        QVERIFY(client2.Calls().contains("GetCaptureFolder"));

        // Before the next fusion the viewer is emptied.
        QVERIFY(wrapper.CloseWaves().IsEmpty());
        QVERIFY(wrapper.Viewer()->DataBase().isEmpty());
    }

    void missingFileIsReported()
    {
        HSyrinthWrapper wrapper;
        ZarRes res = wrapper.LoadLocalWaves(ZarTest::ScratchDir() + QStringLiteral("/none.sdf"));
        QCOMPARE(res.Codes(), QList<quint32>({HSyrinthWrapper::ErrLoadWaves}));
    }
};

ZAR_TEST(HalvernCaptureTest)
#include "tst_halverncapture.moc"
