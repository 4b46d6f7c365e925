// ECO operations on the item tree, the source reference built from a
// project, and the pending tasks that compare the two.
#include "ZarTest.h"

#include "EcoFixtures.h"

#include "eco/Eco.h"
#include "eco/EcoDesignBrowser.h"
#include "eco/EcoOperation.h"
#include "eco/EcoSourceProbes.h"
#include "eco/EcoTasksDialog.h"

#include <QSignalSpy>

namespace {

QString Layout(const EcoItemDataGroup* group)
{
    QStringList rows;
    for (const EcoItemProbe* probe : group->Probes())
        rows << QStringLiteral("%1:%2@%3/%4").arg(probe->Name()).arg(probe->Width()).arg(probe->Offset()).arg(
                    probe->State());
    return rows.join(QLatin1Char(' '));
}

EcoOperation Op(int type, int cu, int dg)
{
    EcoOperation op;
    op.type = type;
    op.captureUnit = cu;
    op.dataGroup = dg;
    return op;
}

// A design browser tree: top t, cell u1 with the 4-bit bus b[3..0] and the
// net n, plus a 9-bit bus w[8..0].
struct Browser
{
    Browser()
    {
        EcoDesignBrowserItem::SetSeparator(QStringLiteral("/"));
        root.name = QString();
        top = new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, QStringLiteral("t"), &root);
        root.AddChild(top);
        cell = new EcoDesignBrowserItem(EcoDesignBrowserItem::Cell, QStringLiteral("u1"), top);
        top->AddChild(cell);
        bus = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("b[3..0]"), cell);
        cell->AddChild(bus);
        for (int i = 0; i < 4; ++i)
            bus->AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("b[%1]").arg(i), bus));
        net = new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("n"), cell);
        cell->AddChild(net);
        wide = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("w[8..0]"), cell);
        cell->AddChild(wide);
        for (int i = 0; i < 9; ++i)
            wide->AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("w[%1]").arg(i), wide));
    }
    EcoDesignBrowserItem root;
    EcoDesignBrowserItem* top;
    EcoDesignBrowserItem* cell;
    EcoDesignBrowserItem* bus;
    EcoDesignBrowserItem* net;
    EcoDesignBrowserItem* wide;
};

}  // namespace

class EcoOperationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void disconnectMergesAvailableNeighbours()
    {
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "p0"},
                                  {EcoDataOnly, 2, EcoUnchanged, "p1[1..0]"},
                                  {EcoDataOnly, 3, EcoUnchanged, "p2[2..0]"},
                                  {EcoDataOnly, 4, EcoUnchanged, "p3[3..0]"},
                                  {EcoDataOnly, 5, EcoAvailable, ""}})});
        EcoOperation op = Op(EcoOpTypeDisconnect, 0, 0);
        op.rows = {2, 3};
        EcoOpDisconnect disconnect;
        QVERIFY(!disconnect.Apply(&tree, op).HasError());
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)), QStringLiteral("p0:1@0/1 p1[1..0]:2@1/1 :12@3/2"));
    }

    void disconnectKeepsDifferentTypesApart()
    {
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataAndTrigger, 2, EcoUnchanged, "a[1..0]"},
                                  {EcoDataOnly, 2, EcoUnchanged, "b[1..0]"}})});
        EcoOperation op = Op(EcoOpTypeDisconnect, 0, 0);
        op.rows = {0, 1};
        EcoOpDisconnect().Apply(&tree, op);
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)), QStringLiteral(":2@0/2 :2@2/2"));

        // A single row is marked, never merged with an Available neighbour.
        EcoItemTree single;
        AddUnit(single, {MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "x"}, {EcoDataOnly, 1, EcoAvailable, ""}})});
        op.rows = {0};
        EcoOpDisconnect().Apply(&single, op);
        QCOMPARE(Layout(single.DataGroupAt(0, 0)), QStringLiteral(":1@0/2 :1@1/2"));
    }

    void consolidateGathersSelectedRows()
    {
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "p0"},
                                  {EcoDataOnly, 1, EcoUnchanged, "p1"},
                                  {EcoDataOnly, 1, EcoUnchanged, "p2"},
                                  {EcoDataOnly, 2, EcoUnchanged, "p3[1..0]"},
                                  {EcoDataOnly, 1, EcoUnchanged, "p4"},
                                  {EcoDataOnly, 1, EcoUnchanged, "p5"},
                                  {EcoDataOnly, 3, EcoUnchanged, "p6[2..0]"},
                                  {EcoDataOnly, 1, EcoUnchanged, "p7"},
                                  {EcoDataOnly, 4, EcoUnchanged, "p8[3..0]"}})});
        EcoOperation op = Op(EcoOpTypeConsolidate, 0, 0);
        op.rows = {2, 3, 6, 8};
        EcoOpConsolidate().Apply(&tree, op);
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)),
                 QStringLiteral("p0:1@0/1 p1:1@1/1 p2:1@2/1 p6[2..0]:3@3/1 p8[3..0]:4@6/1 p3[1..0]:2@10/1 "
                                "p4:1@12/1 p5:1@13/1 p7:1@14/1"));

        // One row: nothing happens.
        op.rows = {4};
        const QString before = Layout(tree.DataGroupAt(0, 0));
        EcoOpConsolidate().Apply(&tree, op);
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)), before);
    }

    void connectSplitsTheSlot()
    {
        Browser browser;
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 2, EcoUnchanged, "k[1..0]"}, {EcoDataOnly, 8, EcoAvailable, ""}})});
        EcoOperation op = Op(EcoOpTypeConnect, 0, 0);
        op.probeRow = 1;
        op.selectedNets = EcoSelectedNets({browser.bus, browser.net});
        QVERIFY(!EcoOpConnect().Apply(&tree, op).HasError());
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)),
                 QStringLiteral("k[1..0]:2@0/1 u1/b[3..0]:4@2/3 u1/n:1@6/3 :3@7/2"));
    }

    void connectRefusesTooManyBits()
    {
        Browser browser;
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 8, EcoAvailable, ""}})});
        EcoOperation op = Op(EcoOpTypeConnect, 0, 0);
        op.probeRow = 0;
        op.selectedNets = EcoSelectedNets({browser.wide});
        const ZarRes res = EcoOpConnect().Apply(&tree, op);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x80010C02u);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Too many nets selected for the available space.\n\n"
                                                   "Selected net count : 9\nAvailable space : 8"));
        QVERIFY(res.Entry(0).msgBox);
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)), QStringLiteral(":8@0/2"));
    }

    void connectRefusesCells()
    {
        Browser browser;
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 8, EcoAvailable, ""}})});
        EcoOperation op = Op(EcoOpTypeConnect, 0, 0);
        op.probeRow = 0;
        op.selectedNets = EcoSelectedNets({browser.net, browser.cell});
        const ZarRes res = EcoOpConnect().Apply(&tree, op);
        QCOMPARE(res.Entry(0).code, 0x80010C01u);
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Cells can not be assigned to available nets.\n\nFound following cells:\n\tu1\n"));
        QCOMPARE(Layout(tree.DataGroupAt(0, 0)), QStringLiteral(":8@0/2"));
    }

    void connectPendingNetsGroundsAvailableSlots()
    {
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "x"}}),
                       MakeGroup({{EcoDataOnly, 4, EcoUnchanged, "d[3..0]"}, {EcoDataOnly, 4, EcoAvailable, ""}})});
        EcoOpConnectPendingNets().Apply(&tree, Op(EcoOpTypeConnectPendingNets, -1, -1));
        const EcoItemProbe* slot = tree.DataGroupAt(0, 1)->ProbeAt(1);
        QCOMPARE(slot->Name(), QStringLiteral("const0_cu0_dg1_Data[7..4]"));
        QCOMPARE(slot->State(), int(EcoGrounded));
        QVERIFY(tree.AllProbesConnected());
    }

    void sourceFillerAndReset()
    {
        CfgDB project;
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
        AddProjectGroup(project, unit, {{"full", 12, true, false}});
        AddProjectGroup(project, unit, {{"t", 2, true, true}, {"four", 4, true, false}});
        AddProjectGroup(project, unit, {});

        EcoSourceProbes source;
        source.Build(&project);
        QVERIFY(source.IsValid());
        QCOMPARE(source.IpInstanceName(), QStringLiteral("zip"));
        const QList<EcoSourceProbe*> group1 = source.ProbesOf(0, 1);
        QCOMPARE(group1.size(), 3);
        QCOMPARE(group1.at(2)->name, QStringLiteral("const0_cu0_dg1_Data[11..4]"));
        QCOMPARE(group1.at(2)->width, 8);
        QCOMPARE(group1.at(2)->offset, 4);
        QCOMPARE(group1.at(2)->available, 1);
        QCOMPARE(source.TriggerWidth(0, 1), 2);
        QCOMPARE(source.DataOnlyWidth(0, 1), 12);
        QCOMPARE(source.ProbesOf(0, 0).size(), 1);  // the widest group has no filler
        QCOMPARE(source.ProbesOf(0, 2).size(), 1);
        QCOMPARE(source.ProbesOf(0, 2).at(0)->name, QStringLiteral("const0_cu0_dg2_Data[11..0]"));
        QCOMPARE(source.TriggerWidth(1, 0), -1);

        Eco eco;
        EcoOperation reset = Op(EcoOpTypeResetAll, -1, -1);
        reset.sourceProbes = &source.CaptureUnits();
        QVERIFY(!eco.ApplyOperation(reset).HasError());
        QCOMPARE(Layout(eco.Tree()->DataGroupAt(0, 1)),
                 QStringLiteral("t:2@0/1 four:4@2/1 const0_cu0_dg1_Data[11..4]:8@6/1"));

        // A result identical to the source has no work.
        EcoPendingTasks tasks;
        EcoPendingTasks::Build(source.CaptureUnits(), *eco.Tree(), tasks);
        QCOMPARE(tasks.Count(), 1);
        QVERIFY(!tasks.HasWork());

        // A moved probe stands on both sides.
        eco.Tree()->DataGroupAt(0, 1)->MoveProbe(1, 0);
        eco.Tree()->DataGroupAt(0, 1)->ProbeAt(0)->SetOffset(0);
        EcoPendingTasks moved;
        EcoPendingTasks::Build(source.CaptureUnits(), *eco.Tree(), moved);
        QVERIFY(moved.HasWork());
        QCOMPARE(moved.Task(0, 1)->disconnect.size(), 1);
        QCOMPARE(moved.Task(0, 1)->disconnect.at(0)->Name(), QStringLiteral("four"));
        QCOMPARE(moved.Task(0, 1)->connect, QList<EcoItemProbe*>{eco.Tree()->DataGroupAt(0, 1)->ProbeAt(0)});

        // ResetDataGroup puts the source group back.
        EcoOperation resetGroup = Op(EcoOpTypeResetDataGroup, 0, 1);
        resetGroup.sourceProbes = &source.CaptureUnits();
        eco.ApplyOperation(resetGroup);
        QCOMPARE(Layout(eco.Tree()->DataGroupAt(0, 1)),
                 QStringLiteral("t:2@0/1 four:4@2/1 const0_cu0_dg1_Data[11..4]:8@6/1"));
    }

    void operationIsAMetaType()
    {
        Browser browser;
        EcoOperation op = Op(EcoOpTypeConnect, 1, 2);
        op.selectedNets = EcoSelectedNets({browser.net});
        QVERIFY(QMetaType::type("EcoOperation") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("EcoSelectedNets") != QMetaType::UnknownType);
        // A queued call copies the record member by member.
        EcoOperation received;
        QObject receiver;
        QMetaObject::invokeMethod(&receiver, [&received, op] { received = op; }, Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&received] { return received.type == EcoOpTypeConnect; }));
        QCOMPARE(received.dataGroup, 2);
        QCOMPARE(received.selectedNets.value(0), browser.net);
        const QVariant value = QVariant::fromValue(op);
        QCOMPARE(value.value<EcoOperation>().captureUnit, 1);
    }

    void tasksText()
    {
        CfgDB project;
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
        unit->SetName(QStringLiteral("Main"));
        AddProjectGroup(project, unit, {{"a", 1, true, true}})->SetName(QStringLiteral("first"));
        AddProjectGroup(project, unit, {{"b", 1, true, true}})->SetName(QStringLiteral("second"));
        EcoSourceProbes source;
        source.Build(&project);
        Eco eco;
        EcoOperation reset = Op(EcoOpTypeResetAll, -1, -1);
        reset.sourceProbes = &source.CaptureUnits();
        eco.ApplyOperation(reset);
        auto* extra = new EcoItemProbe;
        extra->SetName(QStringLiteral("extra"));
        extra->SetWidth(1);
        extra->SetOffset(1);
        extra->SetState(EcoConnected);
        eco.Tree()->DataGroupAt(0, 1)->AppendProbe(extra);

        EcoPendingTasks tasks;
        EcoPendingTasks::Build(source.CaptureUnits(), *eco.Tree(), tasks);
        EcoTasksDialog dialog;
        dialog.WriteTasks(tasks, *eco.Tree());
        // Only the second group has work, and only probes to connect.
        QCOMPARE(dialog.Text(), QStringLiteral("\nCapture Unit 1 (Main)\n\nData Group 2 (second)\nConnect probes:\nextra\n"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pending ECO Tasks"));
        QVERIFY(!dialog.IsApplied());
    }

    void engineClearsSelectionAndReportsFailures()
    {
        Browser browser;
        Eco eco;
        AddUnit(*eco.Tree(), {MakeGroup({{EcoDataOnly, 8, EcoAvailable, ""}})});
        eco.Tree()->DataGroupAt(0, 0)->ProbeAt(0)->SetSelected(true);
        QSignalSpy log(&eco, &Eco::Log);

        EcoOperation op = Op(EcoOpTypeConnect, 0, 0);
        op.probeRow = 0;
        op.selectedNets = EcoSelectedNets({browser.wide});
        QVERIFY(eco.ApplyOperation(op).HasError());
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).at(0).toString().startsWith(QStringLiteral("Too many nets selected")));
        QVERIFY(log.at(0).at(2).toBool());
        QVERIFY(eco.Tree()->DataGroupAt(0, 0)->ProbeAt(0)->Selected());

        op.selectedNets = EcoSelectedNets({browser.bus});
        QVERIFY(!eco.ApplyOperation(op).HasError());
        for (const EcoItemProbe* probe : eco.Probes(0, 0))
            QVERIFY(!probe->Selected());
        QCOMPARE(eco.Probes(0, 5).size(), 0);

        QVERIFY(eco.ApplyOperation(Op(42, -1, -1)).HasError());
    }
};

ZAR_TEST(EcoOperationTest)
#include "tst_ecooperation.moc"
