#include "DcCfgList.h"

#include "DcCfg.h"
#include "DcErrorCodes.h"

#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// A file larger than this is no client configuration: it is refused before
// it is read.
constexpr qint64 MaxCfgFileBytes = 16 * 1024 * 1024;
// Caps on what one file may hold, so that a damaged file cannot make the
// client build an endless unit list.
constexpr int MaxDrunes = 1024;
constexpr int MaxNicsPerDrune = 64;
constexpr int MaxLinksPerNic = 64;

const QString RootTag = QStringLiteral("DruneClient");
const QString DruneTag = QStringLiteral("Drune");
const QString NicTag = QStringLiteral("Nic");
const QString LinkTag = QStringLiteral("Link");

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool ReadBool(const QXmlStreamAttributes& attributes, const QString& name)
{
    return attributes.value(name) == QLatin1String("true");
}

// An attribute holding an address; empty means none.
bool ReadAddress(const QXmlStreamAttributes& attributes, const QString& name, QHostAddress& out)
{
    const QString text = attributes.value(name).toString();
    if (text.isEmpty()) {
        out = QHostAddress();
        return true;
    }
    return out.setAddress(text);
}

bool ReadUInt(const QXmlStreamAttributes& attributes, const QString& name, quint32& out)
{
    if (!attributes.hasAttribute(name)) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = attributes.value(name).toUInt(&ok);
    return ok;
}

QString AddressText(const QHostAddress& address)
{
    return address.isNull() ? QString() : address.toString();
}

}  // namespace

QString DcClientFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DcCfgList::~DcCfgList()
{
    qDeleteAll(drunes);
}

QString DcCfgList::DefaultFilePath()
{
    return DcClientFolder() + QStringLiteral("/DruneClient.cfg");
}

QString DcCfgList::CurrentName() const
{
    return current ? current->name : QString();
}

DcCfgLogicalUnit* DcCfgList::CurrentLogicalUnit() const
{
    return currentSession && !currentSession->logicalUnits.isEmpty() ? currentSession->logicalUnits.first() : nullptr;
}

void DcCfgList::SetCurrent(DcCfgDrune* drune, DcCfgSession* session)
{
    current = drune;
    currentSession = drune ? session : nullptr;
}

void DcCfgList::AddDrune(DcCfgDrune* drune)
{
    if (!drune || drunes.contains(drune))
        return;
    // The record that goes may be the current one.
    for (DcCfgDrune* old : drunes)
        if (!drune->name.isEmpty() && old->name == drune->name && old == current)
            SetCurrent(nullptr);
    AddDcCfgDrune(drunes, drune);
}

void DcCfgList::RemoveDrune(DcCfgDrune* drune)
{
    if (!drunes.removeOne(drune))
        return;
    if (current == drune)
        SetCurrent(nullptr);
    delete drune;
}

void DcCfgList::RemoveLink(DcCfgLink* link)
{
    if (!Contains(link))
        return;
    DcCfgNic* nic = link->nic;
    DcCfgDrune* drune = nic->drune;
    nic->links.removeOne(link);
    delete link;
    QList<DcCfgLink*> left;
    drune->AppendLinks(left);
    if (left.isEmpty())
        RemoveDrune(drune);
}

bool DcCfgList::Contains(const DcCfgLink* link) const
{
    if (!link)
        return false;
    for (const DcCfgDrune* drune : drunes)
        for (const DcCfgNic* nic : drune->nics)
            if (nic->links.contains(const_cast<DcCfgLink*>(link)))
                return true;
    return false;
}

bool DcCfgList::Contains(const DcCfgDrune* drune) const
{
    return drune && drunes.contains(const_cast<DcCfgDrune*>(drune));
}

QList<DcCfgLink*> DcCfgList::Links() const
{
    QList<DcCfgLink*> links;
    CollectDcCfgLinks(drunes, links);
    return links;
}

quint32 DcCfgList::NewLinkUuid() const
{
    const QList<DcCfgLink*> links = Links();
    for (;;) {
        const quint32 uuid = QRandomGenerator::global()->generate();
        bool used = uuid == 0;
        for (const DcCfgLink* link : links)
            used = used || link->uuid == uuid;
        if (!used)
            return uuid;
    }
}

void DcCfgList::Clear()
{
    SetCurrent(nullptr);
    qDeleteAll(drunes);
    drunes.clear();
}

ZarRes DcCfgList::Load(const QString& path)
{
    ZarRes res;
    Clear();
    QFile file(path);
    if (!file.exists())
        return res;
    if (file.size() > MaxCfgFileBytes) {
        res.AddError(DcErr::ClientCfgDamaged, ZarRes::ErrorText(DcErr::ClientCfgDamaged).arg(path));
        return res;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        res.AddError(DcErr::ClientCfgRead, ZarRes::ErrorText(DcErr::ClientCfgRead).arg(path));
        return res;
    }

    QList<DcCfgDrune*> read;
    QXmlStreamReader xml(&file);
    bool damaged = false;
    DcCfgDrune* drune = nullptr;
    DcCfgNic* nic = nullptr;
    int depth = 0;
    bool rootSeen = false;
    while (!xml.atEnd() && !damaged) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QXmlStreamAttributes a = xml.attributes();
            if (depth == 1) {
                // A file of a later version may hold more than this client
                // knows; the units it names are still read.
                damaged = xml.name() != RootTag;
                rootSeen = true;
            } else if (depth == 2 && xml.name() == DruneTag) {
                damaged = read.size() >= MaxDrunes;
                if (!damaged) {
                    drune = new DcCfgDrune;
                    drune->name = a.value(QStringLiteral("name")).toString();
                    drune->serialNumber = a.value(QStringLiteral("serialNumber")).toString();
                    read.append(drune);
                }
            } else if (depth == 3 && drune && xml.name() == NicTag) {
                damaged = drune->nics.size() >= MaxNicsPerDrune;
                if (!damaged) {
                    nic = new DcCfgNic(drune);
                    drune->AddNic(nic, true);
                    nic->name = a.value(QStringLiteral("name")).toString();
                    nic->fixedAddress = ReadBool(a, QStringLiteral("fixedAddress"));
                    damaged = !ReadAddress(a, QStringLiteral("address"), nic->address)
                              || !ReadAddress(a, QStringLiteral("subnetMask"), nic->subnetMask)
                              || !ReadAddress(a, QStringLiteral("gateway"), nic->gateway);
                }
            } else if (depth == 4 && nic && xml.name() == LinkTag) {
                damaged = nic->links.size() >= MaxLinksPerNic;
                if (!damaged) {
                    auto* link = new DcCfgLink(nic);
                    nic->AddLink(link, true);
                    link->userName = a.value(QStringLiteral("userName")).toString();
                    link->autoConnect = ReadBool(a, QStringLiteral("autoConnect"));
                    damaged = !ReadUInt(a, QStringLiteral("uuid"), link->uuid)
                              || !ReadUInt(a, QStringLiteral("sessionId"), link->sessionId);
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                drune = nullptr;
            if (depth == 3)
                nic = nullptr;
            --depth;
        }
    }
    if (xml.hasError() || damaged || !rootSeen) {
        qDeleteAll(read);
        res.AddError(DcErr::ClientCfgDamaged, ZarRes::ErrorText(DcErr::ClientCfgDamaged).arg(path));
        return res;
    }
    drunes = read;
    // Links of older files without a uuid get one now.
    for (DcCfgLink* link : Links())
        if (link->uuid == 0)
            link->uuid = NewLinkUuid();
    return res;
}

ZarRes DcCfgList::Save(const QString& path) const
{
    ZarRes res;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ZarSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        res.AddError(DcErr::ClientCfgWrite, ZarRes::ErrorText(DcErr::ClientCfgWrite).arg(path));
        return res;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(RootTag);
    xml.writeAttribute(QStringLiteral("version"), QString::number(FileVersion));
    for (const DcCfgDrune* drune : drunes) {
        xml.writeStartElement(DruneTag);
        xml.writeAttribute(QStringLiteral("name"), drune->name);
        xml.writeAttribute(QStringLiteral("serialNumber"), drune->serialNumber);
        for (const DcCfgNic* nic : drune->nics) {
            xml.writeStartElement(NicTag);
            xml.writeAttribute(QStringLiteral("name"), nic->name);
            xml.writeAttribute(QStringLiteral("address"), AddressText(nic->address));
            xml.writeAttribute(QStringLiteral("subnetMask"), AddressText(nic->subnetMask));
            xml.writeAttribute(QStringLiteral("gateway"), AddressText(nic->gateway));
            xml.writeAttribute(QStringLiteral("fixedAddress"), BoolText(nic->fixedAddress));
            for (const DcCfgLink* link : nic->links) {
                // The password digest stays in memory: it is as good as the
                // password itself.
                xml.writeStartElement(LinkTag);
                xml.writeAttribute(QStringLiteral("uuid"), QString::number(link->uuid));
                xml.writeAttribute(QStringLiteral("userName"), link->userName);
                xml.writeAttribute(QStringLiteral("sessionId"), QString::number(link->sessionId));
                xml.writeAttribute(QStringLiteral("autoConnect"), BoolText(link->autoConnect));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Every write, the writer's own included, is checked before the list
    // replaces the saved one.
    QString why;
    if (!file.Commit(&why))
        res.AddError(DcErr::ClientCfgWrite,
                     ZarRes::ErrorText(DcErr::ClientCfgWrite).arg(path) + QLatin1Char('\n') + why);
    return res;
}
