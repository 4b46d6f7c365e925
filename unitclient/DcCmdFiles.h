// The file command of the unit command family (disk usage, folder listing,
// download with progress and abort, remove) and the progress it reports.
#pragma once

#include "DcCmd.h"
#include "DcRfmFileItem.h"

#include <QMetaType>
#include <QObject>

// Progress of a unit file transfer: a value of the sender's choice and the
// per cent that the pages show.
struct DcProgress
{
    int value = 0;
    quint8 percent = 0;

    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(DcProgress)

// Made by the sender and living in its thread: the engine reports a
// download's progress to ProgressSlot from its own thread, and the sender
// receives it as Progress in its thread.
class DcCmdProgressProxy : public QObject
{
    Q_OBJECT
public:
    explicit DcCmdProgressProxy(QObject* parent = nullptr);

public Q_SLOTS:
    void ProgressSlot(DcProgress progress);

Q_SIGNALS:
    void Progress(DcProgress progress);
};

class DcCmdFileManagement : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdFileManagement();
    void ToString(QString& text) const override;

    // Disk usage: size, used and free bytes and the usage in per cent.
    void SetDiskUsage(bool enable) { diskUsage = enable; }
    void SetDiskUsageOutputs(quint64* size, quint64* used, quint64* free, quint8* usage);
    // Folder listing: one new item per entry, folders first, then files,
    // each in the unit's order; the sender owns them.
    void SetGetFolderInfo(bool enable) { getFolderInfo = enable; }
    void SetFolderPath(const QString& path) { folderPath = path; }
    void SetFolderInfoOutput(QList<DcRfmFileItem*>* items) { folderItems.SetTarget(items); }
    // Remove a unit file or folder.
    void SetRemoveFile(bool enable) { removeFile = enable; }
    void SetSourcePath(const QString& path) { sourcePath = path; }
    // Download a unit file into the destination folder, under its unit path
    // without "HOME/" (keep path) or under its bare name. The done flag is
    // set in every outcome, as the command's last access to the sender's
    // data: the sender polls it instead of waiting on the command.
    void SetDownload(bool enable) { download = enable; }
    void SetDestination(const QString& folder) { destination = folder; }
    void SetKeepPath(bool keep) { keepPath = keep; }
    void SetDoneFlag(const DcCmdFlag& flag) { doneFlag = flag; }
    void SetCancelledFlag(const DcCmdFlag& flag) { cancelledFlag = flag; }
    void SetProgressProxy(DcCmdProgressProxy* proxy) { progressProxy = proxy; }
    // Abort the running download.
    void SetDownloadAbort(bool enable) { downloadAbort = enable; }

    bool diskUsage = false;
    DcCmdOut<quint64> diskSize{this};
    DcCmdOut<quint64> diskUsed{this};
    DcCmdOut<quint64> diskFree{this};
    DcCmdOut<quint8> diskUsagePercent{this};

    bool getFolderInfo = false;
    QString folderPath;
    DcCmdOwnedListOut<DcRfmFileItem> folderItems{this};

    bool removeFile = false;
    QString sourcePath;

    bool download = false;
    QString destination;
    bool keepPath = true;
    DcCmdFlag doneFlag;
    DcCmdFlag cancelledFlag;
    // Lives in the sender's thread and is reached through queued calls
    // only; the sender keeps it until the done flag is set.
    DcCmdProgressProxy* progressProxy = nullptr;

    bool downloadAbort = false;
};
