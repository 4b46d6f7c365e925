#include "DrpEnc.h"

#include "CPll.h"
#include "PllAttributes.h"
#include "QPll.h"

namespace {

// DRP addresses of the GTP quad's PLL registers, by PLL.
struct DrpGtpPllAddresses
{
    quint32 refClkDiv;
    quint32 cfg0;
    quint32 cfg1;
    quint32 fbDiv45;
    quint32 fbDiv;
};

const DrpGtpPllAddresses DrpGtpPll0{0x04, 0x02, 0x03, 0x04, 0x04};
const DrpGtpPllAddresses DrpGtpPll1{0x2B, 0x2C, 0x2C, 0x2B, 0x2B};

// Channel registers of the 7-series transceivers.
constexpr quint32 DrpRxClk25DivAddress = 0x11;
constexpr quint32 DrpTxClk25DivAddress = 0x6A;
constexpr quint32 DrpOutDivAddress = 0x88;
constexpr quint32 DrpRxCdrCfg0Address = 0xA8;

}  // namespace

quint64 DrpWord(quint32 lane, quint32 address, quint32 data, quint32 mask, bool lastLane)
{
    return quint64(mask & 0xFFFFu) | quint64(data & 0xFFFFu) << 16 | quint64(address & 0xFFFu) << 32 |
           quint64(lane & 0xFu) << 44 | (lastLane ? Q_UINT64_C(1) << 51 : 0);
}

QVector<quint32> DrpEnc::EnabledLanes() const
{
    // A quad has four channels; lane 4 is its common block, so a longer
    // list must not reach it.
    QVector<quint32> lanes;
    for (int i = 0; i < enables.size() && i < int(DrpCommonLane); ++i)
        if (enables.at(i) != 0)
            lanes.append(quint32(i));
    return lanes;
}

void DrpEnc_Gtp::Encode(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto* codes = dynamic_cast<const PllAttributes_Gtp*>(attributes);
    if (!codes || !writes)
        return;
    const DrpGtpPllAddresses& pllAddress = pllSelector == 0 ? DrpGtpPll0 : DrpGtpPll1;
    writes->append(DrpWord(DrpCommonLane, pllAddress.refClkDiv, quint32(codes->RefClkDivCode()) << 9, 0x3E00));
    writes->append(DrpWord(DrpCommonLane, pllAddress.cfg0, codes->CfgLow(), 0xFFFF));
    writes->append(DrpWord(DrpCommonLane, pllAddress.cfg1, codes->CfgHigh(), 0x07FF));
    writes->append(DrpWord(DrpCommonLane, pllAddress.fbDiv45, quint32(codes->FbDiv45Code()) << 7, 0x0080));
    writes->append(DrpWord(DrpCommonLane, pllAddress.fbDiv, codes->FbDivCode(), 0x003F));
    for (const quint32 lane : EnabledLanes()) {
        writes->append(DrpWord(lane, DrpRxClk25DivAddress, quint32(codes->RxClk25DivCode()) << 6, 0x07C0));
        writes->append(DrpWord(lane, DrpTxClk25DivAddress, codes->TxClk25DivCode(), 0x003F));
        writes->append(DrpWord(lane, DrpOutDivAddress, quint32(codes->TxOutDivCode()) << 4, 0x0070));
        writes->append(DrpWord(lane, DrpOutDivAddress, codes->RxOutDivCode(), 0x0007));
    }
}

void DrpEnc_CpllQpll::SetPll(Pll* pll)
{
    DrpEnc::SetPll(pll);
    if (dynamic_cast<CPll*>(pll))
        cpll = true;
    else if (dynamic_cast<QPll*>(pll))
        cpll = false;
}

void DrpEnc_CpllQpll::Encode(const PllAttributes* attributes, QVector<quint64>* writes)
{
    if (!writes || !Accepts(attributes))
        return;
    if (cpll)
        EncodeCpll(attributes, writes);
    else
        EncodeQpll(attributes, writes);
    EncodeChannel(attributes, writes);
}

bool DrpEnc_GtxGth::Accepts(const PllAttributes* attributes) const
{
    return dynamic_cast<const PllAttributes_GtxGth*>(attributes) != nullptr;
}

void DrpEnc_GtxGth::EncodeCpll(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GtxGth&>(*attributes);
    for (const quint32 lane : EnabledLanes()) {
        writes->append(DrpWord(lane, 0x5E, quint32(codes.CpllRefClkDivCode()) << 8, 0x1F00));
        writes->append(DrpWord(lane, 0x5E, quint32(codes.CpllFbDiv45Code()) << 7, 0x0080));
        writes->append(DrpWord(lane, 0x5E, codes.CpllFbDivCode(), 0x007F));
    }
}

void DrpEnc_GtxGth::EncodeQpll(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GtxGth&>(*attributes);
    writes->append(DrpWord(DrpCommonLane, 0x33, quint32(codes.QpllRefClkDivCode()) << 11, 0xF800));
    writes->append(DrpWord(DrpCommonLane, 0x32, codes.QpllCfgLow(), 0xFFFF));
    writes->append(DrpWord(DrpCommonLane, 0x33, codes.QpllCfgHigh(), 0x07FF));
    writes->append(DrpWord(DrpCommonLane, 0x36, codes.QpllFbDivCode(), 0x03FF));
    writes->append(DrpWord(DrpCommonLane, 0x37, quint32(codes.QpllFbDivRatio()) << 6, 0x0040));
}

void DrpEnc_GtxGth::EncodeChannel(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GtxGth&>(*attributes);
    const QVector<quint32> lanes = EnabledLanes();
    for (const quint32 lane : lanes) {
        // RX_INT_DATAWIDTH, RX_DATA_WIDTH and RX_CLK25_DIV share a register.
        const quint32 widths = quint32(codes.RxIntDataWidth()) << 3 | codes.RxDataWidthCode();
        const quint32 data = (widths << 5 | codes.RxClk25DivCode()) << 6;
        writes->append(DrpWord(lane, DrpRxClk25DivAddress, data, 0x7FC0));
        writes->append(DrpWord(lane, DrpTxClk25DivAddress, codes.TxClk25DivCode(), 0x001F));
        writes->append(DrpWord(lane, DrpOutDivAddress, quint32(codes.TxOutDivCode()) << 4, 0x0070));
        writes->append(DrpWord(lane, DrpOutDivAddress, codes.RxOutDivCode(), 0x0007));
        EncodeRxCdr(codes, writes, lane, lane == lanes.last());
    }
}

void DrpEnc_Gth::EncodeRxCdr(const PllAttributes_GtxGth& attributes, QVector<quint64>* writes, quint32 lane,
                             bool lastLane)
{
    const QVector<quint16>& words = attributes.RxCdrWords();
    for (int i = 0; i < 6; ++i)
        writes->append(DrpWord(lane, DrpRxCdrCfg0Address + quint32(i), words.value(i), 0xFFFF, i == 5 && lastLane));
}

void DrpEnc_Gtx::EncodeRxCdr(const PllAttributes_GtxGth& attributes, QVector<quint64>* writes, quint32 lane,
                             bool lastLane)
{
    const QVector<quint16>& words = attributes.RxCdrWords();
    for (int i = 0; i < 4; ++i)
        writes->append(DrpWord(lane, DrpRxCdrCfg0Address + quint32(i), words.value(i), 0xFFFF));
    writes->append(DrpWord(lane, DrpRxCdrCfg0Address + 4, words.value(4), 0x00FF, lastLane));
}

bool DrpEnc_GthuGtyu::Accepts(const PllAttributes* attributes) const
{
    return dynamic_cast<const PllAttributes_GthuGtyu*>(attributes) != nullptr;
}

void DrpEnc_GthuGtyu::EncodeCpll(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GthuGtyu&>(*attributes);
    for (const quint32 lane : EnabledLanes()) {
        writes->append(DrpWord(lane, 0x2A, quint32(codes.CpllRefClkDivCode()) << 11, 0xF800));
        writes->append(DrpWord(lane, 0x28, quint32(codes.CpllFbDiv45Code()) << 7, 0x0080));
        writes->append(DrpWord(lane, 0x28, codes.CpllFbDivCode(), 0x007F));
    }
}

void DrpEnc_GthuGtyu::EncodeQpll(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GthuGtyu&>(*attributes);
    const auto* quad = dynamic_cast<const QPll*>(EncodedPll());
    // QPLL1's registers lie 0x40 above QPLL0's.
    const quint32 offset = quad && quad->QpllIndex() == 1 ? 0x40 : 0x00;
    writes->append(DrpWord(DrpCommonLane, 0x18 + offset, quint32(codes.QpllRefClkDivCode()) << 7, 0x0F80));
    writes->append(DrpWord(DrpCommonLane, 0x14 + offset, codes.QpllFbDiv(), 0x00FF));
}

void DrpEnc_GthuGtyu::EncodeChannel(const PllAttributes* attributes, QVector<quint64>* writes)
{
    const auto& codes = static_cast<const PllAttributes_GthuGtyu&>(*attributes);
    for (const quint32 lane : EnabledLanes()) {
        writes->append(DrpWord(lane, 0x6D, quint32(codes.RxClk25DivCode()) << 3, 0x00F8));
        writes->append(DrpWord(lane, 0x7A, quint32(codes.TxClk25DivCode()) << 11, 0xF800));
        writes->append(DrpWord(lane, 0x7C, quint32(codes.TxOutDivCode()) << 8, 0x0700));
        writes->append(DrpWord(lane, 0x63, codes.RxOutDivCode(), 0x0007));
    }
}
