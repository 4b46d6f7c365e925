#include "TriggerTimestamps.h"

#include <algorithm>

void TriggerTimestamps::Reserve(quint64 n)
{
    if (n == count)
        return;
    entries.assign(n, Entry{0, 0});
    count = n;
    written = 0;
    cursor = 0;
    missedCounts.clear();
}

bool TriggerTimestamps::Append(quint64 timestamp, qint32 missed)
{
    if (cursor >= count || timestamp > MaxTimestamp)
        return false;
    if (cursor > 0 && timestamp < entries[cursor - 1].timestamp)
        return false;
    entries[cursor].timestamp = timestamp;
    entries[cursor].hasMissed = missed != 0 ? 1 : 0;
    if (missed != 0)
        missedCounts.insert(cursor, missed);
    else
        missedCounts.remove(cursor);
    ++cursor;
    written = std::max(written, cursor);
    return true;
}

qint32 TriggerTimestamps::MissedOf(quint64 index) const
{
    return entries[index].hasMissed ? missedCounts.value(index) : 0;
}

void TriggerTimestamps::Current(quint64& timestamp, qint32& missed) const
{
    if (AtEnd()) {
        timestamp = 0;
        missed = 0;
        return;
    }
    timestamp = entries[cursor].timestamp;
    missed = MissedOf(cursor);
}

void TriggerTimestamps::Next()
{
    if (cursor < written)
        ++cursor;
}

bool TriggerTimestamps::GetTimestamp(qint64 index, quint64& timestamp, qint32& missed) const
{
    if (index < 0 || quint64(index) >= written)
        return false;
    timestamp = entries[quint64(index)].timestamp;
    missed = MissedOf(quint64(index));
    return true;
}

EventBinList TriggerTimestamps::BuildTriggerBins(int width, int height, qint64 first, qint64 last) const
{
    return BuildBins(width, height, first, last);
}

EventBinList TriggerTimestamps::BuildMissedBins(int width, int height, qint64 first, qint64 last) const
{
    return BuildBins(width, height, first, last);
}

EventBinList TriggerTimestamps::BuildBins(int width, int height, qint64 first, qint64 last) const
{
    EventBinList list;
    if (written == 0)
        return list;
    // A one-sample range would divide by zero: it is drawn as two samples
    // wide.
    const double range = double(std::max<qint64>(last - first, 1));
    // The open bin: its first entry, position and sums. Its timestamps are
    // gathered only when it is kept, so that entries out of view cost no
    // allocation.
    bool open = false;
    quint64 start = 0;
    double binX = 0.0;
    qint64 count = 0;
    qint64 missed = 0;
    for (quint64 i = 0; i < written; ++i) {
        const qint64 timestamp = qint64(entries[i].timestamp);
        const bool inside = first <= timestamp && timestamp <= last;
        if (!open) {
            open = true;
            start = i;
            binX = double(timestamp - first) * width / range;
            count = 0;
            missed = 0;
        }
        ++count;
        missed += MissedOf(i);
        if (i + 1 < written) {
            // Taken unsigned: a following entry before the first visible
            // sample lands far to the right and never joins.
            const quint64 distance = quint64(entries[i + 1].timestamp) - quint64(first);
            const double nx = double(distance) * width / range;
            if (nx - binX < 1.0)
                continue;
        }
        if (inside) {
            EventBin bin;
            bin.x = binX;
            bin.count = count;
            bin.missed = missed;
            bin.timestamps.reserve(std::size_t(i - start + 1));
            for (quint64 k = start; k <= i; ++k) {
                const qint64 stamp = qint64(entries[k].timestamp);
                if (bin.timestamps.empty() || bin.timestamps.back() != stamp)
                    bin.timestamps.push_back(stamp);
            }
            list.bins.push_back(std::move(bin));
        }
        list.largestCount = std::max(list.largestCount, count);
        list.largestMissed = std::max(list.largestMissed, missed);
        open = false;
    }
    for (EventBin& kept : list.bins) {
        kept.triggerBarHeight = int(double(height) * double(kept.count) / double(list.largestCount));
        // Without any missed trigger in the list there is nothing to scale:
        // no missed bars.
        kept.missedBarHeight =
            list.largestMissed > 0 ? int(double(height) * double(kept.missed) / double(list.largestMissed)) : 0;
    }
    return list;
}

QList<qint64> TriggerTimestamps::IndicesOf(const QList<qint64>& timestamps) const
{
    QList<qint64> indices;
    int wanted = 0;
    for (quint64 i = 0; i < written && wanted < timestamps.size(); ++i) {
        const qint64 timestamp = qint64(entries[i].timestamp);
        while (wanted < timestamps.size() && timestamps[wanted] < timestamp)
            ++wanted;
        if (wanted < timestamps.size() && timestamps[wanted] == timestamp) {
            indices.append(qint64(i));
            ++wanted;
        }
    }
    return indices;
}
