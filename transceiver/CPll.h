// The channel PLLs (CPLL) of the 7-series GTX and GTH and of the UltraScale
// and UltraScale+ GTH and GTY transceivers. Each family class only fixes its
// VCO range, its line-rate limits per output divider (by speed grade and
// VCCINT), its reference-clock limits, its attribute writer and its DRP
// encoder; the searches are PllXil's.
#pragma once

#include "Pll.h"

// RefDiv {1, 2}, FbDiv {1..5}, Fb45Div {4, 5}, output dividers {1, 2, 4, 8},
// VCO 1.6 to 3.3 GHz unless the family says otherwise.
class CPll : public PllXil
{
public:
    explicit CPll(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;
    PllRange VcoRange() const override;

    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers Fb45Dividers() const override;
    PllDividers OutDividers() const override;
};

class CPll_Artix_UltraScalePlus_Gth : public CPll
{
public:
    explicit CPll_Artix_UltraScalePlus_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Artix_UltraScalePlus_Gty : public CPll
{
public:
    explicit CPll_Artix_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Kintex_UltraScale_Gth : public CPll
{
public:
    explicit CPll_Kintex_UltraScale_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Kintex_UltraScale_Gty : public CPll
{
public:
    explicit CPll_Kintex_UltraScale_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Kintex_UltraScalePlus_Gth : public CPll_Kintex_UltraScale_Gth
{
public:
    explicit CPll_Kintex_UltraScalePlus_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Kintex_UltraScalePlus_Gty : public CPll_Kintex_UltraScale_Gty
{
public:
    explicit CPll_Kintex_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Kintex7 : public CPll
{
public:
    explicit CPll_Kintex7(const CfgDBLinkSettings* context);
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Virtex_UltraScale_Gth : public CPll_Kintex_UltraScale_Gth
{
public:
    explicit CPll_Virtex_UltraScale_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Virtex_UltraScale_Gty : public CPll_Kintex_UltraScale_Gty
{
public:
    explicit CPll_Virtex_UltraScale_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

// The Kintex UltraScale+ GTY limits with the Virtex UltraScale+ reference
// clock input.
class CPll_Virtex_UltraScalePlus_Gty : public CPll_Kintex_UltraScalePlus_Gty
{
public:
    explicit CPll_Virtex_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
};

class CPll_Virtex7_Gth : public CPll
{
public:
    explicit CPll_Virtex7_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Virtex7_Gtx : public CPll
{
public:
    explicit CPll_Virtex7_Gtx(const CfgDBLinkSettings* context);
    PllRange LineRateRange(quint32 outDiv) const override;
};

class CPll_Zynq_UltraScalePlus_Gth : public CPll_Kintex_UltraScalePlus_Gth
{
public:
    using CPll_Kintex_UltraScalePlus_Gth::CPll_Kintex_UltraScalePlus_Gth;
};

class CPll_Zynq_UltraScalePlus_Gty : public CPll_Kintex_UltraScalePlus_Gty
{
public:
    using CPll_Kintex_UltraScalePlus_Gty::CPll_Kintex_UltraScalePlus_Gty;
};

class CPll_Zynq7000_Kintex7 : public CPll_Kintex7
{
public:
    using CPll_Kintex7::CPll_Kintex7;
};
