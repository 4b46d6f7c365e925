// The core-insertion road as a user meets it, in real processes on
// loopback: the program in shell mode (-ui_mode shell -source), linked from
// its command line to the user's Vivado (the stand-in with its Vivado-side
// application), configures a netlist project through the core_insertion
// contexts and runs the insertion with the stand-in Vivado of the IP
// generation. A whole run goes through every step and leaves the saved
// project with the new core's archive, the core in the IP cache and the core
// inserted, connected and constrained in the user's design. A Vivado that
// dies in the middle (by itself, or killed by a signal from here) ends the
// run with a clear error in the log within its deadline; the project file
// stays as it was before the run's own save, no file is left half written
// and the run's work folder is gone. The program killed in the middle takes
// the generation's Vivado with it and leaves the project file as it was.
#include "ZarTest.h"

#include "config/CfgDB.h"
#include "config/CfgDBArchives.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "standins/vivado/VivadoStandin.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/types.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The demonstration design with the settings of a case (see the stand-in's
// lib/design.tcl and lib/faults.tcl).
bool WriteDesign(const VivadoStandinFolder& folder, const QString& settings)
{
    const QByteArray demo = ReadAll(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
    return !demo.isEmpty() && folder.WriteDesign(QString::fromUtf8(demo) + settings);
}

// The script: a netlist project for the demonstration design (a 4-bit
// counter on clk_IBUF_BUFG), one upstream lane, saved and copied before the
// run; the run followed step by step; then saved (after success) or closed
// without saving (after a failure), and the program ends.
QByteArray Script(const QString& folder, const QString& vivado)
{
    return QStringLiteral(
               "set out [open {%1/report.txt} w]\n"
               "proc say {out text} { puts $out $text; flush $out }\n"
               "proc run {out command} {\n"
               "    if {[catch {uplevel #0 $command} r]} { say $out \"refused: $r\" } else { say $out $r }\n"
               "}\n"
               "run $out {execute project.new netlist road {%1/project} Drune}\n"
               "set_property context core_insertion\n"
               "run $out {execute link_configuration.select}\n"
               "run $out {set_property link_configuration.up_transceiver_lanes 0001}\n"
               "run $out {execute capture_configuration.select}\n"
               "run $out {execute capture_configuration.capture_unit.select \"Capture Unit 1\"}\n"
               "run $out {set_property capture_configuration.capture_unit.sampling_clock clk_IBUF_BUFG}\n"
               "run $out {set_property capture_configuration.capture_unit.sampling_clock_frequency 100000000}\n"
               "run $out {execute capture_configuration.data_group.select \"Data Group 1\"}\n"
               "run $out {execute capture_configuration.data_group.probes.add {u_counter/cnt[3..0]}}\n"
               "run $out {set_property run_insertion.vivado_installation_folder {%2}}\n"
               "run $out {set_property run_insertion.use_cache false}\n"
               "run $out {set_property run_insertion.instance_name dbg}\n"
               "set_property context {}\n"
               "run $out {execute project.save}\n"
               "file copy -force {%1/project/road.dpf} {%1/before.dpf}\n"
               "set_property context core_insertion\n"
               "run $out {execute run_insertion.start}\n"
               "set last {}\n"
               "while {[get_property run_insertion.running] eq \"true\"} {\n"
               "    set now [get_property run_insertion.status]\n"
               "    if {$now ne $last} { say $out \"step: $now\"; set last $now }\n"
               "    after 20\n"
               "}\n"
               "say $out \"status: [get_property run_insertion.status]\"\n"
               "set_property context {}\n"
               "set log [open {%1/project/road_KW.dpf.html} r]\n"
               "set text [read $log]\n"
               "close $log\n"
               "if {[string first {insertion completed successfully} $text] >= 0} {\n"
               "    run $out {execute project.save}\n"
               "} else {\n"
               "    run $out {execute project.close}\n"
               "}\n"
               "say $out done\n"
               "close $out\n"
               "exit\n")
        .arg(folder, vivado)
        .toUtf8();
}

// The program and the two Vivados of one road.
struct Road
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/ins-road-XXXXXX")};
    QString folder = scratch.path();
    VivadoStandinFolder generation{folder + QStringLiteral("/vivado")};
    VivadoStandinFolder userFolder{folder + QStringLiteral("/user-vivado")};
    VivadoStandinApp user;
    // Where the user's Vivado sends its datagrams: nobody answers there, the
    // program is linked from its command line instead.
    QUdpSocket sink;
    QProcess program;

    QString ProjectFile() const { return folder + QStringLiteral("/project/road.dpf"); }
    QString PidFile() const { return folder + QStringLiteral("/generation.pid"); }
    QString tempName = QStringLiteral("tmp");
    QString TempFolder() const { return folder + QLatin1Char('/') + tempName; }
    QString Report() const { return QString::fromUtf8(ReadAll(folder + QStringLiteral("/report.txt"))); }

    // The project log's lines, as text.
    QString Log() const
    {
        QString text = QString::fromUtf8(ReadAll(folder + QStringLiteral("/project/road_KW.dpf.html")));
        text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return text;
    }

    bool Start(const QString& generationSettings, const QString& userSettings)
    {
        if (!generation.IsValid() || !userFolder.IsValid() || !QDir().mkpath(folder + QStringLiteral("/project")) ||
            !QDir().mkpath(TempFolder()))
            return false;
        if (!WriteDesign(generation, generationSettings) || !WriteDesign(userFolder, userSettings))
            return false;
        if (!sink.bind(QHostAddress::LocalHost, 0) || !user.Start(userFolder, sink.localPort(), false))
            return false;
        const QString script = folder + QStringLiteral("/road.tcl");
        if (!WriteText(script, Script(folder, generation.Folder())))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        // The run's work folder and script files go here, where the test
        // sees whether any is left.
        env.insert(QStringLiteral("TMPDIR"), TempFolder());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                      {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-ip_addr"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("-port_nr"), QString::number(user.CommandPort()),
                       QStringLiteral("-source"), script});
        return program.waitForStarted(10000);
    }

    bool WaitForReport(const QString& line, int timeoutMs)
    {
        return ZarTest::WaitFor([&] { return Report().split(QLatin1Char('\n')).contains(line); }, timeoutMs);
    }

    bool WaitForEnd(int timeoutMs)
    {
        if (program.state() == QProcess::NotRunning)
            return true;
        return ZarTest::WaitFor([&] { return program.state() == QProcess::NotRunning; }, timeoutMs);
    }

    // One command on the user's Vivado's command channel (the program has
    // let go of it), its reply.
    QString Ask(const QString& command)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, user.CommandPort());
        if (!socket.waitForConnected(5000))
            return QStringLiteral("<no link>");
        socket.write((command + QLatin1Char('\n')).toUtf8());
        QByteArray reply;
        while (!reply.endsWith('\n') && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        return QString::fromUtf8(reply).trimmed();
    }

    // What is left of the run's own files: work folders and script files.
    QStringList WorkLeftovers() const
    {
        return QDir(TempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Files of the project folder other than the project and its log: a
    // save that stopped half way leaves its temporary file there.
    QStringList StrayProjectFiles() const
    {
        QStringList names = QDir(folder + QStringLiteral("/project")).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("road.dpf"));
        names.removeAll(QStringLiteral("road_KW.dpf.html"));
        return names;
    }

    ~Road()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        user.Kill();
    }
};

// Whether the process runs (a zombie that nobody reaped yet does not).
bool Running(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

// The lines of text in this order within the log.
bool InOrder(const QString& log, const QStringList& lines, QString* missing)
{
    int from = 0;
    for (const QString& line : lines) {
        const int at = log.indexOf(line, from);
        if (at < 0) {
            *missing = line;
            return false;
        }
        from = at + line.size();
    }
    return true;
}

// The IP cache folders named after the core's Uuid (below the private
// data folders of this test process, which the program shares).
QStringList CachedCores(const QUuid& uuid)
{
    QStringList found;
    QDirIterator it(ZarTest::ScratchDir(), {uuid.toString(QUuid::WithoutBraces)}, QDir::Dirs,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/ipcache/")))
            found << path;
    }
    return found;
}

}  // namespace

class InsertionRoadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The run's temporary folder plain, and named with Tcl that would run
    // in the user's Vivado if the scripts' paths reached it as text.
    void wholeRunThroughTheShell_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::newRow("plain temporary folder") << "tmp";
        QTest::newRow("temporary folder holding Tcl")
            << QStringLiteral("t [exec touch pwnedT] \"q\" $(x) {b} } \\ \u00fc");
    }

    void wholeRunThroughTheShell()
    {
        QFETCH(QString, temp);
        Road road;
        road.tempName = temp;
        QVERIFY(road.Start(QString(), QString()));
        QVERIFY2(road.WaitForEnd(240000), qPrintable(road.Report()));
        const QString report = road.Report();
        const QString log = road.Log();
        QVERIFY2(report.endsWith(QStringLiteral("done\n")), qPrintable(report + road.program.readAll()));
        QVERIFY2(!report.contains(QStringLiteral("refused:")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Started.\n")), qPrintable(report));

        // Every step, in the order of a 7-series netlist run.
        QString missing;
        QVERIFY2(InOrder(log,
                         {QStringLiteral("Checking configuration..."), QStringLiteral("Reading EDA tool version..."),
                          QStringLiteral("Starting Vivado shell..."), QStringLiteral("Creating debug core project..."),
                          QStringLiteral("Debug core configured."), QStringLiteral("Generating memories..."),
                          QStringLiteral("Generating transceivers..."), QStringLiteral("Synthesizing debug core..."),
                          QStringLiteral("Exporting IP to cache..."), QStringLiteral("Inserting debug core..."),
                          QStringLiteral("Connecting probes..."), QStringLiteral("Generating constraints..."),
                          QStringLiteral("Zarnith IP insertion completed successfully.")},
                         &missing),
                 qPrintable(missing + QStringLiteral("\n") + log));
        // The version check's transfer details (a closed local port here,
        // lines of curl's trace: "* ", "> ", "< ") are no step of the run;
        // they reach the log only when the check ends before the run does.
        static const QRegularExpression transfer(QStringLiteral(" - (Debug|Info) : [*<>] "));
        for (const QString& line : log.split(QLatin1Char('\n')))
            if (!line.contains(transfer))
                QVERIFY2(!line.contains(QStringLiteral("failed")), qPrintable(line + QStringLiteral("\n\n") + log));
        QCOMPARE(road.program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(road.program.exitCode(), 0);

        // The project: saved by the run with the new core's archive, saved
        // again by the script, whole.
        CfgDB saved;
        QCOMPARE(saved.Load(road.ProjectFile(), true), 0u);
        const QUuid core = saved.CoreInsertion()->Uuid();
        CfgDB before;
        QCOMPARE(before.Load(road.folder + QStringLiteral("/before.dpf"), true), 0u);
        QVERIFY(core != before.CoreInsertion()->Uuid());
        QVERIFY(saved.FindArchive(core, 0) >= 0);
        QCOMPARE(saved.Archives()->Count(), before.Archives()->Count() + 1);
        QCOMPARE(saved.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SamplingClock(),
                 QStringLiteral("clk_IBUF_BUFG"));
        // The core in the IP cache, with its netlist.
        const QStringList cached = CachedCores(core);
        QCOMPARE(cached.size(), 1);
        QDirIterator netlists(cached.first(), {QStringLiteral("*.edf")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(netlists.hasNext(), qPrintable(QDir(cached.first()).entryList().join(QLatin1Char(' '))));
        QVERIFY(ReadAll(netlists.next()).startsWith("(edif "));

        // The core in the user's design: placed, its clock and probes
        // connected, its pin-out and timing constraints read.
        QCOMPARE(road.Ask(QStringLiteral("get_property REF_NAME [get_cells u0_dbg]")),
                 QStringLiteral("u0_dbg_wrapper"));
        QCOMPARE(road.Ask(QStringLiteral("get_property NET [get_pins u0_dbg/cu0_Clk]")),
                 QStringLiteral("clk_IBUF_BUFG"));
        QCOMPARE(road.Ask(QStringLiteral("get_property NET [get_pins {u0_dbg/cu0_dg0_Trig[3]}]")),
                 QStringLiteral("u_counter/cnt[3]"));
        // The core came with its ECO identification registers, fresh: their
        // inputs on the ground net, as the ECO flow finds a new core.
        QCOMPARE(road.Ask(QStringLiteral("llength [get_cells -hierarchical {u0_dbg/*/reg_eco_id_reg[*]}]")),
                 QStringLiteral("16"));
        QCOMPARE(road.Ask(QStringLiteral("get_property NET [get_pins {u0_dbg/u_core/reg_eco_id_reg[15]/D}]")),
                 QStringLiteral("<const0>"));
        QVERIFY(!road.Ask(QStringLiteral("get_property PACKAGE_PIN [get_ports u0_dbg_gt_TX_0_p]")).isEmpty());
        const QString constraints = road.Ask(QStringLiteral("get_read_xdc"));
        QVERIFY2(constraints.contains(QStringLiteral("dbg_wrapper_pinout.xdc")), qPrintable(constraints));
        QVERIFY2(constraints.contains(QStringLiteral("dbg_wrapper.xdc")), qPrintable(constraints));

        // Nothing of the run's own files is left behind, and nothing ran.
        QCOMPARE(road.WorkLeftovers(), QStringList());
        QCOMPARE(road.StrayProjectFiles(), QStringList());
        QDirIterator ran(road.folder, {QStringLiteral("pwned*")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!ran.hasNext(), qPrintable(ran.hasNext() ? ran.next() : QString()));
    }

    // A Vivado that goes away in the middle of the run: the generation's
    // own (during synthesis) or the user's (during the insertion, after the
    // run has saved the project with the new archive). It dies by itself
    // at a command (SIGKILL from within) or hangs there until this test
    // kills it with a signal, once the run shows the step that sent the
    // command (a step still shown from before would be stale).
    void vivadoDiesInTheMiddle_data()
    {
        QTest::addColumn<bool>("userVivado");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("killAtStep");
        QTest::addColumn<QString>("failure");
        QTest::newRow("generation Vivado dies at synthesis")
            << false << "die_at launch_runs\n" << QString()
            << "Zarnith IP insertion failed. Vivado shell is disconnected.";
        QTest::newRow("generation Vivado killed during synthesis")
            << false << "hang_at launch_runs\n" << "Synthesizing debug core"
            << "Zarnith IP insertion failed. Vivado shell is disconnected.";
        QTest::newRow("user's Vivado dies at the insertion")
            << true << "die_at update_design\n" << QString()
            << "Zarnith IP insertion failed. Failed to insert Zarnith IP in user design.";
        QTest::newRow("user's Vivado killed while it reads constraints")
            << true << "hang_at read_xdc\n" << "Generating constraints"
            << "Zarnith IP insertion failed. ";
    }

    void vivadoDiesInTheMiddle()
    {
        QFETCH(bool, userVivado);
        QFETCH(QString, settings);
        QFETCH(QString, killAtStep);
        QFETCH(QString, failure);
        Road road;
        const QString generationSettings =
            QStringLiteral("pid_file {%1}\n").arg(road.PidFile()) + (userVivado ? QString() : settings);
        QVERIFY(road.Start(generationSettings, userVivado ? settings : QString()));

        QElapsedTimer sinceDeath;
        sinceDeath.start();
        if (!killAtStep.isEmpty()) {
            QVERIFY2(road.WaitForReport(QStringLiteral("step: ") + killAtStep, 240000), qPrintable(road.Report()));
            if (userVivado) {
                road.user.Kill();
            } else {
                bool ok = false;
                const qint64 pid = QString::fromLatin1(ReadAll(road.PidFile())).trimmed().toLongLong(&ok);
                QVERIFY(ok && pid > 1);
                QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            }
            sinceDeath.restart();
        }
        // The run ends, the script goes on and the program ends.
        QVERIFY2(road.WaitForReport(QStringLiteral("done"), killAtStep.isEmpty() ? 240000 : 60000),
                 qPrintable(road.Report() + road.Log()));
        if (!killAtStep.isEmpty())
            QVERIFY2(sinceDeath.elapsed() < 60000, qPrintable(QString::number(sinceDeath.elapsed())));
        QVERIFY(road.WaitForEnd(60000));
        QCOMPARE(road.program.exitCode(), 0);

        const QString log = road.Log();
        QVERIFY2(log.contains(failure), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("completed successfully")), qPrintable(log));
        // Why: the link's own words, never an earlier command's reply.
        QVERIFY2(log.contains(QStringLiteral("Vivado shell is disconnected.")), qPrintable(log));
        QVERIFY2(road.Report().contains(QStringLiteral("Project closed.")), qPrintable(road.Report()));

        const QByteArray before = ReadAll(road.folder + QStringLiteral("/before.dpf"));
        QVERIFY(!before.isEmpty());
        CfgDB saved;
        QCOMPARE(saved.Load(road.ProjectFile(), true), 0u);
        if (userVivado) {
            // The run saved the project with the new core's archive before
            // the insertion; that file is whole, and nothing came after.
            QVERIFY(saved.FindArchive(saved.CoreInsertion()->Uuid(), 0) >= 0);
            CfgDB old;
            QCOMPARE(old.Load(road.folder + QStringLiteral("/before.dpf"), true), 0u);
            QCOMPARE(saved.Archives()->Count(), old.Archives()->Count() + 1);
        } else {
            // The generation failed before the run's save: the file is the
            // one the user saved, byte for byte.
            QCOMPARE(ReadAll(road.ProjectFile()), before);
        }
        QCOMPARE(road.WorkLeftovers(), QStringList());
        QCOMPARE(road.StrayProjectFiles(), QStringList());
    }

    // The program itself killed while the generation's Vivado works: that
    // Vivado does not outlive it, and the project file is the one the user
    // saved, byte for byte.
    void programKilledDuringTheGeneration()
    {
        Road road;
        QVERIFY(road.Start(QStringLiteral("pid_file {%1}\nhang_at launch_runs\n").arg(road.PidFile()), QString()));
        QVERIFY2(road.WaitForReport(QStringLiteral("step: Synthesizing debug core"), 240000),
                 qPrintable(road.Report()));
        bool ok = false;
        const qint64 pid = QString::fromLatin1(ReadAll(road.PidFile())).trimmed().toLongLong(&ok);
        QVERIFY(ok && pid > 1);
        QVERIFY(Running(pid));
        road.program.kill();
        QVERIFY(road.program.waitForFinished(10000));
        QVERIFY2(ZarTest::WaitFor([&] { return !Running(pid); }, 20000),
                 "the generation's Vivado outlived the program");
        const QByteArray before = ReadAll(road.folder + QStringLiteral("/before.dpf"));
        QVERIFY(!before.isEmpty());
        QCOMPARE(ReadAll(road.ProjectFile()), before);
        QCOMPARE(road.StrayProjectFiles(), QStringList());
    }
};

ZAR_TEST(InsertionRoadTest)
#include "tst_insertionroad.moc"
