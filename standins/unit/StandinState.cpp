#include "StandinState.h"

#include "unitclient/DcErrorCodes.h"

#include "common/RegularFile.h"
#include "common/ZarRes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZAR_CLIENT_VERSION
#define ZAR_CLIENT_VERSION "0.0.0"
#endif

namespace {

// The unit's accounts in its storage folder, and the most of it that the
// unit reads.
const QByteArray AccountsName("accounts.json");
constexpr qint64 MaxAccountsBytes = 16 * 1024 * 1024;

// Gives a file that does not read a name of its own beside it
// ("accounts.json.bad", or "-2" and on where that is taken); false with the
// system's reason otherwise.
bool SetAsideUnread(int folder, const QByteArray& name, QString* setAside, QString* why)
{
    for (int n = 1; n <= 100; ++n) {
        const QByteArray target = name + ".bad" + (n > 1 ? '-' + QByteArray::number(n) : QByteArray());
        // A second name first, so that nothing already set aside is
        // replaced; then the first goes.
        if (::linkat(folder, name.constData(), folder, target.constData(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (::unlinkat(folder, name.constData(), 0) != 0)
            break;
        *setAside = QFile::decodeName(target);
        return true;
    }
    if (why)
        *why = SystemReason(errno);
    return false;
}

std::string StdText(const QString& text)
{
    return text.toStdString();
}

bool SameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

}  // namespace

// ---------------------------------------------------------------------------

bool LoadStandinConfig(const QString& path, QJsonObject& config, QString& error)
{
    config = QJsonObject();
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("%1 is no JSON object: %2").arg(path, parse.errorString());
        return false;
    }
    config = doc.object();
    return true;
}

StandinState::StandinState(const QJsonObject& cfg, StandinStorage held) : config(cfg), storage(std::move(held))
{
    // The log is its users' alone, also one an earlier release left wider;
    // reached from the held storage, never through a link.
    const StandinFd logFolder = storage.OwnFolder("log", true);
    StandinFd log = logFolder.IsValid() ? StandinOpenEntry(logFolder.Get(), "DruneStandin.log", O_WRONLY | O_APPEND | O_CREAT)
                                        : StandinFd();
    if (log.IsValid()) {
        ::fchmod(log.Get(), StandinFileMode);
        logFile.open(log.Release(), QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                     QFileDevice::AutoCloseHandle);
    } else {
        std::fprintf(stderr, "DruneStandin: cannot write the log in %s: %s\n", qPrintable(storage.LogFolder()),
                     qPrintable(SystemReason(errno)));
    }

    name = cfg.value(QStringLiteral("name")).toString(QStringLiteral("Drune Stand-in"));
    serialNumber = cfg.value(QStringLiteral("serialNumber")).toString(QStringLiteral("DRS-0001"));
    version = cfg.value(QStringLiteral("version")).toString(QStringLiteral(ZAR_CLIENT_VERSION));
    startupMs = cfg.value(QStringLiteral("startupMs")).toInt(0);
    messageStream = cfg.value(QStringLiteral("messageStream")).toBool(true);
    pongOffset = quint32(cfg.value(QStringLiteral("pongOffset")).toInt(0));
    downloadSliceBytes = qMax<qint64>(1, qint64(cfg.value(QStringLiteral("downloadSliceBytes")).toDouble(1024 * 1024)));
    downloadSliceDelayMs = cfg.value(QStringLiteral("downloadSliceDelayMs")).toInt(0);
    exportStepMs = cfg.value(QStringLiteral("exportStepMs")).toInt(0);
    traceFileMaps = cfg.value(QStringLiteral("traceFileMaps")).toBool(false);
    maxOpenFilesPerLogin = qMax(1, cfg.value(QStringLiteral("maxOpenFilesPerLogin")).toInt(maxOpenFilesPerLogin));
    openFilesKeptPerUser = qMax(0, cfg.value(QStringLiteral("openFilesKeptPerUser")).toInt(openFilesKeptPerUser));
    loginGraceMs = qMax(0, cfg.value(QStringLiteral("loginGraceMs")).toInt(loginGraceMs));
    maxStreamsPerLogin = qMax(1, cfg.value(QStringLiteral("maxStreamsPerLogin")).toInt(maxStreamsPerLogin));
    maxStreamsPerUser =
        qMax(maxStreamsPerLogin, cfg.value(QStringLiteral("maxStreamsPerUser")).toInt(qMax(maxStreamsPerUser, maxStreamsPerLogin)));
    maxUpdateUploads = qMax(1, cfg.value(QStringLiteral("maxUpdateUploads")).toInt(maxUpdateUploads));
    StandinLoginLimiter::Settings tries;
    tries.freeFailures = qMax(0, cfg.value(QStringLiteral("loginFreeFailures")).toInt(tries.freeFailures));
    tries.firstDelayMs = qMax(1, cfg.value(QStringLiteral("loginFirstDelayMs")).toInt(tries.firstDelayMs));
    tries.maxDelayMs = qMax(tries.firstDelayMs, cfg.value(QStringLiteral("loginMaxDelayMs")).toInt(tries.maxDelayMs));
    tries.forgetMs = qMax(1, cfg.value(QStringLiteral("loginForgetMs")).toInt(tries.forgetMs));
    tries.logWindowMs = qMax(1, cfg.value(QStringLiteral("loginLogWindowMs")).toInt(tries.logWindowMs));
    passwordTries.SetSettings(tries);
    maxUpdateBytes =
        qMax<qint64>(1, qint64(cfg.value(QStringLiteral("maxUpdateBytes")).toDouble(double(maxUpdateBytes))));
    updateIdleMs = qMax(1, cfg.value(QStringLiteral("updateIdleMs")).toInt(updateIdleMs));
    updateProgressBytes = qMax<qint64>(
        1, qint64(cfg.value(QStringLiteral("updateProgressBytes")).toDouble(double(updateProgressBytes))));
    maxUpdateContentBytes = qMax<qint64>(
        1, qint64(cfg.value(QStringLiteral("maxUpdateContentBytes")).toDouble(double(maxUpdateContentBytes))));
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        maxOpenFiles = int(qBound<rlim_t>(1, limit.rlim_cur / 2, rlim_t(INT_MAX)));
    if (cfg.contains(QStringLiteral("maxOpenFiles")))
        maxOpenFiles = qBound(1, cfg.value(QStringLiteral("maxOpenFiles")).toInt(), maxOpenFiles);

    const QJsonArray nicList = cfg.value(QStringLiteral("nics")).toArray();
    for (const QJsonValue& value : nicList) {
        const QJsonObject n = value.toObject();
        dmtGrpc::NicInfo nic;
        nic.set_name(StdText(n.value(QStringLiteral("name")).toString()));
        nic.set_address(StdText(n.value(QStringLiteral("address")).toString()));
        nic.set_subnetmask(StdText(n.value(QStringLiteral("subnetMask")).toString(QStringLiteral("255.255.255.0"))));
        nic.set_gateway(StdText(n.value(QStringLiteral("gateway")).toString(QStringLiteral("0.0.0.0"))));
        nic.set_fixedaddress(n.value(QStringLiteral("fixedAddress")).toBool(true));
        nics.push_back(nic);
    }

    for (const QJsonValue& value : cfg.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject s = value.toObject();
        dmtGrpc::SessionInfo session;
        session.set_uuid(quint32(s.value(QStringLiteral("uuid")).toDouble()));
        session.set_name(StdText(s.value(QStringLiteral("name")).toString()));
        session.set_notes(StdText(s.value(QStringLiteral("notes")).toString()));
        session.set_isfunctional(s.value(QStringLiteral("isFunctional")).toBool(true));
        session.set_statusmessage(StdText(s.value(QStringLiteral("statusMessage")).toString()));
        session.mutable_users()->set_allowallusers(s.value(QStringLiteral("allowAllUsers")).toBool(true));
        for (const QJsonValue& user : s.value(QStringLiteral("allowedUsers")).toArray())
            session.mutable_users()->add_allowedusers(StdText(user.toString()));
        for (const QJsonValue& luValue : s.value(QStringLiteral("logicalUnits")).toArray()) {
            const QJsonObject l = luValue.toObject();
            dmtGrpc::LogicalUnit* lu = session.add_logicalunit();
            lu->set_uuid(quint32(l.value(QStringLiteral("uuid")).toDouble()));
            lu->set_name(StdText(l.value(QStringLiteral("name")).toString()));
            lu->set_notes(StdText(l.value(QStringLiteral("notes")).toString()));
            lu->set_memory(quint32(l.value(QStringLiteral("memory")).toDouble()));
            for (const QJsonValue& pair : l.value(QStringLiteral("connectors")).toArray()) {
                dmtGrpc::ConnectorId* id = lu->add_connectorid();
                id->set_slot(quint32(pair.toArray().at(0).toDouble()));
                id->set_connector(quint32(pair.toArray().at(1).toDouble()));
            }
            for (const QJsonValue& lane : l.value(QStringLiteral("usedLanes")).toArray())
                lu->add_usedlanes(quint32(lane.toDouble()));
            for (const QJsonValue& cuValue : l.value(QStringLiteral("captureUnits")).toArray()) {
                const QJsonObject c = cuValue.toObject();
                dmtGrpc::CaptureUnitInfo* cu = lu->add_captureunit();
                cu->set_uuid(quint32(c.value(QStringLiteral("uuid")).toDouble()));
                cu->set_memory(quint32(c.value(QStringLiteral("memory")).toDouble()));
                cu->set_index(quint32(c.value(QStringLiteral("index")).toDouble()));
            }
            linkUp.insert(lu->uuid(), l.value(QStringLiteral("linkUp")).toBool(true));
        }
        sessions.push_back(session);
    }

    const QJsonObject probe = cfg.value(QStringLiteral("usbProbe")).toObject();
    usbProbe.set_success(true);
    usbProbe.set_serialnumber(StdText(probe.value(QStringLiteral("serialNumber")).toString()));
    usbProbe.set_fpgarevision(quint32(probe.value(QStringLiteral("fpgaRevision")).toDouble()));
    usbProbe.set_fpgabuild(quint32(probe.value(QStringLiteral("fpgaBuild")).toDouble()));
    usbProbe.set_ispagefactory(probe.value(QStringLiteral("isPageFactory")).toBool());
    usbProbe.set_ispagegolden(probe.value(QStringLiteral("isPageGolden")).toBool());

    upAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(startupMs);
    Log(QStringLiteral("Drune stand-in '%1' (%2) started.").arg(name, serialNumber));
}

StandinState::~StandinState()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<quint32> ids;
        for (const auto& entry : connections)
            ids.push_back(entry.first);
        for (quint32 id : ids)
            threads.push_back(Disconnect(id));
    }
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

StandinState::Run StandinState::RunState()
{
    if (run == Run::Starting && std::chrono::steady_clock::now() >= upAt)
        run = Run::Up;
    return run;
}

QString StandinState::InitMessage()
{
    switch (RunState()) {
    case Run::Starting:
        return QStringLiteral("The Drune is starting.");
    case Run::Up:
        return QStringLiteral("The Drune is up and running.");
    case Run::Stopped:
        return QStringLiteral("The Drune software is stopped.");
    }
    return QString();
}

void StandinState::Restart(int delayMs)
{
    run = Run::Starting;
    upAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, delayMs) + startupMs);
}

void StandinState::StopSoftware()
{
    run = Run::Stopped;
}

StandinUser* StandinState::FindUser(const QString& userName)
{
    for (StandinUser& user : users)
        if (user.userName == userName)
            return &user;
    return nullptr;
}

QString StandinState::AccountsFile() const
{
    return storage.Root() + QLatin1Char('/') + QFile::decodeName(AccountsName);
}

bool StandinState::LoadAccounts(QString* why)
{
    const auto refuse = [this, why](const QString& reason) {
        const QString text = QStringLiteral("the unit's accounts file %1 is refused: %2").arg(AccountsFile(), reason);
        Log(QStringLiteral("The stand-in stops: ") + text);
        if (why)
            *why = text;
        return false;
    };
    const int folder = storage.RootFolder();
    // The accounts the storage keeps, else the configuration's, which are
    // then kept there.
    QJsonArray accounts = config.value(QStringLiteral("users")).toArray();
    bool keep = true;
    // Never through a link, never waiting on a pipe.
    StandinFd fd = StandinOpenEntry(folder, AccountsName, O_RDONLY);
    if (!fd.IsValid()) {
        const int error = errno;
        struct stat entry;
        if (::fstatat(folder, AccountsName, &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode))
            return refuse(ZarNotRegularText(entry.st_mode));
        if (error != ENOENT)
            return refuse(SystemReason(error));
    } else {
        // Readable by the unit's users alone, also where an earlier
        // release left it wider: it holds their password digests.
        ::fchmod(fd.Get(), StandinFileMode);
        QByteArray bytes;
        QString damage;
        if (!ZarReadRegularFile(fd.ProcPath(), MaxAccountsBytes, &bytes, &damage)) {
            if (!damage.startsWith(QLatin1String("It holds more than")))
                return refuse(damage);
        } else {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
            if (parse.error != QJsonParseError::NoError)
                damage = QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset);
            else if (!doc.isObject() || !doc.object().value(QStringLiteral("users")).isArray())
                damage = QStringLiteral("no list of users");
            else
                accounts = doc.object().value(QStringLiteral("users")).toArray();
        }
        if (damage.isEmpty()) {
            keep = false;
        } else {
            // Kept whole under a name of its own, so that the accounts now
            // in force never overwrite what may still be recovered.
            QString setAside;
            QString failure;
            if (!SetAsideUnread(folder, AccountsName, &setAside, &failure))
                return refuse(QStringLiteral("it does not read (%1) and cannot be set aside: %2").arg(damage, failure));
            Log(QStringLiteral("The stored accounts (%1) do not read (%2): they are kept as %3, and the "
                               "configuration's are used.")
                    .arg(AccountsFile(), damage, storage.Root() + QLatin1Char('/') + setAside));
        }
    }
    users.clear();
    for (const QJsonValue& value : accounts) {
        const QJsonObject u = value.toObject();
        StandinUser user;
        user.userName = u.value(QStringLiteral("userName")).toString();
        user.fullName = u.value(QStringLiteral("fullName")).toString();
        user.emailAddress = u.value(QStringLiteral("emailAddress")).toString();
        user.role = u.value(QStringLiteral("role")).toInt(0);
        user.digest = u.value(QStringLiteral("passwordSha512")).toString().toLower().toLatin1();
        if (!user.userName.isEmpty() && !FindUser(user.userName))
            users.push_back(user);
    }
    QString failure;
    if (keep && !SaveAccounts(users, &failure))
        Log(QStringLiteral("The accounts cannot be kept in %1: %2").arg(AccountsFile(), failure));
    return true;
}

bool StandinState::SaveAccounts(const std::vector<StandinUser>& changed, QString* why)
{
    QJsonArray list;
    for (const StandinUser& user : changed) {
        QJsonObject u;
        u[QStringLiteral("userName")] = user.userName;
        u[QStringLiteral("fullName")] = user.fullName;
        u[QStringLiteral("emailAddress")] = user.emailAddress;
        u[QStringLiteral("role")] = user.role;
        u[QStringLiteral("passwordSha512")] = QString::fromLatin1(user.digest);
        list.append(u);
    }
    QJsonObject doc;
    doc[QStringLiteral("users")] = list;
    const QByteArray bytes = QJsonDocument(doc).toJson();
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // What the unit writes, it must read back at its next start.
    if (bytes.size() > MaxAccountsBytes)
        return refuse(QStringLiteral("the accounts would take more than the %1 bytes that the Drune reads")
                          .arg(MaxAccountsBytes));
    // Written whole under a new name of its own (0600) that then takes the
    // file's place: never through a link, and never in place of anything
    // but the accounts file (a link, a pipe put there is refused by name).
    const int folder = storage.RootFolder();
    struct stat entry;
    if (::fstatat(folder, AccountsName, &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode)) {
        const QString text = QStringLiteral("%1: %2").arg(AccountsFile(), ZarNotRegularText(entry.st_mode));
        Log(QStringLiteral("The accounts cannot be kept in %1").arg(text));
        return refuse(text);
    }
    StandinSaveFile file(folder, AccountsName);
    if (!file.Open() || !file.Write(bytes))
        return refuse(file.FailureReason());
    return file.Commit(why);
}

bool StandinState::PasswordRight(const StandinUser* user, const QByteArray& digest, const QString& address,
                                 QString* tooSoon, bool* logIt)
{
    const QString account = user ? user->userName : QString();
    tooSoon->clear();
    bool right = false;
    const qint64 wait = passwordTries.Begin(account, address);
    if (wait > 0) {
        *tooSoon = StandinLoginLimiter::TooSoonText(wait);
    } else {
        right = user && SameDigest(user->digest, digest);
        passwordTries.Finish(account, address, right);
    }
    *logIt = !right && passwordTries.LogRefusal(address);
    return right;
}

dmtGrpc::SessionInfo* StandinState::FindSession(quint32 uuid)
{
    for (dmtGrpc::SessionInfo& session : sessions)
        if (session.uuid() == uuid)
            return &session;
    return nullptr;
}

dmtGrpc::LogicalUnit* StandinState::FindLogicalUnit(quint32 uuid, dmtGrpc::SessionInfo** session)
{
    for (dmtGrpc::SessionInfo& candidate : sessions) {
        for (dmtGrpc::LogicalUnit& unit : *candidate.mutable_logicalunit()) {
            if (unit.uuid() == uuid) {
                if (session)
                    *session = &candidate;
                return &unit;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<StandinConnection> StandinState::Connection(quint32 id)
{
    const auto it = connections.find(id);
    return it == connections.end() ? nullptr : it->second;
}

std::shared_ptr<StandinConnection> StandinState::Caller(quint32 id)
{
    std::shared_ptr<StandinConnection> connection = Connection(id);
    if (!connection)
        return nullptr;
    const StandinUser* user = FindUser(connection->userName);
    if (!user) {
        connection->lastError.set_errorcode(DcErr::UserUnknown);
        connection->lastError.set_errormessage(StdText(ZarRes::ErrorText(DcErr::UserUnknown)));
        return nullptr;
    }
    connection->role = user->role;
    connection->lastCall = std::chrono::steady_clock::now();
    return connection;
}

QString StandinState::StreamRefusal(const StandinConnection& connection) const
{
    if (connection.streams >= maxStreamsPerLogin)
        return QStringLiteral("too many calls in flight: at most %1 downloads, streams and transfers per login")
            .arg(maxStreamsPerLogin);
    int ofUser = 0;
    for (const auto& entry : connections)
        if (entry.second->userName == connection.userName)
            ofUser += entry.second->streams;
    if (ofUser >= maxStreamsPerUser)
        return QStringLiteral("too many calls in flight for user '%1': at most %2 downloads, streams and transfers")
            .arg(LogName(connection.userName))
            .arg(maxStreamsPerUser);
    return QString();
}

bool StandinStreamSlot::Take(const std::shared_ptr<StandinConnection>& connection, QString* why)
{
    const QString refusal = s.StreamRefusal(*connection);
    if (!refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    ++connection->streams;
    taken = connection;
    return true;
}

StandinStreamSlot::~StandinStreamSlot()
{
    if (!taken)
        return;
    --taken->streams;
    s.memoryToGiveBack = true;
}

int StandinState::OpenFiles(quint32 owner) const
{
    int count = 0;
    for (const auto& entry : files)
        count += entry.second->owner == owner ? 1 : 0;
    return count;
}

QString StandinState::OpenFileRefusal(const StandinConnection& connection) const
{
    if (OpenFiles(connection.id) >= maxOpenFilesPerLogin)
        return QStringLiteral("too many open files: at most %1 per login").arg(maxOpenFilesPerLogin);
    if (int(files.size()) >= maxOpenFiles)
        return QStringLiteral("too many open files on the unit: at most %1").arg(maxOpenFiles);
    // What every other user can still open must stay free.
    QHash<QString, int> held;
    for (const auto& entry : files) {
        const auto owner = connections.find(entry.second->owner);
        if (owner != connections.end())
            ++held[owner->second->userName];
    }
    const int kept = users.empty() ? 0 : qMin(openFilesKeptPerUser, maxOpenFiles / int(users.size()));
    int keptForOthers = 0;
    for (const StandinUser& user : users)
        if (user.userName != connection.userName)
            keptForOthers += qMax(0, kept - held.value(user.userName));
    if (maxOpenFiles - int(files.size()) - 1 < keptForOthers)
        return QStringLiteral("too many open files for user '%1': the unit keeps %2 of its %3 for other users")
            .arg(LogName(connection.userName))
            .arg(keptForOthers)
            .arg(maxOpenFiles);
    return QString();
}

quint32 StandinState::NewConnectionId()
{
    // Unpredictable, so that one client cannot act as another by guessing.
    quint32 id = 0;
    while (id == 0 || connections.count(id))
        id = QRandomGenerator::system()->generate();
    return id;
}

void StandinState::ReleaseSession(dmtGrpc::SessionInfo& session)
{
    session.mutable_state()->Clear();
    sessionOwner.erase(session.uuid());
    if (logicalUnitReleased)
        for (const dmtGrpc::LogicalUnit& unit : session.logicalunit())
            logicalUnitReleased(unit.uuid());
    // The link diagnostics of its logical units end with it.
    std::lock_guard<std::mutex> channels(ibertMutex);
    for (const dmtGrpc::LogicalUnit& unit : session.logicalunit())
        ibert.erase(ibert.lower_bound({unit.uuid(), 0u}), ibert.upper_bound({unit.uuid(), ~0u}));
}

std::thread StandinState::Disconnect(quint32 id)
{
    std::thread callbackThread;
    const auto it = connections.find(id);
    if (it == connections.end())
        return callbackThread;
    std::shared_ptr<StandinConnection> connection = it->second;
    connection->open = false;
    connection->callbacks = false;
    callbackThread = std::move(connection->callbackThread);
    connections.erase(it);
    for (dmtGrpc::SessionInfo& session : sessions) {
        const auto owner = sessionOwner.find(session.uuid());
        if (owner != sessionOwner.end() && owner->second == id)
            ReleaseSession(session);
    }
    for (auto file = files.begin(); file != files.end();) {
        if (file->second->owner == id)
            file = files.erase(file);
        else
            ++file;
    }
    changed.notify_all();
    Log(QStringLiteral("User '%1' disconnected.").arg(LogName(connection->userName)));
    return callbackThread;
}

void StandinState::Push(StandinConnection& connection, const dmtGrpc::UnitMessage& message)
{
    // A client that never reads its messages does not make the unit keep
    // them all.
    if (connection.queue.size() >= MaxQueuedMessages)
        connection.queue.pop_front();
    connection.queue.push_back(message);
    changed.notify_all();
}

void StandinState::PushAll(const dmtGrpc::UnitMessage& message)
{
    for (auto& entry : connections)
        Push(*entry.second, message);
}

void StandinState::Log(const QString& text)
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logFile.isOpen())
        return;
    logFile.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + text.toUtf8() + '\n');
    logFile.flush();
}

QString StandinState::LogName(const QString& text)
{
    constexpr int MaxChars = 64;
    QString shown = text.left(MaxChars);
    if (!shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate())
        shown.chop(1);
    QString out;
    for (const QChar ch : shown) {
        switch (ch.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += ch.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'))
                                        : QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            out += ch;
        }
    }
    if (shown.size() < text.size())
        out += QStringLiteral("... (%1 characters)").arg(text.size());
    return out;
}

int RaiseDescriptorLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? INT_MAX : int(qMin<rlim_t>(limit.rlim_cur, rlim_t(INT_MAX)));
}
