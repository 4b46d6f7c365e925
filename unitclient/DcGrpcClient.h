// Client of the unit management service (DmtGrpc): one channel and stub per
// unit, one user connection, one call per unit operation. Every call has a
// deadline and turns the transport's status and the unit's refusals into
// result entries: 0x90010001 when the unit cannot be reached, the unit's
// own last error when it refuses.
//
// The generated gRPC code stays in the .cpp files; callers see Qt types and
// the client's records only. Calls may come from several threads at once.
#pragma once

#include "DcUnitInfo.h"

#include "common/RemoteFileIntf.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class DcCfgSession;
class DcCfgUser;
struct CaptureConfigDrune;
struct CaptureRangesReply;
struct CaptureRangesRequest;
struct UnitCaptureState;
class DsCmdConfigIbert;
class DsCmdControlIbert;
class DsCmdEyeScanControl;
class EyeScanProxy;
class RemoteDirItem;
struct DsIbertState;

class DcGrpcClient : public LoggingQObject
{
    Q_OBJECT
public:
    // How a call ended, for callers that act on the kind of failure.
    enum class CallStatus { Ok, DeadlineExceeded, Unimplemented, Unavailable, Other };

    enum SessionUseMode { SessionConnect, SessionReconnect, SessionConnectForIbert, SessionDisconnect, SessionDisconnectForce };

    // The largest range one FileRead, FileWrite or FileMap request carries.
    static constexpr qint64 MaxRequestBytes = 0x400000;
    static constexpr int DefaultDeadlineMs = 10000;

    explicit DcGrpcClient(QObject* parent = nullptr);
    ~DcGrpcClient() override;

    // Opens an insecure channel to "address:port" and creates the stub;
    // 0x8000000A when a stub exists already (nothing changes then).
    ZarRes CreateStub(const QHostAddress& address, quint32 port);
    ZarRes CreateStub(const QString& host, quint32 port);
    void ReleaseStub();
    bool HasStub() const;
    QString Target() const;
    QHostAddress Address() const;
    quint32 Port() const;

    // Deadline of every unary call from now on (milliseconds).
    void SetDeadline(int ms);
    int Deadline() const;

    // --- connection, version and state
    ZarRes GetVersion(QString& version, QString* name = nullptr, QString* serialNumber = nullptr);
    ZarRes GetInitState(QString& message, bool& upAndRunning, CallStatus* status = nullptr, int deadlineMs = 5000);
    // Logs the user in; the value is the unit's user id, which the client
    // keeps for every later call.
    ZarResV<quint32> ConnectUser(const QString& userName, const QByteArray& passwordDigest, const QHostAddress& address,
                                 quint32 port, bool adminConnection = false);
    ZarRes DisconnectUser(quint32 userId);
    ZarRes DisconnectUser();
    bool IsUserConnected() const;
    quint32 UserId() const;
    int UserRole() const;
    // The unit's last error of this user as an entry.
    ZarRes LastError();

    // --- sessions and users
    ZarRes SessionCount(quint32& count);
    ZarRes SessionInfoByIndex(quint32 index, DcCfgSession& session);
    ZarRes SessionInfoByUuid(quint32 uuid, DcCfgSession& session);
    ZarRes SessionUse(quint32 uuid, SessionUseMode mode, QString* targetFolder = nullptr);
    ZarRes SessionTargetFolder(quint32 uuid, QString& targetFolder);
    ZarRes SessionUpdate(const DcCfgSession& session);
    ZarRes SessionAdd(const DcCfgSession& session);
    ZarRes SessionRemove(quint32 uuid);
    ZarRes SessionNewUuid(quint32& uuid);
    ZarRes SendProjectFile(quint32 sessionUuid, quint32 logicalUnitUuid, const QString& fileName, const QByteArray& content);
    ZarRes GetUsers(QList<DcCfgUser>& users);
    ZarRes UserAdd(const DcCfgUser& user);
    ZarRes UserEdit(const DcCfgUser& user);
    ZarRes UserDelete(const QString& userName);
    ZarRes UserChangePassword(const QString& userName, const QByteArray& digest, const QByteArray& newDigest);

    // --- network cards
    ZarRes GetNics(QList<DcNicInfo>& nics);
    ZarRes SetNicAddress(const QString& nicName, const QHostAddress& address, const QHostAddress& subnetMask,
                         const QHostAddress& gateway, int delay);

    // --- registers
    ZarRes MmrRead(quint32 address, quint32& value);
    ZarRes MmrWrite(quint32 address, quint32 value, quint32 mask);
    ZarRes MmrAccessProbe(quint32 bank, quint32 index, quint32 type, quint32 mode, quint32 address, quint32& data,
                          quint32 mask);
    ZarRes MmrAccessIp(quint32 linkIndex, quint32 type, quint32 mode, quint32 address, quint32& data, quint32 mask);

    // --- remote files (paths in the unit's form, "HOME/...")
    ZarRes FileOpen(const QString& fileName, quint32 mode, qint32& handle);
    ZarRes FileClose(qint32 handle);
    ZarRes FileIsOpen(qint32 handle, bool& isOpen);
    ZarRes FileExists(const QString& fileName, bool& exists);
    ZarRes FileSize(const QString& fileName, quint64& size);
    // Reads up to length bytes at the file's position into destination and
    // sets length to the bytes received; 0 when the unit cannot be reached;
    // unchanged when the unit refuses.
    ZarRes FileRead(qint32 handle, char* destination, qint64& length);
    ZarRes FileWrite(qint32 handle, const char* data, qint64 size, qint64* written = nullptr);
    // Reads the ranges with one FileMap request each, a range longer than
    // MaxRequestBytes with one per MaxRequestBytes of it, all outstanding
    // together on one completion queue; the bytes of a range fill its
    // destinations one after another. Every range must be read in full; the
    // entries name each range that was not.
    ZarRes FileMapRanges(qint32 handle, const RemoteFileChunkList& ranges);
    ZarRes FileRemove(const QString& fileName);
    // The folder with its entries (the whole tree when recursive); the
    // caller owns the tree, which is null when the call failed.
    ZarRes DirInfo(const QString& path, RemoteDirItem*& tree, bool recursive = false);
    ZarRes DiskUsage(quint64& size, quint64& used, quint64& free, quint8& usage);

    // Streams a file; the handler gets every slice (one complete zlib
    // stream) with the unit's progress in per cent, and returns false to
    // stop reading. aborted tells whether the unit reported an abort.
    using SliceHandler = std::function<bool(const QByteArray& slice, quint32 progress)>;
    ZarRes StreamFile(const QString& fileName, const SliceHandler& handler, bool* aborted = nullptr);
    ZarRes StreamFileAbort();
    // Streams a unit file into localFolder: under its unit path without
    // "HOME/" (keepPath) or under its bare name. A failed or aborted
    // download leaves no file behind; a unit path that would land outside
    // localFolder is refused.
    ZarRes DownloadFile(const QString& unitPath, const QString& localFolder, bool keepPath,
                        const std::function<void(quint8 percent)>& progress = {}, bool* aborted = nullptr,
                        QString* localPath = nullptr);
    // The local path of a download, or an empty text when the unit path
    // would leave the folder.
    static QString LocalDownloadPath(const QString& unitPath, const QString& localFolder, bool keepPath);

    // --- message delivery
    ZarRes EnableInterrupts(bool enable, quint32 port, const QString& token);

    // --- signal database files on the unit
    struct SdfExportRequest
    {
        QString path;  // the database on the unit
        int rangeType = 0;
        QString ranges;
        int signalSelection = 0;
        QList<quint32> signalIds;
        int format = 0;  // 0 CSV, 1 CSV transitions only, 2 VCD
        int radix = 0;
    };
    struct SdfExportOutcome
    {
        bool success = false;
        bool aborted = false;
        QString outputFile;  // on the unit
    };
    // Runs the export on the unit; progress gets every per-cent report.
    ZarRes SdfExport(const SdfExportRequest& request, const std::function<void(quint32 percent)>& progress,
                     SdfExportOutcome& outcome);
    ZarRes SdfExportAbort();

    // Bus edits that the unit makes in a database in its storage. Create:
    // memberIds the members, bit 0 first, busId the id asked for (0 for a
    // new one), busName. Expand: busId the bus, memberIds the ids asked for
    // (one per bit, else the unit picks them). Swap: busId the bus,
    // memberIds empty or the id asked for the swapped copy (0 for a new
    // one). progress gets every per-cent report while the unit works.
    enum class SdfBusEditKind { Create, Expand, Swap };
    struct SdfBusEditOutcome
    {
        bool success = false;
        quint32 busId = 0;            // the created bus, or the swapped copy
        QVector<quint32> memberIds;   // the members of an expanded bus
    };
    ZarRes SdfBusEdit(SdfBusEditKind kind, const QString& path, const QVector<quint32>& memberIds, quint32 busId,
                      const QString& busName, const std::function<void(quint32 percent)>& progress,
                      SdfBusEditOutcome& outcome);

    // --- capture, per capture unit (its index in the debug IP) of a
    // logical unit. The unit stores the document and the record of every
    // capture unit, and reports a stored one with found set.
    ZarRes SetCaptureConfig(quint32 logicalUnitUuid, quint32 captureUnitIndex, const QByteArray& document,
                            const CaptureConfigDrune& config);
    ZarRes GetCaptureConfig(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool& found,
                            CaptureConfigDrune& config);
    // One request for all the capture units named (the list may be empty).
    ZarRes CaptureStartStop(quint32 logicalUnitUuid, const QList<qint32>& captureUnitIndexes, bool start,
                            bool forcedStart, bool stop);
    ZarRes CaptureState(quint32 logicalUnitUuid, quint32 captureUnitIndex, UnitCaptureState& state);
    // The request's transferType 2 is sent as the stream transfer mode,
    // anything else as burst.
    ZarRes GetCaptureRanges(quint32 logicalUnitUuid, quint32 captureUnitIndex, const CaptureRangesRequest& request,
                            CaptureRangesReply& reply);
    ZarRes CaptureDownload(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool start, bool stop);
    ZarRes EncodingStop(quint32 logicalUnitUuid, quint32 captureUnitIndex);
    ZarRes CaptureDelete(quint32 logicalUnitUuid, quint32 captureUnitIndex, bool updateSdf);

    // --- link diagnostics of a logical unit
    ZarRes IbertConfig(quint32 logicalUnitUuid, const DsCmdConfigIbert& config);
    ZarRes IbertControl(quint32 logicalUnitUuid, const DsCmdControlIbert& control);
    ZarRes IbertState(quint32 logicalUnitUuid, QList<DsIbertState>& states);
    // Fills control.replies with the grid of each channel.
    ZarRes EyeScanControl(quint32 logicalUnitUuid, DsCmdEyeScanControl& control);
    // Reads the channel's points into the proxy until the unit reports the
    // scan done (or the stream ends); blocks its caller meanwhile.
    ZarRes EyeScanValue(quint32 logicalUnitUuid, quint32 channelIndex, EyeScanProxy& proxy);

    // --- memory
    // Capture-unit uuid to MBytes for one logical unit.
    ZarRes LinkMemoryAllocation(quint32 logicalUnitUuid, const QList<QPair<qint32, qint32>>& segments);

    // --- unit
    ZarRes ShutDown(int delay, bool force, qint64* pid = nullptr);
    ZarRes GetUsbProbeInfo(DcUsbProbeInfo& info);

    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};
