// What the cross-triggering settings of a project can hold: the one rule
// behind the capture-configuration page's load (cross-triggering off for a
// 7-series device, the single-IP topology in the netlist flow), its
// controls (disabled, with the reason as their tip) and the script
// properties that set them, which are refused with the reason.
#pragma once

#include <QString>

// Why cross-triggering cannot be enabled for a device of the family (a
// family display name such as "Artix-7"); empty when it can.
//   "Cross-triggering is not available for the Artix-7 family: it needs an
//    UltraScale, UltraScale+ or Versal device."
QString CrossTriggeringRefusal(const QString& family);

// Why the project's flow (CfgDB::FlowId: 0 netlist, 1 RTL) cannot hold the
// multiple-IPs topology; empty when it can.
//   "The netlist flow has the single_ip cross-triggering topology only."
QString MultipleIpsTopologyRefusal(int flow);
