#include "TcpSocketTable.h"

#include <QFile>
#include <QUrl>
#include <QtEndian>

#include <cstring>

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
            const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            TcpSocketEntry socket;
            socket.localAddress = FromWords(entry->idiag_family, entry->id.idiag_src);
            socket.localPort = qFromBigEndian(entry->id.idiag_sport);
            socket.remoteAddress = FromWords(entry->idiag_family, entry->id.idiag_dst);
            socket.remotePort = qFromBigEndian(entry->id.idiag_dport);
            socket.state = entry->idiag_state;
            socket.uid = entry->idiag_uid;
            socket.inode = entry->idiag_inode;
            sockets->append(socket);
        }
    }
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

}  // namespace TcpSocketTable
