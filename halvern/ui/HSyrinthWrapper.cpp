#include "HSyrinthWrapper.h"

#include "halvern/HCapture.h"
#include "halvern/HalvernCfg.h"
#include "sdf/RsdfFileInfo.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/ConfirmDruneConnection.h"
#include "viewer/widgets/Syrinth.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int LoadWaitMs = 600000;

// Whether the file can be written, leaving an existing file as it was and
// creating none.
bool CanWrite(const QString& name)
{
    if (name.isEmpty())
        return false;
    const bool existed = QFileInfo::exists(name);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.close();
    if (!existed)
        QFile::remove(name);
    return true;
}

}  // namespace

HSyrinthWrapper::HSyrinthWrapper(QWidget* parent) : QWidget(parent), unitIntf(std::make_unique<DruneIntf>(false, nullptr))
{
    connect(unitIntf.get(), &DruneIntf::Log, this, &HSyrinthWrapper::Log);
    SetUpViewer();
}

HSyrinthWrapper::~HSyrinthWrapper()
{
    ShutDownViewer();
    currentLink = nullptr;
    unitIntf.reset();
}

void HSyrinthWrapper::SetUpViewer()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    viewer = new Syrinth(this);
    // A main window stays a window of its own, parent or not: as a plain
    // widget it lies in the layout and shows.
    viewer->setWindowFlags(Qt::Widget);
    layout->addWidget(viewer);
    // A merged database has no raw capture files of its own: it exports as
    // CSV, VCD or a copy of itself.
    viewer->SetExportFormats(SdfExportDialog::Csv | SdfExportDialog::CsvTransitions | SdfExportDialog::Vcd |
                             SdfExportDialog::SdfCopy);
    viewer->SetRemoteFileIntf(unitIntf.get(), unitIntf.get());
    // Direct: the viewer waits for the answer on the GUI thread.
    connect(viewer, &Syrinth::ConnectDrune, this, &HSyrinthWrapper::ConnectDruneReq, Qt::DirectConnection);
    connect(viewer, &Syrinth::RequestDefaultExportFolder, this, [this](QString* folder) {
        const QString project = ProjectFile();
        if (folder && !project.isEmpty())
            *folder = QFileInfo(project).absolutePath();
    });
    connect(viewer, &Syrinth::Log, this, &HSyrinthWrapper::Log);
    // A long merged list opens in seconds: Halvern's status bar tells how
    // far it is.
    viewer->ShowStatusIn([this]() -> QStatusBar* {
        auto* main = qobject_cast<QMainWindow*>(window());
        return main && main != viewer ? main->statusBar() : nullptr;
    });
    viewer->SetMenuBarVisible(false);
}

QSize HSyrinthWrapper::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    if (!viewer)
        return size;
    const SyrinthPersistentSettings* settings = viewer->Settings();
    const int rowHeight = settings ? settings->DefaultWaveHeight() + settings->WaveSpacing() : 22;
    size.setHeight(size.height() + MinimumWaveRows * rowHeight);
    return size;
}

void HSyrinthWrapper::ShutDownViewer()
{
    delete viewer;
    viewer = nullptr;
}

void HSyrinthWrapper::BeginClose()
{
    if (viewer)
        viewer->BeginClose();
}

void HSyrinthWrapper::SetCapture(HCapture* value)
{
    capture = value;
}

QString HSyrinthWrapper::ProjectFile() const
{
    return capture && capture->Project() ? capture->Project()->FileName() : QString();
}

void HSyrinthWrapper::ConnectDruneReq(QHostAddress ipAddress, QString userName, qint32* result)
{
    if (!result)
        return;
    *result = -1;
    // Without a project there is no account to log in with; without its
    // password no login is tried.
    HalvernCfg* project = capture ? capture->Project() : nullptr;
    if (!project)
        return;
    ZarRes account = project->CheckLoginPassword();
    if (account.HasError()) {
        Q_EMIT Log(account.MessagesText(true), ZarLog::Error, false);
        return;
    }
    const QString password = project->LoginPassword();
    *result = ConfirmDruneConnection(this, ipAddress, userName, [this, &password](const QHostAddress& address,
                                                                                 const QString& user) {
        ZarRes res = AddDrune(address);
        bool connected = false;
        if (!res.HasError())
            res.AddMessages(ConnectUser(address, user, password, &connected));
        if (res.HasError()) {
            Q_EMIT Log(res.MessagesText(true), ZarLog::Error, false);
            return -1;
        }
        // A unit that did not answer is no connection: the viewer would
        // read from nothing.
        return connected ? 0 : -1;
    });
}

ZarRes HSyrinthWrapper::AddDrune(const QHostAddress& address)
{
    // One unit record, card and link per address, however often a merged
    // file is loaded from it.
    return unitIntf->Client()->AddDrune(address);
}

DcCfgLink* HSyrinthWrapper::FindLink(const QHostAddress& address)
{
    DruneClient* client = unitIntf->Client();
    client->DiscoverServers(false, true);
    QMutexLocker lock(&client->CfgMutex());
    DcCfgDrune* drune = DcCfgDruneByAddress(client->Cfg()->Drunes(), address);
    if (!drune)
        return nullptr;
    // Found by address, yet silent: nothing to log in to.
    DcCfgNic* nic = drune->NicByAddress(address);
    if (!nic || !nic->online)
        return nullptr;
    currentLink = drune->LinkByAddress(address);
    return currentLink;
}

ZarRes HSyrinthWrapper::ConnectUser(const QHostAddress& address, const QString& user, const QString& password,
                                    bool* connected)
{
    if (connected)
        *connected = false;
    DcCfgLink* link = FindLink(address);
    if (!link)
        return ZarRes();
    DruneClient* client = unitIntf->Client();
    {
        QMutexLocker lock(&client->CfgMutex());
        link->userName = user;
        link->password = HashPassword(password);
    }
    ZarRes res = client->ConnectUser(link);
    if (connected)
        *connected = !res.HasError() && link->userConnected;
    return res;
}

ZarRes HSyrinthWrapper::Disconnect()
{
    if (viewer)
        viewer->Refresh(true, true);
    return unitIntf->Client()->DisconnectUser(currentLink);
}

ZarRes HSyrinthWrapper::CloseWaves()
{
    ZarRes res = Disconnect();
    if (!tempRsdfName.isEmpty()) {
        QFile::remove(tempRsdfName);
        tempRsdfName.clear();
    }
    return res;
}

ZarRes HSyrinthWrapper::LoadLocalWaves(const QString& sdfPath)
{
    CloseWaves();
    QString name = sdfPath;
    // Without a project file there is no folder of the project: the file
    // is shown where the fusion left it.
    if (!ProjectFile().isEmpty()) {
        ZarRes moved = MoveToProjectFolder(sdfPath, name);
        if (moved.HasError()) {
            Q_EMIT Log(moved.MessagesText(true), ZarLog::Error, false);
            Q_EMIT Log(QStringLiteral("Using file '%1' in stead of '%2'.").arg(sdfPath, name), ZarLog::Error, false);
            name = sdfPath;
        }
    }
    return LoadWaves(name);
}

ZarRes HSyrinthWrapper::MoveToProjectFolder(const QString& fileName, QString& newName)
{
    ZarRes res;
    const QFileInfo project(ProjectFile());
    newName = project.absolutePath() + QLatin1Char('/') + project.completeBaseName() + QStringLiteral(".sdf");
    if (QFileInfo(fileName).absoluteFilePath() == QFileInfo(newName).absoluteFilePath())
        return res;
    const auto moveFailed = [&] {
        res.AddEntry(ErrMoveFile, QStringLiteral("Failed to move file '%1' to '%2'.").arg(fileName, newName),
                     ZarRes::SevError);
        return res;
    };
    // Nothing to move: the older file beside the project stays.
    if (!QFileInfo(fileName).isFile())
        return moveFailed();
    // Replaces an older file in one step where the file system allows it,
    // so that a failed move leaves the older file.
    if (std::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(newName).constData()) == 0)
        return res;
    if (QFileInfo::exists(newName) && !QFile::remove(newName)) {
        res.AddEntry(ErrDeleteFile, QStringLiteral("Failed to delete file '%1'.").arg(newName), ZarRes::SevError);
        return res;
    }
    if (!QFile::rename(fileName, newName))
        return moveFailed();
    return res;
}

ZarRes HSyrinthWrapper::LoadWaves(const QString& fileName)
{
    ZarRes res;
    bool done = false;
    bool success = false;
    if (viewer)
        viewer->LoadSdfFile(fileName, &done, &success);
    else
        done = true;
    // The viewer writes both flags on this thread; a load that never ends
    // must not hold the window for ever.
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < LoadWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!done || !success)
        res.AddEntry(ErrLoadWaves, QStringLiteral("Failed to load remote wave file '%1'.").arg(fileName),
                     ZarRes::SevError);
    return res;
}

QString HSyrinthWrapper::RsdfFileName(QString* tried)
{
    QString name;
    const QString project = ProjectFile();
    if (!project.isEmpty() && QFileInfo::exists(project)) {
        const QFileInfo info(project);
        name = QStringLiteral("%1/%2.rsdf").arg(info.absolutePath(), info.completeBaseName());
    } else {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tmp_XXXXXX.rsdf"));
        if (file.open())
            name = file.fileName();
        // The file goes with the object; the name stays taken by this wrapper.
        tempRsdfName = name;
    }
    if (tried)
        *tried = name;
    if (CanWrite(name))
        return name;
    // Only the suffix: a folder named like a pointer file stays as it is.
    QString other = name;
    if (other.endsWith(QLatin1String(".rsdf")))
        other = other.left(other.size() - 5) + QStringLiteral("_1.rsdf");
    if (other == name || !CanWrite(other))
        return QString();
    Q_EMIT Log(QStringLiteral("Failed to open file '%1'.\nSwitched to file '%2'.").arg(name, other), ZarLog::Warning,
               false);
    if (!tempRsdfName.isEmpty())
        tempRsdfName = other;
    return other;
}

ZarRes HSyrinthWrapper::WriteRsdf(const QHostAddress& address, const QString& remoteSdfPath, const QString& user,
                                  QString& rsdfName)
{
    ZarRes res;
    QString tried;
    rsdfName = RsdfFileName(&tried);
    // The pointer names the unit, the account and the file; never the
    // password.
    RsdfFileInfo info;
    info.SetIpAddress(address);
    info.SetUser(user);
    info.SetFilePath(remoteSdfPath);
    if (rsdfName.isEmpty() || info.Write(rsdfName) != 0)
        res.AddEntry(ErrOpenRsdf,
                     QStringLiteral("Failed to open .rsdf file '%1'.").arg(rsdfName.isEmpty() ? tried : rsdfName),
                     ZarRes::SevError);
    return res;
}

ZarRes HSyrinthWrapper::LoadRemoteWaves(const QHostAddress& address, const QString& remoteSdfPath, const QString& user,
                                        const QString& password)
{
    CloseWaves();
    QString rsdfName;
    ZarRes res = WriteRsdf(address, remoteSdfPath, user, rsdfName);
    if (!res.HasError())
        res.AddMessages(AddDrune(address));
    bool connected = false;
    if (!res.HasError())
        res.AddMessages(ConnectUser(address, user, password, &connected));
    // Said here, where the address is known, rather than as a file the
    // viewer cannot read.
    if (!res.HasError() && !connected)
        res.AddEntry(ErrDruneNotFound, QStringLiteral("No Drune answered at %1.").arg(address.toString()),
                     ZarRes::SevError);
    if (res.HasError())
        return res;
    return LoadWaves(rsdfName);
}
