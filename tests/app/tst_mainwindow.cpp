#include "ZarTest.h"
#include "BoxWatcher.h"
#include "WidgetLook.h"

#include "app/LogWindow.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/StatusIndicators.h"
#include "app/ToolBarWithoutContextMenu.h"

#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/UserFeedback.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/chMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

using Lamp = StatusIndicators::Lamp;

QString ProgramFolder()
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin");
}

QStringList VisibleTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions) {
        if (!action->isVisible())
            continue;
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

// A window of the given edition with the other process-wide state as at
// program start.
std::unique_ptr<MainWindow> NewWindow(AppEdition::Id edition)
{
    AppEdition::Set(edition);
    AppState::Instance()->setValue(QStringLiteral("Drune/Connected"), false);
    return std::make_unique<MainWindow>();
}

// Closes the window as the user would and waits until its engines are down.
void CloseWindow(MainWindow* window)
{
    QMetaObject::invokeMethod(window, "on_action_Close_triggered", Qt::QueuedConnection);
    QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
}

void WriteProject(const QString& path, const QString& rootAttributes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" %1/>\n").arg(rootAttributes).toUtf8());
}

}  // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The version check one second after start-up stays on this machine
        // and fails at once.
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ProgramFolder());
    }

    void cleanup()
    {
        ZarMsgBox::setGuiEnabled(true);
        AppEdition::Set(AppEdition::Kernwell);
        MainWindow::SetApplicationFolder(ProgramFolder());
    }

    void startUp_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<QStringList>("fileMenu");
        QTest::addColumn<QStringList>("toolsMenu");
        QTest::addColumn<QStringList>("toolBar");

        QTest::newRow("Kernwell") << int(AppEdition::Kernwell) << "Zarnith Kernwell-A"
                                  << "Welcome to Zarnith Kernwell-A v2.5.2 (Build 260930)"
                                  << QStringList{"&New Project", "|", "&Open Project", "Open Recent Project",
                                                 "&Save Project", "Save Project As...", "|", "&Close Project", "|",
                                                 "Project Archive Manager", "|", "&Close"}
                                  << QStringList{"|", "Options..."}
                                  << QStringList{"&New Project", "&Open Project", "&Save Project",
                                                 "Save Project As..."};
        QTest::newRow("DruneClient")
            << int(AppEdition::DruneClient) << "Zarnith Drune Client"
            << "Welcome to Zarnith Drune Client-A v2.5.2 (Build 260930)"
            << QStringList{"|", "&Open Project", "Open Recent Project", "&Save Project", "Save Project As...", "|",
                           "&Close Project", "|", "Project Archive Manager", "|", "&Close"}
            << QStringList{"Connect Device", "|", "Options..."}
            << QStringList{"&Open Project", "&Save Project", "Save Project As...", "|", "Connect Device",
                           "Administration", "|", "Logical Unit Memory Configuration", "|", "Browse Remote Files",
                           "|", "|", "Emergency"};
    }

    // Construction builds everything and shows nothing; the first turn shows
    // the window with the welcome page, the log's welcome line, the start
    // state of actions and lamps, and the edition's menus and tool bar.
    void startUp()
    {
        QFETCH(int, edition);
        QFETCH(QString, title);
        QFETCH(QString, welcome);
        QFETCH(QStringList, fileMenu);
        QFETCH(QStringList, toolsMenu);
        QFETCH(QStringList, toolBar);

        auto window = NewWindow(AppEdition::Id(edition));
        MainWindowForm* ui = window->Form();
        QVERIFY(window->StartedUp());
        QVERIFY(!window->isVisible());
        QCOMPARE(QCoreApplication::applicationName(), AppEdition::Title());

        QVERIFY(ui->zarLogWindow_Widget->toPlainText().contains(welcome));
        QVERIFY(!ui->action_Save_Project->isEnabled());
        QVERIFY(!ui->action_Save_Project_As->isEnabled());
        QVERIFY(!ui->action_Close_Project->isEnabled());
        QVERIFY(ui->action_Open_Project->isEnabled());
        QVERIFY(ui->action_Open_Recent_Project->isEnabled());
        QVERIFY(ui->action_Settings->isEnabled());
        QVERIFY(!ui->action_Connect_Probe->isEnabled());
        for (Lamp lamp : {Lamp::Vivado, Lamp::Drune, Lamp::ProbeDetected, Lamp::ProbeUsed, Lamp::FpgaLink,
                          Lamp::ValidIp})
            QCOMPARE(window->Indicators()->State(lamp), StatusIndicators::LampState::NotGood);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QCOMPARE(ui->tabWidget->currentIndex(), 0);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->ConsolePage()->windowTitle(), title);
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(!ui->action_Whats_this->isVisible());
        QVERIFY(!ui->action_Ibert_Mode->isVisible());

        QCOMPARE(VisibleTexts(ui->menuFile->actions()), fileMenu);
        QCOMPARE(VisibleTexts(ui->menuTools->actions()), toolsMenu);
        QCOMPARE(VisibleTexts(ui->mainToolBar->actions()), toolBar);

        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        // The pages above take four parts of the height, the tabs one, but
        // never less than the tabs need to stay readable.
        const QList<int> sizes = ui->splitter->sizes();
        const int tabsHeight = qMax((sizes.at(0) + sizes.at(1)) / 5, ui->tabWidget->minimumSizeHint().height());
        QVERIFY2(qAbs(sizes.at(1) - tabsHeight) <= 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sizes.at(0)).arg(sizes.at(1)).arg(tabsHeight)));
        const QStringList clipped = WidgetLook::Clipped(window.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        WidgetLook::Snapshot(window.get(), QStringLiteral("MainWindow-%1").arg(QTest::currentDataTag()));

        CloseWindow(window.get());
        QVERIFY(!window->isVisible());
    }

    // The close takes the engines down in order and leaves the process-wide
    // command tree without contexts of the window.
    void closeTakesEnginesDown()
    {
        auto window = NewWindow(AppEdition::Kernwell);
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QVERIFY(window->Unit());
        QVERIFY(window->Capture());
        const int contextsBefore = chMain::Instance()->Contexts().size();
        QVERIFY(contextsBefore >= 2);
        QPointer<LogWindow> logs = window->Logs();
        QCOMPARE(UserFeedback::Instance()->LogWindow(), static_cast<UserFeedbackSink*>(logs.data()));

        CloseWindow(window.get());
        QVERIFY(window->ProjectClosing());
        QVERIFY(!window->Unit());
        QVERIFY(!window->Capture());
        QVERIFY(!window->Python());
        QVERIFY(logs.isNull());
        QVERIFY(!UserFeedback::Instance()->LogWindow());
        QCOMPARE(chMain::Instance()->Contexts().size(), 0);
        window.reset();

        // A second window in the same process builds its contexts afresh.
        auto second = NewWindow(AppEdition::Kernwell);
        QCOMPARE(chMain::Instance()->Contexts().size(), contextsBefore);
        CloseWindow(second.get());
    }

    // A window closed before the event loop first turns (a close request
    // from a script or the unit side) neither shows itself nor starts
    // anything afterwards.
    void closeBeforeFirstTurn()
    {
        auto window = NewWindow(AppEdition::Kernwell);
        QVERIFY(window->close());
        QVERIFY(window->IsShutDown());
        QCoreApplication::processEvents();
        QVERIFY(!window->isVisible());
        QVERIFY(!window->Python());
    }

    void missingDeviceDatabase_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("starts");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("archive only") << true << false << true;
        QTest::newRow("folder only") << false << true << true;
    }

    // Without the device database the "Application Corrupted" box is shown
    // and the empty window closes on the first turn without being shown.
    void missingDeviceDatabase()
    {
        QFETCH(bool, archive);
        QFETCH(bool, folder);
        QFETCH(bool, starts);

        QTemporaryDir programFolder;
        if (archive)
            QVERIFY(QFile::copy(ProgramFolder() + QStringLiteral("/Fpga.db"), programFolder.filePath("Fpga.db")));
        if (folder) {
            QVERIFY(QDir().mkpath(programFolder.filePath("FpgaDb")));
            WriteProject(programFolder.filePath("FpgaDb/FpgaDb.xml"), QString());
        }
        MainWindow::SetApplicationFolder(programFolder.path());

        auto watcher = std::make_unique<BoxWatcher>();
        auto window = NewWindow(AppEdition::Kernwell);
        QCOMPARE(window->StartedUp(), starts);
        if (starts) {
            QVERIFY(watcher->seen.isEmpty());
            CloseWindow(window.get());
            return;
        }
        QCOMPARE(watcher->seen.size(), 1);
        QCOMPARE(watcher->seen.first().icon, QMessageBox::Critical);
        QCOMPARE(watcher->seen.first().title, QStringLiteral("Application Corrupted"));
        QCOMPARE(watcher->seen.first().text,
                 QStringLiteral("FPGA database components are missing.\nPlease re-install Zarnith Kernwell."));
        QCOMPARE(watcher->seen.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!window->Form()->centralWidget);
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }));
        QVERIFY(!window->isVisible());
    }

    // With boxes off (an unattended run) the text leaves through the
    // message channel instead.
    void missingDeviceDatabaseWithoutBoxes()
    {
        QTemporaryDir programFolder;
        MainWindow::SetApplicationFolder(programFolder.path());
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        auto window = NewWindow(AppEdition::DruneClient);
        QVERIFY(!window->StartedUp());
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.first().first().toString(),
                 QStringLiteral("FPGA database components are missing.\nPlease re-install Zarnith Drune Client."));
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }));
    }

    // A loaded project enables the project actions, shows the core
    // insertion page and names the project in the title and the run-time
    // state; a load that fails leaves the project that was open.
    void loadProject()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path, QStringLiteral("TargetPlatform=\"Drune\" Flow=\"1\""));

        auto window = NewWindow(AppEdition::Kernwell);
        MainWindowForm* ui = window->Form();
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        QCOMPARE(window->GetProjectFile(), path);
        QCOMPARE(window->windowTitle(), QStringLiteral("Zarnith Kernwell-A - ") + path);
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        QVERIFY(ui->action_Save_Project->isEnabled());
        QVERIFY(ui->action_Connect_Probe->isEnabled());
        QVERIFY(!ui->action_Settings->isEnabled());
        QCOMPARE(AppState::Instance()->value(QStringLiteral("Project/Name")).toString(), QStringLiteral("proj"));
        QCOMPARE(AppState::Instance()->value(QStringLiteral("Project/FilePath")).toString(), path);
        QCOMPARE(ui->zarLogWindow_Widget->filePath, folder.filePath("proj_KW.dpf.html"));
        const auto indicator = [&](const char* name) {
            return window->Indicators()->findChild<QLabel*>(QLatin1String(name))->text();
        };
        QCOMPARE(indicator("platformValue_label"), QStringLiteral("Drune"));

        // A load that fails leaves everything as it was, the current folder
        // too.
        QTemporaryDir other;
        QVERIFY(QDir::setCurrent(other.path()));
        const QString flow = indicator("flowValue_label");
        QVERIFY(window->LoadProjectFile(folder.filePath("missing.dpf"), false, true, false) != 0u);
        QCOMPARE(window->GetProjectFile(), path);
        QCOMPARE(window->windowTitle(), QStringLiteral("Zarnith Kernwell-A - ") + path);
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        QVERIFY(ui->action_Save_Project->isEnabled());
        QVERIFY(ui->zarLogWindow_Widget->fileEnabled);
        QCOMPARE(AppState::Instance()->value(QStringLiteral("Project/FilePath")).toString(), path);
        QCOMPARE(QDir::currentPath(), QFileInfo(other.path()).canonicalFilePath());
        QCOMPARE(indicator("platformValue_label"), QStringLiteral("Drune"));
        QCOMPARE(indicator("flowValue_label"), flow);
        QVERIFY(!window->ProjectFileChanged());
        QDir::setCurrent(folder.path());
        CloseWindow(window.get());
    }

    // Closing with a changed project follows the stored choice when the
    // question is turned off: the project is written before the program
    // goes.
    void closeSavesChangedProject()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path, QStringLiteral("TargetPlatform=\"ZP-2\""));
        {
            AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
            settings.setValue(QStringLiteral("OnClose/Confirm"), false);
            settings.setValue(QStringLiteral("OnClose/SaveProject"), true);
        }
        auto window = NewWindow(AppEdition::Kernwell);
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        QVERIFY(!window->ProjectFileChanged());
        window->Project()->CoreInsertion()->SetEnable(false);
        QVERIFY(window->ProjectFileChanged());

        CloseWindow(window.get());
        CfgDB reread;
        QCOMPARE(reread.Load(path, true), 0u);
        QVERIFY(!reread.CoreInsertion()->Enable());
    }

    void projectLogFileName_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("log");
        QTest::newRow("extension") << "/work/proj.dpf" << "/work/proj_KW.dpf";
        QTest::newRow("two dots") << "/work/a.b.dpf" << "/work/a.b_KW.dpf";
        QTest::newRow("no dot") << "/work/proj" << "/work/proj";
        QTest::newRow("dot in a folder only") << "/work/v1.2/proj" << "/work/v1.2/proj";
        QTest::newRow("dots in folder and name") << "/work/v1.2/proj.dpf" << "/work/v1.2/proj_KW.dpf";
    }

    void projectLogFileName()
    {
        QFETCH(QString, project);
        QFETCH(QString, log);
        QCOMPARE(MainWindow::ProjectLogFileName(project), log);
    }
};

ZAR_TEST(MainWindowTest)
#include "tst_mainwindow.moc"
