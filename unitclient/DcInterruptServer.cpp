#include "DcInterruptServer.h"

#include "DcErrorCodes.h"
#include "DcGrpcInternal.h"
#include "DcPortRegistry.h"

#include <QMutexLocker>

using namespace DcGrpc;

// Named rather than anonymous: the Impl below holds one, and in a batched
// (unity) compile an anonymous-namespace member type draws a linkage warning.
namespace DcInterruptDetail {

class CallbackService final : public dmtGrpc::DmtCallback::Service
{
public:
    explicit CallbackService(DcInterruptServer* owner, const QString& token) : owner(owner), token(Std(token)) {}

    grpc::Status Interrupt(grpc::ServerContext*, const dmtGrpc::UnitMessage* request, dmtGrpc::InterruptReply*) override
    {
        if (request->token() != token)
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "unknown sender");
        DcUnitMessage message;
        ToUnitMessage(*request, message);
        Q_EMIT owner->UnitMessage(message);
        return grpc::Status::OK;
    }

private:
    DcInterruptServer* owner;
    std::string token;
};

}  // namespace DcInterruptDetail

using DcInterruptDetail::CallbackService;

struct DcInterruptServer::Impl
{
    std::unique_ptr<CallbackService> service;
    std::unique_ptr<grpc::Server> server;
    DcPortRegistry* registry = nullptr;
    quint16 port = 0;
};

DcInterruptServer::DcInterruptServer(QObject* parent) : DcGrpcServiceBase(parent), d(new Impl)
{
    DcUnitMessage::RegisterMetaType();
}

DcInterruptServer::~DcInterruptServer()
{
    Stop();
}

ZarRes DcInterruptServer::Start(const QString& bindAddress, DcPortRegistry& registry, const QString& token)
{
    QMutexLocker lock(mutex);
    ZarRes res;
    if (d->server)
        return res;
    d->service = std::make_unique<CallbackService>(this, token);
    ZarResV<quint16> port = registry.Acquire([&](quint16 wanted) -> quint16 {
        grpc::ServerBuilder builder;
        ConfigureServer(builder);
        int selected = 0;
        builder.AddListeningPort(Std(TargetText(bindAddress, wanted)), grpc::InsecureServerCredentials(), &selected);
        builder.RegisterService(d->service.get());
        std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
        if (!server || selected <= 0)
            return 0;
        d->server = std::move(server);
        return quint16(selected);
    });
    if (port.HasError() || !d->server) {
        res.AddErrorCode(DcErr::InterruptServer);
        res.AddMessages(port);
        d->service.reset();
        return res;
    }
    d->port = port.value;
    d->registry = &registry;
    return res;
}

void DcInterruptServer::Stop()
{
    QMutexLocker lock(mutex);
    if (!d->server)
        return;
    d->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    d->server.reset();
    d->service.reset();
    if (d->registry)
        d->registry->Release(d->port);
    d->registry = nullptr;
    d->port = 0;
}

quint16 DcInterruptServer::Port() const
{
    QMutexLocker lock(mutex);
    return d->port;
}

bool DcInterruptServer::IsRunning() const
{
    QMutexLocker lock(mutex);
    return bool(d->server);
}
