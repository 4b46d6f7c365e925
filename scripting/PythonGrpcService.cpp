#include "PythonGrpcService.h"

#include "common/ScriptCmd.h"

PythonGrpcService::PythonGrpcService(ScriptCmdHandler* handler, QObject* parent)
    : PythonGrpcServiceBase(handler, parent)
{
}

PythonGrpcService::~PythonGrpcService() = default;

void PythonGrpcService::Send(const QString& verb, const QString& path, const QString& args, ScriptCmdReply& reply)
{
    ScriptCmd cmd(verb, path, args);
    RunOnGui(cmd, reply);
}

void PythonGrpcService::SetContext(const QString& path, ScriptCmdReply& reply)
{
    if (reply.code() != 0)
        return;
    Send(QStringLiteral("set_property"), QStringLiteral("context"), path, reply);
}

grpc::Status PythonGrpcService::Ping(grpc::ServerContext*, const pythonGrpc::PingRequest* request,
                                     pythonGrpc::PingReply* response)
{
    Q_EMIT Log(QStringLiteral("Received ping with id 0x%1.").arg(request->pingid(), 8, 16, QLatin1Char('0')),
               ZarLog::Info, false);
    response->set_pongid(request->pingid());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::ShowGui(grpc::ServerContext*, const pythonGrpc::Empty*, pythonGrpc::Empty*)
{
    ScriptCmdReply reply;
    SetContext(QString(), reply);
    Send(QStringLiteral("set_property"), QStringLiteral("show_gui"), QStringLiteral("true"), reply);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::HideGui(grpc::ServerContext*, const pythonGrpc::Empty*, pythonGrpc::Empty*)
{
    ScriptCmdReply reply;
    SetContext(QString(), reply);
    Send(QStringLiteral("set_property"), QStringLiteral("show_gui"), QStringLiteral("false"), reply);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::WaitGuiClosed(grpc::ServerContext*, const pythonGrpc::WaitGuiClosedRequest* request,
                                              pythonGrpc::WaitGuiClosedReply* response)
{
    response->set_timeout(PythonGrpcServiceBase::WaitGuiClosed(request->timeout()));
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::Close(grpc::ServerContext*, const pythonGrpc::Empty*, pythonGrpc::Success* response)
{
    ScriptCmdReply reply;
    // The root accepts close only while no context is stored.
    SetContext(QString(), reply);
    Send(QStringLiteral("execute"), QStringLiteral("close"), QString(), reply);
    response->set_success(reply.code() == 0);
    return grpc::Status::OK;
}
