#include "VersalPll.h"

#include "DeviceAC.h"
#include "PllLimitTables.h"

namespace {

const PllGigaList& VersalGtyMin()
{
    static const PllGigaList list{"8", "4", "2", "1.2"};
    return list;
}

}  // namespace

LCPLL_Versal_Gty::LCPLL_Versal_Gty(const CfgDBLinkSettings* context)
    : PllXil(context)
{
    SetLimits(std::make_unique<DeviceAC_Versal_UltraScale_Gty>());
}

QString LCPLL_Versal_Gty::TypeName() const { return QStringLiteral("LCPLL"); }
bool LCPLL_Versal_Gty::IsQpll() const { return false; }

PllRange LCPLL_Versal_Gty::VcoRange() const
{
    static const PllRange range = PllGigaRange("8.0", "16.375");
    return range;
}

PllRange LCPLL_Versal_Gty::LineRateRange(quint32 outDiv) const
{
    // Grade 1 parts are slower, the more so below 800 mV.
    static const PllGigaList grade1LowMax{"25.78125", "12.891", "6.4453125", "3.2226563"};
    static const PllGigaList grade1Max{"26.5625", "13.28125", "6.640625", "3.3203125"};
    static const PllGigaList fastMax{"28.21", "14.105", "7.0525", "3.5263"};
    const PllDevice d(*this);
    if (d.grade1)
        return PllRangeAt(VersalGtyMin(), d.vccint < 800 ? grade1LowMax : grade1Max, outDiv);
    return PllRangeAt(VersalGtyMin(), fastMax, outDiv);
}

PllDividers LCPLL_Versal_Gty::RefClkDividers() const { return {1, 2, 4}; }
PllDividers LCPLL_Versal_Gty::FbDividers() const { return PllDividerSpan(13, 160); }
PllDividers LCPLL_Versal_Gty::PostDividers() const { return {1, 2}; }
PllDividers LCPLL_Versal_Gty::OutDividers() const { return {1, 2, 4, 8, 16}; }

PllRange LCPLL_Versal_Gtyp::LineRateRange(quint32 outDiv) const
{
    static const PllGigaList grade1LowMax{"25.78125", "16.375", "8.1875", "4.09375"};
    static const PllGigaList grade1Max{"26.5625", "16.375", "8.1875", "4.09375"};
    static const PllGigaList grade3Max{"32.75", "16.375", "8.1875", "4.09375"};
    static const PllGigaList otherMax{"32", "16.375", "8.1875", "4.09375"};
    const PllDevice d(*this);
    if (d.grade1)
        return PllRangeAt(VersalGtyMin(), d.vccint < 800 ? grade1LowMax : grade1Max, outDiv);
    return PllRangeAt(VersalGtyMin(), d.grade3 ? grade3Max : otherMax, outDiv);
}

LCPLL_Versal_Gtm::LCPLL_Versal_Gtm(const CfgDBLinkSettings* context)
    : PllXil(context)
{
    SetLimits(std::make_unique<DeviceAC_Versal_UltraScale_Gtm>());
}

QString LCPLL_Versal_Gtm::TypeName() const { return QStringLiteral("LCPLL"); }
bool LCPLL_Versal_Gtm::IsQpll() const { return false; }

PllRange LCPLL_Versal_Gtm::VcoRange() const
{
    static const PllRange range = PllGigaRange("8.0", "16.375");
    return range;
}

PllRange LCPLL_Versal_Gtm::LineRateRange(quint32 outDiv) const
{
    // Output divider 1 is not used; the digits are tested 1, 2, 3 in turn.
    static const PllGigaList min{"0", "19.00", "9.50"};
    static const PllGigaList grade1Max{"0", "26.5625", "15.00"};
    static const PllGigaList grade2Max{"0", "28.21", "15.00"};
    static const PllGigaList grade3Max{"0", "29.00", "15.00"};
    static const PllGigaList otherMax{"0", "0", "15.00"};
    const PllDevice d(*this);
    if (d.grade1)
        return PllRangeAt(min, grade1Max, outDiv);
    if (d.grade2)
        return PllRangeAt(min, grade2Max, outDiv);
    if (d.grade3)
        return PllRangeAt(min, grade3Max, outDiv);
    return PllRangeAt(min, otherMax, outDiv);
}

PllDividers LCPLL_Versal_Gtm::RefClkDividers() const { return {1, 2, 4}; }
PllDividers LCPLL_Versal_Gtm::FbDividers() const { return PllDividerSpan(16, 160); }
PllDividers LCPLL_Versal_Gtm::OutDividers() const { return {1, 2, 4}; }
PllDividers LCPLL_Versal_Gtm::RateFactors() const { return {4}; }

RPLL_Versal_Gty::RPLL_Versal_Gty(const CfgDBLinkSettings* context)
    : PllXil(context)
{
    SetLimits(std::make_unique<DeviceAC_Versal_UltraScale_Gty>());
}

QString RPLL_Versal_Gty::TypeName() const { return QStringLiteral("RPLL"); }
bool RPLL_Versal_Gty::IsQpll() const { return false; }

PllRange RPLL_Versal_Gty::VcoRange() const
{
    static const PllRange range = PllGigaRange("4.0", "8.0");
    return range;
}

PllRange RPLL_Versal_Gty::LineRateRange(quint32 outDiv) const
{
    // Output divider 1 carries the fastest rates: a 4 to 8 GHz VCO gives 8
    // to 16 Gb/s there, 1 to 2 Gb/s at divider 8.
    static const PllGigaList min{"8", "4", "2", "1.2"};
    static const PllGigaList max{"12.5", "8", "4", "2"};
    return PllRangeAt(min, max, outDiv);
}

PllDividers RPLL_Versal_Gty::RefClkDividers() const { return {1, 2, 4}; }

PllDividers RPLL_Versal_Gty::FbDividers() const
{
    PllDividers dividers = PllDividerSpan(5, 25);
    dividers.append(80);
    return dividers;
}

PllDividers RPLL_Versal_Gty::OutDividers() const { return {1, 2, 4, 8, 16}; }

RPLL_Versal_Gtm::RPLL_Versal_Gtm(const CfgDBLinkSettings* context)
    : PllXil(context)
{
    SetLimits(std::make_unique<DeviceAC_Versal_UltraScale_Gtm>());
}

QString RPLL_Versal_Gtm::TypeName() const { return QStringLiteral("RPLL"); }
bool RPLL_Versal_Gtm::IsQpll() const { return false; }
PllRange RPLL_Versal_Gtm::VcoRange() const { return {}; }
PllRange RPLL_Versal_Gtm::LineRateRange(quint32) const { return {}; }
PllDividers RPLL_Versal_Gtm::RefClkDividers() const { return {}; }
PllDividers RPLL_Versal_Gtm::FbDividers() const { return {}; }
PllDividers RPLL_Versal_Gtm::OutDividers() const { return {}; }
PllDividers RPLL_Versal_Gtm::RateFactors() const { return {}; }
