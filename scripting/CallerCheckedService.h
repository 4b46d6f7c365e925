// A gRPC service that serves one caller only. It stands in front of a
// service of generated code, method by method, and answers every call that
// does not name the uuid in its metadata (CallerUuid::Key) with
// PERMISSION_DENIED before the service sees the call or its messages.
// Register it with the server in place of the service it fronts; the
// fronted service must outlive it and is not registered itself.
#pragma once

#include <QUuid>

#include <memory>

namespace google {
namespace protobuf {
class ServiceDescriptor;
}
}  // namespace google

namespace grpc {
class Service;
}

// service: the generated service's implementation whose methods were added
// in the order of the descriptor's methods (as generated code adds them).
// A null uuid accepts nobody.
std::unique_ptr<grpc::Service> CallerCheckedService(grpc::Service* service,
                                                    const google::protobuf::ServiceDescriptor* descriptor,
                                                    const QUuid& callerUuid);
