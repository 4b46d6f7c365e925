// The stand-in unit's gRPC ports, fronted by the unit itself: it listens,
// accepts each connection, counts it to its source and hands it to the gRPC
// server (through the server's external connection acceptor, which serves
// it, peer address and all, as one it had accepted itself). So no one can
// take the unit's descriptors with connections they leave idle, and the
// ports keep accepting whatever happened before:
// - connections are bounded on each port, in all and from one source
//   (StandinConnectionSource); at a bound, the connection that has received
//   nothing for longest (idleMs at least) is closed for the new one: of the
//   new one's own source at its source's bound, of the sources that hold the
//   most at the port's; where none is that idle, the new one is refused (a
//   reset) at once;
// - the bounds leave descriptors in reserve (StandinPortLimitsFor), and one
//   descriptor is kept aside to accept, and refuse, connections when the
//   process has none left for them, so that the queue of waiting
//   connections moves;
// - an accept that fails is tried again after a moment, never given up.
//   (gRPC's own accepting, in the version the unit is built with, stops for
//   good on a port once accept4 failed with "Too many open files".)
// The gRPC server's handshake deadline (StandinPortLimits::handshakeMs)
// ends a connection that never speaks HTTP/2.
#pragma once

#include "common/RepeatedRefusals.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class StandinState;

struct StandinConnectionLimits
{
    int total = 1024;
    int perSource = 64;
    int idleMs = 5000;
};

struct StandinPortLimits
{
    StandinConnectionLimits management;
    StandinConnectionLimits maintenance;
    StandinConnectionLimits discovery;
    int handshakeMs = 10000;
};

// The bounds of the unit's ports. The management port takes the
// configuration's "maxConnections" (1024 by default), within three quarters
// of what the descriptors left beside the open files' cap allow after a
// reserve for the unit's own work, and "maxConnectionsPerSource" of them
// from one source (by default a quarter of those, 64 at most); the
// maintenance and discovery ports get smaller shares. "idleConnectionMs"
// (5000) and "handshakeMs" (10000) as above.
StandinPortLimits StandinPortLimitsFor(const QJsonObject& config, int descriptorLimit, int maxOpenFiles);

// The source an accepted connection counts for: for a peer on this machine
// (its end of the connection is a socket of this machine) the user that
// socket belongs to, "user <uid> on this machine", as every local user
// reaches the unit from the same addresses; otherwise its address (an IPv6
// peer's /64 network), as StandinLoginLimiter counts tries.
QString StandinConnectionSource(int fd);

class StandinPortGuard
{
public:
    // Takes the accepted connection (its descriptor) from the guard's thread.
    using Handover = std::function<void(int listener, int fd)>;

    // service names the port in the log ("management").
    StandinPortGuard(StandinState& state, const QString& service, const StandinConnectionLimits& limits);
    ~StandinPortGuard();
    StandinPortGuard(const StandinPortGuard&) = delete;
    StandinPortGuard& operator=(const StandinPortGuard&) = delete;

    // Listens on the address and port (0: one the system chooses); false
    // with errno set when it cannot.
    bool Listen(const QString& address, quint16 port);
    quint16 Port() const { return port; }
    int Listener() const { return listener; }
    // Accepts on a thread of its own until Stop.
    void Start(Handover handover);
    void Stop();

private:
    struct Held
    {
        int fd;          // the number handed on (the server's now)
        quint64 inode;   // of its socket: tells it from a later file of that number
        QString source;
    };

    void Run();
    bool AcceptSome();
    void Admit(int fd);
    void Sweep();
    bool CloseQuietest(const std::function<bool(const Held&)>& among);
    void Forget(size_t index);
    void Refused(const QString& source, const QString& why);
    void LogDue(bool everything);

    StandinState& s;
    const QString service;
    const StandinConnectionLimits limits;
    int listener = -1;
    int wake = -1;
    int spare = -1;
    quint16 port = 0;
    Handover handover;
    std::vector<Held> held;
    QHash<QString, int> bySource;
    RepeatedRefusals refusals;
    RepeatedRefusals closings;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// A gRPC service on a port of its own that a StandinPortGuard fronts.
class StandinGuardedServer
{
public:
    StandinGuardedServer(StandinState& state, const QString& name, const StandinConnectionLimits& limits);
    ~StandinGuardedServer();

    // Listens on the address and port (0: one the system chooses) and
    // serves the service there; false when it cannot.
    bool Start(grpc::Service& service, const QString& address, quint16 port, int handshakeMs);
    quint16 Port() const { return guard.Port(); }
    // Takes no more connections, then ends the server's calls by the
    // deadline.
    void Shutdown(std::chrono::system_clock::time_point deadline);

private:
    StandinPortGuard guard;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor;
    std::unique_ptr<grpc::Server> server;
};
