#include "DcKhClient.h"

#include "DcErrorCodes.h"
#include "DcErrorMessages.h"
#include "DcGrpcInternal.h"

#include "KhGrpc.grpc.pb.h"

#include <QIODevice>

using namespace DcGrpc;

struct DcKhClient::Impl
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<khGrpc::KhGrpc::Stub> stub;
};

DcKhClient::DcKhClient() : d(new Impl)
{
    RegisterDcErrorMessages();
}

DcKhClient::~DcKhClient() = default;

ZarRes DcKhClient::Connect(const QString& host, quint32 port)
{
    ZarRes res;
    d->channel = CreateChannel(TargetText(host, port));
    if (d->channel)
        d->stub = khGrpc::KhGrpc::NewStub(d->channel);
    if (!d->stub)
        res.AddErrorCode(DcErr::ChannelCreate);
    return res;
}

bool DcKhClient::IsConnected() const
{
    return bool(d->stub);
}

ZarRes DcKhClient::Ping(quint32 pingId, int deadlineMs, QString* name, QString* serialNumber)
{
    ZarRes res;
    if (!d->stub) {
        res.AddErrorCode(DcErr::Ping);
        return res;
    }
    grpc::ClientContext ctx;
    SetDeadline(ctx, deadlineMs);
    khGrpc::PingRequest req;
    req.set_pingid(pingId);
    khGrpc::PingReply reply;
    const grpc::Status status = d->stub->Ping(&ctx, req, &reply);
    if (!status.ok() || reply.pongid() != pingId) {
        res.AddErrorCode(DcErr::Ping);
        return res;
    }
    if (name)
        *name = QStr(reply.name());
    if (serialNumber)
        *serialNumber = QStr(reply.serialnumber());
    return res;
}

ZarRes DcKhClient::Restart(const DcRestartRequest& request, const MessageHandler& onMessage)
{
    ZarRes res;
    if (!d->stub) {
        res.AddErrorCode(DcErr::ChannelCreate);
        return res;
    }
    khGrpc::RestartRequest req;
    req.set_stopserversw(request.stopServerSw);
    req.set_restartserversw(request.restartServerSw);
    req.set_reboot(request.reboot);
    req.set_shutdown(request.shutdown);
    req.set_delay(request.delay);
    req.set_force(request.force);
    req.set_requireslogin(request.requiresLogin);
    req.mutable_login()->set_username(Std(request.userName));
    req.mutable_login()->set_password(Std(request.password));
    grpc::ClientContext ctx;
    std::unique_ptr<grpc::ClientReader<khGrpc::RestartReply>> reader(d->stub->Restart(&ctx, req));
    khGrpc::RestartReply reply;
    while (reader->Read(&reply)) {
        if (!reply.message().empty() && onMessage)
            onMessage(QStr(reply.message()), reply.messagetype());
        if (reply.done() && !reply.success() && reply.res().errorcode() != 0)
            res.AddError(quint32(reply.res().errorcode()), QStr(reply.res().errormessage()));
    }
    const grpc::Status status = reader->Finish();
    if (!status.ok())
        AddStatusError(res, status, "Restart");
    return res;
}

ZarRes DcKhClient::SystemUpdate(QIODevice& source, qint64 size, bool dryRun, const MessageHandler& onMessage,
                                const std::function<void()>& onSent)
{
    ZarRes res;
    if (!d->stub) {
        res.AddErrorCode(DcErr::ChannelCreate);
        return res;
    }
    grpc::ClientContext ctx;
    std::unique_ptr<grpc::ClientReaderWriter<khGrpc::SystemUpdateRequest, khGrpc::SystemUpdateReply>> stream(
        d->stub->SystemUpdate(&ctx));
    QByteArray buffer;
    qint64 remaining = size;
    bool first = true;
    bool written = true;
    while (remaining > 0 && written) {
        const qint64 n = qMin(remaining, UpdateChunkBytes);
        buffer.resize(int(n));
        if (source.read(buffer.data(), n) != n) {
            res.AddErrorCode(DcErr::UpdateFileNotReadable);
            written = false;
            break;
        }
        remaining -= n;
        khGrpc::SystemUpdateRequest req;
        req.set_start(first);
        req.set_last(remaining == 0);
        req.set_data(buffer.constData(), size_t(n));
        req.set_dryrun(dryRun);
        written = stream->Write(req);
        first = false;
    }
    if (!written) {
        ctx.TryCancel();
        stream->Finish();
        if (!res.HasError())
            res.AddErrorCode(DcErr::UpdateFailed);
        return res;
    }
    stream->WritesDone();
    if (onSent)
        onSent();
    khGrpc::SystemUpdateReply reply;
    bool done = false;
    while (stream->Read(&reply)) {
        if (!reply.message().empty() && onMessage)
            onMessage(QStr(reply.message()), reply.messagetype());
        if (reply.done()) {
            done = true;
            if (!reply.success())
                res.AddErrorCode(DcErr::UpdateFailed);
            break;
        }
    }
    // Only the unit's final reply tells that the update went through; a
    // stream that ends without one failed, whatever its status says.
    if (done)
        ctx.TryCancel();
    const grpc::Status status = stream->Finish();
    if (!done) {
        res.AddErrorCode(DcErr::UpdateFailed);
        if (!status.ok())
            AddStatusError(res, status, "SystemUpdate");
    }
    return res;
}
