#include "DruneClient.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DcCmd.h"
#include "DcDiscovery.h"
#include "DcDruneVersion.h"
#include "DcEmergency.h"
#include "DcEngineMain.h"
#include "DcErrorCodes.h"
#include "DcErrorMessages.h"
#include "DcGrpcClient.h"
#include "DcUserAccounts.h"

#include "common/ProgramStart.h"
#include "common/ZarMsgBox.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QFutureWatcher>
#include <QMetaMethod>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

DcClientUi* installedUi = nullptr;

constexpr int PreCloseWaitMs = 5000;

// The unit's message types (0 Info, 1 Warning, 2 Error, 3 Critical error,
// 4 Debug) as log types; anything else is information.
ZarLog::MessageType UnitLogType(int type)
{
    return type >= ZarLog::Info && type <= ZarLog::Debug ? ZarLog::MessageType(type) : ZarLog::Info;
}

QString DruneNameOf(const DcCfgLink* link)
{
    const DcCfgDrune* drune = link ? link->Drune() : nullptr;
    return drune ? drune->name : QString();
}

}  // namespace

DcConnectionView::~DcConnectionView() = default;

DcClientUi::~DcClientUi() = default;

std::unique_ptr<DcConnectionView> DcClientUi::MakeConnectionView(QWidget* parent)
{
    Q_UNUSED(parent);
    return nullptr;
}

DruneClient::DruneClient(QObject* parent) : LoggingQObject(parent)
{
    RegisterDcErrorMessages();
    DcCmd::RegisterMetaType();
    DcUnitMessage::RegisterMetaType();
    qRegisterMetaType<DcCfgLink*>();
    cfg = new DcCfgList;
    engine = new DcEngineMain(this, this);
    accountsFilePath = DcUserAccounts::DefaultFilePath();
    linkSettings = DcLinkSettingsFromEnvironment();
    connect(this, &DruneClient::DcCmdSignal, this, &DruneClient::DcCmdSlot);
    const ZarRes loaded = LoadCfg(DcCfgList::DefaultFilePath());
    if (loaded.HasError()) {
        // Reported once whoever builds the client has connected its log.
        const QString text = ZarRes(loaded).MessagesText(true);
        QMetaObject::invokeMethod(
            this, [this, text] { Q_EMIT Log(text, ZarLog::Warning, false); }, Qt::QueuedConnection);
    }
}

DruneClient::~DruneClient()
{
    // The queue thread may still serve a command that reaches the client;
    // it ends before the links and the configuration go.
    delete engine;
    engine = nullptr;
    remoteFiles.SetClient(nullptr);
    QList<DcDruneLink*> gone;
    {
        QMutexLocker lock(&linkMutex);
        gone = links.values();
        links.clear();
        linkOrder.clear();
    }
    qDeleteAll(gone);
    delete cfg;
}

void DruneClient::SetUi(DcClientUi* ui)
{
    installedUi = ui;
}

DcClientUi* DruneClient::Ui()
{
    return installedUi;
}

void DruneClient::SetLinkSettings(const DcLinkSettings& settings)
{
    QMutexLocker lock(&cfgMutex);
    linkSettings = settings;
}

DcLinkSettings DruneClient::LinkSettings() const
{
    QMutexLocker lock(&cfgMutex);
    return linkSettings;
}

QString DruneClient::CfgFilePath() const
{
    QMutexLocker lock(&cfgMutex);
    return cfgFilePath;
}

ZarRes DruneClient::LoadCfg(const QString& path)
{
    QMutexLocker lock(&cfgMutex);
    cfgFilePath = path;
    // The links of the records that go end with them.
    for (DcCfgLink* link : cfg->Links())
        if (LinkOf(link))
            CloseLink(link, true);
    const bool keep = cfg->deleteRemoteProject;
    ZarRes res = cfg->Load(path);
    cfg->deleteRemoteProject = keep;
    return res;
}

ZarRes DruneClient::SaveCfg()
{
    QMutexLocker lock(&cfgMutex);
    ZarRes saved = cfg->Save(cfgFilePath);
    if (!saved.HasError()) {
        cfgSaveFailed = false;
        return saved;
    }
    // The list in memory is whole: the unit added, the login that worked
    // and the session taken stay for this run. A home that cannot be
    // written fails no operation; it is said once, until a save works again.
    if (!cfgSaveFailed) {
        cfgSaveFailed = true;
        QStringList lines;
        for (int i = 0; i < saved.Count(); ++i)
            lines << saved.Entry(i).text;
        lines << QStringLiteral("The unit list is kept for this run only.");
        const QString text = lines.join(QLatin1Char('\n'));
        SayOnErrorOutput(text);
        Q_EMIT Log(text, ZarLog::Warning, false);
    }
    return ZarRes();
}

QString DruneClient::AccountsFilePath() const
{
    QMutexLocker lock(&cfgMutex);
    return accountsFilePath;
}

void DruneClient::SetAccountsFilePath(const QString& path)
{
    QMutexLocker lock(&cfgMutex);
    accountsFilePath = path;
}

void DruneClient::SetDeleteRemoteProject(bool enable)
{
    cfg->deleteRemoteProject = enable;
}

bool DruneClient::DeleteRemoteProject() const
{
    return cfg->deleteRemoteProject;
}

// ---------------------------------------------------------------------------
// Links

bool DruneClient::IsConnected() const
{
    QMutexLocker lock(&linkMutex);
    return !links.isEmpty();
}

DcDruneLink* DruneClient::LinkOf(const DcCfgLink* link) const
{
    QMutexLocker lock(&linkMutex);
    return links.value(link, nullptr);
}

QList<DcDruneLink*> DruneClient::AllLinks() const
{
    QMutexLocker lock(&linkMutex);
    return links.values();
}

ZarResV<DcDruneLink*> DruneClient::GetLink(const DcCfgLink* link)
{
    ZarResV<DcDruneLink*> res;
    res.value = nullptr;
    {
        // Without a link: the one connected first.
        QMutexLocker lock(&linkMutex);
        res.value = link ? links.value(link, nullptr) : (linkOrder.isEmpty() ? nullptr : links.value(linkOrder.first()));
    }
    if (!res.value)
        res.AddErrorCode(DcErr::NotConnected);
    return res;
}

void DruneClient::UpdateRemoteFiles()
{
    ZarResV<DcDruneLink*> first = GetLink();
    remoteFiles.SetClient(first.value ? first.value->SharedGrpc() : std::shared_ptr<DcGrpcClient>());
}

bool DruneClient::AnySessionConnected() const
{
    QMutexLocker lock(&cfgMutex);
    for (const DcCfgLink* link : cfg->Links())
        if (link->sessionConnected)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Units of the configuration

ZarRes DruneClient::AddDrune(const QHostAddress& address)
{
    ZarRes res;
    {
        QMutexLocker lock(&cfgMutex);
        DcCfgDrune* known = DcCfgDruneByAddress(cfg->Drunes(), address);
        if (!known || !known->LinkByAddress(address)) {
            DcCfgDrune* drune = known ? known : new DcCfgDrune;
            DcCfgNic* nic = drune->NicByAddress(address);
            if (!nic) {
                nic = new DcCfgNic(drune);
                nic->address = address;
                drune->AddNic(nic, true);
            }
            auto* link = new DcCfgLink(nic);
            link->uuid = cfg->NewLinkUuid();
            nic->AddLink(link, true);
            if (!known)
                cfg->AddDrune(drune);
        }
        res.AddMessages(SaveCfg());
    }
    Q_EMIT Log(QStringLiteral("Added Drune at %1.").arg(address.toString()), ZarLog::Info);
    auto* announce = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
    announce->updateUi = true;
    announce->scanNetwork = true;
    Q_EMIT DcCmdSignal(announce);
    return res;
}

ZarRes DruneClient::RemoveDrune(DcCfgLink* link)
{
    ZarRes res;
    QString question;
    {
        QMutexLocker lock(&cfgMutex);
        if (!cfg->Contains(link)) {
            res.AddErrorCode(DcErr::UnitLinkNotFound);
            return res;
        }
        if (link->userConnected) {
            res.AddErrorCode(DcErr::DruneConnectedRemove);
            return res;
        }
        const QString name = DruneNameOf(link).isEmpty() ? QStringLiteral("???") : DruneNameOf(link);
        question = QStringLiteral("Remove connection to Drune '%1' on IP address %2 ?")
                       .arg(name, link->nic->address.toString());
    }
    if (ZarMsgBox::question(nullptr, question) != QMessageBox::Yes)
        return res;
    auto* remove = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
    remove->removeDrune = true;
    remove->link = link;
    Q_EMIT DcCmdSignal(remove);
    return res;
}

ZarRes DruneClient::DeleteDruneLink(DcCfgLink* link)
{
    ZarRes res;
    {
        QMutexLocker lock(&cfgMutex);
        if (!cfg->Contains(link)) {
            res.AddErrorCode(DcErr::UnitLinkNotFound);
            return res;
        }
        if (link->userConnected || LinkOf(link)) {
            res.AddErrorCode(DcErr::DruneConnectedRemove);
            return res;
        }
        cfg->RemoveLink(link);
        res.AddMessages(SaveCfg());
    }
    auto* refresh = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
    refresh->updateUi = true;
    Q_EMIT DcCmdSignal(refresh);
    return res;
}

ZarRes DruneClient::ShowAddDruneDialog(const std::shared_ptr<std::atomic<bool>>& done)
{
    if (installedUi)
        installedUi->RunAddDruneDialog(*this);
    if (done)
        done->store(true);
    return ZarRes();
}

ZarRes DruneClient::ShowConnectionDialog(DcCfgLink* link)
{
    ZarRes res;
    QHostAddress address;
    QString name;
    {
        QMutexLocker lock(&cfgMutex);
        if (!cfg->Contains(link)) {
            res.AddErrorCode(DcErr::UnitLinkNotFound);
            return res;
        }
        if (!link->nic->online) {
            res.AddErrorCode(DcErr::CardOffline);
            return res;
        }
        if (!link->nic->accessible) {
            res.AddErrorCode(DcErr::CardNotAccessible);
            return res;
        }
        address = link->nic->address;
        name = DruneNameOf(link);
    }
    DcDruneVersion version;
    connect(&version, &DcDruneVersion::Log, this, &DruneClient::Log);
    ZarResV<bool> checked = version.Check(address, LinkSettings().managementPort, name);
    res.AddMessages(checked);
    if (!res.HasError() && installedUi)
        installedUi->RunConnectionDialog(*this, link);
    return res;
}

ZarRes DruneClient::DiscoverServers(bool emergency, bool log)
{
    ZarRes res;
    const DcLinkSettings settings = LinkSettings();
    QMutexLocker lock(&cfgMutex);
    if (emergency) {
        DcEmergencyDiscovery discovery;
        discovery.port = settings.maintenancePort;
        connect(&discovery, &DcEmergencyDiscovery::DiscoveredServer, this, &DruneClient::DiscoveredServer);
        if (log)
            connect(&discovery, &DcEmergencyDiscovery::Log, this, &DruneClient::Log);
        res.AddMessages(discovery.Run(cfg->Drunes()));
        return res;
    }
    DcDiscovery discovery;
    discovery.port = settings.discoveryPort;
    // DiscoveredServer stays for the maintenance service's answers: the
    // recovery view takes every such signal as a unit it can restart.
    connect(&discovery, &DcDiscovery::UpdateServerState, this, [this](DcCfgLink* link) {
        Q_EMIT DiscoveredServerLink(link);
        Q_EMIT UpdateServerState(link);
    });
    if (log)
        connect(&discovery, &DcDiscovery::Log, this, &DruneClient::Log);
    res.AddMessages(discovery.Run(cfg->Drunes()));
    // Names, serial numbers and cards that the units reported are kept.
    res.AddMessages(SaveCfg());
    return res;
}

QString DruneClient::InitStateText(DcCfgNic* nic, bool* answered)
{
    QHostAddress address;
    {
        QMutexLocker lock(&cfgMutex);
        if (!nic || !nic->online || !nic->accessible)
            return QStringLiteral("Not accessible.");
        address = nic->address;
    }
    DcGrpcClient client;
    if (client.CreateStub(address, LinkSettings().managementPort).HasError())
        return QStringLiteral("Not accessible.");
    QString message;
    bool up = false;
    DcGrpcClient::CallStatus status = DcGrpcClient::CallStatus::Ok;
    client.GetInitState(message, up, &status, 5000);
    if (answered)
        *answered = status != DcGrpcClient::CallStatus::DeadlineExceeded
                    && status != DcGrpcClient::CallStatus::Unimplemented;
    return status == DcGrpcClient::CallStatus::Ok ? message : QStringLiteral("?");
}

ZarRes DruneClient::QueryInitState(const QHostAddress& address, bool wait, bool& featureImplemented, bool& timeOut,
                                   bool& connected, QString& message, bool& upAndRunning)
{
    DcDruneVersion version;
    connect(&version, &DcDruneVersion::Log, this, &DruneClient::Log);
    DcDruneVersion::InitState state;
    state.upAndRunning = upAndRunning;
    ZarRes res = version.QueryInitState(address, wait, state, LinkSettings().managementPort);
    featureImplemented = state.featureImplemented;
    timeOut = state.timeOut;
    connected = state.connected;
    if (state.connected) {
        message = state.message;
        upAndRunning = state.upAndRunning;
    }
    return res;
}

ZarRes DruneClient::ReadSessions(const QHostAddress& address, const QString& user, const QByteArray& passwordDigest,
                                 QList<DcCfgSession*>& sessions)
{
    return DcReadSessions(address, LinkSettings().managementPort, user, passwordDigest, sessions);
}

// ---------------------------------------------------------------------------
// Users and sessions

ZarRes DruneClient::ConnectUser(DcCfgLink* link, bool adminConnection)
{
    ZarRes res;
    DcLinkSettings settings;
    {
        QMutexLocker lock(&cfgMutex);
        if (!cfg->Contains(link)) {
            res.AddErrorCode(DcErr::UnitLinkNotFound);
            return res;
        }
        if (LinkOf(link))
            return res;
        settings = linkSettings;
    }
    // The login may take its time: the records stay free for readers.
    auto* live = new DcDruneLink(link, settings);
    connect(live, &DcDruneLink::Log, this, &DruneClient::Log);
    connect(live, &DcDruneLink::UnitMessage, this, &DruneClient::OnUnitMessage, Qt::QueuedConnection);
    connect(live, &DcDruneLink::Lost, this, &DruneClient::OnLinkLost, Qt::QueuedConnection);
    ZarRes connected = live->Connect(adminConnection);
    if (connected.HasError()) {
        delete live;
        res.AddEntry(DcErr::ConnectFailed, ZarRes::ErrorText(DcErr::ConnectFailed).arg(DruneNameOf(link)),
                     ZarRes::SevError);
        res.AddMessages(connected);
        return res;
    }
    bool first = false;
    {
        QMutexLocker lock(&cfgMutex);
        // The link left the configuration, or connected another way,
        // while this login ran.
        if (!cfg->Contains(link) || LinkOf(link)) {
            live->Disconnect(true);
            delete live;
            if (!cfg->Contains(link))
                res.AddErrorCode(DcErr::UnitLinkNotFound);
            return res;
        }
        link->userConnected = true;
        link->port = settings.managementPort;
        link->role = live->Grpc()->UserRole();
        {
            QMutexLocker linksLock(&linkMutex);
            first = links.isEmpty();
            links.insert(link, live);
            linkOrder.append(link);
        }
        // The user name that worked is kept; the digest is not.
        res.AddMessages(SaveCfg());
    }
    UpdateRemoteFiles();
    // The user chooses among the unit's sessions next; a failed read leaves
    // the list as it was and is no failure of the login.
    RefreshSessions(link);
    Q_EMIT Log(QStringLiteral("Connected user '%1' to Drune '%2'.").arg(link->userName, DruneNameOf(link)),
               ZarLog::Info);
    if (first)
        Q_EMIT DruneConnected(true);
    return res;
}

ZarRes DruneClient::DisconnectUser(DcCfgLink* link)
{
    if (!link || !LinkOf(link))
        return ZarRes();
    return CloseLink(link, true);
}

ZarRes DruneClient::DropLink(DcCfgLink* link)
{
    if (!link || !LinkOf(link))
        return ZarRes();
    return CloseLink(link, false);
}

ZarRes DruneClient::DisconnectCurrent()
{
    ZarRes res;
    QList<DcCfgLink*> open;
    {
        QMutexLocker lock(&cfgMutex);
        const DcCfgDrune* current = cfg->Current();
        for (DcCfgLink* link : cfg->Links()) {
            if (!LinkOf(link))
                continue;
            if (link->Drune() == current)
                open.prepend(link);
            else
                open.append(link);
        }
    }
    for (DcCfgLink* link : open)
        res.AddMessages(DisconnectUser(link));
    return res;
}

ZarRes DruneClient::CloseLink(DcCfgLink* link, bool callUnit)
{
    ZarRes res;
    DcDruneLink* live = LinkOf(link);
    if (!live)
        return res;
    QString serialNr;
    bool hadSession = false;
    quint32 sessionId = 0;
    QStringList projectFiles;
    {
        QMutexLocker lock(&cfgMutex);
        const DcCfgDrune* drune = link->Drune();
        serialNr = drune ? drune->serialNumber : QString();
        hadSession = link->sessionConnected;
        sessionId = link->sessionId;
        const DcCfgSession* session = drune && hadSession ? drune->SessionByUuid(sessionId) : nullptr;
        if (session && cfg->deleteRemoteProject)
            for (const DcCfgLogicalUnit* unit : session->logicalUnits)
                if (!unit->projectFilePath.isEmpty())
                    projectFiles << unit->projectFilePath;
    }
    // The window leaves the capture pages first; it answers on its own
    // thread, so the wait may not run there.
    if (isSignalConnected(QMetaMethod::fromSignal(&DruneClient::PreCloseConnection))) {
        while (preCloseDone.tryAcquire())
            ;
        Q_EMIT PreCloseConnection(serialNr);
        if (QThread::currentThread() != thread())
            preCloseDone.tryAcquire(1, PreCloseWaitMs);
    }

    // The unit, when it still answers: the project files go (when asked),
    // the session is released and the user logged out.
    const bool reachable = callUnit && !live->IsLost();
    if (reachable && hadSession) {
        for (const QString& file : projectFiles)
            live->Grpc()->FileRemove(file);
        live->Grpc()->SessionUse(sessionId, DcGrpcClient::SessionDisconnect);
    }
    {
        QMutexLocker linksLock(&linkMutex);
        links.remove(link);
        linkOrder.removeOne(link);
    }
    UpdateRemoteFiles();
    ZarRes closed = live->Disconnect(reachable);
    if (closed.HasError()) {
        res.AddEntry(DcErr::DisconnectFailed, ZarRes::ErrorText(DcErr::DisconnectFailed).arg(DruneNameOf(link)),
                     ZarRes::SevError);
        res.AddMessages(closed);
    }
    // Stream and watch have ended: nothing calls into the object any more.
    delete live;

    bool last = false;
    {
        QMutexLocker lock(&cfgMutex);
        DcCfgDrune* drune = link->Drune();
        if (hadSession) {
            DcCfgSession* session = drune ? drune->SessionByUuid(sessionId) : nullptr;
            if (session)
                session->state = DcCfgSessionState();
            link->sessionConnected = false;
            link->connectedForIbert = false;
            if (session && cfg->CurrentSession() == session)
                cfg->SetCurrent(nullptr);
        }
        link->userConnected = false;
        link->port = 0;
        QMutexLocker linksLock(&linkMutex);
        last = links.isEmpty();
    }
    Q_EMIT Log(QStringLiteral("Disconnected from Drune '%1'.").arg(DruneNameOf(link)), ZarLog::Info);
    if (hadSession)
        Q_EMIT SessionConnected(AnySessionConnected());
    if (last)
        Q_EMIT DruneConnected(false);
    return res;
}

void DruneClient::PreCloseConnectionDone()
{
    preCloseDone.release();
}

DcCfgSession* DruneClient::StoreSession(DcCfgDrune* drune, const DcCfgSession& session)
{
    if (DcCfgSession* known = drune->SessionByUuid(session.uuid)) {
        *known = session;
        return known;
    }
    auto* added = new DcCfgSession(session);
    drune->AddSession(added);
    return added;
}

ZarRes DruneClient::RefreshSessions(DcCfgLink* link)
{
    ZarResV<DcDruneLink*> live = GetLink(link);
    if (live.HasError())
        return std::move(live);
    ZarRes res;
    DcGrpcClient* grpc = live.value->Grpc();
    quint32 count = 0;
    res.AddMessages(grpc->SessionCount(count));
    QList<DcCfgSession> read;
    for (quint32 i = 0; i < count && !res.HasError(); ++i) {
        DcCfgSession session;
        res.AddMessages(grpc->SessionInfoByIndex(i, session));
        read.append(session);
    }
    if (res.HasError())
        return res;
    QMutexLocker lock(&cfgMutex);
    DcCfgDrune* drune = link->Drune();
    if (!drune)
        return res;
    QList<quint32> uuids;
    for (const DcCfgSession& session : read) {
        StoreSession(drune, session);
        uuids.append(session.uuid);
    }
    for (DcCfgSession* session : QList<DcCfgSession*>(drune->sessions)) {
        if (uuids.contains(session->uuid))
            continue;
        if (cfg->CurrentSession() == session)
            cfg->SetCurrent(nullptr);
        drune->RemoveSession(session, true);
    }
    return res;
}

ZarResV<QString> DruneClient::ConnectSession(DcCfgLink* link, quint32 uuid, SessionMode mode)
{
    ZarResV<QString> res;
    ZarResV<DcDruneLink*> live = GetLink(link);
    if (live.HasError()) {
        res.AddMessages(live);
        return res;
    }
    const DcGrpcClient::SessionUseMode use = mode == SessionMode::Reconnect ? DcGrpcClient::SessionReconnect
                                             : mode == SessionMode::ConnectForIbert
                                                 ? DcGrpcClient::SessionConnectForIbert
                                                 : DcGrpcClient::SessionConnect;
    res.AddMessages(live.value->Grpc()->SessionUse(uuid, use, &res.value));
    if (res.HasError())
        return res;
    DcCfgSession read;
    ZarRes info = live.value->Grpc()->SessionInfoByUuid(uuid, read);
    {
        QMutexLocker lock(&cfgMutex);
        DcCfgDrune* drune = link->Drune();
        if (!info.HasError() && drune) {
            DcCfgSession* session = StoreSession(drune, read);
            cfg->SetCurrent(drune, session);
        }
        link->sessionConnected = true;
        link->sessionId = uuid;
        link->connectedForIbert = mode == SessionMode::ConnectForIbert;
        res.AddMessages(SaveCfg());
    }
    res.AddMessages(info);
    Q_EMIT Log(QStringLiteral("Connected to session %1 on Drune '%2'.").arg(uuid).arg(DruneNameOf(link)),
               ZarLog::Info);
    Q_EMIT SessionConnected(true);
    return res;
}

ZarRes DruneClient::DisconnectSession(DcCfgLink* link, quint32 uuid, bool force)
{
    ZarResV<DcDruneLink*> live = GetLink(link);
    if (live.HasError())
        return std::move(live);
    ZarRes res = live.value->Grpc()->SessionUse(
        uuid, force ? DcGrpcClient::SessionDisconnectForce : DcGrpcClient::SessionDisconnect);
    if (res.HasCode(DcErr::SessionInUse)) {
        Q_EMIT Log(QStringLiteral("Failed to close the session because it is owned by another user. Closing sessions "
                                  "of other users is only allowed in the administration panel."),
                   ZarLog::Error, true);
        return res;
    }
    if (res.HasError())
        return res;
    {
        QMutexLocker lock(&cfgMutex);
        DcCfgDrune* drune = link->Drune();
        DcCfgSession* session = drune ? drune->SessionByUuid(uuid) : nullptr;
        if (session)
            session->state = DcCfgSessionState();
        if (link->sessionId == uuid) {
            link->sessionConnected = false;
            link->connectedForIbert = false;
            link->sessionId = 0;
        }
        if (session && cfg->CurrentSession() == session)
            cfg->SetCurrent(nullptr);
        res.AddMessages(SaveCfg());
    }
    Q_EMIT SessionConnected(AnySessionConnected());
    return res;
}

ZarRes DruneClient::ReadUsers(DcCfgLink* link)
{
    ZarResV<DcDruneLink*> live = GetLink(link);
    if (live.HasError())
        return std::move(live);
    QList<DcCfgUser> users;
    ZarRes read = live.value->Grpc()->GetUsers(users);
    ZarRes res;
    if (read.HasError()) {
        res.AddError(DcErr::UsersRead, ZarRes::ErrorText(DcErr::UsersRead).arg(DruneNameOf(link)));
        res.AddMessages(read);
        return res;
    }
    QMutexLocker lock(&cfgMutex);
    DcCfgDrune* drune = link->Drune();
    if (!drune)
        return res;
    qDeleteAll(drune->users);
    drune->users.clear();
    QList<DcCfgLink*> unitLinks;
    drune->AppendLinks(unitLinks);
    for (const DcCfgUser& user : users) {
        drune->users.append(new DcCfgUser(user));
        for (DcCfgLink* unitLink : unitLinks)
            if (unitLink->userName == user.userName)
                unitLink->role = user.role;
    }
    return res;
}

ZarRes DruneClient::ChangeNicAddress(DcCfgLink* link, DcCfgNic* nic, const QHostAddress& address,
                                     const QHostAddress& subnetMask, const QHostAddress& gateway)
{
    ZarRes res;
    DcDruneLink* live = nullptr;
    {
        QMutexLocker lock(&cfgMutex);
        if (!nic || !nic->drune || !cfg->Contains(nic->drune)) {
            res.AddErrorCode(DcErr::NicNotFound);
            return res;
        }
        // The given link when it is live and reaches that unit, else any
        // live link of the card's unit.
        live = link && link->Drune() == nic->drune ? LinkOf(link) : nullptr;
        QList<DcCfgLink*> unitLinks;
        nic->drune->AppendLinks(unitLinks);
        for (int i = 0; !live && i < unitLinks.size(); ++i)
            live = LinkOf(unitLinks.at(i));
    }
    if (!live) {
        res.AddErrorCode(DcErr::UnitLinkNotFound);
        return res;
    }
    res.AddMessages(live->ChangeNicAddress(nic, address, subnetMask, gateway));
    if (!res.HasError())
        res.AddMessages(SaveCfg());
    UpdateRemoteFiles();
    return res;
}

ZarRes DruneClient::ChangeMemoryAllocation(const QString& unitName, const QString& sessionName,
                                           quint32 logicalUnitUuid, const QMap<int, quint32>& memoryConfig)
{
    ZarRes res;
    DcDruneLink* live = nullptr;
    QList<QPair<qint32, qint32>> segments;
    DcCfgLogicalUnit* logicalUnit = nullptr;
    {
        QMutexLocker lock(&cfgMutex);
        for (const DcCfgDrune* drune : cfg->Drunes()) {
            if (drune->name != unitName)
                continue;
            QList<DcCfgLink*> unitLinks;
            drune->AppendLinks(unitLinks);
            for (int i = 0; !live && i < unitLinks.size(); ++i)
                live = LinkOf(unitLinks.at(i));
            for (const DcCfgSession* session : drune->sessions)
                if (session->name == sessionName)
                    for (DcCfgLogicalUnit* unit : session->logicalUnits)
                        if (unit->uuid == logicalUnitUuid)
                            logicalUnit = unit;
        }
        if (live && logicalUnit) {
            // The unit knows its capture units by uuid; the allocation comes
            // by index.
            for (auto it = memoryConfig.cbegin(); it != memoryConfig.cend(); ++it) {
                qint32 uuid = it.key();
                for (const DcCfgLogicalUnit::CaptureUnit& unit : logicalUnit->captureUnits)
                    if (int(unit.index) == it.key())
                        uuid = qint32(unit.uuid);
                segments.append(qMakePair(uuid, qint32(qMin<quint32>(it.value(), 0x7fffffffu))));
            }
        }
    }
    ZarRes sent;
    if (!live)
        sent.AddErrorCode(DcErr::NotConnected);
    else if (!logicalUnit)
        sent.AddErrorCode(DcErr::LogicalUnitUnknown);
    else
        sent = live->Grpc()->LinkMemoryAllocation(logicalUnitUuid, segments);
    if (sent.HasError()) {
        res.AddEntry(DcErr::MemoryAllocation,
                     ZarRes::CodeText(ZarRes::ErrorText(DcErr::MemoryAllocation).arg(unitName), DcErr::MemoryAllocation),
                     ZarRes::SevError, true);
        res.AddMessages(sent);
        return res;
    }
    QMutexLocker lock(&cfgMutex);
    for (DcCfgLogicalUnit::CaptureUnit& unit : logicalUnit->captureUnits)
        if (memoryConfig.contains(int(unit.index)))
            unit.memory = memoryConfig.value(int(unit.index));
    return res;
}

ZarRes DruneClient::SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                           const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig)
{
    if (!session || !logicalUnit) {
        ZarRes res;
        res.AddErrorCode(DcErr::LogicalUnitUnknown);
        return res;
    }
    return ChangeMemoryAllocation(unitName, session->name, logicalUnit->uuid, memoryConfig);
}

ZarRes DruneClient::RequestIbertMode()
{
    DcCfgLink* link = nullptr;
    quint32 uuid = 0;
    {
        QMutexLocker lock(&cfgMutex);
        for (DcCfgLink* candidate : cfg->Links()) {
            if (candidate->sessionConnected && LinkOf(candidate)) {
                link = candidate;
                uuid = candidate->sessionId;
                break;
            }
        }
    }
    if (!link) {
        ZarRes res;
        res.AddErrorCode(DcErr::NotConnected);
        return res;
    }
    return ConnectSession(link, uuid, SessionMode::ConnectForIbert);
}

// ---------------------------------------------------------------------------
// Maintenance and files

ZarRes DruneClient::Restart(int action, const QHostAddress& address, int delay, const QString& userName,
                            const QByteArray& passwordDigest)
{
    DcEmergencyRestart restart(this);
    restart.action = action;
    restart.address = address;
    restart.port = LinkSettings().maintenancePort;
    restart.delay = delay;
    restart.userName = userName;
    restart.password = passwordDigest;
    return restart.Run();
}

ZarRes DruneClient::RestartDruneSoftware(const QHostAddress& address, int delay, const QString& userName,
                                         const QByteArray& passwordDigest)
{
    return Restart(DcEmergencyRestart::RestartSoftware, address, delay, userName, passwordDigest);
}

ZarRes DruneClient::RebootDrune(const QHostAddress& address, int delay, const QString& userName,
                                const QByteArray& passwordDigest)
{
    return Restart(DcEmergencyRestart::Reboot, address, delay, userName, passwordDigest);
}

ZarRes DruneClient::ShutdownDrune(const QHostAddress& address, int delay, const QString& userName,
                                  const QByteArray& passwordDigest)
{
    return Restart(DcEmergencyRestart::Shutdown, address, delay, userName, passwordDigest);
}

ZarRes DruneClient::CopyFileFromDruneWithProgress(const QString& unitPath, const QString& localTarget)
{
    ZarResV<DcDruneLink*> live = GetLink();
    if (live.HasError())
        return std::move(live);
    std::shared_ptr<DcGrpcClient> grpc = live.value->SharedGrpc();
    const QString folder = QFileInfo(localTarget).absolutePath();
    QString downloaded;
    // The transfer runs beside this thread, which keeps serving its events.
    QFutureWatcher<ZarRes> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<ZarRes>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([grpc, unitPath, folder, &downloaded] {
        return grpc->DownloadFile(unitPath, folder, false, {}, nullptr, &downloaded);
    }));
    if (!watcher.isFinished())
        loop.exec();
    ZarRes res = watcher.result();
    if (res.HasError() || downloaded.isEmpty())
        return res;
    if (QFileInfo(downloaded).absoluteFilePath() == QFileInfo(localTarget).absoluteFilePath())
        return res;
    QFile::remove(localTarget);
    if (!QFile::rename(downloaded, localTarget)) {
        QFile::remove(downloaded);
        res.AddErrorCode(DcErr::Download);
    }
    return res;
}

// ---------------------------------------------------------------------------
// Commands and unit messages

void DruneClient::DcCmdSlot(DcCmd* cmd)
{
    if (!cmd)
        return;
    QString text;
    cmd->ToString(text);
    // For those who debug the engine; the user's log stays quiet.
    qDebug().noquote() << "Unit command:\n" << text;
    if (engine)
        engine->DcCmdSlot(cmd);
    else
        delete cmd;
}

void DruneClient::OnUnitMessage(DcCfgLink* link, DcUnitMessage message)
{
    // A message of a link that has gone meanwhile is dropped.
    if (!LinkOf(link))
        return;
    switch (message.kind) {
    case DcUnitMessage::Log:
        Q_EMIT Log(message.text, UnitLogType(message.messageType));
        break;
    case DcUnitMessage::IpLinkState: {
        auto* cmd = new DcCmdIpLinkState;
        cmd->logicalUnitUuid = message.logicalUnitUuid;
        cmd->linkUp = message.linkUp;
        Q_EMIT DcCmdSignal(cmd);
        break;
    }
    case DcUnitMessage::IpInfo: {
        auto* cmd = new DcCmdIpInfo;
        cmd->info = message.ipInfo;
        Q_EMIT DcCmdSignal(cmd);
        break;
    }
    case DcUnitMessage::UsbProbeEvent: {
        auto* cmd = new DcCmdUsbProbeEvent;
        cmd->event = message.usbProbe;
        Q_EMIT DcCmdSignal(cmd);
        break;
    }
    default:
        break;
    }
}

void DruneClient::OnLinkLost(DcCfgLink* link, QString reason)
{
    if (!LinkOf(link))
        return;
    Q_EMIT Log(reason, ZarLog::Warning);
    // The engine closes the link in its turn, after the commands before.
    auto* cmd = new DcCmdDruneConnection;
    cmd->link = link;
    cmd->msgStreamFailure = true;
    Q_EMIT DcCmdSignal(cmd);
}
