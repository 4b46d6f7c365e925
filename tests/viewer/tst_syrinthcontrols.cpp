#include "ZarTest.h"

#include "MenuEntry.h"

#include "viewer/widgets/MainMenu.h"
#include "viewer/widgets/MainToolbar.h"
#include "viewer/model/ShellActions.h"
#include "viewer/model/UserAction.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// One action as the table below spells it: source, type, thread type, then
// the flags that are set.
QString Describe(const UserAction* action)
{
    QStringList parts{QStringLiteral("0x%1").arg(action->getSource(), 8, 16, QLatin1Char('0')),
                      QString::number(action->getType()), QString::number(action->getThreadType())};
    if (const auto* find = dynamic_cast<const UserActionFind*>(action)) {
        const QList<QPair<bool, const char*>> flags{
            {find->snapToggle, "snapToggle"},       {find->marker, "marker"},
            {find->trigger, "trigger"},             {find->byName, "byName"},
            {find->anyTransition, "anyTransition"}, {find->risingEdge, "risingEdge"},
            {find->fallingEdge, "fallingEdge"},     {find->forward, "forward"},
            {find->openFindValue, "openFindValue"}, {find->openFindSignal, "openFindSignal"}};
        for (const auto& flag : flags)
            if (flag.first)
                parts.append(flag.second);
    }
    if (dynamic_cast<const UserActionMarker*>(action))
        parts.append("marker action");
    if (dynamic_cast<const UserActionZoom*>(action))
        parts.append("zoom action");
    if (const auto* stamps = dynamic_cast<const UserActionTimeStamps*>(action))
        parts.append(stamps->run ? "run" : "no run");
    return parts.join(' ');
}

// Collects what a menu or toolbar sends.
class Collector
{
public:
    void Take(UserAction* action) { actions.emplace_back(action); }
    QStringList Descriptions() const
    {
        QStringList all;
        for (const auto& action : actions)
            all.append(Describe(action.get()));
        return all;
    }
    void Clear() { actions.clear(); }

private:
    std::vector<std::unique_ptr<UserAction>> actions;
};

QToolButton* Button(QToolBar* bar, const QString& toolTip)
{
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->toolTip() == toolTip)
            return button;
    return nullptr;
}

}  // namespace

class SyrinthControlsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sent");
        QTest::newRow("load") << "&File|&Load Signal Database" << "0x10000000 1 2";
        QTest::newRow("reload") << "&File|&Reload Signal Database" << "0x10000000 4 2";
        QTest::newRow("close") << "&File|&Close Signal Database" << "0x10000000 3 2";
        QTest::newRow("edit settings") << "&File|&Edit settings" << "0x10000000 6 2";
        QTest::newRow("export settings") << "&File|E&xport settings" << "0x10000000 7 2";
        QTest::newRow("import settings") << "&File|&Import settings" << "0x10000000 8 2";
        QTest::newRow("exit") << "&File|&Exit" << "0x10000000 10 2";
        QTest::newRow("next event") << "&Tools|&Find|Find &Next Event" << "0x60000000 144 1 anyTransition forward";
        QTest::newRow("previous event") << "&Tools|&Find|Find &Previous Event" << "0x60000000 144 1 anyTransition";
        QTest::newRow("find value") << "&Tools|&Find|Find &Value" << "0x60000000 144 2 forward openFindValue";
        QTest::newRow("find signal") << "&Tools|&Find|Find &Signal" << "0x40000000 144 2 forward openFindSignal";
        QTest::newRow("go to sample") << "&Tools|&Find|&Go to Sample" << "0x60000000 160 2";
        QTest::newRow("add marker") << "&Tools|&Markers|&Add Marker" << "0x60000000 32 1 marker action";
        QTest::newRow("remove marker") << "&Tools|&Markers|&Remove Marker" << "0x60000000 33 1 marker action";
        QTest::newRow("lock marker") << "&Tools|&Markers|&Lock / Unlock Current" << "0x60000000 35 1 marker action";
        QTest::newRow("zoom in") << "&Tools|&Zoom|Zoom &In" << "0x60000000 48 1 zoom action";
        QTest::newRow("zoom out") << "&Tools|&Zoom|Zoom &Out" << "0x60000000 49 1 zoom action";
        QTest::newRow("zoom full") << "&Tools|&Zoom|Zoom &Full" << "0x60000000 50 1 zoom action";
        QTest::newRow("zoom last") << "&Tools|&Zoom|Zoom &Last" << "0x60000000 54 1 zoom action";
    }
    void menuEntries()
    {
        QFETCH(QString, path);
        QFETCH(QString, sent);
        QMenuBar bar;
        MainMenu menu(&bar);
        Collector collector;
        connect(&menu, &MainMenu::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        QAction* entry = MenuEntry(&bar, path.split('|'));
        QVERIFY2(entry, qPrintable(path));
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(entry->icon().isNull());
        entry->trigger();
        QCOMPARE(collector.Descriptions(), QStringList{sent});
    }

    void menusInOrder()
    {
        QMenuBar bar;
        MainMenu menu(&bar);
        QStringList top;
        for (QAction* action : bar.actions())
            top.append(action->text());
        QCOMPARE(top, (QStringList{"&File", "&Tools", "&Help"}));
        QStringList file;
        for (QAction* action : MenuEntry(&bar, {"&File"})->menu()->actions())
            file.append(action->isSeparator() ? "-" : action->text());
        QCOMPARE(file, (QStringList{"&Load Signal Database", "&Reload Signal Database", "&Close Signal Database", "-",
                                    "&Edit settings", "E&xport settings", "&Import settings", "-", "&Exit"}));
    }

    void aboutShowsTheHostsDialogAndSendsNothing()
    {
        QMenuBar bar;
        MainMenu menu(&bar);
        Collector collector;
        connect(&menu, &MainMenu::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        int shown = 0;
        menu.SetAboutHandler([&] { ++shown; });
        MenuEntry(&bar, {"&Help", "&About Syrinth..."})->trigger();
        QCOMPARE(shown, 1);
        QVERIFY(collector.Descriptions().isEmpty());
    }

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("sent");
        QTest::newRow("load") << "Load signal database" << "0x10000000 1 2";
        QTest::newRow("reload") << "Reload signal database" << "0x10000000 4 2";
        QTest::newRow("export settings") << "Export settings" << "0x10000000 7 2";
        QTest::newRow("import settings") << "Import settings" << "0x10000000 8 2";
        QTest::newRow("export waves") << "Export waves" << "0x10000000 5 2";
        QTest::newRow("all signals") << "Open all signals dialog" << "0x10000000 65 1";
        QTest::newRow("zoom full") << "Zoom full" << "0x60000000 50 1 zoom action";
        QTest::newRow("zoom in") << "Zoom in" << "0x60000000 48 1 zoom action";
        QTest::newRow("zoom out") << "Zoom out" << "0x60000000 49 1 zoom action";
        QTest::newRow("zoom last") << "Zoom Last" << "0x60000000 54 1 zoom action";
        QTest::newRow("add marker") << "Add marker" << "0x60000000 32 1 marker action";
        QTest::newRow("remove marker") << "Remove current marker" << "0x60000000 33 1 marker action";
        QTest::newRow("lock marker") << "Lock/unlock current marker" << "0x60000000 35 1 marker action";
        QTest::newRow("snap") << "Snap to transition" << "0x60000000 144 1 snapToggle";
        QTest::newRow("find signal") << "Find signal" << "0x40000000 144 2 forward openFindSignal";
        QTest::newRow("find value") << "Find value" << "0x60000000 144 2 forward openFindValue";
        QTest::newRow("go to sample") << "Go to sample" << "0x60000000 160 2";
        QTest::newRow("previous event") << "Find previous event" << "0x60000000 144 1 anyTransition";
        QTest::newRow("next event") << "Find next event" << "0x60000000 144 1 anyTransition forward";
        QTest::newRow("settings") << "Edit Settings" << "0x10000000 6 2";
    }
    void toolbarButtons()
    {
        QFETCH(QString, toolTip);
        QFETCH(QString, sent);
        QToolBar bar;
        MainToolbar toolbar(&bar);
        Collector collector;
        connect(&toolbar, &MainToolbar::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        QToolButton* button = Button(&bar, toolTip);
        QVERIFY2(button, qPrintable(toolTip));
        QVERIFY(!button->icon().isNull());
        button->click();
        QCOMPARE(collector.Descriptions(), QStringList{sent});
    }

    void twentyOneItemsWithTheirIcons()
    {
        QToolBar bar;
        MainToolbar toolbar(&bar);
        int items = 0;
        int separators = 0;
        for (QAction* action : bar.actions()) {
            if (action->isSeparator())
                ++separators;
            else if (bar.widgetForAction(action))
                ++items;
        }
        QCOMPARE(items, 21);
        QCOMPARE(separators, 10);
        // Every icon comes from the resources: none is missing.
        int buttons = 0;
        for (QToolButton* button : bar.findChildren<QToolButton*>()) {
            if (button->toolTip().isEmpty())
                continue;  // the toolbar's own overflow button
            ++buttons;
            QVERIFY2(!button->icon().pixmap(24, 24).isNull(), qPrintable(button->toolTip()));
        }
        QCOMPARE(buttons, 20);
    }

    void nextAndPreviousFollowTheEventTypeBox_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<QString>("next");
        QTest::newRow("any transition") << 0 << "Any transition" << "0x60000000 144 1 anyTransition forward";
        QTest::newRow("rising edge") << 1 << "Rising edge" << "0x60000000 144 1 risingEdge forward";
        QTest::newRow("falling edge") << 2 << "Falling edge" << "0x60000000 144 1 fallingEdge forward";
        QTest::newRow("trigger") << 4 << "Trigger" << "0x60000000 144 1 trigger forward";
        QTest::newRow("marker") << 6 << "Marker" << "0x60000000 144 1 marker forward";
    }
    void nextAndPreviousFollowTheEventTypeBox()
    {
        QFETCH(int, index);
        QFETCH(QString, itemText);
        QFETCH(QString, next);
        QToolBar bar;
        MainToolbar toolbar(&bar);
        Collector collector;
        connect(&toolbar, &MainToolbar::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        auto* box = bar.findChild<QComboBox*>();
        QCOMPARE(box->toolTip(), QStringLiteral("Event type"));
        QCOMPARE(box->count(), 7);
        QCOMPARE(box->itemText(index), itemText);
        box->setCurrentIndex(index);
        Button(&bar, "Find next event")->click();
        QCOMPARE(collector.Descriptions(), QStringList{next});
    }

    void aSeparatorPositionSearchesWithoutAKind()
    {
        for (int separator : {3, 5}) {
            std::unique_ptr<UserAction> action(ShellActions::FindEvent(false, separator));
            QCOMPARE(Describe(action.get()), QStringLiteral("0x60000000 144 1"));
        }
    }

    void eachSnapClickSendsTheSameToggle()
    {
        QToolBar bar;
        MainToolbar toolbar(&bar);
        Collector collector;
        connect(&toolbar, &MainToolbar::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        QToolButton* snap = Button(&bar, "Snap to transition");
        QVERIFY(snap->isCheckable());
        QVERIFY(snap->isChecked());
        snap->click();
        QVERIFY(!snap->isChecked());
        snap->click();
        QVERIFY(snap->isChecked());
        QCOMPARE(collector.Descriptions(),
                 (QStringList{"0x60000000 144 1 snapToggle", "0x60000000 144 1 snapToggle"}));
    }

    void theTimingTestSlotRunsTheTest()
    {
        QToolBar bar;
        MainToolbar toolbar(&bar);
        Collector collector;
        connect(&toolbar, &MainToolbar::UserActionEvent, [&](UserAction* action) { collector.Take(action); });
        toolbar.RunTriggerTimingTest();
        QCOMPARE(collector.Descriptions(), QStringList{"0x10000000 176 1 run"});
    }
};

ZAR_TEST(SyrinthControlsTest)
#include "tst_syrinthcontrols.moc"
