#include "MediatorStandin.h"

#include "Mediator.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QUuid>

#include <chrono>

class MediatorStandinService : public hkGrpc::HkGrpc::Service
{
public:
    explicit MediatorStandinService(MediatorStandin* owner) : owner(owner) {}

    grpc::Status Ping(grpc::ServerContext*, const hkGrpc::PingRequest* request, hkGrpc::PingReply* reply) override
    {
        reply->set_pongid(request->pingid());
        reply->set_replyuuid(uuid);
        return grpc::Status::OK;
    }

    grpc::Status ClientConnect(grpc::ServerContext*, const hkGrpc::Client*, hkGrpc::Success* reply) override
    {
        reply->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status ClientDisconnect(grpc::ServerContext*, const hkGrpc::Client*, hkGrpc::Success* reply) override
    {
        reply->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status StartNewHost(grpc::ServerContext*, const hkGrpc::Client* request, hkGrpc::HostPort* reply) override
    {
        reply->set_clientuuid(request->clientuuid());
        NotSupported(reply->mutable_success());
        return grpc::Status::OK;
    }

    grpc::Status StartMergent(grpc::ServerContext*, const hkGrpc::Client* request,
                              hkGrpc::ClientPort* reply) override
    {
        reply->set_clientuuid(request->clientuuid());
        NotSupported(reply->mutable_success());
        return grpc::Status::OK;
    }

    grpc::Status Commmand(grpc::ServerContext*, const google::protobuf::StringValue*, hkGrpc::CmdReply* reply) override
    {
        NotSupported(reply->mutable_success());
        return grpc::Status::OK;
    }

    grpc::Status HostPresence(grpc::ServerContext*, const hkGrpc::Host* request, hkGrpc::Empty*) override
    {
        owner->Record({QString::fromStdString(request->uuid()), request->portnr()});
        return grpc::Status::OK;
    }

    grpc::Status Message(grpc::ServerContext*, const google::protobuf::StringValue*, hkGrpc::Empty*) override
    {
        return grpc::Status::OK;
    }

private:
    static void NotSupported(hkGrpc::Success* success)
    {
        success->set_success(false);
        success->set_errcode(-1);
        success->set_errmsg("Not supported by the stand-in mediator.");
    }

    MediatorStandin* owner;
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
};

MediatorStandin::MediatorStandin() : service(std::make_unique<MediatorStandinService>(this)) {}

MediatorStandin::~MediatorStandin()
{
    Stop();
}

bool MediatorStandin::Start(const QString& address, quint16 port)
{
    Stop();
    int bound = 0;
    grpc::ServerBuilder builder;
    // A second mediator on the port must fail, not share it.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(QStringLiteral("%1:%2").arg(address).arg(port).toStdString(),
                             grpc::InsecureServerCredentials(), &bound);
    builder.RegisterService(service.get());
    server = builder.BuildAndStart();
    if (!server || bound == 0) {
        server.reset();
        return false;
    }
    boundPort = quint16(bound);
    return true;
}

void MediatorStandin::Stop()
{
    if (!server)
        return;
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    server.reset();
    boundPort = 0;
}

QList<MediatorStandin::Presence> MediatorStandin::Announcements() const
{
    QMutexLocker lock(&mutex);
    return presences;
}

void MediatorStandin::SetPresenceCallback(std::function<void(const Presence&)> newCallback)
{
    QMutexLocker lock(&mutex);
    callback = std::move(newCallback);
}

void MediatorStandin::Record(const Presence& presence)
{
    std::function<void(const Presence&)> notify;
    {
        QMutexLocker lock(&mutex);
        presences.append(presence);
        notify = callback;
    }
    if (notify)
        notify(presence);
}
