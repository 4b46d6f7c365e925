// The quad PLLs: one object stands for the two PLLs of a transceiver quad,
// chosen by a selector (1 or 2). On UltraScale and UltraScale+ they are
// QPLL0 and QPLL1, on the Artix-7 GTP PLL0 and PLL1; the 7-series GTX and
// GTH have one QPLL whose two VCO bands the selector picks, and always
// report QPLL number 0.
//
// The searches over both PLLs try the first, then the second. LineRates and
// IsLineRateReachable leave the selector as it was; FindDividers and
// ConfigureAnyQpll leave it on the PLL that matched, which the attribute
// writer and the DRP encoder then read through QpllIndex.
#pragma once

#include "Pll.h"

class QPll : public PllXil
{
public:
    explicit QPll(const CfgDBLinkSettings* context);

    QString TypeName() const override;
    bool IsQpll() const override;

    // The union of both PLLs' rates, largest first.
    PllRates LineRates() override;
    bool IsLineRateReachable(quint64 lineRate) override;
    // RefClocksForLineRate stays with the selected PLL only.
    int FindDividers(quint64 refClock, quint64 lineRate, PllConfig* config) override;

    // RefDiv {1..4}, FbDiv {16, 20, 32, 40, 64, 66, 80, 100}, PostDiv {2},
    // output dividers {1, 2, 4, 8, 16}.
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers PostDividers() const override;
    PllDividers OutDividers() const override;

    // The QPLL number that the generated HDL names: selector - 1.
    virtual quint32 QpllIndex() const;
    // Configure over both PLLs, the first one first.
    virtual PllAttributes* ConfigureAnyQpll(quint64 refClock, quint64 lineRate, bool equalizer);
    void SetQpllIndex(quint32 index) { selector = index + 1; }

protected:
    // QPLL0, PLL0 or the lower band; otherwise the second PLL is selected.
    bool FirstSelected() const { return selector == 1; }

private:
    quint32 selector = 1;
};

// PLL0 and PLL1 of the GTP quad: RefDiv {1, 2}, FbDiv {1..5}, Fb45Div
// {4, 5}, PostDiv {1}, output dividers {1, 2, 4, 8}.
class QPll_Artix7 : public QPll
{
public:
    explicit QPll_Artix7(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers RefClkDividers() const override;
    PllDividers FbDividers() const override;
    PllDividers Fb45Dividers() const override;
    PllDividers PostDividers() const override;
    PllDividers OutDividers() const override;
};

class QPll_Zynq7000_Artix7 : public QPll_Artix7
{
public:
    using QPll_Artix7::QPll_Artix7;
    PllRange LineRateRange(quint32 outDiv) const override;
};

// Selector 1 the lower VCO band, 2 the upper; the upper band's fastest rate
// needs a flip-chip ("ff") package.
class QPll_Kintex7 : public QPll
{
public:
    explicit QPll_Kintex7(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    quint32 QpllIndex() const override;
};

class QPll_Zynq7000_Kintex7 : public QPll_Kintex7
{
public:
    using QPll_Kintex7::QPll_Kintex7;
};

class QPll_Virtex7_Gtx : public QPll
{
public:
    explicit QPll_Virtex7_Gtx(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    quint32 QpllIndex() const override;
};

class QPll_Virtex7_Gth : public QPll
{
public:
    explicit QPll_Virtex7_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    quint32 QpllIndex() const override;
};

// The UltraScale and UltraScale+ quads: FbDiv 16 to 160, QPLL0 VCO 9.8 to
// 16.375 GHz, QPLL1 8.0 to 13.0 GHz.
class QPll_Kintex_UltraScale_Gth : public QPll
{
public:
    explicit QPll_Kintex_UltraScale_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers FbDividers() const override;
};

class QPll_Virtex_UltraScale_Gth : public QPll_Kintex_UltraScale_Gth
{
public:
    using QPll_Kintex_UltraScale_Gth::QPll_Kintex_UltraScale_Gth;
    PllRange LineRateRange(quint32 outDiv) const override;
};

// Runs at 900 mV.
class QPll_Kintex_UltraScalePlus_Gth : public QPll_Kintex_UltraScale_Gth
{
public:
    explicit QPll_Kintex_UltraScalePlus_Gth(const CfgDBLinkSettings* context);
    PllRange LineRateRange(quint32 outDiv) const override;
};

class QPll_Zynq_UltraScalePlus_Gth : public QPll_Kintex_UltraScalePlus_Gth
{
public:
    using QPll_Kintex_UltraScalePlus_Gth::QPll_Kintex_UltraScalePlus_Gth;
};

class QPll_Artix_UltraScalePlus_Gth : public QPll
{
public:
    explicit QPll_Artix_UltraScalePlus_Gth(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers FbDividers() const override;
};

// The GTY quads run at full rate (PostDiv 1) or half rate (PostDiv 2); the
// limits are the union of both tables. Runs at 900 mV.
class QPll_Kintex_UltraScale_Gty : public QPll
{
public:
    explicit QPll_Kintex_UltraScale_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers FbDividers() const override;
    PllDividers PostDividers() const override;
};

class QPll_Virtex_UltraScale_Gty : public QPll_Kintex_UltraScale_Gty
{
public:
    using QPll_Kintex_UltraScale_Gty::QPll_Kintex_UltraScale_Gty;
};

class QPll_Kintex_UltraScalePlus_Gty : public QPll_Kintex_UltraScale_Gty
{
public:
    explicit QPll_Kintex_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
};

class QPll_Virtex_UltraScalePlus_Gty : public QPll_Kintex_UltraScalePlus_Gty
{
public:
    explicit QPll_Virtex_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
};

class QPll_Zynq_UltraScalePlus_Gty : public QPll_Kintex_UltraScalePlus_Gty
{
public:
    using QPll_Kintex_UltraScalePlus_Gty::QPll_Kintex_UltraScalePlus_Gty;
};

// Half rate only (PostDiv 2).
class QPll_Artix_UltraScalePlus_Gty : public QPll
{
public:
    explicit QPll_Artix_UltraScalePlus_Gty(const CfgDBLinkSettings* context);
    PllRange VcoRange() const override;
    PllRange LineRateRange(quint32 outDiv) const override;
    PllDividers FbDividers() const override;
};
