// The VHDL component package and the Verilog module declaration of the
// exported debug core.
#include "IPMakeDeclarations.h"

#include "config/CfgDB.h"

#include <QFile>
#include <QTextStream>

namespace {

QString DeclPort(const QString& port, const char* direction, const QString& type)
{
    return IPMakeTemplate::PadRight(port, 20) + QStringLiteral(": ") +
           IPMakeTemplate::PadRight(QLatin1String(direction), 6) + type;
}

QString DeclVhdlVector(int width, bool withDefault)
{
    return QStringLiteral("std_logic_vector(%1 downto 0)%2")
        .arg(QString::number(width - 1), withDefault ? QStringLiteral(" := (others => '0');") : QStringLiteral(";"));
}

QString DeclVerilog(const QString& direction, const QString& port)
{
    return IPMakeTemplate::PadRight(direction, 16) + port + QLatin1Char(';');
}

QString DeclRange(const char* direction, int width)
{
    return QStringLiteral("%1 [%2:0]").arg(QLatin1String(direction), QString::number(width - 1));
}

bool OpenDeclaration(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate);
}

}  // namespace

void IPMakeDeclaration::WriteLines(const QStringList& lines, QTextStream& stream, bool withIndent) const
{
    for (const QString& line : lines) {
        if (withIndent)
            stream << indent;
        stream << line << '\n';
    }
}

void IPMakeDeclaration::UseWrapperName()
{
    SetName(rules.RunInsertion() ? rules.RunInsertion()->WrapperName() : QString());
    SetDifferential(true);
}

void IPMakeVhdlComponent::MakeSections()
{
    const QString bitIn = QStringLiteral("std_logic := '0';");
    const QString bitOut = QStringLiteral("std_logic;");
    triggerAndData.clear();
    for (int u = 0; u < rules.Units(); ++u) {
        triggerAndData << DeclPort(QStringLiteral("cu%1_Clk").arg(u), "in", bitIn);
        for (int g = 0; g < rules.Groups(u); ++g) {
            const QString dg = QStringLiteral("dg%1_").arg(g);
            triggerAndData << DeclPort(QStringLiteral("cu%1_%2Trig").arg(QString::number(u), dg), "in",
                                       DeclVhdlVector(rules.TriggerWidth(u), true));
            if (rules.DataOnlyWidth(u) != 0)
                triggerAndData << DeclPort(QStringLiteral("cu%1_%2Data").arg(QString::number(u), dg), "in",
                                           DeclVhdlVector(rules.DataOnlyWidth(u), true));
        }
        triggerAndData << DeclPort(QStringLiteral("cu%1_EventEn").arg(u), "in", bitIn)
                       << DeclPort(QStringLiteral("cu%1_EventIn").arg(u), "in", bitIn)
                       << DeclPort(QStringLiteral("cu%1_EventOut").arg(u), "out", bitOut);
    }
    const QString only = QStringLiteral("std_logic; -- UltraScale and UltraScale+ only");
    refClockOutputs = QStringList{DeclPort(QStringLiteral("gt_RefClkBufOut"), "out", bitOut),
                                  DeclPort(QStringLiteral("gt_RefClkODiv2Out"), "out", bitOut),
                                  DeclPort(QStringLiteral("gt_RefClkCESyncOut"), "out", only),
                                  DeclPort(QStringLiteral("gt_RefClkClrSyncOut"), "out", only)};
    txSwingControl = QStringList{DeclPort(QStringLiteral("gt_txdiffctrl_in"), "in", DeclVhdlVector(5 * rules.Lanes(), true)),
                                 DeclPort(QStringLiteral("gt_txdiffctrl_ovrd"), "in", bitIn)};
    crossTrigger.clear();
    if (rules.ExternalCrossTrigger()) {
        crossTrigger << DeclPort(QStringLiteral("timeClk_in"), "in", bitIn)
                     << DeclPort(QStringLiteral("timeValue_in"), "in", DeclVhdlVector(32, true))
                     << DeclPort(QStringLiteral("crossTrig_in"), "in", bitIn)
                     << DeclPort(QStringLiteral("crossTrig_out"), "out", bitOut);
        if (rules.GatedClock())
            crossTrigger << DeclPort(QStringLiteral("clkDisable_in"), "in", bitIn);
    }
    downstreamI2c.clear();
    if (!rules.TransceiverDownstreamByLink())
        downstreamI2c << DeclPort(QStringLiteral("SCL"), "in", bitIn) << DeclPort(QStringLiteral("SDA"), "inout", bitIn);
    upstream = QStringList{DeclPort(QStringLiteral("gt_RefClk_p"), "in", bitIn)};
    if (differential)
        upstream << DeclPort(QStringLiteral("gt_RefClk_n"), "in", bitIn);
    // The receive pins are declared in every link; with the I2C link the
    // template leaves them unconnected, which VHDL allows for an input only
    // when it has a default.
    upstream << DeclPort(QStringLiteral("gt_RX_p"), "in", bitIn);
    if (differential)
        upstream << DeclPort(QStringLiteral("gt_RX_n"), "in", bitIn);
    upstream << DeclPort(QStringLiteral("gt_TX_p"), "out", DeclVhdlVector(rules.Lanes(), false));
    if (differential)
        upstream << DeclPort(QStringLiteral("gt_TX_n"), "out", DeclVhdlVector(rules.Lanes(), false));
    upstream.last().remove(QLatin1Char(';'));
}

quint32 IPMakeVhdlComponent::Generate()
{
    QFile file(QStringLiteral("%1/%2_pkg.vhd").arg(rules.OutputFolder(), name));
    if (!OpenDeclaration(file))
        return 0x80030424u;
    MakeSections();
    QTextStream stream(&file);
    indent = QString(9, QLatin1Char(' '));
    WriteLines({QString(), QStringLiteral("library ieee;"), QStringLiteral("   use ieee.std_logic_1164.all;"), QString(),
                QStringLiteral("package %1_pkg is").arg(name), QString(), QStringLiteral("   component %1 is").arg(name),
                QStringLiteral("      port ("), QStringLiteral("         -- Trigger and Data")},
               stream, false);
    WriteLines(triggerAndData, stream, true);
    auto section = [&](const char* title, const QStringList& entries, bool always) {
        if (!always && entries.isEmpty())
            return;
        WriteLines({QString(), QStringLiteral("         -- %1").arg(QLatin1String(title))}, stream, false);
        WriteLines(entries, stream, true);
    };
    section("Transceiver reference clock buffered output", refClockOutputs, true);
    section("TxDiffCtrl", txSwingControl, false);
    section("Cross-triggering", crossTrigger, false);
    section("Downstream I2C", downstreamI2c, false);
    section("Upstream", upstream, true);
    WriteLines({QStringLiteral("      );"), QStringLiteral("   end component;"), QString(),
                QStringLiteral("end package %1_pkg;").arg(name)},
               stream, false);
    return 0;
}

void IPMakeVerilogModule::MakePortList()
{
    triggerAndData = QStringList{QStringLiteral("// Trigger and Data")};
    for (int u = 0; u < rules.Units(); ++u) {
        triggerAndData << QStringLiteral("cu%1_Clk,").arg(u);
        for (int g = 0; g < rules.Groups(u); ++g) {
            triggerAndData << QStringLiteral("cu%1_dg%2_Trig,").arg(u).arg(g);
            if (rules.DataOnlyWidth(u) != 0)
                triggerAndData << QStringLiteral("cu%1_dg%2_Data,").arg(u).arg(g);
        }
        triggerAndData << QStringLiteral("cu%1_EventEn,").arg(u) << QStringLiteral("cu%1_EventIn,").arg(u)
                       << QStringLiteral("cu%1_EventOut,").arg(u);
    }
    refClockOutputs = QStringList{QString(), QStringLiteral("// Transceiver reference clock buffered output"),
                                  QStringLiteral("gt_RefClkBufOut,"), QStringLiteral("gt_RefClkODiv2Out,"),
                                  QStringLiteral("gt_RefClkCESyncOut,  // UltraScale and UltraScale+ only"),
                                  QStringLiteral("gt_RefClkClrSyncOut, // UltraScale and UltraScale+ only")};
    txSwingControl = QStringList{QString(), QStringLiteral("// TxDiffControl inputs"), QStringLiteral("gt_txdiffctrl_in,"),
                                 QStringLiteral("gt_txdiffctrl_ovrd,")};
    crossTrigger.clear();
    if (rules.ExternalCrossTrigger()) {
        crossTrigger << QString() << QStringLiteral("// Cross-triggering inputs") << QStringLiteral("timeClk_in,")
                     << QStringLiteral("timeValue_in,") << QStringLiteral("crossTrig_in,") << QStringLiteral("crossTrig_out,");
        if (rules.GatedClock())
            crossTrigger << QStringLiteral("clkDisable_in,");
    }
    downstreamI2c.clear();
    const bool rx = rules.TransceiverDownstreamByLink();
    if (!rx)
        downstreamI2c << QString() << QStringLiteral("// Downstream I2C") << QStringLiteral("SCL,") << QStringLiteral("SDA,");
    upstream = QStringList{QString(), QStringLiteral("// Upstream"), QStringLiteral("gt_RefClk_p,")};
    if (differential)
        upstream << QStringLiteral("gt_RefClk_n,");
    if (rx) {
        upstream << QStringLiteral("gt_RX_p,");
        if (differential)
            upstream << QStringLiteral("gt_RX_n,");
    }
    upstream << QStringLiteral("gt_TX_p,");
    if (differential)
        upstream << QStringLiteral("gt_TX_n,");
    upstream.last().replace(QLatin1Char(','), QStringLiteral(");"));
}

void IPMakeVerilogModule::MakeDeclarations()
{
    const QString in = QStringLiteral("input");
    const QString out = QStringLiteral("output");
    triggerAndData = QStringList{QString(), QStringLiteral("// Trigger and Data")};
    for (int u = 0; u < rules.Units(); ++u) {
        triggerAndData << DeclVerilog(in, QStringLiteral("cu%1_Clk").arg(u));
        for (int g = 0; g < rules.Groups(u); ++g) {
            triggerAndData << DeclVerilog(DeclRange("input ", rules.TriggerWidth(u)), QStringLiteral("cu%1_dg%2_Trig").arg(u).arg(g));
            if (rules.DataOnlyWidth(u) != 0)
                triggerAndData << DeclVerilog(DeclRange("input ", rules.DataOnlyWidth(u)),
                                              QStringLiteral("cu%1_dg%2_Data").arg(u).arg(g));
        }
        triggerAndData << DeclVerilog(in, QStringLiteral("cu%1_EventEn").arg(u))
                       << DeclVerilog(in, QStringLiteral("cu%1_EventIn").arg(u))
                       << DeclVerilog(out, QStringLiteral("cu%1_EventOut").arg(u));
    }
    refClockOutputs = QStringList{QString(), QStringLiteral("// Transceiver reference clock buffered output"),
                                  DeclVerilog(out, QStringLiteral("gt_RefClkBufOut")),
                                  DeclVerilog(out, QStringLiteral("gt_RefClkODiv2Out")),
                                  DeclVerilog(out, QStringLiteral("gt_RefClkCESyncOut; // UltraScale and UltraScale+ only"))
                                      .chopped(1),
                                  DeclVerilog(out, QStringLiteral("gt_RefClkClrSyncOut; // UltraScale and UltraScale+ only"))
                                      .chopped(1)};
    txSwingControl = QStringList{QString(), QStringLiteral("// TxDiffCtrl"),
                                 DeclVerilog(DeclRange("input ", 5 * rules.Lanes()), QStringLiteral("gt_txdiffctrl_in")),
                                 DeclVerilog(in, QStringLiteral("gt_txdiffctrl_ovrd"))};
    crossTrigger.clear();
    if (rules.ExternalCrossTrigger()) {
        crossTrigger << QString() << QStringLiteral("// Cross-triggering") << DeclVerilog(in, QStringLiteral("timeClk_in"))
                     << DeclVerilog(QStringLiteral("input  [31:0]"), QStringLiteral("timeValue_in"))
                     << DeclVerilog(in, QStringLiteral("crossTrig_in")) << DeclVerilog(out, QStringLiteral("crossTrig_out"));
        if (rules.GatedClock())
            crossTrigger << DeclVerilog(in, QStringLiteral("clkDisable_in"));
    }
    downstreamI2c.clear();
    const bool rx = rules.TransceiverDownstreamByLink();
    if (!rx)
        downstreamI2c << QString() << QStringLiteral("// Downstream I2C") << DeclVerilog(in, QStringLiteral("SCL"))
                      << DeclVerilog(QStringLiteral("inout"), QStringLiteral("SDA"));
    upstream = QStringList{QString(), QStringLiteral("// Upstream"), DeclVerilog(in, QStringLiteral("gt_RefClk_p"))};
    if (differential)
        upstream << DeclVerilog(in, QStringLiteral("gt_RefClk_n"));
    if (rx) {
        upstream << DeclVerilog(in, QStringLiteral("gt_RX_p"));
        if (differential)
            upstream << DeclVerilog(in, QStringLiteral("gt_RX_n"));
    }
    upstream << DeclVerilog(DeclRange("output", rules.Lanes()), QStringLiteral("gt_TX_p"));
    if (differential)
        upstream << DeclVerilog(DeclRange("output", rules.Lanes()), QStringLiteral("gt_TX_n"));
}

quint32 IPMakeVerilogModule::Generate()
{
    QFile file(QStringLiteral("%1/%2_module.v").arg(rules.OutputFolder(), name));
    if (!OpenDeclaration(file))
        return 0x80030424u;
    QTextStream stream(&file);
    WriteLines({QString(), QStringLiteral("module %1 (").arg(name)}, stream, false);
    auto sections = [&](int width) {
        indent = QString(width, QLatin1Char(' '));
        for (const QStringList* list : {&triggerAndData, &refClockOutputs, &txSwingControl, &crossTrigger, &downstreamI2c, &upstream})
            WriteLines(*list, stream, true);
    };
    MakePortList();
    sections(3);
    MakeDeclarations();
    sections(6);
    WriteLines({QString(), QStringLiteral("endmodule")}, stream, false);
    return 0;
}

quint32 IPMakeVhdlComponentXil::Generate()
{
    UseWrapperName();
    return IPMakeVhdlComponent::Generate();
}

quint32 IPMakeVerilogModuleXil::Generate()
{
    UseWrapperName();
    return IPMakeVerilogModule::Generate();
}
