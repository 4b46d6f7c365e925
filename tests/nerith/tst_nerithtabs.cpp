// The docking tabs as a user meets them: the add-tab button of each dock
// area, files loaded through the window's Load Project or Waves, tabs closed
// and renamed.
#include "NerithFixture.h"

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
        QCOMPARE(w.Boxes(), QStringList());

        // Closing foo and loading the file again: above the highest number.
        TabNamed(*w.window, QStringLiteral("foo"))->closeDockWidget();
        QVERIFY(ZarTest::WaitFor([&w] { return Tabs(*w.window).size() == 1; }));
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 2));
        QCOMPARE(TabNames(*w.window), (QStringList{"foo :2", "foo :3"}));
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
