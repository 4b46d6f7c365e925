// Derived-signal actions: their tree (producers above consumers), how
// equivalent actions are recognised, what they write, and their replay on
// a real database.
#include "WavesCfgFixture.h"

#include "sdf/SdfSignal.h"
#include "viewer/model/SdfAction.h"

#include <QDomDocument>
#include <QRandomGenerator>

namespace {

// The actions of an SdfActionList element given as its children.
QDomElement ActionList(QDomDocument& document, const QByteArray& children)
{
    document.setContent("<SdfActionList>" + children + "</SdfActionList>");
    return document.documentElement();
}

// The tree as "Type(targets)" in pre-order, children in brackets.
QString Describe(const SdfActionNode& node)
{
    QStringList parts;
    for (int i = 0; i < node.ChildCount(); ++i) {
        const SdfActionNode* child = node.ChildAt(i);
        QStringList targets;
        for (quint32 id : child->Action()->TargetIds())
            targets << QString::number(id);
        QString text = child->Action()->Description() + QLatin1Char('(') + targets.join(QLatin1Char(',')) +
                       QLatin1Char(')') + (child->Pending() ? QString() : QStringLiteral("done"));
        if (child->ChildCount())
            text += QLatin1Char('[') + Describe(*child) + QLatin1Char(']');
        parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

// The elements the tree writes; "none" when it writes no list.
QStringList Written(const SdfActionTree& tree)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    tree.WriteXml(document, root);
    const QDomElement list = root.firstChildElement(QStringLiteral("SdfActionList"));
    if (list.isNull())
        return {QStringLiteral("none")};
    QStringList elements;
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        elements << ElementText(e);
    return elements;
}

// Actions written shortly, separated by ";": "C 4,3,2>40" a CreateBus of
// 4, 3, 2 into 40, "E 40>41,42" an ExpandBus, "S" a SplitBus, "W 40>41" a
// SwapBus; "C >30" a CreateBus without sources.
QList<SdfAction*> Actions(SdfIntf* sdf, const QString& text)
{
    auto ids = [](const QString& list) {
        QVector<quint32> values;
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            values.append(part.toUInt());
        return values;
    };
    QList<SdfAction*> actions;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString kind = entry.trimmed().left(1);
        const QString body = entry.trimmed().mid(1).trimmed();
        const QVector<quint32> sources = ids(body.section(QLatin1Char('>'), 0, 0));
        const QVector<quint32> targets = ids(body.section(QLatin1Char('>'), 1, 1));
        if (kind == QLatin1String("C")) {
            auto* bus = new SdfActionCreateBus(sdf);
            bus->SetSignalIds(sources);
            bus->SetDstId(targets.value(0));
            actions.append(bus);
        } else if (kind == QLatin1String("E") || kind == QLatin1String("S")) {
            SdfActionExpandBus* expand =
                kind == QLatin1String("E") ? new SdfActionExpandBus(sdf) : new SdfActionSplitBus(sdf);
            expand->SetSrcId(sources.value(0));
            expand->SetSignalIds(targets);
            actions.append(expand);
        } else {
            auto* swap = new SdfActionSwapBus(sdf);
            swap->SetSrcId(sources.value(0));
            swap->SetDstId(targets.value(0));
            actions.append(swap);
        }
    }
    return actions;
}

QString ActionText(const SdfAction* action)
{
    auto list = [](const QVector<quint32>& ids) {
        QStringList parts;
        for (quint32 id : ids)
            parts << QString::number(id);
        return parts.join(QLatin1Char(','));
    };
    const QString kind = action->Description().startsWith(QLatin1String("Creating"))    ? QStringLiteral("C")
                         : action->Description().startsWith(QLatin1String("Expanding")) ? QStringLiteral("E")
                         : action->Description().startsWith(QLatin1String("Splitting")) ? QStringLiteral("S")
                                                                                         : QStringLiteral("W");
    return kind + QLatin1Char(' ') + list(action->SourceIds()) + QLatin1Char('>') + list(action->TargetIds());
}

QString OrderText(const QList<SdfAction*>& actions)
{
    QStringList texts;
    for (const SdfAction* action : actions)
        texts << ActionText(action);
    return texts.join(QStringLiteral("; "));
}

// The order as the tree was first built, kept as the oracle: each time the
// first action (in the given order) that no other action left produces a
// source of goes next, every pair compared; when none is free, the first.
QList<SdfAction*> OracleOrder(QList<SdfAction*> actions)
{
    auto produces = [](const SdfAction* producer, const SdfAction* consumer) {
        const QVector<quint32> sources = consumer->SourceIds();
        for (quint32 id : producer->TargetIds())
            if (sources.contains(id))
                return true;
        return false;
    };
    QList<SdfAction*> sorted;
    while (!actions.isEmpty()) {
        int next = -1;
        for (int i = 0; i < actions.size() && next < 0; ++i) {
            bool waits = false;
            for (int j = 0; j < actions.size() && !waits; ++j)
                waits = j != i && produces(actions[j], actions[i]);
            if (!waits)
                next = i;
        }
        sorted.append(actions.takeAt(next < 0 ? 0 : next));
    }
    return sorted;
}

// The tree as first built, over the oracle's order, finding every producer
// by walking the tree.
void OracleBuild(SdfActionTree& tree, SdfIntf* sdf, const QList<SdfAction*>& actions)
{
    for (SdfAction* action : OracleOrder(actions)) {
        bool allInSdf = true;
        bool someUnproduced = false;
        bool missingUnproduced = false;
        for (quint32 id : action->SourceIds()) {
            const bool inSdf = sdf->SignalById(id);
            const bool produced = tree.FindProducer(id) != nullptr;
            allInSdf = allInSdf && inSdf;
            someUnproduced = someUnproduced || !produced;
            missingUnproduced = missingUnproduced || (!inSdf && !produced);
        }
        SdfActionNode* parent = nullptr;
        if (allInSdf && someUnproduced)
            parent = &tree;
        else if (!missingUnproduced && action->MaxSourceId() >= 0)
            parent = tree.FindProducer(quint32(action->MaxSourceId()));
        if (!parent) {
            delete action;
            continue;
        }
        SdfActionNode* node = parent->AddAction(action);
        bool targetsExist = true;
        for (quint32 id : action->TargetIds())
            targetsExist = targetsExist && sdf->SignalById(id);
        node->SetPending(!action->TargetIds().isEmpty() && !targetsExist);
    }
}

// Random actions over a few ids, some of them signals of the fixture
// database (1 to 5), so that producers, cycles, actions producing their
// own sources, several producers of one id and missing ones all occur.
QString RandomActions(QRandomGenerator& random)
{
    auto ids = [&random](int most) {
        QStringList parts;
        const int count = int(random.bounded(most + 1));
        for (int i = 0; i < count; ++i)
            parts << QString::number(random.bounded(1, 10));
        return parts.join(QLatin1Char(','));
    };
    QStringList entries;
    const int count = int(random.bounded(1, 10));
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(4)) {
        case 0:
            entries << QStringLiteral("C %1>%2").arg(ids(3)).arg(random.bounded(1, 10));
            break;
        case 1:
            entries << QStringLiteral("E %1>%2").arg(random.bounded(1, 10)).arg(ids(3));
            break;
        case 2:
            entries << QStringLiteral("S %1>%2").arg(random.bounded(1, 10)).arg(ids(3));
            break;
        default:
            entries << QStringLiteral("W %1>%2").arg(random.bounded(1, 10)).arg(random.bounded(1, 10));
            break;
        }
    }
    return entries.join(QStringLiteral("; "));
}

}  // namespace

class SdfActionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        path = NewSdf();
        QVERIFY(!path.isEmpty());
        sdf = std::make_unique<SdfIntf>();
        QCOMPARE(sdf->Open(new SdfFileLocal(path)), 0);
    }

    void cleanup() { sdf.reset(); }

    void theTreeIsBuiltProducersFirst_data()
    {
        QTest::addColumn<QByteArray>("actions");
        QTest::addColumn<QString>("tree");
        QTest::newRow("an expansion below the bus it expands, whatever the file order")
            << QByteArray("<SdfAction Type=\"ExpandBus\" SrcId=\"40\" DstIds=\"41,42,43\"/>"
                          "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>")
            << QStringLiteral("Creating bus(40)[Expanding bus(41,42,43)]");
        QTest::newRow("a source nobody produces drops the action")
            << QByteArray("<SdfAction Type=\"ExpandBus\" SrcId=\"77\" DstIds=\"78\"/>"
                          "<SdfAction Type=\"SwapBus\" SrcId=\"1\" DstId=\"50\"/>")
            << QStringLiteral("Swapping bus(50)");
        QTest::newRow("an action whose targets exist is not pending")
            << QByteArray("<SdfAction Type=\"SplitBus\" SrcId=\"1\" DstIds=\"2,3\"/>")
            << QStringLiteral("Splitting bus(2,3)done");
        QTest::newRow("unknown types and elements are skipped")
            << QByteArray("<SdfAction Type=\"Rotate\" SrcId=\"1\" DstId=\"9\"/><SdfAction SrcId=\"1\" DstId=\"9\"/>"
                          "<Other/>")
            << QString();
    }

    void theTreeIsBuiltProducersFirst()
    {
        QFETCH(QByteArray, actions);
        QFETCH(QString, tree);
        QDomDocument document;
        SdfActionTree actionTree(sdf.get());
        actionTree.ReadXml(ActionList(document, actions));
        QCOMPARE(Describe(actionTree), tree);
    }

    void producersComeFirst_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("order");
        QTest::newRow("actions that do not meet keep the file order")
            << "W 1>50; W 2>51; E 77>78" << "W 1>50; W 2>51; E 77>78";
        QTest::newRow("a consumer goes after its producer")
            << "E 40>41,42; C 4,3,2>40" << "C 4,3,2>40; E 40>41,42";
        QTest::newRow("among free actions the first in the file goes first")
            << "E 40>41; W 1>60; C 2,3>40; W 41>70" << "W 1>60; C 2,3>40; E 40>41; W 41>70";
        QTest::newRow("a chain written backwards")
            << "W 3>4; W 2>3; W 1>2" << "W 1>2; W 2>3; W 3>4";
        QTest::newRow("a consumer waits for every producer of its source")
            << "W 9>20; W 1>9; W 2>9" << "W 1>9; W 2>9; W 9>20";
        QTest::newRow("an action that produces its own source does not wait on itself")
            << "W 5>5; W 1>5" << "W 1>5; W 5>5";
        QTest::newRow("a cycle: the free action first, then the first of the cycle")
            << "W 11>10; W 10>11; W 1>2" << "W 1>2; W 11>10; W 10>11";
        QTest::newRow("with nothing free the first left goes, even one that only waits on a cycle")
            << "W 12>13; W 11>12; W 12>11; W 1>2" << "W 1>2; W 12>13; W 11>12; W 12>11";
        QTest::newRow("an action without sources and ids named twice")
            << "E 30>31,31; C 30,30>32; C >30" << "C >30; E 30>31,31; C 30,30>32";
    }
    // The order today's build gives equals the order the tree was first
    // built in, spelled out here and checked against that build's own
    // pairwise comparison.
    void producersComeFirst()
    {
        QFETCH(QString, actions);
        QFETCH(QString, order);
        const QList<SdfAction*> given = Actions(sdf.get(), actions);
        QCOMPARE(OrderText(SdfActionTree::ProducersFirst(given)), order);
        QCOMPARE(OrderText(OracleOrder(given)), order);
        qDeleteAll(given);
    }

    // Thousands of small random lists: the same order and the same tree as
    // the first build, which compared every pair and walked the tree.
    void theOrderAndTreeMatchTheFirstBuild()
    {
        QRandomGenerator random(204);
        for (int round = 0; round < 3000; ++round) {
            const QString text = RandomActions(random);
            const QList<SdfAction*> given = Actions(sdf.get(), text);
            QCOMPARE(OrderText(SdfActionTree::ProducersFirst(given)), OrderText(OracleOrder(given)));
            qDeleteAll(given);

            SdfActionTree built(sdf.get());
            built.BuildTree(Actions(sdf.get(), text));
            SdfActionTree oracle(sdf.get());
            OracleBuild(oracle, sdf.get(), Actions(sdf.get(), text));
            QVERIFY2(Describe(built) == Describe(oracle), qPrintable(text));
        }
    }

    // A tree that already holds actions: new ones go below the first
    // producer in pre-order, also when a later node sits higher up.
    void newActionsFindTheFirstProducerOfATreeBuiltBefore()
    {
        const QStringList earlierTrees = {"W 1>50; W 2>60; W 50>60", "W 2>60; W 1>50; W 50>60"};
        for (const QString& earlier : earlierTrees) {
            SdfActionTree built(sdf.get());
            built.BuildTree(Actions(sdf.get(), earlier));
            built.BuildTree(Actions(sdf.get(), QStringLiteral("W 60>70")));
            SdfActionTree oracle(sdf.get());
            OracleBuild(oracle, sdf.get(), Actions(sdf.get(), earlier));
            OracleBuild(oracle, sdf.get(), Actions(sdf.get(), QStringLiteral("W 60>70")));
            QCOMPARE(Describe(built), Describe(oracle));
        }
    }

    void producersAreWrittenBeforeTheirConsumers()
    {
        QDomDocument document;
        SdfActionTree tree(sdf.get());
        tree.ReadXml(ActionList(document, "<SdfAction Type=\"ExpandBus\" SrcId=\"40\" DstIds=\"41,42,43\"/>"
                                          "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>"));
        QCOMPARE(Written(tree), (QStringList{"SdfAction DstId=40 SrcIds=4,3,2 Type=CreateBus",
                                             "SdfAction DstIds=41,42,43 SrcId=40 Type=ExpandBus"}));
        QCOMPARE(Written(SdfActionTree(sdf.get())), QStringList{"none"});

        const SdfActionTree copy(tree);
        QCOMPARE(Written(copy), Written(tree));
    }

    void equivalentActionsTakeTheIdsOfWhatExists()
    {
        SdfActionTree tree(sdf.get());
        auto* bus = new SdfActionCreateBus(sdf.get());
        bus->SetSignalIds({4, 3, 2});
        bus->SetDstId(40);
        tree.AddAction(bus);
        auto* swap = new SdfActionSwapBus(sdf.get());
        swap->SetSrcId(40);
        swap->SetDstId(41);
        tree.AddAction(swap);

        bool exact = false;
        SdfActionCreateBus sameBus(sdf.get());
        sameBus.SetSignalIds({4, 3, 2});
        QVERIFY(tree.FindEquivalent(&sameBus, exact));
        QVERIFY(exact);
        QCOMPARE(sameBus.DstId(), 40u);

        SdfActionCreateBus otherOrder(sdf.get());
        otherOrder.SetSignalIds({2, 3, 4});
        QVERIFY(!tree.FindEquivalent(&otherOrder, exact));

        SdfActionSwapBus sameTarget(sdf.get());
        sameTarget.SetSrcId(99);
        sameTarget.SetDstId(41);
        QVERIFY(tree.FindEquivalent(&sameTarget, exact));
        QVERIFY(!exact);
        QCOMPARE(sameTarget.SrcId(), 40u);

        SdfActionExpandBus existing(sdf.get());
        existing.SetSrcId(1);
        existing.SetSignalIds({2, 3});
        QVERIFY(tree.FindEquivalent(&existing, exact));  // its signals are in the file
        SdfActionExpandBus empty(sdf.get());
        empty.SetSrcId(5);
        QVERIFY(!tree.FindEquivalent(&empty, exact));
    }

    void aBusTheFileHoldsIsFoundByItsMembers()
    {
        quint32 busId = 0;
        QCOMPARE(sdf->CreateBus({4, 3, 2}, busId, QStringLiteral("abc")), 0);
        QCOMPARE(sdf->Reopen(), 0);
        SdfActionTree tree(sdf.get());
        SdfActionCreateBus again(sdf.get());
        again.SetSignalIds({4, 3, 2});
        bool exact = false;
        QVERIFY(tree.FindEquivalent(&again, exact));
        QCOMPARE(again.DstId(), busId);
    }

    void namesCountInEqualityButAreNotCloned()
    {
        SdfActionCreateBus one(sdf.get());
        one.SetSignalIds({2, 3});
        one.SetDstId(40);
        one.SetName(QStringLiteral("x"));
        std::unique_ptr<SdfAction> clone(one.Clone());
        QCOMPARE(static_cast<SdfActionCreateBus*>(clone.get())->Name(), QString());
        QVERIFY(!one.Equals(*clone));
        static_cast<SdfActionCreateBus*>(clone.get())->SetName(QStringLiteral("x"));
        QVERIFY(one.Equals(*clone));

        SdfActionExpandBus expand(sdf.get());
        SdfActionSplitBus split(sdf.get());
        QVERIFY(!expand.Equals(split));  // one kind is not the other
        QCOMPARE(one.MaxSourceId(), qint64(3));
        QCOMPARE(SdfActionCreateBus(sdf.get()).MaxSourceId(), qint64(-1));
        QCOMPARE(one.LowerTargetIds(), QVector<quint32>{39});
    }

    // Depth by depth, each pending action is applied and the file reopened;
    // a failure does not stop the rest, and the last result is returned.
    void theReplayAppliesPendingActionsDepthByDepth()
    {
        QDomDocument document;
        SdfActionTree tree(sdf.get());
        tree.ReadXml(ActionList(document, "<SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"41\"/>"
                                          "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"1\" DstId=\"2\"/>"));
        QStringList dialog;
        connect(&tree, &SdfActionTree::ShowProgressBusDialog,
                [&dialog](const QString& text, bool show) { dialog << (show ? text : QStringLiteral("-")); });
        bool changed = false;
        QCOMPARE(tree.ApplyAll(nullptr, &changed), 0);
        QVERIFY(changed);
        QCOMPARE(dialog, (QStringList{"Creating bus...", "-", "Swapping bus...", "-"}));
        QVERIFY(sdf->SignalById(40));
        QCOMPARE(sdf->SignalById(41)->name, sdf->SignalById(40)->name);

        // Nothing pending in a tree read now: nothing applied.
        SdfActionTree done(sdf.get());
        done.ReadXml(ActionList(document, "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>"));
        changed = false;
        QCOMPARE(done.ApplyAll(nullptr, &changed), 0);
        QVERIFY(!changed);

        // A bus of an id the file uses fails; the replay goes on.
        SdfActionTree failing(sdf.get());
        auto* clash = new SdfActionSwapBus(sdf.get());
        clash->SetSrcId(5);
        clash->SetDstId(1);
        failing.AddAction(clash);
        QVERIFY(failing.ApplyAll(nullptr, &changed) != 0);
    }

    void removingAnActionTakesItsConsumersWithIt()
    {
        QDomDocument document;
        SdfActionTree tree(sdf.get());
        tree.ReadXml(ActionList(document, "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"41\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"1\" DstId=\"50\"/>"));
        QList<SdfAction*> leaves;
        tree.CollectLeaves(leaves);
        QCOMPARE(leaves.size(), 2);
        QVERIFY(tree.RemoveAction(tree.ChildAt(0)->Action()));
        QCOMPARE(Describe(tree), QStringLiteral("Swapping bus(50)"));
        QVERIFY(!tree.FindProducer(41));
    }

    // Several at once, at every level: each goes with its consumers, the
    // others stay in their order.
    void removingSeveralActionsKeepsTheOthersInOrder()
    {
        QDomDocument document;
        SdfActionTree tree(sdf.get());
        tree.ReadXml(ActionList(document, "<SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"41\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"40\" DstId=\"42\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"1\" DstId=\"50\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"50\" DstId=\"51\"/>"
                                          "<SdfAction Type=\"SwapBus\" SrcId=\"2\" DstId=\"60\"/>"));
        const QString before = Describe(tree);
        QVERIFY2(before.startsWith(QLatin1String("Creating bus(40)[")) && before.contains(QLatin1String("(50)[")),
                 qPrintable(before));
        const QSet<const SdfAction*> targets = {tree.FindProducer(41)->Action(), tree.FindProducer(50)->Action()};
        QCOMPARE(tree.RemoveActions(targets), 2);
        QCOMPARE(Describe(tree), QStringLiteral("Creating bus(40)[Swapping bus(42)] Swapping bus(60)"));
    }

private:
    QString path;
    std::unique_ptr<SdfIntf> sdf;
};

ZAR_TEST(SdfActionTest)
#include "tst_sdfaction.moc"
