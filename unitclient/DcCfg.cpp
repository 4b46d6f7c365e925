#include "DcCfg.h"

#include <QCryptographicHash>
#include <QHostInfo>

QByteArray HashPassword(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha512).toHex();
}

bool IsPasswordDigest(const QByteArray& digest)
{
    if (digest.size() != 128)
        return false;
    for (char ch : digest)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    return true;
}

QString DcClientName::HostName()
{
    static const QString name = QHostInfo::localHostName();
    return name;
}

QUuid DcClientName::Uuid()
{
    static const QUuid uuid = QUuid::createUuid();
    return uuid;
}

// ---------------------------------------------------------------------------

QString DcCfgUser::RoleText() const
{
    switch (role) {
    case 0:
        return QStringLiteral("Standard");
    case 1:
        return QStringLiteral("Administrator");
    default:
        return QString();
    }
}

bool DcCfgLogicalUnit::operator==(const DcCfgLogicalUnit& o) const
{
    return uuid == o.uuid && name == o.name && notes == o.notes && connectorIds == o.connectorIds
           && projectFilePath == o.projectFilePath && memory == o.memory && usedLanes == o.usedLanes
           && captureUnits == o.captureUnits;
}

DcCfgSession::DcCfgSession(const DcCfgSession& other)
{
    *this = other;
}

DcCfgSession& DcCfgSession::operator=(const DcCfgSession& other)
{
    if (&other == this)
        return *this;
    ClearLogicalUnits();
    uuid = other.uuid;
    name = other.name;
    notes = other.notes;
    for (const DcCfgLogicalUnit* unit : other.logicalUnits)
        logicalUnits.append(new DcCfgLogicalUnit(*unit));
    state = other.state;
    allowAllUsers = other.allowAllUsers;
    allowedUsers = other.allowedUsers;
    isFunctional = other.isFunctional;
    statusMessage = other.statusMessage;
    return *this;
}

DcCfgSession::~DcCfgSession()
{
    ClearLogicalUnits();
}

void DcCfgSession::ClearLogicalUnits()
{
    qDeleteAll(logicalUnits);
    logicalUnits.clear();
}

QList<DcCfgLogicalUnit> DcCfgSession::LogicalUnits() const
{
    QList<DcCfgLogicalUnit> copy;
    for (const DcCfgLogicalUnit* unit : logicalUnits)
        copy.append(*unit);
    return copy;
}

// ---------------------------------------------------------------------------

DcCfgDrune* DcCfgLink::Drune() const
{
    return nic ? nic->drune : nullptr;
}

DcCfgNic::~DcCfgNic()
{
    qDeleteAll(links);
}

void DcCfgNic::AddLink(DcCfgLink* link, bool keep)
{
    if (!keep) {
        for (int i = links.size() - 1; i >= 0; --i) {
            if (links.at(i) != link && links.at(i)->userName == link->userName)
                delete links.takeAt(i);
        }
    }
    link->nic = this;
    if (!links.contains(link))
        links.append(link);
}

DcCfgDrune::~DcCfgDrune()
{
    qDeleteAll(nics);
    qDeleteAll(users);
    qDeleteAll(sessions);
}

void DcCfgDrune::AddNic(DcCfgNic* nic, bool keep)
{
    if (!keep) {
        auto takeLinks = [nic](DcCfgNic* old) {
            for (DcCfgLink* link : old->links) {
                link->nic = nic;
                nic->links.append(link);
            }
            old->links.clear();
            delete old;
        };
        for (int i = nics.size() - 1; i >= 0; --i) {
            DcCfgNic* old = nics.at(i);
            const bool same = !nic->name.isEmpty() ? old->name == nic->name
                                                   : (old->name.isEmpty() && old->address == nic->address);
            if (old != nic && same)
                takeLinks(nics.takeAt(i));
        }
        int unnamed = -1;
        int unnamedCount = 0;
        for (int i = 0; i < nics.size(); ++i) {
            if (nics.at(i) != nic && nics.at(i)->name.isEmpty()) {
                unnamed = i;
                ++unnamedCount;
            }
        }
        if (unnamedCount == 1)
            takeLinks(nics.takeAt(unnamed));
    }
    nic->drune = this;
    if (!nics.contains(nic))
        nics.append(nic);
}

DcCfgNic* DcCfgDrune::NicByAddress(const QHostAddress& address) const
{
    for (DcCfgNic* nic : nics)
        if (nic->address.isEqual(address, QHostAddress::TolerantConversion))
            return nic;
    return nullptr;
}

DcCfgNic* DcCfgDrune::NicByName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (DcCfgNic* nic : nics)
        if (nic->name == name)
            return nic;
    return nullptr;
}

DcCfgLink* DcCfgDrune::LinkByAddress(const QHostAddress& address) const
{
    DcCfgNic* nic = NicByAddress(address);
    return nic && !nic->links.isEmpty() ? nic->links.first() : nullptr;
}

void DcCfgDrune::RemoveSession(DcCfgSession* session, bool deleteIt)
{
    if (sessions.removeAll(session) > 0 && deleteIt)
        delete session;
}

DcCfgSession* DcCfgDrune::SessionAt(int index) const
{
    return index >= 0 && index < sessions.size() ? sessions.at(index) : nullptr;
}

DcCfgSession* DcCfgDrune::SessionByUuid(quint32 uuid) const
{
    for (DcCfgSession* session : sessions)
        if (session->uuid == uuid)
            return session;
    return nullptr;
}

void DcCfgDrune::AppendLinks(QList<DcCfgLink*>& out) const
{
    for (const DcCfgNic* nic : nics)
        out.append(nic->links);
}

bool DcCfgDrune::HasActiveSession() const
{
    QList<DcCfgLink*> links;
    AppendLinks(links);
    for (const DcCfgLink* link : links)
        if (link->sessionConnected)
            return true;
    return false;
}

bool DcCfgDrune::HasIbertSession() const
{
    QList<DcCfgLink*> links;
    AppendLinks(links);
    for (const DcCfgLink* link : links)
        if (link->connectedForIbert)
            return true;
    return false;
}

QList<DcCfgSession*> DcCfgDrune::Sessions() const
{
    QList<DcCfgSession*> result;
    QList<DcCfgLink*> links;
    AppendLinks(links);
    for (const DcCfgLink* link : links) {
        if (!link->sessionConnected)
            continue;
        if (DcCfgSession* session = SessionByUuid(link->sessionId))
            result.append(session);
    }
    return result;
}

DcCfgDrune* DcCfgDruneByAddress(const QList<DcCfgDrune*>& drunes, const QHostAddress& address)
{
    for (DcCfgDrune* drune : drunes)
        if (drune->NicByAddress(address))
            return drune;
    return nullptr;
}

void CollectDcCfgLinks(const QList<DcCfgDrune*>& drunes, QList<DcCfgLink*>& out)
{
    for (const DcCfgDrune* drune : drunes)
        drune->AppendLinks(out);
}

void AddDcCfgDrune(QList<DcCfgDrune*>& drunes, DcCfgDrune* drune)
{
    if (!drune || drunes.contains(drune))
        return;
    if (!drune->name.isEmpty()) {
        for (int i = 0; i < drunes.size(); ++i) {
            if (drunes.at(i)->name == drune->name) {
                delete drunes.at(i);
                drunes[i] = drune;
                return;
            }
        }
    }
    drunes.append(drune);
}

QList<DcCfgDrune*> DrunesWithSessionInUse(const QList<DcCfgDrune*>& drunes)
{
    QList<DcCfgDrune*> result;
    for (DcCfgDrune* drune : drunes) {
        for (const DcCfgSession* session : drune->sessions) {
            if (session->state.inUse) {
                result.append(drune);
                break;
            }
        }
    }
    return result;
}

DcCfgLink* FirstConnectedLink(const QList<DcCfgDrune*>& drunes)
{
    const QList<DcCfgDrune*> inUse = DrunesWithSessionInUse(drunes);
    if (inUse.isEmpty())
        return nullptr;
    QList<DcCfgLink*> links;
    inUse.first()->AppendLinks(links);
    for (DcCfgLink* link : links)
        if (link->sessionConnected)
            return link;
    return nullptr;
}
