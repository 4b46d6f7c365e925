#include "DcRemoteFiles.h"

#include "DcErrorCodes.h"
#include "DcGrpcClient.h"

namespace {

// The operation's own entry first, then the reasons the client collected.
ZarRes Failed(quint32 code, const QString& text, const ZarRes& reasons)
{
    ZarRes res;
    res.AddError(code, text);
    res.AddMessages(reasons);
    return res;
}

ZarRes Failed(quint32 code, const ZarRes& reasons)
{
    return Failed(code, ZarRes::ErrorText(code), reasons);
}

}  // namespace

void DcRemoteFiles::SetClient(DcGrpcClient* c)
{
    SetClient(std::shared_ptr<DcGrpcClient>(c, [](DcGrpcClient*) {}));
}

void DcRemoteFiles::SetClient(const std::shared_ptr<DcGrpcClient>& c)
{
    std::lock_guard<std::mutex> lock(mutex);
    client = c && c.get() ? c : nullptr;
}

std::shared_ptr<DcGrpcClient> DcRemoteFiles::Take() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return client;
}

bool DcRemoteFiles::Connected(const DcGrpcClient* c)
{
    return c && c->HasStub() && c->IsUserConnected();
}

ZarRes DcRemoteFiles::NoLink()
{
    ZarRes res;
    res.AddErrorCode(DcErr::NotConnected);
    return res;
}

ZarRes DcRemoteFiles::Open(const QString& fileName, quint32 openMode, qint32& handle)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!Connected(c)) {
        ZarRes res;
        res.AddError(DcErr::NoDruneConnected, ZarRes::ErrorText(DcErr::NoDruneConnected).arg(fileName));
        return res;
    }
    qint32 opened = -1;
    ZarRes res = c->FileOpen(fileName, openMode, opened);
    if (res.HasError())
        return Failed(DcErr::FileOpen, ZarRes::ErrorText(DcErr::FileOpen).arg(fileName), res);
    handle = opened;
    return res;
}

ZarRes DcRemoteFiles::Close(qint32 handle)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c)
        return Failed(DcErr::FileClose, NoLink());
    ZarRes res = c->FileClose(handle);
    return res.HasError() ? Failed(DcErr::FileClose, res) : res;
}

ZarRes DcRemoteFiles::IsOpen(qint32 handle, bool& isOpen)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c)
        return Failed(DcErr::FileIsOpen, NoLink());
    ZarRes res = c->FileIsOpen(handle, isOpen);
    return res.HasError() ? Failed(DcErr::FileIsOpen, res) : res;
}

ZarRes DcRemoteFiles::Size(const QString& fileName, qint64& size)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!Connected(c))
        return NoLink();
    quint64 value = 0;
    ZarRes res = c->FileSize(fileName, value);
    if (res.HasError())
        return Failed(DcErr::FileSize, res);
    size = qint64(value);
    return res;
}

ZarRes DcRemoteFiles::Exists(const QString& fileName, bool& exists)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!Connected(c))
        return NoLink();
    ZarRes res = c->FileExists(fileName, exists);
    return res.HasError() ? Failed(DcErr::FileExists, res) : res;
}

ZarRes DcRemoteFiles::Remove(const QString& fileName)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!Connected(c))
        return NoLink();
    ZarRes res = c->FileRemove(fileName);
    return res.HasError() ? Failed(DcErr::DeleteFile, res) : res;
}

ZarRes DcRemoteFiles::Read(qint32 handle, char* destination, qint64& count)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c) {
        count = 0;
        return Failed(DcErr::FileRead, NoLink());
    }
    ZarRes res = c->FileRead(handle, destination, count);
    return res.HasError() ? Failed(DcErr::FileRead, res) : res;
}

ZarRes DcRemoteFiles::Write(qint32 handle, const char* data, qint64& count)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c)
        return Failed(DcErr::FileWrite, NoLink());
    qint64 written = 0;
    ZarRes res = c->FileWrite(handle, data, count, &written);
    if (!res.HasError() && written != count)
        res.AddError(DcErr::FileWrite, QStringLiteral("%1 (%2 of %3 bytes written)")
                                           .arg(ZarRes::ErrorText(DcErr::FileWrite))
                                           .arg(written)
                                           .arg(count));
    return res.HasError() ? Failed(DcErr::FileWrite, res) : res;
}

ZarRes DcRemoteFiles::Map(qint32 handle, qint64 offset, qint64 size, void* destination)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c)
        return Failed(DcErr::FileMap, NoLink());
    if (size <= 0)
        return ZarRes();
    RemoteFileChunk range;
    range.offset = offset;
    range.length = size;
    range.destinations.append({static_cast<char*>(destination), size});
    ZarRes res = c->FileMapRanges(handle, {range});
    return res.HasError() ? Failed(DcErr::FileMap, res) : res;
}

ZarRes DcRemoteFiles::ReadChunks(qint32 handle, const RemoteFileChunkList& chunks)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    if (!c)
        return Failed(DcErr::FileMap, NoLink());
    // One request per chunk, whose bytes fill its destinations one after
    // another: the reader groups neighbouring blocks into one chunk so that
    // they travel together.
    RemoteFileChunkList ranges;
    for (const RemoteFileChunk& chunk : chunks) {
        if (chunk.length > 0)
            ranges.append(chunk);
    }
    if (ranges.isEmpty())
        return ZarRes();
    ZarRes res = c->FileMapRanges(handle, ranges);
    return res.HasError() ? Failed(DcErr::FileMap, res) : res;
}

// ---------------------------------------------------------------------------
// Bus edits of signal database files on the unit

ZarRes DcRemoteFiles::SdfBusEdit(int kind, quint32 failCode, const QString& path, const QVector<quint32>& memberIds,
                                 quint32 busId, const QString& busName, std::atomic<quint8>* progress,
                                 quint32& outBusId, QVector<quint32>& outMemberIds)
{
    const std::shared_ptr<DcGrpcClient> held = Take();
    DcGrpcClient* const c = held.get();
    ZarRes res;
    if (!Connected(c)) {
        res.AddError(DcErr::NoDruneConnected, ZarRes::ErrorText(DcErr::NoDruneConnected).arg(path));
    } else {
        DcGrpcClient::SdfBusEditOutcome outcome;
        res = c->SdfBusEdit(
            DcGrpcClient::SdfBusEditKind(kind), path, memberIds, busId, busName,
            [progress](quint32 percent) {
                if (progress)
                    progress->store(quint8(percent));
            },
            outcome);
        if (!res.HasError() && outcome.success) {
            outBusId = outcome.busId;
            outMemberIds = outcome.memberIds;
            return res;
        }
    }
    // The edit's own entry last: its code is the one the caller reports.
    res.AddErrorCode(failCode);
    return res;
}

ZarRes DcRemoteFiles::SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId,
                                   const QString& busName, std::atomic<quint8>* progress)
{
    QVector<quint32> unused;
    return SdfBusEdit(int(DcGrpcClient::SdfBusEditKind::Create), DcErr::CreateBus, path, memberIds, busId, busName,
                      progress, busId, unused);
}

ZarRes DcRemoteFiles::SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                                   std::atomic<quint8>* progress)
{
    quint32 unused = 0;
    return SdfBusEdit(int(DcGrpcClient::SdfBusEditKind::Expand), DcErr::ExpandBus, path, memberIds, busId, QString(),
                      progress, unused, memberIds);
}

ZarRes DcRemoteFiles::SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId,
                                 std::atomic<quint8>* progress)
{
    QVector<quint32> unused;
    return SdfBusEdit(int(DcGrpcClient::SdfBusEditKind::Swap), DcErr::SwapBus, path, {swappedBusId}, busId, QString(),
                      progress, swappedBusId, unused);
}
