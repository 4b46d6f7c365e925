// The fusion service's server: starts the gRPC server of MergentGrpc on a
// port of the shared port pool, announces it to the host mediator of this
// machine and carries the calls' commands (Cmd) to the main window. Only
// the program that started the tool may call it: every call names the uuid
// it was handed (CallerUuid), and a caller on this machine must be the user
// the tool runs as, whose socket the kernel lists as that user's. The tool
// accepts the connections itself (ZarGuardedServer), within
// ConnectionLimits.
#pragma once

#include "common/CallerUuid.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "common/ZarPortGuard.h"

#include <QString>
#include <QUuid>

#include <memory>

class MergentGrpcService;
class MgCmd;
class TcpPortPool;

namespace grpc {
class Service;
}

class MergentGrpcIntf : public LoggingQObject
{
    Q_OBJECT
public:
    // The host mediator of this machine.
    static constexpr quint16 HostMediatorPort = 7000;
    // The gRPC metadata by which a caller names the uuid the tool was
    // started with (--console_uuid); every call must carry it.
    static constexpr const char* CallerUuidKey = CallerUuid::Key;
    // How many ports above a candidate that cannot be bound are tried.
    static constexpr int MaxPortIncrements = 128;
    // The orchestration program holds a connection or two: at most 32 at
    // a time, 16 of them from one source (a user of this machine, or
    // another machine's address); an idle one is closed for a new one after
    // 5 s without data, one that has not spoken HTTP/2 within HandshakeMs
    // is ended.
    static constexpr ZarConnectionLimits ConnectionLimits{32, 16, 5000};
    static constexpr int HandshakeMs = 10000;

    // True when value names the expected uuid (with or without braces); a
    // null expected uuid accepts nobody.
    static bool CallerAllowed(const QUuid& expected, const QString& value);

    MergentGrpcIntf();
    // Stops the server first, then destroys the service and the pool.
    ~MergentGrpcIntf() override;

    // Serves on a port of the pool (or, when another program holds it, the
    // next one that binds), accepting calls that name the caller uuid (uuid
    // itself unless SetCallerUuid named another) of the user this program
    // runs as, and announces the port to the host mediator under uuid (0
    // after a failure). A failure is logged and asks the window to close
    // (MgCmdRequestClose). The result carries no entries.
    ZarRes Start(const QUuid& uuid);
    // The uuid the calls must name, when the starter handed over one of its
    // own beside the uuid of the command line (a null one accepts nobody).
    // Set before Start.
    void SetCallerUuid(const QUuid& uuid)
    {
        callerUuid = uuid;
        callerUuidSet = true;
    }
    // The port the server listens on; 0 while none runs.
    int Port() const { return port; }
    // One HostPresence call to the host mediator; its outcome is not
    // examined.
    void AnnouncePresence(const QUuid& uuid, quint16 announcedPort);

    // The address the server listens on, "127.0.0.1" (the orchestration
    // program on this machine) unless changed before Start ("[::]" for a
    // start for other machines).
    void SetListenHost(const QString& host) { listenHost = host; }
    // Whether callers on other machines are served (they are known by the
    // uuid alone); a caller on this machine is always checked by its
    // socket's owner. Set before Start.
    void SetServesOtherMachines(bool serve) { otherMachines = serve; }
    // The port of this machine's host mediator (7000 unless changed).
    void SetHostMediatorPort(quint16 mediator) { mediatorPort = mediator; }

    // Writes port as decimal digits, without terminator, to the local
    // server of that name (connecting within connectMs, writing within
    // writeMs); false when no connection was made.
    static bool ReportPort(const QString& serverName, int port, int connectMs = 3000, int writeMs = 30000);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

private:
    std::unique_ptr<ZarGuardedServer> Serve(int candidate, int* bound);
    void StopServer();

    std::unique_ptr<MergentGrpcService> service;
    // Stands in front of the service: the caller checks.
    std::unique_ptr<grpc::Service> checked;
    std::unique_ptr<ZarGuardedServer> server;
    std::unique_ptr<TcpPortPool> pool;
    int port = 0;
    QUuid callerUuid;
    bool callerUuidSet = false;
    bool otherMachines = false;
    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 mediatorPort = HostMediatorPort;
};
