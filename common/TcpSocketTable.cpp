#include "TcpSocketTable.h"

#include <QFile>
#include <QNetworkInterface>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <net/if.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An address as the kernel holds it: IPv4 in one word, IPv6 in four, each
// word in network order.
QHostAddress FromWords(int family, const quint32* words)
{
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    if (family == AF_INET)
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    return QHostAddress(bytes);
}

// One socket of the kernel's diagnostics answer.
TcpSocketEntry EntryOf(const inet_diag_msg& entry)
{
    TcpSocketEntry socket;
    socket.localAddress = FromWords(entry.idiag_family, entry.id.idiag_src);
    socket.localPort = qFromBigEndian(entry.id.idiag_sport);
    socket.remoteAddress = FromWords(entry.idiag_family, entry.id.idiag_dst);
    socket.remotePort = qFromBigEndian(entry.id.idiag_dport);
    socket.state = entry.idiag_state;
    socket.uid = entry.idiag_uid;
    socket.inode = entry.idiag_inode;
    return socket;
}

bool SameAddress(const QHostAddress& a, const QHostAddress& b)
{
    // An IPv4 caller may show as ::ffff:127.0.0.1 on either side.
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// One dump of the kernel's socket diagnostics for a family, the kernel
// keeping only the sockets of the states and the local port.
bool AskKernel(int socketFd, int family, quint16 port, quint32 states, QVector<TcpSocketEntry>* sockets)
{
    struct Request
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
        rtattr attribute;
        inet_diag_bc_op ops[4];  // local port >= port, local port <= port
    } message;
    std::memset(&message, 0, sizeof(message));
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;
    message.attribute.rta_type = INET_DIAG_REQ_BYTECODE;
    message.attribute.rta_len = RTA_LENGTH(sizeof(message.ops));
    // Each comparison is two words, the second holding the port; a failed
    // one jumps past the end, which rejects the socket.
    message.ops[0] = {INET_DIAG_BC_S_GE, 8, 16 + 4};
    message.ops[1] = {0, 0, port};
    message.ops[2] = {INET_DIAG_BC_S_LE, 8, 8 + 4};
    message.ops[3] = {0, 0, port};
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socketFd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel))
        != ssize_t(sizeof(message)))
        return false;
    alignas(nlmsghdr) char buffer[32768];
    while (true) {
        const ssize_t got = ::recv(socketFd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        int left = int(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR)
                return false;
            sockets->append(EntryOf(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header))));
        }
    }
}

// The plain IPv4 form of an IPv4 address seen through an IPv6 socket
// (::ffff:127.0.0.1), the address itself otherwise.
QHostAddress Unmapped(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

// An address into the kernel's words (network order), AF_INET or AF_INET6;
// 0 for an address of neither kind.
int ToWords(const QHostAddress& address, quint32* words)
{
    std::memset(words, 0, 4 * sizeof(quint32));
    const QHostAddress plain = Unmapped(address);
    if (plain.protocol() == QAbstractSocket::IPv4Protocol) {
        words[0] = qToBigEndian(plain.toIPv4Address());
        return AF_INET;
    }
    if (plain.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = plain.toIPv6Address();
        std::memcpy(words, bytes.c, 16);
        return AF_INET6;
    }
    return 0;
}

bool EndOf(const sockaddr_storage& address, QHostAddress* host, quint16* port)
{
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        *host = QHostAddress(qFromBigEndian<quint32>(v4->sin_addr.s_addr));
        *port = qFromBigEndian(v4->sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        *host = QHostAddress(v6->sin6_addr.s6_addr);
        *port = qFromBigEndian(v6->sin6_port);
        return true;
    }
    return false;
}

// "0100007F:1F90": the address words as the kernel prints them (each word
// in the machine's order), then the port.
bool ParseEnd(const QByteArray& text, QHostAddress* address, quint16* port)
{
    const int colon = text.indexOf(':');
    const QByteArray hex = text.left(colon);
    if (colon < 0 || (hex.size() != 8 && hex.size() != 32))
        return false;
    quint32 words[4] = {};
    for (int word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        words[word] = hex.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
    }
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return false;
    *address = FromWords(hex.size() == 8 ? AF_INET : AF_INET6, words);
    *port = quint16(value);
    return true;
}

// Both ends of a socket as the kernel's question holds them.
struct KernelEnds
{
    int family = 0;
    quint32 local[4] = {};
    quint32 remote[4] = {};
    quint16 localPort = 0;
    quint16 remotePort = 0;
    QHostAddress localAddress;
    QHostAddress remoteAddress;

    bool Set(const QHostAddress& localEnd, quint16 localEndPort, const QHostAddress& remoteEnd, quint16 remoteEndPort)
    {
        family = ToWords(localEnd, local);
        localAddress = localEnd;
        remoteAddress = remoteEnd;
        localPort = localEndPort;
        remotePort = remoteEndPort;
        return family != 0 && ToWords(remoteEnd, remote) == family;
    }
};

// One question to the kernel's socket diagnostics for the socket with the
// ends, asked as if a packet came in on the device (0: none).
TcpSocketTable::Lookup AskForEnds(int netlinkFd, const KernelEnds& ends, unsigned device, TcpSocketEntry* found)
{
    using TcpSocketTable::Lookup;
    struct Request
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message;
    std::memset(&message, 0, sizeof(message));
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump: the kernel looks the one socket up by its ends.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(ends.family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = qToBigEndian(ends.localPort);
    message.request.id.idiag_dport = qToBigEndian(ends.remotePort);
    std::memcpy(message.request.id.idiag_src, ends.local, sizeof(ends.local));
    std::memcpy(message.request.id.idiag_dst, ends.remote, sizeof(ends.remote));
    message.request.id.idiag_if = device;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    alignas(nlmsghdr) char buffer[8192];
    ssize_t got = -1;
    if (::sendto(netlinkFd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) ==
        ssize_t(sizeof(message)))
        got = ::recv(netlinkFd, buffer, sizeof(buffer), 0);
    if (got <= 0)
        return Lookup::Unanswered;
    int left = int(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            return error->error == -ENOENT ? Lookup::NotListed : Lookup::Unanswered;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
            continue;
        const TcpSocketEntry socket = EntryOf(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header)));
        // Where no connection has these ends the kernel may answer with a
        // socket that listens on the local end: no connection, no caller.
        const bool connected = socket.state >= 0 && socket.state < 32 &&
                               (TcpSocketTable::ConnectedStates & TcpSocketTable::StateBit(socket.state));
        if (!connected || socket.localPort != ends.localPort || socket.remotePort != ends.remotePort ||
            !SameAddress(socket.localAddress, ends.localAddress) || !SameAddress(socket.remoteAddress, ends.remoteAddress))
            return Lookup::NotListed;
        *found = socket;
        return Lookup::Found;
    }
    return Lookup::Unanswered;
}

// The states in which a caller's socket holds a connection it made: the
// kernel has taken its handshake, and it has not been closed on both sides.
constexpr quint32 PeerStates =
    TcpSocketTable::StateBit(TcpSocketTable::Established) | TcpSocketTable::StateBit(TcpSocketTable::FinWait1) |
    TcpSocketTable::StateBit(TcpSocketTable::FinWait2) | TcpSocketTable::StateBit(TcpSocketTable::CloseWait) |
    TcpSocketTable::StateBit(TcpSocketTable::LastAck) | TcpSocketTable::StateBit(TcpSocketTable::Closing);

// Whether the descriptor still is the socket with the inode (a descriptor
// closed since, or taken for another file, is not).
bool StillOpen(int fd, quint64 inode)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode) && quint64(status.st_ino) == inode;
}

// A connection a server of this process accepted, as noted then.
struct NotedConnection
{
    bool named = false;  // its remote end could be told
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
    quint64 inode = 0;
    std::optional<uint> owner;
};

struct NotedConnections
{
    std::mutex mutex;
    // By descriptor: a descriptor taken again by a later connection
    // replaces what was noted of the one before.
    std::unordered_map<int, NotedConnection> byDescriptor;
    // Closed connections are swept out once the table has grown to this.
    size_t sweepAt = 256;
};

NotedConnections& Noted()
{
    // Never destroyed: a server's thread may note a connection while the
    // process ends.
    static NotedConnections* table = new NotedConnections;
    return *table;
}

}  // namespace

namespace TcpSocketTable {

QVector<TcpSocketEntry> ParseProcTable(const QByteArray& text)
{
    QVector<TcpSocketEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || !fields.at(0).endsWith(':'))
            continue;
        TcpSocketEntry entry;
        bool stateOk = false;
        bool uidOk = false;
        bool inodeOk = false;
        entry.state = fields.at(3).toInt(&stateOk, 16);
        entry.uid = fields.at(7).toUInt(&uidOk);
        entry.inode = fields.at(9).toULongLong(&inodeOk);
        if (stateOk && uidOk && inodeOk && ParseEnd(fields.at(1), &entry.localAddress, &entry.localPort)
            && ParseEnd(fields.at(2), &entry.remoteAddress, &entry.remotePort))
            entries.append(entry);
    }
    return entries;
}

bool WithLocalPortFromProc(quint16 port, quint32 states, QVector<TcpSocketEntry>* sockets)
{
    bool readable = false;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        readable = true;
        for (const TcpSocketEntry& entry : ParseProcTable(file.readAll())) {
            if (entry.localPort == port && entry.state >= 0 && entry.state < 32 && (states & StateBit(entry.state)))
                sockets->append(entry);
        }
    }
    return readable;
}

bool WithLocalPort(quint16 port, quint32 states, QVector<TcpSocketEntry>* sockets)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd >= 0) {
        QVector<TcpSocketEntry> found;
        const bool answered =
            AskKernel(fd, AF_INET, port, states, &found) && AskKernel(fd, AF_INET6, port, states, &found);
        ::close(fd);
        if (answered) {
            *sockets += found;
            return true;
        }
    }
    return WithLocalPortFromProc(port, states, sockets);
}

namespace {

// The socket with both ends, as the kernel's diagnostics list it, else as
// the /proc tables do; false when it is not listed or neither can be read.
bool FindEnds(const QHostAddress& local, quint16 localPort, const QHostAddress& remote, quint16 remotePort,
              TcpSocketEntry* found)
{
    switch (ConnectionWithEnds(local, localPort, remote, remotePort, found)) {
    case Lookup::Found:
        return true;
    case Lookup::NotListed:
        return false;
    case Lookup::Unanswered:
        break;
    }
    QVector<TcpSocketEntry> sockets;
    if (!WithLocalPortFromProc(localPort, ConnectedStates, &sockets))
        return false;
    for (const TcpSocketEntry& socket : qAsConst(sockets)) {
        if (socket.remotePort == remotePort && SameAddress(socket.localAddress, local) &&
            SameAddress(socket.remoteAddress, remote)) {
            *found = socket;
            return true;
        }
    }
    return false;
}

}  // namespace

bool EndsOf(int fd, TcpSocketEntry* connection)
{
    int type = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    int domain = 0;
    length = sizeof(domain);
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || (domain != AF_INET && domain != AF_INET6))
        return false;
    TcpSocketEntry socket;
    // SO_PEERNAME names the remote end also once the connection was reset
    // (getpeername then fails), as accept did; it takes the address's own
    // length, no more.
    sockaddr_storage peer = {};
    length = domain == AF_INET ? socklen_t(sizeof(sockaddr_in)) : socklen_t(sizeof(sockaddr_in6));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERNAME, &peer, &length) != 0 ||
        !EndOf(peer, &socket.remoteAddress, &socket.remotePort))
        return false;
    sockaddr_storage local = {};
    length = sizeof(local);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        !EndOf(local, &socket.localAddress, &socket.localPort))
        return false;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    socket.inode = quint64(status.st_ino);
    socket.state = Established;
    socket.uid = uint(::geteuid());
    *connection = socket;
    return true;
}

Lookup ConnectionWithEnds(const QHostAddress& local, quint16 localPort, const QHostAddress& remote,
                          quint16 remotePort, TcpSocketEntry* found)
{
    KernelEnds ends;
    if (!ends.Set(local, localPort, remote, remotePort))
        return Lookup::NotListed;
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return Lookup::Unanswered;
    // Unbound sockets match a question without a device; one bound to a
    // device matches only a question with that device.
    Lookup answer = AskForEnds(fd, ends, 0, found);
    if (answer == Lookup::NotListed) {
        if (struct if_nameindex* devices = ::if_nameindex()) {
            for (const struct if_nameindex* device = devices; device->if_index != 0 && answer == Lookup::NotListed; ++device)
                answer = AskForEnds(fd, ends, device->if_index, found);
            ::if_freenameindex(devices);
        }
    }
    ::close(fd);
    return answer;
}

std::optional<uint> OwnerOfPeer(const TcpSocketEntry& connection)
{
    // The connection itself, as the kernel lists it now: this very socket.
    const auto listed = [&connection] {
        TcpSocketEntry own;
        return FindEnds(connection.localAddress, connection.localPort, connection.remoteAddress,
                        connection.remotePort, &own) &&
               own.inode == connection.inode;
    };
    if (connection.inode == 0 || !listed())
        return std::nullopt;
    TcpSocketEntry peer;
    if (!FindEnds(connection.remoteAddress, connection.remotePort, connection.localAddress, connection.localPort,
                  &peer))
        return std::nullopt;
    // An entry without an inode is the kernel's own (time-wait, a request
    // not yet accepted) and names user 0 whoever made it.
    if (peer.inode == 0 || !(PeerStates & StateBit(peer.state)))
        return std::nullopt;
    // The connection was listed before and after the peer was asked for, so
    // it was listed meanwhile: the peer's ends were its own then, and the
    // socket found is its peer, not one that took those ends later.
    if (!listed())
        return std::nullopt;
    return peer.uid;
}

void NoteAccepted(int fd)
{
    int domain = 0;
    socklen_t length = sizeof(domain);
    int type = 0;
    socklen_t typeLength = sizeof(type);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 ||
        (domain != AF_INET && domain != AF_INET6) || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 ||
        type != SOCK_STREAM)
        return;
    NotedConnection noted;
    TcpSocketEntry connection;
    if (EndsOf(fd, &connection)) {
        noted.named = true;
        noted.remoteAddress = connection.remoteAddress;
        noted.remotePort = connection.remotePort;
        noted.inode = connection.inode;
        noted.owner = OwnerOfPeer(connection);
    } else {
        struct stat status = {};
        if (::fstat(fd, &status) != 0)
            return;
        noted.inode = quint64(status.st_ino);
    }
    NotedConnections& table = Noted();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.byDescriptor[fd] = noted;
    if (table.byDescriptor.size() < table.sweepAt)
        return;
    for (auto it = table.byDescriptor.begin(); it != table.byDescriptor.end();) {
        if (StillOpen(it->first, it->second.inode))
            ++it;
        else
            it = table.byDescriptor.erase(it);
    }
    table.sweepAt = std::max<size_t>(256, 2 * table.byDescriptor.size());
}

}  // namespace TcpSocketTable

namespace {

// Calls visit with each open noted connection that may be one from the
// address and port (those whose caller's end could not be named among
// them), under the table's lock, until it returns false; closed ones are
// forgotten on the way.
template <typename Visit>
void ForOpenNotedFrom(const QHostAddress& address, quint16 port, Visit visit)
{
    NotedConnections& table = Noted();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto it = table.byDescriptor.begin(); it != table.byDescriptor.end();) {
        const NotedConnection& noted = it->second;
        if (noted.named && (noted.remotePort != port || !SameAddress(noted.remoteAddress, address))) {
            ++it;
            continue;
        }
        if (!StillOpen(it->first, noted.inode)) {
            it = table.byDescriptor.erase(it);
            continue;
        }
        if (!visit(noted))
            return;
        ++it;
    }
}

}  // namespace

namespace TcpSocketTable {

std::optional<uint> OwnerOfCaller(const QHostAddress& address, quint16 port)
{
    if (address.isNull() || port == 0)
        return std::nullopt;
    std::optional<uint> owner;
    bool refused = false;
    ForOpenNotedFrom(address, port, [&](const NotedConnection& noted) {
        // A connection whose caller's end could not be named may be the one
        // the call came on.
        if (!noted.named || !noted.owner || (owner && *owner != *noted.owner)) {
            refused = true;
            return false;
        }
        owner = noted.owner;
        return true;
    });
    return refused ? std::nullopt : owner;
}

QVector<quint64> OpenConnectionsFrom(const QHostAddress& address, quint16 port)
{
    QVector<quint64> inodes;
    if (address.isNull() || port == 0)
        return inodes;
    ForOpenNotedFrom(address, port, [&](const NotedConnection& noted) {
        if (noted.named)
            inodes << noted.inode;
        return true;
    });
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

bool OfThisMachine(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    const QHostAddress plain = isIpv4 ? QHostAddress(ipv4) : address;
    if (plain.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(),
                       [&](const QHostAddress& a) { return a.isEqual(plain, QHostAddress::TolerantConversion); });
}

bool ParseGrpcPeer(const QString& peer, QHostAddress* address, quint16* port)
{
    const QString text = QUrl::fromPercentEncoding(peer.toUtf8());
    QString rest;
    if (text.startsWith(QLatin1String("ipv4:")) || text.startsWith(QLatin1String("ipv6:")))
        rest = text.mid(5);
    const int colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool portOk = false;
    const uint value = rest.mid(colon + 1).toUInt(&portOk);
    QString host = rest.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress parsed;
    if (!portOk || value == 0 || value > 0xFFFF || !parsed.setAddress(host))
        return false;
    *address = parsed;
    *port = quint16(value);
    return true;
}

}  // namespace TcpSocketTable
