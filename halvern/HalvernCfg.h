// Halvern's project document: the mode, the units with their IPs, the
// selected and trigger signals, the trigger equation and the capture
// settings, with the project file (.hvn, XML) they are loaded from and
// saved to. Changed only inside action handlers, one at a time.
#pragma once

#include "HCaptureCfg.h"
#include "HProjectItems.h"
#include "HSignal.h"

#include "common/ZarRes.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

class DcCfgSession;
class HalvernCfg;
class QXmlStreamReader;
class QXmlStreamWriter;

// Who serves a (slot, connector) of a unit: the unit-side session and its
// logical unit.
struct HSlotConnector
{
    qint32 connector = -1;
    qint32 sessionId = -1;
    qint32 logicalUnitId = -1;

    bool operator==(const HSlotConnector& other) const
    {
        return connector == other.connector && sessionId == other.sessionId && logicalUnitId == other.logicalUnitId;
    }
};

// A unit's slots in ascending order, each with its connectors in the order
// the unit reported them.
using HSlotTable = QMap<qint32, QList<HSlotConnector>>;

// Replaces the table by the places of the unit's sessions, in report order:
// each session goes to the first (slot, connector) of its first logical
// unit; a session without logical unit or place names no slot and is left
// out.
void RebuildSlotTable(HSlotTable& table, const QList<DcCfgSession*>& sessions);

// A unit of the project, as far as the document keeps it: its name, its
// address and its IPs, and what the last state check read from the unit.
class HDrune
{
public:
    explicit HDrune(bool ownsIps) : ips(ownsIps) {}

    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    QHostAddress Address() const { return address; }
    void SetAddress(const QHostAddress& value) { address = value; }
    HIpList& Ips() { return ips; }
    const HIpList& Ips() const { return ips; }
    // Up and running as the unit state check last saw it; a unit that is
    // not up gets no unit client. True until a check says otherwise.
    bool Up() const { return up; }
    void SetUp(bool value) { up = value; }
    QString StateText() const { return stateText; }
    void SetStateText(const QString& value) { stateText = value; }
    // Slot number -> the connectors the unit's sessions occupy on it, by
    // ascending slot; filled by ReadSessions.
    const QMap<qint32, QList<HSlotConnector>>& SlotTable() const { return slotTable; }
    void SetSlotTable(const QMap<qint32, QList<HSlotConnector>>& value) { slotTable = value; }

    // Login refused by the unit: wrong user name or password.
    static constexpr quint32 ErrLoginRefused = 0x83007003;
    // "Login refused by <unit>: wrong user name or password".
    QString LoginRefusedText() const;

    // The port of the unit-management service, the same on every unit:
    // 5000, or the one that ZAR_TEST_UNIT_PORTS names (units of this
    // machine on ports of their own, each on its own address).
    static quint32 ManagementPort();

    // Asks the unit whether it is up ("?" when it cannot be asked,
    // "TimeOut." or "Unknown." as the unit answers) and, when it is, reads
    // its sessions with the project mode's login (ReadSessions). Without a
    // stored password no login is tried; a unit that refuses the login
    // counts as not up ("Login refused."), as nothing can be done on it.
    ZarRes CheckState(const HalvernCfg* project, const QHostAddress& address, bool waitUntilUp, bool* upOut,
                      quint32 port = ManagementPort());
    // Rebuilds the slot table: each session is placed at the first (slot,
    // connector) of its first logical unit.
    ZarRes ReadSessions(const HalvernCfg* project, const QHostAddress& address, quint32 port = ManagementPort());
    // The session and logical unit serving the IP's slot and connector;
    // false (outputs untouched) when the unit offers no such place.
    bool SessionOfIp(const HIp* ip, qint32* sessionId, qint32* logicalUnitId) const;

    // The "Drune" element with its "IP" children.
    ZarRes Read(QXmlStreamReader& reader, const QString& projectFolder);
    ZarRes Write(QXmlStreamWriter& writer, const QString& projectFolder, bool withIps) const;

private:
    QString name;
    QHostAddress address;
    HIpList ips;
    bool up = true;
    QString stateText = QStringLiteral("?");
    HSlotTable slotTable;
};

// The two unit lists: every unit known to the project (owned) and the units
// that take part in captures (a subset of the first, not owned).
class HDrunes
{
public:
    HDrunes() = default;
    ~HDrunes();
    HDrunes(const HDrunes&) = delete;
    HDrunes& operator=(const HDrunes&) = delete;

    QList<HDrune*>& All() { return all; }
    const QList<HDrune*>& All() const { return all; }
    QList<HDrune*>& Selected() { return selected; }
    const QList<HDrune*>& Selected() const { return selected; }

    // Empties Selected, then All (deleting its units and their IPs).
    void Clear();
    // The IPs of the selected units, unit by unit, each unit's in order.
    void CollectIps(HIpList& list) const;
    HDrune* Find(const QString& name, const QHostAddress& address) const;
    // Takes the IP out of the first unit of All that holds it and deletes it
    // when that unit owns it; the other units are not searched.
    void RemoveIp(HIp* ip);

    ZarRes Read(QXmlStreamReader& reader, const QString& projectFolder);
    ZarRes Write(QXmlStreamWriter& writer, const QString& projectFolder) const;

private:
    ZarRes ReadList(QXmlStreamReader& reader, const QString& projectFolder, bool selectedList);

    QList<HDrune*> all;
    QList<HDrune*> selected;
};

class HalvernCfg
{
public:
    enum Mode : qint32 { Undefined = 0, Drune = 1, Probe = 2 };

    // The identifier of the format, the root's "uuid".
    static const QString FormatUuid;

    // Result codes of the project file and the accounts.
    static constexpr quint32 ErrOpenProject = 0x83001001;
    static constexpr quint32 ErrInvalidProject = 0x83001002;
    static constexpr quint32 ErrNoPassword = 0x83001020;
    static constexpr quint32 ErrProjectFileName = 0x83001013;

    // Why a project cannot be saved under the name (empty when it can): an
    // empty name, one holding a NUL character (the file would be created
    // under the part before it), or one that names a folder.
    static QString ProjectFileNameProblem(const QString& path);
    // The name as it can be shown: a NUL character written as "\0".
    static QString Printable(const QString& path);

    HalvernCfg();
    ~HalvernCfg();
    HalvernCfg(const HalvernCfg&) = delete;
    HalvernCfg& operator=(const HalvernCfg&) = delete;

    // Reads the file named by FileName. A file that does not read as a
    // Halvern project (not well-formed, cut short, another kind of file, a
    // wrong uuid) is refused (ErrInvalidProject, the reason on a line of its
    // own) and leaves the document cleared. Shows nothing.
    ZarRes Load();
    // Writes the file named by FileName, whole or not at all.
    ZarRes Save() const;
    // Mode Undefined, no units, no IPs; signal lists, equation and capture
    // settings stay.
    void Clear();
    // Empties the selected and trigger lists; placeholders still in them
    // are deleted, real signals stay with their data groups.
    void ClearSignalLists();
    void RebuildIpList();

    QString FileName() const { return fileName; }
    void SetFileName(const QString& value) { fileName = value; }
    // The project path up to its last "." with ".html".
    QString HtmlFileName() const { return HtmlFileNameOf(fileName); }
    // The log file beside a project file; empty without a project file (a
    // log named ".html" would land in whatever folder the program runs in).
    static QString HtmlFileNameOf(const QString& projectFile);
    // The folder design project paths are relative to.
    QString ProjectFolder() const;

    Mode GetMode() const { return mode; }
    void SetMode(qint32 value) { mode = Mode(value); }
    bool IsProbeMode() const { return mode == Probe; }
    // "Drune" (modes 0 and 1) or "Probe"; empty for others.
    QString ModeName() const;
    // "Undefined", "Drune" or "Probe"; empty for others.
    QString ModeText() const;

    // The account the unit-client instances log in with: "admin" in Drune
    // mode, "user" in Probe mode, empty otherwise.
    QString LoginUser() const;
    // Its password, from the account store; empty when not set.
    QString LoginPassword() const;
    // A failure naming the missing setting when the mode's password is not
    // set (no login may then be attempted); empty otherwise.
    ZarRes CheckLoginPassword() const;

    HDrunes& Drunes() { return drunes; }
    const HDrunes& Drunes() const { return drunes; }
    HIpList& Ips() { return ips; }
    const HIpList& Ips() const { return ips; }
    HSignalList& SelectedSignals() { return selectedSignals; }
    HSignalList* TriggerSignals() { return &triggerSignals; }
    const HSignalList& TriggerSignalList() const { return triggerSignals; }
    quint32 TriggerEquation() const { return triggerEquation; }
    void SetTriggerEquation(quint32 value) { triggerEquation = value; }
    // The equation toolbar writes the AND/OR choice straight into it.
    quint32* TriggerEquationValue() { return &triggerEquation; }
    HCaptureCfg* CaptureCfg() { return &captureCfg; }

    // The IP's signals leave both signal lists (not deleted), then the IP
    // leaves its unit; the IP list is rebuilt.
    void RemoveIp(HIp* ip);
    // The same for every IP of the unit.
    void RemoveUnitIps(HDrune* unit);

    // The first unit of All whose IPs hold the IP; null if none.
    HDrune* FindUnitOfIp(const HIp* ip) const;
    // The capture units of the trigger signals, and those of the other
    // selected signals; without trigger units the first other one becomes
    // the trigger unit.
    void SplitCaptureUnits(QList<HCaptureUnit*>& triggerUnits, QList<HCaptureUnit*>& otherUnits) const;

private:
    ZarRes ReadRoot(QXmlStreamReader& reader);

    Mode mode = Undefined;
    HDrunes drunes;
    HIpList ips{false};
    HSignalList selectedSignals{false};
    HSignalList triggerSignals{false};
    quint32 triggerEquation = 0;
    HCaptureCfg captureCfg;
    QString fileName;
};
