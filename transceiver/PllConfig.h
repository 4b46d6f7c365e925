// The values that pass between a transceiver PLL model and its users: the
// divider setting that a search finds, and what the search reads of the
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

// What the PLL models read of the project's link settings: how the downstream
// link (probe to IP) runs. With symLink it runs at the link rate divided by
// linkRateDivision, otherwise at the automatic rate (AutoDownstreamRate).
// A fresh project has symLink set and a division of 1.
struct PllLinkContext
{
    bool symLink = true;
    quint32 linkRateDivision = 1;  // never 0
};

// The settings behind a context pointer; a fresh project's when it is null.
inline const PllLinkContext& PllLinkSettings(const PllLinkContext* context)
{
    static const PllLinkContext fresh;
    return context ? *context : fresh;
}
