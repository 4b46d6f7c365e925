#include "StandinPortGuard.h"

#include "StandinLoginLimiter.h"
#include "StandinState.h"

#include "common/TcpSocketTable.h"
#include "unitclient/DcGrpcInternal.h"

#include <QHostAddress>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the connections handed on are looked at (which of them the
// server has closed), and how long a failed accept waits.
constexpr int GuardSweepMs = 250;
constexpr int GuardRetryAcceptMs = 100;
// Accepted in one turn before the guard looks at its other work.
constexpr int GuardAcceptsPerTurn = 64;
// Descriptors the unit keeps for its own work beside the open files and the
// connections: its log, storage and listeners, gRPC's own, walks of paths,
// exports, captures, the clients' callback channels.
constexpr int GuardDescriptorReserve = 40;
constexpr qint64 GuardRefusalWindowMs = 10000;

qint64 GuardNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The inode of the socket a descriptor names, 0 when it names none.
quint64 SocketInode(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) ? quint64(info.st_ino) : 0;
}

// A descriptor of the guard's own on the connection handed on under that
// number, or -1 when the number names something else now (the server closed
// the connection, and the number went to a new file): checked through the
// new descriptor itself, so that what it then acts on is that connection.
int SameConnection(int fd, quint64 inode)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0 && SocketInode(own) != inode) {
        ::close(own);
        return -1;
    }
    return own;
}

// Milliseconds since the connection last received data.
qint64 QuietMs(int fd)
{
    struct tcp_info info = {};
    socklen_t length = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return qint64(info.tcpi_last_data_recv);
}

// Closed with a reset: the peer is told at once, and nothing lingers here.
void CloseRefused(int fd)
{
    const struct linger reset = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
}

int GuardLimit(const QJsonObject& config, const char* key, int fallback)
{
    return qMax(1, config.value(QLatin1String(key)).toInt(fallback));
}

}  // namespace

StandinPortLimits StandinPortLimitsFor(const QJsonObject& config, int descriptorLimit, int maxOpenFiles)
{
    // Held as the largest number of descriptors there may be (a limit of
    // "unlimited" comes as INT_MAX), so that the shares below stay exact.
    const int budget =
        int(qBound<qint64>(8, qint64(descriptorLimit) - maxOpenFiles - GuardDescriptorReserve, qint64(1) << 24));
    StandinPortLimits limits;
    const int idleMs = qMax(0, config.value(QStringLiteral("idleConnectionMs")).toInt(5000));
    StandinConnectionLimits& management = limits.management;
    management.total = qMin(GuardLimit(config, "maxConnections", 1024), qMax(4, budget * 3 / 4));
    management.perSource = config.contains(QStringLiteral("maxConnectionsPerSource"))
                               ? qMin(GuardLimit(config, "maxConnectionsPerSource", 64), management.total)
                               : qMin(64, qMax(2, management.total / 4));
    management.idleMs = idleMs;
    // A client pings, restarts or updates through the maintenance port, on
    // one connection; discovery connections last a few seconds.
    limits.maintenance.total = qBound(4, budget / 8, 64);
    limits.maintenance.perSource = qBound(1, limits.maintenance.total / 4, 16);
    limits.maintenance.idleMs = idleMs;
    limits.discovery.total = qBound(4, budget / 16, 16);
    limits.discovery.perSource = qBound(1, limits.discovery.total / 4, 4);
    limits.discovery.idleMs = idleMs;
    limits.handshakeMs = GuardLimit(config, "handshakeMs", limits.handshakeMs);
    return limits;
}

QString StandinConnectionSource(int fd)
{
    TcpSocketEntry ends;
    if (!TcpSocketTable::EndsOf(fd, &ends))
        return QStringLiteral("an unknown peer");
    // Noted as it is accepted, before anything of it is read: its caller
    // is told by this connection alone, here and by the password limiter.
    TcpSocketTable::NoteAccepted(fd);
    const QString text = ends.remoteAddress.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("ipv6:[%1]:%2").arg(ends.remoteAddress.toString()).arg(ends.remotePort)
                             : QStringLiteral("ipv4:%1:%2").arg(ends.remoteAddress.toString()).arg(ends.remotePort);
    // The same source as the password limiter's: a user of this machine,
    // one unknown local source, or the client's address.
    return StandinLoginLimiter::Source(text.toStdString());
}

StandinPortGuard::StandinPortGuard(StandinState& state, const QString& service, const StandinConnectionLimits& limits)
    : s(state), service(service), limits(limits), refusals(GuardRefusalWindowMs), closings(GuardRefusalWindowMs)
{
}

StandinPortGuard::~StandinPortGuard()
{
    Stop();
    for (const int fd : {listener, wake, spare})
        if (fd >= 0)
            ::close(fd);
}

bool StandinPortGuard::Listen(const QString& address, quint16 wanted)
{
    QHostAddress host;
    if (!host.setAddress(address)) {
        errno = EINVAL;
        return false;
    }
    sockaddr_storage bound = {};
    socklen_t length = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(host.toIPv4Address());
        v4->sin_port = htons(wanted);
        length = sizeof(*v4);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
        v6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), v6->sin6_addr.s6_addr);
        // A link-local address names its interface by number or by name.
        bool numbered = false;
        const uint scope = host.scopeId().toUInt(&numbered);
        v6->sin6_scope_id = numbered ? scope
                                     : host.scopeId().isEmpty() ? 0
                                                                : ::if_nametoindex(host.scopeId().toLocal8Bit().constData());
        v6->sin6_port = htons(wanted);
        length = sizeof(*v6);
    }
    listener = ::socket(bound.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    // The IPv6 wildcard serves IPv4 peers too, as gRPC's own listener did.
    if (bound.ss_family == AF_INET6 && host == QHostAddress::AnyIPv6) {
        const int off = 0;
        ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    // As gRPC sets up its own: a restarted unit takes its port again at
    // once; two units never share one.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(listener, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&bound), length) != 0 || ::listen(listener, SOMAXCONN) != 0)
        return false;
    socklen_t boundLength = sizeof(bound);
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0)
        return false;
    port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                            : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return wake >= 0 && spare >= 0;
}

void StandinPortGuard::Start(Handover take)
{
    handover = std::move(take);
    thread = std::thread([this] { Run(); });
}

void StandinPortGuard::Stop()
{
    if (!thread.joinable())
        return;
    stopping = true;
    const quint64 one = 1;
    if (::write(wake, &one, sizeof(one)) < 0) {
        // The thread sees stopping at its next sweep.
    }
    thread.join();
    LogDue(true);
}

void StandinPortGuard::Run()
{
    qint64 nextSweep = GuardNowMs() + GuardSweepMs;
    qint64 acceptAgainAt = 0;
    while (!stopping) {
        const qint64 now = GuardNowMs();
        const bool accepting = now >= acceptAgainAt;
        qint64 wait = nextSweep - now;
        if (!accepting)
            wait = qMin(wait, acceptAgainAt - now);
        pollfd fds[2] = {{wake, POLLIN, 0}, {listener, POLLIN, 0}};
        if (::poll(fds, accepting ? 2 : 1, int(qMax<qint64>(0, wait))) < 0 && errno != EINTR)
            acceptAgainAt = GuardNowMs() + GuardRetryAcceptMs;
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            if (::read(wake, &count, sizeof(count)) < 0) {
                // Nothing was waiting.
            }
        }
        if (stopping)
            break;
        if (accepting && (fds[1].revents & POLLIN) && !AcceptSome())
            acceptAgainAt = GuardNowMs() + GuardRetryAcceptMs;
        if (GuardNowMs() >= nextSweep) {
            Sweep();
            LogDue(false);
            nextSweep = GuardNowMs() + GuardSweepMs;
        }
    }
}

bool StandinPortGuard::AcceptSome()
{
    for (int turn = 0; turn < GuardAcceptsPerTurn; ++turn) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return true;
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM: {
            // No descriptor left for it: the one kept aside takes the
            // connection, which is refused, and is taken again.
            if (spare < 0)
                return false;
            ::close(spare);
            const int taken = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken >= 0) {
                CloseRefused(taken);
                Refused(QStringLiteral("some peer"), QStringLiteral("the unit is short of descriptors"));
            }
            spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (taken < 0)
                return false;
            continue;
        }
        default:
            return false;
        }
    }
    return true;
}

void StandinPortGuard::Admit(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const QString source = StandinConnectionSource(fd);
    if (bySource.value(source) >= limits.perSource) {
        Sweep();
        if (bySource.value(source) >= limits.perSource
            && !CloseQuietest([&source](const Held& h) { return h.source == source; })) {
            CloseRefused(fd);
            Refused(source, QStringLiteral("it has %1 connections open, the most one source may have")
                                .arg(limits.perSource));
            return;
        }
    }
    if (int(held.size()) >= limits.total) {
        Sweep();
        int most = 0;
        for (auto it = bySource.cbegin(); it != bySource.cend(); ++it)
            most = qMax(most, it.value());
        if (int(held.size()) >= limits.total
            && !CloseQuietest([this, most](const Held& h) { return bySource.value(h.source) == most; })) {
            CloseRefused(fd);
            Refused(source, QStringLiteral("the service has %1 connections open, the most it takes").arg(limits.total));
            return;
        }
    }
    const quint64 inode = SocketInode(fd);
    held.push_back({fd, inode, source});
    ++bySource[source];
    handover(listener, fd);
}

void StandinPortGuard::Sweep()
{
    bool went = false;
    for (size_t i = held.size(); i-- > 0;) {
        if (SocketInode(held[i].fd) != held[i].inode) {
            Forget(i);
            went = true;
        }
    }
    // What the ended connections' buffers held goes back to the system.
    if (went)
        s.memoryToGiveBack = true;
}

bool StandinPortGuard::CloseQuietest(const std::function<bool(const Held&)>& among)
{
    size_t quietest = held.size();
    qint64 longest = -1;
    for (size_t i = 0; i < held.size(); ++i) {
        // Read through the number itself: what it reads only chooses, and
        // the one chosen is checked again below before anything is done.
        if (!among(held[i]) || SocketInode(held[i].fd) != held[i].inode)
            continue;
        const qint64 quiet = QuietMs(held[i].fd);
        if (quiet > longest) {
            longest = quiet;
            quietest = i;
        }
    }
    if (quietest == held.size() || longest < limits.idleMs)
        return false;
    // Shut down through a descriptor of the guard's own, checked to be that
    // connection: the server then sees its end and closes its own.
    const int own = SameConnection(held[quietest].fd, held[quietest].inode);
    if (own >= 0) {
        ::shutdown(own, SHUT_RDWR);
        ::close(own);
    }
    const QString source = held[quietest].source;
    Forget(quietest);
    const qint64 now = GuardNowMs();
    if (closings.Refused(source, now))
        s.Log(QStringLiteral("Closed a connection from %1 to the %2 service that had received nothing for %3 s, "
                             "to take a new one.")
                  .arg(StandinState::LogName(source), service)
                  .arg(double(longest) / 1000.0, 0, 'f', 1));
    return true;
}

void StandinPortGuard::Forget(size_t index)
{
    const QString source = held[index].source;
    held.erase(held.begin() + qint64(index));
    auto count = bySource.find(source);
    if (count != bySource.end() && --count.value() <= 0)
        bySource.erase(count);
}

void StandinPortGuard::Refused(const QString& source, const QString& why)
{
    if (refusals.Refused(source, GuardNowMs()))
        s.Log(QStringLiteral("Refused a connection from %1 to the %2 service: %3.")
                  .arg(StandinState::LogName(source), service, why));
}

void StandinPortGuard::LogDue(bool everything)
{
    const qint64 now = GuardNowMs();
    const double windowS = double(GuardRefusalWindowMs) / 1000.0;
    for (const RepeatedRefusals::Count& count : refusals.Due(now, everything))
        s.Log(QStringLiteral("Refused %1 more connections from %2 to the %3 service within %4 s.")
                  .arg(count.refusals)
                  .arg(StandinState::LogName(count.kind.isEmpty() ? QStringLiteral("other sources") : count.kind),
                       service)
                  .arg(windowS));
    for (const RepeatedRefusals::Count& count : closings.Due(now, everything))
        s.Log(QStringLiteral("Closed %1 more idle connections from %2 to the %3 service within %4 s.")
                  .arg(count.refusals)
                  .arg(StandinState::LogName(count.kind.isEmpty() ? QStringLiteral("other sources") : count.kind),
                       service)
                  .arg(windowS));
}

// ---------------------------------------------------------------------------

StandinGuardedServer::StandinGuardedServer(StandinState& state, const QString& name,
                                           const StandinConnectionLimits& limits)
    : guard(state, name, limits)
{
}

StandinGuardedServer::~StandinGuardedServer()
{
    Shutdown(std::chrono::system_clock::now());
}

bool StandinGuardedServer::Start(grpc::Service& service, const QString& address, quint16 wanted, int handshakeMs)
{
    if (!guard.Listen(address, wanted))
        return false;
    grpc::ServerBuilder builder;
    DcGrpc::ConfigureServer(builder);
    builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, handshakeMs);
    // The server listens on no port of its own: the guard accepts.
    acceptor = builder.experimental().AddExternalConnectionAcceptor(
        grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, grpc::InsecureServerCredentials());
    builder.RegisterService(&service);
    server = builder.BuildAndStart();
    if (!server || !acceptor)
        return false;
    grpc::experimental::ExternalConnectionAcceptor* const taker = acceptor.get();
    guard.Start([taker](int listener, int fd) {
        grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
        connection.listener_fd = listener;
        connection.fd = fd;
        taker->HandleNewConnection(&connection);
    });
    return true;
}

void StandinGuardedServer::Shutdown(std::chrono::system_clock::time_point deadline)
{
    guard.Stop();
    if (server)
        server->Shutdown(deadline);
}
