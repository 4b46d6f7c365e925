#include "LinkCfgRules.h"

#include "common/GigaText.h"
#include "common/ZarLog.h"
#include "config/Fpga.h"
#include "config/FpgaFamily.h"
#include "config/FpgaFamilyRules.h"
#include "transceiver/FrequencyText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

const QString DownstreamLaneErrorTitle = QStringLiteral("Downstream MGT Pin Selection Error");

PartMatch FindPartByPrefix(const FpgaFamilyList& families, const QString& text)
{
    PartMatch match;
    match.family = families.FindFamilyOfPart(text);
    if (match.family)
        match.part = match.family->FindPart(text, true);
    if (!match.part)
        match.family = nullptr;
    return match;
}

int RefClockBankReach(const QString& family)
{
    return IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family) ? 2 : 1;
}

QStringList RefClockBankCandidates(const QString& bank, const QString& bankIoType, const QStringList& bankNames,
                                   const QStringList& bankIoTypes, int reach)
{
    QStringList candidates{bank};
    if (bank.isEmpty())
        return candidates;
    const int position = bankNames.indexOf(bank);
    bool numbered = false;
    const int number = bank.toInt(&numbered);
    if (position < 0 || !numbered)
        return candidates;

    // The type list may be shorter than the bank list (banks without a type
    // are left out of it); a position past its end has no type to match.
    auto sameType = [&](int at) {
        return bankIoTypes.isEmpty() || (at < bankIoTypes.size() && bankIoTypes.at(at) == bankIoType);
    };
    auto numberAt = [&](int at) {
        bool ok = false;
        const int value = bankNames.at(at).toInt(&ok);
        return ok ? value : -1;
    };
    for (int k = 1; k <= reach; ++k) {
        const int below = position - k;
        if (below >= 0 && numberAt(below) == number - k && sameType(below))
            candidates.append(bankNames.at(below));
        const int above = position + k;
        if (above < bankNames.size() && numberAt(above) == number + k && sameType(above))
            candidates.append(bankNames.at(above));
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

QString LaneFlagsText(const LaneFlags& flags)
{
    QString text;
    for (int lane = int(flags.size()) - 1; lane >= 0; --lane)
        text.append(flags[size_t(lane)] ? QLatin1Char('1') : QLatin1Char('0'));
    return text;
}

std::array<int, 4> UpstreamLaneRequest(const QString& text)
{
    std::array<int, 4> request{{-1, -1, -1, -1}};
    for (int lane = 0; lane < 4; ++lane) {
        const int position = text.size() - 1 - lane;
        if (position >= 0)
            request[size_t(lane)] = text.at(position) == QLatin1Char('1') ? 1 : 0;
    }
    return request;
}

int DownstreamLaneRequest(const QString& text)
{
    for (int lane = 0; lane < 4; ++lane) {
        const int position = text.size() - 1 - lane;
        if (position < 0)
            return DownstreamLaneRefused;
        if (text.at(position) == QLatin1Char('1'))
            return lane;
    }
    return DownstreamLaneUnchanged;
}

int DownstreamLaneWithoutUpstream(const LaneFlags& downstream, const LaneFlags& upstream)
{
    for (int lane = 0; lane < 4; ++lane)
        if (downstream[size_t(lane)] && !upstream[size_t(lane)])
            return lane;
    return -1;
}

QString DownstreamLaneErrorText(bool notice)
{
    QString text = QStringLiteral(
        "A downstream MGT pin can not be selected when the corresponding upstream MGT pin is not selected.\n\n");
    if (notice)
        text += QStringLiteral("The selected downstream MGT pin will now be disabled.\n");
    return text + QStringLiteral("Please select a different downstream MGT pin.");
}

int PinPrefixMatch(const QStringList& items, const QString& text)
{
    for (QString prefix = text; !prefix.isEmpty(); prefix.chop(1)) {
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).startsWith(prefix, Qt::CaseSensitive))
                return i;
    }
    return -1;
}

bool IoVoltageWarningShown(qint32 sclType, qint32 sdaType)
{
    return sclType < 3 || sdaType < 3;
}

QString RefClockInputText(quint32 input)
{
    return QStringLiteral("%1%2").arg(input == 1 ? '1' : '0').arg(input == 0 ? '1' : '0');
}

int RefClockInputRequest(const QString& text)
{
    for (int input = 0; input < 2; ++input) {
        const int position = text.size() - 1 - input;
        if (position >= 0 && text.at(position) == QLatin1Char('1'))
            return input;
    }
    return -1;
}

quint64 LineRateOfText(const QString& gbps)
{
    return ParseGigaText(gbps);
}

LineRateChoice ChooseLineRate(const QStringList& offered, quint64 stored, double refClockHz)
{
    LineRateChoice choice;
    // Compared as exact bit rates: a rate like 28.08 Gb/s has no exact
    // double, and its double times 1e9 falls one bit/s short.
    for (int i = 0; i < offered.size(); ++i) {
        if (stored != 0 && LineRateOfText(offered.at(i)) == stored) {
            choice.index = i;
            choice.lineRate = stored;
            return choice;
        }
    }
    if (!offered.isEmpty()) {
        choice.index = 0;
        choice.lineRate = LineRateOfText(offered.first());
        if (stored != 0) {
            choice.message.text = QStringLiteral("The selected line rate of %1 Gb/s is not supported, reverting to %2 Gb/s.")
                                      .arg(FormatGiga(stored), offered.first());
            choice.message.type = ZarLog::Warning;
        }
    } else if (stored != 0) {
        const double wholeHertz = refClockHz > 0.0 ? std::floor(refClockHz) : 0.0;
        choice.message.text = QStringLiteral("No valid line rate found for a reference clock at %1 MHz.")
                                  .arg(QString::number(wholeHertz / 1e6, 'g', 6));
        choice.message.type = ZarLog::Error;
    }
    return choice;
}

QString DownstreamDivisionText(const QStringList& dividers, quint32 preferred)
{
    if (dividers.isEmpty())
        return QString();
    const QString& last = dividers.last();
    return last.toUInt() < preferred ? last : QString::number(preferred);
}

QString DownstreamLineRateText(quint64 lineRate, quint32 division)
{
    return division == 0 ? QStringLiteral("-") : FormatGiga(lineRate / division);
}

QStringList PllTypeItems(const QString& family)
{
    if (IsVersalFamily(family))
        return {QStringLiteral("Automatic"), QStringLiteral("RPLL"), QStringLiteral("LCPLL")};
    return {QStringLiteral("Automatic"), QStringLiteral("CPLL"), QStringLiteral("QPLL")};
}

bool PllTypeFixed(const QString& family, const QString& mgtType)
{
    return IsArtix7Family(family) || (IsZynq7000Family(family) && mgtType == QLatin1String("GTP"));
}

bool PllTypeFixedByFamily(const QString& family)
{
    return IsArtix7Family(family) || IsZynq7000Family(family);
}

QList<LinkLogLine> RefClockPortReport(const QString& pin, const QString& port)
{
    if (port.isEmpty() || port == QLatin1String("-"))
        return {};
    return {LinkLogLine{QStringLiteral("\nReference clock pin %1 (%2) already used in target design.").arg(pin, port),
                        ZarLog::Info, false}};
}

QList<LinkLogLine> RefClockPeriodReport(const QString& periodText, double refClockHz)
{
    bool ok = false;
    const double period = QLocale::c().toDouble(periodText.trimmed(), &ok);
    if (!ok || !std::isfinite(period) || !(refClockHz > 0.0))
        return {};
    // In picoseconds, so that "more than 1 ps apart" is a plain difference.
    const double design = period * 1000.0;
    const double user = (1e9 / refClockHz) * 1000.0;
    const QString designText = QString::number(design / 1000.0, 'f', 3);
    const QString userText = QString::number(user / 1000.0, 'f', 3);
    QList<LinkLogLine> lines{
        {QStringLiteral("Detected clock period in timing constraint is %1ns, user defined reference clock period is %2ns.")
             .arg(designText, userText),
         ZarLog::Info, false}};
    if (std::fabs(design - user) > 1.0)
        lines.append({QStringLiteral("Detected clock period in timing constraint is %1ns does not match the user "
                                     "defined reference clock period of %2ns.")
                          .arg(designText, userText),
                      ZarLog::Error, true});
    return lines;
}
