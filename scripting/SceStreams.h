// The script command extensions that answer a Python API call directly on
// its reply stream, or fill its reply, while the command runs on the GUI
// thread: an export's progress, a unit file in slices, a unit folder's tree.
// The call's thread is blocked in the GUI hand-off meanwhile, so only one
// thread writes to a stream at a time and no lock is needed.
#pragma once

#include "common/ScriptCmdExtensions.h"
#include "common/ZarRes.h"

#include <memory>

class DruneIntf;
class RemoteDirItem;

namespace grpc {
class ServerContext;
template <class W>
class ServerWriterInterface;
}  // namespace grpc

namespace pythonGrpc {
class DirInfoItem;
class ExportWavesReply;
class GetDirInfoReply;
class GetDruneFileReply;
}  // namespace pythonGrpc

class SceExportWaves : public SceExportWavesCore
{
    Q_OBJECT
public:
    explicit SceExportWaves(grpc::ServerWriterInterface<pythonGrpc::ExportWavesReply>* writer,
                            QObject* parent = nullptr);
    ~SceExportWaves() override;

    // Writes one progress message (progress in per cent).
    void SetProgress(qint16 progress) override;
    // Writes the final message: progress 100 and the exported file's name,
    // as the caller should address it (the unit's "HOME/..." form for a
    // file on the unit).
    void Finish(const QString& fileName);

private:
    grpc::ServerWriterInterface<pythonGrpc::ExportWavesReply>* writer;
    std::unique_ptr<pythonGrpc::ExportWavesReply> reply;
};

class SceGetDruneFile : public ScriptCmdExtension
{
    Q_OBJECT
public:
    // The call's context, when given, tells a caller that has gone away
    // even after its last piece was written.
    explicit SceGetDruneFile(grpc::ServerWriterInterface<pythonGrpc::GetDruneFileReply>* writer,
                             grpc::ServerContext* call = nullptr, QObject* parent = nullptr);
    ~SceGetDruneFile() override;

    // Streams the unit file through the unit interface and writes one
    // message per slice, in the order received, each with the progress the
    // unit sent with it and the slice's bytes of the file (the unit's
    // compressed slice inflated), so that the pieces joined are the file.
    // A write the caller does not take (it went away) stops the download,
    // and so does a slice that does not inflate. Returns the stream's
    // result; a download the caller broke off, or that brought damaged
    // data, fails.
    ZarRes Start(DruneIntf* unit, const QString& fileName);
    DruneIntf* Unit() const { return unit; }
    // Whether every piece went out to a caller that is still there: only
    // then may the file go on the unit.
    bool AllDelivered() const;

private:
    static bool WriteSlice(void* context, const char* data, qint64 count, quint32 progress, bool last);

    grpc::ServerWriterInterface<pythonGrpc::GetDruneFileReply>* writer;
    grpc::ServerContext* call;
    std::unique_ptr<pythonGrpc::GetDruneFileReply> reply;
    DruneIntf* unit = nullptr;
    bool callerGone = false;
    bool damaged = false;
};

class SceGetDirInfo : public ScriptCmdExtension
{
    Q_OBJECT
public:
    // The reply is the call's; it must outlive the extension's use.
    SceGetDirInfo(const QString& path, pythonGrpc::GetDirInfoReply* reply, QObject* parent = nullptr);

    QString Path() const { return path; }
    // Fills the reply's tree with the folder's tree on the unit. A path the
    // unit does not report as existing fails with 0x80029004 "Path %1 not
    // found." and leaves the tree empty.
    ZarRes Run(DruneIntf* unit);

    // The reply item of a unit directory item and, recursively, its children.
    static void FillItem(const RemoteDirItem& from, pythonGrpc::DirInfoItem* to);

private:
    QString path;
    pythonGrpc::GetDirInfoReply* reply;
};
