// The netlist explorer: how search replies become net and bus records, the
// queries it builds, and the searches as the net connection dialog runs
// them against a user's Vivado (the stand-in) on loopback.
#include "ZarTest.h"

#include "insertion/NetEntry.h"
#include "insertion/NetlistExplorer.h"

#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"

#include "LinkedVivado.h"

#include <QSignalSpy>
#include <QtConcurrent>

namespace {

// A design with a bus split into two runs, single bits that only look like
// buses, clocks, a marked net and a flip-flop output, below two levels.
const char* const TestDesign = R"(
version 2022.2
separator /
designs {
    {NAME synth_1 TOP top PART xc7k325tffg900-2}
}
cells {
    {NAME u_core REF_NAME core IS_PRIMITIVE 0}
    {NAME u_core/u_sub REF_NAME sub IS_PRIMITIVE 0}
    {NAME u_core/u_fifo REF_NAME fifo IS_PRIMITIVE 0}
    {NAME {u_core/q_reg} REF_NAME FDRE IS_PRIMITIVE 1 PRIMITIVE_GROUP FLOP_LATCH}
    {NAME u_core/u_sub/u_leaf REF_NAME leaf IS_PRIMITIVE 0}
    {NAME u_io REF_NAME io IS_PRIMITIVE 0}
    {NAME clk_IBUF_inst REF_NAME IBUF IS_PRIMITIVE 1}
}
nets {
    {NAME clk TYPE SIGNAL}
    {NAME clk_BUFG TYPE GLOBAL_CLOCK}
    {NAME {u_core/d[0]} TYPE SIGNAL}
    {NAME {u_core/d[1]} TYPE SIGNAL}
    {NAME {u_core/d[2]} TYPE SIGNAL}
    {NAME {u_core/d[9]} TYPE SIGNAL}
    {NAME {u_core/d[10]} TYPE SIGNAL}
    {NAME {u_core/x[a]} TYPE SIGNAL}
    {NAME {u_core/y[3]_q} TYPE SIGNAL MARK_DEBUG true}
    {NAME u_core/q TYPE SIGNAL}
    {NAME u_core/core_clk TYPE LOCAL_CLOCK}
    {NAME {u_core/u_sub/s[0]} TYPE SIGNAL}
}
pins {
    {NAME u_core/q_reg/Q CELL u_core/q_reg NET u_core/q DIRECTION OUT}
}
)";

struct Explorer
{
    explicit Explorer(const QString& name) : linked(name), explorer(&linked.program.intf) {}
    bool Link() { return linked.folder.WriteDesign(QString::fromLatin1(TestDesign)) && linked.Link(); }

    static QStringList Names(const QList<Net*>* nets)
    {
        QStringList names;
        for (const Net* net : *nets)
            names << net->name;
        return names;
    }

    LinkedVivado linked;
    NetlistExplorer explorer;
};

}  // namespace

class NetlistExplorerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void groupsBusBits_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("runs of bits fold, look-alikes stay single")
            << "d[0] d[1] d[2] {a[3]} x[a] y[3]_q d[9] d[10]"
            << QStringList{"a[3]", "d[2..0]", "d[10..9]", "x[a]", "y[3]_q"};
        QTest::newRow("a gap splits a bus") << "d[0] d[2]" << QStringList{"d[0]", "d[2]"};
        QTest::newRow("bits in any order") << "d[3] d[1] d[2] d[0]" << QStringList{"d[3..0]"};
        QTest::newRow("bases differ") << "a/d[0] b/d[1]" << QStringList{"a/d[0]", "b/d[1]"};
        QTest::newRow("empty brackets are no bit") << "d[] d[0]" << QStringList{"d[0]", "d[]"};
        QTest::newRow("blanks between names") << "  n1   {n2}  " << QStringList{"n1", "n2"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void groupsBusBits()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, names);
        QCOMPARE(NetlistExplorer::GroupNetNames(reply), names);
    }

    void netQueries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("markDebug");
        QTest::addColumn<bool>("flipFlops");
        QTest::addColumn<bool>("nameFilter");
        QTest::addColumn<bool>("hierarchical");
        QTest::addColumn<int>("matchType");
        QTest::addColumn<QString>("namePattern");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain search ends in a lone blank")
            << "SIGNAL" << false << false << false << false << 0 << "" << ""
            << "get_nets -filter {TYPE=~SIGNAL} ";
        QTest::newRow("marked, named, hierarchical, with pattern")
            << "SIGNAL" << true << false << true << true << 0 << "*cnt*" << "*"
            << "get_nets -filter {TYPE=~SIGNAL && MARK_DEBUG==true && NAME=~\"*cnt*\"} -hierarchical *";
        QTest::newRow("clock search by regular expression")
            << "*CLOCK*" << false << false << true << false << 1 << "clk.*" << ""
            << "get_nets -filter {TYPE=~.*CLOCK.* && NAME=~\"clk.*\"} -regexp  ";
        QTest::newRow("regular expression without case")
            << "SIGNAL" << false << false << true << false << 2 << "a" << ""
            << "get_nets -filter {TYPE=~SIGNAL && NAME=~\"a\"} -regexp -nocase ";
        QTest::newRow("match type without a name condition writes no option")
            << "*CLOCK*" << false << false << false << false << 1 << "clk.*" << ""
            << "get_nets -filter {TYPE=~*CLOCK*} ";
        QTest::newRow("empty name pattern is no condition")
            << "SIGNAL" << false << false << true << false << 1 << "" << ""
            << "get_nets -filter {TYPE=~SIGNAL} ";
        QTest::newRow("flip-flop outputs, hierarchical")
            << "SIGNAL" << false << true << true << true << 2 << "q*" << "p"
            << "get_nets -of_objects [get_pins -of_objects [get_cells -filter {PRIMITIVE_GROUP==FLOP_LATCH || "
               "PRIMITIVE_GROUP==REGISTER} -hierarchical] -filter {NAME=~*/Q}] -filter {TYPE=~SIGNAL && "
               "NAME=~\"q*\"} -regexp -nocase p";
    }
    void netQueries()
    {
        QFETCH(QString, type);
        QFETCH(bool, markDebug);
        QFETCH(bool, flipFlops);
        QFETCH(bool, nameFilter);
        QFETCH(bool, hierarchical);
        QFETCH(int, matchType);
        QFETCH(QString, namePattern);
        QFETCH(QString, pattern);
        QFETCH(QString, query);
        NetSearchFilter filter;
        filter.nameFilterEnabled = nameFilter;
        filter.hierarchical = hierarchical;
        filter.matchType = matchType;
        filter.namePattern = namePattern;
        filter.pattern = pattern;
        QCOMPARE(NetlistExplorer::NetQuery(type, markDebug, flipFlops, filter), query);
    }

    // The top design, the separator and the hierarchy as the net connection
    // dialog walks it.
    void hierarchy()
    {
        Explorer fixture(QStringLiteral("explorer-hierarchy"));
        QVERIFY(fixture.Link());
        NetlistExplorer& explorer = fixture.explorer;

        QString top = QStringLiteral("stale");
        QCOMPARE(explorer.TopDesign(&top), 0);
        QCOMPARE(top, QStringLiteral("top"));
        QCOMPARE(explorer.HierarchySeparator(), QStringLiteral("/"));

        QStringList cells;
        QCOMPARE(explorer.ChildCells(QString(), &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core", "u_io"}));
        // Leading separators, and a trailing separator with an asterisk, go.
        QCOMPARE(explorer.ChildCells(QStringLiteral("//u_core/*"), &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core/u_sub", "u_core/u_fifo"}));
        // Vivado warns when nothing matches.
        QCOMPARE(explorer.ChildCells(QStringLiteral("u_io"), &cells), -2);

        Cell root;
        Cell core(&root);
        core.name = QStringLiteral("u_core");
        Cell sub(&core);
        sub.name = QStringLiteral("u_sub");
        NetEntry::SetSeparator(explorer.HierarchySeparator());
        QCOMPARE(explorer.ChildCellsOfEntry(&root, &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core", "u_io"}));
        QCOMPARE(explorer.ChildCellsOfEntry(nullptr, &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core", "u_io"}));
        QCOMPARE(explorer.ChildCellsOfEntry(&sub, &cells), 0);
        QCOMPARE(cells, QStringList{"u_core/u_sub/u_leaf"});

        // Several cells in one exchange.
        QCOMPARE(explorer.ModuleHierarchy({&core, &sub}, &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core/u_sub", "u_core/u_fifo", "u_core/u_sub/u_leaf"}));
        // A cell without submodules among them: no warning spoils the list.
        Cell io(&root);
        io.name = QStringLiteral("u_io");
        QCOMPARE(explorer.ModuleHierarchy({&io, &core}, &cells), 0);
        QCOMPARE(cells, (QStringList{"u_core/u_sub", "u_core/u_fifo"}));
    }

    void findNetsAndClocks()
    {
        Explorer fixture(QStringLiteral("explorer-nets"));
        QVERIFY(fixture.Link());
        NetlistExplorer& explorer = fixture.explorer;
        QSignalSpy status(&explorer, &NetlistExplorer::Status);

        QList<Net*>* nets = nullptr;
        QString error = QStringLiteral("stale");
        QCOMPARE(explorer.FindNets(QStringLiteral("u_core"), false, false, nullptr, &nets, &error), 0);
        QCOMPARE(error, QString());
        QCOMPARE(Explorer::Names(nets),
                 (QStringList{"u_core/d[2..0]", "u_core/d[10..9]", "u_core/q", "u_core/x[a]", "u_core/y[3]_q"}));
        QCOMPARE(nets->first()->parent, nullptr);
        QCOMPARE(status.first().at(0).toString(), QStringLiteral("Finding nets..."));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("Sorting signals..."));

        NetSearchFilter filter;
        QCOMPARE(explorer.FindNets(QStringLiteral("u_core"), true, false, &filter, &nets, &error), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{"u_core/y[3]_q"});
        QCOMPARE(explorer.FindNets(QStringLiteral("u_core"), false, true, &filter, &nets, &error), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{"u_core/q"});
        filter.nameFilterEnabled = true;
        filter.namePattern = QStringLiteral("*d*");
        QCOMPARE(explorer.FindNets(QString(), false, false, &filter, &nets, &error), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{});
        filter.hierarchical = true;
        QCOMPARE(explorer.FindNets(QString(), false, false, &filter, &nets, &error), 0);
        QCOMPARE(Explorer::Names(nets), (QStringList{"u_core/d[2..0]", "u_core/d[10..9]"}));

        QCOMPARE(explorer.FindClocks(QString(), false, false, nullptr, &nets, &error), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{"clk_BUFG"});
        QCOMPARE(status.at(status.count() - 2).at(0).toString(), QStringLiteral("Finding clocks..."));
        Cell root;
        Cell core(&root);
        core.name = QStringLiteral("u_core");
        QCOMPARE(explorer.FindClocks(&core, false, false, nullptr, &nets), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{"u_core/core_clk"});
    }

    // A cell the design lacks: the path form hands the text to its caller,
    // the cell form logs it with a box; the list is empty either way.
    void missingCell()
    {
        Explorer fixture(QStringLiteral("explorer-missing"));
        QVERIFY(fixture.Link());
        NetlistExplorer& explorer = fixture.explorer;
        QSignalSpy logs(&explorer, &NetlistExplorer::Log);

        QList<Net*>* nets = nullptr;
        QCOMPARE(explorer.FindNets(QStringLiteral("u_core"), false, false, nullptr, &nets, nullptr), 0);
        QVERIFY(!nets->isEmpty());
        QString error;
        QCOMPARE(explorer.FindNets(QStringLiteral("u_gone"), false, false, nullptr, &nets, &error), -1);
        QCOMPARE(error, QStringLiteral("Failed to find cell u_gone."));
        QVERIFY(nets->isEmpty());
        QCOMPARE(logs.count(), 0);

        Cell root;
        Cell gone(&root);
        gone.name = QStringLiteral("u_gone");
        QCOMPARE(explorer.FindNets(&gone, false, false, nullptr, &nets), -1);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.first().at(0).toString(), QStringLiteral("Failed to find cell u_gone."));
        QCOMPARE(logs.first().at(1).toUInt(), quint32(ZarLog::Error));
        QCOMPARE(logs.first().at(2).toBool(), true);
    }

    // The net connection dialog searches from a pool task while the GUI
    // thread keeps serving events.
    void searchFromAPoolTask()
    {
        Explorer fixture(QStringLiteral("explorer-pool"));
        QVERIFY(fixture.Link());
        QList<Net*>* nets = nullptr;
        QFuture<int> search = QtConcurrent::run([&] {
            QString error;
            return fixture.explorer.FindNets(QStringLiteral("u_core/u_sub"), false, false, nullptr, &nets, &error);
        });
        QVERIFY(ZarTest::WaitFor([&] { return search.isFinished(); }, 20000));
        QCOMPARE(search.result(), 0);
        QCOMPARE(Explorer::Names(nets), QStringList{"u_core/u_sub/s[0]"});
    }

    // A design without hierarchy: the child-cell reply is empty, which
    // gives one empty name.
    void flatDesign()
    {
        LinkedVivado linked(QStringLiteral("explorer-flat"));
        QVERIFY(linked.folder.WriteDesign(QStringLiteral(
            "version 2022.2\nseparator /\ncells {\n    {NAME clk_IBUF_inst REF_NAME IBUF IS_PRIMITIVE 1}\n}\n")));
        QVERIFY(linked.Link());
        NetlistExplorer explorer(&linked.program.intf);
        Cell root;
        QStringList cells;
        QCOMPARE(explorer.ChildCellsOfEntry(&root, &cells), 0);
        QCOMPARE(cells, QStringList{QString()});
        // No design open: an empty top name, and no error.
        QString top = QStringLiteral("stale");
        QCOMPARE(explorer.TopDesign(&top), 0);
        QCOMPARE(top, QString());
    }

    // Not linked: every query fails with the link's code and nothing is kept.
    void withoutLink()
    {
        CfgDB project;
        VivadoIntf intf(&project);
        NetlistExplorer explorer(&intf);
        QString top;
        QVERIFY(explorer.TopDesign(&top) != 0);
        QCOMPARE(top, QString());
        QCOMPARE(explorer.HierarchySeparator(), QString());
        QList<Net*>* nets = nullptr;
        QString error;
        QVERIFY(explorer.FindNets(QString(), false, false, nullptr, &nets, &error) != 0);
        QVERIFY(nets->isEmpty());
    }
};

ZAR_TEST(NetlistExplorerTest)
#include "tst_netlistexplorer.moc"
