#include "CfgDBProbesDictionary.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <algorithm>
#include <limits>

CfgDBProbesDictionary::CfgDBProbesDictionary(const CfgDBProbesDictionary& other)
{
    *this = other;
}

CfgDBProbesDictionary::~CfgDBProbesDictionary()
{
    qDeleteAll(byId);
}

CfgDBProbesDictionary& CfgDBProbesDictionary::operator=(const CfgDBProbesDictionary& other)
{
    if (&other == this)
        return *this;
    Clear();
    for (const CfgDBProbe* probe : other.byId) {
        auto* copy = new CfgDBProbe(*probe);
        byId.insert(copy->Id(), copy);
        byName.insert(copy->Name(), copy);
    }
    nextId = other.nextId;
    return *this;
}

bool CfgDBProbesDictionary::operator==(const CfgDBProbesDictionary& other) const
{
    if (byId.size() != other.byId.size())
        return false;
    for (const CfgDBProbe* probe : other.byId) {
        const CfgDBProbe* mine = byId.value(probe->Id());
        if (!mine || *mine != *probe)
            return false;
    }
    return true;
}

CfgDBProbe* CfgDBProbesDictionary::ProbeById(qint32 id) const
{
    return byId.value(id);
}

CfgDBProbe* CfgDBProbesDictionary::FindProbe(const QString& name, qint32 width) const
{
    CfgDBProbe* probe = byName.value(name);
    if (probe && probe->Name() == name && (width == 0 || width == probe->Width()))
        return probe;
    return nullptr;
}

namespace {

// The id after the given one; the highest id has none, and the counter
// stays there.
qint32 IdAfter(qint32 id)
{
    return id < std::numeric_limits<qint32>::max() ? id + 1 : id;
}

}  // namespace

CfgDBProbe* CfgDBProbesDictionary::AddProbe(const QString& name, qint32 width, qint32& id)
{
    CfgDBProbe* probe = FindProbe(name, width);
    if (!probe) {
        // Only a file holding the highest id can leave the counter on an id
        // in use; the lowest free one serves then.
        qint32 newId = nextId;
        if (byId.contains(newId)) {
            newId = 0;
            for (auto it = byId.cbegin(); it != byId.cend() && it.key() <= newId; ++it)
                if (it.key() == newId)
                    ++newId;
        }
        probe = new CfgDBProbe(name, newId, width);
        Store(probe);
    }
    id = probe->Id();
    return probe;
}

CfgDBProbe* CfgDBProbesDictionary::AddProbe(const QString& name, qint32 width)
{
    qint32 id = 0;
    return AddProbe(name, width, id);
}

CfgDBProbe* CfgDBProbesDictionary::AddProbeCopy(const CfgDBProbe& probe)
{
    if (CfgDBProbe* present = byId.value(probe.Id()))
        return present;
    auto* copy = new CfgDBProbe(probe);
    Store(copy);
    return copy;
}

void CfgDBProbesDictionary::RenameProbe(qint32 id, const QString& newName)
{
    CfgDBProbe* probe = byId.value(id);
    if (!probe)
        return;
    byName.remove(probe->Name());
    probe->SetName(newName);
    byName.insert(newName, probe);
}

CfgDBProbe* CfgDBProbesDictionary::RemoveProbe(qint32 id)
{
    CfgDBProbe* probe = byId.take(id);
    if (probe)
        byName.remove(probe->Name());
    return probe;
}

void CfgDBProbesDictionary::RemoveUnused(const QList<qint32>& idList)
{
    const QSet<qint32> idsInUse(idList.cbegin(), idList.cend());
    const QList<qint32> ids = byId.keys();
    for (qint32 id : ids)
        if (!idsInUse.contains(id))
            delete RemoveProbe(id);
}

void CfgDBProbesDictionary::SyncFrom(const CfgDBProbesDictionary& other)
{
    if (&other == this)
        return;
    QList<qint32> added;
    QList<qint32> common;
    QList<qint32> removed;
    for (qint32 id : Ids()) {
        if (other.byId.contains(id))
            common.append(id);
        else
            removed.append(id);
    }
    for (qint32 id : other.Ids())
        if (!byId.contains(id))
            added.append(id);
    for (qint32 id : removed)
        delete RemoveProbe(id);
    for (qint32 id : common) {
        CfgDBProbe* probe = byId.value(id);
        const CfgDBProbe* source = other.byId.value(id);
        byName.remove(probe->Name());
        *probe = *source;
        byName.insert(probe->Name(), probe);
    }
    for (qint32 id : added)
        Store(new CfgDBProbe(*other.byId.value(id)));
    // Ids brought in from the other dictionary must never be handed out again.
    nextId = std::max(nextId, other.nextId);
    if (!byId.isEmpty())
        nextId = std::max(nextId, IdAfter(byId.lastKey()));
}

void CfgDBProbesDictionary::Clear()
{
    qDeleteAll(byId);
    byId.clear();
    byName.clear();
    nextId = 0;
}

void CfgDBProbesDictionary::Store(CfgDBProbe* probe)
{
    // A probe read under an id already present replaces the earlier one; its
    // name entry must not point at the deleted object.
    if (CfgDBProbe* earlier = byId.value(probe->Id())) {
        ForgetName(earlier->Name(), earlier);
        delete earlier;
    }
    byId.insert(probe->Id(), probe);
    byName.insert(probe->Name(), probe);
    if (probe->Id() >= nextId)
        nextId = IdAfter(probe->Id());
}

void CfgDBProbesDictionary::ForgetName(const QString& name, const CfgDBProbe* probe)
{
    auto it = byName.find(name);
    if (it != byName.end() && it.value() == probe)
        byName.erase(it);
}

void CfgDBProbesDictionary::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("ProbesDictionary"));
    for (const CfgDBProbe* probe : byId) {
        QDomElement e = doc.createElement(QStringLiteral("Probe"));
        e.setAttribute(QStringLiteral("Name"), probe->Name());
        e.setAttribute(QStringLiteral("Id"), QString::number(probe->Id()));
        e.setAttribute(QStringLiteral("Width"), QString::number(probe->Width()));
        root.appendChild(e);
    }
    parent.appendChild(root);
}

void CfgDBProbesDictionary::ReadXml(const QDomElement& element)
{
    const QString widthAttr = QStringLiteral("Width");
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Any tag that holds the word is read as a probe.
        if (!e.tagName().contains(QLatin1String("Probe")))
            continue;
        qint32 width = e.hasAttribute(widthAttr) ? e.attribute(widthAttr).toInt() : 1;
        if (width < 0 || width > CfgDBProbe::MaxWidth)
            width = 0;
        Store(new CfgDBProbe(e.attribute(QStringLiteral("Name")), e.attribute(QStringLiteral("Id")).toInt(), width));
    }
}
