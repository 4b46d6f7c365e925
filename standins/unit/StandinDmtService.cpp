#include "StandinCalls.h"
#include "StandinCapture.h"
#include "StandinLogins.h"

#include "common/TcpSocketTable.h"
#include "common/XmlNesting.h"
#include "unitclient/DcCfg.h"

#include <QDateTime>
#include <QDomDocument>
#include <QJsonObject>
#include <QUuid>
#include <QFileInfo>
#include <QStorageInfo>

#include <zlib.h>

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most bytes one read, write or map request may ask for.
constexpr quint64 MaxTransferBytes = 16 * 1024 * 1024;

// Lower-case, so that a digest written in capitals still matches.
QByteArray Digest(const std::string& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size())).toLower();
}

dmtGrpc::UnitMessage LogMessage(const QString& text, int type = 0)
{
    dmtGrpc::UnitMessage message;
    message.mutable_log()->set_text(Std(text));
    message.mutable_log()->set_messagetype(type);
    return message;
}

// What the debug IP in the FPGA of a logical unit tells about itself once
// the unit has the project: the IP of the configuration's "ip" entry (uuid,
// ecoId, ecoCompatible), or, without one, the IP that the project file
// describes, which then matches it.
struct ProjectIp
{
    QString uuid;
    quint32 ecoId = 0;
};

// Read without the state's lock, from the file where it was put.
ProjectIp ProjectIpOf(const StandinPlace& projectFile)
{
    ProjectIp ip;
    StandinFd fd = projectFile.OpenFile(O_RDONLY);
    QFile file;
    QDomDocument doc;
    // The descriptor stays fd's, opened or not.
    if (fd.IsValid() && file.open(fd.Get(), QIODevice::ReadOnly) && ParseXmlWithinNesting(file.readAll(), &doc)) {
        const QDomElement core = doc.documentElement().firstChildElement(QStringLiteral("CoreInsertion"));
        ip.uuid = QUuid(core.attribute(QStringLiteral("Uuid"))).toString(QUuid::WithBraces);
        ip.ecoId = core.attribute(QStringLiteral("EcoId")).toUInt();
    }
    return ip;
}

dmtGrpc::UnitMessage IpInfoFor(const QJsonObject& config, quint32 logicalUnitUuid, const ProjectIp& project)
{
    const QString projectUuid = project.uuid;
    const quint32 projectEcoId = project.ecoId;
    const QJsonObject ip = config.value(QStringLiteral("ip")).toObject();
    const QString ipUuid = ip.contains(QStringLiteral("uuid"))
                               ? QUuid(ip.value(QStringLiteral("uuid")).toString()).toString(QUuid::WithBraces)
                               : projectUuid;
    const quint32 ecoId = ip.contains(QStringLiteral("ecoId")) ? quint32(ip.value(QStringLiteral("ecoId")).toInt())
                                                               : projectEcoId;
    dmtGrpc::UnitMessage message;
    dmtGrpc::IpInfo* info = message.mutable_ipinfo();
    info->set_logicalunituuid(logicalUnitUuid);
    info->set_ipuuid(Std(ipUuid));
    info->set_projectipuuid(Std(projectUuid));
    info->set_matchingipuuid(!projectUuid.isEmpty() && ipUuid == projectUuid);
    info->set_ecocompatible(ip.value(QStringLiteral("ecoCompatible")).toBool(true));
    info->set_ecoid(ecoId);
    info->set_projectecoid(projectEcoId);
    info->set_matchingecoid(ecoId == projectEcoId);
    return message;
}

// "ipv4:127.0.0.1:4711" or "ipv6:[::1]:4711" -> the host part, as a target.
QString PeerHost(const std::string& peer)
{
    QString text = QStr(peer);
    if (text.startsWith(QLatin1String("ipv4:"))) {
        text = text.mid(5);
        return text.left(text.lastIndexOf(QLatin1Char(':')));
    }
    if (text.startsWith(QLatin1String("ipv6:"))) {
        text = text.mid(5);
        return text.left(text.lastIndexOf(QLatin1Char(':')));
    }
    return QString();
}

// An item as what the walk found at an entry of a folder: its type, size
// (a folder's is given by the caller), whether the unit's account may write
// it and when it changed.
void FillDirEntry(dmtGrpc::DirItem& item, int folder, const QByteArray& name, const struct stat& info,
                  quint64 folderBytes = 0)
{
    const bool file = S_ISREG(info.st_mode);
    item.set_type(S_ISDIR(info.st_mode) ? 2 : (file ? 1 : 0));
    item.set_size(file ? quint64(info.st_size) : (S_ISDIR(info.st_mode) ? folderBytes : 0));
    const bool writable =
        ::faccessat(folder, name.isEmpty() ? "." : name.constData(), W_OK, name.isEmpty() ? 0 : AT_SYMLINK_NOFOLLOW)
        == 0;
    item.set_readonly(!writable);
    item.set_attributes(writable ? "rw" : "r");
    const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    item.set_modified(Std(QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::TextDate)));
}

// How deep a listing or a folder's size goes, and how many entries one
// listing looks at for the sizes of its folders at most (a size counted up
// to there is what the listing reports).
constexpr int MaxListingDepth = 32;
constexpr qint64 MaxSizedEntries = 1000000;

// The bytes of the regular files in an open folder and below it, walked by
// descriptor as a listing walks (links not followed, shares entered).
quint64 FolderBytes(const StandinStorage& storage, int folder, const QString& local, int depth, qint64& budget)
{
    quint64 bytes = 0;
    for (const QByteArray& name : StandinFolderEntries(folder)) {
        if (--budget < 0)
            break;
        struct stat info;
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            bytes += quint64(info.st_size);
        } else if (S_ISDIR(info.st_mode) && depth < MaxListingDepth) {
            const QString childLocal = local + QLatin1Char('/') + QFile::decodeName(name);
            const StandinFd inner = storage.EnterFolder(folder, name, childLocal);
            if (inner.IsValid())
                bytes += FolderBytes(storage, inner.Get(), childLocal, depth + 1, budget);
        }
    }
    return bytes;
}

// Lists an open folder, by its descriptor: folders first, then files, each
// by name, a folder with the bytes of the files below it. A link is shown as
// what it points at when that lies inside the storage, as an entry of
// unknown type otherwise, and is never entered, so that no listing leaves
// the storage or goes round in circles; a folder swapped for a link while it
// is listed is not entered either. Returns the bytes of the listed folder.
quint64 ListDirItems(const StandinStorage& storage, int folder, const QString& local, dmtGrpc::DirItem& item,
                     bool recursive, int depth, qint64& budget)
{
    struct Entry
    {
        QString name;
        QByteArray bytes;
        struct stat info;
        bool link;
        bool known;  // a link whose target lies inside the storage
        StandinPlace target;
    };
    std::vector<Entry> folders;
    std::vector<Entry> files;
    for (const QByteArray& bytes : StandinFolderEntries(folder)) {
        Entry entry{QFile::decodeName(bytes), bytes, {}, false, true, StandinPlace()};
        if (::fstatat(folder, bytes.constData(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString childLocal = local + QLatin1Char('/') + entry.name;
        entry.link = S_ISLNK(entry.info.st_mode);
        if (entry.link) {
            entry.target = storage.FindLocal(childLocal);
            entry.known = entry.target.IsValid() && entry.target.Exists();
            if (entry.known)
                entry.info = entry.target.Status();
            // A share mounted at the link's place is a folder of the unit.
            entry.link = !(entry.known && entry.target.IsFolderItself() && entry.target.Local() == childLocal);
        }
        if (S_ISDIR(entry.info.st_mode) && entry.known)
            folders.push_back(std::move(entry));
        else if (S_ISREG(entry.info.st_mode) || entry.link)
            files.push_back(std::move(entry));
    }
    const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    quint64 total = 0;
    for (std::vector<Entry>* group : {&folders, &files}) {
        for (Entry& entry : *group) {
            dmtGrpc::DirItem& child = *item.add_child();
            child.set_name(Std(entry.name));
            if (entry.link && !entry.known) {
                child.set_type(0);
                child.set_readonly(true);
                child.set_attributes("r");
                continue;
            }
            // A link counts nothing: what it leads to is counted where it
            // lies.
            if (entry.link) {
                FillDirEntry(child, entry.target.Folder(), entry.target.Name(), entry.info);
                continue;
            }
            quint64 bytes = S_ISREG(entry.info.st_mode) ? quint64(entry.info.st_size) : 0;
            if (S_ISDIR(entry.info.st_mode) && depth < MaxListingDepth) {
                // Without recursion, the children are listed but not
                // descended; their sizes are counted all the same.
                const QString childLocal = local + QLatin1Char('/') + entry.name;
                const StandinFd inner = storage.EnterFolder(folder, entry.bytes, childLocal);
                if (inner.IsValid())
                    bytes = recursive ? ListDirItems(storage, inner.Get(), childLocal, child, recursive, depth + 1, budget)
                                      : FolderBytes(storage, inner.Get(), childLocal, depth + 1, budget);
            }
            FillDirEntry(child, folder, entry.bytes, entry.info, bytes);
            total += bytes;
        }
    }
    return total;
}

// The system's flags for a client's open mode, read as a file opened by
// name would read it: a write creates the file, and empties it unless it
// also reads or appends.
int OpenFlags(QIODevice::OpenMode mode)
{
    if (mode & QIODevice::Append)
        mode |= QIODevice::WriteOnly;
    if ((mode & QIODevice::WriteOnly) && !(mode & (QIODevice::ReadOnly | QIODevice::Append)))
        mode |= QIODevice::Truncate;
    int flags = (mode & QIODevice::ReadWrite) == QIODevice::ReadWrite ? O_RDWR
                : (mode & QIODevice::WriteOnly)                      ? O_WRONLY
                                                                      : O_RDONLY;
    if (mode & QIODevice::WriteOnly)
        flags |= O_CREAT;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    return flags;
}

// Whether a session names a project file whose path holds a NUL: the
// captures of its logical units would go to a folder named after it.
bool ProjectPathHoldsNul(const dmtGrpc::SessionInfo& session)
{
    for (const dmtGrpc::LogicalUnit& lu : session.logicalunit())
        if (lu.projectfilepath().find('\0') != std::string::npos)
            return true;
    return false;
}

// Records a refusal in the caller's last error; takes the lock again when
// the file work let it go.
grpc::Status RefuseCall(Lock& lock, StandinConnection& c, quint32 code, const QString& detail = QString(),
                        const QString& subject = QString())
{
    if (!lock.owns_lock())
        lock.lock();
    SetError(c, code, detail, subject);
    return Ok;
}

// A path the path check refused, with the call's own code where the
// refusal has none of its own.
grpc::Status RefusePath(Lock& lock, StandinConnection& c, StandinStorage::Refusal refusal, quint32 code,
                        const std::string& clientPath)
{
    if (!lock.owns_lock())
        lock.lock();
    SetPathError(c, refusal, code, QStr(clientPath));
    return Ok;
}

// Whether the TCP connection from a call's peer ("ipv4:127.0.0.1:4711",
// "ipv6:[::1]:4711") to the given local port is still established, as the
// system's connection tables tell. Where they cannot be read, it is taken
// as established.
bool PeerConnected(const std::string& peer, quint16 localPort)
{
    QHostAddress address;
    quint16 port = 0;
    QVector<TcpSocketEntry> established;
    if (!TcpSocketTable::ParseGrpcPeer(QStr(peer), &address, &port)
        || !TcpSocketTable::WithLocalPort(localPort, TcpSocketTable::StateBit(TcpSocketTable::Established),
                                          &established))
        return true;
    for (const TcpSocketEntry& socket : qAsConst(established))
        if (socket.remotePort == port && socket.remoteAddress.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// Callback threads of ended connections, joined once the lock is let go.
struct ThreadsToJoin
{
    std::vector<std::thread> threads;
    ~ThreadsToJoin()
    {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

// Puts a change of the unit's accounts in force once its storage keeps it;
// otherwise the change is not made and the reason is the caller's last
// error. Under the lock.
bool KeepAccounts(StandinState& s, StandinConnection& c, const std::vector<StandinUser>& changed)
{
    QString why;
    if (!s.SaveAccounts(changed, &why)) {
        SetError(c, DcErr::Refused, QStringLiteral("the Drune cannot keep its accounts: %1").arg(why));
        return false;
    }
    s.users = changed;
    return true;
}

QByteArray Compress(const char* data, qint64 size)
{
    uLongf bound = compressBound(uLong(size));
    QByteArray out(int(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(data), uLong(size), 1)
        != Z_OK)
        return QByteArray();
    out.resize(int(bound));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

void DisconnectAll(StandinState& state, const QString& reason)
{
    std::vector<std::thread> threads;
    {
        Lock lock(state.mutex);
        dmtGrpc::UnitMessage message = LogMessage(reason, 1);
        message.set_closeclient(true);
        state.PushAll(message);
        std::vector<quint32> ids;
        for (const auto& entry : state.connections)
            ids.push_back(entry.first);
        for (quint32 id : ids)
            threads.push_back(state.Disconnect(id));
    }
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

StandinDmtService::StandinDmtService(StandinState& state, StandinShutdown shutdown)
    : s(state), shutdown(std::move(shutdown)), captures(std::make_unique<StandinCaptures>(state))
{
}

grpc::Status StandinDmtService::GetVersion(grpc::ServerContext*, const dmtGrpc::VersionRequest* req,
                                           dmtGrpc::VersionReply* reply)
{
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    reply->set_version(Std(s.version));
    reply->set_name(Std(s.name));
    reply->set_serialnumber(Std(s.serialNumber));
    return Ok;
}

grpc::Status StandinDmtService::GetInitState(grpc::ServerContext*, const dmtGrpc::GetInitStateRequest* req,
                                             dmtGrpc::GetInitStateReply* reply)
{
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    reply->set_message(Std(s.InitMessage()));
    reply->set_upandrunning(s.RunState() == StandinState::Run::Up);
    return Ok;
}

grpc::Status StandinDmtService::ConnectUser(grpc::ServerContext* ctx, const dmtGrpc::ConnectUserRequest* req,
                                            dmtGrpc::ConnectUserReply* reply)
{
    if (Oversized(*req))
        return TooLarge();
    const QString source = StandinLoginLimiter::Source(ctx->peer());
    Lock lock(s.mutex);
    auto refuse = [reply](quint32 code, const QString& text = QString()) {
        reply->mutable_res()->set_errorcode(code);
        reply->mutable_res()->set_errormessage(Std(text.isEmpty() ? ZarRes::ErrorText(code) : text));
        return Ok;
    };
    if (s.RunState() != StandinState::Run::Up)
        return refuse(DcErr::NotReady);
    const StandinUser* user = s.FindUser(QStr(req->username()));
    QString tooSoon;
    bool logIt = false;
    if (!s.PasswordRight(user, Digest(req->password()), source, &tooSoon, &logIt)) {
        if (logIt)
            s.Log(QStringLiteral("Refused login of '%1' from %2 (%3)%4.")
                      .arg(StandinState::LogName(QStr(req->username())), QStr(ctx->peer()), source,
                           tooSoon.isEmpty() ? QString() : QStringLiteral(": too soon after wrong passwords")));
        return refuse(DcErr::LoginRefused, tooSoon);
    }
    if (req->adminconnection() && user->role != 1)
        return refuse(DcErr::AdminRequired);
    auto connection = std::make_shared<StandinConnection>();
    connection->id = s.NewConnectionId();
    connection->userName = user->userName;
    connection->role = user->role;
    connection->clientName = QStr(req->clientname());
    connection->clientUuid = QStr(req->clientuuid());
    NoteClientConnection(*connection, ctx->peer());
    s.connections[connection->id] = connection;
    reply->set_success(true);
    reply->set_userid(connection->id);
    reply->set_role(user->role);
    s.Log(QStringLiteral("User '%1' connected from %2.")
              .arg(StandinState::LogName(user->userName), QStr(ctx->peer())));
    return Ok;
}

grpc::Status StandinDmtService::DisconnectUser(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                               dmtGrpc::SuccessReply* reply)
{
    if (Oversized(*req))
        return TooLarge();
    std::thread callbacks;
    {
        Lock lock(s.mutex);
        if (!s.Connection(req->userid()))
            return Ok;
        callbacks = s.Disconnect(req->userid());
        reply->set_success(true);
    }
    if (callbacks.joinable())
        callbacks.join();
    return Ok;
}

grpc::Status StandinDmtService::GetLastError(grpc::ServerContext*, const dmtGrpc::UserRequest* req, dmtGrpc::Res* reply)
{
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    std::shared_ptr<StandinConnection> c = s.Connection(req->userid());
    if (c) {
        *reply = c->lastError;
    } else {
        reply->set_errorcode(DcErr::UserNotConnected);
        reply->set_errormessage(Std(ZarRes::ErrorText(DcErr::UserNotConnected)));
    }
    return Ok;
}

// ---------------------------------------------------------------------------
// Messages

grpc::Status StandinDmtService::MessageStream(grpc::ServerContext* ctx, const dmtGrpc::UserRequest* req,
                                              grpc::ServerWriter<dmtGrpc::UnitMessage>* writer)
{
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    if (!s.messageStream)
        return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "this unit does not stream its messages");
    std::shared_ptr<StandinConnection> c = s.Connection(req->userid());
    if (!c)
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "user not connected");
    StandinStreamSlot slot(s);
    if (!TakeStreamSlot(slot, c))
        return TooManyCalls();
    ++c->streaming;
    NoteClientConnection(*c, ctx->peer());
    dmtGrpc::UnitMessage started;
    started.set_started(true);
    lock.unlock();
    bool writing = writer->Write(started);
    lock.lock();
    bool cancelled = false;
    while (writing) {
        if (!c->queue.empty()) {
            const dmtGrpc::UnitMessage message = c->queue.front();
            c->queue.pop_front();
            lock.unlock();
            writing = writer->Write(message);
            lock.lock();
            continue;
        }
        if (!c->open)
            break;
        if (ctx->IsCancelled()) {
            cancelled = true;
            break;
        }
        s.changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    --c->streaming;
    if (!c->open || (writing && !cancelled))
        return Ok;
    // The client left the stream: it may have ended the stream and stay
    // logged in, or its connection broke. A login whose connection is gone
    // ends, so that its sessions and open files do not stay behind.
    const quint16 port = s.dmtPort;
    lock.unlock();
    if (PeerConnected(ctx->peer(), port))
        return Ok;
    ThreadsToJoin ended;
    lock.lock();
    if (s.Connection(c->id) == c) {
        s.Log(QStringLiteral("The connection of user '%1' broke.").arg(StandinState::LogName(c->userName)));
        ended.threads.push_back(s.Disconnect(c->id));
    }
    lock.unlock();
    return Ok;
}

grpc::Status StandinDmtService::EnableInterrupts(grpc::ServerContext* ctx, const dmtGrpc::EnableInterruptsRequest* req,
                                                 dmtGrpc::SuccessReply* reply)
{
    std::thread old;
    {
        STANDIN_USER(req)
        c->callbacks = false;
        old = std::move(c->callbackThread);
        s.changed.notify_all();
    }
    if (old.joinable())
        old.join();
    STANDIN_USER(req)
    if (!req->enable()) {
        reply->set_success(true);
        return Ok;
    }
    // Calls go back only to the address the request came from.
    const QString host = PeerHost(ctx->peer());
    if (host.isEmpty() || req->port() == 0 || req->port() > 65535) {
        SetError(*c, DcErr::Refused, QStringLiteral("no callback address"));
        return Ok;
    }
    c->callbacks = true;
    NoteClientConnection(*c, ctx->peer());
    c->callbackTarget = QStringLiteral("%1:%2").arg(host).arg(req->port());
    c->callbackToken = req->token();
    StandinState* state = &s;
    c->callbackThread = std::thread([state, c] {
        auto stub = dmtGrpc::DmtCallback::NewStub(DcGrpc::CreateChannel(c->callbackTarget));
        Lock lock(state->mutex);
        while (true) {
            if (!c->queue.empty()) {
                dmtGrpc::UnitMessage message = c->queue.front();
                c->queue.pop_front();
                message.set_token(c->callbackToken);
                lock.unlock();
                grpc::ClientContext call;
                DcGrpc::SetDeadline(call, 2000);
                dmtGrpc::InterruptReply ignored;
                stub->Interrupt(&call, message, &ignored);
                lock.lock();
                continue;
            }
            if (!c->callbacks || !c->open)
                break;
            state->changed.wait_for(lock, std::chrono::milliseconds(200));
        }
    });
    reply->set_success(true);
    s.Log(QStringLiteral("User '%1' gets interrupts at %2.")
              .arg(StandinState::LogName(c->userName), c->callbackTarget));
    return Ok;
}

// ---------------------------------------------------------------------------
// Sessions

grpc::Status StandinDmtService::GetSessionCount(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                                dmtGrpc::SessionCountReply* reply)
{
    STANDIN_USER(req)
    reply->set_count(quint32(s.sessions.size()));
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::GetSessionInfo(grpc::ServerContext*, const dmtGrpc::SessionInfoRequest* req,
                                               dmtGrpc::SessionInfoReply* reply)
{
    STANDIN_USER(req)
    const dmtGrpc::SessionInfo* session = nullptr;
    if (req->byindex()) {
        if (req->index() < s.sessions.size())
            session = &s.sessions[req->index()];
    } else {
        session = s.FindSession(req->uuid());
    }
    if (!session) {
        SetError(*c, DcErr::SessionUnknown);
        return Ok;
    }
    *reply->mutable_info() = *session;
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SessionUse(grpc::ServerContext*, const dmtGrpc::SessionUseRequest* req,
                                           dmtGrpc::SessionUseReply* reply)
{
    STANDIN_USER(req)
    dmtGrpc::SessionInfo* session = s.FindSession(req->uuid());
    if (!session) {
        SetError(*c, DcErr::SessionUnknown);
        return Ok;
    }
    const auto owner = s.sessionOwner.find(session->uuid());
    const std::shared_ptr<StandinConnection> holder =
        owner == s.sessionOwner.end() ? nullptr : s.Connection(owner->second);
    if (req->disconnect()) {
        if (holder && holder != c) {
            const bool mayForce = c->role == 1 || holder->userName == c->userName;
            if (!req->force() || !mayForce) {
                SetError(*c, DcErr::SessionInUse);
                return Ok;
            }
        }
        s.ReleaseSession(*session);
        s.Log(QStringLiteral("Session %1 released by '%2'.")
                  .arg(session->uuid())
                  .arg(StandinState::LogName(c->userName)));
        reply->set_success(true);
        return Ok;
    }
    if (!req->connect()) {
        SetError(*c, DcErr::Refused, QStringLiteral("neither connect nor disconnect"));
        return Ok;
    }
    bool allowed = session->users().allowallusers() || c->role == 1;
    for (const std::string& user : session->users().allowedusers())
        allowed = allowed || QStr(user) == c->userName;
    if (!allowed) {
        SetError(*c, DcErr::SessionNotAllowed);
        return Ok;
    }
    if (holder && holder != c && !(req->reconnect() && holder->userName == c->userName)) {
        SetError(*c, DcErr::SessionInUse);
        return Ok;
    }
    dmtGrpc::SessionState* state = session->mutable_state();
    state->set_inuse(true);
    state->set_username(Std(c->userName));
    state->set_clientname(Std(c->clientName));
    state->set_clientuuid(Std(c->clientUuid));
    s.sessionOwner[session->uuid()] = c->id;
    const QString folder = QStringLiteral("HOME/sessions/session_%1").arg(session->uuid());
    reply->set_targetfolder(Std(folder));
    reply->set_success(true);
    s.Push(*c, LogMessage(QStringLiteral("Session '%1' connected.").arg(QStr(session->name()))));
    for (const dmtGrpc::LogicalUnit& lu : session->logicalunit()) {
        dmtGrpc::UnitMessage message;
        message.mutable_iplinkstate()->set_logicalunituuid(lu.uuid());
        message.mutable_iplinkstate()->set_linkup(s.linkUp.value(lu.uuid(), true));
        s.Push(*c, message);
    }
    s.Log(QStringLiteral("Session %1 used by '%2'.")
              .arg(session->uuid())
              .arg(StandinState::LogName(c->userName)));
    const int role = c->role;
    lock.unlock();
    s.storage.MakeFolder(folder, role, nullptr);
    return Ok;
}

grpc::Status StandinDmtService::SessionGetTargetFolder(grpc::ServerContext*, const dmtGrpc::SessionRequest* req,
                                                       dmtGrpc::TargetFolderReply* reply)
{
    STANDIN_USER(req)
    if (!s.FindSession(req->uuid())) {
        SetError(*c, DcErr::SessionUnknown);
        return Ok;
    }
    reply->set_targetfolder(Std(QStringLiteral("HOME/sessions/session_%1").arg(req->uuid())));
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SessionUpdate(grpc::ServerContext*, const dmtGrpc::SessionUpdateRequest* req,
                                              dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    dmtGrpc::SessionInfo* session = s.FindSession(req->info().uuid());
    if (!session) {
        SetError(*c, DcErr::SessionUnknown);
        return Ok;
    }
    if (ProjectPathHoldsNul(req->info())) {
        SetError(*c, DcErr::Refused, QStringLiteral("a NUL character in a project file path"));
        return Ok;
    }
    const dmtGrpc::SessionState state = session->state();
    *session = req->info();
    *session->mutable_state() = state;
    for (const dmtGrpc::LogicalUnit& lu : session->logicalunit())
        if (!s.linkUp.contains(lu.uuid()))
            s.linkUp.insert(lu.uuid(), true);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SessionAdd(grpc::ServerContext*, const dmtGrpc::SessionUpdateRequest* req,
                                           dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    if (req->info().uuid() == 0 || s.FindSession(req->info().uuid())) {
        SetError(*c, DcErr::Refused, QStringLiteral("session uuid %1 is taken").arg(req->info().uuid()));
        return Ok;
    }
    if (ProjectPathHoldsNul(req->info())) {
        SetError(*c, DcErr::Refused, QStringLiteral("a NUL character in a project file path"));
        return Ok;
    }
    dmtGrpc::SessionInfo session = req->info();
    session.mutable_state()->Clear();
    for (const dmtGrpc::LogicalUnit& lu : session.logicalunit())
        if (!s.linkUp.contains(lu.uuid()))
            s.linkUp.insert(lu.uuid(), true);
    s.sessions.push_back(session);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SessionRemove(grpc::ServerContext*, const dmtGrpc::SessionRequest* req,
                                              dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    for (auto it = s.sessions.begin(); it != s.sessions.end(); ++it) {
        if (it->uuid() != req->uuid())
            continue;
        if (s.sessionOwner.count(req->uuid())) {
            SetError(*c, DcErr::SessionInUse);
            return Ok;
        }
        s.sessions.erase(it);
        reply->set_success(true);
        return Ok;
    }
    SetError(*c, DcErr::SessionUnknown);
    return Ok;
}

grpc::Status StandinDmtService::SessionNewUuid(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                               dmtGrpc::NewUuidReply* reply)
{
    STANDIN_USER(req)
    quint32 uuid = 0;
    for (const dmtGrpc::SessionInfo& session : s.sessions)
        uuid = qMax(uuid, session.uuid());
    reply->set_uuid(uuid + 1);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SendProjectFile(grpc::ServerContext* context,
                                                grpc::ServerReader<dmtGrpc::ProjectFileChunk>* reader,
                                                dmtGrpc::SuccessReply* reply)
{
    dmtGrpc::ProjectFileChunk chunk;
    if (!reader->Read(&chunk)) {
        s.Log(QStringLiteral("Project file: the transfer ended before its first piece."));
        return Ok;
    }
    const quint32 userId = chunk.userid();
    StandinPlace place;
    StandinStreamSlot slot(s);
    {
        STANDIN_CALLER(userId)
        if (!TakeStreamSlot(slot, c))
            return TooManyCalls();
        const int role = c->role;
        dmtGrpc::SessionInfo* session = s.FindSession(chunk.sessionuuid());
        if (!session) {
            SetError(*c, DcErr::SessionUnknown);
            return Ok;
        }
        dmtGrpc::LogicalUnit* unit = nullptr;
        for (dmtGrpc::LogicalUnit& lu : *session->mutable_logicalunit())
            if (lu.uuid() == chunk.logicalunituuid())
                unit = &lu;
        if (!unit) {
            SetError(*c, DcErr::LogicalUnitUnknown);
            return Ok;
        }
        // The project decides where the holder's captures go.
        if (!HoldsSession(s, *c, *session))
            return Ok;
        // Only the bare name of the client's file counts; "." and ".." name
        // folders, not the file.
        const QString given = QStr(chunk.filename());
        const QString name = QFileInfo(QString(given).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            SetError(*c, DcErr::FileOpen, QStringLiteral("a project file needs a file name"), ShownPath(given));
            return Ok;
        }
        const QString unitPath = QStringLiteral("HOME/projects/session_%1/lu_%2/%3")
                                     .arg(chunk.sessionuuid())
                                     .arg(chunk.logicalunituuid())
                                     .arg(name);
        lock.unlock();
        StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
        place = s.storage.Find(unitPath, role, StandinStorage::Access::Change, &refusal, true);
        if (refusal != StandinStorage::Refusal::None)
            return RefusePath(lock, *c, refusal, DcErr::FileWrite, Std(unitPath));
        if (!place.IsValid() || place.IsFolderItself() || place.IsFolder())
            return RefuseCall(lock, *c, DcErr::FileWrite,
                              ShownPath(unitPath) + QStringLiteral(": ")
                                  + SystemReason(place.IsValid() ? EISDIR : place.Error()));
    }
    StandinSaveFile file(place.Folder(), place.Name());
    bool ok = file.Open();
    int failure = ok ? 0 : errno;
    do {
        if (ok && chunk.userid() == userId)
            ok = file.Write(chunk.data().data(), qint64(chunk.data().size()));
    } while (reader->Read(&chunk));
    // A stream the client broke off brought only a first part: the file
    // that was there stays.
    const QString unitName = s.storage.ToUnitPath(place.Local());
    if (context->IsCancelled()) {
        file.Cancel();
        s.Log(QStringLiteral("Project file %1: the transfer broke off, nothing written.")
                  .arg(StandinState::LogName(unitName)));
        return Ok;
    }
    QString why = failure != 0 ? SystemReason(failure) : QString();
    ok = ok && file.Commit(&why);
    if (ok)
        s.Log(QStringLiteral("Project file %1 received.").arg(StandinState::LogName(unitName)));
    const ProjectIp projectIp = ok ? ProjectIpOf(place) : ProjectIp();
    STANDIN_CALLER(userId)
    if (!ok) {
        SetError(*c, DcErr::FileWrite, ShownPath(unitName) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return Ok;
    }
    for (dmtGrpc::SessionInfo& session : s.sessions)
        for (dmtGrpc::LogicalUnit& lu : *session.mutable_logicalunit())
            if (lu.uuid() == chunk.logicalunituuid() && session.uuid() == chunk.sessionuuid())
                lu.set_projectfilepath(Std(unitName));
    s.Push(*c, IpInfoFor(s.config, chunk.logicalunituuid(), projectIp));
    reply->set_success(true);
    return Ok;
}

// ---------------------------------------------------------------------------
// Users

grpc::Status StandinDmtService::GetUsers(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                         dmtGrpc::UsersReply* reply)
{
    STANDIN_USER(req)
    for (const StandinUser& user : s.users) {
        dmtGrpc::UserInfo* info = reply->add_user();
        info->set_username(Std(user.userName));
        info->set_fullname(Std(user.fullName));
        info->set_emailaddress(Std(user.emailAddress));
        info->set_role(user.role);
        bool online = false;
        for (const auto& entry : s.connections)
            online = online || entry.second->userName == user.userName;
        info->set_online(online);
    }
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::UserAdd(grpc::ServerContext*, const dmtGrpc::UserAddRequest* req,
                                        dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    const QString name = QStr(req->user().username());
    if (name.isEmpty() || s.FindUser(name)) {
        SetError(*c, DcErr::UserExists, name);
        return Ok;
    }
    const QByteArray digest = Digest(req->password());
    if (!IsPasswordDigest(digest)) {
        SetError(*c, DcErr::Refused, QStringLiteral("the password is no SHA-512 digest"));
        return Ok;
    }
    StandinUser user;
    user.userName = name;
    user.fullName = QStr(req->user().fullname());
    user.emailAddress = QStr(req->user().emailaddress());
    user.role = req->user().role() == 1 ? 1 : 0;
    user.digest = digest;
    std::vector<StandinUser> changed = s.users;
    changed.push_back(user);
    if (!KeepAccounts(s, *c, changed))
        return Ok;
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::UserEdit(grpc::ServerContext*, const dmtGrpc::UserEditRequest* req,
                                         dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    if (!s.FindUser(QStr(req->user().username()))) {
        SetError(*c, DcErr::UserUnknown, QStr(req->user().username()));
        return Ok;
    }
    std::vector<StandinUser> changed = s.users;
    for (StandinUser& user : changed) {
        if (user.userName != QStr(req->user().username()))
            continue;
        user.fullName = QStr(req->user().fullname());
        user.emailAddress = QStr(req->user().emailaddress());
        user.role = req->user().role() == 1 ? 1 : 0;
    }
    if (!KeepAccounts(s, *c, changed))
        return Ok;
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::UserDelete(grpc::ServerContext*, const dmtGrpc::UserDeleteRequest* req,
                                           dmtGrpc::SuccessReply* reply)
{
    ThreadsToJoin ended;
    STANDIN_ADMIN(req)
    for (auto it = s.users.begin(); it != s.users.end(); ++it) {
        if (it->userName == QStr(req->username())) {
            std::vector<StandinUser> changed = s.users;
            changed.erase(changed.begin() + (it - s.users.begin()));
            if (!KeepAccounts(s, *c, changed))
                return Ok;
            // The account's logins end with it: they are told to close, and
            // their sessions and files are released.
            const QString userName = QStr(req->username());
            std::vector<quint32> logins;
            for (const auto& entry : s.connections)
                if (entry.second->userName == userName)
                    logins.push_back(entry.first);
            dmtGrpc::UnitMessage message = LogMessage(QStringLiteral("Your user account was deleted."), 1);
            message.set_closeclient(true);
            for (quint32 id : logins) {
                s.Push(*s.connections[id], message);
                ended.threads.push_back(s.Disconnect(id));
            }
            s.Log(QStringLiteral("User '%1' deleted by '%2'.")
                      .arg(StandinState::LogName(userName), StandinState::LogName(c->userName)));
            reply->set_success(true);
            return Ok;
        }
    }
    SetError(*c, DcErr::UserUnknown, QStr(req->username()));
    return Ok;
}

grpc::Status StandinDmtService::UserChangePassword(grpc::ServerContext* ctx,
                                                   const dmtGrpc::UserChangePasswordRequest* req,
                                                   dmtGrpc::SuccessReply* reply)
{
    const QString source = Oversized(*req) ? QString() : StandinLoginLimiter::Source(ctx->peer());
    STANDIN_USER(req)
    StandinUser* user = s.FindUser(QStr(req->username()));
    if (!user) {
        SetError(*c, DcErr::UserUnknown, QStr(req->username()));
        return Ok;
    }
    const bool own = user->userName == c->userName;
    if (!own && c->role != 1) {
        SetError(*c, DcErr::AdminRequired);
        return Ok;
    }
    // Whoever changes their own password proves the current one, so that
    // a login left open does not hand over the account; an administrator
    // resets other users' passwords without it.
    QString tooSoon;
    bool logIt = false;
    if (own && !s.PasswordRight(user, Digest(req->password()), source, &tooSoon, &logIt)) {
        if (logIt)
            s.Log(QStringLiteral("Refused the password change of '%1' from %2%3.")
                      .arg(StandinState::LogName(user->userName), QStr(ctx->peer()),
                           tooSoon.isEmpty() ? QString() : QStringLiteral(": too soon after wrong passwords")));
        SetError(*c, DcErr::LoginRefused);
        if (!tooSoon.isEmpty())
            c->lastError.set_errormessage(Std(tooSoon));
        return Ok;
    }
    const QByteArray digest = Digest(req->newpassword());
    if (!IsPasswordDigest(digest)) {
        SetError(*c, DcErr::Refused, QStringLiteral("the password is no SHA-512 digest"));
        return Ok;
    }
    std::vector<StandinUser> changed = s.users;
    for (StandinUser& account : changed)
        if (account.userName == user->userName)
            account.digest = digest;
    if (!KeepAccounts(s, *c, changed))
        return Ok;
    reply->set_success(true);
    return Ok;
}

// ---------------------------------------------------------------------------
// Cards and registers

grpc::Status StandinDmtService::GetNics(grpc::ServerContext*, const dmtGrpc::UserRequest* req, dmtGrpc::NicsReply* reply)
{
    STANDIN_USER(req)
    for (const dmtGrpc::NicInfo& nic : s.nics)
        *reply->add_nic() = nic;
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::SetNicAddress(grpc::ServerContext*, const dmtGrpc::SetNicAddressRequest* req,
                                              dmtGrpc::SuccessReply* reply)
{
    STANDIN_ADMIN(req)
    dmtGrpc::NicInfo* nic = nullptr;
    for (dmtGrpc::NicInfo& n : s.nics)
        if (n.name() == req->nicname())
            nic = &n;
    if (!nic) {
        SetError(*c, DcErr::NicNotFound, QStr(req->nicname()));
        return Ok;
    }
    QHostAddress address;
    QHostAddress mask;
    QHostAddress gateway;
    // A card need not have a gateway: an empty one stays empty.
    if (!address.setAddress(QStr(req->address())) || !mask.setAddress(QStr(req->subnetmask()))
        || (!req->gateway().empty() && !gateway.setAddress(QStr(req->gateway())))) {
        SetError(*c, DcErr::NicInvalidAddress,
                 QStringLiteral("%1 / %2 / %3").arg(QStr(req->address()), QStr(req->subnetmask()), QStr(req->gateway())));
        return Ok;
    }
    // The stand-in keeps listening where it was started; only the record
    // that discovery and GetNics report changes.
    nic->set_address(Std(address.toString()));
    nic->set_subnetmask(Std(mask.toString()));
    nic->set_gateway(Std(gateway.isNull() ? QString() : gateway.toString()));
    reply->set_success(true);
    return Ok;
}

namespace {

// Probe-side and IP-side accesses: type 1 writes the data, type 2 writes it
// under the mask; other types only read.
void WriteRegister(quint32& value, quint32 type, quint32 data, quint32 mask)
{
    if (type == 1)
        value = data;
    else if (type == 2)
        value = (value & ~mask) | (data & mask);
}

}  // namespace

grpc::Status StandinDmtService::MmrAccess(grpc::ServerContext*, const dmtGrpc::MmrAccessRequest* req,
                                          dmtGrpc::MmrAccessReply* reply)
{
    STANDIN_USER(req)
    quint32& value = s.registers[req->address()];
    if (req->write())
        value = (value & ~req->mask()) | (req->value() & req->mask());
    reply->set_value(value);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::MmrAccesProbe(grpc::ServerContext*, const dmtGrpc::MmrAccessProbeRequest* req,
                                              dmtGrpc::MmrAccessReply* reply)
{
    STANDIN_USER(req)
    quint32& value = s.probeRegisters[std::make_tuple(req->bank(), req->index(), req->address())];
    WriteRegister(value, req->type(), req->data(), req->mask());
    reply->set_value(value);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::MmrAccesIp(grpc::ServerContext*, const dmtGrpc::MmrAccessIpRequest* req,
                                           dmtGrpc::MmrAccessReply* reply)
{
    STANDIN_USER(req)
    quint32& value = s.ipRegisters[std::make_pair(req->linkindex(), req->address())];
    WriteRegister(value, req->type(), req->data(), req->mask());
    reply->set_value(value);
    reply->set_success(true);
    return Ok;
}

// ---------------------------------------------------------------------------
// Files

grpc::Status StandinDmtService::FileOpen(grpc::ServerContext*, const dmtGrpc::FileOpenRequest* req,
                                         dmtGrpc::FileOpenReply* reply)
{
    STANDIN_USER(req)
    QIODevice::OpenMode mode = QIODevice::OpenMode(int(req->mode()))
                               & (QIODevice::ReadWrite | QIODevice::Append | QIODevice::Truncate);
    if (!(mode & QIODevice::ReadWrite)) {
        SetError(*c, DcErr::FileOpen, QStringLiteral("invalid open mode %1").arg(req->mode()),
                 ShownPath(QStr(req->filename())));
        return Ok;
    }
    // Checked before and after opening: calls of one login may overlap.
    QString cap = s.OpenFileRefusal(*c);
    if (!cap.isEmpty()) {
        SetError(*c, DcErr::FileOpen, cap, ShownPath(QStr(req->filename())));
        return Ok;
    }
    const int role = c->role;
    lock.unlock();

    // Opened where the walk of the path leads, folders made on the way for
    // a write: a folder swapped for a link meanwhile cannot lead it out.
    const QString given = ShownPath(QStr(req->filename()));
    const bool writes = mode & QIODevice::WriteOnly;
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    int error = 0;
    StandinFd fd = s.storage.OpenFile(QStr(req->filename()), role,
                                      writes ? StandinStorage::Access::Change : StandinStorage::Access::Read,
                                      OpenFlags(mode), &refusal, &error);
    if (refusal != StandinStorage::Refusal::None)
        return RefusePath(lock, *c, refusal, DcErr::FileOpen, req->filename());
    if (!fd.IsValid() && !writes && (error == ENOENT || error == EISDIR || error == EINVAL))
        return RefuseCall(lock, *c, DcErr::FileNotFound, given);
    auto file = std::make_shared<StandinFile>();
    file->owner = c->id;
    if (!fd.IsValid())
        return RefuseCall(lock, *c, DcErr::FileOpen, SystemReason(error), given);
    if (!file->file.open(fd.Get(), (mode & ~QIODevice::Truncate) | QIODevice::Unbuffered,
                         QFileDevice::AutoCloseHandle))
        return RefuseCall(lock, *c, DcErr::FileOpen, file->file.errorString(), given);
    fd.Release();

    lock.lock();
    if (!c->open)
        return Ok;
    cap = s.OpenFileRefusal(*c);
    if (!cap.isEmpty()) {
        SetError(*c, DcErr::FileOpen, cap, given);
        return Ok;
    }
    const qint32 handle = s.nextHandle++;
    s.files[handle] = file;
    reply->set_handle(handle);
    reply->set_success(true);
    return Ok;
}

#define STANDIN_FILE(handle)                                        \
    std::shared_ptr<StandinFile> f;                                 \
    {                                                               \
        const auto it = s.files.find(handle);                       \
        if (it != s.files.end() && it->second->owner == c->id)      \
            f = it->second;                                         \
    }                                                               \
    if (!f) {                                                       \
        SetError(*c, DcErr::FileBadHandle);                         \
        return Ok;                                                  \
    }

grpc::Status StandinDmtService::FileClose(grpc::ServerContext*, const dmtGrpc::FileHandleRequest* req,
                                          dmtGrpc::SuccessReply* reply)
{
    STANDIN_USER(req)
    STANDIN_FILE(req->handle())
    s.files.erase(req->handle());
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileIsOpen(grpc::ServerContext*, const dmtGrpc::FileHandleRequest* req,
                                           dmtGrpc::FileIsOpenReply* reply)
{
    STANDIN_USER(req)
    const auto it = s.files.find(req->handle());
    reply->set_isopen(it != s.files.end() && it->second->owner == c->id);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileExists(grpc::ServerContext*, const dmtGrpc::FileNameRequest* req,
                                           dmtGrpc::FileExistsReply* reply)
{
    STANDIN_USER(req)
    const int role = c->role;
    lock.unlock();
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    const StandinPlace place = s.storage.Find(QStr(req->filename()), role, StandinStorage::Access::Read, &refusal);
    if (refusal != StandinStorage::Refusal::None)
        return RefusePath(lock, *c, refusal, DcErr::FileExists, req->filename());
    // A folder missing on the way, or a file where a folder would be, leaves
    // nothing there; anything else the system says is a failure.
    if (!place.IsValid() && place.Error() != ENOENT && place.Error() != ENOTDIR)
        return RefuseCall(lock, *c, DcErr::FileExists,
                          ShownPath(QStr(req->filename())) + QStringLiteral(": ") + SystemReason(place.Error()));
    reply->set_exists(place.IsValid() && place.Exists());
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileSize(grpc::ServerContext*, const dmtGrpc::FileNameRequest* req,
                                         dmtGrpc::FileSizeReply* reply)
{
    STANDIN_USER(req)
    const int role = c->role;
    lock.unlock();
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    const StandinPlace place = s.storage.Find(QStr(req->filename()), role, StandinStorage::Access::Read, &refusal);
    if (refusal != StandinStorage::Refusal::None)
        return RefusePath(lock, *c, refusal, DcErr::FileSize, req->filename());
    if (!place.IsFile())
        return RefuseCall(lock, *c, DcErr::FileNotFound, ShownPath(QStr(req->filename())));
    reply->set_size(quint64(place.Status().st_size));
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileRead(grpc::ServerContext*, const dmtGrpc::FileReadRequest* req,
                                         dmtGrpc::FileReadReply* reply)
{
    STANDIN_USER(req)
    STANDIN_FILE(req->handle())
    if (req->maxlen() > MaxTransferBytes) {
        SetError(*c, DcErr::FileRead, QStringLiteral("at most %1 bytes per request").arg(MaxTransferBytes));
        return Ok;
    }
    lock.unlock();
    std::string data(size_t(req->maxlen()), '\0');
    qint64 got = 0;
    {
        std::lock_guard<std::mutex> fileLock(f->mutex);
        got = f->file.read(&data[0], qint64(data.size()));
    }
    lock.lock();
    if (got < 0) {
        SetError(*c, DcErr::FileRead, f->file.errorString());
        return Ok;
    }
    data.resize(size_t(got));
    reply->set_bytesread(quint64(got));
    *reply->mutable_data() = std::move(data);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileWrite(grpc::ServerContext*, const dmtGrpc::FileWriteRequest* req,
                                          dmtGrpc::FileWriteReply* reply)
{
    STANDIN_CALLER(req->userid())
    STANDIN_FILE(req->handle())
    if (quint64(req->data().size()) > MaxTransferBytes) {
        SetError(*c, DcErr::FileWrite, QStringLiteral("at most %1 bytes per request").arg(MaxTransferBytes));
        return Ok;
    }
    lock.unlock();
    const qint64 size = qMin<qint64>(qint64(req->size()), qint64(req->data().size()));
    qint64 written = 0;
    {
        std::lock_guard<std::mutex> fileLock(f->mutex);
        written = f->file.write(req->data().data(), size);
    }
    lock.lock();
    if (written < 0) {
        SetError(*c, DcErr::FileWrite, f->file.errorString());
        return Ok;
    }
    reply->set_byteswritten(quint64(written));
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileMap(grpc::ServerContext*, const dmtGrpc::FileMapRequest* req,
                                        dmtGrpc::FileMapReply* reply)
{
    STANDIN_USER(req)
    STANDIN_FILE(req->handle())
    if (s.traceFileMaps)
        s.Log(QStringLiteral("FileMap handle=%1 offset=%2 length=%3")
                  .arg(req->handle())
                  .arg(req->offset())
                  .arg(req->length()));
    if (req->length() > MaxTransferBytes) {
        SetError(*c, DcErr::FileMap, QStringLiteral("at most %1 bytes per request").arg(MaxTransferBytes));
        return Ok;
    }
    lock.unlock();
    // pread leaves the position of the handle alone, so maps of one file
    // can run side by side.
    const int fd = f->file.handle();
    const qint64 size = f->file.size();
    bool pastEnd = req->offset() > quint64(size) || req->length() > quint64(size) - req->offset();
    std::string data;
    qint64 got = 0;
    if (!pastEnd) {
        data.resize(size_t(req->length()));
        while (got < qint64(data.size())) {
            const ssize_t n = ::pread(fd, &data[size_t(got)], data.size() - size_t(got), off_t(req->offset()) + got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    lock.lock();
    if (pastEnd) {
        SetError(*c, DcErr::FilePastEnd,
                 QStringLiteral("%1 bytes at %2 of %3").arg(req->length()).arg(req->offset()).arg(size));
        return Ok;
    }
    if (got != qint64(data.size())) {
        SetError(*c, DcErr::FileMap);
        return Ok;
    }
    *reply->mutable_data() = std::move(data);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileRemove(grpc::ServerContext*, const dmtGrpc::FileNameRequest* req,
                                           dmtGrpc::SuccessReply* reply)
{
    STANDIN_USER(req)
    const int role = c->role;
    lock.unlock();
    // The last name is removed as it stands (a link, not its target), a
    // folder with everything in it, all by descriptor from the folder the
    // walk reached.
    const QString given = ShownPath(QStr(req->filename()));
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    const StandinPlace place = s.storage.Find(QStr(req->filename()), role, StandinStorage::Access::Remove, &refusal);
    if (refusal != StandinStorage::Refusal::None)
        return RefusePath(lock, *c, refusal, DcErr::FileRemove, req->filename());
    const QString local = place.Local();
    if (place.IsValid()
        && (local == s.storage.Root() || local == s.storage.Home() || local == s.storage.LogFolder()
            || local == s.storage.LockFile()))
        return RefuseCall(lock, *c, DcErr::FileOutsideStorage, given);
    if (!place.IsValid() || !place.Exists())
        return RefuseCall(lock, *c, DcErr::FileNotFound, given);
    // A folder the walk entered (a share, a path ending in "..") is no
    // entry of a folder to remove.
    if (place.IsFolderItself())
        return RefuseCall(lock, *c, DcErr::FileRemove, given + QStringLiteral(": names a folder, not an entry of one"));
    if (!StandinRemoveEntry(place.Folder(), place.Name()))
        return RefuseCall(lock, *c, DcErr::FileRemove, given + QStringLiteral(": ") + SystemReason(errno));
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::DirInfo(grpc::ServerContext*, const dmtGrpc::DirInfoRequest* req,
                                        dmtGrpc::DirInfoReply* reply)
{
    STANDIN_USER(req)
    const int role = c->role;
    lock.unlock();
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    const StandinPlace place = s.storage.Find(QStr(req->path()), role, StandinStorage::Access::Read, &refusal);
    if (refusal != StandinStorage::Refusal::None)
        return RefusePath(lock, *c, refusal, DcErr::FileList, req->path());
    const StandinFd folder = place.IsFolder() ? place.OpenFolder() : StandinFd();
    struct stat info;
    if (!folder.IsValid() || ::fstat(folder.Get(), &info) != 0)
        return RefuseCall(lock, *c, DcErr::FileList, ShownPath(QStr(req->path())));
    dmtGrpc::DirItem& root = *reply->mutable_root();
    root.set_name(Std(QFileInfo(place.Local()).fileName()));
    qint64 budget = MaxSizedEntries;
    const quint64 bytes = ListDirItems(s.storage, folder.Get(), place.Local(), root, req->recursive(), 0, budget);
    FillDirEntry(root, folder.Get(), QByteArray(), info, bytes);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::DiskUsage(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                          dmtGrpc::DiskUsageReply* reply)
{
    STANDIN_USER(req)
    lock.unlock();
    const QStorageInfo storage(s.storage.Root());
    const quint64 total = quint64(qMax<qint64>(0, storage.bytesTotal()));
    const quint64 free = quint64(qMax<qint64>(0, storage.bytesAvailable()));
    const quint64 used = total >= free ? total - free : 0;
    reply->set_size(total);
    reply->set_used(used);
    reply->set_free(free);
    reply->set_usage(total ? quint32((used * 100 + total / 2) / total) : 0);
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::FileDownload(grpc::ServerContext* ctx, const dmtGrpc::FileDownloadRequest* req,
                                             grpc::ServerWriter<dmtGrpc::FileSlice>* writer)
{
    const grpc::Status refused(grpc::StatusCode::FAILED_PRECONDITION, "refused; see the last error");
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    std::shared_ptr<StandinConnection> c = s.Caller(req->userid());
    if (!c)
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "user not connected");
    StandinStreamSlot slot(s);
    if (!TakeStreamSlot(slot, c))
        return TooManyCalls();
    const int role = c->role;
    lock.unlock();
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    StandinFd fd = s.storage.OpenFile(QStr(req->filename()), role, StandinStorage::Access::Read, O_RDONLY, &refusal,
                                      nullptr);
    if (refusal != StandinStorage::Refusal::None) {
        RefusePath(lock, *c, refusal, DcErr::FileNotFound, req->filename());
        return refused;
    }
    QFile file;
    if (!fd.IsValid() || !file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        RefuseCall(lock, *c, DcErr::FileNotFound, ShownPath(QStr(req->filename())));
        return refused;
    }
    fd.Release();
    lock.lock();
    c->downloadAbort = false;
    const qint64 sliceBytes = s.downloadSliceBytes;
    const int delayMs = s.downloadSliceDelayMs;
    lock.unlock();

    const qint64 size = file.size();
    QByteArray buffer(int(qMin<qint64>(sliceBytes, qMax<qint64>(size, 1))), Qt::Uninitialized);
    qint64 sent = 0;
    while (sent < size) {
        {
            Lock check(s.mutex);
            if (c->downloadAbort || !c->open) {
                dmtGrpc::FileSlice slice;
                slice.set_aborted(true);
                slice.set_filesize(quint64(size));
                check.unlock();
                writer->Write(slice);
                return Ok;
            }
        }
        if (ctx->IsCancelled())
            return grpc::Status::CANCELLED;
        const qint64 n = file.read(buffer.data(), qMin<qint64>(buffer.size(), size - sent));
        if (n <= 0) {
            Lock relock(s.mutex);
            SetError(*c, DcErr::FileRead, file.errorString());
            return refused;
        }
        sent += n;
        dmtGrpc::FileSlice slice;
        const QByteArray packed = Compress(buffer.constData(), n);
        slice.set_data(packed.constData(), size_t(packed.size()));
        slice.set_progress(quint32(sent * 100 / size));
        slice.set_filesize(quint64(size));
        if (!writer->Write(slice))
            return grpc::Status::CANCELLED;
        // A slow unit, for clients' tests; it still notices a client that left.
        for (int waited = 0; waited < delayMs && !ctx->IsCancelled(); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin(20, delayMs - waited)));
    }
    dmtGrpc::FileSlice last;
    last.set_done(true);
    last.set_progress(100);
    last.set_filesize(quint64(size));
    writer->Write(last);
    return Ok;
}

grpc::Status StandinDmtService::FileDownloadAbort(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                                  dmtGrpc::SuccessReply* reply)
{
    STANDIN_USER(req)
    c->downloadAbort = true;
    reply->set_success(true);
    return Ok;
}

// ---------------------------------------------------------------------------
// Unit

grpc::Status StandinDmtService::ShutDown(grpc::ServerContext*, const dmtGrpc::ShutDownRequest* req,
                                         dmtGrpc::ShutDownReply* reply)
{
    {
        STANDIN_ADMIN(req)
        reply->set_success(true);
        reply->set_pid(qint64(::getpid()));
        s.Log(QStringLiteral("Shutdown requested by '%1'.").arg(StandinState::LogName(c->userName)));
    }
    shutdown(qMax(0, req->delay()));
    return Ok;
}

grpc::Status StandinDmtService::GetUsbProbeInfo(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                                dmtGrpc::GetUsbProbeInfoReply* reply)
{
    STANDIN_USER(req)
    *reply = s.usbProbe;
    return Ok;
}
