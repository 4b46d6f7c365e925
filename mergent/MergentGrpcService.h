// The fusion service's call handlers (MergentGrpc of Mergent.proto). It
// brings in the generated code: only .cpp files of this folder include it.
#pragma once

#include "MergentGrpcServiceBase.h"

#include "Mergent.grpc.pb.h"

#include <QUuid>

class MergentGrpcService final : public mergentGrpc::MergentGrpc::Service, public MergentGrpcServiceBase
{
public:
    // Calls are accepted only from the caller that names this uuid in its
    // metadata (MergentGrpcIntf::CallerUuidKey); set before serving.
    explicit MergentGrpcService(const QUuid& caller = QUuid()) : caller(caller) {}
    void SetCaller(const QUuid& uuid) { caller = uuid; }

    grpc::Status LoadProjectFile(grpc::ServerContext* context,
                                 grpc::ServerReader<mergentGrpc::LoadProjectFileRequest>* reader,
                                 mergentGrpc::Success* reply) override;
    grpc::Status Run(grpc::ServerContext* context, const mergentGrpc::Empty* request,
                     mergentGrpc::Success* reply) override;
    grpc::Status GetProgress(grpc::ServerContext* context, const mergentGrpc::Empty* request,
                             mergentGrpc::ProgressReply* reply) override;
    grpc::Status Close(grpc::ServerContext* context, const mergentGrpc::Empty* request,
                       mergentGrpc::Success* reply) override;

private:
    // OK for the caller that started this tool, PERMISSION_DENIED otherwise.
    grpc::Status CheckCaller(const grpc::ServerContext* context) const;

    QUuid caller;
};
