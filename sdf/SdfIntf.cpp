#include "SdfIntf.h"

#include "BlockDecoder.h"
#include "CfgFile.h"
#include "CfgFileReader.h"
#include "SdfBlockCache.h"
#include "SdfBlockIndex.h"
#include "SdfFile.h"
#include "SdfMergedChanges.h"
#include "SdfRangeReader.h"
#include "SdfSignal.h"
#include "SignalDataBaseDecoder.h"

#include <QFileInfo>

SdfIntf::SdfIntf(QObject* parent) : QObject(parent) {}

SdfIntf::~SdfIntf()
{
    delete decoder;
    delete cfgFile;
    delete sdfFile;
}

QString SdfIntf::WaveConfigPath(const QString& sdfPath)
{
    const int dot = sdfPath.lastIndexOf(QLatin1String(".sdf"), -1, Qt::CaseSensitive);
    return (dot >= 0 ? sdfPath.left(dot + 1) : sdfPath) + QStringLiteral("cfg");
}

int SdfIntf::Open(SdfFile* file)
{
    // The same file again (Reopen): it is read anew, and what no longer
    // reads (a file removed or damaged meanwhile) leaves nothing open.
    if (file && file == sdfFile) {
        QMutexLocker lock(&mutex);
        delete decoder;
        decoder = nullptr;
        delete cfgFile;
        cfgFile = nullptr;
    }
    // Another file is opened beside the one open now, which stays open when
    // the new one does not: a failed open closes nothing.
    auto* opened = new SignalDataBaseDecoder;
    connect(opened, &SignalDataBaseDecoder::Log, this, &SdfIntf::Log);
    const int result = opened->Open(file);
    // A file that did not open (the user may not read it, it is a pipe or a
    // device) says why, apart from a damaged one.
    openFailure = result != 0 ? opened->OpenFailure() : QString();
    if (result != 0) {
        delete opened;
        if (file == sdfFile)
            return result;
        if (decoder) {
            delete file;
            return result;
        }
        // Nothing open: the file is kept for a Reopen once it reads.
        delete sdfFile;
        sdfFile = file;
        delete cfgFile;
        cfgFile = nullptr;
        return result;
    }
    QMutexLocker lock(&mutex);
    delete decoder;
    decoder = opened;
    delete cfgFile;
    cfgFile = nullptr;
    if (file != sdfFile) {
        delete sdfFile;
        sdfFile = file;
    }
    cursor.foldingLevel = 0;
    if (!sdfFile->FileName().isEmpty()) {
        if (auto* remote = dynamic_cast<SdfFileRemote*>(sdfFile))
            cfgFile = new CfgFileRemote(remote->Unit());
        else
            cfgFile = new CfgFileLocal;
        cfgFile->SetFileName(WaveConfigPath(sdfFile->FileName()));
        // A local configuration that does not match the file's signals is
        // set aside here, so the viewer builds a fresh one instead of
        // showing waves of the wrong signals. One on the unit is not checked.
        if (checkWaveConfig && dynamic_cast<CfgFileLocal*>(cfgFile) && QFileInfo::exists(cfgFile->FileName())) {
            // Without the file there is nothing to check (a list of a
            // million signals would be made for nothing).
            CfgSignalList signalList;
            for (const SdfSignal* signal : decoder->Signals())
                signalList.append(CfgSignalEntry(signal->id, signal->name, quint32(qMax(signal->width, 0))));
            CfgFileReader().ReadAndCheck(signalList, cfgFile->FileName());
        }
    }
    return 0;
}

int SdfIntf::Reopen()
{
    return Open(sdfFile);
}

int SdfIntf::ReadAddedSignals()
{
    QMutexLocker lock(&mutex);
    if (!decoder)
        return Reopen();
    // A database of a million signals opens in a second: a bus edit's signal
    // is read alone.
    if (!decoder->IsRemote() && decoder->ReadAppended() == 0)
        return 0;
    return Reopen();
}

void SdfIntf::Close()
{
    delete decoder;
    decoder = nullptr;
    delete cfgFile;
    cfgFile = nullptr;
}

void SdfIntf::Lock(const bool& holdCache)
{
    mutex.lock();
    if (decoder)
        decoder->SetCacheHold(holdCache);
}

void SdfIntf::Unlock()
{
    if (decoder)
        decoder->SetCacheHold(false);
    mutex.unlock();
}

QVector<SdfSignal*> SdfIntf::Signals() const
{
    return decoder ? decoder->Signals() : QVector<SdfSignal*>();
}

SdfSignal* SdfIntf::SignalById(quint32 id) const
{
    return decoder ? decoder->SignalById(id) : nullptr;
}

bool SdfIntf::HasSignals(const QVector<quint32>& ids) const
{
    if (!decoder)
        return ids.isEmpty();
    return decoder->HasSignals(ids);
}

bool SdfIntf::FindBus(const QVector<quint32>& memberIds, quint32& busId) const
{
    if (memberIds.isEmpty() || !decoder)
        return false;
    for (const SdfSignal* signal : decoder->Signals()) {
        if (signal->memberOrder.size() != memberIds.size())
            continue;
        if (std::equal(memberIds.begin(), memberIds.end(), signal->memberOrder.begin())) {
            busId = signal->id;
            return true;
        }
    }
    return false;
}

int SdfIntf::FoldingLevels(quint32 id) const
{
    return decoder ? decoder->FoldingLevels(id) : 0;
}

quint64 SdfIntf::NrOfSamples() const
{
    return decoder ? decoder->FileInfo().nrOfSamples : 0;
}

quint64 SdfIntf::NrOfCaptures() const
{
    return decoder ? decoder->FileInfo().nrOfCaptures : 0;
}

quint64 SdfIntf::SamplesPerCapture() const
{
    const quint64 captures = NrOfCaptures();
    return captures ? NrOfSamples() / captures : 0;
}

quint64 SdfIntf::TriggerPosition() const
{
    return decoder ? decoder->FileInfo().triggerPosition : 0;
}

QString SdfIntf::Unit() const
{
    return decoder ? decoder->FileInfo().unit : QString();
}

qint64 SdfIntf::TimeUnitsPerSecond() const
{
    if (!decoder)
        return 0;
    const QString unit = decoder->FileInfo().unit;
    if (unit.isEmpty())
        return qint64(decoder->FileInfo().timeUnitsPerSecond);
    if (unit == QLatin1String("ns"))
        return 1000000000;
    if (unit == QLatin1String("us"))
        return 1000000;
    if (unit == QLatin1String("ms"))
        return 1000;
    // The fusion tool writes files aligned to these finer units.
    if (unit == QLatin1String("ps"))
        return Q_INT64_C(1000000000000);
    if (unit == QLatin1String("fs"))
        return Q_INT64_C(1000000000000000);
    return 1;
}

// Capture c (from 0) has its trigger at c * L + T, L = samples / captures.
qint64 SdfIntf::NextTriggerPosition(qint64 position) const
{
    const quint64 captures = NrOfCaptures();
    if (!decoder || captures == 0)
        return -1;
    const qint64 samples = qint64(NrOfSamples());
    const qint64 length = qint64(NrOfSamples() / captures);
    const qint64 trigger = qint64(TriggerPosition());
    if (length <= 0)
        return -1;
    qint64 candidate;
    if (position < 0) {
        candidate = trigger;
    } else {
        qint64 k = position / length;
        if (position % length >= trigger)
            ++k;
        candidate = k * length + trigger;
    }
    if (candidate > samples - 1 || candidate < position)
        return -1;
    return candidate;
}

qint64 SdfIntf::PreviousTriggerPosition(qint64 position) const
{
    const quint64 captures = NrOfCaptures();
    if (!decoder || captures == 0 || position < 0)
        return -1;
    const qint64 length = qint64(NrOfSamples() / captures);
    const qint64 trigger = qint64(TriggerPosition());
    if (length <= 0)
        return -1;
    qint64 k = position / length;
    if (position % length <= trigger)
        --k;
    const qint64 candidate = k * length + trigger;
    if (candidate < 0 || candidate > position)
        return -1;
    return candidate;
}

SignalValue* SdfIntf::ValueAt(quint64 timestamp)
{
    cursor.timestamp = timestamp;
    return decoder ? decoder->ValueAt(cursor) : nullptr;
}

SignalValue* SdfIntf::NextTransition()
{
    return decoder ? decoder->NextTransition(-1) : nullptr;
}

SignalValue* SdfIntf::PreviousTransition()
{
    return decoder ? decoder->PreviousTransition(-1) : nullptr;
}

SignalValue* SdfIntf::SeekSignal(quint32 id, quint64 timestamp)
{
    cursor.signalId = id;
    cursor.timestamp = timestamp;
    return decoder ? decoder->SeekSignal(cursor) : nullptr;
}

void SdfIntf::ReleasePositions()
{
    if (decoder)
        decoder->ReleasePositions();
}

void SdfIntf::ValuesAt(const QVector<quint32>& ids, quint64 timestamp,
                       const std::function<bool(int, SignalValue*)>& visit)
{
    if (!decoder)
        return;
    const SdfCursor kept = cursor;
    // Runs of signals: what a run holds (its blocks, or its values read)
    // stays small however many signals there are.
    constexpr int SignalsPerRun = 16384;
    bool going = true;
    for (int from = 0; going && from < ids.size(); from += SignalsPerRun) {
        const QVector<quint32> run = ids.mid(from, SignalsPerRun);
        const auto visitRun = [&](int i, SignalValue* value) { return going = visit(from + i, value); };
        if (decoder->ValuesAtLocal(run, timestamp, visitRun)) {
            decoder->ReleasePositions();
            continue;
        }
        QVector<DecodeCriteria*> criteria;
        criteria.reserve(run.size());
        for (quint32 id : run) {
            auto* criterion = new DecodeCriteria;
            criterion->signalId = id;
            criterion->firstTimestamp = timestamp;
            criterion->lastTimestamp = timestamp;
            criteria.append(criterion);
        }
        Decode(criteria);
        qDeleteAll(criteria);
        for (int i = 0; going && i < run.size(); ++i) {
            SdfCursor at;
            at.signalId = run.at(i);
            at.timestamp = timestamp;
            going = visit(from + i, decoder->ValueAt(at));
        }
        decoder->ReleasePositions();
    }
    cursor = kept;
}

SignalValue* SdfIntf::CurrentValue() const
{
    return decoder ? decoder->CurrentValue() : nullptr;
}

bool SdfIntf::IsRemote() const
{
    return decoder && decoder->IsRemote();
}

std::unique_ptr<SdfRangeReader> SdfIntf::RangeReader(quint32 id, quint8 level, quint64 first, quint64 end)
{
    return decoder ? decoder->RangeReader(id, level, first, end) : nullptr;
}

std::unique_ptr<SdfMergedChanges> SdfIntf::MergedChanges(const QVector<quint32>& ids, const QVector<int>& cellBytes)
{
    return decoder ? decoder->MergedChanges(ids, cellBytes) : nullptr;
}

bool SdfIntf::CanMergeChanges() const
{
    return decoder && decoder->CanMergeChanges();
}

bool SdfIntf::Decode(QVector<DecodeCriteria*>& criteria)
{
    if (criteria.isEmpty())
        return true;
    if (!decoder)
        return false;

    for (DecodeCriteria* criterion : qAsConst(criteria))
        decoder->SelectBlocks(*criterion);

    for (int i = criteria.size() - 1; i >= 0; --i) {
        DecodeCriteria* criterion = criteria.at(i);
        QVector<const SdfBlockEntry*> missing;
        for (const SdfBlockEntry* block : qAsConst(criterion->blocks)) {
            if (!decoder->IsCached(criterion->signalId, criterion->foldingLevel, block->firstTimestamp))
                missing.append(block);
        }
        criterion->blocks = missing;
        if (missing.isEmpty()) {
            criteria.removeAt(i);
            delete criterion;
        }
    }
    if (criteria.isEmpty())
        return true;

    bool read = true;
    if (decoder->IsRemote()) {
        read = decoder->ReadBlocksRemote(criteria);
    } else {
        for (DecodeCriteria* criterion : qAsConst(criteria))
            read = decoder->ReadBlocksLocal(*criterion) && read;
    }

    // Decoding waits until every block is in, as a batch. The blocks are
    // looked up again by key for it: one inserted early may have been
    // evicted meanwhile by a later insertion.
    bool added = true;
    for (DecodeCriteria* criterion : qAsConst(criteria)) {
        // Buffers of a failed read are gone; a criterion without them adds
        // nothing.
        if (criterion->blockData.size() != size_t(criterion->blocks.size()))
            continue;
        for (int b = 0; b < criterion->blocks.size() && added; ++b) {
            added = decoder->AddBlock(*criterion->blocks.at(b), std::move(criterion->blockData[size_t(b)]),
                                      criterion->signalId, criterion->foldingLevel, nullptr, true);
        }
        if (!added)
            break;
    }
    SdfBlockCache* cache = decoder->Cache();
    for (const DecodeCriteria* criterion : qAsConst(criteria)) {
        for (const SdfBlockEntry* block : criterion->blocks) {
            if (SdfDecodedBlock* cached = cache->Find(criterion->signalId, criterion->foldingLevel, block->firstTimestamp))
                cached->Decode();
        }
    }
    return read && added;
}
