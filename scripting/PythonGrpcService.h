// The server of the scripting API. It pulls in the generated gRPC code, so
// only .cpp files of this folder include it.
#pragma once

#include "PythonGrpcServiceBase.h"

#include "Python.grpc.pb.h"

class ScriptCmdReply;

class PythonGrpcService : public PythonGrpcServiceBase, public pythonGrpc::PythonGrpc::Service
{
public:
    PythonGrpcService(ScriptCmdHandler* handler, QObject* parent = nullptr);
    ~PythonGrpcService() override;

    grpc::Status Ping(grpc::ServerContext* context, const pythonGrpc::PingRequest* request,
                      pythonGrpc::PingReply* response) override;
    grpc::Status ShowGui(grpc::ServerContext* context, const pythonGrpc::Empty* request,
                         pythonGrpc::Empty* response) override;
    grpc::Status HideGui(grpc::ServerContext* context, const pythonGrpc::Empty* request,
                         pythonGrpc::Empty* response) override;
    grpc::Status WaitGuiClosed(grpc::ServerContext* context, const pythonGrpc::WaitGuiClosedRequest* request,
                               pythonGrpc::WaitGuiClosedReply* response) override;
    grpc::Status Close(grpc::ServerContext* context, const pythonGrpc::Empty* request,
                       pythonGrpc::Success* response) override;

private:
    // Makes the path the stored context of the root, unless the reply
    // already failed.
    void SetContext(const QString& path, ScriptCmdReply& reply);
    void Send(const QString& verb, const QString& path, const QString& args, ScriptCmdReply& reply);
};
