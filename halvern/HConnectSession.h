// The connection of one capture session: a worker thread starts the unit
// client of the session's IP (locally in Probe mode, through the host
// mediator of the unit's host otherwise), connects the unit-side session,
// gives the client the IP's project file, connects the IP, waits for its
// link, checks its identification and reads the capture ranges, moving the
// session through states 2 to 8; then it watches the link until the session
// is closed, waiting for a lost link again.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class HAction;
class HActionEmit;
class HalvernCfg;
class HDrune;
class HSession;
class QProcess;
class ZarOwnerLink;

class HConnectSessionWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrLocalClient = 0x83001008;
    static constexpr quint32 ErrInvalidIpId = 0x83003024;
    static constexpr quint32 ErrSessionInUse = 0x80030019;
    // No session of the unit serves the IP's slot and connector.
    static constexpr quint32 ErrNoSession = 0x83003027;
    // The unit was not up and running at its last check.
    static constexpr quint32 ErrUnitDown = 0x83003028;
    // How long a local client may take to write its port back.
    static constexpr int HandshakeTimeoutMs = 10000;

    HConnectSessionWorker(HalvernCfg* project, HSession* session);
    ~HConnectSessionWorker() override;

    // The port a handshake text names: 0 when it is no number.
    static quint32 HandshakePort(const QByteArray& text);
    // The unit-client program started locally: "Vantor" beside this
    // program, or the path in ZAR_TEST_CLIENT_PROGRAM.
    static QString ClientProgram();
    // Its arguments: headless unless ShowLocalClient is on.
    static QStringList ClientArguments(const QString& handshakeName, bool showLocalClient);

    // Marks the run as pending before Run is queued, so that a stop that
    // comes first is seen by Run.
    void MarkRunning();
    // Raises the stop request and waits until Run has ended; a request of
    // the run still waiting in the queue no longer reaches the session.
    void Stop();
    void LinkEvent(bool up);

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void Run(ZarRes* zarRes);
    void CloseDruneClient();

private:
    bool Stopping() const { return stopRequested; }
    HDrune* Unit() const;
    QString ClientLabel() const;
    QString SessionLabel() const;
    QString ProjectLabel() const;
    QString IpLabel() const;
    QString SlotConnector() const;
    static QString CodeText(const ZarRes& res);
    // The texts of the failure's entries, one a line (never empty).
    QString FailureText(const ZarRes& res) const;

    ZarRes StartClient();
    ZarRes StartLocalClient(const QHostAddress& address);
    ZarRes StartRemoteClient(const QHostAddress& address);
    ZarRes ConnectSession();
    ZarRes DisconnectSession(bool closePendingClient);
    ZarRes LoadProjectFile();
    ZarRes SendProjectFile();
    ZarRes MarkIpConnected();
    ZarRes ConnectIp();
    ZarRes WaitLinkUp();
    ZarRes CheckIpValidity();
    ZarRes ReadCaptureRange();
    ZarRes MonitorLink();
    void EmitRefresh();
    void ShowReadingRanges();
    // Sends the session-opened action and waits until it was handled or a
    // stop is requested.
    void OpenMessageStream();
    void SleepUntilStop();

    HalvernCfg* project;
    HSession* session;
    // What the stream request reaches the session through; cut by Stop.
    std::shared_ptr<ZarOwnerLink> sessionLink;
    HActionEmit* emitter;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    QMutex mutex;
    QWaitCondition ended;
    QSemaphore linkUp{0};
    QSemaphore linkDown{0};
    QProcess* process = nullptr;
};

class HConnectSession : public QObject
{
    Q_OBJECT
public:
    // How long the worker thread is waited for once its run has ended and
    // the unit client is closed; one that takes longer ends by itself.
    static constexpr int StopWaitMs = 1000;

    HConnectSession(HalvernCfg* project, HSession* session, QObject* parent = nullptr);
    ~HConnectSession() override;

    // Starts the worker once; a second Start while it exists does nothing.
    ZarRes Start();
    // Stops the worker (its calls are cancelled, and its run, which works on
    // the session, is waited for), closes the unit client and ends the
    // thread (ZarEndThread).
    ZarRes Close();
    // What the worker accumulated (empty once it reported its failure).
    ZarRes Result() const { return result; }
    // Link-state actions of the session's unit client feed the waits of
    // the worker and are marked done.
    void OnAction(HAction* action);

Q_SIGNALS:
    void RunThread(ZarRes* zarRes);
    void CloseDruneClient();
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    HalvernCfg* project;
    HSession* session;
    QThread* thread = nullptr;  // a child of this object while the worker exists
    HConnectSessionWorker* worker = nullptr;
    ZarRes result;
};
