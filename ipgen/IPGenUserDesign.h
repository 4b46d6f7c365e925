// What the IP generation asks of the user's own design, open in the user's
// Vivado with the Vivado-side application: whether the transceiver reference
// clock that the debug IP is to use already drives a port of that design (the
// IP then shares the buffered clock instead of buffering the pins itself).
// The insertion flow, which holds the link to that Vivado, implements it; a
// generation without one writes "not shared".
#pragma once

#include <QString>

class CfgDBLinkSettings;

class IPGenUserDesign
{
public:
    virtual ~IPGenUserDesign() = default;
    // False when the design cannot be asked (no link, no synthesized design).
    virtual bool RefClockShared(const CfgDBLinkSettings& linkSettings, const QString& ipInstanceName) = 0;
};
