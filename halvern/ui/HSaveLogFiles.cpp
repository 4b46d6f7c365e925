#include "HSaveLogFiles.h"

#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"

#include "common/RemoteFileIntf.h"
#include "unitclient/DcGrpcClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtGui/private/qzipwriter_p.h>

namespace {

const QString UnitLogFolder = QStringLiteral("HOME/../log");

}  // namespace

HSaveLogFiles::HSaveLogFiles(HalvernCfg* project, HSessions* sessions, const std::atomic<bool>* abort)
    : project(project), sessions(sessions), abort(abort), unitPort(HDrune::ManagementPort())
{
}

HSaveLogFiles::~HSaveLogFiles() = default;

bool HSaveLogFiles::IsSafeName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

ZarRes HSaveLogFiles::Refuse(const QString& what, const QString& name)
{
    ZarRes res;
    res.AddEntry(ErrUnsafeName, QStringLiteral("Skipped %1 '%2': it cannot be a file name.").arg(what, name), 3);
    return res;
}

ZarRes HSaveLogFiles::Run(const QString& path, bool includeDataFiles)
{
    Q_EMIT Feedback(QStringLiteral("Starting..."));
    tempDir = std::make_unique<QTemporaryDir>();
    ZarRes res;
    if (!tempDir->isValid()) {
        res.AddEntry(ErrOpenFile, QStringLiteral("Failed to open file '%1'.").arg(tempDir->path()), 4);
    } else {
        res.AddMessages(CollectLocal());
        res.AddMessages(CollectRemote(includeDataFiles));
        if (!Aborted())
            WriteStatus(res);
        if (!Aborted())
            res.AddMessages(WriteZip(path));
    }
    tempDir.reset();
    Q_EMIT Feedback(QStringLiteral("Done."));
    return res;
}

ZarRes HSaveLogFiles::CollectLocal()
{
    ZarRes res;
    const QString local = tempDir->path() + QStringLiteral("/local");
    QDir().mkpath(local);
    res.AddMessages(WriteSystemInfo(local));
    res.AddMessages(CopyLocalFile(project->FileName(), local, false));
    for (HIp* ip : project->Ips().Items())
        res.AddMessages(CopyLocalFile(ip->ProjectFile(), local, false));
    if (!project->FileName().isEmpty())
        res.AddMessages(CopyLocalFile(project->HtmlFileName(), local, false));
    return res;
}

ZarRes HSaveLogFiles::CollectRemote(bool includeDataFiles)
{
    ZarRes res;
    if (Aborted())
        return res;
    for (HDrune* drune : project->Drunes().Selected()) {
        if (!IsSafeName(drune->Name())) {
            res.AddMessages(Refuse(QStringLiteral("the unit"), drune->Name()));
            continue;
        }
        const QString druneFolder = tempDir->path() + QLatin1Char('/') + drune->Name();
        res.AddMessages(ConnectDrune(drune));
        // One unreachable unit ends the collection of units.
        if (res.HasError())
            break;
        QDir().mkpath(druneFolder);
        res.AddMessages(CollectDruneLogs(druneFolder));
        for (HIp* ip : drune->Ips().Items()) {
            if (!IsSafeName(ip->Name())) {
                res.AddMessages(Refuse(QStringLiteral("the IP"), ip->Name()));
                continue;
            }
            const QString ipFolder = druneFolder + QLatin1Char('/') + ip->Name();
            QDir().mkpath(ipFolder);
            res.AddMessages(CopyFromProjectFolder(ip->ProjectFile(), ipFolder));
            res.AddMessages(CollectCaptureLog(ip, ipFolder));
            if (includeDataFiles)
                res.AddMessages(CollectRawFiles(ip, ipFolder));
            if (Aborted())
                break;
        }
        res.AddMessages(DisconnectDrune());
        if (Aborted())
            break;
    }
    return res;
}

ZarRes HSaveLogFiles::ConnectDrune(HDrune* drune)
{
    ZarRes res;
    if (client)
        return res;
    client = std::make_unique<DcGrpcClient>();
    res.AddMessages(client->CreateStub(drune->Address(), unitPort));
    if (res.HasError())
        return res;
    const QByteArray digest =
        QCryptographicHash::hash(project->LoginPassword().toUtf8(), QCryptographicHash::Sha512).toHex();
    ZarResV<quint32> user = client->ConnectUser(project->LoginUser(), digest, drune->Address(), unitPort);
    res.AddMessages(user);
    if (!user.HasError())
        userId = qint32(user.value);
    return res;
}

ZarRes HSaveLogFiles::DisconnectDrune()
{
    ZarRes res;
    if (client && userId >= 0)
        res.AddMessages(client->DisconnectUser(quint32(userId)));
    userId = -1;
    client.reset();
    return res;
}

ZarRes HSaveLogFiles::CollectDruneLogs(const QString& druneFolder)
{
    const QString logFolder = druneFolder + QStringLiteral("/log");
    QDir().mkpath(logFolder);
    RemoteDirItem* tree = nullptr;
    ZarRes res = client->DirInfo(UnitLogFolder, tree);
    for (int i = 0; tree && i < tree->ChildCount() && !Aborted(); ++i) {
        const RemoteDirItem* item = tree->getChild(i);
        if (item->type != RemoteDirItem::File)
            continue;
        if (!IsSafeName(item->name)) {
            res.AddMessages(Refuse(QStringLiteral("the unit file"), item->name));
            continue;
        }
        res.AddMessages(CopyRemoteFile(UnitLogFolder + QLatin1Char('/') + item->name, logFolder));
    }
    RemoteDirItem::DeleteTree(&tree);
    return res;
}

ZarRes HSaveLogFiles::CopyFromProjectFolder(const QString& projectFile, const QString& ipFolder)
{
    if (projectFile.isEmpty())
        return ZarRes();
    const QString name = QFileInfo(projectFile).fileName();
    const QString source = QFileInfo(project->FileName()).absolutePath() + QLatin1Char('/') + name;
    return CopyLocalFile(source, ipFolder, true);
}

QString HSaveLogFiles::SessionFolder(HIp* ip) const
{
    HSession* session = sessions ? sessions->SessionOfIp(ip) : nullptr;
    const qint32 sessionValue = session ? session->GetSessionId() : -1;
    const qint32 linkValue = session ? session->SecondNumber() : -1;
    return QStringLiteral("HOME/%1/%2/%3").arg(project->LoginUser()).arg(sessionValue).arg(linkValue);
}

ZarRes HSaveLogFiles::CollectCaptureLog(HIp* ip, const QString& ipFolder)
{
    const QFileInfo file(ip->ProjectFile());
    const QString name = QStringLiteral("%1_CC.%2.html").arg(file.completeBaseName(), file.suffix());
    return CopyRemoteFile(SessionFolder(ip) + QLatin1Char('/') + name, ipFolder);
}

ZarRes HSaveLogFiles::CollectRawFiles(HIp* ip, const QString& ipFolder)
{
    const QString folder = SessionFolder(ip) + QLatin1Char('/') + QFileInfo(ip->ProjectFile()).completeBaseName();
    RemoteDirItem* tree = nullptr;
    ZarRes res = client->DirInfo(folder, tree);
    if (!tree)
        return res;
    static const QStringList dataSuffixes{QStringLiteral("rawd"), QStringLiteral("rawt"), QStringLiteral("rawi"),
                                          QStringLiteral("sdf")};
    for (int i = 0; i < tree->ChildCount() && !Aborted(); ++i) {
        const RemoteDirItem* item = tree->getChild(i);
        if (item->type != RemoteDirItem::File || !dataSuffixes.contains(item->name.section(QLatin1Char('.'), -1)) ||
            !item->name.contains(QLatin1Char('.')))
            continue;
        if (!IsSafeName(item->name)) {
            res.AddMessages(Refuse(QStringLiteral("the unit file"), item->name));
            continue;
        }
        res.AddMessages(CopyRemoteFile(folder + QLatin1Char('/') + item->name, ipFolder));
    }
    RemoteDirItem::DeleteTree(&tree);
    return res;
}

ZarRes HSaveLogFiles::CopyLocalFile(const QString& source, const QString& targetFolder, bool remoteSource)
{
    ZarRes res;
    if (source.isEmpty())
        return res;
    const QString name = QFileInfo(source).fileName();
    const QString target = (targetFolder.isEmpty() ? tempDir->path() : targetFolder) + QLatin1Char('/') + name;
    Q_EMIT Feedback(QStringLiteral("Copying %1...").arg(name));
    if (!QFile::copy(source, target))
        res.AddEntry(ErrCopyFile,
                     QStringLiteral("Failed to copy file '%1' to temporary folder%2.")
                         .arg(source, remoteSource ? QStringLiteral(" (remote source)") : QString()),
                     4, true);
    return res;
}

ZarRes HSaveLogFiles::CopyRemoteFile(const QString& unitPath, const QString& targetFolder)
{
    ZarRes res;
    const QString name = unitPath.section(QLatin1Char('/'), -1);
    Q_EMIT Feedback(QStringLiteral("Copying %1...").arg(name));
    qint32 handle = -1;
    ZarRes open = client->FileOpen(unitPath, 1, handle);
    res.AddMessages(open);
    quint64 size = 0;
    if (!open.HasError())
        res.AddMessages(client->FileSize(unitPath, size));
    const QString target = targetFolder + QLatin1Char('/') + name;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        res.AddEntry(ErrOpenFile, QStringLiteral("Failed to open file '%1'.").arg(target), 4, true);
    QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
    qint64 left = open.HasError() ? 0 : qint64(size);
    while (left > 0) {
        qint64 length = qMin(left, ChunkSize);
        res.AddMessages(client->FileRead(handle, buffer.data(), length));
        if (!res.HasError() && file.isOpen())
            file.write(buffer.constData(), length);
        // A read that brings nothing ends this file: asking again would
        // never end.
        if (length <= 0)
            break;
        left -= length;
        if (Aborted())
            break;
    }
    file.close();
    if (!open.HasError())
        res.AddMessages(client->FileClose(handle));
    return res;
}

void HSaveLogFiles::WriteStatus(const ZarRes& res)
{
    QFile file(tempDir->path() + QStringLiteral("/status.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    if (res.IsEmpty())
        out << "No errors.\n";
    for (int i = 0; i < res.Count(); ++i)
        out << QStringLiteral("0x%1 : %2\n").arg(res.Entry(i).code, 8, 16, QLatin1Char('0')).arg(res.Entry(i).text);
}

ZarRes HSaveLogFiles::WriteSystemInfo(const QString& folder)
{
    ZarRes res;
    QFile file(folder + QStringLiteral("/system.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        res.AddEntry(ErrOpenFile, QStringLiteral("Failed to open file '%1'.").arg(file.fileName()), 4);
        return res;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "OS Name :" << QSysInfo::prettyProductName() << "\n";
    return res;
}

ZarRes HSaveLogFiles::WriteZip(const QString& path)
{
    ZarRes res;
    // The archive is written beside its place and moved there once whole,
    // so a failed or cut run leaves no half archive under the chosen name.
    const QString partial = path + QStringLiteral(".part");
    bool written = false;
    {
        QZipWriter zip(partial, QIODevice::WriteOnly | QIODevice::Truncate);
        if (zip.status() == QZipWriter::NoError) {
            const QDir root(tempDir->path());
            QDirIterator it(tempDir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext() && zip.status() == QZipWriter::NoError) {
                it.next();
                const QString name = root.relativeFilePath(it.filePath());
                if (it.fileInfo().isDir()) {
                    zip.addDirectory(name);
                } else {
                    QFile file(it.filePath());
                    if (file.open(QIODevice::ReadOnly))
                        zip.addFile(name, &file);
                }
            }
            written = zip.status() == QZipWriter::NoError;
            zip.close();
            written = written && zip.status() == QZipWriter::NoError;
        }
    }
    if (written && QFile::exists(path))
        written = QFile::remove(path);
    if (written)
        written = QFile::rename(partial, path);
    if (!written) {
        QFile::remove(partial);
        res.AddEntry(ErrOpenFile, QStringLiteral("Failed to create '%1' file.").arg(path), 4);
    }
    return res;
}
