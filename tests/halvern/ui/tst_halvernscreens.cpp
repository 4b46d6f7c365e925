// A synchronised capture run through the whole window: the project's units
// shown as cards, its signals in the signal views, and a capture started
// from the run-capture page's button, with every action going through the
// window's own queue and handler chain. Two stand-in unit clients on
// loopback report their captures, the fusion tool (the real program) merges
// them and the merged waves open in the page's viewer. Pictures of the
// pages are written to build/screenshots/halvern.

#include "../RawCaptureWriter.h"
#include "ZarTest.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureFsm.h"
#include "halvern/HDruneIntf.h"
#include "halvern/HSession.h"
#include "halvern/HTrigger.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HCaptureStatus.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "halvern/ui/Halvern.h"
#include "standins/mediator/MediatorStandin.h"
#include "standins/unitclient/UnitClientStandin.h"
#include "viewer/widgets/Syrinth.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

HIp* AddUnit(HalvernCfg& project, const QString& name, const QString& ipName, qint32 slot)
{
    auto* unit = new HDrune(true);
    unit->SetName(name);
    unit->SetAddress(QHostAddress::LocalHost);
    auto* ip = new HIp(true);
    ip->SetName(ipName);
    ip->SetSlot(slot);
    ip->SetConnector(1);
    ip->SetProjectFile(QStringLiteral("/projects/%1.dpf").arg(ipName));
    unit->Ips().Append(ip);
    project.Drunes().All().append(unit);
    project.Drunes().Selected().append(unit);
    return ip;
}

HSignal* AddCaptureUnit(HIp* ip, const QString& name, quint64 frequency)
{
    auto* unit = new HCaptureUnit(ip, true);
    unit->SetName(name);
    unit->SetSamplingFrequency(frequency);
    unit->CaptureRange().SetSamplesPerCaptureRange({100, 100000});
    auto* group = new HDataGroup(unit, true);
    group->SetName(QStringLiteral("dg") + name);
    auto* signal = new HSignal(group);
    signal->SetName(QStringLiteral("s") + name);
    signal->SetWidth(8);
    signal->SetBitOffset(0);
    signal->SetSelected(true);
    group->AddSignal(signal);
    unit->AddDataGroup(group);
    ip->AddCaptureUnit(unit);
    return signal;
}

QString ScreenshotDir()
{
    const QString dir = ZarTest::BinaryDir() + QStringLiteral("/screenshots/halvern");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class HalvernScreensTest : public QObject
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
        ZarMsgBox::setGuiEnabled(false);
    }

    void captureThroughTheWindow()
    {
        QCommandLineParser parser;
        BuildCommandLineParser(parser, {"Halvern", "--start", "Drune"});
        Halvern window(&parser);
        window.resize(1400, 900);
        window.show();
        QVERIFY(ZarTest::WaitFor([&] { return window.windowTitle() == "Halvern for Drune"; }));

        HalvernCfg& project = *window.Project();
        HIp* ip1 = AddUnit(project, QStringLiteral("Alpha"), QStringLiteral("ip1"), 1);
        HIp* ip2 = AddUnit(project, QStringLiteral("Beta"), QStringLiteral("ip2"), 2);
        HSignal* sA = AddCaptureUnit(ip1, QStringLiteral("A"), 250000000);
        HSignal* sB = AddCaptureUnit(ip1, QStringLiteral("B"), 100000000);
        HSignal* sC = AddCaptureUnit(ip2, QStringLiteral("C"), 100000000);
        sA->SetTrigger(true);
        sA->GetTrigger()->SetOperation(1);
        sA->GetTrigger()->SetValue1(QStringLiteral("5"));
        for (HSignal* signal : {sA, sB, sC})
            project.SelectedSignals().Append(signal);
        project.TriggerSignals()->Append(sA);
        project.CaptureCfg()->SetLength(QStringLiteral("2000ns"));
        project.RebuildIpList();
        project.Ips().RebuildSignals();
        window.RefreshUnitLists();
        window.UpdateSignalViews();

        UnitClientStandin client1;
        UnitClientStandin client2;
        QVERIFY(client1.Start() && client2.Start());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/windowcapture");
        client1.SetCaptureFolder(folder + QStringLiteral("/one"));
        client2.SetCaptureFolder(folder + QStringLiteral("/two"));
        // The units stay armed for a while, long enough to be seen.
        client1.SetPollsUntilDone(20);
        client2.SetPollsUntilDone(20);
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu0_dg0"), "sA", 500, 0, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/one/ip1/cu1_dg0"), "sB", 500, 50, 1000));
        QVERIFY(RawCaptureWriter::Write(folder + QStringLiteral("/two/ip2/cu0_dg0"), "sC", 500, 100, 1000));

        const HalvernForm& form = window.Form();
        form.signals_tabWidget->setCurrentIndex(HalvernForm::SystemConfigurationTab);
        QVERIFY(ZarTest::WaitFor([&] { return window.findChildren<QWidget*>("HDruneWidget").size() >= 2; }));
        QTest::qWait(100);
        window.grab().save(ScreenshotDir() + QStringLiteral("/units.png"));
        form.signals_tabWidget->setCurrentIndex(HalvernForm::SignalSelectionTab);
        QTest::qWait(100);
        window.grab().save(ScreenshotDir() + QStringLiteral("/signals.png"));

        // The fusion runs beside this program, on the captures the clients
        // name.
        project.SetMode(HalvernCfg::Probe);
        HCapture* capture = window.Capture();
        QVERIFY(capture->CreateSessions().IsEmpty());
        const QList<UnitClientStandin*> clients{&client1, &client2};
        for (int i = 0; i < 2; ++i) {
            HSession* session = capture->Sessions()->Items()[i];
            QVERIFY(session->DruneIntf()->CreateChannel(QHostAddress::LocalHost, clients[i]->Port()).IsEmpty());
            session->SetState(HSession::Ready);
        }
        form.signals_tabWidget->setCurrentIndex(HalvernForm::RunCaptureTab);
        HRunCaptureWidget* page = window.RunCaptureWidget();
        page->LoadCaptureCfg();
        page->RefreshCaptureRange();
        page->UpdateDruneLeds();
        page->UpdateSessionLeds();
        // The trigger list now sits on the run-capture page.
        QVERIFY(page->isAncestorOf(form.triggerSignals_frame));

        auto* start = page->findChild<QPushButton*>(QStringLiteral("captureWithTrigger_pushButton"));
        QVERIFY(start);
        QVERIFY(ZarTest::WaitFor([&] { return start->isEnabled(); }));
        QLabel* status = page->CaptureStatus()->StatusLabel();
        const QString idle = status->text();
        QTest::mouseClick(start, Qt::LeftButton);
        const QString logText = QStringLiteral("Waves loaded.");
        ZarLogWidget* log = form.logging_widget;
        QVERIFY2(ZarTest::WaitFor([&] { return client1.Calls().filter("CaptureStart").size() > 0; }, 30000),
                 qPrintable(log->toPlainText()));
        QVERIFY(ZarTest::WaitFor([&] { return status->text() != idle; }, 10000));
        QTest::qWait(300);
        window.grab().save(ScreenshotDir() + QStringLiteral("/runcapture_during.png"));
        QVERIFY2(ZarTest::WaitFor([&] { return log->toPlainText().contains(logText); }, 90000),
                 qPrintable(log->toPlainText()));
        QVERIFY(ZarTest::WaitFor([&] { return !capture->Fsm()->IsRunning(); }, 30000));
        QVERIFY(ZarTest::WaitFor([&] { return page->CaptureStatus()->ProgressBar()->value() == 100; }));
        QCOMPARE(page->SyrinthWrapper()->Viewer()->DataBase(), folder + QStringLiteral("/one/ip1/merged.sdf"));
        // The run locked the menu bar and the tabs and gave them back.
        QVERIFY(ZarTest::WaitFor([&] { return form.menubar->isEnabled(); }));
        QTest::qWait(200);
        window.grab().save(ScreenshotDir() + QStringLiteral("/runcapture_done.png"));

        capture->CloseAll();
        window.CloseWithoutQuestion();
    }
};

ZAR_TEST(HalvernScreensTest)
#include "tst_halvernscreens.moc"
