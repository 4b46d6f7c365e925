#include "MgProject.h"

#include "CrossTriggerOffsets.h"
#include "MgCmd.h"
#include "MgResultCodes.h"

#include <QFileInfo>

#include <algorithm>

ZarRes MgProject::Load(const QString& file)
{
    MgConfig read;
    ZarRes res = MgConfigFile::ReadFile(file, &read);
    if (res.HasCode(MgCode::ConfigOpen))
        return res;
    config = read;
    path = file;
    loaded.clear();
    for (const MgInputConfig& input : config.inputs)
        res = LoadInput(input.id);
    if (config.output.signalList.isEmpty()) {
        for (const MgInputConfig& input : config.inputs) {
            if (input.selectAllSignals)
                SelectAllSignals(input.id);
        }
    }
    res = RecomputeCrossTriggerOffsets();
    return res;
}

ZarRes MgProject::Save(const QString& file)
{
    // Paths are written relative to the new file's folder.
    ZarRes res = MgConfigFile::WriteFile(file, config);
    if (!res.HasError())
        path = file;
    return res;
}

ZarRes MgProject::LoadInput(quint32 id)
{
    ZarRes res;
    loaded.remove(id);
    counters.remove(id);
    offsetsVsMaster.remove(id);
    const MgInputConfig* input = config.Input(id);
    if (!input || input->rawInfoPath.isEmpty())
        return res;
    Loaded entry;
    entry.info = std::make_shared<Mergent::RawDataInfo>();
    res = entry.info->Read(input->rawInfoPath);
    if (res.HasError())
        return res;
    const QFileInfo rawi(input->rawInfoPath);
    RawTiming timing;
    const ZarRes timingRes = timing.Read(rawi.absolutePath() + QLatin1Char('/') + rawi.completeBaseName() +
                                         QStringLiteral(".rawt"));
    // A missing timing file matters only to an alignment, which reports it.
    entry.hasCounter = !timingRes.HasError();
    entry.counter = timing.counter;
    if (entry.hasCounter)
        counters.insert(id, quint32(timing.counter));
    loaded.insert(id, entry);
    return res;
}

ZarRes MgProject::AddInput(const QString& rawInfoPath, quint32* newId)
{
    quint32 id = 2;
    for (const MgInputConfig& input : config.inputs)
        id = std::max(id, input.id + 1);
    MgInputConfig input;
    input.id = id;
    input.title = QStringLiteral("File %1").arg(id - 1);
    input.rawInfoPath = rawInfoPath;
    input.label = QFileInfo(rawInfoPath).completeBaseName();
    config.inputs.append(input);
    if (newId)
        *newId = id;
    return LoadInput(id);
}

void MgProject::RemoveInput(quint32 id)
{
    for (int i = config.inputs.size() - 1; i >= 0; --i) {
        if (config.inputs.at(i).id == id)
            config.inputs.removeAt(i);
    }
    QList<MgOutputSignalConfig>& list = config.output.signalList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [id](const MgOutputSignalConfig& s) { return quint32(s.source) == id; }),
               list.end());
    loaded.remove(id);
    counters.remove(id);
    offsetsVsMaster.remove(id);
}

void MgProject::SelectAllSignals(quint32 id)
{
    const Mergent::RawDataInfo* info = Info(id);
    if (!info)
        return;
    for (const RawSignalItem* item : info->signalItems) {
        MgOutputSignalConfig s;
        s.name = item->name;
        s.width = qint32(item->width);
        s.offset = qint32(item->offset);
        s.source = qint32(id);
        if (!config.output.signalList.contains(s))
            config.output.signalList.append(s);
    }
}

void MgProject::Clear()
{
    config = MgConfig();
    path.clear();
    loaded.clear();
    counters.clear();
    offsetsVsMaster.clear();
}

const Mergent::RawDataInfo* MgProject::Info(quint32 id) const
{
    auto it = loaded.constFind(id);
    return it == loaded.cend() ? nullptr : it->info.get();
}

quint64 MgProject::TotalSamples(quint32 id) const
{
    const Mergent::RawDataInfo* info = Info(id);
    return info ? info->capture.nrOfCaptures * info->capture.samplesPerCapture : 0;
}

QString MgProject::AllSamplesRange(const QList<qint32>& sourceIds, QString* message) const
{
    // Only the listed inputs count: the clock-aligned generation converts
    // each input on its own and asks for that input's range alone, so a
    // faster unit keeps every sample of its capture instead of the sample
    // count of the slowest one.
    bool any = false;
    quint64 smallest = 0;
    for (const MgInputConfig& input : config.inputs) {
        if (!Info(input.id) || !sourceIds.contains(qint32(input.id)))
            continue;
        const quint64 total = TotalSamples(input.id);
        smallest = any ? std::min(smallest, total) : total;
        any = true;
    }
    if (!any || smallest == 0)
        return QString();
    if (message) {
        QString notes;
        for (const MgInputConfig& input : config.inputs)
            if (Info(input.id) && sourceIds.contains(qint32(input.id)) && TotalSamples(input.id) > smallest)
                notes += QStringLiteral("Limited file '%1' to %2 samples.\n").arg(input.rawInfoPath).arg(smallest);
        notes.chop(1);
        *message = notes;
    }
    return QStringLiteral("0-%1").arg(smallest - 1);
}

ZarRes MgProject::CheckOutputConfig() const
{
    ZarRes res;
    if (config.output.signalList.isEmpty()) {
        res.AddEntry(MgCode::NoOutputSignals, QStringLiteral("No output signals selected."), ZarRes::SevError);
        return res;
    }
    for (const MgOutputSignalConfig& s : config.output.signalList) {
        if (!config.Input(quint32(s.source))) {
            res.AddEntry(MgCode::InputFileMissing,
                         QStringLiteral("Configuration file corrupted.\nInput file not found for signal '%1.").arg(s.name),
                         ZarRes::SevError);
        } else if (!Info(quint32(s.source))) {
            res.AddEntry(MgCode::RawInfoRead,
                         QStringLiteral("Failed to read raw data info file '%1'.")
                             .arg(config.Input(quint32(s.source))->rawInfoPath),
                         ZarRes::SevError);
        }
    }
    if (config.output.fileName.isEmpty())
        res.AddEntry(MgCode::OutputCreate, QStringLiteral("No output file selected."), ZarRes::SevError);
    return res;
}

FusionSignalList MgProject::SelectedSignals() const
{
    FusionSignalList list;
    for (const MgOutputSignalConfig& s : config.output.signalList) {
        const MgInputConfig* input = config.Input(quint32(s.source));
        if (!input)
            continue;
        FusionSignal signal;
        signal.name = input->prefixSignals && !input->label.isEmpty() ? input->label + QLatin1Char('/') + s.name : s.name;
        signal.width = s.width;
        signal.offset = s.offset;
        signal.sourceId = s.source;
        signal.rawInfoPath = input->rawInfoPath;
        list.Append(signal);
    }
    return list;
}

QList<quint32> MgProject::Counters() const
{
    // A file without a loaded timing file counts with 0.
    QList<quint32> values;
    for (const MgInputConfig& input : config.inputs)
        values.append(Counter(input.id));
    // The counter wraps at 2^20: values more than half a turn below the
    // largest are raised by one turn, a round at most per input (a no-op
    // once the inputs' counters were raised).
    for (int round = 0; round < values.size(); ++round) {
        if (!RaiseWrapped(values))
            break;
    }
    return values;
}

bool MgProject::RaiseWrapped(QList<quint32>& values)
{
    if (values.isEmpty())
        return false;
    const quint32 smallest = *std::min_element(values.cbegin(), values.cend());
    const quint32 largest = *std::max_element(values.cbegin(), values.cend());
    if (largest - smallest <= CounterHalfTurn)
        return false;
    for (quint32& v : values) {
        if (v < largest && largest - v > CounterHalfTurn)
            v += CounterTurn;
    }
    return true;
}

quint64 MgProject::CounterFrequency() const
{
    if (config.inputs.isEmpty())
        return 0;
    const Mergent::RawDataInfo* first = Info(config.inputs.first().id);
    return first ? first->capture.crossTriggerFrequency : 0;
}

qint64 MgProject::OffsetVsMaster(quint32 id) const
{
    return offsetsVsMaster.value(id, -1);
}

bool MgProject::UnwrapCounters()
{
    QList<quint32> values;
    for (const MgInputConfig& input : config.inputs)
        values.append(Counter(input.id));
    if (!RaiseWrapped(values))
        return false;
    for (int i = 0; i < config.inputs.size(); ++i)
        counters.insert(config.inputs.at(i).id, values.at(i));
    return true;
}

bool MgProject::AutoSelectMaster()
{
    if (!AutomaticMaster() || config.inputs.isEmpty())
        return false;
    // The first of equal lowest counters wins.
    int lowestAt = 0;
    quint32 lowest = 0xFFFFFFFFu;
    int masterAt = -1;
    for (int i = 0; i < config.inputs.size(); ++i) {
        const quint32 v = Counter(config.inputs.at(i).id);
        if (v < lowest) {
            lowest = v;
            lowestAt = i;
        }
        if (config.inputs.at(i).master)
            masterAt = i;
    }
    if (masterAt == lowestAt)
        return false;
    if (masterAt >= 0)
        config.inputs[masterAt].master = false;
    config.inputs[lowestAt].master = true;
    return true;
}

void MgProject::SetMaster(quint32 id, bool on)
{
    for (MgInputConfig& input : config.inputs)
        input.master = on && input.id == id;
}

ZarRes MgProject::RecomputeCrossTriggerOffsets()
{
    ZarRes res;
    if (config.inputs.isEmpty())
        return res;
    // Rounds of raising are bounded by the inputs and one more: counters
    // that keep wrapping are not counters of one capture.
    for (;;) {
        int budget = config.inputs.size() + 1;
        while (!res.HasError() && budget > 0) {
            QList<CrossTriggerEntry> entries;
            for (const MgInputConfig& input : config.inputs)
                entries.append(CrossTriggerEntry{input.master, Counter(input.id)});
            CrossTriggerOffsets ct;
            ct.frequency = CounterFrequency();
            const ZarResV<QList<qint64>> offsets = ct.Compute(entries);
            res = offsets;
            if (!offsets.HasError()) {
                for (int i = 0; i < config.inputs.size(); ++i) {
                    const MgInputConfig& input = config.inputs.at(i);
                    offsetsVsMaster.insert(input.id, input.master ? -1 : offsets.value.value(i, -1));
                }
            }
            if (!UnwrapCounters())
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
        if (res.HasError() || !AutoSelectMaster())
            return res;
    }
}

QMap<QString, AlignmentEntry> MgProject::Offsets() const
{
    QMap<QString, AlignmentEntry> map;
    const QList<quint32> counters = Counters();
    CrossTriggerOffsets ct;
    QList<CrossTriggerEntry> entries;
    for (int i = 0; i < config.inputs.size(); ++i) {
        const MgInputConfig& input = config.inputs.at(i);
        AlignmentEntry entry;
        entry.customOffset = input.offsetValue.toLongLong();
        entry.customOffsetUnit = input.offsetUnit;
        entry.master = input.master;
        map.insert(input.rawInfoPath, entry);
        entries.append(CrossTriggerEntry{input.master, counters.at(i)});
    }
    // The counter frequency of the first input stands for all.
    if (!config.inputs.isEmpty()) {
        if (const Mergent::RawDataInfo* first = Info(config.inputs.first().id))
            ct.frequency = first->capture.crossTriggerFrequency;
    }
    const ZarResV<QList<qint64>> offsets = ct.Compute(entries);
    if (!offsets.HasError()) {
        for (int i = 0; i < config.inputs.size() && i < ct.offsets.size(); ++i) {
            if (ct.offsets.at(i) >= 0)
                map[config.inputs.at(i).rawInfoPath].masterOffsetNs = ct.offsets.at(i);
        }
    }
    return map;
}

QList<FusionCaptureSettings> MgProject::CaptureSettings() const
{
    QList<FusionCaptureSettings> list;
    for (const MgInputConfig& input : config.inputs) {
        const Mergent::RawDataInfo* info = Info(input.id);
        if (!info)
            continue;
        FusionCaptureSettings s;
        s.fileId = qint32(input.id);
        s.nrOfCaptures = info->capture.nrOfCaptures;
        s.samplesPerCapture = info->capture.samplesPerCapture;
        s.triggerPosition = info->capture.triggerPosition;
        s.samplingFrequency = info->capture.samplingFrequency;
        list.append(s);
    }
    return list;
}

bool MgProject::Answer(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdCheckOutputConfig::Type:
        *static_cast<MgCmdCheckOutputConfig*>(cmd)->result = CheckOutputConfig();
        break;
    case MgCmdGetSelectedSignals::Type:
        static_cast<MgCmdGetSelectedSignals*>(cmd)->signalList->CopyFrom(SelectedSignals());
        break;
    case MgCmdGetOffsets::Type:
        *static_cast<MgCmdGetOffsets*>(cmd)->offsets = Offsets();
        break;
    case MgCmdGetOutputRange::Type: {
        auto* c = static_cast<MgCmdGetOutputRange*>(cmd);
        QString notes;
        const QString all = AllSamplesRange(c->sourceIds, &notes);
        *c->range = config.output.useRange
                        ? QStringLiteral("%1-%2").arg(config.output.firstSample, config.output.lastSample)
                        : all;
        // The last sample of the full common range, whatever range was chosen.
        *c->lastSample = all.section(QLatin1Char('-'), 1).toULongLong();
        *c->message = notes;
        break;
    }
    case MgCmdCheckRange::Type: {
        auto* c = static_cast<MgCmdCheckRange*>(cmd);
        for (qint32 id : c->sourceIds) {
            const quint64 total = TotalSamples(quint32(id));
            if (c->last >= total) {
                const MgInputConfig* input = config.Input(quint32(id));
                c->result->AddEntry(MgCode::OutOfRange,
                                    QStringLiteral("Sample %1 is out of range for file '%2'.")
                                        .arg(c->last)
                                        .arg(input ? input->rawInfoPath : QString()),
                                    ZarRes::SevError);
                break;
            }
        }
        break;
    }
    case MgCmdGetCaptureSettings::Type:
        *static_cast<MgCmdGetCaptureSettings*>(cmd)->settings = CaptureSettings();
        break;
    case MgCmdGetProjectFile::Type:
        *static_cast<MgCmdGetProjectFile*>(cmd)->path = path;
        break;
    default:
        return false;
    }
    cmd->handled = true;
    return true;
}
