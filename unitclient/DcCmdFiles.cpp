#include "DcCmdFiles.h"

void DcProgress::RegisterMetaType()
{
    static const bool done = [] {
        qRegisterMetaType<DcProgress>("DcProgress");
        return true;
    }();
    Q_UNUSED(done);
}

DcCmdProgressProxy::DcCmdProgressProxy(QObject* parent) : QObject(parent)
{
    DcProgress::RegisterMetaType();
}

void DcCmdProgressProxy::ProgressSlot(DcProgress progress)
{
    Q_EMIT Progress(progress);
}

DcCmdFileManagement::DcCmdFileManagement() : DcCmdDrune(DcCmdType::FileManagement, AnyThread)
{
    DcProgress::RegisterMetaType();
}

void DcCmdFileManagement::SetDiskUsageOutputs(quint64* size, quint64* used, quint64* free, quint8* usage)
{
    diskSize.SetTarget(size);
    diskUsed.SetTarget(used);
    diskFree.SetTarget(free);
    diskUsagePercent.SetTarget(usage);
}

void DcCmdFileManagement::ToString(QString& text) const
{
    DcCmdDrune::ToString(text);
    text += QStringLiteral("diskUsage : %1\n").arg(diskUsage ? 1 : 0);
    text += QStringLiteral("getFolderInfo : %1\n").arg(getFolderInfo ? 1 : 0);
    text += QStringLiteral("folderPath : %1\n").arg(folderPath);
    text += QStringLiteral("removeFile : %1\n").arg(removeFile ? 1 : 0);
    text += QStringLiteral("sourcePath : %1\n").arg(sourcePath);
    text += QStringLiteral("download : %1\n").arg(download ? 1 : 0);
    text += QStringLiteral("destination : %1\n").arg(destination);
    text += QStringLiteral("keepPath : %1\n").arg(keepPath ? 1 : 0);
    text += QStringLiteral("downloadAbort : %1\n").arg(downloadAbort ? 1 : 0);
}
