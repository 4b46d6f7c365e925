// Structural edits of the wave tree: reversing a selection, pasting next to
// waves, groups and bus members, copies with new ids, deletes into the
// hidden waves, groups made and split, and a move list that outlives the
// objects it named.
#include "ZarTest.h"

#include "WavesCfgFixture.h"

#include "viewer/model/ObjectReorder.h"

#include <QDomDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <functional>

namespace {

// A configuration without a database: rows added by hand.
struct Tree
{
    Tree() : cfg(nullptr), reorder(&cfg) {}

    WaveCfg* Wave(const QString& name, quint32 signalId, CfgObject* parent = nullptr, quint32 width = 1)
    {
        return AddWave(cfg, parent ? parent : &cfg, signalId, name, width);
    }
    GroupCfg* Group(const QString& name)
    {
        auto* group = new GroupCfg(&cfg.Shared());
        group->SetType(CfgObject::Group);
        group->SetId(group->NextId());
        group->SetLevel(0);
        group->SetName(name);
        group->SetExpanded(true);
        cfg.AddChild(group);
        cfg.UpdateDisplayList();
        return group;
    }
    // Rows as "name" with one "." per level, in display order.
    QString Rows()
    {
        cfg.UpdateDisplayList();
        QStringList rows;
        for (const CfgObject* object : cfg.DisplayList())
            rows << QString(object->Level(), QLatin1Char('.')) + object->Name();
        return rows.join(' ');
    }

    GroupCfg* Group(const QString& name, CfgObject* parent, bool expanded)
    {
        GroupCfg* group = Group(name);
        group->SetExpanded(expanded);
        if (parent) {
            cfg.TakeById(group->Id());
            group->SetParent(parent);
            group->SetLevel(parent->Level() + 1);
            parent->AddChild(group);
            cfg.UpdateDisplayList();
        }
        return group;
    }
    CfgObject* Named(const QString& name)
    {
        CfgObject* found = nullptr;
        QVector<CfgObject*> open{&cfg};
        while (!open.isEmpty() && !found) {
            CfgObject* object = open.takeLast();
            if (object != &cfg && object->Name() == name)
                found = object;
            for (CfgObject* child : object->Children())
                open.append(child);
        }
        return found;
    }
    // The whole tree, collapsed parts too, and the hidden waves.
    QString State()
    {
        QStringList rows;
        std::function<void(const CfgObject*)> walk = [&](const CfgObject* object) {
            for (const CfgObject* child : object->Children()) {
                rows << QString(child->Level(), QLatin1Char('.')) + child->Name();
                walk(child);
            }
        };
        walk(&cfg);
        QStringList hidden;
        for (const WaveCfg* wave : cfg.HiddenWaves().Waves())
            hidden << QStringLiteral("%1:%2").arg(wave->Name()).arg(wave->SignalId());
        return rows.join(' ') + QStringLiteral(" | hidden ") + hidden.join(' ');
    }

    WavesCfg cfg;
    ObjectReorder reorder;
};

// Builds a tree; the names of the objects to remove, in order.
using BuildTree = std::function<QStringList(Tree&)>;

// The tree and hidden waves after removing the objects together, and after
// removing them one by one (the Part's way), on two trees built alike; the
// objects to remove are also the move list of the first.
std::pair<QString, QString> RemovedBothWays(const BuildTree& build, bool hide, bool dropHidden)
{
    Tree together;
    Tree oneByOne;
    QVector<CfgObject*> all;
    for (const QString& name : build(together))
        all.append(together.Named(name));
    const QStringList names = build(oneByOne);
    together.reorder.SetMoveList(all, true);
    together.reorder.RemoveObjects(all, hide, dropHidden);
    for (const QString& name : names) {
        // An object inside one removed before went with it.
        if (CfgObject* object = oneByOne.Named(name))
            oneByOne.reorder.RemoveObjects({object}, hide, dropHidden);
    }
    // Nothing removed is left to paste; a row that stayed is.
    for (const CfgObject* object : together.reorder.MoveList())
        if (together.Named(object->Name()) != object)
            return {QStringLiteral("a removed row in the move list"), oneByOne.State()};
    return {together.State(), oneByOne.State()};
}

}  // namespace

Q_DECLARE_METATYPE(BuildTree)

class ObjectReorderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reversingFourAdjacentWaves()
    {
        Tree t;
        QVector<CfgObject*> s{t.Wave("A", 1), t.Wave("B", 2), t.Wave("C", 3), t.Wave("D", 4)};
        t.Wave("E", 5);
        t.reorder.ReverseSelection(s);
        QCOMPARE(t.Rows(), QString("D C B A E"));
    }

    void reversingGathersBeforeTheFirstSelected()
    {
        Tree t;
        WaveCfg* a = t.Wave("A", 1);
        t.Wave("x", 2);
        WaveCfg* b = t.Wave("B", 3);
        t.reorder.ReverseSelection({a, b});
        QCOMPARE(t.Rows(), QString("B A x"));
    }

    void pasteWithABusMemberAsTargetLandsAfterTheBus()
    {
        Tree t;
        WaveCfg* bus = t.Wave("bus", 10, nullptr, 2);
        bus->SetExpanded(true);
        t.Wave("bus[1]", 11, bus);
        WaveCfg* member = t.Wave("bus[0]", 12, bus);
        WaveCfg* moved = t.Wave("m", 13);
        t.Wave("z", 14);
        t.reorder.SetMoveList({moved}, true);
        t.reorder.MoveTo(member, false);
        QCOMPARE(t.Rows(), QString("bus .bus[1] .bus[0] m z"));
    }

    void cutIntoAGroupLandsAfterTheTargetOneLevelDeeper()
    {
        Tree t;
        WaveCfg* cut = t.Wave("cut", 1);
        GroupCfg* group = t.Group("G");
        WaveCfg* inside = t.Wave("in", 2, group);
        t.Wave("after", 3, group);
        t.reorder.SetMoveList({cut}, true);
        t.reorder.MoveTo(inside, false);
        QCOMPARE(t.Rows(), QString("G .in .cut .after"));
    }

    void pasteOntoAGroupMakesTheFirstChildren()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        GroupCfg* group = t.Group("G");
        t.Wave("in", 2, group);
        t.reorder.SetMoveList({a}, true);
        t.reorder.MoveTo(group, false);
        QCOMPARE(t.Rows(), QString("G .a .in"));
    }

    void copyPastedTwiceGivesTwoNewWaves()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        WaveCfg* b = t.Wave("b", 2);
        t.reorder.SetMoveList({a}, false);
        t.reorder.MoveTo(b, false);
        t.reorder.MoveTo(b, false);
        QCOMPARE(t.Rows(), QString("a b a a"));
        QSet<quint32> ids;
        for (const CfgObject* object : t.cfg.DisplayList())
            ids.insert(object->Id());
        QCOMPARE(ids.size(), 4);
    }

    void cutGroupPastedOntoItsOwnChildStays()
    {
        Tree t;
        t.Wave("a", 1);
        GroupCfg* group = t.Group("G");
        WaveCfg* child = t.Wave("in", 2, group);
        t.reorder.SetMoveList({group}, true);
        t.reorder.MoveTo(child, false);
        QCOMPARE(t.Rows(), QString("a G .in"));
    }

    void movingTheTargetItselfLosesNothing()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        t.Wave("b", 2);
        QVector<CfgObject*> list{a};
        t.reorder.MoveObjects(false, a, list);
        QCOMPARE(t.Rows(), QString("a b"));
    }

    void groupAndItsChildMovedTogetherMoveOnce()
    {
        Tree t;
        GroupCfg* group = t.Group("G");
        WaveCfg* child = t.Wave("in", 2, group);
        WaveCfg* target = t.Wave("t", 3);
        t.reorder.SetMoveList({group, child}, true);
        t.reorder.MoveTo(target, false);
        QCOMPARE(t.Rows(), QString("t G .in"));
    }

    // A deleted group goes, and the waves inside it are hidden with it: read
    // again, the layout would otherwise show their signals anew.
    void deleteHidesTheWaveAndTheWavesOfADeletedGroup()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        GroupCfg* group = t.Group("G");
        t.Wave("in", 2, group);
        t.reorder.RemoveObjects({a, group}, true, false);
        QCOMPARE(t.Rows(), QString(""));
        QVERIFY(t.cfg.HiddenWaves().Contains(1));
        QVERIFY(t.cfg.HiddenWaves().Contains(2));
        QVERIFY(!t.cfg.HiddenWaves().ContainsName(QStringLiteral("G")));
    }

    void aPasteAfterADeleteNeverReachesTheDeletedWave()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        WaveCfg* b = t.Wave("b", 2);
        t.reorder.SetMoveList({a}, true);
        t.reorder.RemoveObjects({a}, false, false);
        t.reorder.MoveTo(b, false);
        QCOMPARE(t.Rows(), QString("b"));
        QVERIFY(t.reorder.MoveList().isEmpty());
    }

    void aMoveListSurvivesTheTreeBeingEmptied()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        t.reorder.SetMoveList({a}, true);
        t.cfg.Reset(true);  // as a reload does
        WaveCfg* b = t.Wave("b", 2);
        t.reorder.MoveTo(b, false);
        QCOMPARE(t.Rows(), QString("b"));
    }

    void droppingAHiddenSignalShowsItAgain()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        WaveCfg* b = t.Wave("b", 2);
        t.reorder.RemoveObjects({a}, true, false);
        t.reorder.DropSignals(false, b, {"a", "b", "unknown"});
        QCOMPARE(t.Rows(), QString("b a b"));
        QVERIFY(!t.cfg.HiddenWaves().Contains(1));
    }

    // Rows go in one pass, but each is decided on as if they went one after
    // the other (the Part's way): the same tree and hidden waves as removing
    // them one by one.
    void removingTogetherEqualsRemovingOneByOne_data()
    {
        QTest::addColumn<BuildTree>("build");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("dropHidden");
        QTest::addColumn<QString>("state");

        const BuildTree twice = [](Tree& t) {
            t.Wave("a", 1);
            t.Wave("b", 2);
            t.Wave("a again", 1);
            t.Wave("c", 3);
            return QStringList{"a", "a again", "c"};
        };
        QTest::newRow("a signal shown twice, both deleted: the last hidden")
            << twice << true << false << QString("b | hidden a again:1 c:3");
        QTest::newRow("the group dialog's removal hides nothing")
            << twice << false << false << QString("b | hidden ");
        QTest::newRow("one row of a signal shown twice: deleted, not hidden") << BuildTree([](Tree& t) {
            t.Wave("a", 1);
            t.Wave("a again", 1);
            return QStringList{"a"};
        }) << true << false << QString("a again | hidden ");
        const BuildTree alreadyHidden = [](Tree& t) {
            t.cfg.HiddenWaves().Add(NewWave(&t.cfg.Shared(), 2, QStringLiteral("b hidden")));
            t.Wave("b", 2);
            t.Wave("d", 4);
            return QStringList{"b", "d"};
        };
        QTest::newRow("a signal hidden already: its row stays")
            << alreadyHidden << true << false << QString("b | hidden b hidden:2 d:4");
        QTest::newRow("a signal hidden already, dropped: its row stays")
            << alreadyHidden << true << true << QString("b | hidden d:4");
        QTest::newRow("a wave of a collapsed group shows its signal, and is hidden with its group")
            << BuildTree([](Tree& t) {
            GroupCfg* group = t.Group("G", nullptr, false);
            t.Wave("x", 5, group);
            t.Wave("y", 5);
            return QStringList{"y", "G"};
        }) << true << false << QString(" | hidden x:5");
        QTest::newRow("a bus and a member of it: the bus goes, hidden with its members") << BuildTree([](Tree& t) {
            WaveCfg* bus = t.Wave("bus", 10, nullptr, 2);
            bus->SetExpanded(true);
            t.Wave("bus[1]", 11, bus);
            t.Wave("bus[0]", 12, bus);
            t.Wave("z", 13);
            return QStringList{"bus", "bus[0]"};
        }) << true << false << QString("z | hidden bus:10 bus[1]:11 bus[0]:12");
        QTest::newRow("everything, groups and separators among the waves") << BuildTree([](Tree& t) {
            t.Wave("w1", 1);
            GroupCfg* group = t.Group("G", nullptr, true);
            t.Wave("g1", 2, group);
            GroupCfg* inner = t.Group("H", group, false);
            t.Wave("h1", 3, inner);
            t.Wave("w2", 3);
            t.Wave("w3", 1);
            return QStringList{"w1", "G", "w2", "w3"};
        }) << true << false << QString(" | hidden g1:2 w2:3 w3:1");
    }
    void removingTogetherEqualsRemovingOneByOne()
    {
        QFETCH(BuildTree, build);
        QFETCH(bool, hide);
        QFETCH(bool, dropHidden);
        QFETCH(QString, state);
        const auto removed = RemovedBothWays(build, hide, dropHidden);
        QCOMPARE(removed.first, removed.second);
        QCOMPARE(removed.first, state);
    }

    // The same on a long list of waves of few signals, groups open and
    // closed, and a scattered selection.
    void removingManyTogetherEqualsRemovingOneByOne()
    {
        const BuildTree build = [](Tree& t) {
            QRandomGenerator random(91);
            QStringList removed;
            CfgObject* group = nullptr;
            for (int i = 0; i < 3000; ++i) {
                const QString name = QStringLiteral("r%1").arg(i);
                if (random.bounded(50) == 0) {
                    group = t.Group(name, nullptr, random.bounded(2) == 0);
                } else {
                    if (random.bounded(10) == 0)
                        group = nullptr;
                    t.Wave(name, quint32(1 + random.bounded(2000)), group);
                }
                if (random.bounded(3) == 0 && (!group || group->Name() == name))
                    removed << name;
            }
            return removed;
        };
        const auto removed = RemovedBothWays(build, true, false);
        QCOMPARE(removed.first, removed.second);
        const QStringList parts = removed.first.split(QStringLiteral(" | hidden "));
        const int rowsLeft = parts.first().split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        const int hidden = parts.last().split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        QVERIFY2(rowsLeft > 1000 && rowsLeft < 2500 && hidden > 10, qPrintable(QStringLiteral("%1 rows left, %2 hidden")
                                                                                  .arg(rowsLeft)
                                                                                  .arg(hidden)));
    }

    // Scattered rows cut and pasted keep their order, next to the target,
    // and the rows between them close up.
    void scatteredRowsCutAndPastedKeepTheirOrder()
    {
        Tree t;
        QVector<CfgObject*> cut;
        QStringList expected;
        QStringList moved;
        for (int i = 0; i < 1000; ++i) {
            WaveCfg* wave = t.Wave(QStringLiteral("w%1").arg(i), quint32(i + 1));
            if (i % 7 == 3)
                cut.append(wave);
        }
        for (int i = 0; i < 1000; ++i) {
            if (i % 7 == 3)
                moved << QStringLiteral("w%1").arg(i);
            else
                expected << QStringLiteral("w%1").arg(i);
        }
        expected = expected.mid(0, expected.indexOf("w501") + 1) + moved + expected.mid(expected.indexOf("w501") + 1);
        t.reorder.SetMoveList(cut, true);
        t.reorder.MoveTo(t.Named("w501"), false);
        QCOMPARE(t.Rows(), expected.join(' '));
        // A copy of them pasted at the top comes back as new rows.
        t.reorder.SetMoveList(t.reorder.MoveList(), false);
        t.reorder.CopyTo(true, nullptr, t.reorder.MoveList());
        QCOMPARE(t.Rows(), (moved + expected).join(' '));
    }

    // A copy of waves whose signal is hidden brings the hidden wave back,
    // once: a second copy of the signal is a copy.
    void copiesOfAHiddenSignalTakeItBackOnce()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        a->SetHeight(40);
        WaveCfg* b = t.Wave("b", 2);
        WaveCfg* a2 = t.Wave("a", 1);
        t.reorder.RemoveObjects({a2}, true, false);  // deleted: a still shows 1
        t.reorder.SetMoveList({a}, false);
        t.reorder.RemoveObjects({a}, true, false);  // hidden now, with its height
        QCOMPARE(t.State(), QString("b | hidden a:1"));
        WaveCfg* copy = NewWave(&t.cfg.Shared(), 1, QStringLiteral("a copy"));
        t.reorder.CopyTo(false, b, {copy, copy});
        delete copy;
        QCOMPARE(t.Rows(), QString("b a a copy"));
        QCOMPARE(t.cfg.DisplayList().at(1)->Height(), 40u);
        QCOMPARE(t.cfg.HiddenWaves().Count(), 0);
    }

    // The drop of many names finds each in one walk of the tree: the wave
    // that the search of one name finds, also where a group holds an
    // object of the name that is no wave (the search there ends at it).
    void theWavesOfManyNamesAreThoseFoundOneByOne()
    {
        Tree t;
        GroupCfg* group = t.Group("G", nullptr, true);
        auto* separator = new SeparatorCfg(&t.cfg.Shared());
        separator->SetType(CfgObject::Separator);
        separator->SetId(separator->NextId());
        separator->SetName(QStringLiteral("x"));
        separator->SetParent(group);
        group->AddChild(separator);
        t.Wave("x", 1, group);
        t.Wave("x", 2);
        t.Wave("y", 3, group);
        t.Wave("G", 4);
        WaveCfg* bus = t.Wave("bus", 5, nullptr, 2);
        t.Wave("m", 6, bus);
        t.Wave("m", 7);
        const QStringList names{"x", "y", "G", "m", "bus", "none", "x"};
        const QHash<QString, WaveCfg*> found = t.cfg.FindWaves(names);
        for (const QString& name : names)
            QCOMPARE(found.value(name), t.cfg.FindWave(name));
        QCOMPARE(found.value("x")->SignalId(), 2u);
        QCOMPARE(found.value("G")->SignalId(), 4u);
        QCOMPARE(found.value("m")->SignalId(), 6u);
        QVERIFY(!found.contains("none"));
    }

    // A hidden list read from a file may name a signal twice: the first is
    // found and handed over first, then the second.
    void aHiddenSignalListedTwiceIsHandedOverInItsOrder()
    {
        Tree t;
        QDomDocument document;
        QVERIFY(document.setContent(QByteArray("<HiddenWaves><Wave Name=\"one\" SignalId=\"3\"/>"
                                               "<Wave Name=\"other\" SignalId=\"4\"/>"
                                               "<Wave Name=\"two\" SignalId=\"3\"/></HiddenWaves>")));
        quint32 nextId = 1;
        HiddenWavesCfg& hidden = t.cfg.HiddenWaves();
        hidden.ReadXml(nextId, document.documentElement());
        QCOMPARE(hidden.Find(3)->Name(), QString("one"));
        const QVector<WaveCfg*> taken = hidden.TakeMany({3, 4, 3});
        QCOMPARE(taken.at(0)->Name(), QString("one"));
        QCOMPARE(taken.at(1)->Name(), QString("other"));
        QVERIFY(!taken.at(2));
        QCOMPARE(hidden.Find(3)->Name(), QString("two"));
        qDeleteAll(taken);
        WaveCfg* two = hidden.Take(3);
        QCOMPARE(two->Name(), QString("two"));
        delete two;
        QCOMPARE(hidden.Count(), 0);
        QVERIFY(!hidden.Contains(3));
    }

    void makeGroupInsideAGroup()
    {
        Tree t;
        GroupCfg* outer = t.Group("G");
        WaveCfg* first = t.Wave("w1", 1, outer);
        WaveCfg* second = t.Wave("w2", 2);
        const QVector<CfgObject*> selected{first, second};
        t.reorder.MakeGroup("N", selected);
        t.reorder.RemoveObjects(selected, false, false);
        QCOMPARE(t.Rows(), QString("G .N ..w1 ..w2"));
    }
};

ZAR_TEST(ObjectReorderTest)
#include "tst_objectreorder.moc"
