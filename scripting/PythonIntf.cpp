#include "PythonIntf.h"

#include "PythonGrpcService.h"
#include "common/CallerReport.h"
#include "common/ProgramStart.h"
#include "common/TcpPortPool.h"
#include "unitclient/GrpcLogSilence.h"

#include "Mediator.grpc.pb.h"

#include <google/protobuf/descriptor.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTcpServer>

#include <algorithm>
#include <chrono>
#include <vector>

PythonIntf::PythonIntf(ScriptCmdHandler* rootContext)
{
    ZarLog::RegisterMetaType();
    service = new PythonGrpcService(rootContext, this);
    pool = new TcpPortPool;
}

PythonIntf::~PythonIntf()
{
    StopServer();
    checkedService.reset();
    delete service;
    service = nullptr;
    delete pool;
}

namespace {

// Whether this machine has the IPv6 loopback address (a kernel without IPv6
// has only 127.0.0.1).
bool HasIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

}  // namespace

QStringList PythonIntf::ListenHosts() const
{
    if (!listenHosts.isEmpty())
        return listenHosts;
    // A script on this machine is the documented caller: nobody else reaches
    // the unit login this program holds. (From another machine, through an
    // ssh tunnel to one of these.)
    static const bool ipv6 = HasIpv6Loopback();
    return ipv6 ? QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("[::1]")}
                : QStringList{QStringLiteral("127.0.0.1")};
}

void PythonIntf::SetCallerUuid(const QUuid& uuid)
{
    if (uuid == callerUuid)
        return;
    // A running server may be using the front that goes.
    ReplaceServer();
    checkedService.reset();
    callerUuid = uuid;
}

std::unique_ptr<ZarGuardedServer> PythonIntf::Serve(int port, int* bound)
{
    *bound = 0;
    // The program accepts its connections itself (ZarGuardedServer), each
    // noted before gRPC reads it: who calls is told by the connection the
    // call comes on. Its refusals go to the log.
    auto started = std::make_unique<ZarGuardedServer>(
        QStringLiteral("Python API"), ConnectionLimits,
        [this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); });
    // Every address on one port, or none: a client of one address must not
    // meet another program on the other. Bound without SO_REUSEPORT, a port
    // that another process serves with it is taken, not shared.
    for (const QString& host : ListenHosts())
        if (!started->Listen(host, quint16(port)))
            return nullptr;
    grpc::ServerBuilder builder;
    // What a client streams in (a project file) waits in a receive window
    // of a fixed 1 MiB: grown by bandwidth probing, the window let a slow
    // reader on a busy machine hold tens of MiB of a large file in memory.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 1 << 20);
    // No server runs here: the front of an earlier start is free to go.
    CallCheck check;
    if (sameUserOnly)
        check = SameUserCheck([this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); },
                              otherMachinesToo, peerLookup);
    if (!callerUuid.isNull())
        check = check ? BothChecks(check, CallerUuidCheck(callerUuid)) : CallerUuidCheck(callerUuid);
    checkedService.reset();
    // Started by a host mediator: it learns the connections of the calls
    // served, which alone keep the program.
    check = CallerReport::Reporting(check);
    if (check)
        checkedService = CheckedService(service,
                                        google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
                                            pythonGrpc::PythonGrpc::service_full_name()),
                                        check);
    builder.RegisterService(checkedService ? checkedService.get() : service);
    if (!started->Start(builder, HandshakeMs))
        return nullptr;
    *bound = port;
    return started;
}

void PythonIntf::ReplaceServer()
{
    if (!server)
        return;
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    server.reset();
    boundPort = 0;
}

void PythonIntf::StopServer()
{
    // Callers waiting for the GUI thread are answered first: the GUI thread
    // is here and serves no command any more.
    service->Stop();
    ReplaceServer();
}

ZarRes PythonIntf::StartByPort(int& port)
{
    ReplaceServer();
    sameUserOnly = true;
    const int asked = port;
    otherMachinesToo = false;
    int tried = port;
    // The ports that are taken are skipped in this program's own words.
    const GrpcLogSilence quiet;
    for (int p = qMax(port, 1); p <= 0xFFFF; ++p) {
        tried = p;
        int bound = 0;
        server = Serve(p, &bound);
        if (server && bound == p) {
            boundPort = bound;
            port = p;
            Q_EMIT Log(QStringLiteral("Python interface started on port %1.").arg(p), ZarLog::Info, false);
            // A script that connects to the port it gave would meet another
            // program, or nothing: where the API went is said where the
            // user reads it, also in an unattended run.
            if (p != asked) {
                const QString moved = PortTakenText(asked, p);
                Q_EMIT Log(moved, ZarLog::Warning, false);
                SayOnErrorOutput(moved);
            }
            return ZarRes();
        }
        // A port that did not bind leaves nothing running.
        ReplaceServer();
    }
    Q_EMIT Log(QStringLiteral("Failed to start Python interface on port %1.").arg(tried), ZarLog::Info, false);
    Q_EMIT CloseApp();
    return ZarRes();
}

ZarRes PythonIntf::StartByUuid(const QUuid& uuid, const QUuid& callerUuid)
{
    ReplaceServer();
    // The program that had this one started names the uuid in its calls;
    // nobody else is served, wherever the server listens (the caller may
    // sit on another machine, under another account). Of this machine,
    // only the user this program runs as is served: the uuid may have been
    // read on the command line.
    SetCallerUuid(callerUuid.isNull() ? uuid : callerUuid);
    sameUserOnly = true;
    otherMachinesToo = true;
    int port = pool->Take(quint32(QCoreApplication::applicationPid()));
    {
        const GrpcLogSilence quiet;
        while (port != -1) {
            int bound = 0;
            server = Serve(port, &bound);
            boundPort = server ? bound : 0;
            if (server)
                break;
            pool->Release(quint16(port));
            pool->Drop(quint16(port));
            port = pool->Take(quint32(QCoreApplication::applicationPid()));
        }
    }
    HostPresence(uuid, quint16(boundPort), mediatorPort);
    const QString uuidText = uuid.toString();
    if (boundPort != 0) {
        Q_EMIT Log(QStringLiteral("Python interface (UUID=%1) started on port %2.").arg(uuidText).arg(boundPort),
                   ZarLog::Info, false);
    } else {
        Q_EMIT Log(QStringLiteral("Failed to start Python interface (UUID=%1). No valid port could be found.")
                       .arg(uuidText),
                   ZarLog::Info, false);
        Q_EMIT CloseApp();
    }
    return ZarRes();
}

QString PythonIntf::PortTakenText(int asked, int served)
{
    return QStringLiteral("Port %1 is taken: the Python API serves on port %2.").arg(asked).arg(served);
}

PythonMsgStream* PythonIntf::MsgStream() const
{
    return service ? service->MsgStreamPump() : nullptr;
}

void PythonIntf::Shutdown()
{
    service->WakeGuiClosedWaiters();
}

bool PythonIntf::ReportPortToParent(const QUuid& parentUuid, int port, int connectMs, int writeMs)
{
    QLocalSocket socket;
    socket.connectToServer(parentUuid.toString(QUuid::WithoutBraces), QIODevice::ReadWrite);
    if (!socket.waitForConnected(connectMs))
        return false;
    socket.write(QByteArray::number(port));
    socket.waitForBytesWritten(writeMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(writeMs);
    return true;
}

void PythonIntf::HostPresence(const QUuid& uuid, quint16 port, quint16 mediatorPort)
{
    auto channel = grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(mediatorPort).toStdString(),
                                       grpc::InsecureChannelCredentials());
    auto stub = hkGrpc::HkGrpc::NewStub(channel);
    hkGrpc::Host host;
    host.set_uuid(uuid.toString(QUuid::WithoutBraces).toStdString());
    host.set_portnr(port);
    hkGrpc::Empty reply;
    grpc::ClientContext context;
    // A mediator that accepts but never answers must not hold the start-up.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    stub->HostPresence(&context, host, &reply);
}
