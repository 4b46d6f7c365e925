#include "IPInsertXil.h"

#include "RefClockSharing.h"
#include "VivadoIntf.h"

#include "common/ZarTclWord.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBRunInsertion.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamily.h"
#include "config/FpgaFamilyRules.h"
#include "config/FpgaPin.h"
#include "ipgen/WrapperFiles.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

constexpr quint32 ScriptCreateFailed = 0x80030413u;
constexpr quint32 InsertFailed = 0x80030502u;
constexpr quint32 ConnectFailed = 0x80030503u;
constexpr quint32 CheckFailed = 0x80030504u;
constexpr quint32 NoImplementationSelected = 0x8003050cu;
constexpr quint32 ImplementationNotFound = 0x8003050du;
constexpr int CheckItem = 10;
constexpr int InsertItem = 21;
constexpr int ConnectItem = 22;

const QString IpName = QStringLiteral("Zarnith IP");

// The counting loop of CheckProbe.tcl for one kind of name (net_name or
// clock_name), stopping after 20 missing or 20 undriven names.
QString CountingLoop(const QString& var, const QString& lookup)
{
    QString t;
    t += QStringLiteral("foreach %1 $%1s {\n").arg(var);
    t += lookup;
    t += QStringLiteral("   if {$%1 == $%2} {\n").arg(var == QLatin1String("net_name") ? QStringLiteral("net")
                                                                                         : QStringLiteral("clock"),
                                                          var);
    t += QStringLiteral("      if {[get_property DRIVER_COUNT [get_nets [subst {$%1}]]] == 0} {\n")
             .arg(var == QLatin1String("net_name") ? QStringLiteral("net") : QStringLiteral("clock"));
    t += QStringLiteral("         set noDriverCntr [expr $noDriverCntr + 1]\n");
    t += QStringLiteral("         append noDriverErrMsg $%1 \"\\n\"\n").arg(var);
    t += QStringLiteral("         if {$noDriverCntr == 20} {\n");
    t += QStringLiteral("            append noDriverErrMsg \"...\\n\"\n");
    t += QStringLiteral("            break;\n");
    t += QStringLiteral("         }\n");
    t += QStringLiteral("      }\n");
    t += QStringLiteral("   } else {\n");
    t += QStringLiteral("      set noNetCntr [expr $noNetCntr + 1]\n");
    t += QStringLiteral("      append noNetErrMsg $%1 \"\\n\"\n").arg(var);
    t += QStringLiteral("      if {$noNetCntr == 20} {\n");
    t += QStringLiteral("         append noNetErrMsg \"...\\n\"\n");
    t += QStringLiteral("         break;\n");
    t += QStringLiteral("      }\n");
    t += QStringLiteral("   }\n");
    t += QStringLiteral("}\n");
    t += QStringLiteral("\n");
    return t;
}

QString ReportBlock()
{
    return QStringLiteral("set msg \"\"\n"
                          "\n"
                          "if {$noNetCntr != 0} {\n"
                          "   append msg $noNetErrMsg\n"
                          "}\n"
                          "if {$noDriverCntr != 0} {\n"
                          "   append msg $noDriverErrMsg\n"
                          "}\n"
                          "if {$msg ne \"\"} {\n"
                          "   puts $msg\n"
                          "   set msg [string map {\"\\n\" \" - \"} $msg]\n"
                          "   return $msg\n"
                          "}\n"
                          "\n");
}

// The connect_net lines of one leg of an input pair (gt_RefClk, gt_RX).
QString InputPair(const QString& core, const QString& stem, bool sevenSeries)
{
    QString t = QStringLiteral("create_port -direction IN -diff_pair %1_%2_p %1_%2_n\n").arg(core, stem);
    t += QStringLiteral("\n");
    const bool refClock = stem == QLatin1String("gt_RefClk");
    for (const QString& leg : {QStringLiteral("p"), QStringLiteral("n")}) {
        const QString base = QStringLiteral("%1_%2").arg(core, stem);
        if (sevenSeries) {
            t += QStringLiteral("create_cell -reference  IBUF %1_ibuf_%2\n").arg(base, leg);
            t += QStringLiteral("\n");
            t += QStringLiteral("create_net %1_ibuf_%2_net\n").arg(base, leg);
            const QString toBuffer =
                refClock && leg == QLatin1String("p")
                    ? QStringLiteral("connect_net -net {%1_ibuf_%2_net} -objects [get_pins -filter { NAME =~ %1_ibuf_%2/I }]\n")
                    : QStringLiteral("connect_net -net {%1_ibuf_%2_net} -objects [get_pins %1_ibuf_%2/I]\n");
            const QString toPort =
                QStringLiteral("connect_net -net {%1_ibuf_%2_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n");
            if (refClock && leg == QLatin1String("p"))
                t += toBuffer.arg(base, leg) + toPort.arg(base, leg);
            else
                t += toPort.arg(base, leg) + toBuffer.arg(base, leg);
            t += QStringLiteral("\n");
            t += QStringLiteral("create_net %1_%2_net\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_pins -filter { NAME =~ %1_ibuf_%2/O }]\n")
                     .arg(base, leg);
        } else {
            t += QStringLiteral("create_net %1_%2_net\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n")
                     .arg(base, leg);
        }
        t += QStringLiteral("connect_net -net {%1_%3_net} -objects [get_nets {%2/%4_%3}]\n")
                 .arg(base, core, leg, stem);
        t += QStringLiteral("\n");
    }
    return t;
}

// An output pair (gt_TX of one lane).
QString OutputPair(const QString& core, const QString& stem, int lane, bool sevenSeries)
{
    const QString base = QStringLiteral("%1_%2_%3").arg(core, stem).arg(lane);
    QString t = QStringLiteral("create_port -direction OUT -diff_pair %1_p %1_n\n").arg(base);
    t += QStringLiteral("\n");
    for (const QString& leg : {QStringLiteral("p"), QStringLiteral("n")}) {
        const QString coreNet = QStringLiteral("%1/%2_%3[%4]").arg(core, stem, leg).arg(lane);
        if (sevenSeries) {
            t += QStringLiteral("create_cell -reference  OBUF %1_obuf_%2\n").arg(base, leg);
            t += QStringLiteral("create_net %1_obuf_%2_net\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_obuf_%2_net} -objects [get_pins %1_obuf_%2/O]\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_obuf_%2_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n")
                     .arg(base, leg);
            t += QStringLiteral("create_net %1_%2_net\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_pins -filter { NAME =~ %1_obuf_%2/I }]\n")
                     .arg(base, leg);
        } else {
            t += QStringLiteral("create_net %1_%2_net\n").arg(base, leg);
            t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n")
                     .arg(base, leg);
        }
        // Braced: the lane index would otherwise run as a Tcl command.
        t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_nets {%3}]\n").arg(base, leg, coreNet);
        t += QStringLiteral("\n");
    }
    return t;
}

// The two procedures that unlock the net segments of a connection.
QString UnlockProcedure(const QString& property, const QString& failure, const QString& doneText,
                        const QString& noneText)
{
    const QString proc = property == QLatin1String("MARK_DEBUG") ? QStringLiteral("zri_remove_mark_debug")
                                                                 : QStringLiteral("zri_remove_dont_touch");
    const QString var = property == QLatin1String("MARK_DEBUG") ? QStringLiteral("failing_mark_debug")
                                                                : QStringLiteral("failing_dont_touch");
    QString t = QStringLiteral("proc %1 {nets} {\n").arg(proc);
    t += QStringLiteral("   set locked [get_nets [subst {$nets}] -filter {%1 == 1 && IS_INTERNAL == 0} -quiet]\n")
             .arg(property);
    t += QStringLiteral("   if {[llength $locked] != 0} {\n");
    t += QStringLiteral("      set_property %1 0 $locked\n").arg(property);
    t += QStringLiteral("      set %1 {}\n").arg(var);
    t += QStringLiteral("      foreach segment $locked {\n");
    t += QStringLiteral("         if {[get_property %1 $segment] == 1} {\n").arg(property);
    t += QStringLiteral("            lappend %1 $segment\n").arg(var);
    t += QStringLiteral("         }\n");
    t += QStringLiteral("      }\n");
    t += QStringLiteral("      if {[llength $%1] != 0} {\n").arg(var);
    t += QStringLiteral("         puts \"!!!! ERROR : ZARNITH IP connecting probe failed !!!!\"\n");
    t += QStringLiteral("         puts \"!!!! ERROR : unable to remove %1 on following nets: \"\n").arg(property);
    t += QStringLiteral("         puts $%1\n").arg(var);
    t += QStringLiteral("         return \"%1 : $%2\"\n").arg(failure, var);
    t += QStringLiteral("      }\n");
    t += QStringLiteral("      puts \"%1\"\n").arg(doneText);
    t += QStringLiteral("   } else {\n");
    t += QStringLiteral("      puts \"%1\"\n").arg(noneText);
    t += QStringLiteral("   }\n");
    t += QStringLiteral("}\n\n");
    return t;
}

}  // namespace

IPInsertXil::IPInsertXil(QObject* parent) : IPInsert(parent) {}

IPInsertXil::~IPInsertXil()
{
    CloseScript();
}

void IPInsertXil::SetVivado(VivadoIntf* intf)
{
    AttachVivadoLog(this, &vivado, intf);
}

QStringList IPInsertXil::UnsafeNames() const
{
    QStringList bad;
    if (!WrapperFiles::IsPlainInstanceName(runInsertion->IpInstanceName()))
        bad << QStringLiteral("instance name \"%1\"").arg(runInsertion->IpInstanceName());
    for (const ProbeNetConnection& connection : ProbeConnections())
        if (!WrapperFiles::IsSafeDesignName(connection.net))
            bad << QStringLiteral("net \"%1\"").arg(connection.net);
    for (int i = 0; i < captureUnits->Count(); ++i) {
        const QString clock = captureUnits->CaptureUnitAt(i)->SamplingClock();
        if (!WrapperFiles::IsSafeDesignName(clock))
            bad << QStringLiteral("clock \"%1\"").arg(clock);
    }
    if (downstream && downstream->LinkType() != 1) {
        for (const QString& pin : {downstream->SclPin(), downstream->SdaPin()})
            if (!WrapperFiles::IsSafeDesignName(pin))
                bad << QStringLiteral("I2C pin \"%1\"").arg(pin);
    }
    bad.removeDuplicates();
    return bad;
}

quint32 IPInsertXil::OpenScript(const QString& name)
{
    CloseScript();
    QDir().mkpath(WorkFolder() + QStringLiteral("/scripts"));
    scriptPath = QStringLiteral("%1/scripts/%2").arg(WorkFolder(), name);
    scriptFile = std::make_unique<QFile>(scriptPath);
    if (!scriptFile->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        scriptFile.reset();
        return quint32(LogCode(int(ScriptCreateFailed), ZarLog::Error, true));
    }
    scriptStream = std::make_unique<QTextStream>(scriptFile.get());
    return 0;
}

void IPInsertXil::CloseScript()
{
    if (scriptStream)
        scriptStream->flush();
    scriptStream.reset();
    scriptFile.reset();
}

quint32 IPInsertXil::RunScript(QString* error, QString* reply)
{
    if (scriptStream)
        scriptStream->flush();
    if (scriptFile)
        scriptFile->flush();
    if (!vivado)
        return ScriptCreateFailed;
    QString ownReply;
    const int code = vivado->SourceScript(scriptPath, reply ? reply : &ownReply);
    if (code != 0 && error)
        *error = vivado->LastReply();
    return quint32(code);
}

QString IPInsertXil::ReportLines(const QString& reply)
{
    QString text = reply;
    text.replace(QLatin1String(" - "), QLatin1String("\n"));
    text.replace(QLatin1String(" -"), QLatin1String("\n"));
    return text;
}

QString IPInsertXil::ProbeCheckText() const
{
    QString t = QStringLiteral("\n#\n# Check probes\n#\n\nputs \"Validating probes...\"\n\ncurrent_instance\n\n");
    t += QStringLiteral("set net_names { ");
    for (const ProbeNetConnection& connection : ProbeConnections())
        t += connection.net + QLatin1Char(' ');
    t += QStringLiteral("}\n\n");
    t += QStringLiteral("set noDriverCntr 0\n"
                        "set noDriverErrMsg \"ERROR: Following nets have no driver:\\n\"\n"
                        "\n"
                        "set noNetCntr 0\n"
                        "set noNetErrMsg \"ERROR: Couldn't find following nets:\\n\"\n"
                        "\n");
    t += CountingLoop(QStringLiteral("net_name"), QStringLiteral("   set net [get_nets [subst {$net_name}]]\n\n"));
    t += ReportBlock();
    return t;
}

QString IPInsertXil::ClockCheckText() const
{
    QString t = QStringLiteral("\n#\n# Check clocks\n#\n");
    t += QStringLiteral("set clock_names { ");
    for (int i = 0; i < captureUnits->Count(); ++i)
        t += captureUnits->CaptureUnitAt(i)->SamplingClock() + QLatin1Char(' ');
    t += QStringLiteral("}\n\n");
    t += QStringLiteral("set noDriverErrMsg \"ERROR: Following clocks have no driver:\\n\"\n"
                        "set noNetErrMsg \"ERROR: Couldn't find following clocks:\\n\"\n"
                        "\n");
    t += CountingLoop(QStringLiteral("clock_name"),
                      QStringLiteral("   set clock [get_nets -filter {TYPE=~*CLOCK*} [subst {$clock_name}]]\n"));
    t += ReportBlock();
    t += QStringLiteral("puts \"Probes validation done.\"\n\nreturn 0\n");
    return t;
}

QString IPInsertXil::FirstTxPin() const
{
    const CfgDBFpga& fpga = linkSettings->Fpga();
    FpgaFamily* family = FpgaDb::Instance()->FindFamily(fpga.Family());
    Fpga* part = family ? family->FindPart(fpga.Part(), false) : nullptr;
    if (!part)
        return QString();
    for (const FpgaPinMgt* pin : part->BankMgtPins(upstream->Bank()))
        if (pin->MgtPinType() == 0 && pin->MgtPinIndex() == 0 && pin->Polarity() == 0)
            return pin->Location();
    return QString();
}

QString IPInsertXil::InsertIpText(const QString& netlistPath) const
{
    const QString pin = FirstTxPin();
    if (pin.isEmpty())
        return QString();
    const QString netlist = netlistPath.isEmpty()
                                ? QStringLiteral("%1/%2.edf").arg(WorkFolder(), runInsertion->WrapperName())
                                : netlistPath;
    QString t = QStringLiteral("\n#\n# Insert %1\n#\n\n").arg(IpName);
    t += QStringLiteral("puts \"Inserting %1...\"\n").arg(IpName);
    t += QStringLiteral("\nset insert_ip 0\n");
    t += QStringLiteral("set tx0_pin %1\n").arg(ZarTclWord(pin));
    t += QStringLiteral("set ip_name %1\n").arg(runInsertion->IpInstanceName());
    t += QStringLiteral("set ip_index 0\n\n");
    t += QStringLiteral("while {$insert_ip == 0} {\n"
                        "   set ip_cell u$ip_index\\_$ip_name\n"
                        "   # check if an IP with same name is already present in the design.\n"
                        "   if {[get_cells -filter NAME==$ip_cell] == $ip_cell} {\n"
                        "      # check if this IP is located in the transceiver pin.\n"
                        "      if {[get_package_pins -of_objects [get_ports $ip_cell\\_gt_TX_0_p]] == $tx0_pin} {\n"
                        "         # IP is already present and must be removed before adding the new one.\n"
                        "         return \"ERROR: cell ${ip_cell}(${ip_name}) already exists in design.\"\n"
                        "      } else {\n"
                        "         # If the IP is not located in the same pin, increment the cell index.\n"
                        "         incr ip_index\n"
                        "      }\n"
                        "   } else {\n"
                        "      set insert_ip 1\n"
                        "   }\n"
                        "}\n"
                        "\n"
                        "create_cell -reference $ip_cell\\_wrapper -black_box $ip_cell\n");
    t += QStringLiteral("update_design -cells $ip_cell -from_file %1\n").arg(ZarTclWord(netlist));
    t += QStringLiteral("\nputs \"%1 insertion done.\"\n").arg(IpName);
    t += QStringLiteral("\nreturn $ip_index\n");
    return t;
}

QString IPInsertXil::ProbeConnectionsText() const
{
    QString dataNets, dataProbes, triggerNets, triggerProbes;
    for (const ProbeNetConnection& connection : ProbeConnections()) {
        if (!connection.triggerPin.isEmpty()) {
            triggerNets += connection.net + QLatin1Char(' ');
            triggerProbes += connection.triggerPin + QLatin1Char(' ');
        } else if (!connection.dataPin.isEmpty()) {
            dataNets += connection.net + QLatin1Char(' ');
            dataProbes += connection.dataPin + QLatin1Char(' ');
        }
    }
    QString t = QStringLiteral("\n#\n# Connecting probes\n#\n\nputs \"Connecting probes...\"\n\n");
    t += QStringLiteral("set data_net_names { %1}\n").arg(dataNets);
    t += QStringLiteral("set data_probe_names { %1}\n\n").arg(dataProbes);
    t += QStringLiteral("set trigger_net_names { %1}\n").arg(triggerNets);
    t += QStringLiteral("set trigger_probe_names { %1}\n\n").arg(triggerProbes);
    t += UnlockProcedure(QStringLiteral("MARK_DEBUG"),
                         QStringLiteral("ERROR: connecting probe failed: unable to remove MARK_DEBUG"),
                         QStringLiteral("   MARK_DEBUG removal done."), QStringLiteral("   No MARK_DEBUG found. Done."));
    t += UnlockProcedure(QStringLiteral("DONT_TOUCH"),
                         QStringLiteral("ERROR : connecting probe failed: unable to remove DONT_TOUCH"),
                         QStringLiteral("   DONT_TOUCH removal done."), QStringLiteral("   No DONT_TOUCH found. Done."));
    t += QStringLiteral("for {set r 0} {$r < 2} {incr r} {\n"
                        "   if {$r == 0} {\n"
                        "      puts \"ZARNITH: handling data nets\"\n"
                        "      set net_names $data_net_names\n"
                        "      set probe_names $data_probe_names\n"
                        "   } else {\n"
                        "      puts \"ZARNITH: handling trigger nets\"\n"
                        "      set net_names $trigger_net_names\n"
                        "      set probe_names $trigger_probe_names\n"
                        "   }\n"
                        "   if {[llength $net_names] != 0} {\n"
                        "      set net_segments [get_nets -segments [subst {$net_names}]]\n"
                        "      zri_remove_mark_debug $net_segments\n"
                        "      zri_remove_dont_touch $net_segments\n"
                        "      for {set i 0} {$i < [llength $net_names]} {incr i} {\n"
                        "         set net_name [lindex $net_names $i]\n"
                        "         set probe_name [lindex $probe_names $i]\n"
                        "         set res [eval \"connect_net -hier -net {$net_name} -objects {$probe_name}\"]\n"
                        "      }\n"
                        "   } else {\n"
                        "      puts \"Nothing to handle. Done\"\n"
                        "   }\n"
                        "}\n"
                        "puts \"Probes connected.\"\n\n");
    return t;
}

QString IPInsertXil::ClockConnectionsText() const
{
    const QString core = runInsertion->CoreInstanceName();
    QString t = QStringLiteral("\n#\n# Connecting capture clocks\n#\n\nputs \"Connecting capture clocks...\"\n\n");
    t += QStringLiteral("set clock_nets { ");
    for (int i = 0; i < captureUnits->Count(); ++i)
        t += captureUnits->CaptureUnitAt(i)->SamplingClock() + QLatin1Char(' ');
    t += QStringLiteral("}\n");
    t += QStringLiteral("set clock_pins { ");
    for (int i = 0; i < captureUnits->Count(); ++i)
        t += QStringLiteral("%1/cu%2_Clk ").arg(core).arg(i);
    t += QStringLiteral("}\n\n");
    t += QStringLiteral("for {set i 0} {$i < [llength $clock_nets]} {incr i} {\n"
                        "   set clock_net [lindex $clock_nets $i]\n"
                        "   set clock_pin [lindex $clock_pins $i]\n"
                        "   set clock_segments [get_nets -segments [subst {$clock_net}]]\n"
                        "   zri_remove_mark_debug $clock_segments\n"
                        "   zri_remove_dont_touch $clock_segments\n"
                        "   set res [eval \"connect_net -hier -net {$clock_net} -objects {$clock_pin}\"]\n"
                        "}\n"
                        "puts \"Capture clocks connected.\"\n");
    return t;
}

QString IPInsertXil::TransceiverConnectionsText(bool refClockShared, const QString& sharedClockScript) const
{
    const QString core = runInsertion->CoreInstanceName();
    const bool sevenSeries = Is7SeriesFamily(linkSettings->Fpga().Family());
    QString t = QStringLiteral("\n#\n# Connecting transceivers\n#\n\nputs \"Connecting transceivers...\"\n\n");
    if (refClockShared) {
        t += sharedClockScript;
        t += QStringLiteral("# Connecting shared reference clock\n"
                            "set shared_clock_nets [get_nets $buf_net]\n"
                            "lappend shared_clock_nets [get_nets $odiv2_net]\n");
        t += QStringLiteral("set shared_clock_pins { %1/gt_RefClk_buf_o %1/gt_RefClk_buf_odiv2 }\n").arg(core);
        t += QStringLiteral("\n"
                            "for {set i 0} {$i < 2} {incr i} {\n"
                            "   set shared_clock_net [lindex $shared_clock_nets $i]\n"
                            "   set shared_clock_pin [lindex $shared_clock_pins $i]\n"
                            "   set res [eval \"connect_net -hier -net {$shared_clock_net} -objects {$shared_clock_pin}\"]\n"
                            "}\n");
    } else {
        t += InputPair(core, QStringLiteral("gt_RefClk"), sevenSeries);
    }
    t += QStringLiteral("\n");
    for (int lane = 0; lane < upstream->NrOfEnabledMgts(); ++lane) {
        t += OutputPair(core, QStringLiteral("gt_TX"), lane, sevenSeries);
        t += QStringLiteral("\n");
    }
    t += InputPair(core, QStringLiteral("gt_RX"), sevenSeries);
    t += QStringLiteral("\n\nputs \"Transceivers connected.\"\n");
    return t;
}

QString IPInsertXil::I2cConnectionsText() const
{
    const qint32 type = downstream->LinkType();
    if (type != 0 && type != 2)
        return QString();
    const QString core = runInsertion->CoreInstanceName();
    QString t = QStringLiteral("\n#\n# Connecting the I2C interface\n#\n\nputs \"Connecting the I2C interface...\"\n\n");
    const QString scl = QStringLiteral("SCL");
    t += QStringLiteral("create_port -direction IN %1_%2\n\n").arg(core, scl);
    t += QStringLiteral("create_cell -reference  IBUF %1_%2_ibuf\n\n").arg(core, scl);
    t += QStringLiteral("create_net %1_%2_ibuf_net\n").arg(core, scl);
    t += QStringLiteral("connect_net -net {%1_%2_ibuf_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n").arg(core, scl);
    t += QStringLiteral("connect_net -net {%1_%2_ibuf_net} -objects [get_pins %1_%2_ibuf/I]\n\n").arg(core, scl);
    t += QStringLiteral("create_net %1_%2_net\n").arg(core, scl);
    t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_pins %1_%2_ibuf/O]\n").arg(core, scl);
    t += QStringLiteral("connect_net -net {%1_%2_net} -objects [get_nets %1/%2]\n\n").arg(core, scl);
    const QString sda = QStringLiteral("SDA");
    t += QStringLiteral("create_port -direction INOUT %1_%2\n\n").arg(core, sda);
    t += QStringLiteral("create_net %1_%2_net\n").arg(core, sda);
    t += QStringLiteral("connect_net -hier -net {%1_%2_net} -objects [get_nets  %1/%2]\n").arg(core, sda);
    t += QStringLiteral("connect_net -hier -net {%1_%2_net} -objects [get_ports -filter { NAME =~ %1_%2 }]\n\n")
             .arg(core, sda);
    t += QStringLiteral("puts \"I2C interface connected.\"\n\n");
    return t;
}

QString IPInsertXil::TieOffText() const
{
    const QString core = runInsertion->CoreInstanceName();
    QString t = QStringLiteral("\n#\n# Tie off unconnected nets\n#\n\nputs \"Tie off unconnected nets.\"\n\n");
    t += QStringLiteral("set gndCellName %1_GND\n").arg(core);
    t += QStringLiteral("set gndNetName %1_GND_net\n\n").arg(core);
    t += QStringLiteral("if {[get_cells $gndCellName -quiet] == \"\"} {\n"
                        "   create_cell -reference GND $gndCellName\n"
                        "}\n"
                        "if {[get_nets $gndNetName -quiet] == \"\"} {\n"
                        "   create_net $gndNetName\n"
                        "   connect_net -net $gndNetName -object $gndCellName/G\n"
                        "}\n");
    t += QStringLiteral("connect_net -hier -net $gndNetName -objects [get_pins -of_objects [get_cells %1] -filter "
                        "{IS_CONNECTED==false && NAME!~%1/cu*_EventOut && NAME!~%1/gt_RefClkBufOut &&NAME!~%1/cu*_EventOut "
                        "&& NAME!~%1/gt_RefClkODiv2Out &&NAME!~%1/cu*_EventOut && NAME!~%1/gt_RefClkCESyncOut "
                        "&&NAME!~%1/cu*_EventOut && NAME!~%1/gt_RefClkClrSyncOut}]\n")
             .arg(core);
    t += QStringLiteral("\nputs \"Tie off done.\"\n\nreturn 0\n");
    return t;
}

quint32 IPInsertXil::CheckImplementationRun()
{
    if (!implementation || !implementation->Enable())
        return 0;
    if (implementation->Current().isEmpty())
        return NoImplementationSelected;
    QString reply;
    const int code = vivado->SendCmd(QStringLiteral("get_runs %1 -filter {IS_IMPLEMENTATION==1}")
                                         .arg(ZarTclWord(implementation->Current())),
                                     &reply);
    if (code != 0)
        return quint32(code);
    if (!reply.trimmed().isEmpty())
        return 0;
    return quint32(LogCode(int(ImplementationNotFound), ZarLog::Error, true));
}

quint32 IPInsertXil::Check()
{
    StartItem(CheckItem);
    EmitLog(QStringLiteral("Checking configuration..."), ZarLog::Info, false);
    Q_EMIT ProgressUpdate(InsertionProgressState(CheckItem, InsertionProgressState::Running));
    quint32 code = IPInsert::Check();
    if (code != 0 && !cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(CheckItem, InsertionProgressState::Failed));
        FinishItem(FinishError);
        return code;
    }
    const bool netlist = configuration->Flow() == CfgDB::FlowNetlist;
    if (netlist && code == 0 && !cancelled) {
        const QStringList bad = UnsafeNames();
        if (!bad.isEmpty()) {
            EmitLog(QStringLiteral("Cannot insert with the %1: an instance name takes letters, digits and "
                                   "underscores only, a net, clock or pin name no brace, backslash, quote, blank "
                                   "or line break.")
                        .arg(bad.join(QStringLiteral(", "))),
                    ZarLog::Error, true);
            code = CheckFailed;
        } else {
            code = OpenScript(QStringLiteral("CheckProbe.tcl"));
            if (code == 0 && !cancelled)
                code = quint32(vivado ? vivado->GetHierarchySeparator(&hierarchySeparator) : int(CheckFailed));
            if (code == 0 && !cancelled) {
                *scriptStream << ProbeCheckText() << ClockCheckText();
                QString error;
                if (RunScript(&error) != 0)
                    code = CheckFailed;
            }
            CloseScript();
            if (code != 0 && !cancelled && vivado)
                EmitLog(VivadoErrorText(code, ReportLines(vivado->LastReply())), ZarLog::Error, true);
        }
    }
    if (netlist && code == 0 && !cancelled)
        code = CheckImplementationRun();
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(CheckItem, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
        return 0;
    }
    if (code != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(CheckItem, InsertionProgressState::Failed));
        FinishItem(FinishError);
        LogCode(int(code), ZarLog::Error, true);
        return code;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(CheckItem, InsertionProgressState::Done));
    FinishItem(FinishDone);
    return 0;
}

quint32 IPInsertXil::Insert(const QString& netlistPath)
{
    quint32 code = 0;
    if (!cancelled)
        code = vivado ? quint32(vivado->GetHierarchySeparator(&hierarchySeparator)) : InsertFailed;
    StartItem(InsertItem);
    EmitLog(QStringLiteral("Inserting debug core..."), ZarLog::Info, false);
    Q_EMIT ProgressUpdate(InsertionProgressState(InsertItem, InsertionProgressState::Running));
    QString reply;
    if (code == 0 && !cancelled && !UnsafeNames().isEmpty()) {
        EmitLog(QStringLiteral("Cannot insert with the %1.").arg(UnsafeNames().join(QStringLiteral(", "))),
                ZarLog::Error, true);
        code = InsertFailed;
    }
    if (code == 0 && !cancelled) {
        const QString text = InsertIpText(netlistPath);
        if (text.isEmpty()) {
            EmitLog(QStringLiteral("The device database has no transmit pin 0 in bank %1 of %2.")
                        .arg(upstream->Bank(), linkSettings->Fpga().Part()),
                    ZarLog::Error, true);
            code = InsertFailed;
        } else {
            code = OpenScript(QStringLiteral("InsertIp.tcl"));
            if (code == 0) {
                *scriptStream << text;
                QString error;
                if (RunScript(&error, &reply) != 0) {
                    code = InsertFailed;
                } else {
                    bool ok = false;
                    const int index = reply.trimmed().section(QLatin1Char('\n'), -1).trimmed().toInt(&ok);
                    if (ok)
                        runInsertion->SetInstanceNumber(index);
                    else
                        code = InsertFailed;
                }
            }
        }
    }
    CloseScript();
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(InsertItem, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
        Q_EMIT ProgressUpdate(InsertionProgressState(ConnectItem, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
        return 0;
    }
    if (code != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(InsertItem, InsertionProgressState::Failed));
        if (vivado)
            EmitLog(VivadoErrorText(code, vivado->LastReply()), ZarLog::Error, true);
        FinishItem(FinishError);
        return code;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(InsertItem, InsertionProgressState::Done));
    FinishItem(FinishDone);
    return ConnectProbes();
}

quint32 IPInsertXil::ConnectProbes()
{
    StartItem(ConnectItem);
    EmitLog(QStringLiteral("Connecting probes..."), ZarLog::Info, false);
    Q_EMIT ProgressUpdate(InsertionProgressState(ConnectItem, InsertionProgressState::Running));
    quint32 code = 0;
    if (!cancelled) {
        bool shared = false;
        QString sharedScript;
        {
            RefClockSharing sharing(linkSettings, runInsertion, FpgaDb::Instance(), vivado, this);
            shared = sharing.IsShared();
            if (shared)
                sharing.WriteSharedClockScript(sharedScript);
        }
        code = OpenScript(QStringLiteral("ConnectProbe.tcl"));
        if (code == 0 && !cancelled) {
            *scriptStream << ProbeConnectionsText() << ClockConnectionsText()
                          << TransceiverConnectionsText(shared, sharedScript) << I2cConnectionsText() << TieOffText();
            QString error;
            if (RunScript(&error) != 0)
                code = ConnectFailed;
        }
    }
    CloseScript();
    if (cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(ConnectItem, InsertionProgressState::NoChange));
        FinishItem(FinishCancelled);
        return 0;
    }
    if (code != 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(ConnectItem, InsertionProgressState::Failed));
        if (vivado)
            EmitLog(VivadoErrorText(code, vivado->LastReply()), ZarLog::Error, true);
        FinishItem(FinishError);
        return code;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(ConnectItem, InsertionProgressState::Done));
    FinishItem(FinishDone);
    return 0;
}
