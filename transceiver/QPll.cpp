#include "QPll.h"

#include "DeviceAC.h"
#include "DrpEnc.h"
#include "PllAttributes.h"
#include "PllLimitTables.h"

#include <algorithm>
#include <functional>

namespace {

// The core voltage that the UltraScale+ GTH and the GTY quads run at.
constexpr quint32 QPllLowVccint = 900;

// Minimum line rates of the UltraScale and UltraScale+ quads at output
// dividers 1 to 16.
const PllGigaList& QPllUsQpll0Min()
{
    static const PllGigaList list{"9.8", "4.9", "2.45", "1.225", "0.6125"};
    return list;
}

const PllGigaList& QPllUsQpll1Min()
{
    static const PllGigaList list{"8.0", "4.0", "2.0", "1.0", "0.5"};
    return list;
}

// QPLL0 9.8 to 16.375 GHz, QPLL1 8.0 to 13.0 GHz.
PllRange QPllUltraScaleVco(bool first)
{
    static const PllRange qpll0 = PllGigaRange("9.8", "16.375");
    static const PllRange qpll1 = PllGigaRange("8.0", "13.0");
    return first ? qpll0 : qpll1;
}

// The 7-series GTX quad: the lower band from 5.93 GHz, the upper from
// 9.8 GHz up to a grade-dependent maximum. With ff false (a package other
// than flip-chip) output divider 1 tops out at 6.6 Gb/s in the lower band
// and gives nothing in the upper.
PllRange QPllGtxVco(bool first, const PllDevice& d)
{
    static const PllRange lower = PllGigaRange("5.93", "8.0");
    static const PllRange upperFast = PllGigaRange("9.8", "12.5");
    static const PllRange upperSlow = PllGigaRange("9.8", "10.3125");
    if (first)
        return lower;
    if (d.grade3)
        return upperFast;
    if (d.grade2)
        return upperSlow;
    return {};
}

PllRange QPllGtxRange(bool first, bool ff, const PllDevice& d, quint32 outDiv)
{
    if (first) {
        static const PllGigaList min{"5.93", "2.965", "1.4825", "0.74125"};
        static const PllGigaList maxFf{"8.0", "4.0", "2.0", "1.0"};
        static const PllGigaList maxOther{"6.6", "4.0", "2.0", "1.0"};
        return PllRangeAt(min, ff ? maxFf : maxOther, outDiv);
    }
    static const PllGigaList min{"9.8", "4.9", "2.45", "1.225", "0.6125"};
    static const PllGigaList maxFast{"12.5", "6.25", "3.125", "1.5625", "0.78125"};
    static const PllGigaList maxSlow{"10.3125", "5.15625", "2.578125", "1.2890625", "0.64453125"};
    if (!d.grade3 && !d.grade2)
        return {};
    if (outDiv == 1 && !ff)
        return {};
    return PllRangeAt(min, d.grade3 ? maxFast : maxSlow, outDiv);
}

enum class QPllGtpTable { Grade1, Fast66, Fast625 };

// The Artix-7 GTP PLLs: the grade 1 (and low-voltage) devices reach
// 3.75 Gb/s, the faster ones 6.6 Gb/s, or 6.25 Gb/s on Zynq-7000.
PllRange QPllGtpRange(QPllGtpTable table, quint32 outDiv)
{
    static const PllGigaList min{"3.2", "1.6", "0.8", "0.5"};
    static const PllGigaList grade1Max{"3.75", "3.2", "1.6", "0.8"};
    static const PllGigaList fast66Max{"6.6", "3.3", "1.65", "0.825"};
    static const PllGigaList fast625Max{"6.25", "3.3", "1.65", "0.825"};
    switch (table) {
    case QPllGtpTable::Grade1:
        return PllRangeAt(min, grade1Max, outDiv);
    case QPllGtpTable::Fast66:
        return PllRangeAt(min, fast66Max, outDiv);
    case QPllGtpTable::Fast625:
        return PllRangeAt(min, fast625Max, outDiv);
    }
    return {};
}

// Maximum line rates of the UltraScale and UltraScale+ quads at output
// dividers 1 to 16, named after their value at divider 1. The GTH and GTY
// data sheets round the lower dividers differently.
const PllGigaList& QPllGthQpll0Max16()
{
    static const PllGigaList list{"16.375", "8.1875", "4.0938", "2.0469", "1.0234"};
    return list;
}

const PllGigaList& QPllGthQpll0Max12()
{
    static const PllGigaList list{"12.5", "8.1875", "4.0938", "2.0469", "1.0234"};
    return list;
}

const PllGigaList& QPllGthQpll0Grade1Max12()
{
    static const PllGigaList list{"12.5", "8.15", "4.075", "2.0375", "1.0188"};
    return list;
}

const PllGigaList& QPllGthQpll0Grade1Max10()
{
    static const PllGigaList list{"10.3125", "8.15", "4.075", "2.0375", "1.0188"};
    return list;
}

const PllGigaList& QPllGtyQpll0Max16()
{
    static const PllGigaList list{"16.375", "8.1875", "4.09375", "2.04688", "1.02344"};
    return list;
}

const PllGigaList& QPllGtyQpll0Max12()
{
    static const PllGigaList list{"12.5", "8.1875", "4.09375", "2.04688", "1.02344"};
    return list;
}

const PllGigaList& QPllQpll1Max13()
{
    static const PllGigaList list{"13.0", "6.5", "3.25", "1.625", "0.8125"};
    return list;
}

const PllGigaList& QPllQpll1Max12()
{
    static const PllGigaList list{"12.5", "6.5", "3.25", "1.625", "0.8125"};
    return list;
}

const PllGigaList& QPllQpll1Max10()
{
    static const PllGigaList list{"10.3125", "6.5", "3.25", "1.625", "0.8125"};
    return list;
}

// A table row whose device reaches no rate: the minimums stay, the
// maximums are 0.
const PllGigaList& QPllNoMaximum()
{
    static const PllGigaList list{};
    return list;
}

// The Kintex and Virtex UltraScale GTH quads; fast: output divider 1 up to
// 16.375 Gb/s (QPLL0) or 13.0 Gb/s (QPLL1) rather than 12.5 Gb/s.
PllRange QPllUsGthRange(bool first, bool fast, quint32 outDiv)
{
    if (first)
        return PllRangeAt(QPllUsQpll0Min(), fast ? QPllGthQpll0Max16() : QPllGthQpll0Max12(), outDiv);
    return PllRangeAt(QPllUsQpll1Min(), fast ? QPllQpll1Max13() : QPllQpll1Max12(), outDiv);
}

// One of the two GTY tables, full rate (PostDiv 1) or half rate (PostDiv 2).
PllRange QPllGtyTable(bool first, bool fullRate, const PllDevice& d, quint32 outDiv)
{
    const bool gty = d.grade3 || (d.vccint >= 720 && d.grade2);
    if (fullRate && first) {
        static const PllGigaList min{"19.6", "9.8", "4.9", "2.45", "1.225", "0.6125"};
        static const PllGigaList maxGrade3{"32.75", "16.375", "8.1875", "4.09375", "2.04688", "1.02344"};
        static const PllGigaList maxGrade2{"28.21", "16.375", "8.1875", "4.09375", "2.04688", "1.02344"};
        static const PllGigaList maxGrade1{"25.7813", "12.5", "8.1875", "4.09375", "2.04688", "1.02344"};
        static const PllGigaList maxNone{"0", "12.5", "8.1875", "4.09375", "2.04688", "1.02344"};
        if (d.grade3)
            return PllRangeAt(min, maxGrade3, outDiv);
        if (d.vccint >= 720 && d.grade2)
            return PllRangeAt(min, maxGrade2, outDiv);
        if (d.vccint >= 720 && d.grade1)
            return PllRangeAt(min, maxGrade1, outDiv);
        return PllRangeAt(min, maxNone, outDiv);
    }
    if (fullRate) {
        static const PllGigaList min{"16.0", "8.0", "4.0", "2.0", "1.0", "0.5"};
        static const PllGigaList maxGty{"26.0", "13.0", "6.5", "3.25", "1.625", "0.8125"};
        static const PllGigaList maxOther{"25.7813", "12.5", "6.5", "3.25", "1.625", "0.8125"};
        return PllRangeAt(min, gty ? maxGty : maxOther, outDiv);
    }
    if (first)
        return PllRangeAt(QPllUsQpll0Min(), gty ? QPllGtyQpll0Max16() : QPllGtyQpll0Max12(), outDiv);
    return PllRangeAt(QPllUsQpll1Min(), gty ? QPllQpll1Max13() : QPllQpll1Max12(), outDiv);
}

}  // namespace

QPll::QPll(const CfgDBLinkSettings* context)
    : PllXil(context)
{
}

QString QPll::TypeName() const { return QStringLiteral("QPLL"); }
bool QPll::IsQpll() const { return true; }

PllRates QPll::LineRates()
{
    const quint32 remembered = selector;
    selector = 1;
    PllRates rates = PllXil::LineRates();
    selector = 2;
    const PllRates second = PllXil::LineRates();
    selector = remembered;
    for (const quint64 rate : second)
        if (!rates.contains(rate))
            rates.append(rate);
    std::sort(rates.begin(), rates.end(), std::greater<quint64>());
    return rates;
}

bool QPll::IsLineRateReachable(quint64 lineRate)
{
    const quint32 remembered = selector;
    selector = 1;
    bool reachable = PllXil::IsLineRateReachable(lineRate);
    if (!reachable) {
        selector = 2;
        reachable = PllXil::IsLineRateReachable(lineRate);
    }
    selector = remembered;
    return reachable;
}

int QPll::FindDividers(quint64 refClock, quint64 lineRate, PllConfig* config)
{
    const quint32 remembered = selector;
    selector = 1;
    if (PllXil::FindDividers(refClock, lineRate, config) == 0)
        return 0;
    selector = 2;
    const int result = PllXil::FindDividers(refClock, lineRate, config);
    if (result != 0)
        selector = remembered;
    return result;
}

PllDividers QPll::RefClkDividers() const { return {1, 2, 3, 4}; }
PllDividers QPll::FbDividers() const { return {16, 20, 32, 40, 64, 66, 80, 100}; }
PllDividers QPll::PostDividers() const { return {2}; }
PllDividers QPll::OutDividers() const { return {1, 2, 4, 8, 16}; }

quint32 QPll::QpllIndex() const
{
    return selector - 1;
}

PllAttributes* QPll::ConfigureAnyQpll(quint64 refClock, quint64 lineRate, bool equalizer)
{
    const quint32 remembered = selector;
    selector = 1;
    if (PllAttributes* attributes = Configure(refClock, lineRate, equalizer))
        return attributes;
    selector = 2;
    PllAttributes* attributes = Configure(refClock, lineRate, equalizer);
    if (!attributes)
        selector = remembered;
    return attributes;
}

QPll_Artix7::QPll_Artix7(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Artix7>());
    SetAttributes(std::make_unique<PllAttributes_Gtp>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtp>());
}

PllRange QPll_Artix7::VcoRange() const
{
    static const PllRange range = PllGigaRange("1.6", "3.3");
    return range;
}

PllRange QPll_Artix7::LineRateRange(quint32 outDiv) const
{
    // The low-voltage parts (900 mV) run at the grade 1 rates.
    const PllDevice d(*this);
    if (d.vccint == 900)
        return QPllGtpRange(QPllGtpTable::Grade1, outDiv);
    if (d.grade3 || d.grade2)
        return QPllGtpRange(QPllGtpTable::Fast66, outDiv);
    if (d.grade1)
        return QPllGtpRange(QPllGtpTable::Grade1, outDiv);
    return {};
}

PllDividers QPll_Artix7::RefClkDividers() const { return {1, 2}; }
PllDividers QPll_Artix7::FbDividers() const { return {1, 2, 3, 4, 5}; }
PllDividers QPll_Artix7::Fb45Dividers() const { return {4, 5}; }
PllDividers QPll_Artix7::PostDividers() const { return {1}; }
PllDividers QPll_Artix7::OutDividers() const { return {1, 2, 4, 8}; }

PllRange QPll_Zynq7000_Artix7::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade3 || d.grade2)
        return QPllGtpRange(QPllGtpTable::Fast625, outDiv);
    if (d.grade1)
        return QPllGtpRange(QPllGtpTable::Grade1, outDiv);
    return {};
}

QPll_Kintex7::QPll_Kintex7(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Kintex7>());
    SetAttributes(std::make_unique<PllAttributes_Gtx>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtx>());
}

PllRange QPll_Kintex7::VcoRange() const
{
    return QPllGtxVco(FirstSelected(), PllDevice(*this));
}

PllRange QPll_Kintex7::LineRateRange(quint32 outDiv) const
{
    const bool ff = Package().contains(QLatin1String("ff"));
    return QPllGtxRange(FirstSelected(), ff, PllDevice(*this), outDiv);
}

quint32 QPll_Kintex7::QpllIndex() const
{
    return 0;
}

QPll_Virtex7_Gtx::QPll_Virtex7_Gtx(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex7_Gtx>());
    SetAttributes(std::make_unique<PllAttributes_Gtx>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtx>());
}

PllRange QPll_Virtex7_Gtx::VcoRange() const
{
    return QPllGtxVco(FirstSelected(), PllDevice(*this));
}

PllRange QPll_Virtex7_Gtx::LineRateRange(quint32 outDiv) const
{
    // Every Virtex-7 package reaches the top rates.
    return QPllGtxRange(FirstSelected(), true, PllDevice(*this), outDiv);
}

quint32 QPll_Virtex7_Gtx::QpllIndex() const
{
    return 0;
}

QPll_Virtex7_Gth::QPll_Virtex7_Gth(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex7_Gth>());
    SetAttributes(std::make_unique<PllAttributes_Gth>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gth>());
}

PllRange QPll_Virtex7_Gth::VcoRange() const
{
    static const PllRange lowerFast = PllGigaRange("8.0", "11.85");
    static const PllRange lowerSlow = PllGigaRange("8.0", "8.5");
    static const PllRange upperFast = PllGigaRange("11.85", "13.1");
    static const PllRange upperSlow = PllGigaRange("11.85", "12.5");
    const PllDevice d(*this);
    if (FirstSelected()) {
        if (d.grade3 || d.grade2)
            return lowerFast;
        return d.grade1 ? lowerSlow : PllRange{};
    }
    if (d.grade3)
        return upperFast;
    return d.grade2 ? upperSlow : PllRange{};
}

PllRange QPll_Virtex7_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (FirstSelected()) {
        static const PllGigaList min{"8.0", "4.0", "2.0", "1.0", "0.5"};
        static const PllGigaList maxGrade3{"11.85", "5.925", "2.9625", "1.48125", "0.740625"};
        static const PllGigaList maxGrade2{"11.3", "5.925", "2.9625", "1.48125", "0.740625"};
        static const PllGigaList maxGrade1{"8.5", "4.25", "2.125", "1.0625", "0.53125"};
        if (d.grade3)
            return PllRangeAt(min, maxGrade3, outDiv);
        if (d.grade2)
            return PllRangeAt(min, maxGrade2, outDiv);
        if (d.grade1)
            return PllRangeAt(min, maxGrade1, outDiv);
        return {};
    }
    static const PllGigaList min{"11.85", "5.925", "2.9625", "1.48125", "0.740625"};
    static const PllGigaList maxGrade3{"13.1", "6.55", "3.275", "1.63", "0.81875"};
    static const PllGigaList maxGrade2{"0", "6.25", "3.125", "1.5625", "0.78125"};
    if (d.grade3)
        return PllRangeAt(min, maxGrade3, outDiv);
    if (d.grade2 && outDiv != 1)
        return PllRangeAt(min, maxGrade2, outDiv);
    return {};
}

quint32 QPll_Virtex7_Gth::QpllIndex() const
{
    return 0;
}

QPll_Kintex_UltraScale_Gth::QPll_Kintex_UltraScale_Gth(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
    SetAttributes(std::make_unique<PllAttributes_Gthu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange QPll_Kintex_UltraScale_Gth::VcoRange() const
{
    return QPllUltraScaleVco(FirstSelected());
}

PllRange QPll_Kintex_UltraScale_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    return QPllUsGthRange(FirstSelected(), d.grade3 || d.grade2, outDiv);
}

PllDividers QPll_Kintex_UltraScale_Gth::FbDividers() const
{
    return PllDividerSpan(16, 160);
}

PllRange QPll_Virtex_UltraScale_Gth::LineRateRange(quint32 outDiv) const
{
    // Slow only at grade 1 with a 950 mV core, whatever the other digits.
    const PllDevice d(*this);
    return QPllUsGthRange(FirstSelected(), !(d.grade1 && d.vccint == 950), outDiv);
}

QPll_Kintex_UltraScalePlus_Gth::QPll_Kintex_UltraScalePlus_Gth(const CfgDBLinkSettings* context)
    : QPll_Kintex_UltraScale_Gth(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetNominalVccint(QPllLowVccint);
}

PllRange QPll_Kintex_UltraScalePlus_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    const bool top = d.grade3 || (d.vccint >= 850 && d.grade2);
    if (FirstSelected()) {
        if (top)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Max16(), outDiv);
        if (d.vccint >= 850 && d.grade1)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Grade1Max12(), outDiv);
        if (d.vccint >= 720 && d.grade2)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Max12(), outDiv);
        if (d.vccint >= 720 && d.grade1)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Grade1Max10(), outDiv);
        return PllRangeAt(QPllUsQpll0Min(), QPllNoMaximum(), outDiv);
    }
    if (top)
        return PllRangeAt(QPllUsQpll1Min(), QPllQpll1Max13(), outDiv);
    if ((d.vccint >= 850 && d.grade1) || (d.vccint >= 720 && d.grade2))
        return PllRangeAt(QPllUsQpll1Min(), QPllQpll1Max12(), outDiv);
    return PllRangeAt(QPllUsQpll1Min(), QPllQpll1Max10(), outDiv);
}

QPll_Artix_UltraScalePlus_Gth::QPll_Artix_UltraScalePlus_Gth(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetAttributes(std::make_unique<PllAttributes_Gthu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange QPll_Artix_UltraScalePlus_Gth::VcoRange() const
{
    return QPllUltraScaleVco(FirstSelected());
}

PllRange QPll_Artix_UltraScalePlus_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (FirstSelected()) {
        if (d.vccint >= 850 && d.grade2)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Max16(), outDiv);
        if (d.vccint >= 850 && d.grade1)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Grade1Max12(), outDiv);
        if (d.vccint >= 720 && d.grade1)
            return PllRangeAt(QPllUsQpll0Min(), QPllGthQpll0Grade1Max10(), outDiv);
        return PllRangeAt(QPllUsQpll0Min(), QPllNoMaximum(), outDiv);
    }
    const bool top = d.vccint >= 850 && d.grade2;
    return PllRangeAt(QPllUsQpll1Min(), top ? QPllQpll1Max13() : QPllQpll1Max10(), outDiv);
}

PllDividers QPll_Artix_UltraScalePlus_Gth::FbDividers() const
{
    return PllDividerSpan(16, 160);
}

QPll_Kintex_UltraScale_Gty::QPll_Kintex_UltraScale_Gty(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
    SetAttributes(std::make_unique<PllAttributes_Gtyu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtyu>());
    SetNominalVccint(QPllLowVccint);
}

PllRange QPll_Kintex_UltraScale_Gty::VcoRange() const
{
    return QPllUltraScaleVco(FirstSelected());
}

PllRange QPll_Kintex_UltraScale_Gty::LineRateRange(quint32 outDiv) const
{
    // An output divider that one table does not list counts as 0 to 0 in
    // it, so the union's minimum drops to 0 there.
    const PllDevice d(*this);
    const PllRange full = QPllGtyTable(FirstSelected(), true, d, outDiv);
    const PllRange half = QPllGtyTable(FirstSelected(), false, d, outDiv);
    return {qMin(full.minimum, half.minimum), qMax(full.maximum, half.maximum)};
}

PllDividers QPll_Kintex_UltraScale_Gty::FbDividers() const
{
    return PllDividerSpan(16, 160);
}

PllDividers QPll_Kintex_UltraScale_Gty::PostDividers() const
{
    return {1, 2};
}

QPll_Kintex_UltraScalePlus_Gty::QPll_Kintex_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : QPll_Kintex_UltraScale_Gty(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetNominalVccint(QPllLowVccint);
}

QPll_Virtex_UltraScalePlus_Gty::QPll_Virtex_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : QPll_Kintex_UltraScalePlus_Gty(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex_UltraScale_Gty>());
    SetNominalVccint(QPllLowVccint);
}

QPll_Artix_UltraScalePlus_Gty::QPll_Artix_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : QPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetAttributes(std::make_unique<PllAttributes_Gtyu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtyu>());
}

PllRange QPll_Artix_UltraScalePlus_Gty::VcoRange() const
{
    return QPllUltraScaleVco(FirstSelected());
}

PllRange QPll_Artix_UltraScalePlus_Gty::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (FirstSelected())
        return PllRangeAt(QPllUsQpll0Min(), d.vccint >= 850 ? QPllGtyQpll0Max16() : QPllGtyQpll0Max12(), outDiv);
    return PllRangeAt(QPllUsQpll1Min(), d.vccint >= 850 && d.grade2 ? QPllQpll1Max13() : QPllQpll1Max12(), outDiv);
}

PllDividers QPll_Artix_UltraScalePlus_Gty::FbDividers() const
{
    return PllDividerSpan(16, 160);
}
