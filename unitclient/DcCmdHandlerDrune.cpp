#include "DcCmdHandlerDrune.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DcCmd.h"
#include "DcCmdFiles.h"
#include "DcCmdHandlers.h"
#include "DcDruneLink.h"
#include "DcErrorCodes.h"
#include "DcGrpcClient.h"
#include "DcUserAccounts.h"
#include "DruneClient.h"
#include "DsCmd.h"

#include "common/RemoteFileIntf.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// "%1 (ERROR : 0x%2)" around a user-management failure, with a box.
ZarRes UserFailure(quint32 code, const QString& userName, const QString& druneName, const ZarRes& reasons)
{
    ZarRes res;
    res.AddEntry(code, ZarRes::CodeText(ZarRes::ErrorText(code).arg(userName, druneName), code), ZarRes::SevError,
                 true);
    res.AddMessages(reasons);
    return res;
}

// Entries above warning only: what the sender must see of a session change.
ZarRes Errors(const ZarRes& res)
{
    ZarRes out;
    for (int i = 0; i < res.Count(); ++i) {
        const ZarResEntry& entry = res.Entry(i);
        if (entry.severity > ZarRes::SevWarning)
            out.AddEntry(entry.code, entry.text, entry.severity, entry.msgBox);
    }
    return out;
}

DcRfmFileItem* ToFileItem(const RemoteDirItem& entry)
{
    DcFileInfo info;
    info.size = entry.size;
    info.readOnly = !entry.attributes.contains(QLatin1Char('w'));
    info.modified = QDateTime::fromString(entry.dateTime, Qt::TextDate);
    return new DcRfmFileItem(entry.type == RemoteDirItem::Directory ? DcRfmFileItem::Folder : DcRfmFileItem::File,
                             entry.name, info, 0);
}

}  // namespace

DcCmdHandlerDrune::DcCmdHandlerDrune(DruneClient* client, DcCmdHandlerMainGuiWorker* guiWorker, QObject* parent)
    : ZarCmdHandler(parent), client(client), guiWorker(guiWorker)
{
    DcProgress::RegisterMetaType();
}

DcCmdHandlerDrune::~DcCmdHandlerDrune()
{
    QMutexLocker lock(&scansMutex);
    for (QFuture<void>& scan : scans)
        scan.waitForFinished();
}

void DcCmdHandlerDrune::Handle(ZarCmd* cmd)
{
    auto* drune = qobject_cast<DcCmdDrune*>(cmd);
    if (!client || !drune) {
        ZarCmdHandler::Handle(cmd);
        return;
    }
    switch (cmd->type) {
    case DcCmdType::SessionConnection:
        if (auto* c = qobject_cast<DcCmdSessionConnection*>(cmd))
            HandleSessionConnection(c);
        break;
    case DcCmdType::SessionUpdate:
        if (auto* c = qobject_cast<DcCmdSessionUpdate*>(cmd))
            HandleSessionUpdate(c);
        break;
    case DcCmdType::SessionCount:
        if (auto* c = qobject_cast<DcCmdSessionCount*>(cmd)) {
            if (DcDruneLink* link = LinkFor(c)) {
                quint32 count = 0;
                c->MergeRes(link->Grpc()->SessionCount(count));
                c->count.value = int(count);
            }
            c->handled = true;
        }
        break;
    case DcCmdType::SessionGetInfo:
        if (auto* c = qobject_cast<DcCmdSessionGetInfo*>(cmd)) {
            if (DcDruneLink* link = LinkFor(c)) {
                if (c->byIndex)
                    c->MergeRes(link->Grpc()->SessionInfoByIndex(c->index, c->session.value));
                else if (c->byUuid)
                    c->MergeRes(link->Grpc()->SessionInfoByUuid(c->uuid, c->session.value));
            }
            c->handled = true;
        }
        break;
    case DcCmdType::SessionAddRemove:
        if (auto* c = qobject_cast<DcCmdSessionAddRemove*>(cmd))
            HandleSessionAddRemove(c);
        break;
    case DcCmdType::SessionNewUuid:
        if (auto* c = qobject_cast<DcCmdSessionNewUuid*>(cmd)) {
            if (DcDruneLink* link = LinkFor(c))
                c->MergeRes(link->Grpc()->SessionNewUuid(c->uuid.value));
            c->handled = true;
        }
        break;
    case DcCmdType::SessionGetTargetFolder:
        if (auto* c = qobject_cast<DcCmdSessionGetTargetFolder*>(cmd)) {
            if (DcDruneLink* link = LinkFor(c))
                c->MergeRes(link->Grpc()->SessionTargetFolder(c->uuid, c->targetFolder.value));
            c->handled = true;
        }
        break;
    case DcCmdType::UsersManagement:
        if (auto* c = qobject_cast<DcCmdUsersManagement*>(cmd))
            HandleUsers(c);
        break;
    case DcCmdType::FileManagement:
        if (auto* c = qobject_cast<DcCmdFileManagement*>(cmd))
            HandleFiles(c);
        break;
    case DcCmdType::Ibert:
        if (auto* c = qobject_cast<DcCmdIbert*>(cmd))
            HandleIbert(c);
        break;
    case DcCmdType::EyeScan:
        if (auto* c = qobject_cast<DcCmdEyeScan*>(cmd))
            HandleEyeScan(c);
        break;
    case DcCmdType::EyeScanValue:
        if (auto* c = qobject_cast<DcCmdEyeScanValue*>(cmd))
            HandleEyeScanValue(c);
        break;
    case DcCmdType::GetUsbProbeInfo:
        if (auto* c = qobject_cast<DcCmdGetUsbProbeInfo*>(cmd)) {
            if (DcDruneLink* link = LinkFor(c))
                c->MergeRes(link->Grpc()->GetUsbProbeInfo(c->info.value));
            c->handled = true;
        }
        break;
    default:
        break;
    }
    if (!cmd->handled)
        ZarCmdHandler::Handle(cmd);
}

DcDruneLink* DcCmdHandlerDrune::LinkFor(DcCmdDrune* cmd)
{
    if (cmd->link && !client->Cfg()->Contains(cmd->link)) {
        cmd->AddErrorCode(DcErr::UnitLinkNotFound);
        return nullptr;
    }
    ZarResV<DcDruneLink*> link = client->GetLink(cmd->link);
    if (link.HasError())
        cmd->MergeRes(link);
    return link.value;
}

namespace {

// A user name as a message box shows it: a very long one is cut in its
// middle, so that the box stays within the screen.
QString BoxUserName(const QString& name)
{
    constexpr int Shown = 64;
    if (name.size() <= Shown)
        return name;
    return name.left(Shown / 2) + QChar(0x2026) + name.right(Shown / 2 - 1);
}

}  // namespace

void DcCmdHandlerDrune::Report(const QString& text, bool success)
{
    Q_EMIT client->Log(text, success ? ZarLog::Info : ZarLog::Error, true);
}

// ---------------------------------------------------------------------------
// Sessions

void DcCmdHandlerDrune::HandleSessionConnection(DcCmdSessionConnection* cmd)
{
    cmd->handled = true;
    if (!LinkFor(cmd))
        return;
    if (cmd->connect || cmd->connectForIbert || cmd->reconnect) {
        const DruneClient::SessionMode mode = cmd->connectForIbert ? DruneClient::SessionMode::ConnectForIbert
                                              : cmd->reconnect     ? DruneClient::SessionMode::Reconnect
                                                                   : DruneClient::SessionMode::Connect;
        ZarResV<QString> res = client->ConnectSession(cmd->link, cmd->uuid, mode);
        cmd->targetFolder.value = res.value;
        cmd->MergeRes(res);
    } else if (cmd->disconnect || cmd->disconnectForce) {
        cmd->MergeRes(client->DisconnectSession(cmd->link, cmd->uuid, cmd->disconnectForce));
    }
}

void DcCmdHandlerDrune::HandleSessionUpdate(DcCmdSessionUpdate* cmd)
{
    cmd->handled = true;
    // The first unit that has the session takes the update.
    DcCfgLink* target = nullptr;
    {
        QMutexLocker lock(&client->CfgMutex());
        for (DcCfgDrune* drune : client->Cfg()->Drunes()) {
            if (!drune->SessionByUuid(cmd->session.uuid))
                continue;
            QList<DcCfgLink*> links;
            drune->AppendLinks(links);
            for (DcCfgLink* link : links)
                if (!target && client->GetLink(link).value)
                    target = link;
            break;
        }
    }
    if (!target) {
        cmd->AddErrorCode(DcErr::SessionUnknown);
        return;
    }
    cmd->link = target;
    DcDruneLink* link = LinkFor(cmd);
    if (!link)
        return;
    ZarRes res = link->Grpc()->SessionUpdate(cmd->session);
    if (!res.HasError()) {
        QMutexLocker lock(&client->CfgMutex());
        if (DcCfgSession* session = target->Drune() ? target->Drune()->SessionByUuid(cmd->session.uuid) : nullptr) {
            // The unit keeps its own view of who uses the session.
            const DcCfgSessionState state = session->state;
            *session = cmd->session;
            session->state = state;
        }
    }
    cmd->MergeRes(res);
}

void DcCmdHandlerDrune::HandleSessionAddRemove(DcCmdSessionAddRemove* cmd)
{
    cmd->handled = true;
    DcDruneLink* link = LinkFor(cmd);
    if (!link)
        return;
    ZarRes res;
    if (cmd->add)
        res = link->Grpc()->SessionAdd(cmd->session);
    else if (cmd->remove)
        res = link->Grpc()->SessionRemove(cmd->session.uuid);
    if (!res.HasError() && (cmd->add || cmd->remove))
        res.AddMessages(client->RefreshSessions(cmd->link));
    cmd->MergeRes(Errors(res));
}

// ---------------------------------------------------------------------------
// Users

void DcCmdHandlerDrune::HandleUsers(DcCmdUsersManagement* cmd)
{
    cmd->handled = true;
    // The unit record decides the link when the command names no link.
    if (!cmd->link && cmd->cfgDrune) {
        QMutexLocker lock(&client->CfgMutex());
        if (client->Cfg()->Contains(cmd->cfgDrune)) {
            QList<DcCfgLink*> links;
            cmd->cfgDrune->AppendLinks(links);
            for (DcCfgLink* link : links)
                if (!cmd->link && client->GetLink(link).value)
                    cmd->link = link;
        }
    }
    DcDruneLink* link = LinkFor(cmd);
    if (!link)
        return;
    DcCfgDrune* drune = cmd->link ? cmd->link->Drune() : link->Cfg()->Drune();
    const QString druneName = drune ? drune->name : QString();
    DcGrpcClient* grpc = link->Grpc();
    DcUserAccounts accounts(client->AccountsFilePath());

    if (cmd->getUserInfo) {
        cmd->MergeRes(client->ReadUsers(link->Cfg()));
    } else if (cmd->addUser) {
        ZarRes res = grpc->UserAdd(cmd->newCfgUser);
        if (res.HasError()) {
            cmd->MergeRes(UserFailure(DcErr::UserAddFailed, cmd->newCfgUser.userName, druneName, res));
            return;
        }
        {
            QMutexLocker lock(&client->CfgMutex());
            if (drune) {
                DcCfgUser* added = new DcCfgUser(cmd->newCfgUser);
                added->password.clear();
                drune->users.append(added);
            }
        }
        accounts.Load();
        accounts.AddOrUpdate(cmd->newCfgUser.userName, cmd->newCfgUser.password);
        cmd->MergeRes(accounts.Save());
        Report(QStringLiteral("Successfully added user '%1' to Drune '%2'.")
                   .arg(BoxUserName(cmd->newCfgUser.userName), druneName),
               true);
    } else if (cmd->editUser) {
        ZarRes res = grpc->UserEdit(cmd->newCfgUser);
        if (res.HasError()) {
            cmd->MergeRes(UserFailure(DcErr::UserEditFailed, cmd->newCfgUser.userName, druneName, res));
            return;
        }
        {
            QMutexLocker lock(&client->CfgMutex());
            for (DcCfgUser* user : drune ? drune->users : QList<DcCfgUser*>()) {
                if (user->userName == cmd->newCfgUser.userName) {
                    user->fullName = cmd->newCfgUser.fullName;
                    user->role = cmd->newCfgUser.role;
                    user->emailAddress = cmd->newCfgUser.emailAddress;
                }
            }
        }
        Report(QStringLiteral("Successfully edited user '%1' on Drune '%2'.")
                   .arg(BoxUserName(cmd->newCfgUser.userName), druneName),
               true);
    } else if (cmd->deleteUser) {
        ZarRes res = grpc->UserDelete(cmd->cfgUser.userName);
        if (res.HasError()) {
            cmd->MergeRes(UserFailure(DcErr::UserDeleteFailed, cmd->cfgUser.userName, druneName, res));
            return;
        }
        {
            QMutexLocker lock(&client->CfgMutex());
            if (drune) {
                for (int i = drune->users.size() - 1; i >= 0; --i)
                    if (drune->users.at(i)->userName == cmd->cfgUser.userName)
                        delete drune->users.takeAt(i);
            }
        }
        accounts.Load();
        if (accounts.Remove(cmd->cfgUser.userName))
            cmd->MergeRes(accounts.Save());
        Report(QStringLiteral("Successfully deleted user '%1' on Drune '%2'.")
                   .arg(BoxUserName(cmd->cfgUser.userName), druneName),
               true);
    } else if (cmd->changePassword) {
        ZarRes res =
            grpc->UserChangePassword(cmd->newCfgUser.userName, cmd->newCfgUser.password, cmd->newPassword);
        if (res.HasError()) {
            cmd->MergeRes(UserFailure(DcErr::PasswordChangeFailed, cmd->newCfgUser.userName, druneName, res));
            return;
        }
        accounts.Load();
        accounts.AddOrUpdate(cmd->newCfgUser.userName, cmd->newPassword);
        cmd->MergeRes(accounts.Save());
        Report(QStringLiteral("Successfully changed password for user '%1' on Drune '%2'.")
                   .arg(BoxUserName(cmd->newCfgUser.userName), druneName),
               true);
    }
}

// ---------------------------------------------------------------------------
// Files

void DcCmdHandlerDrune::HandleFiles(DcCmdFileManagement* cmd)
{
    cmd->handled = true;
    DcDruneLink* link = LinkFor(cmd);
    if (cmd->download) {
        // The transfer runs beside the queue, so that an abort sent while
        // it runs reaches the unit. The sender's result, proxy and flags
        // stay until the done flag is set, which is the last thing done.
        ZarRes* senderResult = cmd->result && !cmd->resultOwned ? cmd->result : nullptr;
        const DcCmdFlag done = cmd->doneFlag;
        const DcCmdFlag cancelled = cmd->cancelledFlag;
        DcCmdProgressProxy* proxy = cmd->progressProxy;
        // From here on the command no longer reaches the sender's result
        // (without a link, the entry is in it already).
        if (senderResult) {
            cmd->result = nullptr;
            cmd->resultOwned = false;
        }
        if (!link) {
            if (done)
                done->store(true);
            return;
        }
        std::shared_ptr<DcGrpcClient> grpc = link->SharedGrpc();
        const QString source = cmd->sourcePath;
        const QString destination = cmd->destination;
        const bool keepPath = cmd->keepPath;
        QtConcurrent::run([grpc, source, destination, keepPath, senderResult, done, cancelled, proxy] {
            bool aborted = false;
            ZarRes res = grpc->DownloadFile(
                source, destination, keepPath,
                [proxy](quint8 percent) {
                    if (!proxy)
                        return;
                    DcProgress progress;
                    progress.value = percent;
                    progress.percent = percent;
                    QMetaObject::invokeMethod(proxy, "ProgressSlot", Qt::QueuedConnection,
                                              Q_ARG(DcProgress, progress));
                },
                &aborted);
            if (aborted && cancelled)
                cancelled->store(true);
            if (senderResult)
                senderResult->AddMessages(res);
            if (done)
                done->store(true);
        });
        return;
    }
    if (!link)
        return;
    DcGrpcClient* grpc = link->Grpc();
    if (cmd->diskUsage) {
        quint64 size = 0;
        quint64 used = 0;
        quint64 free = 0;
        quint8 usage = 0;
        cmd->MergeRes(grpc->DiskUsage(size, used, free, usage));
        cmd->diskSize.value = size;
        cmd->diskUsed.value = used;
        cmd->diskFree.value = free;
        cmd->diskUsagePercent.value = usage;
    } else if (cmd->getFolderInfo) {
        RemoteDirItem* tree = nullptr;
        ZarRes res = grpc->DirInfo(cmd->folderPath, tree);
        if (res.HasError() || !tree) {
            ZarRes failed;
            failed.AddErrorCode(DcErr::FolderInfo);
            failed.AddMessages(res);
            cmd->MergeRes(failed);
        } else {
            // Folders first, then files, each in the unit's order.
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < tree->ChildCount(); ++i) {
                    const RemoteDirItem* entry = tree->getChild(i);
                    const bool folder = entry->type == RemoteDirItem::Directory;
                    if (folder == (pass == 0))
                        cmd->folderItems.value.append(ToFileItem(*entry));
                }
            }
        }
        RemoteDirItem::DeleteTree(&tree);
    } else if (cmd->downloadAbort) {
        ZarRes res = grpc->StreamFileAbort();
        if (cmd->cancelledFlag)
            cmd->cancelledFlag->store(true);
        cmd->MergeRes(res);
    } else if (cmd->removeFile) {
        ZarRes res = grpc->FileRemove(cmd->sourcePath);
        if (res.HasError()) {
            ZarRes failed;
            failed.AddErrorCode(DcErr::DeleteFile);
            failed.AddMessages(res);
            cmd->MergeRes(failed);
        }
    }
}

// ---------------------------------------------------------------------------
// Link diagnostics

quint32 DcCmdHandlerDrune::LogicalUnitOf(DcCmdDrune* cmd)
{
    DcDruneLink* link = LinkFor(cmd);
    if (!link)
        return 0;
    QMutexLocker lock(&client->CfgMutex());
    const DcCfgLink* cfg = link->Cfg();
    const DcCfgDrune* drune = cfg->Drune();
    const DcCfgSession* session = drune ? drune->SessionByUuid(cfg->sessionId) : nullptr;
    if (!session || session->logicalUnits.isEmpty()) {
        cmd->AddErrorCode(DcErr::LogicalUnitUnknown);
        return 0;
    }
    return session->logicalUnits.first()->uuid;
}

void DcCmdHandlerDrune::HandleIbert(DcCmdIbert* cmd)
{
    cmd->handled = true;
    const quint32 logicalUnit = LogicalUnitOf(cmd);
    if (!logicalUnit)
        return;
    DcGrpcClient* grpc = client->GetLink(cmd->link).value->Grpc();
    if (cmd->config) {
        cmd->MergeRes(grpc->IbertConfig(logicalUnit, *cmd->config));
    } else if (cmd->control) {
        cmd->MergeRes(grpc->IbertControl(logicalUnit, *cmd->control));
    } else if (cmd->state) {
        cmd->MergeRes(grpc->IbertState(logicalUnit, cmd->states.value));
        cmd->state.reset();
    }
}

void DcCmdHandlerDrune::HandleEyeScan(DcCmdEyeScan* cmd)
{
    cmd->handled = true;
    const quint32 logicalUnit = LogicalUnitOf(cmd);
    if (!logicalUnit || !cmd->control)
        return;
    DcGrpcClient* grpc = client->GetLink(cmd->link).value->Grpc();
    cmd->MergeRes(grpc->EyeScanControl(logicalUnit, *cmd->control));
    cmd->replies.value = cmd->control->replies;
    cmd->control->replies.clear();
}

void DcCmdHandlerDrune::HandleEyeScanValue(DcCmdEyeScanValue* cmd)
{
    cmd->handled = true;
    const quint32 logicalUnit = LogicalUnitOf(cmd);
    std::shared_ptr<EyeScanProxy> proxy = std::move(cmd->proxy);
    if (!logicalUnit || !proxy)
        return;
    std::shared_ptr<DcGrpcClient> grpc = client->GetLink(cmd->link).value->SharedGrpc();
    auto outcome = std::make_shared<ZarRes>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const quint32 channel = cmd->channelId;
    QFuture<void> scan = QtConcurrent::run([grpc, logicalUnit, channel, proxy, outcome, ended] {
        *outcome = grpc->EyeScanValue(logicalUnit, channel, *proxy);
        ended->store(true);
    });
    {
        QMutexLocker lock(&scansMutex);
        scans.insert(channel, scan);
    }
    // Returns once the unit has started the scan, or the stream ended
    // without starting it (then with its failure), or it has not started
    // within the time a sender waits for a command.
    QElapsedTimer waited;
    waited.start();
    while (!proxy->Started() && !ended->load() && waited.elapsed() < EyeScanStartTimeoutMs)
        QThread::msleep(1);
    if (proxy->Started())
        return;
    ZarRes failed;
    failed.AddErrorCode(DcErr::EyeScanStart);
    if (ended->load())
        failed.AddMessages(*outcome);
    cmd->MergeRes(failed);
}
