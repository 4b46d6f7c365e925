#include "Pll.h"

#include "DeviceAC.h"
#include "DrpEnc.h"
#include "PllAttributes.h"

#include "config/CfgDBLinkSettings.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// One combination of the divider lists.
struct PllStep
{
    quint32 refDiv;
    quint32 fbDiv;
    quint32 fb45Div;
    quint32 postDiv;
    quint32 outDiv;
    quint32 rateFactor;
};

// a x b, or false when the product leaves the 64-bit range. No VCO, line
// rate or reference clock of any family lies there, so a combination whose
// product would wrap around is simply out of range, never a false match.
bool PllMul(quint64 a, quint64 b, quint64* product)
{
    if (b != 0 && a > std::numeric_limits<quint64>::max() / b)
        return false;
    *product = a * b;
    return true;
}

// Walks every combination in list order, RefDiv outermost and the rate
// factor innermost, until visit returns true. Every step divides by its
// dividers, so a 0 in a list is skipped rather than divided by.
bool PllWalk(const PllXil& pll, const std::function<bool(const PllStep&)>& visit)
{
    const PllDividers refDivs = pll.RefClkDividers();
    const PllDividers fbDivs = pll.FbDividers();
    const PllDividers fb45Divs = pll.Fb45Dividers();
    const PllDividers postDivs = pll.PostDividers();
    const PllDividers outDivs = pll.LineRateOutDividers();
    const PllDividers factors = pll.RateFactors();
    for (const quint32 refDiv : refDivs)
        for (const quint32 fbDiv : fbDivs)
            for (const quint32 fb45Div : fb45Divs)
                for (const quint32 postDiv : postDivs)
                    for (const quint32 outDiv : outDivs)
                        for (const quint32 factor : factors) {
                            if (refDiv == 0 || fbDiv == 0 || fb45Div == 0 || postDiv == 0 || outDiv == 0 ||
                                factor == 0)
                                continue;
                            if (visit(PllStep{refDiv, fbDiv, fb45Div, postDiv, outDiv, factor}))
                                return true;
                        }
    return false;
}

// The VCO that a line rate needs at this step: out x rate / factor x post.
bool PllVcoForRate(const PllStep& step, quint64 lineRate, quint64* vco)
{
    quint64 value = 0;
    if (!PllMul(step.outDiv, lineRate, &value))
        return false;
    value /= step.rateFactor;
    return PllMul(value, step.postDiv, vco);
}

// The reference clock that gives the VCO at this step. The VCO has passed
// its range check, so the product stays far inside 64 bits.
quint64 PllRefClkForVco(const PllStep& step, quint64 vco)
{
    return step.refDiv * vco / step.fbDiv / step.fb45Div;
}

// The receiver's output divider for a transmitter's: the downstream link
// runs at the link rate divided by the project's division, or at the
// automatic rate.
quint32 PllRxOutDivider(quint32 outDiv, quint64 lineRate, const CfgDBLinkSettings& link)
{
    if (link.Downstream().SymLink())
        return outDiv * link.Downstream().LinkRateDivision();
    const quint64 downstream = AutoDownstreamRate(lineRate);
    if (downstream == 0)
        return outDiv;  // a line rate of 0: nothing to divide
    const double divider = double(outDiv) * (double(lineRate) / double(downstream));
    if (divider >= double(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return quint32(divider);
}

void PllSortUnique(PllRates* rates, bool descending)
{
    if (descending)
        std::sort(rates->begin(), rates->end(), std::greater<quint64>());
    else
        std::sort(rates->begin(), rates->end());
    rates->erase(std::unique(rates->begin(), rates->end()), rates->end());
}

}  // namespace

const CfgDBLinkSettings& PllLinkSettings(const CfgDBLinkSettings* context)
{
    static const CfgDBLinkSettings fresh;
    return context ? *context : fresh;
}

PllDividers PllDividerSpan(quint32 first, quint32 last)
{
    PllDividers dividers;
    for (quint32 d = first; d <= last; ++d)
        dividers.append(d);
    return dividers;
}

Pll::Pll(const CfgDBLinkSettings* context)
    : context(context)
{
}

Pll::~Pll() = default;

PllXil::PllXil(const CfgDBLinkSettings* context)
    : Pll(context)
{
}

PllXil::~PllXil() = default;

PllRates PllXil::LineRates()
{
    PllRates rates;
    const quint64 refClock = RefClock();
    PllWalk(*this, [&](const PllStep& step) {
        quint64 vco = 0;
        if (!PllMul(step.fbDiv, refClock, &vco) || !PllMul(vco, step.fb45Div, &vco))
            return false;
        vco /= step.refDiv;
        if (!CheckVco(vco))
            return false;
        quint64 rate = 0;
        if (!PllMul(vco / step.postDiv, step.rateFactor, &rate))
            return false;
        rate /= step.outDiv;
        if (CheckLineRate(rate, step.outDiv))
            rates.append(rate);
        return false;
    });
    PllSortUnique(&rates, true);
    return rates;
}

bool PllXil::IsLineRateReachable(quint64 lineRate)
{
    return PllWalk(*this, [&](const PllStep& step) {
        quint64 vco = 0;
        return PllVcoForRate(step, lineRate, &vco) && CheckVco(vco) && CheckLineRate(lineRate, step.outDiv) &&
               CheckRefClk(PllRefClkForVco(step, vco));
    });
}

PllRates PllXil::RefClocksForLineRate(quint64 lineRate)
{
    PllRates clocks;
    PllWalk(*this, [&](const PllStep& step) {
        quint64 vco = 0;
        if (!PllVcoForRate(step, lineRate, &vco) || !CheckVco(vco) || !CheckLineRate(lineRate, step.outDiv))
            return false;
        const quint64 refClock = PllRefClkForVco(step, vco);
        if (CheckRefClk(refClock))
            clocks.append(refClock);
        return false;
    });
    PllSortUnique(&clocks, false);
    return clocks;
}

DeviceAC* PllXil::DeviceAc()
{
    if (limits)
        limits->SetDevice(Package(), SpeedGrade(), Vccint());
    return limits.get();
}

int PllXil::FindDividers(quint64 refClock, quint64 lineRate, PllConfig* config)
{
    const CfgDBLinkSettings& link = PllLinkSettings(Context());
    const bool found = PllWalk(*this, [&](const PllStep& step) {
        config->refDiv = step.refDiv;
        config->fbDiv = step.fbDiv;
        config->fb45Div = step.fb45Div;
        config->postDiv = step.postDiv;
        config->txOutDiv = step.outDiv;
        config->rxOutDiv = PllRxOutDivider(step.outDiv, lineRate, link);

        quint64 vco = 0;
        if (!PllVcoForRate(step, lineRate, &vco) || !CheckVco(vco) || !CheckLineRate(lineRate, step.outDiv))
            return false;
        // Reference clocks typed in MHz rarely divide exactly: allow the
        // quotient to be off by 1 Hz either way.
        const quint64 needed = PllRefClkForVco(step, vco);
        const quint64 difference = refClock >= needed ? refClock - needed : needed - refClock;
        if (difference > 1)
            return false;

        config->refClock = refClock;
        config->lineRate = lineRate;
        config->vco = vco;
        if (!IsIpSide())
            std::swap(config->txOutDiv, config->rxOutDiv);
        return true;
    });
    return found ? 0 : -1;
}

PllAttributes* PllXil::Attributes()
{
    return attributes.get();
}

PllAttributes* PllXil::Configure(quint64 refClock, quint64 lineRate, bool equalizer)
{
    PllConfig config;
    const int found = FindDividers(refClock, lineRate, &config);
    config.qpll = IsQpll();
    config.equalizer = equalizer;
    if (found != 0)
        return nullptr;
    PllAttributes* writer = Attributes();
    if (writer)
        writer->Compute(config);
    return writer;
}

PllDividers PllXil::RefClkDividers() const { return {1}; }
PllDividers PllXil::FbDividers() const { return {1}; }
PllDividers PllXil::Fb45Dividers() const { return {1}; }
PllDividers PllXil::PostDividers() const { return {1}; }
PllDividers PllXil::OutDividers() const { return {1}; }
PllDividers PllXil::LineRateOutDividers() const { return OutDividers(); }
PllDividers PllXil::RateFactors() const { return {2}; }

DrpEnc* PllXil::DrpEncoder()
{
    return encoder.get();
}

bool PllXil::CheckVco(quint64 vco) const
{
    return VcoRange().Contains(vco);
}

bool PllXil::CheckLineRate(quint64 lineRate, quint32 outDiv) const
{
    return LineRateRange(outDiv).Contains(lineRate);
}

bool PllXil::CheckRefClk(quint64 refClock)
{
    const DeviceAC* limitsObject = DeviceAc();
    return limitsObject && refClock >= limitsObject->MinRefClk() && refClock <= limitsObject->MaxRefClk();
}

int PllXil::EncodeDrp(PllAttributes* writer, QVector<quint64>* writes)
{
    DrpEnc* encoderObject = DrpEncoder();
    if (!encoderObject)
        return 0;
    encoderObject->SetPll(this);
    encoderObject->SetEnables(TransceiverEnables());
    encoderObject->Encode(writer, writes);
    return 0;
}

void PllXil::SetLimits(std::unique_ptr<DeviceAC> limitsObject)
{
    limits = std::move(limitsObject);
}

void PllXil::SetAttributes(std::unique_ptr<PllAttributes> writer)
{
    attributes = std::move(writer);
}

void PllXil::SetDrpEncoder(std::unique_ptr<DrpEnc> encoderObject)
{
    encoder = std::move(encoderObject);
}
