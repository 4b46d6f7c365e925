#include "CrossTriggeringRules.h"

#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"

QString CrossTriggeringRefusal(const QString& family)
{
    if (!Is7SeriesFamily(family))
        return QString();
    return QStringLiteral("Cross-triggering is not available for the %1 family: it needs an UltraScale, "
                          "UltraScale+ or Versal device.")
        .arg(family.isEmpty() ? QStringLiteral("(none)") : family);
}

QString MultipleIpsTopologyRefusal(int flow)
{
    if (flow != CfgDB::FlowNetlist)
        return QString();
    return QStringLiteral("The netlist flow has the single_ip cross-triggering topology only.");
}
