#include "WavesCfg.h"

#include "SyrinthPersistentSettings.h"
#include "viewer/painting/TextWidthCache.h"
#include "common/XmlNesting.h"
#include "common/ZarFile.h"
#include "sdf/CfgFile.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QDomDocument>
#include <QDomElement>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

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

std::unique_ptr<ZarFile> WavesCfg::OpenCfgFile(qint32* error)
{
    const CfgFile* cfgFile = sdf ? sdf->WaveConfigFile() : nullptr;
    std::unique_ptr<ZarFile> handle;
    if (dynamic_cast<const CfgFileLocal*>(cfgFile)) {
        handle = std::make_unique<ZarFileLocal>();
    } else if (dynamic_cast<const CfgFileRemote*>(cfgFile)) {
        const auto* remote = dynamic_cast<const SdfFileRemote*>(sdf->File());
        if (remote && remote->Unit())
            handle = std::make_unique<ZarFileRemote>(remote->Unit());
    }
    if (!handle) {
        if (error)
            *error = -1;
        return nullptr;
    }
    handle->setFileName(cfgFile->FileName());
    if (error)
        *error = 0;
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
    if (sdf && sdf->WaveConfigFile())
        writeCache.Store(this, waitDone);
    return 0;
}

void WavesCfg::StoreCfgGlobals()
{
    QMutexLocker lock(&fileLock);
    if (sdf && sdf->WaveConfigFile())
        writeCache.StoreGlobals(this);
}

void WavesCfg::FlushPendingWrite()
{
    writeCache.Flush();
}

int WavesCfg::ReadCfgFile()
{
    QMutexLocker lock(&fileLock);
    writeCache.Flush();
    std::unique_ptr<ZarFile> handle = OpenCfgFile(nullptr);
    if (!handle || !handle->open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray bytes = handle->readAll();
    handle->close();
    handle.reset();
    QDomDocument document;
    if (bytes.isEmpty() || !ParseXmlWithinNesting(bytes, &document))
        return -1;

    QMutexLocker treeLock(&cfgLock);
    sdf->Lock(false);
    Reset(true);
    nrOfSamples = sdf->NrOfSamples();
    nrOfCaptures = sdf->NrOfCaptures();
    samplesPerCapture = sdf->SamplesPerCapture();
    triggerPosition = sdf->TriggerPosition();
    sdfUnit = sdf->Unit();
    viewerUnit = sdfUnit;
    sdf->Unlock();

    quint32 nextId = 1;
    bool wavesRead = false;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const QString tag = element.tagName();
        if (tag == QLatin1String("Global")) {
            if (element.hasAttribute(QStringLiteral("ShortSignalNames")))
                shortSignalNames = element.attribute(QStringLiteral("ShortSignalNames")).toInt() != 0;
            if (element.hasAttribute(QStringLiteral("FirstSample")))
                firstSample = element.attribute(QStringLiteral("FirstSample")).toULongLong();
            if (element.hasAttribute(QStringLiteral("LastSample")))
                lastSample = element.attribute(QStringLiteral("LastSample")).toULongLong();
            if (element.hasAttribute(QStringLiteral("ViewerUnit")))
                viewerUnit = element.attribute(QStringLiteral("ViewerUnit"));
        } else if (tag == QLatin1String("SdfActionList")) {
            actions.ReadXml(element);
        } else if (tag == QLatin1String("HiddenWaves")) {
            hiddenWaves.ReadXml(nextId, element);
            wavesRead = true;
        } else if (tag == QLatin1String("Wave") || tag == QLatin1String("Separator") ||
                   tag == QLatin1String("Group")) {
            ReadObject(element, this, nextId, wavesRead);
        }
    }
    UpdateDisplayList();
    UpdateTextWidths();
    return wavesRead ? 0 : -1;
}

void WavesCfg::ReadObject(const QDomElement& element, CfgObject* enclosing, quint32& nextId, bool& wavesRead)
{
    const QString tag = element.tagName();
    CfgObject* object = nullptr;
    if (tag == QLatin1String("Separator")) {
        object = new SeparatorCfg(&shared);
        object->SetParent(enclosing);
        object->SetLevel(0);  // separators are never indented
    } else if (tag == QLatin1String("Group")) {
        object = new GroupCfg(&shared);
        object->SetParent(enclosing);
        object->SetLevel(enclosing->Level() + 1);
    } else {
        // A Wave, or any element inside a Wave but its Analog settings.
        object = new WaveCfg(&shared);
        object->SetParent(enclosing == this ? nullptr : enclosing);
        object->SetLevel(enclosing->Level() + 1);
        wavesRead = true;
    }
    object->SetId(nextId++);
    object->ReadAttributes(element);
    enclosing->AddChild(object);

    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString childTag = child.tagName();
        if (object->Type() == Wave) {
            if (childTag != QLatin1String("Analog"))
                ReadObject(child, object, nextId, wavesRead);
        } else if (object->Type() == Group) {
            if (childTag == QLatin1String("Wave") || childTag == QLatin1String("Separator") ||
                childTag == QLatin1String("Group"))
                ReadObject(child, object, nextId, wavesRead);
        }
    }
}

// ---------------------------------------------------------------------------
// Reconciling with the database

QHash<quint32, WaveCfg*> WavesCfg::WavesBySignal() const
{
    QHash<quint32, WaveCfg*> map;
    auto add = [&map](CfgObject* object) {
        if (object->Type() == Wave) {
            auto* wave = static_cast<WaveCfg*>(object);
            if (!map.contains(wave->SignalId()))
                map.insert(wave->SignalId(), wave);
        }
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
    int result = DropRenamedWaves(changed);
    if (result == 0)
        result = AddMissingWaves(changed);
    if (result == 0)
        result = DropInvalidActions(changed);
    return result;
}

int WavesCfg::DropRenamedWaves(bool* changed)
{
    const QHash<quint32, WaveCfg*> map = WavesBySignal();
    QList<CfgObject*> renamed;
    for (const SdfSignal* signal : sdf->Signals()) {
        WaveCfg* wave = map.value(signal->id);
        if (!wave || (signal->kind != 1 && signal->kind != 2) || signal->name == wave->SdfName())
            continue;
        if (!renamed.contains(wave))
            renamed.append(wave);
    }
    if (!renamed.isEmpty()) {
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

int WavesCfg::AddMissingWaves(bool* changed)
{
    QMutexLocker lock(&cfgLock);
    const QHash<quint32, WaveCfg*> map = WavesBySignal();
    const QVector<SdfSignal*> definitions = sdf->Signals();
    bool added = false;
    // Buses before their members, so that a member finds its bus's row.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SdfSignal* signal : definitions) {
            const bool member = signal->parentId != 0;
            if (member != (pass == 1) || map.contains(signal->id))
                continue;
            WaveCfg* wave = NewSignalWave(*signal, NextId());
            if (changed)
                *changed = true;
            added = true;
            if (!member) {
                AddChild(wave);
                continue;
            }
            CfgObject* bus = nullptr;
            for (CfgObject* object : qAsConst(children)) {
                if (object->Type() == Wave && static_cast<WaveCfg*>(object)->SignalId() == signal->parentId) {
                    bus = object;
                    break;
                }
            }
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
    // The rows stay as they are meanwhile: their waves are looked up once.
    const QHash<quint32, WaveCfg*> shown = WavesBySignal();
    auto findWave = [this, &shown](quint32 id) {
        WaveCfg* wave = shown.value(id);
        return wave ? wave : hiddenWaves.Find(id);
    };
    for (;;) {
        QList<SdfAction*> leaves;
        actions.CollectLeaves(leaves);
        bool removed = false;
        for (SdfAction* action : qAsConst(leaves)) {
            for (quint32 id : action->TargetIds()) {
                if (!findWave(id)) {
                    actions.RemoveAction(action);
                    removed = true;
                } else if (hiddenWaves.Contains(id) && !sdf->SignalById(id)) {
                    actions.RemoveAction(action);
                    hiddenWaves.Remove(id);
                    removed = true;
                }
                if (removed)
                    break;
            }
            if (removed)
                break;
        }
        if (!removed)
            return 0;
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
    const QHash<quint32, WaveCfg*> shown = WavesBySignal();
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
