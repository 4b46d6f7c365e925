// The VHDL instantiation template (.vho).
#include "IPMakeTemplate.h"

#include <QIODevice>
#include <QTextStream>

namespace {

QString VhoVector(int width)
{
    return QStringLiteral(": std_logic_vector(%1 downto 0) := (others => '0');").arg(width - 1);
}

}  // namespace

QString IPMakeVhdlTemplate::PortMapLine(const QString& port, const QString& signal, const QString& comment)
{
    QString line = PadRight(port, 20) + QStringLiteral("=> %1,").arg(signal);
    if (!comment.isEmpty())
        line += QLatin1Char(' ') + comment;
    return line;
}

int IPMakeVhdlTemplate::Write(QIODevice* device)
{
    MakePackageUse();
    MakeEntityPorts();
    MakeDeclarations();
    MakeAssignments();
    MakeInstance();
    MakePinAssignments();

    QTextStream stream(device);
    SetIndent(0);
    if (!rules.Versal()) {
        WriteLines({QStringLiteral("--"), QStringLiteral("-- Assuming %1_pkg is compiled in library 'work', add").arg(name),
                    QStringLiteral("-- following package definition."), QStringLiteral("--")},
                   stream, true);
        WriteLines(packageLines, stream, true);
    }
    WriteLines({QStringLiteral("--"), QStringLiteral("-- Add following lines to the entity to connect the"),
                QStringLiteral("-- %1 interface.").arg(QStringLiteral("Zarnith IP")), QStringLiteral("--")},
               stream, true);
    SetIndent(3);
    WriteLines(entityPortLines, stream, true);
    SetIndent(0);
    WriteLines({QStringLiteral("\n--"), QStringLiteral("-- Following snippet illustrated how to connect the IP."),
                QStringLiteral("-- Connect the clocks, triggers and data signals when indicated by the comments."),
                QStringLiteral("--"), QStringLiteral("blk_zri: block is\n")},
               stream, true);
    SetIndent(3);
    WriteLines(declarationLines, stream, true);
    SetIndent(0);
    WriteLines({QStringLiteral("\nbegin")}, stream, true);
    SetIndent(3);
    WriteLines(assignmentLines, stream, true);
    WriteLines(instanceLines, stream, true);
    WriteLines(pinAssignmentLines, stream, true);
    SetIndent(0);
    WriteLines({QStringLiteral("\nend block blk_zri;\n\n")}, stream, true);
    return 0;
}

void IPMakeVhdlTemplate::MakePackageUse()
{
    packageLines.clear();
    packageLines << QStringLiteral("library work;") << QStringLiteral("   use work.%1_pkg.all;\n").arg(name);
}

void IPMakeVhdlTemplate::MakeEntityPorts()
{
    entityPortLines.clear();
    const QString inst = rules.CoreInstance();
    const int column = QStringLiteral("%1_gt_RefClk_p").arg(inst).size() + 1;
    auto port = [&](const QString& pin, const char* direction) {
        entityPortLines << PadRight(pin, column) + QStringLiteral(": ") + PadRight(QLatin1String(direction), 6) +
                               QStringLiteral("std_logic;");
    };
    const bool rx = rules.TransceiverDownstreamByConnector();
    if (!rx) {
        port(inst + QStringLiteral("_SCL"), "in");
        port(inst + QStringLiteral("_SDA"), "inout");
    }
    port(inst + QStringLiteral("_gt_RefClk_p"), "in");
    port(inst + QStringLiteral("_gt_RefClk_n"), "in");
    if (rx) {
        port(inst + QStringLiteral("_gt_RX_p"), "in");
        port(inst + QStringLiteral("_gt_RX_n"), "in");
    }
    for (int i = 0; i < rules.Lanes(); ++i) {
        port(QStringLiteral("%1_gt_TX_%2_p").arg(inst, QString::number(i)), "out");
        port(QStringLiteral("%1_gt_TX_%2_n").arg(inst, QString::number(i)), "out");
    }
}

void IPMakeVhdlTemplate::MakeDeclarations()
{
    declarationLines.clear();
    auto signal = [this](const QString& net, const QString& type) {
        declarationLines << QStringLiteral("signal ") + PadRight(net, 20) + type;
    };
    const QString bit = QStringLiteral(": std_logic;");
    if (rules.ProbesShown()) {
        declarationLines << QStringLiteral("-- Probes - trigger and data");
        for (int u = 0; u < rules.Units(); ++u) {
            signal(QStringLiteral("cu%1_Clk").arg(u), QStringLiteral(": std_logic := '0';"));
            for (int g = 0; g < rules.Groups(u); ++g) {
                signal(QStringLiteral("cu%1_%2Trig").arg(u).arg(Dg(g)), VhoVector(rules.TriggerWidth(u)));
                if (rules.DataOnlyWidth(u) != 0)
                    signal(QStringLiteral("cu%1_%2Data").arg(u).arg(Dg(g)), VhoVector(rules.DataOnlyWidth(u)));
            }
            for (const char* event : {"EventEn", "EventIn", "EventOut"})
                signal(QStringLiteral("cu%1_%2").arg(u).arg(QLatin1String(event)), bit);
        }
    }
    if (TxSwingControl()) {
        signal(QStringLiteral("gt_txdiffctrl_in"), VhoVector(5 * rules.Lanes()));
        signal(QStringLiteral("gt_txdiffctrl_ovrd"), bit);
    }
    if (rules.TemplateCrossTrigger()) {
        signal(QStringLiteral("timeClk_in"), bit);
        signal(QStringLiteral("timeValue_in"), VhoVector(32));
        signal(QStringLiteral("crossTrig_in"), bit);
        signal(QStringLiteral("crossTrig_out"), bit);
        if (rules.GatedClock())
            signal(QStringLiteral("clkDisable_in"), bit);
    }
    declarationLines << QStringLiteral("-- Transceiver interface");
    signal(QStringLiteral("gt_RefClk_p"), bit);
    signal(QStringLiteral("gt_RefClk_n"), bit);
    if (rules.TransceiverDownstreamByConnector()) {
        signal(QStringLiteral("gt_RX_p"), bit);
        signal(QStringLiteral("gt_RX_n"), bit);
    }
    const QString tx = QStringLiteral(": std_logic_vector(%1 downto 0);").arg(rules.Lanes() - 1);
    signal(QStringLiteral("gt_TX_p"), tx);
    signal(QStringLiteral("gt_TX_n"), tx);
}

void IPMakeVhdlTemplate::MakeAssignments()
{
    assignmentLines.clear();
    auto assign = [this](const QString& left, const QString& right) { assignmentLines << PadRight(left, 40) + right; };
    if (rules.ProbesShown()) {
        for (int u = 0; u < rules.Units(); ++u) {
            assignmentLines << QString() << QStringLiteral("-- Capture unit %1").arg(u);
            assign(QStringLiteral("cu%1_Clk").arg(u), QStringLiteral("<=      -- clock for capture unit %1").arg(u));
            const int trigger = rules.TriggerWidth(u);
            const int dataOnly = rules.DataOnlyWidth(u);
            for (int g = 0; g < rules.Groups(u); ++g) {
                assign(QStringLiteral("cu%1_%2Trig(%3 downto 0)").arg(u).arg(Dg(g)).arg(trigger - 1),
                       QStringLiteral("<=      -- trigger input for capture unit %1").arg(u) +
                           QStringLiteral(", data group %1").arg(g));
                if (dataOnly != 0)
                    assign(QStringLiteral("cu%1_%2Data(%3 downto 0)").arg(u).arg(Dg(g)).arg(dataOnly - 1),
                           QStringLiteral("<=      -- data input for capture unit %1").arg(u) +
                               QStringLiteral(", data group %1").arg(g));
            }
            assign(QStringLiteral("cu%1_EventEn").arg(u), QStringLiteral("<= '0'; -- event input enable for capture unit %1").arg(u));
            assign(QStringLiteral("cu%1_EventIn").arg(u),
                   rules.EventFromMaster() ? QStringLiteral("<=    ; -- event coming from the master IP")
                                           : QStringLiteral("<= '0'; -- event input for capture unit %1").arg(u));
        }
    }
    if (TxSwingControl()) {
        assignmentLines << QString() << QStringLiteral("-- TxDiffCtrl");
        assign(QStringLiteral("gt_txdiffctrl_in"), QStringLiteral("<= (others => '0'); -- TxDiffCtrl input"));
        assign(QStringLiteral("gt_txdiffctrl_ovrd"), QStringLiteral("<= '0';             -- TxDiffCtrl override input"));
    }
    if (rules.TemplateCrossTrigger()) {
        assignmentLines << QString() << QStringLiteral("-- Cross-triggering");
        assign(QStringLiteral("timeClk_in"), QStringLiteral("<= '0';             -- Counter clock input"));
        assign(QStringLiteral("timeValue_in"), QStringLiteral("<= (others => '0'); -- Counter value input"));
        assign(QStringLiteral("crossTrig_in"), QStringLiteral("<= '0';             -- Cross-trigger input"));
        if (rules.GatedClock())
            assign(QStringLiteral("clkDisable_in"), QStringLiteral("<= '0';             -- Cross-trigger gated-clock input"));
    }
}

void IPMakeVhdlTemplate::MakeInstance()
{
    instanceLines.clear();
    auto map = [this](const QString& line) { instanceLines << QStringLiteral("      ") + line; };
    auto same = [&](const QString& net) { map(PortMapSameName(net)); };
    instanceLines << QString()
                  << (rules.Versal() ? QStringLiteral("u_core: entity work.%1").arg(UnitName())
                                     : QStringLiteral("u_core: %1").arg(name))
                  << QStringLiteral("   port map (");
    if (rules.ProbesShown()) {
        instanceLines << QStringLiteral("      -- Trigger and Data");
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
    instanceLines << QStringLiteral("      -- Transceiver reference clock buffered output");
    const QString open = QStringLiteral("open");
    map(PortMapLine(QStringLiteral("gt_RefClkBufOut"), open, QString()));
    map(PortMapLine(QStringLiteral("gt_RefClkODiv2Out"), open, QString()));
    if (rules.UltraScaleSyncOutputs()) {
        const QString only = QStringLiteral("-- UltraScale and UltraScale+ only");
        map(PortMapLine(QStringLiteral("gt_RefClkCESyncOut"), open, only));
        map(PortMapLine(QStringLiteral("gt_RefClkClrSyncOut"), open, only));
    }
    if (TxSwingControl()) {
        instanceLines << QStringLiteral("      -- TxDiffCtrl");
        same(QStringLiteral("gt_txdiffctrl_in"));
        same(QStringLiteral("gt_txdiffctrl_ovrd"));
    }
    if (rules.TemplateCrossTrigger()) {
        instanceLines << QStringLiteral("      -- Cross-triggering");
        for (const char* net : {"timeClk_in", "timeValue_in", "crossTrig_in", "crossTrig_out"})
            same(QLatin1String(net));
        if (rules.GatedClock())
            same(QStringLiteral("clkDisable_in"));
    }
    instanceLines << QStringLiteral("      -- Upstream");
    const QString inst = rules.CoreInstance();
    const bool rx = rules.TransceiverDownstreamByConnector();
    if (!rx) {
        map(PortMapLine(QStringLiteral("SCL"), inst + QStringLiteral("_SCL"), QString()));
        map(PortMapLine(QStringLiteral("SDA"), inst + QStringLiteral("_SDA"), QString()));
    }
    same(QStringLiteral("gt_RefClk_p"));
    same(QStringLiteral("gt_RefClk_n"));
    if (rx) {
        same(QStringLiteral("gt_RX_p"));
        same(QStringLiteral("gt_RX_n"));
    }
    same(QStringLiteral("gt_TX_p"));
    same(QStringLiteral("gt_TX_n"));
    instanceLines.last().chop(1);
    instanceLines << QStringLiteral("   );\n");
}

void IPMakeVhdlTemplate::MakePinAssignments()
{
    pinAssignmentLines.clear();
    auto assign = [this](const QString& left, const QString& right) { pinAssignmentLines << PadRight(left, 26) + right; };
    const QString inst = rules.CoreInstance();
    pinAssignmentLines << QStringLiteral("-- Transceiver inputs");
    assign(QStringLiteral("gt_RefClk_p"), QStringLiteral("<= %1_gt_RefClk_p;").arg(inst));
    assign(QStringLiteral("gt_RefClk_n"), QStringLiteral("<= %1_gt_RefClk_n;").arg(inst));
    if (rules.TransceiverDownstreamByConnector()) {
        assign(QStringLiteral("gt_RX_p"), QStringLiteral("<= %1_gt_RX_p;").arg(inst));
        assign(QStringLiteral("gt_RX_n"), QStringLiteral("<= %1_gt_RX_n;").arg(inst));
    }
    pinAssignmentLines << QStringLiteral("-- Transceiver outputs");
    for (int i = 0; i < rules.Lanes(); ++i) {
        assign(QStringLiteral("%1_gt_TX_%2_p").arg(inst, QString::number(i)), QStringLiteral("<= gt_TX_p(%1);").arg(i));
        assign(QStringLiteral("%1_gt_TX_%2_n").arg(inst, QString::number(i)), QStringLiteral("<= gt_TX_n(%1);").arg(i));
    }
}
