// The PLLs of the Versal GTY, GTYP and GTM transceivers: LCPLL where other
// families have a quad PLL, RPLL where they have a channel PLL. They have
// no attribute writer and no DRP encoder: Configure always gives none, while
// FindDividers still gives the divider setting.
//
// The rate factor between VCO / PostDiv and the line rate is 2, except on
// the GTM LCPLL, which drives a PAM4 line: 4.
#pragma once

#include "Pll.h"

// VCO 8.0 to 16.375 GHz; RefDiv {1, 2, 4}, FbDiv 13 to 160, PostDiv {1, 2},
// output dividers {1, 2, 4, 8, 16}.
class LCPLL_Versal_Gty : public PllXil
{
public:
    explicit LCPLL_Versal_Gty(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers PostDividers() const override;
    PllDividers OutDividers() const override;
};

class LCPLL_Versal_Gtyp : public LCPLL_Versal_Gty
{
public:
    using LCPLL_Versal_Gty::LCPLL_Versal_Gty;
    PllRange LineRateRange(quint32 outDiv) const override;
};

// VCO 8.0 to 16.375 GHz; RefDiv {1, 2, 4}, FbDiv 16 to 160, PostDiv {1},
// output dividers {1, 2, 4}, rate factor 4.
class LCPLL_Versal_Gtm : public PllXil
{
public:
    explicit LCPLL_Versal_Gtm(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers OutDividers() const override;
    PllDividers RateFactors() const override;
};

// VCO 4.0 to 8.0 GHz; RefDiv {1, 2, 4}, FbDiv 5 to 25 and 80, PostDiv {1},
// output dividers {1, 2, 4, 8, 16}.
class RPLL_Versal_Gty : public PllXil
{
public:
    explicit RPLL_Versal_Gty(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers OutDividers() const override;
};

class RPLL_Versal_Gtyp : public RPLL_Versal_Gty
{
public:
    using RPLL_Versal_Gty::RPLL_Versal_Gty;
};

// The GTM has no RPLL: every list is empty and nothing is reachable.
class RPLL_Versal_Gtm : public PllXil
{
public:
    explicit RPLL_Versal_Gtm(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers OutDividers() const override;
    PllDividers RateFactors() const override;
};
