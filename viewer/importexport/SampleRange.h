// The samples an export covers: a list of sample ranges, read from the
// range text of the export dialog ("10-5", "3,1-4", capture numbers when a
// scale is given), sorted and merged so that every sample appears once.
#pragma once

#include <QList>
#include <QString>

// first .. last, or the single sample first when last is -1.
struct SampleRange
{
    qint64 first = 0;
    qint64 last = -1;

    bool IsSingle() const { return last == -1; }
    qint64 End() const { return IsSingle() ? first : last; }
    bool operator==(const SampleRange& o) const { return first == o.first && last == o.last; }
};

class SampleRangeList : public QList<SampleRange>
{
public:
    // Samples per capture; -1 when the entries are sample numbers.
    qint64 scale = -1;

    // Reads a range text: parts split at ",", each a number or "a-b" (put
    // in order; further numbers ignored; an empty or unreadable number
    // counts as 0). With a scale, capture k becomes the samples
    // (k - 1) x scale .. k x scale - 1 (capture 0 lies before sample 0 and
    // is left out). Then sorted and merged.
    void Parse(const QString& text);
    void ScaleToSamples();
    void Sort();
    void Merge();

    // The entries joined with ",": "n" for a single sample, "a-b" a pair.
    QString ToText() const;
};

// One entry of a range text as it was written: the number n, or the pair
// a-b in the order given.
struct SampleRangeEntry
{
    qint64 first = 0;
    qint64 last = 0;
    bool single = true;
};

// Reads a range text strictly, as what a caller sends must be read: entries
// split at ",", each a decimal number "n" or a pair "a-b" (blanks around the
// numbers allowed), every number at most 2^63 - 1. Returns why the text is
// no such list, naming the first entry that is none; empty when it is one,
// and entries (when given) then receive the list.
QString ReadSampleRangeText(const QString& text, QList<SampleRangeEntry>* entries = nullptr);

// Checks ranges against a database of nrOfSamples: 0; -1 when an entry
// starts beyond the last sample; -2 when it ends beyond it; -3 when it
// starts before sample 0 (capture 0, or an empty capture number). A later
// entry's finding replaces an earlier one. total receives the number of
// samples of all entries.
int CheckSampleRanges(const QList<SampleRange>& ranges, quint64 nrOfSamples, quint64* total = nullptr);
