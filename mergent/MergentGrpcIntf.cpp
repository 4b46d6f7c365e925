#include "MergentGrpcIntf.h"

#include "MergentGrpcService.h"
#include "MgCmd.h"
#include "common/CallerReport.h"
#include "common/CallerUuid.h"
#include "common/CheckedService.h"
#include "common/TcpPortPool.h"

#include "Mediator.grpc.pb.h"

#include <google/protobuf/descriptor.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <chrono>

bool MergentGrpcIntf::CallerAllowed(const QUuid& expected, const QString& value)
{
    return CallerUuid::Matches(expected, value);
}

MergentGrpcIntf::MergentGrpcIntf()
    : service(std::make_unique<MergentGrpcService>()), pool(std::make_unique<TcpPortPool>())
{
    ZarLog::RegisterMetaType();
    connect(service.get(), &MergentGrpcServiceBase::Cmd, this, &MergentGrpcIntf::Cmd);
}

MergentGrpcIntf::~MergentGrpcIntf()
{
    StopServer();
}

std::unique_ptr<ZarGuardedServer> MergentGrpcIntf::Serve(int candidate, int* bound)
{
    *bound = 0;
    // The tool accepts its connections itself, each noted before gRPC
    // reads it: who calls is told by the connection the call comes on.
    // Bound without SO_REUSEPORT, a port that another process serves with
    // it is taken, not shared.
    auto started = std::make_unique<ZarGuardedServer>(
        QStringLiteral("Mergent"), ConnectionLimits,
        [this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); });
    if (!started->Listen(listenHost, quint16(candidate)))
        return nullptr;
    *bound = candidate;
    grpc::ServerBuilder builder;
    builder.RegisterService(checked.get());
    if (!started->Start(builder, HandshakeMs))
        return nullptr;
    return started;
}

void MergentGrpcIntf::StopServer()
{
    if (!server)
        return;
    // Calls in progress get their answers first (Close answers before the
    // window goes).
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    server.reset();
    port = 0;
}

ZarRes MergentGrpcIntf::Start(const QUuid& uuid)
{
    StopServer();
    const QUuid caller = callerUuidSet ? callerUuid : uuid;
    service->SetCaller(caller);
    // The service creates folders and deletes files where the configuration
    // it is sent says: another account of this machine must not reach it,
    // whatever uuid it read.
    checked = CheckedService(
        service.get(),
        google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
            mergentGrpc::MergentGrpc::service_full_name()),
        // Started by a host mediator: it learns the connections of the
        // calls served, which alone keep the tool.
        CallerReport::Reporting(
            BothChecks(SameUserCheck([this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); },
                                     otherMachines),
                       CallerUuidCheck(caller))));
    const quint32 pid = quint32(QCoreApplication::applicationPid());
    int candidate = pool->Take(pid);
    int increments = 0;
    while (candidate > 0) {
        int bound = 0;
        server = Serve(candidate, &bound);
        if (bound == candidate && server) {
            port = candidate;
            break;
        }
        server.reset();
        if (bound == candidate) {
            // Bound but not serving: this port is of no use to this
            // process; the pool gives another.
            pool->Release(quint16(candidate));
            pool->Drop(quint16(candidate));
            candidate = pool->Take(pid);
        } else if (++increments > MaxPortIncrements || candidate >= 0xFFFF) {
            // Another program holds the port: the ports above it are tried,
            // within a bound, so that a host where nothing binds ends.
            candidate = -1;
        } else {
            ++candidate;
        }
    }
    AnnouncePresence(uuid, quint16(port));
    if (port != 0) {
        Q_EMIT Log(QStringLiteral("Mergent interface (UUID=%1) started on port %2.").arg(uuid.toString()).arg(port),
                   ZarLog::Info, false);
    } else {
        Q_EMIT Log(QStringLiteral("Failed to start Mergent interface (UUID=%1). No valid port could be found.")
                       .arg(uuid.toString()),
                   ZarLog::Info, false);
        Q_EMIT Cmd(new MgCmdRequestClose);
    }
    return ZarRes();
}

void MergentGrpcIntf::AnnouncePresence(const QUuid& uuid, quint16 announcedPort)
{
    auto channel = grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(mediatorPort).toStdString(),
                                       grpc::InsecureChannelCredentials());
    auto stub = hkGrpc::HkGrpc::NewStub(channel);
    hkGrpc::Host host;
    host.set_uuid(uuid.toString(QUuid::WithoutBraces).toStdString());
    host.set_portnr(announcedPort);
    hkGrpc::Empty reply;
    grpc::ClientContext context;
    // A mediator that accepts but never answers must not hold the start-up
    // (and the window's construction) for ever.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    stub->HostPresence(&context, host, &reply);
}

bool MergentGrpcIntf::ReportPort(const QString& serverName, int reportedPort, int connectMs, int writeMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(connectMs))
        return false;
    socket.write(QByteArray::number(reportedPort));
    socket.waitForBytesWritten(writeMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(writeMs);
    return true;
}
