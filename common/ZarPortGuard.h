// The suite's gRPC ports, fronted by the serving program itself: it listens,
// accepts each connection, counts it to its source and hands it to the gRPC
// server (through the server's external connection acceptor, which serves
// it, peer address and all, as one it had accepted itself). So no one who
// reaches a port can take the program's descriptors with connections they
// leave idle, and the ports keep accepting whatever happened before:
// - connections are bounded on each guard, in all and from one source
//   (ZarConnectionSource); at a bound, the connection that has received
//   nothing for longest (idleMs at least) is closed for the new one: of the
//   new one's own source at its source's bound, of the sources that hold the
//   most at the guard's; where none is that idle, the new one is refused (a
//   reset) at once;
// - one descriptor is kept aside to accept, and refuse, connections when the
//   process has none left for them, so that the queue of waiting
//   connections moves (where another thread took its number meanwhile,
//   it is taken again once one is free);
// - an accept that fails is tried again after a moment, never given up.
//   (gRPC's own accepting, in the version the suite is built with, stops for
//   good on a port once accept4 failed with "Too many open files".)
// A connection whose peer is gone before it was taken (reset while it
// waited) is closed at once: there is nobody to serve. The gRPC server's
// handshake deadline (ZarGuardedServer::Start) ends a connection that never
// speaks HTTP/2.
// Each connection is noted as it is accepted (TcpSocketTable::NoteAccepted)
// before the server reads a byte of it, so that the checks of who calls
// (SameUserCheck) answer for it as they did behind gRPC's own listener.
#pragma once

#include "common/RepeatedRefusals.h"

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace grpc {
class Server;
class ServerBuilder;
namespace experimental {
class ExternalConnectionAcceptor;
}
}  // namespace grpc

struct ZarConnectionLimits
{
    int total = 1024;
    int perSource = 64;
    int idleMs = 5000;
};

// The source a peer (gRPC's peer text, "ipv4:127.0.0.1:4711") counts for:
// for a caller on this machine (its address is one of this machine's) the
// user that holds its end of the connection, as noted when the connection
// was accepted (TcpSocketTable::OwnerOfCaller), "user <uid> on this
// machine", as every local user reaches a server from the same addresses
// and may pick any loopback address; "an unknown user on this machine" for
// all local callers whose socket was not found; otherwise its
// ZarPeerAddress.
QString ZarPeerSource(const std::string& peer);
// The address of a peer as sources of other machines are told apart: an
// IPv4 address, or an IPv6 peer's /64 network; a text that names no address
// as it stands (at most 64 characters).
QString ZarPeerAddress(const std::string& peer);
// The source an accepted connection (its descriptor) counts for, as
// ZarPeerSource tells it; notes the connection (TcpSocketTable::NoteAccepted)
// first. "an unknown peer" for a descriptor that is no TCP connection.
QString ZarConnectionSource(int fd);

// How a wildcard address is listened on.
enum class ZarWildcard {
    AsGiven,      // "0.0.0.0" serves IPv4 peers, "::" both families
    BothFamilies  // either serves both families, as gRPC's own listener does
};

class ZarPortGuard
{
public:
    // Takes the accepted connection (its descriptor) from the guard's thread.
    using Handover = std::function<void(int listener, int fd)>;
    // What the guard tells: its refusals and closings, on its own thread.
    using Log = std::function<void(const QString& line)>;

    // service names the port in the log ("management"), self the program
    // where it is short of descriptors ("the unit").
    ZarPortGuard(const QString& service, const ZarConnectionLimits& limits, Log log,
                 const QString& self = QStringLiteral("the program"));
    ~ZarPortGuard();
    ZarPortGuard(const ZarPortGuard&) = delete;
    ZarPortGuard& operator=(const ZarPortGuard&) = delete;

    // Listens on the address ("127.0.0.1", "::1", "[::1]", "::") and port
    // (0: one the system chooses) as well, before Start; every address of a
    // guard shares its bounds. False with errno set when it cannot; bound
    // is the port listened on.
    bool Listen(const QString& address, quint16 port, quint16* bound = nullptr,
                ZarWildcard wildcard = ZarWildcard::AsGiven);
    // The port of the first address listened on.
    quint16 Port() const { return listeners.empty() ? 0 : listeners.front().port; }
    // Accepts on a thread of its own until Stop.
    void Start(Handover handover);
    // Ends the accepting (and the listening: the ports are free then).
    void Stop();
    // Called on the guard's thread after connections handed on had ended.
    void SetConnectionsEnded(std::function<void()> ended) { connectionsEnded = std::move(ended); }

private:
    struct Listener
    {
        int fd;
        quint16 port;
    };
    struct Held
    {
        int fd;          // the number handed on (the server's now)
        quint64 inode;   // of its socket: tells it from a later file of that number
        QString source;
    };

    bool ListenOn(const QHostAddress& host, quint16 port, quint16* bound);
    void Run();
    bool AcceptSome(int listener);
    void Admit(int listener, int fd);
    void Sweep();
    bool CloseQuietest(const std::function<bool(const Held&)>& among);
    void Forget(size_t index);
    void Refused(const QString& source, const QString& why);
    void LogDue(bool everything);
    void CloseListeners();

    const QString service;
    const ZarConnectionLimits limits;
    const Log log;
    const QString self;
    std::vector<Listener> listeners;
    int wake = -1;
    int spare = -1;
    Handover handover;
    std::function<void()> connectionsEnded;
    std::vector<Held> held;
    QHash<QString, int> bySource;
    RepeatedRefusals refusals;
    RepeatedRefusals closings;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// A gRPC server that listens on no port of its own: a ZarPortGuard accepts
// for it on every address and port it listens on.
class ZarGuardedServer
{
public:
    ZarGuardedServer(const QString& service, const ZarConnectionLimits& limits, ZarPortGuard::Log log,
                     const QString& self = QStringLiteral("the program"));
    // Shuts down now, if it still runs.
    ~ZarGuardedServer();

    // Listens on the address and port (0: one the system chooses) before
    // Start, as ZarPortGuard::Listen.
    bool Listen(const QString& address, quint16 port, quint16* bound = nullptr,
                ZarWildcard wildcard = ZarWildcard::BothFamilies)
    {
        return guard.Listen(address, port, bound, wildcard);
    }
    quint16 Port() const { return guard.Port(); }
    // Builds and starts the server the builder was set up for (services,
    // arguments), with a handshake deadline of handshakeMs, and accepts for
    // it; false (and nothing serves) when the server does not start.
    bool Start(grpc::ServerBuilder& builder, int handshakeMs);
    grpc::Server* Server() const { return server.get(); }
    void SetConnectionsEnded(std::function<void()> ended) { guard.SetConnectionsEnded(std::move(ended)); }
    // Takes no more connections (the ports are free at once), then ends the
    // server's calls by the deadline; without one, once they are done.
    void Shutdown(std::chrono::system_clock::time_point deadline);
    void Shutdown();

private:
    ZarPortGuard guard;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor;
    std::unique_ptr<grpc::Server> server;
};
