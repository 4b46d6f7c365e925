// Every menu and tool-bar action of the main window: which are enabled with
// and without a project and a unit, what each one does when triggered
// (the dialog it opens is closed by the test), and that none of them opens
// a dialog in an unattended run.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"
#include "ModalWatcher.h"

#include "tests/debugging/CaptureTestProject.h"
#include "tests/scripting/ScriptRun.h"
#include "WidgetLook.h"

#include "admin/MemoryAllocationUi.h"
#include "app/ArchiveManagerDialog.h"
#include "app/Banner.h"
#include "app/LogicalUnitMemConfigDialog.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/RecentProjects.h"
#include "app/VersionInfoDialog.h"
#include "coreinsertion/CaptureUnit.h"
#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CiLinkCfg.h"
#include "coreinsertion/IPTree.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/MakerLinks.h"
#include "common/UserFeedback.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "scripting/chMain.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWhatsThis>

#include <memory>

namespace {

AppPersistentSettings KernwellSettings()
{
    return AppPersistentSettings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
}

QStringList RecentPaths()
{
    AppPersistentSettings settings = KernwellSettings();
    return RecentProjects::Read(settings);
}

std::unique_ptr<MainWindow> NewWindow()
{
    AppEdition::Set(AppEdition::Kernwell);
    AppState::Instance()->setValue(AppKey::DruneConnected, false);
    return std::make_unique<MainWindow>();
}

void CloseWindow(MainWindow* window)
{
    if (window->IsShutDown())
        return;
    QMetaObject::invokeMethod(window, "on_action_Close_triggered", Qt::QueuedConnection);
    QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
}

void WriteProject(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n");
}

QAction* Action(MainWindow* window, const QString& name)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// A project file with one archive per name, oldest first, each made for an
// IP of its own.
QList<QUuid> WriteProjectWithArchives(const QString& path, const QStringList& names)
{
    QList<QUuid> uuids;
    CfgDB project;
    project.SetVendorName(QStringLiteral("AMD"));
    project.SetTargetPlatform(CfgDB::PlatformDrune);
    project.Archives()->SetMaxArchives(10);
    for (const QString& name : names) {
        uuids << QUuid::createUuid();
        project.CoreInsertion()->SetUuid(uuids.last());
        const int count = project.ArchiveCurrent(false);
        project.Archives()->At(count - 1)->SetName(name);
    }
    project.CoreInsertion()->SetUuid(QUuid::createUuid());
    if (project.Save(path) != 0)
        uuids.clear();
    return uuids;
}

QStringList ArchiveNames(const CfgDB* project)
{
    QStringList names;
    for (const CfgDBArchive* archive : project->Archives()->List())
        names << archive->Name();
    return names;
}

QStringList ShownNames(QDialog* dialog)
{
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    QStringList names;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        names << tree->topLevelItem(row)->text(ArchiveManagerDialog::NrColumn) + QLatin1Char(' ') +
                     tree->topLevelItem(row)->text(ArchiveManagerDialog::NameColumn);
    return names;
}

void SelectRow(QDialog* dialog, int row)
{
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    tree->clearSelection();
    tree->topLevelItem(row)->setSelected(true);
}

// A window with a copy of the stand-in unit's demo project loaded.
std::unique_ptr<MainWindow> WindowWithDemoProject(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("demo.dpf"));
    if (!QFile::copy(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-project.dpf"), path))
        return nullptr;
    auto window = NewWindow();
    if (!ZarTest::WaitFor([&] { return window->isVisible(); }) ||
        window->LoadProjectFile(path, false, true, false) != 0)
        return nullptr;
    return window;
}

// Project > Archive Manager, the first row restored.
void RestoreFirstArchive(MainWindow* window, ModalWatcher& watcher)
{
    watcher.On(QStringLiteral("ArchiveManagerDialog"), [](QDialog* d) {
        SelectRow(d, 0);
        QTimer::singleShot(0, d, [d] {
            d->findChild<QPushButton*>(QStringLiteral("restoreArchive_pushButton"))->click();
        });
    });
    window->Form()->action_Project_Archive_Manager->trigger();
}

// Gives the unit client a current unit with a session that serves one
// logical unit of 2048 MBytes, as the connection flow leaves it.
void AddCurrentUnit(MainWindow* window)
{
    DcCfgList* units = window->Unit()->Client()->Cfg();
    auto* unit = new DcCfgDrune;
    unit->name = QStringLiteral("bench unit");
    unit->serialNumber = QStringLiteral("D-0042");
    auto* session = new DcCfgSession;
    session->name = QStringLiteral("session 1");
    auto* logicalUnit = new DcCfgLogicalUnit;
    logicalUnit->memory = 2048;
    session->AddLogicalUnit(logicalUnit);
    unit->AddSession(session);
    units->AddDrune(unit);
    units->SetCurrent(unit, session);
}

// Where the desktop would open a web page: caught here, nothing leaves.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void Open(const QUrl& url) { urls << url; }
};

}  // namespace

class MainWindowActionsTest : public QObject
{
    Q_OBJECT

    UrlCatcher urls;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls, "Open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void init()
    {
        KernwellSettings().clear();
        {
            // Windows left with changes close without asking or saving.
            AppPersistentSettings settings = KernwellSettings();
            settings.setValue(AppKey::OnCloseConfirm, false);
            settings.setValue(AppKey::OnCloseSaveProject, false);
        }
        ZarMsgBox::setGuiEnabled(true);
        urls.urls.clear();
    }

    void enabledState_data()
    {
        // Enabled with: no project and no unit, a project, a unit, both.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<bool>>("enabled");
        const QList<bool> always{true, true, true, true};
        const QList<bool> project{false, true, false, true};
        const QList<bool> noUnit{true, true, false, false};
        const QList<bool> both{false, false, false, true};
        for (const char* name : {"action_Open_Project", "action_Open_Recent_Project"})
            QTest::newRow(name) << name << noUnit;
        for (const char* name : {"action_Save_Project", "action_Save_Project_As", "action_Close_Project",
                                 "action_Project_Archive_Manager", "action_Options", "action_Core_Insertion",
                                 "action_Design_Debugging"})
            QTest::newRow(name) << name << project;
        QTest::newRow("action_Connect_Probe") << "action_Connect_Probe" << QList<bool>{false, true, true, true};
        QTest::newRow("action_Settings") << "action_Settings" << QList<bool>{true, false, true, false};
        for (const char* name : {"action_LogicalUnitMemConfig", "action_Browse_Remote_Files"})
            QTest::newRow(name) << name << both;
        for (const char* name : {"action_New_Project", "action_Close", "action_Emergency",
                                 "action_Install_Helmdeck_Shortcut", "action_Check_for_updates",
                                 "action_Knowledge_Base", "action_About"})
            QTest::newRow(name) << name << always;
        // Hidden in this edition, so never offered; the slots stay reachable.
        for (const char* name : {"action_Ibert_Mode", "action_Whats_this"})
            QTest::newRow(name) << name << QList<bool>{false, false, false, false};
    }

    // The enabled state follows the project and the unit connection.
    void enabledState()
    {
        QFETCH(QString, action);
        QFETCH(QList<bool>, enabled);
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);

        auto window = NewWindow();
        QAction* a = Action(window.get(), action);
        QVERIFY(a);
        for (bool withProject : {false, true}) {
            for (bool withUnit : {false, true}) {
                if (withProject)
                    QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
                else
                    window->CloseProject(false);
                window->DruneConnected(withUnit);
                const int column = (withUnit ? 2 : 0) + (withProject ? 1 : 0);
                QVERIFY2(a->isEnabled() == enabled.at(column),
                         qPrintable(QStringLiteral("project %1, unit %2").arg(withProject).arg(withUnit)));
            }
        }
        window->DruneConnected(false);
        CloseWindow(window.get());
    }

    void trigger_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QStringList>("dialogs");
        for (const char* name : {"action_New_Project", "action_Open_Project", "action_Save_Project_As",
                                 "action_Open_Recent_Project"})
            QTest::newRow(name) << name << (qstrcmp(name, "action_Save_Project_As") == 0)
                                << QStringList{qstrcmp(name, "action_New_Project") == 0 ? "NewProjectDialog"
                                               : qstrcmp(name, "action_Open_Recent_Project") == 0
                                                   ? "RecentCfgFileDialog"
                                                   : "QFileDialog"};
        QTest::newRow("no recent project") << "action_Open_Recent_Project" << false << QStringList{"QMessageBox"};
        QTest::newRow("action_Save_Project") << "action_Save_Project" << true << QStringList{};
        QTest::newRow("action_Close_Project") << "action_Close_Project" << true << QStringList{};
        QTest::newRow("action_Project_Archive_Manager")
            << "action_Project_Archive_Manager" << true << QStringList{"ArchiveManagerDialog"};
        QTest::newRow("action_Close") << "action_Close" << false << QStringList{};
        QTest::newRow("action_Core_Insertion") << "action_Core_Insertion" << true << QStringList{};
        QTest::newRow("action_Design_Debugging") << "action_Design_Debugging" << true << QStringList{};
        QTest::newRow("action_Connect_Probe")
            << "action_Connect_Probe" << true << QStringList{"DruneConnectionUiDialog"};
        QTest::newRow("action_Settings") << "action_Settings" << false << QStringList{"AdminConnectionDialog"};
        QTest::newRow("action_LogicalUnitMemConfig")
            << "action_LogicalUnitMemConfig" << true << QStringList{"LogicalUnitMemConfigDialog", "QMessageBox"};
        QTest::newRow("action_Browse_Remote_Files") << "action_Browse_Remote_Files" << true << QStringList{};
        QTest::newRow("action_Emergency") << "action_Emergency" << false << QStringList{"EmergencyDialog"};
        QTest::newRow("action_Install_Helmdeck_Shortcut")
            << "action_Install_Helmdeck_Shortcut" << false << QStringList{"QMessageBox"};
        QTest::newRow("action_Options") << "action_Options" << true << QStringList{"OptionsDialog"};
        QTest::newRow("action_Ibert_Mode") << "action_Ibert_Mode" << false << QStringList{};
        QTest::newRow("action_Check_for_updates")
            << "action_Check_for_updates" << false << QStringList{"VersionInfoDialog"};
        QTest::newRow("action_Knowledge_Base") << "action_Knowledge_Base" << false << QStringList{};
        QTest::newRow("action_Whats_this") << "action_Whats_this" << false << QStringList{};
        QTest::newRow("action_About") << "action_About" << false << QStringList{"About"};
    }

    // Each action opens its dialog (closed or answered here) or does its
    // work.
    void trigger()
    {
        QFETCH(QString, action);
        QFETCH(bool, withProject);
        QFETCH(QStringList, dialogs);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        const QString other = folder.filePath("other.dpf");
        WriteProject(other);
        if (tag == QLatin1String("action_Open_Recent_Project")) {
            AppPersistentSettings settings = KernwellSettings();
            RecentProjects::Write(settings, {other});
        }

        auto window = NewWindow();
        MainWindowForm* ui = window->Form();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        if (withProject)
            QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        const bool needsUnit = action == QLatin1String("action_LogicalUnitMemConfig") ||
                               action == QLatin1String("action_Browse_Remote_Files");
        if (needsUnit) {
            window->DruneConnected(true);
            AddCurrentUnit(window.get());
            window->Project()->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
            window->UpdateCfg(false);
        }

        ModalWatcher watcher;
        QStringList clipped;
        watcher.onShown = [&](QDialog* dialog) {
            WidgetLook::Snapshot(dialog, QStringLiteral("Action-%1-%2").arg(tag, dialog->metaObject()->className()));
            if (dialog->inherits("AdminDialog"))
                clipped << WidgetLook::Clipped(dialog);
        };
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            QVERIFY(ZarTest::TypeFileName(
                dialog, action == QLatin1String("action_Open_Project") ? other : folder.filePath("copy")));
            d->accept();
        });
        watcher.On(QStringLiteral("NewProjectDialog"), [&](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("projecName_lineEdit"))->setText(QStringLiteral("made"));
            d->findChild<QLineEdit*>(QStringLiteral("createIn_lineEdit"))->setText(folder.path());
            d->findChild<QPushButton*>(QStringLiteral("create_pushButton"))->click();
        });
        watcher.On(QStringLiteral("RecentCfgFileDialog"), [](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("select_pushButton"))->click();
        });
        watcher.On(QStringLiteral("LogicalUnitMemConfigDialog"), [](QDialog* d) {
            // The editor holds the project's capture unit; the user gives it
            // 512 MBytes of the 2048.
            MemoryAllocationUi* editor = static_cast<LogicalUnitMemConfigDialog*>(d)->Editor();
            QCOMPARE(editor->TotalMemory(), 2048);
            MemoryAllocationEntries entries = editor->Entries();
            QCOMPARE(entries.size(), 1);
            entries[0].SetSize(512);
            editor->SetEntries(entries);
            d->findChild<QPushButton*>(QStringLiteral("apply_pushButton"))->click();
        });

        QAction* a = Action(window.get(), action);
        QVERIFY(a);
        if (a->isVisible()) {
            QVERIFY(a->isEnabled());
            a->trigger();
        } else {
            // Hidden actions are reached through their slots only.
            QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable(QStringLiteral("on_%1_triggered").arg(action))));
        }
        if (action == QLatin1String("action_Check_for_updates"))
            QVERIFY(ZarTest::WaitFor([&] { return !watcher.seen.isEmpty(); }, 20000));
        QCOMPARE(watcher.Classes(), dialogs);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        const QString log = ui->zarLogWindow_Widget->toPlainText();

        // What each one did.
        if (action == QLatin1String("action_New_Project")) {
            QCOMPARE(window->GetProjectFile(), folder.filePath("made.dpf"));
            QVERIFY(QFileInfo::exists(folder.filePath("made.dpf")));
            QCOMPARE(AppState::Instance()->value(AppKey::ProjectName).toString(), folder.filePath("made.dpf"));
            QCOMPARE(window->windowTitle(), QStringLiteral("Zarnith Kernwell-A - ") + folder.filePath("made.dpf"));
        } else if (action == QLatin1String("action_Open_Project") ||
                   tag == QLatin1String("action_Open_Recent_Project")) {
            QCOMPARE(window->GetProjectFile(), other);
            QCOMPARE(RecentPaths().value(0), other);
        } else if (tag == QLatin1String("no recent project")) {
            QCOMPARE(watcher.seen.first().text, QStringLiteral("No recent files found"));
            QVERIFY(window->GetProjectFile().isEmpty());
        } else if (action == QLatin1String("action_Save_Project")) {
            window->Project()->CoreInsertion()->SetEnable(false);
            QVERIFY(window->ProjectFileChanged());
            a->trigger();
            QVERIFY(!window->ProjectFileChanged());
            QVERIFY(ui->zarLogWindow_Widget->fileEnabled);
        } else if (action == QLatin1String("action_Save_Project_As")) {
            QCOMPARE(window->GetProjectFile(), folder.filePath("copy.dpf"));
            QVERIFY(QFileInfo::exists(folder.filePath("copy.dpf")));
            QVERIFY(ui->zarLogWindow_Widget->fileEnabled);
            QCOMPARE(ui->zarLogWindow_Widget->filePath, folder.filePath("copy_KW.dpf.html"));
        } else if (action == QLatin1String("action_Close_Project")) {
            QVERIFY(window->GetProjectFile().isEmpty());
            QCOMPARE(ui->stackedWidget->currentIndex(), 0);
            QVERIFY(!ui->action_Save_Project->isEnabled());
            QVERIFY(!ui->zarLogWindow_Widget->fileEnabled);
        } else if (action == QLatin1String("action_Close")) {
            QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }));
        } else if (action == QLatin1String("action_Core_Insertion")) {
            ui->stackedWidget->setCurrentIndex(0);
            a->trigger();
            QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        } else if (action == QLatin1String("action_Design_Debugging")) {
            QCOMPARE(ui->stackedWidget->currentIndex(), 2);
        } else if (action == QLatin1String("action_Connect_Probe")) {
            // The connection panel; closed without a session, nothing else.
            QCOMPARE(watcher.seen.first().title, QStringLiteral("Connect to Zarnith Drune"));
        } else if (action == QLatin1String("action_LogicalUnitMemConfig")) {
            // The send fails without a unit link (the user is told in a
            // box): the project keeps its allocation and is not saved.
            QVERIFY(log.contains(QStringLiteral("Failed to change the memory allocation for Drune 'bench unit'.")));
            QVERIFY(log.contains(QStringLiteral("Not connected to a Drune.")));
            QCOMPARE(window->Project()->DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings().CaptureMemory(),
                     quint64(0));
            QVERIFY(!RecentPaths().contains(path));
            QVERIFY(ui->zarLogWindow_Widget->fileEnabled);
        } else if (action == QLatin1String("action_Install_Helmdeck_Shortcut")) {
            QVERIFY(watcher.seen.first().text.contains(QStringLiteral("\"Vostrel.exe\" is a Windows program")));
        } else if (action == QLatin1String("action_Knowledge_Base")) {
            QCOMPARE(urls.urls, QList<QUrl>{QUrl(QString::fromLatin1(MakerLinks::KnowledgeBase))});
            window->Getting_Started_triggered();
            QCOMPARE(urls.urls.last(), QUrl(QString::fromLatin1(MakerLinks::GettingStarted)));
        } else if (action == QLatin1String("action_Whats_this")) {
            QVERIFY(QWhatsThis::inWhatsThisMode());
            QWhatsThis::leaveWhatsThisMode();
        }
        CloseWindow(window.get());
    }

    // The archive manager opened from the menu lists every archive of the
    // loaded project, oldest first, and Restore and Delete act on the
    // archive of the selected row.
    // Opening a damaged file from the menu fails with its box and leaves the
    // project that was open, its pages and the current folder as they were:
    // the capture-unit commands after it work on that project, round after
    // round.
    void failedOpenFromTheMenuKeepsTheProject()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        QString unitName;
        {
            CfgDB cfg;
            QCOMPARE(cfg.Load(path, true), 0u);
            CaptureTestProject::AddCaptureUnits(cfg, 1, {{QStringLiteral("counter"), 16, true, true}},
                                                QStringLiteral("DRS-0001"), 70);
            unitName = cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DisplayName();
            QCOMPARE(cfg.Save(path), 0u);
        }
        const QString damaged = folder.filePath("damaged.dpf");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\"><CoreInsertion");
        }
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QString current = QDir::currentPath();
        ModalWatcher watcher;
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* d) {
            QVERIFY(ZarTest::TypeFileName(static_cast<QFileDialog*>(d), damaged));
            d->accept();
        });
        QAction* open = Action(window.get(), QStringLiteral("action_Open_Project"));
        for (int round = 0; round < 20; ++round) {
            watcher.seen.clear();
            open->trigger();
            QVERIFY(watcher.Classes().contains(QStringLiteral("QMessageBox")));
            QCOMPARE(window->GetProjectFile(), path);
            QCOMPARE(QDir::currentPath(), current);
            const ScriptCmdReply select = ScriptTest::Run(*chMain::Instance(), QStringLiteral("execute"),
                                                          QStringLiteral("design_debugging.capture_unit.select"), unitName);
            QVERIFY2(select.code() == 0, qPrintable(select.message()));
            const QString position = QString::number(5 + round % 3);
            const QString trigger = QStringLiteral("design_debugging.capture_unit.capture_control.trigger.trigger_position");
            const ScriptCmdReply set = ScriptTest::Run(*chMain::Instance(), QStringLiteral("set_property"), trigger, position);
            QVERIFY2(set.code() == 0, qPrintable(set.message()));
            QCOMPARE(ScriptTest::Run(*chMain::Instance(), QStringLiteral("get_property"), trigger).result(), position);
        }
        QDir::setCurrent(folder.path());
        CloseWindow(window.get());
    }

    void archiveManagerActsOnSelectedArchive()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("archived.dpf");
        const QList<QUuid> uuids =
            WriteProjectWithArchives(path, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        QCOMPARE(uuids.size(), 3);
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        QAction* manager = window->Form()->action_Project_Archive_Manager;

        ModalWatcher watcher;
        watcher.answer = QMessageBox::Yes;
        // Opens the manager, notes the rows shown, selects one and presses
        // the buttons from the event loop, so that the boxes they open are
        // answered like any other.
        QStringList shown;
        auto run = [&](int row, const QStringList& buttons) {
            QPointer<QDialog> handled;
            watcher.On(QStringLiteral("ArchiveManagerDialog"), [&](QDialog* d) {
                if (d == handled)
                    return;
                handled = d;
                shown = ShownNames(d);
                SelectRow(d, row);
                QTimer::singleShot(0, d, [d, buttons] {
                    for (const QString& button : buttons)
                        d->findChild<QPushButton*>(button)->click();
                });
            });
            manager->trigger();
        };

        run(1, {QStringLiteral("restoreArchive_pushButton")});
        QCOMPARE(shown, (QStringList{"1 first", "2 second", "3 third"}));
        QCOMPARE(window->Project()->CoreInsertion()->Uuid(), uuids.at(1));
        QVERIFY2(window->Form()->zarLogWindow_Widget->toPlainText().contains(
                     QStringLiteral("Successfully restored archive \"second\", dated ")),
                 qPrintable(window->Form()->zarLogWindow_Widget->toPlainText()));

        run(0, {QStringLiteral("deleteArchive_ushButton"), QStringLiteral("close_pushButton")});
        QCOMPARE(shown, (QStringList{"1 first", "2 second", "3 third"}));
        QCOMPARE(ArchiveNames(window->Project()), (QStringList{"second", "third"}));
        CloseWindow(window.get());
    }

    void restoredArchiveShowsOnTheLinkPage_data()
    {
        QTest::addColumn<bool>("fromIpInfo");
        QTest::newRow("Project > Archive Manager > restore") << false;
        QTest::newRow("the archive of the IP the unit reports") << true;
    }

    // A restored archive replaces the project's link settings in place: the
    // Link Configuration page shows the archive's part, lanes and line rate,
    // not the ones it showed before.
    void restoredArchiveShowsOnTheLinkPage()
    {
        QFETCH(bool, fromIpInfo);
        QTemporaryDir folder;
        auto window = WindowWithDemoProject(folder);
        QVERIFY(window);
        CfgDB* project = window->Project();
        auto* link = window->findChild<CiLinkCfg*>();
        QVERIFY(link);
        auto* lineRate = link->findChild<QComboBox*>(QStringLiteral("refClockLineRate_comboBox"));
        auto* part = link->findChild<QComboBox*>(QStringLiteral("fpgaPart_comboBox"));
        QVERIFY(lineRate && part);
        const auto lanesShown = [&] {
            QString lanes;
            for (int lane = 3; lane >= 0; --lane)
                lanes += link->findChild<QCheckBox*>(QStringLiteral("MGTTxP%1_checkBox").arg(lane))->isChecked()
                             ? QLatin1Char('1')
                             : QLatin1Char('0');
            return lanes;
        };
        const auto choose = [&](const QString& partName, const QString& lanes, quint64 rate) {
            return link->SetPart(partName) && link->SetRefClockFrequency(156250000.0) &&
                   link->SetUpstreamLanes(lanes) && link->SetLineRate(rate);
        };

        // The archive: made for an IP of its own, on a Kintex UltraScale
        // part with four lanes at 10 Gb/s.
        const QUuid archivedIp = QUuid::createUuid();
        QVERIFY(choose(QStringLiteral("xcku040-ffva1156-2-e"), QStringLiteral("1111"), 10000000000));
        project->CoreInsertion()->SetUuid(archivedIp);
        project->CoreInsertion()->SetEcoId(5);
        QCOMPARE(project->ArchiveCurrent(false), 1);

        // Then the user picks another part, two lanes and 6.25 Gb/s.
        QVERIFY(choose(QStringLiteral("xczu9eg-ffvb1156-2-e"), QStringLiteral("0011"), 6250000000));
        project->CoreInsertion()->SetUuid(QUuid::createUuid());
        project->CoreInsertion()->SetEcoId(3);
        QCOMPARE(part->currentText(), QStringLiteral("xczu9eg-ffvb1156-2-e"));
        QCOMPARE(lanesShown(), QStringLiteral("0011"));
        QCOMPARE(lineRate->currentText(), QStringLiteral("6.25"));

        ModalWatcher watcher;
        if (fromIpInfo) {
            DcIpInfo info;
            info.logicalUnitUuid = 1;
            info.ipUuid = archivedIp.toString();
            info.ecoCompatible = true;
            info.ecoId = 5;
            info.projectIpUuid = project->CoreInsertion()->Uuid().toString();
            info.projectEcoId = 3;
            window->IpInfo(info);
        } else {
            RestoreFirstArchive(window.get(), watcher);
        }
        const CfgDBLinkSettings* settings = project->CoreInsertion()->LinkSettings();
        QCOMPARE(project->CoreInsertion()->Uuid(), archivedIp);
        QCOMPARE(settings->Fpga().Part(), QStringLiteral("xcku040-ffva1156-2-e"));
        QCOMPARE(settings->RefClock().LineRate(), quint64(10000000000));
        QCOMPARE(part->currentText(), QStringLiteral("xcku040-ffva1156-2-e"));
        QCOMPARE(lanesShown(), QStringLiteral("1111"));
        QCOMPARE(lineRate->currentText(), QStringLiteral("10"));
        CloseWindow(window.get());
    }

    void chosenCaptureUnitSurvivesARefresh_data()
    {
        QTest::addColumn<QString>("refresh");
        QTest::newRow("a unit connection") << "connect";
        QTest::newRow("Project > Archive Manager > restore") << "manager";
        QTest::newRow("the archive of the IP the unit reports") << "ipinfo";
    }

    // The capture unit the user picked on the Capture Configuration page
    // stays picked when the window shows the project again: after each
    // unit connection, and after an archive that also has it was restored
    // (its records then are new ones).
    void chosenCaptureUnitSurvivesARefresh()
    {
        QFETCH(QString, refresh);
        QTemporaryDir folder;
        auto window = WindowWithDemoProject(folder);
        QVERIFY(window);
        CfgDB* project = window->Project();
        auto* page = window->findChild<CaptureUnits*>();
        QVERIFY(page);
        window->Form()->action_Core_Insertion->trigger();
        window->findChild<QPushButton*>(QStringLiteral("captureUnits_pushButton"))->click();
        QVERIFY(page->isVisible());
        IPTree* tree = page->Tree();
        QCOMPARE(tree->AddCaptureUnitNamed(QStringLiteral("second")), 0);
        const QUuid archivedIp = QUuid::createUuid();
        project->CoreInsertion()->SetUuid(archivedIp);
        QCOMPARE(project->ArchiveCurrent(false), 1);

        // The user clicks the second unit's row.
        QTreeWidgetItem* row = tree->topLevelItem(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(row).center());
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{row});
        QCOMPARE(page->CaptureUnitPage()->Unit(), project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(1));

        ModalWatcher watcher;
        if (refresh == QLatin1String("connect")) {
            window->ReconnectFpga();
        } else if (refresh == QLatin1String("ipinfo")) {
            DcIpInfo info;
            info.logicalUnitUuid = 1;
            info.ipUuid = archivedIp.toString();
            info.ecoCompatible = true;
            info.projectIpUuid = QUuid::createUuid().toString();
            project->CoreInsertion()->SetUuid(QUuid(info.projectIpUuid));
            window->IpInfo(info);
            QCOMPARE(project->CoreInsertion()->Uuid(), archivedIp);
        } else {
            RestoreFirstArchive(window.get(), watcher);
            QVERIFY(watcher.Classes().contains(QStringLiteral("ArchiveManagerDialog")));
        }
        // A replaced record's rows are rebuilt once events run.
        QCoreApplication::processEvents();
        const CfgDBCaptureUnits* units = project->CoreInsertion()->CaptureUnits();
        QCOMPARE(units->Count(), 2);
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(tree->indexOfTopLevelItem(selected.first()), 1);
        QCOMPARE(tree->RowWidget(selected.first())->Name(), QStringLiteral("second"));
        QCOMPARE(page->CaptureUnitPage()->Unit(), units->CaptureUnitAt(1));
        QCOMPARE(page->Pages()->currentWidget(), static_cast<QWidget*>(page->CaptureUnitPage()));
        CloseWindow(window.get());
    }

    // Where no browser can be started, every way to a web page (Help >
    // Knowledge Base, the welcome page's links, the banner, the update
    // dialog's link) leaves a warning with the address in the log.
    void webPageWithoutBrowserIsLogged()
    {
        // No stand-in browser: the platform has none.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QSignalSpy lines(UserFeedback::Instance(), &UserFeedback::ShowLogMessage);
        window->Form()->action_Knowledge_Base->trigger();
        window->Getting_Started_triggered();
        Banner* banner = window->findChild<Banner*>();
        QVERIFY(banner);
        banner->OpenWebSite();
        VersionInfoDialog versions;
        versions.openDownload_label_linkClicked();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls, "Open");

        QStringList expected;
        for (const char* address :
             {MakerLinks::KnowledgeBase, MakerLinks::GettingStarted, MakerLinks::HomePage, MakerLinks::Downloads})
            expected << QString::fromLatin1(address);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).at(0).toString().contains(expected.at(i)), qPrintable(lines.at(i).at(0).toString()));
            QCOMPARE(lines.at(i).at(1).toUInt(), uint(ZarLog::Warning));
        }
        QVERIFY(urls.urls.isEmpty());
        // The lines reach the window's log.
        QVERIFY(ZarTest::WaitFor([&] {
            return window->Form()->zarLogWindow_Widget->toPlainText().contains(expected.first());
        }));
        CloseWindow(window.get());
    }

    // Each menu opens over the window in full (with ZAR_SNAPSHOT_DIR set the
    // window with the open menu is saved to look at).
    void menusOpen()
    {
        QTemporaryDir folder;
        WriteProject(folder.filePath("proj.dpf"));
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(folder.filePath("proj.dpf"), false, true, false), 0u);
        MainWindowForm* ui = window->Form();
        for (QMenu* menu : {ui->menuFile, ui->menuTools, ui->menuHelp}) {
            const QPoint at = ui->menuBar->mapToGlobal(ui->menuBar->actionGeometry(menu->menuAction()).bottomLeft());
            menu->popup(at);
            QVERIFY(ZarTest::WaitFor([&] { return menu->isVisible(); }));
            QVERIFY(menu->width() >= menu->sizeHint().width());
            QVERIFY(menu->height() >= menu->sizeHint().height());

            QPixmap look = window->grab();
            QPainter painter(&look);
            painter.drawPixmap(window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
            painter.end();
            const QString dir = qEnvironmentVariable("ZAR_SNAPSHOT_DIR");
            if (!dir.isEmpty() && QDir().mkpath(dir))
                look.save(QDir(dir).filePath(QStringLiteral("MainWindow-menu-%1.png").arg(menu->objectName())));
            menu->hide();
        }
        CloseWindow(window.get());
    }

    // The memory configuration does not open without a current unit,
    // session and logical unit; the link diagnostics open only for a unit
    // with a session connected for IBERT.
    void unitDialogsNeedTheirUnit()
    {
        QTemporaryDir folder;
        WriteProject(folder.filePath("proj.dpf"));
        auto window = NewWindow();
        QCOMPARE(window->LoadProjectFile(folder.filePath("proj.dpf"), false, true, false), 0u);
        window->DruneConnected(true);
        ModalWatcher watcher;
        QStringList clipped;
        watcher.onShown = [&](QDialog* dialog) {
            WidgetLook::Snapshot(dialog, QStringLiteral("LinkDiagnostics"));
            clipped << WidgetLook::Clipped(dialog);
            if (dialog->objectName() != QLatin1String("LinkDiagnosticsDialog"))
                return;
            // The tabs name the logical unit's lanes as channels from 1.
            auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("eyeScans_tabWidget"));
            QStringList names;
            for (int i = 0; tabs && i < tabs->count(); ++i)
                names << tabs->tabText(i);
            if (names != QStringList{QStringLiteral("Overview"), QStringLiteral("Channel 3")})
                clipped << names.join(QLatin1Char(','));
        };
        window->Form()->action_LogicalUnitMemConfig->trigger();
        window->OpenLinkDiagnostics();
        QVERIFY(watcher.seen.isEmpty());

        AddCurrentUnit(window.get());
        DcCfgDrune* unit = window->Unit()->Client()->Cfg()->Current();
        unit->sessions.first()->logicalUnits.first()->connectorIds = {qMakePair(quint16(2), quint16(1))};
        unit->sessions.first()->logicalUnits.first()->usedLanes = {2};
        unit->sessions.first()->state.inUse = true;
        auto* nic = new DcCfgNic(unit);
        auto* link = new DcCfgLink(nic);
        link->sessionConnected = true;
        nic->AddLink(link);
        unit->AddNic(nic);
        window->OpenLinkDiagnostics();
        QVERIFY(watcher.seen.isEmpty());
        link->connectedForIbert = true;
        window->OpenLinkDiagnostics();
        // Without a unit behind the link IBERT cannot start, which the
        // panel may report in a box over the dialog: the watcher may meet
        // the box first.
        const QStringList classes = watcher.Classes();
        const int dialogAt = classes.indexOf(QStringLiteral("LinkDiagnosticsDialog"));
        QVERIFY2(dialogAt >= 0, qPrintable(classes.join(QLatin1Char(','))));
        QCOMPARE(classes.count(QStringLiteral("LinkDiagnosticsDialog")) + classes.count(QStringLiteral("QMessageBox")),
                 classes.size());
        QCOMPARE(watcher.seen.at(dialogAt).size, QSize(1400, 1000));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        window->DruneConnected(false);
        CloseWindow(window.get());
    }

    // An unattended run (boxes off) never waits on a dialog: no action opens
    // one, and the project flows leave the project as it is.
    void unattendedOpensNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("proj.dpf");
        WriteProject(path);
        RecentProjects::Write(*RecentProjects::OpenSettings(), {path});
        auto window = NewWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        window->DruneConnected(true);
        AddCurrentUnit(window.get());
        ZarMsgBox::setGuiEnabled(false);

        ModalWatcher watcher;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->objectName().isEmpty() || action == window->Form()->action_Close ||
                action == window->Form()->action_Close_Project || action == window->Form()->action_Whats_this ||
                action->menu())
                continue;
            action->setEnabled(true);
            action->trigger();
            QVERIFY2(watcher.seen.isEmpty(), qPrintable(action->objectName()));
            QCOMPARE(window->GetProjectFile(), path);
        }
        window->DruneConnected(false);
        CloseWindow(window.get());
        QVERIFY(watcher.seen.isEmpty());
    }
};

ZAR_TEST(MainWindowActionsTest)
#include "tst_mainwindowactions.moc"
