// The bus edits of SdfIntf: a new signal made from signals of the open file
// and appended to it, or asked of the unit for a file in its storage.
#include "SdfIntf.h"

#include "SdfFile.h"
#include "SdfSignal.h"
#include "SdfSignalDefinition.h"
#include "SignalDataBaseDecoder.h"
#include "SignalDataBaseEncoderForSamples.h"
#include "SignalValue.h"
#include "common/RemoteFileIntf.h"
#include "common/SdfBusEditIntf.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Samples go to the encoder this many at a time, fewer for a wide bus so
// that a batch stays within BusEditBatchBytes (a bus of a million members
// has 125,000 bytes a sample), and each member's changes are read ahead as
// many at a time, fewer for a bus of many members so that the read-ahead of
// all of them stays within BusEditReadAheadBytes.
constexpr int BusEditBatch = 65536;
constexpr qint64 BusEditBatchBytes = qint64(32) << 20;
constexpr qint64 BusEditReadAheadBytes = qint64(64) << 20;
constexpr int BusEditMinReadAhead = 64;

int BusEditBatchOf(int sampleBytes)
{
    return int(std::max<qint64>(1, std::min<qint64>(BusEditBatch, BusEditBatchBytes / std::max(1, sampleBytes))));
}

// Writes the edit's progress every 100 ms: the timestamp reached against
// the file's samples. Stopped (and joined) on every path out of an edit.
class BusEditProgress
{
public:
    BusEditProgress(std::atomic<quint8>* progress, const std::atomic<quint64>& reached, quint64 samples)
    {
        if (!progress)
            return;
        thread = std::thread([this, progress, &reached, samples] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop; })) {
                if (samples > 0)
                    progress->store(quint8(std::min<quint64>(100, reached.load() * 100 / samples)));
            }
        });
    }
    ~BusEditProgress() { Stop(); }

    void Stop()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

// The new signals' samples, with their timestamps, appended to the file.
class BusEditAppend
{
public:
    BusEditAppend(const QString& fileName, const SdfSignalDefinitions& definitions, int sampleBytes)
        : sampleBytes(sampleBytes), batch(BusEditBatchOf(sampleBytes)), samples(size_t(sampleBytes) * size_t(batch))
    {
        timestamps.reserve(size_t(batch));
        encoder.SetFileName(fileName);
        encoder.SetSampleBytes(sampleBytes);
        encoder.SetHasTimestamps(true);
        encoder.SetSignalDefinitions(&definitions);
        encoder.SetFileInfo(nullptr);
        open = !fileName.isEmpty() && encoder.Open(true) == 0;
    }

    bool IsOpen() const { return open; }

    void Add(const uchar* value, quint64 timestamp)
    {
        std::memcpy(samples.data() + timestamps.size() * size_t(sampleBytes), value, size_t(sampleBytes));
        timestamps.push_back(timestamp);
        if (int(timestamps.size()) == batch)
            Pass();
    }

    // Only the new index section is written, and the header gets the entry
    // that points to it over its old terminator.
    int Close(int headerEnd)
    {
        if (!open)
            return -1;
        Pass();
        const int finished = encoder.Finish();
        SdfSectionFlags flags;
        flags.Clear();
        flags.index = true;
        flags.headerPatch = true;
        flags.headerPosition = headerEnd;
        const int closed = encoder.WriteAndClose(flags);
        open = false;
        return finished != 0 || closed != 0 ? -1 : 0;
    }

private:
    void Pass()
    {
        if (!timestamps.empty())
            encoder.AddSamplesWithTimestamps(samples.data(), timestamps.data(), int(timestamps.size()));
        timestamps.clear();
    }

    SignalDataBaseEncoderForSamples encoder;
    const int sampleBytes;
    const int batch;
    std::vector<uchar> samples;
    std::vector<quint64> timestamps;
    bool open = false;
};

// One member of a bus being created: the bus bit it drives and its value
// changes read ahead.
struct BusEditMember
{
    struct Change
    {
        quint64 timestamp;
        uchar value;  // the first byte of the member's value
        bool last;    // the member's last change
    };

    quint32 id = 0;
    int byte = 0;
    uchar mask = 0;
    std::vector<Change> changes;
    size_t next = 0;

    // The changes from timestamp on, at most limit of them.
    void Fill(SignalDataBaseDecoder& decoder, quint64 from, int limit)
    {
        changes.clear();
        next = 0;
        SdfCursor cursor;
        cursor.signalId = id;
        cursor.timestamp = from;
        SignalValue* value = decoder.ValueAt(cursor);
        while (value && value->Timestamp() < from)
            value = decoder.NextTransition(-1);
        while (value && int(changes.size()) < limit) {
            const uchar* data = value->Data(SignalValue::Value);
            changes.push_back({value->Timestamp(), data ? data[0] : uchar(0), false});
            value = decoder.NextTransition(-1);
        }
        if (!value && !changes.empty())
            changes.back().last = true;
    }
    bool Done() const { return next >= changes.size(); }
    const Change& Current() const { return changes[next]; }
};

// 0, or the code of the last entry that has one.
int ResultCode(const ZarRes& res)
{
    if (!res.HasError())
        return 0;
    for (int i = res.Count() - 1; i >= 0; --i) {
        if (res.Entry(i).code != 0)
            return int(res.Entry(i).code);
    }
    return -1;
}

SdfBusEditIntf* UnitOf(const SdfFile* file)
{
    const auto* remote = dynamic_cast<const SdfFileRemote*>(file);
    return remote ? dynamic_cast<SdfBusEditIntf*>(remote->Unit()) : nullptr;
}

}  // namespace

// The frame of every edit: a check for an edit made already, then the
// unit's edit for a file on the unit or the local one, under the access
// mutex, with the cache free to evict before and after.
int SdfIntf::RunEdit(bool* modified, const std::function<bool()>& exists,
                     const std::function<int(SdfBusEditIntf&)>& onUnit, const std::function<int()>& local)
{
    if (modified)
        *modified = false;
    QMutexLocker lock(&mutex);
    if (!decoder || editsCancelled)
        return -1;
    decoder->SetCacheHold(false);
    if (exists())
        return 0;
    int result = -1;
    if (dynamic_cast<SdfFileRemote*>(sdfFile)) {
        if (SdfBusEditIntf* unit = UnitOf(sdfFile))
            result = onUnit(*unit);
    } else {
        result = local();
    }
    if (modified)
        *modified = true;
    decoder->SetCacheHold(false);
    return result;
}

// One above every id of the file, so that a new signal never takes an id
// in use, even where ids were not given in ascending order.
quint32 SdfIntf::NewSignalId() const
{
    quint32 highest = 0;
    for (quint32 id : decoder->SignalIds())
        highest = std::max(highest, id);
    return std::max<quint32>(highest, quint32(std::max(0, decoder->LastSignalId()))) + 1;
}

// Defined by the file: a bus member that is only listed by its bus is not.
bool SdfIntf::IdInUse(quint32 id) const
{
    const SdfSignal* signal = decoder->SignalById(id);
    return signal && signal->kind != 0;
}

bool SdfIntf::BusExists(const QVector<quint32>& memberIds, quint32& busId)
{
    QMutexLocker lock(&mutex);
    if (memberIds.isEmpty())
        return false;
    quint32 found = 0;
    FindBus(memberIds, found);
    if (busId == 0) {
        busId = found;
        return found != 0;
    }
    return found != 0 && found == busId;
}

bool SdfIntf::BusExpanded(quint32 busId, QVector<quint32>& memberIds)
{
    QMutexLocker lock(&mutex);
    const SdfSignal* bus = SignalById(busId);
    if (!bus || bus->memberOrder.isEmpty())
        return false;
    for (quint32 id : bus->memberOrder) {
        if (!IdInUse(id))
            return false;
    }
    const QVector<quint32> members = bus->memberOrder.toVector();
    if (memberIds.isEmpty()) {
        memberIds = members;
        return true;
    }
    return memberIds == members;
}

bool SdfIntf::SwappedBusExists(quint32 busId, quint32& swappedBusId)
{
    QMutexLocker lock(&mutex);
    const SdfSignal* bus = SignalById(busId);
    if (!bus)
        return false;
    quint32 found = 0;
    if (bus->kind & SdfSignal::KindReversed) {
        // Swapping a swapped bus gives back its source.
        found = bus->sourceId;
    } else {
        for (const SdfSignal* signal : Signals()) {
            if ((signal->kind & SdfSignal::KindSwapped) && signal->sourceId == busId) {
                found = signal->id;
                break;
            }
        }
    }
    if (swappedBusId == 0) {
        swappedBusId = found;
        return found != 0;
    }
    return found != 0 && found == swappedBusId;
}

int SdfIntf::CreateBus(const QVector<quint32>& memberIds, quint32& busId, const QString& name,
                       std::atomic<quint8>* progress, bool* modified)
{
    return RunEdit(
        modified, [&] { return BusExists(memberIds, busId); },
        [&](SdfBusEditIntf& unit) {
            return ResultCode(unit.SdfCreateBus(sdfFile->FileName(), memberIds, busId, name, progress));
        },
        [&] { return CreateBusLocal(memberIds, busId, name, progress); });
}

int SdfIntf::ExpandBus(quint32 busId, QVector<quint32>& memberIds, std::atomic<quint8>* progress, bool* modified)
{
    return RunEdit(
        modified, [&] { return BusExpanded(busId, memberIds); },
        [&](SdfBusEditIntf& unit) {
            QVector<quint32> ids = memberIds;
            const int result = ResultCode(unit.SdfExpandBus(sdfFile->FileName(), busId, ids, progress));
            if (result == 0)
                memberIds = ids;
            return result;
        },
        [&] { return ExpandBusLocal(busId, memberIds, progress); });
}

int SdfIntf::SwapBus(quint32 busId, quint32& swappedBusId, std::atomic<quint8>* progress, bool* modified)
{
    return RunEdit(
        modified, [&] { return SwappedBusExists(busId, swappedBusId); },
        [&](SdfBusEditIntf& unit) {
            return ResultCode(unit.SdfSwapBus(sdfFile->FileName(), busId, swappedBusId, progress));
        },
        [&] { return SwapBusLocal(busId, swappedBusId, progress); });
}

int SdfIntf::CreateBusLocal(const QVector<quint32>& memberIds, quint32& busId, const QString& name,
                            std::atomic<quint8>* progress)
{
    if (memberIds.isEmpty() || !decoder->HasSignals(memberIds))
        return -1;
    // An id given that another signal has would make two signals of one id.
    if (busId != 0 && IdInUse(busId))
        return -1;
    const quint32 id = busId != 0 ? busId : NewSignalId();

    SdfSignalDefinitions definitions;
    SdfSignalDefinition bus;
    bus.kind = SdfSignal::KindBus;
    bus.name = name;
    bus.id = int(id);
    bus.SetWidth(memberIds.size());
    bus.SetBitOffset(0);
    for (quint32 member : memberIds)
        bus.AddMember(int(member));
    definitions.Add(bus);
    const int valueBytes = bus.ValueBytes();
    BusEditAppend append(decoder->FileName(), definitions, valueBytes);
    if (!append.IsOpen())
        return -1;

    // A member listed twice drives the bit of its first place only.
    QVector<int> firstPlaces;
    QSet<quint32> seen;
    for (int position = 0; position < memberIds.size(); ++position) {
        if (!seen.contains(memberIds[position]))
            firstPlaces.append(position);
        seen.insert(memberIds[position]);
    }
    const int readAhead = int(std::max<qint64>(
        BusEditMinReadAhead, std::min<qint64>(BusEditBatch, BusEditReadAheadBytes /
                                                                 qint64(sizeof(BusEditMember::Change)) /
                                                                 firstPlaces.size())));
    std::vector<BusEditMember> members;
    for (int position : qAsConst(firstPlaces)) {
        if (editsCancelled)
            return -1;
        BusEditMember member;
        member.id = memberIds[position];
        member.byte = position / 8;
        member.mask = uchar(1u << (position % 8));
        member.Fill(*decoder, 0, readAhead);
        if (!member.Done())
            members.push_back(std::move(member));
    }

    std::atomic<quint64> reached{0};
    BusEditProgress reporter(progress, reached, NrOfSamples());
    std::vector<uchar> value(size_t(valueBytes), 0);
    quint64 now = 0;
    while (!members.empty()) {
        // Given up: the append is undone as the encoder goes.
        if (editsCancelled)
            return -1;
        quint64 earliest = members.front().Current().timestamp;
        for (const BusEditMember& member : members) {
            earliest = std::min(earliest, member.Current().timestamp);
            if (earliest == now)
                break;
        }
        for (BusEditMember& member : members) {
            const BusEditMember::Change& change = member.Current();
            if (change.timestamp != earliest)
                continue;
            if (change.value != 0)
                value[size_t(member.byte)] |= member.mask;
            else
                value[size_t(member.byte)] &= uchar(~member.mask);
            const bool last = change.last;
            const quint64 timestamp = change.timestamp;
            ++member.next;
            if (member.Done() && !last)
                member.Fill(*decoder, timestamp + 1, readAhead);
        }
        // The members whose changes are over go in one pass: erased one at
        // a time, each moved the rest of the list (a bus of every row of a
        // long list, all ending at one time, took hours).
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const BusEditMember& member) { return member.Done(); }),
                      members.end());
        append.Add(value.data(), earliest);
        now = earliest + 1;
        reached = now;
    }
    reporter.Stop();
    const int result = append.Close(decoder->HeaderEnd());
    if (result == 0)
        busId = id;
    return result;
}

int SdfIntf::ExpandBusLocal(quint32 busId, QVector<quint32>& memberIds, std::atomic<quint8>* progress)
{
    const SdfSignal* bus = SignalById(busId);
    if (!bus || bus->kind == 0 || bus->width < 1)
        return -1;
    const int width = bus->width;
    const bool given = memberIds.size() == width;
    QVector<quint32> ids;
    if (given) {
        ids = memberIds;
        QSet<quint32> seen;
        seen.reserve(width);
        for (int i = 0; i < width; ++i) {
            if (ids[i] == 0 || IdInUse(ids[i]) || seen.contains(ids[i]))
                return -1;
            seen.insert(ids[i]);
        }
    } else {
        const quint32 first = NewSignalId();
        for (int i = 0; i < width; ++i)
            ids.append(first + quint32(i));
    }

    SdfSignalDefinitions definitions;
    for (int i = 0; i < width; ++i) {
        SdfSignalDefinition member;
        member.kind = SdfSignal::KindBitOfVector;
        member.relatedId = int(busId);
        member.name = QStringLiteral("%1[%2]").arg(bus->name).arg(i);
        member.id = int(ids[i]);
        member.SetWidth(1);
        member.SetBitOffset(i);
        definitions.Add(member);
    }
    // A bus without values gives nothing to append.
    SdfCursor cursor;
    cursor.signalId = busId;
    SignalValue* value = decoder->ValueAt(cursor);
    if (!value)
        return -1;
    BusEditAppend append(decoder->FileName(), definitions, bus->valueBytes);
    if (!append.IsOpen())
        return -1;

    std::atomic<quint64> reached{0};
    BusEditProgress reporter(progress, reached, NrOfSamples());
    for (; value; value = decoder->NextTransition(-1)) {
        const uchar* data = value->Data(SignalValue::Value);
        if (!data)
            break;
        if (editsCancelled)
            return -1;
        append.Add(data, value->Timestamp());
        reached = value->Timestamp();
    }
    reporter.Stop();
    const int result = append.Close(decoder->HeaderEnd());
    if (result == 0 && !given)
        memberIds = ids;
    return result;
}

int SdfIntf::SwapBusLocal(quint32 busId, quint32& swappedBusId, std::atomic<quint8>* progress)
{
    const SdfSignal* bus = SignalById(busId);
    if (!bus || bus->kind == 0 || bus->width < 1)
        return -1;
    if (swappedBusId != 0 && IdInUse(swappedBusId))
        return -1;
    const quint32 id = swappedBusId != 0 ? swappedBusId : NewSignalId();

    SdfSignalDefinitions definitions;
    SdfSignalDefinition swapped;
    // Swapping a swapped bus gives one in the order of its source.
    swapped.kind = (bus->kind & SdfSignal::KindReversed) ? SdfSignal::KindSwapped
                                                          : SdfSignal::KindSwapped | SdfSignal::KindReversed;
    swapped.relatedId = int(busId);
    swapped.name = bus->name;
    swapped.id = int(id);
    swapped.SetWidth(bus->width);
    swapped.SetBitOffset(0);
    definitions.Add(swapped);
    const int width = bus->width;
    const int valueBytes = bus->valueBytes;
    SdfCursor cursor;
    cursor.signalId = busId;
    SignalValue* value = decoder->ValueAt(cursor);
    if (!value)
        return -1;
    BusEditAppend append(decoder->FileName(), definitions, valueBytes);
    if (!append.IsOpen())
        return -1;

    std::atomic<quint64> reached{0};
    BusEditProgress reporter(progress, reached, NrOfSamples());
    std::vector<uchar> reversed(static_cast<size_t>(valueBytes));
    for (; value; value = decoder->NextTransition(-1)) {
        const uchar* data = value->Data(SignalValue::Value);
        if (!data)
            break;
        if (editsCancelled)
            return -1;
        std::fill(reversed.begin(), reversed.end(), uchar(0));
        for (int f = 0; f < width; ++f) {
            const int from = width - 1 - f;
            if ((data[from / 8] >> (from % 8)) & 1)
                reversed[size_t(f / 8)] |= uchar(1u << (f % 8));
        }
        append.Add(reversed.data(), value->Timestamp());
        reached = value->Timestamp();
    }
    reporter.Stop();
    const int result = append.Close(decoder->HeaderEnd());
    if (result == 0)
        swappedBusId = id;
    return result;
}
