#include "IPCache.h"

#include "IPGenShell.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/GigaText.h"
#include "common/ReturnMessages.h"
#include "common/XmlDomText.h"
#include "common/XmlNesting.h"
#include "common/ZarReplaceFiles.h"
#include "common/ZarSaveFile.h"
#include "common/ZarTclWord.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBProbesDictionary.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int CacheExportFailed = int(0x80030602u);
constexpr int CacheKeyWriteFailed = int(0x80030603u);
constexpr int CacheAccessFailed = int(0x80030604u);

// The element of the key that records what the core-insertion section
// leaves out but the generated core depends on.
const QString GenerationElement = QStringLiteral("Generation");
// The IP type of a key that names none; no project has it.
constexpr quint32 UnknownIpType = 0xFFFFFFFFu;

void MakeFolder(const QString& path, bool create)
{
    if (create && !QDir(path).exists())
        QDir().mkpath(path);
}

void WriteGroup(QDomDocument& doc, QDomElement& parent, const QString& name, const QString& project,
                const QDate& date, const QTime& time)
{
    QDomElement group = doc.createElement(name);
    group.setAttribute(QStringLiteral("Project"), project);
    group.setAttribute(QStringLiteral("Date"), IpCacheFileInfo::DateText(date));
    group.setAttribute(QStringLiteral("Time"), IpCacheFileInfo::TimeText(time));
    parent.appendChild(group);
}

}  // namespace

// ---------------------------------------------------------------------------

QString IpCacheFileInfo::InfoPathFor(const QString& path)
{
    QString result = path;
    for (const char* extension : {".qdb", ".qxp", ".xml", ".edf", ".edn"}) {
        if (result.endsWith(QLatin1String(extension), Qt::CaseSensitive)) {
            result.chop(4);
            break;
        }
    }
    result.insert(result.lastIndexOf(QLatin1Char('/')) + 1, QLatin1Char('.'));
    return result + QStringLiteral(".info");
}

int IpCacheFileInfo::Load(const QString& infoPath)
{
    QFile file(infoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QDomDocument doc;
    if (!ParseXmlWithinNesting(file.readAll(), &doc))
        return -1;
    creationValid = false;
    accessValid = false;
    for (QDomElement e = doc.firstChildElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const bool creation = e.tagName() == QLatin1String("Creation");
        if (!creation && e.tagName() != QLatin1String("Access"))
            continue;
        if (!e.hasAttribute(QStringLiteral("Date")) || !e.hasAttribute(QStringLiteral("Time")) ||
            !e.hasAttribute(QStringLiteral("Project")))
            continue;
        const QString project = e.attribute(QStringLiteral("Project"));
        const QDate date = ParseDate(e.attribute(QStringLiteral("Date")));
        const QTime time = ParseTime(e.attribute(QStringLiteral("Time")));
        if (creation) {
            creationProject = project;
            creationDate = date;
            creationTime = time;
            creationValid = true;
        } else {
            accessProject = project;
            accessDate = date;
            accessTime = time;
            accessValid = true;
        }
    }
    return 0;
}

int IpCacheFileInfo::Save(const QString& infoPath) const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("FileInfo"));
    doc.appendChild(root);
    if (creationValid)
        WriteGroup(doc, root, QStringLiteral("Creation"), creationProject, creationDate, creationTime);
    if (accessValid)
        WriteGroup(doc, root, QStringLiteral("Access"), accessProject, accessDate, accessTime);
    return ZarSaveFile::WriteWhole(infoPath, XmlDomBytes(doc, 1), QIODevice::Text) ? 0 : -1;
}

int IpCacheFileInfo::RecordCreation(const QString& path)
{
    const QString infoPath = InfoPathFor(path);
    Load(infoPath);
    creationProject = AppState::Instance()->value(AppKey::ProjectFilePath).toString();
    creationDate = QDate::currentDate();
    creationTime = QTime::currentTime();
    creationValid = true;
    return Save(infoPath);
}

int IpCacheFileInfo::RecordAccess(const QString& path)
{
    const QString infoPath = InfoPathFor(path);
    Load(infoPath);
    accessProject = AppState::Instance()->value(AppKey::ProjectFilePath).toString();
    accessDate = QDate::currentDate();
    accessTime = QTime::currentTime();
    accessValid = true;
    return Save(infoPath);
}

IpCacheFileInfo IpCacheFileInfo::ReadFor(const QString& path)
{
    IpCacheFileInfo info;
    info.Load(InfoPathFor(path));
    return info;
}

QString IpCacheFileInfo::DateText(const QDate& date)
{
    return QStringLiteral("%1:%2:%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString IpCacheFileInfo::TimeText(const QTime& time)
{
    return QStringLiteral("%1.%2.%3").arg(time.hour()).arg(time.minute()).arg(time.second());
}

QDate IpCacheFileInfo::ParseDate(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return QDate();
    return QDate(parts.at(2).toInt(), parts.at(1).toInt(), parts.at(0).toInt());
}

QTime IpCacheFileInfo::ParseTime(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return QTime();
    return QTime(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), 0);
}

// ---------------------------------------------------------------------------

IPCache::IPCache()
{
    ZarLog::RegisterMetaType();
}

void IPCache::SetConfig(CfgDBProbesDictionary* probesDictionary, CfgDBCoreInsertion* core)
{
    probes = probesDictionary;
    coreInsertion = core;
}

void IPCache::SetGenerationOptions(int flowId, bool withErrorGenerator)
{
    flow = flowId;
    errorGenerator = withErrorGenerator;
}

void IPCache::SetRoot(const QString& vendor, const QString& version)
{
    root = QStringLiteral("%1/ipcache/%2/%3")
               .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), vendor, version);
    MakeFolder(root, true);
}

int IPCache::MemoryDataWidth() const
{
    const quint64 lineRate = coreInsertion ? coreInsertion->LinkSettings()->RefClock().LineRate() : 0;
    return lineRate > ParseGigaText(QStringLiteral("6.6")) ? 64 : 32;
}

int IPCache::PreparePaths(bool create)
{
    partFolder = root + QLatin1Char('/') + coreInsertion->LinkSettings()->Fpga().Part();
    MakeFolder(partFolder, create);
    const QString rams = partFolder + QStringLiteral("/ip_") + AppVersionText() + QStringLiteral("/rams");
    MakeFolder(rams, create);
    localMemoryFolder = rams + QStringLiteral("/local_%1").arg(MemoryDataWidth());
    MakeFolder(localMemoryFolder, create);
    pointerMemoryFolder = rams + QStringLiteral("/ptr");
    MakeFolder(pointerMemoryFolder, create);
    sfpMemoryFolder = rams + QStringLiteral("/sfp");
    MakeFolder(sfpMemoryFolder, create);
    ipVersionFolder = partFolder + QStringLiteral("/ip_") + AppVersionText();
    MakeFolder(ipVersionFolder, create);
    QString uuid = coreInsertion->Uuid().toString();
    uuid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    entryFolder = ipVersionFolder + QLatin1Char('/') + uuid;
    MakeFolder(entryFolder, create);
    return 0;
}

QString IPCache::LookupNetlist()
{
    if (root.isEmpty() || !coreInsertion)
        return QString();
    PreparePaths(false);
    lastHit = FindNetlist();
    return lastHit;
}

QString IPCache::LookupMemory(const QString& name, int kind)
{
    if (root.isEmpty() || !coreInsertion)
        return QString();
    PreparePaths(false);
    const QString& folder = kind == LocalMemory     ? localMemoryFolder
                            : kind == PointerMemory ? pointerMemoryFolder
                                                    : sfpMemoryFolder;
    return FindMemoryFile(name, folder);
}

int IPCache::Store()
{
    if (root.isEmpty() || !coreInsertion) {
        Q_EMIT Log(ReturnMessages::Instance()->DetailText(quint32(CacheExportFailed)), ZarLog::Warning, false);
        return CacheExportFailed;
    }
    PreparePaths(true);
    const int result = ExportMemories();
    if (result != 0)
        return result;
    return ExportNetlist();
}

int IPCache::CopyConstraints(const QString& netlistPath, const QString& target)
{
    const QString stored = QFileInfo(netlistPath).path() + QLatin1Char('/') + BaseName() + QStringLiteral(".xdc");
    QFile source(stored);
    if (!source.open(QIODevice::ReadOnly))
        return CacheAccessFailed;
    if (!ZarSaveFile::WriteWhole(target, source.readAll()))
        return CacheAccessFailed;
    return 0;
}

QString IPCache::FindEntry(const QString& extension)
{
    // The current configuration is compared as its own key reads back, so
    // that what the project file's writer and reader round off (the
    // default names of units, for one) counts alike on both sides.
    QDomDocument currentDoc;
    currentDoc.setContent(KeyDocument());
    CfgDBProbesDictionary currentDictionary;
    CfgDBCoreInsertion current;
    current.SetProbesDictionary(&currentDictionary);
    int currentFlow = 0;
    bool currentErrorGenerator = false;
    ReadKeyDocument(currentDoc, &currentDictionary, &current, &currentFlow, &currentErrorGenerator);

    const QString target = QStringLiteral("%1.%2").arg(BaseName(), extension);
    const QDir versionFolder(ipVersionFolder);
    for (const QFileInfo& entry : versionFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QDir folder(entry.absoluteFilePath());
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (file.fileName() != target)
                continue;
            // A netlist without its key or its information file is what a
            // store cut short left (before entries were put in place
            // whole): it is never taken, and it goes.
            if (!IsWholeEntry(entry.absoluteFilePath())) {
                QDir(entry.absoluteFilePath()).removeRecursively();
                break;
            }
            CfgDBProbesDictionary dictionary;
            CfgDBCoreInsertion stored;
            stored.SetProbesDictionary(&dictionary);
            int storedFlow = 0;
            bool storedErrorGenerator = false;
            const QString key = entry.absoluteFilePath() + QLatin1Char('/') + BaseName() + QStringLiteral(".xml");
            if (ReadKey(key, &dictionary, &stored, &storedFlow, &storedErrorGenerator) == 0 &&
                SameCore(current, stored) && currentFlow == storedFlow &&
                currentErrorGenerator == storedErrorGenerator)
                return file.absoluteFilePath();
        }
    }
    return QString();
}

bool IPCache::IsWholeEntry(const QString& folder)
{
    const QString base = folder + QLatin1Char('/') + BaseName();
    for (const QString& path : {base + QStringLiteral(".edf"), base + QStringLiteral(".xml"),
                                IpCacheFileInfo::InfoPathFor(base)}) {
        if (!QFileInfo(path).isFile())
            return false;
    }
    return true;
}

bool IPCache::PutEntryInPlace(const QString& staging)
{
    // The entry folder that the paths were prepared with is empty, or does
    // not exist: the rename replaces it at once.
    const QByteArray target = QFile::encodeName(entryFolder);
    if (std::rename(QFile::encodeName(staging).constData(), target.constData()) == 0)
        return true;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return false;
    // An entry of this Uuid is there already (stored again): set aside
    // until the new one is in, put back when it could not be.
    const QByteArray aside = QFile::encodeName(staging + QStringLiteral(".earlier"));
    if (std::rename(target.constData(), aside.constData()) != 0)
        return false;
    if (std::rename(QFile::encodeName(staging).constData(), target.constData()) != 0) {
        std::rename(aside.constData(), target.constData());
        return false;
    }
    QDir(QFile::decodeName(aside)).removeRecursively();
    return true;
}

bool IPCache::SameCore(const CfgDBCoreInsertion& current, const CfgDBCoreInsertion& stored)
{
    if (!current.SameIpConfiguration(stored))
        return false;
    // The capture units' own comparison leaves the cross-triggering out; the
    // generated core depends on it.
    const CfgDBCaptureUnits* mine = current.CaptureUnits();
    const CfgDBCaptureUnits* theirs = stored.CaptureUnits();
    return mine->CrossTriggeringEnabled() == theirs->CrossTriggeringEnabled() &&
           mine->IpTopology() == theirs->IpTopology() && mine->Clock() == theirs->Clock() &&
           mine->ClockGating() == theirs->ClockGating() && mine->CrossTriggerClock() == theirs->CrossTriggerClock();
}

QString IPCache::FindFileInFolder(const QString& name, const QString& folder, const QString& extension)
{
    const QString target = name + QLatin1Char('.') + extension;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (file.fileName() == target)
            return file.absoluteFilePath();
    return QString();
}

int IPCache::ReadKey(const QString& path, CfgDBProbesDictionary* dictionary, CfgDBCoreInsertion* configuration,
                     int* storedFlow, bool* storedErrorGenerator)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return CacheAccessFailed;
    QDomDocument doc;
    if (!ParseXmlWithinNesting(file.readAll(), &doc))
        return CacheAccessFailed;
    ReadKeyDocument(doc, dictionary, configuration, storedFlow, storedErrorGenerator);
    return 0;
}

void IPCache::ReadKeyDocument(const QDomDocument& doc, CfgDBProbesDictionary* dictionary,
                              CfgDBCoreInsertion* configuration, int* storedFlow, bool* storedErrorGenerator)
{
    dictionary->Clear();
    configuration->Clear();
    // A key that does not name the IP type (one written before the type was
    // part of it) matches no configuration: a standard and an extended-width
    // core of the same units differ.
    configuration->SetIpType(UnknownIpType);
    configuration->SetEcoId(0);
    CrossTriggerClockSetting clock;
    for (QDomElement e = doc.firstChildElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("ProbesDictionary")) {
            dictionary->ReadXml(e);
        } else if (e.tagName() == QLatin1String("CoreInsertion")) {
            if (e.hasAttribute(QStringLiteral("Uuid")))
                configuration->SetUuid(QUuid(e.attribute(QStringLiteral("Uuid"))));
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.tagName() == QLatin1String("LinkSettings"))
                    configuration->LinkSettings()->ReadXml(c);
                else if (c.tagName() == QLatin1String("CaptureUnits"))
                    configuration->CaptureUnits()->ReadXml(c);
            }
        } else if (e.tagName() == GenerationElement) {
            clock.WithCrossTrigTimeRef = e.attribute(QStringLiteral("WithCrossTrigTimeRef")).toInt() != 0;
            clock.CrossTrigTimeRefSource = e.attribute(QStringLiteral("CrossTrigTimeRefSource"), QStringLiteral("-1")).toInt();
            clock.CrossTrigTimeRefCuClkIndex = e.attribute(QStringLiteral("CrossTrigTimeRefCuClkIndex")).toInt();
            clock.CrossTrigTimeRefPllBypass = e.attribute(QStringLiteral("CrossTrigTimeRefPllBypass"), QStringLiteral("1")).toInt() != 0;
            clock.CrossTrigTimeRefPllRange = e.attribute(QStringLiteral("CrossTrigTimeRefPllRange")).toInt();
            bool typeRead = false;
            const uint ipType = e.attribute(QStringLiteral("IpType")).toUInt(&typeRead);
            if (typeRead)
                configuration->SetIpType(ipType);
            if (storedFlow)
                *storedFlow = e.attribute(QStringLiteral("Flow")).toInt();
            if (storedErrorGenerator)
                *storedErrorGenerator = e.attribute(QStringLiteral("ErrorGenerator")).toInt() != 0;
        }
    }
    configuration->CaptureUnits()->SetCrossTriggerClock(clock);
}

QByteArray IPCache::KeyDocument() const
{
    // The key names only the probes the capture units use. The project's
    // own dictionary stays whole: its unused probes are the user's.
    QList<qint32> used;
    coreInsertion->CaptureUnits()->CollectProbeIds(used);
    CfgDBProbesDictionary pruned;
    if (probes) {
        pruned = *probes;
        pruned.RemoveUnused(used);
    }

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("IpCfg"));
    doc.appendChild(root);
    pruned.WriteXml(doc, root);
    QDomElement core = doc.createElement(QStringLiteral("CoreInsertion"));
    core.setAttribute(QStringLiteral("Uuid"), coreInsertion->Uuid().toString(QUuid::WithBraces));
    coreInsertion->LinkSettings()->WriteXml(doc, core);
    coreInsertion->CaptureUnits()->WriteXml(doc, core);
    root.appendChild(core);
    const CrossTriggerClockSetting& clock = coreInsertion->CaptureUnits()->CrossTriggerClock();
    QDomElement generation = doc.createElement(GenerationElement);
    generation.setAttribute(QStringLiteral("WithCrossTrigTimeRef"), clock.WithCrossTrigTimeRef ? 1 : 0);
    generation.setAttribute(QStringLiteral("CrossTrigTimeRefSource"), clock.CrossTrigTimeRefSource);
    generation.setAttribute(QStringLiteral("CrossTrigTimeRefCuClkIndex"), clock.CrossTrigTimeRefCuClkIndex);
    generation.setAttribute(QStringLiteral("CrossTrigTimeRefPllBypass"), clock.CrossTrigTimeRefPllBypass ? 1 : 0);
    generation.setAttribute(QStringLiteral("CrossTrigTimeRefPllRange"), clock.CrossTrigTimeRefPllRange);
    generation.setAttribute(QStringLiteral("IpType"), coreInsertion->IpType());
    generation.setAttribute(QStringLiteral("Flow"), flow);
    generation.setAttribute(QStringLiteral("ErrorGenerator"), errorGenerator ? 1 : 0);
    root.appendChild(generation);
    return XmlDomBytes(doc, 1);
}

int IPCache::WriteKey(const QString& path)
{
    if (!ZarSaveFile::WriteWhole(path, KeyDocument(), QIODevice::Text)) {
        Q_EMIT Log(ReturnMessages::Instance()->DetailText(quint32(CacheKeyWriteFailed)), ZarLog::Warning, false);
        return CacheKeyWriteFailed;
    }
    return 0;
}

// ---------------------------------------------------------------------------

IPCacheXil::IPCacheXil(IPGenShell* shellLink) : shell(shellLink)
{
}

QString IPCacheXil::FindMemoryFile(const QString& name, const QString& folder)
{
    return FindFileInFolder(name, folder, QStringLiteral("edn"));
}

int IPCacheXil::ExportMemories()
{
    return 0;
}

QString IPCacheXil::FindNetlist()
{
    return FindEntry(QStringLiteral("edf"));
}

int IPCacheXil::ExportNetlist()
{
    // The entry is made whole in a hidden folder beside it and then put in
    // place in one step: a full disk or a failed command part way leaves no
    // entry that a later run could take for a whole one. The folder belongs
    // to a part this run holds: what a run killed on the way left of such
    // folders goes first, those of a run that goes on stay.
    const QString stagingTarget = QStringLiteral("%1/.%2").arg(ipVersionFolder, BaseName());
    const QString kind = QStringLiteral("part");
    ZarRemoveLeftParts(stagingTarget, kind);
    const auto failed = [this](int code) {
        Q_EMIT Log(ReturnMessages::Instance()->DetailText(quint32(code)), ZarLog::Warning, false);
        // The empty folder prepared for the entry goes too (an earlier
        // entry of this Uuid stays).
        QDir().rmdir(entryFolder);
        return code;
    };
    ZarHeldPart part;
    if (!part.Take(stagingTarget, kind))
        return failed(CacheExportFailed);
    QTemporaryDir staging(part.Name() + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        return failed(CacheExportFailed);
    const QString base = QStringLiteral("%1/%2").arg(staging.path(), BaseName());
    QString reply;
    // One Tcl word keeps every character of the path literal. write_edif
    // answers nothing: an empty reply completes it. It waits as long as any
    // command of the link (its default deadline): a Vivado that hangs here
    // must not hold the run, with "Synthesizing debug core" on screen,
    // until the program ends.
    const int sent = shell ? shell->SendCmd(QStringLiteral("write_edif ") + ZarTclWord(base), &reply, nullptr, true)
                           : CacheExportFailed;
    // Vivado adds ".edf"; without the file the entry would never hit.
    if (sent != 0 || !QFileInfo::exists(base + QStringLiteral(".edf")))
        return failed(CacheExportFailed);
    if (!constraintsFile.isEmpty() && !QFile::copy(constraintsFile, base + QStringLiteral(".xdc")))
        return failed(CacheExportFailed);
    const int result = WriteKey(base + QStringLiteral(".xml"));
    if (result != 0) {
        QDir().rmdir(entryFolder);
        return result;
    }
    // A store again under the same Uuid keeps the entry's earlier reuses.
    const QString earlierInfo = IpCacheFileInfo::InfoPathFor(entryFolder + QLatin1Char('/') + BaseName());
    if (QFileInfo::exists(earlierInfo) && !QFile::copy(earlierInfo, IpCacheFileInfo::InfoPathFor(base)))
        return failed(CacheExportFailed);
    if (IpCacheFileInfo().RecordCreation(base) != 0 || !PutEntryInPlace(staging.path()))
        return failed(CacheExportFailed);
    staging.setAutoRemove(false);
    return 0;
}
