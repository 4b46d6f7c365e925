// Derived-signal actions: their tree (producers above consumers), how
// equivalent actions are recognised, what they write, and their replay on
// a real database.
#include "WavesCfgFixture.h"

#include "sdf/SdfSignal.h"
#include "viewer/model/SdfAction.h"

#include <QDomDocument>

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

private:
    QString path;
    std::unique_ptr<SdfIntf> sdf;
};

ZAR_TEST(SdfActionTest)
#include "tst_sdfaction.moc"
