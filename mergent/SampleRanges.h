// Output sample ranges with their text form ("0-99,200-299"), and the rules
// that turn paths stored in a fusion configuration into absolute paths and
// back.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QString>

struct SampleRange
{
    quint64 first = 0;
    quint64 last = 0;  // included
};

class SampleRangeList
{
public:
    // Replaces the list with the ranges of text: items separated by ",",
    // each "N" or "first-last" (empty parts skipped). Parsing stops at the
    // first bad item, which is reported as malformed (0x81004003) followed
    // by why; the ranges before it stay. An item of three numbers is skipped.
    ZarRes Parse(const QString& text);
    // Appends one range; last empty means last = first. A range whose last
    // sample lies before its first is refused as a bad stop value.
    ZarRes ParseRange(const QString& firstText, const QString& lastText);

    int Count() const { return ranges.size(); }
    // Null when i is not below the count.
    const SampleRange* At(int i) const { return i >= 0 && i < ranges.size() ? &ranges.at(i) : nullptr; }
    quint64 TotalSamples() const;
    const QList<SampleRange>& Ranges() const { return ranges; }
    void Clear() { ranges.clear(); }

private:
    QList<SampleRange> ranges;
};

// The configuration file's folder made absolute, joined with path (an
// absolute path stays), cleaned; a unit path ("HOME/...") is taken in the
// unit's home folder.
QString AbsoluteProjectPath(const QString& configFile, const QString& path);
// path relative to the absolute folder of configFile.
QString RelativeProjectPath(const QString& configFile, const QString& path);
