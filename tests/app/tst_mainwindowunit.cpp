// The main window with a stand-in unit on loopback (a real process, real
// gRPC): adding a unit by address, finding it, connecting a user and a
// session, reading the unit's users and sessions and disconnecting, with
// the status lamps following; a unit that stops answering; and the capture
// memory allocation sent to the unit from the window's action.
#include "ZarTest.h"
#include "ModalWatcher.h"

#include "tests/unitclient/ClientFixture.h"

#include "admin/MemoryAllocationUi.h"
#include "app/LogicalUnitMemConfigDialog.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/StatusIndicators.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarLogWidget.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace ClientFixture;

namespace {

using Lamp = StatusIndicators::Lamp;
using LampState = StatusIndicators::LampState;

std::unique_ptr<MainWindow> NewWindow()
{
    AppEdition::Set(AppEdition::Kernwell);
    AppState* state = AppState::Instance();
    for (const QString& key : {AppKey::DruneConnected, AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpConnected,
                               AppKey::IpIdRead, AppKey::IpValidId})
        state->setValue(key, QVariant());
    state->setValue(AppKey::DruneConnected, false);
    return std::make_unique<MainWindow>();
}

void CloseWindow(MainWindow* window)
{
    if (window->IsShutDown())
        return;
    QMetaObject::invokeMethod(window, "on_action_Close_triggered", Qt::QueuedConnection);
    QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
}

LampState State(MainWindow* window, Lamp lamp)
{
    return window->Indicators()->State(lamp);
}

// A window whose unit client reaches the stand-in, with a user connected
// (and the session, when asked).
struct Connected
{
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<MainWindow> window;
    DcCfgLink* link = nullptr;

    bool Start(const QString& name, bool withSession)
    {
        unit = StandinFixture::Start(name, ClientFixture::Config());
        if (!unit)
            return false;
        window = NewWindow();
        Isolate(window->Unit()->Client(), *unit, name);
        link = AddUnit(*window->Unit());
        if (!link || ConnectUser(*window->Unit(), link, UserName, UserPassword).HasError())
            return false;
        return !withSession || !ConnectSession(*window->Unit(), link, SessionUuid).HasError();
    }
};

}  // namespace

class MainWindowUnitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
    }

    void lampsFollowTheUnit()
    {
        auto unit = StandinFixture::Start(QStringLiteral("window-flow"), ClientFixture::Config());
        QVERIFY(unit);
        auto window = NewWindow();
        DruneIntf* intf = window->Unit();
        Isolate(intf->Client(), *unit, QStringLiteral("window-flow"));
        QCOMPARE(State(window.get(), Lamp::Drune), LampState::NotGood);

        DcCfgLink* link = AddUnit(*intf);
        QVERIFY(link);
        QCOMPARE(link->Drune()->name, QStringLiteral("Drune Stand-in"));
        VERIFY_OK(ConnectUser(*intf, link, UserName, UserPassword));
        QVERIFY(ZarTest::WaitFor([&] { return State(window.get(), Lamp::Drune) == LampState::Good; }));
        QVERIFY(AppState::Instance()->value(AppKey::DruneConnected).toBool());
        QVERIFY(!window->Form()->action_Open_Project->isEnabled());

        int count = 0;
        auto* sessions = new DcCmdSessionCount;
        sessions->link = link;
        sessions->count.SetTarget(&count);
        VERIFY_OK(Send(*intf, sessions));
        QCOMPARE(count, 1);
        VERIFY_OK(ConnectSession(*intf, link, SessionUuid));
        // The unit reports the IP link of the session's logical unit.
        QVERIFY(ZarTest::WaitFor([&] { return State(window.get(), Lamp::FpgaLink) == LampState::Good; }));
        auto* users = new DcCmdUsersManagement;
        users->getUserInfo = true;
        users->link = link;
        VERIFY_OK(Send(*intf, users));
        QCOMPARE(link->Drune()->users.size(), 2);

        VERIFY_OK(Disconnect(*intf, link));
        QVERIFY(ZarTest::WaitFor([&] { return State(window.get(), Lamp::Drune) == LampState::NotGood; }));
        QCOMPARE(State(window.get(), Lamp::FpgaLink), LampState::NotGood);
        QVERIFY(!AppState::Instance()->value(AppKey::DruneConnected).toBool());
        QVERIFY(window->Form()->action_Open_Project->isEnabled());
        CloseWindow(window.get());
    }

    // The lamps go out when the unit stops answering, and the window keeps
    // serving its events meanwhile.
    void lampsGoOutWhenTheUnitStopsAnswering()
    {
        Connected bench;
        QVERIFY(bench.Start(QStringLiteral("window-silent"), true));
        MainWindow* window = bench.window.get();
        QVERIFY(ZarTest::WaitFor([&] { return State(window, Lamp::FpgaLink) == LampState::Good; }));
        QVERIFY(bench.unit->Pause());
        QVERIFY(ZarTest::WaitFor([&] { return State(window, Lamp::Drune) == LampState::NotGood; }, 20000));
        QCOMPARE(State(window, Lamp::FpgaLink), LampState::NotGood);
        QVERIFY(!window->Unit()->Client()->IsConnected());
        // The unit's own words, should it have ended while it was stopped.
        QVERIFY2(bench.unit->Resume(), qPrintable(bench.unit->Output()));
        CloseWindow(window);
    }

    // The connection flow sends the project to the session's logical unit
    // and takes the unit's capture memory into the project, in bytes.
    void connectionFlowSendsTheProject()
    {
        Connected bench;
        QVERIFY(bench.Start(QStringLiteral("window-connect"), true));
        MainWindow* window = bench.window.get();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        window->Project()->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        window->Project()->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        window->UpdateCfg(false);
        QCOMPARE(window->SaveProjectFile(), 0u);

        window->ConnectDrune(false);
        const QByteArray onUnit =
            ReadLocal(bench.unit->HomeFolder() + QStringLiteral("/projects/session_7/lu_70/proj.dpf"));
        QVERIFY(onUnit.contains("CaptureMemory=\"536870912\""));
        QVERIFY(onUnit.contains("CaptureMemory=\"1073741824\""));
        const CfgDBDesignDebugging* settings = window->Project()->DesignDebugging();
        QCOMPARE(settings->CaptureUnitSettingsAt(0)->CaptureSettings().CaptureMemory(), quint64(536870912));
        QCOMPARE(settings->CaptureUnitSettingsAt(1)->CaptureSettings().CaptureMemory(), quint64(1073741824));
        QVERIFY(!window->ProjectFileChanged());
        const QString log = window->Form()->zarLogWindow_Widget->toPlainText();
        QVERIFY(log.contains(QStringLiteral("Sent project file %1 to Drune with serial number DRS-0001 for session 7, "
                                            "logical unit 70.").arg(path)));
        CloseWindow(window);
    }

    // The allocation goes to the unit first; the project takes it in bytes
    // and is saved once the unit accepted it.
    void memoryAllocationReachesTheUnit()
    {
        Connected bench;
        QVERIFY(bench.Start(QStringLiteral("window-memory"), true));
        MainWindow* window = bench.window.get();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        window->Project()->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        window->Project()->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        window->UpdateCfg(false);
        window->UpdateActions();
        QVERIFY(window->Form()->action_LogicalUnitMemConfig->isEnabled());

        ModalWatcher watcher;
        watcher.On(QStringLiteral("LogicalUnitMemConfigDialog"), [](QDialog* d) {
            MemoryAllocationUi* editor = static_cast<LogicalUnitMemConfigDialog*>(d)->Editor();
            QCOMPARE(editor->TotalMemory(), 2048);
            MemoryAllocationEntries entries = editor->Entries();
            QCOMPARE(entries.size(), 2);
            entries[0].SetSize(256);
            entries[1].SetSize(1792);
            editor->SetEntries(entries);
            d->findChild<QPushButton*>(QStringLiteral("apply_pushButton"))->click();
        });
        window->Form()->action_LogicalUnitMemConfig->trigger();
        QCOMPARE(watcher.Classes(), QStringList{QStringLiteral("LogicalUnitMemConfigDialog")});

        const CfgDBDesignDebugging* settings = window->Project()->DesignDebugging();
        QCOMPARE(settings->CaptureUnitSettingsAt(0)->CaptureSettings().CaptureMemory(), quint64(268435456));
        QCOMPARE(settings->CaptureUnitSettingsAt(1)->CaptureSettings().CaptureMemory(), quint64(1879048192));
        QVERIFY(!window->ProjectFileChanged());
        QVERIFY(ReadLocal(path).contains("CaptureMemory=\"1879048192\""));

        // The unit keeps it, as another login sees.
        ZarRes res;
        auto admin = Connect(*bench.unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        DcCfgSession session;
        VERIFY_OK(admin->SessionInfoByUuid(SessionUuid, session));
        QCOMPARE(session.logicalUnits.first()->captureUnits.at(1).memory, 1792u);
        admin->DisconnectUser();
        CloseWindow(window);
    }
};

ZAR_TEST(MainWindowUnitTest)
#include "tst_mainwindowunit.moc"
