// The HDL configuration step on the compiled-in archive: family folders,
// Versal templates, the switches of the debug file, damaged archives, and
// the generated HDL checked with ghdl (analysis, and a capture simulated
// through the core).
#include "IpGenTestSupport.h"

#include "ipgen/HdlArchive.h"
#include "ipgen/IPGenVhdl.h"
#include "ipgen/WrapperFiles.h"

#include "config/CfgDBCaptureUnits.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtGui/private/qzipwriter_p.h>

using namespace IpGenTest;

namespace {

constexpr int ExtractFailed = int(0x80030408u);
constexpr int RenameFailed = int(0x80030484u);

struct Run
{
    QTemporaryDir work{ZarTest::ScratchDir() + QStringLiteral("/hdl-XXXXXX")};
    CfgDB project;
    ScriptedShell shell;
    IPGenVhdlXil vhdl{&shell};
    Recorder recorder;

    explicit Run(const Part& part)
    {
        MakeProject(project, part);
        AddUnit(project, 2, 8, 16);
        vhdl.SetConfiguration(&project);
        vhdl.SetWorkFolder(work.path());
        vhdl.SetDebugSwitchesFile(work.path() + QStringLiteral("/DbgCfg.ini"));
        recorder.Attach(&vhdl);
    }
    QString Src() const { return work.path() + QStringLiteral("/src"); }
    bool Exists(const QString& path) const { return QFileInfo::exists(Src() + QLatin1Char('/') + path); }
    void WriteSwitches(const QByteArray& text)
    {
        QFile file(work.path() + QStringLiteral("/DbgCfg.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QStringList Templates() const
    {
        QStringList left;
        QDirIterator it(Src(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).completeBaseName().endsWith(QLatin1String("_x")))
                left << QDir(Src()).relativeFilePath(path);
        }
        left.sort();
        return left;
    }
};

QString WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter zip(path);
    for (const auto& entry : entries)
        zip.addFile(entry.first, entry.second);
    zip.close();
    return path;
}

// The VHDL files of a generated source tree in an order ghdl can analyse
// them: packages first, then the rest of the root, then the family folder.
QStringList AnalysisOrder(const QString& src, const QString& series, const QStringList& familyFiles)
{
    QStringList files{"zri_pkg.vhd", "zri_cfg_pkg.vhd", "zri_cfg_math_pkg.vhd", "zri_gt_pkg.vhd", "zri_mem.vhd",
                      "zri_sync_reset.vhd", "zri_cdc_level.vhd", "zri_cdc_pulse.vhd", "zri_cdc_word.vhd",
                      "zri_pipe_std.vhd", "zri_trig_unit.vhd", "zri_capture_unit.vhd", "zri_gen_crc32.vhd",
                      "zri_scrambler.vhd", "zri_link.vhd", "zri_link_arbiter.vhd", "zri_rx_msg_decoder.vhd",
                      "zri_register_access_handler.vhd", "zri_link_error_gen.vhd", "zri_cross_trig.vhd",
                      "zri_core.vhd"};
    // Every root VHDL file must be in the list.
    for (const QString& file : QDir(src).entryList({QStringLiteral("*.vhd")}, QDir::Files))
        if (!files.contains(file) && file != QLatin1String("zri_top.vhd"))
            files << QStringLiteral("unknown:") + file;
    if (series != QLatin1String("versal"))
        files << QStringLiteral("zri_top.vhd");
    for (const QString& file : familyFiles)
        files << series + QLatin1Char('/') + file;
    return files;
}

// Analyses the files with ghdl into a work library in the folder; the
// error output, empty on success.
QString Analyse(const QString& src, const QStringList& files)
{
    const QString ghdl = Tool("ghdl");
    if (ghdl.isEmpty())
        return QStringLiteral("ghdl is not installed (scripts/install-deps.sh installs it)");
    for (const QString& file : files) {
        if (file.startsWith(QLatin1String("unknown:")))
            return QStringLiteral("no analysis order for %1").arg(file.mid(8));
        QString output;
        if (RunTool(ghdl, {QStringLiteral("-a"), QStringLiteral("--std=08"), file}, src, &output) != 0)
            return file + QStringLiteral(":\n") + output;
    }
    return QString();
}

}  // namespace

class IPGenHdlArchiveTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }

    void familyFolders_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("7-series keeps 7serie") << "Virtex-7" << QStringList{"7serie"};
        QTest::newRow("UltraScale+ keeps ultrascale") << "Zynq UltraScale+" << QStringList{"ultrascale"};
        QTest::newRow("UltraScale keeps ultrascale") << "Kintex UltraScale" << QStringList{"ultrascale"};
        QTest::newRow("Versal keeps versal") << "Versal Prime" << QStringList{"versal"};
    }

    void familyFolders()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, folders);
        Run run(Virtex7());
        run.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(family);
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), 0);
        QCOMPARE(run.vhdl.DeleteUnusedFamilyFolders(), 0);
        QCOMPARE(QDir(run.Src()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        // Removing again: folders that are gone count as removed.
        QCOMPARE(run.vhdl.DeleteUnusedFamilyFolders(), 0);
    }

    void configureSevenSeries()
    {
        Run run(Virtex7());
        QCOMPARE(run.vhdl.Configure(false), 0);
        for (const char* file : {"zri_top.vhd", "zri_cfg_pkg.vhd", "7serie/zri_top_wrapper.vhd",
                                 "7serie/zri_core_wrapper.vhd"})
            QVERIFY2(run.Exists(QLatin1String(file)), file);
        // Every template this step fills is gone; the scripts' templates
        // wait for the transceiver and synthesis steps.
        QCOMPARE(run.Templates(),
                 (QStringList{"7serie/zri_gt_family_pkg_gtp_x.vhd", "7serie/zri_gt_family_pkg_gtx_x.vhd",
                              "generate_gt_link_bd_x.tcl", "generate_ip_x.tcl", "insert_ip_core_x.tcl",
                              "non_project_mode_read_files_x.tcl", "project_mode_add_files_x.tcl", "vio_txdiffctrl_x.tcl", "zri_gt_x.tcl", "zri_gth7s_x.tcl",
                              "zri_gtp7s_x.tcl", "zri_gtx7s_x.tcl", "zri_pll_up_x.tcl", "zri_pll_versal_x.tcl"}));
        for (const char* file : {"zri_gt_pkg.vhd", "7serie/zri_gt_family_pkg_gth.vhd"})
            QVERIFY2(run.Exists(QLatin1String(file)), file);
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::ConfigureCore).left(5), QStringLiteral("Done "));
        QVERIFY(run.recorder.logs.contains(QStringLiteral("Debug core configured.")));
        QVERIFY(run.project.CoreInsertion()->LinkSettings()->Upstream().ScrambleSync());
    }

    void versalTemplates_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("RTL flow") << int(CfgDB::FlowRtl)
                                  << QStringList{"versal/u0_dbg_core_wrapper.vhd", "versal/u0_dbg_gt_wrapper.v",
                                                 "versal/u0_dbg_gt_wrapper.vhd", "versal/u0_dbg_wrapper.v",
                                                 "versal/u0_dbg_wrapper.vhd", "versal/zri1_gtusrclk.xdc"};
        QTest::newRow("netlist flow") << int(CfgDB::FlowNetlist)
                                      << QStringList{"versal/u0_dbg_core_dummy_x.v", "versal/u0_dbg_core_dummy_x.vhd",
                                                     "versal/u0_dbg_core_wrapper.vhd", "versal/u0_dbg_gt_wrapper.v",
                                                     "versal/u0_dbg_gt_wrapper.vhd", "versal/u0_dbg_wrapper.v",
                                                     "versal/u0_dbg_wrapper.vhd", "versal/zri1_gtusrclk.xdc"};
    }

    void versalTemplates()
    {
        QFETCH(int, flow);
        QFETCH(QStringList, files);
        Run run(VersalPrime());
        run.project.SetFlow(flow);
        run.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("u0_dbg"));
        QCOMPARE(run.vhdl.Configure(false), 0);
        QStringList versal = QDir(run.Src() + QStringLiteral("/versal")).entryList(QDir::Files);
        for (QString& file : versal)
            file.prepend(QStringLiteral("versal/"));
        QCOMPARE(versal, files);
    }

    void versalRenameOntoAnExistingFile()
    {
        Run run(VersalPrime());
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), 0);
        QCOMPARE(run.vhdl.DeleteUnusedFamilyFolders(), 0);
        QFile blocker(run.Src() + QStringLiteral("/versal/zri_top_core_wrapper_x.vhd"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(run.vhdl.GenerateHdl(), RenameFailed);
        QVERIFY(run.recorder.AllLogs().contains(QLatin1String("Failed to rename IP source file '") + run.Src() +
                                                QLatin1String("/versal/zri_core_wrapper_x.vhd'.\nMessage id : 0x80030484")));
        // Neither the later renames nor the deletions were done.
        QVERIFY(run.Exists(QStringLiteral("versal/zri_gt_wrapper_x.v")));
        QVERIFY(run.Exists(QStringLiteral("versal/zri_wrapper_netlist_x.vhd")));
    }

    void cachedSkipsEvenOnFailure()
    {
        Run run(Virtex7());
        run.WriteSwitches("ZipFileName = " + run.work.path().toUtf8() + "/missing.zip\n");
        QCOMPARE(run.vhdl.Configure(true), ExtractFailed);
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::ConfigureCore), QStringLiteral("Skipped : used cache"));
        QVERIFY(run.recorder.progress.isEmpty());
        QVERIFY(!run.recorder.logs.contains(QStringLiteral("Failed to configure debug core.")));
    }

    void failureEndsTheItem()
    {
        Run run(Virtex7());
        run.WriteSwitches("ZipFileName = " + run.work.path().toUtf8() + "/missing.zip\n");
        QCOMPARE(run.vhdl.Configure(false), ExtractFailed);
        QCOMPARE(run.recorder.FinalStatus(IpInsertItem::ConfigureCore).left(6), QStringLiteral("Error "));
        QVERIFY(run.recorder.logs.contains(QStringLiteral("Failed to configure debug core.")));
        QVERIFY(run.recorder.AllLogs().contains(
            QLatin1String("Failed to extract source files for Zarnith IP creation.\nMessage id : 0x80030408")));
    }

    void localZipSwitch_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("used");
        QTest::newRow("key, equals sign, path") << "ZipFileName = %1" << true;
        QTest::newRow("path with a blank is not taken") << "ZipFileName = %1 x" << false;
        QTest::newRow("no path") << "ZipFileName =" << false;
    }

    void localZipSwitch()
    {
        QFETCH(QString, line);
        QFETCH(bool, used);
        Run run(Virtex7());
        const QString zip =
            WriteZip(run.work.path() + QStringLiteral("/local.zip"), {{QStringLiteral("only_local.txt"), "x"}});
        run.WriteSwitches((line.contains(QLatin1String("%1")) ? line.arg(zip) : line).toUtf8() + '\n');
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), 0);
        QCOMPARE(run.Exists(QStringLiteral("only_local.txt")), used);
        QCOMPARE(run.Exists(QStringLiteral("zri_core.vhd")), !used);
        QCOMPARE(run.recorder.messages.contains(qMakePair(quint32(IpInsertItem::ConfigureCore),
                                                          QStringLiteral("Used local zip file : ") + zip)),
                 used);
    }

    void entriesLeavingTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("a .. step") << "../outside.txt";
        QTest::newRow("a .. step inside") << "7serie/../../outside.txt";
        QTest::newRow("backslash .. step") << "7serie\\..\\..\\outside.txt";
        QTest::newRow("absolute") << "/tmp/outside.txt";
        QTest::newRow("drive letter") << "C:/outside.txt";
    }

    void entriesLeavingTheFolderAreRefused()
    {
        QFETCH(QString, entry);
        Run run(Virtex7());
        const QString zip = WriteZip(run.work.path() + QStringLiteral("/evil.zip"),
                                     {{QStringLiteral("zri_pkg.vhd"), "-- fine"}, {entry, "escaped"}});
        run.WriteSwitches("ZipFileName = " + zip.toUtf8() + '\n');
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), ExtractFailed);
        // Nothing at all was written, inside or out.
        QVERIFY(!run.Exists(QStringLiteral("zri_pkg.vhd")));
        QVERIFY(!QFileInfo::exists(run.work.path() + QStringLiteral("/outside.txt")));
        QVERIFY(!ZipEntryStaysInside(entry));
    }

    void damagedArchive()
    {
        Run run(Virtex7());
        QFile junk(run.work.path() + QStringLiteral("/junk.zip"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("PK\x03\x04 this is not a zip archive at all");
        junk.close();
        run.WriteSwitches("ZipFileName = " + junk.fileName().toUtf8() + '\n');
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), ExtractFailed);
    }

    void errorGeneratorSwitch_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("on");
        QTest::newRow("key, equals sign, true") << QByteArray("InsertVioErrGen = true\n") << true;
        QTest::newRow("capitals") << QByteArray("InsertVioErrGen = TRUE\n") << false;
        QTest::newRow("two blanks before the equals sign") << QByteArray("InsertVioErrGen  = true\n") << false;
        QTest::newRow("the key alone") << QByteArray("InsertVioErrGen\n") << false;
        QTest::newRow("the last line wins") << QByteArray("InsertVioErrGen = true\nInsertVioErrGen = false\n") << false;
    }

    void errorGeneratorSwitch()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, on);
        Run run(Virtex7());
        run.WriteSwitches(lines);
        run.vhdl.SetDebugSwitchesFile(run.work.path() + QStringLiteral("/DbgCfg.ini"));
        QCOMPARE(run.vhdl.ErrorGenerator(), on);
        QCOMPARE(run.vhdl.Configure(false), 0);
        QFile top(run.Src() + QStringLiteral("/zri_top.vhd"));
        QVERIFY(top.open(QIODevice::ReadOnly));
        QVERIFY(top.readAll().contains(on ? "g_WITH_ERROR_GENERATOR : natural := 1"
                                          : "g_WITH_ERROR_GENERATOR : natural := 0"));
    }
};

class IPGenHdlCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }

    // Every generated VHDL file of a family analyses with ghdl.
    void generatedHdlAnalyses_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("linkType");
        QTest::addColumn<bool>("crossTrigger");
        QTest::addColumn<QString>("version");
        QTest::newRow("7-series, transceiver link") << "Virtex-7" << 1 << false << "2022.2";
        QTest::newRow("7-series, I2C link, several cores") << "Artix-7" << 0 << true << "2022.2";
        QTest::newRow("7-series, I2C link, old Vivado") << "Kintex-7" << 0 << false << "2016.4";
        QTest::newRow("UltraScale+, old Vivado") << "Zynq UltraScale+" << 1 << true << "2016.4";
        QTest::newRow("Versal") << "Versal Prime" << 1 << true << "2023.2";
    }

    void generatedHdlAnalyses()
    {
        QFETCH(QString, family);
        QFETCH(int, linkType);
        QFETCH(bool, crossTrigger);
        QFETCH(QString, version);
        Run run(Virtex7());
        run.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(family);
        run.project.CoreInsertion()->LinkSettings()->Downstream().SetLinkType(linkType);
        run.shell.version = version;
        CfgDBCaptureUnits* units = run.project.CoreInsertion()->CaptureUnits();
        AddUnit(run.project, 1, 3, 0);
        AddUnit(run.project, 3, 1, 40);
        if (crossTrigger) {
            units->SetCrossTriggeringEnabled(true);
            units->SetClockGating(true);
        }
        QCOMPARE(run.vhdl.Configure(false), 0);
        const QString series = run.vhdl.SeriesFolder();
        QStringList familyFiles{"zri_core_wrapper.vhd", "zri_top_wrapper.vhd"};
        if (series == QLatin1String("versal"))
            familyFiles = QStringList{"zri_top_core_wrapper.vhd"};
        else if (series == QLatin1String("ultrascale"))
            familyFiles.prepend(QStringLiteral("zri_gt_wrapper.vhd"));
        else
            familyFiles.prepend(QStringLiteral("zri_gt_family_pkg_gth.vhd"));
        const QString errors = Analyse(run.Src(), AnalysisOrder(run.Src(), series, familyFiles));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // A capture through the generated core, in simulation: configure a unit
    // over the downstream link, trigger on a pattern, and read the packet
    // the link sends (tests/ipgen/hdl/tb_zri_core.vhd).
    void captureThroughTheCore()
    {
        Run run(Virtex7());
        CfgDBCaptureUnit* unit = run.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        unit->SetTimeStamping(true);
        unit->SetLostTriggers(true);
        QCOMPARE(run.vhdl.Configure(false), 0);
        const QString bench = ZarTest::SourceDir() + QStringLiteral("/tests/ipgen/hdl/tb_zri_core.vhd");
        QVERIFY(QFile::copy(bench, run.Src() + QStringLiteral("/tb_zri_core.vhd")));
        QStringList files = AnalysisOrder(run.Src(), QStringLiteral("7serie"), {});
        files.removeAll(QStringLiteral("zri_top.vhd"));
        files.removeAll(QStringLiteral("unknown:tb_zri_core.vhd"));
        files << QStringLiteral("tb_zri_core.vhd");
        const QString errors = Analyse(run.Src(), files);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QString output;
        const QString ghdl = Tool("ghdl");
        QCOMPARE(RunTool(ghdl, {"-e", "--std=08", "-Wno-binding", "tb_zri_core"}, run.Src(), &output), 0);
        const int code = RunTool(ghdl, {"-r", "--std=08", "tb_zri_core", "--stop-time=100us", "--ieee-asserts=disable"},
                                 run.Src(), &output);
        QVERIFY2(code == 0 && output.contains(QLatin1String("capture checked")), qPrintable(output));
    }

    // The Versal transceiver, netlist wrapper and dummy templates, with
    // their common values filled, elaborate with ghdl and pass iverilog and
    // verilator.
    void versalTemplatesCheck_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("VHDL") << "vhd";
        QTest::newRow("Verilog") << "v";
    }

    void versalTemplatesCheck()
    {
        QFETCH(QString, suffix);
        Run run(VersalPrime());
        QCOMPARE(run.vhdl.ExtractArchive(IPGenVhdl::ArchiveResourcePath()), 0);
        const QList<QPair<QByteArray, QByteArray>> values = {
            {"<InstanceName>", "u0_dbg"}, {"<LinkWidth>", "2"}, {"<c_TXDIFFCTRL_WIDTH>", "5"},
            {"<GtRxDataWidth>", "32"}, {"<GtDataWidth>", "64"}, {"<DeviceFamily>", "\"VERSAL_PRIME\""},
            {"<RefClkDivBuf>", "0"}, {"<RefClkDivRatio>", "1"}, {"<ClkDivRatio>", "2"},
            {"<RxChannelPosition>", "0"}, {"<GtInterfaceBits>", "128"}, {"<IBUFDS_TYPE>", "IBUFDS_GTE5"},
            {"<TransceiverChannelMapping>", suffix == QLatin1String("vhd")
                                                ? "gttxp_out(0) <= GT_Serial_gtx_p(0);\ngttxn_out(0) <= GT_Serial_gtx_n(0);\n"
                                                  "gttxp_out(1) <= GT_Serial_gtx_p(1);\ngttxn_out(1) <= GT_Serial_gtx_n(1);\n"
                                                  "GT_Serial_grx_p(0) <= gtrxp_in;\nGT_Serial_grx_n(0) <= gtrxn_in;\n"
                                                : "assign gttxp_out[0] = GT_Serial_gtx_p[0];\n"
                                                  "assign gttxn_out[0] = GT_Serial_gtx_n[0];\n"
                                                  "assign gttxp_out[1] = GT_Serial_gtx_p[1];\n"
                                                  "assign gttxn_out[1] = GT_Serial_gtx_n[1];\n"
                                                  "assign GT_Serial_grx_p[0] = gtrxp_in;\n"
                                                  "assign GT_Serial_grx_n[0] = gtrxn_in;\n"}};
        // Two channels, a GTY: the blocks of channels 0 and 1 and of GTY
        // parts stay.
        const QStringList keep{"with_channel_0>", "with_channel_1>", "Versal GTY only>"};
        const QStringList drop{"with_channel_2>", "with_channel_3>", "Versal GTM only>"};
        const QString standins = run.Src() + QStringLiteral("/standins.") + suffix;
        WriteText(standins, suffix == QLatin1String("vhd") ? VersalVhdlStandins(2, 128, QStringLiteral("u0_dbg"))
                                                           : VersalVerilogStandins(2, 128, QStringLiteral("u0_dbg")));
        QStringList files{standins};
        for (const char* base : {"zri_gt_wrapper", "zri_core_dummy", "zri_wrapper_netlist"}) {
            const QString name = QLatin1String(base) + QStringLiteral("_x.") + suffix;
            QFile file(run.Src() + QStringLiteral("/versal/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            for (const auto& value : values)
                text.replace(value.first, value.second);
            text = WrapperFiles::ResolveMarkers(text, keep, drop);
            QVERIFY2(!QString::fromLatin1(text).contains(QRegularExpression(QStringLiteral("<[A-Za-z]"))),
                     qPrintable(name));
            const QString filled = run.Src() + QLatin1Char('/') + QLatin1String(base) + QLatin1Char('.') + suffix;
            QFile out(filled);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
            files << filled;
        }
        QString output;
        if (suffix == QLatin1String("vhd")) {
            const QString errors = Analyse(run.Src(), files);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            QVERIFY2(RunTool(Tool("ghdl"), {"-e", "--std=08", "u0_dbg_wrapper"}, run.Src(), &output) == 0,
                     qPrintable(output));
            return;
        }
        const QString iverilog = Tool("iverilog");
        const QString verilator = Tool("verilator");
        QVERIFY2(!iverilog.isEmpty() && !verilator.isEmpty(), "iverilog and verilator (scripts/install-deps.sh)");
        QVERIFY2(RunTool(iverilog, QStringList{"-g2005", "-o", "/dev/null", "-s", "u0_dbg_wrapper"} + files, run.Src(),
                         &output) == 0,
                 qPrintable(output));
        QVERIFY2(RunTool(verilator, QStringList{"--lint-only", "-Wall", "-Wno-UNUSEDSIGNAL", "-Wno-UNUSEDPARAM",
                                                "-Wno-DECLFILENAME", "-Wno-UNDRIVEN", "-Wno-PINCONNECTEMPTY",
                                                "--top-module", "u0_dbg_wrapper"} + files,
                         run.Src(), &output) == 0,
                 qPrintable(output));
    }
};

ZAR_TEST(IPGenHdlArchiveTest)
ZAR_TEST(IPGenHdlCheckTest)
#include "tst_ipgenhdl.moc"
