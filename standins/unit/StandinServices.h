// The stand-in unit's gRPC services and discovery responder.
#pragma once

#include "StandinPortGuard.h"
#include "StandinState.h"

#include "DmtGrpc.grpc.pb.h"
#include "KhGrpc.grpc.pb.h"

#include <QObject>

#include <functional>

class QTcpServer;
class StandinCaptures;

// Asks the program to end after the given milliseconds.
using StandinShutdown = std::function<void(int delayMs)>;

// Tells every connected user to close, then disconnects them all.
void DisconnectAll(StandinState& state, const QString& reason);

// Requests that carry no file data are small; anything larger is refused
// before it is looked at, so that nobody can make the unit store or log it.
constexpr size_t MaxRequestBytes = 64 * 1024;

inline bool Oversized(const google::protobuf::Message& request)
{
    return request.ByteSizeLong() > MaxRequestBytes;
}

inline grpc::Status TooLarge()
{
    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "request larger than the unit accepts");
}

// Serves users, sessions, cards, registers, files, messages, shutdown,
// memory allocation, link diagnostics and exports of signal databases.
// Captures (StandinCapture.cpp) and the bus edits of signal databases
// (StandinSdfBus.cpp) have files of their own.
class StandinDmtService final : public dmtGrpc::DmtGrpc::Service
{
public:
    StandinDmtService(StandinState& state, StandinShutdown shutdown);
    // Stops the capture runs and waits for them.
    ~StandinDmtService() override;

    grpc::Status GetVersion(grpc::ServerContext*, const dmtGrpc::VersionRequest*, dmtGrpc::VersionReply*) override;
    grpc::Status GetInitState(grpc::ServerContext*, const dmtGrpc::GetInitStateRequest*,
                              dmtGrpc::GetInitStateReply*) override;
    grpc::Status ConnectUser(grpc::ServerContext*, const dmtGrpc::ConnectUserRequest*,
                             dmtGrpc::ConnectUserReply*) override;
    grpc::Status DisconnectUser(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status GetLastError(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::Res*) override;

    grpc::Status MessageStream(grpc::ServerContext*, const dmtGrpc::UserRequest*,
                               grpc::ServerWriter<dmtGrpc::UnitMessage>*) override;
    grpc::Status EnableInterrupts(grpc::ServerContext*, const dmtGrpc::EnableInterruptsRequest*,
                                  dmtGrpc::SuccessReply*) override;

    grpc::Status GetSessionCount(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::SessionCountReply*) override;
    grpc::Status GetSessionInfo(grpc::ServerContext*, const dmtGrpc::SessionInfoRequest*,
                                dmtGrpc::SessionInfoReply*) override;
    grpc::Status SessionUse(grpc::ServerContext*, const dmtGrpc::SessionUseRequest*, dmtGrpc::SessionUseReply*) override;
    grpc::Status SessionGetTargetFolder(grpc::ServerContext*, const dmtGrpc::SessionRequest*,
                                        dmtGrpc::TargetFolderReply*) override;
    grpc::Status SessionUpdate(grpc::ServerContext*, const dmtGrpc::SessionUpdateRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status SessionAdd(grpc::ServerContext*, const dmtGrpc::SessionUpdateRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status SessionRemove(grpc::ServerContext*, const dmtGrpc::SessionRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status SessionNewUuid(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::NewUuidReply*) override;
    grpc::Status SendProjectFile(grpc::ServerContext*, grpc::ServerReader<dmtGrpc::ProjectFileChunk>*,
                                 dmtGrpc::SuccessReply*) override;

    grpc::Status GetUsers(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::UsersReply*) override;
    grpc::Status UserAdd(grpc::ServerContext*, const dmtGrpc::UserAddRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status UserEdit(grpc::ServerContext*, const dmtGrpc::UserEditRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status UserDelete(grpc::ServerContext*, const dmtGrpc::UserDeleteRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status UserChangePassword(grpc::ServerContext*, const dmtGrpc::UserChangePasswordRequest*,
                                    dmtGrpc::SuccessReply*) override;

    grpc::Status GetNics(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::NicsReply*) override;
    grpc::Status SetNicAddress(grpc::ServerContext*, const dmtGrpc::SetNicAddressRequest*, dmtGrpc::SuccessReply*) override;

    grpc::Status MmrAccess(grpc::ServerContext*, const dmtGrpc::MmrAccessRequest*, dmtGrpc::MmrAccessReply*) override;
    grpc::Status MmrAccesProbe(grpc::ServerContext*, const dmtGrpc::MmrAccessProbeRequest*,
                               dmtGrpc::MmrAccessReply*) override;
    grpc::Status MmrAccesIp(grpc::ServerContext*, const dmtGrpc::MmrAccessIpRequest*, dmtGrpc::MmrAccessReply*) override;

    grpc::Status FileOpen(grpc::ServerContext*, const dmtGrpc::FileOpenRequest*, dmtGrpc::FileOpenReply*) override;
    grpc::Status FileClose(grpc::ServerContext*, const dmtGrpc::FileHandleRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status FileIsOpen(grpc::ServerContext*, const dmtGrpc::FileHandleRequest*, dmtGrpc::FileIsOpenReply*) override;
    grpc::Status FileExists(grpc::ServerContext*, const dmtGrpc::FileNameRequest*, dmtGrpc::FileExistsReply*) override;
    grpc::Status FileSize(grpc::ServerContext*, const dmtGrpc::FileNameRequest*, dmtGrpc::FileSizeReply*) override;
    grpc::Status FileRead(grpc::ServerContext*, const dmtGrpc::FileReadRequest*, dmtGrpc::FileReadReply*) override;
    grpc::Status FileWrite(grpc::ServerContext*, const dmtGrpc::FileWriteRequest*, dmtGrpc::FileWriteReply*) override;
    grpc::Status FileMap(grpc::ServerContext*, const dmtGrpc::FileMapRequest*, dmtGrpc::FileMapReply*) override;
    grpc::Status FileRemove(grpc::ServerContext*, const dmtGrpc::FileNameRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status DirInfo(grpc::ServerContext*, const dmtGrpc::DirInfoRequest*, dmtGrpc::DirInfoReply*) override;
    grpc::Status DiskUsage(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::DiskUsageReply*) override;
    grpc::Status FileDownload(grpc::ServerContext*, const dmtGrpc::FileDownloadRequest*,
                              grpc::ServerWriter<dmtGrpc::FileSlice>*) override;
    grpc::Status FileDownloadAbort(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::SuccessReply*) override;

    grpc::Status SdfExport(grpc::ServerContext*, const dmtGrpc::SdfExportRequest*,
                           grpc::ServerWriter<dmtGrpc::SdfExportReply>*) override;
    grpc::Status SdfExportAbort(grpc::ServerContext*, const dmtGrpc::UserRequest*, dmtGrpc::SuccessReply*) override;

    grpc::Status IbertConfig(grpc::ServerContext*, const dmtGrpc::IbertConfigRequest*, dmtGrpc::SuccessReply*) override;
    grpc::Status IbertControl(grpc::ServerContext*, const dmtGrpc::IbertControlRequest*,
                              dmtGrpc::SuccessReply*) override;
    grpc::Status IbertState(grpc::ServerContext*, const dmtGrpc::IbertStateRequest*, dmtGrpc::IbertStateReply*) override;
    grpc::Status EyeScanControl(grpc::ServerContext*, const dmtGrpc::EyeScanControlRequest*,
                                dmtGrpc::EyeScanControlReply*) override;
    grpc::Status EyeScanValue(grpc::ServerContext*, const dmtGrpc::EyeScanValueRequest*,
                              grpc::ServerWriter<dmtGrpc::EyeScanValueReply>*) override;

    grpc::Status LinkMemoryAllocation(grpc::ServerContext*, const dmtGrpc::LinkMemoryAllocationRequest*,
                                      dmtGrpc::LinkMemoryAllocationReply*) override;
    grpc::Status ShutDown(grpc::ServerContext*, const dmtGrpc::ShutDownRequest*, dmtGrpc::ShutDownReply*) override;
    grpc::Status GetUsbProbeInfo(grpc::ServerContext*, const dmtGrpc::UserRequest*,
                                 dmtGrpc::GetUsbProbeInfoReply*) override;

    // Bus edits of signal database files in the storage (StandinSdfBus.cpp).
    grpc::Status SdfCreateBus(grpc::ServerContext*, const dmtGrpc::SdfBusRequest*,
                              grpc::ServerWriter<dmtGrpc::SdfBusReply>*) override;
    grpc::Status SdfExpandBus(grpc::ServerContext*, const dmtGrpc::SdfBusRequest*,
                              grpc::ServerWriter<dmtGrpc::SdfBusReply>*) override;
    grpc::Status SdfSwapBus(grpc::ServerContext*, const dmtGrpc::SdfBusRequest*,
                            grpc::ServerWriter<dmtGrpc::SdfBusReply>*) override;

    // Captures of the capture units (StandinCapture.cpp).
    grpc::Status SetCaptureConfig(grpc::ServerContext*, const dmtGrpc::SetCaptureConfigRequest*,
                                  dmtGrpc::SuccessReply*) override;
    grpc::Status GetCaptureConfig(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest*,
                                  dmtGrpc::GetCaptureConfigReply*) override;
    grpc::Status CaptureStartStop(grpc::ServerContext*, const dmtGrpc::CaptureStartStopRequest*,
                                  dmtGrpc::SuccessReply*) override;
    grpc::Status CaptureState(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest*,
                              dmtGrpc::CaptureStateReply*) override;
    grpc::Status GetCaptureRanges(grpc::ServerContext*, const dmtGrpc::CaptureRangesRequest*,
                                  dmtGrpc::CaptureRangesReply*) override;
    grpc::Status CaptureDownload(grpc::ServerContext*, const dmtGrpc::CaptureDownloadRequest*,
                                 dmtGrpc::SuccessReply*) override;
    grpc::Status EncodingStop(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest*,
                              dmtGrpc::SuccessReply*) override;
    grpc::Status CaptureDelete(grpc::ServerContext*, const dmtGrpc::CaptureDeleteRequest*,
                               dmtGrpc::SuccessReply*) override;

private:
    StandinState& s;
    StandinShutdown shutdown;
    std::unique_ptr<StandinCaptures> captures;
};

class StandinKhService final : public khGrpc::KhGrpc::Service
{
public:
    StandinKhService(StandinState& state, StandinShutdown shutdown);

    grpc::Status Ping(grpc::ServerContext*, const khGrpc::PingRequest*, khGrpc::PingReply*) override;
    grpc::Status Restart(grpc::ServerContext*, const khGrpc::RestartRequest*,
                         grpc::ServerWriter<khGrpc::RestartReply>*) override;
    grpc::Status SystemUpdate(grpc::ServerContext*,
                              grpc::ServerReaderWriter<khGrpc::SystemUpdateReply, khGrpc::SystemUpdateRequest>*) override;

private:
    StandinState& s;
    StandinShutdown shutdown;
};

// Answers discovery requests on TCP with the unit's identity and cards.
// Its connections are bounded as the gRPC ports' are (common/ZarPortGuard.h),
// one past a bound refused at once; an accept that fails (the process short
// of descriptors) is tried again after a moment.
class StandinDiscovery : public QObject
{
    Q_OBJECT
public:
    StandinDiscovery(StandinState& state, const ZarConnectionLimits& limits, QObject* parent = nullptr);
    ~StandinDiscovery() override;
    bool Listen(const QString& address, quint16 port);
    quint16 Port() const;

private:
    void Accept();
    void LogRefusals(bool everything);

    StandinState& s;
    const ZarConnectionLimits limits;
    QTcpServer* server;
    QHash<QString, int> bySource;
    int open = 0;
    RepeatedRefusals refusals;
};
