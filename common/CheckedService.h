// A gRPC service that serves only the callers a check lets through. It
// stands in front of a service of generated code, method by method, and
// answers every call the check refuses with PERMISSION_DENIED before the
// service sees the call or its messages. Register it with the server in
// place of the service it fronts; the fronted service must outlive it and is
// not registered itself.
#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QHostAddress;

namespace google {
namespace protobuf {
class ServiceDescriptor;
}
}  // namespace google

namespace grpc {
class Service;
class ServerContextBase;
}  // namespace grpc

// Why a call of the method ("/package.Service/Rpc") is refused, or an empty
// text when it is served. Called on the server's threads, for every call.
using CallCheck = std::function<std::string(const grpc::ServerContextBase& context, const std::string& method)>;

// service: the generated service's implementation whose methods were added
// in the order of the descriptor's methods (as generated code adds them).
std::unique_ptr<grpc::Service> CheckedService(grpc::Service* service,
                                              const google::protobuf::ServiceDescriptor* descriptor, CallCheck check);

// Serves the calls that name the uuid in their metadata (CallerUuid::Key),
// as the program that started this one does. A null uuid accepts nobody.
CallCheck CallerUuidCheck(const QUuid& callerUuid);

// The user that holds a caller's socket (its address and port as the server
// sees them), as TcpSocketTable::OwnerOfCaller tells; tests put another in
// place.
using PeerOwnerLookup = std::function<std::optional<uint>(const QHostAddress& address, quint16 port)>;

// Serves the callers whose socket, as the kernel listed it when their
// connection was accepted (a ZarGuardedServer notes each), belongs to
// the user this process runs as: a script of the same user needs no token,
// another account of this machine is refused, and so is a caller whose
// socket cannot be found though it comes from this machine. A caller from
// another machine (its socket is not this machine's) is served only with
// otherMachines, where a server is opened to the network on purpose. Every
// refusal goes to log (on the server's thread): the first of a window on a
// line of its own, the rest counted into one line.
CallCheck SameUserCheck(std::function<void(const QString& line)> log, bool otherMachines = false,
                        PeerOwnerLookup lookup = PeerOwnerLookup());

// Serves the calls both checks serve; the first refusal is given.
CallCheck BothChecks(CallCheck first, CallCheck second);
