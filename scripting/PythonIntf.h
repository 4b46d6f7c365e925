// The Python scripting API server: owns the gRPC server and its service,
// picks the port (a given one or the next free one above it, or one from the
// shared port pool), announces itself to the parent process or to the host
// mediator, and stops before the main window's objects go.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "common/CheckedService.h"
#include "common/ZarPortGuard.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

class PythonGrpcService;
class PythonMsgStream;
class ScriptCmdHandler;
class TcpPortPool;

namespace grpc {
class Service;
}

class PythonIntf : public QObject
{
    Q_OBJECT
public:
    // The host mediator of this machine.
    static constexpr quint16 HostMediatorPort = 7000;
    // The program accepts the API's connections itself (ZarGuardedServer):
    // at most 64 at a time, 32 of them from one source (a user of this
    // machine, or another machine's address), an idle one closed for a new
    // one after 5 s without data; one that has not spoken HTTP/2 within
    // HandshakeMs is ended. Far below the 1024 descriptors that the Tcl
    // notifier's select() can watch.
    static constexpr ZarConnectionLimits ConnectionLimits{64, 32, 5000};
    static constexpr int HandshakeMs = 10000;

    explicit PythonIntf(ScriptCmdHandler* rootContext);
    // Stops and destroys the server first, then the service and the pool.
    ~PythonIntf() override;

    // Serves on the given port or, when it is taken, the next free one
    // above it; on return the port is the one in use. Logs the start or,
    // when no port up to 65535 can be bound, the failure, and then emits
    // CloseApp. The result carries no entries. A start of a user (or of a
    // parent on this machine) serves the calls of the user this program runs
    // as only, whose sockets the kernel lists as that user's: other accounts
    // of the machine are refused with PERMISSION_DENIED and a line of the log
    // (SameUserCheck).
    // A start that serves on another port than the one asked for says so,
    // in the log (a warning) and on the error output (PortTakenText); gRPC's
    // own report of each port it could not bind stays off the terminal.
    ZarRes StartByPort(int& port);
    // "Port <asked> is taken: the Python API serves on port <served>."
    static QString PortTakenText(int asked, int served);
    // Serves on a port of the shared pool and announces it to the host
    // mediator under the uuid; only calls that name the caller uuid (uuid
    // itself unless another is given) are served, from wherever they come,
    // and a caller on this machine must also be the user this program runs
    // as (SameUserCheck).
    ZarRes StartByUuid(const QUuid& uuid, const QUuid& callerUuid = QUuid());
    // Wakes every caller waiting for the window to close and pauses 100 ms.
    void Shutdown();

    // The event stream's pump, through which the main window pushes the IP
    // link state to a client that has started the stream.
    PythonMsgStream* MsgStream() const;

    // The port the server listens on; 0 while none is bound.
    int BoundPort() const { return boundPort; }

    // Where the server listens: the loopback addresses (127.0.0.1, and ::1
    // where this machine has it) unless another address ("[::]" for every
    // interface) is named before a start.
    void SetListenHost(const QString& host) { listenHosts = QStringList{host}; }
    // The addresses of the next start, as gRPC writes them ("[::1]").
    QStringList ListenHosts() const;
    // From the next start on, the server answers only calls that name this
    // uuid in their metadata (CallerUuid::Key), as the program that started
    // this one does; every other call gets PERMISSION_DENIED and reaches no
    // command. Null: every call is served. StartByUuid sets it to its uuid.
    void SetCallerUuid(const QUuid& uuid);
    // The port of this machine's host mediator (7000 unless changed).
    void SetHostMediatorPort(quint16 port) { mediatorPort = port; }
    // Who holds a caller's socket, from the next start on (tests put in
    // another user's); unset: the kernel's socket table.
    void SetPeerOwnerLookup(PeerOwnerLookup lookup) { peerLookup = std::move(lookup); }

    // The parent handshake of a start with -python_api: connects to the
    // local server named by the uuid without braces (at most connectMs),
    // writes the port as decimal digits without terminator (waiting at most
    // writeMs) and disconnects. False when no connection was made.
    static bool ReportPortToParent(const QUuid& parentUuid, int port, int connectMs = 3000, int writeMs = 30000);
    // One HostPresence call to the host mediator on this machine; its
    // outcome is not examined.
    static void HostPresence(const QUuid& uuid, quint16 port, quint16 mediatorPort = HostMediatorPort);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void CloseApp();

private:
    // Builds and starts a server on the port of every listening address;
    // null, with bound 0, unless every address bound that same port.
    std::unique_ptr<ZarGuardedServer> Serve(int port, int* bound);
    // Shuts a running server down (a new start replaces it).
    void ReplaceServer();
    // The final stop: no command reaches the GUI thread any more.
    void StopServer();

    PythonGrpcService* service;
    QUuid callerUuid;
    // Whether the start serves, of this machine, its own user's calls only
    // (every start), and callers of other machines too (StartByUuid).
    bool sameUserOnly = false;
    bool otherMachinesToo = false;
    PeerOwnerLookup peerLookup;
    // Stands in front of the service while a caller uuid is set or only
    // the same user is served; rebuilt by every start.
    std::unique_ptr<grpc::Service> checkedService;
    std::unique_ptr<ZarGuardedServer> server;
    int boundPort = 0;
    TcpPortPool* pool;
    // Empty: the loopback addresses.
    QStringList listenHosts;
    quint16 mediatorPort = HostMediatorPort;
};
