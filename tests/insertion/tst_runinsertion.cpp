// The insertion run as the user starts it from its page (and as scripts do
// through run_insertion): the private Vivado of the generation and the
// user's Vivado are the stand-ins, on loopback. A whole 7-series run
// generates the IP, inserts and connects it in the user's design, writes
// its constraints; cancels, the IP cache, the automatic save, the page's
// checks and the kept work folder.
#include "tests/ipgen/IpGenTestSupport.h"

#include "insertion/InsertionProgress.h"
#include "insertion/RunInsertion.h"
#include "insertion/RunInsertionThread.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"
#include "transceiver/Mgt.h"

#include "Kintex7Project.h"
#include "LinkedVivado.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QToolTip>

using namespace IpGenTest;

namespace {

// The user's design: cnt[0..3] driven, clk a clock net behind a clock
// buffer (a synthesized design, not placed).
QString UserDesign(const QString& extra = QString())
{
    return QStringLiteral("version 2022.2\nseparator /\n") + extra +
           QStringLiteral(
                          "cells {\n"
                          "    {NAME clk_BUFG_inst REF_NAME BUFG PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}\n"
                          "}\n"
                          "nets {\n"
                          "    {NAME clk TYPE GLOBAL_CLOCK DRIVER_COUNT 1}\n"
                          "    {NAME cnt[0] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[1] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[2] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[3] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "}\n"
                          "ports {\n}\n");
}

// The design lines of an implementation run impl_1 whose steps take that
// long each.
QString ImplementationRun(int stepMs)
{
    return QStringLiteral("impl_step_ms %1\nruns {\n"
                          "    {NAME impl_1 STATUS {Not started} PROGRESS 0% IS_IMPLEMENTATION 1}\n"
                          "}\n")
        .arg(stepMs);
}

// A netlist-flow Kintex-7 project (one upstream lane on bank 115, a
// transceiver downstream link, 125 MHz reference clock, one capture unit on
// "clk" probing cnt[3..0]), the user's Vivado linked to the program, the
// private Vivado of the generation in a folder of its own, and the run page.
struct Run
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/runins-XXXXXX")};
    VivadoStandinFolder shellVivado{scratch.path() + QStringLiteral("/vivado")};
    LinkedVivado linked;
    CfgDB& cfg;
    RunInsertion page;
    QStringList logs;
    QStringList boxed;
    QList<int> startedItems;
    int saves = 0;
    bool saveSucceeds = true;

    // versal: a Versal Prime part with the link of the generation tests
    // (two lanes, 10 Gb/s from 156.25 MHz) instead.
    explicit Run(const QString& name, bool versal = false) : linked(name), cfg(linked.project)
    {
        CfgDBLinkSettings* link = cfg.CoreInsertion()->LinkSettings();
        if (versal) {
            MakeProject(cfg, VersalPrime());
        } else {
            SetKintex7Link(link);
            link->Downstream().SetMGTType(QStringLiteral("GTX"));
        }
        link->Downstream().SetSymLink(false);
        cfg.SetFlow(CfgDB::FlowNetlist);
        MgtXil::SetModelsCfg(MgtXil::Instances(), link);
        CfgDBCaptureUnit* unit = cfg.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        unit->SetSamplingFrequency(100000000);
        unit->SetSamplingClock(QStringLiteral("clk"));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(cfg.ProbesDictionary()->AddProbe(QStringLiteral("cnt[3..0]"), 4)));
        unit->UpdateMaxGroupWidths();

        shellVivado.UseAsVivadoPath();
        cfg.CoreInsertion()->RunInsertion()->SetEdaToolPath(shellVivado.Folder());
        cfg.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("dbg"));
        cfg.CoreInsertion()->RunInsertion()->SetUseCache(false);
        WriteSwitches(QByteArray());
        Bind();
    }
    void EnableImplementation()
    {
        CfgDBImplementation& impl = cfg.CoreInsertion()->RunInsertion()->Implementation();
        impl.SetEnable(true);
        impl.SetCurrent(QStringLiteral("impl_1"));
        page.UpdateFromConfiguration();
    }
    void Bind()
    {
        page.SetCfg(&cfg);
        page.SetVivadoIntf(&linked.program.intf);
        page.UpdateFromConfiguration();
        page.SetWorkerSetup([this](RunInsertionThread* worker) {
            worker->SetDebugSwitchesFile(Switches());
            worker->SetShellBackConnectTimeout(60000);
            QObject::connect(worker, &RunInsertionThread::StartElapsedTimer, &page,
                             [this](WrapperProgress::Step step) { startedItems << int(step); });
            QObject::connect(worker, &RunInsertionThread::ProgressUpdate, &page, [this](InsertionProgressState state) {
                if (state.status == InsertionProgressState::Running && !startedItems.contains(state.item))
                    startedItems << state.item;
            });
        });
        QObject::connect(&page, &RunInsertion::Log, &page,
                         [this](const QString& text, quint32, bool msgBox) {
                             logs << text;
                             if (msgBox)
                                 boxed << text;
                         });
        QObject::connect(&page, &RunInsertion::SaveProjectFile, &page, [this](bool* success) {
            ++saves;
            *success = saveSucceeds;
        });
    }
    ~Run() { MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr); }

    QString Switches() const { return scratch.path() + QStringLiteral("/DbgCfg.ini"); }
    void WriteSwitches(const QByteArray& text) const { WriteText(Switches(), text); }
    bool LinkUserVivado(const QString& extra = QString())
    {
        return linked.folder.WriteDesign(UserDesign(extra)) && linked.Link();
    }
    bool WaitForEnd() { return ZarTest::WaitFor([this] { return !page.IsRunning(); }, 240000); }
    QString Property(const QString& command)
    {
        QString reply;
        return linked.program.intf.SendCmd(command, &reply) == 0 ? reply
                                                                  : QStringLiteral("<failed: %1>").arg(reply);
    }
    QString AllLogs() const
    {
        QStringList kept;
        for (const QString& line : logs)
            if (!line.startsWith(QLatin1String("Vivado command")) && !line.startsWith(QLatin1String("Filtered Vivado")))
                kept << line;
        return kept.join(QLatin1Char('\n'));
    }
};

}  // namespace

class RunInsertionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        OpenSampleDeviceDatabase();
    }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    // The whole run from the page's button: steps in the order of a
    // 7-series netlist run, the core inserted and connected in the user's
    // design, its constraints read, the new IP archived and the project
    // saved before the insertion.
    void sevenSeriesNetlistRun()
    {
        Run run(QStringLiteral("run-7series"));
        QVERIFY(run.LinkUserVivado());
        const QUuid before = run.cfg.CoreInsertion()->Uuid();
        run.cfg.CoreInsertion()->SetEcoId(3);
        const int archives = run.cfg.Archives()->Count();
        run.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetTriggerUnitType(0);

        run.page.InsertButton()->click();
        QVERIFY(run.page.IsRunning());
        QVERIFY(run.WaitForEnd());

        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")),
                 qPrintable(run.AllLogs()));
        QCOMPARE(run.startedItems, (QList<int>{10, 11, 12, 15, 16, 17, 18, 19, 21, 22, 23}));
        QCOMPARE(run.page.InsertButton()->text(), QStringLiteral("Insert Zarnith IP    "));
        // A new IP: fresh Uuid, EcoId 0, archived and saved.
        QVERIFY(run.cfg.CoreInsertion()->Uuid() != before);
        QCOMPARE(run.cfg.CoreInsertion()->EcoId(), quint16(0));
        QCOMPARE(run.cfg.Archives()->Count(), archives + 1);
        QCOMPARE(run.saves, 1);
        QVERIFY(run.cfg.CoreInsertion()->LinkSettings()->Downstream().SymLink());
        QCOMPARE(run.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->TriggerUnitType(), qint8(1));
        // The core in the user's design, connected.
        QCOMPARE(run.Property(QStringLiteral("get_property REF_NAME [get_cells u0_dbg]")),
                 QStringLiteral("u0_dbg_wrapper"));
        QCOMPARE(run.Property(QStringLiteral("get_property NET [get_pins u0_dbg/cu0_Clk]")), QStringLiteral("clk"));
        QCOMPARE(run.Property(QStringLiteral("get_property NET [get_pins {u0_dbg/cu0_dg0_Trig[0]}]")),
                 QStringLiteral("cnt[0]"));
        QVERIFY(!run.page.IsRunning());
    }

    // A run with the cache on takes the IP that an earlier run of the same
    // configuration stored: the project keeps its Uuid, the reuse is logged
    // with it, the generation steps are skipped, no archive and no save.
    void cacheHitKeepsTheUuid()
    {
        {
            Run first(QStringLiteral("run-cache-store"));
            QVERIFY(first.LinkUserVivado());
            QCOMPARE(first.page.StartRun(), 0);
            QVERIFY(first.WaitForEnd());
            QVERIFY2(first.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")),
                     qPrintable(first.AllLogs()));
        }
        Run run(QStringLiteral("run-cache-hit"));
        QVERIFY(run.LinkUserVivado());
        run.cfg.CoreInsertion()->RunInsertion()->SetUseCache(true);
        run.page.UpdateFromConfiguration();
        QVERIFY(run.page.UseIpCache());
        const QUuid own = run.cfg.CoreInsertion()->Uuid();
        const int archives = run.cfg.Archives()->Count();
        QCOMPARE(run.page.StartRun(), 0);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Reused Zarnith IP %1 from cache.").arg(own.toString(QUuid::WithBraces))),
                 qPrintable(run.AllLogs()));
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")),
                 qPrintable(run.AllLogs()));
        QCOMPARE(run.cfg.CoreInsertion()->Uuid(), own);
        QCOMPARE(run.cfg.Archives()->Count(), archives);
        QCOMPARE(run.saves, 0);
        QCOMPARE(run.page.Progress()->Item(15)->Status(), QStringLiteral("Skipped : used cache"));
        QCOMPARE(run.Property(QStringLiteral("get_property NET [get_pins u0_dbg/cu0_Clk]")), QStringLiteral("clk"));
    }

    // The RTL flow of a 7-series part: no linked Vivado, no insertion; the
    // constraints and the export into the output folder. KeepTempDir keeps
    // a copy of the work folder.
    void sevenSeriesRtlRun()
    {
        Run run(QStringLiteral("run-rtl"));
        run.WriteSwitches("KeepTempDir = true\n");
        const QStringList filter{QStringLiteral("ZarnithCoreInsertion*-saved")};
        const QStringList savedBefore = QDir::temp().entryList(filter, QDir::Dirs);
        run.cfg.SetFlow(CfgDB::FlowRtl);
        run.page.SetCfg(&run.cfg);
        const QString out = run.scratch.path() + QStringLiteral("/out");
        run.page.SetOutputFolder(out);
        QCOMPARE(run.page.LaunchThread(), 0u);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP generation completed successfully.")),
                 qPrintable(run.AllLogs()));
        QCOMPARE(run.startedItems, (QList<int>{10, 11, 12, 15, 16, 17, 18, 19, 23, 25}));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/dbg_wrapper.edf")));
        QStringList saved = QDir::temp().entryList(filter, QDir::Dirs);
        for (const QString& name : savedBefore)
            saved.removeAll(name);
        QCOMPARE(saved.size(), 1);
        const QString copy = QDir::temp().filePath(saved.first());
        const bool hasScripts = QFileInfo(copy + QStringLiteral("/scripts")).isDir();
        const bool hasPinout = QFileInfo::exists(copy + QStringLiteral("/dbg_wrapper_pinout.xdc"));
        QDir(copy).removeRecursively();
        QVERIFY(hasScripts);
        QVERIFY(hasPinout);
    }

    // Implementation enabled: the insertion's line without a box, then the
    // implementation (item 24) and its own line with one.
    void implementationFollowsTheInsertion()
    {
        Run run(QStringLiteral("run-impl"));
        QVERIFY(run.LinkUserVivado(ImplementationRun(20)));
        run.EnableImplementation();
        QCOMPARE(run.page.StartRun(), 0);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Implementation completed successfully.")),
                 qPrintable(run.AllLogs()));
        QVERIFY(run.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")));
        QVERIFY(!run.boxed.contains(QStringLiteral("Zarnith IP insertion completed successfully.")));
        QVERIFY(run.boxed.contains(QStringLiteral("Implementation completed successfully.")));
        QCOMPARE(run.startedItems.last(), 24);
    }

    // A cancel while the implementation runs: Vivado's run is reset, the
    // implementation's line says cancelled, row 24 shows it.
    void cancelDuringImplementation()
    {
        Run run(QStringLiteral("run-impl-cancel"));
        QVERIFY(run.LinkUserVivado(ImplementationRun(400)));
        run.EnableImplementation();
        bool cancelled = false;
        QObject::connect(&run.page, &RunInsertion::Log, &run.page, [&](const QString& text, quint32, bool) {
            if (text.startsWith(QLatin1String("Setting maximum threads for implementation"))) {
                if (!cancelled) {
                    cancelled = true;
                    run.page.CancelRun();
                }
            }
        });
        QCOMPARE(run.page.StartRun(), 0);
        QVERIFY(run.WaitForEnd());
        QVERIFY(cancelled);
        QVERIFY2(run.logs.contains(QStringLiteral("Implementation cancelled.")), qPrintable(run.AllLogs()));
        QVERIFY(run.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")));
        int resets = 0;
        for (const QString& line : run.linked.vivado.Events())
            if (line.startsWith(QLatin1String("command reset_run")))
                ++resets;
        QCOMPARE(resets, 2);
        QVERIFY2(run.page.Progress()->Item(24)->Status().startsWith(QLatin1String("Cancelled")),
                 qPrintable(run.page.Progress()->Item(24)->Status()));
    }

    // A failed automatic save stops the run before the insertion.
    void failedSaveStopsTheRun()
    {
        Run run(QStringLiteral("run-nosave"));
        QVERIFY(run.LinkUserVivado());
        run.saveSucceeds = false;
        QCOMPARE(run.page.StartRun(), 0);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Failed to save the project file.\nZARNITH IP insertion aborted.")),
                 qPrintable(run.AllLogs()));
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP insertion failed. Failed to save project file.")),
                 qPrintable(run.AllLogs()));
        QVERIFY(!run.startedItems.contains(21));
        QCOMPARE(run.Property(QStringLiteral("get_cells -quiet u0_dbg")), QString());
        // A failed run puts the SymLink flag back.
        QVERIFY(!run.cfg.CoreInsertion()->LinkSettings()->Downstream().SymLink());
    }

    // A cancel before the generation: "cancelled", Uuid, EcoId and SymLink
    // as they were, and the button back once the thread is gone.
    void cancelBeforeGeneration()
    {
        Run run(QStringLiteral("run-cancel"));
        QVERIFY(run.LinkUserVivado());
        const QUuid before = run.cfg.CoreInsertion()->Uuid();
        run.cfg.CoreInsertion()->SetEcoId(5);
        // The cancel comes as the tool version is read.
        bool cancelled = false;
        QObject::connect(&run.page, &RunInsertion::Log, &run.page, [&](const QString& text, quint32, bool) {
            if (text == QLatin1String("Reading EDA tool version...") && !cancelled) {
                cancelled = true;
                run.page.CancelRun();
                QVERIFY(!run.page.InsertButton()->isEnabled());
                QVERIFY(run.page.CancelDialog());
            }
        });
        QCOMPARE(run.page.LaunchThread(), 0u);
        QVERIFY(run.WaitForEnd());
        QVERIFY(cancelled);
        QVERIFY(ZarTest::WaitFor([&] { return run.page.InsertButton()->isEnabled(); }));
        QVERIFY(!run.page.CancelDialog());
        QVERIFY2(run.logs.contains(QStringLiteral("Cancelling Zarnith IP insertion...")), qPrintable(run.AllLogs()));
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP insertion cancelled.")), qPrintable(run.AllLogs()));
        QCOMPARE(run.cfg.CoreInsertion()->Uuid(), before);
        QCOMPARE(run.cfg.CoreInsertion()->EcoId(), quint16(5));
        QVERIFY(!run.cfg.CoreInsertion()->LinkSettings()->Downstream().SymLink());
    }

    // A run that fails tells so in one box, with the reason the failing
    // step gave; the steps' own lines go to the log only. Synthesis (whose
    // errors are in the log) or the user's Vivado, alike.
    void failedRunShowsOneBox_data()
    {
        QTest::addColumn<QString>("generationDesign");
        QTest::addColumn<QString>("userDesign");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("synthesis reports errors")
            << QStringLiteral("synth_log {{ERROR: [Synth 8-439] module 'zri_core' not found} "
                              "{ERROR: [Synth 8-6156] failed synthesizing module 'zri_top'}}\n")
            << QString() << QStringList{QStringLiteral("Zarnith IP insertion failed. Zarnith IP synthesis failed.")};
        QTest::newRow("the user's Vivado dies at the insertion")
            << QString() << QStringLiteral("die_at update_design\n")
            << QStringList{QStringLiteral("Vivado shell is disconnected.")};
    }
    void failedRunShowsOneBox()
    {
        QFETCH(QString, generationDesign);
        QFETCH(QString, userDesign);
        QFETCH(QStringList, reasons);
        Run run(QStringLiteral("run-fails-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('\'')));
        if (!generationDesign.isEmpty())
            QVERIFY(run.shellVivado.WriteDesign(generationDesign));
        QVERIFY(run.LinkUserVivado(userDesign));
        QCOMPARE(run.page.StartRun(), 0);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.AllLogs().contains(QStringLiteral("Zarnith IP insertion failed.")), qPrintable(run.AllLogs()));
        if (!generationDesign.isEmpty())
            QVERIFY2(run.logs.contains(QStringLiteral("ERROR: [Synth 8-439] module 'zri_core' not found\n"
                                                      "ERROR: [Synth 8-6156] failed synthesizing module 'zri_top'")),
                     qPrintable(run.AllLogs()));
        QVERIFY2(run.boxed.size() == 1, qPrintable(run.boxed.join(QStringLiteral("\n----\n"))));
        const QString box = run.boxed.first();
        QVERIFY2(box.startsWith(QStringLiteral("Zarnith IP insertion failed.")), qPrintable(box));
        const QStringList lines = box.split(QLatin1Char('\n'));
        for (const QString& reason : reasons)
            QVERIFY2(lines.contains(reason), qPrintable(box));
    }

    // vivado.bat missing: the run ends as cancelled without a final line.
    void missingVivadoEndsTheRun()
    {
        Run run(QStringLiteral("run-novivado"));
        run.cfg.CoreInsertion()->RunInsertion()->SetEdaToolPath(run.scratch.path());
        QCOMPARE(run.page.LaunchThread(), 0u);
        QVERIFY(run.WaitForEnd());
        QVERIFY(run.logs.contains(QStringLiteral("Could not find Vivado executable.")));
        QVERIFY(!run.AllLogs().contains(QStringLiteral("cancelled.")));
        QVERIFY(!run.AllLogs().contains(QStringLiteral("failed.")));
        QVERIFY(run.startedItems.isEmpty());
        QVERIFY(run.page.InsertButton()->isEnabled());
    }

    // The page's own checks stop a launch before any thread exists.
    void launchChecks_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("output");
        QTest::addColumn<quint32>("code");
        QTest::newRow("no instance name") << 0 << "" << "" << 0x8003041cu;
        QTest::newRow("RTL flow without output folder") << 1 << "dbg" << "" << 0x8003041du;
        // Without boxes the question is answered Yes; below a file no
        // folder can be made.
        QTest::newRow("RTL flow, output folder cannot be made") << 1 << "dbg" << "FILE/out" << 0x8003041fu;
    }

    void launchChecks()
    {
        QFETCH(int, flow);
        QFETCH(QString, instance);
        QFETCH(QString, output);
        QFETCH(quint32, code);
        Run run(QStringLiteral("run-checks"));
        run.cfg.SetFlow(flow);
        run.page.SetInstanceName(instance);
        const QString file = run.scratch.path() + QStringLiteral("/a-file");
        WriteText(file, "x");
        run.page.SetOutputFolder(QString(output).replace(QStringLiteral("FILE"), file));
        run.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetTriggerUnitType(0);
        QCOMPARE(run.page.LaunchThread(), code);
        QVERIFY(!run.page.IsRunning());
        QCOMPARE(run.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->TriggerUnitType(), qint8(0));
    }

    // Flow 0 needs the linked Vivado: without it nothing starts.
    void netlistRunNeedsTheLinkedVivado()
    {
        Run run(QStringLiteral("run-unlinked"));
        QCOMPARE(run.page.BeginRun(), -1);
        QVERIFY(!run.page.IsRunning());
    }

    // The script context: fields, flags, start twice, stop, status.
    void scriptContext()
    {
        Run run(QStringLiteral("run-script"));
        QVERIFY(run.LinkUserVivado());
        auto send = [&](const QString& verb, const QString& name, const QString& args, ScriptCmdReply* out) {
            ScriptCmd cmd(verb, QStringLiteral("run_insertion.") + name, args);
            ScriptCmdReply reply;
            run.page.ScriptContext()->Handle(cmd, reply);
            *out = reply;
            return cmd.handled();
        };
        ScriptCmdReply reply;
        QVERIFY(send("get_property", "status", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Idle"));
        QVERIFY(send("set_property", "use_cache", "yes", &reply));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Command use_cache accepts two paramaters: true or false."));
        QVERIFY(send("set_property", "use_cache", "true", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Set use cache to true."));
        QVERIFY(run.cfg.CoreInsertion()->RunInsertion()->UseCache());
        QVERIFY(send("set_property", "instance_name", "dbg2", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Set Zarnith IP instance name to \"dbg2\"."));
        QCOMPARE(run.cfg.CoreInsertion()->RunInsertion()->IpInstanceName(), QStringLiteral("dbg2"));
        // A folder that does not exist: success text, red edit, stored
        // folder unchanged.
        const QString stored = run.cfg.CoreInsertion()->RunInsertion()->EdaToolPath();
        QVERIFY(send("set_property", "vivado_installation_folder", "/nonexistent/vivado", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Set Vivado folder to \"/nonexistent/vivado\"."));
        QCOMPARE(run.cfg.CoreInsertion()->RunInsertion()->EdaToolPath(), stored);
        auto* folderEdit = run.page.findChild<QLineEdit*>(QStringLiteral("vivadoInstallationFolder_lineEdit"));
        QCOMPARE(folderEdit->styleSheet(), QStringLiteral("color: red"));
        QVERIFY(send("get_property", "vivado_installation_folder", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("/nonexistent/vivado"));
        QVERIFY(!send("get_property", "Vivado_installation_folder", "", &reply));
        QVERIFY(send("set_property", "vivado_installation_folder", stored, &reply));
        QCOMPARE(folderEdit->styleSheet(), QString());
        QVERIFY(send("set_property", "implement_design", "true", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Set implement design to true."));
        QVERIFY(run.cfg.CoreInsertion()->RunInsertion()->Implementation().Enable());
        QVERIFY(send("set_property", "implement_design", "false", &reply));
        QVERIFY(!send("set_property", "running", "true", &reply));
        QVERIFY(send("execute", "stop", "", &reply));
        QCOMPARE(reply.message(), QStringLiteral("Not running!"));

        run.page.SetInstanceName(QStringLiteral("dbg"));
        QVERIFY(send("execute", "start", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Started."));
        QVERIFY(send("execute", "start", "", &reply));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Already running!"));
        QVERIFY(send("get_property", "running", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("true"));
        QVERIFY(send("execute", "stop", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("Stopping, this can take a while...."));
        QVERIFY(run.WaitForEnd());
        QVERIFY(send("get_property", "running", "", &reply));
        QCOMPARE(reply.result(), QStringLiteral("false"));
        QVERIFY2(run.logs.contains(QStringLiteral("Cancelling Zarnith IP insertion...")), qPrintable(run.AllLogs()));
        QVERIFY(!run.AllLogs().contains(QStringLiteral("completed successfully")));
    }

    // Which output fields show and which take edits, by family and flow.
    void fieldVisibility_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("folderShown");
        QTest::addColumn<bool>("browseShown");
        QTest::addColumn<bool>("editable");
        QTest::newRow("Versal, netlist flow: filled by the wrapper page") << "Versal Prime" << 0 << true << false << false;
        QTest::newRow("Versal, RTL flow") << "Versal Prime" << 1 << true << true << true;
        QTest::newRow("other family, RTL flow") << "Kintex-7" << 1 << true << true << true;
        QTest::newRow("other family, netlist flow") << "Kintex-7" << 0 << false << false << true;
    }

    void fieldVisibility()
    {
        QFETCH(QString, family);
        QFETCH(int, flow);
        QFETCH(bool, folderShown);
        QFETCH(bool, browseShown);
        QFETCH(bool, editable);
        Run run(QStringLiteral("run-fields"));
        run.cfg.CoreInsertion()->LinkSettings()->Fpga().SetFamily(family);
        run.cfg.SetFlow(flow);
        run.page.DeviceChanged();
        auto* folder = run.page.findChild<QLineEdit*>(QStringLiteral("outputFolder_lineEdit"));
        auto* browse = run.page.findChild<QPushButton*>(QStringLiteral("outputFolder_pushButton"));
        auto* name = run.page.findChild<QLineEdit*>(QStringLiteral("zarnithIpInstanceName_lineEdit"));
        QCOMPARE(folder->isVisibleTo(&run.page), folderShown);
        QCOMPARE(browse->isVisibleTo(&run.page), browseShown);
        QCOMPARE(!name->isReadOnly(), editable);
        QCOMPARE(!folder->isReadOnly(), editable);
    }

    // A text the project file cannot hold is refused as it is pasted: the
    // field and the project keep what they had, and the reason shows.
    void pastedControlCharactersAreRefused()
    {
        Run run(QStringLiteral("run-paste"));
        run.cfg.SetFlow(CfgDB::FlowRtl);
        run.page.SetCfg(&run.cfg);
        run.page.DeviceChanged();
        run.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.page));
        auto* folder = run.page.findChild<QLineEdit*>(QStringLiteral("outputFolder_lineEdit"));
        QVERIFY(folder && folder->isVisible());
        folder->setText(QStringLiteral("out"));
        folder->setFocus();
        folder->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("/a") + QChar(1) + QStringLiteral("b"));
        folder->paste();
        QCOMPARE(folder->text(), QStringLiteral("out"));
        QCOMPARE(run.cfg.CoreInsertion()->RunInsertion()->OutputFolder(), QStringLiteral("out"));
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("The text holds the control character U+0001, which cannot be kept in an XML file."));
        // A text it can hold is taken as before.
        QGuiApplication::clipboard()->setText(QStringLiteral("/ab"));
        folder->paste();
        QCOMPARE(folder->text(), QStringLiteral("out/ab"));
        QCOMPARE(run.cfg.CoreInsertion()->RunInsertion()->OutputFolder(), QStringLiteral("out/ab"));
    }

    // In the RTL flow there is no implementation row.
    void scriptImplementationInRtlFlow()
    {
        Run run(QStringLiteral("run-script-rtl"));
        run.cfg.SetFlow(CfgDB::FlowRtl);
        run.page.SetCfg(&run.cfg);
        ScriptCmd cmd(QStringLiteral("set_property"), QStringLiteral("run_insertion.implement_design"),
                      QStringLiteral("true"));
        ScriptCmdReply reply;
        run.page.ScriptContext()->Handle(cmd, reply);
        QVERIFY(cmd.handled());
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("An design implementation can't be selected in RTL mode."));
        QVERIFY(!run.cfg.CoreInsertion()->RunInsertion()->Implementation().Enable());
    }

    // The fields are read-only while a run exists; the button cancels.
    void fieldsAreReadOnlyDuringARun()
    {
        Run run(QStringLiteral("run-readonly"));
        QVERIFY(run.LinkUserVivado());
        QSignalSpy states(&run.page, &RunInsertion::RunStateChanged);
        QCOMPARE(run.page.LaunchThread(), 0u);
        auto* edit = run.page.findChild<QLineEdit*>(QStringLiteral("zarnithIpInstanceName_lineEdit"));
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        // A second launch does nothing; the button cancels.
        RunInsertionThread* worker = run.page.Worker();
        QCOMPARE(run.page.LaunchThread(), 0u);
        QCOMPARE(run.page.Worker(), worker);
        run.page.InsertButton()->click();
        QVERIFY(run.page.CancelDialog());
        QVERIFY(run.WaitForEnd());
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).at(0).toBool(), true);
        QCOMPARE(states.at(1).at(0).toBool(), false);
    }

    // Destroying the page during a run cancels it and waits for the thread.
    void destroyingThePageEndsTheRun()
    {
        Run run(QStringLiteral("run-destroy"));
        QVERIFY(run.LinkUserVivado());
        auto* page = new RunInsertion;
        page->SetCfg(&run.cfg);
        page->SetVivadoIntf(&run.linked.program.intf);
        page->SetWorkerSetup([&](RunInsertionThread* worker) { worker->SetDebugSwitchesFile(run.Switches()); });
        QCOMPARE(page->LaunchThread(), 0u);
        QThread* thread = page->findChild<QThread*>(QStringLiteral("RunInsertionThread"));
        QVERIFY(thread);
        delete page;
        // Reaching here means the thread has ended and was deleted.
        QVERIFY(!run.cfg.CoreInsertion()->LinkSettings()->Downstream().SymLink());
    }

    // KeepTempDir keeps a copy of the work folder, beside an older copy.
    void keepTempDirCopiesTheWorkFolder()
    {
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/keep-XXXXXX"));
        const QString work = scratch.path() + QStringLiteral("/ZarnithCoreInsertion.abc");
        QVERIFY(QDir().mkpath(work + QStringLiteral("/scripts")));
        WriteText(work + QStringLiteral("/scripts/InsertIp.tcl"), "puts hi\n");
        QCOMPARE(RunInsertionThread::SavedFolderName(work), work + QStringLiteral("-saved"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("-saved")));
        QCOMPARE(RunInsertionThread::SavedFolderName(work), work + QStringLiteral("-saved-2"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("-saved-2")));
        QCOMPARE(RunInsertionThread::SavedFolderName(work), work + QStringLiteral("-saved-3"));

        // Files already at the destination stay.
        const QString copy = work + QStringLiteral("-saved-2");
        QVERIFY(QDir().mkpath(copy + QStringLiteral("/scripts")));
        WriteText(copy + QStringLiteral("/scripts/InsertIp.tcl"), "kept\n");
        WriteText(work + QStringLiteral("/top.edf"), "(edif)\n");
        RunInsertionThread::CopyFolderTree(work, copy);
        QCOMPARE(ReadAll(copy + QStringLiteral("/scripts/InsertIp.tcl")), QByteArray("kept\n"));
        QCOMPARE(ReadAll(copy + QStringLiteral("/top.edf")), QByteArray("(edif)\n"));
    }
};

// A Versal part in the netlist flow: the wrapper is in the user's design;
// the run exports the core into the output folder (item 20) and inserts it
// into the wrapper (item 21); no constraints step.
class RunInsertionVersalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The program's database holds the Versal parts of the generation
        // tests (appended after the sample one, whose Kintex-7 comes first).
        if (!FpgaDb::Instance()->FindFamily(QStringLiteral("Versal Prime")))
            FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
    }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void versalNetlistRun()
    {
        Run run(QStringLiteral("run-versal"), true);
        const QString out = run.scratch.path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        run.cfg.CoreInsertion()->RunInsertion()->SetOutputFolder(out);
        run.page.UpdateFromConfiguration();
        QVERIFY(run.linked.folder.WriteDesign(QStringLiteral(
            "version 2022.2\nseparator /\n"
            "cells {\n"
            "    {NAME u_wrap REF_NAME dbg_wrapper}\n"
            "    {NAME u_wrap/i_zri_top_core REF_NAME dbg_core_dummy}\n"
            "}\n"
            "nets {\n"
            "    {NAME clk TYPE GLOBAL_CLOCK DRIVER_COUNT 1}\n"
            "    {NAME cnt[0] TYPE SIGNAL DRIVER_COUNT 1}\n"
            "    {NAME cnt[1] TYPE SIGNAL DRIVER_COUNT 1}\n"
            "    {NAME cnt[2] TYPE SIGNAL DRIVER_COUNT 1}\n"
            "    {NAME cnt[3] TYPE SIGNAL DRIVER_COUNT 1}\n"
            "}\n"
            "ports {\n}\n")));
        QVERIFY(run.linked.Link());

        QCOMPARE(run.page.LaunchThread(), 0u);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")),
                 qPrintable(run.AllLogs()));
        QCOMPARE(run.startedItems, (QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/insert_ip_core.tcl")));
        QCOMPARE(run.Property(QStringLiteral("get_property REF_NAME [get_cells u_wrap/i_zri_top_core]")),
                 QStringLiteral("dbg_core_wrapper"));
        QCOMPARE(run.Property(QStringLiteral("get_property NET [get_pins u_wrap/i_zri_top_core/cu0_Clk]")),
                 QStringLiteral("clk"));
        QCOMPARE(run.Property(QStringLiteral("get_property NET [get_pins {u_wrap/i_zri_top_core/cu0_dg0_Trig[2]}]")),
                 QStringLiteral("cnt[2]"));
    }

    // A Versal part in the RTL flow: the wrapper steps 1 to 6 replace the
    // configuration check; the run ends with the export of the core.
    void versalRtlRun()
    {
        Run run(QStringLiteral("run-versal-rtl"), true);
        run.cfg.SetFlow(CfgDB::FlowRtl);
        const QString out = run.scratch.path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        run.cfg.CoreInsertion()->RunInsertion()->SetOutputFolder(out);
        run.page.SetCfg(&run.cfg);
        run.page.UpdateFromConfiguration();
        QCOMPARE(run.page.LaunchThread(), 0u);
        QVERIFY(run.WaitForEnd());
        QVERIFY2(run.logs.contains(QStringLiteral("Zarnith IP generation completed successfully.")),
                 qPrintable(run.AllLogs()));
        QCOMPARE(run.startedItems, (QList<int>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25}));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/dbg_core_wrapper.edf")));
    }
};

ZAR_TEST(RunInsertionTest)
ZAR_TEST(RunInsertionVersalTest)
#include "tst_runinsertion.moc"
