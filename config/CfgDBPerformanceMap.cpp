#include "CfgDBPerformanceMap.h"

void CfgDBPerformanceMap::ResetAll()
{
    for (int column = 0; column < 4; ++column)
        entries.insert(CfgDBPerformanceMode::OfColumn(column), CfgDBPerformanceLimits(0, 0));
}

void CfgDBPerformanceMap::SetAllMaxUserClockUnknown()
{
    for (int column = 0; column < 4; ++column)
        SetMaxUserClock(CfgDBPerformanceMode::OfColumn(column), -1);
}

void CfgDBPerformanceMap::SetAllMaxProbesUnknown()
{
    for (int column = 0; column < 4; ++column)
        SetMaxProbes(CfgDBPerformanceMode::OfColumn(column), -1);
}

CfgDBPerformanceLimits& CfgDBPerformanceMap::Entry(const CfgDBPerformanceMode& mode)
{
    auto it = entries.find(mode);
    if (it == entries.end())
        it = entries.insert(mode, CfgDBPerformanceLimits(-1, -1));
    return it.value();
}

qint64 PerformanceMaxUserClock(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode)
{
    return map.Entries().value(mode, CfgDBPerformanceLimits(-1, -1)).first;
}

qint64 PerformanceMaxProbes(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode)
{
    return map.Entries().value(mode, CfgDBPerformanceLimits(-1, -1)).second;
}

bool PerformanceModeAvailable(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode)
{
    return map.Contains(mode) && PerformanceMaxUserClock(map, mode) != 0;
}

CfgDBPerformanceMode PerformanceModeOfColumn(const CfgDBPerformanceMap& map, int column)
{
    for (auto it = map.Entries().cbegin(); it != map.Entries().cend(); ++it)
        if (it.key().Column() == column)
            return it.key();
    return CfgDBPerformanceMode();
}

bool PerformanceNearestMode(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode,
                            CfgDBPerformanceMode* nearest)
{
    const auto answer = [nearest](const CfgDBPerformanceMode& found, bool result) {
        if (nearest)
            *nearest = found;
        return result;
    };
    if (PerformanceModeAvailable(map, mode))
        return answer(mode, true);
    const int column = mode.Column();
    const auto& entries = map.Entries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)  // ascending columns
        if (it.key().Column() > column && it.value().first != 0)
            return answer(it.key(), false);
    const CfgDBPerformanceMode plain;
    if (PerformanceModeAvailable(map, plain))
        return answer(plain, false);
    for (auto it = entries.cend(); it != entries.cbegin();) {
        --it;
        if (it.key().Column() < column && it.value().first != 0)
            return answer(it.key(), false);
    }
    return answer(mode, true);
}
