#include "MediatorClient.h"

#include "HCallCanceller.h"
#include "HalvernCfg.h"

#include "Mediator.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QUuid>

struct MediatorClient::Stub
{
    std::unique_ptr<hkGrpc::HkGrpc::Stub> stub;
};

MediatorClient::MediatorClient(const HalvernCfg* project)
    : project(project), clientUuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

MediatorClient::~MediatorClient() = default;

QString MediatorClient::ModeName() const
{
    return project ? project->ModeName() : QStringLiteral("Drune");
}

QString MediatorClient::Target(const QHostAddress& host) const
{
    // An IPv6 address needs its brackets, or its last group reads as the port.
    const QString address = host.protocol() == QAbstractSocket::IPv6Protocol
                                ? QStringLiteral("[%1]").arg(host.toString())
                                : host.toString();
    return QStringLiteral("%1:%2").arg(address).arg(mediatorPort);
}

QString MediatorClient::ErrorText(const grpc::Status& status)
{
    return QStringLiteral("ERROR: %1 (0x%2)")
        .arg(QString::fromStdString(status.error_message()))
        .arg(quint32(status.error_code()), 8, 16, QLatin1Char('0'));
}

ZarRes MediatorClient::Connect(const QHostAddress& host)
{
    ZarRes res;
    auto channel = grpc::CreateChannel(Target(host).toStdString(), grpc::InsecureChannelCredentials());
    if (!channel) {
        res.AddEntry(ErrNoChannel,
                     QStringLiteral("Failed to create gRPC channel for the Mediator for %1 at address %2.")
                         .arg(ModeName(), host.toString()),
                     ZarRes::SevError);
        return res;
    }
    auto newStub = hkGrpc::HkGrpc::NewStub(channel);
    if (!newStub) {
        res.AddEntry(ErrNoStub,
                     QStringLiteral("Failed to create gRPC stub for the Mediator for %1 at address %2.")
                         .arg(ModeName(), host.toString()),
                     ZarRes::SevError);
        return res;
    }
    stub = std::make_unique<Stub>();
    stub->stub = std::move(newStub);
    return res;
}

ZarRes MediatorClient::Run(Call call, quint32* port)
{
    ZarRes res;
    if (!stub)
        return res;
    hkGrpc::Client request;
    request.set_clientuuid(clientUuid.toStdString());
    grpc::ClientContext context;
    // A mediator that never answers fails the step instead of holding it:
    // a start waits for the program to report its port, which a busy host
    // may draw out; the registrations answer at once.
    const bool starts = call == Call::StartClient || call == Call::StartMergent;
    context.set_deadline(std::chrono::system_clock::now() +
                         std::chrono::milliseconds(starts ? MediatorStartLimitMs : MediatorCallLimitMs));
    const HCallCanceller::Scope scope(calls, context);
    const HCallCanceller::Scope secondScope(secondCalls, context);
    grpc::Status status;
    switch (call) {
    case Call::Connect: {
        hkGrpc::Success reply;
        status = stub->stub->ClientConnect(&context, request, &reply);
        if (!status.ok())
            res.AddEntry(ErrClientConnect,
                         QStringLiteral("Failed to connect client channel for the Mediator.\n%1").arg(ErrorText(status)),
                         ZarRes::SevError);
        break;
    }
    case Call::Disconnect: {
        hkGrpc::Success reply;
        status = stub->stub->ClientDisconnect(&context, request, &reply);
        if (!status.ok())
            res.AddEntry(
                ErrClientDisconnect,
                QStringLiteral("Failed to disconnect client channel fromr the Mediator..\n%1").arg(ErrorText(status)),
                ZarRes::SevError);
        break;
    }
    case Call::StartClient: {
        hkGrpc::HostPort reply;
        status = stub->stub->StartNewHost(&context, request, &reply);
        *port = quint32(reply.portnr());
        if (!status.ok())
            res.AddEntry(ErrStartClient,
                         QStringLiteral("Failed to start remote %1 Client on port %2.\n%3")
                             .arg(ModeName())
                             .arg(*port)
                             .arg(ErrorText(status)),
                         ZarRes::SevError);
        break;
    }
    case Call::StartMergent: {
        hkGrpc::ClientPort reply;
        status = stub->stub->StartMergent(&context, request, &reply);
        *port = quint32(reply.portnr());
        // Only a uuid is taken: the text goes into every later call.
        const QUuid started = QUuid::fromString(QString::fromStdString(reply.clientuuid()));
        startedUuid = status.ok() && !started.isNull() ? started.toString(QUuid::WithoutBraces) : QString();
        if (!status.ok())
            res.AddEntry(ErrStartMergent,
                         QStringLiteral("Failed to start remote Mergent on port %1.\n%2").arg(*port).arg(ErrorText(status)),
                         ZarRes::SevError);
        break;
    }
    }
    return res;
}

ZarRes MediatorClient::ClientConnect()
{
    return Run(Call::Connect, nullptr);
}

ZarRes MediatorClient::ClientDisconnect()
{
    return Run(Call::Disconnect, nullptr);
}

ZarRes MediatorClient::StartRemoteClient(quint32& port)
{
    return Run(Call::StartClient, &port);
}

ZarRes MediatorClient::StartRemoteMergent(quint32& port)
{
    return Run(Call::StartMergent, &port);
}

ZarRes MediatorClient::RequestRemoteClient(const QHostAddress& host, quint32& port)
{
    port = 0;
    ZarRes res = Connect(host);
    if (!res.HasError())
        res.AddMessages(ClientConnect());
    if (!res.HasError())
        res.AddMessages(StartRemoteClient(port));
    // Unregistered whatever happened; a failed start keeps its reason.
    res.AddMessages(ClientDisconnect());
    return res;
}

ZarRes MediatorClient::RequestRemoteMergent(const QHostAddress& host, quint32& port)
{
    port = 0;
    ZarRes res = Connect(host);
    if (!res.HasError())
        res.AddMessages(ClientConnect());
    if (!res.HasError())
        res.AddMessages(StartRemoteMergent(port));
    res.AddMessages(ClientDisconnect());
    return res;
}
