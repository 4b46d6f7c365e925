// The docking tabs as a user meets them: the add-tab button of each dock
// area, files loaded through the window's Load Project or Waves, tabs closed
// and renamed.
#include "NerithFixture.h"

#include "viewer/widgets/WaveCaptures.h"
#include "viewer/painting/WaveLabel.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveRuler.h"

using namespace NerithTest;

class NerithTabsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NerithSettings::SetProjectFile(QString()); }

    void addTabButtonsAppendNumberedEmptyTabs()
    {
        Window w;
        QVERIFY(w.started);
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        ads::CDockAreaWidget* area = Tabs(*w.window).first()->dockAreaWidget();
        QToolButton* button = AddButton(area);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Add new tab"));
        QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!button->icon().isNull());
        // At the right end of the tab strip, left of the area's own buttons.
        ads::CDockAreaTitleBar* titleBar = area->titleBar();
        QVERIFY(titleBar->indexOf(button) > titleBar->indexOf(titleBar->tabBar()) + 1);
        QCOMPARE(titleBar->indexOf(button) + 1, titleBar->indexOf(titleBar->button(ads::TitleBarButtonTabsMenu)));

        button->click();
        button->click();
        QCOMPARE(TabNames(*w.window), (QStringList{"Empty", "Empty :2", "Empty :3"}));
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "2", "3"}));
        // One area: both tabs were appended to the area whose button was pressed.
        for (ads::CDockWidget* dock : Tabs(*w.window))
            QCOMPARE(dock->dockAreaWidget(), area);
        QCOMPARE(area->dockWidgets().last()->tabWidget()->text(), QStringLiteral("Empty :3"));
        QCOMPARE(ViewMenuEntries(*w.window), (QStringList{"Empty", "Empty :2", "Empty :3"}));
    }

    void loadingOneFileTwiceNumbersTheSecondTab()
    {
        const QString folder = FreshFolder(QStringLiteral("twice"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(foo);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 1));
        // The lone empty tab gave way: the file's tab has id 1.
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
        QCOMPARE(TabNames(*w.window), QStringList{"foo"});

        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 2));
        // Each viewer reported the file its tab was opened for: both names stay.
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "foo :2"}));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        // The two tabs keep their layout in the database's one file: the
        // user is told, once.
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{SharedLayoutText({"foo", "foo :2"}, foo)});

        // Closing foo and loading the file again: above the highest number.
        TabNamed(*w.window, QStringLiteral("foo"))->closeDockWidget();
        QVERIFY(ZarTest::WaitFor([&w] { return Tabs(*w.window).size() == 1; }));
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 2));
        QCOMPARE(TabNames(*w.window), (QStringList{"foo :2", "foo :3"}));
        QVERIFY(ZarTest::WaitFor([&w] { return w.Boxes().size() == 2; }));
        QCOMPARE(w.Boxes().last(), SharedLayoutText({"foo :2", "foo :3"}, foo));
    }

    // A second file chosen while the first is still loading keeps both tabs:
    // the first is no longer an empty tab, whatever its viewer shows yet.
    void aTabStillLoadingIsNoEmptyTab()
    {
        const QString folder = FreshFolder(QStringLiteral("loading"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        const QString bar = MakeSdf(folder + QStringLiteral("/bar.sdf"));
        Window w;
        QVERIFY(w.started);
        QVERIFY(w.Config().LoadSdf(foo).IsEmpty());
        QVERIFY(w.Config().LoadSdf(bar).IsEmpty());
        QVERIFY(WaitLoaded(*w.window, 2));
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "bar"}));
    }

    void twoEmptyTabsStayBesideAFile()
    {
        const QString foo = MakeSdf(FreshFolder(QStringLiteral("beside")) + QStringLiteral("/foo.sdf"));
        Window w;
        QVERIFY(w.started);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        w.AnswerFileDialog(foo);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 3));
        QCOMPARE(TabNames(*w.window), (QStringList{"Empty", "Empty :2", "foo"}));
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "2", "3"}));
    }

    // A damaged database chosen with Load Project or Waves changes nothing:
    // its box, then the tabs as they were (also a lone empty tab, which the
    // file's tab had replaced).
    void aDamagedDatabaseLeavesTheTabsAsTheyWere()
    {
        const QString folder = FreshFolder(QStringLiteral("damagedtab"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        const QString bad = folder + QStringLiteral("/bad.sdf");
        const QByteArray whole = ReadFile(foo);
        QVERIFY(WriteFile(bad, whole.left(whole.size() / 2)));
        const QString box = QStringLiteral("Database file %1 is corrupted and can't be read.").arg(bad);

        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(bad);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{box});
        QVERIFY(ZarTest::WaitFor([&w] { return TabNames(*w.window) == QStringList{"Empty"}; }));
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
        QCOMPARE(ViewMenuEntries(*w.window), QStringList{"Empty"});

        w.AnswerFileDialog(foo);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 1));
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        ads::CDockWidget* fooTab = TabNamed(*w.window, QStringLiteral("foo"));
        QVERIFY(fooTab);
        const QStringList ids = TabIds(*w.window);
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "Empty"}));

        w.AnswerFileDialog(bad);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(ZarTest::WaitFor([&w] { return w.Boxes().size() == 2; }));
        QCOMPARE(w.Boxes().last(), box);
        QVERIFY(ZarTest::WaitFor([&w] { return Tabs(*w.window).size() == 2; }));
        QCoreApplication::processEvents();
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "Empty"}));
        QCOMPARE(TabIds(*w.window), ids);
        QCOMPARE(ViewMenuEntries(*w.window), (QStringList{"foo", "Empty"}));
        QCOMPARE(TabNamed(*w.window, QStringLiteral("foo")), fooTab);
        QCOMPARE(NerithConfig::Viewer(fooTab)->DataBase(), foo);
    }

    void closingTheLastTabOpensAnEmptyOne()
    {
        Window w;
        QVERIFY(w.started);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "2"}));
        TabNamed(*w.window, QStringLiteral("Empty"))->closeDockWidget();
        QVERIFY(ZarTest::WaitFor([&w] { return TabIds(*w.window) == QStringList{"2"}; }));
        TabNamed(*w.window, QStringLiteral("Empty :2"))->closeDockWidget();
        // The new tab is the only one: id 1, "Empty", and its View entry.
        QVERIFY(ZarTest::WaitFor([&w] { return TabIds(*w.window) == QStringList{"1"}; }));
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QVERIFY(ZarTest::WaitFor([&w] { return ViewMenuEntries(*w.window) == QStringList{"Empty"}; }));
        QVERIFY(!Tabs(*w.window).first()->isClosed());
    }

    // The viewer in a tab opens another database with its own toolbar: the
    // tab, its tool tip and its View entry follow.
    void aViewerThatLoadsAnotherFileRenamesItsTab()
    {
        const QString folder = FreshFolder(QStringLiteral("rename"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        const QString bar = MakeSdf(folder + QStringLiteral("/data/bar.sdf"));
        NerithSettings::SetProjectFile(folder + QStringLiteral("/p.ner"));
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        w.Config().LoadSdf(bar);
        QVERIFY(WaitLoaded(*w.window, 2));
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "bar"}));
        QCOMPARE(TabNamed(*w.window, QStringLiteral("foo"))->tabWidget()->toolTip(), QStringLiteral("foo.sdf"));

        ads::CDockWidget* fooTab = TabNamed(*w.window, QStringLiteral("foo"));
        NerithConfig::Viewer(fooTab)->QueueLoadSdfFile(bar);
        QVERIFY(ZarTest::WaitFor([fooTab] { return fooTab->tabWidget()->text() == QLatin1String("bar :2"); }));
        QCOMPARE(fooTab->tabWidget()->toolTip(), QStringLiteral("data/bar.sdf"));
        QCOMPARE(fooTab->toggleViewAction()->text(), QStringLiteral("bar :2"));
        QCOMPARE(ViewMenuEntries(*w.window), (QStringList{"bar :2", "bar"}));
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "2"}));
    }

    // A second file docked at the right edge of the window beside the first
    // takes half of the width, and the saved layout brings the two halves
    // back.
    void aFileDockedBesideAnotherSharesTheWidth()
    {
        const QString folder = FreshFolder(QStringLiteral("split"));
        const QString foo = MakeSdf(folder + QStringLiteral("/foo.sdf"));
        const QString bar = MakeSdf(folder + QStringLiteral("/bar.sdf"));
        NerithSettings::SetProjectFile(folder + QStringLiteral("/two.ner"));
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        w.Config().LoadSdf(bar);
        QVERIFY(WaitLoaded(*w.window, 2));
        ads::CDockWidget* fooTab = TabNamed(*w.window, QStringLiteral("foo"));
        ads::CDockWidget* barTab = TabNamed(*w.window, QStringLiteral("bar"));
        w.window->DockManager()->addDockWidget(ads::RightDockWidgetArea, barTab);
        auto even = [&] {
            ads::CDockWidget* left = TabNamed(*w.window, QStringLiteral("foo"));
            const QList<int> sizes = w.window->DockManager()->splitterSizes(left->dockAreaWidget());
            return sizes.size() == 2 && qAbs(sizes.at(0) - sizes.at(1)) <= 1;
        };
        QVERIFY(fooTab->dockAreaWidget() != barTab->dockAreaWidget());
        QVERIFY2(ZarTest::WaitFor(even),
                 qPrintable(QStringLiteral("%1 and %2 pixels")
                                .arg(fooTab->dockAreaWidget()->width())
                                .arg(barTab->dockAreaWidget()->width())));

        QVERIFY(!w.Config().WriteProject().HasError());
        QVERIFY(!w.Config().ReadProject().HasError());
        QVERIFY(WaitLoaded(*w.window, 2));
        QVERIFY(TabNamed(*w.window, QStringLiteral("foo"))->dockAreaWidget() !=
                TabNamed(*w.window, QStringLiteral("bar"))->dockAreaWidget());
        QVERIFY(ZarTest::WaitFor(even));
    }

    // A new empty tab beside one that shows a database paints the strips of
    // its viewer itself: nothing of what stood there before shows through.
    void aNewEmptyTabPaintsItsRulers()
    {
        const QString foo = MakeSdf(FreshFolder(QStringLiteral("rulers")) + QStringLiteral("/foo.sdf"));
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        QVERIFY(WaitLoaded(*w.window, 1));
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        ads::CDockWidget* empty = TabNamed(*w.window, QStringLiteral("Empty"));
        QVERIFY(empty);
        auto* panel = NerithConfig::Viewer(empty)->findChild<WavePanel*>();
        QVERIFY(ZarTest::WaitFor([&] { return panel->isVisible() && panel->Captures()->Ruler()->width() > 0; }));
        panel->WaitIdle();
        for (QWidget* ruler : {static_cast<QWidget*>(panel->Captures()->Ruler()),
                               static_cast<QWidget*>(panel->TimeScale()->Ruler())}) {
            // What the ruler itself paints, over a colour no viewer uses.
            QImage painted(ruler->size(), QImage::Format_RGB32);
            painted.fill(Qt::magenta);
            ruler->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
            QVERIFY(!painted.isNull());
            int leftOver = 0;
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    leftOver += painted.pixelColor(x, y) == QColor(Qt::magenta);
            QCOMPARE(leftOver, 0);
        }
    }

    // Two dumps imported one after the other into the same tab, through the
    // viewer's own Load button: the rows of the second show the arrows and
    // indents of their own kind, not those of the first dump's rows of the
    // same place.
    void aSecondImportShowsItsOwnRows()
    {
        const QString folder = FreshFolder(QStringLiteral("reimport"));
        const QString buses = folder + QStringLiteral("/buses.vcd");
        const QString bits = folder + QStringLiteral("/bits.vcd");
        QVERIFY(WriteFile(buses, "$timescale 1ns $end\n$scope module top $end\n"
                                 "$var wire 8 ! bus $end\n$var wire 4 \" nib $end\n$var wire 1 # clk $end\n"
                                 "$upscope $end\n$enddefinitions $end\n#0\nb0 !\nb0 \"\n0#\n"
                                 "#5\nb1010 !\nb11 \"\n1#\n#10\n0#\n"));
        QVERIFY(WriteFile(bits, "$timescale 1ns $end\n$scope module top $end\n"
                                "$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 1 # c $end\n"
                                "$upscope $end\n$enddefinitions $end\n#0\n0!\n0\"\n0#\n#5\n1!\n1\"\n1#\n#10\n"));
        Window w;
        QVERIFY(w.started);
        // The import's progress dialog goes its own way.
        w.watcher.On(QStringLiteral("ZarProgressDialog"), [](QDialog*) {});
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        auto* panel = viewer->findChild<WavePanel*>();
        QToolButton* load = nullptr;
        for (QToolButton* button : viewer->findChildren<QToolButton*>())
            if (button->toolTip() == QStringLiteral("Load signal database"))
                load = button;
        QVERIFY(load);
        // Whether each name shows a bus arrow, in display order.
        auto arrows = [&] {
            panel->WaitIdle();
            QStringList shown;
            for (WaveObject* label : panel->NameView()->Labels())
                shown << QStringLiteral("%1%2").arg(
                    dynamic_cast<WaveExpandableLabel*>(label) ? QStringLiteral("> ") : QString(),
                    static_cast<WaveLabel*>(label)->Text().section(QLatin1Char('/'), -1));
            return shown;
        };
        for (const QString& dump : {buses, bits}) {
            const QString database = folder + QLatin1Char('/') + QFileInfo(dump).completeBaseName() + ".sdf";
            w.AnswerFileDialog(dump);
            load->click();
            QVERIFY(ZarTest::WaitFor(
                [&] { return viewer->DataBase() == database && !panel->NameView()->Labels().isEmpty(); }));
        }
        QVERIFY(ZarTest::WaitFor([&] { return arrows().size() == 3; }));
        QCOMPARE(arrows(), (QStringList{"a", "b", "c"}));
        QCOMPARE(w.Boxes(), QStringList());
    }

    // A tab moved into a floating window: that window's area has a button,
    // and a press adds the new tab there.
    void aFloatingAreaHasItsOwnButton()
    {
        Window w;
        QVERIFY(w.started);
        ads::CDockAreaWidget* first = Tabs(*w.window).first()->dockAreaWidget();
        AddButton(first)->click();
        ads::CDockWidget* moved = TabNamed(*w.window, QStringLiteral("Empty :2"));
        moved->setFloating();
        QVERIFY(moved->isFloating());
        ads::CDockAreaWidget* floating = moved->dockAreaWidget();
        QVERIFY(floating != first);
        QToolButton* button = AddButton(floating);
        QVERIFY(button);
        button->click();
        QCOMPARE(TabNames(*w.window), (QStringList{"Empty", "Empty :2", "Empty :3"}));
        QCOMPARE(TabNamed(*w.window, QStringLiteral("Empty :3"))->dockAreaWidget(), floating);
        QVERIFY(TabNamed(*w.window, QStringLiteral("Empty :3"))->isInFloatingContainer());
        // Once: a press still adds exactly one tab.
        AddButton(floating)->click();
        QCOMPARE(Tabs(*w.window).size(), 4);
    }
};

ZAR_TEST(NerithTabsTest)
#include "tst_nerithtabs.moc"
