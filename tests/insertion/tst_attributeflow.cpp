// The attribute flow: net properties of the user's design read into capture
// units, data groups and probes, with their checks and the dialog that shows
// them. Vivado's replies come from a table of commands.
#include "ZarTest.h"

#include "ModalDialogs.h"

#include "insertion/AttributeFlow.h"
#include "insertion/AttributeFlowDialog.h"

#include "common/ZarHelpers.h"
#include "common/ZarLogWidget.h"
#include "common/ZarTableWidget.h"

#include <QComboBox>
#include <QTextDocument>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Vivado as a table: the reply of each command, or a failure code; commands
// not in the table reply with an empty text. Every command is recorded.
struct ScriptedVivado
{
    QMap<QString, QString> replies;
    QMap<QString, int> failures;
    QStringList sent;

    AttributeFlow::Query Query()
    {
        return [this](const QString& command, QString* reply) {
            sent.append(command);
            if (failures.contains(command))
                return failures.value(command);
            *reply = replies.value(command);
            return 0;
        };
    }

    void Property(const QString& name, const QStringList& nets)
    {
        replies[NetsQuery(name)] = nets.join(QLatin1Char(' '));
    }
    void GroupClock(const QStringList& nets, const QString& clocks)
    {
        QString names;
        for (const QString& net : nets)
            names += QLatin1Char(' ') + net;
        replies[GroupClockQuery(names)] = clocks;
    }

    static QString NetsQuery(const QString& name)
    {
        return QStringLiteral("get_nets -hierarchical -top_net_of_hierarchical_group -filter { %1 != \"\" }").arg(name);
    }
    static QString GroupClockQuery(const QString& names)
    {
        return QStringLiteral("get_clocks -of_objects [ all_fanin -flat -startpoints_only [get_nets [get_nets {%1}]]]")
            .arg(names);
    }
    static QString ProbeClockQuery(const QString& name)
    {
        return QStringLiteral(
                   "get_clocks -of_objects [ all_fanin -flat -startpoints_only [get_nets -segments [get_nets {%1}]]]")
            .arg(name);
    }
    static QString ListQuery() { return QStringLiteral("list_property -class net -regexp ZAR.*"); }
};

QStringList Bits(const QString& base, int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names.append(QStringLiteral("%1[%2]").arg(base).arg(i));
    return names;
}

QStringList Nets(const QString& base, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("%1_%2").arg(base).arg(i));
    return names;
}

// "index clock: group(probe/width/clock, ...) group(...)" per capture unit.
QStringList Describe(const AttributeTree& tree)
{
    QStringList units;
    for (const AttibCU* unit : tree.captureUnits) {
        QString text = QStringLiteral("%1 %2:").arg(unit->index).arg(unit->clock);
        for (const AttibDG* group : unit->dataGroups) {
            QStringList probes;
            for (const AttibProbe* probe : group->probes)
                probes.append(QStringLiteral("%1/%2/%3").arg(probe->name).arg(probe->Width()).arg(probe->clock));
            text += QStringLiteral(" %1(%2)").arg(group->index).arg(probes.join(QStringLiteral(", ")));
        }
        units.append(text);
    }
    return units;
}

QStringList TreeTexts(const QTreeWidgetItem* item, int depth = 0)
{
    QStringList texts{QString(depth * 2, QLatin1Char(' ')) + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        texts += TreeTexts(item->child(i), depth + 1);
    return texts;
}

}  // namespace

class AttributeFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void propertyGrammar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("form");  // 0 none, 1 data group probe, 2 clock, 3 unassigned probe
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("group");
        QTest::newRow("data group probe") << "ZAR.CU1.DG0.PROBE" << 1 << 1 << 0;
        QTest::newRow("leading zeros name the same numbers") << "ZAR.CU01.DG007.PROBE" << 1 << 1 << 7;
        QTest::newRow("clock") << "ZAR.CU12.CLK" << 2 << 12 << 0;
        QTest::newRow("unassigned probe") << "ZAR.PROBE" << 3 << 0 << 0;
        QTest::newRow("a clock of a data group is ignored") << "ZAR.CU0.DG1.CLK" << 0 << 0 << 0;
        QTest::newRow("a probe of a capture unit is ignored") << "ZAR.CU0.PROBE" << 0 << 0 << 0;
        QTest::newRow("names are case-sensitive") << "zar.cu0.dg0.probe" << 0 << 0 << 0;
        QTest::newRow("a tail beyond PROBE is ignored") << "ZAR.CU0.DG0.PROBES" << 0 << 0 << 0;
        QTest::newRow("no number is no property") << "ZAR.CUx.CLK" << 0 << 0 << 0;
    }
    void propertyGrammar()
    {
        QFETCH(QString, name);
        QFETCH(int, form);
        QFETCH(int, unit);
        QFETCH(int, group);
        int foundUnit = -5;
        int foundGroup = -5;
        const bool dataGroup = AttributeFlow::ParseDataGroupProperty(name, &foundUnit, &foundGroup);
        QCOMPARE(dataGroup, form == 1);
        if (dataGroup) {
            QCOMPARE(foundUnit, unit);
            QCOMPARE(foundGroup, group);
        }
        foundUnit = -5;
        const bool clock = AttributeFlow::ParseClockProperty(name, &foundUnit);
        QCOMPARE(clock, form == 2);
        if (clock)
            QCOMPARE(foundUnit, unit);
        QCOMPARE(AttributeFlow::IsUnassignedProperty(name), form == 3);
    }

    void busOfEightWithItsClock()
    {
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] = QStringLiteral("ZAR.CU1.CLK ZAR.CU1.DG0.PROBE");
        vivado.Property(QStringLiteral("ZAR.CU1.DG0.PROBE"), Bits(QStringLiteral("d"), 0, 7));
        vivado.Property(QStringLiteral("ZAR.CU1.CLK"), {QStringLiteral("clk_a")});
        vivado.GroupClock(Bits(QStringLiteral("d"), 0, 7), QStringLiteral("clk_a"));
        AttributeFlow flow(vivado.Query());
        const ZarRes result = flow.ReadAttributes();
        QVERIFY(result.IsEmpty());
        QCOMPARE(Describe(flow.Tree()), QStringList{"0 clk_a: 0(d[7..0]/8/clk_a)"});
        QCOMPARE(flow.Tree().captureUnits.first()->dataGroups.first()->probes.first()->bits.size(), 8);
        QCOMPARE(vivado.sent.value(1), QStringLiteral("current_instance"));
    }

    void emptyListingEndsTheRead()
    {
        ScriptedVivado vivado;
        AttributeFlow flow(vivado.Query());
        QVERIFY(flow.ReadAttributes().IsEmpty());
        QVERIFY(flow.Tree().captureUnits.isEmpty());
        QCOMPARE(vivado.sent, QStringList{ScriptedVivado::ListQuery()});
    }

    void captureUnitsInPropertyNameOrder()
    {
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] =
            QStringLiteral("ZAR.CU2.DG0.PROBE ZAR.CU10.DG0.PROBE ZAR.CU0.CLK ZAR.CU0.DG0.CLK ZAR.CU0.PROBE");
        vivado.Property(QStringLiteral("ZAR.CU2.DG0.PROBE"), {QStringLiteral("b")});
        vivado.Property(QStringLiteral("ZAR.CU10.DG0.PROBE"), {QStringLiteral("a")});
        vivado.Property(QStringLiteral("ZAR.CU0.CLK"), {QStringLiteral("clk_b"), QStringLiteral("clk_a")});
        vivado.Property(QStringLiteral("ZAR.CU0.DG0.CLK"), {QStringLiteral("x")});
        vivado.Property(QStringLiteral("ZAR.CU0.PROBE"), {QStringLiteral("y")});
        AttributeFlow flow(vivado.Query());
        QVERIFY(flow.ReadAttributes().IsEmpty());
        // CU10 sorts before CU2; a clock alone still makes a numbered unit
        // (the first of its nets in natural order); the other forms are left.
        QCOMPARE(Describe(flow.Tree()), (QStringList{"0 : 0(a/1/)", "1 : 0(b/1/)", "2 clk_a:"}));
    }

    void unassignedProbesGroupedByClockAndSplit()
    {
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] = QStringLiteral("ZAR.PROBE");
        const QStringList fast = Nets(QStringLiteral("f"), 25);
        const QStringList slow = Nets(QStringLiteral("s"), 3);
        QStringList all = fast + slow;
        std::sort(all.begin(), all.end(), NaturalLessNoCase);
        vivado.Property(QStringLiteral("ZAR.PROBE"), all);
        vivado.GroupClock(all, QStringLiteral("zclk aclk"));
        for (const QString& net : fast)
            vivado.replies[ScriptedVivado::ProbeClockQuery(net)] = QStringLiteral("zclk");
        for (const QString& net : slow)
            vivado.replies[ScriptedVivado::ProbeClockQuery(net)] = QStringLiteral("aclk");
        AttributeFlow flow(vivado.Query());
        QVERIFY(flow.ReadAttributes().IsEmpty());
        QList<int> sizes;
        QStringList clocks;
        for (const AttibCU* unit : flow.Tree().captureUnits) {
            sizes.append(unit->dataGroups.first()->probes.size());
            clocks.append(unit->clock);
        }
        QCOMPARE(clocks, (QStringList{"aclk", "zclk", "zclk", "zclk"}));
        QCOMPARE(sizes, (QList<int>{3, 10, 10, 5}));
        QCOMPARE(flow.Tree().captureUnits.at(2)->dataGroups.first()->probes.first()->name, QStringLiteral("f_10"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(flow.Tree().captureUnits.at(i)->index, i);
    }

    void splitStopsAtSixteenCaptureUnits()
    {
        ScriptedVivado vivado;
        QStringList names;
        for (int i = 0; i < 15; ++i)
            names.append(QStringLiteral("ZAR.CU%1.DG0.PROBE").arg(i + 100));
        names.append(QStringLiteral("ZAR.PROBE"));
        vivado.replies[ScriptedVivado::ListQuery()] = names.join(QLatin1Char(' '));
        for (int i = 0; i < 15; ++i)
            vivado.Property(names.at(i), {QStringLiteral("n%1").arg(i)});
        vivado.Property(QStringLiteral("ZAR.PROBE"), Nets(QStringLiteral("u"), 12));
        AttributeFlow flow(vivado.Query());
        const ZarRes result = flow.ReadAttributes();
        QCOMPARE(result.Codes(), QList<quint32>{0x80010b01});
        QCOMPARE(result.Entry(0).severity, 3);
        QCOMPARE(flow.Tree().captureUnits.size(), 16);
        QCOMPARE(flow.Tree().captureUnits.last()->dataGroups.first()->probes.size(), 12);
    }

    void busBitsMerge_data()
    {
        QTest::addColumn<QStringList>("nets");
        QTest::addColumn<QStringList>("clocks");
        QTest::addColumn<QString>("probes");
        QTest::newRow("a gap ends the run") << QStringList{"bus[3]", "bus[1]", "bus[0]"} << QStringList{}
                                            << "bus[1..0]/2/c, bus[3]/1/c";
        QTest::newRow("bits sort naturally") << QStringList{"a[10]", "a[9]"} << QStringList{} << "a[10..9]/2/c";
        QTest::newRow("bits with two clocks make a bus without clock")
            << QStringList{"m[0]", "m[1]"} << QStringList{"c1", "c2"} << "m[1..0]/2/";
        QTest::newRow("names that are no bits stay") << QStringList{"x", "y[]z"} << QStringList{} << "x/1/c, y[]z/1/c";
    }
    void busBitsMerge()
    {
        QFETCH(QStringList, nets);
        QFETCH(QStringList, clocks);
        QFETCH(QString, probes);
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] = QStringLiteral("ZAR.CU0.DG0.PROBE");
        vivado.Property(QStringLiteral("ZAR.CU0.DG0.PROBE"), nets);
        QStringList sorted = nets;
        std::sort(sorted.begin(), sorted.end(), NaturalLessNoCase);
        if (clocks.isEmpty()) {
            vivado.GroupClock(sorted, QStringLiteral("c"));
        } else {
            vivado.GroupClock(sorted, clocks.join(QLatin1Char(' ')));
            for (int i = 0; i < sorted.size(); ++i)
                vivado.replies[ScriptedVivado::ProbeClockQuery(sorted.at(i))] = clocks.at(i);
        }
        AttributeFlow flow(vivado.Query());
        QVERIFY(flow.ReadAttributes().IsEmpty());
        QCOMPARE(Describe(flow.Tree()), QStringList{QStringLiteral("0 : 0(%1)").arg(probes)});
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QList<quint32>>("codes");
        QTest::addColumn<int>("units");
        QTest::newRow("listing") << ScriptedVivado::ListQuery() << QList<quint32>{0x80010b02} << 0;
        QTest::newRow("current instance") << "current_instance" << QList<quint32>{0x80010b03} << 0;
        QTest::newRow("nets") << ScriptedVivado::NetsQuery(QStringLiteral("ZAR.CU0.DG0.PROBE"))
                              << QList<quint32>{0x80010b04} << 0;
        QTest::newRow("clocks of a group: the other groups are still read")
            << ScriptedVivado::GroupClockQuery(QStringLiteral(" a")) << QList<quint32>{0x80010b05} << 2;
    }
    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(QList<quint32>, codes);
        QFETCH(int, units);
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] = QStringLiteral("ZAR.CU0.DG0.PROBE ZAR.CU1.DG0.PROBE");
        vivado.Property(QStringLiteral("ZAR.CU0.DG0.PROBE"), {QStringLiteral("a")});
        vivado.Property(QStringLiteral("ZAR.CU1.DG0.PROBE"), {QStringLiteral("b")});
        vivado.failures[failing] = -1;
        AttributeFlow flow(vivado.Query());
        const ZarRes result = flow.ReadAttributes();
        QCOMPARE(result.Codes(), codes);
        QCOMPARE(flow.Tree().captureUnits.size(), units);
        // A failed group query leaves the numbering undone.
        if (units)
            QVERIFY(vivado.sent.contains(ScriptedVivado::GroupClockQuery(QStringLiteral(" b"))));
    }

    void checksOfSizeAndClock()
    {
        AttributeTree tree;
        AttibCU* unit = new AttibCU(0, QStringLiteral("clk"));
        tree.captureUnits.append(unit);
        AttibDG* group = new AttibDG(0);
        unit->dataGroups.append(group);
        for (int i = 0; i < 11; ++i)
            group->probes.append(new AttibProbe(AttibProbe::Single, QStringLiteral("n%1").arg(i), QStringLiteral("clk")));
        group->probes.at(4)->clock = QStringLiteral("other");
        ProbeGroupNode root;
        ZarRes result;
        CheckAttributeTree(tree, &root, result);
        QCOMPARE(result.Codes(), (QList<quint32>{0x80030381, 0x80030382}));
        QCOMPARE(result.Entry(0).text, QStringLiteral("Data group 0 in capture unit 0 has 11 signals, which is more "
                                                      "than the maximum of 10 signals."));
        QCOMPARE(result.Entry(1).text, QStringLiteral("Probe 'n4' in capture unit 0, data group 0, has clock 'other', "
                                                      "but doesn not match the capture unit clock 'clk'."));
        QCOMPARE(root.children.size(), 1);
        const ProbeGroupNode* groupNode = root.children.first()->children.first();
        QCOMPARE(groupNode->kind, int(ProbeGroupNode::DataGroup));
        QCOMPARE(groupNode->messages.size(), 1);
        QCOMPARE(groupNode->children.first()->kind, int(ProbeGroupNode::Probe));
        QCOMPARE(groupNode->children.first()->index, 4);
    }

    // The read, then the dialog, as the capture units page shows them.
    void dialogShowsTwelveProbesAsAnError()
    {
        ScriptedVivado vivado;
        vivado.replies[ScriptedVivado::ListQuery()] = QStringLiteral("ZAR.CU0.DG0.PROBE ZAR.CU0.CLK");
        const QStringList nets = Nets(QStringLiteral("s"), 12);
        vivado.Property(QStringLiteral("ZAR.CU0.DG0.PROBE"), nets);
        vivado.Property(QStringLiteral("ZAR.CU0.CLK"), {QStringLiteral("clk")});
        vivado.GroupClock(nets, QStringLiteral("clk"));
        AttributeFlow flow(vivado.Query());
        QVERIFY(flow.ReadAttributes().IsEmpty());

        AttributeFlowDialog dialog;
        WhenShown<AttributeFlowDialog>([](AttributeFlowDialog* shown) { shown->reject(); });
        QVERIFY(dialog.ShowAttributes(&flow.Tree()).IsEmpty());
        QCOMPARE(dialog.Table()->rowCount(), 12);
        QCOMPARE(dialog.Table()->item(0, 0)->text(), QStringLiteral("s_0"));
        QCOMPARE(dialog.Table()->item(0, 1)->text(), QStringLiteral("1"));
        QCOMPARE(dialog.Table()->item(0, 2)->text(), QStringLiteral("clk"));
        QCOMPARE(qobject_cast<QComboBox*>(dialog.Table()->cellWidget(11, 5))->currentText(),
                 QStringLiteral("Data and Trigger"));
        const QString log = dialog.LogWidget()->toPlainText();
        QCOMPARE(log.trimmed().count(QLatin1Char('\n')), 0);
        QVERIFY(log.trimmed().endsWith(QStringLiteral("Error : Data group 0 in capture unit 0 has 12 signals, which is "
                                                      "more than the maximum of 10 signals.")));
        QVERIFY(dialog.LogWidget()->document()->toHtml().contains(QStringLiteral("#ff5555")));
        QCOMPARE(dialog.MessageTree()->headerItem()->text(0), QStringLiteral("Messages"));
        QCOMPARE(TreeTexts(dialog.MessageTree()->topLevelItem(0)),
                 (QStringList{"Root", "  CaptureUnit", "    DataGroup",
                              "      Data group 0 in capture unit 0 has 12 signals, which is more than the maximum "
                              "of 10 signals."}));
    }

    void dialogWithoutFailuresKeepsLogAndTreeEmpty()
    {
        AttributeTree tree;
        AttributeFlowDialog dialog;
        dialog.Populate(&tree);
        QCOMPARE(dialog.Table()->rowCount(), 0);
        QVERIFY(dialog.LogWidget()->toPlainText().isEmpty());
        QCOMPARE(dialog.MessageTree()->topLevelItemCount(), 0);
        QCOMPARE(dialog.MessageTree()->headerItem()->text(0), QStringLiteral("1"));
    }

    void contextMenuOnlyWithASelection()
    {
        AttributeTree tree;
        AttibCU* unit = new AttibCU(0, QStringLiteral("clk"));
        tree.captureUnits.append(unit);
        unit->dataGroups.append(new AttibDG(0));
        unit->dataGroups.first()->probes.append(new AttibProbe(AttibProbe::Single, "a", "clk"));
        AttributeFlowDialog dialog;
        dialog.Populate(&tree);
        QStringList opened;
        connect(&dialog, &AttributeFlowDialog::ContextMenuOpening, this, [&opened](QMenu* menu) {
            for (QAction* action : menu->actions())
                opened.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        dialog.TableContextMenu(QPoint(5, 5));
        QVERIFY(opened.isEmpty());
        dialog.Table()->selectRow(0);
        dialog.TableContextMenu(QPoint(5, 5));
        QCOMPARE(opened, (QStringList{"Select clock", "-", "Remove nets", "Select data type", "-",
                                      "Move to capture unit", "Move to data group"}));
        QCOMPARE(dialog.Table()->item(0, 0)->text(), QStringLiteral("a"));
    }
};

ZAR_TEST(AttributeFlowTest)
#include "tst_attributeflow.moc"
