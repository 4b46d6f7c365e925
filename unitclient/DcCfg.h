// Records of the client configuration: the units this client knows, their
// network cards and links, and the sessions, logical units and user
// accounts that a unit reports. Plain data owned along the tree
// (unit -> cards -> links), used on one thread at a time.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

class DcCfgDrune;
class DcCfgNic;

// The lower-case hexadecimal SHA-512 digest of the UTF-8 text (128 characters).
QByteArray HashPassword(const QString& text);
// Whether the bytes have that form.
bool IsPasswordDigest(const QByteArray& digest);

// This process's identity towards units: host name and a uuid made at start.
class DcClientName
{
public:
    static QString HostName();
    static QUuid Uuid();
};

class DcCfgUser
{
public:
    QString RoleText() const;

    QString fullName;
    QString userName;
    QByteArray password;  // lower-case hexadecimal SHA-512 digest
    int role = 0;         // 0 standard user, 1 administrator
    QString emailAddress;
    bool online = false;
};

class DcCfgLogicalUnit
{
public:
    struct CaptureUnit
    {
        quint32 uuid = 0;
        quint32 memory = 0;
        quint32 index = 0;
        bool operator==(const CaptureUnit& o) const { return uuid == o.uuid && memory == o.memory && index == o.index; }
    };

    QList<quint32> UsedLanes() const { return usedLanes; }
    bool operator==(const DcCfgLogicalUnit& o) const;

    quint32 uuid = 0;
    QString name;
    QString notes;
    QList<QPair<quint16, quint16>> connectorIds;  // (slot, connector)
    QString projectFilePath;
    quint32 memory = 0;  // MBytes
    QList<quint32> usedLanes;
    QList<CaptureUnit> captureUnits;
};

struct DcCfgSessionState
{
    bool inUse = false;
    QString userName;
    QString clientName;
    QUuid clientUuid;
};

class DcCfgSession
{
public:
    DcCfgSession() = default;
    DcCfgSession(const DcCfgSession& other);
    DcCfgSession& operator=(const DcCfgSession& other);
    ~DcCfgSession();

    // A copy of the logical units.
    QList<DcCfgLogicalUnit> LogicalUnits() const;
    void AddLogicalUnit(DcCfgLogicalUnit* unit) { logicalUnits.append(unit); }
    void ClearLogicalUnits();

    quint32 uuid = 0;
    QString name;
    QString notes;
    QList<DcCfgLogicalUnit*> logicalUnits;  // owned
    DcCfgSessionState state;
    bool allowAllUsers = false;
    QStringList allowedUsers;
    bool isFunctional = false;
    QString statusMessage;
};

// One connection of this client to a unit through one card.
class DcCfgLink
{
public:
    explicit DcCfgLink(DcCfgNic* nic = nullptr) : nic(nic) {}

    DcCfgNic* Nic() const { return nic; }
    DcCfgDrune* Drune() const;

    quint32 uuid = 0;
    DcCfgNic* nic;
    bool userConnected = false;
    quint32 port = 0;
    bool sessionConnected = false;
    bool connectedForIbert = false;
    quint32 sessionId = 0;
    QString userName;
    QByteArray password;  // lower-case hexadecimal SHA-512 digest; never stored in a file
    bool autoConnect = false;
    int role = 0;
};

class DcCfgNic
{
public:
    explicit DcCfgNic(DcCfgDrune* drune = nullptr) : drune(drune) {}
    DcCfgNic(const DcCfgNic&) = delete;
    DcCfgNic& operator=(const DcCfgNic&) = delete;
    ~DcCfgNic();

    // Appends a link and takes ownership; without keep, first drops the
    // links that have the same user name.
    void AddLink(DcCfgLink* link, bool keep = true);

    DcCfgDrune* drune;
    QString name;
    QHostAddress address;
    QHostAddress subnetMask;
    QHostAddress gateway;
    bool fixedAddress = false;
    bool online = false;      // set by discovery
    bool accessible = false;  // set by discovery
    QList<DcCfgLink*> links;  // owned
};

class DcCfgDrune
{
public:
    DcCfgDrune() = default;
    DcCfgDrune(const DcCfgDrune&) = delete;
    DcCfgDrune& operator=(const DcCfgDrune&) = delete;
    ~DcCfgDrune();

    // Appends a card and takes ownership. Without keep, first removes a card
    // of the same name (or, unnamed, the same address) and a single unnamed
    // placeholder card, moving their links to the new card.
    void AddNic(DcCfgNic* nic, bool keep = true);
    DcCfgNic* NicByAddress(const QHostAddress& address) const;
    DcCfgNic* NicByName(const QString& name) const;
    DcCfgLink* LinkByAddress(const QHostAddress& address) const;

    void AddSession(DcCfgSession* session) { sessions.append(session); }
    void RemoveSession(DcCfgSession* session, bool deleteIt);
    DcCfgSession* SessionAt(int index) const;
    DcCfgSession* SessionByUuid(quint32 uuid) const;

    void AppendLinks(QList<DcCfgLink*>& out) const;
    bool HasActiveSession() const;
    bool HasIbertSession() const;
    QList<DcCfgSession*> Sessions() const;

    QString name;
    QString serialNumber;
    QList<DcCfgNic*> nics;            // owned, in order
    QList<DcCfgUser*> users;          // owned
    QList<DcCfgSession*> sessions;    // owned, in order
};

// The unit record that has a card with that address, or null.
DcCfgDrune* DcCfgDruneByAddress(const QList<DcCfgDrune*>& drunes, const QHostAddress& address);
// Adds the unit record (taking ownership); a record with the same non-empty
// name is replaced (and deleted) in its place.
void AddDcCfgDrune(QList<DcCfgDrune*>& drunes, DcCfgDrune* drune);
// Every link of every card of every unit, in order.
void CollectDcCfgLinks(const QList<DcCfgDrune*>& drunes, QList<DcCfgLink*>& out);
// The units with at least one session whose state says in use, in order.
QList<DcCfgDrune*> DrunesWithSessionInUse(const QList<DcCfgDrune*>& drunes);
// Of the first unit with a session in use, its first link (over its cards in
// order) that is connected to a session; null when there is none.
DcCfgLink* FirstConnectedLink(const QList<DcCfgDrune*>& drunes);

Q_DECLARE_METATYPE(DcCfgLink*)
