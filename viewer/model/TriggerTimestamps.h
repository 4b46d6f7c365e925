// The trigger list of one capture, as the trigger view shows it: each
// trigger's sample number and the number of triggers the unit missed with
// it, and the bars of the two timelines built from them.
//
// Producers fill the list in ascending timestamp order: the binning and the
// index lookup walk it once from the start and rely on that order, so Append
// refuses an entry before the previous one.
#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <vector>

// One bar: the triggers that fall within one pixel column of the first of
// them.
struct EventBin
{
    // Ascending, each once: a set kept as one sorted block, since a bar may
    // hold a great many triggers.
    std::vector<qint64> timestamps;
    double x = 0.0;  // plot pixels, the position of the bin's first trigger
    qint64 count = 0;
    int triggerBarHeight = 0;
    // Summed over the bin's triggers: 64 bits, so that many large counts
    // do not wrap.
    qint64 missed = 0;
    int missedBarHeight = 0;

    bool Holds(qint64 timestamp) const
    {
        return std::binary_search(timestamps.cbegin(), timestamps.cend(), timestamp);
    }
};

// The bins kept for display (those whose last trigger is visible), in
// ascending x, and the largest count and missed sum over every bin formed,
// kept or not, so that bars off screen still set the scale.
struct EventBinList
{
    std::vector<EventBin> bins;
    qint64 largestCount = 0;
    qint64 largestMissed = 0;
};

class TriggerTimestamps
{
public:
    // Timestamps are 63-bit sample numbers.
    static constexpr quint64 MaxTimestamp = (quint64(1) << 63) - 1;

    // When n differs from the count: n empty entries, the cursor on the
    // first, no missed counts. Nothing happens when n equals the count.
    void Reserve(quint64 n);
    // Writes the entry under the cursor and advances. False (nothing
    // written) once count entries are written, for a timestamp over 63
    // bits, or one before the previous entry's.
    bool Append(quint64 timestamp, qint32 missed);

    void Rewind() { cursor = 0; }
    // The entry under the cursor; both 0 at the end.
    void Current(quint64& timestamp, qint32& missed) const;
    void Next();
    bool AtEnd() const { return cursor >= written; }

    // False, outputs untouched, for an index outside 0 .. count - 1 (-1
    // included) or one not written yet.
    bool GetTimestamp(qint64 index, quint64& timestamp, qint32& missed) const;

    quint64 Count() const { return count; }
    qint64 SamplesPerTrigger() const { return samplesPerTrigger; }
    void SetSamplesPerTrigger(qint64 n) { samplesPerTrigger = n; }
    // The last sample of the timelines: count × samples per trigger − 1.
    qint64 LastSample() const { return qint64(count) * samplesPerTrigger - 1; }

    // The bars for a plot of width × height pixels showing first .. last;
    // the trigger bar heights scale with the counts, the missed bar heights
    // with the missed sums. One pass over the list; the cursor is not used.
    EventBinList BuildTriggerBins(int width, int height, qint64 first, qint64 last) const;
    EventBinList BuildMissedBins(int width, int height, qint64 first, qint64 last) const;

    // The entry indices of ascending timestamps; of two entries with one
    // timestamp only the first is given, and a timestamp the list lacks
    // gives none.
    QList<qint64> IndicesOf(const QList<qint64>& timestamps) const;

private:
    struct Entry
    {
        quint64 timestamp : 63;
        quint64 hasMissed : 1;
    };

    EventBinList BuildBins(int width, int height, qint64 first, qint64 last) const;
    qint32 MissedOf(quint64 index) const;

    std::vector<Entry> entries;
    quint64 count = 0;
    quint64 written = 0;
    quint64 cursor = 0;
    QHash<quint64, qint32> missedCounts;
    qint64 samplesPerTrigger = 0;
};
