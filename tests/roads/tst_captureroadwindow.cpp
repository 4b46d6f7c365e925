// The capture road of the window's user, in the client edition, against a
// stand-in unit (a real process on loopback): the project probes the unit's
// design (the bus, a one-bit enable, the counter and a 64-bit signal), the
// page's trigger editor takes bus == 55; the capture starts from the
// capture-unit page's run-on-trigger button and
// ends with the page's waveform viewer showing the captured database, whose
// values are the unit's. A picture of the window is kept in the build tree
// (build/roads/capture-window.png).
#include "RoadPictures.h"
#include "ZarTest.h"

#include "tests/debugging/CaptureRoadFixture.h"
#include "tests/debugging/CaptureTestProject.h"
#include "tests/scripting/ScriptRun.h"
#include "tests/unitclient/ClientFixture.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarLabels.h"
#include "common/ZarMsgBox.h"
#include "scripting/chMain.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/WaveViewerWidget.h"
#include "sdf/SdfSignal.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WavePanel.h"

#include <QAction>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ClientFixture;
using namespace CaptureTestProject;

class CaptureRoadWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        ZarMsgBox::setGuiEnabled(false);
    }

    void captureEndsInTheViewer()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        auto unit = StandinFixture::Start(QStringLiteral("window-road"), config);
        QVERIFY(unit);
        const AppEdition::Id previous = AppEdition::Current();
        AppEdition::Set(AppEdition::DruneClient);
        auto restoreEdition = qScopeGuard([previous] { AppEdition::Set(previous); });
        for (const QString& key : {AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpIdRead, AppKey::IpValidId})
            AppState::Instance()->setValue(key, QVariant());

        // The project a user opens: its capture unit probes the design and
        // triggers on bus == 55 (hex).
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("road.dpf"));
        {
            QVERIFY(WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" "
                                     "Flow=\"0\"/>\n"));
            CfgDB project;
            QCOMPARE(project.Load(path, true), 0u);
            AddCaptureUnits(project, 1,
                            {{QStringLiteral("bus"), 8, true, true},
                             {QStringLiteral("fast_en"), 1, true, false},
                             {QStringLiteral("counter"), 16, true, false},
                             {QStringLiteral("wide"), 64, true, false}},
                            CaptureRoad::Serial, CaptureRoad::LogicalUnit);
            QCOMPARE(project.Save(path), 0u);
        }

        auto window = std::make_unique<MainWindow>();
        window->resize(1400, 900);
        window->show();
        Isolate(window->Unit()->Client(), *unit, QStringLiteral("window-road"));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        // The unit as the connection dialog adds and logs in to it.
        DcCfgLink* link = AddUnit(*window->Unit());
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*window->Unit(), link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*window->Unit(), link, SessionUuid));
        window->ConnectDrune(false);
        QVERIFY(ZarTest::WaitFor([] { return AppState::Instance()->value(AppKey::IpValidId).toBool(); }, 10000));

        // The design-debugging page, the capture unit's tab, its run button.
        window->Form()->action_Design_Debugging->trigger();
        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        QCOMPARE(page->SelectTab(1), 1);
        DesignDebuggingSingleCaptureUnit* unitPage = page->Page(0);
        QVERIFY(unitPage);
        // The trigger bus == 55 (hex), set in the page's trigger editor as
        // the Tcl shell sets it.
        for (const auto& step : {std::make_pair(QStringLiteral("trigger.select"), QString()),
                                 std::make_pair(QStringLiteral("trigger.and.signal.add"), QStringLiteral("bus")),
                                 std::make_pair(QStringLiteral("trigger.and.signal.select"), QStringLiteral("bus"))}) {
            const ScriptCmdReply reply = ScriptTest::Run(*chMain::Instance(), QStringLiteral("execute"),
                                                         QStringLiteral("design_debugging.capture_unit.") + step.first,
                                                         step.second);
            QVERIFY2(reply.code() == 0, qPrintable(step.first + QLatin1Char(' ') + reply.message()));
        }
        const ScriptCmdReply operation =
            ScriptTest::Run(*chMain::Instance(), QStringLiteral("set_property"),
                            QStringLiteral("design_debugging.capture_unit.trigger.and.signal.operation"),
                            QStringLiteral("== 55"));
        QVERIFY2(operation.code() == 0, qPrintable(operation.message()));
        QSignalSpy log(window->Capture(), &CaptureControl::Log);
        auto* run = unitPage->CaptureSettings()->findChild<ClickableLabel*>(QStringLiteral("triggerRun_label"));
        QVERIFY(run && run->isEnabled());
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return unitPage->CaptureSettings()->StatusText() == QStringLiteral("Done"); },
                                  30000),
                 qPrintable(unitPage->CaptureSettings()->StatusText() + QLatin1Char('\n') + CaptureRoad::LogText(log)));

        // The viewer shows the unit's database with every probe.
        Syrinth* viewer = unitPage->WaveViewer()->Viewer();
        QVERIFY2(ZarTest::WaitFor([&] { return viewer->DataBase().endsWith(QStringLiteral("/cu0_dg0.sdf")); }, 20000),
                 qPrintable(viewer->DataBase()));
        auto* panel = viewer->findChild<WavePanel*>();
        QVERIFY(panel);
        SdfIntf& sdf = panel->DataBaseState().Sdf();
        QHash<QString, quint32> ids;
        QHash<QString, int> widths;
        quint64 samples = 0;
        // The name is set when the load starts; the signals follow.
        ZarTest::WaitFor(
            [&] {
                sdf.Lock(false);
                ids.clear();
                for (const SdfSignal* signal : sdf.Signals()) {
                    ids.insert(signal->name.section(QLatin1Char('.'), -1), signal->id);
                    widths.insert(signal->name.section(QLatin1Char('.'), -1), signal->width);
                }
                samples = sdf.NrOfSamples();
                sdf.Unlock();
                return ids.size() >= 4 && samples > 0;
            },
            20000);
        for (const char* name : {"bus", "fast_en", "counter", "wide"})
            QVERIFY2(ids.contains(QLatin1String(name)), qPrintable(QStringList(ids.keys()).join(',')));
        QCOMPARE(widths.value(QStringLiteral("wide")), 64);
        QVERIFY(samples > 0);

        // At the trigger (bus == 0x55 first holds at clock 113) and the
        // sample after it, the values are the design's.
        const quint64 trigger = unitPage->Settings()->CaptureSettings().TriggerPosition();
        QVERIFY(trigger + 1 < samples);
        sdf.Lock(false);
        const quint64 busAt = CaptureRoad::ValueAt(sdf, ids.value(QStringLiteral("bus")), trigger);
        const quint64 counterAt = CaptureRoad::ValueAt(sdf, ids.value(QStringLiteral("counter")), trigger);
        const quint64 wideAt = CaptureRoad::ValueAt(sdf, ids.value(QStringLiteral("wide")), trigger);
        const quint64 wideNext = CaptureRoad::ValueAt(sdf, ids.value(QStringLiteral("wide")), trigger + 1);
        const quint64 enableNext = CaptureRoad::ValueAt(sdf, ids.value(QStringLiteral("fast_en")), trigger + 1);
        sdf.Unlock();
        QCOMPARE(busAt, quint64(0x55));
        QCOMPARE(counterAt, quint64(113));
        QCOMPARE(wideAt, quint64(0xD67CBAE12FE0C545u));
        QCOMPARE(wideNext, quint64(0x74B4349AAF2B415Au));
        QCOMPARE(enableNext, quint64(0));

        // The picture of the window with the capture shown, kept with the build.
        const QString shots = ZarTest::BinaryDir() + QStringLiteral("/roads");
        QVERIFY(QDir().mkpath(shots));
        // The waves are painted off the GUI thread: the picture waits for
        // their green traces in the viewer.
        const auto traces = [&] { return RoadPictures::GreenTracePixels(unitPage->WaveViewer()->grab().toImage()); };
        QVERIFY(ZarTest::WaitFor([&] { return traces() > 500; }, 20000));
        const QString shot = shots + QStringLiteral("/capture-window.png");
        QVERIFY(window->grab().save(shot));
        QVERIFY(QFileInfo(shot).size() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->Capture()->Tracking()->WorkerCount(), 0, 5000);
    }
};

ZAR_TEST(CaptureRoadWindowTest)
#include "tst_captureroadwindow.moc"
