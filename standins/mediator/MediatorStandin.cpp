#include "MediatorStandin.h"

#include "common/CallerReport.h"
#include "common/CallerUuid.h"
#include "common/CheckedService.h"
#include "common/TcpSocketTable.h"
#include "common/ZarPortGuard.h"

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

#include <deque>
#include <future>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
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

    grpc::Status StartNewHost(grpc::ServerContext* context, const hkGrpc::Client* request,
                              hkGrpc::HostPort* reply) override
    {
        const QString uuid = Id(QStringLiteral("StartNewHost"), *request);
        reply->set_clientuuid(request->clientuuid());
        if (!StartsFor(*context, "/hkGrpc.HkGrpc/StartNewHost"))
            return NotThisUser();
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

    grpc::Status StartMergent(grpc::ServerContext* context, const hkGrpc::Client* request,
                              hkGrpc::ClientPort* reply) override
    {
        const QString uuid = Id(QStringLiteral("StartMergent"), *request);
        reply->set_clientuuid(request->clientuuid());
        if (!StartsFor(*context, "/hkGrpc.HkGrpc/StartMergent"))
            return NotThisUser();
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

    // The programs it starts serve, of this machine, only the user they run
    // as, which is the mediator's: a program started for another account
    // would only hold one of the places. Callers on other machines are
    // told apart by their uuid alone.
    bool StartsFor(const grpc::ServerContext& context, const std::string& method) const
    {
        return sameUser(context, method).empty();
    }

    static grpc::Status NotThisUser()
    {
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED,
                            "The programs this host mediator starts serve the user it runs as only.");
    }

    static void NotSupported(hkGrpc::Success* success)
    {
        success->set_success(false);
        success->set_errcode(-1);
        success->set_errmsg("Not supported by the stand-in mediator.");
    }

    MediatorStandin* owner;
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const CallCheck sameUser = SameUserCheck(
        [](const QString& line) { qInfo("Stand-in mediator: %s", qPrintable(line)); }, true);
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

// An address as the socket table and gRPC's peer text both give it: an
// IPv4 address in an IPv6 socket's form (::ffff:127.0.0.1) as IPv4.
QString EndpointKey(const QHostAddress& address, quint16 port)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : address).toString() + QLatin1Char(' ') + QString::number(port);
}

}  // namespace

// The connections of a started program on which a call passed the
// program's own check, as the program reports them over a pipe of their
// own (CallerReport): the rest are anybody's. Used by the watch alone.
class CallerConnections
{
public:
    explicit CallerConnections(int fd) : fd(fd) {}
    ~CallerConnections()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CallerConnections(const CallerConnections&) = delete;
    CallerConnections& operator=(const CallerConnections&) = delete;

    // Takes in what the program reported since the last look.
    void Read()
    {
        char buffer[4096];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            pending.append(buffer, int(got));
        if (got == 0 && fd >= 0) {
            // The program closed its end (it ended): nothing more comes.
            ::close(fd);
            fd = -1;
        }
        int line = 0;
        while ((line = pending.indexOf('\n')) >= 0) {
            QHostAddress address;
            quint16 port = 0;
            if (TcpSocketTable::ParseGrpcPeer(QString::fromLatin1(pending.left(line)), &address, &port))
                peers.insert(EndpointKey(address, port));
            pending.remove(0, line + 1);
        }
        // A program that writes no line end is not read without bound.
        if (pending.size() > 4096)
            pending.clear();
    }

    // How many of the program's connections now are its caller's; those
    // that have gone are forgotten (their port may come back as a
    // stranger's).
    int Count(qint64 pid, quint16 port)
    {
        QSet<QString> now;
        for (const TcpSocketEntry& socket : AcceptedConnections(pid, port))
            now.insert(EndpointKey(socket.remoteAddress, socket.remotePort));
        peers.intersect(now);
        return peers.size();
    }

private:
    // The connections that the program accepted on its port and holds now.
    static QVector<TcpSocketEntry> AcceptedConnections(qint64 pid, quint16 port)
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
        QVector<TcpSocketEntry> held;
        for (const TcpSocketEntry& socket : qAsConst(established))
            if (sockets.contains(socket.inode))
                held << socket;
        return held;
    }

    int fd = -1;
    QByteArray pending;
    QSet<QString> peers;
};

namespace {

// What a start needs, made before the fork: after it, the child makes only
// the calls that are safe there.
struct SpawnPlan
{
    QList<QByteArray> arguments;  // the program first
    QList<QByteArray> environment;
    QByteArray folder;
    QByteArray errorFile;
    int reportFd = -1;  // kept open in the program
};

// Forks and executes the plan's program: a child of this process, which
// reaps it once it ended (a program started detached is handed to the
// system's first process, which need not reap it: ended programs stayed as
// zombies), in a session of its own, which gets SIGKILL when the thread
// that forked it ends (the mediator killed, or crashed: nobody would end the
// program any more), with no signal blocked and SIGPIPE and SIGXFSZ at
// their defaults. The process id, or 0 when it could not be started.
qint64 ForkAndExecute(const SpawnPlan& plan)
{
    QList<QByteArray> argumentBytes = plan.arguments;
    QList<QByteArray> environmentBytes = plan.environment;
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);
    const char* errorFile = plan.errorFile.isEmpty() ? nullptr : plan.errorFile.constData();
    const char* folder = plan.folder.isEmpty() ? nullptr : plan.folder.constData();
    // The child says over this pipe why it could not execute the program;
    // closed at the execution, it tells the parent the program runs.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return 0;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto fail = [&](int error) {
            (void)!::write(status[1], &error, sizeof error);
            ::_exit(127);
        };
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            fail(errno);
        // The mediator ended before the signal was asked for.
        if (::getppid() != parent)
            ::_exit(127);
        ::setsid();
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        for (const int signal : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGTERM})
            ::sigaction(signal, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (errorFile) {
            const int fd = ::open(errorFile, O_WRONLY | O_APPEND);
            if (fd < 0 || (fd != STDERR_FILENO && ::dup2(fd, STDERR_FILENO) < 0))
                fail(errno);
            if (fd != STDERR_FILENO)
                ::close(fd);
        }
        if (plan.reportFd >= 0)
            ::fcntl(plan.reportFd, F_SETFD, 0);
        if (folder && ::chdir(folder) != 0)
            fail(errno);
        ::execve(argv.front(), argv.data(), envp.data());
        fail(errno);
    }
    ::close(status[1]);
    if (pid < 0) {
        ::close(status[0]);
        return 0;
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(status[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(status[0]);
    if (got > 0) {
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    return qint64(pid);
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

// The one thread that starts the programs: a program gets its parent-death
// signal when the thread that forked it ends, so the programs are forked on
// a thread that lives as long as the mediator (gRPC's threads come and go).
class MediatorSpawner
{
public:
    MediatorSpawner() : thread([this] { Run(); }) {}
    ~MediatorSpawner()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    MediatorSpawner(const MediatorSpawner&) = delete;
    MediatorSpawner& operator=(const MediatorSpawner&) = delete;

    // Runs the plan on the thread and waits for it.
    qint64 Spawn(const SpawnPlan& plan)
    {
        std::promise<qint64> done;
        std::future<qint64> result = done.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back({&plan, &done});
        }
        wake.notify_all();
        return result.get();
    }

private:
    struct Job
    {
        const SpawnPlan* plan;
        std::promise<qint64>* done;
    };

    void Run()
    {
        // The signals meant for the mediator go to its other threads; a
        // child starts with every signal blocked until it has the defaults.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                return;
            const Job job = jobs.front();
            jobs.pop_front();
            lock.unlock();
            job.done->set_value(ForkAndExecute(*job.plan));
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    // Last: it runs on the members above.
    std::thread thread;
};

MediatorStandin::MediatorStandin()
    : service(std::make_unique<MediatorStandinService>(this)), spawner(std::make_unique<MediatorSpawner>())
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
    quint16 bound = 0;
    quint16 boundHost = 0;
    // The mediator accepts its connections itself, each noted before gRPC
    // reads it: the check of who starts programs answers from it. Bound
    // without SO_REUSEPORT: a second mediator on the port fails rather than
    // share it.
    auto started = std::make_unique<ZarGuardedServer>(
        QStringLiteral("mediator"), ConnectionLimits,
        [](const QString& line) { qInfo("Stand-in mediator: %s", qPrintable(line)); });
    if (!started->Listen(address, port, &bound) ||
        (hostPort >= 0 && !started->Listen(address, quint16(hostPort), &boundHost)))
        return false;
    grpc::ServerBuilder builder;
    builder.RegisterService(service.get());
    if (!started->Start(builder, HandshakeMs))
        return false;
    server = std::move(started);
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
            if (program.callers)
                program.callers->Read();
            if (!Running(program.pid)) {
                gone << program.pid;
            } else if (program.callers && program.callers->Count(program.pid, program.port) > 0) {
                // Only connections on which the program served its caller
                // count: anyone may open one to its port and keep it.
                seen << program.pid;
            } else if (clock.elapsed() - program.since > (program.connected ? idleEndMs : firstConnectionMs)) {
                ending << program.pid;
                // Said on the test's output, so that a program missed by a
                // test can be told from one that ended by itself.
                qInfo("Stand-in mediator: ending program %lld (port %u), no connection of its caller%s for %lld ms.",
                      program.pid, uint(program.port), program.connected ? "" : " since its start",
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
    std::shared_ptr<CallerConnections> callers;
    const int port = StartProgram(program, arguments, error, callerUuid, otherMachines, environment, &pid,
                                  &errorOutput, &callers);
    QMutexLocker lock(&mutex);
    --starting;
    if (port != 0)
        watched.append({pid, quint16(port), clientUuid, false, clock.elapsed(), errorOutput, callers});
    return port;
}

int MediatorStandin::StartProgram(const QString& program, const std::function<QStringList(const QString&)>& arguments,
                                  QString* error, const QString& callerUuid, bool otherMachines,
                                  const QStringList& environment, qint64* startedPid,
                                  std::shared_ptr<QFile>* startedErrorOutput,
                                  std::shared_ptr<CallerConnections>* startedCallers)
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
    // The program tells over a pipe of their own on which connections it
    // served its caller (CallerReport).
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = QStringLiteral("Cannot make the pipe of the caller report: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return 0;
    }
    auto callers = std::make_shared<CallerConnections>(report[0]);
    variables.insert(QString::fromLatin1(CallerReport::Variable), QString::number(report[1]));
    SpawnPlan plan;
    plan.arguments << QFile::encodeName(program);
    for (const QString& argument : arguments(reportName))
        plan.arguments << argument.toLocal8Bit();
    for (const QString& variable : variables.toStringList())
        plan.environment << variable.toLocal8Bit();
    plan.folder = QFile::encodeName(hostFolder);
    plan.errorFile = QFile::encodeName(errorOutput->fileName());
    plan.reportFd = report[1];
    // The started program outlives this call; Stop ends it.
    const qint64 pid = spawner->Spawn(plan);
    ::close(report[1]);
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
    *startedCallers = callers;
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
