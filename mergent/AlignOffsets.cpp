#include "AlignOffsets.h"

#include "MgResultCodes.h"

quint64 UnitsPerSecond(const QString& unit, bool* ok)
{
    quint64 units = 0;
    if (unit == QLatin1String("ns"))
        units = 1000000000ull;
    else if (unit == QLatin1String("ps"))
        units = 1000000000000ull;
    else if (unit == QLatin1String("fs"))
        units = 1000000000000000ull;
    if (ok)
        *ok = units != 0;
    return units;
}

ZarRes AlignOffsets::Run(const FusionSignalList& signalList, RawDataInfoList& infos, const QString& commonUnit,
                         bool crossTriggering)
{
    ZarRes res = Calculate(signalList, infos, commonUnit, crossTriggering);
    if (!res.HasError())
        NumberSignals();
    return res;
}

ZarRes AlignOffsets::Calculate(const FusionSignalList& signalList, RawDataInfoList& infos, const QString& commonUnit,
                               bool crossTriggering)
{
    selected = &signalList;
    infoList = &infos;
    unit = commonUnit;
    useCrossTriggering = crossTriggering;
    timings.clear();
    latest = 0;
    ZarRes res = CheckInputs();
    if (res.HasError())
        return res;
    SetTimeBase();
    FindLatest();
    ConvertCustomOffsets();
    ScaleMasterOffsets();
    return ComputeOffsets();
}

ZarRes AlignOffsets::CheckInputs() const
{
    ZarRes res;
    if (!UnitsPerSecond(unit))
        res.AddEntry(MgCode::ConfigInvalid,
                     QStringLiteral("The alignment resolution '%1' is not one of ns, ps or fs.").arg(unit),
                     ZarRes::SevError);
    for (const QString& path : selected->Files()) {
        const RawCaptureInfo* info = infoList->Find(path);
        if (!info || info->samplingFrequency == 0)
            res.AddEntry(MgCode::RawInfoInvalid,
                         QStringLiteral("Raw data info file '%1' gives no sampling frequency.").arg(path),
                         ZarRes::SevError);
        else if (!UnitsPerSecond(info->customOffsetUnit))
            res.AddEntry(MgCode::ConfigInvalid,
                         QStringLiteral("The offset unit '%1' of file '%2' is not one of ns, ps or fs.")
                             .arg(info->customOffsetUnit, path),
                         ZarRes::SevError);
    }
    return res;
}

void AlignOffsets::SetTimeBase()
{
    const quint64 units = UnitsPerSecond(unit);
    for (const QString& path : selected->Files()) {
        SampleTiming& t = timings[path];
        t.unitsPerSecond = units;
        const RawCaptureInfo* info = infoList->Find(path);
        t.samplingFrequency = info ? info->samplingFrequency : 0;
    }
}

void AlignOffsets::TriggerTimes(const RawCaptureInfo& info, quint64 units, quint64& tp, quint32& latency) const
{
    const double unitsPerSample = double(units) / double(info.samplingFrequency);
    tp = quint64(double(info.triggerPosition) * unitsPerSample);
    latency = quint32((quint64(info.triggerLatency) * units) / info.samplingFrequency);
}

void AlignOffsets::FindLatest()
{
    const quint64 units = UnitsPerSecond(unit);
    latest = 0;
    for (const QString& path : selected->Files()) {
        const RawCaptureInfo* info = infoList->Find(path);
        if (!info)
            continue;
        quint64 tp = 0;
        quint32 latency = 0;
        TriggerTimes(*info, units, tp, latency);
        latest = qMax(latest, tp + latency);
    }
}

void AlignOffsets::ConvertCustomOffsets()
{
    const quint64 units = UnitsPerSecond(unit);
    for (const QString& path : selected->Files()) {
        RawCaptureInfo* info = infoList->Find(path);
        if (!info)
            continue;
        const quint64 own = UnitsPerSecond(info->customOffsetUnit);
        quint64 x = quint64(info->customOffset);
        if (own > units)
            x = x / (own / units);
        else
            x = x * (units / own);
        info->customOffset = qint64(x);
        info->customOffsetUnit = unit;
    }
}

void AlignOffsets::ScaleMasterOffsets()
{
    const quint64 scale = UnitsPerSecond(unit) / 1000000000ull;
    for (const QString& path : selected->Files()) {
        RawCaptureInfo* info = infoList->Find(path);
        if (info)
            info->masterOffset = useCrossTriggering ? qint64(quint64(info->masterOffset) * scale) : 0;
    }
}

ZarRes AlignOffsets::ComputeOffsets()
{
    ZarRes res;
    const quint64 units = UnitsPerSecond(unit);
    for (const QString& path : selected->Files()) {
        const RawCaptureInfo* info = infoList->Find(path);
        if (!info)
            continue;
        quint64 tp = 0;
        quint32 latency = 0;
        TriggerTimes(*info, units, tp, latency);
        const quint64 c = quint64(info->masterOffset);
        const quint64 offset = latest - tp + quint64(info->customOffset) + c - quint64(qint64(qint32(latency)));
        if (c > offset) {
            res.AddEntry(MgCode::NegativeTimes,
                         QStringLiteral("The cross-triggering offset gives negative times.\n"
                                        "Increase the trigger position to avoid negative times."),
                         ZarRes::SevError);
            break;
        }
        SampleTiming& t = timings[path];
        t.offset = offset;
        t.unit = unit;
    }
    return res;
}

void AlignOffsets::NumberSignals()
{
    quint32 counter = 1;
    for (const QString& path : selected->Files()) {
        timings[path].firstSignalId = counter;
        counter += quint32(selected->OfFile(path).Count());
    }
}

SampleTiming AlignOffsets::Timing(const QString& path) const
{
    QMutexLocker lock(&renameLock);
    return timings.value(path);
}

void AlignOffsets::RenameInput(const QString& oldPath, const QString& newPath)
{
    QMutexLocker lock(&renameLock);
    if (infoList) {
        // Renamed in place: the list keeps the inputs' order (ascending
        // source id), whichever conversion ends first.
        bool found = false;
        for (RawDataInfoList::Entry& e : infoList->Entries()) {
            if (e.path == oldPath) {
                e.path = newPath;
                found = true;
                break;
            }
        }
        if (!found)
            infoList->Upsert(newPath, RawCaptureInfo());
    }
    timings.insert(newPath, timings.take(oldPath));
}

RawCaptureInfo AlignOffsets::CaptureInfo(const QString& path) const
{
    QMutexLocker lock(&renameLock);
    const RawCaptureInfo* info = infoList ? infoList->Find(path) : nullptr;
    return info ? *info : RawCaptureInfo();
}
