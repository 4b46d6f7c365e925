#include "DcGrpcClient.h"

#include "DcCfg.h"
#include "DcErrorCodes.h"
#include "DcErrorMessages.h"
#include "DcGrpcInternal.h"
#include "DsCmd.h"

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureRanges.h"
#include "debugging/UnitCaptureState.h"

#include "common/DruneHomePath.h"
#include "common/GzipDecompress.h"
#include "common/RemoteFileIntf.h"
#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstring>
#include <stdexcept>

using namespace DcGrpc;
using Stub = dmtGrpc::DmtGrpc::Stub;

namespace {

// What a call without a stub ends with, as the transport would say it.
grpc::Status NoStub()
{
    return grpc::Status(grpc::StatusCode::UNAVAILABLE, "no connection to a Drune");
}

template <typename Req, typename Rep>
using UnaryFn = grpc::Status (Stub::*)(grpc::ClientContext*, const Req&, Rep*);

template <typename Req, typename Rep>
grpc::Status Invoke(DcGrpcClient::Impl* d, UnaryFn<Req, Rep> fn, const Req& req, Rep* rep, int deadlineMs = -1)
{
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub)
        return NoStub();
    grpc::ClientContext ctx;
    SetDeadline(ctx, deadlineMs < 0 ? d->deadlineMs.load() : deadlineMs);
    return ((*stub).*fn)(&ctx, req, rep);
}

// Calls, then checks the status and the reply's success flag; a refusal
// brings the unit's last error of this user into the result.
template <typename Req, typename Rep>
ZarRes Call(DcGrpcClient* client, const char* name, UnaryFn<Req, Rep> fn, const Req& req, Rep* rep)
{
    ZarRes res;
    const grpc::Status status = Invoke(client->impl(), fn, req, rep);
    if (!status.ok())
        AddStatusError(res, status, name);
    else if (!rep->success())
        res.AddMessages(client->LastError());
    return res;
}

dmtGrpc::UserRequest UserReq(DcGrpcClient::Impl* d)
{
    dmtGrpc::UserRequest req;
    req.set_userid(d->userId);
    return req;
}

void ToDirItem(const dmtGrpc::DirItem& from, RemoteDirItem& to)
{
    to.type = from.type();
    to.name = QStr(from.name());
    to.size = qint64(from.size());
    to.dateTime = QStr(from.modified());
    to.attributes = QStr(from.attributes());
    if (to.attributes.isEmpty())
        to.attributes = from.readonly() ? QStringLiteral("r") : QStringLiteral("rw");
    for (const dmtGrpc::DirItem& child : from.child()) {
        auto* item = new RemoteDirItem;
        ToDirItem(child, *item);
        to.AddChild(item);
    }
}

}  // namespace

DcGrpcClient::DcGrpcClient(QObject* parent) : LoggingQObject(parent), d(new Impl)
{
    RegisterDcErrorMessages();
}

DcGrpcClient::~DcGrpcClient() = default;

ZarRes DcGrpcClient::CreateStub(const QHostAddress& address, quint32 port)
{
    ZarRes res = CreateStub(address.toString(), port);
    if (!res.HasError()) {
        QMutexLocker lock(&d->mutex);
        d->address = address;
    }
    return res;
}

ZarRes DcGrpcClient::CreateStub(const QString& host, quint32 port)
{
    ZarRes res;
    QMutexLocker lock(&d->mutex);
    if (d->stub) {
        res.AddErrorCode(DcErr::StubExists);
        return res;
    }
    const QString target = TargetText(host, port);
    std::shared_ptr<grpc::Channel> channel = CreateChannel(target);
    std::shared_ptr<Stub> stub = channel ? std::shared_ptr<Stub>(dmtGrpc::DmtGrpc::NewStub(channel)) : nullptr;
    if (!stub) {
        res.AddError(DcErr::ChannelCreate, QStringLiteral("%1 (%2)").arg(ZarRes::ErrorText(DcErr::ChannelCreate), target));
        return res;
    }
    d->channel = channel;
    d->stub = stub;
    d->host = host;
    d->address = QHostAddress(host);
    d->port = port;
    d->userConnected = false;
    d->userId = 0;
    return res;
}

void DcGrpcClient::ReleaseStub()
{
    QMutexLocker lock(&d->mutex);
    d->stub.reset();
    d->channel.reset();
    d->userConnected = false;
    d->userId = 0;
}

bool DcGrpcClient::HasStub() const
{
    QMutexLocker lock(&d->mutex);
    return bool(d->stub);
}

QString DcGrpcClient::Target() const
{
    QMutexLocker lock(&d->mutex);
    return d->stub ? TargetText(d->host, d->port) : QString();
}

QHostAddress DcGrpcClient::Address() const
{
    QMutexLocker lock(&d->mutex);
    return d->address;
}

quint32 DcGrpcClient::Port() const
{
    QMutexLocker lock(&d->mutex);
    return d->port;
}

void DcGrpcClient::SetDeadline(int ms)
{
    d->deadlineMs = qMax(1, ms);
}

int DcGrpcClient::Deadline() const
{
    return d->deadlineMs;
}

// ---------------------------------------------------------------------------
// Connection, version and state

ZarRes DcGrpcClient::GetVersion(QString& version, QString* name, QString* serialNumber)
{
    ZarRes res;
    dmtGrpc::VersionReply reply;
    const grpc::Status status = Invoke(d.get(), &Stub::GetVersion, dmtGrpc::VersionRequest(), &reply);
    if (!status.ok()) {
        AddStatusError(res, status, "GetVersion");
        return res;
    }
    version = QStr(reply.version());
    if (name)
        *name = QStr(reply.name());
    if (serialNumber)
        *serialNumber = QStr(reply.serialnumber());
    return res;
}

ZarRes DcGrpcClient::GetInitState(QString& message, bool& upAndRunning, CallStatus* callStatus, int deadlineMs)
{
    ZarRes res;
    dmtGrpc::GetInitStateReply reply;
    const grpc::Status status =
        Invoke(d.get(), &Stub::GetInitState, dmtGrpc::GetInitStateRequest(), &reply, deadlineMs);
    if (callStatus)
        *callStatus = ToCallStatus(status);
    if (!status.ok()) {
        AddStatusError(res, status, "GetInitState");
        return res;
    }
    message = QStr(reply.message());
    upAndRunning = reply.upandrunning();
    return res;
}

ZarResV<quint32> DcGrpcClient::ConnectUser(const QString& userName, const QByteArray& passwordDigest,
                                           const QHostAddress& address, quint32 port, bool adminConnection)
{
    ZarResV<quint32> res;
    dmtGrpc::ConnectUserRequest req;
    req.set_username(Std(userName));
    req.set_password(Std(passwordDigest));
    req.set_address(Std(address.toString()));
    req.set_port(port);
    req.set_clientname(Std(DcClientName::HostName()));
    req.set_clientuuid(Std(DcClientName::Uuid().toString(QUuid::WithoutBraces)));
    req.set_adminconnection(adminConnection);
    dmtGrpc::ConnectUserReply reply;
    const grpc::Status status = Invoke(d.get(), &Stub::ConnectUser, req, &reply);
    if (!status.ok()) {
        AddStatusError(res, status, "ConnectUser");
        return res;
    }
    if (!reply.success()) {
        const quint32 code = reply.res().errorcode() ? reply.res().errorcode() : DcErr::Refused;
        const QString text = reply.res().errormessage().empty() ? ZarRes::ErrorText(code) : QStr(reply.res().errormessage());
        res.AddError(code, text);
        return res;
    }
    res.value = reply.userid();
    d->userId = reply.userid();
    d->role = reply.role();
    d->userConnected = true;
    return res;
}

ZarRes DcGrpcClient::DisconnectUser(quint32 userId)
{
    dmtGrpc::UserRequest req;
    req.set_userid(userId);
    dmtGrpc::SuccessReply reply;
    ZarRes res = Call(this, "DisconnectUser", &Stub::DisconnectUser, req, &reply);
    if (userId == d->userId) {
        d->userConnected = false;
        d->userId = 0;
    }
    return res;
}

ZarRes DcGrpcClient::DisconnectUser()
{
    return DisconnectUser(d->userId);
}

bool DcGrpcClient::IsUserConnected() const
{
    return d->userConnected;
}

quint32 DcGrpcClient::UserId() const
{
    return d->userId;
}

int DcGrpcClient::UserRole() const
{
    return d->role;
}

ZarRes DcGrpcClient::LastError()
{
    ZarRes res;
    dmtGrpc::Res reply;
    const grpc::Status status = Invoke(d.get(), &Stub::GetLastError, UserReq(d.get()), &reply);
    if (status.ok() && reply.errorcode() != 0) {
        const QString text = reply.errormessage().empty() ? ZarRes::ErrorText(reply.errorcode())
                                                          : QStr(reply.errormessage());
        res.AddError(reply.errorcode(), text);
    } else {
        res.AddErrorCode(DcErr::Refused);
    }
    return res;
}

// ---------------------------------------------------------------------------
// Sessions and users

ZarRes DcGrpcClient::SessionCount(quint32& count)
{
    dmtGrpc::SessionCountReply reply;
    ZarRes res = Call(this, "GetSessionCount", &Stub::GetSessionCount, UserReq(d.get()), &reply);
    if (!res.HasError())
        count = reply.count();
    return res;
}

ZarRes DcGrpcClient::SessionInfoByIndex(quint32 index, DcCfgSession& session)
{
    dmtGrpc::SessionInfoRequest req;
    req.set_userid(d->userId);
    req.set_byindex(true);
    req.set_index(index);
    dmtGrpc::SessionInfoReply reply;
    ZarRes res = Call(this, "GetSessionInfo", &Stub::GetSessionInfo, req, &reply);
    if (!res.HasError())
        ToSession(reply.info(), session);
    return res;
}

ZarRes DcGrpcClient::SessionInfoByUuid(quint32 uuid, DcCfgSession& session)
{
    dmtGrpc::SessionInfoRequest req;
    req.set_userid(d->userId);
    req.set_uuid(uuid);
    dmtGrpc::SessionInfoReply reply;
    ZarRes res = Call(this, "GetSessionInfo", &Stub::GetSessionInfo, req, &reply);
    if (!res.HasError())
        ToSession(reply.info(), session);
    return res;
}

ZarRes DcGrpcClient::SessionUse(quint32 uuid, SessionUseMode mode, QString* targetFolder)
{
    dmtGrpc::SessionUseRequest req;
    req.set_userid(d->userId);
    req.set_uuid(uuid);
    switch (mode) {
    case SessionConnect:
        req.set_connect(true);
        break;
    case SessionReconnect:
        req.set_connect(true);
        req.set_reconnect(true);
        break;
    case SessionConnectForIbert:
        req.set_connect(true);
        req.set_foribert(true);
        break;
    case SessionDisconnect:
        req.set_disconnect(true);
        break;
    case SessionDisconnectForce:
        req.set_disconnect(true);
        req.set_force(true);
        break;
    }
    dmtGrpc::SessionUseReply reply;
    ZarRes res = Call(this, "SessionUse", &Stub::SessionUse, req, &reply);
    if (!res.HasError() && targetFolder)
        *targetFolder = QStr(reply.targetfolder());
    return res;
}

ZarRes DcGrpcClient::SessionTargetFolder(quint32 uuid, QString& targetFolder)
{
    dmtGrpc::SessionRequest req;
    req.set_userid(d->userId);
    req.set_uuid(uuid);
    dmtGrpc::TargetFolderReply reply;
    ZarRes res = Call(this, "SessionGetTargetFolder", &Stub::SessionGetTargetFolder, req, &reply);
    if (!res.HasError())
        targetFolder = QStr(reply.targetfolder());
    return res;
}

ZarRes DcGrpcClient::SessionUpdate(const DcCfgSession& session)
{
    dmtGrpc::SessionUpdateRequest req;
    req.set_userid(d->userId);
    FromSession(session, *req.mutable_info());
    dmtGrpc::SuccessReply reply;
    return Call(this, "SessionUpdate", &Stub::SessionUpdate, req, &reply);
}

ZarRes DcGrpcClient::SessionAdd(const DcCfgSession& session)
{
    dmtGrpc::SessionUpdateRequest req;
    req.set_userid(d->userId);
    FromSession(session, *req.mutable_info());
    dmtGrpc::SuccessReply reply;
    return Call(this, "SessionAdd", &Stub::SessionAdd, req, &reply);
}

ZarRes DcGrpcClient::SessionRemove(quint32 uuid)
{
    dmtGrpc::SessionRequest req;
    req.set_userid(d->userId);
    req.set_uuid(uuid);
    dmtGrpc::SuccessReply reply;
    return Call(this, "SessionRemove", &Stub::SessionRemove, req, &reply);
}

ZarRes DcGrpcClient::SessionNewUuid(quint32& uuid)
{
    dmtGrpc::NewUuidReply reply;
    ZarRes res = Call(this, "SessionNewUuid", &Stub::SessionNewUuid, UserReq(d.get()), &reply);
    if (!res.HasError())
        uuid = reply.uuid();
    return res;
}

ZarRes DcGrpcClient::SendProjectFile(quint32 sessionUuid, quint32 logicalUnitUuid, const QString& fileName,
                                     const QByteArray& content)
{
    ZarRes res;
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), "SendProjectFile");
        return res;
    }
    grpc::ClientContext ctx;
    DcGrpc::SetDeadline(ctx, d->deadlineMs);
    dmtGrpc::SuccessReply reply;
    std::unique_ptr<grpc::ClientWriter<dmtGrpc::ProjectFileChunk>> writer(stub->SendProjectFile(&ctx, &reply));
    qint64 offset = 0;
    bool first = true;
    bool written = true;
    while (written && (first || offset < content.size())) {
        const qint64 n = qMin<qint64>(MaxRequestBytes, content.size() - offset);
        dmtGrpc::ProjectFileChunk chunk;
        chunk.set_userid(d->userId);
        chunk.set_sessionuuid(sessionUuid);
        chunk.set_logicalunituuid(logicalUnitUuid);
        chunk.set_filename(Std(fileName));
        chunk.set_startoffile(first);
        chunk.set_data(content.constData() + offset, size_t(n));
        written = writer->Write(chunk);
        offset += n;
        first = false;
    }
    writer->WritesDone();
    const grpc::Status status = writer->Finish();
    if (!status.ok())
        AddStatusError(res, status, "SendProjectFile");
    else if (!reply.success())
        res.AddMessages(LastError());
    return res;
}

ZarRes DcGrpcClient::GetUsers(QList<DcCfgUser>& users)
{
    dmtGrpc::UsersReply reply;
    ZarRes res = Call(this, "GetUsers", &Stub::GetUsers, UserReq(d.get()), &reply);
    if (!res.HasError()) {
        users.clear();
        for (const dmtGrpc::UserInfo& info : reply.user()) {
            DcCfgUser user;
            ToUser(info, user);
            users.append(user);
        }
    }
    return res;
}

ZarRes DcGrpcClient::UserAdd(const DcCfgUser& user)
{
    dmtGrpc::UserAddRequest req;
    req.set_userid(d->userId);
    FromUser(user, *req.mutable_user());
    req.set_password(Std(user.password));
    dmtGrpc::SuccessReply reply;
    return Call(this, "UserAdd", &Stub::UserAdd, req, &reply);
}

ZarRes DcGrpcClient::UserEdit(const DcCfgUser& user)
{
    dmtGrpc::UserEditRequest req;
    req.set_userid(d->userId);
    FromUser(user, *req.mutable_user());
    dmtGrpc::SuccessReply reply;
    return Call(this, "UserEdit", &Stub::UserEdit, req, &reply);
}

ZarRes DcGrpcClient::UserDelete(const QString& userName)
{
    dmtGrpc::UserDeleteRequest req;
    req.set_userid(d->userId);
    req.set_username(Std(userName));
    dmtGrpc::SuccessReply reply;
    return Call(this, "UserDelete", &Stub::UserDelete, req, &reply);
}

ZarRes DcGrpcClient::UserChangePassword(const QString& userName, const QByteArray& digest, const QByteArray& newDigest)
{
    dmtGrpc::UserChangePasswordRequest req;
    req.set_userid(d->userId);
    req.set_username(Std(userName));
    req.set_password(Std(digest));
    req.set_newpassword(Std(newDigest));
    dmtGrpc::SuccessReply reply;
    return Call(this, "UserChangePassword", &Stub::UserChangePassword, req, &reply);
}

// ---------------------------------------------------------------------------
// Network cards and registers

ZarRes DcGrpcClient::GetNics(QList<DcNicInfo>& nics)
{
    dmtGrpc::NicsReply reply;
    ZarRes res = Call(this, "GetNics", &Stub::GetNics, UserReq(d.get()), &reply);
    if (!res.HasError()) {
        nics.clear();
        for (const dmtGrpc::NicInfo& info : reply.nic()) {
            DcNicInfo nic;
            nic.name = QStr(info.name());
            nic.address = QHostAddress(QStr(info.address()));
            nic.subnetMask = QHostAddress(QStr(info.subnetmask()));
            nic.gateway = QHostAddress(QStr(info.gateway()));
            nic.fixedAddress = info.fixedaddress();
            nics.append(nic);
        }
    }
    return res;
}

ZarRes DcGrpcClient::SetNicAddress(const QString& nicName, const QHostAddress& address, const QHostAddress& subnetMask,
                                   const QHostAddress& gateway, int delay)
{
    dmtGrpc::SetNicAddressRequest req;
    req.set_userid(d->userId);
    req.set_nicname(Std(nicName));
    req.set_address(Std(address.toString()));
    req.set_subnetmask(Std(subnetMask.toString()));
    req.set_gateway(Std(gateway.toString()));
    req.set_delay(delay);
    dmtGrpc::SuccessReply reply;
    return Call(this, "SetNicAddress", &Stub::SetNicAddress, req, &reply);
}

ZarRes DcGrpcClient::MmrRead(quint32 address, quint32& value)
{
    dmtGrpc::MmrAccessRequest req;
    req.set_userid(d->userId);
    req.set_address(address);
    dmtGrpc::MmrAccessReply reply;
    ZarRes res = Call(this, "MmrAccess", &Stub::MmrAccess, req, &reply);
    if (!res.HasError())
        value = reply.value();
    return res;
}

ZarRes DcGrpcClient::MmrWrite(quint32 address, quint32 value, quint32 mask)
{
    dmtGrpc::MmrAccessRequest req;
    req.set_userid(d->userId);
    req.set_write(true);
    req.set_address(address);
    req.set_value(value);
    req.set_mask(mask);
    dmtGrpc::MmrAccessReply reply;
    return Call(this, "MmrAccess", &Stub::MmrAccess, req, &reply);
}

ZarRes DcGrpcClient::MmrAccessProbe(quint32 bank, quint32 index, quint32 type, quint32 mode, quint32 address,
                                    quint32& data, quint32 mask)
{
    dmtGrpc::MmrAccessProbeRequest req;
    req.set_userid(d->userId);
    req.set_bank(bank);
    req.set_index(index);
    req.set_type(type);
    req.set_mode(mode);
    req.set_address(address);
    req.set_data(data);
    req.set_mask(mask);
    dmtGrpc::MmrAccessReply reply;
    ZarRes res = Call(this, "MmrAccesProbe", &Stub::MmrAccesProbe, req, &reply);
    if (!res.HasError() && type == 0)
        data = reply.value();
    return res;
}

ZarRes DcGrpcClient::MmrAccessIp(quint32 linkIndex, quint32 type, quint32 mode, quint32 address, quint32& data,
                                 quint32 mask)
{
    dmtGrpc::MmrAccessIpRequest req;
    req.set_userid(d->userId);
    req.set_linkindex(linkIndex);
    req.set_type(type);
    req.set_mode(mode);
    req.set_address(address);
    req.set_data(data);
    req.set_mask(mask);
    dmtGrpc::MmrAccessReply reply;
    ZarRes res = Call(this, "MmrAccesIp", &Stub::MmrAccesIp, req, &reply);
    if (!res.HasError() && type == 0)
        data = reply.value();
    return res;
}

// ---------------------------------------------------------------------------
// Remote files

ZarRes DcGrpcClient::FileOpen(const QString& fileName, quint32 mode, qint32& handle)
{
    dmtGrpc::FileOpenRequest req;
    req.set_userid(d->userId);
    req.set_filename(Std(fileName));
    req.set_mode(mode);
    dmtGrpc::FileOpenReply reply;
    ZarRes res = Call(this, "FileOpen", &Stub::FileOpen, req, &reply);
    if (!res.HasError())
        handle = reply.handle();
    return res;
}

ZarRes DcGrpcClient::FileClose(qint32 handle)
{
    dmtGrpc::FileHandleRequest req;
    req.set_userid(d->userId);
    req.set_handle(handle);
    dmtGrpc::SuccessReply reply;
    return Call(this, "FileClose", &Stub::FileClose, req, &reply);
}

ZarRes DcGrpcClient::FileIsOpen(qint32 handle, bool& isOpen)
{
    dmtGrpc::FileHandleRequest req;
    req.set_userid(d->userId);
    req.set_handle(handle);
    dmtGrpc::FileIsOpenReply reply;
    ZarRes res = Call(this, "FileIsOpen", &Stub::FileIsOpen, req, &reply);
    if (!res.HasError())
        isOpen = reply.isopen();
    return res;
}

ZarRes DcGrpcClient::FileExists(const QString& fileName, bool& exists)
{
    dmtGrpc::FileNameRequest req;
    req.set_userid(d->userId);
    req.set_filename(Std(fileName));
    dmtGrpc::FileExistsReply reply;
    ZarRes res = Call(this, "FileExists", &Stub::FileExists, req, &reply);
    if (!res.HasError())
        exists = reply.exists();
    return res;
}

ZarRes DcGrpcClient::FileSize(const QString& fileName, quint64& size)
{
    dmtGrpc::FileNameRequest req;
    req.set_userid(d->userId);
    req.set_filename(Std(fileName));
    dmtGrpc::FileSizeReply reply;
    ZarRes res = Call(this, "FileSize", &Stub::FileSize, req, &reply);
    if (!res.HasError())
        size = reply.size();
    return res;
}

ZarRes DcGrpcClient::FileRead(qint32 handle, char* destination, qint64& length)
{
    // Large reads go as several requests, so that no message grows beyond
    // what either side accepts; a short answer is the end of the file.
    ZarRes res;
    qint64 total = 0;
    while (total < length) {
        const qint64 want = qMin(MaxRequestBytes, length - total);
        dmtGrpc::FileReadRequest req;
        req.set_userid(d->userId);
        req.set_handle(handle);
        req.set_maxlen(quint64(want));
        dmtGrpc::FileReadReply reply;
        const grpc::Status status = Invoke(d.get(), &Stub::FileRead, req, &reply);
        if (!status.ok()) {
            AddStatusError(res, status, "FileRead");
            length = 0;
            return res;
        }
        if (!reply.success()) {
            res.AddMessages(LastError());
            return res;
        }
        const qint64 got = qMin<qint64>(qint64(reply.data().size()), want);
        std::memcpy(destination + total, reply.data().data(), size_t(got));
        total += got;
        if (got < want)
            break;
    }
    length = total;
    return res;
}

ZarRes DcGrpcClient::FileWrite(qint32 handle, const char* data, qint64 size, qint64* written)
{
    ZarRes res;
    qint64 total = 0;
    do {
        const qint64 n = qMin(MaxRequestBytes, size - total);
        dmtGrpc::FileWriteRequest req;
        req.set_userid(d->userId);
        req.set_handle(handle);
        req.set_data(data + total, size_t(n));
        req.set_size(quint64(n));
        dmtGrpc::FileWriteReply reply;
        res.AddMessages(Call(this, "FileWrite", &Stub::FileWrite, req, &reply));
        if (res.HasError())
            break;
        total += qint64(reply.byteswritten());
        if (qint64(reply.byteswritten()) < n)
            break;
    } while (total < size);
    if (written)
        *written = total;
    return res;
}

namespace {

// Copies the bytes that belong at position `at` of the range into the part
// of its destinations that holds them.
void Scatter(const RemoteFileChunk& range, qint64 at, const char* data, qint64 length)
{
    qint64 start = 0;
    for (const RemoteFileChunk::Destination& dest : range.destinations) {
        const qint64 end = start + dest.length;
        const qint64 from = qMax(start, at);
        const qint64 to = qMin(end, at + length);
        if (from < to)
            std::memcpy(dest.data + (from - start), data + (from - at), size_t(to - from));
        if (end >= at + length)
            break;
        start = end;
    }
}

}  // namespace

ZarRes DcGrpcClient::FileMapRanges(qint32 handle, const RemoteFileChunkList& ranges)
{
    ZarRes res;
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), "FileMap");
        return res;
    }

    // One request per range; only a range longer than a request may carry
    // is cut, so what the caller grouped stays one request on the wire.
    struct Piece
    {
        qint64 offset;
        qint64 length;
        const RemoteFileChunk* range;
        qint64 at;  // position of the piece inside its range
    };
    QVector<Piece> pieces;
    for (const RemoteFileChunk& range : ranges) {
        for (qint64 done = 0; done < range.length; done += MaxRequestBytes) {
            const qint64 n = qMin(MaxRequestBytes, range.length - done);
            pieces.append({range.offset + done, n, &range, done});
        }
    }

    struct Call
    {
        grpc::ClientContext ctx;
        dmtGrpc::FileMapReply reply;
        grpc::Status status;
        std::unique_ptr<grpc::ClientAsyncResponseReader<dmtGrpc::FileMapReply>> reader;
    };
    // Enough requests in flight to keep the link busy, few enough that the
    // unit is not flooded by one large read.
    constexpr int window = 32;
    grpc::CompletionQueue cq;
    std::vector<std::unique_ptr<Call>> calls(size_t(pieces.size()));
    const quint32 userId = d->userId;
    const int deadline = d->deadlineMs;
    int next = 0;
    int outstanding = 0;
    bool failed = false;
    bool refused = false;
    grpc::Status firstFailure;

    auto start = [&](int i) {
        auto call = std::make_unique<Call>();
        DcGrpc::SetDeadline(call->ctx, deadline);
        dmtGrpc::FileMapRequest req;
        req.set_userid(userId);
        req.set_handle(handle);
        req.set_offset(quint64(pieces[i].offset));
        req.set_length(quint64(pieces[i].length));
        call->reader = stub->PrepareAsyncFileMap(&call->ctx, req, &cq);
        call->reader->StartCall();
        call->reader->Finish(&call->reply, &call->status, reinterpret_cast<void*>(intptr_t(i)));
        calls[size_t(i)] = std::move(call);
        ++outstanding;
    };

    while (next < pieces.size() && outstanding < window)
        start(next++);
    void* tag = nullptr;
    bool ok = false;
    while (outstanding > 0 && cq.Next(&tag, &ok)) {
        --outstanding;
        const int i = int(reinterpret_cast<intptr_t>(tag));
        Call& call = *calls[size_t(i)];
        const Piece& piece = pieces[i];
        if (!ok || !call.status.ok()) {
            if (!failed)
                firstFailure = ok ? call.status : grpc::Status(grpc::StatusCode::UNAVAILABLE, "request not completed");
            failed = true;
        } else if (!call.reply.success()) {
            refused = true;
        } else if (qint64(call.reply.data().size()) != piece.length) {
            if (!refused && !failed)
                res.AddError(DcErr::FileMap, QStringLiteral("%1 (%2 of %3 bytes at offset %4)")
                                                 .arg(ZarRes::ErrorText(DcErr::FileMap))
                                                 .arg(call.reply.data().size())
                                                 .arg(piece.length)
                                                 .arg(piece.offset));
            refused = true;
        } else {
            Scatter(*piece.range, piece.at, call.reply.data().data(), piece.length);
        }
        calls[size_t(i)].reset();
        if (!failed && !refused && next < pieces.size())
            start(next++);
    }
    cq.Shutdown();
    while (cq.Next(&tag, &ok)) {
    }
    if (failed)
        AddStatusError(res, firstFailure, "FileMap");
    else if (refused && !res.HasError())
        res.AddMessages(LastError());
    return res;
}

ZarRes DcGrpcClient::FileRemove(const QString& fileName)
{
    dmtGrpc::FileNameRequest req;
    req.set_userid(d->userId);
    req.set_filename(Std(fileName));
    dmtGrpc::SuccessReply reply;
    return Call(this, "FileRemove", &Stub::FileRemove, req, &reply);
}

ZarRes DcGrpcClient::DirInfo(const QString& path, RemoteDirItem*& tree, bool recursive)
{
    tree = nullptr;
    dmtGrpc::DirInfoRequest req;
    req.set_userid(d->userId);
    req.set_path(Std(path));
    req.set_recursive(recursive);
    dmtGrpc::DirInfoReply reply;
    ZarRes res = Call(this, "DirInfo", &Stub::DirInfo, req, &reply);
    if (!res.HasError()) {
        tree = new RemoteDirItem;
        ToDirItem(reply.root(), *tree);
    }
    return res;
}

ZarRes DcGrpcClient::DiskUsage(quint64& size, quint64& used, quint64& free, quint8& usage)
{
    dmtGrpc::DiskUsageReply reply;
    ZarRes res = Call(this, "DiskUsage", &Stub::DiskUsage, UserReq(d.get()), &reply);
    if (!res.HasError()) {
        size = reply.size();
        used = reply.used();
        free = reply.free();
        usage = quint8(reply.usage() & 0xff);
    }
    return res;
}

ZarRes DcGrpcClient::StreamFile(const QString& fileName, const SliceHandler& handler, bool* aborted)
{
    ZarRes res;
    if (aborted)
        *aborted = false;
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), "FileDownload");
        res.AddErrorCode(DcErr::StreamFile);
        return res;
    }
    grpc::ClientContext ctx;
    dmtGrpc::FileDownloadRequest req;
    req.set_userid(d->userId);
    req.set_filename(Std(fileName));
    bool stopped = false;
    bool done = false;
    bool unitAborted = false;
    grpc::Status status;
    {
        StreamWatchdog watchdog(&ctx, d->deadlineMs);
        std::unique_ptr<grpc::ClientReader<dmtGrpc::FileSlice>> reader(stub->FileDownload(&ctx, req));
        dmtGrpc::FileSlice slice;
        while (reader->Read(&slice)) {
            watchdog.Alive();
            if (slice.aborted())
                unitAborted = true;
            if (!slice.data().empty() && !stopped && handler
                && !handler(Bytes(slice.data()), slice.progress())) {
                stopped = true;
                ctx.TryCancel();
            }
            if (slice.done())
                done = true;
        }
        status = reader->Finish();
        if (watchdog.Fired() && !stopped)
            status = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "the Drune stopped sending the file");
    }
    if (aborted)
        *aborted = unitAborted;
    if (stopped)
        return res;
    if (!status.ok()) {
        res.AddErrorCode(DcErr::StreamFile);
        // The unit refuses a download (a missing file, a path outside its
        // storage) with FAILED_PRECONDITION and leaves the reason as the
        // user's last error; anything else is the transport's failure.
        if (status.error_code() == grpc::StatusCode::FAILED_PRECONDITION)
            res.AddMessages(LastError());
        else
            AddStatusError(res, status, "FileDownload");
    } else if (!done && !unitAborted) {
        res.AddErrorCode(DcErr::StreamFile);
        res.AddMessages(LastError());
    }
    return res;
}

ZarRes DcGrpcClient::StreamFileAbort()
{
    dmtGrpc::SuccessReply reply;
    ZarRes res = Call(this, "FileDownloadAbort", &Stub::FileDownloadAbort, UserReq(d.get()), &reply);
    if (res.HasError()) {
        ZarRes out;
        out.AddErrorCode(DcErr::StreamFileAbort);
        out.AddMessages(res);
        return out;
    }
    return res;
}

QString DcGrpcClient::LocalDownloadPath(const QString& unitPath, const QString& localFolder, bool keepPath)
{
    QString path = DruneHomePath::ToRemote(unitPath);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (keepPath) {
        // Only the leading component stands for the home folder; a folder
        // of that name further down is an ordinary folder.
        if (path.startsWith(QLatin1String("HOME/")))
            path.remove(0, 5);
    } else {
        path = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // The unit names the file; it must not pick where it lands.
    if (path.isEmpty() || path == QLatin1String("HOME") || path.startsWith(QLatin1Char('/'))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return QString();
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return QString();
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
    }
    if (parts.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(localFolder);
    const QString local = QDir::cleanPath(folder + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    if (!local.startsWith(folder + QLatin1Char('/')))
        return QString();
    return local;
}

ZarRes DcGrpcClient::DownloadFile(const QString& unitPath, const QString& localFolder, bool keepPath,
                                  const std::function<void(quint8)>& progress, bool* aborted, QString* localPath)
{
    ZarRes res;
    if (aborted)
        *aborted = false;
    const QString local = LocalDownloadPath(unitPath, localFolder, keepPath);
    if (localPath)
        *localPath = local;
    if (local.isEmpty()) {
        res.AddErrorCode(DcErr::Download);
        res.AddError(DcErr::UnsafeLocalPath, ZarRes::ErrorText(DcErr::UnsafeLocalPath).arg(unitPath));
        return res;
    }
    const QString folder = QFileInfo(local).absolutePath();
    // The folders this download makes, deepest first: one that fails takes
    // them away again, so that a failed copy leaves no empty folders.
    QStringList made;
    for (QString walk = folder; !QFileInfo::exists(walk);) {
        made << walk;
        const QString up = QFileInfo(walk).absolutePath();
        if (up == walk)
            break;
        walk = up;
    }
    if (!QDir().mkpath(folder)) {
        for (const QString& path : made)
            QDir().rmdir(path);
        res.AddError(DcErr::CreateFolder, ZarRes::ErrorText(DcErr::CreateFolder).arg(folder));
        // What stood in the way, as far as the folders above tell.
        const QFileInfo blocking(made.isEmpty() ? folder : QFileInfo(made.last()).absolutePath());
        if (blocking.exists() && !blocking.isDir())
            res.AddEntry(DcErr::CreateFolder, QStringLiteral("'%1' is a file, not a folder.").arg(blocking.filePath()),
                         ZarRes::SevError);
        else if (blocking.exists() && !blocking.isWritable())
            res.AddEntry(DcErr::CreateFolder, QStringLiteral("Permission denied in '%1'.").arg(blocking.filePath()),
                         ZarRes::SevError);
        return res;
    }
    // Written beside the target and renamed only when complete, so a
    // broken or aborted transfer leaves no partial file behind.
    // Declared before the file: the file's temporary copy is gone when the
    // folders go.
    struct MadeFolders
    {
        const QStringList& made;
        bool keep = false;
        ~MadeFolders()
        {
            if (!keep)
                for (const QString& path : made)
                    QDir().rmdir(path);
        }
    } madeFolders{made};
    ZarSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly)) {
        res.AddErrorCode(DcErr::Download);
        res.AddEntry(DcErr::Download, file.errorString(), ZarRes::SevError);
        return res;
    }
    bool writeFailed = false;
    bool badData = false;
    QByteArray plain;
    bool unitAborted = false;
    res.AddMessages(StreamFile(
        unitPath,
        [&](const QByteArray& slice, quint32 percent) {
            try {
                plain = GzipDecompress(slice.constData(), std::size_t(slice.size()));
            } catch (const std::runtime_error&) {
                badData = true;
                return false;
            }
            if (file.write(plain) != plain.size()) {
                writeFailed = true;
                return false;
            }
            if (progress)
                progress(quint8(qMin<quint32>(percent, 100)));
            return true;
        },
        &unitAborted));
    if (aborted)
        *aborted = unitAborted;
    if (res.HasError() || writeFailed || badData || unitAborted) {
        // The disk's reason, before the cancel puts its own in its place.
        const QString why = file.errorString();
        file.cancelWriting();
        if (writeFailed)
            res.AddEntry(DcErr::Download, why, ZarRes::SevError);
        if (badData)
            res.AddEntry(DcErr::Download, QStringLiteral("The Drune sent damaged data."), ZarRes::SevError);
        if (res.HasError() || writeFailed || badData) {
            ZarRes out;
            out.AddErrorCode(DcErr::Download);
            out.AddMessages(res);
            return out;
        }
        return res;
    }
    // The slices' writes are checked here too: the last ones are still in
    // the file's buffer.
    QString why;
    if (!file.Commit(&why)) {
        res.AddErrorCode(DcErr::Download);
        res.AddEntry(DcErr::Download, why, ZarRes::SevError);
    } else {
        madeFolders.keep = true;
    }
    return res;
}

// ---------------------------------------------------------------------------
// Message delivery, shutdown and USB probe

ZarRes DcGrpcClient::EnableInterrupts(bool enable, quint32 port, const QString& token)
{
    dmtGrpc::EnableInterruptsRequest req;
    req.set_userid(d->userId);
    req.set_enable(enable);
    req.set_port(port);
    req.set_token(Std(token));
    dmtGrpc::SuccessReply reply;
    return Call(this, "EnableInterrupts", &Stub::EnableInterrupts, req, &reply);
}

ZarRes DcGrpcClient::ShutDown(int delay, bool force, qint64* pid)
{
    dmtGrpc::ShutDownRequest req;
    req.set_delay(delay);
    req.set_force(force);
    req.set_userid(d->userId);
    dmtGrpc::ShutDownReply reply;
    ZarRes res = Call(this, "ShutDown", &Stub::ShutDown, req, &reply);
    if (!res.HasError() && pid)
        *pid = reply.pid();
    return res;
}

ZarRes DcGrpcClient::GetUsbProbeInfo(DcUsbProbeInfo& info)
{
    dmtGrpc::GetUsbProbeInfoReply reply;
    ZarRes res = Call(this, "GetUsbProbeInfo", &Stub::GetUsbProbeInfo, UserReq(d.get()), &reply);
    if (!res.HasError()) {
        info.serialNumber = QStr(reply.serialnumber());
        info.fpgaRevision = reply.fpgarevision();
        info.fpgaBuild = reply.fpgabuild();
        info.isPageFactory = reply.ispagefactory();
        info.isPageGolden = reply.ispagegolden();
    }
    return res;
}

// ---------------------------------------------------------------------------
// Signal database files on the unit

ZarRes DcGrpcClient::SdfExport(const SdfExportRequest& request, const std::function<void(quint32)>& progress,
                               SdfExportOutcome& outcome)
{
    ZarRes res;
    outcome = SdfExportOutcome();
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), "SdfExport");
        return res;
    }
    dmtGrpc::SdfExportRequest req;
    req.set_userid(d->userId);
    req.set_path(Std(request.path));
    req.set_rangetype(request.rangeType);
    req.set_ranges(Std(request.ranges));
    req.set_signalselection(request.signalSelection);
    for (quint32 id : request.signalIds)
        req.add_signalid(id);
    req.set_format(dmtGrpc::SdfExportRequest::Format(qBound(0, request.format, 2)));
    req.set_radix(dmtGrpc::SdfExportRequest::Radix(qBound(0, request.radix, 4)));
    grpc::ClientContext ctx;
    grpc::Status status;
    bool done = false;
    {
        // A long export reports progress; a unit that stops reporting ends
        // the call instead of holding the caller forever.
        StreamWatchdog watchdog(&ctx, d->deadlineMs);
        std::unique_ptr<grpc::ClientReader<dmtGrpc::SdfExportReply>> reader(stub->SdfExport(&ctx, req));
        dmtGrpc::SdfExportReply reply;
        while (reader->Read(&reply)) {
            watchdog.Alive();
            if (progress)
                progress(qMin<quint32>(reply.progress(), 100));
            if (reply.done()) {
                done = true;
                outcome.success = reply.success();
                outcome.aborted = reply.aborted();
                outcome.outputFile = QStr(reply.outputfile());
            }
        }
        status = reader->Finish();
        if (watchdog.Fired())
            status = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "the Drune stopped reporting the export");
    }
    if (!status.ok())
        AddStatusError(res, status, "SdfExport");
    else if (!done || (!outcome.success && !outcome.aborted))
        res.AddMessages(LastError());
    return res;
}

ZarRes DcGrpcClient::SdfExportAbort()
{
    dmtGrpc::SuccessReply reply;
    return Call(this, "SdfExportAbort", &Stub::SdfExportAbort, UserReq(d.get()), &reply);
}

ZarRes DcGrpcClient::SdfBusEdit(SdfBusEditKind kind, const QString& path, const QVector<quint32>& memberIds,
                                quint32 busId, const QString& busName, const std::function<void(quint32)>& progress,
                                SdfBusEditOutcome& outcome)
{
    static const char* const names[] = {"SdfCreateBus", "SdfExpandBus", "SdfSwapBus"};
    const char* const name = names[int(kind)];
    ZarRes res;
    outcome = SdfBusEditOutcome();
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), name);
        return res;
    }
    dmtGrpc::SdfBusRequest req;
    req.set_userid(d->userId);
    req.set_path(Std(path));
    for (quint32 id : memberIds)
        req.add_memberid(id);
    req.set_busid(busId);
    req.set_busname(Std(busName));
    grpc::ClientContext ctx;
    grpc::Status status;
    bool done = false;
    {
        // The unit reports progress while it works; one that stops
        // reporting ends the call.
        StreamWatchdog watchdog(&ctx, d->deadlineMs);
        std::unique_ptr<grpc::ClientReader<dmtGrpc::SdfBusReply>> reader;
        switch (kind) {
        case SdfBusEditKind::Create:
            reader = stub->SdfCreateBus(&ctx, req);
            break;
        case SdfBusEditKind::Expand:
            reader = stub->SdfExpandBus(&ctx, req);
            break;
        case SdfBusEditKind::Swap:
            reader = stub->SdfSwapBus(&ctx, req);
            break;
        }
        dmtGrpc::SdfBusReply reply;
        while (reader->Read(&reply)) {
            watchdog.Alive();
            if (progress)
                progress(qMin<quint32>(reply.progress(), 100));
            if (reply.done()) {
                done = true;
                outcome.success = reply.success();
                outcome.busId = reply.busid();
                outcome.memberIds = QVector<quint32>(reply.memberid().begin(), reply.memberid().end());
            }
        }
        status = reader->Finish();
        if (watchdog.Fired())
            status = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "the Drune stopped reporting the bus edit");
    }
    if (!status.ok())
        AddStatusError(res, status, name);
    else if (!done || !outcome.success)
        res.AddMessages(LastError());
    return res;
}

// ---------------------------------------------------------------------------
// Link diagnostics and memory

ZarRes DcGrpcClient::IbertConfig(quint32 logicalUnitUuid, const DsCmdConfigIbert& config)
{
    dmtGrpc::IbertConfigRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    for (auto it = config.channels.cbegin(); it != config.channels.cend(); ++it) {
        const DsIbertChannelCfg& cfg = it.value();
        dmtGrpc::IbertConfig* out = req.add_config();
        out->set_channelindex(cfg.channelIndex);
        out->set_resetstats(cfg.resetStats);
        out->set_prbstype(dmtGrpc::IbertConfig::PrbsType(qBound(0, cfg.prbsType, 6)));
        out->set_txdiffctrl(cfg.txDiffCtrl);
        out->set_dfeenable(cfg.dfeEnable);
        out->set_rxinvpolarity(cfg.rxInvPolarity);
        out->set_txinvpolarity(cfg.txInvPolarity);
        out->set_txreset(cfg.txReset);
        out->set_rxreset(cfg.rxReset);
        out->set_txinjecterror(cfg.txInjectError);
    }
    dmtGrpc::SuccessReply reply;
    return Call(this, "IbertConfig", &Stub::IbertConfig, req, &reply);
}

ZarRes DcGrpcClient::IbertControl(quint32 logicalUnitUuid, const DsCmdControlIbert& control)
{
    dmtGrpc::IbertControlRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    for (int channel : control.control.channels)
        req.add_channelindex(channel);
    req.set_start(control.control.start);
    req.set_stop(control.control.stop);
    req.set_restart(control.control.restart);
    dmtGrpc::SuccessReply reply;
    return Call(this, "IbertControl", &Stub::IbertControl, req, &reply);
}

ZarRes DcGrpcClient::IbertState(quint32 logicalUnitUuid, QList<DsIbertState>& states)
{
    dmtGrpc::IbertStateRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    dmtGrpc::IbertStateReply reply;
    ZarRes res = Call(this, "IbertState", &Stub::IbertState, req, &reply);
    if (res.HasError())
        return res;
    for (const dmtGrpc::IbertStateReply::State& in : reply.state()) {
        DsIbertState state;
        state.channelIndex = in.channelindex();
        state.locked = in.locked();
        state.bits = in.bits();
        state.errors = in.errors();
        state.bitErrorRate = in.biterrorrate();
        states.append(state);
    }
    return res;
}

ZarRes DcGrpcClient::EyeScanControl(quint32 logicalUnitUuid, DsCmdEyeScanControl& control)
{
    dmtGrpc::EyeScanControlRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    for (const DsEyeScanChannel& channel : control.cfg.channels) {
        dmtGrpc::EyeScanControlRequest::Config* out = req.add_config();
        out->set_chid(channel.chId);
        // Only the two scans the unit knows; anything else asks for the
        // fast one.
        out->set_scantype(channel.scanType == DsEyeScanChannel::HighRes ? dmtGrpc::EyeScanControlRequest::HighRes
                                                                         : dmtGrpc::EyeScanControlRequest::Fast);
    }
    req.set_start(control.cfg.start);
    req.set_stop(control.cfg.stop);
    dmtGrpc::EyeScanControlReply reply;
    ZarRes res = Call(this, "EyeScanControl", &Stub::EyeScanControl, req, &reply);
    if (res.HasError())
        return res;
    for (const dmtGrpc::EyeScanControlReply::Config& in : reply.config()) {
        DsEyeScanReply::Config config;
        config.chId = in.chid();
        config.xSteps = in.xsteps();
        config.ySteps = in.ysteps();
        control.replies.append(config);
    }
    return res;
}

ZarRes DcGrpcClient::EyeScanValue(quint32 logicalUnitUuid, quint32 channelIndex, EyeScanProxy& proxy)
{
    ZarRes res;
    std::shared_ptr<Stub> stub = d->Stub();
    if (!stub) {
        AddStatusError(res, NoStub(), "EyeScanValue");
        return res;
    }
    dmtGrpc::EyeScanValueRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_channelindex(channelIndex);
    grpc::ClientContext ctx;
    grpc::Status status;
    {
        StreamWatchdog watchdog(&ctx, d->deadlineMs);
        std::unique_ptr<grpc::ClientReader<dmtGrpc::EyeScanValueReply>> reader(stub->EyeScanValue(&ctx, req));
        dmtGrpc::EyeScanValueReply reply;
        bool done = false;
        while (!done && reader->Read(&reply)) {
            watchdog.Alive();
            if (reply.started())
                proxy.SetStarted(true);
            if (reply.values_size() > 0 || reply.done()) {
                DsEyeScanValue value;
                for (const dmtGrpc::EyeScanValueReply::Value& in : reply.values()) {
                    DsEyeScanValue::Value point;
                    point.chId = in.chid();
                    point.xPos = in.xpos();
                    point.yPos = in.ypos();
                    point.value = in.value();
                    value.values.append(point);
                }
                value.done = reply.done();
                proxy.Deliver(value);
            }
            done = reply.done();
        }
        if (done)
            ctx.TryCancel();
        status = reader->Finish();
        if (done)
            status = grpc::Status::OK;
        else if (watchdog.Fired())
            status = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "the Drune stopped sending the eye scan");
    }
    if (!status.ok())
        AddStatusError(res, status, "EyeScanValue");
    return res;
}

ZarRes DcGrpcClient::LinkMemoryAllocation(quint32 logicalUnitUuid, const QList<QPair<qint32, qint32>>& segments)
{
    dmtGrpc::LinkMemoryAllocationRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    for (const QPair<qint32, qint32>& segment : segments) {
        dmtGrpc::MemorySegment* out = req.add_memorysegment();
        out->set_uuid(segment.first);
        out->set_size(segment.second);
    }
    dmtGrpc::LinkMemoryAllocationReply reply;
    return Call(this, "LinkMemoryAllocation", &Stub::LinkMemoryAllocation, req, &reply);
}

// ---------------------------------------------------------------------------
// Capture

namespace {

dmtGrpc::CaptureUnitRequest CaptureUnitReq(DcGrpcClient::Impl* d, quint32 logicalUnitUuid, quint32 captureUnitIndex)
{
    dmtGrpc::CaptureUnitRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_captureunitindex(captureUnitIndex);
    return req;
}

void ToCaptureConfig(const CaptureConfigDrune& from, dmtGrpc::CaptureConfig& to)
{
    for (const ProbeInfo& probe : from.probes) {
        dmtGrpc::ProbeInfo* p = to.add_probe();
        p->set_name(Std(probe.name));
        p->set_width(quint32(qMax(probe.width, 0)));
        p->set_istrigger(probe.isTrigger);
    }
    to.set_samplesfile(Std(from.samplesFile));
    to.set_manualdatadownload(from.manualDataDownload);
    to.set_disablewaveencoding(from.disableWaveEncoding);
    to.set_datapadding(quint32(qMax(from.dataPadding, 0)));
    to.set_samplingfrequency(from.samplingFrequency);
    to.set_crosstriggerfrequency(from.crossTriggerFrequency);
    to.set_triggerlatency(from.triggerLatency);
}

void FromCaptureConfig(const dmtGrpc::CaptureConfig& from, CaptureConfigDrune& to)
{
    to = CaptureConfigDrune();
    for (const dmtGrpc::ProbeInfo& p : from.probe()) {
        ProbeInfo probe;
        probe.name = QStr(p.name());
        probe.width = qint32(qMin<quint32>(p.width(), quint32(INT_MAX)));
        probe.isTrigger = p.istrigger();
        to.probes.append(probe);
    }
    to.samplesFile = QStr(from.samplesfile());
    to.manualDataDownload = from.manualdatadownload();
    to.disableWaveEncoding = from.disablewaveencoding();
    to.dataPadding = qint32(qMin<quint32>(from.datapadding(), quint32(INT_MAX)));
    to.samplingFrequency = from.samplingfrequency();
    to.crossTriggerFrequency = from.crosstriggerfrequency();
    to.triggerLatency = from.triggerlatency();
    to.transferMode = from.transfermode();
    to.requestedNrOfCaptures = from.requestednrofcaptures();
    to.actualNrOfCaptures = from.actualnrofcaptures();
    to.samplesPerCapture = from.samplespercapture();
    to.triggerPosition = from.triggerposition();
    to.triggerCounter = from.triggercounter();
    to.qualificationCounter = from.qualificationcounter();
    // The captures the unit makes.
    to.nrOfCaptures = to.actualNrOfCaptures;
}

}  // namespace

ZarRes DcGrpcClient::SetCaptureConfig(quint32 logicalUnitUuid, quint32 captureUnitIndex, const QByteArray& document,
                                      const CaptureConfigDrune& config)
{
    dmtGrpc::SetCaptureConfigRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_captureunitindex(captureUnitIndex);
    req.set_document(document.constData(), size_t(document.size()));
    ToCaptureConfig(config, *req.mutable_config());
    dmtGrpc::SuccessReply reply;
    return Call(this, "SetCaptureConfig", &Stub::SetCaptureConfig, req, &reply);
}

ZarRes DcGrpcClient::GetCaptureConfig(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool& found,
                                      CaptureConfigDrune& config)
{
    const dmtGrpc::CaptureUnitRequest req = CaptureUnitReq(d.get(), logicalUnitUuid, captureUnitIndex);
    dmtGrpc::GetCaptureConfigReply reply;
    ZarRes res = Call(this, "GetCaptureConfig", &Stub::GetCaptureConfig, req, &reply);
    found = false;
    if (!res.HasError()) {
        found = reply.found();
        if (found)
            FromCaptureConfig(reply.config(), config);
    }
    return res;
}

ZarRes DcGrpcClient::CaptureStartStop(quint32 logicalUnitUuid, const QList<qint32>& captureUnitIndexes, bool start,
                                      bool forcedStart, bool stop)
{
    dmtGrpc::CaptureStartStopRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    for (qint32 index : captureUnitIndexes)
        req.add_captureunitindex(quint32(index));
    req.set_start(start);
    req.set_forcedstart(forcedStart);
    req.set_stop(stop);
    dmtGrpc::SuccessReply reply;
    return Call(this, "CaptureStartStop", &Stub::CaptureStartStop, req, &reply);
}

ZarRes DcGrpcClient::CaptureState(quint32 logicalUnitUuid, quint32 captureUnitIndex, UnitCaptureState& state)
{
    const dmtGrpc::CaptureUnitRequest req = CaptureUnitReq(d.get(), logicalUnitUuid, captureUnitIndex);
    dmtGrpc::CaptureStateReply reply;
    ZarRes res = Call(this, "CaptureState", &Stub::CaptureState, req, &reply);
    if (!res.HasError()) {
        state.state = reply.state();
        state.captureNr = reply.capturenr();
        state.sampleNr = reply.samplenr();
        state.progress = quint8(qMin<quint32>(reply.progress(), 255));
        state.captureAborted = reply.captureaborted();
        state.transferAborted = reply.transferaborted();
        state.encodingAborted = reply.encodingaborted();
        state.overflow = reply.overflow();
        state.outputFolder = QStr(reply.outputfolder());
    }
    return res;
}

ZarRes DcGrpcClient::GetCaptureRanges(quint32 logicalUnitUuid, quint32 captureUnitIndex,
                                      const CaptureRangesRequest& request, CaptureRangesReply& reply)
{
    dmtGrpc::CaptureRangesRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_captureunitindex(captureUnitIndex);
    req.set_iptype(request.ipType);
    req.set_samplewidth(request.sampleWidth);
    req.set_ipmemory(request.ipMemory);
    req.set_init(request.init);
    // The panel's 1 burst, 2 stream; the unit's Burst 0, Stream 1.
    req.set_transfertype(request.transferType == 2 ? dmtGrpc::CaptureRangesRequest::Stream
                                                   : dmtGrpc::CaptureRangesRequest::Burst);
    req.set_transfertypechanged(request.transferTypeChanged);
    req.set_nrofcaptures(request.nrOfCaptures);
    req.set_nrofcaptureschanged(request.nrOfCapturesChanged);
    req.set_samplespercapture(request.samplesPerCapture);
    req.set_samplespercapturechanged(request.samplesPerCaptureChanged);
    req.set_triggerposition(request.triggerPosition);
    req.set_triggerpositionchanged(request.triggerPositionChanged);
    dmtGrpc::CaptureRangesReply rep;
    // The reply's success flag tells whether the unit could propose ranges
    // for the request, not whether the call went through.
    ZarRes res;
    const grpc::Status status = Invoke(d.get(), &Stub::GetCaptureRanges, req, &rep);
    if (!status.ok())
        AddStatusError(res, status, "GetCaptureRanges");
    if (!res.HasError()) {
        reply.success = rep.success();
        reply.nrOfCapturesRange = {rep.nrofcapturesrange().low(), rep.nrofcapturesrange().high()};
        reply.nrOfCaptures = rep.nrofcaptures();
        reply.samplesPerCaptureRange = {rep.samplespercapturerange().low(), rep.samplespercapturerange().high()};
        reply.samplesPerCaptureList.clear();
        for (quint64 samples : rep.samplespercapturelist())
            reply.samplesPerCaptureList.append(samples);
        reply.samplesPerCapture = rep.samplespercapture();
        reply.triggerPositionRange = {rep.triggerpositionrange().low(), rep.triggerpositionrange().high()};
        reply.triggerPosition = rep.triggerposition();
    }
    return res;
}

ZarRes DcGrpcClient::CaptureDownload(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool start, bool stop)
{
    dmtGrpc::CaptureDownloadRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_captureunitindex(captureUnitIndex);
    req.set_start(start);
    req.set_stop(stop);
    dmtGrpc::SuccessReply reply;
    return Call(this, "CaptureDownload", &Stub::CaptureDownload, req, &reply);
}

ZarRes DcGrpcClient::EncodingStop(quint32 logicalUnitUuid, quint32 captureUnitIndex)
{
    const dmtGrpc::CaptureUnitRequest req = CaptureUnitReq(d.get(), logicalUnitUuid, captureUnitIndex);
    dmtGrpc::SuccessReply reply;
    return Call(this, "EncodingStop", &Stub::EncodingStop, req, &reply);
}

ZarRes DcGrpcClient::CaptureDelete(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool updateSdf)
{
    dmtGrpc::CaptureDeleteRequest req;
    req.set_userid(d->userId);
    req.set_logicalunituuid(logicalUnitUuid);
    req.set_captureunitindex(captureUnitIndex);
    req.set_updatesdf(updateSdf);
    dmtGrpc::SuccessReply reply;
    return Call(this, "CaptureDelete", &Stub::CaptureDelete, req, &reply);
}
