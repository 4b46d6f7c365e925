// A host mediator of our own for tests and development. On the presence
// port (7000 in a development run) it records the announcements
// (HostPresence) of the unit-client and fusion-tool instances of this
// machine and answers Ping. On the host port (7001), where Halvern reaches
// the mediator of a unit's host, it registers clients (ClientConnect,
// ClientDisconnect) and starts, for a registered client, a unit-client
// instance of the main program (StartNewHost) or a fusion tool
// (StartMergent, with the client's uuid as its console uuid, or one of its
// own on request, which the reply's clientUuid names either way; the
// client then names it in its calls), replying the port the started
// program serves on. Every failure is a non-OK status.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class MediatorStandinService;

namespace grpc {
class Server;
}

class MediatorStandin
{
public:
    struct Presence
    {
        QString uuid;
        quint32 port = 0;
    };
    // One call of a client on the host port, in arrival order.
    struct Call
    {
        QString rpc;
        QString clientUuid;
    };

    MediatorStandin();
    // Stops serving and ends the programs it started.
    ~MediatorStandin();
    MediatorStandin(const MediatorStandin&) = delete;
    MediatorStandin& operator=(const MediatorStandin&) = delete;

    // Serves on the address ("127.0.0.1") and port (0: one the system
    // chooses) and, when hostPort is not negative, on that second port too
    // (0: chosen by the system); false when a port cannot be bound.
    bool Start(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0, int hostPort = -1);
    void Stop();
    quint16 Port() const { return boundPort; }
    quint16 HostPort() const { return boundHostPort; }

    // The programs StartNewHost and StartMergent start; without one the
    // call fails with FAILED_PRECONDITION.
    void SetClientProgram(const QString& path) { clientProgram = path; }
    void SetMergentProgram(const QString& path) { mergentProgram = path; }
    // Variables ("NAME=value") added to the environment of the unit clients
    // StartNewHost starts and the fusion tools StartMergent starts, as a
    // unit's host sets up its own programs (a test names the ports and the
    // home folder of its stand-in unit there).
    void SetClientEnvironment(const QStringList& variables) { clientEnvironment = variables; }
    // The folder the started programs run in: the file system of the unit's
    // host, where the unit paths "HOME/..." the programs are sent lead
    // (a test links "HOME" there to its stand-in unit's home). Unset: the
    // caller's working folder.
    void SetHostFolder(const QString& path) { hostFolder = path; }
    // Starts the fusion tools with a uuid of the mediator's own instead of
    // the caller's, as a host mediator may (the reply names it).
    void SetOwnMergentUuid(bool own) { ownMergentUuid = own; }
    // How long a started program may take to report its port.
    void SetStartTimeoutMs(int ms) { startTimeoutMs = ms; }

    // Called on a gRPC thread for every program started, once it reported
    // its port and before the caller gets the reply (tests end the program
    // there to fail a step at a known point). Set before Start.
    void SetStartedCallback(std::function<void(const QString& program, qint64 pid)> callback)
    {
        startedCallback = std::move(callback);
    }
    // The announcements received so far, oldest first.
    QList<Presence> Announcements() const;
    // Called on a gRPC thread for every announcement, after it was recorded.
    void SetPresenceCallback(std::function<void(const Presence&)> callback);
    // The calls on the host port so far, and the clients registered now.
    QList<Call> Calls() const;
    QStringList ConnectedClients() const;
    // The process ids of the programs started and not yet ended by Stop.
    QList<qint64> StartedProcesses() const;

private:
    friend class MediatorStandinService;
    void Record(const Presence& presence);
    void RecordCall(const QString& rpc, const QString& clientUuid);
    bool Connect(const QString& clientUuid);
    bool Disconnect(const QString& clientUuid);
    bool IsConnected(const QString& clientUuid) const;
    // Starts the program with the arguments, passing it a uuid (the given
    // one, else a fresh one) that names the local server it reports its
    // port to; the port, or 0 with the reason in error.
    int StartAndWaitForPort(const QString& program, const std::function<QStringList(const QString&)>& arguments,
                            QString* error, const QString& givenUuid = QString(),
                            const QStringList& environment = QStringList());

    std::unique_ptr<MediatorStandinService> service;
    std::unique_ptr<grpc::Server> server;
    quint16 boundPort = 0;
    quint16 boundHostPort = 0;
    QString clientProgram;
    QString mergentProgram;
    QStringList clientEnvironment;
    QString hostFolder;
    std::function<void(const QString&, qint64)> startedCallback;
    int startTimeoutMs = 60000;
    std::atomic<bool> ownMergentUuid{false};
    mutable QMutex mutex;
    QList<Presence> presences;
    std::function<void(const Presence&)> callback;
    QList<Call> calls;
    QStringList clients;
    QList<qint64> started;
};
