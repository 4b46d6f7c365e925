#include "RefClockSharing.h"

#include "VivadoIntf.h"

#include "common/ZarTclWord.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBRunInsertion.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamily.h"
#include "config/FpgaFamilyRules.h"
#include "config/FpgaPin.h"

namespace {

// The opening of the shared-clock script: defaults, and the test whether a
// port of the user design sits on the pin (the block stays open).
QString SharedClockHead(const QString& pin)
{
    return QStringLiteral("# Default values\n") +
           QStringLiteral("set refclk_pin %1      ; # selected reference clock pin\n").arg(pin) +
           QStringLiteral("set refclk_shared 0\n"
                          "set odiv2_used    0\n"
                          "set odiv2_ratio   0\n"
                          "\n"
                          "# A port of the user design on the selected pin means that the user design\n"
                          "# buffers the reference clock already: the core then takes the outputs of\n"
                          "# the user's clock buffer instead of a clock input of its own.\n"
                          "set refclk_port [get_ports -quiet -of_objects [get_package_pins $refclk_pin]]\n"
                          "puts \"refclk_port = $refclk_port\"\n"
                          "if {[llength $refclk_port] > 0} {\n"
                          "   puts \"Reference clock pin $refclk_pin is shared with the user design.\"\n"
                          "   puts \"No clock buffer is inserted in Zarnith IP.\"\n"
                          "   puts \"The output of the user clock buffer is taken instead.\"\n"
                          "   set refclk_shared 1\n"
                          "\n");
}

// 7-series: the IBUFDS_GTE cell fed by the input buffer at the port's site.
QString SevenSeriesBuffer()
{
    return QStringLiteral(
        "   set ibuf_site  [get_property LOC [get_ports $refclk_port]]\n"
        "   set ibuf_cell  [get_cells -of_objects [get_sites $ibuf_site]]\n"
        "   set ibuf_pin   [get_pins -of_objects $ibuf_cell -filter {NAME=~*O}]\n"
        "   set ibuf_net   [lsort [get_nets -segments -of_objects $ibuf_pin]]\n"
        "   set buf_cells  [get_cells -quiet -hierarchical -regexp -nocase -filter {REF_NAME=~IBUFDS_GTE.*}]\n"
        "   set buf_net    \"\"\n"
        "   set odiv2_net  \"\"\n"
        "   if {[llength $buf_cells] == 0} {\n"
        "      puts \"!!!! ERROR : no IBUFDS_GTE cell found in the user design.\"\n"
        "      puts \"!!!! ERROR : Unable to share the reference clock of pin $refclk_pin.\"\n"
        "      return \"ERROR : connecting reference clock failed: no user clock buffer\"\n"
        "   }\n"
        "   foreach buf_cell $buf_cells {\n"
        "      set in_net [lsort [get_nets -segments -of_objects [get_pins -of_objects $buf_cell -filter "
        "{NAME=~*I}]]]\n"
        "      if {$in_net eq $ibuf_net} {\n"
        "         set buf_pin [get_pins -of_objects $buf_cell -filter {NAME=~*O}]\n"
        "         set buf_net [get_nets -quiet -of_objects $buf_pin]\n"
        "         if {$buf_net ne \"\"} {\n"
        "            set odiv2_net   $buf_net\n"
        "            set odiv2_used  0\n"
        "            set odiv2_ratio 1\n"
        "            puts \"IBUFDS_GTE output net found: $buf_net\"\n"
        "         } else {\n"
        "            puts \"WARNING : output O of $buf_cell is not used by the user design.\"\n"
        "            puts \"WARNING : its ODIV2 output is shared instead.\"\n"
        "            set odiv2_pin   [get_pins -of_objects $buf_cell -filter {NAME=~*ODIV2}]\n"
        "            set odiv2_net   [get_nets -quiet -of_objects $odiv2_pin]\n"
        "            set odiv2_used  1\n"
        "            set odiv2_ratio 2\n"
        "         }\n"
        "         break\n"
        "      }\n"
        "   }\n");
}

// Other families: the divider the core expects, and the one IBUFDS_GTE cell
// on the port's net.
QString UltraScaleBuffer()
{
    return QStringLiteral(
        "   set zarnith_src_dir [file join [file dirname [file normalize [info script]]] .. src]\n"
        "   proc find_parameter_value {src_file param_name} {\n"
        "      global zarnith_src_dir\n"
        "      set src_file_path [file join $zarnith_src_dir $src_file]\n"
        "      if {![file exists $src_file_path]} {\n"
        "         puts \"source file not found: $src_file_path\"\n"
        "         return -1\n"
        "      }\n"
        "      set value -1\n"
        "      set src_fh [open $src_file_path r]\n"
        "      while {[gets $src_fh line] >= 0} {\n"
        "         if {[string first $param_name $line] > -1} {\n"
        "            set first [string first \"=\" $line]\n"
        "            set last  [string first \";\" $line $first]\n"
        "            if {$first > -1 && $last > -1} {\n"
        "               set value [string trim [string range $line $first $last] \" =;\"]\n"
        "            }\n"
        "            break\n"
        "         }\n"
        "      }\n"
        "      close $src_fh\n"
        "      return $value\n"
        "   }\n"
        "   set odiv2_ratio   [find_parameter_value zri_gt_pkg.vhd c_GT_REF_CLK_DIV_RATIO]\n"
        "   if {$odiv2_ratio ne \"1\" && $odiv2_ratio ne \"2\"} {\n"
        "      puts \"!!!! ERROR : expected reference clock divider not found (c_GT_REF_CLK_DIV_RATIO = "
        "$odiv2_ratio).\"\n"
        "      return \"ERROR : Unable to determine expected reference clock divider.\"\n"
        "   }\n"
        "   set buf_cell [get_cells -of_objects [get_nets -of_objects [get_ports $refclk_port] -segments] -regexp "
        "-filter {REF_NAME=~IBUFDS_GTE[2-9] && IS_PRIMITIVE==1} -quiet]\n"
        "   if {[llength $buf_cell] == 0} {\n"
        "      puts \"!!!! ERROR : pin $refclk_pin is not connected to an input clock buffer.\"\n"
        "      puts \"!!!! ERROR : Unable to share the reference clock\"\n"
        "      return \"ERROR : connecting reference clock failed: no user clock buffer\"\n"
        "   } elseif {[llength $buf_cell] > 1} {\n"
        "      puts \"!!!! ERROR : pin $refclk_pin is connected to more than one input buffer: $buf_cell.\"\n"
        "      puts \"!!!! ERROR : Unable to select the correct clock buffer\"\n"
        "      return \"ERROR : connecting reference clock failed: too many input clock buffer\"\n"
        "   } else {\n"
        "      puts \"Reference clock buffer cell : $buf_cell\"\n"
        "   }\n"
        "   set buf_pin [get_pins -of_objects $buf_cell -filter {NAME=~*O}]\n"
        "   set buf_net [get_nets -quiet -of_objects $buf_pin]\n"
        "   puts \"buf_net_o = $buf_net\"\n");
}

// Both: an unused O output gets a net of its own.
QString OutputNet()
{
    return QStringLiteral("   if {$buf_net eq \"\"} {\n"
                          "      set o_used 0\n"
                          "      set buf_net_name zarnith_buf_o\n"
                          "      create_net $buf_net_name\n"
                          "      connect_net -hier -net $buf_net_name -objects $buf_pin\n"
                          "      set buf_net [get_nets $buf_net_name]\n"
                          "      puts \"O net created\"\n"
                          "   } else {\n"
                          "      set o_used 1\n"
                          "   }\n");
}

// Other families: the ODIV2 output, shared with its BUFG_GT_SYNC when the
// user design uses it, else set to the divider the core expects.
QString Odiv2Output(const QString& core)
{
    return QStringLiteral(
               "   set odiv2_pin [get_pins -of_objects $buf_cell -filter {NAME=~*ODIV2}]\n"
               "   set odiv2_net [get_nets -quiet -of_objects $odiv2_pin]\n"
               "   if {$odiv2_net ne \"\"} {\n"
               "      set odiv2_used 1\n"
               "      set buf_param [get_property REFCLK_HROW_CK_SEL $buf_cell]\n"
               "      if {[string first \"00\" $buf_param 1] > -1 && $odiv2_ratio == 1} {\n"
               "         puts \"ODIV2 output matches the reference clock\"\n"
               "      } elseif {[string first \"01\" $buf_param 1] > -1 && $odiv2_ratio == 2} {\n"
               "         puts \"ODIV2 output equals reference clock divided by 2\"\n"
               "      } else {\n"
               "         puts \"ODIV2 settings makes its usage impossible (REFCLK_HROW_CK_SEL=$buf_param)\"\n"
               "         return \"ERROR: IP insertion impossible due to ODIV2 parameter mismatch.\"\n"
               "      }\n"
               "      set bufg_sync_nets {}\n"
               "      foreach sync_cell [get_cells -quiet -hierarchical -filter {REF_NAME==BUFG_GT_SYNC}] {\n"
               "         set clk_net [get_nets -quiet -of_objects [get_pins -of_objects $sync_cell -filter "
               "{REF_PIN_NAME==CLK}]]\n"
               "         if {$clk_net eq $odiv2_net} {\n"
               "            set cesync_net  [get_nets -quiet -of_objects [get_pins -of_objects $sync_cell -filter "
               "{REF_PIN_NAME==CESYNC}]]\n"
               "            set clrsync_net [get_nets -quiet -of_objects [get_pins -of_objects $sync_cell -filter "
               "{REF_PIN_NAME==CLRSYNC}]]\n"
               "            if {$cesync_net ne \"\" && $clrsync_net ne \"\"} {\n"
               "               set bufg_sync_nets [list $cesync_net $clrsync_net]\n"
               "            }\n"
               "            break\n"
               "         }\n"
               "      }\n"
               "      if {[llength $bufg_sync_nets] == 2} {\n"
               "         puts \"All BUFG_GT_SYNC nets found : $bufg_sync_nets\"\n"
               "         set init_bufg_gt {}\n"
               "         foreach item [get_cells -quiet -hierarchical -regexp -nocase -filter "
               "{REF_NAME=~BUFG_GT && NAME=~.*u_init_clk/u_buf.*}] {\n") +
           QStringLiteral("                  if {[string first %1 $item] > -1} {\n").arg(core) +
           QStringLiteral(
               "               lappend init_bufg_gt $item\n"
               "            }\n"
               "         }\n"
               "         if {[llength $init_bufg_gt] == 0} {\n"
               "            puts \"ERROR : BUFG_GT cells NOT found\"\n"
               "         } elseif {[llength $init_bufg_gt] > 1} {\n"
               "            puts \"ERROR : too many BUFG_GT cells found : $init_bufg_gt\"\n"
               "         } else {\n"
               "            set ce_pin  [get_pins -of_objects $init_bufg_gt -filter {REF_PIN_NAME==CE}]\n"
               "            set clr_pin [get_pins -of_objects $init_bufg_gt -filter {REF_PIN_NAME==CLR}]\n"
               "            set bufg_gt_pins [list $ce_pin $clr_pin]\n"
               "               disconnect_net -prune -pinlist $bufg_gt_pins\n"
               "            foreach shared_net $bufg_sync_nets shared_pin $bufg_gt_pins {\n"
               "                  connect_net -hier -net $shared_net -objects $shared_pin\n"
               "            }\n"
               "         }\n"
               "      } else {\n"
               "         puts \"ERROR : BUFG_GT_SYNC CESYNC and CLRSYNC nets not found for $odiv2_net\"\n"
               "      }\n"
               "   } else {\n"
               "      puts \"ODIV2 output is not used by the user design\"\n"
               "      set odiv2_used 0\n"
               "      if {$odiv2_ratio == 1} {\n"
               "         set_property REFCLK_HROW_CK_SEL 2'b00 $buf_cell\n"
               "         puts \"ODIV2 ratio set to 1\"\n"
               "      } else {\n"
               "         set_property REFCLK_HROW_CK_SEL 2'b01 $buf_cell\n"
               "         puts \"ODIV2 ratio set to 2\"\n"
               "      }\n"
               "      set odiv2_net_name ${buf_net}_odiv2\n"
               "      create_net $odiv2_net_name\n"
               "      connect_net -hier -net $odiv2_net_name -objects $odiv2_pin\n"
               "      set odiv2_net [get_nets $odiv2_net_name]\n"
               "      puts \"ODIV2 net created\"\n"
               "   }\n");
}

}  // namespace

RefClockSharing::RefClockSharing(const CfgDBLinkSettings* linkSettings, const CfgDBRunInsertion* runInsertion,
                                 FpgaFamilyList* fpgaDb, VivadoIntf* intf, QObject* parent)
    : QObject(parent), linkSettings(linkSettings), runInsertion(runInsertion), fpgaDb(fpgaDb), intf(intf)
{
}

QString RefClockSharing::RefClockPin() const
{
    if (!linkSettings || !fpgaDb)
        return QString();
    const FpgaFamily* family = fpgaDb->FindFamily(linkSettings->Fpga().Family());
    Fpga* part = family ? family->FindPart(linkSettings->Fpga().Part()) : nullptr;
    const QList<FpgaPinMgt*>* pins = part ? part->BankPins(linkSettings->RefClock().Bank()) : nullptr;
    const FpgaPinMgt* pin =
        pins ? FindMgtPin(*pins, FpgaPinMgt::RefClk, qint32(linkSettings->RefClock().RefClock()), 0) : nullptr;
    return pin ? pin->Location() : QString();
}

QString RefClockSharing::PortOfPinScript(const QString& pin)
{
    return QStringLiteral("set refclk_port [get_ports -quiet -of_objects [get_package_pins %1]]\n")
               .arg(ZarTclWord(pin)) +
           QStringLiteral("\n"
                          "if {[llength $refclk_port] > 0} {\n"
                          "   return $refclk_port\n"
                          "} else {\n"
                          "   return \"-\"\n"
                          "}\n");
}

QString RefClockSharing::ClockOfPinScript(const QString& pin)
{
    return QStringLiteral("set refclk_pin %1\n").arg(ZarTclWord(pin)) +
           QStringLiteral("set clock_list [get_clocks]\n"
                          "set buf_clock \"-\"\n"
                          "\n"
                          "foreach clock_name $clock_list {\n"
                          "   set port_name [get_ports -quiet -of_objects [get_nets -of_objects [get_clocks "
                          "$clock_name]]]\n"
                          "   if {[llength $port_name] > 0} {\n"
                          "      set\t pin_name [get_package_pins -quiet -of_objects [get_ports $port_name]]\n"
                          "      if {$pin_name == $refclk_pin} {\n"
                          "         set buf_clock $clock_name\n"
                          "         puts \"Timing clock net $clock_name is associated to pin $refclk_pin\"\n"
                          "         break\n"
                          "      }\n"
                          "   }\n"
                          "}\n"
                          "\n"
                          "return $buf_clock\n");
}

QString RefClockSharing::SourceQuery(const QString& script)
{
    QString reply;
    if (intf->SourceScriptText(script, &reply) != 0)
        return QStringLiteral("-");
    return reply;
}

int RefClockSharing::PortOfPin(const QString& pin, QString* port)
{
    *port = SourceQuery(PortOfPinScript(pin));
    return 0;
}

int RefClockSharing::ClockOfPin(const QString& pin, QString* clock)
{
    *clock = SourceQuery(ClockOfPinScript(pin));
    return 0;
}

int RefClockSharing::ClockPeriod(const QString& clock, QString* period)
{
    period->clear();
    intf->SendCmd(QStringLiteral("get_property PERIOD [get_clocks %1]").arg(ZarTclWord(clock)), period);
    return 0;
}

bool RefClockSharing::IsShared()
{
    if (!intf || !intf->CheckConnected(false) || !intf->CheckSynthesizedDesign(true))
        return false;
    // An empty pin would ask for the ports of every package pin.
    const QString pin = RefClockPin();
    if (pin.isEmpty())
        return false;
    QString port;
    PortOfPin(pin, &port);
    return !port.isEmpty() && port != QLatin1String("-");
}

void RefClockSharing::WriteSharedClockScript(QString& script) const
{
    const QString pin = RefClockPin();
    if (pin.isEmpty()) {
        script += QStringLiteral("return \"ERROR : connecting reference clock failed: no reference clock pin\"\n");
        return;
    }
    const QString family = linkSettings->Fpga().Family();
    const QString core = runInsertion ? runInsertion->CoreInstanceName() : QString();

    script += SharedClockHead(ZarTclWord(pin));
    if (Is7SeriesFamily(family)) {
        script += SevenSeriesBuffer() + OutputNet();
    } else {
        script += UltraScaleBuffer() + OutputNet() + Odiv2Output(ZarTclWord(core));
    }
    script += QStringLiteral("}\n\n");
}

VivadoUserDesign::VivadoUserDesign(VivadoIntf* intf, FpgaFamilyList* fpgaDb) : intf(intf), fpgaDb(fpgaDb) {}

bool VivadoUserDesign::RefClockShared(const CfgDBLinkSettings& linkSettings, const QString& ipInstanceName)
{
    CfgDBRunInsertion runInsertion;
    runInsertion.SetIpInstanceName(ipInstanceName);
    RefClockSharing sharing(&linkSettings, &runInsertion, fpgaDb ? fpgaDb : FpgaDb::Instance(), intf);
    return sharing.IsShared();
}
