#include "CPll.h"

#include "DeviceAC.h"
#include "DrpEnc.h"
#include "PllAttributes.h"
#include "PllLimitTables.h"

namespace {

enum class CPllTable { None, UltraScaleHigh, UltraScaleLow, SevenSeriesGtx, SevenSeriesGthHigh, SevenSeriesGthLow };

PllRange CPllTableRange(CPllTable table, quint32 outDiv)
{
    static const PllGigaList usMin{"4.0", "2.0", "1.0", "0.5"};
    static const PllGigaList usHighMax{"12.5", "6.25", "3.125", "1.5625"};
    static const PllGigaList usLowMax{"8.5", "4.25", "2.125", "1.0625"};
    static const PllGigaList sevenMin{"3.2", "1.6", "0.8", "0.5"};
    static const PllGigaList gtxMax{"6.6", "3.3", "1.65", "0.825"};
    static const PllGigaList gthHighMax{"10.3125", "5.16", "2.58", "1.29"};
    static const PllGigaList gthLowMax{"8.0", "4.0", "2.0", "1.0"};
    switch (table) {
    case CPllTable::UltraScaleHigh:
        return PllRangeAt(usMin, usHighMax, outDiv);
    case CPllTable::UltraScaleLow:
        return PllRangeAt(usMin, usLowMax, outDiv);
    case CPllTable::SevenSeriesGtx:
        return PllRangeAt(sevenMin, gtxMax, outDiv);
    case CPllTable::SevenSeriesGthHigh:
        return PllRangeAt(sevenMin, gthHighMax, outDiv);
    case CPllTable::SevenSeriesGthLow:
        return PllRangeAt(sevenMin, gthLowMax, outDiv);
    case CPllTable::None:
        break;
    }
    return {};
}

// The UltraScale and UltraScale+ channel PLLs run their VCO from 2.0 GHz to
// 6.25 GHz on the faster devices, to 4.25 GHz on the others.
PllRange CPllUltraScaleVco(bool fast)
{
    static const PllRange fastRange = PllGigaRange("2.0", "6.25");
    static const PllRange slowRange = PllGigaRange("2.0", "4.25");
    return fast ? fastRange : slowRange;
}

// The Virtex UltraScale parts are slow only at grade 1 with a 950 mV core.
bool CPllVirtexUltraScaleFast(const PllDevice& d)
{
    return !(d.grade1 && d.vccint == 950);
}

}  // namespace

CPll::CPll(const CfgDBLinkSettings* context)
    : PllXil(context)
{
}

QString CPll::TypeName() const { return QStringLiteral("CPLL"); }
bool CPll::IsQpll() const { return false; }

PllRange CPll::VcoRange() const
{
    static const PllRange range = PllGigaRange("1.6", "3.3");
    return range;
}

PllDividers CPll::RefClkDividers() const { return {1, 2}; }
PllDividers CPll::FbDividers() const { return {1, 2, 3, 4, 5}; }
PllDividers CPll::Fb45Dividers() const { return {4, 5}; }
PllDividers CPll::OutDividers() const { return {1, 2, 4, 8}; }

CPll_Artix_UltraScalePlus_Gth::CPll_Artix_UltraScalePlus_Gth(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetAttributes(std::make_unique<PllAttributes_Gthu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange CPll_Artix_UltraScalePlus_Gth::VcoRange() const
{
    const PllDevice d(*this);
    return CPllUltraScaleVco(d.vccint >= 850 && d.grade2);
}

PllRange CPll_Artix_UltraScalePlus_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade3 || (d.vccint >= 850 && d.grade2))
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    if (d.grade1 && d.vccint >= 720)
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    return {};
}

CPll_Artix_UltraScalePlus_Gty::CPll_Artix_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
    SetAttributes(std::make_unique<PllAttributes_Gtyu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange CPll_Artix_UltraScalePlus_Gty::VcoRange() const
{
    const PllDevice d(*this);
    return CPllUltraScaleVco(d.vccint >= 850 && d.grade2);
}

PllRange CPll_Artix_UltraScalePlus_Gty::LineRateRange(quint32 outDiv) const
{
    // Unlike the GTH, grade 3 alone does not select the fast table.
    const PllDevice d(*this);
    if (d.vccint >= 850 && d.grade2)
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    if (d.grade1 && d.vccint >= 720)
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    return {};
}

CPll_Kintex_UltraScale_Gth::CPll_Kintex_UltraScale_Gth(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
    SetAttributes(std::make_unique<PllAttributes_Gthu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange CPll_Kintex_UltraScale_Gth::VcoRange() const
{
    return CPllUltraScaleVco(!PllDevice(*this).grade1);
}

PllRange CPll_Kintex_UltraScale_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    switch (d.vccint) {
    case 900:
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    case 950:
        if (d.grade2)
            return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
        if (d.grade1)
            return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
        return {};
    case 1000:
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    default:
        return {};
    }
}

CPll_Kintex_UltraScale_Gty::CPll_Kintex_UltraScale_Gty(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
    SetAttributes(std::make_unique<PllAttributes_Gtyu>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gthu>());
}

PllRange CPll_Kintex_UltraScale_Gty::VcoRange() const
{
    return CPllUltraScaleVco(!PllDevice(*this).grade1);
}

PllRange CPll_Kintex_UltraScale_Gty::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade2)
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    if (d.grade1)
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    return {};
}

CPll_Kintex_UltraScalePlus_Gth::CPll_Kintex_UltraScalePlus_Gth(const CfgDBLinkSettings* context)
    : CPll_Kintex_UltraScale_Gth(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
}

PllRange CPll_Kintex_UltraScalePlus_Gth::VcoRange() const
{
    const PllDevice d(*this);
    return CPllUltraScaleVco(d.grade3 || (d.vccint >= 850 && d.grade2));
}

PllRange CPll_Kintex_UltraScalePlus_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade3 || (d.vccint >= 850 && d.grade2))
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    if (d.vccint >= 720)
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    return {};
}

CPll_Kintex_UltraScalePlus_Gty::CPll_Kintex_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : CPll_Kintex_UltraScale_Gty(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScalePlus>());
}

PllRange CPll_Kintex_UltraScalePlus_Gty::VcoRange() const
{
    const PllDevice d(*this);
    return CPllUltraScaleVco(d.grade3 || (d.vccint >= 720 && d.grade2));
}

PllRange CPll_Kintex_UltraScalePlus_Gty::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade3 || (d.vccint >= 720 && d.grade2))
        return CPllTableRange(CPllTable::UltraScaleHigh, outDiv);
    if (d.grade1 && d.vccint >= 720)
        return CPllTableRange(CPllTable::UltraScaleLow, outDiv);
    return {};
}

CPll_Kintex7::CPll_Kintex7(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Kintex7>());
    SetAttributes(std::make_unique<PllAttributes_Gtx>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtx>());
}

PllRange CPll_Kintex7::LineRateRange(quint32 outDiv) const
{
    return CPllTableRange(CPllTable::SevenSeriesGtx, outDiv);
}

CPll_Virtex_UltraScale_Gth::CPll_Virtex_UltraScale_Gth(const CfgDBLinkSettings* context)
    : CPll_Kintex_UltraScale_Gth(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
}

PllRange CPll_Virtex_UltraScale_Gth::VcoRange() const
{
    return CPllUltraScaleVco(CPllVirtexUltraScaleFast(PllDevice(*this)));
}

PllRange CPll_Virtex_UltraScale_Gth::LineRateRange(quint32 outDiv) const
{
    const bool fast = CPllVirtexUltraScaleFast(PllDevice(*this));
    return CPllTableRange(fast ? CPllTable::UltraScaleHigh : CPllTable::UltraScaleLow, outDiv);
}

CPll_Virtex_UltraScale_Gty::CPll_Virtex_UltraScale_Gty(const CfgDBLinkSettings* context)
    : CPll_Kintex_UltraScale_Gty(context)
{
    SetLimits(std::make_unique<DeviceAC_UltraScale>());
    SetDrpEncoder(std::make_unique<DrpEnc_Gtyu>());
}

PllRange CPll_Virtex_UltraScale_Gty::VcoRange() const
{
    return CPllUltraScaleVco(CPllVirtexUltraScaleFast(PllDevice(*this)));
}

PllRange CPll_Virtex_UltraScale_Gty::LineRateRange(quint32 outDiv) const
{
    const bool fast = CPllVirtexUltraScaleFast(PllDevice(*this));
    return CPllTableRange(fast ? CPllTable::UltraScaleHigh : CPllTable::UltraScaleLow, outDiv);
}

CPll_Virtex_UltraScalePlus_Gty::CPll_Virtex_UltraScalePlus_Gty(const CfgDBLinkSettings* context)
    : CPll_Kintex_UltraScalePlus_Gty(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex_UltraScale_Gty>());
}

CPll_Virtex7_Gth::CPll_Virtex7_Gth(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex7_Gth>());
    SetAttributes(std::make_unique<PllAttributes_Gth>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gth>());
}

PllRange CPll_Virtex7_Gth::VcoRange() const
{
    static const PllRange range = PllGigaRange("1.6", "5.16");
    return range;
}

PllRange CPll_Virtex7_Gth::LineRateRange(quint32 outDiv) const
{
    const PllDevice d(*this);
    if (d.grade3 || d.grade2)
        return CPllTableRange(CPllTable::SevenSeriesGthHigh, outDiv);
    if (d.grade1)
        return CPllTableRange(CPllTable::SevenSeriesGthLow, outDiv);
    return {};
}

CPll_Virtex7_Gtx::CPll_Virtex7_Gtx(const CfgDBLinkSettings* context)
    : CPll(context)
{
    SetLimits(std::make_unique<DeviceAC_Virtex7_Gtx>());
    SetAttributes(std::make_unique<PllAttributes_Gtx>(context));
    SetDrpEncoder(std::make_unique<DrpEnc_Gtx>());
}

PllRange CPll_Virtex7_Gtx::LineRateRange(quint32 outDiv) const
{
    return CPllTableRange(CPllTable::SevenSeriesGtx, outDiv);
}
