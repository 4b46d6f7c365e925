// The wave context menu as the user meets it: which entries a selection
// enables, the keys shown beside them from the active shortcut set, the
// action each entry sends, and a right click in the panel that selects the
// row under the pointer, opens the menu and carries out the chosen entry.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/model/KeyMap.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/WaveContextMenu.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The enabled state of the named entries, "Name+" or "Name-", in order;
// nested menus are searched too.
QAction* FindEntry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text && !action->menu())
            return action;
        if (action->menu())
            if (QAction* found = FindEntry(action->menu(), text))
                return found;
    }
    return nullptr;
}

QString States(QMenu* menu, const QStringList& texts)
{
    QStringList states;
    for (const QString& text : texts) {
        QAction* action = FindEntry(menu, text);
        states << text + (action ? (action->isEnabled() ? "+" : "-") : "?");
    }
    return states.join(' ');
}

// A configuration of hand-made rows, no database.
struct Rows
{
    Rows() : cfg(nullptr) {}
    WaveCfg* Wave(const QString& name, quint32 width, CfgObject* parent = nullptr)
    {
        WaveCfg* wave = AddWave(cfg, parent ? parent : &cfg, ++signal, name, width);
        wave->SetSelected(true);
        return wave;
    }
    CfgObject* Group(const QString& name)
    {
        auto* group = new GroupCfg(&cfg.Shared());
        group->SetType(CfgObject::Group);
        group->SetId(group->NextId());
        group->SetName(name);
        group->SetExpanded(true);
        group->SetSelected(true);
        cfg.AddChild(group);
        cfg.UpdateDisplayList();
        return group;
    }
    WavesCfg cfg;
    quint32 signal = 0;
};

// Runs step on the pop-up menu once it shows.
void WhenPopup(const std::function<void(QMenu*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(menu);
    });
    timer->start();
}

}  // namespace

class WaveContextMenuTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QFile::remove(KeyMap::UserFilePath());
    }
    void cleanupTestCase()
    {
        QFile::remove(KeyMap::UserFilePath());
    }

    void nothingSelectedGivesNoEntries()
    {
        Rows r;
        r.Wave("a", 1)->SetSelected(false);
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QVERIFY(menu.actions().isEmpty());
    }

    void oneEightBitBus()
    {
        Rows r;
        r.Wave("bus", 8);
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&menu, {"Binary", "Hex", "Literal / Logic", "Analog", "Split Bus", "Swap Bus", "Create Bus",
                                "Swap Signals"}),
                 QString("Binary+ Hex+ Literal / Logic+ Analog+ Split Bus+ Swap Bus+ Create Bus- Swap Signals-"));
    }

    void twoSingleBits()
    {
        Rows r;
        r.Wave("a", 1);
        r.Wave("b", 1);
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&menu, {"Create Bus", "Swap Signals", "Split Bus", "Swap Bus", "Analog"}),
                 QString("Create Bus+ Swap Signals+ Split Bus- Swap Bus- Analog-"));
    }

    void aWaveAndASeparator()
    {
        Rows r;
        r.Wave("a", 1);
        auto* separator = new SeparatorCfg(&r.cfg.Shared());
        separator->SetType(CfgObject::Separator);
        separator->SetId(separator->NextId());
        separator->SetName("s");
        separator->SetSelected(true);
        r.cfg.AddChild(separator);
        r.cfg.UpdateDisplayList();
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&menu, {"Binary", "Literal / Logic", "Value", "Wave", "Create Bus", "Swap Signals", "All",
                                "Name", "Default", "Rename", "Set Height", "Copy", "Add Separator", "Make Group",
                                "Find Signal"}),
                 QString("Binary- Literal / Logic- Value- Wave- Create Bus- Swap Signals- All+ Name+ Default+ "
                         "Rename+ Set Height+ Copy+ Add Separator+ Make Group+ Find Signal+"));
    }

    // A bus is made of the selected waves: a separator or a group among
    // them is passed over.
    void twoSingleBitsAndASeparator()
    {
        Rows r;
        r.Wave("a", 1);
        auto* separator = new SeparatorCfg(&r.cfg.Shared());
        separator->SetType(CfgObject::Separator);
        separator->SetId(separator->NextId());
        separator->SetName("s");
        separator->SetSelected(true);
        r.cfg.AddChild(separator);
        r.Wave("b", 1);
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&menu, {"Create Bus", "Binary"}), QString("Create Bus+ Binary-"));
    }

    void busesOfTwoWidthsAndMembersOfOneBus()
    {
        Rows r;
        r.Wave("b8", 8);
        r.Wave("b16", 16);
        WaveContextMenu widths(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&widths, {"Analog", "Binary"}), QString("Analog- Binary+"));

        Rows m;
        WaveCfg* bus = m.Wave("bus", 2);
        bus->SetSelected(false);
        bus->SetExpanded(true);
        m.Wave("bus[1]", 1, bus);
        m.Wave("bus[0]", 1, bus);
        m.cfg.UpdateDisplayList();
        WaveContextMenu members(nullptr, &m.cfg, nullptr);
        QCOMPARE(States(&members, {"Swap Signals", "Create Bus"}), QString("Swap Signals- Create Bus+"));
    }

    void splitGroupOnlyForOneGroup()
    {
        Rows r;
        r.Group("G");
        WaveContextMenu alone(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&alone, {"Split Group"}), QString("Split Group+"));
        r.Wave("a", 1);
        WaveContextMenu withWave(nullptr, &r.cfg, nullptr);
        QCOMPARE(States(&withWave, {"Split Group"}), QString("Split Group-"));
    }

    void keysOfTheActiveSet()
    {
        QVERIFY(WriteFile(KeyMap::UserFilePath(), "[Two]\n\"SC_WAVE_COPY\",\"Wave copy\",\"Ctrl+C\"\n"
                                                  "\"SC_WAVE_COPY\",\"Wave copy\",\"Ctrl+Ins\"\n"));
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("menu%1.ini")));
        settings.SetShortcutSetName("Two");
        Rows r;
        r.Wave("a", 1);
        WaveContextMenu menu(nullptr, &r.cfg, &settings);
        QCOMPARE(FindEntry(&menu, "Copy")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
        QVERIFY(FindEntry(&menu, "Copy")->isShortcutVisibleInContextMenu());
        QVERIFY(FindEntry(&menu, "Rename")->shortcuts().isEmpty());

        // A set name that names no set: the first set's keys.
        settings.SetShortcutSetName("None such");
        WaveContextMenu fallback(nullptr, &r.cfg, &settings);
        QCOMPARE(FindEntry(&fallback, "Rename")->shortcut(), QKeySequence(Qt::Key_F2));
    }

    void topLevelOrder()
    {
        Rows r;
        r.Wave("a", 1);
        WaveContextMenu menu(nullptr, &r.cfg, nullptr);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QString("|") : action->text());
        QCOMPARE(texts.join(','), QString("Radix,Format,Colors,|,Rename,|,Bus,Swap Signals,|,Set Height,|,Copy,Cut,"
                                          "Paste,Delete,|,Name && Value,|,Add Separator,Group,|,Find"));
    }

    void entriesBecomeActions_data()
    {
        QTest::addColumn<quint32>("entry");
        QTest::addColumn<qint32>("type");
        QTest::addColumn<qint32>("thread");
        QTest::newRow("radix sign bit") << quint32(0x10005) << 130 << 1;
        QTest::newRow("format analog") << quint32(0x20002) << 131 << 2;
        QTest::newRow("colour default") << quint32(0x30005) << 129 << 1;
        QTest::newRow("rename") << quint32(0x40000) << 132 << 1;
        QTest::newRow("height") << quint32(0x50000) << 128 << 1;
        QTest::newRow("swap bus") << quint32(0x60003) << 137 << 1;
        QTest::newRow("delete") << quint32(0x70004) << 136 << 2;
        QTest::newRow("name and value") << quint32(0x80003) << 141 << 2;
        QTest::newRow("separator") << quint32(0x90001) << 139 << 2;
        QTest::newRow("split group") << quint32(0xa0002) << 140 << 2;
        QTest::newRow("find value") << quint32(0xb0002) << 144 << 2;
    }
    void entriesBecomeActions()
    {
        QFETCH(quint32, entry);
        QFETCH(qint32, type);
        QFETCH(qint32, thread);
        std::unique_ptr<UserAction> action(WaveContextMenu::ActionFor(entry));
        QVERIFY(action);
        QCOMPARE(action->getSource(), qint32(0x60000000));
        QCOMPARE(action->getType(), type);
        QCOMPARE(action->getThreadType(), thread);
    }

    void payloadsOfTheEntries()
    {
        std::unique_ptr<UserAction> radix(WaveContextMenu::ActionFor(0x10004));
        QCOMPARE(static_cast<UserActionWaveSetRadix*>(radix.get())->radix, quint8(4));
        std::unique_ptr<UserAction> both(WaveContextMenu::ActionFor(0x80003));
        auto* copy = static_cast<UserActionCopyNameValue*>(both.get());
        QVERIFY(copy->name && copy->value);
        std::unique_ptr<UserAction> swap(WaveContextMenu::ActionFor(0x60003));
        auto* bus = static_cast<UserActionWaveBus*>(swap.get());
        QVERIFY(bus->swap && !bus->create && !bus->split);
        std::unique_ptr<UserAction> color(WaveContextMenu::ActionFor(0x30002));
        QCOMPARE(static_cast<UserActionWaveSetColor*>(color.get())->target, 0x30002);
        std::unique_ptr<UserAction> find(WaveContextMenu::ActionFor(0xb0001));
        auto* signal = static_cast<UserActionFind*>(find.get());
        QVERIFY(signal->openFindSignal && signal->forward && !signal->openFindValue);
    }

    void displaySignalName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short: the last part") << "top/u1/data" << true << "data";
        QTest::newRow("long: the whole name") << "top/u1/data" << false << "top/u1/data";
        QTest::newRow("no slash") << "data" << true << "data";
    }
    void displaySignalName()
    {
        QFETCH(QString, name);
        QFETCH(bool, shortNames);
        QFETCH(QString, shown);
        QCOMPARE(WaveContextMenu::DisplaySignalName(name, shortNames), shown);
    }

    void rightClickSelectsTheRowAndRunsTheEntry()
    {
        PanelFixture f;
        QVERIFY(f.Act(ShellActions::LoadFile(NewSdf())));
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        cfg.DisplayList().at(0)->SetSelected(true);  // data
        // The row under the pointer (a, the second row) joins the selection.
        const int y = int(cfg.DisplayList().at(0)->Height()) + 2;
        QString seen;
        WhenPopup([&](QMenu* menu) {
            seen = States(menu, {"Swap Signals", "Create Bus"});
            FindEntry(menu, "Swap Signals")->trigger();
            menu->close();
        });
        auto* release = new UserActionMouse(UserActionSource::WaveArea, UserActionType::Mouse, UserActionThread::Gui);
        release->button = Qt::RightButton;
        release->release = true;
        release->position = QPoint(5, y);
        QVERIFY(f.Act(release));
        QVERIFY(f.Settle());
        QCOMPARE(seen, QString("Swap Signals+ Create Bus-"));
        QCOMPARE(RowNames(cfg), (QStringList{"a", "data", "b", "c", "nib"}));
    }
};

ZAR_TEST(WaveContextMenuTest)
#include "tst_wavecontextmenu.moc"
