// The time base of each input when raw captures are aligned on their
// clocks: how long one sample lasts in the common unit, where the input's
// first sample lies on the common axis (triggers lined up, shifted by the
// user's custom offset and, with cross-triggering, by the measured offset
// versus the master), and the first id of its signals in the merged file.
#pragma once

#include "MgTypes.h"
#include "RawFiles.h"
#include "common/ZarRes.h"

#include <QHash>
#include <QMutex>
#include <QString>

struct SampleTiming
{
    quint64 unitsPerSecond = 0;
    quint64 samplingFrequency = 0;
    quint64 offset = 0;  // in the common unit
    QString unit;
    quint32 firstSignalId = 1;
};

// 10^9, 10^12, 10^15 for "ns", "ps", "fs"; 0 with ok false otherwise.
quint64 UnitsPerSecond(const QString& unit, bool* ok = nullptr);

class AlignOffsets
{
public:
    // Calculate, then, without failure, NumberSignals. Refuses (before
    // anything is computed) a unit other than "ns", "ps" or "fs" and an
    // input without a sampling frequency, which would divide by zero.
    ZarRes Run(const FusionSignalList& selected, RawDataInfoList& infoList, const QString& unit,
               bool useCrossTriggering);
    ZarRes Calculate(const FusionSignalList& selected, RawDataInfoList& infoList, const QString& unit,
                     bool useCrossTriggering);

    // The record of a path, or the default one.
    SampleTiming Timing(const QString& path) const;
    // Moves the info entry and the timing of oldPath to newPath.
    void RenameInput(const QString& oldPath, const QString& newPath);
    // The capture values of a path in the list of the last run (default
    // ones when it has none); safe beside RenameInput.
    RawCaptureInfo CaptureInfo(const QString& path) const;

    quint64 LatestTriggerTime() const { return latest; }

private:
    ZarRes CheckInputs() const;
    void SetTimeBase();
    void FindLatest();
    void ConvertCustomOffsets();
    void ScaleMasterOffsets();
    ZarRes ComputeOffsets();
    void NumberSignals();
    void TriggerTimes(const RawCaptureInfo& info, quint64 unitsPerSecond, quint64& tp, quint32& latency) const;

    const FusionSignalList* selected = nullptr;
    RawDataInfoList* infoList = nullptr;
    QString unit;
    bool useCrossTriggering = false;
    QHash<QString, SampleTiming> timings;
    quint64 latest = 0;
    mutable QMutex renameLock;
};
