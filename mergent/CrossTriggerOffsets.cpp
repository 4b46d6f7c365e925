#include "CrossTriggerOffsets.h"

#include "MgArith.h"
#include "MgResultCodes.h"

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
