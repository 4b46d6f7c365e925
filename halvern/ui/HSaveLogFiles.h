// The log bundle: gathers the project file, its HTML log, the IPs' design
// project files, every selected unit's log folder, each IP's capture-client
// log (and, on request, its capture data files) and a status file into one
// zip archive. Unit files are read over the unit-management service with a
// login of the collector's own. Runs on a pool thread; touches no widget.
#pragma once

#include "common/ZarRes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class DcGrpcClient;
class HalvernCfg;
class HDrune;
class HIp;
class HSessions;
class QTemporaryDir;

class HSaveLogFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrCopyFile = 0x83001005;
    static constexpr quint32 ErrOpenFile = 0x83001006;
    static constexpr quint32 ErrUnsafeName = 0x83001010;
    // Unit files are fetched in chunks of this size.
    static constexpr qint64 ChunkSize = 1048576;

    HSaveLogFiles(HalvernCfg* project, HSessions* sessions, const std::atomic<bool>* abort);
    ~HSaveLogFiles() override;

    // Builds the archive at path; every entry met is in the result (the
    // archive's own failure after status.txt was written).
    ZarRes Run(const QString& path, bool includeDataFiles);

    // The unit-management port (HDrune::ManagementPort); tests change it.
    void SetUnitPort(quint32 port) { unitPort = port; }

    // True when a name read from the project or a unit may become one file
    // or folder name inside the bundle: not empty, "." or "..", and without
    // path separators or a drive colon.
    static bool IsSafeName(const QString& name);

Q_SIGNALS:
    void Feedback(QString msg);

private:
    bool Aborted() const { return abort && abort->load(); }
    ZarRes CollectLocal();
    ZarRes CollectRemote(bool includeDataFiles);
    ZarRes ConnectDrune(HDrune* drune);
    ZarRes DisconnectDrune();
    ZarRes CollectDruneLogs(const QString& druneFolder);
    ZarRes CopyFromProjectFolder(const QString& projectFile, const QString& ipFolder);
    ZarRes CollectCaptureLog(HIp* ip, const QString& ipFolder);
    ZarRes CollectRawFiles(HIp* ip, const QString& ipFolder);
    ZarRes CopyLocalFile(const QString& source, const QString& targetFolder, bool remoteSource);
    ZarRes CopyRemoteFile(const QString& unitPath, const QString& targetFolder);
    // The unit-side folder of an IP's session ("HOME/account/session/link").
    QString SessionFolder(HIp* ip) const;
    void WriteStatus(const ZarRes& res);
    ZarRes WriteSystemInfo(const QString& folder);
    ZarRes WriteZip(const QString& path);
    ZarRes Refuse(const QString& what, const QString& name);

    HalvernCfg* project;
    HSessions* sessions;
    const std::atomic<bool>* abort;
    std::unique_ptr<QTemporaryDir> tempDir;
    std::unique_ptr<DcGrpcClient> client;
    qint32 userId = -1;
    quint32 unitPort;
};
