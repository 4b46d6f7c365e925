// The export step and the files it writes beside the IP: the declaration
// files and the instantiation templates, checked for their exact shape and
// compiled with ghdl, iverilog and verilator (the deliberate gaps of the
// templates filled by a small harness), and the netlist renamed after the
// instance, from a netlist the stand-in Vivado wrote.
#include "IpGenTestSupport.h"

#include "ipgen/IPExport.h"
#include "ipgen/IPMakeDeclarations.h"
#include "ipgen/IPMakeTemplate.h"

#include "common/ReturnMessages.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

Part Kintex7() { return {"Kintex-7", "xc7k325tffg900-2", "GTX"}; }

// The netlist the stand-in's write_edif writes for the core's top.
const char* const StandinNetlist =
    "(edif zri_top\n"
    "  (edifversion 2 0 0)\n"
    "  (library work\n"
    "    (cell zri_top_core (celltype GENERIC)\n"
    "      (view netlist (viewtype NETLIST) (interface)))\n"
    "    (cell zri_top (celltype GENERIC)\n"
    "      (view netlist (viewtype NETLIST)\n"
    "        (contents\n"
    "          (instance u_core (viewref netlist (cellref zri_top_core (libraryref work))))\n"
    "          (instance u_top_ref (property ORIG_REF_NAME (string \"zri_top\"))))))\n"
    "  )\n"
    "  (design zri_top\n"
    "    (cellref zri_top (libraryref work)))\n"
    ")\n";

// A project of instance "dbg" (core instance u0_dbg) writing into out/,
// one capture unit of two groups, I2C downstream, two lanes.
struct ExportProject
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/export-XXXXXX")};
    CfgDB project;

    explicit ExportProject(const Part& part = Kintex7(), int flow = CfgDB::FlowRtl)
    {
        MakeProject(project, part);
        project.SetFlow(flow);
        CfgDBRunInsertion* run = project.CoreInsertion()->RunInsertion();
        run->SetIpInstanceName(QStringLiteral("dbg"));
        run->SetInstanceNumber(0);
        run->SetOutputFolder(Out());
        Link()->Connector().SetType(0);
        Link()->Downstream().SetLinkType(0);
        AddUnit(project, 2, 8, 16);
        QDir().mkpath(Out());
        QDir().mkpath(Work());
    }
    CfgDBLinkSettings* Link() { return project.CoreInsertion()->LinkSettings(); }
    void SetLanes(int count)
    {
        for (int i = 0; i < 4; ++i)
            Link()->Upstream().SetMgtEnabled(i, i < count);
    }
    void SetTransceiverDownstream()
    {
        Link()->Connector().SetType(1);
        Link()->Downstream().SetLinkType(1);
    }
    void SetExternalCrossTrigger(bool gated)
    {
        CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
        units->SetCrossTriggeringEnabled(true);
        units->SetClockGating(gated);
        CrossTriggerClockSetting clock;
        clock.CrossTrigTimeRefSource = -1;
        units->SetCrossTriggerClock(clock);
    }
    QString Out() const { return scratch.path() + QStringLiteral("/out"); }
    QString Work() const { return scratch.path() + QStringLiteral("/work"); }
    QString OutFile(const QString& name) const { return Out() + QLatin1Char('/') + name; }
    QString Text(const QString& name) const { return QString::fromUtf8(ReadAll(OutFile(name))); }
    // The four HDL files of the export naming.
    void WriteHdl()
    {
        IPMakeVhdlComponentXil component;
        IPMakeVerilogModuleXil module;
        IPMakeVhdlTemplateXil vho;
        IPMakeVerilogTemplateXil vo;
        component.SetConfig(&project);
        module.SetConfig(&project);
        vho.SetConfiguration(&project);
        vo.SetConfiguration(&project);
        QCOMPARE(component.Generate(), 0u);
        QCOMPARE(module.Generate(), 0u);
        QCOMPARE(vho.WriteFile(), 0u);
        QCOMPARE(vo.WriteFile(), 0u);
    }
    // What synthesis and the constraints step leave in the work folder.
    void FillWork(bool scripts, const QStringList& furtherNetlists = {})
    {
        WriteText(Work() + QStringLiteral("/dbg_wrapper_pinout.xdc"), "# pinout\n");
        WriteText(Work() + QStringLiteral("/dbg_wrapper.xdc"), "# constraints\n");
        WriteText(Work() + QStringLiteral("/dbg_wrapper.edf"), StandinNetlist);
        if (scripts)
            WriteText(Work() + QStringLiteral("/src/zarnith_add_files.tcl"), "# add files\n");
        for (const QString& netlist : furtherNetlists)
            WriteText(Work() + QLatin1Char('/') + netlist, "(edif ila)\n");
    }
};

}  // namespace

class TestIpExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        IpInsertBase::RegisterMetaTypes();
        ReturnMessages::Instance();
    }

    void padRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        QTest::newRow("shorter") << "wire" << 8 << "wire    ";
        QTest::newRow("exact") << "wire" << 4 << "wire";
        QTest::newRow("longer stays whole") << "wire [31:0]" << 4 << "wire [31:0]";
    }
    void padRight()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QTEST(IPMakeTemplate::PadRight(text, width), "padded");
    }

    void verilogTemplateShape()
    {
        ExportProject p;
        p.WriteHdl();
        const QString vo = p.Text(QStringLiteral("dbg_wrapper.vo"));
        QVERIFY(vo.startsWith(QStringLiteral("//\n// Add following lines to the entity to connect the\n"
                                             "// Zarnith IP interface.\n//\n   u0_dbg_SCL,\n   u0_dbg_SDA,\n")));
        QVERIFY(vo.endsWith(QStringLiteral("\n   \n")));
        QVERIFY(vo.contains(QStringLiteral("\n   input  u0_dbg_SCL;\n   inout  u0_dbg_SDA;\n")));
        QVERIFY(vo.contains(QStringLiteral("\n   wire [7:0]      cu0_dg1_Trig;\n")));
        QVERIFY(vo.contains(QStringLiteral("\n   assign cu0_dg0_Data[15:0]           =       // data input for capture unit 0, data group 0\n")));
        QVERIFY(vo.contains(QStringLiteral("\n   dbg_wrapper u_core (\n")));
        QVERIFY(vo.contains(QStringLiteral("\n      .SCL(u0_dbg_SCL),\n")));
        QVERIFY(vo.contains(QStringLiteral("\n      .gt_TX_n(gt_TX_n)\n   );\n\n")));
        QVERIFY(vo.contains(QStringLiteral("\n   assign u0_dbg_gt_TX_1_n          = gt_TX_n[1];\n")));
        QVERIFY(vo.contains(QStringLiteral("= 10'b0; // TxDiffCtrl input")));
        QVERIFY(!vo.contains(QStringLiteral("gt_RX")));
        QVERIFY(!vo.contains(QStringLiteral("SyncOut")));  // 7-series
    }

    void vhdlTemplateShape()
    {
        ExportProject p;
        p.WriteHdl();
        const QString vho = p.Text(QStringLiteral("dbg_wrapper.vho"));
        QVERIFY(vho.startsWith(QStringLiteral("--\n-- Assuming dbg_wrapper_pkg is compiled in library 'work', add\n")));
        QVERIFY(vho.contains(QStringLiteral("library work;\n   use work.dbg_wrapper_pkg.all;\n\n--\n")));
        // The pin column: "u0_dbg_gt_RefClk_p" is 18 characters, plus one.
        QVERIFY(vho.contains(QStringLiteral("\n   u0_dbg_SCL         : in    std_logic;\n")));
        QVERIFY(vho.contains(QStringLiteral("\n   u0_dbg_gt_RefClk_p : in    std_logic;\n")));
        QVERIFY(vho.contains(QStringLiteral("\n   u0_dbg_gt_TX_1_n   : out   std_logic;\n")));
        QVERIFY(vho.contains(QStringLiteral("\n   u_core: dbg_wrapper\n      port map (\n")));
        QVERIFY(vho.contains(QStringLiteral("\n         SCL                 => u0_dbg_SCL,\n")));
        QVERIFY(vho.contains(QStringLiteral("\n         gt_TX_n             => gt_TX_n\n      );\n\n")));
        QVERIFY(vho.contains(QStringLiteral("\n   u0_dbg_gt_TX_0_p          <= gt_TX_p(0);\n")));
        QVERIFY(vho.endsWith(QStringLiteral("\nend block blk_zri;\n\n\n")));
    }

    // The bounds follow the widths without a guard: no lane gives -1, and
    // a unit without trigger bits gets -1 on its trigger vectors.
    void zeroWidthsGiveBoundMinusOne()
    {
        ExportProject p;
        p.SetLanes(0);
        AddUnit(p.project, 1, 0, 0);
        p.WriteHdl();
        const QString vo = p.Text(QStringLiteral("dbg_wrapper.vo"));
        QVERIFY(vo.contains(QStringLiteral("   wire [-1:0]     gt_TX_p;\n")));
        QVERIFY(vo.contains(QStringLiteral("   wire [-1:0]     gt_txdiffctrl_in;\n")));
        QVERIFY(vo.contains(QStringLiteral("   wire [-1:0]     cu1_dg0_Trig;\n")));
        QVERIFY(!vo.contains(QStringLiteral("cu1_dg0_Data")));
        QVERIFY(!vo.contains(QStringLiteral("_gt_TX_0_")));
        const QString vho = p.Text(QStringLiteral("dbg_wrapper.vho"));
        QVERIFY(vho.contains(QStringLiteral("signal gt_TX_n             : std_logic_vector(-1 downto 0);\n")));
        QVERIFY(vho.contains(QStringLiteral("signal gt_txdiffctrl_in    : std_logic_vector(-1 downto 0) := (others => '0');")));
        const QString pkg = p.Text(QStringLiteral("dbg_wrapper_pkg.vhd"));
        QVERIFY(pkg.contains(QStringLiteral("gt_TX_p             : out   std_logic_vector(-1 downto 0);\n")));
        QVERIFY(pkg.contains(QStringLiteral("gt_TX_n             : out   std_logic_vector(-1 downto 0)\n      );\n")));
        const QString module = p.Text(QStringLiteral("dbg_wrapper_module.v"));
        QVERIFY(module.contains(QStringLiteral("      output [-1:0]   gt_TX_n;\n")));
        QVERIFY(module.contains(QStringLiteral("      input  [-1:0]   gt_txdiffctrl_in;\n")));
    }

    void declarationsShape()
    {
        ExportProject p;
        p.WriteHdl();
        const QString pkg = p.Text(QStringLiteral("dbg_wrapper_pkg.vhd"));
        QVERIFY(pkg.startsWith(QStringLiteral("\nlibrary ieee;\n   use ieee.std_logic_1164.all;\n\npackage dbg_wrapper_pkg is\n\n"
                                              "   component dbg_wrapper is\n      port (\n         -- Trigger and Data\n"
                                              "         cu0_Clk             : in    std_logic := '0';\n")));
        QVERIFY(pkg.contains(QStringLiteral("\n\n         -- Downstream I2C\n         SCL                 : in    std_logic := '0';\n")));
        QVERIFY(pkg.contains(QStringLiteral("         gt_RX_n             : in    std_logic := '0';\n")));  // always, open with I2C
        QVERIFY(pkg.endsWith(QStringLiteral("\n      );\n   end component;\n\nend package dbg_wrapper_pkg;\n")));
        const QString module = p.Text(QStringLiteral("dbg_wrapper_module.v"));
        QVERIFY(module.startsWith(QStringLiteral("\nmodule dbg_wrapper (\n   // Trigger and Data\n   cu0_Clk,\n")));
        QVERIFY(module.contains(QStringLiteral("\n   gt_TX_n);\n      \n      // Trigger and Data\n      input           cu0_Clk;\n")));
        QVERIFY(module.contains(QStringLiteral("\n      input  [15:0]   cu0_dg1_Data;\n")));
        QVERIFY(!module.contains(QStringLiteral("gt_RX")));
        QVERIFY(module.endsWith(QStringLiteral("\nendmodule\n")));
    }

    // The templates and declarations see the external cross-trigger as the
    // core's ports do: enabled, with the time reference from outside.
    void crossTriggerPorts_data()
    {
        QTest::addColumn<bool>("gated");
        QTest::addColumn<int>("ports");
        QTest::newRow("four ports") << false << 4;
        QTest::newRow("gated clock adds clkDisable_in") << true << 5;
    }
    void crossTriggerPorts()
    {
        QFETCH(bool, gated);
        QFETCH(int, ports);
        ExportProject p;
        p.SetExternalCrossTrigger(gated);
        p.WriteHdl();
        const QString vo = p.Text(QStringLiteral("dbg_wrapper.vo"));
        QCOMPARE(vo.count(QRegularExpression(QStringLiteral("\\n      \\.(timeClk_in|timeValue_in|crossTrig_in|crossTrig_out|clkDisable_in)\\("))), ports);
        QCOMPARE(vo.contains(QStringLiteral("assign clkDisable_in")), gated);
        const QString module = p.Text(QStringLiteral("dbg_wrapper_module.v"));
        QVERIFY(module.contains(QStringLiteral("      input  [31:0]   timeValue_in;\n")));
        QCOMPARE(module.contains(QStringLiteral("clkDisable_in,")), gated);
        const QString pkg = p.Text(QStringLiteral("dbg_wrapper_pkg.vhd"));
        QVERIFY(pkg.contains(QStringLiteral("         crossTrig_out       : out   std_logic;\n")));
        // An internal time reference: no such ports anywhere.
        CrossTriggerClockSetting internal;
        internal.CrossTrigTimeRefSource = 0;
        p.project.CoreInsertion()->CaptureUnits()->SetCrossTriggerClock(internal);
        p.WriteHdl();
        for (const char* file : {"dbg_wrapper.vo", "dbg_wrapper.vho", "dbg_wrapper_pkg.vhd", "dbg_wrapper_module.v"})
            QVERIFY2(!p.Text(QLatin1String(file)).contains(QStringLiteral("crossTrig")), file);
    }

    // The declarations and the templates with their gaps filled compile:
    // the package and the .vho with ghdl, the module and the .vo with
    // iverilog and verilator.
    void hdlCompiles_data()
    {
        QTest::addColumn<QString>("partName");
        QTest::addColumn<bool>("transceiverDownstream");
        QTest::addColumn<bool>("crossTrigger");
        QTest::addColumn<int>("lanes");
        QTest::newRow("Kintex-7, I2C") << "kintex7" << false << false << 2;
        QTest::newRow("UltraScale+, transceiver, cross-trigger") << "ultrascale+" << true << true << 4;
        QTest::newRow("Kintex-7, one lane, master event") << "kintex7-master" << false << true << 1;
    }
    void hdlCompiles()
    {
        QFETCH(QString, partName);
        QFETCH(bool, transceiverDownstream);
        QFETCH(bool, crossTrigger);
        QFETCH(int, lanes);
        const QString ghdl = Tool("ghdl");
        const QString iverilog = Tool("iverilog");
        const QString verilator = Tool("verilator");
        QVERIFY2(!ghdl.isEmpty() && !iverilog.isEmpty() && !verilator.isEmpty(),
                 "ghdl, iverilog and verilator (scripts/install-deps.sh)");
        ExportProject p(partName.startsWith(QLatin1String("ultrascale")) ? ZynqUltraScalePlus() : Kintex7());
        p.SetLanes(lanes);
        if (transceiverDownstream)
            p.SetTransceiverDownstream();
        if (crossTrigger)
            p.SetExternalCrossTrigger(true);
        if (partName.endsWith(QLatin1String("master")))
            p.project.CoreInsertion()->SetIpType(1);
        AddUnit(p.project, 1, 4, 0);
        p.WriteHdl();
        WriteText(p.OutFile(QStringLiteral("harness.vhd")), VhdlHarness(p.Text(QStringLiteral("dbg_wrapper.vho"))).toUtf8());
        WriteText(p.OutFile(QStringLiteral("harness.v")), VerilogHarness(p.Text(QStringLiteral("dbg_wrapper.vo"))).toUtf8());
        QString output;
        QVERIFY2(RunTool(ghdl, {"-a", "--std=08", "dbg_wrapper_pkg.vhd"}, p.Out(), &output) == 0, qPrintable(output));
        QVERIFY2(RunTool(ghdl, {"-a", "--std=08", "harness.vhd"}, p.Out(), &output) == 0,
                 qPrintable(output + p.Text(QStringLiteral("harness.vhd"))));
        QVERIFY2(RunTool(iverilog, {"-g2005", "-o", "/dev/null", "-s", "harness", "harness.v", "dbg_wrapper_module.v"},
                         p.Out(), &output) == 0,
                 qPrintable(output + p.Text(QStringLiteral("harness.v"))));
        // The module declares the UltraScale sync outputs for every family;
        // a 7-series template leaves them out, as outputs may be.
        QVERIFY2(RunTool(verilator, {"--lint-only", "-Wall", "-Wno-UNDRIVEN", "-Wno-UNUSEDSIGNAL", "-Wno-PINCONNECTEMPTY",
                                     "-Wno-PINMISSING",
                                     "-Wno-DECLFILENAME", "--top-module", "harness", "harness.v",
                                     "dbg_wrapper_module.v"},
                         p.Out(), &output) == 0,
                 qPrintable(output));
    }

    void templateIntoMissingFolder()
    {
        ExportProject p;
        p.project.CoreInsertion()->RunInsertion()->SetOutputFolder(p.Out() + QStringLiteral("/missing"));
        IPMakeVerilogTemplateXil vo;
        vo.SetConfiguration(&p.project);
        QCOMPARE(vo.WriteFile(), 0x80030425u);
        IPMakeVhdlComponentXil component;
        component.SetConfig(&p.project);
        QCOMPARE(component.Generate(), 0x80030424u);
        QVERIFY(!QFileInfo::exists(p.Out() + QStringLiteral("/missing")));
    }

    // The RTL flow on a Kintex-7 part: every file, the netlist's top cell
    // named after the instance.
    void rtlFlowExport()
    {
        ExportProject p;
        p.FillWork(true, {QStringLiteral("ila_a.edn"), QStringLiteral("ila_b.edn")});
        WriteText(p.Work() + QStringLiteral("/sub/ignored.edn"), "x");
        IPExportXil step;
        Recorder recorder;
        recorder.Attach(&step);
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.Work());
        QCOMPARE(step.Run(QString()), 0);
        QStringList files = QDir(p.Out()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({"dbg_wrapper.edf", "dbg_wrapper.vho", "dbg_wrapper.vo", "dbg_wrapper.xdc",
                                     "dbg_wrapper_module.v", "dbg_wrapper_pinout.xdc", "dbg_wrapper_pkg.vhd", "ila_a.edn",
                                     "ila_b.edn", "zarnith_add_files.tcl"}));
        const QString edf = p.Text(QStringLiteral("dbg_wrapper.edf"));
        QVERIFY(edf.startsWith(QStringLiteral("(edif dbg\n")));
        QVERIFY(edf.contains(QStringLiteral("    (cell dbg (celltype GENERIC)\n")));
        QVERIFY(edf.contains(QStringLiteral("  (design dbg\n    (cellref dbg (libraryref work)))\n")));
        QVERIFY(edf.contains(QStringLiteral("    (cell zri_top_core (celltype GENERIC)\n")));
        QVERIFY(edf.contains(QStringLiteral("(cellref zri_top_core (libraryref work))))\n")));
        QVERIFY(edf.contains(QStringLiteral("(property ORIG_REF_NAME (string \"zri_top\"))")));
        QCOMPARE(edf.count(QLatin1Char('\n')), QString::fromLatin1(StandinNetlist).count(QLatin1Char('\n')));
        QCOMPARE(recorder.progress.first(), InsertionProgressState(25, InsertionProgressState::Running));
        QCOMPARE(recorder.progress.last(), InsertionProgressState(25, InsertionProgressState::Done));
        QVERIFY(recorder.logs.contains(QStringLiteral("Exporting files...")));
        QVERIFY(recorder.FinalStatus(25).startsWith(QStringLiteral("Done")));
    }

    // A cached netlist is read instead of the work folder's.
    void cachedNetlistSource()
    {
        ExportProject p;
        p.FillWork(false);
        WriteText(p.Work() + QStringLiteral("/dbg_wrapper.edf"), "(edif other)\n");
        const QString cached = p.scratch.filePath(QStringLiteral("cache/netlist.edf"));
        WriteText(cached, StandinNetlist);
        IPExportXil step;
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.Work());
        QCOMPARE(step.Run(cached), 0);
        QVERIFY(p.Text(QStringLiteral("dbg_wrapper.edf")).startsWith(QStringLiteral("(edif dbg\n")));
        QVERIFY(!QFileInfo::exists(p.OutFile(QStringLiteral("zarnith_add_files.tcl"))));
    }

    void versalNetlistFlow()
    {
        ExportProject p(VersalPrime(), CfgDB::FlowNetlist);
        WriteText(p.Work() + QStringLiteral("/dbg_core_wrapper.xdc"), "# constraints\n");
        WriteText(p.Work() + QStringLiteral("/dbg_core_wrapper.edf"), StandinNetlist);
        WriteText(p.Work() + QStringLiteral("/ila.edn"), "x");
        IPExportXil step;
        Recorder recorder;
        recorder.Attach(&step);
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.Work());
        QCOMPARE(step.Run(QString()), 0);
        QCOMPARE(QDir(p.Out()).entryList(QDir::Files, QDir::Name),
                 QStringList({"dbg_core_wrapper.edf", "dbg_core_wrapper.xdc"}));
        QCOMPARE(recorder.progress.last(), InsertionProgressState(20, InsertionProgressState::Done));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("no constraints") << "no-xdc" << int(0x8003041bu) << QStringList{"dbg_wrapper_pinout.xdc"};
        QTest::newRow("no netlist") << "no-edf" << int(0x80030422u)
                                    << QStringList{"dbg_wrapper.xdc", "dbg_wrapper_pinout.xdc"};
        QTest::newRow("an .edn already exported")
            << "edn-exists" << int(0x80030480u)
            << QStringList{"dbg_wrapper.edf", "dbg_wrapper.xdc", "dbg_wrapper_pinout.xdc", "ila_a.edn"};
        // The declarations come before the templates: a package that cannot
        // be written leaves the netlist exported and no template.
        QTest::newRow("package blocked") << "pkg-blocked" << int(0x80030424u)
                                         << QStringList{"dbg_wrapper.edf", "dbg_wrapper.xdc", "dbg_wrapper_pinout.xdc"};
    }
    void failures()
    {
        QFETCH(QString, damage);
        QFETCH(int, code);
        ExportProject p;
        p.FillWork(false, damage == QLatin1String("edn-exists") ? QStringList{"ila_a.edn"} : QStringList{});
        if (damage == QLatin1String("no-xdc"))
            QFile::remove(p.Work() + QStringLiteral("/dbg_wrapper.xdc"));
        if (damage == QLatin1String("no-edf"))
            QFile::remove(p.Work() + QStringLiteral("/dbg_wrapper.edf"));
        if (damage == QLatin1String("edn-exists"))
            WriteText(p.OutFile(QStringLiteral("ila_a.edn")), "older");
        if (damage == QLatin1String("pkg-blocked"))
            QDir().mkpath(p.OutFile(QStringLiteral("dbg_wrapper_pkg.vhd")));
        IPExportXil step;
        Recorder recorder;
        recorder.Attach(&step);
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.Work());
        QCOMPARE(step.Run(QString()), code);
        QTEST(QDir(p.Out()).entryList(QDir::Files, QDir::Name), "written");
        QCOMPARE(recorder.progress.last(), InsertionProgressState(25, InsertionProgressState::Failed));
        QVERIFY(recorder.AllLogs().contains(QStringLiteral("0x%1").arg(quint32(code), 8, 16, QLatin1Char('0')), Qt::CaseInsensitive));
        QVERIFY(recorder.FinalStatus(25).startsWith(QStringLiteral("Error")));
    }

    void cancelledBeforeTheStart()
    {
        ExportProject p;
        p.FillWork(false);
        IPExportXil step;
        Recorder recorder;
        recorder.Attach(&step);
        step.SetConfiguration(&p.project);
        step.SetWorkFolder(p.Work());
        step.SetCancel(true);
        QCOMPARE(step.Run(QString()), 0);
        QVERIFY(QDir(p.Out()).entryList(QDir::Files).isEmpty());
        QCOMPARE(recorder.progress.last(), InsertionProgressState(25, InsertionProgressState::NoChange));
        QVERIFY(recorder.FinalStatus(25).startsWith(QStringLiteral("Cancelled")));
    }
};

ZAR_TEST(TestIpExport)
#include "tst_ipexport.moc"
