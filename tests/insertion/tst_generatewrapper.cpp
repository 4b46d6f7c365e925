// The Versal RTL wrapper generation as the page and the insertion run use
// it: the six steps on a project, the files in the output folder (checked
// with ghdl, iverilog and verilator against stand-ins of the device
// primitives and of the block design's wrapper), the checks that stop a
// run, the scripts' values and their quoting, the pinout file, and the
// pure rules behind them (port lists, channel mapping, clock divider).
#include "tests/ipgen/IpGenTestSupport.h"

#include "insertion/GenerateWrapperWorker.h"
#include "insertion/IPConstraints.h"
#include "ipgen/WrapperFiles.h"

#include "common/ZarMsgBox.h"
#include "transceiver/Mgt.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

Part Kintex7() { return {"Kintex-7", "xc7k325tffg900-2", "GTX"}; }

// A Versal project of instance "dbg" writing into out/: one capture unit of
// two groups (8 trigger, 16 data-only bits), 10 Gb/s from 156.25 MHz.
struct WrapperProject
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/wrapper-XXXXXX")};
    CfgDB project;

    explicit WrapperProject(const Part& part = VersalPrime(), int flow = CfgDB::FlowRtl)
    {
        MakeProject(project, part);
        project.SetFlow(flow);
        CfgDBRunInsertion* run = project.CoreInsertion()->RunInsertion();
        run->SetIpInstanceName(QStringLiteral("dbg"));
        run->SetOutputFolder(Out());
        AddUnit(project, 2, 8, 16);
        QDir().mkpath(Out());
        MgtXil::SetModelsCfg(MgtXil::Instances(), Link());
    }
    ~WrapperProject() { MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr); }

    CfgDBLinkSettings* Link() { return project.CoreInsertion()->LinkSettings(); }
    void SetTransceivers(std::initializer_list<int> enabled)
    {
        for (int i = 0; i < 4; ++i)
            Link()->Upstream().SetMgtEnabled(i, false);
        for (const int i : enabled)
            Link()->Upstream().SetMgtEnabled(i, true);
    }
    void SetLane(int lane)
    {
        for (int i = 0; i < 4; ++i)
            Link()->Downstream().SetLaneEnabled(i, i == lane);
    }
    QString Out() const { return scratch.path() + QStringLiteral("/out"); }
    QString Text(const QString& name) const { return QString::fromUtf8(ReadAll(Out() + QLatin1Char('/') + name)); }
    QStringList OutFiles() const { return QDir(Out()).entryList(QDir::Files, QDir::Name); }
};

// What a worker reports.
struct Run
{
    explicit Run(CfgDB* project, bool quiet = false) : worker(project, quiet) {}

    GenerateWrapperWorker worker;
    QSignalSpy started{&worker, &GenerateWrapperWorker::StartElapsedTimer};
    QSignalSpy stopped{&worker, &GenerateWrapperWorker::StopElapsedTimer};
    QSignalSpy done{&worker, &GenerateWrapperWorker::Done};
    QSignalSpy logs{&worker, &GenerateWrapperWorker::Log};

    QStringList Texts() const
    {
        QStringList texts;
        for (const QList<QVariant>& line : logs)
            texts << line.at(0).toString();
        return texts;
    }
    QList<int> Stops() const
    {
        QList<int> values;
        for (const QList<QVariant>& stop : stopped)
            values << int(stop.at(0).value<WrapperProgress::Progress>());
        return values;
    }
};

const QStringList StepTexts{"Checking configuration...",   "Configuring IP wrapper...",
                            "Generating pinout file...",    "Generating block design scripts...",
                            "Generating project scripts...", "Generating wrapper files..."};

}  // namespace

class GenerateWrapperTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    // Both flows run the six steps and fill the output folder: the RTL flow
    // with four HDL files, the netlist flow with six.
    void flowsFillTheOutputFolder_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QStringList>("files");
        const QStringList common{"dbg_gt_wrapper.v",         "dbg_gt_wrapper.vhd",     "dbg_wrapper.v",
                                 "dbg_wrapper.vhd",          "dbg_wrapper.vho",        "dbg_wrapper.vo",
                                 "dbg_wrapper_pinout.xdc",   "generate_gt_link_bd.tcl", "non_project_mode_read_files.tcl",
                                 "project_mode_add_files.tcl"};
        QTest::newRow("RTL: four HDL files") << int(CfgDB::FlowRtl) << common;
        QStringList netlist = common;
        netlist << "dbg_core_dummy.v"
                << "dbg_core_dummy.vhd";
        netlist.sort();
        QTest::newRow("netlist: six HDL files, with the core stand-in") << int(CfgDB::FlowNetlist) << netlist;
    }

    void flowsFillTheOutputFolder()
    {
        QFETCH(int, flow);
        QFETCH(QStringList, files);
        WrapperProject p(VersalPrime(), flow);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        QCOMPARE(p.OutFiles(), files);
        QCOMPARE(run.started.count(), 6);
        QCOMPARE(run.Stops(), (QList<int>{2, 2, 2, 2, 2, 2}));
        QCOMPARE(run.done.count(), 1);
        QStringList expected = StepTexts;
        expected << "Successfully created the IP wrapper";
        QCOMPARE(run.Texts(), expected);
        QVERIFY(p.Text(QStringLiteral("non_project_mode_read_files.tcl"))
                    .contains(flow == CfgDB::FlowRtl ? QLatin1String("set mode \"rtl\"")
                                                     : QLatin1String("set mode \"netlist\"")));
        // The templates are gone from the working folder once read.
        QStringList left;
        for (const QString& name : QDir(run.worker.WorkFolder() + QStringLiteral("/src/versal")).entryList(QDir::Files))
            if (name.contains(QLatin1String("_x.")) && !name.startsWith(QLatin1String("zri1_")))
                left << name;
        QVERIFY2(left.isEmpty() || flow == CfgDB::FlowRtl, qPrintable(left.join(QLatin1Char(' '))));
    }

    // Quiet, as the insertion run calls it: the six step texts and nothing
    // else; earlier files of the same names are replaced.
    void quietRunReplacesEarlierFiles()
    {
        WrapperProject p;
        WriteText(p.Out() + QStringLiteral("/dbg_wrapper.vhd"), "old\n");
        p.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetSamplingFrequency(100000000);
        Run run(&p.project, true);
        QCOMPARE(run.worker.Run(true), 0);
        QCOMPARE(run.Texts(), StepTexts);
        QVERIFY(p.Text(QStringLiteral("dbg_wrapper.vhd")).startsWith(QLatin1String("----")));
    }

    // The transceivers in use decide the channel blocks and the mapping
    // onto the serial pins.
    void transceiversOneAndThree()
    {
        WrapperProject p;
        p.SetTransceivers({1, 3});
        p.SetLane(3);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const QString vhdl = p.Text(QStringLiteral("dbg_gt_wrapper.vhd"));
        QVERIFY(vhdl.contains(QLatin1String("gttxp_out(0)       <= GT_Serial_gtx_p(1);\n")));
        QVERIFY(vhdl.contains(QLatin1String("gttxp_out(1)       <= GT_Serial_gtx_p(3);\n")));
        QVERIFY(vhdl.contains(QLatin1String("gttxn_out(1)       <= GT_Serial_gtx_n(3);\n")));
        QVERIFY(vhdl.contains(QLatin1String("GT_Serial_grx_p(3) <= gtrxp_in;\n")));
        QVERIFY(vhdl.contains(QLatin1String("g_CHANNELS        : natural := 2;")));
        QVERIFY(vhdl.contains(QLatin1String("g_RX_CHANNEL      : natural := 1;")));
        QVERIFY(vhdl.contains(QLatin1String("ch1_txdata_ext")));
        QVERIFY(!vhdl.contains(QLatin1String("ch2_txdata_ext")));
        QVERIFY(!vhdl.contains(QLatin1String("with_channel")));
        const QString verilog = p.Text(QStringLiteral("dbg_gt_wrapper.v"));
        QVERIFY(verilog.contains(QLatin1String("assign gttxp_out[1]       = GT_Serial_gtx_p[3];\n")));
        QVERIFY(verilog.contains(QLatin1String("assign GT_Serial_grx_n[3] = gtrxn_in;\n")));
        QVERIFY(p.Text(QStringLiteral("generate_gt_link_bd.tcl")).contains(QLatin1String("set used_channels { 1 3 }\n")));
        QVERIFY(p.Text(QStringLiteral("generate_gt_link_bd.tcl")).contains(QLatin1String("set rx_channel_index 3\n")));
    }

    void usedChannels_data()
    {
        QTest::addColumn<QList<int>>("enabled");
        QTest::addColumn<QString>("line");
        QTest::newRow("0 and 1") << QList<int>{0, 1} << "set used_channels { 0 1 }\nset rx_channel_index 0\n";
        QTest::newRow("0 and 2") << QList<int>{0, 2} << "set used_channels { 0 2 }\nset rx_channel_index 0\n";
        QTest::newRow("all four") << QList<int>{0, 1, 2, 3} << "set used_channels { 0 1 2 3 }\n";
    }

    void usedChannels()
    {
        QFETCH(QList<int>, enabled);
        QFETCH(QString, line);
        WrapperProject p;
        for (int i = 0; i < 4; ++i)
            p.Link()->Upstream().SetMgtEnabled(i, enabled.contains(i));
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const QString script = p.Text(QStringLiteral("generate_gt_link_bd.tcl"));
        QVERIFY2(script.contains(line), qPrintable(script.left(1500)));
    }

    // The values of the block design script for 10 Gb/s from 156.25 MHz.
    void blockDesignValues()
    {
        WrapperProject p;
        p.Link()->Downstream().SetLinkRateDivision(2);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const QString script = p.Text(QStringLiteral("generate_gt_link_bd.tcl"));
        for (const char* line :
             {"set top_name dbg\n", "set overwrite 1\n", "set part xcvm1802-vsva2197-2MP-e-S\n",
              "set gt_type GTY\n", "set tx_line_rate 10\n", "set tx_refclk_frequency 156.25\n",
              "set tx_user_data_width 64\n", "set tx_int_data_width 64\n", "set rx_line_rate 5\n",
              "set rx_user_data_width 32\n", "set rx_int_data_width 32\n", "set ins_loss_nyq 20\n",
              "set apb_frequency 156.25\n"})
            QVERIFY2(script.contains(QLatin1String(line)), line);
        QVERIFY(!script.contains(QRegularExpression(QStringLiteral("<[A-Z_]+>"))));
    }

    // A name from the project cannot run a command in the scripts: tclsh
    // reads every filled parameter line back as the literal text.
    void scriptsQuoteTheInstanceName()
    {
        const QString tclsh = Tool("tclsh");
        QVERIFY2(!tclsh.isEmpty(), "tclsh (scripts/install-deps.sh)");
        WrapperProject p;
        const QString hostile = QStringLiteral("a\"; exec touch pwned; set b \"[exec touch pwned]$env(HOME)\\{}");
        p.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(hostile);
        Run run(&p.project);
        // The HDL of such a name is the user's to fix; the scripts are
        // written before the wrapper templates are asked for the name.
        run.worker.Run(false);
        GenerateWrapperWorker scripts(&p.project, true);
        QCOMPARE(scripts.ExtractArchive(), 0);
        QCOMPARE(scripts.GenerateBlockDesignScript(), 0);
        QCOMPARE(scripts.GenerateProjectScripts(), 0);
        for (const char* script : {"generate_gt_link_bd.tcl", "project_mode_add_files.tcl",
                                   "non_project_mode_read_files.tcl"}) {
            const QString text = p.Text(QLatin1String(script));
            const QString line = text.mid(text.indexOf(QLatin1String("set top_name ")))
                                     .section(QLatin1Char('\n'), 0, 0);
            WriteText(p.scratch.path() + QStringLiteral("/probe.tcl"),
                      line.toUtf8() + "\nputs -nonewline $top_name\n");
            QString output;
            QCOMPARE(RunTool(tclsh, {QStringLiteral("probe.tcl")}, p.scratch.path(), &output), 0);
            QCOMPARE(output, hostile);
            QVERIFY(!QFile::exists(p.scratch.path() + QStringLiteral("/pwned")));
        }
    }

    // The project script, run by tclsh over recorded Vivado commands: it
    // builds the block design from its own folder and adds the wrapper's
    // files; a Vivado older than 2023.2 or a missing catalogue IP stops it
    // before anything is added.
    void projectScriptRuns_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("missingIp");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("printed");
        QTest::newRow("2024.2 adds the files") << "2024.2" << "" << true << "ZARNITH::INFO: IP wrapper processing completed.";
        QTest::newRow("2023.2 warns and adds") << "2023.2" << "" << true << "is not officially supported";
        QTest::newRow("2023.1 is too old") << "2023.1" << "" << false << "ZARNITH::WARNING: Aborting adding files due to previous error.";
        QTest::newRow("a missing IP stops") << "2024.2" << "xilinx.com:ip:xlconcat:2.1" << false
                                           << "ZARNITH::ERROR: These IPs are not in the catalogue: xilinx.com:ip:xlconcat:2.1";
    }

    void projectScriptRuns()
    {
        QFETCH(QString, version);
        QFETCH(QString, missingIp);
        QFETCH(bool, added);
        QFETCH(QString, printed);
        const QString tclsh = Tool("tclsh");
        QVERIFY2(!tclsh.isEmpty(), "tclsh (scripts/install-deps.sh)");
        WrapperProject p(VersalPrime(), CfgDB::FlowNetlist);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const QString fake = ZarTest::SourceDir() + QStringLiteral("/tests/insertion/data/vivado_bd_calls.tcl");
        WriteText(p.scratch.path() + QStringLiteral("/session.tcl"),
                  QStringLiteral("set ::fake_version %1\nset ::fake_project 0\nset ::fake_language VHDL\n"
                                 "set ::fake_missing_ip {%2}\nsource {%3}\nsource {%4/project_mode_add_files.tcl}\n"
                                 "foreach call $::calls { puts \"CALL: $call\" }\n")
                      .arg(version, missingIp, fake, p.Out())
                      .toUtf8());
        QString output;
        QCOMPARE(RunTool(tclsh, {QStringLiteral("session.tcl")}, p.scratch.path(), &output), 0);
        QVERIFY2(output.contains(printed), qPrintable(output));
        const bool versionAccepted = version != QLatin1String("2023.1");
        QCOMPARE(output.contains(QStringLiteral("A local project is created to generate the block design "
                                                "(%1/project_1/project_1.xpr)")
                                     .arg(p.Out())),
                 versionAccepted);
        const bool addedWrapper = output.contains(QStringLiteral("CALL: add_files -norecurse {%1/dbg_wrapper.vhd %1/dbg_gt_wrapper.vhd %1/dbg_core_dummy.vhd}").arg(p.Out()));
        QVERIFY2(addedWrapper == added, qPrintable(output));
        if (added) {
            QVERIFY(output.contains(QLatin1String("CALL: make_wrapper -files dbg_gt_link.bd -top")));
            QVERIFY(output.contains(QLatin1String("CALL: create_bd_port -dir O -from 127 -to 0 ch1_rxdata_ext")));
            QVERIFY(!output.contains(QLatin1String("ch2_rxdata_ext")));
            QVERIFY(output.contains(QStringLiteral("CALL: add_files -fileset constrs_1 -norecurse %1/dbg_wrapper_pinout.xdc").arg(p.Out())));
        }
    }

    // The non-project script in the RTL flow reads the block design's
    // wrapper and the wrapper's files; the core netlist comes from the IP
    // export, so without it the script says so, and it tells when to read
    // the core's constraints.
    void nonProjectScriptRuns()
    {
        const QString tclsh = Tool("tclsh");
        QVERIFY2(!tclsh.isEmpty(), "tclsh (scripts/install-deps.sh)");
        WrapperProject p(VersalPrime(), CfgDB::FlowRtl);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const QString fake = ZarTest::SourceDir() + QStringLiteral("/tests/insertion/data/vivado_bd_calls.tcl");
        WriteText(p.scratch.path() + QStringLiteral("/session.tcl"),
                  QStringLiteral("set ::fake_version 2024.2\nset ::fake_project 1\nset ::fake_language Verilog\n"
                                 "set ::fake_missing_ip {}\nsource {%1}\nsource {%2/non_project_mode_read_files.tcl}\n"
                                 "foreach call $::calls { puts \"CALL: $call\" }\nputs \"PWD: [pwd]\"\n")
                      .arg(fake, p.Out())
                      .toUtf8());
        QString output;
        QCOMPARE(RunTool(tclsh, {QStringLiteral("session.tcl")}, p.scratch.path(), &output), 0);
        for (const QString& expected :
             {QStringLiteral("CALL: read_verilog %1/dbg_gt_link/hdl/dbg_gt_link_wrapper.v").arg(p.Out()),
              QStringLiteral("CALL: read_verilog %1/dbg_wrapper.v").arg(p.Out()),
              QStringLiteral("CALL: read_verilog %1/dbg_gt_wrapper.v").arg(p.Out()),
              QStringLiteral("ZARNITH::CRITICAL WARNING: File not found (%1/dbg_core_wrapper.edf).").arg(p.Out()),
              QStringLiteral("CALL: read_xdc %1/dbg_wrapper_pinout.xdc").arg(p.Out()),
              QStringLiteral("read_xdc -ref dbg_core_wrapper %1/dbg_core_wrapper.xdc").arg(p.Out()),
              QStringLiteral("PWD: %1").arg(p.scratch.path())})
            QVERIFY2(output.contains(expected), qPrintable(expected + QLatin1Char('\n') + output));
        QVERIFY(!output.contains(QLatin1String("A local project is created")));
    }

    // The first check that fails ends the run at step 1; later rows are not
    // touched.
    void emptyInstanceNameStopsAtTheFirstStep()
    {
        WrapperProject p;
        p.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QString());
        QSignalSpy boxes(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), int(0x8003041cu));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(run.started.count(), 1);
        QCOMPARE(run.Stops(), QList<int>{1});
        QCOMPARE(run.Texts(), (QStringList{"Checking configuration...", "Failed to create the IP wrapper"}));
        QCOMPARE(run.done.count(), 1);
        QVERIFY(p.OutFiles().isEmpty());
    }

    void checks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("checkUserClock");
        QTest::addColumn<int>("code");
        QTest::newRow("no output folder") << "folder" << false << int(0x8003041du);
        QTest::newRow("no upstream transceiver") << "upstream" << false << int(0x80030511u);
        QTest::newRow("transceiver downstream without a lane") << "lane" << false << int(0x80030512u);
        QTest::newRow("reference clock out of range") << "refclk" << false << int(0x80030513u);
        QTest::newRow("user clock checked by the insertion run") << "none" << true << int(0x8003051au);
        QTest::newRow("user clock not checked by the page") << "none" << false << 0;
        QTest::newRow("a data group without probe") << "group" << false << int(0x80030510u);
    }

    void checks()
    {
        QFETCH(QString, change);
        QFETCH(bool, checkUserClock);
        QFETCH(int, code);
        WrapperProject p;
        p.Link()->Downstream().SetLinkType(1);
        if (change == QLatin1String("folder"))
            p.project.CoreInsertion()->RunInsertion()->SetOutputFolder(QString());
        else if (change == QLatin1String("upstream"))
            p.SetTransceivers({});
        else if (change == QLatin1String("lane"))
            p.SetLane(-1);
        else if (change == QLatin1String("refclk"))
            p.Link()->RefClock().SetFrequency(1000.0);
        else if (change == QLatin1String("group"))
            p.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->AddDataGroup();
        GenerateWrapperWorker worker(&p.project, true);
        QCOMPARE(worker.CheckConfiguration(checkUserClock), code);
    }

    // A relative folder is taken against the current folder; a missing one
    // is made (boxes off answer Yes).
    void missingRelativeFolderIsMade()
    {
        WrapperProject p;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(p.scratch.path());
        p.project.CoreInsertion()->RunInsertion()->SetOutputFolder(QStringLiteral("made/here"));
        Run run(&p.project);
        const int result = run.worker.Run(false);
        QDir::setCurrent(previous);
        QCOMPARE(result, 0);
        QVERIFY(QFileInfo::exists(p.scratch.path() + QStringLiteral("/made/here/dbg_wrapper.vhd")));
        QVERIFY(QFileInfo::exists(p.scratch.path() + QStringLiteral("/made/here/dbg_wrapper.vho")));
    }

    // Only the Versal folder holds the wrapper templates: the others fail
    // before any rename, naming the family and the missing template (not
    // the run's temporary folder).
    void otherFamiliesFailAtTheRenames_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("missing");
        QTest::newRow("7-series: the first template") << "Kintex-7" << "7serie/zri_gt_wrapper_x.vhd";
        QTest::newRow("UltraScale: the second template") << "Kintex UltraScale" << "ultrascale/zri_gt_wrapper_x.v";
    }

    void otherFamiliesFailAtTheRenames()
    {
        QFETCH(QString, family);
        QFETCH(QString, missing);
        WrapperProject p(family == QLatin1String("Kintex-7") ? Kintex7() : KintexUltraScale());
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), int(0x80030484u));
        QCOMPARE(run.Stops(), (QList<int>{2, 1}));
        const QString expected = QStringLiteral("There are no RTL wrapper templates for the %1 family (no %2 in the IP "
                                                "archive).\nMessage id : 0x80030484")
                                     .arg(p.project.CoreInsertion()->LinkSettings()->Fpga().Family(), missing);
        QVERIFY2(run.Texts().contains(expected), qPrintable(run.Texts().join(QLatin1Char('\n'))));
        QVERIFY(!run.Texts().join(QLatin1Char('\n')).contains(run.worker.WorkFolder()));
        QVERIFY(p.OutFiles().isEmpty());
    }

    // A file that cannot be written fails its step; the output folder keeps
    // what was written before.
    void blockedScriptFailsStepFive()
    {
        WrapperProject p;
        QDir().mkpath(p.Out() + QStringLiteral("/non_project_mode_read_files.tcl/blocker"));
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), int(0x80030414u));
        QCOMPARE(run.Stops(), (QList<int>{2, 2, 2, 2, 1}));
        QVERIFY(QFileInfo::exists(p.Out() + QStringLiteral("/generate_gt_link_bd.tcl")));
        QVERIFY(!QFileInfo::exists(p.Out() + QStringLiteral("/project_mode_add_files.tcl")));
    }

    // The pinout file names the transceiver pins of the bank in the device
    // database's order (transmit ports counted over the used transceivers,
    // the receive pair of the downstream lane) and the chosen reference
    // clock input with its period.
    void pinoutFile()
    {
        WrapperProject p;
        p.SetTransceivers({0, 2});
        p.SetLane(0);
        p.Link()->Downstream().SetLinkType(1);
        p.Link()->Upstream().SetBank(QStringLiteral("200"));
        p.Link()->RefClock().SetBank(QStringLiteral("200"));
        p.Link()->RefClock().SetRefClock(1);
        GenerateWrapperWorker worker(&p.project, true);
        QCOMPARE(worker.GeneratePinoutFile(), 0);
        QCOMPARE(p.Text(QStringLiteral("dbg_wrapper_pinout.xdc")),
                 QStringLiteral("\n#\n# MGT data\n#\n"
                                "set_property PACKAGE_PIN A3 [get_ports u0_dbg_gt_TX_0_p]\n"
                                "set_property PACKAGE_PIN A4 [get_ports u0_dbg_gt_TX_0_n]\n"
                                "set_property PACKAGE_PIN A11 [get_ports u0_dbg_gt_RX_p]\n"
                                "set_property PACKAGE_PIN A12 [get_ports u0_dbg_gt_RX_n]\n"
                                "set_property PACKAGE_PIN A7 [get_ports u0_dbg_gt_TX_1_p]\n"
                                "set_property PACKAGE_PIN A8 [get_ports u0_dbg_gt_TX_1_n]\n"
                                "\n#\n# MGT clock\n#\n"
                                "set_property PACKAGE_PIN A21 [get_ports u0_dbg_gt_RefClk_p]\n"
                                "create_clock -period 6.4 -name u0_dbg_refclk [get_ports u0_dbg_gt_RefClk_p]\n"
                                "set_property PACKAGE_PIN A22 [get_ports u0_dbg_gt_RefClk_n]\n"
                                "\n"));
    }

    void pinoutFolderMissing()
    {
        WrapperProject p;
        p.project.CoreInsertion()->RunInsertion()->SetOutputFolder(p.scratch.path() + QStringLiteral("/none"));
        GenerateWrapperWorker worker(&p.project, true);
        QCOMPARE(worker.GeneratePinoutFile(), int(0x80030505u));
    }
};

// The generated HDL compiles: both flows, GTY and GTM, VHDL with ghdl,
// Verilog with iverilog and verilator, and the wrapper's instantiation
// templates (.vo and .vho, gaps filled) instantiate the generated wrapper.
class WrapperHdlCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void generatedHdlCompiles_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("crossTrigger");
        QTest::newRow("RTL, GTY, cross-trigger ports") << int(CfgDB::FlowRtl) << "GTY" << true;
        QTest::newRow("RTL, GTM") << int(CfgDB::FlowRtl) << "GTM" << false;
        QTest::newRow("netlist, GTY") << int(CfgDB::FlowNetlist) << "GTY" << false;
        QTest::newRow("netlist, GTM, cross-trigger") << int(CfgDB::FlowNetlist) << "GTM" << true;
    }

    void generatedHdlCompiles()
    {
        QFETCH(int, flow);
        QFETCH(QString, type);
        QFETCH(bool, crossTrigger);
        const QString ghdl = Tool("ghdl");
        const QString iverilog = Tool("iverilog");
        const QString verilator = Tool("verilator");
        QVERIFY2(!ghdl.isEmpty() && !iverilog.isEmpty() && !verilator.isEmpty(),
                 "ghdl, iverilog and verilator (scripts/install-deps.sh)");
        WrapperProject p(VersalPrime(), flow);
        p.Link()->Upstream().SetMGTType(type);
        p.SetTransceivers({0, 2, 3});
        p.SetLane(2);
        if (crossTrigger) {
            CfgDBCaptureUnits* units = p.project.CoreInsertion()->CaptureUnits();
            units->SetCrossTriggeringEnabled(true);
            units->SetClockGating(true);
            CrossTriggerClockSetting clock;
            clock.CrossTrigTimeRefSource = -1;
            units->SetCrossTriggerClock(clock);
        }
        Run run(&p.project);
        QCOMPARE(run.worker.Run(false), 0);
        const bool netlist = flow == CfgDB::FlowNetlist;
        const QString wrapperVhdl = p.Text(QStringLiteral("dbg_wrapper.vhd"));
        QCOMPARE(wrapperVhdl.contains(QLatin1String("gt_txdiffctrl_ovrd   : in  std_logic := '0';")),
                 type == QLatin1String("GTY"));
        QVERIFY(!wrapperVhdl.contains(QLatin1String("Versal GT")));
        QCOMPARE(p.Text(QStringLiteral("dbg_gt_wrapper.vhd")).contains(QLatin1String("IBUFDS_GTME5")),
                 type == QLatin1String("GTM"));
        QCOMPARE(wrapperVhdl.contains(QLatin1String("crossTrig_in")), crossTrigger && !netlist);
        // The templates follow the wrapper: the netlist flow leaves the
        // cross-trigger ports to the insertion, as it does the probes.
        QCOMPARE(p.Text(QStringLiteral("dbg_wrapper.vo")).contains(QLatin1String("crossTrig_in")), crossTrigger && !netlist);
        QCOMPARE(p.Text(QStringLiteral("dbg_wrapper.vho")).contains(QLatin1String("crossTrig_in")), crossTrigger && !netlist);

        const int bridgeWidth = type == QLatin1String("GTM") ? 256 : 128;
        WriteText(p.Out() + QStringLiteral("/standins.vhd"), VersalVhdlStandins(3, bridgeWidth, QStringLiteral("dbg")));
        WriteText(p.Out() + QStringLiteral("/standins.v"), VersalVerilogStandins(3, bridgeWidth, QStringLiteral("dbg")));
        QString output;
        QStringList vhdlFiles{"standins.vhd", "dbg_gt_wrapper.vhd"};
        if (netlist)
            vhdlFiles << "dbg_core_dummy.vhd";
        vhdlFiles << "dbg_wrapper.vhd";
        for (const QString& file : vhdlFiles)
            QVERIFY2(RunTool(ghdl, {"-a", "--std=08", file}, p.Out(), &output) == 0, qPrintable(file + output));
        QVERIFY2(RunTool(ghdl, {"-e", "--std=08", "dbg_wrapper"}, p.Out(), &output) == 0, qPrintable(output));
        // The VHDL template instantiates the wrapper as an entity: no
        // package needed.
        QString vhdlHarness = VhdlHarness(p.Text(QStringLiteral("dbg_wrapper.vho")));
        vhdlHarness.remove(QStringLiteral("library work;\nuse work.dbg_wrapper_pkg.all;\n"));
        WriteText(p.Out() + QStringLiteral("/harness.vhd"), vhdlHarness.toUtf8());
        QVERIFY2(RunTool(ghdl, {"-a", "--std=08", "harness.vhd"}, p.Out(), &output) == 0, qPrintable(output + vhdlHarness));
        QVERIFY2(RunTool(ghdl, {"-e", "--std=08", "harness"}, p.Out(), &output) == 0, qPrintable(output));

        QStringList verilogFiles{"standins.v", "dbg_gt_wrapper.v", "dbg_wrapper.v"};
        if (netlist)
            verilogFiles << "dbg_core_dummy.v";
        QVERIFY2(RunTool(iverilog, QStringList{"-g2005", "-o", "/dev/null", "-s", "dbg_wrapper"} + verilogFiles, p.Out(),
                         &output) == 0,
                 qPrintable(output));
        // The wrapper's instantiation template, gaps filled, instantiates
        // the wrapper that was generated beside it.
        WriteText(p.Out() + QStringLiteral("/harness.v"), VerilogHarness(p.Text(QStringLiteral("dbg_wrapper.vo"))).toUtf8());
        QVERIFY2(RunTool(iverilog, QStringList{"-g2005", "-o", "/dev/null", "-s", "harness", "harness.v"} + verilogFiles,
                         p.Out(), &output) == 0,
                 qPrintable(output + p.Text(QStringLiteral("harness.v"))));
        QVERIFY2(RunTool(verilator,
                         QStringList{"--lint-only", "-Wall", "-Wno-UNUSEDSIGNAL", "-Wno-UNUSEDPARAM", "-Wno-DECLFILENAME",
                                     "-Wno-UNDRIVEN", "-Wno-PINCONNECTEMPTY", "-Wno-MULTITOP", "--top-module",
                                     "dbg_wrapper"} +
                             verilogFiles,
                         p.Out(), &output) == 0,
                 qPrintable(output));
    }
};

// The rules behind the files, as tables.
class WrapperRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initClockDivider_data()
    {
        QTest::addColumn<double>("refClock");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<int>("refRatio");
        QTest::addColumn<bool>("ok");
        QTest::newRow("156.25 MHz at 10.3125 Gb/s stays undivided") << 156250000.0 << Q_UINT64_C(10312500000) << 1 << 1 << true;
        QTest::newRow("322.265625 MHz at 10.3125 Gb/s gives 3") << 322265625.0 << Q_UINT64_C(10312500000) << 3 << 1 << true;
        QTest::newRow("equal to the user clock divides by 2") << 156250000.0 << Q_UINT64_C(10000000000) << 2 << 1 << true;
        QTest::newRow("ratio 8 is kept") << 1100000000.0 << Q_UINT64_C(5000000000) << 8 << 1 << true;
        QTest::newRow("ratio 9 is halved with the reference divider")
            << 1300000000.0 << Q_UINT64_C(5000000000) << 5 << 2 << true;
        QTest::newRow("ratio 17 is refused") << 2600000000.0 << Q_UINT64_C(5000000000) << 9 << 2 << false;
    }

    void initClockDivider()
    {
        QFETCH(double, refClock);
        QFETCH(quint64, lineRate);
        QFETCH(int, ratio);
        QFETCH(int, refRatio);
        QFETCH(bool, ok);
        const WrapperFiles::InitClockDivider divider = WrapperFiles::InitClockDividerFor(refClock, lineRate);
        QCOMPARE(divider.ratio, ratio);
        QCOMPARE(divider.refClockRatio, refRatio);
        QCOMPARE(divider.ok, ok);
    }

    void portDeclaration_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("line");
        QTest::newRow("a bit has no range")
            << 0 << 1 << "   input  wire                                     cu0_Clk,\n";
        QTest::newRow("two bits end the range at column 51")
            << 0 << 2 << "   input  wire                               [1:0] cu0_Clk,\n";
        QTest::newRow("an output of 32 bits")
            << 1 << 32 << "   output wire                              [31:0] cu0_Clk,\n";
    }

    void portDeclaration()
    {
        QFETCH(int, direction);
        QFETCH(int, width);
        QFETCH(QString, line);
        QCOMPARE(VerilogPortLists::WritePortDeclaration(direction, width, QStringLiteral("cu0_Clk")), line);
    }

    void captureUnitLists_data()
    {
        QTest::addColumn<int>("ipType");
        QTest::addColumn<int>("dataOnly");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("connections");
        QTest::newRow("standard IP: group prefixes and EventEn")
            << 0 << 16 << QStringList{"cu0_Clk", "cu0_dg0_Trig", "cu0_dg0_Data", "cu0_EventEn", "cu0_EventIn", "cu0_EventOut"}
            << QStringList{"cu0_Clk", "cu0_dg0_Trig", "cu0_dg0_Data", "cu0_EventIn", "cu0_EventEn", "cu0_EventOut"};
        QTest::newRow("extended width: no prefix, no EventEn")
            << 1 << 16 << QStringList{"cu0_Clk", "cu0_Trig", "cu0_Data", "cu0_EventIn", "cu0_EventOut"}
            << QStringList{"cu0_Clk", "cu0_Trig", "cu0_Data", "cu0_EventIn", "cu0_EventOut"};
        QTest::newRow("no data-only bus") << 0 << 0
                                         << QStringList{"cu0_Clk", "cu0_dg0_Trig", "cu0_EventEn", "cu0_EventIn", "cu0_EventOut"}
                                         << QStringList{"cu0_Clk", "cu0_dg0_Trig", "cu0_EventIn", "cu0_EventEn", "cu0_EventOut"};
    }

    void captureUnitLists()
    {
        QFETCH(int, ipType);
        QFETCH(int, dataOnly);
        QFETCH(QStringList, ports);
        QFETCH(QStringList, connections);
        CfgDB project;
        project.CoreInsertion()->SetIpType(quint32(ipType));
        AddUnit(project, 1, 2, dataOnly);
        VerilogPortLists lists;
        lists.SetConfiguration(&project);
        const QString declared = lists.WritePortListCaptureUnits();
        QVERIFY(!declared.endsWith(QLatin1Char('\n')));
        QVERIFY(declared.endsWith(QLatin1String("cu0_EventOut,")));
        QVERIFY(declared.contains(QLatin1String("[1:0] cu0_")));
        QStringList names;
        for (const QString& line : declared.split(QLatin1Char('\n')))
            names << line.section(QLatin1Char(' '), -1).chopped(1);
        QCOMPARE(names, ports);
        names.clear();
        for (const QString& line : lists.WritePortConnectionsCaptureUnits().split(QLatin1Char('\n')))
            names << line.mid(4).section(QLatin1Char('('), 0, 0);
        QCOMPARE(names, connections);
    }

    void crossTriggerLists_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("gating");
        QTest::addColumn<int>("lines");
        QTest::newRow("disabled: empty") << false << -1 << false << 0;
        QTest::newRow("internal clock source: empty") << true << 0 << false << 0;
        QTest::newRow("ports: four") << true << -1 << false << 4;
        QTest::newRow("ports with clock gating: five") << true << -1 << true << 5;
    }

    void crossTriggerLists()
    {
        QFETCH(bool, enabled);
        QFETCH(int, source);
        QFETCH(bool, gating);
        QFETCH(int, lines);
        CfgDB project;
        CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
        units->SetCrossTriggeringEnabled(enabled);
        units->SetClockGating(gating);
        CrossTriggerClockSetting clock;
        clock.CrossTrigTimeRefSource = source;
        units->SetCrossTriggerClock(clock);
        VerilogPortLists lists;
        lists.SetConfiguration(&project);
        QCOMPARE(lists.WritePortListCrossTrigger().count(QLatin1Char('\n')), lines);
        QCOMPARE(lists.WritePortConnectionsCrossTrigger().count(QLatin1Char('\n')), lines);
        if (lines != 0)
            QVERIFY(lists.WritePortListCrossTrigger().contains(QLatin1String("[31:0] timeValue_in,\n")));
    }

    void markers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<QStringList>("drop");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("kept block loses its marker lines")
            << QByteArray("a\n-- <m>\nb\n-- </m>\nc\n") << QStringList{"m>"} << QStringList() << QByteArray("a\nb\nc\n");
        QTest::newRow("dropped block goes whole")
            << QByteArray("a\n-- <m>\nb\n-- </m>\nc\n") << QStringList() << QStringList{"m>"} << QByteArray("a\nc\n");
        QTest::newRow("every dropped block, and a last line without a break")
            << QByteArray("<m>\nb\n</m>\nc\n<m>\nd\n</m>\ne") << QStringList() << QStringList{"m>"}
            << QByteArray("c\ne\n");
    }

    void markers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, keep);
        QFETCH(QStringList, drop);
        QFETCH(QByteArray, result);
        QCOMPARE(WrapperFiles::ResolveMarkers(text, keep, drop), result);
    }

    void insertionLoss_data()
    {
        QTest::addColumn<quint32>("equalization");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("loss");
        QTest::newRow("automatic at exactly 6.6 Gb/s") << 0u << Q_UINT64_C(6600000000) << 4;
        QTest::newRow("automatic above 6.6 Gb/s") << 0u << Q_UINT64_C(6600000001) << 20;
        QTest::newRow("DFE") << 2u << Q_UINT64_C(1000000000) << 20;
        QTest::newRow("LPM") << 1u << Q_UINT64_C(10000000000) << 4;
    }

    void insertionLoss()
    {
        QFETCH(quint32, equalization);
        QFETCH(quint64, lineRate);
        QFETCH(int, loss);
        QCOMPARE(WrapperFiles::InsertionLoss(equalization, lineRate), loss);
    }
};

ZAR_TEST(GenerateWrapperTest)
ZAR_TEST(WrapperHdlCheckTest)
ZAR_TEST(WrapperRulesTest)
#include "tst_generatewrapper.moc"
