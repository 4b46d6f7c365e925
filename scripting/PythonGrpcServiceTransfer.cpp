// The export and transfer calls of the scripting API: the wave export's
// settings and runs, the project file sent by the client, the capture
// ranges, the probe list, and files and folders on the unit. Calls that move
// more than a few values attach an extension to their command (through
// which the context hands data in or out while it runs) or stream their
// result.
#include "PythonGrpcService.h"

#include "PythonApiText.h"
#include "SceStreams.h"
#include "common/DruneHomePath.h"
#include "common/ScriptCmd.h"
#include "common/ScriptCmdExtensions.h"

using namespace pythonGrpc;
using namespace PythonApiText;

namespace {

constexpr EnumWords SamplesWords = {{WavesExportSamples::AllSamples, "all_samples"},
                                    {WavesExportSamples::VisibleSamples, "visible_samples"},
                                    {WavesExportSamples::RangeOfCapture, "range_of_captures"},
                                    {WavesExportSamples::RangeOfSamples, "range_of_samples"}};
constexpr EnumWords FormatWords = {{WavesExportFormat::Bin, "binary"},
                                   {WavesExportFormat::Csv, "comma_separated_value"},
                                   {WavesExportFormat::CsvDiff, "comma_separated_value_transitions_only"},
                                   {WavesExportFormat::Vcd, "vcd_format"},
                                   {WavesExportFormat::Raw, "raw"}};
constexpr EnumWords RadixWords = {
    {WavesExportRadix::Bin, "binary"}, {WavesExportRadix::Hex, "hexadecimal"}, {WavesExportRadix::UInt, "unsigned_integer"}};

void SetRange(GetCaptureRangeReply::Range* to, const QPair<quint64, quint64>& from)
{
    to->set_min(from.first);
    to->set_max(from.second);
}

}  // namespace

// ---------------------------------------------------------------------------
// Wave export settings. An answer the mapping does not know reads as the
// field's default (the first value).

grpc::Status PythonGrpcService::SetExportWavesSamples(grpc::ServerContext*, const WavesExportSamples* request,
                                                      Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::ExportWaves, QStringLiteral("samples"), WordOf(SamplesWords, request->type()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetExportWavesSamples(grpc::ServerContext*, const Empty*,
                                                      WavesExportSamples* response)
{
    ReadOnGui([&] {
        response->set_type(WavesExportSamples::Type(
            ValueOf(SamplesWords, GetOne(PythonApiPath::ExportWaves, QStringLiteral("samples")), 0)));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetExportWavesRange(grpc::ServerContext*, const WavesExportRange* request,
                                                    Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::ExportWaves, QStringLiteral("range"), QString::fromStdString(request->range()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetExportWavesRange(grpc::ServerContext*, const Empty*, WavesExportRange* response)
{
    ReadOnGui([&] {
        response->set_range(GetOne(PythonApiPath::ExportWaves, QStringLiteral("range")).toStdString());
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetExportWavesFormat(grpc::ServerContext*, const WavesExportFormat* request,
                                                     Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::ExportWaves, QStringLiteral("file_format"), WordOf(FormatWords, request->type()),
           response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetExportWavesFormat(grpc::ServerContext*, const Empty*, WavesExportFormat* response)
{
    ReadOnGui([&] {
        response->set_type(WavesExportFormat::Type(
            ValueOf(FormatWords, GetOne(PythonApiPath::ExportWaves, QStringLiteral("file_format")), 0)));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetExportWavesRadix(grpc::ServerContext*, const WavesExportRadix* request,
                                                    Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::ExportWaves, QStringLiteral("radix"), WordOf(RadixWords, request->type()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetExportWavesRadix(grpc::ServerContext*, const Empty*, WavesExportRadix* response)
{
    ReadOnGui([&] {
        response->set_type(WavesExportRadix::Type(
            ValueOf(RadixWords, GetOne(PythonApiPath::ExportWaves, QStringLiteral("radix")), 0)));
    });
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Wave export runs

grpc::Status PythonGrpcService::ExportWaves(grpc::ServerContext*, const ExportWavesRequest* request,
                                            grpc::ServerWriter<ExportWavesReply>* writer)
{
    const auto call = HoldCall();
    // The export context reports each progress step through the extension,
    // which writes it on the stream while this thread waits.
    SceExportWaves extension(writer);
    ScriptCmdReply reply;
    SetContext(PythonApiPath::ExportWaves, reply);
    if (reply.code() == 0) {
        QStringList names;
        for (const std::string& name : request->wavenames())
            names << QString::fromStdString(name);
        Exec(QStringLiteral("export"), ExportWavesArgument(names), reply, &extension);
    }
    if (reply.code() == 0) {
        // A file on the unit is named as the client addresses it there.
        extension.Finish(DruneHomePath::ToRemote(reply.result()));
    } else {
        ExportWavesReply failed;
        FillSuccess(reply, failed.mutable_success());
        writer->Write(failed);
    }
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::ExportRawWaves(grpc::ServerContext*, const ExportRawWavesRequest*,
                                               ExportRawWavesReply* response)
{
    const auto call = HoldCall();
    SceExportRawWaves extension;
    ScriptCmdReply reply;
    SetContext(PythonApiPath::ExportWaves, reply);
    // The context step echoes its path as the reply's text, and an
    // export_raw that finds nothing to name (a database open in the viewer)
    // leaves the text as it is: the action answers in a reply of its own.
    if (reply.code() == 0) {
        reply = ScriptCmdReply();
        Exec(QStringLiteral("export_raw"), QStringLiteral("SESSION_FOLDER"), reply, &extension);
    }
    if (reply.code() == 0) {
        for (const QString& file : RawExportFiles(reply.result()))
            response->add_filename(file.toStdString());
    }
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Project file, capture ranges and probes

grpc::Status PythonGrpcService::ProjectFileSend(grpc::ServerContext* context,
                                                grpc::ServerReader<ProjectFileSendRequest>* reader,
                                                ProjectFileSendReply* response)
{
    // The whole stream is read before any command, into a temporary file.
    // The first message names the file; data it carries is the file's
    // start, like that of any other message.
    SceTransferProjectFile extension;
    ProjectFileSendRequest piece;
    while (reader->Read(&piece)) {
        if (piece.startoffile())
            extension.SetFileName(QString::fromStdString(piece.filename()));
        extension.AppendContent(QByteArray::fromStdString(piece.data()));
    }
    // A stream the client broke off brought only the file's first part: the
    // project context keeps that only where no file is yet.
    extension.SetComplete(!context->IsCancelled());
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::Project, reply);
    Exec(QStringLiteral("transfer"), QString(), reply, &extension);
    // The caller that broke off reads no answer: the log tells what became
    // of its part.
    if (!extension.Complete())
        Q_EMIT Log(QStringLiteral("A project file transfer broke off after %1 bytes: %2")
                       .arg(extension.ContentSize())
                       .arg(reply.code() == 0 ? QStringLiteral("written as the new file '%1'.").arg(extension.FileName())
                                              : reply.message()),
                   ZarLog::Warning, false);
    FillSuccess(reply, response->mutable_success());
    // Where the project context stored the file.
    response->set_filename(extension.FileName().toStdString());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetCaptureRange(grpc::ServerContext*, const GetCaptureRangeRequest* request,
                                                GetCaptureRangeReply* response)
{
    const auto call = HoldCall();
    // The ranges depend on the capture unit, the transfer mode and the
    // samples per capture: these are set first, and stay set. Once a step
    // has failed the rest is left out: with the context step skipped, a
    // setting would reach whatever context was stored before (and a unit
    // that does not exist must not change the settings of another).
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->cuname()), reply);
    if (reply.code() == 0)
        CmdSetTransferMode(request->has_transfertype() && request->transfertype().type() != TransferType::Burst,
                           reply);
    if (reply.code() == 0) {
        SetContext(PythonApiPath::CaptureData, reply);
        Set(QStringLiteral("samples_per_capture"), QString::number(request->samplespercapture()), reply);
    }
    if (reply.code() == 0) {
        SetContext(PythonApiPath::CaptureControl, reply);
        SceGetCaptureRange range;
        Exec(QStringLiteral("get_capture_range"), QString(), reply, &range);
        response->mutable_success()->set_success(reply.code() == 0);
        SetRange(response->mutable_nrofcapturesrange(), range.NrOfCapturesRange());
        response->set_nrofcaptures(range.NrOfCaptures());
        SetRange(response->mutable_samplespercapturerange(), range.SamplesPerCaptureRange());
        response->set_samplespercapture(range.SamplesPerCapture());
        for (int i = 0; i < range.SamplesPerCaptureListSize(); ++i)
            response->add_samplespercapturelist(range.SamplesPerCaptureAt(i));
        SetRange(response->mutable_triggerpositionrange(), range.TriggerPositionRange());
        response->set_triggerposition(range.TriggerPosition());
    }
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetProbes(grpc::ServerContext*, const GetProbesRequest* request,
                                          grpc::ServerWriter<GetProbesReply>* writer)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::EditProbes, reply);
    Exec(QStringLiteral("get_probes"),
         Quoted(QString::fromStdString(request->captureunit())) + QLatin1Char(' ') +
             Quoted(QString::fromStdString(request->datagroup())),
         reply);
    GetProbesReply message;
    FillSuccess(reply, message.mutable_success());
    if (reply.code() != 0) {
        writer->Write(message);
        return grpc::Status::OK;
    }
    // Small pieces, the last one always empty: the client joins them until
    // it meets the empty one.
    for (const QString& piece : StreamPieces(reply.result(), 16)) {
        message.set_probes(piece.toStdString());
        writer->Write(message);
    }
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Files and folders on the unit

grpc::Status PythonGrpcService::GetDruneFile(grpc::ServerContext* context, const GetDruneFileRequest* request,
                                             grpc::ServerWriter<GetDruneFileReply>* writer)
{
    const auto call = HoldCall();
    // The unit connection context streams the file through the extension,
    // piece by piece; a download that worked ends after its last piece. A
    // caller that leaves stops it, and a file to be removed then stays.
    SceGetDruneFile extension(writer, context);
    ScriptCmdReply reply;
    SetContext(PythonApiPath::Drune, reply);
    QString args = QString::fromStdString(request->filename());
    if (request->removefile())
        args += QStringLiteral(" RemoveFile");
    Exec(QStringLiteral("get_file"), args, reply, &extension);
    if (reply.code() != 0) {
        GetDruneFileReply failed;
        FillSuccess(reply, failed.mutable_success());
        writer->Write(failed);
    }
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::DeleteDruneFiles(grpc::ServerContext*, const DeleteDruneFilesRequest* request,
                                                 Success* response)
{
    const auto call = HoldCall();
    QStringList names;
    for (const std::string& name : request->filenames())
        names << QString::fromStdString(name);
    ExecOne(PythonApiPath::Drune, QStringLiteral("remove_files"), EachWithBlank(names), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetDirInfo(grpc::ServerContext*, const GetDirInfoRequest* request,
                                           GetDirInfoReply* response)
{
    const auto call = HoldCall();
    SceGetDirInfo extension(QString::fromStdString(request->path()), response);
    ScriptCmdReply reply;
    SetContext(PythonApiPath::Drune, reply);
    Exec(QStringLiteral("get_dir_info"), QString(), reply, &extension);
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}
