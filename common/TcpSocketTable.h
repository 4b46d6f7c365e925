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

// The user whose socket has the address and port as its local end, in one
// of the connected states: the caller's end of a connection that a server
// of this machine accepted from that address and port. Empty when no such
// socket is listed (the caller sits on another machine, or is gone), when
// sockets of several users have that end (each one's connection to another
// place), or when the table cannot be read: the caller cannot be told.
std::optional<uint> OwnerOf(const QHostAddress& address, quint16 port);

// This process's own connected sockets whose remote end is the address and
// port: the server's ends of the connections that a caller at that address
// and port holds to a server of this process (usually one; several only
// where a server listens on several addresses of this machine and a caller
// used one address and port for more than one of them).
QVector<TcpSocketEntry> OwnConnectionsFrom(const QHostAddress& address, quint16 port);

// What the kernel says of the one socket with both ends given.
enum class Lookup {
    Found,       // a socket of a connected state with exactly these ends
    NotListed,   // no such socket (its end is on another machine, or gone)
    Unanswered,  // the kernel's socket diagnostics could not be asked
};
// Asks the kernel's socket diagnostics for the one socket whose local end
// is local:localPort and whose remote end is remote:remotePort (no dump of
// the table: one lookup by all four, however many sockets the machine has).
Lookup ConnectionWithEnds(const QHostAddress& local, quint16 localPort, const QHostAddress& remote,
                          quint16 remotePort, TcpSocketEntry* found);

// The user who holds the caller's end of the connection that a server of
// this process accepted from the address and port: the other end of each of
// this process's own connections from there, each looked up by both its
// ends, so that a socket of another place that shares the caller's end is
// not taken for it. As strict as OwnerOf and asked afresh every time (a
// connection that closed, a port that another user took since, is seen as
// it is now); empty as OwnerOf's, and when the connections from there end
// at sockets of several users or only some of them are on this machine.
// Where the kernel cannot be asked, or no connection of this process comes
// from there, it is OwnerOf's answer.
std::optional<uint> OwnerOfCaller(const QHostAddress& address, quint16 port);

// Both ends of a connected TCP socket of this process (its descriptor), as
// the system names them; false when it is no connected socket.
bool EndsOf(int fd, TcpSocketEntry* ends);

// The address and port of a gRPC peer text ("ipv4:127.0.0.1:4711",
// "ipv6:[::1]:4711", possibly percent-encoded); false for any other form
// (a Unix socket, an empty text).
bool ParseGrpcPeer(const QString& peer, QHostAddress* address, quint16* port);

}  // namespace TcpSocketTable
