#include "CrossTriggerOffsets.h"

#include "MgArith.h"
#include "MgResultCodes.h"

#include <algorithm>

ZarRes CrossTriggerOffsets::CheckMasters()
{
    ZarRes res;
    int count = 0;
    for (const CrossTriggerEntry& e : qAsConst(entries))
        if (e.master)
            ++count;
    if (count > 1) {
        res.AddEntry(MgCode::TooManyMasters, QStringLiteral("Too many (%1) cross-triggering masters defined.").arg(count),
                     ZarRes::SevError);
        hasMaster = false;
    } else {
        hasMaster = count == 1;
    }
    return res;
}

ZarResV<QList<qint64>> CrossTriggerOffsets::Compute(const QList<CrossTriggerEntry>& given)
{
    ZarResV<QList<qint64>> res;
    entries = given;
    offsets.clear();
    res = CheckMasters();
    if (res.HasError())
        return res;
    if (hasMaster) {
        quint64 masterCounter = 0;
        for (const CrossTriggerEntry& e : qAsConst(entries))
            if (e.master)
                masterCounter = e.counter;
        for (const CrossTriggerEntry& e : qAsConst(entries)) {
            quint64 ticks = e.counter;
            if (ticks < masterCounter)
                ticks += CounterWrap;
            ticks -= masterCounter;
            offsets.append(qint64(MgArith::MulDiv(ticks, 1000000000ull, frequency)));
        }
    } else {
        for (int i = 0; i < entries.size(); ++i)
            offsets.append(-1);
    }
    res.value = offsets;
    return res;
}

bool UnwrapCounters(QList<quint32>& counters)
{
    if (counters.isEmpty())
        return false;
    const quint32 smallest = *std::min_element(counters.cbegin(), counters.cend());
    const quint32 largest = *std::max_element(counters.cbegin(), counters.cend());
    if (largest - smallest <= CrossTriggerTabs::HalfTurn)
        return false;
    for (quint32& v : counters) {
        if (v < largest && largest - v > CrossTriggerTabs::HalfTurn)
            v += CrossTriggerTabs::Turn;
    }
    return true;
}

bool AutoSelectMaster(const QList<quint32>& counters, QList<bool>& masters, bool automatic)
{
    if (!automatic || counters.isEmpty())
        return false;
    int lowestAt = 0;
    quint32 lowest = 0xFFFFFFFFu;
    int masterAt = -1;
    for (int i = 0; i < counters.size(); ++i) {
        if (counters.at(i) < lowest) {
            lowest = counters.at(i);
            lowestAt = i;
        }
        if (masters.value(i))
            masterAt = i;
    }
    if (masterAt == lowestAt)
        return false;
    if (masterAt >= 0)
        masters[masterAt] = false;
    masters[lowestAt] = true;
    return true;
}

ZarRes RecomputeCrossTrigger(CrossTriggerTabs& tabs, quint64 frequency, bool automatic)
{
    ZarRes res;
    const int count = tabs.counters.size();
    if (count == 0)
        return res;
    while (tabs.masters.size() < count)
        tabs.masters.append(false);
    for (;;) {
        // As many rounds as tabs and one more (the page's add tab counted).
        int budget = count + 1;
        while (!res.HasError() && budget > 0) {
            QList<CrossTriggerEntry> entries;
            for (int i = 0; i < count; ++i)
                entries.append(CrossTriggerEntry{tabs.masters.at(i), tabs.counters.at(i)});
            CrossTriggerOffsets calculator;
            calculator.frequency = frequency;
            const ZarResV<QList<qint64>> offsets = calculator.Compute(entries);
            res.AddMessages(offsets);
            if (!offsets.HasError())
                tabs.offsets = offsets.value;
            if (!UnwrapCounters(tabs.counters))
                break;
            --budget;
        }
        if (budget == 0) {
            res.AddEntry(MgCode::CrossTriggerRange,
                         QStringLiteral("The cross-triggering offsets are out of the expected range. The resulting "
                                        "wave alignment will not be correct."),
                         ZarRes::SevError);
            return res;
        }
        if (res.HasError() || !AutoSelectMaster(tabs.counters, tabs.masters, automatic))
            return res;
    }
}
