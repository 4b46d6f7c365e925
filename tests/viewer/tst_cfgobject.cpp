// The wave configuration tree: ids, clones, row order and positions,
// sibling insertion, and the hidden-waves list.
#include "WavesCfgFixture.h"

#include "viewer/model/WaveViewModel.h"

#include <QPointer>

namespace {

// A wave row of the given height.
WaveCfg* NewRow(CfgTree* tree, quint32 signalId, const QString& name, quint32 height)
{
    WaveCfg* wave = NewWave(tree, signalId, name);
    wave->SetHeight(height);
    return wave;
}

GroupCfg* NewGroup(CfgTree* tree, const QString& name)
{
    auto* group = new GroupCfg(tree);
    group->SetType(CfgObject::Group);
    group->SetId(tree->nextId);
    group->SetName(name);
    return group;
}

QStringList Names(const QVector<CfgObject*>& objects)
{
    QStringList names;
    for (const CfgObject* object : objects)
        names << object->Name();
    return names;
}

}  // namespace

class CfgObjectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCloneOfABusTakesFreshIdsAboveEveryIdInUse()
    {
        CfgTree tree;
        RootCfg root(&tree);
        WaveCfg* bus = NewWave(&tree, 7, QStringLiteral("bus"));
        bus->SetSdfName(QStringLiteral("bus_in_sdf"));
        bus->AppendChildren({NewWave(&tree, 8, QStringLiteral("m0")), NewWave(&tree, 9, QStringLiteral("m1"))}, true);
        root.AppendChildren({bus, NewWave(&tree, 10, QStringLiteral("other"))}, true);
        root.SetExpanded(true);
        bus->SetExpanded(true);
        quint32 highest = 0;
        for (CfgObject* object : root.Collect(CfgObject::QueryHierarchy | CfgObject::QueryAll))
            highest = qMax(highest, object->Id());

        std::unique_ptr<CfgObject> clone(bus->Clone());
        QCOMPARE(clone->Children().size(), 2);
        const QVector<quint32> ids = {clone->Id(), clone->Children()[0]->Id(), clone->Children()[1]->Id()};
        for (quint32 id : ids)
            QVERIFY2(id > highest, qPrintable(QString::number(id)));
        QCOMPARE(QSet<quint32>(ids.begin(), ids.end()).size(), 3);
        QVERIFY(tree.nextId > qMax(ids[1], ids[2]));
        QCOMPARE(clone->Children()[0]->Parent(), clone.get());
        QCOMPARE(static_cast<WaveCfg*>(clone.get())->SdfName(), QStringLiteral("bus_in_sdf"));
        QCOMPARE(static_cast<WaveCfg*>(clone.get())->SignalId(), 7u);
    }

    void positionsFollowTheRowsAndSkipCollapsedContents()
    {
        CfgTree tree;
        RootCfg root(&tree);
        root.SetExpanded(true);
        GroupCfg* group = NewGroup(&tree, QStringLiteral("g"));
        group->SetHeight(20);
        group->AddChild(NewRow(&tree, 1, QStringLiteral("inside"), 30));
        group->Children()[0]->SetSelected(true);
        root.AppendChildren({NewRow(&tree, 2, QStringLiteral("first"), 25), group,
                             NewRow(&tree, 3, QStringLiteral("last"), 40)},
                            false);

        QCOMPARE(Names(root.Collect(0x88)), (QStringList{"first", "g", "last"}));
        qint32 position = 0;
        const QVector<CfgObject*> rows = root.Collect(0x180, &position);
        QCOMPARE(Names(rows), (QStringList{"first", "g", "last"}));
        QCOMPARE(rows[0]->VerticalOffset(), 0);
        QCOMPARE(rows[1]->VerticalOffset(), 25);
        QCOMPARE(rows[2]->VerticalOffset(), 45);
        QCOMPARE(position, 85);
        QVERIFY(root.Collect(0x84).isEmpty());  // selected, but inside a collapsed group

        group->SetExpanded(true);
        QCOMPARE(Names(root.Collect(0x88)), (QStringList{"first", "g", "inside", "last"}));
        QCOMPARE(Names(root.Collect(0x84)), (QStringList{"inside"}));
    }

    void insertSiblingsAfterPlacesThemBehindTheTargetInOrder()
    {
        CfgTree tree;
        RootCfg root(&tree);
        GroupCfg* group = NewGroup(&tree, QStringLiteral("g"));
        group->SetLevel(0);
        WaveCfg* target = NewWave(&tree, 1, QStringLiteral("target"));
        target->SetLevel(1);
        target->SetParent(group);
        group->AppendChildren({target, NewWave(&tree, 2, QStringLiteral("next"))}, false);
        root.AddChild(group);
        const quint32 before = tree.nextId;

        QVERIFY(root.InsertSiblings(target,
                                    {NewWave(&tree, 3, QStringLiteral("a")), NewWave(&tree, 4, QStringLiteral("b")),
                                     NewWave(&tree, 5, QStringLiteral("c"))},
                                    true, true));
        QStringList names;
        for (const CfgObject* child : group->Children()) {
            names << child->Name();
            if (child != target && child->Name() != QLatin1String("next")) {
                QCOMPARE(child->Level(), 1);
                QCOMPARE(child->Parent(), group);
                QVERIFY(child->Id() >= before);
            }
        }
        QCOMPARE(names, (QStringList{"target", "a", "b", "c", "next"}));

        WaveCfg stranger(&tree);
        stranger.SetId(9999);
        QVERIFY(!root.InsertSiblings(&stranger, {}, false, false));
    }

    void clearingDeletesTheSubtree()
    {
        CfgTree tree;
        auto* group = NewGroup(&tree, QStringLiteral("g"));
        QPointer<CfgObject> member = NewWave(&tree, 1, QStringLiteral("m"));
        group->AddChild(member);
        group->Clear();
        QVERIFY(member.isNull());
        QCOMPARE(group->Type(), qint32(CfgObject::Undefined));
        delete group;
    }

    // An assigned object owns what it holds: both can be deleted.
    void anAssignedWaveHoldsChildrenOfItsOwn()
    {
        CfgTree tree;
        auto* source = NewWave(&tree, 7, QStringLiteral("bus"), 8);
        source->AddChild(NewWave(&tree, 8, QStringLiteral("m0")));
        source->SetRadix(WaveCfg::Binary);
        auto* target = NewWave(&tree, 1, QStringLiteral("old"));
        QPointer<CfgObject> oldMember = NewWave(&tree, 2, QStringLiteral("old member"));
        target->AddChild(oldMember);
        target->CopyFrom(*source);
        QVERIFY(oldMember.isNull());
        QCOMPARE(target->Name(), QStringLiteral("bus"));
        QCOMPARE(target->Radix(), qint32(WaveCfg::Binary));
        QCOMPARE(target->Id(), source->Id());
        QCOMPARE(target->Children().size(), 1);
        QVERIFY(target->Children()[0] != source->Children()[0]);
        QCOMPARE(target->Children()[0]->Parent(), target);
        delete source;
        QCOMPARE(target->Children()[0]->Name(), QStringLiteral("m0"));
        delete target;
    }

    void namesAndWidthsKeepTheirMeasuredWidthsOnlyWhileUnchanged()
    {
        WaveCfg wave;
        wave.SetName(QStringLiteral("clk"));
        wave.SetNameWidth(31);
        wave.SetName(QStringLiteral("clk"));
        QCOMPARE(wave.NameWidth(), 31);
        wave.SetName(QStringLiteral("clock"));
        QCOMPARE(wave.NameWidth(), 0);

        wave.SetWidth(9);
        QCOMPARE(wave.WidthBytes(), 2u);
        wave.SetWidth(0);
        QCOMPARE(wave.WidthBytes(), 0u);
    }

    // A new display list gives its rows their places at once: the view
    // looking for the rows in sight before any other refresh step finds
    // those at the top, not every row of a list of 10,000.
    void newDisplayListHasItsPlaces()
    {
        WavesCfg cfg(nullptr);
        CfgTree& tree = cfg.Shared();
        for (int i = 1; i <= 10000; ++i)
            cfg.AddChild(NewWave(&tree, quint32(i), QStringLiteral("w%1").arg(i)));
        cfg.UpdateDisplayList();
        const QVector<CfgObject*> rows = cfg.DisplayList();
        QCOMPARE(rows.size(), 10000);
        QCOMPARE(rows.at(9999)->VerticalOffset(), 9999 * 18);
        QCOMPARE(WaveVisibleRows(rows, 0, 40).size(), 3);
        QCOMPARE(WaveVisibleRows(rows, 18 * 5000, 18).first(), rows.at(5000));
    }

    void hiddenWavesHoldOnePerSignalAndNoneOfADisplayedSignal()
    {
        WavesCfg cfg(nullptr);
        CfgTree& tree = cfg.Shared();
        cfg.AddChild(NewWave(&tree, 1, QStringLiteral("shown")));
        cfg.UpdateDisplayList();
        HiddenWavesCfg& hidden = cfg.HiddenWaves();

        QPointer<CfgObject> displayed = NewWave(&tree, 1, QStringLiteral("shown again"));
        hidden.Add(static_cast<WaveCfg*>(displayed.data()));
        QVERIFY(displayed.isNull());
        QCOMPARE(hidden.Count(), 0);

        WaveCfg* first = NewWave(&tree, 2, QStringLiteral("first"));
        first->SetLevel(3);
        hidden.Add(first);
        QCOMPARE(first->Level(), 0);
        QPointer<CfgObject> replaced = first;
        hidden.Add(NewWave(&tree, 2, QStringLiteral("second")));
        QVERIFY(replaced.isNull());
        QCOMPARE(hidden.Count(), 1);
        QCOMPARE(hidden.Find(2)->Name(), QStringLiteral("second"));
        QVERIFY(hidden.ContainsName(QStringLiteral("second")));
        QVERIFY(!hidden.At(1));
        std::unique_ptr<WaveCfg> taken(hidden.TakeByName(QStringLiteral("second")));
        QVERIFY(taken);
        QCOMPARE(hidden.Count(), 0);
    }

    void colourTextsNeedFourComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("four parts") << "1,2,3,4" << QColor(1, 2, 3, 4);
        QTest::newRow("three parts keep the colour") << "1,2,3" << QColor(Qt::white);
        QTest::newRow("a part that is no number") << "1,x,3,255" << QColor(Qt::white);
        QTest::newRow("a part out of range") << "1,2,300,255" << QColor(Qt::white);
    }

    void colourTextsNeedFourComponents()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QColor color = Qt::white;
        CfgColorFromText(text, color);
        QCOMPARE(color, expected);
    }
};

ZAR_TEST(CfgObjectTest)
#include "tst_cfgobject.moc"
