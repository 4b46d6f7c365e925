// The settings dialogs and the settings bundle as a user meets them: through
// the viewer window's menu and toolbar, the action queue, and the real
// dialogs (file dialogs included).
#include "FileSizeLimit.h"
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include "PanelFixture.h"
#include "ScratchFiles.h"

#include "MenuEntry.h"
#include "tests/app/ModalWatcher.h"
#include "tests/insertion/ModalDialogs.h"

#include "viewer/widgets/GuiSettingsDialog.h"
#include "viewer/model/KeyMap.h"
#include "viewer/model/SettingsExportImport.h"
#include "viewer/widgets/SettingsExportImportDialog.h"
#include "viewer/widgets/ShortcutsWidget.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/WavePanel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtGui/private/qzipreader_p.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Picks the file in the next file dialog.
ModalWatcher::Handler ChooseFile(const QString& path)
{
    return [path](QDialog* dialog) {
        QVERIFY(ZarTest::TypeFileName(static_cast<QFileDialog*>(dialog), path));
        // The file dialog's own accept, which checks the name as Open or Save would.
        dialog->accept();
    };
}

ModalWatcher::Handler PressButton(const char* button)
{
    return [button](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
}

QToolButton* ToolButton(Syrinth& window, const QString& toolTip)
{
    for (QToolButton* button : window.findChild<QToolBar*>("mainToolBar")->findChildren<QToolButton*>())
        if (button->toolTip() == toolTip)
            return button;
    return nullptr;
}

// The three check boxes of the bundle dialog by name, each with the state
// state reads (checked, enabled).
QMap<QString, bool> Options(QDialog* dialog, bool (QAbstractButton::*state)() const)
{
    QMap<QString, bool> states;
    for (const char* name : {"globalSetting_checkBox", "wavesConfiguration_checkBox", "shortcuts_checkBox"})
        states[name] = (dialog->findChild<QCheckBox*>(name)->*state)();
    return states;
}

QByteArray Member(const QString& bundle, const QString& name)
{
    QZipReader reader(bundle);
    return reader.fileData(name);
}

// Renames the row at that place of the display list, and stores the layout.
void Rename(WavePanel& panel, int row, const QString& name)
{
    panel.WaitIdle();
    WavesCfg& cfg = panel.DataBaseState().Cfg();
    cfg.DisplayList().at(row)->SetName(name);
    cfg.StoreCfgFile(true);
}

QStringList Members(const QString& bundle)
{
    QZipReader reader(bundle);
    QStringList names;
    for (const QZipReader::FileInfo& info : reader.fileInfoList())
        names << info.filePath;
    names.sort();
    return names;
}

}  // namespace

class SyrinthSettingsActionsTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SyrinthPersistentSettings> settings;

private Q_SLOTS:
    void init()
    {
        settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("window-settings-%1.ini"));
        QFile::remove(KeyMap::UserFilePath());
    }
    void cleanup()
    {
        QFile::remove(KeyMap::UserFilePath());
        settings.reset();
    }

    void editSettingsThenReset()
    {
        settings->SetDefaultWaveHeight(30);
        settings->SetColorPreset(1);
        Syrinth window(nullptr, settings.get());
        ModalWatcher watcher;
        watcher.On("GuiSettingsDialog", PressButton("resetSettings_pushButton"));
        MenuEntry(window.menuBar(), {"&File", "&Edit settings"})->trigger();
        // The dialog's reset travels back through the queue to the panel.
        QVERIFY(ZarTest::WaitFor([&] { return settings->DefaultWaveHeight() == 18; }));
        QCOMPARE(watcher.Classes(), QStringList{"GuiSettingsDialog"});
        QCOMPARE(settings->ColorPreset(), 0);
        QCOMPARE(settings->allKeys(), QStringList{"Files/Sdf file"});
        QCOMPARE(settings->SdfFile(), QString());
    }

    void theSettingsDialogSwitchesTheShortcutSet()
    {
        Syrinth window(nullptr, settings.get());
        auto* panel = window.findChild<WavePanel*>("wavePanel");
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Default"));
        ModalWatcher watcher;
        watcher.On("GuiSettingsDialog", [](QDialog* dialog) {
            // Clone the built-in set under the name offered, then Done. The
            // name box opens while this handler runs: its own watch takes it.
            WhenShown<QInputDialog>([](QInputDialog* names) { names->accept(); });
            dialog->findChild<ShortcutsWidget*>()->findChild<QPushButton*>("cloneSet_pushButton")->click();
            dialog->findChild<QPushButton*>("done_pushButton")->click();
        });
        ToolButton(window, "Edit Settings")->click();
        QVERIFY(ZarTest::WaitFor([&] { return panel->ActiveShortcuts()->Name() != "Default"; }));
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Default (Clone)"));
        QVERIFY(!panel->ActiveShortcuts()->IsBuiltIn());
        QCOMPARE(settings->ShortcutSetName(), QStringLiteral("Default (Clone)"));
        QCOMPARE(KeyMap().Count(), 2);
    }

    void exportThenImportSettings()
    {
        settings->SetDefaultWaveHeight(30);
        settings->SetShortcutSetName("Mine");
        QVERIFY(WriteFile(KeyMap::UserFilePath(), "[Mine]\n\"SC_ZOOM_IN\",\"Zoom in\",\"Ctrl+I\"\n"));
        Syrinth window(nullptr, settings.get());
        auto* panel = window.findChild<WavePanel*>("wavePanel");
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Mine"));
        const QString bundle = FreshPath("window-%1");
        {
            ModalWatcher watcher;
            watcher.On("SettingsExportImportDialog", [](QDialog* dialog) {
                // No database is open: leave its wave configuration out.
                dialog->findChild<QCheckBox*>("wavesConfiguration_checkBox")->click();
                dialog->findChild<QTextEdit*>("note_textEdit")->setPlainText("bench 3");
                dialog->findChild<QPushButton*>("action_pushButton")->click();
            });
            watcher.On("QFileDialog", ChooseFile(bundle));
            MenuEntry(window.menuBar(), {"&File", "E&xport settings"})->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return QFile::exists(bundle + ".sef"); }));
            QCOMPARE(watcher.Classes(), (QStringList{"SettingsExportImportDialog", "QFileDialog"}));
        }
        QCOMPARE(Members(bundle + ".sef"), (QStringList{"Global.cfg", "KeyMap.cfg", "Note.txt"}));
        QCOMPARE(settings->ExportImportFileName(), bundle + ".sef");

        settings->SetDefaultWaveHeight(50);
        settings->SetShortcutSetName(QString());
        QFile::remove(KeyMap::UserFilePath());
        panel->ReloadKeyMap();
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Default"));
        ModalWatcher watcher;
        QString note;
        watcher.On("QFileDialog", ChooseFile(bundle + ".sef"));
        watcher.On("SettingsExportImportDialog", [&](QDialog* dialog) {
            note = dialog->findChild<QTextEdit*>("note_textEdit")->toPlainText();
            dialog->findChild<QPushButton*>("action_pushButton")->click();
        });
        ToolButton(window, "Import settings")->click();
        QVERIFY(ZarTest::WaitFor([&] { return settings->DefaultWaveHeight() == 30; }));
        QCOMPARE(note, QStringLiteral("bench 3"));
        QVERIFY(KeyMap().FindSet("Mine"));
        // The panel took the bundle's sets and its active one at once.
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Mine"));
        QVERIFY(panel->ActiveShortcuts()->Matches("SC_ZOOM_IN", Qt::Key_I, Qt::ControlModifier));
    }

    // A bundle made with a database open carries all three parts: the
    // settings (without the path of that database, which is this
    // machine's own), the wave layout on screen and the shortcut sets. Its
    // import brings each back, and the waves on screen take the layout.
    void bundleCarriesAllThreeParts()
    {
        settings->SetDefaultWaveHeight(30);
        settings->SetShortcutSetName("Mine");
        QVERIFY(WriteFile(KeyMap::UserFilePath(), "[Mine]\n\"SC_ZOOM_IN\",\"Zoom in\",\"Ctrl+I\"\n"));
        const QString database = NewSdf();
        Syrinth window(nullptr, settings.get());
        auto* panel = window.findChild<WavePanel*>("wavePanel");
        window.QueueLoadSdfFile(database);
        QVERIFY(ZarTest::WaitFor([&] { return !window.LoadPending() && panel->DataBaseState().IsOpen(); }));
        QCOMPARE(settings->SdfFile(), database);
        WavesCfg& cfg = panel->DataBaseState().Cfg();
        QCOMPARE(RowNames(cfg), (QStringList{"data", "a", "b", "c", "nib"}));
        Rename(*panel, 1, "alpha");

        const QString bundle = FreshPath("layout-%1.sef");
        {
            ModalWatcher watcher;
            QMap<QString, bool> checked;
            watcher.On("SettingsExportImportDialog", [&](QDialog* dialog) {
                checked = Options(dialog, &QAbstractButton::isChecked);
                dialog->findChild<QPushButton*>("action_pushButton")->click();
            });
            watcher.On("QFileDialog", ChooseFile(bundle));
            MenuEntry(window.menuBar(), {"&File", "E&xport settings"})->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return QFile::exists(bundle); }));
            QCOMPARE(watcher.Classes(), (QStringList{"SettingsExportImportDialog", "QFileDialog"}));
            QCOMPARE(checked, (QMap<QString, bool>{{"globalSetting_checkBox", true},
                                                   {"wavesConfiguration_checkBox", true},
                                                   {"shortcuts_checkBox", true}}));
        }
        QCOMPARE(Members(bundle), (QStringList{"Global.cfg", "KeyMap.cfg", "Note.txt", "WavesConfiguration.cfg"}));
        QVERIFY(Member(bundle, "WavesConfiguration.cfg").contains("Name=\"alpha\""));
        QList<QPair<QString, QVariant>> values;
        QVERIFY(SettingsExportImport::ReadGlobalSettings(Member(bundle, "Global.cfg"), &values));
        QStringList keys;
        for (const auto& pair : values) {
            keys << pair.first;
            QVERIFY2(pair.second.toString() != database, qPrintable(pair.first));
        }
        QVERIFY(keys.contains("Custom/Default Wave Height"));
        QVERIFY(!keys.contains("Files/Sdf file"));

        // Everything changes, then the bundle comes back.
        Rename(*panel, 1, "beta");
        settings->SetDefaultWaveHeight(50);
        settings->SetShortcutSetName(QString());
        QFile::remove(KeyMap::UserFilePath());
        panel->ReloadKeyMap();
        ModalWatcher watcher;
        QMap<QString, bool> enabled;
        watcher.On("QFileDialog", ChooseFile(bundle));
        watcher.On("SettingsExportImportDialog", [&](QDialog* dialog) {
            enabled = Options(dialog, &QWidget::isEnabled);
            dialog->findChild<QPushButton*>("action_pushButton")->click();
        });
        ToolButton(window, "Import settings")->click();
        QVERIFY(ZarTest::WaitFor([&] { return RowNames(panel->DataBaseState().Cfg()).contains("alpha"); }));
        QCOMPARE(watcher.Classes(), (QStringList{"QFileDialog", "SettingsExportImportDialog"}));
        QCOMPARE(enabled, (QMap<QString, bool>{{"globalSetting_checkBox", true},
                                               {"wavesConfiguration_checkBox", true},
                                               {"shortcuts_checkBox", true}}));
        QCOMPARE(RowNames(panel->DataBaseState().Cfg()), (QStringList{"data", "alpha", "b", "c", "nib"}));
        QCOMPARE(settings->DefaultWaveHeight(), 30);
        QCOMPARE(panel->ActiveShortcuts()->Name(), QStringLiteral("Mine"));
        // The database stays open, and the imported layout is its file now.
        QCOMPARE(window.DataBase(), database);
        panel->WaitIdle();
        QVERIFY(ReadFile(SdfIntf::WaveConfigPath(database)).contains("Name=\"alpha\""));
    }

    // A database opened without a configuration file keeps its layout in
    // memory until a change is stored: a bundle made then carries the
    // layout the viewer shows (the second row renamed, never saved), which
    // its import brings back.
    void bundleCarriesALayoutNeverSaved()
    {
        const QString database = NewSdf();
        Syrinth window(nullptr, settings.get());
        auto* panel = window.findChild<WavePanel*>("wavePanel");
        window.QueueLoadSdfFile(database);
        QVERIFY(ZarTest::WaitFor([&] { return !window.LoadPending() && panel->DataBaseState().IsOpen(); }));
        panel->WaitIdle();
        WavesCfg& cfg = panel->DataBaseState().Cfg();
        cfg.DisplayList().at(1)->SetName("alpha");
        QVERIFY(!QFile::exists(SdfIntf::WaveConfigPath(database)));

        const QString bundle = FreshPath("unsaved-%1.sef");
        {
            ModalWatcher watcher;
            watcher.On("SettingsExportImportDialog", PressButton("action_pushButton"));
            watcher.On("QFileDialog", ChooseFile(bundle));
            MenuEntry(window.menuBar(), {"&File", "E&xport settings"})->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return QFile::exists(bundle); }));
            // No box: nothing failed.
            QCOMPARE(watcher.Classes(), (QStringList{"SettingsExportImportDialog", "QFileDialog"}));
        }
        QCOMPARE(Members(bundle), (QStringList{"Global.cfg", "Note.txt", "WavesConfiguration.cfg"}));
        const QByteArray layout = Member(bundle, "WavesConfiguration.cfg");
        for (const char* name : {"data", "alpha", "b", "c", "nib"})
            QVERIFY2(layout.contains("Name=\"" + QByteArray(name) + "\""), layout.constData());

        cfg.DisplayList().at(1)->SetName("beta");
        cfg.StoreCfgFile(true);
        ModalWatcher watcher;
        watcher.On("QFileDialog", ChooseFile(bundle));
        watcher.On("SettingsExportImportDialog", PressButton("action_pushButton"));
        ToolButton(window, "Import settings")->click();
        QVERIFY(ZarTest::WaitFor([&] { return RowNames(panel->DataBaseState().Cfg()).contains("alpha"); }));
        QCOMPARE(RowNames(panel->DataBaseState().Cfg()), (QStringList{"data", "alpha", "b", "c", "nib"}));
    }

    // A bundle written onto a full disk (a file size limit below its size)
    // is refused with the reason, and an earlier bundle of that name stays
    // whole, with no temporary file beside it.
    void aFullDiskKeepsTheEarlierBundle()
    {
        const QString folder = FreshPath("full-disk-%1");
        QDir().mkpath(folder);
        const QString bundle = folder + "/settings.sef";
        QVERIFY(WriteFile(bundle, "the bundle of yesterday"));
        // No database is open: the bundle carries the settings alone.
        settings->SetExportImportWaveCfg(false);
        Syrinth window(nullptr, settings.get());
        ModalWatcher watcher;
        watcher.On("SettingsExportImportDialog", PressButton("action_pushButton"));
        watcher.On("QFileDialog", [bundle](QDialog* dialog) {
            // The save dialog asks before it lets the earlier file go.
            WhenShown<QMessageBox>([](QMessageBox* replace) { replace->button(QMessageBox::Yes)->click(); });
            ChooseFile(bundle)(dialog);
        });
        {
            ZarTest::FileSizeLimit limit(64);
            MenuEntry(window.menuBar(), {"&File", "E&xport settings"})->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return watcher.seen.size() == 3; }));
        }
        QCOMPARE(watcher.Classes(), (QStringList{"SettingsExportImportDialog", "QFileDialog", "QMessageBox"}));
        QCOMPARE(watcher.seen[2].title, QStringLiteral("File Error"));
        QCOMPARE(watcher.seen[2].text, "Failed write to file " + bundle + "\nFile too large");
        QCOMPARE(ReadFile(bundle), QByteArray("the bundle of yesterday"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.sef"});
    }

    // A bundle that does not read imports nothing and says why, at once: a
    // pipe chosen in its place (its open used to wait for a writer) and a
    // device (read without end) too. What stands at the name stays.
    void anUnreadableBundleImportsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a damaged bundle") << "damaged" << "It is not a zip archive.";
        QTest::newRow("a pipe") << "fifo" << "It cannot be opened: It is a pipe, not a regular file.";
        QTest::newRow("a link to /dev/zero")
            << "zero" << "It cannot be opened: It is a character device, not a regular file.";
    }
    void anUnreadableBundleImportsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // In a folder of its own, which the window writes nothing into.
        const QString folder = FreshPath("unreadable-%1");
        QVERIFY(QDir().mkpath(folder));
        const QString bundle = folder + QStringLiteral("/settings.sef");
        if (kind == QLatin1String("damaged"))
            QVERIFY(WriteFile(bundle, "PK but nothing of a zip"));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(bundle).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bundle));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);
        settings->SetDefaultWaveHeight(30);
        Syrinth window(nullptr, settings.get());
        ModalWatcher watcher;
        QMap<QString, bool> enabled;
        watcher.On("QFileDialog", ChooseFile(bundle));
        watcher.On("SettingsExportImportDialog", [&](QDialog* dialog) {
            enabled = Options(dialog, &QWidget::isEnabled);
            enabled["note"] = dialog->findChild<QTextEdit*>("note_textEdit")->isEnabled();
            enabled["action"] = dialog->findChild<QPushButton*>("action_pushButton")->isEnabled();
            dialog->findChild<QPushButton*>("cancel_pushButton")->click();
        });
        MenuEntry(window.menuBar(), {"&File", "&Import settings"})->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return watcher.seen.size() == 3; }));
        QCOMPARE(watcher.Classes(), (QStringList{"QFileDialog", "QMessageBox", "SettingsExportImportDialog"}));
        QCOMPARE(watcher.seen[1].title, QStringLiteral("File Error"));
        QCOMPARE(watcher.seen[1].text, "Failed read from file " + bundle + "\n" + reason);
        QCOMPARE(enabled, (QMap<QString, bool>{{"globalSetting_checkBox", false},
                                               {"wavesConfiguration_checkBox", false},
                                               {"shortcuts_checkBox", false},
                                               {"note", false},
                                               {"action", false}}));
        QCOMPARE(settings->DefaultWaveHeight(), 30);
        QCOMPARE(ZarTest::FolderTree(folder), before);
    }

    // The settings bundle fuzz target's kept inputs, which once aborted the
    // viewer (a list of 2^31-1 values), overflowed its stack (30,000 nested
    // lists), hung it as soon as the file was chosen (a compressed size of
    // 0xFFFFFFFF) or inflated a 16-byte member whole: each is refused with a
    // box, and the settings stay as they were.
    void damagedBundlesAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");  // %1: the bundle
        const QString global = QStringLiteral("Failed to read Global.cfg file.");
        QTest::newRow("a list of 2^31-1 values") << "list-2g.sef" << global;
        QTest::newRow("30,000 nested lists") << "nested-lists.sef" << global;
        QTest::newRow("compressed size 0xFFFFFFFF")
            << "note-compressed-ffffffff.sef"
            << "Failed read from file %1\nThe sizes given for \"Note.txt\" do not fit the archive.";
        QTest::newRow("16 bytes inflating to 8 MiB") << "member-inflates-big.sef" << global;
    }
    void damagedBundlesAreRefusedWithAMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        const QString bundle = FreshPath("kept-%1.sef");
        QVERIFY(QFile::copy(ZarTest::SourceDir() + "/tests/viewer/data/fuzz-settings/" + file, bundle));
        settings->SetDefaultWaveHeight(30);
        Syrinth window(nullptr, settings.get());
        ModalWatcher watcher;
        watcher.On("QFileDialog", ChooseFile(bundle));
        watcher.On("SettingsExportImportDialog", [](QDialog* dialog) {
            auto* action = dialog->findChild<QPushButton*>("action_pushButton");
            (action->isEnabled() ? action : dialog->findChild<QPushButton*>("cancel_pushButton"))->click();
        });
        MenuEntry(window.menuBar(), {"&File", "&Import settings"})->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return watcher.seen.size() == 3; }));
        const int box = watcher.Classes().indexOf("QMessageBox");
        QVERIFY(box > 0);
        QCOMPARE(watcher.seen[box].title, QStringLiteral("File Error"));
        QCOMPARE(watcher.seen[box].text, text.arg(bundle));
        QCOMPARE(settings->DefaultWaveHeight(), 30);
        // The window goes on serving its actions: the same import again.
        MenuEntry(window.menuBar(), {"&File", "&Import settings"})->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return watcher.seen.size() == 6; }));
        QCOMPARE(watcher.Classes().mid(3), watcher.Classes().mid(0, 3));
    }
};

ZAR_TEST(SyrinthSettingsActionsTest)
#include "tst_syrinthsettingsactions.moc"
