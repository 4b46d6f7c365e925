// Halvern's capture session controller: builds one session per IP of the
// selected units, connects them (each through its own connection thread),
// closes them, turns their notifications into status actions for the
// window, and hands the start and stop of captures to the capture state
// machine. Lives on the GUI thread.
#pragma once

#include "HAction.h"
#include "HSession.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <memory>

class HCaptureFsm;
class HWaveViewerIntf;
class HalvernCfg;

class HCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrCaptureRunning = 0x8300100f;

    explicit HCapture(HalvernCfg* project, QObject* parent = nullptr);
    ~HCapture() override;

    HSessions* Sessions() { return &sessions; }
    HalvernCfg* Project() const { return project; }
    HCaptureFsm* Fsm() const { return fsm.get(); }

    // Refused while a capture runs or fuses (its threads use the sessions).
    // While sessions are open (connecting or connected) a rebuild that would
    // give the same sessions leaves them as they are.
    ZarRes CreateSessions();
    ZarRes ConnectSessions();
    ZarRes CloseClients();
    // Gives up a run still going (HCaptureFsm::EndRun), closes the clients
    // and deletes the sessions.
    void CloseAll();
    bool AllLinksUpAndValid() const;
    // Some session is not Disconnected, or still has its connection.
    bool AnyOpen() const;
    bool AllSessionsConnected() const;

    ZarRes StartCapture(qint64 nrOfCaptures, qint64 captureLengthInNs, bool immediate, quint8 triggerPosition);
    ZarRes StopCapture();

    // The connection cannot go on (a unit refused the login): the Connect
    // switch goes off (ConnectSessionsFailed).
    void ReportConnectFailed() { Q_EMIT ConnectSessionsFailed(); }
    ZarRes OnSessionReady(HSession* session, bool ok);
    ZarRes OnSessionLinkDown(HSession* session);
    void SetSyrinthWrapper(HWaveViewerIntf* viewer);
    void EmitConnectionStatus(bool connecting);
    void EmitUpdateCaptureLimits();

    // The host mediator port the sessions' remote starts ask (7001, or the
    // port in ZAR_TEST_MEDIATOR_PORT, where tests run a stand-in).
    void SetMediatorPort(quint16 port) { mediatorPort = port; }
    quint16 MediatorPort() const { return mediatorPort; }

Q_SIGNALS:
    void Action(HAction* action);
    void ConnectSessionsFailed();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    // What a session is built from: the IP, and its unit's address and
    // session numbers (a session's defaults when the project has no such
    // unit).
    struct SessionPlace
    {
        HIp* ip = nullptr;
        QHostAddress address;
        qint32 sessionId = -1;
        qint32 secondNumber = -1;
        bool operator==(const SessionPlace& other) const
        {
            return ip == other.ip && address == other.address && sessionId == other.sessionId &&
                   secondNumber == other.secondNumber;
        }
    };
    // The sessions the project asks for now, and what the current ones were
    // built from.
    QList<SessionPlace> WantedSessions() const;
    QList<SessionPlace> CurrentSessions() const;
    QString ClientText(const QString& format, const HSession* session) const;

    HalvernCfg* project;
    HSessions sessions;
    HActionEmit emitter;
    // The sessions whose connection this controller started, in order.
    QList<HSession*> connecting;
    // Keeps the action-queue thread (connect, ready) and the GUI thread
    // (create, close) apart on the session lists.
    mutable QMutex listLock{QMutex::Recursive};
    std::unique_ptr<HCaptureFsm> fsm;
    quint16 mediatorPort = 7001;
};
