// A capture from the main window: the window connects to a stand-in unit
// (a real process on loopback), sends the project, takes the debug IP the
// unit reports as valid, and a start from the design-debugging page runs
// through capture control to the signal database on the unit.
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
#include "debugging/DesignDebugging.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ClientFixture;

class MainWindowCaptureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void captureFromThePage()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        auto unit = StandinFixture::Start(QStringLiteral("window-capture"), config);
        QVERIFY(unit);
        AppEdition::Set(AppEdition::Kernwell);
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

        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        QSignalSpy progress(window->Capture(), &CaptureControl::Progress);
        QSignalSpy log(window->Capture(), &CaptureControl::Log);
        page->MultiStartCapture(CaptureTarget(QStringLiteral("DRS-0001"), qint32(LogicalUnitUuid), 0), true);
        QVERIFY(ZarTest::WaitFor(
            [&] { return !progress.isEmpty() && progress.last().at(1).value<CaptureProgress>().IsDone(); }, 30000));
        QVERIFY2(log.isEmpty(), log.isEmpty() ? "" : qPrintable(log.first().at(0).toString()));
        const CaptureProgress done = progress.last().at(1).value<CaptureProgress>();
        QVERIFY(!done.networkError);
        bool exists = false;
        VERIFY_OK(window->Unit()->Exists(done.outputFolder + QStringLiteral("/cu0_dg0.sdf"), exists));
        QVERIFY(exists);

        QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
    }
};

ZAR_TEST(MainWindowCaptureTest)
#include "tst_mainwindowcapture.moc"
