// What a divider setting means for the generated transceiver: the rate at
// which the IP side receives from the probe (the downstream rate). Each PLL
// family owns one writer; Configure fills it for a reference clock and line
// rate. Minimal: the base with the downstream rate; the transceiver attribute
// codes of each family come with their writers.
#pragma once

#include "PllConfig.h"

// The downstream line rate chosen automatically for a link line rate in
// bit/s: halved until at most 1.563 Gb/s, then doubled while at most
// 650 Mb/s, so 10 Gb/s gives 1.25 Gb/s and 500 Mb/s gives 1 Gb/s. 0 stays 0.
quint64 AutoDownstreamRate(quint64 lineRate);

class PllAttributes
{
public:
    // The context (may be null: a fresh project's settings) is not owned.
    explicit PllAttributes(const PllLinkContext* context);
    virtual ~PllAttributes();
    PllAttributes(const PllAttributes&) = delete;
    PllAttributes& operator=(const PllAttributes&) = delete;

    // Takes the downstream rate of the setting's line rate.
    virtual void Compute(const PllConfig& setting);

    // Mb/s, as of the last Compute; 0 before.
    double DownstreamRate() const { return downstreamRate; }
    // The line rate divided by the downstream link's rate division, in bit/s.
    double DividedDownstreamRate(quint64 lineRate) const;
    const PllLinkContext* Context() const { return context; }

private:
    const PllLinkContext* context;
    double downstreamRate = 0.0;
};
