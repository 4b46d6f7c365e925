#include "SdfExercise.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfRangeReader.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace {

// Reads the entries a painter reads, a few at a time, with every byte of
// their cells.
quint64 TouchRange(SdfIntf& sdf, quint32 id, int level, quint64 first, quint64 end)
{
    std::unique_ptr<SdfRangeReader> reader = sdf.RangeReader(id, quint8(level), first, end);
    if (!reader)
        return 0;
    quint64 sum = 0;
    SdfRangeReader::Entry entries[3];
    int total = 0;
    for (int n = reader->Read(entries, 3); n > 0 && total < 4096; n = reader->Read(entries, 3)) {
        for (int i = 0; i < n; ++i) {
            sum += entries[i].timestamp;
            for (int b = 0; b < reader->CellSize(); ++b)
                sum += entries[i].cell[b];
        }
        total += n;
    }
    return sum + (reader->Failed() ? 1 : 0);
}

quint64 TouchValue(SignalValue* value, bool texts)
{
    if (!value)
        return 0;
    quint64 sum = value->Timestamp();
    if (!texts)
        return sum;
    QString text;
    for (int which = 0; which <= 6; ++which) {
        for (int format = 0; format <= 6; ++format)
            sum += quint64(value->ToString(text, which, format).size());
    }
    return sum;
}

}  // namespace

quint64 SdfExercise(SdfIntf& sdf, bool texts)
{
    auto Touch = [texts](SignalValue* value) { return TouchValue(value, texts); };
    quint64 sum = 0;
    const bool hold = false;
    sdf.Lock(hold);
    const quint64 samples = sdf.NrOfSamples();
    const QVector<SdfSignal*> signalList = sdf.Signals();
    QVector<quint32> ids;
    for (const SdfSignal* signal : signalList) {
        if (!ids.contains(signal->id))
            ids.append(signal->id);
        if (ids.size() == 8)
            break;
    }
    for (quint32 id : qAsConst(ids)) {
        const int levels = qBound(0, sdf.FoldingLevels(id), 16);
        for (int level : {0, 1, levels}) {
            sdf.SelectSignal(id);
            sdf.SetFoldingLevel(quint8(level));
            sum += Touch(sdf.ValueAt(0));
            for (int i = 0; i < 24; ++i) {
                SignalValue* value = sdf.NextTransition();
                if (!value)
                    break;
                sum += Touch(value);
            }
            sum += Touch(sdf.ValueAt(samples));
            for (int i = 0; i < 24; ++i) {
                SignalValue* value = sdf.PreviousTransition();
                if (!value)
                    break;
                sum += Touch(value);
            }
            QVector<DecodeCriteria*> criteria;
            auto* whole = new DecodeCriteria;
            whole->signalId = id;
            whole->foldingLevel = quint8(level);
            whole->lastTimestamp = samples;
            auto* middle = new DecodeCriteria;
            middle->signalId = id;
            middle->foldingLevel = quint8(level);
            middle->firstTimestamp = middle->lastTimestamp = samples / 2;
            criteria << whole << middle;
            sum += sdf.Decode(criteria) ? 1 : 0;
            qDeleteAll(criteria);
            sum += TouchRange(sdf, id, level, 0, samples);
            sum += TouchRange(sdf, id, level, samples / 2, samples / 2 + 3);
            sum += Touch(sdf.ValueAt(samples / 2));
            sum += Touch(sdf.NextTransition());
            sum += Touch(sdf.SeekSignal(id, samples / 3));
            sum += Touch(sdf.NextTransition());
            sum += Touch(sdf.CurrentValue());
        }
        if (const SdfSignal* signal = sdf.SignalById(id)) {
            quint32 bus = 0;
            const QVector<quint32> members(signal->memberOrder.begin(), signal->memberOrder.end());
            sum += sdf.FindBus(members, bus) ? bus : 0;
            sum += sdf.HasSignals(members) ? 1 : 0;
        }
    }
    for (qint64 p : {qint64(-1), qint64(0), qint64(samples / 2), qint64(samples)}) {
        sum += quint64(sdf.NextTriggerPosition(p));
        sum += quint64(sdf.PreviousTriggerPosition(p));
    }
    sum += quint64(sdf.TimeUnitsPerSecond()) + sdf.SamplesPerCapture() + quint64(sdf.Unit().size());
    sdf.Unlock();
    return sum;
}

SdfExerciseResult SdfExerciseBytes(const QByteArray& bytes, const QString& localPath)
{
    SdfExerciseResult result;
    {
        QFile file(localPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
            file.close();
            SdfIntf sdf;
            result.local = sdf.Open(new SdfFileLocal(localPath));
            if (result.local == 0)
                SdfExercise(sdf);
        }
    }
    MemoryRemoteFile remote(bytes);
    SdfIntf sdf;
    result.remote = sdf.Open(new SdfFileRemote(QStringLiteral("memory.sdf"), &remote));
    if (result.remote == 0)
        SdfExercise(sdf);
    return result;
}

// ---------------------------------------------------------------------------

namespace {
constexpr quint32 ErrorCode = 0x80060001;
}

bool MemoryRemoteFile::InRange(qint64 offset, qint64 size) const
{
    return offset >= 0 && size >= 0 && offset <= bytes.size() && size <= bytes.size() - offset;
}

ZarRes MemoryRemoteFile::Open(const QString&, quint32, qint32& handle)
{
    open = true;
    handle = 1;
    return ZarRes();
}

ZarRes MemoryRemoteFile::Close(qint32)
{
    open = false;
    return ZarRes();
}

ZarRes MemoryRemoteFile::IsOpen(qint32, bool& isOpen)
{
    isOpen = open;
    return ZarRes();
}

ZarRes MemoryRemoteFile::Size(const QString&, qint64& size)
{
    size = bytes.size();
    return ZarRes();
}

ZarRes MemoryRemoteFile::Exists(const QString&, bool& exists)
{
    exists = true;
    return ZarRes();
}

ZarRes MemoryRemoteFile::Remove(const QString&)
{
    ZarRes res;
    res.AddError(ErrorCode, QStringLiteral("Read-only file."));
    return res;
}

ZarRes MemoryRemoteFile::Read(qint32, char*, qint64& count)
{
    count = 0;
    return ZarRes();
}

ZarRes MemoryRemoteFile::Write(qint32, const char*, qint64& count)
{
    count = 0;
    ZarRes res;
    res.AddError(ErrorCode, QStringLiteral("Read-only file."));
    return res;
}

ZarRes MemoryRemoteFile::Map(qint32, qint64 offset, qint64 size, void* destination)
{
    ZarRes res;
    if (!open || !InRange(offset, size)) {
        res.AddError(ErrorCode, QStringLiteral("Range outside the file."));
        return res;
    }
    std::memcpy(destination, bytes.constData() + offset, size_t(size));
    return res;
}

ZarRes MemoryRemoteFile::ReadChunks(qint32, const RemoteFileChunkList& chunks)
{
    ZarRes res;
    for (const RemoteFileChunk& chunk : chunks) {
        if (!open || !InRange(chunk.offset, chunk.length)) {
            res.AddError(ErrorCode, QStringLiteral("Range outside the file."));
            continue;
        }
        qint64 done = 0;
        for (const RemoteFileChunk::Destination& d : chunk.destinations) {
            const qint64 n = qMin(d.length, chunk.length - done);
            if (n > 0)
                std::memcpy(d.data, bytes.constData() + chunk.offset + done, size_t(n));
            done += n;
        }
    }
    return res;
}
