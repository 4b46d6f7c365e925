#include "SampleRanges.h"

#include "MgResultCodes.h"

#include "common/DruneHomePath.h"

#include <QDir>
#include <QFileInfo>

ZarRes SampleRangeList::ParseRange(const QString& firstText, const QString& lastText)
{
    ZarRes res;
    bool firstOk = false;
    const quint64 first = firstText.toULongLong(&firstOk, 10);
    bool lastOk = true;
    quint64 last = first;
    if (!lastText.isEmpty())
        last = lastText.toULongLong(&lastOk, 10);
    if (!firstOk)
        res.AddEntry(MgCode::RangeStart, QStringLiteral("Range start value '%1' is invalid.").arg(firstText),
                     ZarRes::SevError);
    // A stop before the start would wrap the sample count around to an
    // enormous number: refuse it here, where the text is still at hand.
    if (!lastOk || (firstOk && last < first))
        res.AddEntry(MgCode::RangeStop, QStringLiteral("Range stop value '%1' is invalid.").arg(lastText),
                     ZarRes::SevError);
    if (!res.HasError())
        ranges.append(SampleRange{first, last});
    return res;
}

ZarRes SampleRangeList::Parse(const QString& text)
{
    ranges.clear();
    ZarRes res;
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        if (res.HasError())
            break;
        const QStringList parts = item.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        ZarRes one;
        if (parts.size() == 1)
            one = ParseRange(parts.at(0), QString());
        else if (parts.size() == 2)
            one = ParseRange(parts.at(0), parts.at(1));
        else
            continue;
        res = one;
        if (res.HasError()) {
            const QString why = res.MessagesText(true);
            res.DeleteMessages();
            res.AddEntry(MgCode::RangeMalformed, QStringLiteral("Range '%1' is malformed.\n").arg(item) + why,
                         ZarRes::SevError);
        }
    }
    return res;
}

quint64 SampleRangeList::TotalSamples() const
{
    quint64 total = 0;
    for (const SampleRange& r : ranges)
        total += r.last - r.first + 1;
    return total;
}

QString AbsoluteProjectPath(const QString& configFile, const QString& path)
{
    // "HOME/..." names a file in the unit's home folder (what Halvern sends
    // for the captures on a unit), not one beside the configuration, which
    // the service keeps in a temporary folder.
    if (DruneHomePath::IsUnitPath(path))
        return QDir::cleanPath(DruneHomePath::ToLocal(path));
    const QDir folder(QFileInfo(configFile).absolutePath());
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

QString RelativeProjectPath(const QString& configFile, const QString& path)
{
    const QDir folder(QFileInfo(configFile).absolutePath());
    return folder.relativeFilePath(path);
}
