#include "CfgDBArchives.h"

#include "CfgDB.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("yyyy.MM.dd");
const QString TimeFormat = QStringLiteral("hh:mm:ss");

// How many archives a maximum keeps: compared as an unsigned number (a
// negative maximum means no limit), and never more than the archive
// manager offers.
int KeptArchives(qint32 max)
{
    return int(std::min<quint32>(quint32(max), quint32(CfgDBArchives::MaxKept)));
}

bool AboveMax(int count, qint32 max)
{
    return count > KeptArchives(max);
}

}  // namespace

// --- CfgDBArchive ---

CfgDBArchive::CfgDBArchive() : date(QDate::currentDate()), time(QTime::currentTime())
{
    BindSections();
}

CfgDBArchive::CfgDBArchive(const CfgDBArchive& other)
{
    *this = other;
}

CfgDBArchive::~CfgDBArchive()
{
    // Sections go before the dictionary their conditions point into.
    designDebugging.Clear();
    coreInsertion.Clear();
}

CfgDBArchive& CfgDBArchive::operator=(const CfgDBArchive& other)
{
    if (&other == this)
        return *this;
    designDebugging.Clear();
    coreInsertion.Clear();
    name = other.name;
    date = other.date;
    time = other.time;
    implemented = other.implemented;
    probesDictionary = other.probesDictionary;
    coreInsertion = other.coreInsertion;
    *coreInsertion.EcoFlow() = *other.coreInsertion.EcoFlow();
    designDebugging = other.designDebugging;
    system = other.system;
    BindSections();
    return *this;
}

bool CfgDBArchive::operator==(const CfgDBArchive& other) const
{
    return name == other.name && implemented == other.implemented && date == other.date &&
           probesDictionary == other.probesDictionary && coreInsertion == other.coreInsertion &&
           designDebugging == other.designDebugging && system == other.system;
}

void CfgDBArchive::BindSections()
{
    coreInsertion.SetProbesDictionary(&probesDictionary);
    designDebugging.BindToDictionary(&probesDictionary);
}

void CfgDBArchive::CopyFrom(const CfgDB& project)
{
    designDebugging.Clear();
    coreInsertion.Clear();
    probesDictionary = *project.ProbesDictionary();
    coreInsertion = *project.CoreInsertion();
    designDebugging = *project.DesignDebugging();
    system = *project.System();
    BindSections();
}

void CfgDBArchive::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement e = doc.createElement(QStringLiteral("Archive"));
    probesDictionary.WriteXml(doc, e);
    coreInsertion.WriteXml(doc, e);
    designDebugging.WriteXml(doc, e);
    system.WriteXml(doc, e);
    if (!name.isEmpty())
        e.setAttribute(QStringLiteral("Name"), name);
    e.setAttribute(QStringLiteral("Date"), date.toString(DateFormat));
    e.setAttribute(QStringLiteral("Time"), time.toString(TimeFormat));
    e.setAttribute(QStringLiteral("Implemented"), implemented ? QStringLiteral("1") : QStringLiteral("0"));
    parent.appendChild(e);
}

int CfgDBArchive::ReadXml(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("ProbesDictionary")) {
            probesDictionary.ReadXml(e);
        } else if (tag == QLatin1String("CoreInsertion")) {
            const int result = coreInsertion.ReadXml(e);
            if (result != 0)
                return result;
        } else if (tag == QLatin1String("DesignDebugging")) {
            designDebugging.ReadXml(e);
        } else if (tag == QLatin1String("System")) {
            system.ReadXml(e);
        }
    }
    if (element.hasAttribute(QStringLiteral("Name")))
        name = element.attribute(QStringLiteral("Name"));
    if (element.hasAttribute(QStringLiteral("Date")))
        date = QDate::fromString(element.attribute(QStringLiteral("Date")), DateFormat);
    if (element.hasAttribute(QStringLiteral("Time")))
        time = QTime::fromString(element.attribute(QStringLiteral("Time")), TimeFormat);
    if (element.hasAttribute(QStringLiteral("Implemented")))
        implemented = element.attribute(QStringLiteral("Implemented")).toInt() != 0;
    return 0;
}

// --- CfgDBArchives ---

CfgDBArchives::CfgDBArchives(const CfgDBArchives& other)
{
    *this = other;
}

CfgDBArchives::~CfgDBArchives()
{
    Clear();
}

CfgDBArchives& CfgDBArchives::operator=(const CfgDBArchives& other)
{
    if (&other == this)
        return *this;
    Clear();
    for (const CfgDBArchive* archive : other.archives)
        archives.append(new CfgDBArchive(*archive));
    maxArchives = other.maxArchives;
    revision = other.revision;
    return *this;
}

bool CfgDBArchives::operator==(const CfgDBArchives& other) const
{
    if (maxArchives != other.maxArchives || archives.size() != other.archives.size())
        return false;
    for (int i = 0; i < archives.size(); ++i)
        if (*archives.at(i) != *other.archives.at(i))
            return false;
    return true;
}

void CfgDBArchives::DropOldest()
{
    while (AboveMax(archives.size(), maxArchives))
        delete archives.takeFirst();
}

int CfgDBArchives::Add(const CfgDB& project, bool implemented)
{
    auto* archive = new CfgDBArchive;
    archive->CopyFrom(project);
    archive->SetImplemented(implemented);
    archives.append(archive);
    DropOldest();
    MarkChanged();
    return archives.size();
}

void CfgDBArchives::SetName(int index, const QString& name)
{
    CfgDBArchive* archive = At(index);
    if (!archive || archive->Name() == name)
        return;
    archive->SetName(name);
    MarkChanged();
}

void CfgDBArchives::SetMaxArchives(qint32 n)
{
    if (n == maxArchives)
        return;
    maxArchives = n;
    MarkChanged();
}

void CfgDBArchives::Append(CfgDBArchive* archive)
{
    if (!archive)
        return;
    archives.append(archive);
    MarkChanged();
}

CfgDBArchive* CfgDBArchives::At(int index) const
{
    return index >= 0 && index < archives.size() ? archives.at(index) : nullptr;
}

CfgDBArchive* CfgDBArchives::TakeAt(int index)
{
    if (index < 0 || index >= archives.size())
        return nullptr;
    MarkChanged();
    return archives.takeAt(index);
}

void CfgDBArchives::Clear()
{
    if (archives.isEmpty())
        return;
    qDeleteAll(archives);
    archives.clear();
    MarkChanged();
}

void CfgDBArchives::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement e = doc.createElement(QStringLiteral("Archives"));
    // A negative maximum (no limit) is written as it stands and reads back
    // the same.
    e.setAttribute(QStringLiteral("MaxArchives"), QString::number(maxArchives));
    for (const CfgDBArchive* archive : archives)
        archive->WriteXml(doc, e);
    parent.appendChild(e);
}

int CfgDBArchives::ReadXml(const QDomElement& element)
{
    MarkChanged();
    maxArchives = element.attribute(QStringLiteral("MaxArchives"), QStringLiteral("1")).toInt();
    // Only the newest archives are kept: they are read from the last one
    // back, and the older ones are never built (a damaged file may hold
    // hundreds of thousands).
    const int room = std::max(0, KeptArchives(maxArchives) - archives.size());
    QList<CfgDBArchive*> newest;
    int result = 0;
    bool last = true;
    for (QDomElement e = element.lastChildElement(QStringLiteral("Archive")); !e.isNull() && newest.size() < room;
         e = e.previousSiblingElement(QStringLiteral("Archive"))) {
        auto* archive = new CfgDBArchive;
        const int code = archive->ReadXml(e);
        if (last)
            result = code;
        last = false;
        if (code == 0)
            newest.prepend(archive);
        else
            delete archive;
    }
    archives.append(newest);
    DropOldest();
    return result;
}
