#include "MergentGrpcService.h"

#include "MergentGrpcIntf.h"
#include "MgResultCodes.h"
#include "common/ZarSaveFile.h"

#include <QTemporaryFile>

#include <memory>

grpc::Status MergentGrpcService::CheckCaller(const grpc::ServerContext* context) const
{
    // The service creates folders and deletes files at the paths of the
    // configuration it is sent: only the program that started it may call.
    const auto& metadata = context->client_metadata();
    const auto range = metadata.equal_range(MergentGrpcIntf::CallerUuidKey);
    bool named = false;
    for (auto it = range.first; it != range.second; ++it) {
        if (!MergentGrpcIntf::CallerAllowed(caller, QString::fromUtf8(it->second.data(), int(it->second.size()))))
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "The caller is not the program that started Mergent.");
        named = true;
    }
    if (!named)
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "The call does not name the uuid Mergent was started with.");
    return grpc::Status::OK;
}

grpc::Status MergentGrpcService::LoadProjectFile(grpc::ServerContext* context,
                                                 grpc::ServerReader<mergentGrpc::LoadProjectFileRequest>* reader,
                                                 mergentGrpc::Success* reply)
{
    const grpc::Status allowed = CheckCaller(context);
    if (!allowed.ok())
        return allowed;
    // Shared with the load command, so that the file stays until the window
    // has read it, also when this call stops waiting first.
    auto file = std::make_shared<QTemporaryFile>();
    bool opened = false;
    bool writeFailed = false;
    mergentGrpc::LoadProjectFileRequest message;
    while (reader->Read(&message)) {
        if (message.startoffile()) {
            // A second start begins the file anew.
            opened = opened ? (file->resize(0) && file->seek(0)) : file->open();
            if (!opened)
                break;
        } else if (opened && !writeFailed) {
            // A write that the disk took only in part reports no error: the
            // write of the rest meets the disk's refusal and its reason.
            const std::string& data = message.data();
            for (qint64 done = 0; !writeFailed && done < qint64(data.size());) {
                const qint64 written = file->write(data.data() + done, qint64(data.size()) - done);
                writeFailed = written <= 0;
                done += written;
            }
        }
    }
    const bool flushed = opened && !writeFailed && file->flush();
    if (opened && !writeFailed && !flushed)
        file->flush();  // of a flush that the disk took in part, the rest meets the refusal
    if (flushed) {
        reply->set_success(true);
        auto* load = new MgCmdLoadProject(file->fileName());
        load->keepAlive = file;
        Send(load, MgCmdWaitMode::Wait);
        return grpc::Status::OK;
    }
    const quint32 code = opened ? MgCode::OutputWrite : MgCode::OutputOpen;
    const QString why = file->error() != QFileDevice::NoError ? file->errorString() : QString();
    const QString text = ZarWithReason(opened ? QStringLiteral("Failed to write to output file.")
                                              : QStringLiteral("Failed to open output file."),
                                       why);
    reply->set_success(false);
    reply->set_errcode(qint32(code));
    reply->set_errmsg(text.toStdString());
    return grpc::Status::OK;
}

grpc::Status MergentGrpcService::Run(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply)
{
    const grpc::Status allowed = CheckCaller(context);
    if (!allowed.ok())
        return allowed;
    Send(new MgCmdRequestRun, MgCmdWaitMode::NoWait);
    reply->set_success(true);
    return grpc::Status::OK;
}

grpc::Status MergentGrpcService::GetProgress(grpc::ServerContext* context, const mergentGrpc::Empty*,
                                             mergentGrpc::ProgressReply* reply)
{
    const grpc::Status allowed = CheckCaller(context);
    if (!allowed.ok())
        return allowed;
    FusionProgress progress;
    Send(new MgCmdGetProgress(&progress), MgCmdWaitMode::Wait);
    reply->set_isrunning(progress.running);
    reply->set_progress(progress.progress);
    reply->set_step(0);
    reply->set_totalsteps(0);
    reply->set_progressmessage(progress.message.toStdString());
    reply->set_errcode(qint32(progress.errorCode));
    reply->set_errmsg(progress.errorText.toStdString());
    return grpc::Status::OK;
}

grpc::Status MergentGrpcService::Close(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply)
{
    const grpc::Status allowed = CheckCaller(context);
    if (!allowed.ok())
        return allowed;
    reply->set_success(true);
    Send(new MgCmdRequestClose, MgCmdWaitMode::NoWait);
    return grpc::Status::OK;
}
