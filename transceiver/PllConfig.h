// The values that pass between a transceiver PLL model and its users: the
// divider setting that a search finds, and where the search finds the
// project's link settings.
#pragma once

#include <QtGlobal>

// One divider setting of a transceiver PLL: reference clock / RefDiv x FbDiv
// x Fb45Div gives the VCO, VCO / PostDiv x 2 / output divider the line rate.
// The generated transceiver HDL and scripts carry these values.
struct PllConfig
{
    quint64 refClock = 0;   // Hz
    quint64 lineRate = 0;   // bit/s
    quint32 refDiv = 1;     // M
    bool qpll = false;      // the setting belongs to a quad PLL
    bool equalizer = false; // false LPM, true DFE
    quint32 fbDiv = 1;      // N
    quint32 fb45Div = 1;    // N1
    quint32 postDiv = 1;
    quint64 vco = 0;        // Hz
    quint32 txOutDiv = 1;   // D of the transmitter
    quint32 rxOutDiv = 1;   // D of the receiver
};

class CfgDBLinkSettings;

// The link settings that a PLL model reads (how the downstream link runs),
// given a context pointer: a fresh project's settings when it is null.
const CfgDBLinkSettings& PllLinkSettings(const CfgDBLinkSettings* context);
