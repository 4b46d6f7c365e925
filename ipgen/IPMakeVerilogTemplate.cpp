// The Verilog instantiation template (.vo).
#include "IPMakeTemplate.h"

#include <QIODevice>
#include <QTextStream>

namespace {

QString VoBound(int width)
{
    return QStringLiteral("wire [%1:0]").arg(width - 1);
}

}  // namespace

int IPMakeVerilogTemplate::Write(QIODevice* device)
{
    MakeEntityPorts();
    MakeDeclarations();
    MakeAssignments();
    MakeInstance();
    MakePinAssignments();

    QTextStream stream(device);
    SetIndent(0);
    WriteLines({QStringLiteral("//"), QStringLiteral("// Add following lines to the entity to connect the"),
                QStringLiteral("// %1 interface.").arg(QStringLiteral("Zarnith IP")), QStringLiteral("//")},
               stream, true);
    SetIndent(3);
    WriteLines(entityPortLines, stream, true);
    SetIndent(0);
    WriteLines({QStringLiteral("\n//"), QStringLiteral("// Following snippet illustrated how to connect the IP."),
                QStringLiteral("// Connect the clocks, triggers and data signals when indicated by the comments."),
                QStringLiteral("//\n")},
               stream, true);
    SetIndent(3);
    WriteLines(declarationLines, stream, true);
    WriteLines(assignmentLines, stream, true);
    WriteLines(instanceLines, stream, true);
    WriteLines(pinAssignmentLines, stream, true);
    // The file ends with a line of the indent alone.
    WriteLines({QString()}, stream, true);
    return 0;
}

void IPMakeVerilogTemplate::MakeEntityPorts()
{
    entityPortLines.clear();
    const QString inst = rules.CoreInstance();
    const bool rx = rules.TransceiverDownstreamByLink();
    const int lanes = rules.Lanes();
    auto refClk = [&](const char* side) { return QStringLiteral("%1_gt_RefClk_%2").arg(inst, QLatin1String(side)); };
    auto rxPin = [&](const char* side) { return QStringLiteral("%1_gt_RX_%2").arg(inst, QLatin1String(side)); };
    auto txPin = [&](int lane, const char* side) {
        return QStringLiteral("%1_gt_TX_%2_%3").arg(inst, QString::number(lane), QLatin1String(side));
    };
    if (!rx)
        entityPortLines << QStringLiteral("%1_SCL,").arg(inst) << QStringLiteral("%1_SDA,").arg(inst);
    entityPortLines << refClk("p") + QLatin1Char(',') << refClk("n") + QLatin1Char(',');
    if (rx)
        entityPortLines << rxPin("p") + QLatin1Char(',') << rxPin("n") + QLatin1Char(',');
    for (int i = 0; i < lanes; ++i)
        entityPortLines << txPin(i, "p") + QLatin1Char(',') << txPin(i, "n") + QLatin1Char(',');
    entityPortLines << QString() << QStringLiteral("// and define the I/O directions") << QString();
    if (!rx)
        entityPortLines << QStringLiteral("input  %1_SCL;").arg(inst) << QStringLiteral("inout  %1_SDA;").arg(inst);
    entityPortLines << QStringLiteral("input  %1;").arg(refClk("p")) << QStringLiteral("input  %1;").arg(refClk("n"));
    if (rx)
        entityPortLines << QStringLiteral("input  %1;").arg(rxPin("p")) << QStringLiteral("input  %1;").arg(rxPin("n"));
    for (int i = 0; i < lanes; ++i)
        entityPortLines << QStringLiteral("output %1;").arg(txPin(i, "p")) << QStringLiteral("output %1;").arg(txPin(i, "n"));
}

void IPMakeVerilogTemplate::MakeDeclarations()
{
    declarationLines.clear();
    auto wire = [this](const QString& type, const QString& net) { declarationLines << PadRight(type, 16) + net; };
    const QString plain = QStringLiteral("wire");
    if (rules.ProbesShown()) {
        declarationLines << QStringLiteral("// Probes - trigger and data");
        for (int u = 0; u < rules.Units(); ++u) {
            wire(plain, QStringLiteral("cu%1_Clk;").arg(u));
            for (int g = 0; g < rules.Groups(u); ++g) {
                wire(VoBound(rules.TriggerWidth(u)), QStringLiteral("cu%1_%2Trig;").arg(u).arg(Dg(g)));
                if (rules.DataOnlyWidth(u) != 0)
                    wire(VoBound(rules.DataOnlyWidth(u)), QStringLiteral("cu%1_%2Data;").arg(u).arg(Dg(g)));
            }
            for (const char* event : {"EventEn", "EventIn", "EventOut"})
                wire(plain, QStringLiteral("cu%1_%2;").arg(u).arg(QLatin1String(event)));
        }
    }
    declarationLines << QStringLiteral("// Transceiver interface ");
    wire(plain, QStringLiteral("gt_RefClk_p;"));
    wire(plain, QStringLiteral("gt_RefClk_n;"));
    if (rules.TransceiverDownstreamByLink()) {
        wire(plain, QStringLiteral("gt_RX_p;"));
        wire(plain, QStringLiteral("gt_RX_n;"));
    }
    wire(VoBound(rules.Lanes()), QStringLiteral("gt_TX_p;"));
    wire(VoBound(rules.Lanes()), QStringLiteral("gt_TX_n;"));
    if (TxSwingControl()) {
        wire(VoBound(5 * rules.Lanes()), QStringLiteral("gt_txdiffctrl_in;"));
        wire(plain, QStringLiteral("gt_txdiffctrl_ovrd;"));
    }
    if (rules.TemplateCrossTrigger()) {
        wire(plain, QStringLiteral("timeClk_in;"));
        wire(QStringLiteral("wire [31:0]"), QStringLiteral("timeValue_in;"));
        wire(plain, QStringLiteral("crossTrig_in;"));
        wire(plain, QStringLiteral("crossTrig_out;"));
        if (rules.GatedClock())
            wire(plain, QStringLiteral("clkDisable_in;"));
    }
}

void IPMakeVerilogTemplate::MakeAssignments()
{
    assignmentLines.clear();
    auto assign = [this](const QString& left, const QString& right) { assignmentLines << PadRight(left, 36) + right; };
    if (rules.ProbesShown()) {
        for (int u = 0; u < rules.Units(); ++u) {
            assignmentLines << QString() << QStringLiteral("// Capture unit %1").arg(u);
            assign(QStringLiteral("assign cu%1_Clk").arg(u), QStringLiteral("=       // clock for capture unit %1").arg(u));
            const int trigger = rules.TriggerWidth(u);
            const int dataOnly = rules.DataOnlyWidth(u);
            for (int g = 0; g < rules.Groups(u); ++g) {
                assign(QStringLiteral("assign cu%1_%2Trig[%3:0]").arg(u).arg(Dg(g)).arg(trigger - 1),
                       QStringLiteral("=       // trigger input for capture unit %1").arg(u) +
                           QStringLiteral(", data group %1").arg(g));
                if (dataOnly != 0)
                    assign(QStringLiteral("assign cu%1_%2Data[%3:0]").arg(u).arg(Dg(g)).arg(dataOnly - 1),
                           QStringLiteral("=       // data input for capture unit %1").arg(u) +
                               QStringLiteral(", data group %1").arg(g));
            }
            assign(QStringLiteral("assign cu%1_EventEn").arg(u),
                   QStringLiteral("= 1'b0; // event input enable for capture unit %1").arg(u));
            assign(QStringLiteral("assign cu%1_EventIn").arg(u),
                   rules.EventFromMaster() ? QStringLiteral("=       // event coming from the master IP")
                                           : QStringLiteral("= 1'b0; // event input for capture unit %1").arg(u));
        }
    }
    if (TxSwingControl()) {
        assignmentLines << QString() << QStringLiteral("// TxDiffCtrl");
        assign(QStringLiteral("assign gt_txdiffctrl_in"), QStringLiteral("= %1'b0; // TxDiffCtrl input").arg(5 * rules.Lanes()));
        assign(QStringLiteral("assign gt_txdiffctrl_ovrd"), QStringLiteral("=  1'b0; // TxDiffCtrl override input"));
    }
    if (rules.TemplateCrossTrigger()) {
        assignmentLines << QString() << QStringLiteral("// Cross-triggering");
        assign(QStringLiteral("assign timeClk_in"), QStringLiteral("=  1'b0; // Counter clock input"));
        assign(QStringLiteral("assign timeValue_in"), QStringLiteral("= 32'b0; // Counter value input"));
        assign(QStringLiteral("assign crossTrig_in"), QStringLiteral("=  1'b0; // Cross-trigger input"));
        if (rules.GatedClock())
            assign(QStringLiteral("assign clkDisable_in"), QStringLiteral("=  1'b0; // Cross-trigger gated-clock input"));
    }
}

void IPMakeVerilogTemplate::MakeInstance()
{
    instanceLines.clear();
    auto same = [this](const QString& net) { instanceLines << QStringLiteral("   .%1(%1),").arg(net); };
    instanceLines << QString() << QStringLiteral("%1 u_core (").arg(UnitName());
    if (rules.ProbesShown()) {
        instanceLines << QStringLiteral("   // Trigger and Data");
        for (int u = 0; u < rules.Units(); ++u) {
            same(QStringLiteral("cu%1_Clk").arg(u));
            for (int g = 0; g < rules.Groups(u); ++g) {
                same(QStringLiteral("cu%1_%2Trig").arg(u).arg(Dg(g)));
                if (rules.DataOnlyWidth(u) != 0)
                    same(QStringLiteral("cu%1_%2Data").arg(u).arg(Dg(g)));
            }
            for (const char* event : {"EventEn", "EventIn", "EventOut"})
                same(QStringLiteral("cu%1_%2").arg(u).arg(QLatin1String(event)));
        }
    }
    instanceLines << QStringLiteral("   // Transceiver reference clock buffered output")
                  << QStringLiteral("   .%1(),").arg(QStringLiteral("gt_RefClkBufOut"))
                  << QStringLiteral("   .%1(),").arg(QStringLiteral("gt_RefClkODiv2Out"));
    if (rules.UltraScaleSyncOutputs())
        instanceLines << QStringLiteral("   .%1(),  // UltraScale and UltraScale+ only").arg(QStringLiteral("gt_RefClkCESyncOut"))
                      << QStringLiteral("   .%1(), // UltraScale and UltraScale+ only").arg(QStringLiteral("gt_RefClkClrSyncOut"));
    if (TxSwingControl()) {
        instanceLines << QStringLiteral("   // TxDiffCtrl");
        same(QStringLiteral("gt_txdiffctrl_in"));
        same(QStringLiteral("gt_txdiffctrl_ovrd"));
    }
    if (rules.TemplateCrossTrigger()) {
        instanceLines << QStringLiteral("   // Cross-triggering");
        for (const char* net : {"timeClk_in", "timeValue_in", "crossTrig_in", "crossTrig_out"})
            same(QLatin1String(net));
        if (rules.GatedClock())
            same(QStringLiteral("clkDisable_in"));
    }
    instanceLines << QStringLiteral("   // Upstream");
    const QString inst = rules.CoreInstance();
    const bool rx = rules.TransceiverDownstreamByLink();
    if (!rx)
        instanceLines << QStringLiteral("   .%1(%2),").arg(QStringLiteral("SCL"), QStringLiteral("%1_SCL").arg(inst))
                      << QStringLiteral("   .%1(%2),").arg(QStringLiteral("SDA"), QStringLiteral("%1_SDA").arg(inst));
    same(QStringLiteral("gt_RefClk_p"));
    same(QStringLiteral("gt_RefClk_n"));
    if (rx) {
        same(QStringLiteral("gt_RX_p"));
        same(QStringLiteral("gt_RX_n"));
    }
    same(QStringLiteral("gt_TX_p"));
    same(QStringLiteral("gt_TX_n"));
    instanceLines.last().chop(1);
    instanceLines << QStringLiteral(");\n");
}

void IPMakeVerilogTemplate::MakePinAssignments()
{
    pinAssignmentLines.clear();
    auto assign = [this](const QString& left, const QString& right) { pinAssignmentLines << PadRight(left, 33) + right; };
    const QString inst = rules.CoreInstance();
    pinAssignmentLines << QStringLiteral("// Transceiver inputs");
    assign(QStringLiteral("assign gt_RefClk_p"), QStringLiteral("= %1_gt_RefClk_p;").arg(inst));
    assign(QStringLiteral("assign gt_RefClk_n"), QStringLiteral("= %1_gt_RefClk_n;").arg(inst));
    if (rules.TransceiverDownstreamByLink()) {
        assign(QStringLiteral("assign gt_RX_p"), QStringLiteral("= %1_gt_RX_p;").arg(inst));
        assign(QStringLiteral("assign gt_RX_n"), QStringLiteral("= %1_gt_RX_n;").arg(inst));
    }
    pinAssignmentLines << QStringLiteral("// Transceiver outputs");
    for (int i = 0; i < rules.Lanes(); ++i) {
        assign(QStringLiteral("assign %1_gt_TX_%2_p").arg(inst, QString::number(i)), QStringLiteral("= gt_TX_p[%1];").arg(i));
        assign(QStringLiteral("assign %1_gt_TX_%2_n").arg(inst, QString::number(i)), QStringLiteral("= gt_TX_n[%1];").arg(i));
    }
}
