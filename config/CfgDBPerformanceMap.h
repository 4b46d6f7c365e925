// The limits of a capture unit in each of its four modes (the combinations
// of link bandwidth optimisation and extended sampling frequency): the
// highest user (sampling) clock for the present data width and the highest
// data width at the present sampling frequency. -1 means not computable with
// the present settings, 0 that the mode is not possible. The core-insertion
// page shows one column per mode and moves a request for an impossible mode
// to the nearest possible one.
#pragma once

#include <QMap>
#include <QPair>

struct CfgDBPerformanceMode
{
    bool LinkBandwidthOptimization = false;
    bool ExtendedSamplingFrequency = false;

    // 0 neither, 1 extended sampling frequency, 2 link bandwidth
    // optimisation, 3 both.
    int Column() const { return int(LinkBandwidthOptimization) * 2 + int(ExtendedSamplingFrequency); }
    static CfgDBPerformanceMode OfColumn(int column)
    {
        return CfgDBPerformanceMode{(column & 2) != 0, (column & 1) != 0};
    }

    bool operator<(const CfgDBPerformanceMode& other) const { return Column() < other.Column(); }
    bool operator==(const CfgDBPerformanceMode& other) const { return Column() == other.Column(); }
    bool operator!=(const CfgDBPerformanceMode& other) const { return !(*this == other); }
};

// first: maximum user clock in Hz; second: maximum probes (data bits).
using CfgDBPerformanceLimits = QPair<qint64, qint64>;

class CfgDBPerformanceMap
{
public:
    // All four modes with (0, 0).
    CfgDBPerformanceMap() { ResetAll(); }

    void ResetAll();
    void SetAllMaxUserClockUnknown();
    void SetAllMaxProbesUnknown();
    void SetMaxUserClock(const CfgDBPerformanceMode& mode, qint64 value) { Entry(mode).first = value; }
    void SetMaxProbes(const CfgDBPerformanceMode& mode, qint64 value) { Entry(mode).second = value; }
    // The limits of a mode, added with (-1, -1) when absent.
    CfgDBPerformanceLimits& Entry(const CfgDBPerformanceMode& mode);
    void Remove(const CfgDBPerformanceMode& mode) { entries.remove(mode); }
    bool Contains(const CfgDBPerformanceMode& mode) const { return entries.contains(mode); }
    // In column order.
    const QMap<CfgDBPerformanceMode, CfgDBPerformanceLimits>& Entries() const { return entries; }

    bool operator==(const CfgDBPerformanceMap& other) const { return entries == other.entries; }
    bool operator!=(const CfgDBPerformanceMap& other) const { return !(*this == other); }

private:
    QMap<CfgDBPerformanceMode, CfgDBPerformanceLimits> entries;
};

// -1 for a mode the map does not hold.
qint64 PerformanceMaxUserClock(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode);
qint64 PerformanceMaxProbes(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode);
// Whether the map holds the mode with a maximum user clock other than 0.
bool PerformanceModeAvailable(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode);
// The first mode of the map in that column; the plain mode when none.
CfgDBPerformanceMode PerformanceModeOfColumn(const CfgDBPerformanceMap& map, int column);
// True when the requested mode itself is the answer (available, or no mode
// is); otherwise the nearest available mode: the lowest higher column, then
// the plain mode, then the highest lower column.
bool PerformanceNearestMode(const CfgDBPerformanceMap& map, const CfgDBPerformanceMode& mode,
                            CfgDBPerformanceMode* nearest = nullptr);
