// A caller of the scripting API from C++ that names (or does not name) the
// uuid a program was started with, as Halvern names it in every call.
#pragma once

#include "common/CallerUuid.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QString>

#include <chrono>
#include <memory>

namespace ApiCaller {

// A Ping on the channel, with the uuid as console-uuid metadata unless it
// is empty.
inline grpc::Status PingNaming(const std::shared_ptr<grpc::Channel>& channel, const QString& uuid)
{
    auto stub = pythonGrpc::PythonGrpc::NewStub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    if (!uuid.isEmpty())
        context.AddMetadata(CallerUuid::Key, uuid.toStdString());
    pythonGrpc::PingRequest ping;
    ping.set_pingid(9);
    pythonGrpc::PingReply pong;
    return stub->Ping(&context, ping, &pong);
}

inline grpc::Status PingNaming(const QString& target, const QString& uuid)
{
    return PingNaming(grpc::CreateChannel(target.toStdString(), grpc::InsecureChannelCredentials()), uuid);
}

}  // namespace ApiCaller
