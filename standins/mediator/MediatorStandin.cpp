#include "MediatorStandin.h"

#include "common/CallerUuid.h"
#include "common/TcpSocketTable.h"

#include "Mediator.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

class MediatorStandinService : public hkGrpc::HkGrpc::Service
{
public:
    explicit MediatorStandinService(MediatorStandin* owner) : owner(owner) {}

    grpc::Status Ping(grpc::ServerContext*, const hkGrpc::PingRequest* request, hkGrpc::PingReply* reply) override
    {
        reply->set_pongid(request->pingid());
        reply->set_replyuuid(uuid);
        return grpc::Status::OK;
    }

    grpc::Status ClientConnect(grpc::ServerContext*, const hkGrpc::Client* request, hkGrpc::Success* reply) override
    {
        const QString uuid = Id(QStringLiteral("ClientConnect"), *request);
        if (uuid.isEmpty())
            return NoUuid();
        owner->Connect(uuid);
        reply->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status ClientDisconnect(grpc::ServerContext*, const hkGrpc::Client* request, hkGrpc::Success* reply) override
    {
        const QString uuid = Id(QStringLiteral("ClientDisconnect"), *request);
        if (uuid.isEmpty())
            return NoUuid();
        if (!owner->Disconnect(uuid))
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "The client is not connected.");
        reply->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status StartNewHost(grpc::ServerContext*, const hkGrpc::Client* request, hkGrpc::HostPort* reply) override
    {
        const QString uuid = Id(QStringLiteral("StartNewHost"), *request);
        reply->set_clientuuid(request->clientuuid());
        if (uuid.isEmpty())
            return NoUuid();
        if (!owner->IsConnected(uuid))
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "The client is not connected.");
        QString error;
        int code = 0;
        // The client edition reports its port to the local parent named on
        // its command line, listens on the loopback address only and serves
        // the caller that names the client's uuid, which it is handed in its
        // environment.
        const int port = owner->StartAndWaitForPort(
            owner->clientProgram,
            [](const QString& reportName) {
                return QStringList{QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                                   QStringLiteral("-python_api"), QStringLiteral("-python_uuid:") + reportName};
            },
            &error, &code, uuid, uuid, false, owner->ClientEnvironment());
        if (port == 0)
            return grpc::Status(grpc::StatusCode(code), error.toStdString());
        reply->set_portnr(port);
        reply->mutable_success()->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status StartMergent(grpc::ServerContext*, const hkGrpc::Client* request,
                              hkGrpc::ClientPort* reply) override
    {
        const QString uuid = Id(QStringLiteral("StartMergent"), *request);
        reply->set_clientuuid(request->clientuuid());
        if (uuid.isEmpty())
            return NoUuid();
        if (!owner->IsConnected(uuid))
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "The client is not connected.");
        QString error;
        int code = 0;
        // The fusion tool is handed the caller's uuid (or one of the
        // mediator's own, named in the reply) in its environment: it
        // accepts calls only from a caller that names it, of this machine
        // only from the user it runs as, and serves other machines too.
        const QString consoleUuid =
            owner->ownMergentUuid ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uuid;
        const int port = owner->StartAndWaitForPort(
            owner->mergentProgram,
            [](const QString& reportName) {
                return QStringList{QStringLiteral("--offscreen"), QStringLiteral("--console_uuid"), reportName};
            },
            &error, &code, uuid, consoleUuid, true, owner->ClientEnvironment());
        if (port == 0)
            return grpc::Status(grpc::StatusCode(code), error.toStdString());
        reply->set_clientuuid(consoleUuid.toStdString());
        reply->set_portnr(port);
        reply->mutable_success()->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status Commmand(grpc::ServerContext*, const google::protobuf::StringValue*, hkGrpc::CmdReply* reply) override
    {
        NotSupported(reply->mutable_success());
        return grpc::Status::OK;
    }

    grpc::Status HostPresence(grpc::ServerContext*, const hkGrpc::Host* request, hkGrpc::Empty*) override
    {
        // As with the calls, a long id is kept only as far as a uuid goes.
        owner->Record({QString::fromStdString(request->uuid()).left(64), request->portnr()});
        return grpc::Status::OK;
    }

    grpc::Status Message(grpc::ServerContext*, const google::protobuf::StringValue*, hkGrpc::Empty*) override
    {
        return grpc::Status::OK;
    }

private:
    // The client id of a request as a uuid (empty when it is none), after
    // the call was recorded.
    QString Id(const QString& rpc, const hkGrpc::Client& request)
    {
        const QString text = QString::fromStdString(request.clientuuid());
        const QString uuid = MediatorStandin::ClientId(text);
        owner->RecordCall(rpc, uuid.isEmpty() ? text.left(64) : uuid);
        return uuid;
    }

    static grpc::Status NoUuid()
    {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "The client id must be a uuid.");
    }

    static void NotSupported(hkGrpc::Success* success)
    {
        success->set_success(false);
        success->set_errcode(-1);
        success->set_errmsg("Not supported by the stand-in mediator.");
    }

    MediatorStandin* owner;
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
};

namespace {

// Ended programs that nobody reaped yet count as ended.
bool IsRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// Passes what a started program wrote to its error output since the last look
// on to the mediator's own error output, where it would have gone unread.
QByteArray RelayErrorOutput(QFile* output)
{
    if (!output || !output->isOpen())
        return QByteArray();
    const QByteArray bytes = output->readAll();
    if (!bytes.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    return bytes;
}

// The connections that a program accepted on its port and holds now.
int AcceptedConnections(qint64 pid, quint16 port)
{
    QSet<quint64> sockets;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        const int at = target.lastIndexOf(QStringLiteral("socket:["));
        if (at >= 0)
            sockets.insert(target.mid(at + 8).chopped(1).toULongLong());
    }
    QVector<TcpSocketEntry> established;
    TcpSocketTable::WithLocalPort(port, TcpSocketTable::StateBit(TcpSocketTable::Established), &established);
    int count = 0;
    for (const TcpSocketEntry& socket : qAsConst(established))
        count += sockets.contains(socket.inode) ? 1 : 0;
    return count;
}

// Starts a program as a child of this process, which reaps it once it
// ended. (A program started detached is handed to the system's first
// process, which need not reap it: ended programs stayed as zombies.) The
// error output goes to the file, when one is named; the signal mask of the
// calling thread is not passed on.
qint64 SpawnChild(const QString& program, const QStringList& arguments, const QStringList& environment,
                  const QString& folder, const QString& errorFile)
{
    QList<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentBytes << argument.toLocal8Bit();
    QList<QByteArray> environmentBytes;
    for (const QString& variable : environment)
        environmentBytes << variable.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);
    const QByteArray errorPath = QFile::encodeName(errorFile);
    const QByteArray folderPath = QFile::encodeName(folder);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (!errorPath.isEmpty())
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(), O_WRONLY | O_APPEND, 0);
    if (!folderPath.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folderPath.constData());
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    // In a session of its own, as a program the host starts for a caller:
    // out of the job control of whoever started the mediator.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argumentBytes.first().constData(), &actions, &attributes, argv.data(),
                                     envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return failed ? 0 : qint64(pid);
}

bool CatchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1u;
    }
    return false;
}

}  // namespace

MediatorStandin::MediatorStandin() : service(std::make_unique<MediatorStandinService>(this))
{
    clock.start();
}

QString MediatorStandin::ClientId(const QString& text)
{
    // Only the plain uuid forms: the id names a local socket.
    static const QRegularExpression form(QStringLiteral(
        "^\\{?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}?$"));
    const QUuid uuid(text);
    if (!form.match(text).hasMatch() || uuid.isNull())
        return QString();
    return uuid.toString(QUuid::WithoutBraces);
}

MediatorStandin::~MediatorStandin()
{
    Stop();
}

bool MediatorStandin::Start(const QString& address, quint16 port, int hostPort)
{
    Stop();
    int bound = 0;
    int boundHost = 0;
    grpc::ServerBuilder builder;
    // A second mediator on the port must fail, not share it.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(QStringLiteral("%1:%2").arg(address).arg(port).toStdString(),
                             grpc::InsecureServerCredentials(), &bound);
    if (hostPort >= 0)
        builder.AddListeningPort(QStringLiteral("%1:%2").arg(address).arg(hostPort).toStdString(),
                                 grpc::InsecureServerCredentials(), &boundHost);
    builder.RegisterService(service.get());
    server = builder.BuildAndStart();
    if (!server || bound == 0 || (hostPort >= 0 && boundHost == 0)) {
        if (server)
            server->Shutdown();
        server.reset();
        return false;
    }
    boundPort = quint16(bound);
    boundHostPort = quint16(boundHost);
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        watching = true;
    }
    watcher = std::thread([this] { Watch(); });
    return true;
}

void MediatorStandin::Stop()
{
    if (server) {
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
        server.reset();
    }
    boundPort = 0;
    boundHostPort = 0;
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        watching = false;
    }
    watchWake.notify_all();
    if (watcher.joinable())
        watcher.join();
    // Only the programs this mediator started, by their ids.
    QList<qint64> pids;
    {
        QMutexLocker lock(&mutex);
        pids = started;
        watched.clear();
    }
    EndPrograms(pids);
    QMutexLocker lock(&mutex);
    started.clear();
    reaped.clear();
}

bool MediatorStandin::Reaped(qint64 pid) const
{
    QMutexLocker lock(&mutex);
    if (reaped.contains(pid))
        return true;
    int status = 0;
    const pid_t got = ::waitpid(pid_t(pid), &status, WNOHANG);
    // Not a child (any more): somebody else took its end, and the id may
    // name another process by now.
    if (got == pid_t(pid) || (got < 0 && errno == ECHILD)) {
        reaped.insert(pid);
        return true;
    }
    return false;
}

bool MediatorStandin::Running(qint64 pid) const
{
    return !Reaped(pid) && IsRunning(pid);
}

void MediatorStandin::EndPrograms(const QList<qint64>& pids) const
{
    struct Ending
    {
        qint64 pid;
        bool secondSignal;  // a fusion tool takes the first as an abort
    };
    QList<Ending> ending;
    const QString mergent = QFileInfo(mergentProgram).canonicalFilePath();
    for (const qint64 pid : pids) {
        // A child not yet reaped keeps its id: it names the program started.
        if (Reaped(pid))
            continue;
        const QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
        ::kill(pid_t(pid), SIGTERM);
        ending.append({pid, !mergent.isEmpty() && running == mergent});
    }
    // Asked to end, each gets the same time; what still runs then is killed.
    // A fusion tool gets its second interrupt once it took the first (it
    // then no longer catches it): two sent at once would merge into one.
    QElapsedTimer waited;
    waited.start();
    while (!ending.isEmpty() && waited.elapsed() < endWaitMs) {
        for (int i = 0; i < ending.size();) {
            Ending& program = ending[i];
            if (Reaped(program.pid)) {
                ending.removeAt(i);
                continue;
            }
            if (program.secondSignal && IsRunning(program.pid) && !CatchesSigterm(program.pid)) {
                ::kill(pid_t(program.pid), SIGTERM);
                program.secondSignal = false;
            }
            ++i;
        }
        if (!ending.isEmpty())
            QThread::msleep(10);
    }
    for (const Ending& program : qAsConst(ending)) {
        qInfo("Stand-in mediator: killing program %lld, which did not end within %d ms.", program.pid, endWaitMs);
        ::kill(pid_t(program.pid), SIGKILL);
        ::waitpid(pid_t(program.pid), nullptr, 0);
        QMutexLocker lock(&mutex);
        reaped.insert(program.pid);
    }
}

void MediatorStandin::Watch()
{
    std::unique_lock<std::mutex> wait(watchMutex);
    while (watching) {
        watchWake.wait_for(wait, std::chrono::milliseconds(200));
        if (!watching)
            break;
        wait.unlock();
        QList<Watched> now;
        {
            QMutexLocker lock(&mutex);
            now = watched;
        }
        QList<qint64> gone;
        QList<qint64> ending;
        QList<qint64> seen;
        for (const Watched& program : qAsConst(now)) {
            RelayErrorOutput(program.errorOutput.get());
            if (!Running(program.pid)) {
                gone << program.pid;
            } else if (AcceptedConnections(program.pid, program.port) > 0) {
                seen << program.pid;
            } else if (clock.elapsed() - program.since > (program.connected ? idleEndMs : firstConnectionMs)) {
                ending << program.pid;
                // Said on the test's output, so that a program missed by a
                // test can be told from one that ended by itself.
                qInfo("Stand-in mediator: ending program %lld (port %u), %s for %lld ms.", program.pid,
                      uint(program.port), program.connected ? "no connection" : "never connected",
                      clock.elapsed() - program.since);
            }
        }
        {
            QMutexLocker lock(&mutex);
            for (int i = 0; i < watched.size();) {
                Watched& program = watched[i];
                if (seen.contains(program.pid)) {
                    program.connected = true;
                    program.since = clock.elapsed();
                }
                if (gone.contains(program.pid) || ending.contains(program.pid))
                    watched.removeAt(i);
                else
                    ++i;
            }
        }
        EndPrograms(ending);
        wait.lock();
    }
}

QList<MediatorStandin::Call> MediatorStandin::Calls() const
{
    QMutexLocker lock(&mutex);
    return calls;
}

QStringList MediatorStandin::ConnectedClients() const
{
    QMutexLocker lock(&mutex);
    return clients;
}

QList<qint64> MediatorStandin::StartedProcesses() const
{
    QMutexLocker lock(&mutex);
    return started;
}

QList<qint64> MediatorStandin::RunningProcesses() const
{
    QList<qint64> running;
    for (const qint64 pid : StartedProcesses()) {
        if (Running(pid))
            running << pid;
    }
    return running;
}

void MediatorStandin::RecordCall(const QString& rpc, const QString& clientUuid)
{
    QMutexLocker lock(&mutex);
    if (calls.size() >= MaxRecorded)
        calls.removeFirst();
    calls.append({rpc, clientUuid});
}

bool MediatorStandin::Connect(const QString& clientUuid)
{
    QMutexLocker lock(&mutex);
    if (!clients.contains(clientUuid))
        clients.append(clientUuid);
    return true;
}

bool MediatorStandin::Disconnect(const QString& clientUuid)
{
    QMutexLocker lock(&mutex);
    // Its program stays as long as it is used.
    starters.removeAll(clientUuid);
    return clients.removeAll(clientUuid) > 0;
}

bool MediatorStandin::IsConnected(const QString& clientUuid) const
{
    QMutexLocker lock(&mutex);
    return clients.contains(clientUuid);
}

int MediatorStandin::StartAndWaitForPort(const QString& program,
                                         const std::function<QStringList(const QString&)>& arguments, QString* error,
                                         int* code, const QString& clientUuid, const QString& callerUuid,
                                         bool otherMachines, const QStringList& environment)
{
    *code = int(grpc::StatusCode::UNAVAILABLE);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        *error = program.isEmpty() ? QStringLiteral("No program to start is configured.")
                                   : QStringLiteral("Cannot start %1.").arg(program);
        return 0;
    }
    {
        QMutexLocker lock(&mutex);
        if (starters.contains(clientUuid)) {
            *code = int(grpc::StatusCode::FAILED_PRECONDITION);
            *error = QStringLiteral("The client has started a program already.");
            return 0;
        }
        int running = starting;
        for (const Watched& started : qAsConst(watched))
            running += !reaped.contains(started.pid) && IsRunning(started.pid) ? 1 : 0;
        if (running >= maxPrograms) {
            *code = int(grpc::StatusCode::RESOURCE_EXHAUSTED);
            *error = QStringLiteral("At most %1 started programs run at a time.").arg(maxPrograms);
            return 0;
        }
        starters.append(clientUuid);
        ++starting;
    }
    qint64 pid = 0;
    std::shared_ptr<QFile> errorOutput;
    const int port =
        StartProgram(program, arguments, error, callerUuid, otherMachines, environment, &pid, &errorOutput);
    QMutexLocker lock(&mutex);
    --starting;
    if (port != 0)
        watched.append({pid, quint16(port), clientUuid, false, clock.elapsed(), errorOutput});
    return port;
}

int MediatorStandin::StartProgram(const QString& program, const std::function<QStringList(const QString&)>& arguments,
                                  QString* error, const QString& callerUuid, bool otherMachines,
                                  const QStringList& environment, qint64* startedPid,
                                  std::shared_ptr<QFile>* startedErrorOutput)
{
    // The socket the program reports its port to has a name of its own: the
    // name is seen by every account (on the command line, in the socket
    // table), the caller's uuid goes in the environment. Only this user may
    // connect to it.
    const QString reportName = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QLocalServer listener;
    listener.setSocketOptions(QLocalServer::UserAccessOption);
    if (!listener.listen(reportName)) {
        *error = QStringLiteral("Cannot listen for the port report: %1").arg(listener.errorString());
        return 0;
    }
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment) {
        const int equals = variable.indexOf(QLatin1Char('='));
        if (equals > 0)
            variables.insert(variable.left(equals), variable.mid(equals + 1));
    }
    CallerUuid::HandTo(variables, QUuid(callerUuid), otherMachines);
    // The program's error output goes to a file that only the program and
    // this mediator hold open (its name goes with this call): the reason of
    // a program that ends before it reports its port, and relayed to the
    // mediator's own error output while the program runs.
    QTemporaryFile errorFile(QDir::tempPath() + QStringLiteral("/MediatorStandin-XXXXXX.err"));
    auto errorOutput = std::make_shared<QFile>();
    if (errorFile.open())
        errorOutput->setFileName(errorFile.fileName());
    // The started program outlives this call; Stop ends it.
    const qint64 pid = SpawnChild(program, arguments(reportName), variables.toStringList(), hostFolder,
                                  errorOutput->fileName());
    if (pid <= 0) {
        *error = QStringLiteral("Cannot start %1.").arg(program);
        return 0;
    }
    if (!errorOutput->fileName().isEmpty())
        errorOutput->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    {
        QMutexLocker lock(&mutex);
        started.append(pid);
    }
    // The program connects, writes the port as decimal digits and hangs up.
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return int(std::max<qint64>(0, startTimeoutMs - clock.elapsed())); };
    *startedPid = pid;
    QByteArray errorText;
    // A program that gives no port is of no use to anyone.
    const auto failed = [&](const QString& why) {
        *error = why;
        EndPrograms({pid});
        RelayErrorOutput(errorOutput.get());
        return 0;
    };
    // A program that ends before it reports its port is answered for at
    // once, with what it said on its way out.
    bool connected = false;
    while (!connected) {
        connected = listener.waitForNewConnection(std::min(left(), 50)) || listener.hasPendingConnections();
        errorText += RelayErrorOutput(errorOutput.get());
        if (connected)
            break;
        if (!Running(pid)) {
            connected = listener.hasPendingConnections();
            if (connected)
                break;
            errorText += RelayErrorOutput(errorOutput.get());
            const QString said = QString::fromLocal8Bit(errorText.right(2000)).trimmed();
            return failed(QStringLiteral("%1 ended before it reported its port.").arg(program) +
                          (said.isEmpty() ? QString() : QStringLiteral("\n") + said));
        }
        if (left() == 0)
            return failed(QStringLiteral("%1 did not report its port within %2 ms.").arg(program).arg(startTimeoutMs));
    }
    std::unique_ptr<QLocalSocket> socket(listener.nextPendingConnection());
    QByteArray text;
    while (socket->state() == QLocalSocket::ConnectedState && left() > 0) {
        if (socket->waitForReadyRead(std::min(left(), 1000)))
            text += socket->readAll();
    }
    text += socket->readAll();
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 0xFFFF)
        return failed(QStringLiteral("%1 reported no valid port (\"%2\").").arg(program, QString::fromLatin1(text.left(64))));
    if (startedCallback)
        startedCallback(program, pid);
    *startedErrorOutput = errorOutput;
    return port;
}

QList<MediatorStandin::Presence> MediatorStandin::Announcements() const
{
    QMutexLocker lock(&mutex);
    return presences;
}

void MediatorStandin::SetPresenceCallback(std::function<void(const Presence&)> newCallback)
{
    QMutexLocker lock(&mutex);
    callback = std::move(newCallback);
}

void MediatorStandin::Record(const Presence& presence)
{
    std::function<void(const Presence&)> notify;
    {
        QMutexLocker lock(&mutex);
        if (presences.size() >= MaxRecorded)
            presences.removeFirst();
        presences.append(presence);
        notify = callback;
    }
    if (notify)
        notify(presence);
}
