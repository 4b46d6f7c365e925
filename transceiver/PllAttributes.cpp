#include "PllAttributes.h"

#include "RxCdrProbe.h"

#include "common/GigaText.h"
#include "common/ZarDbgCfg.h"
#include "config/CfgDBLinkSettings.h"

#include <initializer_list>
#include <utility>

namespace {

using PllCodeMap = std::initializer_list<std::pair<quint32, quint16>>;

// Looks a divider value up in a code table; a value that the table does not
// list leaves the code as it was.
void PllLookUpCode(const PllCodeMap& table, quint32 value, quint16* code)
{
    for (const auto& entry : table)
        if (entry.first == value) {
            *code = entry.second;
            return;
        }
}

// RefDiv of the GTX/GTH and UltraScale PLLs, and the CPLL feedback divider.
const PllCodeMap PllDividerCodes{{1, 16}, {2, 0},  {3, 1},   {4, 2},   {5, 3},  {6, 5},
                                 {8, 6},  {10, 7}, {12, 13}, {16, 14}, {20, 15}};
const PllCodeMap PllGtpRefDivCodes{{1, 16}, {2, 0}};
const PllCodeMap PllGtpFbDivCodes{{1, 16}, {2, 0}, {3, 1}, {4, 2}, {5, 3}};
const PllCodeMap PllFbDiv45Codes{{4, 0}, {5, 1}};
const PllCodeMap PllSevenSeriesQpllFbDivCodes{{16, 32}, {20, 48},  {32, 96},  {40, 128},
                                              {64, 224}, {66, 320}, {80, 288}, {100, 368}};
const PllCodeMap PllGtpOutDivCodes{{1, 0}, {2, 1}, {4, 2}, {8, 3}};
const PllCodeMap PllGtxGthOutDivCodes{{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}};
const PllCodeMap PllUltraScaleOutDivCodes{{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}};

// The GTX/GTH quad's configuration word for its VCO band.
constexpr quint16 PllQpllCfgLowerBand = 0x01C1;
constexpr quint16 PllQpllCfgUpperBand = 0x0181;
constexpr quint16 PllCfgHigh = 0x0068;

// The reference clocks of the link's two ends may differ by this much.
constexpr qint32 PllCdrPpm = 200;

}  // namespace

quint64 AutoDownstreamRate(quint64 lineRate)
{
    quint64 rate = lineRate;
    while (rate != 0) {
        if (rate <= Q_UINT64_C(1563000000)) {
            while (rate != 0 && rate <= Q_UINT64_C(650000000))
                rate *= 2;
            return rate;
        }
        rate /= 2;
    }
    return 0;
}

quint32 Clk25Divider(double refClock)
{
    quint32 divider = 1;
    double megahertz = refClock / 1e6;
    while (megahertz > 25.0) {
        if (divider > 31)
            break;
        ++divider;
        megahertz -= 25.0;
    }
    return divider;
}

PllAttributes::PllAttributes(const CfgDBLinkSettings* context)
    : context(context)
{
}

PllAttributes::~PllAttributes() = default;

void PllAttributes::Compute(const PllConfig& setting)
{
    const double rate = PllLinkSettings(context).Downstream().SymLink() ? DividedDownstreamRate(setting.lineRate)
                                                                        : AutoDownstreamRate(setting.lineRate);
    downstreamRate = rate / 1e6;
}

double PllAttributes::AutoDownstreamRate(quint64 lineRate) const
{
    return double(::AutoDownstreamRate(lineRate));
}

double PllAttributes::DividedDownstreamRate(quint64 lineRate) const
{
    // The project never stores a division of 0; a damaged value must not
    // divide by zero.
    const quint32 division = qMax(PllLinkSettings(context).Downstream().LinkRateDivision(), 1u);
    return double(lineRate / division);
}

const RxCdrProbe* PllAttributes::RxCdrTable() const
{
    return nullptr;
}

quint32 PllAttributes::Clk25Div(const PllConfig& setting) const
{
    // Reference clocks of 2^31 MHz and more do not occur; they read as
    // negative here and give 0 like a clock below 1 MHz.
    const qint32 megahertz = qint32(setting.refClock / 1000000);
    if (megahertz <= 0)
        return 0;
    return quint32((megahertz - 1) / 25 + 1);
}

quint16 PllAttributes::Clk25Code(const PllConfig& setting) const
{
    return quint16(Clk25Div(setting) - 1);
}

void PllAttributes_Gtp::Compute(const PllConfig& setting)
{
    PllAttributes::Compute(setting);
    PllLookUpCode(PllGtpRefDivCodes, setting.refDiv, &refClkDivCode);
    cfgLow = PllQpllCfgLowerBand;
    cfgHigh = PllCfgHigh;
    PllLookUpCode(PllFbDiv45Codes, setting.fb45Div, &fbDiv45Code);
    PllLookUpCode(PllGtpFbDivCodes, setting.fbDiv, &fbDivCode);
    rxClk25DivCode = Clk25Code(setting);
    txClk25DivCode = Clk25Code(setting);
    PllLookUpCode(PllGtpOutDivCodes, setting.txOutDiv, &txOutDivCode);
    PllLookUpCode(PllGtpOutDivCodes, setting.rxOutDiv, &rxOutDivCode);
}

void PllAttributes_CpllQpll::ComputeSharedCodes(const PllConfig& setting, bool outDiv32)
{
    const PllCodeMap& outDivCodes = outDiv32 ? PllUltraScaleOutDivCodes : PllGtxGthOutDivCodes;
    PllLookUpCode(PllDividerCodes, setting.refDiv, &qpllRefClkDivCode);
    rxClk25DivCode = Clk25Code(setting);
    PllLookUpCode(PllDividerCodes, setting.refDiv, &cpllRefClkDivCode);
    PllLookUpCode(PllFbDiv45Codes, setting.fb45Div, &cpllFbDiv45Code);
    PllLookUpCode(PllDividerCodes, setting.fbDiv, &cpllFbDivCode);
    txClk25DivCode = Clk25Code(setting);
    PllLookUpCode(outDivCodes, setting.txOutDiv, &txOutDivCode);
    PllLookUpCode(outDivCodes, setting.rxOutDiv, &rxOutDivCode);
}

PllAttributes_GtxGth::PllAttributes_GtxGth(const CfgDBLinkSettings* context, bool linkWidth64, RxCdr cdr)
    : PllAttributes_CpllQpll(context)
    , rxCdrWords(cdr.wordCount, 0)
    , linkWidth64(linkWidth64)
    , rxCdr(std::move(cdr))
{
}

PllAttributes_GtxGth::~PllAttributes_GtxGth() = default;

void PllAttributes_GtxGth::Compute(const PllConfig& setting)
{
    PllAttributes::Compute(setting);
    ComputeSharedCodes(setting, false);
    if (!setting.qpll) {
        qpllCfgLow = PllQpllCfgLowerBand;
    } else {
        static const quint64 lowerMin = ParseGigaText(QStringLiteral("5.93"));
        static const quint64 lowerMax = ParseGigaText(QStringLiteral("8.0"));
        static const quint64 upperMin = ParseGigaText(QStringLiteral("9.80"));
        static const quint64 upperMax = ParseGigaText(QStringLiteral("12.5"));
        if (setting.vco >= lowerMin && setting.vco <= lowerMax)
            qpllCfgLow = PllQpllCfgLowerBand;
        else if (setting.vco >= upperMin && setting.vco <= upperMax)
            qpllCfgLow = PllQpllCfgUpperBand;
    }
    qpllCfgHigh = PllCfgHigh;
    PllLookUpCode(PllSevenSeriesQpllFbDivCodes, setting.fbDiv, &qpllFbDivCode);
    qpllFbDivRatio = setting.fbDiv == 66 ? 0 : 1;
    rxIntDataWidth = 1;
    rxDataWidthCode = linkWidth64 ? 6 : 4;
    ApplyRxCdr(setting);
    rxCdrConfig = DownstreamRate() >= 800.0 ? rxCdr.fastConfig : rxCdr.slowConfig;
}

const RxCdrProbe* PllAttributes_GtxGth::RxCdrTable() const
{
    return rxCdr.table.get();
}

void PllAttributes_GtxGth::ApplyRxCdrRow(const PllConfig& setting)
{
    const RxCdrProbe* cdrTable = RxCdrTable();
    if (!cdrTable)
        return;
    const QString equalizer = setting.equalizer ? QStringLiteral("DFE") : QStringLiteral("LPM");
    const RxCdrProbeItem* row = cdrTable->Find(qint32(setting.rxOutDiv), setting.lineRate, equalizer, PllCdrPpm);
    if (!row)
        return;
    const QVector<quint16> words = ::RxCdrWords(row->cdrText);
    for (int i = 0; i < rxCdrWords.size() && i < words.size(); ++i)
        rxCdrWords[i] = words.at(i);
}

PllAttributes_Gth::PllAttributes_Gth(const CfgDBLinkSettings* context)
    : PllAttributes_Gth(context, ZarDbgCfg().LinkWidth64())
{
}

PllAttributes_Gth::PllAttributes_Gth(const CfgDBLinkSettings* context, bool linkWidth64)
    : PllAttributes_GtxGth(context, linkWidth64,
                           {std::make_unique<RxCdrProbe_Gth>(), 6, QStringLiteral("x\"0002007FE0800C2200018\""),
                            QStringLiteral("x\"0002007FE0400C2200018\"")})
{
}

void PllAttributes_Gth::ApplyRxCdr(const PllConfig& setting)
{
    ApplyRxCdrRow(setting);
}

PllAttributes_Gtx::PllAttributes_Gtx(const CfgDBLinkSettings* context)
    : PllAttributes_Gtx(context, ZarDbgCfg().LinkWidth64())
{
}

PllAttributes_Gtx::PllAttributes_Gtx(const CfgDBLinkSettings* context, bool linkWidth64)
    : PllAttributes_GtxGth(context, linkWidth64,
                           {std::make_unique<RxCdrProbe_Gtx>(), 5, QStringLiteral("x\"03000023ff40100020\""),
                            QStringLiteral("x\"03000023ff40080020\"")})
{
}

void PllAttributes_Gtx::ApplyRxCdr(const PllConfig& setting)
{
    ApplyRxCdrRow(setting);
}

void PllAttributes_GthuGtyu::Compute(const PllConfig& setting)
{
    PllAttributes::Compute(setting);
    ComputeSharedCodes(setting, true);
    qpllFbDiv = quint16(setting.fbDiv - 2);
}
