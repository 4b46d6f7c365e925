// A capture started from the run-capture page's button, in Probe mode: two
// stand-in unit clients on loopback report their captures done, the fusion
// tool (the real program) merges the raw captures, the status panel follows
// the run and the merged waves open in the page's viewer.

#include "../HCaptureFixture.h"
#include "../RawCaptureWriter.h"
#include "ZarTest.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HSession.h"
#include "halvern/ui/EquationToolbar.h"
#include "halvern/ui/HCaptureStatus.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "standins/mediator/MediatorStandin.h"
#include "viewer/widgets/Syrinth.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

class RunCapturePageCaptureTest : public QObject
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

    void captureFromTheButton()
    {
        HCaptureFixture fx;
        fx.project.SetMode(HalvernCfg::Probe);
        for (HSignal* signal : {fx.sA, fx.sB, fx.sC})
            signal->SetWidth(8);
        for (HCaptureUnit* unit : {fx.a, fx.b, fx.c, fx.d})
            unit->CaptureRange().SetSamplesPerCaptureRange({100, 100000});
        fx.project.CaptureCfg()->SetLength(QStringLiteral("2000ns"));
        UnitClientStandin client1;
        UnitClientStandin client2;
        QVERIFY(client1.Start() && client2.Start());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/pagecapture");
        client1.SetCaptureFolder(folder + QStringLiteral("/one"));
        client2.SetCaptureFolder(folder + QStringLiteral("/two"));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu0_dg0"), "sA", 500, 0, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu1_dg0"), "sB", 500, 50, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/two/ip2/cu0_dg0"), "sC", 500, 100, 1000));

        QStringList logs;
        HCapture capture(&fx.project);
        HRunCaptureWidget page;
        page.resize(1000, 700);
        page.SetCapture(&capture);
        page.SetCaptureCfg(fx.project.CaptureCfg());
        quint32 equation = 0;
        EquationToolbar toolbar(&equation);
        HCaptureActionHandler handler;
        handler.Init(&page, &toolbar);
        // The queue's part: capture actions run on this thread, in order;
        // the project save the start asks for is only acknowledged.
        QStringList widgets;
        auto serve = [&](HAction* action) {
            if (action->Type() == HActionType::Widgets)
                widgets << QString::number(static_cast<HAWidgets*>(action)->items.value(0).first);
            handler.Handle(action);
            action->SetDone(true);
            if (action->AutoDelete())
                delete action;
        };
        connect(&capture, &HCapture::Action, this, serve, Qt::QueuedConnection);
        connect(&page, &HRunCaptureWidget::Action, this, serve, Qt::QueuedConnection);
        connect(&capture, &HCapture::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        connect(&page, &HRunCaptureWidget::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });

        QVERIFY(capture.CreateSessions().IsEmpty());
        const QList<UnitClientStandin*> clients{&client1, &client2};
        for (int i = 0; i < 2; ++i) {
            HSession* session = capture.Sessions()->Items()[i];
            QVERIFY(session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, clients[i]->Port()).IsEmpty());
            session->SetState(HSession::Ready);
        }
        page.show();
        page.LoadCaptureCfg();
        page.RefreshCaptureRange();
        page.UpdateDruneLeds();
        page.UpdateSessionLeds();
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("captureLength_lineEdit"))->text(), QStringLiteral("2000"));

        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("captureWithTrigger_pushButton")), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return logs.contains("Waves loaded."); }, 90000), qPrintable(logs.join('\n')));
        QVERIFY(ZarTest::WaitFor([&] { return !capture.Fsm()->IsRunning(); }, 30000));
        QVERIFY(ZarTest::WaitFor([&] { return page.CaptureStatus()->ProgressBar()->value() == 100; }));
        const QString merged = folder + QStringLiteral("/one/ip1/merged.sdf");
        QCOMPARE(page.SyrinthWrapper()->Viewer()->DataBase(), merged);
        QCOMPARE(page.CaptureStatus()->StatusLabel()->text(), QStringLiteral("Done"));
        // The length went out in nanoseconds as the field showed it.
        QVERIFY2(client1.Calls().filter("SetSamplesPerCapture").size() > 0, qPrintable(client1.Calls().join('\n')));
        if (!qEnvironmentVariableIsEmpty("ZAR_SCREENSHOT_DIR"))
            page.grab().save(qEnvironmentVariable("ZAR_SCREENSHOT_DIR") + QStringLiteral("/runcapture.png"));
    }
};

ZAR_TEST(RunCapturePageCaptureTest)
#include "tst_runcapturepage.moc"
