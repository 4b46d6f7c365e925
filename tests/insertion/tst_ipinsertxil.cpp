// The netlist insertion of the 7-series, UltraScale and UltraScale+
// families against the user's Vivado (the stand-in, on loopback): the
// probe check, the insertion of the core as a new cell and the connection
// of its probes, clock, transceiver pins and tie-off, and the names the
// step refuses to put into its scripts.
#include "tests/ipgen/IpGenTestSupport.h"

#include "insertion/IPInsertXil.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"
#include "transceiver/Mgt.h"

#include "LinkedVivado.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

// A netlist-flow Kintex-7 project that passes the common checks: one
// upstream lane on bank 115 (first transmit pin AA1), a transceiver
// downstream link, a 125 MHz reference clock, one capture unit on "clk"
// probing cnt[3..0].
struct Project
{
    QTemporaryDir work{ZarTest::ScratchDir() + QStringLiteral("/insertxil-XXXXXX")};
    CfgDB cfg;
    IPInsertXil step;
    QSignalSpy logs{&step, &IpInsertBase::Log};

    explicit Project(const char* probe = "cnt[3..0]", int width = 4)
    {
        CfgDBLinkSettings* link = Link();
        link->Fpga().SetFamily(QStringLiteral("Kintex-7"));
        link->Fpga().SetSpeedGrade(QStringLiteral("-2"));
        link->Fpga().SetPackage(QStringLiteral("ffg900"));
        link->Fpga().SetPartText(QStringLiteral("xc7k325tffg900-2"));
        link->Upstream().SetMGTType(QStringLiteral("GTX"));
        link->Upstream().SetBank(QStringLiteral("115"));
        for (int i = 0; i < 4; ++i)
            link->Upstream().SetMgtEnabled(i, i == 0);
        link->Downstream().SetLinkType(1);
        for (int i = 0; i < 4; ++i)
            link->Downstream().SetLaneEnabled(i, i == 0);
        link->RefClock().SetBank(QStringLiteral("115"));
        link->RefClock().SetFrequency(125e6);
        link->RefClock().SetLineRate(Q_UINT64_C(6250000000));
        cfg.SetFlow(CfgDB::FlowNetlist);
        cfg.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("dbg"));
        MgtXil::SetModelsCfg(MgtXil::Instances(), link);
        CfgDBCaptureUnit* unit = cfg.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        unit->SetSamplingFrequency(100000000);
        unit->SetSamplingClock(QStringLiteral("clk"));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(cfg.ProbesDictionary()->AddProbe(QString::fromLatin1(probe), width)));
        unit->UpdateMaxGroupWidths();
        step.SetConfiguration(&cfg);
        step.SetWorkFolder(work.path());
    }
    ~Project() { MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr); }
    CfgDBLinkSettings* Link() { return cfg.CoreInsertion()->LinkSettings(); }
    CfgDBRunInsertion* Run() { return cfg.CoreInsertion()->RunInsertion(); }

    // The core's netlist as the stand-in reads it: its probe and clock
    // pins, the transceiver legs and one input left for the tie-off.
    QString WriteNetlist()
    {
        QString text = QStringLiteral("(port cu0_Clk (direction INPUT))\n(port spare_in (direction INPUT))\n");
        for (const char* port : {"gt_TX_p[0]", "gt_TX_n[0]"})
            text += QStringLiteral("(port %1 (direction OUTPUT))\n").arg(QLatin1String(port));
        for (const char* port : {"gt_RX_p", "gt_RX_n", "gt_RefClk_p", "gt_RefClk_n"})
            text += QStringLiteral("(port %1 (direction INPUT))\n").arg(QLatin1String(port));
        for (const ProbeNetConnection& c : step.ProbeConnections()) {
            const QString pin = c.triggerPin.isEmpty() ? c.dataPin : c.triggerPin;
            text += QStringLiteral("(port %1 (direction INPUT))\n").arg(pin.section(QLatin1Char('/'), 1));
        }
        const QString path = work.path() + QStringLiteral("/core netlist.edf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return QString();
        return path;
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

// The user's design: cnt[0..3] driven, clk a clock net; extra lines add
// cells and ports (an earlier core).
QString Design(const QString& cells, const QString& ports)
{
    return QStringLiteral("version 2022.2\nseparator /\n"
                          "nets {\n"
                          "    {NAME clk TYPE GLOBAL_CLOCK DRIVER_COUNT 1}\n"
                          "    {NAME cnt[0] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[1] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[2] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "    {NAME cnt[3] TYPE SIGNAL DRIVER_COUNT 1}\n"
                          "}\n"
                          "cells {\n") +
           cells + QStringLiteral("}\nports {\n") + ports + QStringLiteral("}\n");
}

QString Property(LinkedVivado& linked, const QString& command)
{
    QString reply;
    return linked.program.intf.SendCmd(command, &reply) == 0 ? reply : QStringLiteral("<failed: %1>").arg(reply);
}

}  // namespace

class IPInsertXilTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The sample database of the link pages, whose Kintex-7 part has
        // its transceiver pins.
        FpgaDb::Instance()->Open(ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/FpgaDb/FpgaDb.xml"));
        FpgaDb::Instance()->UsingPartSlot(QStringLiteral("xc7k325tffg900-2"));
    }
    void init() { ZarMsgBox::setGuiEnabled(false); }

    // u0_dbg sits on another transceiver pin: the new core becomes u1_dbg,
    // with every probe, its clock, its transmit pair and its spare input
    // connected.
    void insertsNextToAnotherCore()
    {
        Project p;
        LinkedVivado linked(QStringLiteral("insert-next"));
        QVERIFY(linked.folder.WriteDesign(
            Design(QStringLiteral("    {NAME u0_dbg REF_NAME u0_dbg_wrapper}\n"),
                   QStringLiteral("    {NAME u0_dbg_gt_TX_0_p DIRECTION OUT PACKAGE_PIN AB1}\n"))));
        QVERIFY(linked.Link());
        p.step.SetVivado(&linked.program.intf);
        const QString netlist = p.WriteNetlist();
        QVERIFY(!netlist.isEmpty());

        QCOMPARE(p.step.Check(), 0u);
        QVERIFY2(p.step.Insert(netlist) == 0u, qPrintable(p.Errors().join("|")));

        QCOMPARE(p.Run()->InstanceNumber(), 1);
        QCOMPARE(p.Run()->CoreInstanceName(), QStringLiteral("u1_dbg"));
        QCOMPARE(Property(linked, QStringLiteral("get_property REF_NAME [get_cells u1_dbg]")),
                 QStringLiteral("u1_dbg_wrapper"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins u1_dbg/cu0_Clk]")), QStringLiteral("clk"));
        for (const ProbeNetConnection& c : p.step.ProbeConnections()) {
            const QString pin = c.triggerPin.isEmpty() ? c.dataPin : c.triggerPin;
            QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins {%1}]").arg(pin)), c.net);
        }
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins {u1_dbg/gt_TX_p[0]}]")),
                 QStringLiteral("u1_dbg_gt_TX_0_p_net"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_ports u1_dbg_gt_TX_0_p]")),
                 QStringLiteral("u1_dbg_gt_TX_0_obuf_p_net"));
        QCOMPARE(Property(linked, QStringLiteral("get_property NET [get_pins u1_dbg/spare_in]")),
                 QStringLiteral("u1_dbg_GND_net"));
        QVERIFY(QFileInfo::exists(p.work.path() + QStringLiteral("/scripts/ConnectProbe.tcl")));
    }

    void sameCoreOnTheSamePinFails()
    {
        Project p;
        LinkedVivado linked(QStringLiteral("insert-again"));
        QVERIFY(linked.folder.WriteDesign(
            Design(QStringLiteral("    {NAME u0_dbg REF_NAME u0_dbg_wrapper}\n"),
                   QStringLiteral("    {NAME u0_dbg_gt_TX_0_p DIRECTION OUT PACKAGE_PIN AA1}\n"))));
        QVERIFY(linked.Link());
        p.step.SetVivado(&linked.program.intf);

        QCOMPARE(p.step.Insert(p.WriteNetlist()), 0x80030502u);

        QVERIFY2(p.Errors().join('\n').contains(QStringLiteral("ERROR: cell u0_dbg(dbg) already exists in design.")),
                 qPrintable(p.Errors().join('\n')));
        QCOMPARE(Property(linked, QStringLiteral("get_cells -quiet u1_dbg")), QString());
    }

    // 25 missing nets: Vivado's one-line report names the first 20, then
    // "...", and the log shows them on lines of their own.
    void missingNetsAreListed()
    {
        Project p("gone[24..0]", 25);
        LinkedVivado linked(QStringLiteral("insert-missing"));
        QVERIFY(linked.folder.WriteDesign(Design(QString(), QString())));
        QVERIFY(linked.Link());
        p.step.SetVivado(&linked.program.intf);

        QCOMPARE(p.step.Check(), 0x80030504u);

        const QString reply = linked.program.intf.LastReply();
        QVERIFY2(reply.contains(QStringLiteral("ERROR: Couldn't find following nets: - gone[")), qPrintable(reply));
        QVERIFY(reply.contains(QStringLiteral(" - ... - ")) || reply.contains(QStringLiteral(" - ...")));
        const QString report = p.Errors().first();
        QCOMPARE(report.count(QRegularExpression(QStringLiteral("(?m)^gone\\[\\d+\\]$"))), 20);
        QVERIFY(report.contains(QStringLiteral("\n...\n")));
    }

    void clockOfAnotherTypeIsNotFound()
    {
        Project p;
        LinkedVivado linked(QStringLiteral("insert-clock"));
        QString design = Design(QString(), QString());
        design.replace(QStringLiteral("{NAME clk TYPE GLOBAL_CLOCK"), QStringLiteral("{NAME clk TYPE SIGNAL"));
        QVERIFY(linked.folder.WriteDesign(design));
        QVERIFY(linked.Link());
        p.step.SetVivado(&linked.program.intf);
        QCOMPARE(p.step.Check(), 0x80030504u);
        QVERIFY2(p.Errors().first().contains(QStringLiteral("Couldn't find following clocks:\nclk")), qPrintable(p.Errors().join("|")));
    }

    void refusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("clock");
        QTest::newRow("instance with a dash") << "dbg-1" << "cnt[3..0]" << "clk";
        QTest::newRow("net with a brace") << "dbg" << "c}nt[3..0]" << "clk";
        QTest::newRow("net with a blank") << "dbg" << "my net[3..0]" << "clk";
        QTest::newRow("clock with a quote") << "dbg" << "cnt[3..0]" << "c\"lk";
        QTest::newRow("clock with a line break") << "dbg" << "cnt[3..0]" << "clk\nexit";
    }
    void refusesUnsafeNames()
    {
        QFETCH(QString, instance);
        QFETCH(QString, probe);
        QFETCH(QString, clock);
        Project p(qPrintable(probe), 4);
        p.Run()->SetIpInstanceName(instance);
        p.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetSamplingClock(clock);
        QVERIFY(!p.step.UnsafeNames().isEmpty());
        // Refused before any script is written, whether Vivado is there or not.
        QVERIFY(p.step.Check() != 0);
        QVERIFY(p.step.Insert(QString()) != 0);
        QVERIFY(!QFileInfo::exists(p.work.path() + QStringLiteral("/scripts")) ||
                QDir(p.work.path() + QStringLiteral("/scripts")).isEmpty());
    }

    void insertScriptQuotesTheNetlistPath()
    {
        Project p;
        const QString text = p.step.InsertIpText(QStringLiteral("/tmp/my dir/core.edf"));
        QVERIFY(text.contains(QStringLiteral("set tx0_pin AA1\n")));
        QVERIFY(text.contains(QStringLiteral("update_design -cells $ip_cell -from_file {/tmp/my dir/core.edf}\n")));
        QVERIFY(p.step.InsertIpText(QString()).contains(
            QStringLiteral("-from_file %1/dbg_wrapper.edf\n").arg(p.work.path())));
    }

    void cancelledCheckReportsCancelled()
    {
        Project p;
        QSignalSpy progress(&p.step, &IpInsertBase::ProgressUpdate);
        p.step.Cancel(true);
        QCOMPARE(p.step.Check(), 0u);
        QCOMPARE(progress.last().at(0).value<InsertionProgressState>(),
                 InsertionProgressState(10, InsertionProgressState::NoChange));
    }
};

ZAR_TEST(IPInsertXilTest)
#include "tst_ipinsertxil.moc"
