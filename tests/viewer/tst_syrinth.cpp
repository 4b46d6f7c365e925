#include "ZarTest.h"

#include "MenuEntry.h"
#include "WavesCfgFixture.h"
#include "tests/app/ModalWatcher.h"

#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/WavePanel.h"
#include "common/ScriptCmd.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Whether each control of the toolbar and each menu entry is enabled, by name.
QMap<QString, bool> ControlStates(Syrinth& window)
{
    QMap<QString, bool> states;
    // The window's own controls: not those of its dialogs (the export
    // dialog is a child of the window from the start).
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (!button->toolTip().isEmpty() && button->window() == &window)
            states.insert(button->toolTip(), button->isEnabled());
    for (QComboBox* box : window.findChildren<QComboBox*>())
        if (box->window() == &window)
            states.insert(box->toolTip(), box->isEnabled());
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                states.insert(menu->title() + "/" + action->text(), action->isEnabled());
    return states;
}

QString SettingsFile()
{
    return ZarTest::ScratchDir() + QStringLiteral("/syrinth-window.ini");
}

}  // namespace

class SyrinthTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theWindowAsBuilt()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        QCOMPARE(window.objectName(), QStringLiteral("Syrinth"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Syrinth"));
        QCOMPARE(window.size(), QSize(1000, 500));
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(window.styleSheet().contains("QToolBar"));
        QVERIFY(!window.autoFillBackground());
        QCOMPARE(window.Settings(), &settings);

        QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("centralWidget"));
        auto* layout = window.centralWidget()->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 2);
        QCOMPARE(layout->contentsMargins(), QMargins(6, 3, 6, 3));
        QVERIFY(window.findChild<WavePanel*>(QStringLiteral("wavePanel")));
        QCOMPARE(window.menuBar()->objectName(), QStringLiteral("menuBar"));
        auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("mainToolBar"));
        QVERIFY(toolBar);
        QCOMPARE(window.toolBarArea(toolBar), Qt::TopToolBarArea);
        QVERIFY(MenuEntry(window.menuBar(), {"&Tools", "&Zoom", "Zoom &In"}));
        QCOMPARE(window.DataBase(), QString());
    }

    // Lock(1) disables only the reload button and Unlock(1) enables it
    // again; locks 0 and 2 change no control.
    void theFeatureLockDisablesOnlyTheReloadButton_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("opening") << 0 << QStringList();
        QTest::newRow("wave list and reload") << 1 << QStringList{"Reload signal database"};
        QTest::newRow("closing") << 2 << QStringList();
    }
    void theFeatureLockDisablesOnlyTheReloadButton()
    {
        QFETCH(int, feature);
        QFETCH(QStringList, disabled);
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        auto* panel = window.findChild<WavePanel*>(QStringLiteral("wavePanel"));
        const QMap<QString, bool> before = ControlStates(window);
        // 21 toolbar items; 23 menu entries (three of them the submenus of Tools).
        QCOMPARE(before.size(), 21 + 23);
        QVERIFY(!before.values().contains(false));

        Q_EMIT panel->UiSetLock(static_cast<UiFeatures>(feature), true);
        QMap<QString, bool> expected = before;
        for (const QString& name : disabled)
            expected[name] = false;
        QCOMPARE(ControlStates(window), expected);

        Q_EMIT panel->UiSetLock(static_cast<UiFeatures>(feature), false);
        QCOMPARE(ControlStates(window), before);
    }

    void exitClosesTheWindowThroughTheQueue()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MenuEntry(window.menuBar(), {"&File", "&Exit"})->trigger();
        // The action goes through the worker, then back to the GUI thread.
        QVERIFY(window.isVisible());
        QVERIFY(ZarTest::WaitFor([&] { return !window.isVisible(); }));
    }

    // The export dialog's context answers below "wave_viewer", and at the
    // window's level too.
    void theScriptContextAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("handled");
        QTest::newRow("through wave_viewer") << "wave_viewer.export_waves.file_name" << true;
        QTest::newRow("export_waves addressed at the window's level") << "export_waves.file_name" << true;
        QTest::newRow("wave_viewer with nothing below takes nothing") << "wave_viewer" << false;
        QTest::newRow("a context nobody knows") << "wave_viewer.markers" << false;
    }
    void theScriptContextAnswers()
    {
        QFETCH(QString, path);
        QFETCH(bool, handled);
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        ExportDialogOf(&window)->SetFileName(QStringLiteral("waves.vcd"));
        // The host puts the viewer's context below its own.
        ScriptCmdHandler host;
        host.AddContext(window.ScriptContext());

        ScriptCmd cmd(QStringLiteral("get_property"), path, QString());
        ScriptCmdReply reply;
        host.Handle(cmd, reply);
        QCOMPARE(cmd.handled(), handled);
        QCOMPARE(reply.result(), handled ? QStringLiteral("waves.vcd") : QString());
        // A command nobody took finds the cursor where the host left it.
        if (!handled)
            QCOMPARE(cmd.Cursor(), 0);
    }

    void aWaitingLoadRequesterIsAlwaysAnswered()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        bool done = true;
        bool success = true;
        window.LoadSdfFile(ZarTest::ScratchDir() + "/missing.sdf", &done, &success);
        QVERIFY(!done);
        QVERIFY(ZarTest::WaitFor([&] { return done; }));
        QVERIFY(!success);
        QCOMPARE(window.DataBase(), QString());
    }

    void refreshWithoutADatabaseOnlyWaits()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        window.Refresh(true, true);
        window.Refresh(false, true);
        QCOMPARE(window.DataBase(), QString());
    }

    void theHostHidesTheMenuBar()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        Syrinth window(nullptr, &settings);
        window.show();
        QVERIFY(window.menuBar()->isVisible());
        window.SetMenuBarVisible(false);
        QVERIFY(!window.menuBar()->isVisible());
    }

    void closingWithActionsWaitingEndsCleanly()
    {
        SyrinthPersistentSettings settings(SettingsFile());
        auto window = std::make_unique<Syrinth>(nullptr, &settings);
        // The settings entries open dialogs while the window closes: each is
        // cancelled as it appears.
        ModalWatcher watcher;
        // Worker and GUI-thread actions still waiting when the host closes the viewer.
        auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
        int clicked = 0;
        for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
            if (button->toolTip().isEmpty())
                continue;
            button->click();
            ++clicked;
        }
        QCOMPARE(clicked, 20);
        window->QueueLoadSdfFile(ZarTest::ScratchDir() + "/missing.sdf");
        window.reset();
    }

    // Closed while it reads the saved layout of a long list: the read ends
    // there, and the file is left byte for byte (a load that ran to its end
    // would write it anew: it lacks rows of two of the signals).
    void closedDuringALoadTheLayoutIsLeftAsItWas()
    {
        const QString database = LongListSdf(400000);
        QVERIFY(!database.isEmpty());
        const QString cfg = SdfIntf::WaveConfigPath(database);
        const QByteArray before = ReadFile(cfg);
        // The files of the database (the layout's staging files among them).
        const QStringList pattern{QFileInfo(database).completeBaseName() + QStringLiteral(".*"),
                                  QStringLiteral(".") + QFileInfo(database).completeBaseName() + QStringLiteral("*")};
        const QStringList files = QDir(QFileInfo(database).path()).entryList(pattern, QDir::Files | QDir::Hidden);
        SyrinthPersistentSettings settings(SettingsFile());
        auto window = std::make_unique<Syrinth>(nullptr, &settings);
        QStringList status;
        connect(window.get(), &Syrinth::StatusText, this, [&status](const QString& text) { status << text; });
        window->QueueLoadSdfFile(database);
        QVERIFY(ZarTest::WaitFor([&status] {
            return !status.isEmpty() && status.last().startsWith(QLatin1String("Reading the wave layout of "));
        }));
        window.reset();
        QCOMPARE(ReadFile(cfg), before);
        QCOMPARE(QDir(QFileInfo(database).path()).entryList(pattern, QDir::Files | QDir::Hidden), files);
    }

    void withoutSharedSettingsTheWindowKeepsItsOwn()
    {
        Syrinth window;
        QVERIFY(window.Settings());
        QCOMPARE(window.Settings()->applicationName(), QStringLiteral("Syrinth v2"));
    }
};

ZAR_TEST(SyrinthTest)
#include "tst_syrinth.moc"
