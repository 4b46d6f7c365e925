#include "TcpSocketTable.h"

#include <QFile>
#include <QUrl>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

QVector<TcpSocketEntry> OwnConnectionsFrom(const QHostAddress& address, quint16 port)
{
    QVector<TcpSocketEntry> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return found;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        // Not a connected socket (a file, a listener, a descriptor closed
        // meanwhile): no peer.
        sockaddr_storage peer = {};
        socklen_t length = sizeof(peer);
        if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        TcpSocketEntry socket;
        if (!EndOf(peer, &socket.remoteAddress, &socket.remotePort) || socket.remotePort != port ||
            !SameAddress(socket.remoteAddress, address))
            continue;
        sockaddr_storage local = {};
        length = sizeof(local);
        if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            !EndOf(local, &socket.localAddress, &socket.localPort))
            continue;
        int type = 0;
        length = sizeof(type);
        if (::getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        socket.state = Established;
        socket.uid = uint(::geteuid());
        found.append(socket);
    }
    ::closedir(folder);
    return found;
}

Lookup ConnectionWithEnds(const QHostAddress& local, quint16 localPort, const QHostAddress& remote,
                          quint16 remotePort, TcpSocketEntry* found)
{
    struct Request
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message;
    std::memset(&message, 0, sizeof(message));
    quint32 localWords[4];
    quint32 remoteWords[4];
    const int family = ToWords(local, localWords);
    if (family == 0 || ToWords(remote, remoteWords) != family)
        return Lookup::NotListed;
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump: the kernel looks the one socket up by its ends.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = qToBigEndian(localPort);
    message.request.id.idiag_dport = qToBigEndian(remotePort);
    std::memcpy(message.request.id.idiag_src, localWords, sizeof(localWords));
    std::memcpy(message.request.id.idiag_dst, remoteWords, sizeof(remoteWords));
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return Lookup::Unanswered;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    alignas(nlmsghdr) char buffer[8192];
    ssize_t got = -1;
    if (::sendto(fd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) ==
        ssize_t(sizeof(message)))
        got = ::recv(fd, buffer, sizeof(buffer), 0);
    ::close(fd);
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
        const bool connected = socket.state >= 0 && socket.state < 32 && (ConnectedStates & StateBit(socket.state));
        if (!connected || socket.localPort != localPort || socket.remotePort != remotePort ||
            !SameAddress(socket.localAddress, local) || !SameAddress(socket.remoteAddress, remote))
            return Lookup::NotListed;
        *found = socket;
        return Lookup::Found;
    }
    return Lookup::Unanswered;
}

std::optional<uint> OwnerOfCaller(const QHostAddress& address, quint16 port)
{
    if (address.isNull() || port == 0)
        return std::nullopt;
    const QVector<TcpSocketEntry> own = OwnConnectionsFrom(address, port);
    if (own.isEmpty())
        return OwnerOf(address, port);
    std::optional<uint> owner;
    for (const TcpSocketEntry& server : own) {
        TcpSocketEntry caller;
        switch (ConnectionWithEnds(address, port, server.localAddress, server.localPort, &caller)) {
        case Lookup::Unanswered:
            return OwnerOf(address, port);
        case Lookup::NotListed:
            return std::nullopt;
        case Lookup::Found:
            if (owner && *owner != caller.uid)
                return std::nullopt;
            owner = caller.uid;
            break;
        }
    }
    return owner;
}

std::optional<uint> OwnerOf(const QHostAddress& address, quint16 port)
{
    QVector<TcpSocketEntry> sockets;
    if (address.isNull() || port == 0 || !WithLocalPort(port, ConnectedStates, &sockets))
        return std::nullopt;
    std::optional<uint> owner;
    for (const TcpSocketEntry& socket : qAsConst(sockets)) {
        if (!SameAddress(socket.localAddress, address))
            continue;
        if (owner && *owner != socket.uid)
            return std::nullopt;
        owner = socket.uid;
    }
    return owner;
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

bool EndsOf(int fd, TcpSocketEntry* ends)
{
    sockaddr_storage peer = {};
    sockaddr_storage local = {};
    socklen_t peerLength = sizeof(peer);
    socklen_t localLength = sizeof(local);
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
           ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
           EndOf(peer, &ends->remoteAddress, &ends->remotePort) && EndOf(local, &ends->localAddress, &ends->localPort);
}

}  // namespace TcpSocketTable
