#include "CheckedService.h"

#include "common/CallerUuid.h"
#include "common/RepeatedRefusals.h"
#include "common/TcpSocketTable.h"

#include <google/protobuf/descriptor.h>
#include <grpc/byte_buffer.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/rpc_service_method.h>
#include <grpcpp/support/method_handler.h>

#include <QElapsedTimer>
#include <QHostAddress>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

using grpc::internal::MethodHandler;
using grpc::internal::RpcMethod;

// grpc::Service gives a method's handler to derived classes only; the front
// borrows the handlers of the service it stands for.
struct ServiceHandlerAccess : grpc::Service
{
    static MethodHandler* Of(grpc::Service* service, int index)
    {
        return (service->*(&ServiceHandlerAccess::GetHandler))(index);
    }
};

// One method of the front: the caller is checked before the service's own
// handler is given the call. A method with a request message gets its bytes
// undecoded (Deserialize below), so that nothing of a refused caller is
// decoded; the service's handler decodes them once the caller is known.
class CheckHandler final : public MethodHandler
{
public:
    CheckHandler(MethodHandler* handler, bool hasRequest, std::string method, CallCheck check)
        : handler(handler), hasRequest(hasRequest), method(std::move(method)), check(std::move(check))
    {
    }

    void RunHandler(const HandlerParameter& param) override
    {
        auto* bytes = static_cast<grpc_byte_buffer*>(param.request);
        const std::string refusal = check(*param.server_context, method);
        if (!refusal.empty()) {
            if (bytes)
                grpc_byte_buffer_destroy(bytes);
            // gRPC's own handler of a refused method; it answers before it
            // returns, so one made for this call will do.
            grpc::internal::ErrorMethodHandler<grpc::StatusCode::PERMISSION_DENIED>(refusal).RunHandler(param);
            return;
        }
        if (!hasRequest) {
            handler->RunHandler(param);
            return;
        }
        grpc::Status status;
        void* handlerData = nullptr;
        void* request = handler->Deserialize(param.call->call(), bytes, &status, &handlerData);
        handler->RunHandler(
            HandlerParameter(param.call, param.server_context, request, status, handlerData, param.call_requester));
    }

    void* Deserialize(grpc_call*, grpc_byte_buffer* req, grpc::Status* status, void**) override
    {
        *status = grpc::Status::OK;
        return req;
    }

private:
    MethodHandler* handler;
    const bool hasRequest;
    const std::string method;
    const CallCheck check;
};

class CheckFront final : public grpc::Service
{
public:
    CheckFront(grpc::Service* service, const google::protobuf::ServiceDescriptor* descriptor, const CallCheck& check)
    {
        for (int i = 0; i < descriptor->method_count(); ++i) {
            const google::protobuf::MethodDescriptor* method = descriptor->method(i);
            const RpcMethod::RpcType type =
                method->client_streaming()
                    ? (method->server_streaming() ? RpcMethod::BIDI_STREAMING : RpcMethod::CLIENT_STREAMING)
                    : (method->server_streaming() ? RpcMethod::SERVER_STREAMING : RpcMethod::NORMAL_RPC);
            const bool hasRequest = type == RpcMethod::NORMAL_RPC || type == RpcMethod::SERVER_STREAMING;
            names.push_back("/" + descriptor->full_name() + "/" + method->name());
            AddMethod(new grpc::internal::RpcServiceMethod(
                names.back().c_str(), type,
                new CheckHandler(ServiceHandlerAccess::Of(service, i), hasRequest, names.back(), check)));
        }
    }

private:
    // A method keeps a pointer to its name.
    std::deque<std::string> names;
};

// What the calls of one same-user check share: its log and its count of
// refusals.
struct SameUserState
{
    std::function<void(const QString&)> log;
    bool otherMachines = false;
    PeerOwnerLookup lookup;
    uint self = 0;
    std::mutex mutex;
    RepeatedRefusals refusals;
    QElapsedTimer clock;

    void Refused(const QString& kind, const QString& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const qint64 now = clock.elapsed();
        for (const RepeatedRefusals::Count& count : refusals.Due(now))
            log(QStringLiteral("Refused %1 more calls of callers who are not this program's user within %2 s.")
                    .arg(count.refusals)
                    .arg(refusals.WindowMs() / 1000));
        if (refusals.Refused(kind, now))
            log(line);
    }
};

}  // namespace

std::unique_ptr<grpc::Service> CheckedService(grpc::Service* service,
                                              const google::protobuf::ServiceDescriptor* descriptor, CallCheck check)
{
    return std::make_unique<CheckFront>(service, descriptor, check);
}

CallCheck CallerUuidCheck(const QUuid& callerUuid)
{
    return [callerUuid](const grpc::ServerContextBase& context, const std::string&) -> std::string {
        const auto range = context.client_metadata().equal_range(CallerUuid::Key);
        bool named = false;
        for (auto it = range.first; it != range.second; ++it) {
            if (!CallerUuid::Matches(callerUuid, QString::fromUtf8(it->second.data(), int(it->second.size()))))
                return "The call does not name the uuid this program was started with.";
            named = true;
        }
        return named ? std::string() : "The call does not name the uuid this program was started with.";
    };
}

CallCheck SameUserCheck(std::function<void(const QString& line)> log, bool otherMachines, PeerOwnerLookup lookup)
{
    auto state = std::make_shared<SameUserState>();
    state->log = std::move(log);
    state->otherMachines = otherMachines;
    state->lookup = lookup ? std::move(lookup) : PeerOwnerLookup(TcpSocketTable::OwnerOfCaller);
    state->self = uint(::geteuid());
    state->clock.start();
    return [state](const grpc::ServerContextBase& context, const std::string& method) -> std::string {
        const QString peer = QString::fromStdString(context.peer());
        QHostAddress address;
        quint16 port = 0;
        const bool named = TcpSocketTable::ParseGrpcPeer(peer, &address, &port);
        const std::optional<uint> owner = named ? state->lookup(address, port) : std::nullopt;
        if (owner && *owner == state->self)
            return std::string();
        QString why;
        if (owner) {
            why = QStringLiteral("its socket belongs to user %1, not to user %2, who runs this program")
                      .arg(*owner)
                      .arg(state->self);
        } else if (named && !TcpSocketTable::OfThisMachine(address)) {
            if (state->otherMachines)
                return std::string();
            why = QStringLiteral("it comes from another machine");
        } else {
            why = QStringLiteral("its socket is not among this machine's, so its user cannot be told");
        }
        state->Refused(owner ? QString::number(*owner) : QString(),
                       QStringLiteral("Refused the call %1 from %2: %3.")
                           .arg(QString::fromStdString(method), peer.left(64), why));
        return "This program serves the calls of the user it runs as only.";
    };
}

CallCheck BothChecks(CallCheck first, CallCheck second)
{
    return [first, second](const grpc::ServerContextBase& context, const std::string& method) {
        std::string refusal = first(context, method);
        return refusal.empty() ? second(context, method) : refusal;
    };
}
