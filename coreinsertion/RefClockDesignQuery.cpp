#include "RefClockDesignQuery.h"

#include "insertion/VivadoIntf.h"

#include <QDir>
#include <QTemporaryFile>

RefClockDesignQuery::~RefClockDesignQuery() = default;

VivadoRefClockQuery::VivadoRefClockQuery(VivadoIntf* intf) : intf(intf) {}

bool VivadoRefClockQuery::DesignOpen()
{
    return intf && intf->CheckConnected(false) && intf->CheckSynthesizedDesign(true);
}

QString VivadoRefClockQuery::PortOfPinScript(const QString& pin)
{
    return QStringLiteral("set refclk_port [get_ports -quiet -of_objects [get_package_pins %1]]\n").arg(pin) +
           QStringLiteral("\n"
                          "if {[llength $refclk_port] > 0} {\n"
                          "   return $refclk_port\n"
                          "} else {\n"
                          "   return \"-\"\n"
                          "}\n");
}

QString VivadoRefClockQuery::ClockOfPinScript(const QString& pin)
{
    return QStringLiteral("set refclk_pin %1\n").arg(pin) +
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

QString VivadoRefClockQuery::SourceTemporaryScript(const QString& script)
{
    QTemporaryFile file(QStringLiteral("%1/ZarnithCoreInsertion").arg(QDir::tempPath()));
    if (!file.open())
        return QString();
    file.write(script.toUtf8());
    file.close();
    QString reply;
    // A reply that Vivado marks as an error or a warning carries its message
    // in front of the result ("WARNING: ... No package_pins matched
    // 'AB19'.-"): it names no port or clock.
    if (intf->SendCmd(QStringLiteral("source -notrace \"%1\"").arg(file.fileName()), &reply, 0) != 0)
        return QStringLiteral("-");
    return reply;
}

QString VivadoRefClockQuery::PortOfPin(const QString& pin)
{
    return SourceTemporaryScript(PortOfPinScript(pin));
}

QString VivadoRefClockQuery::ClockOfPin(const QString& pin)
{
    return SourceTemporaryScript(ClockOfPinScript(pin));
}

QString VivadoRefClockQuery::ClockPeriod(const QString& clock)
{
    // The name comes from the design and may hold brackets ("clk_out[0]"):
    // braces keep Tcl from running them as a command.
    QString reply;
    intf->SendCmd(QStringLiteral("get_property PERIOD [get_clocks {%1}]").arg(clock), &reply);
    return reply;
}
