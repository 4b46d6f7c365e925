#include "chDruneConnection.h"

#include "SceStreams.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ReturnMessages.h"
#include "config/CfgDB.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneConnection.h"
#include "unitclient/DruneIntf.h"

#include <QCryptographicHash>

namespace {

constexpr quint32 DruneInvalidArgumentCount = 0x80029001u;
constexpr quint32 DruneNoLinkForAddress = 0x80028003u;
constexpr quint32 DruneNotConnected = 0x80028004u;
constexpr quint32 DruneFileNotFound = 0x80029004u;
constexpr quint32 DruneUserNotConnected = 0x80028006u;

// A group below drune (session, session.ip) whose table its owner fills.
class DruneCmdGroup : public ScriptCmdContext
{
public:
    explicit DruneCmdGroup(const QString& name) : ScriptCmdContext(name, ScriptCmdTable::OtherVerbs::LeaveUnhandled) {}
    ScriptCmdTable& Entries() { return table; }
};

// The arguments split at blanks, empty pieces dropped.
QStringList DruneArgPieces(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The code with its catalogue text and message id.
void DruneCatalogueFailure(ScriptCmdReply& reply, quint32 code)
{
    reply.setError(qint32(code), ReturnMessages::Instance()->DetailText(code));
}

// A failed result (an entry of severity above 3) answers with the code and
// text of its last entry that has a code. True when it did.
bool DruneEngineFailure(const ZarRes& res, ScriptCmdReply& reply)
{
    if (!res.HasError())
        return false;
    for (int i = res.Count() - 1; i >= 0; --i) {
        if (res.Entry(i).code != 0) {
            reply.setError(qint32(res.Entry(i).code), res.Entry(i).text);
            return true;
        }
    }
    reply.setError(-1, QStringLiteral("The unit command failed."));
    return true;
}

// The texts of every entry of a result, one per code, also of entries the
// engine has already logged: a script reads only its reply.
QString DruneFailureText(const ZarRes& res)
{
    QStringList texts;
    QList<quint32> codes;
    for (int i = 0; i < res.Count(); ++i) {
        const ZarResEntry& entry = res.Entry(i);
        if (entry.text.isEmpty() || codes.contains(entry.code))
            continue;
        codes.append(entry.code);
        texts.append(entry.text);
    }
    return texts.isEmpty() ? QStringLiteral("The unit command failed.") : texts.join(QLatin1Char('\n'));
}

}  // namespace

chDruneConnectionBase::chDruneConnectionBase(QObject* parent) : LoggingQObject(parent)
{
    DcCmd::RegisterMetaType();
    CaptureTarget::RegisterMetaType();
    CaptureConfigDrune::RegisterMetaType();
}

chDruneConnection::chDruneConnection(CfgDB* project, DruneIntf* druneIntf, QObject* parent)
    : chDruneConnectionBase(parent),
      ScriptCmdContext(QStringLiteral("drune"), ScriptCmdTable::OtherVerbs::LeaveUnhandled),
      project(project),
      druneIntf(druneIntf)
{
    auto bind = [this](void (chDruneConnection::*fn)(ScriptCmd&, ScriptCmdReply&)) {
        return [this, fn](ScriptCmd& cmd, ScriptCmdReply& reply) { (this->*fn)(cmd, reply); };
    };
    table.Command(QStringLiteral("connect"), bind(&chDruneConnection::Connect))
        .Command(QStringLiteral("disconnect"), bind(&chDruneConnection::Disconnect))
        .Command(QStringLiteral("get_file"), bind(&chDruneConnection::GetFile))
        .Command(QStringLiteral("remove_files"), bind(&chDruneConnection::RemoveFiles))
        .Command(QStringLiteral("get_dir_info"), bind(&chDruneConnection::GetDirInfo));

    auto* sessionGroup = new DruneCmdGroup(QStringLiteral("session"));
    session.reset(sessionGroup);
    sessionGroup->Entries()
        .Command(QStringLiteral("connect"),
                 [this](ScriptCmd& cmd, ScriptCmdReply& reply) { Session(cmd, reply, true, false, false); })
        .Command(QStringLiteral("disconnect"),
                 [this](ScriptCmd& cmd, ScriptCmdReply& reply) { Session(cmd, reply, false, true, false); })
        .Command(QStringLiteral("reconnect"),
                 [this](ScriptCmd& cmd, ScriptCmdReply& reply) { Session(cmd, reply, false, true, true); })
        .Property(QStringLiteral("capture_folder"), bind(&chDruneConnection::CaptureFolder));
    AddContext(sessionGroup);

    auto* ipGroup = new DruneCmdGroup(QStringLiteral("ip"));
    ip.reset(ipGroup);
    auto flag = [](const QString& key, const QString& on, const QString& off) {
        return [key, on, off](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(AppState::Instance()->value(key, false).toBool() ? on : off);
        };
    };
    ipGroup->Entries()
        .Command(QStringLiteral("connect"), bind(&chDruneConnection::IpConnect))
        // Taken and answered with nothing: the link to the debug IP goes
        // down with the session.
        .Command(QStringLiteral("disconnect"), [](ScriptCmd&, ScriptCmdReply&) {})
        .Command(QStringLiteral("up"), flag(AppKey::IpConnected, QStringLiteral("up"), QStringLiteral("down")))
        .Command(QStringLiteral("id_read"), flag(AppKey::IpIdRead, QStringLiteral("true"), QStringLiteral("false")))
        .Command(QStringLiteral("valid"), flag(AppKey::IpValidId, QStringLiteral("true"), QStringLiteral("false")));
    sessionGroup->AddContext(ipGroup);
}

chDruneConnection::~chDruneConnection() = default;

DcCfgLink* chDruneConnection::FindLink(const QHostAddress& address) const
{
    if (!druneIntf || address.isNull())
        return nullptr;
    QMutexLocker lock(&druneIntf->Client()->CfgMutex());
    return FindLinkLocked(address);
}

DcCfgLink* chDruneConnection::FindLinkLocked(const QHostAddress& address) const
{
    if (!druneIntf || address.isNull())
        return nullptr;
    DcCfgDrune* unit = DcCfgDruneByAddress(druneIntf->Client()->Cfg()->Drunes(), address);
    return unit ? unit->LinkByAddress(address) : nullptr;
}

DcCfgLink* chDruneConnection::CurrentLink() const
{
    return FindLink(currentAddress);
}

ZarRes chDruneConnection::Send(DcCmd* cmd)
{
    DcCmdEmit emitter;
    emitter.SetTimeout(commandTimeoutMs);
    connect(&emitter, &DcCmdEmit::DcCmdSignal, this, &chDruneConnectionBase::DcCmdSignal);
    // Waiting in a local event loop: the engine may need this thread (its
    // views and dialogs live here) before the command finishes.
    emitter.Emit(cmd, true, true);
    return emitter.Result();
}

std::unique_ptr<DruneConnection> chDruneConnection::MakeConnection()
{
    auto connection = std::make_unique<DruneConnection>(project, druneIntf, nullptr);
    connect(connection.get(), &DruneConnection::SaveProjectFile, this, &chDruneConnectionBase::SaveProjectFile);
    connect(connection.get(), &DruneConnection::ProjectFileSent, this, &chDruneConnectionBase::ProjectFileSent);
    connect(connection.get(), &DruneConnection::StartStateTracking, this,
            &chDruneConnectionBase::StartStateTracking);
    connect(connection.get(), &DruneConnection::Log, this, &chDruneConnectionBase::Log);
    return connection;
}

void chDruneConnection::Connect(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // A password may hold blanks: the script console and the Python API
    // pass such a word in double quotes.
    QStringList args;
    const ZarRes split = ScriptCmdHandler::SplitArguments(cmd.args(), args);
    if (split.HasError() || args.size() < 2 || args.size() > 3) {
        DruneCatalogueFailure(reply, DruneInvalidArgumentCount);
        return;
    }
    const QHostAddress address(args.at(0));
    if (!druneIntf) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    DruneClient* client = druneIntf->Client();
    DcCfgLink* link = nullptr;
    // Whether this command added the unit record: a record for an address
    // where no unit could be logged in to is not kept.
    bool added = false;
    // A text that is no address finds no unit, and none is added for it.
    if (!address.isNull()) {
        client->DiscoverServers(false, true);
        link = FindLink(address);
        if (!link && !client->AddDrune(address).HasError()) {
            added = true;
            client->DiscoverServers(false, true);
            link = FindLink(address);
        }
    }
    if (!link) {
        reply.setError(qint32(DruneNoLinkForAddress),
                       QStringLiteral("No link found matching IP address %1.").arg(address.toString()));
        return;
    }
    currentAddress = address;

    const QString user = args.at(1);
    // Only the digest is kept; the password itself goes nowhere.
    const QByteArray digest = args.size() == 3
                                  ? QCryptographicHash::hash(args.at(2).toUtf8(), QCryptographicHash::Sha512).toHex().toLower()
                                  : QByteArray();
    QString previousUser;
    QByteArray previousDigest;
    {
        QMutexLocker lock(&client->CfgMutex());
        if (link->userConnected) {
            // The unit is not asked again while the link is up: the login
            // that holds it must be the one given (a wrong password must not
            // read as connected, nor replace the credential that works).
            if (user != link->userName || (!digest.isEmpty() && digest != link->password)) {
                reply.setError(qint32(DruneUserNotConnected),
                               QStringLiteral("Already connected as %1.").arg(link->userName));
                return;
            }
        } else {
            // The credential is the link's only for this login: it stays
            // only when the unit takes it.
            previousUser = link->userName;
            previousDigest = link->password;
            link->userName = user;
            if (!digest.isEmpty())
                link->password = digest;
        }
    }
    auto* connectUser = new DcCmdDruneConnection;
    connectUser->connectUser = true;
    connectUser->link = link;
    const ZarRes res = Send(connectUser);
    if (res.HasError()) {
        bool online = false;
        {
            QMutexLocker lock(&client->CfgMutex());
            if ((link = FindLinkLocked(address)) && !link->userConnected) {
                link->userName = previousUser;
                link->password = previousDigest;
                online = link->nic->online;
            }
        }
        if (added && link) {
            client->DeleteDruneLink(link);
            currentAddress = QHostAddress();
            // No unit answered there: the record was only this command's.
            if (!online) {
                reply.setError(qint32(DruneNoLinkForAddress),
                               QStringLiteral("No link found matching IP address %1.").arg(address.toString()));
                return;
            }
        }
        DruneEngineFailure(res, reply);
        return;
    }

    // The link may be gone while the command ran.
    link = CurrentLink();
    if (link)
        MakeConnection()->UpdateCaptureMemory(link->Drune());
    reply.setResult(QStringLiteral("Successfully connected to %1.").arg(address.toString()));
}

void chDruneConnection::Disconnect(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (!DruneArgPieces(cmd.args()).isEmpty()) {
        DruneCatalogueFailure(reply, DruneInvalidArgumentCount);
        return;
    }
    DcCfgLink* link = CurrentLink();
    if (!link) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    auto* disconnectUser = new DcCmdDruneConnection;
    disconnectUser->disconnectUser = true;
    disconnectUser->link = link;
    if (DruneEngineFailure(Send(disconnectUser), reply))
        return;
    reply.setResult(QStringLiteral("Successfully disconnected from %1.").arg(currentAddress.toString()));
    currentAddress = QHostAddress();
}

void chDruneConnection::GetFile(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList args = DruneArgPieces(cmd.args());
    if (args.isEmpty() || args.size() > 2) {
        DruneCatalogueFailure(reply, DruneInvalidArgumentCount);
        return;
    }
    const QString path = args.at(0);
    if (!druneIntf) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    // The file is looked for where it is: on the unit (the unit reads its
    // "HOME/..." form itself). A unit that does not answer, or that refuses
    // to look, has not said that the file is missing.
    bool exists = false;
    const ZarRes looked = druneIntf->Exists(path, exists);
    if (looked.HasCode(DcErr::Communication)) {
        reply.setError(qint32(DcErr::Communication),
                       QStringLiteral("File %1 could not be read: the Drune could not be reached.\n%2")
                           .arg(path, DruneFailureText(looked)));
        return;
    }
    if (DruneEngineFailure(looked, reply))
        return;
    if (!exists) {
        reply.setError(qint32(DruneFileNotFound), QStringLiteral("File %1 not found.").arg(path));
        return;
    }
    auto* download = qobject_cast<SceGetDruneFile*>(cmd.extension());
    if (!download) {
        // A Tcl caller has no stream to receive the file.
        reply.setError(-1, QStringLiteral("get_file needs a download stream from the caller."));
        return;
    }
    ZarRes res = download->Start(druneIntf, path);
    // The file goes on the unit only once every piece went out to a caller
    // that is still there: one that left after the first piece has no copy.
    if (!res.HasError() && download->AllDelivered() && args.size() == 2 && args.at(1) == QLatin1String("RemoveFile"))
        res.AddMessages(druneIntf->Remove(path));
    // A download that broke off (the unit went away after some pieces) is a
    // failure: the caller's stream ends with it instead of ending as if the
    // pieces so far were the whole file.
    DruneEngineFailure(res, reply);
}

void chDruneConnection::RemoveFiles(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (!druneIntf)
        return;
    ZarRes collected;
    for (const QString& path : DruneArgPieces(cmd.args())) {
        collected.AddMessages(druneIntf->Remove(path));
        if (DruneEngineFailure(collected, reply))
            return;
    }
}

void chDruneConnection::GetDirInfo(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    auto* info = qobject_cast<SceGetDirInfo*>(cmd.extension());
    if (!info) {
        reply.setError(-1, QStringLiteral("get_dir_info needs a directory request from the caller."));
        return;
    }
    if (!druneIntf) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    DruneEngineFailure(info->Run(druneIntf), reply);
}

void chDruneConnection::Session(ScriptCmd& cmd, ScriptCmdReply& reply, bool connectSession, bool disconnectSession,
                                bool reconnectSession)
{
    const QStringList args = DruneArgPieces(cmd.args());
    if (args.isEmpty() || args.size() > 2) {
        DruneCatalogueFailure(reply, DruneInvalidArgumentCount);
        return;
    }
    DcCfgLink* link = CurrentLink();
    if (!link) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    bool ok = false;
    quint32 uuid = args.at(0).toUInt(&ok, 10);
    if (!ok)
        uuid = 0;
    const bool closeClient = args.size() == 2 && args.at(1) == QLatin1String("closeClient");
    // Without closeClient a disconnect releases the session the link holds,
    // whatever number was given.
    if (disconnectSession && !closeClient && link->sessionId != 0)
        uuid = link->sessionId;

    auto* use = new DcCmdSessionConnection;
    use->connect = connectSession;
    use->disconnect = disconnectSession;
    use->closeClient = closeClient;
    use->reconnect = reconnectSession;
    use->autoDisconnect = false;
    use->uuid = uuid;
    use->link = link;
    QString targetFolder;
    use->targetFolder.SetTarget(&targetFolder);
    ZarRes res = Send(use);
    if (project)
        project->SetSessionTargetFolder(targetFolder);
    if (res.HasError()) {
        quint32 code = 0;
        for (int i = 0; i < res.Count() && code == 0; ++i)
            code = res.Entry(i).code;
        reply.setError(code != 0 ? qint32(code) : -1, DruneFailureText(res));
        return;
    }
    reply.setResult((connectSession ? QStringLiteral("Successfully connected to session %1.")
                                    : QStringLiteral("Successfully disconnected from session %1."))
                        .arg(uuid));
}

void chDruneConnection::CaptureFolder(ScriptCmd&, ScriptCmdReply& reply)
{
    DcCfgLink* link = CurrentLink();
    if (!link) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    auto* ask = new DcCmdSessionGetTargetFolder;
    ask->link = link;
    ask->uuid = link->sessionId;
    QString targetFolder;
    ask->targetFolder.SetTarget(&targetFolder);
    Send(ask);
    reply.setResult(targetFolder);
}

void chDruneConnection::IpConnect(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (!DruneArgPieces(cmd.args()).isEmpty()) {
        DruneCatalogueFailure(reply, DruneInvalidArgumentCount);
        return;
    }
    DcCfgLink* link = CurrentLink();
    if (!link) {
        DruneCatalogueFailure(reply, DruneNotConnected);
        return;
    }
    std::unique_ptr<DruneConnection> connection = MakeConnection();
    const QString projectFile = AppState::Instance()->value(AppKey::ProjectFilePath).toString();
    connection->UpdateCaptureMemory(link->Drune());
    const quint32 res = connection->SendProjectToSessions(druneIntf->Client(), link->Drune(), projectFile);
    if (res != 0)
        DruneCatalogueFailure(reply, res);
}
