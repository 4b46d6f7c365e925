// Structural edits of the wave tree: reversing a selection, pasting next to
// waves, groups and bus members, copies with new ids, deletes into the
// hidden waves, groups made and split, and a move list that outlives the
// objects it named.
#include "ZarTest.h"

#include "WavesCfgFixture.h"

#include "viewer/model/ObjectReorder.h"

#include <QPointer>
#include <QSet>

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

    WavesCfg cfg;
    ObjectReorder reorder;
};

}  // namespace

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

    void deleteHidesTheWaveAndDeletesGroupsWithTheirWaves()
    {
        Tree t;
        WaveCfg* a = t.Wave("a", 1);
        GroupCfg* group = t.Group("G");
        t.Wave("in", 2, group);
        t.reorder.RemoveObjects({a, group}, true, false);
        QCOMPARE(t.Rows(), QString(""));
        QVERIFY(t.cfg.HiddenWaves().Contains(1));
        QVERIFY(!t.cfg.HiddenWaves().Contains(2));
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
