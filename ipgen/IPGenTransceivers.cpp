#include "IPGenTransceivers.h"

#include "HdlArchive.h"
#include "IPGenShell.h"

#include "common/GigaText.h"
#include "config/CfgDB.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamily.h"
#include "config/FpgaFamilyRules.h"
#include "config/FpgaPin.h"
#include "transceiver/Mgt.h"
#include "transceiver/PllAttributes.h"

#include <QFile>

namespace {

constexpr int GtPinFormatInvalid = int(0x80010409u);
constexpr int GtTemplateReadFailed = int(0x8003048bu);
constexpr int GtScriptWriteFailed = int(0x8003048cu);
constexpr int GtTxDiffReadFailed = int(0x80030482u);
constexpr int GtTxDiffWriteFailed = int(0x80030483u);

quint64 GtLimit66() { return ParseGigaText(QStringLiteral("6.6")); }
quint64 GtLimit16375() { return ParseGigaText(QStringLiteral("16.375")); }

int GtUserWidthFor(quint64 rate)
{
    if (rate <= GtLimit66())
        return 32;
    return rate <= GtLimit16375() ? 64 : 128;
}

}  // namespace

FreeRunningDivider ComputeFreeRunningDivider(const QString& family, quint64 refClock, double upstreamUserClock,
                                             double downstreamUserClock)
{
    FreeRunningDivider result;
    constexpr quint64 VersalLimit = 300000000u;
    if (IsVersalFamily(family)) {
        if (refClock <= VersalLimit)
            return result;
        quint32 m = 2;
        while (refClock / m > VersalLimit)
            ++m;
        if (m > 8) {
            result.factor = 2;
            result.divider = (m + 1) / 2;
        } else {
            result.divider = m;
        }
        return result;
    }
    const double lowest = qMin(upstreamUserClock, downstreamUserClock);
    quint32 m = 1;
    // Without a user clock (no attribute set for the pair) there is no
    // bound to stay below.
    if (lowest > 0 && double(refClock) >= lowest) {
        m = 2;
        while (double(quint64(double(refClock) / m)) >= lowest)
            ++m;
    }
    if ((IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family)) && m > 8) {
        result.factor = 2;
        m = (m + 1) / 2;
    }
    while (quint64(upstreamUserClock) / m > 100000000u)
        ++m;
    result.divider = m;
    return result;
}

IPGenTransceivers::IPGenTransceivers(QObject* parent) : IpInsertBase(parent)
{
}

void IPGenTransceivers::SetConfiguration(CfgDB* configuration, IPCache* ipCache)
{
    SetLinkSettings(configuration->CoreInsertion()->LinkSettings());
    cache = ipCache;
}

void IPGenTransceivers::SetLinkSettings(CfgDBLinkSettings* link)
{
    linkSettings = link;
    refClock = &link->RefClock();
}

// ---------------------------------------------------------------------------

IPGenTransceiversXil::IPGenTransceiversXil(IPGenShell* shellLink, QObject* parent)
    : IPGenTransceivers(parent), shell(shellLink)
{
}

QString IPGenTransceiversXil::SourceFolder() const
{
    return QStringLiteral("%1/src").arg(WorkFolder());
}

QString IPGenTransceiversXil::FormatValue(double value)
{
    return QString::number(value, 'g', 12);
}

QString IPGenTransceiversXil::GtType() const
{
    return linkSettings->Upstream().MGTType();
}

QString IPGenTransceiversXil::RefClockMHz() const
{
    return FormatValue(refClock->Frequency() / 1000000.0);
}

quint64 IPGenTransceiversXil::ReceiveRate() const
{
    const quint32 division = qMax(1u, linkSettings->Downstream().LinkRateDivision());
    return refClock->LineRate() / division;
}

QString IPGenTransceiversXil::TxLineRate() const
{
    return FormatValue(double(refClock->LineRate()) / 1e9);
}

QString IPGenTransceiversXil::RxLineRate() const
{
    const double division = qMax(1u, linkSettings->Downstream().LinkRateDivision());
    return FormatValue(double(refClock->LineRate()) / division / 1e9);
}

int IPGenTransceiversXil::TxUserDataWidth() const
{
    return GtUserWidthFor(refClock->LineRate());
}

int IPGenTransceiversXil::RxUserDataWidth() const
{
    return GtUserWidthFor(ReceiveRate());
}

int IPGenTransceiversXil::TxIntDataWidth() const
{
    if (GtType() == QLatin1String("GTH"))
        return 32;
    return refClock->LineRate() <= GtLimit66() ? 32 : 64;
}

int IPGenTransceiversXil::RxIntDataWidth() const
{
    if (GtType() == QLatin1String("GTH"))
        return 32;
    return ReceiveRate() <= GtLimit66() ? 32 : 64;
}

QString IPGenTransceiversXil::TxProgDivFrequency() const
{
    return FormatValue(double(refClock->LineRate()) / 1000000.0 / TxIntDataWidth());
}

QString IPGenTransceiversXil::RefClockDivider(quint64 downstreamRate) const
{
    const quint64 reference = quint64(refClock->Frequency());
    const quint64 lineRate = refClock->LineRate();
    if (downstreamRate == 0)
        downstreamRate = ReceiveRate();
    const quint64 upstreamClock = lineRate / quint64(CfgDBUpstream::UserDataWidth(lineRate));
    const quint64 downstreamClock = downstreamRate / quint64(CfgDBDownstream::UserDataWidth(downstreamRate));
    const FreeRunningDivider divider = ComputeFreeRunningDivider(
        linkSettings->Fpga().Family(), reference, double(upstreamClock), double(downstreamClock));
    return FormatValue(double(reference) / divider.divider / divider.factor / 1e6);
}

QString IPGenTransceiversXil::PllTypeText()
{
    MgtXilIP* side = ipSide ? ipSide : MgtXil::Instances().ip;
    QString text = side->PllTypeName();
    if (text == QLatin1String("QPLL"))
        text += QString::number(side->QpllIndex());
    linkSettings->Upstream().SetPllName(text);
    return text;
}

QString IPGenTransceiversXil::ChannelList(const QStringList& sites)
{
    return sites.join(QLatin1Char(' '));
}

QString IPGenTransceiversXil::RefClockSource(const QStringList& sites) const
{
    QString clock = QStringLiteral("clk%1").arg(refClock->RefClock());
    const int upstreamBank = linkSettings->Upstream().Bank().toInt();
    const int clockBank = refClock->Bank().toInt();
    if (upstreamBank != clockBank) {
        const int difference = upstreamBank - clockBank;
        clock += difference > 0 ? QStringLiteral("-%1").arg(difference) : QStringLiteral("+%1").arg(-difference);
    }
    QStringList pairs;
    for (const QString& site : sites)
        pairs << site + QLatin1Char(' ') + clock;
    return pairs.join(QLatin1Char(' '));
}

int IPGenTransceiversXil::RetrieveTransceiverSites()
{
    StartItem(IpInsertItem::TransceiverSites);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::TransceiverSites, InsertionProgressState::Running));
    QStringList sites;
    int result = shell ? shell->SendCmd(QStringLiteral("set_property design_mode PinPlanning [current_fileset]"), nullptr)
                       : int(0x80010403u);
    if (result == 0) {
        QString reply;
        result = shell->SendCmd(QStringLiteral("open_io_design -name io_1"), &reply);
    }
    if (result == 0) {
        const CfgDBFpga& fpga = linkSettings->Fpga();
        QList<FpgaPinMgt*> pins;
        if (FpgaFamily* family = FpgaDb::Instance()->FindFamily(fpga.Family()))
            if (Fpga* part = family->FindPart(fpga.Part(), false))
                pins = part->BankMgtPins(linkSettings->Upstream().Bank());
        const std::array<bool, 4> enables = linkSettings->Upstream().MgtEnables();
        for (const FpgaPinMgt* pin : pins) {
            const int index = pin->MgtPinIndex();
            if (pin->MgtPinType() != 0 || pin->Polarity() != 0 || index < 0 || index > 3 || !enables[size_t(index)])
                continue;
            QString reply;
            result = shell->SendCmd(QStringLiteral("get_sites -of_objects [get_package_pins %1]").arg(pin->Name()),
                                    &reply);
            if (result != 0)
                continue;
            const QStringList parts = reply.trimmed().split(QLatin1Char('_'));
            if (parts.size() != 3) {
                result = GtPinFormatInvalid;
                break;
            }
            sites << parts.at(2);
        }
    }
    linkSettings->Upstream().SetTransceiverSites(sites);
    if (result == 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::TransceiverSites, InsertionProgressState::Done));
        EmitLog(QStringLiteral("Retrieve transceiver sites."), ZarLog::Info);
        FinishItem(FinishDone);
        return 0;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::TransceiverSites, InsertionProgressState::Failed));
    EmitLog(QStringLiteral("Failed to retrieve transceiver sites."), ZarLog::Error, true);
    FinishItem(FinishError);
    return result;
}

int IPGenTransceiversXil::Generate()
{
    StartItem(IpInsertItem::GenerateTransceivers);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateTransceivers, InsertionProgressState::Running));
    int result = GenerateTclFiles();
    if (result == 0)
        result = WriteTxDiffCtrlScript();
    if (result == 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateTransceivers, InsertionProgressState::Done));
        EmitLog(QStringLiteral("Generated transceiver."), ZarLog::Info);
        FinishItem(FinishDone);
        return 0;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateTransceivers, InsertionProgressState::Failed));
    EmitLog(QStringLiteral("Failed to generate transceiver."), ZarLog::Error, true);
    FinishItem(FinishError);
    return result;
}

int IPGenTransceiversXil::ReadTemplate(const QString& path, QByteArray* text)
{
    if (!TakeTemplate(path, text))
        return LogCode(GtTemplateReadFailed);
    return 0;
}

int IPGenTransceiversXil::WriteScript(const QString& path, const QByteArray& text)
{
    if (!WriteFileAtomically(path, text))
        return LogCode(GtScriptWriteFailed);
    return 0;
}

int IPGenTransceiversXil::GenerateTclFiles()
{
    ipSide = MgtXil::Instances().ip;
    const quint64 reference = quint64(refClock->Frequency());
    dividerSetting = PllConfig();
    ipSide->PllConfiguration(reference, refClock->LineRate(), &dividerSetting);
    const QStringList sites = linkSettings->Upstream().TransceiverSites();
    if (shell) {
        QString version;
        const int result = shell->CheckVivadoVersion(&version);
        if (result != 0)
            return result;
    }
    const QString family = linkSettings->Fpga().Family();
    if (IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family) || IsVersalFamily(family))
        return GenerateUltraScale(sites);
    return GenerateSevenSeries();
}

int IPGenTransceiversXil::GenerateSevenSeries()
{
    const QString family = linkSettings->Fpga().Family();
    const QString type = GtType();
    const quint64 reference = quint64(refClock->Frequency());
    const quint64 lineRate = refClock->LineRate();

    const QByteArray dfe = type == QLatin1String("GTH") ? "DFE-Auto_(no_sliding_TAP)" : "DFE-Auto";
    QByteArray equalisation = "LPM-Auto";
    const quint32 equalization = linkSettings->Downstream().Equalization();
    if ((equalization == 0 && lineRate > GtLimit66()) || equalization == 2)
        equalisation = dfe;

    const bool gtp = IsArtix7Family(family) || (IsZynq7000Family(family) && type == QLatin1String("GTP"));
    int rxWidth = 32;
    int txWidth = 32;
    QString pllType;
    if (gtp) {
        pllType = QStringLiteral("PLL%1").arg(ipSide->SharedPllIndex());
    } else {
        rxWidth = RxUserDataWidth();
        txWidth = TxUserDataWidth();
        pllType = ipSide->PllTypeName();
    }

    quint64 downstreamRate = 0;
    if (PllAttributes* attributes = ipSide->SelectPll(reference, lineRate))
        downstreamRate = quint64(attributes->DownstreamRate() * 1000000.0);
    const quint64 upstreamClock = lineRate / quint64(CfgDBUpstream::UserDataWidth(lineRate));
    const quint64 downstreamClock =
        downstreamRate / quint64(CfgDBDownstream::UserDataWidth(downstreamRate));
    const FreeRunningDivider divider =
        ComputeFreeRunningDivider(family, reference, double(upstreamClock), double(downstreamClock));
    const double freeRunning = double(reference) / 1e6 / divider.divider;

    const QByteArray refClockText = QByteArray::number(double(reference) / 1e6, 'f', 3);
    const QList<QPair<QByteArray, QByteArray>> values{
        {"<CPLL_REFCLK_DIV>", QByteArray::number(dividerSetting.refDiv)},
        {"<QPLL_REFCLK_DIV>", QByteArray::number(dividerSetting.refDiv)},
        {"<CPLL_FBDIV>", QByteArray::number(dividerSetting.fbDiv)},
        {"<QPLL_FB_DIV>", QByteArray::number(dividerSetting.fbDiv)},
        {"<CPLL_FBDIV_45>", QByteArray::number(dividerSetting.fb45Div)},
        {"<TX_OUT_DIV>", QByteArray::number(dividerSetting.txOutDiv)},
        {"<RX_OUT_DIV>", QByteArray::number(dividerSetting.rxOutDiv)},
        {"<RX_EQ_MODE>", equalisation},
        {"<FREERUN_FREQUENCY>", QByteArray::number(freeRunning, 'g', 6)},
        {"<RX_USER_DATA_WIDTH>", QByteArray::number(rxWidth)},
        {"<TX_USER_DATA_WIDTH>", QByteArray::number(txWidth)},
        {"<RX_LINE_RATE>", RxLineRate().toLatin1()},
        {"<TX_LINE_RATE>", TxLineRate().toLatin1()},
        {"<RX_REFCLK_FREQUENCY>", refClockText},
        {"<TX_REFCLK_FREQUENCY>", refClockText},
        {"<RX_PLL_TYPE>", pllType.toLatin1()},
        {"<TX_PLL_TYPE>", pllType.toLatin1()},
    };
    for (const char* name : {"zri_gtp7s_x.tcl", "zri_gtx7s_x.tcl", "zri_gth7s_x.tcl"}) {
        const QString path = QStringLiteral("%1/%2").arg(SourceFolder(), QLatin1String(name));
        if (!QFile::exists(path))
            continue;
        QByteArray text;
        int result = ReadTemplate(path, &text);
        if (result != 0)
            return result;
        for (const auto& value : values)
            text.replace(value.first, value.second);
        QString output = path;
        result = WriteScript(output.replace(QLatin1String("_x.tcl"), QLatin1String(".tcl")), text);
        if (result != 0)
            return result;
    }
    return 0;
}

int IPGenTransceiversXil::GenerateUltraScale(const QStringList& sites)
{
    const QString path = QStringLiteral("%1/zri_gt_x.tcl").arg(SourceFolder());
    QByteArray text;
    int result = ReadTemplate(path, &text);
    if (result != 0)
        return result;

    const quint64 lineRate = refClock->LineRate();
    const quint32 equalization = linkSettings->Downstream().Equalization();
    const bool dfe = (equalization == 0 && lineRate > GtLimit66()) || equalization == 2;
    const double receiveGbps = double(lineRate) / qMax(1u, linkSettings->Downstream().LinkRateDivision()) / 1e9;
    double corner = receiveGbps / 12.5 * 7.4985003;
    if (corner > 10 || corner < 0)
        corner = 10;

    const QString pllType = PllTypeText();
    const QString first = sites.value(0);
    const QList<QPair<const char*, QString>> values{
        {"<GT_TYPE>", GtType()},
        {"<CHANNEL_ENABLE>", ChannelList(sites)},
        {"<INS_LOSS_NYQ>", QString::number(dfe ? 20 : 4)},
        {"<TX_MASTER_CHANNEL>", first},
        {"<TX_PLL_TYPE>", pllType},
        {"<TX_LINE_RATE>", TxLineRate()},
        {"<TX_REFCLK_FREQUENCY>", RefClockMHz()},
        {"<TX_USER_DATA_WIDTH>", QString::number(TxUserDataWidth())},
        {"<TX_INT_DATA_WIDTH>", QString::number(TxIntDataWidth())},
        {"<RX_MASTER_CHANNEL>", first},
        {"<RX_PLL_TYPE>", pllType},
        {"<RX_LINE_RATE>", RxLineRate()},
        {"<RX_REFCLK_FREQUENCY>", RefClockMHz()},
        {"<RX_USER_DATA_WIDTH>", QString::number(RxUserDataWidth())},
        {"<RX_EQ_MODE>", dfe ? QStringLiteral("DFE") : QStringLiteral("LPM")},
        {"<RX_INT_DATA_WIDTH>", QString::number(RxIntDataWidth())},
        {"<RX_REFCLK_SOURCE>", RefClockSource(sites)},
        {"<TX_REFCLK_SOURCE>", RefClockSource(sites)},
        {"<FREERUN_FREQUENCY>", RefClockDivider()},
        {"<TXPROGDIV_FREQ_SOURCE>", pllType},
        {"<TXPROGDIV_FREQ_VAL>", TxProgDivFrequency()},
        {"<PLL_TYPE>", pllType},
        {"<RX_JTOL_FC>", QString::number(corner, 'g', 6)},
    };
    for (const auto& value : values)
        text.replace(QByteArray(value.first), value.second.toUtf8());
    QString output = path;
    return WriteScript(output.replace(QLatin1String("_x.tcl"), QLatin1String(".tcl")), text);
}

int IPGenTransceiversXil::WriteTxDiffCtrlScript()
{
    const QString path = QStringLiteral("%1/src/%2").arg(WorkFolder(), QStringLiteral("vio_txdiffctrl_x.tcl"));
    QByteArray text;
    if (!TakeTemplate(path, &text))
        return LogCode(GtTxDiffReadFailed);
    QString output = path;
    if (!WriteFileAtomically(output.replace(QLatin1String("_x.tcl"), QLatin1String(".tcl")), text))
        return LogCode(GtTxDiffWriteFailed);
    return 0;
}
