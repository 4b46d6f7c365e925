#include "SceStreams.h"

#include "common/GzipDecompress.h"
#include "common/RemoteFileIntf.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DruneIntf.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <stdexcept>

SceExportWaves::SceExportWaves(grpc::ServerWriterInterface<pythonGrpc::ExportWavesReply>* writer, QObject* parent)
    : SceExportWavesCore(parent), writer(writer), reply(std::make_unique<pythonGrpc::ExportWavesReply>())
{
}

SceExportWaves::~SceExportWaves() = default;

void SceExportWaves::SetProgress(qint16 progress)
{
    reply->mutable_success()->set_success(true);
    reply->set_progress(qint32(progress));
    writer->Write(*reply);
}

void SceExportWaves::Finish(const QString& fileName)
{
    reply->mutable_success()->set_success(true);
    reply->set_filename(fileName.toStdString());
    reply->set_progress(100);
    writer->Write(*reply);
}

// ---------------------------------------------------------------------------

SceGetDruneFile::SceGetDruneFile(grpc::ServerWriterInterface<pythonGrpc::GetDruneFileReply>* writer,
                                 grpc::ServerContext* call, QObject* parent)
    : ScriptCmdExtension(parent),
      writer(writer),
      call(call),
      reply(std::make_unique<pythonGrpc::GetDruneFileReply>())
{
}

SceGetDruneFile::~SceGetDruneFile() = default;

ZarRes SceGetDruneFile::Start(DruneIntf* druneIntf, const QString& fileName)
{
    unit = druneIntf;
    callerGone = false;
    damaged = false;
    ZarRes res = unit->StreamFile(fileName, this, &SceGetDruneFile::WriteSlice);
    // The unit answers a stopped download as done: the stop is what failed.
    if (damaged)
        res.AddEntry(DcErr::StreamFile, QStringLiteral("The Drune sent damaged data for %1.").arg(fileName),
                     ZarRes::SevError);
    else if (callerGone)
        res.AddEntry(DcErr::StreamFile, QStringLiteral("The caller stopped receiving %1.").arg(fileName),
                     ZarRes::SevError);
    return res;
}

bool SceGetDruneFile::AllDelivered() const
{
    return !callerGone && !damaged && !(call && call->IsCancelled());
}

bool SceGetDruneFile::WriteSlice(void* context, const char* data, qint64 count, quint32 progress, bool)
{
    auto* self = static_cast<SceGetDruneFile*>(context);
    // The unit sends each slice as one zlib or gzip stream; the caller is
    // given the file's own bytes, so that the pieces joined are the file.
    QByteArray plain;
    try {
        plain = GzipDecompress(data, std::size_t(count));
    } catch (const std::runtime_error&) {
        self->damaged = true;
        return false;
    }
    self->reply->mutable_success()->set_success(true);
    self->reply->set_data(plain.constData(), std::size_t(plain.size()));
    self->reply->set_progress(qint32(progress));
    if (!self->writer->Write(*self->reply))
        self->callerGone = true;
    return !self->callerGone;
}

// ---------------------------------------------------------------------------

SceGetDirInfo::SceGetDirInfo(const QString& path, pythonGrpc::GetDirInfoReply* reply, QObject* parent)
    : ScriptCmdExtension(parent), path(path), reply(reply)
{
}

ZarRes SceGetDirInfo::Run(DruneIntf* unit)
{
    bool exists = false;
    ZarRes res = unit->Exists(path, exists);
    // A path the unit refused to look at (one outside its storage) is not a
    // missing one: its refusal says what happened.
    if (!res.HasError() && !exists)
        res.AddEntry(0x80029004u, QStringLiteral("Path %1 not found.").arg(path), ZarRes::SevError);
    if (res.HasError())
        return res;

    RemoteDirItem* tree = nullptr;
    res.AddMessages(unit->GetDirInfo(path, tree));
    if (!res.HasError() && tree)
        FillItem(*tree, reply->mutable_dirinfoitem());
    RemoteDirItem::DeleteTree(&tree);
    return res;
}

void SceGetDirInfo::FillItem(const RemoteDirItem& from, pythonGrpc::DirInfoItem* to)
{
    switch (from.type) {
    case RemoteDirItem::File:
        to->set_type(pythonGrpc::DirInfoItem::File);
        break;
    case RemoteDirItem::Directory:
        to->set_type(pythonGrpc::DirInfoItem::Directory);
        break;
    default:
        to->set_type(pythonGrpc::DirInfoItem::Unknown);
        break;
    }
    to->set_attributes(from.attributes.toStdString());
    to->set_size(from.size);
    to->set_datetime(from.dateTime.toStdString());
    to->set_name(from.name.toStdString());
    for (int i = 0; i < from.ChildCount(); ++i)
        FillItem(*from.getChild(i), to->add_dirinfoitem());
}
