#include "DruneIntf.h"

#include "DcCfg.h"
#include "DcCmd.h"
#include "DcCmdEmit.h"
#include "DcDruneLink.h"
#include "DcEngineMain.h"
#include "DcErrorCodes.h"
#include "DcGrpcClient.h"
#include "DruneClient.h"
#include "common/DruneHomePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QThread>

namespace {

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

DruneIntfBase::DruneIntfBase(QObject* parent) : LoggingQObject(parent)
{
    DcCmd::RegisterMetaType();
}

DruneIntfBase::~DruneIntfBase() = default;

void DruneIntfBase::DcCmdSlot(DcCmd* cmd)
{
    if (druneClient)
        druneClient->DcCmdSlot(cmd);
    else
        delete cmd;
}

// ---------------------------------------------------------------------------

DruneIntf::DruneIntf(bool localServer, CfgDB* project, QObject* parent)
    : DruneIntfBase(parent), localServer(localServer), project(project)
{
    // The client's Log rises to this object's Log through the parent link.
    druneClient = new DruneClient(this);
    connect(druneClient, &DruneClient::DruneConnected, this, &DruneIntf::DruneConnected);
    connect(druneClient, &DruneClient::SessionConnected, this, &DruneIntf::SessionConnected);
    connect(druneClient, &DruneClient::ReqAppClose, this, &DruneIntf::ReqAppClose);
    connect(druneClient, &DruneClient::PreCloseConnection, this, &DruneIntf::ForwardPreCloseConnection,
            Qt::DirectConnection);
}

DruneIntf::~DruneIntf()
{
    // Ends the engine and its queue thread before anything it may reach.
    delete druneClient;
    druneClient = nullptr;
}

void DruneIntf::AddCmdHandler(ZarCmdHandler* handler)
{
    druneClient->Engine()->AddHandler(handler);
}

bool DruneIntf::RemoveCmdHandler(ZarCmdHandler* handler)
{
    return druneClient->Engine()->RemoveHandler(handler);
}

void DruneIntf::ForwardPreCloseConnection(QString serialNr)
{
    // Nobody to answer: the client need not wait.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DruneIntf::PreCloseConnection))) {
        druneClient->PreCloseConnectionDone();
        return;
    }
    Q_EMIT PreCloseConnection(serialNr);
}

void DruneIntf::PreCloseConnectionDone()
{
    druneClient->PreCloseConnectionDone();
}

ZarRes DruneIntf::DisconnectDrune()
{
    ZarRes res;
    if (!druneClient->IsConnected())
        return res;
    DcCmdEmit emitter;
    connect(&emitter, &DcCmdEmit::DcCmdSignal, this, &DruneIntf::DcCmdSlot, Qt::DirectConnection);
    auto* cmd = new DcCmdDruneConnection;
    cmd->disconnectUser = true;
    cmd->result = &res;
    emitter.Emit(cmd, true, OnGuiThread());
    return res;
}

ZarRes DruneIntf::RequestIbertMode()
{
    return druneClient->RequestIbertMode();
}

ZarResV<DcDruneLink*> DruneIntf::GetLink(const DcCfgLink* link)
{
    return druneClient->GetLink(link);
}

bool DruneIntf::IsUnitConnected() const
{
    return druneClient->IsConnected();
}

bool DruneIntf::IsConnectedUnitAddress(const QHostAddress& address) const
{
    const ZarResV<DcDruneLink*> link = druneClient->GetLink();
    if (!link.value || address.isNull())
        return false;
    if (link.value->Address().isEqual(address, QHostAddress::TolerantConversion))
        return true;
    QMutexLocker lock(&druneClient->CfgMutex());
    const DcCfgDrune* unit = link.value->Cfg() ? link.value->Cfg()->Drune() : nullptr;
    return unit && unit->NicByAddress(address);
}

void DruneIntf::SetDeleteRemoteProject(bool enable)
{
    druneClient->SetDeleteRemoteProject(enable);
}

ZarRes DruneIntf::SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                         const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig)
{
    return druneClient->SetLogicalUnitMemConfig(unitName, session, logicalUnit, memoryConfig);
}

ZarRes DruneIntf::ReadSessions(const QHostAddress& address, const QString& user, const QByteArray& passwordDigest,
                               QList<DcCfgSession*>& sessions)
{
    return druneClient->ReadSessions(address, user, passwordDigest, sessions);
}

ZarRes DruneIntf::ShowAddDruneDialog()
{
    return druneClient->ShowAddDruneDialog(nullptr);
}

ZarRes DruneIntf::ShowConnectionDialog(DcCfgLink* link)
{
    return druneClient->ShowConnectionDialog(link);
}

// ---------------------------------------------------------------------------
// Registers

ZarRes DruneIntf::MmrRead(quint32 address, quint32& value)
{
    ZarResV<DcDruneLink*> link = GetLink();
    return link.HasError() ? ZarRes(link) : link.value->Grpc()->MmrRead(address, value);
}

ZarRes DruneIntf::MmrWrite(quint32 address, quint32 value, quint32 mask)
{
    ZarResV<DcDruneLink*> link = GetLink();
    return link.HasError() ? ZarRes(link) : link.value->Grpc()->MmrWrite(address, value, mask);
}

ZarRes DruneIntf::MmrAccessProbe(quint32 bank, quint32 index, quint32 type, quint32 mode, quint32 address,
                                 quint32& data, quint32 mask)
{
    ZarResV<DcDruneLink*> link = GetLink();
    return link.HasError() ? ZarRes(link)
                           : link.value->Grpc()->MmrAccessProbe(bank, index, type, mode, address, data, mask);
}

ZarRes DruneIntf::MmrAccessIp(quint32 linkIndex, quint32 type, quint32 mode, quint32 address, quint32& data,
                              quint32 mask)
{
    ZarResV<DcDruneLink*> link = GetLink();
    return link.HasError() ? ZarRes(link) : link.value->Grpc()->MmrAccessIp(linkIndex, type, mode, address, data, mask);
}

// ---------------------------------------------------------------------------
// Folders, streams and exports

ZarRes DruneIntf::GetDirInfo(const QString& path, RemoteDirItem*& tree)
{
    tree = nullptr;
    ZarResV<DcDruneLink*> link = GetLink();
    if (link.HasError())
        return std::move(link);
    ZarRes res = link.value->Grpc()->DirInfo(path, tree, true);
    if (res.HasError()) {
        ZarRes failed;
        failed.AddErrorCode(DcErr::FolderInfo);
        failed.AddMessages(res);
        return failed;
    }
    return res;
}

ZarRes DruneIntf::StreamFile(const QString& fileName, void* context, const StreamSliceHandler& handler)
{
    ZarResV<DcDruneLink*> link = GetLink();
    if (link.HasError()) {
        ZarRes res;
        res.AddErrorCode(DcErr::StreamFile);
        res.AddMessages(link);
        return res;
    }
    std::shared_ptr<DcGrpcClient> grpc = link.value->SharedGrpc();
    return grpc->StreamFile(fileName, [&](const QByteArray& slice, quint32 progress) {
        return !handler || handler(context, slice.constData(), slice.size(), progress, progress >= 100);
    });
}

ZarRes DruneIntf::StreamFileAbort()
{
    ZarResV<DcDruneLink*> link = GetLink();
    if (link.HasError()) {
        ZarRes res;
        res.AddErrorCode(DcErr::StreamFileAbort);
        res.AddMessages(link);
        return res;
    }
    return link.value->Grpc()->StreamFileAbort();
}

ZarRes DruneIntf::SdfExport(const QString& sdfPath, const QString& targetPath, const SdfExportOptions& options,
                            bool* aborted)
{
    if (aborted)
        *aborted = false;
    ZarResV<DcDruneLink*> link = GetLink();
    if (link.HasError())
        return std::move(link);
    std::shared_ptr<DcGrpcClient> grpc = link.value->SharedGrpc();

    DcGrpcClient::SdfExportRequest request;
    request.path = sdfPath;
    request.rangeType = options.rangeType;
    request.ranges = options.ranges;
    request.signalSelection = options.signalSelection;
    request.signalIds = options.signalIds;
    request.format = options.format;
    request.radix = options.radix;
    DcGrpcClient::SdfExportOutcome outcome;
    ZarRes res = grpc->SdfExport(
        request, [this](quint32 percent) { Q_EMIT SdfExportProgress(short(percent)); }, outcome);
    Q_EMIT SdfExportProgress(100);
    if (aborted)
        *aborted = outcome.aborted;
    if (res.HasError() || outcome.aborted || !outcome.success || outcome.outputFile.isEmpty())
        return res;

    // A target in the unit's notation ("HOME/...", what a script's export
    // of the session's database names) is a file on the unit: the export
    // stays where the unit wrote it. Copied, it would land in a folder
    // "HOME" below whatever folder the program was started in, and the
    // name handed back would name a file already removed on the unit.
    if (DruneHomePath::IsUnitPath(targetPath)) {
        if (DruneHomePath::ToRemote(outcome.outputFile) != DruneHomePath::ToRemote(targetPath))
            res.AddEntry(DcErr::Download,
                         QStringLiteral("The export is on the Drune at %1, not at %2.")
                             .arg(DruneHomePath::ToRemote(outcome.outputFile), targetPath),
                         ZarRes::SevWarning);
        return res;
    }

    // The target carries the suffix of what the unit wrote.
    QString target = targetPath;
    const QString unitSuffix = QFileInfo(outcome.outputFile).suffix();
    if (!unitSuffix.isEmpty() && QFileInfo(target).suffix() != unitSuffix)
        target += QLatin1Char('.') + unitSuffix;
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    // Downloaded beside the target, then moved over it, so that a failed
    // copy leaves the old target as it was.
    QTemporaryDir staging(folder + QStringLiteral("/.export-XXXXXX"));
    QString downloaded;
    if (!staging.isValid()) {
        res.AddError(DcErr::CreateFolder, ZarRes::ErrorText(DcErr::CreateFolder).arg(folder));
    } else {
        res.AddMessages(grpc->DownloadFile(outcome.outputFile, staging.path(), false, {}, nullptr, &downloaded));
    }
    if (!res.HasError()) {
        if (QFile::exists(target) && !QFile::remove(target)) {
            // Kept as it is: the export goes beside it under a new name.
            const QFileInfo info(target);
            QString other;
            for (int n = 1;; ++n) {
                other = info.absolutePath() + QStringLiteral("/%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
                if (!QFile::exists(other))
                    break;
            }
            res.AddEntry(DcErr::DeleteFile, QStringLiteral("Failed to delete target file %1.").arg(other),
                         ZarRes::SevWarning);
            target = other;
        }
        if (!QFile::rename(downloaded, target))
            res.AddErrorCode(DcErr::Download);
    }
    grpc->FileRemove(outcome.outputFile);
    return res;
}

ZarRes DruneIntf::SdfExportAbort()
{
    ZarResV<DcDruneLink*> link = GetLink();
    if (link.HasError())
        return std::move(link);
    return link.value->Grpc()->SdfExportAbort();
}

// ---------------------------------------------------------------------------
// Remote files

ZarRes DruneIntf::Open(const QString& fileName, quint32 openMode, qint32& handle)
{
    return druneClient->RemoteFiles().Open(fileName, openMode, handle);
}

ZarRes DruneIntf::Close(qint32 handle)
{
    return druneClient->RemoteFiles().Close(handle);
}

ZarRes DruneIntf::IsOpen(qint32 handle, bool& isOpen)
{
    return druneClient->RemoteFiles().IsOpen(handle, isOpen);
}

ZarRes DruneIntf::Size(const QString& fileName, qint64& size)
{
    return druneClient->RemoteFiles().Size(fileName, size);
}

ZarRes DruneIntf::Exists(const QString& fileName, bool& exists)
{
    return druneClient->RemoteFiles().Exists(fileName, exists);
}

ZarRes DruneIntf::Remove(const QString& fileName)
{
    return druneClient->RemoteFiles().Remove(fileName);
}

ZarRes DruneIntf::Read(qint32 handle, char* destination, qint64& count)
{
    return druneClient->RemoteFiles().Read(handle, destination, count);
}

ZarRes DruneIntf::Write(qint32 handle, const char* data, qint64& count)
{
    return druneClient->RemoteFiles().Write(handle, data, count);
}

ZarRes DruneIntf::Map(qint32 handle, qint64 offset, qint64 size, void* destination)
{
    return druneClient->RemoteFiles().Map(handle, offset, size, destination);
}

ZarRes DruneIntf::ReadChunks(qint32 handle, const RemoteFileChunkList& chunks)
{
    return druneClient->RemoteFiles().ReadChunks(handle, chunks);
}

// ---------------------------------------------------------------------------
// Bus edits of signal database files on the unit

ZarRes DruneIntf::SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId,
                               const QString& busName, std::atomic<quint8>* progress)
{
    return druneClient->RemoteFiles().SdfCreateBus(path, memberIds, busId, busName, progress);
}

ZarRes DruneIntf::SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                               std::atomic<quint8>* progress)
{
    return druneClient->RemoteFiles().SdfExpandBus(path, busId, memberIds, progress);
}

ZarRes DruneIntf::SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId,
                             std::atomic<quint8>* progress)
{
    return druneClient->RemoteFiles().SdfSwapBus(path, busId, swappedBusId, progress);
}
