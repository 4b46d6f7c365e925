// The ECO item tree and its naming rules: port offsets, bit names, pin
// names, ground position names, and the tree's edits.
#include "ZarTest.h"

#include "EcoFixtures.h"

class EcoItemsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portOffsets_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("triggerOffset");
        QTest::addColumn<int>("dataOffset");
        // Group: DataAndTrigger(4), DataOnly(8), DataAndTrigger(2).
        QTest::newRow("first on the trigger port") << 0 << true << 0 << -1;
        QTest::newRow("data only after a trigger probe") << 1 << true << -1 << 0;
        QTest::newRow("trigger probe after a data-only one lands on the data port") << 2 << true << -1 << 8;
    }
    void portOffsets()
    {
        QFETCH(int, row);
        std::unique_ptr<EcoItemDataGroup> group(MakeGroup({{EcoDataAndTrigger, 4, EcoUnchanged, "a[3..0]"},
                                                           {EcoDataOnly, 8, EcoUnchanged, "b[7..0]"},
                                                           {EcoDataAndTrigger, 2, EcoUnchanged, "c[1..0]"}}));
        int trigger = 99;
        int data = 99;
        const bool found = group->ProbePortOffsets(group->ProbeAt(row), trigger, data);
        QTEST(found, "found");
        QTEST(trigger, "triggerOffset");
        QTEST(data, "dataOffset");
    }

    void portOffsetsTriggerFirst()
    {
        std::unique_ptr<EcoItemDataGroup> group(MakeGroup({{EcoDataAndTrigger, 4, EcoUnchanged, "a[3..0]"},
                                                           {EcoDataAndTrigger, 2, EcoUnchanged, "c[1..0]"},
                                                           {EcoDataOnly, 8, EcoUnchanged, "b[7..0]"}}));
        int trigger = 0;
        int data = 0;
        QVERIFY(group->ProbePortOffsets(group->ProbeAt(1), trigger, data));
        QCOMPARE(trigger, 4);
        QCOMPARE(data, -1);
        QVERIFY(group->ProbePortOffsets(group->ProbeAt(2), trigger, data));
        QCOMPARE(trigger, -1);
        QCOMPARE(data, 0);

        EcoItemProbe stranger;
        QVERIFY(!group->ProbePortOffsets(&stranger, trigger, data));
    }

    void bitNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("bits");
        QTest::newRow("a net names itself") << "u1/n" << 1 << QStringList{"u1/n"};
        QTest::newRow("single-bit bus") << "bus[0..0]" << 1 << QStringList{"bus[0..0]"};
        QTest::newRow("bus[0..0] expands to one bit") << "bus[0..0]" << 2 << QStringList{"bus[0]"};
        QTest::newRow("high to low counts up") << "data[7..4]" << 4
                                               << QStringList{"data[4]", "data[5]", "data[6]", "data[7]"};
        QTest::newRow("low to high counts down") << "data[4..7]" << 4
                                                 << QStringList{"data[7]", "data[6]", "data[5]", "data[4]"};
        QTest::newRow("wide name without range") << "data" << 4 << QStringList();
        QTest::newRow("a huge range is refused") << "d[99999999..0]" << 8 << QStringList();
        QTest::newRow("the whole int range is refused") << "d[2147483647..-2147483648]" << 8 << QStringList();
    }
    void bitNames()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QTEST(ProbeBitNames(name, width), "bits");
    }

    void pinAndGroundNames()
    {
        QCOMPARE(ProbePinNames(1, 0, 5, -1, 3),
                 (QStringList{"cu1_dg0_Trig[5]", "cu1_dg0_Trig[6]", "cu1_dg0_Trig[7]"}));
        QCOMPARE(ProbePinNames(0, 1, -1, 2, 1), QStringList{"cu0_dg1_Data[2]"});
        QCOMPARE(GroundPositionName(0, 2, 4, -1, 8), QStringLiteral("const0_cu0_dg2_Data[11..8]"));
        QCOMPARE(GroundPositionName(0, 2, 1, -1, 8), QStringLiteral("const0_cu0_dg2_Data[8]"));
        QVERIFY(IsGroundNet(QStringLiteral("const0_cu0_dg2_Data[8]")));
        QVERIFY(IsGroundNet(QStringLiteral("GND_net")));
        QVERIFY(!IsGroundNet(QStringLiteral("gnd_net")));
    }

    void treeEdits()
    {
        EcoItemTree tree;
        AddUnit(tree, {MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "n0"}, {EcoDataOnly, 1, EcoAvailable, ""}})});
        EcoItemDataGroup* group = tree.DataGroupAt(0, 0);

        // A place past the end deletes the new group and changes nothing.
        tree.ReplaceDataGroup(0, 1, MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "x"}}));
        QCOMPARE(tree.CaptureUnitAt(0)->Count(), 1);
        QCOMPARE(tree.DataGroupAt(0, 0), group);
        QVERIFY(!tree.DataGroupAt(-1, 0));

        QVERIFY(!tree.AllProbesConnected());
        QCOMPARE(tree.AvailableProbes(), QList<EcoItemProbe*>{group->ProbeAt(1)});
        int cu = -1;
        int dg = -1;
        QVERIFY(tree.FindProbe(group->ProbeAt(1), cu, dg));
        QCOMPARE(cu, 0);
        QCOMPARE(dg, 0);
        group->ProbeAt(1)->SetState(EcoGrounded);
        QVERIFY(tree.AllProbesConnected());

        EcoItemTree empty;
        QVERIFY(empty.AllProbesConnected());
    }

    void moveProbe()
    {
        std::unique_ptr<EcoItemDataGroup> group(MakeGroup({{EcoDataOnly, 1, EcoUnchanged, "p0"},
                                                           {EcoDataOnly, 1, EcoUnchanged, "p1"},
                                                           {EcoDataOnly, 1, EcoUnchanged, "p2"},
                                                           {EcoDataOnly, 1, EcoUnchanged, "p3"},
                                                           {EcoDataOnly, 1, EcoUnchanged, "p4"},
                                                           {EcoDataOnly, 1, EcoUnchanged, "p5"}}));
        group->MoveProbe(5, 2);
        QCOMPARE(group->ProbeAt(2)->Name(), QStringLiteral("p5"));
        group->MoveProbe(2, 5);
        QCOMPARE(group->ProbeAt(4)->Name(), QStringLiteral("p5"));
        group->MoveProbe(0, 6);  // a row past the end: nothing moves
        QCOMPARE(group->ProbeAt(0)->Name(), QStringLiteral("p0"));
    }

    void copyDropsTheName()
    {
        EcoItemProbe probe;
        probe.SetName(QStringLiteral("net"));
        probe.SetWidth(3);
        probe.SetState(EcoAvailable);
        probe.SetSelected(true);
        const EcoItemProbe copy(probe);
        QVERIFY(copy.Name().isEmpty());
        QCOMPARE(copy.Width(), 3);
        QCOMPARE(copy.State(), int(EcoAvailable));
        QVERIFY(copy.Selected());
    }
};

ZAR_TEST(EcoItemsTest)
#include "tst_ecoitems.moc"
