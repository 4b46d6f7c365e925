// A capture from the main window: the window connects to a stand-in unit
// (a real process on loopback), sends the project, takes the debug IP the
// unit reports as valid, and a start from the capture-unit page runs
// through capture control to the signal database on the unit; the page
// points at it, and closing the window saves that with the project.
#include "ZarTest.h"

#include "tests/unitclient/ClientFixture.h"

#include "app/MainWindow.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/WaveViewerWidget.h"
#include "ModalWatcher.h"
#include "app/MainWindowForm.h"
#include "common/ZarLabels.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBTriggerSettings.h"
#include "viewer/widgets/Syrinth.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ClientFixture;

class MainWindowCaptureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void captureFromThePage_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("opensTheCapture");
        QTest::addColumn<bool>("unitGoneBeforeClose");
        QTest::newRow("core-insertion edition leaves opening to the user")
            << int(AppEdition::Kernwell) << false << false;
        QTest::newRow("client edition shows the capture") << int(AppEdition::DruneClient) << true << false;
        QTest::newRow("the unit goes away while the capture is shown")
            << int(AppEdition::DruneClient) << true << true;
    }
    void captureFromThePage()
    {
        QFETCH(int, edition);
        QFETCH(bool, opensTheCapture);
        QFETCH(bool, unitGoneBeforeClose);
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        auto unit = StandinFixture::Start(QStringLiteral("window-capture"), config);
        QVERIFY(unit);
        const AppEdition::Id previous = AppEdition::Current();
        AppEdition::Set(AppEdition::Id(edition));
        auto restoreEdition = qScopeGuard([previous] { AppEdition::Set(previous); });
        for (const QString& key : {AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpIdRead, AppKey::IpValidId})
            AppState::Instance()->setValue(key, QVariant());
        auto window = std::make_unique<MainWindow>();
        Isolate(window->Unit()->Client(), *unit, QStringLiteral("window-capture"));
        DcCfgLink* link = AddUnit(*window->Unit());
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*window->Unit(), link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*window->Unit(), link, SessionUuid));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(WriteLocal(path,
                           "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        CfgDB* project = window->Project();
        CfgDBCaptureUnit* captureUnit = project->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        CfgDBProbesDictionary* dict = project->ProbesDictionary();
        captureUnit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus"), 8)));
        captureUnit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("counter"), 16), true, false));
        captureUnit->UpdateMaxGroupWidths();
        window->UpdateCfg(false);
        QCOMPARE(window->SaveProjectFile(), 0u);

        window->ConnectDrune(false);
        // The unit's debug IP is the one the project describes.
        QVERIFY(ZarTest::WaitFor([] { return AppState::Instance()->value(AppKey::IpValidId).toBool(); }, 10000));
        QVERIFY(AppState::Instance()->value(AppKey::ProbeConnected).toBool());
        QVERIFY(AppState::Instance()->value(AppKey::ProbeUsed).toBool());

        // Connected to the session, every capture unit is captured on its
        // logical unit: the capture-unit page's own run button is enough.
        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        DesignDebuggingSingleCaptureUnit* unitPage = page->Page(0);
        QVERIFY(unitPage);
        const CaptureTarget target = unitPage->Settings()->Target();
        QCOMPARE(target.getDeviceSerialNr(), QStringLiteral("DRS-0001"));
        QCOMPARE(target.getLogicalUnit(), qint32(LogicalUnitUuid));
        QCOMPARE(target.CaptureUnitIndex(0), 0);
        window->Form()->action_Design_Debugging->trigger();
        QCOMPARE(page->SelectTab(1), 1);
        QSignalSpy progress(window->Capture(), &CaptureControl::Progress);
        QSignalSpy log(window->Capture(), &CaptureControl::Log);
        auto* run = unitPage->CaptureSettings()->findChild<ClickableLabel*>(QStringLiteral("immediateRun_label"));
        QVERIFY(run && run->isEnabled());
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return unitPage->CaptureSettings()->StatusText() == QStringLiteral("Done"); },
                                  30000),
                 qPrintable(unitPage->CaptureSettings()->StatusText()));
        QVERIFY2(log.isEmpty(), log.isEmpty() ? "" : qPrintable(log.first().at(0).toString()));
        QVERIFY(!progress.isEmpty());
        const CaptureProgress done = progress.last().at(1).value<CaptureProgress>();
        QVERIFY(done.IsDone());
        QVERIFY(!done.networkError);
        bool exists = false;
        VERIFY_OK(window->Unit()->Exists(done.outputFolder + QStringLiteral("/cu0_dg0.sdf"), exists));
        QVERIFY(exists);
        // The pointer file to the capture sits in the project folder; the
        // client edition's viewer opens the capture on the unit, and the
        // window then closes with that database open.
        const QString pointer = folder.filePath(QStringLiteral("proj_cu0_dg0.rsdf"));
        QVERIFY(QFile::exists(pointer));
        Syrinth* viewer = unitPage->WaveViewer()->Viewer();
        if (opensTheCapture)
            QVERIFY(ZarTest::WaitFor([&] { return viewer->DataBase().endsWith(QStringLiteral("/cu0_dg0.sdf")); },
                                     20000));
        else
            QVERIFY(viewer->DataBase().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(window->Capture()->Tracking()->WorkerCount(), 0, 5000);

        // A database on a unit that is gone still closes with the window.
        if (unitGoneBeforeClose)
            unit->Kill();

        // The data group now names the capture: closing offers to save it.
        QVERIFY(window->ProjectFileChanged());
        ModalWatcher watcher;
        watcher.On(QStringLiteral("SaveChangesDialog"), [](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("saveProjectFile_checkBox"))->setChecked(true);
            d->findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();
        });
        QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
        QCOMPARE(watcher.Classes(), QStringList{QStringLiteral("SaveChangesDialog")});
        window.reset();
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        const CfgDBWaveViewer& record =
            reread.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().TriggerSettingsAt(0)->WaveViewer();
        QCOMPARE(QFileInfo(record.SdfFile()).fileName(), QStringLiteral("proj_cu0_dg0.rsdf"));
        QVERIFY(record.Remote());
    }
};

ZAR_TEST(MainWindowCaptureTest)
#include "tst_mainwindowcapture.moc"
