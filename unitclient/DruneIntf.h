// The main program's interface to the unit client: it creates the client
// (with its engine and command queue) and forwards its signals, lets the
// main program add handlers to the engine's chain, offers the files of the
// connected unit as a RemoteFileIntf, and the unit's registers, file
// streams and exports to the pages and script contexts.
#pragma once

#include "common/RemoteFileIntf.h"
#include "common/SdfBusEditIntf.h"
#include "common/UnitConnectionStatus.h"
#include "common/UnitExportIntf.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class CfgDB;
class DcCfgLink;
class DcCfgLogicalUnit;
class DcCfgSession;
class DcCmd;
class DcDruneLink;
class DruneClient;
class ZarCmdHandler;
class CaptureTarget;
struct CaptureConfigDrune;
struct CaptureRangesReply;
struct CaptureRangesRequest;
struct UnitCaptureState;

// The part of the unit interface that dialogs, script contexts and the
// export reach without knowing the whole interface.
class DruneIntfBase : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DruneIntfBase(QObject* parent = nullptr);
    ~DruneIntfBase() override;

    DruneClient* Client() const { return druneClient; }

Q_SIGNALS:
    // Progress in per cent of an export that runs on the unit.
    void SdfExportProgress(short progress);

public Q_SLOTS:
    // Runs a unit command through the unit client engine.
    void DcCmdSlot(DcCmd* cmd);

protected:
    DruneClient* druneClient = nullptr;
};

class DruneIntf : public DruneIntfBase,
                  public RemoteFileIntf,
                  public SdfBusEditIntf,
                  public UnitConnectionStatus,
                  public UnitExportIntf
{
    Q_OBJECT
public:
    // Called once per received slice of a streamed file, on the calling
    // thread: (context, bytes, count, the unit's progress value, a flag the
    // unit sets on the last slice). False stops the download; the stream
    // then ends without an error of its own.
    using StreamSliceHandler =
        std::function<bool(void* context, const char* data, qint64 count, quint32 progress, bool last)>;

    // What an export on the unit writes.
    using SdfExportOptions = UnitExportIntf::SdfExportChoice;

    // The main program builds a plain unit client: localServer false.
    DruneIntf(bool localServer, CfgDB* project, QObject* parent = nullptr);
    ~DruneIntf() override;

    CfgDB* Project() const { return project; }

    // Appends a handler to the engine's chain, behind the handlers already
    // there.
    void AddCmdHandler(ZarCmdHandler* handler);
    bool RemoveCmdHandler(ZarCmdHandler* handler);

    // When a unit is connected, has the engine disconnect the user and
    // waits for it (serving this thread's events meanwhile when this is the
    // GUI thread, so that the window can answer PreCloseConnection).
    ZarRes DisconnectDrune();
    // Asks the unit client to put the connection into IBERT mode.
    ZarRes RequestIbertMode();

    // Unit links and configuration.
    ZarResV<DcDruneLink*> GetLink(const DcCfgLink* link = nullptr);
    void SetDeleteRemoteProject(bool enable);
    ZarRes SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                   const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig);
    ZarRes ReadSessions(const QHostAddress& address, const QString& user, const QByteArray& passwordDigest,
                        QList<DcCfgSession*>& sessions);
    ZarRes ShowAddDruneDialog();
    ZarRes ShowConnectionDialog(DcCfgLink* link);

    // Registers of the connected unit, of the probe side and of the debug
    // IP over a link.
    ZarRes MmrRead(quint32 address, quint32& value);
    ZarRes MmrWrite(quint32 address, quint32 value, quint32 mask);
    ZarRes MmrAccessProbe(quint32 bank, quint32 index, quint32 type, quint32 mode, quint32 address, quint32& data,
                          quint32 mask);
    ZarRes MmrAccessIp(quint32 linkIndex, quint32 type, quint32 mode, quint32 address, quint32& data, quint32 mask);

    // The folder's tree on the connected unit; the caller owns it (null
    // when the call failed).
    ZarRes GetDirInfo(const QString& path, RemoteDirItem*& tree);
    // Streams a unit file; see StreamSliceHandler.
    ZarRes StreamFile(const QString& fileName, void* context, const StreamSliceHandler& handler);
    ZarRes StreamFileAbort();
    // Exports a database on the unit into a file there, copies that file to
    // targetPath (appending the unit file's suffix when the target's
    // differs) and removes it on the unit. A target in the unit's notation
    // ("HOME/...") names the unit's own file: the export stays there (with
    // a warning when the unit wrote it under another name). aborted tells whether the unit
    // aborted the export. Progress goes out as SdfExportProgress, and 100
    // once at the end.
    ZarRes SdfExport(const QString& sdfPath, const QString& targetPath, const SdfExportOptions& options,
                     bool* aborted = nullptr);
    ZarRes SdfExportAbort();

    // The unit whose files the remote file operations reach: the first
    // connected one.
    bool IsUnitConnected() const override;
    bool IsConnectedUnitAddress(const QHostAddress& address) const override;

    // The same for the viewer's exports (DruneIntfExport.cpp).
    ZarRes StreamUnitFile(const QString& path, const SliceHandler& handler) override;
    ZarRes AbortUnitFileStream() override;
    ZarRes ExportSdfOnUnit(const QString& sdfPath, const QString& targetPath, const SdfExportChoice& choice,
                           const ProgressHandler& progress, bool* aborted) override;
    ZarRes AbortSdfExportOnUnit() override;

    // Remote files of the connected unit.
    ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override;
    ZarRes Close(qint32 handle) override;
    ZarRes IsOpen(qint32 handle, bool& isOpen) override;
    ZarRes Size(const QString& fileName, qint64& size) override;
    ZarRes Exists(const QString& fileName, bool& exists) override;
    ZarRes Remove(const QString& fileName) override;
    ZarRes Read(qint32 handle, char* destination, qint64& count) override;
    ZarRes Write(qint32 handle, const char* data, qint64& count) override;
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override;
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override;

    // Bus edits in a signal database file on the connected unit: the unit
    // makes them, progress follows the unit's reports, and the ids it
    // reports are written back on success. A failure ends with "Failed to
    // create bus." (0x90090006), "Failed to expand bus." (0x90090005) or
    // "Failed to swap bus." (0x90090007).
    ZarRes SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId,
                        const QString& busName, std::atomic<quint8>* progress) override;
    ZarRes SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                        std::atomic<quint8>* progress) override;
    ZarRes SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId,
                      std::atomic<quint8>* progress) override;

    // Capture on the unit whose serial number the target names (else "No
    // valid link to logical unit %1 on Drune with serial number %2.",
    // 0x80040004), on the target's logical unit. Operations on one capture
    // unit use the target's first index. Failures end with the entries
    // below; none of them is logged here except by GetCaptureRanges.
    // SetCaptureConfig: one request per index of the target, stopping at the
    // first refusal: "Failed to write the capture configuration."
    // (0x90050009).
    ZarRes SetCaptureConfig(const CaptureTarget& target, const QByteArray& document,
                            const CaptureConfigDrune& config);
    // found tells whether the unit holds a configuration for the capture
    // unit; the record is filled only then.
    ZarRes GetCaptureConfig(const CaptureTarget& target, bool& found, CaptureConfigDrune& config);
    // One start request for every index of the target: start = !forced,
    // forced start = forced. "Failed to start capture." (0x9005000B).
    ZarRes StartCapture(const CaptureTarget& target, bool forced);
    // "Failed to stop capture." (0x9005000C).
    ZarRes StopCapture(const CaptureTarget& target);
    ZarRes StartDownload(const CaptureTarget& target);
    ZarRes StopDownload(const CaptureTarget& target);
    ZarRes StopEncoding(const CaptureTarget& target);
    // "Failed to delete capture." (0x9005000D).
    ZarRes DeleteCapture(const CaptureTarget& target, bool updateSdf);
    // Fills state on success; "Failed to read capture state for capture
    // unit %1." (0x9005000E).
    ZarRes GetCaptureState(const CaptureTarget& target, UnitCaptureState& state);
    // Fills the reply; a failure is logged here and its entries marked
    // shown.
    ZarRes GetCaptureRanges(const CaptureTarget& target, const CaptureRangesRequest& request,
                            CaptureRangesReply& reply);

Q_SIGNALS:
    void DruneConnected(bool connected);
    void SessionConnected(bool connected);
    void SendProjectFile(QString fileName, bool* done);
    // Sent before a connection closes; the client waits for
    // PreCloseConnectionDone (at most 5000 ms) before it closes it.
    void PreCloseConnection(QString serialNr);
    // The unit side asks the application to close.
    void ReqAppClose();

public Q_SLOTS:
    void PreCloseConnectionDone();

private Q_SLOTS:
    void ForwardPreCloseConnection(QString serialNr);

private:
    // The live link of the unit with that serial number, or the link error.
    ZarResV<DcDruneLink*> CaptureLink(const CaptureTarget& target);

    bool localServer;
    CfgDB* project;
};
