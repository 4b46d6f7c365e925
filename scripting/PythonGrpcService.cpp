// The service's steps, the calls on the program itself (ping, window,
// close), on the project and on the unit connection, and the event stream.
// The capture calls are in PythonGrpcServiceCapture.cpp, the export and
// transfer calls in PythonGrpcServiceTransfer.cpp.
#include "PythonGrpcService.h"

#include "PythonApiText.h"
#include "common/ScriptCmd.h"

#include <QElapsedTimer>
#include <QThread>

using namespace pythonGrpc;

PythonGrpcService::PythonGrpcService(ScriptCmdHandler* handler, QObject* parent)
    : PythonGrpcServiceBase(handler, parent)
{
}

PythonGrpcService::~PythonGrpcService() = default;

// ---------------------------------------------------------------------------
// Steps

void PythonGrpcService::Send(const QString& verb, const QString& path, const QString& args, ScriptCmdReply& reply,
                             ScriptCmdExtension* extension)
{
    ScriptCmd cmd(verb, path, args);
    cmd.setExtension(extension);
    RunOnGui(cmd, reply);
}

void PythonGrpcService::SetContext(const QString& path, ScriptCmdReply& reply)
{
    if (reply.code() != 0)
        return;
    Send(QStringLiteral("set_property"), QStringLiteral("context"), path, reply);
}

void PythonGrpcService::Set(const QString& name, const QString& value, ScriptCmdReply& reply)
{
    Send(QStringLiteral("set_property"), name, value, reply);
}

void PythonGrpcService::Get(const QString& name, ScriptCmdReply& reply)
{
    Send(QStringLiteral("get_property"), name, QString(), reply);
}

void PythonGrpcService::Exec(const QString& name, const QString& args, ScriptCmdReply& reply,
                             ScriptCmdExtension* extension)
{
    Send(QStringLiteral("execute"), name, args, reply, extension);
}

void PythonGrpcService::SetOne(const QString& path, const QString& name, const QString& value, Success* response)
{
    ScriptCmdReply reply;
    SetContext(path, reply);
    Set(name, value, reply);
    FillSuccess(reply, response);
}

void PythonGrpcService::ExecOne(const QString& path, const QString& name, const QString& args, Success* response)
{
    ScriptCmdReply reply;
    SetContext(path, reply);
    Exec(name, args, reply);
    FillSuccess(reply, response);
}

QString PythonGrpcService::GetOne(const QString& path, const QString& name)
{
    ScriptCmdReply reply;
    SetContext(path, reply);
    Get(name, reply);
    return reply.result();
}

void PythonGrpcService::FillSuccess(const ScriptCmdReply& reply, Success* success)
{
    success->set_success(reply.code() == 0);
    success->set_errcode(reply.code());
    success->set_errmsg(reply.message().toStdString());
}

QString PythonGrpcService::BoolText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

bool PythonGrpcService::TrueTest(const ScriptCmdReply& reply)
{
    return reply.result() == QLatin1String("true");
}

// ---------------------------------------------------------------------------
// The program

grpc::Status PythonGrpcService::Ping(grpc::ServerContext*, const PingRequest* request, PingReply* response)
{
    Q_EMIT Log(QStringLiteral("Received ping with id 0x%1.").arg(request->pingid(), 8, 16, QLatin1Char('0')),
               ZarLog::Info, false);
    response->set_pongid(request->pingid());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::ShowGui(grpc::ServerContext*, const Empty*, Empty*)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(QString(), reply);
    Set(QStringLiteral("show_gui"), QStringLiteral("true"), reply);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::HideGui(grpc::ServerContext*, const Empty*, Empty*)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(QString(), reply);
    Set(QStringLiteral("show_gui"), QStringLiteral("false"), reply);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::WaitGuiClosed(grpc::ServerContext*, const WaitGuiClosedRequest* request,
                                              WaitGuiClosedReply* response)
{
    response->set_timeout(PythonGrpcServiceBase::WaitGuiClosed(request->timeout()));
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::Close(grpc::ServerContext*, const Empty*, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    // The root accepts close only while no context is stored.
    SetContext(QString(), reply);
    Exec(QStringLiteral("close"), QString(), reply);
    response->set_success(reply.code() == 0);
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Project and unit connection. A request without an action flag sends
// nothing and answers the default Success (false, code 0).

grpc::Status PythonGrpcService::ProjectFile(grpc::ServerContext*, const ProjectFileAction* request,
                                            Success* response)
{
    const auto call = HoldCall();
    const QString verb = request->open()    ? QStringLiteral("open")
                         : request->save()  ? QStringLiteral("save")
                         : request->close() ? QStringLiteral("close")
                                            : QString();
    if (!verb.isEmpty())
        ExecOne(PythonApiPath::Project, verb, QString::fromStdString(request->filename()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::DruneConnection(grpc::ServerContext*, const DruneConnectionRequest* request,
                                                Success* response)
{
    const auto call = HoldCall();
    const QString verb = request->connect()      ? QStringLiteral("connect")
                         : request->disconnect() ? QStringLiteral("disconnect")
                                                 : QString();
    if (verb.isEmpty())
        return grpc::Status::OK;
    // Words with blanks go in double quotes, as the Tcl console passes them.
    QStringList words;
    for (const std::string& word : {request->ipaddress(), request->username(), request->userpassword()}) {
        const QString text = QString::fromStdString(word);
        words.append(text.contains(QLatin1Char(' ')) ? QLatin1Char('"') + text + QLatin1Char('"') : text);
    }
    const QString args = words.join(QLatin1Char(' '));
    ExecOne(PythonApiPath::Drune, verb, args, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SessionConnection(grpc::ServerContext*, const SessionConnectionRequest* request,
                                                  Success* response)
{
    const auto call = HoldCall();
    const QString verb = request->connect()      ? QStringLiteral("connect")
                         : request->disconnect() ? QStringLiteral("disconnect")
                         : request->reconnect()  ? QStringLiteral("reconnect")
                                                 : QString();
    if (verb.isEmpty())
        return grpc::Status::OK;
    QString args = QString::number(request->uuid());
    if (request->has_closeclient() && request->closeclient())
        args += QStringLiteral(" closeClient");
    ExecOne(PythonApiPath::Session, verb, args, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::IpConnection(grpc::ServerContext*, const IpConnectionRequest* request,
                                             Success* response)
{
    const auto call = HoldCall();
    const QString verb = request->connect()      ? QStringLiteral("connect")
                         : request->disconnect() ? QStringLiteral("disconnect")
                                                 : QString();
    if (!verb.isEmpty())
        ExecOne(PythonApiPath::Ip, verb, QString(), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::IpLinkUp(grpc::ServerContext*, const Empty*, LinkUp* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::Ip, reply);
    Exec(QStringLiteral("up"), QString(), reply);
    response->set_up(reply.result() == QLatin1String("up"));
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::IpValid(grpc::ServerContext* context, const Empty*, IpValidReply* response)
{
    // Waits until the IP's identification has been read, then asks whether
    // it is valid. A failed attempt does not end the wait; only the time
    // (or a caller that has gone away).
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (timer.elapsed() >= IpValidWaitMs || context->IsCancelled()) {
            response->set_valid(false);
            return grpc::Status::OK;
        }
        ScriptCmdReply attempt;
        {
            // Each question holds its context step; the pause between them
            // leaves the other clients their turn.
            const auto call = HoldCall();
            SetContext(PythonApiPath::Ip, attempt);
            Exec(QStringLiteral("id_read"), QString(), attempt);
        }
        if (TrueTest(attempt))
            break;
        QThread::msleep(IpValidPollMs);
    }
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::Ip, reply);
    Exec(QStringLiteral("valid"), QString(), reply);
    response->set_valid(TrueTest(reply));
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetCaptureFolder(grpc::ServerContext*, const Empty*, Name* response)
{
    const auto call = HoldCall();
    response->set_name(GetOne(PythonApiPath::Session, QStringLiteral("capture_folder")).toStdString());
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// The event stream

grpc::Status PythonGrpcService::MsgStream(grpc::ServerContext*,
                                          grpc::ServerReaderWriter<MsgStreamReply, MsgStreamRequest>* stream)
{
    msgStream.Run(stream);
    return grpc::Status::OK;
}
