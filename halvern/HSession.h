// One capture session per IP of the selected units: the unit address, the
// IP, the state shown to the user, and the list of a capture's sessions
// with the check that no two of them use one connector of one unit.
#pragma once

#include "HAction.h"
#include "HProjectItems.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class HConnectSession;
class HDruneIntf;
class HalvernCfg;

class HSession : public QObject
{
    Q_OBJECT
public:
    // The states a session goes through while it connects.
    enum State : qint32 {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
        ConnectingIp = 3,
        WaitingLinkUp = 4,
        LinkUp = 5,
        LinkUpValid = 6,
        LinkUpInvalidId = 7,
        Ready = 8
    };

    explicit HSession(HalvernCfg* project, QObject* parent = nullptr);
    // Ends a running connection first.
    ~HSession() override;

    // The scripting client of this session's unit-client instance, owned;
    // its actions go through ActionSlot.
    HDruneIntf* DruneIntf() const { return druneIntf; }

    qint32 GetState() const { return state; }
    void SetState(qint32 value) { state = value; }
    // The state's text, with the project's mode name.
    QString StateText() const;
    static QString StateText(qint32 state, const QString& modeName);

    HIp* Ip() const { return ip; }
    void SetIp(HIp* value) { ip = value; }
    QHostAddress Address() const { return address; }
    void SetAddress(const QHostAddress& value) { address = value; }
    // The unit-side session id of the IP's connector, and the connector
    // record's second value; -1 until the capture sets them.
    qint32 GetSessionId() const { return sessionId; }
    void SetSessionId(qint32 value) { sessionId = value; }
    qint32 SecondNumber() const { return secondNumber; }
    void SetSecondNumber(qint32 value) { secondNumber = value; }
    qint32 Slot() const { return ip ? ip->Slot() : 0; }
    qint32 Connector() const { return ip ? ip->Connector() : 0; }

    // The unit refused the login of the session's unit client.
    bool LoginRefused() const { return loginRefused; }
    void SetLoginRefused(bool value) { loginRefused = value; }
    qint32 IsReady() const { return ready; }
    void SetReady(qint32 value) { ready = value; }
    QString ProjectFolder() const { return projectFolder; }
    void SetProjectFolder(const QString& value) { projectFolder = value; }

    QList<HCaptureUnit*> CaptureUnits() const;
    int CaptureUnitIndex(const HCaptureUnit* unit) const;
    // The first capture unit of the IP that is the cross-triggering
    // master; null if none.
    HCaptureUnit* MasterCaptureUnit() const;
    // The unit client's log of this session; empty when unknown.
    QString LogFileName() const;
    // The session's unit as named to the user: "Drune 'A'" ("Probe" in
    // Probe mode), with its address when the project has no such unit.
    QString UnitLabel() const;

    // Back to Disconnected, under the session's lock.
    ZarRes SetDisconnected();
    // Without a running connection: state Connecting, and a session
    // connection is created and started (started tells). With one, nothing.
    ZarRes Connect(bool& started);
    // Ends the running connection and returns what it accumulated; the state
    // is left to the caller.
    ZarRes Disconnect();
    bool HasConnection() const { return connection != nullptr; }
    // Switches the unit client's message stream on or off.
    void EnableMessages(bool enable);
    // The folder the unit client stores the raw captures in (Probe mode).
    QString CaptureFolder() const { return captureFolder; }
    void SetCaptureFolder(const QString& value) { captureFolder = value; }

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    // The session connection gets an action first (once it exists); what it
    // leaves undone goes on through Action.
    void ActionSlot(HAction* action);

private:
    HalvernCfg* project;
    HDruneIntf* druneIntf;
    qint32 state = Disconnected;
    HIp* ip = nullptr;
    QHostAddress address;
    qint32 sessionId = -1;
    qint32 secondNumber = -1;
    qint32 ready = 0;
    std::atomic<bool> loginRefused{false};
    QString projectFolder;
    QString captureFolder;
    HConnectSession* connection = nullptr;
    QMutex lock;
};

class HSessions : public QObject
{
    Q_OBJECT
public:
    explicit HSessions(QObject* parent = nullptr);
    ~HSessions() override;

    // The list owns what is added.
    void Add(HSession* session);
    void Clear();
    const QList<HSession*>& Items() const { return sessions; }
    int Count() const { return sessions.size(); }

    bool AnyActive() const;
    HSession* SessionOfIp(const HIp* ip) const;
    // The scripting client of the session of the capture unit's IP; null
    // when no session holds that IP.
    HDruneIntf* DruneIntfOfCaptureUnit(const HCaptureUnit* unit) const;
    // The first session with a master capture unit, else the last one;
    // null for an empty list.
    HSession* MasterSession() const;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    QList<HSession*> sessions;
};

// No two sessions may use one connector of one slot of one unit: every
// session that repeats a (unit address, slot, connector) key adds one error.
class HSlotConnectorCheck
{
public:
    static constexpr quint32 ErrConnectorUsed = 0x83001004;

    HSlotConnectorCheck(const HalvernCfg* project, const HSessions* sessions) : project(project), sessions(sessions)
    {
    }
    ZarRes Check() const;

private:
    const HalvernCfg* project;
    const HSessions* sessions;
};
