// Opening, loading, closing and importing databases: the panel's file
// operations, with their feature locks, boxes and refreshes.
#include "WavePanel.h"

#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WaitCursor.h"
#include "WaveLabelView.h"
#include "WavePanelUah.h"

#include "common/UnitConnectionStatus.h"
#include "common/ZarGuiRequest.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"
#include "sdf/RsdfFileInfo.h"
#include "sdf/SdfFile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

qint32 WavePanel::OpenFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return OpenMissing;
    SetFeatureLock(UiFeatureOpenFile, true);
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("sdf"))
        return OpenLocalSdf(fileName);
    if (suffix == QLatin1String("rsdf"))
        return OpenRemoteSdf(fileName);
    if (suffix == QLatin1String("rawi") || suffix == QLatin1String("vcd"))
        return ImportFile(fileName);
    ZarMsgBox::critical(this, tr("Invalid File"), tr("Files with a .%1 suffix are not supported.").arg(suffix));
    SetFeatureLock(UiFeatureOpenFile, false);
    return OpenMissing;
}

void WavePanel::SelectFileToOpen()
{
    QString start = DataBase();
    if (start.isEmpty() && settings)
        start = settings->SdfFile();
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Select Signal Database File"), start,
        tr("Signal Database File (*.sdf);;Remote Signal Database File (*.rsdf);;Raw Data Import (*.rawi);;"
           "Value Change Dump (*.vcd);;All files (*.*)"));
    // Not opened here: a load on this thread would hold the window's close
    // (the window system's close is user input, which a waiting GUI thread
    // leaves queued) until a long layout read ends.
    if (!fileName.isEmpty())
        Q_EMIT OpenChosen(fileName);
}

qint32 WavePanel::ImportFile(const QString& fileName)
{
    if (!importer) {
        ZarMsgBox::critical(this, tr("Import Not Available"),
                            tr("Files with a .%1 suffix can't be imported by this program.")
                                .arg(QFileInfo(fileName).suffix()));
        SetFeatureLock(UiFeatureOpenFile, false);
        return OpenImportUnavailable;
    }
    // The window may wait on the handler while the import runs.
    const bool released = actionHandler->ReleaseForLongWork();
    QString sdfPath;
    const qint32 result = importer->ImportFile(fileName, &sdfPath);
    if (released)
        actionHandler->RetakeAfterLongWork();
    // A cancelled import (or nothing to convert) leaves no database to open.
    if (result != 0 || sdfPath.isEmpty()) {
        SetFeatureLock(UiFeatureOpenFile, false);
        return result;
    }
    return OpenLocalSdf(sdfPath);
}

qint32 WavePanel::OpenLocalSdf(const QString& fileName)
{
    if (settings)
        settings->SetSdfFile(fileName);
    const qint32 result = LoadSdfFile(new SdfFileLocal(fileName), true);
    if (result == 0)
        Q_EMIT DataBaseChanged(fileName, false);
    else
        TellOpenRefusal(result, fileName);
    return result;
}

void WavePanel::TellOpenRefusal(qint32 result, const QString& fileName)
{
    switch (result) {
    case OpenCancelled:
        // The viewer closes: no box for that.
        break;
    case OpenNotSdf:
        ZarMsgBox::critical(this, tr("Invalid File"), tr("File %1 isn't a valid signal database file.").arg(fileName));
        break;
    case OpenCorrupt:
        // The file stays where it is: nothing here deletes it.
        ZarMsgBox::critical(this, tr("Corrupted File"),
                            tr("Database file %1 is corrupted and can't be read.").arg(fileName));
        break;
    case OpenNewer:
        ZarMsgBox::critical(this, tr("Newer File"),
                            tr("Database file %1 has a newer version that is not supported.\n"
                               "Please update to the latest software.")
                                .arg(fileName));
        break;
    default:
        // A file that could not be read at all: every refusal tells the user,
        // with the reason when the file did not open.
        ZarMsgBox::critical(this, tr("File Error"),
                            ZarWithReason(tr("Failed to read file %1.").arg(fileName), database->OpenFailure()));
        break;
    }
}

qint32 WavePanel::OpenRemoteSdf(const QString& rsdfPath)
{
    if (!remoteFiles) {
        ZarMsgBox::critical(this, tr("Drune Connection Error"), tr("Zarnith Drune is not connected."));
        SetFeatureLock(UiFeatureOpenFile, false);
        return OpenNoUnit;
    }
    RsdfFileInfo info;
    if (info.Read(rsdfPath) != 0) {
        ZarMsgBox::critical(this, tr("File Error"), tr("Failed to read file %1.").arg(rsdfPath));
        SetFeatureLock(UiFeatureOpenFile, false);
        return OpenPointerUnreadable;
    }
    // The pointer's path would otherwise be opened on whatever unit is
    // connected, showing another unit's file under this name.
    if (EnsureDruneConnection(rsdfPath, info) == OpenOtherUnit) {
        ZarMsgBox::critical(this, tr("Drune Connection Error"),
                            tr("File %1 refers to a database on the Drune at %2, which is not the connected "
                               "Drune.\nConnect to that Drune to open it.")
                                .arg(rsdfPath, info.IpAddress().toString()));
        SetFeatureLock(UiFeatureOpenFile, false);
        return OpenOtherUnit;
    }
    const QString remotePath = info.FilePath();
    const qint32 result = LoadSdfFile(new SdfFileRemote(remotePath, remoteFiles), true);
    if (result == 0)
        Q_EMIT DataBaseChanged(rsdfPath, true);
    // A unit that stopped answering (-1) reports its own loss of the link,
    // also while the program closes: no box of the viewer's for that.
    else if (result == OpenNotSdf || result == OpenCorrupt)
        TellOpenRefusal(result, remotePath);
    return result;
}

qint32 WavePanel::LoadSdfFile(SdfFile* file, bool refresh)
{
    if (waitCursor)
        waitCursor->Request();
    const qint32 result = RunOnLoadThread([&] {
        // No refresh walks the tree while it is replaced.
        QMutexLocker lock(&refresher->RefreshLock());
        // The labels of the rows that go: the new rows reuse their ids, and
        // a label kept by id would show the old row's arrow and indent.
        nameView->Clear();
        valueView->Clear();
        const qint32 loaded = database->Load(file);
        ApplySampleRange();
        if (refresh)
            Refresh(0);
        return loaded;
    });
    if (waitCursor)
        waitCursor->Release();
    return result;
}

qint32 WavePanel::Reload(bool lock)
{
    if (!database->IsOpen() || !database->Sdf().File())
        return 0;
    if (lock)
        SetFeatureLock(UiFeatureWaveList, true);
    const qint32 result = LoadSdfFile(database->Sdf().File()->Clone(), false);
    if (result != 0)
        SetFeatureLock(UiFeatureWaveList, false);
    else
        Refresh(1);
    return result;
}

void WavePanel::CloseFile(bool refresh)
{
    if (!database->IsOpen() || database->FileName().isEmpty())
        return;
    if (refresh)
        SetFeatureLock(UiFeatureCloseFile, true);
    if (waitCursor)
        waitCursor->Request();
    // The window lists the names of the database that goes.
    HideAllSignals();
    {
        WaveRefreshLocker lock(*refresher);
        database->Close();
        ApplySampleRange();
    }
    if (refresh)
        Refresh(2);
    if (waitCursor)
        waitCursor->Release();
}

qint32 WavePanel::EnsureDruneConnection(const QString& rsdfPath, const RsdfFileInfo& info)
{
    // Without the unit client's state there is nothing to check against.
    if (!unitStatus)
        return 0;
    if (unitStatus->IsUnitConnected()) {
        if (!info.IpAddress().isNull() && !unitStatus->IsConnectedUnitAddress(info.IpAddress()))
            return OpenOtherUnit;
        return 0;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&WavePanel::ConnectDrune)))
        return 0;
    if (info.IpAddress().isNull() || info.User().isEmpty()) {
        Q_EMIT Log(tr("Rsdf file '%1' does not contain a value IP address or username to connect to a Drune.")
                       .arg(rsdfPath),
                   ZarLog::Warning);
        return 0;
    }
    // Nobody answering counts as a refusal.
    qint32 result = -1;
    const QHostAddress address = info.IpAddress();
    const QString user = info.User();
    // The host answers through result: on the GUI thread, where it lives.
    ZarGuiRequest::Run(this, [&] { Q_EMIT ConnectDrune(address, user, &result); });
    if (result != 0)
        Q_EMIT Log(tr("Failed to connect to Drune '%1' with username '%2'.").arg(address.toString(), user),
                   ZarLog::Error);
    return result;
}
