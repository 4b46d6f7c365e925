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
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

// Runs the insertion script in the program's shell: the project in
// projectFolder, the program's other folders as env gives them. Gives the
// report's lines; the program has ended.
struct ShellRun
{
    QString folder;
    QString report;
    QString lines;
    bool ended = false;
    QString output;

    bool Run(const QString& projectFolder, const QString& vivadoFolder, const QProcessEnvironment& extra,
             const QString& workingFolder)
    {
        folder = projectFolder;
        report = workingFolder + QStringLiteral("/report.txt");
        // The folders come in through the environment, so that the script
        // itself holds none of their characters.
        const QByteArray script =
            "set out [open $::env(ZAR_T_REPORT) w]\n"
            "proc say {out text} { puts $out $text; flush $out }\n"
            "set folder $::env(ZAR_T_FOLDER)\n"
            "say $out [execute project.new rtl shellcore $folder ZP-1]\n"
            "set_property context core_insertion\n"
            "say $out [execute capture_configuration.select]\n"
            "say $out [set_property capture_configuration.capture_unit.sampling_clock clk]\n"
            "say $out [set_property capture_configuration.capture_unit.sampling_clock_frequency 100000000]\n"
            "say $out [set_property capture_configuration.capture_unit.nr_of_data_probes 8]\n"
            "say $out [set_property capture_configuration.capture_unit.fifo_depth 4096]\n"
            "say $out [set_property run_insertion.vivado_installation_folder $::env(ZAR_T_VIVADO)]\n"
            "say $out [set_property run_insertion.output_folder $folder/out]\n"
            "say $out [set_property run_insertion.instance_name dbg]\n"
            "say $out [execute run_insertion.start]\n"
            "if {[catch {execute run_insertion.start} again]} { say $out \"again: $again\" }\n"
            "while {[get_property run_insertion.running] eq \"true\"} { after 200 }\n"
            "say $out \"status: [get_property run_insertion.status]\"\n"
            "set_property context {}\n"
            "say $out [execute project.save]\n"
            "close $out\n"
            "exit\n";
        const QString scriptFile = workingFolder + QStringLiteral("/insert.tcl");
        IpGenTest::WriteText(scriptFile, script);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_T_REPORT"), report);
        env.insert(QStringLiteral("ZAR_T_FOLDER"), projectFolder);
        env.insert(QStringLiteral("ZAR_T_VIVADO"), vivadoFolder);
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(workingFolder);
        program.start(Kernwell(), {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-source"),
                                   scriptFile});
        if (!program.waitForStarted(10000))
            return false;
        ended = program.waitForFinished(180000);
        if (!ended)
            program.kill();
        program.waitForFinished(5000);
        lines = QString::fromUtf8(IpGenTest::ReadAll(report));
        output = QString::fromUtf8(program.readAll());
        return ended;
    }
};

// Every file below the folder whose name starts with the prefix.
QStringList FilesNamed(const QString& folder, const QString& prefix)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(prefix))
            found << it.filePath();
    }
    return found;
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
        ShellRun run;
        QVERIFY2(run.Run(folder, vivado.Folder(), QProcessEnvironment(), folder), qPrintable(run.lines + run.output));
        const QString& lines = run.lines;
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

    // Folders whose names hold Tcl (the temporary folder, the folder of the
    // IP cache, the project's folder): Vivado receives each path as the path,
    // nothing in them runs, and the run completes with its core in the cache.
    void foldersHoldingTclRunNothing()
    {
        if (!ShellBuilt())
            QSKIP("The program has no Tcl shell yet.");
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/shell-tcl-XXXXXX"));
        VivadoStandinFolder vivado(scratch.path() + QStringLiteral("/vivado"));
        QVERIFY(vivado.IsValid());
        vivado.UseAsVivadoPath();
        // Brackets, quotes, dollars, a backslash, blanks and unicode; the
        // data folder's closing brace has no opening one.
        const QString temp = scratch.path() + QStringLiteral("/t [exec touch pwnedT] \"q\" $(x) $env(HOME) {b} \\ \u00fc");
        const QString data = scratch.path() + QStringLiteral("/d}[exec touch pwnedD]{");
        const QString project = scratch.path() + QStringLiteral("/p [exec touch pwnedP]; \"x\" \u65e5");
        const QString working = scratch.path() + QStringLiteral("/w");
        for (const QString& path : {temp, data, project, working})
            QVERIFY(QDir().mkpath(path));
        QProcessEnvironment env;
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        ShellRun run;
        QVERIFY2(run.Run(project, vivado.Folder(), env, working), qPrintable(run.lines + run.output));
        QVERIFY2(run.lines.contains(QStringLiteral("status: Idle")), qPrintable(run.lines));
        QVERIFY2(run.lines.contains(QStringLiteral("Successfully saved project file")), qPrintable(run.lines));
        // The log as text, its end where a failure shows.
        QString log = QString::fromUtf8(IpGenTest::ReadAll(project + QStringLiteral("/shellcore_KW.dpf.html")));
        log.replace(QStringLiteral("<br>"), QStringLiteral("\n")).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QVERIFY2(log.contains(QStringLiteral("Zarnith IP generation completed successfully.")), qPrintable(log.right(3000)));
        QVERIFY2(!log.contains(QStringLiteral("Failed to export Zarnith IP to cache")), qPrintable(log.right(3000)));
        QVERIFY(QFileInfo::exists(project + QStringLiteral("/out/dbg_wrapper.edf")));
        // The core went into the cache, whole, under the data folder.
        const QStringList cached = FilesNamed(data, QStringLiteral("zri_top.edf"));
        QCOMPARE(cached.size(), 1);
        const QString entry = QFileInfo(cached.first()).absolutePath();
        QVERIFY(QFileInfo::exists(entry + QStringLiteral("/zri_top.xml")));
        QVERIFY(QFileInfo::exists(entry + QStringLiteral("/.zri_top.info")));
        // Nothing ran: no file of the three commands anywhere the programs
        // worked, nor in the stand-in Vivado's folder.
        QCOMPARE(FilesNamed(scratch.path(), QStringLiteral("pwned")), QStringList());
    }
};

ZAR_TEST(ShellInsertionTest)
#include "tst_shellinsertion.moc"
