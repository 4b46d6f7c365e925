// The transceiver HDL of the debug core: the transceiver package, the
// 7-series family packages and channel files, the UltraScale and Versal
// transceiver wrappers and the Versal user-clock constraints.
#include "HdlArchive.h"
#include "IPGenTransceivers.h"
#include "IPGenVhdl.h"

#include "common/GigaText.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"
#include "transceiver/Mgt.h"
#include "transceiver/PllAttributes.h"

#include <QFile>
#include <QTextStream>

namespace {

constexpr int GtPkgOpenFailed = int(0x8003040bu);
constexpr int GtPkgWriteFailed = int(0x8003040cu);
constexpr int GtRxPositionInvalid = int(0x80030417u);
constexpr int GtxVcoInvalid = int(0x8003043eu);
constexpr int GtWrapperOpenFailed = int(0x80030442u);
constexpr int GtWrapperWriteFailed = int(0x80030443u);
constexpr int GtRxTxReadFailed = int(0x80030474u);
constexpr int GtRxTxWriteFailed = int(0x80030475u);
constexpr int GtUsrClkOpenFailed = int(0x8003048du);
constexpr int GtUsrClkWriteFailed = int(0x8003048eu);

QString GtFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A user clock is gated when its divider ratio is 2 on the GTX of a
// Zynq-7000 or on a Kintex-7 or Virtex-7.
bool GtUsrClkGated(quint32 ratio, const QString& family, const QString& type)
{
    return ratio == 2 && ((family == QLatin1String("Zynq-7000") && type == QLatin1String("GTX")) ||
                          family.contains(QLatin1String("Kintex-7")) || family.contains(QLatin1String("Virtex-7")));
}

// Reads a whole file of the source folder as lines and deletes it.
bool GtReadLines(const QString& path, QStringList* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    file.remove();
    *lines = text.split(QLatin1Char('\n'));
    // A final line break does not make one more line.
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return true;
}

bool GtWriteLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return WriteFileAtomically(path, bytes);
}

}  // namespace

int IPGenVhdl::RxLinkIndex(int* position) const
{
    *position = 0;
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    if (link->Downstream().LinkType() != 1)
        return 0;
    QList<int> enabled;
    for (int i = 0; i < 4; ++i)
        if (link->Upstream().MgtEnabled(i))
            enabled << i;
    int lane = 0;
    for (int i = 0; i < 4; ++i) {
        if (link->Downstream().LaneEnabled(i)) {
            lane = i;
            break;
        }
    }
    *position = lane;
    if (!enabled.contains(lane))
        return GtRxPositionInvalid;
    *position = enabled.indexOf(lane);
    return 0;
}

void IPGenVhdlXil::ClockDividerRatio(int* c, int* d) const
{
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const double reference = link->RefClock().Frequency();
    const quint64 lineRate = link->RefClock().LineRate();
    const double division = qMax(1u, link->Downstream().LinkRateDivision());
    const quint64 rxRate = quint64(double(lineRate) / division);
    const quint64 txClock = lineRate / quint64(CfgDBUpstream::UserDataWidth(lineRate));
    const double rxClock = (double(lineRate) / division) / CfgDBDownstream::UserDataWidth(rxRate);
    const quint64 truncated = IsVersalFamily(Family()) ? quint64(qint64(reference)) : quint64(reference);
    const FreeRunningDivider divider = ComputeFreeRunningDivider(Family(), truncated, double(txClock), rxClock);
    *c = int(divider.divider);
    *d = int(divider.factor);
}

QString IPGenVhdlXil::RefClkSelCode() const
{
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    int code = link->RefClock().RefClock() == 0 ? 1 : 2;
    const int order = QString::compare(link->RefClock().Bank(), link->Downstream().Bank());
    if (order < 0)
        code += 2;
    else if (order > 0)
        code += 4;
    return QLatin1Char('"') + QString::number(code, 2).rightJustified(3, QLatin1Char('0')) + QLatin1Char('"');
}

QStringList IPGenVhdlXil::TxDiffCtrlCodes(int width) const
{
    const CfgDBUpstream& upstream = coreInsertion->LinkSettings()->Upstream();
    const CfgDBTxDiffCtrl& swing = upstream.TxDiffCtrl();
    // A swing without a list of the family (never chosen on the link page)
    // takes the list's first position rather than leaving the HDL invalid.
    auto quoted = [width](const QString& code) {
        return QLatin1Char('"') + (code.isEmpty() ? QString(width, QLatin1Char('0')) : code) + QLatin1Char('"');
    };
    QStringList codes;
    for (int i = 0; i < 4; ++i)
        if (upstream.MgtEnabled(i))
            codes << quoted(swing.ValueCode(i, width));
    for (int i = 0; i < 4; ++i)
        if (!upstream.MgtEnabled(i))
            codes << quoted(swing.DefaultCode(width));
    return codes;
}

int IPGenVhdlXil::FillTransceiverPackages()
{
    const int result = FillGtPackage();
    if (result != 0 || !Is7SeriesFamily(Family()))
        return result;
    const QString type = coreInsertion->LinkSettings()->Upstream().MGTType();
    if (type == QLatin1String("GTP"))
        return FillGtpFamilyPackage();
    if (type == QLatin1String("GTX"))
        return FillGtxFamilyPackage();
    if (type == QLatin1String("GTH"))
        return FillGthFamilyPackage();
    return 0;
}

int IPGenVhdlXil::FillGtPackage()
{
    QByteArray text;
    int result = ReadTemplate(QStringLiteral("zri_gt_pkg_x.vhd"), &text, GtPkgOpenFailed);
    if (result != 0)
        return result;
    const QString family = Family();
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const QString type = link->Upstream().MGTType();
    const bool sevenSeries = Is7SeriesFamily(family);
    const double reference = link->RefClock().Frequency();
    const quint64 lineRate = link->RefClock().LineRate();
    const double division = qMax(1u, link->Downstream().LinkRateDivision());
    const quint64 rxRate = quint64(double(lineRate) / division);
    const quint32 txUser = quint32(CfgDBUpstream::UserDataWidth(lineRate));
    const quint32 rxUser = quint32(CfgDBDownstream::UserDataWidth(rxRate));
    const quint32 txInternal = quint32(link->Upstream().InternalDataWidth(lineRate));
    const quint32 rxInternal = quint32(link->Downstream().InternalDataWidth(rxRate));
    const bool shared = type == QLatin1String("GTP") || link->Upstream().ModelUpstream();
    int c = 1;
    int d = 1;
    ClockDividerRatio(&c, &d);
    int position = 0;
    const int positionResult = RxLinkIndex(&position);
    const int width = sevenSeries || (IsUltraScaleFamily(family) && type == QLatin1String("GTH")) ? 4 : 5;
    const QStringList swings = TxDiffCtrlCodes(width);

    Replace(text, "<ClkDivRatio>", QString::number(c));
    Replace(text, "<RefClkDivRatio>", QString::number(d));
    for (const char* token : {"<UseSharedPll>", "<IncludeSharedPll>", "<SharedPllReset>"})
        Replace(text, token, shared ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<SharedPllIndex>",
            QString::number(shared ? MgtXil::Instances().ip->SharedPllIndex() : 0u));
    Replace(text, "<SimGtRefClk>", GtFixed(reference / 1000000.0, 6));
    Replace(text, "<RefClkSel>", RefClkSelCode());
    Replace(text, "<KeepGtWidth>", sevenSeries ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<RxLinkIndex>", QString::number(position));
    for (int i = 0; i < 4; ++i)
        text.replace(QStringLiteral("<c_TXDIFFCTRL_%1>").arg(i).toLatin1(), swings.value(i).toLatin1());
    Replace(text, "<c_TXDIFFCTRL_WIDTH>", QString::number(width));
    Replace(text, "<RxLinkRate>", GtFixed(double(lineRate) / division / 1e9, 6));
    Replace(text, "<UsePowerGood>", sevenSeries ? QStringLiteral("0") : QStringLiteral("1"));
    const quint32 txRatio = txUser / txInternal;
    const quint32 rxRatio = rxUser / rxInternal;
    Replace(text, "<TxUsrClkDivRatio>", QString::number(txRatio));
    Replace(text, "<TxUsrClkGated>", GtUsrClkGated(txRatio, family, type) ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<TxOutClkPeriod>", GtFixed(1000.0 / ((double(lineRate) / 1e6) / txInternal), 6));
    Replace(text, "<RxUsrClkDivRatio>", QString::number(rxRatio));
    Replace(text, "<RxUsrClkGated>", GtUsrClkGated(rxRatio, family, type) ? QStringLiteral("1") : QStringLiteral("0"));
    Replace(text, "<RxOutClkPeriod>", GtFixed(1000.0 / ((double(lineRate) / division / 1e6) / rxInternal), 6));

    result = WriteOutput(QStringLiteral("zri_gt_pkg.vhd"), text, GtPkgWriteFailed);
    return result != 0 ? result : positionResult;
}

int IPGenVhdlXil::FillGtpFamilyPackage()
{
    return FillFamilyPackage(QStringLiteral("gtp"));
}

int IPGenVhdlXil::FillGtxFamilyPackage()
{
    return FillFamilyPackage(QStringLiteral("gtx"));
}

int IPGenVhdlXil::FillGthFamilyPackage()
{
    return FillFamilyPackage(QStringLiteral("gth"));
}

int IPGenVhdlXil::FillFamilyPackage(const QString& type)
{
    const QString name = QStringLiteral("%1/zri_gt_family_pkg_%2").arg(seriesFolder, type);
    QByteArray text;
    int result = ReadTemplate(name + QStringLiteral("_x.vhd"), &text, GtPkgOpenFailed);
    if (result != 0)
        return result;
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const quint64 reference = quint64(link->RefClock().Frequency());
    const quint64 lineRate = link->RefClock().LineRate();
    const bool quadPll = link->Upstream().ModelUpstream();
    MgtXilIP* side = MgtXil::Instances().ip;
    PllConfig setting;
    side->PllConfiguration(reference, lineRate, &setting);

    QString qpllCfg;
    QString message;
    result = GtxQpllConfig(type == QLatin1String("gtx") && quadPll, setting.vco, &qpllCfg, &message);
    if (result != 0) {
        EmitLog(message + CatalogueText(result), ZarLog::Error);
        return result;
    }

    Replace(text, "<PllFbDiv>", QString::number(setting.fbDiv));
    Replace(text, "<PllFbDiv45>", QString::number(setting.fb45Div));
    Replace(text, "<PllRefClkDiv>", QString::number(setting.refDiv));
    const QString clk25 = QString::number(Clk25Divider(link->RefClock().Frequency()));
    Replace(text, "<TxClk25Div>", clk25);
    Replace(text, "<RxClk25Div>", clk25);
    Replace(text, "<TxOutDiv>", QString::number(setting.txOutDiv));
    Replace(text, "<RxOutDiv>", QString::number(setting.rxOutDiv));
    if (type != QLatin1String("gtp")) {
        Replace(text, "<QPllRefClkDiv>", QString::number(setting.refDiv));
        Replace(text, "<QPllFbDiv>", QString::number(setting.fbDiv));
    }
    if (type == QLatin1String("gtx"))
        Replace(text, "<QPllCfg>", qpllCfg);

    PllAttributes* attributes = side->SelectPll(reference, lineRate);
    if (attributes) {
        const auto* cdr = dynamic_cast<const PllAttributes_GtxGth*>(attributes);
        if (cdr && type == QLatin1String("gth"))
            Replace(text, "<GthRxCdrCfg>", cdr->RxCdrConfig());
        if (cdr && type == QLatin1String("gtx"))
            Replace(text, "<GtxRxCdrCfg>", cdr->RxCdrConfig());
        Replace(text, "<RxLineBitRate>", QString::number(quint64(attributes->DownstreamRate())));
    }
    if (type == QLatin1String("gth")) {
        const bool high = setting.vco > ParseGigaText(QStringLiteral("3.3")) || quadPll;
        Replace(text, "<RxPiCfg0>", QStringLiteral("\"00\""));
        Replace(text, "<RxPiCfg1>", high ? QStringLiteral("\"11\"") : QStringLiteral("\"00\""));
        Replace(text, "<RxPiCfg2>", high ? QStringLiteral("\"11\"") : QStringLiteral("\"00\""));
        Replace(text, "<RxPiCfg3>", QStringLiteral("\"11\""));
        Replace(text, "<RxPiCfg4>", high ? QStringLiteral("'0'") : QStringLiteral("'1'"));
        Replace(text, "<RxPiCfg5>", high ? QStringLiteral("'0'") : QStringLiteral("'1'"));
        Replace(text, "<RxPiCfg6>", high ? QStringLiteral("\"100\"") : QStringLiteral("\"001\""));
    }
    return WriteOutput(name + QStringLiteral(".vhd"), text, GtPkgWriteFailed);
}

int IPGenVhdlXil::GtxQpllConfig(bool quadPll, quint64 vco, QString* word, QString* message)
{
    *word = QStringLiteral("x\"06801C1\"");
    if (!quadPll)
        return 0;
    if (vco >= ParseGigaText(QStringLiteral("5.93")) && vco <= ParseGigaText(QStringLiteral("8.0")))
        return 0;
    if (vco >= ParseGigaText(QStringLiteral("9.80")) && vco <= ParseGigaText(QStringLiteral("12.5"))) {
        *word = QStringLiteral("x\"0680181\"");
        return 0;
    }
    *message = QStringLiteral("Unexpected VCO frequency of %1 GHz for the GTX transceiver.\n")
                   .arg(QString::number(double(vco) / 1e9, 'g')) +
               QStringLiteral("Valid VCO ranges are from 5.93GHz to 8.0GHz and from 9.8GHz and 12.5GHz.\n\n");
    return GtxVcoInvalid;
}

int IPGenVhdlXil::FillGtRxTx()
{
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const QString type = link->Upstream().MGTType().toLower();
    const QString base = QStringLiteral("%1/%2/zri_gt_rx_tx_%3").arg(sourceFolder, seriesFolder, type);
    const QString path = base + QStringLiteral("_x.vhd");
    if (!QFile::exists(path))
        return 0;
    QStringList lines;
    if (!GtReadLines(path, &lines))
        return LogCode(GtRxTxReadFailed);
    const quint64 lineRate = link->RefClock().LineRate();
    const quint64 limit = ParseGigaText(QStringLiteral("6.6"));
    if (lineRate <= limit)
        RemoveBetweenMarkers(QStringLiteral("<opt_64b_tx>"), lines);
    if (lineRate / qMax(1u, link->Downstream().LinkRateDivision()) <= limit)
        RemoveBetweenMarkers(QStringLiteral("<opt_64b_rx>"), lines);
    const QString pll = MgtXil::Instances().ip->PllTypeName();
    if (pll != QLatin1String("CPLL"))
        RemoveBetweenMarkers(QStringLiteral("<opt_cpll>"), lines);
    if (pll != QLatin1String("QPLL"))
        RemoveBetweenMarkers(QStringLiteral("<opt_qpll>"), lines);
    if (!GtWriteLines(base + QStringLiteral(".vhd"), lines))
        return LogCode(GtRxTxWriteFailed);
    return 0;
}

int IPGenVhdlXil::FillGtWrapper(const QString& templatePath)
{
    const QString family = Family();
    const bool ultraScale = IsUltraScaleFamily(family);
    if (!ultraScale && !IsUltraScalePlusFamily(family) && !IsVersalFamily(family))
        return 0;
    QFile file(sourceFolder + QLatin1Char('/') + templatePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return LogCode(GtWrapperOpenFailed);
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    file.remove();

    const QString type = coreInsertion->LinkSettings()->Upstream().MGTType();
    const QString t = type == QLatin1String("GTH")   ? QStringLiteral("h")
                      : type == QLatin1String("GTY") ? QStringLiteral("y")
                                                     : type;
    text.replace(QLatin1String("<gt_rxn_in>"), QStringLiteral("gt%1rxn_in").arg(t));
    text.replace(QLatin1String("<gt_rxp_in>"), QStringLiteral("gt%1rxp_in").arg(t));
    text.replace(QLatin1String("<gt_txn_out>"), QStringLiteral("gt%1txn_out").arg(t));
    text.replace(QLatin1String("<gt_txp_out>"), QStringLiteral("gt%1txp_out").arg(t));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (ultraScale) {
        RemoveBetweenMarkers(QStringLiteral("ultrasscale_remove"), lines);
        if (type == QLatin1String("GTY"))
            RemoveBetweenMarkers(QStringLiteral("ultrasscale_gty_remove"), lines);
    }
    // Only the template's trailing "_x" goes: an instance name may hold
    // "_x" too.
    const QString folder = templatePath.section(QLatin1Char('/'), 0, 0);
    const QString fileName = templatePath.section(QLatin1Char('/'), -1);
    QString baseName = fileName.section(QLatin1Char('.'), 0, 0);
    if (baseName.endsWith(QLatin1String("_x")))
        baseName.chop(2);
    const QString suffix = fileName.section(QLatin1Char('.'), -1);
    const QString output = sourceFolder + QStringLiteral("/%1/%2.%3").arg(folder, baseName, suffix);
    if (!GtWriteLines(output, lines))
        return LogCode(GtWrapperWriteFailed);
    return 0;
}

int IPGenVhdlXil::FillGtUsrClkConstraints(const QString& templatePath)
{
    QByteArray text;
    const QString full = sourceFolder + QLatin1Char('/') + templatePath;
    if (!TakeTemplate(full, &text))
        return LogCode(GtUsrClkOpenFailed);
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const quint64 lineRate = link->RefClock().LineRate();
    const double division = qMax(1u, link->Downstream().LinkRateDivision());
    const double rxRate = double(lineRate) / division;
    const double rxWidth = CfgDBDownstream::UserDataWidth(quint64(rxRate));
    const double txWidth = CfgDBUpstream::UserDataWidth(lineRate);
    Replace(text, "<rxusrclk>", QString::number(1.0 / (rxRate / rxWidth / 1e9), 'g', 4));
    Replace(text, "<txusrclk>", QString::number(1.0 / (double(lineRate) / txWidth / 1e9), 'g', 4));
    QString output = full;
    output.replace(QLatin1String("_x."), QLatin1String("."));
    if (!WriteFileAtomically(output, text))
        return LogCode(GtUsrClkWriteFailed);
    return 0;
}
