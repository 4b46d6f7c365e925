// The main window's reactions to the unit side (unit, probe and IP events),
// its project handling (save, load, recent files, the project log) and its
// orderly close, driven through its actions and slots.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"
#include "ModalWatcher.h"
#include "WidgetLook.h"

#include "app/ArchiveManagerDialog.h"
#include "app/LogWindow.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/RecentProjects.h"
#include "app/StatusIndicators.h"
#include "scripting/TclConsoleWidget.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/CommandLineArgs.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "debugging/CaptureControl.h"
#include "debugging/DesignDebugging.h"
#include "scripting/chDruneConnection.h"
#include "scripting/chMain.h"
#include "scripting/chProject.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdHandlers.h"
#include "unitclient/DruneIntf.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

using Lamp = StatusIndicators::Lamp;
using LampState = StatusIndicators::LampState;

AppPersistentSettings KernwellSettings()
{
    return AppPersistentSettings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
}

// A Kernwell window with the run-time state as at program start.
QStringList RecentPaths()
{
    AppPersistentSettings settings = KernwellSettings();
    return RecentProjects::Read(settings);
}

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
    QMetaObject::invokeMethod(window, "on_action_Close_triggered", Qt::QueuedConnection);
    QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
}

void WriteProject(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n");
}

bool Flag(const QString& key)
{
    return AppState::Instance()->value(key, false).toBool();
}

// The modified check covers the core insertion section.
void ChangeProject(MainWindow* window)
{
    window->Project()->CoreInsertion()->SetEnable(!window->Project()->CoreInsertion()->Enable());
    QVERIFY(window->ProjectFileChanged());
}

}  // namespace

class MainWindowFlowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
    }

    void init()
    {
        KernwellSettings().clear();
        ZarMsgBox::setGuiEnabled(true);
    }

    // --- unit, probe and IP events -------------------------------------

    // The unit connection drives the unit and probe flags, their lamps and
    // the actions that need a unit.
    void unitConnection()
    {
        auto window = NewWindow();
        MainWindowForm* ui = window->Form();
        window->DruneConnected(true);
        for (const QString& key : {AppKey::DruneConnected, AppKey::ProbeConnected, AppKey::ProbeUsed})
            QVERIFY2(Flag(key), qPrintable(key));
        for (Lamp lamp : {Lamp::Drune, Lamp::ProbeDetected, Lamp::ProbeUsed})
            QCOMPARE(window->Indicators()->State(lamp), LampState::Good);
        QVERIFY(!ui->action_Open_Project->isEnabled());
        QVERIFY(ui->action_Connect_Probe->isEnabled());

        window->DruneConnected(false);
        for (const QString& key : {AppKey::DruneConnected, AppKey::ProbeConnected, AppKey::ProbeUsed})
            QVERIFY2(!Flag(key), qPrintable(key));
        QCOMPARE(window->Indicators()->State(Lamp::Drune), LampState::NotGood);
        QVERIFY(ui->action_Open_Project->isEnabled());
        QVERIFY(!ui->action_Connect_Probe->isEnabled());
        CloseWindow(window.get());
    }

    // Link-down twice for an IP that was up: the first clears the IP flags
    // and hides the reconnect control, the second only shows it; a repeated
    // link-up only hides it.
    void ipLinkState()
    {
        auto window = NewWindow();
        auto* reconnect = window->Indicators()->findChild<QPushButton*>(QStringLiteral("reconnectFpga_pushButton"));
        QVERIFY(reconnect);

        window->IpLinkState(7, true);
        QVERIFY(Flag(AppKey::IpConnected));
        QCOMPARE(window->Indicators()->State(Lamp::FpgaLink), LampState::Good);
        QVERIFY(reconnect->isHidden());
        AppState::Instance()->setValue(AppKey::IpIdRead, true);
        AppState::Instance()->setValue(AppKey::IpValidId, true);
        window->Indicators()->SetValidIp(true);

        window->IpLinkState(7, false);
        QVERIFY(reconnect->isHidden());
        QVERIFY(!Flag(AppKey::IpConnected));
        QVERIFY(!Flag(AppKey::IpIdRead));
        QVERIFY(!Flag(AppKey::IpValidId));
        QCOMPARE(window->Indicators()->State(Lamp::FpgaLink), LampState::NotGood);
        QCOMPARE(window->Indicators()->State(Lamp::ValidIp), LampState::NotGood);

        window->IpLinkState(7, false);
        QVERIFY(!reconnect->isHidden());
        QVERIFY(!Flag(AppKey::IpConnected));

        window->IpLinkState(7, true);
        QVERIFY(reconnect->isHidden());
        window->Indicators()->ShowFpgaReconnect(true);
        window->IpLinkState(7, true);
        QVERIFY(reconnect->isHidden());
        QVERIFY(Flag(AppKey::IpConnected));
        CloseWindow(window.get());
    }

    void ipInfo_data()
    {
        QTest::addColumn<int>("projectEcoId");
        QTest::addColumn<bool>("matchingUuid");
        QTest::addColumn<bool>("ecoCompatible");
        QTest::addColumn<bool>("matchingEcoId");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");

        const QString ecoIds = QStringLiteral(
            "The detected ECO Id doesn't match the ECO Id defined in the project file.\n\n"
            "Detected IP ECO Id :\n   5\nProject file ECO Id :\n   3\n");
        const QString notCompatible = QStringLiteral(
            "The project file expects an ECO modification, but the IP is not ECO compatible.\n"
            "Please re-run the Zarnith IP generation with the latest Kernwell to enable the ECO flow.");
        const QString uuids = QStringLiteral(
            "The detected IP doesn't match the IP defined in the project file.\n\n"
            "Detected IP UUID :\n   {11111111-1111-1111-1111-111111111111}\n"
            "Project file IP UUID :\n   {22222222-2222-2222-2222-222222222222}\n");

        QTest::newRow("no ECO, matching") << 0 << true << false << false << true << QString();
        QTest::newRow("no ECO, other IP") << 0 << false << true << true << false << uuids;
        QTest::newRow("ECO 3, ids differ") << 3 << true << true << false << false << ecoIds;
        QTest::newRow("ECO 3, ids match") << 3 << true << true << true << true << QString();
        QTest::newRow("ECO 3, not compatible") << 3 << true << false << true << false << notCompatible;
        QTest::newRow("ECO 3, other IP") << 3 << false << true << true << false << uuids;
    }

    // Whether the IP in the FPGA is the project's, and the message when it
    // is not and no archive matches.
    void ipInfo()
    {
        QFETCH(int, projectEcoId);
        QFETCH(bool, matchingUuid);
        QFETCH(bool, ecoCompatible);
        QFETCH(bool, matchingEcoId);
        QFETCH(bool, valid);
        QFETCH(QString, message);

        auto window = NewWindow();
        window->Project()->CoreInsertion()->SetEcoId(quint16(projectEcoId));
        ModalWatcher watcher;
        DcIpInfo info;
        info.logicalUnitUuid = 1;
        info.matchingIpUuid = matchingUuid;
        info.ipUuid = QStringLiteral("{11111111-1111-1111-1111-111111111111}");
        info.ecoCompatible = ecoCompatible;
        info.matchingEcoId = matchingEcoId;
        info.ecoId = 5;
        info.projectIpUuid = QStringLiteral("{22222222-2222-2222-2222-222222222222}");
        info.projectEcoId = 3;
        window->IpInfo(info);
        QCOMPARE(Flag(AppKey::IpValidId), valid);
        QVERIFY(Flag(AppKey::IpIdRead));
        QCOMPARE(window->Indicators()->State(Lamp::ValidIp), valid ? LampState::Good : LampState::NotGood);
        if (message.isEmpty()) {
            QVERIFY(watcher.seen.isEmpty());
        } else {
            QCOMPARE(watcher.seen.size(), 1);
            QCOMPARE(watcher.seen.first().text, message);
            QVERIFY(window->Form()->zarLogWindow_Widget->toPlainText().contains(message.left(40)));
        }
        CloseWindow(window.get());
    }

    // An archive made for the detected IP becomes the configuration instead
    // of the mismatch message.
    void ipInfoRestoresMatchingArchive()
    {
        const QUuid detected(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
        auto window = NewWindow();
        CfgDB* project = window->Project();
        project->CoreInsertion()->SetUuid(detected);
        project->CoreInsertion()->SetEcoId(5);
        project->CoreInsertion()->SetEnable(false);
        QCOMPARE(project->ArchiveCurrent(false), 1);
        project->Archives()->At(0)->SetName(QStringLiteral("first run"));
        project->CoreInsertion()->SetUuid(QUuid::createUuid());
        project->CoreInsertion()->SetEcoId(3);
        project->CoreInsertion()->SetEnable(true);

        ModalWatcher watcher;
        DcIpInfo info;
        info.logicalUnitUuid = 1;
        info.ipUuid = detected.toString();
        info.ecoCompatible = true;
        info.ecoId = 5;
        info.projectIpUuid = project->CoreInsertion()->Uuid().toString();
        info.projectEcoId = 3;
        window->IpInfo(info);
        QVERIFY(Flag(AppKey::IpValidId));
        QVERIFY(Flag(AppKey::IpIdRead));
        QCOMPARE(project->CoreInsertion()->Uuid(), detected);
        QCOMPARE(project->CoreInsertion()->EcoId(), quint16(5));
        QVERIFY(!project->CoreInsertion()->Enable());
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen.first().text,
                 QStringLiteral("Successfully restored archive\"first run\",  with IP uuid "
                                "{11111111-1111-1111-1111-111111111111} and ECO ID 5."));
        CloseWindow(window.get());
    }

    void usbProbeEvent_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("probeFlag");  // -1 unchanged
        QTest::newRow("attached") << true << false
                                  << "Attached USB device (name : ZP-2, vendorId : 0x00001234, productId : 0x0000abcd)"
                                  << 1;
        QTest::newRow("detached") << false << true
                                  << "Detached USB device (name : ZP-2, vendorId : 0x00001234, productId : 0x0000abcd)"
                                  << 0;
        QTest::newRow("neither") << false << false << " (name : ZP-2, vendorId : 0x00001234, productId : 0x0000abcd)"
                                 << -1;
    }

    // A USB probe event reaches the window through the interrupt handler of
    // the unit interface, is logged and moves the probe flag.
    void usbProbeEvent()
    {
        QFETCH(bool, attached);
        QFETCH(bool, detached);
        QFETCH(QString, line);
        QFETCH(int, probeFlag);

        auto window = NewWindow();
        AppState::Instance()->setValue(AppKey::ProbeConnected, true);
        auto* cmd = new DcCmdUsbProbeEvent;
        cmd->event.attached = attached;
        cmd->event.detached = detached;
        cmd->event.name = QStringLiteral("ZP-2");
        cmd->event.vendorId = 0x1234;
        cmd->event.productId = 0xabcd;
        window->Unit()->DcCmdSlot(cmd);
        ZarLogWidget* log = window->Form()->zarLogWindow_Widget;
        QVERIFY(ZarTest::WaitFor([&] { return log->toPlainText().contains(line); }));
        QCOMPARE(Flag(AppKey::ProbeConnected), probeFlag == -1 ? true : probeFlag == 1);
        CloseWindow(window.get());
    }

    // The IP identification also arrives through the interrupt handler.
    void ipInfoThroughUnitInterface()
    {
        auto window = NewWindow();
        ModalWatcher watcher;
        auto* cmd = new DcCmdIpInfo;
        cmd->info.matchingIpUuid = true;
        window->Unit()->DcCmdSlot(cmd);
        QVERIFY(ZarTest::WaitFor([&] { return Flag(AppKey::IpIdRead); }));
        QVERIFY(Flag(AppKey::IpValidId));
        QVERIFY(watcher.seen.isEmpty());
        CloseWindow(window.get());
    }

    // Reconnecting without a unit session logs the attempt and the
    // connection flow's failure, and opens nothing else.
    void reconnectWithoutUnit()
    {
        auto window = NewWindow();
        ModalWatcher watcher;
        window->ReconnectFpga();
        const QString log = window->Form()->zarLogWindow_Widget->toPlainText();
        QVERIFY(log.contains(QStringLiteral("Trying to reconnect to the FPGA...")));
        QVERIFY(log.contains(QStringLiteral("Drune not connected.")));
        QVERIFY(watcher.seen.isEmpty());

        bool done = false;
        window->SendProjectFile(QStringLiteral("ignored"), &done);
        QVERIFY(done);
        CloseWindow(window.get());
    }

    // --- project handling ---------------------------------------------

    // The menu Save of a project whose path lacks the extension writes
    // "<path>.dpf", moves the window and its log to it, and keeps the log on.
    void saveAppendsExtensionAndMovesLog()
    {
        QTemporaryDir folder;
        const QString bare = folder.filePath("proj");
        WriteProject(bare);
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(bare, false, true, false), 0u);
        ZarLogWidget* log = window->Form()->zarLogWindow_Widget;
        QCOMPARE(log->filePath, bare + QStringLiteral(".html"));

        window->Form()->action_Save_Project->trigger();
        const QString saved = folder.filePath("proj.dpf");
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(window->GetProjectFile(), saved);
        QCOMPARE(window->windowTitle(), QStringLiteral("Zarnith Kernwell-A - ") + saved);
        QVERIFY(log->fileEnabled);
        QCOMPARE(log->filePath, folder.filePath("proj_KW.dpf.html"));
        QCOMPARE(RecentPaths().value(0), saved);

        // A later plain save keeps the log where it is.
        window->Form()->action_Save_Project->trigger();
        QVERIFY(log->fileEnabled);
        QCOMPARE(log->filePath, folder.filePath("proj_KW.dpf.html"));
        window->Logs()->Log(QStringLiteral("after the save"));
        QFile written(folder.filePath("proj_KW.dpf.html"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("after the save"));
        CloseWindow(window.get());
    }

    // Save As by name and with the file dialog: "/w/proj" becomes
    // "/w/proj.dpf", the current folder and the run-time values follow, and
    // the log goes to "/w/proj_KW.dpf.html".
    void saveAs()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        WriteProject(first.filePath("a.dpf"));
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(first.filePath("a.dpf"), false, true, false), 0u);

        bool success = false;
        QCOMPARE(window->SaveProjectFileAs(second.filePath("proj"), &success), 0u);
        QVERIFY(success);
        const QString saved = second.filePath("proj.dpf");
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(window->GetProjectFile(), saved);
        QCOMPARE(QDir::currentPath(), QDir(second.path()).absolutePath());
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectName).toString(), QStringLiteral("proj"));
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectFilePath).toString(), saved);
        ZarLogWidget* log = window->Form()->zarLogWindow_Widget;
        QVERIFY(log->fileEnabled);
        QCOMPARE(log->filePath, second.filePath("proj_KW.dpf.html"));

        // The menu's Save As, through its file dialog.
        ModalWatcher watcher;
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Project File"));
            QVERIFY(ZarTest::TypeFileName(dialog, first.filePath("again")));
            d->accept();
        });
        window->Form()->action_Save_Project_As->trigger();
        QCOMPARE(window->GetProjectFile(), first.filePath("again.dpf"));
        QVERIFY(QFileInfo::exists(first.filePath("again.dpf")));
        QVERIFY(log->fileEnabled);
        QCOMPARE(log->filePath, first.filePath("again_KW.dpf.html"));

        // A cancelled dialog changes nothing.
        watcher.On(QStringLiteral("QFileDialog"), [](QDialog* d) { d->reject(); });
        window->Form()->action_Save_Project_As->trigger();
        QCOMPARE(window->GetProjectFile(), first.filePath("again.dpf"));
        QCOMPARE(watcher.seen.size(), 2);
        CloseWindow(window.get());
    }

    // A write that fails is reported as failed, with its error on screen,
    // and the project and its log stay as they were.
    void saveFailureIsReported()
    {
        QTemporaryDir folder;
        WriteProject(folder.filePath("a.dpf"));
        // A file where the folder should be: nothing can be created below it.
        WriteProject(folder.filePath("blocker"));
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(folder.filePath("a.dpf"), false, true, false), 0u);
        ModalWatcher watcher;
        bool success = true;
        QVERIFY(window->SaveProjectFileAs(folder.filePath("blocker/proj"), &success) != 0u);
        QVERIFY(!success);
        QVERIFY(!QFileInfo::exists(folder.filePath("blocker/proj.dpf")));
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(watcher.seen.first().text.startsWith(QStringLiteral("Failed to open project file in write mode.")));
        QVERIFY(!RecentPaths().contains(folder.filePath("blocker/proj.dpf")));
        // The project stays with the file it came from, so the next Save
        // works.
        QCOMPARE(window->GetProjectFile(), folder.filePath("a.dpf"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Zarnith Kernwell-A - ") + folder.filePath("a.dpf"));
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectFilePath).toString(), folder.filePath("a.dpf"));
        QCOMPARE(window->Form()->zarLogWindow_Widget->filePath, folder.filePath("a_KW.dpf.html"));
        ChangeProject(window.get());
        QCOMPARE(window->SaveProjectFile(), 0u);
        QVERIFY(!window->ProjectFileChanged());
        QCOMPARE(watcher.seen.size(), 1);
        CloseWindow(window.get());
    }

    void damagedProjectOnCommandLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mode");
        const QByteArray sound = "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\">"
                                 "<ProbesDictionary/></Cfg>\n";
        QByteArray random(300, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 73 + 11) % 251);
        QTest::newRow("truncated") << sound.left(sound.size() / 2) << "gui";
        QTest::newRow("random bytes") << random << "gui";
        QTest::newRow("empty") << QByteArray() << "gui";
        QTest::newRow("other vendor") << QByteArray("<Cfg VendorName=\"Altera\"/>") << "gui";
        QTest::newRow("truncated, shell") << sound.left(sound.size() / 2) << "shell";
        QTest::newRow("missing file") << QByteArray("-") << "gui";
    }

    // A project given on the command line that fails to load reports in
    // boxes over the window (or the console of shell mode), which is shown
    // first: closing the boxes leaves the program running without a
    // project, as opening the same file from the menu does.
    void damagedProjectOnCommandLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mode);
        QTemporaryDir folder;
        const QString path = folder.filePath("damaged.dpf");
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        auto window = NewWindow();
        // The first turn has handled the test's own command line; hidden
        // again, the window is as at start-up when the row's line comes.
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        window->hide();
        QWidget* shown = window.get();
        if (mode == QLatin1String("shell"))
            shown = window->ConsolePage();
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QStringList boxesWithoutWindow;
        ModalWatcher watcher;
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        watcher.onShown = [&](QDialog* box) {
            if (!shown->isVisible())
                boxesWithoutWindow << box->windowTitle();
            WidgetLook::Snapshot(box, QStringLiteral("CommandLineProject-%1-box%2").arg(tag).arg(watcher.seen.size()));
        };
        window->HandleCommandLine(CommandLineArgs(
            {QStringLiteral("Kernwell"), QStringLiteral("-ui_mode"), mode, QStringLiteral("-project"), path}));
        // The window's box waits for the user; the load's own report,
        // queued, comes in meanwhile.
        QVERIFY(!watcher.seen.isEmpty());
        QCoreApplication::processEvents();
        QVERIFY2(boxesWithoutWindow.isEmpty(), qPrintable(boxesWithoutWindow.join(QLatin1Char('|'))));
        QCOMPARE(lastClosed.count(), 0);
        QVERIFY(shown->isVisible());
        WidgetLook::Snapshot(shown, QStringLiteral("CommandLineProject-%1-after").arg(tag));
        QVERIFY(window->GetProjectFile().isEmpty());
        QVERIFY(!window->IsShutDown());
        // Past the command line's project, shell mode shows no more boxes:
        // a script there must never wait for one.
        QCOMPARE(ZarMsgBox::guiEnabled(), mode != QLatin1String("shell"));
        CloseWindow(window.get());
    }

    // Opening a 17th project through the window drops the oldest recent
    // entry and puts the new one first.
    void seventeenthRecentDropsOldest()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (int i = 0; i < 17; ++i) {
            paths << folder.filePath(QStringLiteral("p%1.dpf").arg(i));
            WriteProject(paths.last());
        }
        {
            AppPersistentSettings settings = KernwellSettings();
            QStringList newestFirst = paths.mid(0, 16);
            std::reverse(newestFirst.begin(), newestFirst.end());
            RecentProjects::Write(settings, newestFirst);
        }
        auto window = NewWindow();
        ModalWatcher watcher;
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project File"));
            QVERIFY(ZarTest::TypeFileName(dialog, paths.last()));
            d->accept();
        });
        window->Form()->action_Open_Project->trigger();
        QCOMPARE(window->GetProjectFile(), paths.last());
        const QStringList recent = RecentPaths();
        QCOMPARE(recent.size(), 16);
        QCOMPARE(recent.first(), paths.last());
        QVERIFY(!recent.contains(paths.first()));
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectName).toString(), QStringLiteral("p16"));
        CloseWindow(window.get());
    }

    // The script command's project creation: the file is written with the
    // extension, loaded, and Project/Name holds the full path.
    void createProject()
    {
        QTemporaryDir folder;
        auto window = NewWindow();
        QCOMPARE(window->CreateProject(QStringLiteral("rtl"), QStringLiteral("fresh"), folder.path(),
                                       QStringLiteral("ZP-3")),
                 0u);
        const QString path = folder.filePath("fresh.dpf");
        QCOMPARE(window->GetProjectFile(), path);
        QCOMPARE(window->Project()->TargetPlatform(), int(CfgDB::PlatformZp3));
        QCOMPARE(window->Project()->Flow(), int(CfgDB::FlowRtl));
        QCOMPARE(window->Project()->VendorName(), QStringLiteral("AMD"));
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectName).toString(), path);
        QCOMPARE(window->Form()->zarLogWindow_Widget->filePath, folder.filePath("fresh_KW.dpf.html"));
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        QCOMPARE(reread.TargetPlatform(), int(CfgDB::PlatformZp3));
        CloseWindow(window.get());
    }

    // The design-debugging context through the window's command tree:
    // refused until a project exists, then it brings the page forward.
    void designDebuggingNeedsAProject()
    {
        QTemporaryDir folder;
        auto window = NewWindow();
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        const auto select = [] {
            ScriptCmd cmd(QStringLiteral("execute"), QStringLiteral("design_debugging.select"), QString());
            ScriptCmdReply reply;
            chMain::Instance()->Handle(cmd, reply);
            return reply;
        };
        ScriptCmdReply reply = select();
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("No project defined.\n"
                                                 "Please create a project with command:\n"
                                                 "   execute project.new <project_type> <project_name> "
                                                 "<destination_folder>\n"
                                                 "or load a project with command:\n"
                                                 "   execute project.open <project_file>\n"));
        QCOMPARE(window->CreateProject(QStringLiteral("rtl"), QStringLiteral("dd"), folder.path(),
                                       QStringLiteral("ZP-3")),
                 0u);
        reply = select();
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("Selected design debugging."));
        CloseWindow(window.get());
    }

    // --- orderly close ------------------------------------------------

    // With the question turned off the close never asks; the stored choice
    // decides whether the changed project is written.
    void closeWithQuestionOff_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("discard") << false;
    }

    void closeWithQuestionOff()
    {
        QFETCH(bool, save);
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        {
            AppPersistentSettings settings = KernwellSettings();
            settings.setValue(AppKey::OnCloseConfirm, false);
            settings.setValue(AppKey::OnCloseSaveProject, save);
        }
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        ChangeProject(window.get());
        ModalWatcher watcher;
        CloseWindow(window.get());
        QVERIFY(watcher.seen.isEmpty());
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        QCOMPARE(reread.CoreInsertion()->Enable(), !save);
    }

    // With the question on, a changed project is offered for saving;
    // cancelling keeps the window and the project, going on with the save
    // choice writes the file and closes.
    void closeAsksForChangedProject()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        ChangeProject(window.get());

        ModalWatcher watcher;
        QVERIFY(!window->close());
        QCOMPARE(watcher.Classes(), QStringList{QStringLiteral("SaveChangesDialog")});
        QVERIFY(!window->IsShutDown());
        QVERIFY(window->isVisible());
        QVERIFY(window->Unit());
        QCOMPARE(window->GetProjectFile(), path);
        QVERIFY(window->ProjectFileChanged());

        watcher.On(QStringLiteral("SaveChangesDialog"), [](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("saveProjectFile_checkBox"))->setChecked(true);
            d->findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();
        });
        QVERIFY(window->close());
        QCOMPARE(watcher.seen.size(), 2);
        QVERIFY(window->IsShutDown());
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        QVERIFY(!reread.CoreInsertion()->Enable());
    }

    // Archiving through the archive manager (with the name typed for the
    // new archive) changes the project: closing offers to save it, and the
    // saved file holds the named archive.
    void archiveEditsAreOfferedForSaving()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        {
            AppPersistentSettings settings = KernwellSettings();
            settings.setValue(AppKey::OnCloseConfirm, true);
        }
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        window->Project()->Archives()->SetMaxArchives(5);
        window->Project()->ArchiveCurrent(false);
        QCOMPARE(window->Project()->Save(path), 0u);
        QVERIFY(!window->ProjectFileChanged());

        ModalWatcher watcher;
        QPointer<QDialog> handled;
        watcher.On(QStringLiteral("ArchiveManagerDialog"), [&](QDialog* d) {
            if (d == handled)
                return;
            handled = d;
            QTimer::singleShot(0, d, [d] {
                d->findChild<QPushButton*>(QStringLiteral("archiveCurrent_pushButton"))->click();
                QLineEdit* editor = static_cast<ArchiveManagerDialog*>(d)->NameEditor();
                if (editor)
                    QTest::keyClicks(editor, QStringLiteral("after the fix"));
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("close_pushButton")), Qt::LeftButton);
            });
        });
        window->Form()->action_Project_Archive_Manager->trigger();
        QCOMPARE(window->Project()->Archives()->Count(), 2);
        QCOMPARE(window->Project()->Archives()->At(1)->Name(), QStringLiteral("after the fix"));
        QVERIFY(window->ProjectFileChanged());

        watcher.On(QStringLiteral("SaveChangesDialog"), [](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("saveProjectFile_checkBox"))->setChecked(true);
            d->findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();
        });
        QVERIFY(window->close());
        QCOMPARE(watcher.Classes(), (QStringList{"ArchiveManagerDialog", "SaveChangesDialog"}));
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        QCOMPARE(reread.Archives()->Count(), 2);
        QCOMPARE(reread.Archives()->At(1)->Name(), QStringLiteral("after the fix"));
    }

    // A project whose changes were to be saved on close but cannot be
    // written keeps the window open rather than losing them.
    void closeKeepsProjectThatCannotBeSaved()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        {
            AppPersistentSettings settings = KernwellSettings();
            settings.setValue(AppKey::OnCloseConfirm, false);
            settings.setValue(AppKey::OnCloseSaveProject, true);
        }
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        ChangeProject(window.get());
        QVERIFY(folder.remove());  // the project's folder is gone

        ModalWatcher watcher;
        QVERIFY(!window->close());
        QVERIFY(!window->IsShutDown());
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen.first().className, QStringLiteral("QMessageBox"));

        // Unattended, the close goes on with the error in the log.
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(window->close());
        QVERIFY(window->IsShutDown());
    }

    // The close asks first, then takes the engines down: the project file is
    // written while everything still runs, then the unit connection and
    // project contexts, capture control, the unit interface and the log
    // window go, in that order.
    void closeOrder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        {
            AppPersistentSettings settings = KernwellSettings();
            settings.setValue(AppKey::OnCloseConfirm, false);
            settings.setValue(AppKey::OnCloseSaveProject, true);
        }
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        ChangeProject(window.get());

        QStringList order;
        bool savedBeforeDeletions = false;
        ScriptCmdHandler* projectContext = nullptr;
        QObject* connectionContext = nullptr;
        for (ScriptCmdHandler* context : chMain::Instance()->Contexts()) {
            if (auto* c = dynamic_cast<chDruneConnection*>(context))
                connectionContext = c;
            if (dynamic_cast<chProject*>(context))
                projectContext = context;
        }
        QVERIFY(projectContext);
        // The project context is no QObject: it is seen gone from the tree.
        const auto note = [&](const QString& name) {
            if (order.isEmpty()) {
                CfgDB onDisk;
                savedBeforeDeletions = onDisk.Load(path, true) == 0 && !onDisk.CoreInsertion()->Enable();
            }
            if (!chMain::Instance()->Contexts().contains(projectContext) &&
                !order.contains(QStringLiteral("project context")))
                order << QStringLiteral("project context");
            order << name;
        };
        const auto watch = [&](QObject* object, const QString& name) {
            QVERIFY(object);
            connect(object, &QObject::destroyed, this, [note, name] { note(name); });
        };
        watch(connectionContext, QStringLiteral("unit connection context"));
        watch(window->Capture(), QStringLiteral("capture control"));
        watch(window->Unit(), QStringLiteral("unit interface"));
        watch(window->Logs(), QStringLiteral("log window"));

        QVERIFY(window->close());
        QVERIFY(window->IsShutDown());
        QVERIFY(window->ProjectClosing());
        QCOMPARE(order, (QStringList{QStringLiteral("unit connection context"), QStringLiteral("project context"),
                                     QStringLiteral("capture control"), QStringLiteral("unit interface"),
                                     QStringLiteral("log window")}));
        QVERIFY(savedBeforeDeletions);
    }

    // The close takes the design-debugging pages out of their tabs and
    // leaves their deletion to the event loop. A window deleted before the
    // loop runs again (the program's end, a test) deletes them first, one
    // at a time: a viewer serves events while it winds down, and deleted
    // with the window it would hand its page that page's own pending
    // deletion in the middle of the page's destructor.
    void closedPagesGoOnceWhenWindowIsDeleted()
    {
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        QVERIFY(page->TabWidget()->count() > 0);
        QPointer<QWidget> first = page->TabWidget()->widget(0);
        // Stands for the viewer: it serves events while it is destroyed.
        class ServesEventsWhenDestroyed : public QObject
        {
        public:
            using QObject::QObject;
            ~ServesEventsWhenDestroyed() override { QCoreApplication::processEvents(); }
        };
        new ServesEventsWhenDestroyed(first);
        int destroyed = 0;
        connect(first, &QObject::destroyed, this, [&destroyed] { ++destroyed; });

        // Closed from the menu, outside any event loop: the page waits for
        // its deletion.
        window->Form()->action_Close->trigger();
        QVERIFY(window->IsShutDown());
        QVERIFY(first);
        window.reset();
        QVERIFY(!first);
        QCOMPARE(destroyed, 1);
    }
};

ZAR_TEST(MainWindowFlowsTest)
#include "tst_mainwindowflows.moc"
