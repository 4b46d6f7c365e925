// Dumps written by real simulators, Icarus Verilog (iverilog, vvp) and GHDL
// (--vcd), of small designs of the test's own, opened as the wave panel
// opens them: the values they dump, x, z and GHDL's U read as 0, H as 1 and
// L as 0, the time scale kept as time units per second, and the import
// log. Skipped when the simulator is not installed.
#include "ImportTestUtil.h"

#include "viewer/importexport/ImportIntf.h"

#include <QStandardPaths>

using namespace ImportTestUtil;

namespace {

// A clock of period 10 up to 30, a counter value set at 12 and 22 (unknown
// before), and a bit registered from it at each rising edge; the clock and
// the counter also seen through the ports of a sub module.
const char* const CounterVerilog = R"(`timescale 1ns/1ns
module sub(input clk, input [7:0] cnt, output reg q);
  always @(posedge clk) q <= cnt[0];
endmodule
module top;
  reg clk = 0;
  reg [7:0] cnt;
  wire q;
  sub u(.clk(clk), .cnt(cnt), .q(q));
  always #5 clk = ~clk;
  initial begin
    $dumpfile("top.vcd");
    $dumpvars(0, top);
    #12 cnt = 8'd3;
    #10 cnt = 8'd200;
    #10 $finish;
  end
endmodule
)";

const char* const CounterVhdl = R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
entity tb is end entity;
architecture sim of tb is
  signal clk : std_logic := '0';
  signal cnt : unsigned(7 downto 0);
  signal q : std_logic;
begin
  clk <= not clk after 5 ns when now < 30 ns;
  process begin
    wait for 12 ns; cnt <= to_unsigned(3, 8);
    wait for 10 ns; cnt <= to_unsigned(200, 8);
    wait;
  end process;
  process (clk) begin
    if rising_edge(clk) then q <= cnt(0); end if;
  end process;
end architecture;
)";

// Weak and unknown levels of std_logic, as a pulled-up line shows them.
const char* const WeakLevelsVhdl = R"(library ieee;
use ieee.std_logic_1164.all;
entity tb is end entity;
architecture sim of tb is
  signal pull : std_logic := 'U';
  signal weak : std_logic := 'Z';
  signal v : std_logic_vector(3 downto 0) := "UUUU";
  signal fine : std_logic := '0';
begin
  process begin
    wait for 10 ns; pull <= 'H'; weak <= 'L'; v <= "HL01"; fine <= '1';
    wait for 10 ns; pull <= '0'; weak <= 'W'; v <= "Z-XU";
    wait for 10 ns; pull <= 'H'; weak <= '1'; v <= "1111"; fine <= '0';
    wait;
  end process;
end architecture;
)";

// The values, then the time units per second, then the import log.
QString Import(const QString& vcd)
{
    ImportWatcher watcher;
    QString sdf;
    QStringList log;
    const qint32 code = ImportWaveFile(vcd, nullptr, &sdf,
                                       [&log](const QString& text, ZarLog::MessageType) { log << text; });
    if (code != 0)
        return QStringLiteral("import failed with %1: %2").arg(code).arg(watcher.Boxes().isEmpty() ? QString() : watcher.Boxes()[0].text);
    SdfIntf database;
    const qint64 rate = database.Open(new SdfFileLocal(sdf)) == 0 ? database.TimeUnitsPerSecond() : -1;
    return Dump(sdf) + QStringLiteral("\nunits per second %1\nlog: %2").arg(rate).arg(log.join(QLatin1Char('|')));
}

QString RunGhdl(const QString& folder, const QString& ghdl, const QString& stopTime)
{
    QString failed = RunTool(folder, ghdl, {QStringLiteral("-a"), QStringLiteral("tb.vhd")});
    if (failed.isEmpty())
        failed = RunTool(folder, ghdl, {QStringLiteral("-e"), QStringLiteral("tb")});
    if (failed.isEmpty())
        failed = RunTool(folder, ghdl,
                         {QStringLiteral("-r"), QStringLiteral("tb"), QStringLiteral("--vcd=tb.vcd"),
                          QStringLiteral("--stop-time=") + stopTime});
    return failed;
}

}  // namespace

class VcdSimulatorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void icarusVerilog()
    {
        const QString iverilog = QStandardPaths::findExecutable(QStringLiteral("iverilog"));
        const QString vvp = QStandardPaths::findExecutable(QStringLiteral("vvp"));
        if (iverilog.isEmpty() || vvp.isEmpty())
            QSKIP("Icarus Verilog (iverilog, vvp) is not installed");
        const QString folder = Folder(QStringLiteral("icarus"));
        QVERIFY(WriteFile(folder + QStringLiteral("/top.v"), CounterVerilog));
        QCOMPARE(RunTool(folder, iverilog, {QStringLiteral("-o"), QStringLiteral("top.vvp"), QStringLiteral("top.v")}),
                 QString());
        QCOMPARE(RunTool(folder, vvp, {QStringLiteral("-n"), QStringLiteral("top.vvp")}), QString());
        const QByteArray dump = ReadFile(folder + QStringLiteral("/top.vcd"));
        // What makes this dump worth reading: multi-line header blocks, bx
        // values, and codes shared by a net and the port it reaches.
        QVERIFY(dump.contains("$date\n"));
        QVERIFY(dump.contains("bx "));

        QCOMPARE(Import(folder + QStringLiteral("/top.vcd")),
                 QStringLiteral("samples 33\n"
                                "/top/q 1: 0=0 15=1 25=0\n"
                                "/top/clk 1: 0=0 5=1 10=0 15=1 20=0 25=1 30=0\n"
                                "/top/cnt 8: 0=00000000 12=00000011 22=11001000\n"
                                "/top/u/clk 1: 0=0 5=1 10=0 15=1 20=0 25=1 30=0\n"
                                "/top/u/cnt 8: 0=00000000 12=00000011 22=11001000\n"
                                "/top/u/q 1: 0=0 15=1 25=0\n"
                                "units per second 1000000000\n"
                                "log: 4 signals held x/z values, shown as 0."));
    }

    // Times in femtoseconds; names with their range in one word; U, H, L,
    // Z, W, - and X.
    void ghdl_data()
    {
        QTest::addColumn<QByteArray>("vhdl");
        QTest::addColumn<QString>("stopTime");
        QTest::addColumn<QList<QByteArray>>("dumpHolds");
        QTest::addColumn<QString>("imported");
        QTest::newRow("counter") << QByteArray(CounterVhdl) << "32ns"
                                 << QList<QByteArray>{" cnt[7:0] $end", "bUUUUUUUU"}
                                 << "samples 30000001\n"
                                    "/tb/clk 1: 0=0 5000000=1 10000000=0 15000000=1 20000000=0 25000000=1 30000000=0\n"
                                    "/tb/cnt[7:0] 8: 0=00000000 12000000=00000011 22000000=11001000\n"
                                    "/tb/q 1: 0=0 15000000=1 25000000=0\n"
                                    "units per second 1000000000000000\n"
                                    "log: 2 signals held x/z values, shown as 0.";
        QTest::newRow("weak levels") << QByteArray(WeakLevelsVhdl) << "40ns"
                                     << QList<QByteArray>{"\nH!\n", "\nL\"\n", "bZ-XU"}
                                     << "samples 30000001\n"
                                        "/tb/pull 1: 0=0 10000000=1 20000000=0 30000000=1\n"
                                        "/tb/weak 1: 0=0 30000000=1\n"
                                        "/tb/v[3:0] 4: 0=0000 10000000=1001 20000000=0000 30000000=1111\n"
                                        "/tb/fine 1: 0=0 10000000=1 30000000=0\n"
                                        "units per second 1000000000000000\n"
                                        "log: 3 signals held x/z values, shown as 0.";
    }

    void ghdl()
    {
        QFETCH(QByteArray, vhdl);
        QFETCH(QString, stopTime);
        QFETCH(QList<QByteArray>, dumpHolds);
        QFETCH(QString, imported);
        const QString ghdl = QStandardPaths::findExecutable(QStringLiteral("ghdl"));
        if (ghdl.isEmpty())
            QSKIP("GHDL is not installed");
        const QString folder = Folder(QStringLiteral("ghdl"));
        QVERIFY(WriteFile(folder + QStringLiteral("/tb.vhd"), vhdl));
        QCOMPARE(RunGhdl(folder, ghdl, stopTime), QString());
        // What makes the dump worth reading.
        const QByteArray dump = ReadFile(folder + QStringLiteral("/tb.vcd"));
        for (const QByteArray& part : qAsConst(dumpHolds))
            QVERIFY2(dump.contains(part), part.constData());
        QCOMPARE(Import(folder + QStringLiteral("/tb.vcd")), imported);
    }
};

ZAR_TEST(VcdSimulatorsTest)
#include "tst_vcdsimulators.moc"
