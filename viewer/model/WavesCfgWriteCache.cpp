#include "WavesCfgWriteCache.h"

#include "CfgTextWriter.h"
#include "SdfAction.h"
#include "WavesCfg.h"
#include "common/ZarFile.h"
#include "common/ZarReplaceFiles.h"
#include "sdf/SdfIntf.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <pthread.h>

namespace {

// at moves past the record there and the records of everything inside it.
void SkipRecords(const std::vector<CfgRecord>& records, size_t& at)
{
    const int children = records[at++].children;
    for (int i = 0; i < children; ++i)
        SkipRecords(records, at);
}

// Writes the element and its contents with the attributes in name order,
// so that a file changes only where the configuration did.
void WriteSorted(CfgTextWriter& writer, const QDomElement& element)
{
    const bool empty = element.firstChildElement().isNull();
    const QByteArray tag = element.tagName().toLatin1();
    if (empty)
        writer.EmptyElement(QLatin1String(tag));
    else
        writer.StartElement(QLatin1String(tag));
    const QDomNamedNodeMap map = element.attributes();
    QVector<QPair<QString, QString>> attributes;
    for (int i = 0; i < map.count(); ++i)
        attributes.append({map.item(i).nodeName(), map.item(i).nodeValue()});
    std::sort(attributes.begin(), attributes.end());
    for (const auto& attribute : qAsConst(attributes)) {
        const QByteArray name = attribute.first.toLatin1();
        writer.Attribute(QLatin1String(name), attribute.second);
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        WriteSorted(writer, child);
    if (!empty)
        writer.EndElement();
}

// The ids of the named waves directly inside the wave whose record stands
// at at; at moves past the wave and everything inside it.
QVector<quint32> NamedMemberIds(const std::vector<CfgRecord>& records, size_t& at)
{
    const CfgRecord& wave = records[at++];
    QVector<quint32> ids;
    for (int i = 0; i < wave.children; ++i) {
        const CfgRecord& member = records[at];
        if (member.wave && !member.name.isEmpty())
            ids.append(member.signalId);
        SkipRecords(records, at);
    }
    return ids;
}

// The waves of the records from at on as the check walks them (see
// CfgWaveIndex); at moves past the object and everything inside it.
void IndexRecords(const std::vector<CfgRecord>& records, size_t& at, bool hidden, CfgWaveIndex& index)
{
    const CfgRecord& record = records[at];
    if (!record.wave) {
        ++at;
        for (int i = 0; i < record.children; ++i)
            IndexRecords(records, at, hidden, index);
        return;
    }
    // A wave in no other wave: it, then each of its named members.
    const bool named = !record.name.isEmpty();
    size_t inside = at;
    const QVector<quint32> members = NamedMemberIds(records, inside);
    if (named)
        index.Add(record.signalId, hidden, members);
    ++at;
    for (int i = 0; i < record.children; ++i) {
        const CfgRecord& member = records[at];
        size_t below = at;
        const QVector<quint32> ids = member.wave ? NamedMemberIds(records, below) : QVector<quint32>();
        if (named && member.wave && !member.name.isEmpty())
            index.Add(member.signalId, hidden, ids);
        SkipRecords(records, at);
    }
}

CfgActionRecord RecordOf(const SdfAction& action)
{
    CfgActionRecord record;
    if (dynamic_cast<const SdfActionCreateBus*>(&action))
        record.kind = CfgActionRecord::CreateBus;
    else if (dynamic_cast<const SdfActionSplitBus*>(&action))
        record.kind = CfgActionRecord::SplitBus;
    else if (dynamic_cast<const SdfActionExpandBus*>(&action))
        record.kind = CfgActionRecord::ExpandBus;
    else if (dynamic_cast<const SdfActionSwapBus*>(&action))
        record.kind = CfgActionRecord::SwapBus;
    record.srcIds = action.SourceIds();
    record.dstIds = action.TargetIds();
    return record;
}

}  // namespace

std::unique_ptr<ZarFile> CfgFileTarget::Open() const
{
    if (!IsValid())
        return nullptr;
    std::unique_ptr<ZarFile> handle;
    if (remote)
        handle = std::make_unique<ZarFileRemote>(unit);
    else
        handle = std::make_unique<ZarFileLocal>();
    handle->setFileName(fileName);
    return handle;
}

namespace {

int LongestUnwrittenMsFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZAR_TEST_LAYOUT_LONGEST_UNWRITTEN_MS", &ok);
    return ok && ms > 0 ? ms : WavesCfgWriteCache::LongestUnwrittenMs;
}

}  // namespace

WavesCfgWriteCache::Snapshot::Snapshot() = default;
WavesCfgWriteCache::Snapshot::~Snapshot() = default;

WavesCfgWriteCache::WavesCfgWriteCache(QObject* parent)
    : QObject(parent), longestUnwrittenMs(LongestUnwrittenMsFromEnvironment())
{
    connect(this, &WavesCfgWriteCache::RequestRows, this, &WavesCfgWriteCache::RowsWanted, Qt::QueuedConnection);
}

WavesCfgWriteCache::~WavesCfgWriteCache()
{
    // Whatever is pending is written (a write still running ends first),
    // unless its rows are still to be copied: the configuration they would
    // come from is going (it flushed before it went).
    {
        Lock lock(mutex);
        changed.wait(lock, [this] { return !writing; });
        if (pending && !pending->rowsMissing && pending->target.IsValid())
            WriteTaken(lock);
        stopping = true;
        changed.notify_all();
    }
    if (writer.joinable())
        writer.join();
}

void WavesCfgWriteCache::SetDelay(int ms)
{
    Lock lock(mutex);
    delayMs = ms;
    if (due)
        Arm();
}

bool WavesCfgWriteCache::Pending() const
{
    Lock lock(mutex);
    return pending != nullptr;
}

int WavesCfgWriteCache::WriteCount() const
{
    Lock lock(mutex);
    return writes;
}

bool WavesCfgWriteCache::TimerActive() const
{
    Lock lock(mutex);
    return pending && due;
}

int WavesCfgWriteCache::RemainingTime() const
{
    Lock lock(mutex);
    if (!pending || !due)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}

void WavesCfgWriteCache::Arm()
{
    const Clock::time_point now = Clock::now();
    if (!unwrittenSince)
        unwrittenSince = now;
    due = std::min(now + std::chrono::milliseconds(delayMs),
                   *unwrittenSince + std::chrono::milliseconds(longestUnwrittenMs));
    if (!writer.joinable())
        writer = std::thread([this] { WriterLoop(); });
    changed.notify_all();
}

void WavesCfgWriteCache::Store(WavesCfg* root, bool wait)
{
    // Taken apart from the cache: the writer goes on meanwhile.
    std::unique_ptr<Snapshot> fresh;
    const CfgFileTarget target = root->CfgTarget();
    if (target.IsValid()) {
        fresh = std::make_unique<Snapshot>();
        fresh->target = target;
        CopyTree(root, *fresh);
    }
    std::unique_ptr<Snapshot> replaced;
    {
        Lock lock(mutex);
        replaced = std::move(pending);
        rowsFrom = nullptr;
        due.reset();
        if (!fresh)
            return;
        fresh->rowsCopy = ++copies;
        pending = std::move(fresh);
        if (!wait) {
            Arm();
            return;
        }
    }
    replaced.reset();
    Flush();
}

void WavesCfgWriteCache::StoreGlobals(WavesCfg* root)
{
    std::unique_ptr<Snapshot> replaced;
    Lock lock(mutex);
    // The rows last written serve while no newer copy of them was taken
    // since (one being written now holds changes they lack).
    const bool rowsAtHand =
        (pending && pending->target.IsValid()) ||
        (!pending && hasKeptRows && keptCopy == copies && keptRevision == root->DisplayRevision());
    if (!rowsAtHand) {
        // The rows are copied once the list has stood still for the delay
        // (TakeDeferredRows), not now: a copy of a million rows would hold
        // up the key or the zoom that moved the range.
        replaced = std::move(pending);
        rowsFrom = nullptr;
        due.reset();
        const CfgFileTarget target = root->CfgTarget();
        if (!target.IsValid())
            return;
        pending = std::make_unique<Snapshot>();
        pending->target = target;
        pending->rowsMissing = true;
        rowsFrom = root;
        CopyGlobals(root, *pending);
        Arm();
        return;
    }
    if (!pending) {
        const CfgFileTarget target = root->CfgTarget();
        if (!target.IsValid())
            return;
        pending = std::make_unique<Snapshot>();
        pending->target = target;
        pending->rowsKept = true;
        pending->keptRows = keptRows;
        pending->rowsCopy = keptCopy;
        pending->displayRevision = keptRevision;
    }
    CopyGlobals(root, *pending);
    Arm();
}

void WavesCfgWriteCache::Flush()
{
    Lock lock(mutex);
    // Writes follow one another in the order their snapshots were taken.
    changed.wait(lock, [this] { return !writing; });
    if (!pending || !pending->target.IsValid())
        return;
    // Rows not copied yet are copied here, by whoever asks for the write
    // now (a flush, a close).
    if (pending->rowsMissing && !TakeDeferredRows())
        return;
    WriteTaken(lock);
}

void WavesCfgWriteCache::Reset()
{
    std::unique_ptr<Snapshot> dropped;
    Lock lock(mutex);
    dropped = std::move(pending);
    rowsFrom = nullptr;
    due.reset();
    unwrittenSince.reset();
    keptRows.clear();
    hasKeptRows = false;
    // A write still running keeps nothing of what it wrote.
    ++copies;
}

QByteArray WavesCfgWriteCache::DocumentOf(WavesCfg* root)
{
    // Whatever this cache still had to write goes first.
    Flush();
    Snapshot snapshot;
    CopyTree(root, snapshot);
    return Document(snapshot, nullptr);
}

void WavesCfgWriteCache::CopyGlobals(WavesCfg* root, Snapshot& into)
{
    into.nrOfSamples = root->NrOfSamples();
    into.shortSignalNames = root->ShortSignalNames();
    into.firstSample = root->FirstSample();
    into.lastSample = root->LastSample();
    into.viewerUnit = root->ViewerUnit();
}

namespace {

// The records of the object and everything inside it, the object first.
void AppendRecords(const CfgObject* object, std::vector<CfgRecord>& records, const CfgRecordDefaults& defaults)
{
    records.emplace_back();
    CfgRecord& record = records.back();
    object->FillRecord(record, defaults);
    record.children = object->Children().size();
    for (const CfgObject* child : object->Children())
        AppendRecords(child, records, defaults);
}

}  // namespace

void WavesCfgWriteCache::CopyTree(WavesCfg* root, Snapshot& into)
{
    QMutexLocker treeLock(&root->cfgLock);
    into.actions = std::make_unique<SdfActionNode>();
    into.actions->CopyFrom(root->Actions());
    CopyGlobals(root, into);
    into.defaults = std::make_unique<CfgRecordDefaults>(&root->Shared());
    const HiddenWavesCfg& hidden = root->HiddenWaves();
    into.objects.clear();
    into.objects.reserve(size_t(root->DisplayList().size()));
    for (const CfgObject* object : root->Children()) {
        // A wave that is also hidden is written among the hidden waves only.
        if (object->Type() == CfgObject::Wave && hidden.Find(static_cast<const WaveCfg*>(object)->SignalId()))
            continue;
        AppendRecords(object, into.objects, *into.defaults);
    }
    // A hidden wave is written without the rows inside it.
    into.hiddenWaves.clear();
    into.hiddenWaves.reserve(size_t(hidden.Count()));
    for (const WaveCfg* wave : hidden.Waves()) {
        into.hiddenWaves.emplace_back();
        wave->FillRecord(into.hiddenWaves.back(), *into.defaults);
    }
    into.displayRevision = root->DisplayRevision();
}

CfgWaveIndex WavesCfgWriteCache::WavesIndexOf(const Snapshot& snapshot)
{
    CfgWaveIndex index;
    for (size_t at = 0; at < snapshot.objects.size();)
        IndexRecords(snapshot.objects, at, false, index);
    for (size_t at = 0; at < snapshot.hiddenWaves.size();)
        IndexRecords(snapshot.hiddenWaves, at, true, index);
    return index;
}

QByteArray WavesCfgWriteCache::Document(const Snapshot& snapshot, QByteArray* rows)
{
    QByteArray bytes;
    if (!snapshot.rowsKept)
        bytes.reserve(int(std::min<size_t>(size_t(INT_MAX / 2),
                                           (snapshot.objects.size() + snapshot.hiddenWaves.size()) * 48 + 4096)));
    CfgTextWriter writer(bytes);
    writer.DocumentType(QLatin1String("<!DOCTYPE SdbCfg>"));
    writer.StartElement(QLatin1String("Root"));
    writer.EmptyElement(QLatin1String("Global"));
    // In name order, as every element's.
    if (snapshot.firstSample != 0)
        writer.Attribute(QLatin1String("FirstSample"), quint64(snapshot.firstSample));
    if (snapshot.lastSample != 0 && snapshot.lastSample != snapshot.nrOfSamples - 1)
        writer.Attribute(QLatin1String("LastSample"), quint64(snapshot.lastSample));
    writer.Attribute(QLatin1String("ShortSignalNames"), quint64(snapshot.shortSignalNames ? 1 : 0));
    if (!snapshot.viewerUnit.isEmpty())
        writer.Attribute(QLatin1String("ViewerUnit"), snapshot.viewerUnit);
    // The writer closes an element only when the next one starts: what
    // comes from here on depends on the rows alone.
    const int rowsFrom = bytes.size();
    if (snapshot.rowsKept) {
        bytes.append(snapshot.keptRows);
    } else {
        if (snapshot.actions && snapshot.actions->ChildCount() > 0) {
            QDomDocument document(QStringLiteral("SdbCfg"));
            QDomElement holder = document.createElement(QStringLiteral("Root"));
            // An action whose waves the file no longer holds as the check
            // wants them (a bus row deleted with its group, a member taken
            // out of a bus) is left out: a file with it would be refused
            // when it is opened again, and the layout with it. The database
            // keeps the signal the action made.
            const CfgWaveIndex index = WavesIndexOf(snapshot);
            snapshot.actions->WriteXml(document, holder, [&index](const SdfAction* action) {
                return index.ActionRefusal(RecordOf(*action)).isEmpty();
            });
            for (QDomElement list = holder.firstChildElement(); !list.isNull(); list = list.nextSiblingElement())
                WriteSorted(writer, list);
        }
        for (size_t index = 0; index < snapshot.objects.size();)
            WriteCfgRecords(writer, snapshot.objects, index, *snapshot.defaults);
        if (!snapshot.hiddenWaves.empty()) {
            writer.StartElement(QLatin1String("HiddenWaves"));
            for (size_t index = 0; index < snapshot.hiddenWaves.size();)
                WriteCfgRecords(writer, snapshot.hiddenWaves, index, *snapshot.defaults);
            writer.EndElement();
        }
        writer.EndElement();
        writer.EndDocument();
        if (rows)
            *rows = bytes.mid(rowsFrom);
    }
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);  // the line break before the document type
    return bytes;
}

bool WavesCfgWriteCache::WriteBytes(ZarFile* file, const QByteArray& bytes)
{
    if (dynamic_cast<ZarFileLocal*>(file)) {
        // Replaced whole: a failed write (a full disk too) leaves the
        // earlier file as it was. Never through a link: one in the file's
        // place (another account's, in a shared folder) is left alone.
        return ZarReplaceRegularFile(file->fileName(), bytes);
    }
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file->write(bytes.constData(), bytes.size()) == bytes.size();
    file->close();
    return written;
}

void WavesCfgWriteCache::SetDeferredRowsRequest(std::function<void()> request)
{
    Lock lock(mutex);
    deferredRowsRequest = std::move(request);
}

bool WavesCfgWriteCache::TakeDeferredRows()
{
    if (!pending || !pending->rowsMissing || !rowsFrom)
        return false;
    WavesCfg* root = rowsFrom;
    rowsFrom = nullptr;
    // With the global values as they stand now, which are the ones stored
    // last or newer.
    Snapshot rows;
    CopyTree(root, rows);
    CopyGlobals(root, *pending);
    pending->actions = std::move(rows.actions);
    pending->objects = std::move(rows.objects);
    pending->hiddenWaves = std::move(rows.hiddenWaves);
    pending->defaults = std::move(rows.defaults);
    pending->displayRevision = rows.displayRevision;
    pending->rowsCopy = ++copies;
    pending->rowsMissing = false;
    return true;
}

void WavesCfgWriteCache::WriteSoon()
{
    Lock lock(mutex);
    if (!TakeDeferredRows())
        return;
    due = Clock::now();
    changed.notify_all();
}

void WavesCfgWriteCache::RowsWanted()
{
    std::function<void()> request;
    {
        Lock lock(mutex);
        if (!pending || !pending->rowsMissing)
            return;
        request = deferredRowsRequest;
        if (!request) {
            // Without anyone to ask, here.
            TakeDeferredRows();
            due = Clock::now();
            changed.notify_all();
            return;
        }
    }
    // The owner copies the rows where the list is edited (WriteSoon).
    request();
}

void WavesCfgWriteCache::WriterLoop()
{
    // Named as its stacks and the tools show it.
    pthread_setname_np(pthread_self(), "WavesCfgWriter");
    Lock lock(mutex);
    while (!stopping) {
        if (!pending || !due || writing) {
            changed.wait(lock);
            continue;
        }
        if (Clock::now() < *due) {
            changed.wait_until(lock, *due);
            continue;
        }
        due.reset();
        if (pending->rowsMissing) {
            // Never read here: the cache's thread has them copied where
            // the list is edited, and the snapshot is due again then.
            lock.unlock();
            Q_EMIT RequestRows();
            lock.lock();
            continue;
        }
        WriteTaken(lock);
    }
}

void WavesCfgWriteCache::WriteTaken(Lock& lock)
{
    std::unique_ptr<Snapshot> snapshot = std::move(pending);
    rowsFrom = nullptr;
    due.reset();
    unwrittenSince.reset();
    writing = true;
    lock.unlock();
    // The configuration and the cache are free meanwhile: a store goes on
    // into a new snapshot. The handle is this writer's own.
    // A snapshot that reused kept rows has them already: no second copy.
    QByteArray rows;
    const std::unique_ptr<ZarFile> file = snapshot->target.Open();
    const bool written =
        file && WriteBytes(file.get(), Document(*snapshot, snapshot->rowsKept ? nullptr : &rows));
    std::unique_ptr<Snapshot> done;
    lock.lock();
    writing = false;
    changed.notify_all();
    if (!written) {
        // Kept pending without a place to go (unless a store came
        // meanwhile): the next store replaces it.
        if (!pending) {
            snapshot->target = CfgFileTarget();
            pending = std::move(snapshot);
        }
        done = std::move(snapshot);
    } else {
        ++writes;
        // The rows' part of what was written serves a later change of the
        // global values alone, while no newer copy of the rows was taken.
        if (snapshot->rowsCopy == copies) {
            keptRows = snapshot->rowsKept ? snapshot->keptRows : rows;
            keptCopy = snapshot->rowsCopy;
            keptRevision = snapshot->displayRevision;
            hasKeptRows = true;
        }
        done = std::move(snapshot);
    }
    // Deleted by this writer, without the lock.
    lock.unlock();
    done.reset();
    lock.lock();
}
