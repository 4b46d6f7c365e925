// What a divider setting means for the generated transceiver: the attribute
// codes of the transceiver primitives, the rate at which the IP side
// receives from the probe (the downstream rate) and, on the 7-series GTH and
// GTX, the receiver's clock-recovery settings. Each PLL family owns one
// writer; Configure fills it for a reference clock and line rate, and the
// family's DRP encoder (DrpEnc.h) turns its codes into register writes.
//
// A value of the setting that the code tables do not list leaves the code as
// it was; every code is 0 before the first Compute.
#pragma once

#include "PllConfig.h"

#include <QString>
#include <QVector>

#include <memory>

class RxCdrProbe;

// The downstream line rate chosen automatically for a link line rate in
// bit/s: halved until at most 1.563 Gb/s, then doubled while at most
// 650 Mb/s, so 10 Gb/s gives 1.25 Gb/s and 500 Mb/s gives 1 Gb/s. 0 stays 0.
quint64 AutoDownstreamRate(quint64 lineRate);

// The divider of the transceivers' 25 MHz clock enable for a reference clock
// in Hz, as the generated HDL writes it: the MHz divided by 25, rounded up,
// fractions of a MHz counted (125.5 MHz gives 6), at most 32.
quint32 Clk25Divider(double refClock);

class PllAttributes
{
public:
    // The context (may be null: a fresh project's settings) is not owned.
    explicit PllAttributes(const CfgDBLinkSettings* context);
    virtual ~PllAttributes();
    PllAttributes(const PllAttributes&) = delete;
    PllAttributes& operator=(const PllAttributes&) = delete;

    // Takes the downstream rate of the setting's line rate; the families
    // then fill their codes.
    virtual void Compute(const PllConfig& setting);
    // AutoDownstreamRate as a double, bit/s.
    virtual double AutoDownstreamRate(quint64 lineRate) const;
    // The line rate divided by the downstream link's rate division, bit/s.
    virtual double DividedDownstreamRate(quint64 lineRate) const;
    // The clock-recovery table of the 7-series GTH and GTX; none elsewhere.
    virtual const RxCdrProbe* RxCdrTable() const;
    // The 25 MHz clock-enable divider of the setting's reference clock: the
    // whole MHz divided by 25, rounded up (156.25 MHz gives 7); 0 below
    // 1 MHz.
    virtual quint32 Clk25Div(const PllConfig& setting) const;

    // Mb/s, as of the last Compute; 0 before.
    double DownstreamRate() const { return downstreamRate; }
    const CfgDBLinkSettings* Context() const { return context; }

protected:
    // The CLK25 attribute code of a setting: the divider minus 1.
    quint16 Clk25Code(const PllConfig& setting) const;

private:
    const CfgDBLinkSettings* context;
    double downstreamRate = 0.0;
};

// The 7-series GTP: PLL0 or PLL1 of the quad.
class PllAttributes_Gtp : public PllAttributes
{
public:
    using PllAttributes::PllAttributes;
    void Compute(const PllConfig& setting) override;

    quint16 RefClkDivCode() const { return refClkDivCode; }   // PLLx_REFCLK_DIV
    quint16 CfgLow() const { return cfgLow; }                 // PLLx_CFG, bits 0-15
    quint16 CfgHigh() const { return cfgHigh; }               // PLLx_CFG, bits 16-26
    quint16 FbDiv45Code() const { return fbDiv45Code; }       // PLLx_FBDIV_45
    quint16 FbDivCode() const { return fbDivCode; }           // PLLx_FBDIV
    quint16 RxClk25DivCode() const { return rxClk25DivCode; }
    quint16 TxClk25DivCode() const { return txClk25DivCode; }
    quint16 TxOutDivCode() const { return txOutDivCode; }
    quint16 RxOutDivCode() const { return rxOutDivCode; }

private:
    quint16 refClkDivCode = 0;
    quint16 cfgLow = 0;
    quint16 cfgHigh = 0;
    quint16 fbDiv45Code = 0;
    quint16 fbDivCode = 0;
    quint16 rxClk25DivCode = 0;
    quint16 txClk25DivCode = 0;
    quint16 txOutDivCode = 0;
    quint16 rxOutDivCode = 0;
};

// What the GTX/GTH and the UltraScale writers share: a quad PLL or a
// channel PLL, and the channel's clock and output dividers.
class PllAttributes_CpllQpll : public PllAttributes
{
public:
    using PllAttributes::PllAttributes;

    quint16 QpllRefClkDivCode() const { return qpllRefClkDivCode; }
    quint16 RxClk25DivCode() const { return rxClk25DivCode; }
    quint16 CpllRefClkDivCode() const { return cpllRefClkDivCode; }
    quint16 CpllFbDiv45Code() const { return cpllFbDiv45Code; }
    quint16 CpllFbDivCode() const { return cpllFbDivCode; }
    quint16 TxClk25DivCode() const { return txClk25DivCode; }
    quint16 TxOutDivCode() const { return txOutDivCode; }
    quint16 RxOutDivCode() const { return rxOutDivCode; }

protected:
    // The shared codes of a setting; output divider 32 has a code on the
    // UltraScale transceivers only.
    void ComputeSharedCodes(const PllConfig& setting, bool outDiv32);

private:
    quint16 qpllRefClkDivCode = 0;
    quint16 rxClk25DivCode = 0;
    quint16 cpllRefClkDivCode = 0;
    quint16 cpllFbDiv45Code = 0;
    quint16 cpllFbDivCode = 0;
    quint16 txClk25DivCode = 0;
    quint16 txOutDivCode = 0;
    quint16 rxOutDivCode = 0;
};

// The 7-series GTX and GTH: the quad's QPLL or the channel's CPLL, and the
// receiver's data widths and clock recovery.
class PllAttributes_GtxGth : public PllAttributes_CpllQpll
{
public:
    ~PllAttributes_GtxGth() override;

    void Compute(const PllConfig& setting) override;
    const RxCdrProbe* RxCdrTable() const override;
    // Takes the clock-recovery words of the table row for the setting (its
    // RX output divider, its line rate, its equalizer, 200 ppm); without a
    // row the words stay as they were.
    virtual void ApplyRxCdr(const PllConfig& setting) = 0;

    quint16 QpllCfgLow() const { return qpllCfgLow; }
    quint16 QpllCfgHigh() const { return qpllCfgHigh; }
    quint16 QpllFbDivCode() const { return qpllFbDivCode; }
    quint16 QpllFbDivRatio() const { return qpllFbDivRatio; }
    quint16 RxIntDataWidth() const { return rxIntDataWidth; }
    quint16 RxDataWidthCode() const { return rxDataWidthCode; }
    // RXCDR_CFG as register words, least significant first: six on the GTH,
    // five on the GTX.
    const QVector<quint16>& RxCdrWords() const { return rxCdrWords; }
    bool LinkWidth64() const { return linkWidth64; }
    // The RXCDR_CFG value that the generated HDL carries, chosen by the
    // downstream rate; empty before the first Compute.
    const QString& RxCdrConfig() const { return rxCdrConfig; }

protected:
    // The transceiver type's clock-recovery table, the number of its words,
    // and its HDL values from 800 Mb/s on and below.
    struct RxCdr
    {
        std::unique_ptr<RxCdrProbe> table;
        int wordCount;
        QString fastConfig;
        QString slowConfig;
    };
    PllAttributes_GtxGth(const CfgDBLinkSettings* context, bool linkWidth64, RxCdr cdr);
    // Looks the setting up in the table and takes the row's words.
    void ApplyRxCdrRow(const PllConfig& setting);

private:
    quint16 qpllCfgLow = 0;
    quint16 qpllCfgHigh = 0;
    quint16 qpllFbDivCode = 0;
    quint16 qpllFbDivRatio = 0;
    quint16 rxIntDataWidth = 0;
    quint16 rxDataWidthCode = 0;
    QVector<quint16> rxCdrWords;
    bool linkWidth64 = false;
    RxCdr rxCdr;
    QString rxCdrConfig;
};

// The 64-bit link width of these two comes from the debug switches file (a
// "LinkWidth" line with the value 64), read when made, unless given.
class PllAttributes_Gth : public PllAttributes_GtxGth
{
public:
    explicit PllAttributes_Gth(const CfgDBLinkSettings* context);
    PllAttributes_Gth(const CfgDBLinkSettings* context, bool linkWidth64);
    void ApplyRxCdr(const PllConfig& setting) override;
};

class PllAttributes_Gtx : public PllAttributes_GtxGth
{
public:
    explicit PllAttributes_Gtx(const CfgDBLinkSettings* context);
    PllAttributes_Gtx(const CfgDBLinkSettings* context, bool linkWidth64);
    void ApplyRxCdr(const PllConfig& setting) override;
};

// The UltraScale and UltraScale+ GTH and GTY: QPLL0 or QPLL1 of the quad, or
// the channel's CPLL.
class PllAttributes_GthuGtyu : public PllAttributes_CpllQpll
{
public:
    using PllAttributes_CpllQpll::PllAttributes_CpllQpll;
    void Compute(const PllConfig& setting) override;

    // QPLL FBDIV: the feedback divider minus 2.
    quint16 QpllFbDiv() const { return qpllFbDiv; }

private:
    quint16 qpllFbDiv = 0;
};

class PllAttributes_Gthu : public PllAttributes_GthuGtyu
{
public:
    using PllAttributes_GthuGtyu::PllAttributes_GthuGtyu;
};

class PllAttributes_Gtyu : public PllAttributes_GthuGtyu
{
public:
    using PllAttributes_GthuGtyu::PllAttributes_GthuGtyu;
};
