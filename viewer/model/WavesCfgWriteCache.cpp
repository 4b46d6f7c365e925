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
#include <QThread>

#include <algorithm>
#include <climits>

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

WavesCfgWriteCache::WavesCfgWriteCache(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setInterval(WriteDelayMs);
    connect(&timer, &QTimer::timeout, this, &WavesCfgWriteCache::WriteLater);
    connect(this, &WavesCfgWriteCache::RequestStartTimer, this, &WavesCfgWriteCache::StartTimer);
    connect(this, &WavesCfgWriteCache::RequestStopTimer, this, &WavesCfgWriteCache::StopTimer);
    connect(this, &WavesCfgWriteCache::RequestWriteLater, this, &WavesCfgWriteCache::WriteLater);
}

WavesCfgWriteCache::~WavesCfgWriteCache()
{
    // Whatever is pending is written, also when the request that would have
    // started the timer is still on its way from another thread; a timed
    // write still running ends first.
    WriteThread();
    QVector<QThread*> running;
    {
        QMutexLocker lock(&mutex);
        running.swap(writers);
    }
    for (QThread* writer : qAsConst(running)) {
        writer->wait();
        delete writer;
    }
    Reset();
}

void WavesCfgWriteCache::SetDelay(int ms)
{
    timer.setInterval(ms);
}

bool WavesCfgWriteCache::Pending() const
{
    QMutexLocker lock(&mutex);
    return pending != nullptr;
}

int WavesCfgWriteCache::WriteCount() const
{
    QMutexLocker lock(&mutex);
    return writes;
}

void WavesCfgWriteCache::Store(WavesCfg* root, bool wait)
{
    {
        QMutexLocker lock(&mutex);
        Q_EMIT RequestStopTimer();
        TakeSnapshot(root);
        if (!wait) {
            Q_EMIT RequestStartTimer();
            return;
        }
    }
    WriteThread();
}

void WavesCfgWriteCache::StoreGlobals(WavesCfg* root)
{
    QMutexLocker lock(&mutex);
    const bool rowsAtHand =
        (pending && pending->file) || (!pending && hasKeptRows && keptRevision == root->DisplayRevision());
    Q_EMIT RequestStopTimer();
    if (!rowsAtHand) {
        // The rows are copied once the list has stood still for the delay
        // (TakeDeferredRows), not now: a copy of a million rows would hold
        // up the key or the zoom that moved the range.
        SdfIntf* sdf = root->Sdf();
        int error = 0;
        std::unique_ptr<ZarFile> file = sdf && sdf->WaveConfigFile() ? root->OpenCfgFile(&error) : nullptr;
        pending.reset();
        if (!file)
            return;
        pending = std::make_unique<Snapshot>();
        pending->file = std::move(file);
        pending->deferredRoot = root;
        CopyGlobals(root, *pending);
        Q_EMIT RequestStartTimer();
        return;
    }
    if (!pending) {
        SdfIntf* sdf = root->Sdf();
        int error = 0;
        std::unique_ptr<ZarFile> file = sdf && sdf->WaveConfigFile() ? root->OpenCfgFile(&error) : nullptr;
        if (!file)
            return;
        pending = std::make_unique<Snapshot>();
        pending->file = std::move(file);
        pending->rowsKept = true;
        pending->keptRows = keptRows;
        pending->rowsCopy = keptCopy;
        pending->displayRevision = keptRevision;
    }
    CopyGlobals(root, *pending);
    Q_EMIT RequestStartTimer();
}

void WavesCfgWriteCache::Flush()
{
    WriteThread();
}

void WavesCfgWriteCache::Reset()
{
    QMutexLocker lock(&mutex);
    pending.reset();
    keptRows.clear();
    hasKeptRows = false;
    // A write still running keeps nothing of what it wrote.
    ++copies;
}

void WavesCfgWriteCache::TakeSnapshot(WavesCfg* root)
{
    pending.reset();
    SdfIntf* sdf = root->Sdf();
    if (!sdf || !sdf->WaveConfigFile())
        return;
    int error = 0;
    std::unique_ptr<ZarFile> file = root->OpenCfgFile(&error);
    if (!file)
        return;
    pending = std::make_unique<Snapshot>();
    pending->file = std::move(file);
    CopyTree(root, *pending);
}

QByteArray WavesCfgWriteCache::DocumentOf(WavesCfg* root)
{
    // Whatever this cache still had to write goes first.
    WriteThread();
    QMutexLocker lock(&mutex);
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
    into.actions = std::make_unique<SdfActionTree>(root->Actions());
    CopyGlobals(root, into);
    into.defaults = std::make_unique<CfgRecordDefaults>(&root->Shared());
    const HiddenWavesCfg& hidden = root->HiddenWaves();
    into.objects.reserve(size_t(root->DisplayList().size()));
    for (const CfgObject* object : root->Children()) {
        // A wave that is also hidden is written among the hidden waves only.
        if (object->Type() == CfgObject::Wave && hidden.Find(static_cast<const WaveCfg*>(object)->SignalId()))
            continue;
        AppendRecords(object, into.objects, *into.defaults);
    }
    // A hidden wave is written without the rows inside it.
    into.hiddenWaves.reserve(size_t(hidden.Count()));
    for (const WaveCfg* wave : hidden.Waves()) {
        into.hiddenWaves.emplace_back();
        wave->FillRecord(into.hiddenWaves.back(), *into.defaults);
    }
    into.rowsCopy = ++copies;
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
        if (snapshot.actions && !snapshot.actions->IsEmpty()) {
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
    QMutexLocker lock(&mutex);
    deferredRowsRequest = std::move(request);
}

bool WavesCfgWriteCache::TakeDeferredRows()
{
    QMutexLocker lock(&mutex);
    if (!pending || !pending->deferredRoot)
        return false;
    WavesCfg* root = pending->deferredRoot;
    pending->deferredRoot = nullptr;
    CopyTree(root, *pending);
    return true;
}

void WavesCfgWriteCache::WriteSoon()
{
    if (TakeDeferredRows())
        Q_EMIT RequestWriteLater();
}

void WavesCfgWriteCache::WriteThread()
{
    QMutexLocker writing(&writeLock);
    std::unique_ptr<Snapshot> snapshot;
    {
        QMutexLocker lock(&mutex);
        if (!pending || !pending->file)
            return;
        // Rows not copied yet are copied here, by whoever asks for the write
        // now (a flush, a close).
        TakeDeferredRows();
        snapshot = std::move(pending);
    }
    // The configuration and the cache are free meanwhile: a store goes on
    // into a new snapshot.
    // A snapshot that reused kept rows has them already: no second copy.
    QByteArray rows;
    const bool written =
        WriteBytes(snapshot->file.get(), Document(*snapshot, snapshot->rowsKept ? nullptr : &rows));
    QMutexLocker lock(&mutex);
    if (!written) {
        // Kept pending without a file (unless a store came meanwhile): the
        // next store replaces it.
        if (!pending) {
            snapshot->file.reset();
            pending = std::move(snapshot);
        }
        return;
    }
    ++writes;
    // The rows' part of what was written serves a later change of the
    // global values alone, while no newer copy of the rows was taken.
    if (snapshot->rowsCopy == copies) {
        keptRows = snapshot->rowsKept ? snapshot->keptRows : rows;
        keptCopy = snapshot->rowsCopy;
        keptRevision = snapshot->displayRevision;
        hasKeptRows = true;
    }
}

void WavesCfgWriteCache::WriteLater()
{
    QMutexLocker lock(&mutex);
    if (!pending)
        return;
    if (pending->deferredRoot) {
        // The rows are copied where the list is edited, which then asks for
        // the write (WriteSoon); without anyone to ask, here.
        if (deferredRowsRequest) {
            deferredRowsRequest();
            return;
        }
        TakeDeferredRows();
    }
    QThread* writer = QThread::create([this] { WriteThread(); });
    writer->setObjectName(QStringLiteral("WavesCfgWriter"));
    writer->setParent(this);
    // Deleted once over, from this thread, unless the destructor waits for
    // it first.
    connect(writer, &QThread::finished, this, [this, writer] {
        {
            QMutexLocker lock(&mutex);
            if (!writers.removeOne(writer))
                return;
        }
        delete writer;
    });
    writers.append(writer);
    writer->start();
}

void WavesCfgWriteCache::StartTimer()
{
    timer.start();
}

void WavesCfgWriteCache::StopTimer()
{
    timer.stop();
}
