#include "WavesCfg.h"

#include "SyrinthPersistentSettings.h"
#include "viewer/painting/TextWidthCache.h"
#include "common/ZarFile.h"
#include "sdf/CfgFile.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QGuiApplication>
#include <QHash>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

WavesCfg::WavesCfg(SdfIntf* sdf, const SyrinthPersistentSettings* settings, QObject* parent)
    : sdf(sdf), actions(sdf), hiddenWaves(this, sdf)
{
    setParent(parent);
    shared.settings = settings;
    SetTree(&shared);
    connect(&actions, &SdfActionTree::ShowProgressBusDialog, this, &RootCfg::ShowProgressBusDialog);
    Reset(true);
}

WavesCfg::~WavesCfg()
{
    // The write cache goes first (a member) and writes what is pending; the
    // rows go before the shared counter and defaults they point to.
    writeCache.Flush();
    DeleteChildren();
}

void WavesCfg::Reset(bool clearActions)
{
    QMutexLocker lock(&cfgLock);
    if (clearActions)
        actions.Clear();
    snapTransition = true;
    shortSignalNames = false;
    nrOfSamples = nrOfCaptures = samplesPerCapture = triggerPosition = 0;
    firstSample = lastSample = 0;
    viewerUnit.clear();
    shared.nextId = 1;
    CfgObject::Clear();
    displayList.clear();
    ListChanged();
    visibleObjects.clear();
    visible = true;
    expanded = true;
}

WavesCfg& WavesCfg::Assign(const CfgObject& other)
{
    CfgObject::CopyFrom(other);
    return *this;
}

// ---------------------------------------------------------------------------
// Rows

void WavesCfg::UpdateDisplayList()
{
    QMutexLocker lock(&cfgLock);
    // The rows get their places with the list: a view that looks for the
    // rows in sight before the next UpdatePositions would otherwise find
    // every row of a new list at the top, and draw them all.
    qint32 position = 0;
    QVector<CfgObject*> rows;
    rows.reserve(displayList.size());
    CollectInto(&rows, QueryHierarchy | QueryPositions | QueryAll, &position);
    displayList.swap(rows);
    ListChanged();
}

void WavesCfg::ListChanged()
{
    displayIndexValid = false;
    displayIndex.clear();
    displayIndexSorted.clear();
    ++displayRevision;
}

int WavesCfg::DisplayIndexOf(quint32 objectId) const
{
    QMutexLocker lock(&cfgLock);
    if (!displayIndexValid) {
        quint32 highest = 0;
        for (const CfgObject* row : displayList)
            highest = std::max(highest, row->Id());
        if (qint64(highest) <= 8 * qint64(displayList.size()) + 1024) {
            displayIndex.assign(size_t(highest) + 1, -1);
            // The first of a twice-used id wins.
            for (int i = displayList.size() - 1; i >= 0; --i)
                displayIndex[displayList.at(i)->Id()] = i;
        } else {
            displayIndexSorted.reserve(size_t(displayList.size()));
            for (int i = 0; i < displayList.size(); ++i)
                displayIndexSorted.emplace_back(displayList.at(i)->Id(), i);
            std::sort(displayIndexSorted.begin(), displayIndexSorted.end());
        }
        displayIndexValid = true;
    }
    if (!displayIndex.empty())
        return objectId < displayIndex.size() ? displayIndex[objectId] : -1;
    const auto at = std::lower_bound(displayIndexSorted.begin(), displayIndexSorted.end(), std::make_pair(objectId, -1));
    return at != displayIndexSorted.end() && at->first == objectId ? at->second : -1;
}

void WavesCfg::UpdatePositions()
{
    QMutexLocker lock(&cfgLock);
    qint32 position = 0;
    // The places alone: the list itself stays as it is.
    CollectInto(nullptr, QueryHierarchy | QueryPositions | QueryAll, &position);
}

QVector<CfgObject*> WavesCfg::SelectedObjects()
{
    QMutexLocker lock(&cfgLock);
    return Collect(QueryHierarchy | QuerySelected);
}

QVector<WaveCfg*> WavesCfg::SelectedWaves()
{
    QVector<WaveCfg*> waves;
    for (CfgObject* object : SelectedObjects()) {
        if (object->Type() == Wave)
            waves.append(static_cast<WaveCfg*>(object));
    }
    return waves;
}

void WavesCfg::SetVisibleObjects(const QVector<CfgObject*>& objects)
{
    visibleObjects.clear();
    visibleObjects += objects;
}

QVector<WaveCfg*> WavesCfg::VisibleWaves() const
{
    QVector<WaveCfg*> waves;
    for (CfgObject* object : visibleObjects) {
        if (object->Type() == Wave)
            waves.append(static_cast<WaveCfg*>(object));
    }
    return waves;
}

CfgObject* WavesCfg::FindDisplayedObject(quint32 objectId) const
{
    const int index = DisplayIndexOf(objectId);
    return index < 0 ? nullptr : displayList.at(index);
}

WaveCfg* WavesCfg::FindWaveBySignalId(quint32 signalId) const
{
    for (CfgObject* object : displayList) {
        if (object->Type() == Wave && static_cast<WaveCfg*>(object)->SignalId() == signalId)
            return static_cast<WaveCfg*>(object);
        for (CfgObject* child : object->Children()) {
            if (child->Type() == Wave && static_cast<WaveCfg*>(child)->SignalId() == signalId)
                return static_cast<WaveCfg*>(child);
        }
    }
    return hiddenWaves.Find(signalId);
}

WaveCfg* WavesCfg::FindWave(const QString& text) const
{
    for (CfgObject* object : children) {
        CfgObject* found = object->Find(text, Wave);
        if (found && found->Type() == Wave)
            return static_cast<WaveCfg*>(found);
    }
    return nullptr;
}

QHash<QString, WaveCfg*> WavesCfg::FindWaves(const QStringList& names) const
{
    QHash<QString, WaveCfg*> found;
    const QSet<QString> wanted(names.begin(), names.end());
    // FindWave asks each top-level object in turn: the object itself counts
    // when it is a wave of that name; below it the first object of the name,
    // whatever its kind, ends the search there (only a wave is taken).
    for (CfgObject* top : children) {
        if (found.size() == wanted.size())
            break;
        QSet<QString> decided;
        QVector<CfgObject*> open{top};
        while (!open.isEmpty()) {
            CfgObject* object = open.takeLast();
            const QString& text = object->Name();
            if (wanted.contains(text) && !found.contains(text) && !decided.contains(text) &&
                (object != top || object->Type() == Wave)) {
                decided.insert(text);
                if (object->Type() == Wave)
                    found.insert(text, static_cast<WaveCfg*>(object));
            }
            const QList<CfgObject*>& below = object->Children();
            for (int i = below.size() - 1; i >= 0; --i)
                open.append(below.at(i));
        }
    }
    return found;
}

QVector<quint32> WavesCfg::FindableSignals() const
{
    QVector<quint32> found;
    found.reserve(displayList.size());
    auto add = [&found](const CfgObject* object) {
        if (object->Type() == Wave)
            found.append(static_cast<const WaveCfg*>(object)->SignalId());
    };
    for (const CfgObject* row : displayList) {
        add(row);
        // The children of an expanded row are rows of their own.
        if (!row->Expanded())
            for (const CfgObject* child : row->Children())
                add(child);
    }
    return found;
}

void WavesCfg::FindableIn(const CfgObject* object, const std::function<void(quint32 signalId)>& found) const
{
    // A row of the display list is an object of the tree (of a known kind)
    // whose enclosing objects are all expanded; a row at the top may have
    // no parent.
    auto reached = [](const CfgObject* candidate) {
        for (const CfgObject* up = candidate->Parent(); up; up = up->Parent())
            if (!up->Expanded())
                return false;
        return true;
    };
    auto isRow = [](const CfgObject* candidate, bool reach) { return reach && candidate->Type() != Undefined; };
    struct Open
    {
        const CfgObject* object;
        bool reach;
        bool holderRow;
    };
    const CfgObject* holder = object->Parent();
    const bool holderRow = holder && isRow(holder, reached(holder));
    if (!object->HasChildren()) {
        // A row on its own, the most common case, without a walk.
        if (object->Type() == Wave && (holderRow || isRow(object, reached(object))))
            found(static_cast<const WaveCfg*>(object)->SignalId());
        return;
    }
    QVector<Open> open{{object, reached(object), holderRow}};
    while (!open.isEmpty()) {
        const Open next = open.takeLast();
        const bool row = isRow(next.object, next.reach);
        if (next.object->Type() == Wave && (row || next.holderRow))
            found(static_cast<const WaveCfg*>(next.object)->SignalId());
        for (const CfgObject* child : next.object->Children())
            open.append({child, next.reach && next.object->Expanded(), row});
    }
}

bool WavesCfg::HasWaves() const
{
    for (CfgObject* object : displayList) {
        if (object->Type() == Wave)
            return true;
    }
    return false;
}

void WavesCfg::UpdateTextWidths()
{
    UpdateTextWidths(displayList);
}

void WavesCfg::UpdateTextWidths(const QVector<CfgObject*>& rows)
{
    // Font metrics need the application's font database.
    if (!QGuiApplication::instance())
        return;
    TextWidthCache widths;
    widths.SetFont(shared.settings ? shared.settings->Font() : SyrinthPersistentSettings::DefaultFont());
    // An empty text is 0 wide: most value texts of a long list are, its
    // values read for the rows in sight only.
    for (CfgObject* object : rows) {
        if (object->NameWidth() == 0 && !object->Name().isEmpty())
            object->SetNameWidth(widths.TextWidth(object->Name()));
        if (object->Type() == Wave) {
            auto* wave = static_cast<WaveCfg*>(object);
            if (wave->ValueTextWidth() == 0 && wave->HasValueText())
                wave->SetValueTextWidth(widths.TextWidth(wave->ValueText()));
        }
    }
}

// ---------------------------------------------------------------------------
// The file

CfgFileTarget WavesCfg::CfgTarget() const
{
    CfgFileTarget target;
    const CfgFile* cfgFile = sdf ? sdf->WaveConfigFile() : nullptr;
    if (dynamic_cast<const CfgFileLocal*>(cfgFile)) {
        target.fileName = cfgFile->FileName();
    } else if (dynamic_cast<const CfgFileRemote*>(cfgFile)) {
        const auto* remote = dynamic_cast<const SdfFileRemote*>(sdf->File());
        target.remote = true;
        target.unit = remote ? remote->Unit() : nullptr;
        target.fileName = cfgFile->FileName();
    }
    return target;
}

std::unique_ptr<ZarFile> WavesCfg::OpenCfgFile(qint32* error)
{
    std::unique_ptr<ZarFile> handle = CfgTarget().Open();
    if (error)
        *error = handle ? 0 : -1;
    return handle;
}

QString WavesCfg::DataBase() const
{
    return sdf && sdf->IsOpen() && sdf->File() ? sdf->File()->FileName() : QString();
}

qint32 WavesCfg::AdoptCfgFile()
{
    WavesCfg own(sdf, shared.settings);
    if (own.ReadCfgFile() != 0 || !own.HasWaves())
        return -1;
    writeCache.Reset();
    return own.StoreCfgFile(true);
}

qint32 WavesCfg::ShownCfg(QByteArray* bytes, QString* /*why*/)
{
    QMutexLocker lock(&fileLock);
    writeCache.Flush();
    bytes->clear();
    if (!writeCache.Pending()) {
        std::unique_ptr<ZarFile> handle = OpenCfgFile(nullptr);
        if (handle && handle->exists() && handle->open(QIODevice::ReadOnly | QIODevice::Text)) {
            *bytes = handle->readAll();
            handle->close();
        }
    }
    if (bytes->isEmpty()) {
        WavesCfgWriteCache scratch;
        *bytes = scratch.DocumentOf(this);
    }
    return 0;
}

bool WavesCfg::CfgFileExists()
{
    QMutexLocker lock(&fileLock);
    writeCache.Flush();
    std::unique_ptr<ZarFile> handle = OpenCfgFile(nullptr);
    return handle && handle->exists();
}

int WavesCfg::StoreCfgFile(bool waitDone)
{
    QMutexLocker lock(&fileLock);
    if (sdf && sdf->WaveConfigFile() && !writesHeld)
        writeCache.Store(this, waitDone);
    return 0;
}

void WavesCfg::StoreCfgGlobals()
{
    QMutexLocker lock(&fileLock);
    if (sdf && sdf->WaveConfigFile() && !writesHeld)
        writeCache.StoreGlobals(this);
}

void WavesCfg::FlushPendingWrite()
{
    writeCache.Flush();
}

// Builds the rows, hidden waves, actions and global values of a .cfg file
// as the reader hands its elements over, apart from the configuration: it
// takes them only once the whole file has read.
class WavesCfg::TreeBuilder : public CfgElementSink
{
public:
    explicit TreeBuilder(WavesCfg& cfg) : cfg(cfg) {}
    ~TreeBuilder() override { Restart(); }

    void Start(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names) override;
    void End() override { frames.pop_back(); }
    void Restart() override;
    // Into the configuration, which is reset first, with the action records
    // of the read (the reader's: no second copy of every action is kept);
    // the builder keeps nothing.
    void Commit(const QVector<CfgActionRecord>& actions);
    bool WavesRead() const { return wavesRead; }

private:
    enum class Kind { Skip, HiddenList, HiddenWave, Object };
    struct Frame
    {
        Kind kind;
        CfgObject* object;  // the object or hidden wave
        bool analogRead;    // its first Analog element is read
    };
    CfgObject* NewObject(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names,
                         CfgObject* enclosing);
    void ReadGlobal(const CfgAttributes& attributes);

    WavesCfg& cfg;
    std::vector<Frame> frames;
    QVector<CfgObject*> top;
    QVector<WaveCfg*> hidden;
    quint32 nextId = 1;
    bool wavesRead = false;
    bool hasShortNames = false, hasFirst = false, hasLast = false, hasUnit = false;
    bool shortNames = false;
    quint64 first = 0, last = 0;
    QString unit;
};

void WavesCfg::TreeBuilder::Restart()
{
    qDeleteAll(top);
    top.clear();
    qDeleteAll(hidden);
    hidden.clear();
    frames.clear();
    nextId = 1;
    wavesRead = false;
    hasShortNames = hasFirst = hasLast = hasUnit = false;
    shortNames = false;
    first = last = 0;
    unit.clear();
}

void WavesCfg::TreeBuilder::ReadGlobal(const CfgAttributes& attributes)
{
    if ((hasShortNames = attributes.Has(QLatin1String("ShortSignalNames"))))
        shortNames = attributes.Int(QLatin1String("ShortSignalNames")) != 0;
    if ((hasFirst = attributes.Has(QLatin1String("FirstSample"))))
        first = attributes.UInt64(QLatin1String("FirstSample"));
    if ((hasLast = attributes.Has(QLatin1String("LastSample"))))
        last = attributes.UInt64(QLatin1String("LastSample"));
    if ((hasUnit = attributes.Has(QLatin1String("ViewerUnit"))))
        unit = attributes.Text(QLatin1String("ViewerUnit"));
}

CfgObject* WavesCfg::TreeBuilder::NewObject(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names,
                                            CfgObject* enclosing)
{
    // The root's level is -1: a top-level object is at 0.
    const qint32 enclosingLevel = enclosing ? enclosing->Level() : -1;
    CfgObject* object = nullptr;
    if (tag == CfgTag::Separator) {
        object = new SeparatorCfg(&cfg.shared);
        object->SetParent(enclosing ? enclosing : &cfg);
        object->SetLevel(0);  // separators are never indented
    } else if (tag == CfgTag::Group) {
        object = new GroupCfg(&cfg.shared);
        object->SetParent(enclosing ? enclosing : &cfg);
        object->SetLevel(enclosingLevel + 1);
    } else {
        object = new WaveCfg(&cfg.shared);
        object->SetParent(enclosing);
        object->SetLevel(enclosingLevel + 1);
        wavesRead = true;
    }
    object->SetId(nextId++);
    object->ReadAttributes(CfgNamedAttributes(attributes, names));
    if (enclosing)
        enclosing->AddChild(object);
    else
        top.append(object);
    return object;
}

void WavesCfg::TreeBuilder::Start(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names)
{
    Frame frame{Kind::Skip, nullptr, false};
    if (frames.empty()) {
        // What the root holds; anything else is passed over whole.
        // The actions come from the reader's records.
        if (tag == CfgTag::Global) {
            ReadGlobal(attributes);
        } else if (tag == CfgTag::HiddenWaves) {
            // Each such element replaces the list.
            qDeleteAll(hidden);
            hidden.clear();
            wavesRead = true;
            frame.kind = Kind::HiddenList;
        } else if (tag == CfgTag::Wave || tag == CfgTag::Separator || tag == CfgTag::Group) {
            frame.kind = Kind::Object;
            frame.object = NewObject(tag, attributes, names, nullptr);
        }
        frames.push_back(frame);
        return;
    }
    Frame& holder = frames.back();
    switch (holder.kind) {
    case Kind::Skip:
        break;
    case Kind::HiddenList:
        if (tag == CfgTag::Wave) {
            auto* wave = new WaveCfg(&cfg.shared);
            wave->SetId(nextId++);
            wave->SetParent(nullptr);
            wave->SetLevel(0);
            wave->ReadAttributes(CfgNamedAttributes(attributes, names));
            hidden.append(wave);
            frame = {Kind::HiddenWave, wave, false};
        }
        break;
    case Kind::HiddenWave:
    case Kind::Object:
        if (holder.object->Type() == Wave && tag == CfgTag::Analog) {
            if (!holder.analogRead)
                static_cast<WaveCfg*>(holder.object)->ReadAnalogAttributes(attributes);
            holder.analogRead = true;
        } else if (holder.kind == Kind::HiddenWave) {
            // A hidden wave keeps no members.
        } else if (holder.object->Type() == Wave && tag == CfgTag::Wave) {
            // A member wave; an element the format does not know is skipped
            // whole.
            frame = {Kind::Object, NewObject(tag, attributes, names, holder.object), false};
        } else if (holder.object->Type() == Group &&
                   (tag == CfgTag::Wave || tag == CfgTag::Separator || tag == CfgTag::Group)) {
            frame = {Kind::Object, NewObject(tag, attributes, names, holder.object), false};
        }
        break;
    }
    frames.push_back(frame);
}

void WavesCfg::TreeBuilder::Commit(const QVector<CfgActionRecord>& actions)
{
    QMutexLocker treeLock(&cfg.cfgLock);
    SdfIntf* sdf = cfg.sdf;
    sdf->Lock(false);
    cfg.Reset(true);
    cfg.nrOfSamples = sdf->NrOfSamples();
    cfg.nrOfCaptures = sdf->NrOfCaptures();
    cfg.samplesPerCapture = sdf->SamplesPerCapture();
    cfg.triggerPosition = sdf->TriggerPosition();
    cfg.sdfUnit = sdf->Unit();
    cfg.viewerUnit = cfg.sdfUnit;
    sdf->Unlock();
    if (hasShortNames)
        cfg.shortSignalNames = shortNames;
    if (hasFirst)
        cfg.firstSample = first;
    if (hasLast)
        cfg.lastSample = last;
    if (hasUnit)
        cfg.viewerUnit = unit;
    // The reset started the counter again: it stays above every id read.
    cfg.shared.nextId = std::max(cfg.shared.nextId, nextId);
    for (CfgObject* object : qAsConst(top))
        cfg.AddChild(object);
    top.clear();
    cfg.hiddenWaves.Replace(hidden);
    hidden.clear();
    cfg.actions.ReadRecords(actions);
}

namespace {

// The signals of the database as the check asks for them.
CfgSignalSource SignalsOf(SdfIntf* database)
{
    return [database](const std::function<void(quint32, const QString&, quint32)>& visit) {
        database->Lock(false);
        for (const SdfSignal* signal : database->Signals())
            visit(signal->id, signal->name, quint32(qMax(signal->width, 0)));
        database->Unlock();
    };
}

qint64 SignalCountOf(SdfIntf* database)
{
    database->Lock(false);
    const qint64 count = database->Signals().size();
    database->Unlock();
    return count;
}

}  // namespace

struct WavesCfg::FileRead::Work
{
    Work(WavesCfg& cfg, const QString& path, const CfgReadStop& stop, std::atomic<quint8>* progress)
        : cfg(cfg), path(path), stop(stop), progress(progress), builder(cfg)
    {
    }

    void Run()
    {
        // The check against the signals comes once the whole file is read:
        // by then the database has mostly opened.
        const CfgSignalSource waitForSignals = [this](const std::function<void(quint32, const QString&, quint32)>& visit) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return opened >= 0; });
                if (opened == 0)
                    return;
            }
            SignalsOf(cfg.sdf)(visit);
        };
        const CfgReadStop stopped = [this] { return abandoned.load() || (stop && stop()); };
        // The bound of the actions is known once the database has opened;
        // until then the read goes on.
        reader.SetSignalCount([this](bool wait) -> qint64 {
            if (wait) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return opened >= 0; });
            }
            return signalCount.load();
        });
        result = reader.Read(&waitForSignals, path, &builder, stopped, progress);
    }
    void Tell(bool databaseOpened)
    {
        if (databaseOpened)
            signalCount = SignalCountOf(cfg.sdf);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (opened < 0)
                opened = databaseOpened ? 1 : 0;
        }
        if (!databaseOpened)
            abandoned = true;
        changed.notify_all();
    }
    void Join()
    {
        if (thread.joinable())
            thread.join();
    }

    WavesCfg& cfg;
    const QString path;
    const CfgReadStop stop;
    std::atomic<quint8>* progress;
    TreeBuilder builder;
    CfgFileReader reader;
    CfgFileReader::Result result;
    std::mutex mutex;
    std::condition_variable changed;
    int opened = -1;
    // The database's signals once it has opened.
    std::atomic<qint64> signalCount{-1};
    std::atomic<bool> abandoned{false};
    std::thread thread;
};

WavesCfg::FileRead::FileRead(WavesCfg& cfg, const QString& cfgPath, const CfgReadStop& stop,
                             std::atomic<quint8>* progress)
    : work(std::make_unique<Work>(cfg, cfgPath, stop, progress))
{
    Work* running = work.get();
    work->thread = std::thread([running] {
        pthread_setname_np(pthread_self(), "WavesCfgReader");
        running->Run();
    });
}

WavesCfg::FileRead::~FileRead()
{
    work->Tell(false);
    work->Join();
}

void WavesCfg::FileRead::Opened(bool opened)
{
    work->Tell(opened);
}

int WavesCfg::ReadCfgFile(bool check, CfgFileFate* fate, const CfgReadStop& stop, std::atomic<quint8>* progress,
                          FileRead* read)
{
    QMutexLocker lock(&fileLock);
    writeCache.Flush();
    CfgFileFate own;
    CfgFileFate& told = fate ? *fate : own;
    told = CfgFileFate();
    std::unique_ptr<ZarFile> handle = OpenCfgFile(nullptr);
    if (!handle || !sdf)
        return -1;
    const bool local = dynamic_cast<ZarFileLocal*>(handle.get()) != nullptr;
    std::unique_ptr<TreeBuilder> ownBuilder;
    TreeBuilder* builder = nullptr;
    CfgFileReader ownReader;
    const CfgFileReader* reader = &ownReader;
    CfgFileReader::Result result;
    if (read) {
        read->work->Join();
        if (read->work->opened != 1)
            return -1;
        builder = &read->work->builder;
        reader = &read->work->reader;
        result = read->work->result;
        check = true;
    } else {
        ownBuilder = std::make_unique<TreeBuilder>(*this);
        builder = ownBuilder.get();
        SdfIntf* database = sdf;
        ownReader.SetSignalCount([database](bool) { return SignalCountOf(database); });
        if (local) {
            const CfgSignalSource signalSource = SignalsOf(sdf);
            result = ownReader.Read(check ? &signalSource : nullptr, handle->fileName(), builder, stop, progress);
        } else {
            // A file on the unit comes whole; it is not checked, but it is
            // bounded as a local one is: in size here, in actions by the read.
            if (!handle->exists())
                return -1;
            const qint64 length = handle->size();
            if (length > CfgFileReader::MaxFileBytes) {
                told.outcome = CfgFileReader::Unreadable;
                told.reason = CfgFileReader::TooLargeReason(handle->fileName(), length);
                return -1;
            }
            if (length < 0 || !handle->open(QIODevice::ReadOnly))
                return -1;
            QByteArray bytes(int(length), Qt::Uninitialized);
            qint64 got = 0;
            for (qint64 piece = 0; got < length; got += piece)
                if ((piece = handle->read(bytes.data() + got, length - got)) <= 0)
                    break;
            handle->close();
            bytes.truncate(int(got));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            result = ownReader.Read(nullptr, buffer, handle->fileName(), builder, stop, progress);
        }
    }
    told.outcome = result.outcome;
    told.reason = result.reason;
    if (result.outcome == CfgFileReader::Refused && check && local)
        told.setAsideAs = CfgFileReader::SetAside(handle->fileName(), &told.setAsideFailure);
    if (result.outcome != CfgFileReader::Passed)
        return -1;
    builder->Commit(reader->Actions());
    UpdateDisplayList();
    UpdateTextWidths();
    return builder->WavesRead() ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Reconciling with the database

WaveCfg* WavesCfg::SignalWaves::value(quint32 signalId) const
{
    if (signalId < dense.size() && dense[signalId])
        return dense[signalId];
    return sparse.value(signalId);
}

void WavesCfg::SignalWaves::Add(WaveCfg* wave)
{
    const quint32 id = wave->SignalId();
    if (value(id))
        return;
    ++count;
    // Signal ids are given from 1 on: they lie near the count of rows.
    if (quint64(id) < 4 * quint64(count) + 65536) {
        if (id >= dense.size())
            dense.resize(std::max<size_t>(size_t(id) + 1, dense.size() * 2), nullptr);
        dense[id] = wave;
    } else {
        sparse.insert(id, wave);
    }
}

WavesCfg::SignalWaves WavesCfg::WavesBySignal() const
{
    SignalWaves map;
    auto add = [&map](CfgObject* object) {
        if (object->Type() == Wave)
            map.Add(static_cast<WaveCfg*>(object));
    };
    for (CfgObject* object : displayList) {
        add(object);
        for (CfgObject* child : object->Children())
            add(child);
    }
    return map;
}

void WavesCfg::DetachObjects(const QList<CfgObject*>& objects)
{
    QMutexLocker lock(&cfgLock);
    // An object inside another detached one goes with it.
    const QVector<CfgObject*> top = CfgTopMost(QVector<CfgObject*>(objects.begin(), objects.end()));
    qDeleteAll(TakeObjects(top));
    UpdateDisplayList();
}

int WavesCfg::CheckAgainstSdf(bool* changed)
{
    if (!sdf)
        return -1;
    // The rows' waves by signal, looked up by both steps: made again only
    // when the first took rows out.
    SignalWaves map = WavesBySignal();
    bool dropped = false;
    int result = DropRenamedWaves(map, &dropped);
    if (dropped) {
        if (changed)
            *changed = true;
        map = WavesBySignal();
    }
    if (result == 0)
        result = AddMissingWaves(map, changed);
    if (result == 0)
        result = DropInvalidActions(changed);
    return result;
}

int WavesCfg::DropRenamedWaves(const SignalWaves& map, bool* changed)
{
    QList<CfgObject*> renamed;
    for (const SdfSignal* signal : sdf->Signals()) {
        WaveCfg* wave = map.value(signal->id);
        if (!wave || (signal->kind != 1 && signal->kind != 2) || signal->name == wave->SdfName())
            continue;
        renamed.append(wave);
    }
    if (!renamed.isEmpty()) {
        // A wave is found by one signal only, so each comes once.
        if (changed)
            *changed = true;
        DetachObjects(renamed);
    }
    return 0;
}

WaveCfg* WavesCfg::NewSignalWave(const SdfSignal& signal, quint32 objectId)
{
    auto* wave = new WaveCfg(&shared);
    wave->SetType(Wave);
    wave->SetId(objectId);
    wave->SetSignalId(signal.id);
    wave->SetLevel(0);
    wave->SetWidth(quint32(qMax(signal.width, 0)));
    wave->SetName(signal.name);
    wave->SetSdfName(signal.name);
    wave->SetSwappedBus(signal.reversed);
    wave->SetRadix(WaveCfg::Hexadecimal);
    wave->SetParent(this);
    return wave;
}

int WavesCfg::AddMissingWaves(const SignalWaves& map, bool* changed)
{
    QMutexLocker lock(&cfgLock);
    const QVector<SdfSignal*> definitions = sdf->Signals();
    bool added = false;
    // The rows at the top by signal, made once for the first member (the
    // first row of a signal counts): a bus of thousands of members in a
    // list of a million rows.
    QHash<quint32, CfgObject*> topRows;
    bool topRowsMade = false;
    // Buses before their members, so that a member finds its bus's row.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SdfSignal* signal : definitions) {
            const bool member = signal->parentId != 0;
            // A hidden wave is the user's: the signal is not missing (a row
            // added for it would be written among the hidden waves alone,
            // or, inside a bus, show a member the user took out).
            if (member != (pass == 1) || map.contains(signal->id) || hiddenWaves.Contains(signal->id))
                continue;
            WaveCfg* wave = NewSignalWave(*signal, NextId());
            if (changed)
                *changed = true;
            added = true;
            if (!member) {
                AddChild(wave);
                continue;
            }
            if (!topRowsMade) {
                topRowsMade = true;
                for (CfgObject* object : qAsConst(children)) {
                    const quint32 signalId =
                        object->Type() == Wave ? static_cast<WaveCfg*>(object)->SignalId() : 0;
                    if (signalId != 0 && !topRows.contains(signalId))
                        topRows.insert(signalId, object);
                }
            }
            CfgObject* bus = topRows.value(signal->parentId);
            if (!bus) {
                delete wave;  // a member whose bus has no row gets none
                continue;
            }
            wave->SetParent(bus);
            wave->SetLevel(bus->Level() + 1);
            bus->AddChild(wave);
        }
    }
    if (added)
        UpdateDisplayList();
    return 0;
}

int WavesCfg::DropInvalidActions(bool* changed)
{
    if (actions.IsEmpty())
        return 0;
    // The rows stay as they are meanwhile: their waves are looked up once.
    const SignalWaves shown = WavesBySignal();
    auto findWave = [this, &shown](quint32 id) {
        WaveCfg* wave = shown.value(id);
        return wave ? wave : hiddenWaves.Find(id);
    };
    // Every leaf that goes, in one walk a round: its producer may be a leaf
    // of the next round.
    for (;;) {
        QList<SdfAction*> leaves;
        actions.CollectLeaves(leaves);
        QSet<const SdfAction*> removed;
        for (SdfAction* action : qAsConst(leaves)) {
            for (quint32 id : action->TargetIds()) {
                if (!findWave(id)) {
                    removed.insert(action);
                    break;
                }
                if (hiddenWaves.Contains(id) && !sdf->SignalById(id)) {
                    removed.insert(action);
                    hiddenWaves.Remove(id);
                    break;
                }
            }
        }
        if (removed.isEmpty())
            return 0;
        actions.RemoveActions(removed);
        if (changed)
            *changed = true;
    }
}

int WavesCfg::ReplayActions(std::atomic<quint8>* progress, bool* changed)
{
    if (!sdf)
        return -1;
    QList<SdfAction*> all;
    actions.CollectActions(all);
    if (all.isEmpty())
        return actions.ApplyAll(progress, changed);
    const SignalWaves shown = WavesBySignal();
    for (SdfAction* action : qAsConst(all)) {
        auto* create = dynamic_cast<SdfActionCreateBus*>(action);
        if (!create)
            continue;
        const WaveCfg* wave = shown.value(create->DstId());
        if (!wave)
            wave = hiddenWaves.Find(create->DstId());
        if (wave)
            create->SetName(wave->Name());
    }
    return actions.ApplyAll(progress, changed);
}

int WavesCfg::DropMissingWaves(bool* changed)
{
    if (!sdf)
        return -1;
    QList<CfgObject*> missing;
    for (CfgObject* object : qAsConst(displayList)) {
        if (object->Type() == Wave && !sdf->SignalById(static_cast<WaveCfg*>(object)->SignalId()))
            missing.append(object);
    }
    if (!missing.isEmpty()) {
        if (changed)
            *changed = true;
        DetachObjects(missing);
    }
    return 0;
}
