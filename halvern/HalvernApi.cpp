#include "HalvernApi.h"

#include "HProjectActions.h"
#include "HalvernSettings.h"

#include "unitclient/GrpcLogSilence.h"

#include "HalvernApiGrpc.grpc.pb.h"

#include <QMutex>

#include <chrono>

#include <google/protobuf/descriptor.h>
#include <grpcpp/grpcpp.h>

namespace api = halvernApiGrpc;
using grpc::ServerContext;
using grpc::Status;

namespace {

constexpr quint32 ErrNotServed = 0x8300100e;

std::string ApiText(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString FromApi(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

void FillSuccess(const ZarRes& res, api::Success* success)
{
    for (int i = 0; i < res.Count(); ++i) {
        if (res.Entry(i).severity >= ZarRes::SevError) {
            success->set_success(false);
            success->set_errcode(res.Entry(0).code);
            success->set_errmsg(ApiText(res.Entry(0).text));
            return;
        }
    }
    success->set_success(true);
    success->set_errcode(0);
    success->set_errmsg(std::string());
}

}  // namespace

// One call at a time: the emitter follows one waiting action.
class HalvernApiService : public api::HalvernApiGrpc::Service
{
public:
    HActionEmit emitter;
    QMutex oneCall;

    // Hands the action to the queue and waits until it was handled; an
    // action no handler took is reported as such.
    void Run(HAction* action, ZarRes& res, bool gui = true)
    {
        bool finished = false;
        action->SetResult(&res);
        action->SetFinishedFlag(&finished);
        action->SetRunInGuiThread(gui);
        const qint32 type = action->Type();
        emitter.EmitAction(action, true);
        if (!finished)
            res.AddEntry(ErrNotServed, QStringLiteral("No handler served the request of type %1.").arg(type),
                         ZarRes::SevError);
    }

    Status Ping(ServerContext*, const api::Value* request, api::Value* reply) override
    {
        reply->set_value(request->value());
        return Status::OK;
    }
    Status SaveProject(ServerContext*, const api::SaveProjectRequest* request, api::Success* reply) override
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        auto* action = new HAHalvernProject;
        action->saveAs = true;
        action->fileName = FromApi(request->filename());
        Run(action, res, false);
        FillSuccess(res, reply);
        return Status::OK;
    }
    Status Close(ServerContext*, const api::Empty*, api::Success* reply) override
    {
        emitter.EmitAction(new HAction(HActionType::CloseApplication), false);
        reply->set_success(true);
        return Status::OK;
    }
    Status SetAbsoluteIpProjects(ServerContext*, const api::Enable* request, api::Success* reply) override
    {
        WriteAbsolutePaths(request->enable());
        reply->set_success(true);
        return Status::OK;
    }

    Status AddDrune(ServerContext*, const api::AddDruneRequest* r, api::Success* reply) override
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        QHostAddress address(FromApi(r->ipaddress()));
        auto* action = new HADrune(HADrune::Add);
        action->column = r->drunecolumn();
        action->newName = FromApi(r->name());
        action->address = &address;
        Run(action, res);
        FillSuccess(res, reply);
        return Status::OK;
    }
    Status RemoveDrune(ServerContext*, const api::RemoveDruneRequest* r, api::Success* reply) override
    {
        return Drune(HADrune::Remove, reply, [r](HADrune* a) {
            a->column = r->drunecolumn();
            a->druneName = FromApi(r->name());
        });
    }
    Status RenameDrune(ServerContext*, const api::RenameDruneRequest* r, api::Success* reply) override
    {
        return Drune(HADrune::Rename, reply, [r](HADrune* a) {
            a->druneName = FromApi(r->oldname());
            a->newName = FromApi(r->newname());
        });
    }
    Status GetIpAddress(ServerContext*, const api::GetIpAddressRequest* r, api::GetIpAddressReply* reply) override
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        QHostAddress address;
        auto* action = new HADrune(HADrune::GetAddress);
        action->druneName = FromApi(r->drunename());
        action->address = &address;
        Run(action, res);
        reply->set_ipaddress(ApiText(address.isNull() ? QString() : address.toString()));
        FillSuccess(res, reply->mutable_success());
        return Status::OK;
    }
    Status SetIpAddress(ServerContext*, const api::SetIpAddressRequest* r, api::Success* reply) override
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        QHostAddress address(FromApi(r->ipaddress()));
        auto* action = new HADrune(HADrune::SetAddress);
        action->druneName = FromApi(r->drunename());
        action->address = &address;
        Run(action, res);
        FillSuccess(res, reply);
        return Status::OK;
    }
    Status GetDruneState(ServerContext*, const api::GetDruneStateRequest* r, api::GetDruneStateReply* reply) override
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        QString text;
        auto* action = new HADrune(HADrune::GetState);
        action->druneName = FromApi(r->drunename());
        action->text = &text;
        Run(action, res);
        reply->set_state(ApiText(text));
        FillSuccess(res, reply->mutable_success());
        return Status::OK;
    }
    Status RecheckDruneState(ServerContext*, const api::RecheckDruneStateRequest* r, api::Success* reply) override
    {
        return Drune(HADrune::RecheckState, reply, [r](HADrune* a) { a->druneName = FromApi(r->drunename()); });
    }

    Status AddIp(ServerContext*, const api::AddIpRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::Add, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->newIpName = FromApi(r->ipname());
            a->projectFile = FromApi(r->projectfile());
            a->slotNr = r->slotnr();
            a->connectorNr = r->connectornr();
        });
    }
    Status RemoveIp(ServerContext*, const api::RemoveIpRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::Remove, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->ipName = FromApi(r->ipname());
        });
    }
    Status RenameIp(ServerContext*, const api::RenameIpRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::Rename, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->ipName = FromApi(r->oldipname());
            a->newIpName = FromApi(r->newipname());
        });
    }
    Status GetIpProjectFile(ServerContext*, const api::GetIpProjectFileRequest* r,
                            api::GetIpProjectFileReply* reply) override
    {
        const QString text = IpText(HAIp::GetProjectFile, r->drunename(), r->ipname(), reply->mutable_success());
        reply->set_projectfile(ApiText(text));
        return Status::OK;
    }
    Status SetIpProjectFile(ServerContext*, const api::SetIpProjectFileRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::SetProjectFile, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->ipName = FromApi(r->ipname());
            a->projectFile = FromApi(r->projectfile());
        });
    }
    Status GetIpSlot(ServerContext*, const api::GetIpSlotRequest* r, api::GetIpSlotReply* reply) override
    {
        const QString text = IpText(HAIp::GetSlot, r->drunename(), r->ipname(), reply->mutable_success());
        reply->set_slotnr(text.toInt());
        return Status::OK;
    }
    Status SetIpSlot(ServerContext*, const api::SetIpSlotRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::SetSlot, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->ipName = FromApi(r->ipname());
            a->slotNr = r->slotnr();
        });
    }
    Status GetIpConnector(ServerContext*, const api::GetIpConnectorRequest* r, api::GetIpConnectorReply* reply) override
    {
        const QString text = IpText(HAIp::GetConnector, r->drunename(), r->ipname(), reply->mutable_success());
        reply->set_connectornr(text.toInt());
        return Status::OK;
    }
    Status SetIpConnector(ServerContext*, const api::SetIpConnectorRequest* r, api::Success* reply) override
    {
        return Ip(HAIp::SetConnector, reply, [r](HAIp* a) {
            a->druneName = FromApi(r->drunename());
            a->ipName = FromApi(r->ipname());
            a->connectorNr = r->connectornr();
        });
    }

private:
    // A request whose reply is a Success alone.
    template <typename RequestAction>
    Status Request(qint32 type, api::Success* reply, const std::function<void(RequestAction*)>& fill)
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        auto* action = new RequestAction(type);
        fill(action);
        Run(action, res);
        FillSuccess(res, reply);
        return Status::OK;
    }
    Status Drune(qint32 type, api::Success* reply, const std::function<void(HADrune*)>& fill)
    {
        return Request<HADrune>(type, reply, fill);
    }
    Status Ip(qint32 type, api::Success* reply, const std::function<void(HAIp*)>& fill)
    {
        return Request<HAIp>(type, reply, fill);
    }
    QString IpText(qint32 type, const std::string& druneName, const std::string& ipName, api::Success* success)
    {
        QMutexLocker locker(&oneCall);
        ZarRes res;
        QString text;
        auto* action = new HAIp(type);
        action->druneName = FromApi(druneName);
        action->ipName = FromApi(ipName);
        action->text = &text;
        Run(action, res);
        FillSuccess(res, success);
        return text;
    }
};

HalvernApi::HalvernApi(QObject* parent) : QObject(parent), service(new HalvernApiService)
{
    connect(&service->emitter, &HActionEmit::Action, this, &HalvernApi::Action, Qt::DirectConnection);
}

HalvernApi::~HalvernApi()
{
    // Without a deadline the shut-down waits for every client to drop its
    // connection: a script that asked Close and holds its channel kept the
    // program for seconds. Calls queued before the close have run by now.
    if (server)
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(500));
}

bool HalvernApi::AllInterfaces()
{
    return MakeHalvernSettings()->value(QStringLiteral("Api/AllInterfaces"), false).toBool();
}

void HalvernApi::SetAllInterfaces(bool value)
{
    MakeHalvernSettings()->setValue(QStringLiteral("Api/AllInterfaces"), value);
}

ZarRes HalvernApi::StartServer(quint16 port)
{
    if (server) {
        server->Shutdown();
        server.reset();
    }
    // Halvern accepts the API's connections itself, each noted before gRPC
    // reads it: who calls is told by the connection the call comes on.
    // Bound without SO_REUSEPORT: a second Halvern on the port does not
    // start, rather than split the calls with the first.
    auto started = std::make_unique<ZarGuardedServer>(
        QStringLiteral("Halvern API"), ConnectionLimits,
        [this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); });
    bool bound = started->Listen(AllInterfaces() ? QStringLiteral("::") : QStringLiteral("127.0.0.1"), port);
    grpc::ServerBuilder builder;
    checked = CheckedService(
        service.get(),
        google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(api::HalvernApiGrpc::service_full_name()),
        SameUserCheck([this](const QString& line) { Q_EMIT Log(line, ZarLog::Warning, false); }, AllInterfaces(),
                      peerLookup));
    builder.RegisterService(checked.get());
    if (bound) {
        const GrpcLogSilence quiet;
        bound = started->Start(builder, HandshakeMs);
    }
    if (bound) {
        server = std::move(started);
        Q_EMIT Log(QStringLiteral("Halvern API interface started on port %1.").arg(port), ZarLog::Info, false);
    } else {
        Q_EMIT Log(QStringLiteral("Failed to start the Halvern API interface on port %1.").arg(port), ZarLog::Error,
                   false);
        Q_EMIT CloseApp();
    }
    return ZarRes();
}
