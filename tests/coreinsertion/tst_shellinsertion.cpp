// A Tcl script run by the program in shell mode (-ui_mode shell -source)
// creates an RTL project, configures its core through the core_insertion
// contexts, generates the IP with the stand-in Vivado of the generation and
// saves the project; the test reads what the script wrote, the log, the
// files the run exported and the saved project. Nothing waits for a box:
// in shell mode a box's text goes to the console and the log. Skipped while
// the program has no Tcl shell.
#include "ZarTest.h"

#include "tests/ipgen/IpGenTestSupport.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "standins/vivado/VivadoStandin.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString Kernwell()
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell");
}

// The shell's procedure pack is its resource; without it there is no shell
// to run a script in.
bool ShellBuilt()
{
    return QFileInfo::exists(ZarTest::SourceDir() + QStringLiteral("/resources/tcl_scripts/ZarnithTclPack.tcl")) &&
           QFileInfo::exists(Kernwell());
}

}  // namespace

class ShellInsertionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptConfiguresAndGeneratesACore()
    {
        if (!ShellBuilt())
            QSKIP("The program has no Tcl shell yet.");
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/shell-ins-XXXXXX"));
        VivadoStandinFolder vivado(scratch.path() + QStringLiteral("/vivado"));
        QVERIFY(vivado.IsValid());
        vivado.UseAsVivadoPath();
        const QString folder = scratch.path();
        const QString report = folder + QStringLiteral("/report.txt");
        const QByteArray script =
            QStringLiteral(
                "set out [open {%1} w]\n"
                "proc say {out text} { puts $out $text; flush $out }\n"
                "say $out [execute project.new rtl shellcore {%2} ZP-1]\n"
                "set_property context core_insertion\n"
                "say $out [execute capture_configuration.select]\n"
                "say $out [set_property capture_configuration.capture_unit.sampling_clock clk]\n"
                "say $out [set_property capture_configuration.capture_unit.sampling_clock_frequency 100000000]\n"
                "say $out [set_property capture_configuration.capture_unit.nr_of_data_probes 8]\n"
                "say $out [set_property capture_configuration.capture_unit.fifo_depth 4096]\n"
                "say $out [set_property run_insertion.vivado_installation_folder {%3}]\n"
                "say $out [set_property run_insertion.output_folder {%2/out}]\n"
                "say $out [set_property run_insertion.instance_name dbg]\n"
                "say $out [execute run_insertion.start]\n"
                "if {[catch {execute run_insertion.start} again]} { say $out \"again: $again\" }\n"
                "while {[get_property run_insertion.running] eq \"true\"} { after 200 }\n"
                "say $out \"status: [get_property run_insertion.status]\"\n"
                "set_property context {}\n"
                "say $out [execute project.save]\n"
                "close $out\n"
                "exit\n")
                .arg(report, folder, vivado.Folder())
                .toUtf8();
        const QString scriptFile = folder + QStringLiteral("/insert.tcl");
        IpGenTest::WriteText(scriptFile, script);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.start(Kernwell(), {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-source"),
                                   scriptFile});
        QVERIFY(program.waitForStarted(10000));
        const bool ended = program.waitForFinished(180000);
        if (!ended)
            program.kill();
        const QString lines = QString::fromUtf8(IpGenTest::ReadAll(report));
        QVERIFY2(ended, qPrintable(lines + QString::fromUtf8(program.readAll())));

        QVERIFY2(lines.contains(QStringLiteral("Selected capture configuration.")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("Set fifo depth to 4096.")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("Started.")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("again: Already running!")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("status: Idle")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("Successfully saved project file")), qPrintable(lines));

        // The box of the run's last line came out as a log line.
        const QString log = QString::fromUtf8(IpGenTest::ReadAll(folder + QStringLiteral("/shellcore_KW.dpf.html")));
        QVERIFY2(log.contains(QStringLiteral("Zarnith IP generation completed successfully.")), qPrintable(log));

        // The generated core, exported into the output folder (which the
        // run made, the question answered as in any unattended run).
        const QString out = folder + QStringLiteral("/out/");
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
                 (QStringList{"dbg_wrapper.edf", "dbg_wrapper.vho", "dbg_wrapper.vo", "dbg_wrapper.xdc",
                              "dbg_wrapper_module.v", "dbg_wrapper_pinout.xdc", "dbg_wrapper_pkg.vhd"}));
        const QString netlist = QString::fromUtf8(IpGenTest::ReadAll(out + QStringLiteral("dbg_wrapper.edf")));
        QVERIFY2(netlist.startsWith(QStringLiteral("(edif dbg\n")), qPrintable(netlist.left(200)));
        QVERIFY(netlist.contains(QStringLiteral("(cell dbg (celltype GENERIC)")));
        QVERIFY(!netlist.contains(QStringLiteral("cell zri_top ")));
        QVERIFY(netlist.contains(QStringLiteral("(port cu0_dg0_Trig[7] (direction INPUT))")));
        QVERIFY(!netlist.contains(QStringLiteral("cu0_dg0_Trig[8]")));
        QVERIFY(IpGenTest::ReadAll(out + QStringLiteral("dbg_wrapper_pkg.vhd"))
                    .contains("cu0_dg0_Trig        : in    std_logic_vector(7 downto 0)"));
        QVERIFY(IpGenTest::ReadAll(out + QStringLiteral("dbg_wrapper_module.v")).contains("module dbg_wrapper ("));
        QVERIFY(IpGenTest::ReadAll(out + QStringLiteral("dbg_wrapper_pinout.xdc"))
                    .contains("set_property PACKAGE_PIN A7 [get_ports u0_dbg_gt_TX_0_p]"));

        // The project as the run saved it (with the new core's archive)
        // and the script saved it again.
        CfgDB saved;
        QCOMPARE(saved.Load(folder + QStringLiteral("/shellcore.dpf"), true), 0u);
        const CfgDBCaptureUnit* unit = saved.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        QVERIFY(unit);
        QCOMPARE(unit->SamplingClock(), QStringLiteral("clk"));
        QVERIFY(!saved.CoreInsertion()->Uuid().isNull());
        QVERIFY(saved.FindArchive(saved.CoreInsertion()->Uuid(), 0) >= 0);
    }
};

ZAR_TEST(ShellInsertionTest)
#include "tst_shellinsertion.moc"
