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
//
// Whoever reaches the host port can have programs started, so: client ids
// are uuids (36 hexadecimal digits and dashes, braces allowed), as they name
// a local socket; a caller of this machine must be the user the mediator
// runs as (the programs serve no other account of the machine); a client
// starts one program; at most MaxPrograms started programs run at a time;
// and a started program lives as long as its caller uses it: it is ended
// once none of its caller's connections to its port is left (after a short
// grace), or when its caller did not connect to it within a while after its
// start. A caller's connections are those on which the program served a
// call (its own check: the caller's uuid and, on this machine, the socket's
// owner), as the program reports them over a pipe of their own
// (CallerReport); anybody else's connections keep nothing.
//
// The programs are children of the mediator, each in a session of its own;
// Stop ends them, and a mediator that is killed takes them with it (their
// parent-death signal, SIGKILL).
#pragma once

#include "common/ZarPortGuard.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CallerConnections;
class MediatorSpawner;
class MediatorStandinService;
class QFile;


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
    // Stops serving and ends the programs it started (Stop).
    ~MediatorStandin();
    MediatorStandin(const MediatorStandin&) = delete;
    MediatorStandin& operator=(const MediatorStandin&) = delete;

    // Serves on the address ("127.0.0.1") and port (0: one the system
    // chooses) and, when hostPort is not negative, on that second port too
    // (0: chosen by the system); false when a port cannot be bound.
    bool Start(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0, int hostPort = -1);
    // Stops serving and ends every program it started that still runs:
    // asked first, killed after the end wait (SetEndWaitMs).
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
    // May change while it serves (a unit that came back on new ports).
    void SetClientEnvironment(const QStringList& variables)
    {
        QMutexLocker lock(&mutex);
        clientEnvironment = variables;
    }
    QStringList ClientEnvironment() const
    {
        QMutexLocker lock(&mutex);
        return clientEnvironment;
    }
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
    // How many started programs may run at a time (MaxPrograms unless
    // changed); a start beyond it fails with RESOURCE_EXHAUSTED.
    void SetMaxPrograms(int count) { maxPrograms = count; }
    // A started program is ended when its caller did not connect to its port
    // within firstMs of its start, or when the caller's last connection has
    // been gone for idleMs. Set before Start.
    void SetConnectionLimits(int firstMs, int idleMs)
    {
        firstConnectionMs = firstMs;
        idleEndMs = idleMs;
    }
    // How long a started program asked to end (when its connection is gone,
    // and when the mediator stops) may take before it is killed.
    void SetEndWaitMs(int ms) { endWaitMs = ms; }
    static constexpr int MaxPrograms = 16;
    // The mediator accepts its connections itself (ZarGuardedServer), on
    // both ports together: at most 128 at a time, 32 of them from one
    // source (a user of this machine, or another machine's address); an
    // idle one is closed for a new one after 5 s without data, one that has
    // not spoken HTTP/2 within HandshakeMs is ended.
    static constexpr ZarConnectionLimits ConnectionLimits{128, 32, 5000};
    static constexpr int HandshakeMs = 10000;
    static constexpr int DefaultEndWaitMs = 5000;
    static constexpr int DefaultFirstConnectionMs = 120000;
    static constexpr int DefaultIdleEndMs = 10000;

    // The 36-character form of a client id that is a uuid, else empty.
    static QString ClientId(const QString& text);

    // Called on a gRPC thread for every program started, once it reported
    // its port and before the caller gets the reply (tests end the program
    // there to fail a step at a known point). Set before Start.
    void SetStartedCallback(std::function<void(const QString& program, qint64 pid)> callback)
    {
        startedCallback = std::move(callback);
    }
    // The records of announcements and of calls on the host port keep the
    // newest this many each: anyone who reaches the ports adds to them.
    static constexpr int MaxRecorded = 4096;
    // The announcements received so far (the newest MaxRecorded), oldest
    // first.
    QList<Presence> Announcements() const;
    // Called on a gRPC thread for every announcement, after it was recorded.
    void SetPresenceCallback(std::function<void(const Presence&)> callback);
    // The calls on the host port so far (the newest MaxRecorded), and the
    // clients registered now.
    QList<Call> Calls() const;
    QStringList ConnectedClients() const;
    // The process ids of the programs started and not yet ended by Stop.
    QList<qint64> StartedProcesses() const;
    // Those of them that run now.
    QList<qint64> RunningProcesses() const;

private:
    friend class MediatorStandinService;
    void Record(const Presence& presence);
    void RecordCall(const QString& rpc, const QString& clientUuid);
    bool Connect(const QString& clientUuid);
    bool Disconnect(const QString& clientUuid);
    bool IsConnected(const QString& clientUuid) const;
    // Starts the program for the client with the arguments (made from the
    // name of the local server it reports its port to), handing it the
    // caller's uuid in its environment (and, for callers on other
    // machines, the mark for that); the port, or 0 with the reason in error
    // and the status code in code (RESOURCE_EXHAUSTED when MaxPrograms run,
    // FAILED_PRECONDITION when the client started one already).
    int StartAndWaitForPort(const QString& program, const std::function<QStringList(const QString&)>& arguments,
                            QString* error, int* code, const QString& clientUuid, const QString& callerUuid,
                            bool otherMachines, const QStringList& environment = QStringList());
    // The start itself; a program that reports no port is ended, and one
    // that ends before it reported its port is answered for at once, with
    // what it wrote to its error output. The error output of a started
    // program comes with it (errorOutput).
    int StartProgram(const QString& program, const std::function<QStringList(const QString&)>& arguments,
                     QString* error, const QString& callerUuid, bool otherMachines, const QStringList& environment,
                     qint64* pid, std::shared_ptr<QFile>* errorOutput, std::shared_ptr<CallerConnections>* callers);
    // Ends programs it started: asks each to end (an interrupt, and for the
    // fusion tool, which takes the first as an abort, a second one), kills
    // what still runs after EndWaitMs, and reaps them.
    void EndPrograms(const QList<qint64>& pids) const;
    // Whether the program it started has ended and was reaped (now, if it
    // had ended): its id may name another process then.
    bool Reaped(qint64 pid) const;
    bool Running(qint64 pid) const;
    // Ends the programs whose connections are gone, until stopped.
    void Watch();
    // Programs started and not yet ended, with their ports.
    struct Watched
    {
        qint64 pid = 0;
        quint16 port = 0;
        QString clientUuid;
        bool connected = false;
        qint64 since = 0;  // ms of the watch clock: start, or last connection seen
        // What it writes to its error output, relayed to the mediator's.
        std::shared_ptr<QFile> errorOutput;
        // The connections on which it served its caller.
        std::shared_ptr<CallerConnections> callers;
    };

    std::unique_ptr<MediatorStandinService> service;
    // Forks the programs; ends after Stop ended them.
    std::unique_ptr<MediatorSpawner> spawner;
    std::unique_ptr<ZarGuardedServer> server;
    quint16 boundPort = 0;
    quint16 boundHostPort = 0;
    QString clientProgram;
    QString mergentProgram;
    QStringList clientEnvironment;
    QString hostFolder;
    std::function<void(const QString&, qint64)> startedCallback;
    int startTimeoutMs = 60000;
    int maxPrograms = MaxPrograms;
    int firstConnectionMs = DefaultFirstConnectionMs;
    int idleEndMs = DefaultIdleEndMs;
    int endWaitMs = DefaultEndWaitMs;
    QElapsedTimer clock;
    std::atomic<bool> ownMergentUuid{false};
    mutable QMutex mutex;
    QList<Presence> presences;
    std::function<void(const Presence&)> callback;
    QList<Call> calls;
    QStringList clients;
    QList<qint64> started;
    // Those of them that ended and were reaped.
    mutable QSet<qint64> reaped;
    QList<Watched> watched;
    // Client ids that started a program.
    QStringList starters;
    // Programs being started, counted against the limit.
    int starting = 0;
    std::thread watcher;
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watching = false;
};
