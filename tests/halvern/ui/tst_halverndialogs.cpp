// Halvern's command line, About and Options dialogs and the saved window
// state, each as the user meets it.

#include "ZarTest.h"

#include "halvern/HalvernSettings.h"
#include "halvern/ui/About.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HOptionsDialog.h"
#include "halvern/ui/HUiState.h"

#include "common/ZarToggleSwitch.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>

class HalvernCommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("startMode");
        QTest::addColumn<bool>("portSet");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<QString>("file");
        QTest::newRow("no options: welcome") << QStringList{} << 0 << false << 0 << false << QString();
        QTest::newRow("Drune") << QStringList{"--start", "Drune"} << 1 << false << 0 << false << QString();
        QTest::newRow("Probe") << QStringList{"--start", "Probe"} << 2 << false << 0 << false << QString();
        QTest::newRow("drune in lower case is welcome")
            << QStringList{"--start", "drune"} << 0 << false << 0 << false << QString();
        QTest::newRow("port cut to 16 bits") << QStringList{"--port", "70000"} << 0 << true << 4464 << false << QString();
        QTest::newRow("port that is no number") << QStringList{"--port", "abc"} << 0 << true << 0 << false << QString();
        QTest::newRow("headless with port and file")
            << QStringList{"--headless", "--port", "5123", "--file", "/p/x.hvn"} << 0 << true << 5123 << true
            << QString("/p/x.hvn");
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, startMode);
        QFETCH(bool, portSet);
        QFETCH(int, port);
        QFETCH(bool, headless);
        QFETCH(QString, file);
        QCommandLineParser parser;
        BuildCommandLineParser(parser, QStringList{"Halvern"} + arguments);
        QCOMPARE(int(CommandLineStartMode(parser)), startMode);
        QCOMPARE(CommandLinePortSet(parser), portSet);
        QCOMPARE(int(CommandLinePort(parser)), port);
        QCOMPARE(CommandLineHeadless(parser), headless);
        QCOMPARE(CommandLineProjectFile(parser), file);
    }

    // A port value that is no port refuses the start (the API would serve
    // where nobody asked); a start mode or an argument that means nothing
    // is named, and the start goes on.
    void refusalsAndNotices_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("notices");
        const QString noPort = QStringLiteral("Halvern: --port '%1' is not a port number (1 to 65535).");
        QTest::newRow("port given") << QStringList{"--port", "5123"} << QString() << QStringList();
        QTest::newRow("highest port") << QStringList{"--port", "65535"} << QString() << QStringList();
        QTest::newRow("port that is no number") << QStringList{"--port", "abc"} << noPort.arg("abc") << QStringList();
        QTest::newRow("port beyond 16 bits") << QStringList{"--port", "70000"} << noPort.arg("70000")
                                             << QStringList();
        QTest::newRow("port zero") << QStringList{"--port", "0"} << noPort.arg("0") << QStringList();
        QTest::newRow("negative port") << QStringList{"--port", "-1"} << noPort.arg("-1") << QStringList();
        QTest::newRow("start modes") << QStringList{"--start", "Probe"} << QString() << QStringList();
        QTest::newRow("Welcome named") << QStringList{"--start", "Welcome"} << QString() << QStringList();
        QTest::newRow("start mode in lower case")
            << QStringList{"--start", "drune"} << QString()
            << QStringList{"Halvern: start mode 'drune' is none of Welcome, Drune and Probe (the case counts): "
                           "starting as Welcome."};
        QTest::newRow("file without its option")
            << QStringList{"--headless", "x.hvn"} << QString()
            << QStringList{"Halvern: argument 'x.hvn' is no option and is ignored (see --help)."};
    }
    void refusalsAndNotices()
    {
        QFETCH(QStringList, arguments);
        QCommandLineParser parser;
        BuildCommandLineParser(parser, QStringList{"Halvern"} + arguments);
        QTEST(CommandLineRefusal(parser), "refusal");
        QTEST(CommandLineNotices(parser), "notices");
    }

    // Whether a start shows the window, decided before the application
    // exists: without a display, one that does not runs offscreen.
    void showsWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("window");
        QTest::newRow("no options") << QStringList{} << true;
        QTest::newRow("start mode and file") << QStringList{"--start", "Probe", "--file", "/p/x.hvn"} << true;
        QTest::newRow("headless") << QStringList{"--headless", "--port", "5123"} << false;
        QTest::newRow("short help") << QStringList{"-h"} << false;
        QTest::newRow("help") << QStringList{"--help"} << false;
        QTest::newRow("unknown option: the parser's error") << QStringList{"--bogus"} << false;
        QTest::newRow("missing value: the parser's error") << QStringList{"--port"} << false;
    }
    void showsWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, window);
        QCOMPARE(CommandLineShowsWindow(QStringList{"Halvern"} + arguments), window);
    }

    // Help and errors end the program before any window exists.
    void programExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Select Halvern start behaviour";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "Unknown option 'bogus'";
        QTest::newRow("missing value") << QStringList{"--port"} << 1 << "Missing value after '--port'";
        QTest::newRow("port that is no port")
            << QStringList{"--port", "abc"} << 1 << "Halvern: --port 'abc' is not a port number (1 to 65535).";
    }
    void programExits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Halvern"), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY2(process.readAll().contains(output.toUtf8()), qPrintable(output));
    }
};

class HalvernAboutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsNameVersionAndIcon()
    {
        About about;
        QCOMPARE(about.windowTitle(), QString("About"));
        QCOMPARE(about.maximumSize(), QSize(355, 307));
        QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
        auto* text = about.findChild<QLabel*>("text_label");
        QVERIFY(text);
        QVERIFY(text->text().contains("Halvern"));
        QVERIFY(text->text().contains("Version 2.5.2 (260930)"));
        QVERIFY(!text->text().contains("0.0.0"));
        auto* image = about.findChild<QLabel*>("image_label");
        QVERIFY(image && !image->pixmap(Qt::ReturnByValue).isNull());
        about.resize(800, 800);
        QVERIFY(about.width() <= 355 && about.height() <= 307);
    }
};

class HalvernOptionsTest : public QObject
{
    Q_OBJECT

    static QVariant Stored(const QString& key) { return MakeHalvernSettings()->value(key); }

private Q_SLOTS:
    void init() { MakeHalvernSettings()->clear(); }

    void emptySettingsShowDefaultsAndStoreOnlyThePathMode()
    {
        HOptionsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* absolute = dialog.findChild<ZarToggleSwitch*>("absolutePath_widget");
        QVERIFY(absolute && !absolute->isChecked());
        for (const char* name : {"allSignalsDefaultViewType_comboBox", "selectedSignalsDefaultViewType_comboBox"})
            QCOMPARE(dialog.findChild<QComboBox*>(name)->currentText(), QString("Tree View"));
        for (const char* name : {"allSignalsDefaultExpandState_comboBox", "selectedSignalsDefaultExpandState_comboBox"})
            QCOMPARE(dialog.findChild<QComboBox*>(name)->currentText(), QString("Collapse All"));
        QCOMPARE(Stored("AbsolutePaths"), QVariant(false));
        QVERIFY(!MakeHalvernSettings()->contains("SignalsLayout/AllSignals/SignalViewType"));
        QVERIFY(!MakeHalvernSettings()->contains("SignalsLayout/SelectedSignals/TreeExpandState"));
        // One label column and one row height for both boxes.
        auto* first = dialog.findChild<QLabel*>("absolutePath_label");
        auto* second = dialog.findChild<QLabel*>("selectedSignalsDefaultExpandState_label");
        QCOMPARE(first->minimumWidth(), second->minimumWidth());
    }

    void changesAreWrittenAtOnce()
    {
        HOptionsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QComboBox*>("allSignalsDefaultViewType_comboBox")->setCurrentIndex(1);
        dialog.findChild<QComboBox*>("selectedSignalsDefaultExpandState_comboBox")->setCurrentIndex(1);
        QTest::mouseClick(dialog.findChild<ZarToggleSwitch*>("absolutePath_widget"), Qt::LeftButton);
        QCOMPARE(ReadSignalViewType(0), 1);
        QCOMPARE(ReadTreeExpandState(1), 1);
        QCOMPARE(ReadTreeExpandState(0), -1);
        QCOMPARE(ReadAbsolutePaths(), true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("close_pushButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());

        // The next opening shows what was stored.
        HOptionsDialog again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.findChild<QComboBox*>("allSignalsDefaultViewType_comboBox")->currentText(), QString("List View"));
        QVERIFY(again.findChild<ZarToggleSwitch*>("absolutePath_widget")->isChecked());
    }
};

class HalvernUiStateTest : public QObject
{
    Q_OBJECT

    // A window with a splitter, a tree, a main and a second tab widget, and
    // two splitters sharing one name.
    struct Window
    {
        QWidget root;
        QSplitter* splitter;
        QTreeView* tree;
        QTabWidget* mainTabs;
        QTabWidget* otherTabs;
        QSplitter* twinA;
        QSplitter* twinB;
        QWidget* unnamed;

        Window()
        {
            root.setObjectName("Root");
            splitter = new QSplitter(&root);
            splitter->setObjectName("split");
            splitter->addWidget(new QWidget);
            splitter->addWidget(new QWidget);
            tree = new QTreeView(&root);
            tree->setObjectName("tree");
            mainTabs = new QTabWidget(&root);
            mainTabs->setObjectName(MainTabWidgetName);
            otherTabs = new QTabWidget(&root);
            otherTabs->setObjectName("other_tabWidget");
            for (QTabWidget* tabs : {mainTabs, otherTabs})
                for (int i = 0; i < 3; ++i)
                    tabs->addTab(new QWidget, QString::number(i));
            twinA = new QSplitter(&root);
            twinA->setObjectName("twin");
            twinB = new QSplitter(twinA);
            twinB->setObjectName("twin");
            unnamed = new QSplitter(&root);
            root.resize(400, 300);
        }
    };

private Q_SLOTS:
    void init() { MakeHalvernSettings()->clear(); }

    void collectsNamedStatefulWidgets()
    {
        Window w;
        const QMap<QString, QWidget*> map = CollectStatefulWidgets(&w.root);
        QCOMPARE(map.keys(), QStringList({"Root", "other_tabWidget", "signals_tabWidget", "split", "tree", "twin"}));
        // Met later in the walk, the inner one wins.
        QCOMPARE(map.value("twin"), static_cast<QWidget*>(w.twinB));
        QVERIFY(!IsStatefulWidget(w.unnamed));
    }

    void savedStateComesBack()
    {
        {
            Window w;
            w.splitter->setSizes({300, 100});
            w.otherTabs->setCurrentIndex(2);
            w.mainTabs->setCurrentIndex(1);
            auto settings = MakeHalvernSettings();
            SaveWidgetStates(&w.root, *settings, "UiState");
        }
        auto settings = MakeHalvernSettings();
        QVERIFY(settings->contains("UiState/Root/geometry"));
        QCOMPARE(settings->value("UiState/other_tabWidget").toInt(), 2);
        Window w;
        int mainTab = -1;
        RestoreWidgetStates(&w.root, *settings, "UiState", &mainTab);
        QCOMPARE(w.otherTabs->currentIndex(), 2);
        // The main tab widget is left to the window, which gets the index.
        QCOMPARE(w.mainTabs->currentIndex(), 0);
        QCOMPARE(mainTab, 1);
        QCOMPARE(w.splitter->saveState(), settings->value("UiState/split").toByteArray());
    }

    void missingOrUnreadableStateChangesNothing()
    {
        Window w;
        w.otherTabs->setCurrentIndex(1);
        const QByteArray before = w.splitter->saveState();
        auto settings = MakeHalvernSettings();
        settings->setValue("UiState/split", QByteArray("garbage"));
        settings->setValue("UiState/other_tabWidget", 7);
        int mainTab = 5;
        RestoreWidgetStates(&w.root, *settings, "UiState", &mainTab);
        QCOMPARE(w.splitter->saveState(), before);
        QCOMPARE(mainTab, 5);
        // A stored tab beyond the last leaves the current one.
        QCOMPARE(w.otherTabs->currentIndex(), 1);
    }
};

ZAR_TEST(HalvernCommandLineTest)
ZAR_TEST(HalvernAboutTest)
ZAR_TEST(HalvernOptionsTest)
ZAR_TEST(HalvernUiStateTest)
#include "tst_halverndialogs.moc"
