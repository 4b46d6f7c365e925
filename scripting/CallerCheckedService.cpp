#include "CallerCheckedService.h"

#include "common/CallerUuid.h"

#include <google/protobuf/descriptor.h>
#include <grpc/byte_buffer.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/rpc_service_method.h>
#include <grpcpp/support/method_handler.h>

#include <deque>
#include <string>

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
class CallerCheckHandler final : public MethodHandler
{
public:
    CallerCheckHandler(MethodHandler* handler, bool hasRequest, const QUuid& uuid)
        : handler(handler), hasRequest(hasRequest), uuid(uuid),
          refusal("The call does not name the uuid this program was started with.")
    {
    }

    void RunHandler(const HandlerParameter& param) override
    {
        auto* bytes = static_cast<grpc_byte_buffer*>(param.request);
        if (!Allowed(*param.server_context)) {
            if (bytes)
                grpc_byte_buffer_destroy(bytes);
            refusal.RunHandler(param);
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
    bool Allowed(const grpc::ServerContextBase& context) const
    {
        const auto range = context.client_metadata().equal_range(CallerUuid::Key);
        bool named = false;
        for (auto it = range.first; it != range.second; ++it) {
            if (!CallerUuid::Matches(uuid, QString::fromUtf8(it->second.data(), int(it->second.size()))))
                return false;
            named = true;
        }
        return named;
    }

    MethodHandler* handler;
    const bool hasRequest;
    const QUuid uuid;
    grpc::internal::ErrorMethodHandler<grpc::StatusCode::PERMISSION_DENIED> refusal;
};

class CallerCheckFront final : public grpc::Service
{
public:
    CallerCheckFront(grpc::Service* service, const google::protobuf::ServiceDescriptor* descriptor,
                     const QUuid& uuid)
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
                new CallerCheckHandler(ServiceHandlerAccess::Of(service, i), hasRequest, uuid)));
        }
    }

private:
    // A method keeps a pointer to its name.
    std::deque<std::string> names;
};

}  // namespace

std::unique_ptr<grpc::Service> CallerCheckedService(grpc::Service* service,
                                                    const google::protobuf::ServiceDescriptor* descriptor,
                                                    const QUuid& callerUuid)
{
    return std::make_unique<CallerCheckFront>(service, descriptor, callerUuid);
}
