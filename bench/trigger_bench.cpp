// Trigger view rebuild cost: fills trigger lists of 10^4, 10^5 and 10^6
// entries (or the counts given), one trigger every 1000 samples with a
// missed count cycling 0 .. 9, and prints the time of one bar rebuild of a
// 1000-pixel plot at the full range and at a range of 1/1000 of it, and of
// the entry lookup of the busiest bar at the full range. A rebuild walks
// the whole list once, so its time grows with the list, not with the bars.
//
// Usage: trigger_bench [entries ...]     e.g. trigger_bench 1000000

#include "viewer/model/TriggerTimestamps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Rounds = 5;
constexpr int PlotWidth = 1000;
constexpr int PlotHeight = 200;
constexpr qint64 SamplesApart = 1000;

// The best of Rounds runs, in milliseconds.
template <typename Work>
double BestMs(Work work)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void Measure(quint64 entries)
{
    TriggerTimestamps list;
    list.Reserve(entries);
    for (quint64 i = 0; i < entries; ++i)
        list.Append(i * SamplesApart, qint32(i % 10));
    list.SetSamplesPerTrigger(SamplesApart);
    const qint64 last = list.LastSample();

    std::size_t kept = 0;
    const double full = BestMs([&] { kept = list.BuildTriggerBins(PlotWidth, PlotHeight, 0, last).bins.size(); });
    const qint64 middle = last / 2;
    const qint64 span = std::max<qint64>(last / 1000, 1);
    const double zoomed = BestMs([&] { list.BuildMissedBins(PlotWidth, PlotHeight, middle, middle + span); });

    const EventBinList bins = list.BuildTriggerBins(PlotWidth, PlotHeight, 0, last);
    const auto busiest = std::max_element(bins.bins.cbegin(), bins.bins.cend(),
                                          [](const EventBin& a, const EventBin& b) { return a.count < b.count; });
    QList<qint64> timestamps;
    if (busiest != bins.bins.cend())
        for (qint64 timestamp : busiest->timestamps)
            timestamps.append(timestamp);
    int found = 0;
    const double lookup = BestMs([&] { found = list.IndicesOf(timestamps).size(); });

    std::printf("%10llu entries: full range %8.2f ms (%zu bars), 1/1000 range %8.2f ms, lookup of %d entries %8.2f ms\n",
                static_cast<unsigned long long>(entries), full, kept, zoomed, found, lookup);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<quint64> counts;
    for (const QString& argument : app.arguments().mid(1))
        counts.append(argument.toULongLong());
    if (counts.isEmpty())
        counts = {10000, 100000, 1000000};
    for (quint64 entries : counts)
        Measure(entries);
    return 0;
}
