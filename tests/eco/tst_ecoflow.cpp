// The ECO flow end to end: the engine drives the user's Vivado (the
// stand-in, linked on loopback) through the compatibility check, the
// reconnection and identification scripts, routing, the reports and the
// bitstream, and updates and saves the project. The stand-in's netlist is
// read back to see what the scripts changed.
#include "ZarTest.h"

#include "EcoFixtures.h"

#include "eco/Eco.h"
#include "eco/EcoDesignBrowser.h"
#include "eco/EcoFlow.h"
#include "eco/EcoOperation.h"
#include "eco/EcoScripts.h"
#include "eco/EcoSourceProbes.h"
#include "eco/EcoTasksDialog.h"

#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "common/ZarProcess.h"

#include "tests/insertion/LinkedVivado.h"
#include "tests/insertion/ModalDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Core u0_zip with 16 ECO identification registers (D on ground, CE on
// power) and data pins cu0_dg0_Data[0..3] on old_a[0..3]; the user's nets
// new_b[0..3] carry MARK_DEBUG and DONT_TOUCH.
// With sharedSite, two LUTs of one slice read old_a[1] through two segments
// of it, so that rewiring the probe tangles their site.
QString Design(const QString& extra, bool withEcoRegisters = true, bool sharedSite = false)
{
    QStringList cells{QStringLiteral("{NAME u0_zip REF_NAME zip_wrapper IS_PRIMITIVE 0}"),
                      QStringLiteral("{NAME u0_zip/ctrl REF_NAME ctrl IS_PRIMITIVE 0}"),
                      QStringLiteral("{NAME bufg_i REF_NAME BUFG IS_PRIMITIVE 1 STATUS PLACED}")};
    QStringList nets{QStringLiteral("{NAME <const0> TYPE GROUND}"), QStringLiteral("{NAME <const1> TYPE POWER}")};
    QStringList pins;
    for (int i = 0; withEcoRegisters && i < 16; ++i) {
        const QString cell = QStringLiteral("u0_zip/ctrl/reg_eco_id_reg[%1]").arg(i);
        cells << QStringLiteral("{NAME %1 REF_NAME FDRE IS_PRIMITIVE 1 STATUS PLACED}").arg(cell);
        pins << QStringLiteral("{NAME %1/D CELL %1 DIRECTION IN NET <const0> IS_CONNECTED 1}").arg(cell);
        pins << QStringLiteral("{NAME %1/CE CELL %1 DIRECTION IN NET <const0> IS_CONNECTED 1}").arg(cell);
    }
    for (int i = 0; i < 4; ++i) {
        nets << QStringLiteral("{NAME old_a[%1] TYPE SIGNAL IS_INTERNAL 0 MARK_DEBUG 0}").arg(i);
        nets << QStringLiteral("{NAME new_b[%1] TYPE SIGNAL IS_INTERNAL 0 MARK_DEBUG 1 DONT_TOUCH 1}").arg(i);
        pins << QStringLiteral("{NAME u0_zip/cu0_dg0_Data[%1] CELL u0_zip DIRECTION IN NET old_a[%1] IS_CONNECTED 1}")
                    .arg(i);
        // A second data group, which only some tests edit.
        nets << QStringLiteral("{NAME old_c[%1] TYPE SIGNAL IS_INTERNAL 0}").arg(i);
        nets << QStringLiteral("{NAME new_d[%1] TYPE SIGNAL IS_INTERNAL 0}").arg(i);
        pins << QStringLiteral("{NAME u0_zip/cu0_dg1_Data[%1] CELL u0_zip DIRECTION IN NET old_c[%1] IS_CONNECTED 1}")
                    .arg(i);
    }
    if (sharedSite) {
        cells << QStringLiteral("{NAME u_drv REF_NAME FDRE IS_PRIMITIVE 1 STATUS PLACED BEL SLICE_X9Y9/AFF}")
              << QStringLiteral("{NAME u_l1 REF_NAME LUT2 IS_PRIMITIVE 1 STATUS PLACED BEL SLICE_X0Y0/A6LUT}")
              << QStringLiteral("{NAME u_x REF_NAME sub IS_PRIMITIVE 0}")
              << QStringLiteral("{NAME u_x/u_l2 REF_NAME LUT2 IS_PRIMITIVE 1 STATUS PLACED BEL SLICE_X0Y0/A5LUT}");
        nets << QStringLiteral("{NAME u_x/seg1 TYPE SIGNAL PARENT_NET old_a[1]}");
        pins << QStringLiteral("{NAME u_drv/Q CELL u_drv DIRECTION OUT NET old_a[1] IS_CONNECTED 1}")
             << QStringLiteral("{NAME u_l1/I0 CELL u_l1 DIRECTION IN NET old_a[1] IS_CONNECTED 1}")
             << QStringLiteral("{NAME u_x/u_l2/I0 CELL u_x/u_l2 DIRECTION IN NET u_x/seg1 IS_CONNECTED 1}");
    }
    return QStringLiteral("version 2022.2\nseparator /\ncells {\n%1\n}\nnets {\n%2\n}\npins {\n%3\n}\n%4")
        .arg(cells.join(QLatin1Char('\n')), nets.join(QLatin1Char('\n')), pins.join(QLatin1Char('\n')), extra);
}

// What the flow sent, in order: commands by their first word, sourced
// scripts by name (the stand-in announces each script's first line).
QStringList Steps(VivadoStandinApp& vivado, int from)
{
    QStringList steps;
    for (const QString& line : vivado.Events().mid(from)) {
        if (line.startsWith(QStringLiteral("sourced "))) {
            const QString first = line.mid(8);
            if (first.startsWith(QStringLiteral("# Reads the nets")))
                steps << QStringLiteral("GetEcoIdNets.tcl");
            else if (first.startsWith(QStringLiteral("# Writes a new ECO")))
                steps << QStringLiteral("SetEcoId.tcl");
            else if (first.startsWith(QStringLiteral("# Rewires probe pins")))
                steps << QStringLiteral("ReconnectProbes.tcl");
            else if (first == QLatin1String("current_instance -quiet"))
                steps << QStringLiteral("RemoveDebugAttributes");
            else
                steps << QStringLiteral("script ") + first;
        } else if (line.startsWith(QStringLiteral("command ")) &&
                   !line.startsWith(QStringLiteral("command source "))) {
            steps << line.mid(8).section(QLatin1Char(' '), 0, 0);
        }
    }
    return steps;
}

QStringList Texts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts << call.at(0).toString();
    return texts;
}

int IndexStartingWith(const QStringList& texts, const QString& prefix)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(prefix))
            return i;
    return -1;
}

// The linked stand-in, a project with one capture unit whose data group
// probes old_a[3..0], the engine, and a browser tree holding new_b[3..0].
struct EcoRun
{
    explicit EcoRun(const QString& name) : linked(name)
    {
        CfgDB& project = linked.project;
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
        AddProjectGroup(project, unit, {{"old_a[3..0]", 4, true, false}});
        folder = linked.folder.Folder();
        projectFile = folder + QStringLiteral("/eco.dpf");
        bitstream = folder + QStringLiteral("/out/top.bit");
        AppState::Instance()->setValue(QStringLiteral("Project/FilePath"), projectFile);
        CfgDBEcoFlow* flow = project.CoreInsertion()->EcoFlow();
        flow->SetBitstreamEnable(true);
        flow->SetBitstreamFileName(bitstream);
        flow->SetDesignCheckpointEnable(false);

        eco.SetCfg(&project);
        eco.SetReference(&source);
        eco.SetVivadoIntf(&linked.program.intf);
        eco.SetDbgCfgPath(folder + QStringLiteral("/NoDbgCfg.ini"));
        eco.SetConfirmation([](const EcoPendingTasks&, const EcoItemTree&) { return true; });

        EcoDesignBrowserItem::SetSeparator(QStringLiteral("/"));
        top = new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, QStringLiteral("top"), &root);
        root.AddChild(top);
        bus = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("new_b[3..0]"), top);
        top->AddChild(bus);
        for (int i = 0; i < 4; ++i)
            bus->AddChild(
                new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("new_b[%1]").arg(i), bus));
    }

    // Events before the run (those of linking) are not the flow's.
    bool Link(const QString& extra, bool withEcoRegisters = true, bool sharedSite = false)
    {
        const bool linkedUp = linked.folder.WriteDesign(Design(extra, withEcoRegisters, sharedSite)) && linked.Link();
        linkEvents = linked.vivado.Events().size();
        return linkedUp;
    }

    // The user's edit: old_a[3..0] out, new_b[3..0] in its place.
    // With the second group, old_c[3..0] of data group 1 makes way for
    // new_d[3..0] too.
    void EditProbes(bool secondGroup = false)
    {
        source.Build(&linked.project);
        EcoOperation reset;
        reset.type = EcoOpTypeResetAll;
        reset.sourceProbes = &source.CaptureUnits();
        eco.ApplyOperation(reset);
        Replace(0, bus);
        if (secondGroup) {
            auto* other = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("new_d[3..0]"), top);
            top->AddChild(other);
            for (int i = 0; i < 4; ++i)
                other->AddChild(
                    new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("new_d[%1]").arg(i), other));
            Replace(1, other);
        }
    }

    // The first probe of the group disconnected, the bus in its place.
    void Replace(int dataGroup, EcoDesignBrowserItem* with)
    {
        EcoOperation disconnect;
        disconnect.type = EcoOpTypeDisconnect;
        disconnect.captureUnit = 0;
        disconnect.dataGroup = dataGroup;
        disconnect.rows = {0};
        eco.ApplyOperation(disconnect);
        EcoOperation connect;
        connect.type = EcoOpTypeConnect;
        connect.captureUnit = 0;
        connect.dataGroup = dataGroup;
        connect.probeRow = 0;
        connect.selectedNets = EcoSelectedNets({with});
        eco.ApplyOperation(connect);
    }

    QString Query(const QString& command)
    {
        QString reply;
        linked.program.intf.SendCmd(command, &reply, 0);
        return reply;
    }
    QString DataPinNet(int bit) { return Query(QStringLiteral("get_property NET [get_pins {u0_zip/cu0_dg0_Data[%1]}]").arg(bit)); }
    QString EcoRegisterNet(int bit)
    {
        return Query(QStringLiteral("get_property NET [get_pins {u0_zip/ctrl/reg_eco_id_reg[%1]/D}]").arg(bit));
    }

    LinkedVivado linked;
    EcoSourceProbes source;
    Eco eco;
    EcoDesignBrowserItem root;
    EcoDesignBrowserItem* top = nullptr;
    EcoDesignBrowserItem* bus = nullptr;
    QString folder;
    QString projectFile;
    QString bitstream;
    int linkEvents = 0;
};

const QStringList ScriptsBeforeRouting{QStringLiteral("get_hierarchy_separator"),
                                       QStringLiteral("GetEcoIdNets.tcl"),
                                       QStringLiteral("RemoveDebugAttributes"),
                                       QStringLiteral("ReconnectProbes.tcl"),
                                       QStringLiteral("GetEcoIdNets.tcl"),
                                       QStringLiteral("RemoveDebugAttributes"),
                                       QStringLiteral("SetEcoId.tcl")};

}  // namespace

class EcoFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void successfulRun()
    {
        EcoRun run(QStringLiteral("eco-ok"));
        QVERIFY(run.Link(QString()));
        QVERIFY(ZarDir::MakePath(run.folder + QStringLiteral("/out")));
        for (const QString& file : {run.bitstream, run.bitstream + QStringLiteral(".old")}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        QSignalSpy busy(&run.eco, &Eco::Busy);
        // While a task runs, the tree and the run are locked.
        QList<quint32> refusals;
        QObject::connect(&run.eco, &Eco::Busy, [&run, &refusals](bool on) {
            if (!on)
                return;
            EcoOperation grounds;
            grounds.type = EcoOpTypeConnectPendingNets;
            refusals << run.eco.ApplyOperation(grounds).Codes();
            bool again = false;
            refusals << run.eco.Run(again).Codes();
        });

        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QVERIFY2(!res.HasError(), qPrintable(Texts(log).join(QLatin1Char('\n'))));
        QVERIFY(!aborted);

        const QStringList expected = ScriptsBeforeRouting + QStringList{QStringLiteral("route_design"),
                                                                        QStringLiteral("report_route_status"),
                                                                        QStringLiteral("report_timing_summary"),
                                                                        QStringLiteral("write_bitstream")};
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents), expected);
        // The bitstream name went in as one braced word.
        QVERIFY(run.linked.vivado.Events().contains(QStringLiteral("command write_bitstream -force {%1}").arg(run.bitstream)));

        // The netlist: probes on the new nets, ECO identification 1.
        for (int bit = 0; bit < 4; ++bit)
            QCOMPARE(run.DataPinNet(bit), QStringLiteral("new_b[%1]").arg(bit));
        QCOMPARE(run.EcoRegisterNet(0), QStringLiteral("<const1>"));
        QCOMPARE(run.EcoRegisterNet(1), QStringLiteral("<const0>"));
        QCOMPARE(run.Query(QStringLiteral("get_property NET [get_pins {u0_zip/ctrl/reg_eco_id_reg[7]/CE}]")),
                 QStringLiteral("<const1>"));
        QCOMPARE(run.Query(QStringLiteral("get_property MARK_DEBUG [get_nets {new_b[2]}]")), QStringLiteral("0"));

        // The project: new id, the group rebuilt, old_a gone, saved.
        CfgDB& project = run.linked.project;
        QCOMPARE(project.CoreInsertion()->EcoId(), quint16(1));
        const CfgDBDataGroup* group = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0);
        QCOMPARE(group->NrOfSignals(), 1);
        QCOMPARE(group->SignalAt(0)->Probe()->Name(), QStringLiteral("new_b[3..0]"));
        QVERIFY(group->SignalAt(0)->Data());
        QVERIFY(!group->SignalAt(0)->Trigger());
        QVERIFY(!project.ProbesDictionary()->FindProbe(QStringLiteral("old_a[3..0]"), 0));
        QVERIFY(QFile::exists(run.projectFile));
        CfgDB reread;
        QCOMPARE(reread.Load(run.projectFile, true), 0u);
        QCOMPARE(reread.CoreInsertion()->EcoId(), quint16(1));

        // The previous bitstream was kept as .old, the new one written.
        QFile old(run.bitstream + QStringLiteral(".old"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(old.readAll()), run.bitstream);
        QFile bit(run.bitstream);
        QVERIFY(bit.open(QIODevice::ReadOnly));
        QCOMPARE(bit.readAll(), QByteArray("stand-in bitstream\n"));

        const QStringList texts = Texts(log);
        const int time = texts.indexOf(QRegularExpression(QStringLiteral("^\nECO flow execution time : \\d\\d:\\d\\d:\\d\\d$")));
        QVERIFY(time > texts.indexOf(QStringLiteral("Updating project file...")));
        QCOMPARE(texts.last(), Eco::CompletionText(true));
        QCOMPARE(log.last().at(1).value<ZarLog::MessageType>(), ZarLog::Info);
        QVERIFY(log.last().at(2).toBool());
        QVERIFY(!texts.contains(QStringLiteral("Placing design...")));
        QCOMPARE(busy.size(), 4);
        QCOMPARE(refusals, (QList<quint32>{0x80010C16u, 0x80010C16u, 0x80010C16u, 0x80010C16u}));
        QVERIFY(!run.eco.IsRunning());

        // The probe-source query reads the new nets from the netlist.
        EcoProbeSources sources(&project, &run.linked.program.intf, &run.source);
        QStringList found;
        QVERIFY(!sources.Query(0, 0, found).HasError());
        QCOMPARE(found, (QStringList{"new_b[0]", "new_b[1]", "new_b[2]", "new_b[3]"}));
    }

    void tangledSiteIsPlacedAgain()
    {
        EcoRun run(QStringLiteral("eco-place"));
        QVERIFY(run.Link(QString(), true, true));
        // Two changed groups: only the first tangles a slice, and the second
        // does not clear that.
        CfgDBCaptureUnit* unit = run.linked.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        AddProjectGroup(run.linked.project, unit, {{"old_c[3..0]", 4, true, false}});
        run.EditProbes(true);
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        QVERIFY(!run.eco.Run(aborted).HasError());
        QStringList scripts = ScriptsBeforeRouting;
        scripts.insert(4, QStringLiteral("RemoveDebugAttributes"));
        scripts.insert(5, QStringLiteral("ReconnectProbes.tcl"));
        const QStringList expected = scripts + QStringList{QStringLiteral("place_design"),
                                                                        QStringLiteral("route_design"),
                                                                        QStringLiteral("report_route_status"),
                                                                        QStringLiteral("report_timing_summary"),
                                                                        QStringLiteral("write_bitstream")};
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents), expected);
        QVERIFY(Texts(log).contains(QStringLiteral("Placing design...")));
        // Both LUTs of the slice were taken off it, then placed again.
        QCOMPARE(run.Query(QStringLiteral("get_property BEL [get_cells u_x/u_l2]")), QString());
        QCOMPARE(run.Query(QStringLiteral("get_property STATUS [get_cells u_l1]")), QStringLiteral("PLACED"));
        QCOMPARE(run.Query(QStringLiteral("get_property BEL [get_cells u_drv]")), QStringLiteral("SLICE_X9Y9/AFF"));
        QCOMPARE(run.DataPinNet(1), QStringLiteral("new_b[1]"));
        QCOMPARE(run.Query(QStringLiteral("get_property NET [get_pins {u0_zip/cu0_dg1_Data[3]}]")),
                 QStringLiteral("new_d[3]"));
    }

    void bitstreamDisabled()
    {
        EcoRun run(QStringLiteral("eco-nobit"));
        QVERIFY(run.Link(QString()));
        run.linked.project.CoreInsertion()->EcoFlow()->SetBitstreamEnable(false);
        run.linked.project.CoreInsertion()->SetEcoId(0xFFFF);
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        QVERIFY(!run.eco.Run(aborted).HasError());
        QVERIFY(!Steps(run.linked.vivado, run.linkEvents).contains(QStringLiteral("write_bitstream")));
        // After the largest identification value comes 0.
        QCOMPARE(run.linked.project.CoreInsertion()->EcoId(), quint16(0));
        for (int bit = 0; bit < 16; ++bit)
            QCOMPARE(run.EcoRegisterNet(bit), QStringLiteral("<const0>"));
        QCOMPARE(run.Query(QStringLiteral("get_property NET [get_pins {u0_zip/ctrl/reg_eco_id_reg[15]/CE}]")),
                 QStringLiteral("<const1>"));
        QCOMPARE(log.last().at(0).toString(),
                 QStringLiteral("ECO flow finished successfully.\n\nThe following steps are:\n\t1. Run the bitstream "
                                "generation in Vivado\n\t2. Reload the FPGA with the generated bitstream."));
        QCOMPARE(log.last().at(1).value<ZarLog::MessageType>(), ZarLog::Info);
        QVERIFY(log.last().at(2).toBool());
    }

    void routingErrorsRestoreTheCheckpoint()
    {
        EcoRun run(QStringLiteral("eco-route"));
        QVERIFY(run.Link(QStringLiteral("eco_routing_errors 3\n")));
        run.linked.project.CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(true);
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QVERIFY(!aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x8001041Bu});
        QCOMPARE(res.Entry(0).text, QStringLiteral("The netlist has 3 routing errors.\nSee the log window or Vivado's "
                                                   "Tcl Console for more information."));
        const QStringList expected = QStringList{QStringLiteral("get_hierarchy_separator"),
                                                 QStringLiteral("GetEcoIdNets.tcl"),
                                                 QStringLiteral("write_checkpoint")} +
                                     ScriptsBeforeRouting.mid(2) +
                                     QStringList{QStringLiteral("route_design"), QStringLiteral("report_route_status"),
                                                 QStringLiteral("read_checkpoint")};
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents), expected);
        // The design is as before the run, the project untouched.
        QCOMPARE(run.DataPinNet(0), QStringLiteral("old_a[0]"));
        QCOMPARE(run.EcoRegisterNet(0), QStringLiteral("<const0>"));
        QCOMPARE(run.linked.project.CoreInsertion()->EcoId(), quint16(0));
        QVERIFY(!QFile::exists(run.projectFile));
        const QStringList texts = Texts(log);
        QVERIFY(texts.contains(QStringLiteral("Restoring design checkpoint...")));
        QVERIFY(texts.contains(QStringLiteral("Deleting design checkpoint...")));
        // The report is logged as an error, the result once at the end.
        const int report = IndexStartingWith(texts, QStringLiteral("Design Route Status"));
        QVERIFY(report >= 0);
        QCOMPARE(log.at(report).at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QCOMPARE(texts.last(), res.Entry(0).text);
        QVERIFY(log.last().at(2).toBool());
    }

    void failedTimingWritesNoBitstream()
    {
        EcoRun run(QStringLiteral("eco-timing"));
        QVERIFY(run.Link(QStringLiteral("eco_timing_met 0\n")));
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x8001041Cu});
        QCOMPARE(res.Entry(0).text, QStringLiteral("The netlist has timing errors."));
        const QStringList expected = ScriptsBeforeRouting + QStringList{QStringLiteral("route_design"),
                                                                        QStringLiteral("report_route_status"),
                                                                        QStringLiteral("report_timing_summary"),
                                                                        QStringLiteral("report_design_analysis")};
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents), expected);
        QVERIFY(!QFile::exists(run.bitstream));
        QCOMPARE(run.linked.project.CoreInsertion()->EcoId(), quint16(0));
        const QStringList texts = Texts(log);
        QVERIFY(texts.contains(QStringLiteral("Timing constraints are not met")));
        QVERIFY(texts.contains(QStringLiteral("Finding first 50 timing violations...")));
        QVERIFY(IndexStartingWith(texts, QStringLiteral("Design Analysis")) >= 0);
    }

    void coreWithoutEcoRegisters()
    {
        EcoRun run(QStringLiteral("eco-noreg"));
        QVERIFY(run.Link(QString(), false));
        run.EditProbes();
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010C14u});
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents),
                 (QStringList{QStringLiteral("get_hierarchy_separator"), QStringLiteral("GetEcoIdNets.tcl")}));
        QCOMPARE(run.DataPinNet(0), QStringLiteral("old_a[0]"));

        // The debug switch lets the check pass.
        QFile dbgCfg(run.folder + QStringLiteral("/DbgCfg.ini"));
        QVERIFY(dbgCfg.open(QIODevice::WriteOnly));
        dbgCfg.write("IgnoreEcoCompatible = TRUE\n");
        dbgCfg.close();
        run.eco.SetDbgCfgPath(dbgCfg.fileName());
        QVERIFY(!run.eco.CheckIpEcoCompatibility().HasError());
    }

    void unsafeInstanceNameSendsNothing()
    {
        EcoRun run(QStringLiteral("eco-name"));
        QVERIFY(run.Link(QString()));
        run.linked.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip[exit]"));
        run.EditProbes();
        const int before = run.linked.vivado.Events().size();
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010C15u});
        QVERIFY(res.Entry(0).text.contains(QStringLiteral("zip[exit]")));
        QCOMPARE(run.linked.vivado.Events().size(), before);
        QVERIFY(run.eco.CheckIpEcoCompatibility().HasCode(0x80010C15u));
        QCOMPARE(run.linked.vivado.Events().size(), before);
    }

    void failedCheckpointIsNotTrusted()
    {
        EcoRun run(QStringLiteral("eco-ckpt"));
        QVERIFY(run.Link(QStringLiteral("eco_fail {write_checkpoint}\n")));
        run.linked.project.CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(true);
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x8001041Eu});
        QVERIFY(res.Entry(0).text.startsWith(QStringLiteral("ERROR: ")));
        QVERIFY(res.Entry(0).text.endsWith(QStringLiteral("\nFailed to write design checkpoint.")));
        const QStringList expected{QStringLiteral("get_hierarchy_separator"), QStringLiteral("GetEcoIdNets.tcl"),
                                   QStringLiteral("write_checkpoint"), QStringLiteral("read_checkpoint")};
        QCOMPARE(Steps(run.linked.vivado, run.linkEvents), expected);
        // The empty file was not taken for a checkpoint: the design stays.
        QCOMPARE(run.DataPinNet(0), QStringLiteral("old_a[0]"));
        QVERIFY(Texts(log).contains(QStringLiteral("Restoring design checkpoint...")));
    }

    void sharedProbeStaysInTheDictionary()
    {
        EcoRun run(QStringLiteral("eco-shared"));
        QVERIFY(run.Link(QString()));
        CfgDB& project = run.linked.project;
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        AddProjectGroup(project, unit, {{"old_a[3..0]", 4, true, false}});
        const qint32 oldId = project.ProbesDictionary()->FindProbe(QStringLiteral("old_a[3..0]"), 4)->Id();
        run.EditProbes();
        bool aborted = true;
        QVERIFY(!run.eco.Run(aborted).HasError());
        // Group 1 still probes old_a: its probe keeps its id; the new bus got
        // the next one.
        const CfgDBProbe* kept = project.ProbesDictionary()->FindProbe(QStringLiteral("old_a[3..0]"), 4);
        QVERIFY(kept);
        QCOMPARE(kept->Id(), oldId);
        QCOMPARE(unit->DataGroupAt(1)->SignalAt(0)->Probe(), kept);
        QVERIFY(project.ProbesDictionary()->FindProbe(QStringLiteral("new_b[3..0]"), 4)->Id() > oldId);
    }

    void vivadoNotLinked()
    {
        CfgDB project;
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
        project.CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(true);
        VivadoIntf intf(&project);
        EcoFlow flow(&project, nullptr, nullptr, &intf);
        QSignalSpy log(&flow, &EcoFlow::Log);
        const ZarRes res = flow.Run();
        QCOMPARE(res.Codes(), QList<quint32>{0x8001040Eu});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to read separator from Vivado."));
        // No checkpoint was written, so none is read back; the deletion step
        // still runs.
        QCOMPARE(Texts(log), QStringList{"Deleting design checkpoint..."});
        QCOMPARE(project.CoreInsertion()->EcoId(), quint16(0));
    }

    void failedSaveKeepsTheChange()
    {
        EcoRun run(QStringLiteral("eco-save"));
        QVERIFY(run.Link(QString()));
        run.linked.project.CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(true);
        const QString badPath = run.folder + QStringLiteral("/no/such/folder/eco.dpf");
        run.EditProbes();
        AppState::Instance()->setValue(QStringLiteral("Project/FilePath"), badPath);
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010004u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to save project file %1.").arg(badPath));
        QVERIFY(res.Entry(0).msgBox);
        const QStringList steps = Steps(run.linked.vivado, run.linkEvents);
        QVERIFY(steps.contains(QStringLiteral("write_bitstream")));
        QVERIFY(!steps.contains(QStringLiteral("read_checkpoint")));
        QCOMPARE(run.DataPinNet(0), QStringLiteral("new_b[0]"));
        QCOMPARE(run.linked.project.CoreInsertion()->EcoId(), quint16(1));
        QVERIFY(!Texts(log).contains(QStringLiteral("Restoring design checkpoint...")));
        QVERIFY(Texts(log).contains(QStringLiteral("Deleting design checkpoint...")));
    }

    // The user's Vivado dies once, half way through the flow (SIGKILL at a
    // command): the run fails with the disconnection, the project keeps
    // its ECO id and its file stays byte for byte, and the bitstream of
    // before is kept whole as ".old" (put aside before the flow started)
    // with no half-written new one in its place.
    void vivadoDiesHalfWay_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("while routing") << "route_design";
        QTest::newRow("while writing the bitstream") << "write_bitstream";
    }

    void vivadoDiesHalfWay()
    {
        QFETCH(QString, command);
        EcoRun run(QStringLiteral("eco-dies-") + command);
        QVERIFY(run.Link(QStringLiteral("die_at %1\n").arg(command)));
        QVERIFY(ZarDir::MakePath(run.folder + QStringLiteral("/out")));
        {
            QFile f(run.bitstream);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("bitstream of before\n");
        }
        QCOMPARE(run.linked.project.Save(run.projectFile), 0u);
        QFile saved(run.projectFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();
        run.EditProbes();
        QSignalSpy log(&run.eco, &Eco::Log);
        bool aborted = false;
        const ZarRes res = run.eco.Run(aborted);
        QString texts = Texts(log).join(QLatin1Char('\n'));
        for (int i = 0; i < res.Count(); ++i)
            texts += QStringLiteral("\nresult: ") + res.Entry(i).text;
        QVERIFY2(res.HasError(), qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("Vivado shell is disconnected.")), qPrintable(texts));
        QVERIFY(!texts.contains(Eco::CompletionText(true)));
        QVERIFY(!run.eco.IsRunning());
        QCOMPARE(run.linked.project.CoreInsertion()->EcoId(), quint16(0));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), before);
        QVERIFY(!QFile::exists(run.bitstream));
        QFile bit(run.bitstream + QStringLiteral(".old"));
        QVERIFY(bit.open(QIODevice::ReadOnly));
        QCOMPARE(bit.readAll(), QByteArray("bitstream of before\n"));
    }

    void pendingTasksDialog()
    {
        EcoRun run(QStringLiteral("eco-dialog"));
        QVERIFY(run.Link(QString()));
        run.EditProbes();
        run.eco.SetConfirmation(Eco::Confirmation());

        // Cancel: nothing runs, but the bitstream was already moved aside.
        QVERIFY(ZarDir::MakePath(run.folder + QStringLiteral("/out")));
        QFile bit(run.bitstream);
        QVERIFY(bit.open(QIODevice::WriteOnly));
        bit.close();
        QString text;
        WhenShown<EcoTasksDialog>([&text](EcoTasksDialog* dialog) {
            text = dialog->Text();
            Press(dialog, "cancel_pushButton");
        });
        bool aborted = false;
        QVERIFY(!run.eco.Run(aborted).HasError());
        QVERIFY(aborted);
        QCOMPARE(text, QStringLiteral("\nCapture Unit 1 (Capture Unit 1)\n\nData Group 1 (Data Group 1)\n"
                                      "Disconnect probes:\nold_a[3..0]\n\nConnect probes:\nnew_b[3..0]\n"));
        QVERIFY(QFile::exists(run.bitstream + QStringLiteral(".old")));
        QVERIFY(!Steps(run.linked.vivado, run.linkEvents).contains(QStringLiteral("get_hierarchy_separator")));

        // Apply with nothing pending: aborted with a line.
        EcoOperation reset;
        reset.type = EcoOpTypeResetAll;
        reset.sourceProbes = &run.source.CaptureUnits();
        run.eco.ApplyOperation(reset);
        QSignalSpy log(&run.eco, &Eco::Log);
        WhenShown<EcoTasksDialog>([&text](EcoTasksDialog* dialog) {
            text = dialog->Text();
            Press(dialog, "apply_pushButton");
        });
        QVERIFY(!run.eco.Run(aborted).HasError());
        QVERIFY(aborted);
        QCOMPARE(text, QStringLiteral("\nNo pending ECO tasks."));
        QVERIFY(Texts(log).contains(QStringLiteral("No pending tasks, ECO flow aborted.")));
        QVERIFY(!Steps(run.linked.vivado, run.linkEvents).contains(QStringLiteral("get_hierarchy_separator")));
    }

    void preEcoChecks()
    {
        EcoRun run(QStringLiteral("eco-pre"));
        run.EditProbes();
        bool confirmed = false;
        run.eco.SetConfirmation([&confirmed](const EcoPendingTasks&, const EcoItemTree&) {
            confirmed = true;
            return false;
        });

        // An empty bitstream name stops before the dialog.
        run.linked.project.CoreInsertion()->EcoFlow()->SetBitstreamFileName(QString());
        bool aborted = true;
        const ZarRes res = run.eco.Run(aborted);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010C0Eu});
        QVERIFY(!aborted);
        QVERIFY(!confirmed);

        // Missing folders are made; a slot left available stops the run.
        const QString deep = run.folder + QStringLiteral("/x/y/z/top.bit");
        run.linked.project.CoreInsertion()->EcoFlow()->SetBitstreamFileName(deep);
        QVERIFY(!run.eco.Run(aborted).HasError());
        QVERIFY(QFileInfo(run.folder + QStringLiteral("/x/y/z")).isDir());
        QVERIFY(confirmed);
        run.eco.Tree()->DataGroupAt(0, 0)->ProbeAt(0)->SetState(EcoAvailable);
        confirmed = false;
        const ZarRes available = run.eco.Run(aborted);
        QCOMPARE(available.Codes(), QList<quint32>{0x80010C03u});
        QVERIFY(!confirmed);
    }
};

ZAR_TEST(EcoFlowTest)
#include "tst_ecoflow.moc"
