// What Kernwell's Tcl shell answers is what happened, as a user's script
// meets it: Kernwell in shell mode sources a script that writes every reply
// (or refusal) to a report; the test reads the report, the project the
// script saved and what the stand-in unit was sent.
//  - A capture unit without probes: configure, start and single are
//    refused with the page's warning, and nothing reaches the unit.
//  - The wrapper generation's start answers once the run has ended, with
//    its outcome, so that the next line finds the wrapper files.
//  - Settings the demo project (an Artix-7 part in the netlist flow, an
//    event counter of width 0) cannot hold are refused with the reason, the
//    saved file keeps what it held, and the next process reads the same.
#include "ZarTest.h"

#include "RoadProcess.h"

#include "tests/ipgen/IpGenTestSupport.h"

#include "config/CfgDB.h"
#include "standins/unit/DruneStandinProcess.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace RoadProcess;

namespace {

using IpGenTest::ReadAll;

// Kernwell in shell mode on the project, sourcing the script after a
// prologue that gives it `say` (a line to the report) and `answer` (the
// reply of a command, or "refused: " and its refusal).
struct ShellRun
{
    QString output;
    QStringList lines;

    bool Run(const QString& folder, const QString& project, const QByteArray& script,
             const DruneStandinProcess* unit = nullptr)
    {
        const QString report = folder + QStringLiteral("/report.txt");
        QFile::remove(report);
        const QByteArray prologue = "dialogs false\n"
                                    "set report [open $::env(ZAR_T_REPORT) w]\n"
                                    "proc say {text} { puts $::report $text; flush $::report }\n"
                                    "proc answer {args} {\n"
                                    "    if {[catch {uplevel 1 $args} reply]} { return \"refused: $reply\" }\n"
                                    "    return $reply\n"
                                    "}\n";
        const QString file = folder + QStringLiteral("/script.tcl");
        IpGenTest::WriteText(file, prologue + script + "close $report\nexit\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
        env.insert(QStringLiteral("ZAR_T_REPORT"), report);
        if (unit)
            env.insert(QStringLiteral("ZAR_TEST_UNIT_PORTS"), QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                                                  .arg(unit->DmtPort())
                                                                  .arg(unit->KhPort())
                                                                  .arg(unit->DiscoveryPort()));
        QProcess program;
        program.setWorkingDirectory(folder);
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                        {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"), project,
                         QStringLiteral("-source"), file},
                        env);
        auto cleanUp = qScopeGuard([&] { KillGroup(program); });
        const bool ended = program.waitForFinished(120000);
        output = QString::fromLocal8Bit(program.readAll());
        lines = QString::fromUtf8(ReadAll(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }
    QString Text() const { return lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- output:\n") + output; }
};

QString DemoProject()
{
    return ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-project.dpf");
}

// The attributes of the first element of that name in the project file.
QMap<QString, QString> Attributes(const QString& project, const QString& element,
                                  const QStringList& names)
{
    QDomDocument doc;
    doc.setContent(ReadAll(project));
    const QDomElement e = doc.elementsByTagName(element).item(0).toElement();
    QMap<QString, QString> values;
    for (const QString& name : names)
        values.insert(name, e.attribute(name));
    return values;
}

}  // namespace

class ScriptRepliesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The demo project with the probes taken out of its data group, on the
    // demo unit: the IP is valid, but a capture has nothing to capture.
    void captureWithoutProbesIsRefused()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/noprobes-XXXXXX"));
        QByteArray demo = ReadAll(DemoProject());
        const QRegularExpression probeLine(QStringLiteral("\\n *<Probe Data=\"[01]\" ProbeId=\"[0-9]+\" Trigger=\"[01]\"/>"));
        const QString withoutProbes = QString::fromUtf8(demo).remove(probeLine);
        QVERIFY(withoutProbes.size() < demo.size());
        const QString project = folder.filePath(QStringLiteral("demo.dpf"));
        IpGenTest::WriteText(project, withoutProbes.toUtf8());

        QFile config(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-unit.json"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        DruneStandinProcess unit(folder.filePath(QStringLiteral("unit")));
        unit.config = QJsonDocument::fromJson(config.readAll()).object();
        unit.config[QStringLiteral("captureStepMs")] = 20;
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));

        ShellRun run;
        QVERIFY2(run.Run(folder.path(), project,
                         "set_property context drune\n"
                         "execute connect 127.0.0.1 demo demo\n"
                         "execute session.connect 1\n"
                         "execute session.ip.connect\n"
                         "for {set i 0} {$i < 300 && [execute session.ip.valid] ne {true}} {incr i} { after 100 }\n"
                         "say \"valid: [execute session.ip.valid]\"\n"
                         "select_design_debugging\n"
                         "select_debugging_cu {Capture Unit 1}\n"
                         "set_property context design_debugging.capture_unit.capture_control\n"
                         "foreach action {configure start single} {\n"
                         "    say \"$action: [answer execute $action]\"\n"
                         "}\n"
                         "say \"status: [get_property status.status]\"\n",
                         &unit),
                 qPrintable(run.Text()));
        const QString refusal = QStringLiteral("refused: A capture can not be started if no probes are defined.");
        QCOMPARE(run.lines, (QStringList{QStringLiteral("valid: true"), QStringLiteral("configure: ") + refusal,
                                         QStringLiteral("start: ") + refusal, QStringLiteral("single: ") + refusal,
                                         QStringLiteral("status: -")}));
        const QByteArray log = ReadAll(unit.LogFile());
        QVERIFY2(!log.contains("Capture configuration stored") && !log.contains("Capture started"), log.constData());
    }

    // A Versal project in the netlist flow: the start's reply is the run's
    // outcome, the wrapper files are there on the script's next line; a run
    // that fails says why with its code.
    void wrapperStartAnswersTheOutcome()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/wrapper-XXXXXX"));
        const QString project = folder.filePath(QStringLiteral("versal.dpf"));
        {
            CfgDB versal;
            IpGenTest::MakeProject(versal, IpGenTest::VersalPrime());
            versal.SetVendorName(QStringLiteral("AMD"));
            versal.SetTargetPlatformByName(QStringLiteral("Drune"));
            versal.SetFlow(CfgDB::FlowNetlist);
            versal.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("dbg"));
            versal.CoreInsertion()->RunInsertion()->SetOutputFolder(folder.filePath(QStringLiteral("out")));
            IpGenTest::AddUnit(versal, 1, 4, 0);
            QCOMPARE(versal.Save(project), 0u);
        }
        const QString out = folder.filePath(QStringLiteral("out"));
        ShellRun run;
        QVERIFY2(run.Run(folder.path(), project,
                         QStringLiteral("set_property context core_insertion\n"
                                        "say \"start: [answer execute generate_wrapper.start]\"\n"
                                        "say \"files: [file exists {%1/dbg_wrapper.vo}] "
                                        "[file exists {%1/dbg_core_dummy.vhd}]\"\n"
                                        "set_property generate_wrapper.instance_name {}\n"
                                        "say \"again: [answer execute generate_wrapper.start]\"\n")
                             .arg(out)
                             .toUtf8()),
                 qPrintable(run.Text()));
        QVERIFY2(run.lines.size() >= 3, qPrintable(run.Text()));
        QCOMPARE(run.lines.at(0), QStringLiteral("start: Successfully created the IP wrapper"));
        QCOMPARE(run.lines.at(1), QStringLiteral("files: 1 1"));
        QVERIFY2(run.lines.at(2).startsWith(QLatin1String("again: refused: Failed to create the IP wrapper")),
                 qPrintable(run.Text()));
        QVERIFY2(run.Text().contains(QLatin1String("Message id : 0x8003041c")), qPrintable(run.Text()));
    }

    // The demo project cannot hold cross-triggering (an Artix-7 part), the
    // multiple-IPs topology (the netlist flow) or a trigger counter (no
    // event counter): each set is refused with the reason the page applies
    // when it loads the project, the saved file keeps what it held, and a
    // second process reads the same and saves the same bytes.
    void settingsTheProjectCannotHoldAreRefused()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/demoset-XXXXXX"));
        const QString project = folder.filePath(QStringLiteral("demo.dpf"));
        QVERIFY(QFile::copy(DemoProject(), project));
        QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray readBack = "say \"cross-triggering: [get_cross_triggering]\"\n"
                                    "say \"topology: [get_cross_triggering_topology]\"\n"
                                    "select_design_debugging\n"
                                    "select_debugging_cu {Capture Unit 1}\n"
                                    "say \"trigger counter: [get_trigger_counter_enable]\"\n"
                                    "say \"trigger counter value: [get_trigger_counter_value]\"\n"
                                    "save_project\n";
        ShellRun run;
        QVERIFY2(run.Run(folder.path(), project,
                         "say [answer set_cross_triggering true]\n"
                         "say [answer set_cross_triggering_topology multiple_ips]\n"
                         "select_design_debugging\n"
                         "select_debugging_cu {Capture Unit 1}\n"
                         "say [answer set_trigger_counter_enable true]\n" +
                             readBack),
                 qPrintable(run.Text()));
        const QStringList values{QStringLiteral("cross-triggering: false"), QStringLiteral("topology: single_ip"),
                                 QStringLiteral("trigger counter: false"),
                                 QStringLiteral("trigger counter value: 1")};
        QCOMPARE(run.lines,
                 QStringList({QStringLiteral("refused: Cross-triggering is not available for the Artix-7 family: it "
                                             "needs an UltraScale, UltraScale+ or Versal device."),
                              QStringLiteral("refused: The netlist flow has the single_ip cross-triggering topology "
                                             "only."),
                              QStringLiteral("refused: Capture unit \"Capture Unit 1\" has no trigger counter: its "
                                             "event counter width is 0.")}) +
                     values);
        const QMap<QString, QString> crossTriggering{{QStringLiteral("Enabled"), QStringLiteral("0")},
                                                     {QStringLiteral("IpTopology"), QStringLiteral("0")}};
        const QMap<QString, QString> counter{{QStringLiteral("TriggerCounterEnable"), QStringLiteral("0")},
                                             {QStringLiteral("TriggerCounterValue"), QStringLiteral("1")}};
        QCOMPARE(Attributes(project, QStringLiteral("CrossTriggering"), crossTriggering.keys()), crossTriggering);
        QDomDocument doc;
        doc.setContent(ReadAll(project));
        const QDomElement settings = doc.documentElement()
                                         .firstChildElement(QStringLiteral("DesignDebugging"))
                                         .firstChildElement(QStringLiteral("CaptureUnitSettings"))
                                         .firstChildElement(QStringLiteral("CaptureUnit"));
        for (auto it = counter.begin(); it != counter.end(); ++it)
            QCOMPARE(settings.attribute(it.key()), it.value());

        const QByteArray saved = ReadAll(project);
        ShellRun again;
        QVERIFY2(again.Run(folder.path(), project, readBack), qPrintable(again.Text()));
        QCOMPARE(again.lines, values);
        QCOMPARE(ReadAll(project), saved);
    }
};

ZAR_TEST(ScriptRepliesTest)
#include "tst_scriptreplies.moc"
