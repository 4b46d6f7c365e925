// The TCP sockets of this machine (its network namespace) as the kernel
// lists them: for a server that must know whether a caller's connection is
// still there, or which user holds the caller's end of it.
#pragma once

#include <QHostAddress>
#include <QVector>

#include <optional>

struct TcpSocketEntry
{
    QHostAddress localAddress;
    quint16 localPort = 0;
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
    // The kernel's TCP state: TcpSocketTable::Established, Listen, ...
    int state = 0;
    // The user the socket belongs to (the one who opened it).
    uint uid = 0;
    quint64 inode = 0;
};

namespace TcpSocketTable {

// The kernel's numbers of the TCP states, and a mask of states.
enum State {
    Established = 1,
    SynSent = 2,
    SynReceived = 3,
    FinWait1 = 4,
    FinWait2 = 5,
    TimeWait = 6,
    Closed = 7,
    CloseWait = 8,
    LastAck = 9,
    Listen = 10,
    Closing = 11,
};
constexpr quint32 StateBit(int state)
{
    return 1u << state;
}
// The states of a socket some process holds for a connection of its own
// (a listening socket, one in TIME_WAIT or a half-open request has no
// owner to speak of).
constexpr quint32 ConnectedStates = StateBit(Established) | StateBit(SynSent) | StateBit(FinWait1) |
                                    StateBit(FinWait2) | StateBit(Closed) | StateBit(CloseWait) |
                                    StateBit(LastAck) | StateBit(Closing);

// The IPv4 and IPv6 sockets whose local port is the given one, in the
// states of the mask. Asked of the kernel's socket diagnostics, which filter
// by the port and answer a few entries at once (a read of /proc/net/tcp
// comes a page at a time, and on a busy machine the table moves under the
// reader, which then skips entries); read from /proc/net/tcp and tcp6 where
// the diagnostics cannot be asked. False when neither could be read.
bool WithLocalPort(quint16 port, quint32 states, QVector<TcpSocketEntry>* sockets);
// The same from /proc/net/tcp and tcp6 alone.
bool WithLocalPortFromProc(quint16 port, quint32 states, QVector<TcpSocketEntry>* sockets);
// The entries of a /proc/net/tcp or tcp6 text ("sl local_address rem_address
// st ... uid ... inode ..."), heading and damaged lines left out.
QVector<TcpSocketEntry> ParseProcTable(const QByteArray& text);

// What the kernel says of the one socket with both ends given.
enum class Lookup {
    Found,       // a socket of a connected state with exactly these ends
    NotListed,   // no such socket (its end is on another machine, or gone)
    Unanswered,  // the kernel's socket diagnostics could not be asked
};
// Asks the kernel's socket diagnostics for the one socket whose local end
// is local:localPort and whose remote end is remote:remotePort (no dump of
// the table: one lookup by all four, however many sockets the machine has),
// whatever device the socket is bound to: the kernel matches a socket bound
// to a device (SO_BINDTODEVICE) only when asked with that device, so a
// socket not found unbound is asked for on each of the machine's devices.
Lookup ConnectionWithEnds(const QHostAddress& local, quint16 localPort, const QHostAddress& remote,
                          quint16 remotePort, TcpSocketEntry* found);

// The ends of the TCP socket fd, its inode and Established as its state:
// false where fd is no IPv4 or IPv6 stream socket with a remote end. The
// remote end is the one the connection was made with, also once it was
// reset.
bool EndsOf(int fd, TcpSocketEntry* connection);

// The user who holds the other end of a connection of this process (as
// EndsOf gives it): the socket whose ends are the connection's swapped, on
// any device, asked while the kernel lists the connection itself by its
// ends with its inode both before and after, so that a socket that took the
// other end once this connection was gone is never taken for its peer.
// Empty when that socket is not listed (it is another machine's, or gone),
// when the kernel lists it without an owner (its time-wait and request
// entries name user 0 and no inode), or when the connection itself is no
// longer listed. Asked of the socket diagnostics, else the /proc tables.
std::optional<uint> OwnerOfPeer(const TcpSocketEntry& connection);

// For servers that must know who calls: the connection a server of this
// process accepted on the socket fd, noted at once, before anything of it
// is read, with the user who holds its caller's end (OwnerOfPeer), so that
// the caller is told by the connection its calls come on and by no other
// socket. Sockets that are not TCP are left out.
void NoteAccepted(int fd);

// The user who holds the caller's end of the connection that a server of
// this process accepted from the address and port, as noted when it was
// accepted (NoteAccepted): never asked afresh, and never by one end alone.
// Empty when no connection from there was noted or none of them is open
// any longer, when its caller was not found then, or when the connections
// from there that are open came from sockets of several users (a caller
// that used one address and port for connections to several addresses of
// this process). Noted connections that are closed are forgotten.
std::optional<uint> OwnerOfCaller(const QHostAddress& address, quint16 port);

// The inodes of the open connections that a server of this process accepted
// from the address and port, as noted when they were accepted
// (NoteAccepted), in ascending order: a connection from a port that an
// earlier, closed one came from is told from that one. Empty when none is
// open (or none was noted).
QVector<quint64> OpenConnectionsFrom(const QHostAddress& address, quint16 port);

// Whether the address is one of this machine's (loopback included; an
// IPv4 address mapped into IPv6 as the IPv4 address).
bool OfThisMachine(const QHostAddress& address);

// The address and port of a gRPC peer text ("ipv4:127.0.0.1:4711",
// "ipv6:[::1]:4711", possibly percent-encoded); false for any other form
// (a Unix socket, an empty text).
bool ParseGrpcPeer(const QString& peer, QHostAddress* address, quint16* port);

}  // namespace TcpSocketTable
