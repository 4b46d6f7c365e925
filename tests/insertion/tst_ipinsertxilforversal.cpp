// The Versal netlist insertion against the user's Vivado (the stand-in, on
// loopback): the template filled from the project, the script in the output
// folder, the dummy core replaced by the core netlist and connected, a
// second insertion refused, and names the step refuses to write.
#include "tests/ipgen/IpGenTestSupport.h"

#include "insertion/IPInsertXilForVersal.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"

#include "LinkedVivado.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

// A netlist-flow Versal project: one capture unit on "clk" probing
// cnt[3..0] (trigger and data) and state (data only); the work folder holds
// the template as the generation unpacks it, the output folder the core's
// netlist and constraints as the export leaves them.
struct Project
{
    QTemporaryDir work{ZarTest::ScratchDir() + QStringLiteral("/versal-XXXXXX")};
    CfgDB cfg;
    IPInsertXilForVersal step;
    QSignalSpy logs{&step, &IpInsertBase::Log};

    explicit Project(const QString& instance = QStringLiteral("dbg"))
    {
        CfgDBLinkSettings* link = cfg.CoreInsertion()->LinkSettings();
        link->Fpga().SetFamily(QStringLiteral("Versal Prime"));
        cfg.SetFlow(CfgDB::FlowNetlist);
        CfgDBRunInsertion* run = cfg.CoreInsertion()->RunInsertion();
        run->SetIpInstanceName(instance);
        run->SetOutputFolder(Out());
        CfgDBCaptureUnit* unit = cfg.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        unit->SetSamplingClock(QStringLiteral("clk"));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(cfg.ProbesDictionary()->AddProbe(QStringLiteral("cnt[3..0]"), 4), true, true));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(cfg.ProbesDictionary()->AddProbe(QStringLiteral("state"), 1), true, false));
        unit->UpdateMaxGroupWidths();
        step.SetConfiguration(&cfg);
        step.SetWorkFolder(work.path());
        QDir().mkpath(work.path() + QStringLiteral("/src"));
        QDir().mkpath(Out());
        PlaceTemplate();
    }
    QString Out() const { return work.path() + QStringLiteral("/out"); }
    void PlaceTemplate() const
    {
        WriteText(work.path() + QStringLiteral("/src/insert_ip_core_x.tcl"),
                  ReadAll(ZarTest::SourceDir() + QStringLiteral("/resources/vhdl/vhdl_xilinx/insert_ip_core_x.tcl")));
    }
    // The core netlist: its probe and clock pins, the transceiver side and
    // one input left for the tie-off.
    void WriteCore() const
    {
        QString text;
        QStringList inputs{"cu0_Clk", "spare_in", "gt_txdata_in"};
        for (const ProbeNetConnection& c : step.ProbeConnections())
            inputs << IPInsertXilForVersal::ProbePinLeaf(c.triggerPin.isEmpty() ? c.dataPin : c.triggerPin);
        for (const QString& port : inputs)
            text += QStringLiteral("(port %1 (direction INPUT))\n").arg(port);
        text += QStringLiteral("(port gt_rxdata_out (direction OUTPUT))\n");
        WriteText(Out() + QStringLiteral("/dbg_core_wrapper.edf"), text.toUtf8());
        WriteText(Out() + QStringLiteral("/dbg_core_wrapper.xdc"), "# core constraints\n");
    }
    QStringList Errors() const
    {
        QStringList texts;
        for (const QList<QVariant>& line : logs)
            if (line.at(1).value<ZarLog::MessageType>() == ZarLog::Error)
                texts << line.at(0).toString();
        return texts;
    }
};

// The user's design with the wrapper of the RTL flow: the dummy core and the
// transceiver block, whose gt_txdata_out pin drives the block's own net.
QString WrapperDesign()
{
    return QStringLiteral(
        "version 2022.2\nseparator /\n"
        "cells {\n"
        "    {NAME u_wrap REF_NAME dbg_wrapper}\n"
        "    {NAME u_wrap/i_zri_top_core REF_NAME dbg_core_dummy}\n"
        "    {NAME u_wrap/i_zri_top_gt REF_NAME dbg_gt_wrapper}\n"
        "}\n"
        "nets {\n"
        "    {NAME clk TYPE GLOBAL_CLOCK DRIVER_COUNT 1}\n"
        "    {NAME cnt[0] TYPE SIGNAL DRIVER_COUNT 1}\n"
        "    {NAME cnt[1] TYPE SIGNAL DRIVER_COUNT 1}\n"
        "    {NAME cnt[2] TYPE SIGNAL DRIVER_COUNT 1}\n"
        "    {NAME cnt[3] TYPE SIGNAL DRIVER_COUNT 1 MARK_DEBUG 1 IS_INTERNAL 0}\n"
        "    {NAME state TYPE SIGNAL DRIVER_COUNT 1}\n"
        "    {NAME u_wrap/gt_txdata TYPE SIGNAL DRIVER_COUNT 1}\n"
        "}\n"
        "pins {\n"
        "    {NAME u_wrap/i_zri_top_gt/gt_txdata_out CELL u_wrap/i_zri_top_gt NET u_wrap/gt_txdata DIRECTION OUT}\n"
        "}\n"
        "ports {\n}\n");
}

QString Property(LinkedVivado& linked, const QString& command)
{
    QString reply;
    return linked.program.intf.SendCmd(command, &reply) == 0 ? reply : QStringLiteral("<failed: %1>").arg(reply);
}

}  // namespace

class IPInsertXilForVersalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void probePinLeaf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("leaf");
        QTest::newRow("instance path") << "u0_dbg/cu0_dg1_Data[4]" << "cu0_dg1_Data[4]";
        QTest::newRow("no separator is used whole") << "cu0_Clk" << "cu0_Clk";
        QTest::newRow("deeper path") << "a/b/cu1_dg0_Trig[0]" << "cu1_dg0_Trig[0]";
    }

    void probePinLeaf()
    {
        QFETCH(QString, path);
        QFETCH(QString, leaf);
        QCOMPARE(IPInsertXilForVersal::ProbePinLeaf(path), leaf);
    }

    // The seven placeholders: data-only nets apart from trigger nets, leaf
    // pin names, bus bits unchanged inside the braces.
    void fillsThePlaceholders()
    {
        Project p;
        QByteArray text("<EntityName>|<DATA_NET_NAMES>|<DATA_PROBE_NAMES>|<TRIGGER_NET_NAMES>|"
                        "<TRIGGER_PROBE_NAMES>|<CLOCK_NETS>|<CLOCK_PINS>|<EntityName>");
        QCOMPARE(p.step.FillTemplate(&text), 0u);
        const QList<QByteArray> parts = text.split('|');
        QCOMPARE(parts.at(0), QByteArray("dbg"));
        QCOMPARE(parts.at(1), QByteArray(" state "));
        QCOMPARE(parts.at(2), QByteArray(" cu0_dg0_Data[0] "));
        QCOMPARE(parts.at(3), QByteArray(" cnt[0] cnt[1] cnt[2] cnt[3] "));
        QCOMPARE(parts.at(4), QByteArray(" cu0_dg0_Trig[0] cu0_dg0_Trig[1] cu0_dg0_Trig[2] cu0_dg0_Trig[3] "));
        QCOMPARE(parts.at(5), QByteArray(" clk "));
        QCOMPARE(parts.at(6), QByteArray(" cu0_Clk "));
        QCOMPARE(parts.at(7), QByteArray("dbg"));
    }

    void noCaptureUnitGivesEmptyClockLists()
    {
        Project p;
        CfgDBCaptureUnits* units = p.cfg.CoreInsertion()->CaptureUnits();
        units->RemoveCaptureUnit(units->CaptureUnitAt(0));
        QByteArray text("{<CLOCK_NETS>}{<CLOCK_PINS>}");
        QCOMPARE(p.step.FillTemplate(&text), 0u);
        QCOMPARE(text, QByteArray("{ }{ }"));
    }

    // The dummy core goes, the core netlist takes its place and is joined
    // to the transceiver block, the probes, the clock and the ground; a
    // second insertion finds the core there and fails.
    void insertsIntoTheWrapper()
    {
        Project p;
        LinkedVivado linked(QStringLiteral("versal-insert"));
        QVERIFY(linked.folder.WriteDesign(WrapperDesign()));
        QVERIFY(linked.Link());
        p.step.SetVivado(&linked.program.intf);
        p.WriteCore();

        QVERIFY2(p.step.Insert(QString()) == 0u, qPrintable(p.Errors().join('|')));
        QVERIFY(!QFileInfo::exists(p.work.path() + QStringLiteral("/src/insert_ip_core_x.tcl")));
        QVERIFY(QFileInfo::exists(p.Out() + QStringLiteral("/insert_ip_core.tcl")));
        const QString core = QStringLiteral("u_wrap/i_zri_top_core");
        QCOMPARE(Property(linked, QStringLiteral("get_property REF_NAME [get_cells %1]").arg(core)),
                 QStringLiteral("dbg_core_wrapper"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins %1/cu0_Clk]").arg(core)),
                 QStringLiteral("clk"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins {%1/cu0_dg0_Trig[3]}]").arg(core)),
                 QStringLiteral("cnt[3]"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins {%1/cu0_dg0_Data[0]}]").arg(core)),
                 QStringLiteral("state"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins %1/gt_txdata_in]").arg(core)),
                 QStringLiteral("u_wrap/gt_txdata"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins %1/spare_in]").arg(core)),
                 QStringLiteral("u_wrap/dbg_GND_net"));
        QCOMPARE(Property(linked, QStringLiteral("get_property MARK_DEBUG [get_nets {cnt[3]}]")), QStringLiteral("0"));
        QVERIFY(Property(linked, QStringLiteral("get_read_xdc")).contains(QStringLiteral("dbg_core_wrapper.xdc")));

        // Again: the core is there already.
        p.PlaceTemplate();
        QCOMPARE(p.step.Insert(QString()), 0x80030502u);
        QVERIFY2(p.Errors().join('\n').contains(QStringLiteral("Failed to insert Zarnith IP in user design.")),
                 qPrintable(p.Errors().join('\n')));
    }

    void missingTemplateFails()
    {
        Project p;
        QFile::remove(p.work.path() + QStringLiteral("/src/insert_ip_core_x.tcl"));
        QCOMPARE(p.step.Insert(QString()), 0x80030487u);
        QVERIFY(!QFileInfo::exists(p.Out() + QStringLiteral("/insert_ip_core.tcl")));
    }

    // Names that would break the brace-quoted lists stop the step before
    // the script is written.
    void refusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("clock");
        QTest::newRow("instance name with Tcl") << "dbg;exit" << "clk";
        QTest::newRow("clock with a brace") << "dbg" << "clk}";
        QTest::newRow("clock with a blank") << "dbg" << "my clk";
    }

    void refusesUnsafeNames()
    {
        QFETCH(QString, instance);
        QFETCH(QString, clock);
        Project p(instance);
        p.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetSamplingClock(clock);
        QCOMPARE(p.step.Insert(QString()), 0x80030502u);
        QVERIFY(!QFileInfo::exists(p.Out() + QStringLiteral("/insert_ip_core.tcl")));
    }
};

ZAR_TEST(IPInsertXilForVersalTest)
#include "tst_ipinsertxilforversal.moc"
