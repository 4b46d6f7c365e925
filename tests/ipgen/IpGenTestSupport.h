// Shared pieces of the IP generation tests: a project configuration made
// to measure, a Vivado shell that answers from a script, a recorder of the
// steps' signals, and the HDL tools.
#pragma once

#include "ZarTest.h"

#include "ipgen/IPGenShell.h"
#include "ipgen/IpInsertBase.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/FpgaDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <functional>

namespace IpGenTest {

struct Part
{
    const char* family;
    const char* part;
    const char* mgtType;
};

// Parts of the sample device database.
inline Part Virtex7() { return {"Virtex-7", "xc7vx690tffg1761-2", "GTH"}; }
inline Part Artix7() { return {"Artix-7", "xc7a35tcpg236-1", "GTP"}; }
inline Part KintexUltraScale() { return {"Kintex UltraScale", "xcku040-ffva1156-2-e", "GTH"}; }
inline Part ZynqUltraScalePlus() { return {"Zynq UltraScale+", "xczu9eg-ffvb1156-2-e", "GTH"}; }
inline Part VersalPrime() { return {"Versal Prime", "xcvm1802-vsva2197-2MP-e-S", "GTY"}; }

inline void OpenDeviceDatabase()
{
    if (FpgaDb::Instance()->Families().isEmpty())
        FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
}

inline void SetPart(CfgDB& project, const Part& part)
{
    CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
    link->Fpga().SetFamily(QLatin1String(part.family));
    link->Fpga().SetPartText(QLatin1String(part.part));
    link->Upstream().SetMGTType(QLatin1String(part.mgtType));
    link->Downstream().SetMGTType(QLatin1String(part.mgtType));
}

// A capture unit with that many groups, each of a trigger probe (trigger
// and data) and, when dataOnlyBits is not 0, a data-only probe.
inline CfgDBCaptureUnit* AddUnit(CfgDB& project, int groups, int triggerBits, int dataOnlyBits)
{
    CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
    CfgDBProbesDictionary* dictionary = project.ProbesDictionary();
    CfgDBCaptureUnit* unit = units->AddCaptureUnit(false);
    const int index = units->Count() - 1;
    for (int g = 0; g < groups; ++g) {
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->AddSignal(new CfgDBCaptureUnitSignal(
            dictionary->AddProbe(QStringLiteral("cu%1_g%2_trig").arg(index).arg(g), triggerBits), true, true));
        if (dataOnlyBits != 0)
            group->AddSignal(new CfgDBCaptureUnitSignal(
                dictionary->AddProbe(QStringLiteral("cu%1_g%2_data").arg(index).arg(g), dataOnlyBits), true, false));
    }
    unit->UpdateMaxGroupWidths();
    return unit;
}

// A project on the part, 10 Gb/s on two transceivers from 156.25 MHz.
inline void MakeProject(CfgDB& project, const Part& part)
{
    SetPart(project, part);
    CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
    link->Upstream().SetMgtEnabled(2, false);
    link->Upstream().SetMgtEnabled(3, false);
    link->RefClock().SetFrequency(156250000.0);
    link->RefClock().SetLineRate(Q_UINT64_C(10000000000));
    project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zri_top"));
}

// A Vivado shell that answers each command with the first matching rule
// (a command prefix and its reply) and records every command.
class ScriptedShell : public IPGenShell
{
public:
    QStringList commands;
    QList<QPair<QString, QString>> replies;  // prefix, reply
    QString version = QStringLiteral("2022.2");
    int startResult = 0;
    int versionChecks = 0;

    void Reply(const QString& prefix, const QString& reply) { replies.append({prefix, reply}); }

    int Start() override { return startResult; }
    int StartIfRequested(bool) override { return 0; }
    int SendCmd(const QString& cmd, QString* reply, const int*, bool) override
    {
        commands << cmd;
        if (!reply)
            return 0;
        for (const auto& rule : replies) {
            if (cmd.startsWith(rule.first)) {
                *reply = rule.second;
                return 0;
            }
        }
        reply->clear();
        return int(0x80010403u);
    }
    int CheckVivadoVersion(QString* found) override
    {
        ++versionChecks;
        *found = version;
        return version.isEmpty() ? int(0x8001040bu) : 0;
    }
    int Close() override { return 0; }
};

// Everything a step reports, in order.
class Recorder : public QObject
{
public:
    QStringList logs;
    QList<InsertionProgressState> progress;
    QList<QPair<quint32, QString>> statuses;
    QList<QPair<quint32, QString>> messages;

    void Attach(IpInsertBase* step)
    {
        connect(step, &IpInsertBase::Log, this, [this](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        connect(step, &IpInsertBase::ProgressUpdate, this,
                [this](const InsertionProgressState& state) { progress << state; });
        connect(step, &IpInsertBase::StatusUpdate, this,
                [this](quint32 item, const QString& text) { statuses << qMakePair(item, text); });
        connect(step, &IpInsertBase::SetStatusMessage, this,
                [this](quint32 item, const QString& text) { messages << qMakePair(item, text); });
    }
    // The last status text of an item, after the last "0:00:.." tick.
    QString FinalStatus(quint32 item) const
    {
        for (int i = statuses.size() - 1; i >= 0; --i)
            if (statuses.at(i).first == item && !statuses.at(i).second.startsWith(QLatin1String("0:")))
                return statuses.at(i).second;
        return QString();
    }
    QString AllLogs() const { return logs.join(QLatin1Char('\n')); }
};

// A whole file, or nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file, creating its folder.
inline void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The HDL tools (from scripts/install-deps.sh).
inline QString Tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Runs a tool in a folder; its exit code, with everything it printed.
inline int RunTool(const QString& program, const QStringList& arguments, const QString& folder, QString* output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        *output = QStringLiteral("%1 did not start").arg(program);
        return -1;
    }
    process.waitForFinished(300000);
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Stand-ins of the Versal primitives of the transceiver wrapper and of the
// block design's wrapper (channels of the bridge width), so that the
// compilers see every port the wrapper connects.
inline QByteArray VersalVhdlStandins(int channels, int width, const QString& instance)
{
    QByteArray text =
        "library ieee; use ieee.std_logic_1164.all;\n"
        "entity IBUFDS_GTE5 is generic (REFCLK_HROW_CK_SEL : integer := 0);\n"
        "  port (O, ODIV2 : out std_ulogic; CEB, I, IB : in std_ulogic); end;\n"
        "architecture a of IBUFDS_GTE5 is begin O <= I; ODIV2 <= I; end;\n"
        "library ieee; use ieee.std_logic_1164.all;\n"
        "entity IBUFDS_GTME5 is generic (REFCLK_HROW_CK_SEL : integer := 0);\n"
        "  port (O, ODIV2 : out std_ulogic; CEB, I, IB : in std_ulogic); end;\n"
        "architecture a of IBUFDS_GTME5 is begin O <= I; ODIV2 <= I; end;\n"
        "library ieee; use ieee.std_logic_1164.all;\n"
        "entity BUFG_GT is generic (SIM_DEVICE : string := \"VERSAL_PRIME\");\n"
        "  port (O : out std_ulogic; CE, CEMASK, CLR, CLRMASK : in std_ulogic;\n"
        "        DIV : in std_logic_vector(2 downto 0); I : in std_ulogic); end;\n"
        "architecture a of BUFG_GT is begin O <= I; end;\n"
        "library ieee; use ieee.std_logic_1164.all;\n";
    text += "entity " + instance.toLatin1() + "_gt_link_wrapper is port (\n";
    for (int i = 0; i < channels; ++i) {
        const QByteArray ch = "  ch" + QByteArray::number(i);
        const QByteArray range = "std_logic_vector(" + QByteArray::number(width - 1) + " downto 0);\n";
        text += ch + "_rxdata_ext : out " + range + ch + "_txdata_ext : in " + range + ch +
                "_txdiffctrl_ext : in std_logic_vector(4 downto 0);\n" + ch +
                "_rxpd_ext : in std_logic_vector(1 downto 0);\n" + ch + "_rxpolarity_ext : in std_logic;\n";
    }
    text += "  GT_Serial_grx_n, GT_Serial_grx_p : in std_logic_vector(3 downto 0);\n"
            "  GT_Serial_gtx_n, GT_Serial_gtx_p : out std_logic_vector(3 downto 0);\n"
            "  GT_REFCLK0, apb3clk_gt_bridge_ip_0, apb3clk_quad, gt_reset_gt_bridge_ip_0 : in std_logic;\n"
            "  rate_sel_gt_bridge_ip_0 : in std_logic_vector(3 downto 0);\n"
            "  reset_rx_datapath_in, reset_rx_pll_and_datapath_in, reset_tx_datapath_in,\n"
            "  reset_tx_pll_and_datapath_in : in std_logic;\n"
            "  link_status_gt_bridge_ip_0, lcpll_lock_gt_bridge_ip_0, rpll_lock_gt_bridge_ip_0,\n"
            "  rx_resetdone_out_gt_bridge_ip_0, rxusrclk_gt_bridge_ip_0, tx_resetdone_out_gt_bridge_ip_0,\n"
            "  txusrclk_gt_bridge_ip_0 : out std_logic); end;\n"
            "architecture a of " +
            instance.toLatin1() + "_gt_link_wrapper is begin end;\n";
    return text;
}

inline QByteArray VersalVerilogStandins(int channels, int width, const QString& instance)
{
    QByteArray text =
        "`timescale 1ns / 1ps\n"
        "module IBUFDS_GTE5 #(parameter REFCLK_HROW_CK_SEL = 0) (output O, output ODIV2, input CEB, input I, input IB);\n"
        "  assign O = I; assign ODIV2 = I;\nendmodule\n"
        "module IBUFDS_GTME5 #(parameter REFCLK_HROW_CK_SEL = 0) (output O, output ODIV2, input CEB, input I, input IB);\n"
        "  assign O = I; assign ODIV2 = I;\nendmodule\n"
        "module BUFG_GT #(parameter SIM_DEVICE = \"VERSAL_PRIME\") (output O, input CE, input CEMASK, input CLR,\n"
        "  input CLRMASK, input [2:0] DIV, input I);\n  assign O = I;\nendmodule\n";
    text += "module " + instance.toLatin1() + "_gt_link_wrapper (\n";
    for (int i = 0; i < channels; ++i) {
        const QByteArray ch = "  ch" + QByteArray::number(i);
        const QByteArray range = "[" + QByteArray::number(width - 1) + ":0]";
        text += "  output " + range + ch + "_rxdata_ext,\n  input " + range + ch + "_txdata_ext,\n  input [4:0]" + ch +
                "_txdiffctrl_ext,\n  input [1:0]" + ch + "_rxpd_ext,\n  input" + ch + "_rxpolarity_ext,\n";
    }
    text += "  input [3:0] GT_Serial_grx_n, input [3:0] GT_Serial_grx_p,\n"
            "  output [3:0] GT_Serial_gtx_n, output [3:0] GT_Serial_gtx_p,\n"
            "  input GT_REFCLK0, input apb3clk_gt_bridge_ip_0, input apb3clk_quad, input gt_reset_gt_bridge_ip_0,\n"
            "  input [3:0] rate_sel_gt_bridge_ip_0, input reset_rx_datapath_in, input reset_rx_pll_and_datapath_in,\n"
            "  input reset_tx_datapath_in, input reset_tx_pll_and_datapath_in,\n"
            "  output link_status_gt_bridge_ip_0, output lcpll_lock_gt_bridge_ip_0, output rpll_lock_gt_bridge_ip_0,\n"
            "  output rx_resetdone_out_gt_bridge_ip_0, output rxusrclk_gt_bridge_ip_0,\n"
            "  output tx_resetdone_out_gt_bridge_ip_0, output txusrclk_gt_bridge_ip_0);\nendmodule\n";
    return text;
}

// Fills the deliberate gaps of a template's assignments with constants.
inline QString FillGaps(QString text, bool vhdl)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (vhdl && line.contains(QLatin1String("<=      --")))
            line.replace(QLatin1String("<=      --"),
                         line.contains(QLatin1String("downto")) ? QStringLiteral("<= (others => '0'); --") : QStringLiteral("<= '0'; --"));
        if (vhdl && line.contains(QLatin1String("<=    ; --")))
            line.replace(QLatin1String("<=    ; --"), QStringLiteral("<= '0'; --"));
        if (!vhdl && line.contains(QLatin1String("=       //")))
            line.replace(QLatin1String("=       //"), QStringLiteral("= 0; //"));
    }
    return lines.join(QLatin1Char('\n'));
}

// The text between two marker lines (both excluded).
inline QString Between(const QString& text, const QString& first, const QString& last)
{
    const int from = text.indexOf(first);
    const int to = text.indexOf(last, from + first.size());
    if (from < 0 || to < 0)
        return QString();
    return text.mid(from + first.size(), to - from - first.size());
}

// A top entity that gains the template's ports and holds its block.
inline QString VhdlHarness(const QString& vho)
{
    QString ports = Between(vho, QStringLiteral("-- Zarnith IP interface.\n--\n"), QStringLiteral("\n\n--")).trimmed();
    ports.chop(1);  // the last port keeps its semicolon in the template
    const int block = vho.indexOf(QStringLiteral("blk_zri: block is"));
    return QStringLiteral("library ieee;\nuse ieee.std_logic_1164.all;\nlibrary work;\nuse work.dbg_wrapper_pkg.all;\n"
                          "entity harness is\n   port (\n%1\n   );\nend entity;\narchitecture a of harness is\nbegin\n%2\n"
                          "end architecture;\n")
        .arg(ports, FillGaps(vho.mid(block), true));
}

inline QString VerilogHarness(const QString& vo)
{
    QString pins = Between(vo, QStringLiteral("// Zarnith IP interface.\n//\n"), QStringLiteral("// and define")).trimmed();
    pins.chop(1);  // every pin line ends with a comma, the last one too
    const QString directions =
        Between(vo, QStringLiteral("// and define the I/O directions\n"), QStringLiteral("\n//\n// Following"));
    const QString snippet = vo.mid(vo.indexOf(QStringLiteral("signals when indicated by the comments.\n//\n")) + 43);
    return QStringLiteral("module harness (\n%1\n);\n%2\n%3\nendmodule\n").arg(pins, directions, FillGaps(snippet, false));
}

}  // namespace IpGenTest
