#include "ZarPortGuard.h"

#include "common/TcpSocketTable.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/server_builder.h>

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
constexpr qint64 GuardRefusalWindowMs = 10000;

qint64 GuardNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The inode of the socket a descriptor names, 0 when it names none.
quint64 GuardSocketInode(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) ? quint64(info.st_ino) : 0;
}

// A descriptor of the guard's own on the connection handed on under that
// number, or -1 when the number names something else now (the server closed
// the connection, and the number went to a new file): checked through the
// new descriptor itself, so that what it then acts on is that connection.
int GuardSameConnection(int fd, quint64 inode)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0 && GuardSocketInode(own) != inode) {
        ::close(own);
        return -1;
    }
    return own;
}

// Milliseconds since the connection last received data.
qint64 GuardQuietMs(int fd)
{
    struct tcp_info info = {};
    socklen_t length = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return qint64(info.tcpi_last_data_recv);
}

// Closed with a reset: the peer is told at once, and nothing lingers here.
void GuardCloseRefused(int fd)
{
    const struct linger reset = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
}

// The descriptor kept aside to accept, and refuse, connections when the
// process has none left for them.
int GuardOpenSpare()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Whether the connection still has its peer: one reset while it waited to
// be accepted has none (and gRPC, handed it, would only say so on the
// error output).
bool GuardPeerThere(int fd)
{
    sockaddr_storage peer = {};
    socklen_t length = sizeof(peer);
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace

QString ZarPeerAddress(const std::string& peer)
{
    QHostAddress address;
    quint16 port = 0;
    if (!TcpSocketTable::ParseGrpcPeer(QString::fromStdString(peer), &address, &port))
        return QString::fromStdString(peer).left(64);
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

QString ZarPeerSource(const std::string& peer)
{
    QHostAddress address;
    quint16 port = 0;
    const QString text = QString::fromStdString(peer);
    if (!TcpSocketTable::ParseGrpcPeer(text, &address, &port) || !TcpSocketTable::OfThisMachine(address))
        return ZarPeerAddress(peer);
    // The user of the connection, as noted when it was accepted. Every
    // local user may take any loopback address, and one whose socket could
    // not be found (gone at once, or sharing another's end) is never
    // counted per address: all such count as one.
    const std::optional<uint> user = TcpSocketTable::OwnerOfCaller(address, port);
    return user ? QStringLiteral("user %1 on this machine").arg(*user) : QStringLiteral("an unknown user on this machine");
}

QString ZarConnectionSource(int fd)
{
    TcpSocketEntry ends;
    if (!TcpSocketTable::EndsOf(fd, &ends))
        return QStringLiteral("an unknown peer");
    // Noted as it is accepted, before anything of it is read: its caller
    // is told by this connection alone, here and by the server's checks.
    TcpSocketTable::NoteAccepted(fd);
    const QString text = ends.remoteAddress.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("ipv6:[%1]:%2").arg(ends.remoteAddress.toString()).arg(ends.remotePort)
                             : QStringLiteral("ipv4:%1:%2").arg(ends.remoteAddress.toString()).arg(ends.remotePort);
    return ZarPeerSource(text.toStdString());
}

ZarPortGuard::ZarPortGuard(const QString& service, const ZarConnectionLimits& limits, Log log, const QString& self)
    : service(service),
      limits(limits),
      log(std::move(log)),
      self(self),
      refusals(GuardRefusalWindowMs),
      closings(GuardRefusalWindowMs)
{
}

ZarPortGuard::~ZarPortGuard()
{
    Stop();
    CloseListeners();
    for (const int fd : {wake, spare})
        if (fd >= 0)
            ::close(fd);
}

void ZarPortGuard::CloseListeners()
{
    for (const Listener& listener : listeners)
        ::close(listener.fd);
    listeners.clear();
}

bool ZarPortGuard::Listen(const QString& address, quint16 wanted, quint16* bound, ZarWildcard wildcard)
{
    if (wake < 0)
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (spare < 0)
        spare = GuardOpenSpare();
    if (wake < 0 || spare < 0)
        return false;
    QString text = address;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    QHostAddress host;
    if (!host.setAddress(text)) {
        errno = EINVAL;
        return false;
    }
    if (wildcard == ZarWildcard::BothFamilies && host == QHostAddress::AnyIPv4)
        host = QHostAddress::AnyIPv6;
    if (host != QHostAddress::AnyIPv6)
        return ListenOn(host, wanted, bound);
    // The IPv6 wildcard serves IPv4 peers too, as gRPC's own listener does;
    // on a machine without IPv6, the IPv4 one stands for it.
    if (ListenOn(host, wanted, bound))
        return true;
    return errno == EAFNOSUPPORT && ListenOn(QHostAddress(QHostAddress::AnyIPv4), wanted, bound);
}

bool ZarPortGuard::ListenOn(const QHostAddress& host, quint16 wanted, quint16* boundPort)
{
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
    const int fd = ::socket(bound.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto fail = [fd] {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    };
    if (bound.ss_family == AF_INET6 && host == QHostAddress::AnyIPv6) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    // As gRPC sets up its own: a restarted server takes its port again at
    // once; without SO_REUSEPORT, two servers never share one (a port that
    // another process serves with SO_REUSEPORT does not bind).
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), length) != 0 || ::listen(fd, SOMAXCONN) != 0)
        return fail();
    socklen_t boundLength = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0)
        return fail();
    const quint16 port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                          : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    listeners.push_back({fd, port});
    if (boundPort)
        *boundPort = port;
    return true;
}

void ZarPortGuard::Start(Handover take)
{
    handover = std::move(take);
    stopping = false;
    thread = std::thread([this] { Run(); });
}

void ZarPortGuard::Stop()
{
    if (thread.joinable()) {
        stopping = true;
        const quint64 one = 1;
        if (::write(wake, &one, sizeof(one)) < 0) {
            // The thread sees stopping at its next sweep.
        }
        thread.join();
        LogDue(true);
    }
    CloseListeners();
}

void ZarPortGuard::Run()
{
    qint64 nextSweep = GuardNowMs() + GuardSweepMs;
    qint64 acceptAgainAt = 0;
    std::vector<pollfd> fds;
    while (!stopping) {
        const qint64 now = GuardNowMs();
        const bool accepting = now >= acceptAgainAt;
        qint64 wait = nextSweep - now;
        if (!accepting)
            wait = qMin(wait, acceptAgainAt - now);
        fds.assign(1, {wake, POLLIN, 0});
        for (const Listener& listener : listeners)
            fds.push_back({listener.fd, POLLIN, 0});
        if (::poll(fds.data(), accepting ? nfds_t(fds.size()) : 1, int(qMax<qint64>(0, wait))) < 0 && errno != EINTR)
            acceptAgainAt = GuardNowMs() + GuardRetryAcceptMs;
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            if (::read(wake, &count, sizeof(count)) < 0) {
                // Nothing was waiting.
            }
        }
        if (stopping)
            break;
        for (size_t i = 1; accepting && i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) && !AcceptSome(fds[i].fd))
                acceptAgainAt = GuardNowMs() + GuardRetryAcceptMs;
        if (GuardNowMs() >= nextSweep) {
            // Another thread may have taken the number the reserve let go
            // before it could be taken again: it is taken once one is free.
            if (spare < 0)
                spare = GuardOpenSpare();
            Sweep();
            LogDue(false);
            nextSweep = GuardNowMs() + GuardSweepMs;
        }
    }
}

bool ZarPortGuard::AcceptSome(int listener)
{
    for (int turn = 0; turn < GuardAcceptsPerTurn; ++turn) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(listener, fd);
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
                GuardCloseRefused(taken);
                Refused(QStringLiteral("some peer"), QStringLiteral("%1 is short of descriptors").arg(self));
            }
            spare = GuardOpenSpare();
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

void ZarPortGuard::Admit(int listener, int fd)
{
    if (!GuardPeerThere(fd)) {
        ::close(fd);
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const QString source = ZarConnectionSource(fd);
    if (bySource.value(source) >= limits.perSource) {
        Sweep();
        if (bySource.value(source) >= limits.perSource
            && !CloseQuietest([&source](const Held& h) { return h.source == source; })) {
            GuardCloseRefused(fd);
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
            GuardCloseRefused(fd);
            Refused(source, QStringLiteral("the service has %1 connections open, the most it takes").arg(limits.total));
            return;
        }
    }
    // Asked again as late as can be: the look-ups above take a while, and
    // a flood of connections reset at once would otherwise have gRPC say
    // so for each of them.
    if (!GuardPeerThere(fd)) {
        ::close(fd);
        return;
    }
    const quint64 inode = GuardSocketInode(fd);
    held.push_back({fd, inode, source});
    ++bySource[source];
    handover(listener, fd);
}

void ZarPortGuard::Sweep()
{
    bool went = false;
    for (size_t i = held.size(); i-- > 0;) {
        if (GuardSocketInode(held[i].fd) != held[i].inode) {
            Forget(i);
            went = true;
        }
    }
    // What the ended connections' buffers held may go back to the system.
    if (went && connectionsEnded)
        connectionsEnded();
}

bool ZarPortGuard::CloseQuietest(const std::function<bool(const Held&)>& among)
{
    size_t quietest = held.size();
    qint64 longest = -1;
    for (size_t i = 0; i < held.size(); ++i) {
        // Read through the number itself: what it reads only chooses, and
        // the one chosen is checked again below before anything is done.
        if (!among(held[i]) || GuardSocketInode(held[i].fd) != held[i].inode)
            continue;
        const qint64 quiet = GuardQuietMs(held[i].fd);
        if (quiet > longest) {
            longest = quiet;
            quietest = i;
        }
    }
    if (quietest == held.size() || longest < limits.idleMs)
        return false;
    // Shut down through a descriptor of the guard's own, checked to be that
    // connection: the server then sees its end and closes its own.
    const int own = GuardSameConnection(held[quietest].fd, held[quietest].inode);
    if (own >= 0) {
        ::shutdown(own, SHUT_RDWR);
        ::close(own);
    }
    const QString source = held[quietest].source;
    Forget(quietest);
    const qint64 now = GuardNowMs();
    if (closings.Refused(source, now) && log)
        log(QStringLiteral("Closed a connection from %1 to the %2 service that had received nothing for %3 s, "
                           "to take a new one.")
                .arg(source, service)
                .arg(double(longest) / 1000.0, 0, 'f', 1));
    return true;
}

void ZarPortGuard::Forget(size_t index)
{
    const QString source = held[index].source;
    held.erase(held.begin() + qint64(index));
    auto count = bySource.find(source);
    if (count != bySource.end() && --count.value() <= 0)
        bySource.erase(count);
}

void ZarPortGuard::Refused(const QString& source, const QString& why)
{
    if (refusals.Refused(source, GuardNowMs()) && log)
        log(QStringLiteral("Refused a connection from %1 to the %2 service: %3.").arg(source, service, why));
}

void ZarPortGuard::LogDue(bool everything)
{
    const qint64 now = GuardNowMs();
    const double windowS = double(GuardRefusalWindowMs) / 1000.0;
    for (const RepeatedRefusals::Count& count : refusals.Due(now, everything))
        if (log)
            log(QStringLiteral("Refused %1 more connections from %2 to the %3 service within %4 s.")
                    .arg(count.refusals)
                    .arg(count.kind.isEmpty() ? QStringLiteral("other sources") : count.kind, service)
                    .arg(windowS));
    for (const RepeatedRefusals::Count& count : closings.Due(now, everything))
        if (log)
            log(QStringLiteral("Closed %1 more idle connections from %2 to the %3 service within %4 s.")
                    .arg(count.refusals)
                    .arg(count.kind.isEmpty() ? QStringLiteral("other sources") : count.kind, service)
                    .arg(windowS));
}

// ---------------------------------------------------------------------------

ZarGuardedServer::ZarGuardedServer(const QString& service, const ZarConnectionLimits& limits, ZarPortGuard::Log log,
                                   const QString& self)
    : guard(service, limits, std::move(log), self)
{
}

ZarGuardedServer::~ZarGuardedServer()
{
    Shutdown(std::chrono::system_clock::now());
}

bool ZarGuardedServer::Start(grpc::ServerBuilder& builder, int handshakeMs)
{
    builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, handshakeMs);
    // The server listens on no port of its own: the guard accepts.
    acceptor = builder.experimental().AddExternalConnectionAcceptor(
        grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, grpc::InsecureServerCredentials());
    server = builder.BuildAndStart();
    if (!server || !acceptor) {
        Shutdown(std::chrono::system_clock::now());
        return false;
    }
    grpc::experimental::ExternalConnectionAcceptor* const taker = acceptor.get();
    guard.Start([taker](int listener, int fd) {
        grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
        connection.listener_fd = listener;
        connection.fd = fd;
        taker->HandleNewConnection(&connection);
    });
    return true;
}

void ZarGuardedServer::Shutdown(std::chrono::system_clock::time_point deadline)
{
    guard.Stop();
    if (server)
        server->Shutdown(deadline);
}

void ZarGuardedServer::Shutdown()
{
    guard.Stop();
    if (server)
        server->Shutdown();
}
