// The main window and the program as a user starts them: the form, the
// command line, the File commands and the About dialog.
#include "NerithFixture.h"
#include "Unprivileged.h"

#include "nerith/About.h"
#include "nerith/NerithCmd.h"
#include "nerith/NerithCommandLine.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <qpa/qwindowsysteminterface.h>

#include <sys/stat.h>

using namespace NerithTest;

class NerithWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NerithSettings::SetProjectFile(QString()); }

    void theWindowAsBuilt()
    {
        Nerith window;
        QCOMPARE(window.objectName(), QStringLiteral("Nerith"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(window.size(), QSize(800, 600));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.centralWidget(), static_cast<QWidget*>(window.DockManager()));
        // No tab until the event loop has turned.
        QVERIFY(Tabs(window).isEmpty());
        QVERIFY(!qApp->styleSheet().isEmpty());

        QMenuBar* bar = window.menuBar();
        QCOMPARE(bar->objectName(), QStringLiteral("menubar"));
        QStringList menus;
        for (QAction* action : bar->actions())
            menus << action->menu()->objectName() + "=" + action->text();
        QCOMPARE(menus, (QStringList{"menuFile=File", "menuView=View"}));
        QStringList file;
        for (QAction* action : window.findChild<QMenu*>(QStringLiteral("menuFile"))->actions())
            file << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + "=" + action->text());
        QCOMPARE(file, (QStringList{"actionLoad_Project_or_Waves=Load Project or Waves",
                                    "actionSave_Project=Save Project",
                                    "actionSave_Project_As=Save Project As...",
                                    "actionClose_Project=Close Project", "-", "actionExit=Exit"}));
        QVERIFY(ads::CDockManager::testConfigFlag(ads::CDockManager::XmlAutoFormattingEnabled));
        QVERIFY(ads::CDockManager::testConfigFlag(ads::CDockManager::RetainTabSizeWhenCloseButtonHidden));
        // The library's default stays: its layout bytes are compressed.
        QVERIFY(ads::CDockManager::testConfigFlag(ads::CDockManager::XmlCompressionEnabled));
    }

    // Whether a start shows the window, decided before the application
    // exists: only help (and a command line in error) shows none.
    void showsWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("window");
        QTest::newRow("no options") << QStringList{} << true;
        QTest::newRow("a project") << QStringList{"--project", "p.ner"} << true;
        QTest::newRow("short help") << QStringList{"-h"} << false;
        QTest::newRow("help") << QStringList{"--help"} << false;
        QTest::newRow("unknown option: the parser's error") << QStringList{"--bogus"} << false;
    }
    void showsWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, window);
        QCOMPARE(NerithShowsWindow(QStringList{"Nerith"} + arguments), window);
    }

    void startedWithoutOptions()
    {
        Window w;
        QVERIFY(w.started);
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(ViewMenuEntries(*w.window), QStringList{"Empty"});
        // The viewer's own menu bar is hidden; its toolbar stays.
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        QVERIFY(viewer);
        QVERIFY(!viewer->menuBar()->isVisible());
        QCOMPARE(w.Seen(), QStringList());
    }

    void startedWithAProject()
    {
        const QString folder = FreshFolder(QStringLiteral("start"));
        MakeSdf(folder + QStringLiteral("/foo.sdf"));
        const QString project = folder + QStringLiteral("/p.ner");
        QVERIFY(WriteFile(project, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\">\n"
                                  "  <Syrinth tabName=\"foo\" dataBase=\"foo.sdf\" id=\"7\"/>\n"
                                  "</Nerith>\n"));
        Window w(NerithOptions{true, project});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 1));
        QCOMPARE(TabNames(*w.window), QStringList{"foo"});
        QCOMPARE(TabIds(*w.window), QStringList{"7"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith - %1").arg(project));
        QCOMPARE(w.Seen(), QStringList());
    }

    void startedWithADatabase()
    {
        const QString foo = MakeSdf(FreshFolder(QStringLiteral("startsdf")) + QStringLiteral("/foo.sdf"));
        Window w(NerithOptions{true, foo});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 1));
        QCOMPARE(TabNames(*w.window), QStringList{"foo"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(NerithSettings::ProjectFile(), QString());
    }

    // A database that cannot be read: its viewer says why, and once the box
    // is answered its tab goes; the window starts as without a file.
    void startedWithADamagedDatabase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("an empty file") << QByteArray() << "File %1 isn't a valid signal database file.";
        QTest::newRow("cut short") << QByteArray("cut") << "Database file %1 is corrupted and can't be read.";
    }
    void startedWithADamagedDatabase()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString folder = FreshFolder(QStringLiteral("damaged"));
        const QString path = folder + QStringLiteral("/foo.sdf");
        QByteArray written;
        if (!bytes.isEmpty()) {
            const QByteArray whole = ReadFile(MakeSdf(folder + QStringLiteral("/whole.sdf")));
            written = whole.left(whole.size() / 2);
        }
        QVERIFY(WriteFile(path, written));
        Window w(NerithOptions{true, path});
        QVERIFY(w.started);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{message.arg(path)});
        QVERIFY(ZarTest::WaitFor([&w] { return TabNames(*w.window) == QStringList{"Empty"}; }));
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
        QCOMPARE(ViewMenuEntries(*w.window), QStringList{"Empty"});
        QVERIFY(NerithConfig::Viewer(Tabs(*w.window).first())->DataBase().isEmpty());
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        // The file is where it was, as it was.
        QCOMPARE(ReadFile(path), written);
    }

    // A project or a database named on the command line that is no regular
    // file, or that the user may not read, is refused at once with the
    // reason (a pipe held the program before it showed a window, and an
    // unreadable database was called corrupted); one empty tab is left, and
    // what stands at the name stays as it was.
    void startedWithAFileThatDoesNotOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box");  // %1: the file
        const QString project = QStringLiteral("Failed to open project file '%1'.\n%2\n"
                                               "The selected project file '%1' is not valid.");
        const QString database = QStringLiteral("Failed to read file %1.\n%2");
        const QString pipe = QStringLiteral("It is a pipe, not a regular file.");
        const QString device = QStringLiteral("It is a character device, not a regular file.");
        const QString folder = QStringLiteral("It is a folder, not a regular file.");
        const QString denied = QStringLiteral("Permission denied");
        QTest::newRow("a project that is a pipe") << "p.ner" << "fifo" << project.arg("%1", pipe);
        QTest::newRow("a project that leads to /dev/zero") << "p.ner" << "zero" << project.arg("%1", device);
        QTest::newRow("a project that is a folder") << "p.ner" << "folder" << project.arg("%1", folder);
        QTest::newRow("a project the user may not read") << "p.ner" << "unreadable" << project.arg("%1", denied);
        QTest::newRow("a database that is a pipe") << "foo.sdf" << "fifo" << database.arg("%1", pipe);
        QTest::newRow("a database that leads to /dev/zero") << "foo.sdf" << "zero" << database.arg("%1", device);
        QTest::newRow("a database that is a folder") << "foo.sdf" << "folder" << database.arg("%1", folder);
        QTest::newRow("a database the user may not read") << "foo.sdf" << "unreadable" << database.arg("%1", denied);
    }
    void startedWithAFileThatDoesNotOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, box);
        const QString folder = FreshFolder(QStringLiteral("notafile"));
        const QString path = folder + QLatin1Char('/') + name;
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (!ZarTest::MakeUnreadable(path))
            QSKIP("No file can be made here that this process may not read.");
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);
        Window w(NerithOptions{true, path});
        QVERIFY(w.started);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{box.arg(path)});
        QVERIFY(ZarTest::WaitFor([&w] { return TabNames(*w.window) == QStringList{"Empty"}; }));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(ZarTest::FolderTree(folder), before);
    }

    // The box with both texts, then one empty tab; the missing name is
    // remembered and the next Save Project writes there.
    void startedWithAMissingProject()
    {
        const QString missing = FreshFolder(QStringLiteral("startmissing")) + QStringLiteral("/new.ner");
        Window w(NerithOptions{true, missing});
        QVERIFY(w.started);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("Failed to open project file '%1'.\n"
                                                       "No such file or directory\n"
                                                       "The selected project file '%1' is not valid.")
                                            .arg(missing)});
        QCOMPARE(w.watcher.seen.first().title, QGuiApplication::applicationDisplayName());
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(NerithSettings::ProjectFile(), missing);
        Action(*w.window, "actionSave_Project")->trigger();
        QVERIFY(ReadFile(missing).contains("<Syrinth tabName=\"Empty\" dataBase=\"\" id=\"1\"/>"));
    }

    // A file on the command line that is neither a project nor a database
    // (a value change dump, a text) is refused with a box naming it; the
    // window still gets its tab.
    void startedWithAnotherSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a dump") << "x.vcd";
        QTest::newRow("a text") << "notes.txt";
        QTest::newRow("a project in capitals") << "p.NER";
    }
    void startedWithAnotherSuffix()
    {
        QFETCH(QString, name);
        const QString path = FreshFolder(QStringLiteral("othersuffix")) + QLatin1Char('/') + name;
        QVERIFY(WriteFile(path, "$timescale 1ns $end\n"));
        Window w(NerithOptions{true, path});
        QVERIFY(w.started);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("The file '%1' is neither a Nerith project (.ner) nor a "
                                                       "signal database (.sdf).")
                                            .arg(path)});
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(NerithSettings::ProjectFile(), QString());
    }

    // In a new run, after an earlier one saved the project: Save Project
    // writes it without asking, although the title names no project.
    void aProjectSavedInAnEarlierRunIsSavedAgain()
    {
        const QString project = FreshFolder(QStringLiteral("earlier")) + QStringLiteral("/a.ner");
        {
            Window w;
            QVERIFY(w.started);
            w.AnswerFileDialog(project);
            Action(*w.window, "actionSave_Project_As")->trigger();
            QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith - %1").arg(project));
        }
        QFile::remove(project);
        Window w;
        QVERIFY(w.started);
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        Action(*w.window, "actionSave_Project")->trigger();
        QCOMPARE(w.Seen(), QStringList());
        QVERIFY(QFile::exists(project));
    }

    // Save As names the file chosen in the title, also when ".ner" was
    // appended to the file written.
    void saveAsTitlesTheNameChosen()
    {
        const QString folder = FreshFolder(QStringLiteral("saveas"));
        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(folder + QStringLiteral("/plain"));
        Action(*w.window, "actionSave_Project_As")->trigger();
        QCOMPARE(w.Seen(), QStringList{"QFileDialog: Select Project File"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith - %1/plain").arg(folder));
        QCOMPARE(NerithSettings::ProjectFile(), folder + QStringLiteral("/plain.ner"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/plain.ner")));
        Action(*w.window, "actionClose_Project")->trigger();
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
    }

    // Load Project or Waves: a cancelled dialog, and an upper-case suffix,
    // change nothing.
    void loadIgnoresCancelAndOtherSuffixes()
    {
        const QString folder = FreshFolder(QStringLiteral("ignore"));
        const QString upper = folder + QStringLiteral("/x.NER");
        QVERIFY(WriteFile(upper, "<?xml version=\"1.0\"?>\n<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\"/>"));
        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(QString());
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QCOMPARE(w.Seen(), QStringList{"QFileDialog: Select Project File"});
        NerithCmd cmd;
        cmd.load = true;
        cmd.fileName = upper;
        QVERIFY(w.window->Manager()->Handle(cmd).IsEmpty());
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(NerithSettings::ProjectFile(), QString());
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
    }

    void commandsWithoutAnOperationDoNothing()
    {
        Window w;
        QVERIFY(w.started);
        NerithCmd none;
        QVERIFY(w.window->Manager()->Handle(none).IsEmpty());
        NerithCmd other;
        other.type = static_cast<NerithCmdType>(0x1003);
        other.close = true;
        QVERIFY(w.window->Manager()->Handle(other).IsEmpty());
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
        // The first flag set decides: load before close.
        NerithCmd both;
        both.close = true;
        both.load = true;
        both.fileName = QStringLiteral("ignored.txt");
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        QVERIFY(w.window->Manager()->Handle(both).IsEmpty());
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "2"}));
    }

    // Exit closes the window without a question; nothing is saved.
    void exitAsksNothing()
    {
        const QString project = FreshFolder(QStringLiteral("exit")) + QStringLiteral("/p.ner");
        NerithSettings::SetProjectFile(project);
        Window w;
        QVERIFY(w.started);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        Action(*w.window, "actionExit")->trigger();
        QVERIFY(!w.window->isVisible());
        QCOMPARE(w.Seen(), QStringList());
        QVERIFY(!QFile::exists(project));
    }

    // Exit while a tab floats in a window of its own: that window goes
    // too, so no window of the program is left shown (the floating window
    // kept the program running; NerithExitTest runs the program).
    void exitWithAFloatingTabLeavesNoWindow()
    {
        const QString folder = FreshFolder(QStringLiteral("floating"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        QVERIFY(WaitLoaded(*w.window, 1));
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        ads::CDockWidget* floating = TabNamed(*w.window, QStringLiteral("foo"));
        floating->setFloating();
        QVERIFY(ZarTest::WaitFor([&] { return floating->isFloating() && floating->window()->isVisible(); }));
        QCOMPARE(w.window->DockManager()->floatingWidgets().size(), 1);
        Action(*w.window, "actionExit")->trigger();
        QVERIFY(!w.window->isVisible());
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->metaObject()->className()));
        // Hidden, not closed: the tab is still there.
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "Empty"}));
    }

    // Closing the window while a tab still loads a database of many
    // signals, zoom keys pressed behind the load: the window goes once the
    // load is done, without working through the keys (a zoom would have
    // stored its range in a wave configuration file beside the database).
    void closingDropsTheKeysWaitingBehindALoad()
    {
        constexpr int Count = 100000;
        const QString path = FreshFolder(QStringLiteral("closeload")) + QStringLiteral("/many.sdf");
        QList<QByteArray> names;
        QVector<SdfProducerTestUtil::FixtureSignal> layout;
        for (int id = 1; id <= Count; ++id)
            names.append("s" + QByteArray::number(id));
        for (int id = 1; id <= Count; ++id)
            layout.append({id, 1, names[id - 1].constData(), 1, id - 1});
        const int sampleBytes = (Count + 7) / 8;
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(path, layout, sampleBytes, QByteArray(4 * sampleBytes, '\x55')), 0);

        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        QWidget* waves = viewer->findChild<WavePanel*>()->View()->Drawing();
        viewer->QueueLoadSdfFile(path);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(waves, Qt::Key_I);
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w.window->windowHandle());
        QVERIFY(!w.window->isVisible());
        // As the program ends once its window has closed.
        w.window.reset();
        QVERIFY(!QFile::exists(SdfIntf::WaveConfigPath(path)));
    }

    // Each viewer's Help entry shows this program's About dialog.
    void theAboutDialog()
    {
        About about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Syrinth"));
        QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.size(), QSize(425, 187));
        auto* text = about.findChild<QLabel*>(QStringLiteral("mainText_label"));
        QVERIFY(text->text().contains(QLatin1String("Version 0.8.0")));
        QVERIFY(!text->text().contains(QLatin1String("0.0.0")));
        QVERIFY(text->text().contains(QLatin1String("Syrinth 2.0")));
        auto* logo = about.findChild<QLabel*>(QStringLiteral("logo_label"));
        QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
        auto* legal = about.findChild<QLabel*>(QStringLiteral("legal_label"));
        QVERIFY(legal->wordWrap());
        auto* grid = about.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        int row, column, rows, columns;
        grid->getItemPosition(grid->indexOf(legal), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({1, 0, 1, 2}));

        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        QAction* entry = nullptr;
        for (QAction* action : viewer->menuBar()->findChildren<QAction*>())
            if (action->text() == QLatin1String("&About Syrinth..."))
                entry = action;
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(w.watcher.Classes(), QStringList{"About"});
        QCOMPARE(w.watcher.seen.first().title, QStringLiteral("About Syrinth"));
    }

    // The program itself: help, and an option it does not know.
    void theCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--project <projectFile>  Load a project file.";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << 1 << "Unknown option 'bogus'.";
        QTest::newRow("a project without its file") << QStringList{"--project"} << 1
                                                    << "Missing value after '--project'.";
    }
    void theCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), arguments);
        QVERIFY(program.waitForFinished(20000));
        const QString text = QString::fromUtf8(program.readAll());
        QCOMPARE(program.exitCode(), exitCode);
        QVERIFY2(text.contains(output), qPrintable(text));
    }
};

ZAR_TEST(NerithWindowTest)
#include "tst_nerithwindow.moc"
