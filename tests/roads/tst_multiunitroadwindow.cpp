// The multi-unit road through Halvern's window, as a user takes it: the
// project of two stand-in units (unit A on 127.0.0.1, unit B on ::1, both
// on one management port as real units are) is loaded, the Run Capture tab
// opened, the Connect switch turned on and a capture with trigger started;
// unit A holds the trigger and leads as the cross-triggering master. The
// merged waves are then shown in the page's viewer, as a child of the page
// with their traces painted (the picture is kept as
// build/roads/halvern-merged-waves.png), and exported from there as a copy
// of the merged database. Then unit B's unit client is killed
// as the next capture starts: the run ends failed, naming the unit, nothing
// is fused and B's session dot goes offline. With the debug switch
// KeepMergentRunning the fusion tool stays open until the user answers the
// box "Continue". When unit B itself is lost, both of B's dots go red; once
// B is back, the first Connect connects both units; a Connect that fails
// turns the switch off.

#include "MultiUnitRoadFixture.h"
#include "RoadPictures.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HSession.h"
#include "halvern/ui/HCaptureStatus.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HDruneActionHandler.h"
#include "halvern/ui/HDruneListWidget.h"
#include "halvern/ui/HDruneSelectionWidget.h"
#include "halvern/ui/HDruneWidget.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "halvern/ui/Halvern.h"
#include "halvern/ui/HalvernForm.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/widgets/WavePanel.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <signal.h>

using namespace MultiUnitRoad;

class MultiUnitRoadWindowTest : public QObject, private RoadHosts
{
    Q_OBJECT

    QCommandLineParser parser;
    std::unique_ptr<Halvern> window;

    QString ProjectFile() const { return ProjectsFolder() + QStringLiteral("/road.hvn"); }
    QString LogText() const { return window->Form().logging_widget->toPlainText(); }
    HRunCaptureWidget* Page() const { return window->Form().runCapture_widget; }
    QString StatusText() const
    {
        return Page()->CaptureStatus()->findChild<QLabel*>(QStringLiteral("captureStatusValue_label"))->text();
    }
    QPushButton* Button(const char* name) const { return Page()->findChild<QPushButton*>(QLatin1String(name)); }
    QString Merged() const
    {
        return hostA.unit->HomeFolder() + QStringLiteral("/sessions/session_%1/alpha/merged.sdf").arg(SessionUuid);
    }

    // Waits for the log line, or fails at once on a failed run.
    bool WaitForLog(const QString& line, int ms)
    {
        return ZarTest::WaitFor(
            [&] {
                const QString text = LogText();
                return text.contains(line) || text.contains(QLatin1String("Mergent failed.")) ||
                       text.contains(QLatin1String("Capture failed"));
            },
            ms) &&
               LogText().contains(line);
    }

    ZarToggleSwitch* ConnectSwitch() const { return Page()->CaptureStatus()->ConnectSwitch(); }

    QString LengthText() const
    {
        return Page()->findChild<QLineEdit*>(QStringLiteral("captureLength_lineEdit"))->text();
    }

    // Connect switch on, as a user clicks it; true once both sessions are
    // ready, the capture buttons can be pressed and the page shows the
    // capture length, as the user sees before starting. The buttons come on
    // with the sessions' dots, the length with the units' ranges a moment
    // later: a capture started while the length still shows "-" asks the
    // units for the longest capture they hold.
    bool Connect()
    {
        ZarToggleSwitch* toggle = ConnectSwitch();
        if (!ZarTest::WaitFor([&] { return toggle->isEnabled(); }, 20000))
            return false;
        QTest::mouseClick(toggle, Qt::LeftButton);
        return ZarTest::WaitFor(
            [&] {
                return window->Capture()->AllLinksUpAndValid() &&
                       Button("captureWithTrigger_pushButton")->isEnabled() && LengthText() != QLatin1String("-");
            },
            90000);
    }

    // Connect switch off, as a user clicks it when it is on; true once
    // every session is closed.
    bool SwitchOff()
    {
        ZarToggleSwitch* toggle = ConnectSwitch();
        if (toggle->isChecked()) {
            if (!ZarTest::WaitFor([&] { return toggle->isEnabled(); }, 20000))
                return false;
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        return ZarTest::WaitFor([&] { return !toggle->isChecked() && !window->Capture()->AnyOpen(); }, 30000);
    }

    // The colours of a row of dots, in order.
    static QList<int> Colours(const LedsWidget* dots)
    {
        QList<int> colours;
        for (const QLabel* dot : dots->Dots())
            colours << dot->property("color").toInt();
        return colours;
    }

    static int CapturesStarted(const DruneStandinProcess& unit)
    {
        QFile log(unit.LogFile());
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("Capture started") : 0;
    }

    // Unit B back on the management port both units share.
    bool RestartUnitB()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (hostB.RestartUnit(300, hostA.unit->DmtPort()))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Nobody answers boxes here: their texts go to the log.
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, Password));
        // B's steps are slow enough to be caught while it captures.
        QVERIFY(StartUnitsOnOnePort(hostA, hostB, 300));
        QVERIFY(ShareSessions(hostA, hostB));
        QVERIFY(StartMediators(hostA, hostB));
        QVERIFY(PointHalvernAtTheHosts());
        // The project file a user saved: both units, one IP each, the
        // trigger on A's bus, a capture of 2 us.
        HalvernCfg project;
        QVERIFY(BuildRoadProject(project, hostA, hostB, ProjectsFolder()));
        project.CaptureCfg()->SetLength(QStringLiteral("2us"));
        project.SetFileName(ProjectFile());
        QVERIFY(project.Save().IsEmpty());

        BuildCommandLineParser(parser, QStringList{"Halvern", "--start", "Drune"});
        window = std::make_unique<Halvern>(&parser);
        window->DruneHandler()->SetUnitPort(hostA.unit->DmtPort());
        window->resize(1400, 900);
        window->show();
        QVERIFY(ZarTest::WaitFor([&] { return window->windowTitle() == QLatin1String("Halvern for Drune"); }));
        window->LoadProjectFile(ProjectFile(), true);
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().contains("Successfully rechecked the Drune states."); }, 30000),
                 qPrintable(LogText()));
        // The Run Capture tab, opened with a click.
        QTabBar* tabs = window->Form().signals_tabWidget->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QVERIFY(ZarTest::WaitFor([&] { return Page()->isVisible(); }));
    }

    void cleanupTestCase()
    {
        if (window) {
            window->CloseWithoutQuestion();
            ZarTest::WaitFor([&] { return !window->isVisible(); }, 20000);
            window.reset();
        }
    }

    void captureShowsTheMergedWaves()
    {
        QVERIFY2(Connect(), qPrintable(LogText()));
        // Each host started one unit client, for its own unit.
        QCOMPARE(hostA.mediator.StartedProcesses().size(), 1);
        QCOMPARE(hostB.mediator.StartedProcesses().size(), 1);
        // The project's length, exactly: 200 samples on A, 100 on B.
        QVERIFY2(ZarTest::WaitFor([&] { return LengthText() == QLatin1String("2"); }, 20000), qPrintable(LengthText()));

        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(WaitForLog(QStringLiteral("Waves loaded."), 120000), qPrintable(LogText()));
        HCaptureFsm* fsm = window->Capture()->Fsm();
        QCOMPARE(fsm->Metrics().isEmpty(), true);
        QCOMPARE(fsm->MergedFile(), QStringLiteral("HOME/sessions/session_%1/alpha/merged.sdf").arg(SessionUuid));
        QVERIFY(ZarTest::WaitFor([&] { return StatusText() == QLatin1String("Done"); }, 20000));

        // The user sees the merged waves: the viewer is a visible child of
        // the page, and its panel holds the signals of both units.
        HSyrinthWrapper* wrapper = Page()->SyrinthWrapper();
        Syrinth* viewer = wrapper->Viewer();
        QVERIFY(!viewer->isWindow());
        QVERIFY(viewer->isVisible());
        QVERIFY(wrapper->isVisible());
        QVERIFY(viewer->width() > 200 && viewer->height() > 100);
        QCOMPARE(viewer->DataBase(), fsm->MergedFile());
        auto* panel = viewer->findChild<WavePanel*>();
        QVERIFY(panel);
        panel->WaitIdle();
        QStringList names;
        {
            SdfIntf& sdf = panel->DataBaseState().Sdf();
            sdf.Lock(false);
            for (const SdfSignal* signal : sdf.Signals())
                names << signal->name;
            sdf.Unlock();
        }
        for (const char* name : {"ipA/bus", "ipA/counter", "ipB/bus", "ipB/counter"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(',')));
        // Their traces are painted where the user looks.
        QVERIFY(ZarTest::WaitFor([&] { return RoadPictures::GreenTracePixels(wrapper->grab().toImage()) > 500; }, 20000));
        const QString shots = ZarTest::BinaryDir() + QStringLiteral("/roads");
        QVERIFY(QDir().mkpath(shots));
        const QString shot = shots + QStringLiteral("/halvern-merged-waves.png");
        QVERIFY(window->grab().save(shot));
        QVERIFY(RoadPictures::GreenTracePixels(QImage(shot)) > 500);
    }

    // The page's viewer exports the merged waves as CSV, VCD or a copy of
    // the merged database, never as raw files (a merged database has none).
    // "Sdf file" copies the merged database from unit A into the project's
    // folder, the layout the viewer shows beside it.
    void exportCopiesTheMergedDatabase()
    {
        Syrinth* viewer = Page()->SyrinthWrapper()->Viewer();
        QToolButton* button = nullptr;
        for (QToolButton* candidate : viewer->findChildren<QToolButton*>())
            if (candidate->toolTip() == QLatin1String("Export waves"))
                button = candidate;
        QVERIFY(button && button->isVisible());
        QStringList boxes;
        const QMetaObject::Connection kept = connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this,
                                                     [&boxes](const QString& text) { boxes << text; });
        QStringList formats;
        QString folder;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SdfExportDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isEnabled())
                return;
            driver.stop();
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("fileFormat_comboBox"));
            for (int i = 0; i < box->count(); ++i)
                formats << box->itemText(i);
            folder = dialog->OutputFolder();
            dialog->SetFormat(SdfExportDialog::SdfCopy);
            dialog->SetFileName(QStringLiteral("merged-copy"));
            dialog->on_export_pushButton_clicked();
        });
        driver.start();
        QTest::mouseClick(button, Qt::LeftButton);
        const bool reported = ZarTest::WaitFor([&] { return !boxes.isEmpty(); }, 60000);
        driver.stop();
        disconnect(kept);
        QVERIFY2(reported, qPrintable(LogText()));
        QCOMPARE(formats, (QStringList{"Comma Separated Value", "Comma Separated Value (Transitions only)",
                                       "VCD Format", "Sdf file"}));
        QCOMPARE(folder, QFileInfo(ProjectFile()).absolutePath());
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        const QMap<QString, QByteArray> merged = FileDigests(QFileInfo(Merged()).path());
        const QMap<QString, QByteArray> project = FileDigests(folder);
        QCOMPARE(project.value(QStringLiteral("merged-copy.sdf")), merged.value(QStringLiteral("merged.sdf")));
        QVERIFY(!project.value(QStringLiteral("merged-copy.sdf")).isEmpty());
        QFile layout(folder + QStringLiteral("/merged-copy.cfg"));
        QVERIFY(layout.open(QIODevice::ReadOnly));
        QVERIFY(layout.readAll().contains("ipA/counter"));
    }

    // The debug switch KeepMergentRunning: after its run the fusion tool
    // stays open, and the run waits, until the user answers the box
    // "Continue"; then the tool is closed and the merged waves load.
    void keptFusionToolClosesOnTheContinueBox()
    {
        const QString switches = ZarTest::ScratchDir() + QStringLiteral("/DbgCfg-keep.ini");
        QFile file(switches);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("KeepMergentRunning = true\n");
        file.close();
        qputenv("ZAR_TEST_DEBUG_SWITCHES", switches.toLocal8Bit());
        ZarMsgBox::setGuiEnabled(true);
        const auto restore = qScopeGuard([] {
            qunsetenv("ZAR_TEST_DEBUG_SWITCHES");
            ZarMsgBox::setGuiEnabled(false);
        });
        const int loaded = LogText().count("Waves loaded.");
        const int started = hostA.mediator.StartedProcesses().size();

        // The box runs a loop of its own: what the user sees while it is
        // open is noted, and every box answered, from a timer.
        QStringList boxes;
        qint64 tool = 0;
        bool toolRunning = false;
        bool runWaiting = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            const QList<qint64> programs = hostA.mediator.StartedProcesses();
            tool = programs.size() == started + 1 ? programs.last() : 0;
            toolRunning = tool != 0 && hostA.mediator.RunningProcesses().contains(tool);
            runWaiting = window->Capture()->Fsm()->IsBusy() && LogText().count("Waves loaded.") == loaded;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        answer.start(20);
        QVERIFY(ZarTest::WaitFor([&] { return Button("captureWithTrigger_pushButton")->isEnabled(); }, 20000));
        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().count("Waves loaded.") > loaded; }, 120000), qPrintable(LogText()));
        answer.stop();
        QCOMPARE(boxes, QStringList{QStringLiteral("Continue: Press me to close Mergent.")});
        // The fusion tool the master's host started was still there, and
        // nothing went on, while the box was open.
        QVERIFY(toolRunning);
        QVERIFY(runWaiting);
        // Answered, the tool was closed: it ends.
        QVERIFY(ZarTest::WaitFor([&] { return !hostA.mediator.RunningProcesses().contains(tool); }, 30000));
    }

    // Unit B's unit client ends (SIGKILL) once B captures and the run
    // follows the units:
    // the run ends failed with B named in the log and the status, nothing
    // is fused (the merged file of the run before stays), and B's session
    // dot turns red.
    void killedUnitClientFailsTheRunInTheWindow()
    {
        const QByteArray mergedBefore = FileDigests(QFileInfo(Merged()).path()).value(QStringLiteral("merged.sdf"));
        QVERIFY(!mergedBefore.isEmpty());
        const qint64 client = hostB.mediator.StartedProcesses().first();
        const int before = CapturesStarted(*hostB.unit);
        const int runs = LogText().count("Capture running...");
        const int fusions = LogText().count("Starting Mergent...");
        QVERIFY(ZarTest::WaitFor([&] { return Button("captureWithTrigger_pushButton")->isEnabled(); }, 20000));
        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return CapturesStarted(*hostB.unit) > before && LogText().count("Capture running...") > runs; },
                                  30000),
                 qPrintable(LogText()));
        QCOMPARE(::kill(pid_t(client), SIGKILL), 0);

        const bool failed = ZarTest::WaitFor([&] { return LogText().contains("Capture failed: lost Drune 'B'."); }, 30000);
        if (!failed)
            for (const QString& line : LogText().split(QLatin1Char('\n')))
                qDebug("%s", qPrintable(line));
        QVERIFY(failed);
        QVERIFY(ZarTest::WaitFor([&] { return !window->Capture()->Fsm()->IsBusy(); }, 30000));
        QVERIFY2(ZarTest::WaitFor([&] { return StatusText() == QLatin1String("Capture failed: lost Drune 'B'."); }, 20000),
                 qPrintable(StatusText()));
        QCOMPARE(LogText().count("Starting Mergent..."), fusions);
        QCOMPARE(FileDigests(QFileInfo(Merged()).path()).value(QStringLiteral("merged.sdf")), mergedBefore);
        // B's session is offline; A's stays connected.
        const QList<HSession*> sessions = window->Capture()->Sessions()->Items();
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions.at(1)->GetState(), qint32(HSession::Disconnected));
        QCOMPARE(sessions.at(0)->GetState(), qint32(HSession::Ready));
        QVERIFY(ZarTest::WaitFor(
            [&] {
                const QList<QLabel*> dots = Page()->CaptureStatus()->SessionLeds()->Dots();
                return dots.size() == 2 && dots.at(1)->property("color").toInt() == LedsWidget::Red &&
                       dots.at(0)->property("color").toInt() == LedsWidget::Green;
            },
            20000));
        // Nothing to start with: the capture buttons wait for a connection.
        QVERIFY(ZarTest::WaitFor([&] { return !Button("captureWithTrigger_pushButton")->isEnabled(); }, 20000));
    }

    // After that run, and after one that loses unit B itself: each dot
    // tells whether its unit and session are there, and once B is back the
    // first Connect connects both units.
    void lostUnitGoesRedAndTheFirstConnectWorks()
    {
        // Off and on once after the run that lost B's client.
        int mark = LogText().size();
        QVERIFY(SwitchOff());
        QVERIFY2(Connect(), qPrintable(LogText().mid(mark)));
        QVERIFY2(!LogText().mid(mark).contains("Failed"), qPrintable(LogText().mid(mark)));

        // Unit B ends while it captures; the recheck after the failed run
        // cannot reach it.
        const int before = CapturesStarted(*hostB.unit);
        const int failedRuns = LogText().count("Capture failed: lost Drune 'B'.");
        mark = LogText().size();
        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return CapturesStarted(*hostB.unit) > before; }, 30000), qPrintable(LogText().mid(mark)));
        hostB.unit->Kill();
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().count("Capture failed: lost Drune 'B'.") > failedRuns; }, 30000),
                 qPrintable(LogText().mid(mark)));
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().mid(mark).contains("Failed to rechecked the Drune states."); }, 30000),
                 qPrintable(LogText().mid(mark)));
        // B is offline on both rows, A online on both; B's card says so.
        const QList<int> aUpBDown{LedsWidget::Green, LedsWidget::Red};
        QVERIFY2(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->DruneLeds()) == aUpBDown; }, 20000),
                 qPrintable(LogText().mid(mark)));
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->SessionLeds()) == aUpBDown; }, 20000));
        HDruneWidget* cardB = window->Form().druneSelection_widget->AvailableList()->CardAt(1);
        QVERIFY(ZarTest::WaitFor([&] { return cardB->StateLabel()->text() == QLatin1String("?"); }, 20000));
        QVERIFY(cardB->StateLabel()->styleSheet().contains(QLatin1String("#CF0000")));
        QVERIFY(LogText().mid(mark).contains("The state of Drune 'B' with IP address ::1 changed to '?'."));

        // B is back: off, and on once, connects both.
        QVERIFY(RestartUnitB());
        mark = LogText().size();
        QVERIFY(SwitchOff());
        QVERIFY2(Connect(), qPrintable(LogText().mid(mark)));
        QVERIFY2(!LogText().mid(mark).contains("Failed"), qPrintable(LogText().mid(mark)));
        QVERIFY(ConnectSwitch()->isChecked());
        const QList<int> bothUp{LedsWidget::Green, LedsWidget::Green};
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->DruneLeds()) == bothUp; }, 20000));
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->SessionLeds()) == bothUp; }, 20000));
    }

    // A Connect that cannot connect unit B (its host starts no client, or
    // B is down) says why and turns the switch off, closing A's session too.
    void failedConnectTurnsTheSwitchOff_data()
    {
        QTest::addColumn<bool>("unitDown");
        QTest::newRow("B's host mediator starts no client") << false;
        QTest::newRow("unit B is down") << true;
    }
    void failedConnectTurnsTheSwitchOff()
    {
        QFETCH(bool, unitDown);
        QVERIFY(SwitchOff());
        if (unitDown)
            hostB.unit->Kill();
        else
            hostB.mediator.SetMaxPrograms(0);
        const auto restore = qScopeGuard([this] { hostB.mediator.SetMaxPrograms(MediatorStandin::MaxPrograms); });
        const int mark = LogText().size();
        // Boxes are off here: their texts leave through the message channel.
        QStringList boxTexts;
        const QMetaObject::Connection boxed = connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this,
                                                      [&](const QString& text) { boxTexts << text; });
        const auto unhook = qScopeGuard([boxed] { QObject::disconnect(boxed); });
        ZarToggleSwitch* toggle = ConnectSwitch();
        QVERIFY(ZarTest::WaitFor([&] { return toggle->isEnabled(); }, 20000));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().mid(mark).contains("Failed to start Capture Client for 'B'"); },
                                  60000),
                 qPrintable(LogText().mid(mark)));
        QVERIFY2(ZarTest::WaitFor([&] { return !toggle->isChecked() && !window->Capture()->AnyOpen(); }, 30000),
                 qPrintable(LogText().mid(mark)));
        // The box names the reason.
        const QString reason = unitDown ? QStringLiteral("Drune 'B' is not up and running: recheck its state, or deselect it.")
                                        : QStringLiteral("At most 0 started programs run at a time.");
        QVERIFY2(ZarTest::WaitFor([&] { return !boxTexts.filter(reason).isEmpty(); }, 20000), qPrintable(boxTexts.join('\n')));
        const QList<int> bothDown{LedsWidget::Red, LedsWidget::Red};
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->SessionLeds()) == bothDown; }, 20000));
        QVERIFY(!Button("captureWithTrigger_pushButton")->isEnabled());
    }
};

ZAR_TEST(MultiUnitRoadWindowTest)
#include "tst_multiunitroadwindow.moc"
