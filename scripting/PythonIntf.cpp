#include "PythonIntf.h"

#include "PythonGrpcService.h"
#include "common/TcpPortPool.h"

#include "Mediator.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <chrono>

PythonIntf::PythonIntf(ScriptCmdHandler* rootContext)
{
    ZarLog::RegisterMetaType();
    service = new PythonGrpcService(rootContext, this);
    pool = new TcpPortPool;
}

PythonIntf::~PythonIntf()
{
    StopServer();
    delete service;
    service = nullptr;
    delete pool;
}

std::unique_ptr<grpc::Server> PythonIntf::Serve(const QString& address, bool noReusePort, int* bound)
{
    grpc::ServerBuilder builder;
    if (noReusePort)
        builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address.toStdString(), grpc::InsecureServerCredentials(), bound);
    builder.RegisterService(service);
    return builder.BuildAndStart();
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
    int tried = port;
    for (int p = qMax(port, 1); p <= 0xFFFF; ++p) {
        tried = p;
        int bound = 0;
        server = Serve(QStringLiteral("%1:%2").arg(listenHost).arg(uint(p)), true, &bound);
        if (server && bound == p) {
            boundPort = bound;
            port = p;
            Q_EMIT Log(QStringLiteral("Python interface started on port %1.").arg(p), ZarLog::Info, false);
            return ZarRes();
        }
        // A port that did not bind leaves nothing running.
        ReplaceServer();
    }
    Q_EMIT Log(QStringLiteral("Failed to start Python interface on port %1.").arg(tried), ZarLog::Info, false);
    Q_EMIT CloseApp();
    return ZarRes();
}

ZarRes PythonIntf::StartByUuid(const QUuid& uuid)
{
    ReplaceServer();
    int port = pool->Take(quint32(QCoreApplication::applicationPid()));
    while (port != -1) {
        int bound = 0;
        // Without this, gRPC binds a port that another process serves with
        // SO_REUSEPORT, and the two split its calls.
        server = Serve(QStringLiteral("%1:%2").arg(listenHost).arg(port), true, &bound);
        boundPort = server ? bound : 0;
        if (server)
            break;
        pool->Release(quint16(port));
        pool->Drop(quint16(port));
        port = pool->Take(quint32(QCoreApplication::applicationPid()));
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
