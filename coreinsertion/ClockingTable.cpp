#include "ClockingTable.h"

#include "common/XmlNesting.h"
#include "common/ZarRes.h"
#include "transceiver/FrequencyText.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitCoreInsertionResources()
{
    Q_INIT_RESOURCE(CoreInsertionResources);
}

const QString ClockingTableId = QStringLiteral("cf7ecfc3-854a-4090-8fc0-5199b1edbc6f");

namespace {

constexpr quint32 ClockingFileNotFound = 0x80010a01;
constexpr quint32 ClockingFileMalformed = 0x80010a02;
constexpr quint32 ClockingFileInvalidId = 0x80010a03;

const QString ClockingFileName = QStringLiteral("clocking.cfg");

// The attribute's pieces that read as numbers in the C locale.
QList<double> ClockingNumbers(const QDomElement& element, const QString& attribute)
{
    QList<double> numbers;
    const QLocale c = QLocale::c();
    const QStringList pieces = element.attribute(attribute).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const double value = c.toDouble(piece.trimmed(), &ok);
        // "inf" and "nan" are not numbers that a table can use.
        if (ok && std::isfinite(value))
            numbers.append(value);
    }
    return numbers;
}

// The value truncated toward zero, kept in eight bits (300 gives 44).
qint8 ClockingDivider(double value)
{
    // Values beyond 64 bits keep no meaningful low byte; they read as 0.
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return qint8(quint8(quint64(qint64(value)) & 0xff));
}

LineRateSet ReadRates(const QDomElement& element)
{
    LineRateSet set;
    set.gbps = ClockingNumbers(element, QStringLiteral("gbps"));
    std::sort(set.gbps.begin(), set.gbps.end(), std::greater<double>());
    for (const double value : ClockingNumbers(element, QStringLiteral("downDiv")))
        set.downDiv.append(ClockingDivider(value));
    std::sort(set.downDiv.begin(), set.downDiv.end());
    return set;
}

RefClockSet ReadClocks(const QDomElement& element)
{
    RefClockSet set;
    set.freqs = ClockingNumbers(element, QStringLiteral("freqs"));
    for (QDomElement rates = element.firstChildElement(QStringLiteral("Rates")); !rates.isNull();
         rates = rates.nextSiblingElement(QStringLiteral("Rates")))
        set.rateSets.append(ReadRates(rates));
    return set;
}

void ReadDefault(const QDomElement& element, ClockingTable& table)
{
    for (QDomElement clocks = element.firstChildElement(QStringLiteral("Clocks")); !clocks.isNull();
         clocks = clocks.nextSiblingElement(QStringLiteral("Clocks")))
        table.append(ReadClocks(clocks));
}

}  // namespace

ZarRes LoadClockingTable(ClockingTable& table)
{
    return LoadClockingTable(table, QCoreApplication::applicationDirPath());
}

ZarRes LoadClockingTable(ClockingTable& table, const QString& programFolder)
{
    QString path = QStringLiteral("%1/%2").arg(programFolder, ClockingFileName);
    if (!QFileInfo::exists(path)) {
        InitCoreInsertionResources();
        path = QStringLiteral(":/cfg/%1").arg(ClockingFileName);
    }
    return LoadClockingTableFile(table, path);
}

ZarRes LoadClockingTableFile(ClockingTable& table, const QString& path)
{
    ZarRes res;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        res.AddMessage(ClockingFileNotFound, ZarRes::SevError, false);
        return res;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QDomDocument doc;
    if (!ParseXmlWithinNesting(bytes, &doc)) {
        res.AddMessage(ClockingFileMalformed, ZarRes::SevError, false);
        return res;
    }
    const QDomElement root = doc.documentElement();
    if (root.attribute(QStringLiteral("id")) != ClockingTableId) {
        res.AddMessage(ClockingFileInvalidId, ZarRes::SevError, false);
        return res;
    }

    // The sets are collected apart, so that the table is only extended by
    // a file that was read completely.
    ClockingTable read;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (res.HasError())
            break;
        if (child.tagName() == QLatin1String("Default"))
            ReadDefault(child, read);
    }
    table.append(read);
    return res;
}

QList<double> RefClockFrequencies(const ClockingTable& table)
{
    QList<double> all;
    for (const RefClockSet& set : table)
        all.append(set.freqs);
    std::sort(all.begin(), all.end());
    return all;
}

QList<double> LineRatesForRefClock(const ClockingTable& table, double refClockMHz, quint64 maxLineRate)
{
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [refClockMHz](const RefClockSet& set) { return set.freqs.contains(refClockMHz); });
    if (found == table.cend())
        return {};
    QList<double> rates;
    for (const LineRateSet& rateSet : found->rateSets)
        rates.append(rateSet.gbps);
    std::sort(rates.begin(), rates.end(), std::greater<double>());
    if (maxLineRate != std::numeric_limits<quint64>::max()) {
        const double maximum = ToGiga(maxLineRate);
        while (!rates.isEmpty() && rates.first() > maximum)
            rates.removeFirst();
    }
    return rates;
}

QList<qint8> DownDividersForLineRate(const ClockingTable& table, double lineRateGbps)
{
    for (const RefClockSet& set : table)
        for (const LineRateSet& rateSet : set.rateSets)
            if (rateSet.gbps.contains(lineRateGbps) && !rateSet.downDiv.isEmpty())
                return rateSet.downDiv;
    return {};
}
