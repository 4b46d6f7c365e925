// The stand-in host mediator as a process, the way a development run starts
// it: it tells its ports, answers Ping, prints every announcement, registers
// clients on its host port, refuses a start for a client that is not
// registered, and refuses to share its port with a second mediator. Served
// in-process: it takes only uuids as client ids, bounds the programs it
// starts and ends them when their caller's connection is gone, whatever
// another account holds. However it ends (a termination request, an
// interrupt, a hang-up, killed), the programs it started end with it.

#include "OtherUser.h"
#include "ZarTest.h"

#include "common/CallerUuid.h"
#include "common/TcpSocketTable.h"
#include "scripting/PythonIntf.h"
#include "tests/scripting/ApiCaller.h"
#include "standins/mediator/MediatorStandin.h"

#include "Mediator.grpc.pb.h"
#include "Mergent.grpc.pb.h"

#include <grpcpp/create_channel_posix.h>
#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

QString Program()
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin/MediatorStandin");
}

// The port of the "ready" line, 0 until it is there.
int ReadyPort(const QByteArray& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^MediatorStandin ready port=(\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(out));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int HostPort(const QByteArray& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^MediatorStandin host port=(\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(out));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The host port's calls for one client id.
class HostClient
{
public:
    HostClient(quint16 port, const QString& id, const QString& host = QStringLiteral("127.0.0.1"))
        : stub(hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(QStringLiteral("%1:%2").arg(host).arg(port).toStdString(),
                                                             grpc::InsecureChannelCredentials())))
    {
        request.set_clientuuid(id.toStdString());
    }

    grpc::StatusCode Connect()
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        hkGrpc::Success reply;
        return stub->ClientConnect(&context, request, &reply).error_code();
    }

    grpc::StatusCode Disconnect()
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        hkGrpc::Success reply;
        return stub->ClientDisconnect(&context, request, &reply).error_code();
    }

    // The port of the started unit client, or 0 with the status's code.
    int StartNewHost(grpc::StatusCode* code)
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(90));
        hkGrpc::HostPort reply;
        *code = stub->StartNewHost(&context, request, &reply).error_code();
        return *code == grpc::StatusCode::OK ? reply.portnr() : 0;
    }

    // The port of the started fusion tool, or 0 with the status.
    int StartMergent(grpc::Status* status, int deadlineSeconds = 90)
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(deadlineSeconds));
        hkGrpc::ClientPort reply;
        *status = stub->StartMergent(&context, request, &reply);
        return status->ok() ? reply.portnr() : 0;
    }

    std::unique_ptr<hkGrpc::HkGrpc::Stub> stub;
    hkGrpc::Client request;
};

QString NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A connection of its own to a started unit client.
std::shared_ptr<grpc::Channel> OwnChannel(int port, const QString& host = QStringLiteral("127.0.0.1"))
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel(QStringLiteral("%1:%2").arg(host).arg(port).toStdString(),
                                     grpc::InsecureChannelCredentials(), args);
}

// A channel to the port over a connection of its own from the given local
// port of 127.0.0.1 (bound with SO_REUSEADDR), which is reset when the
// channel goes, so that the port can be used again at once. Null when the
// connection could not be made.
std::shared_ptr<grpc::Channel> ChannelFromPort(int port, quint16 from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    const int on = 1;
    const linger reset{1, 0};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(from);
    sockaddr_in remote = local;
    remote.sin_port = htons(quint16(port));
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return nullptr;
    }
    return grpc::CreateInsecureChannelFromFd(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), fd);
}

// The mediator program started with the arguments; its output so far, read
// until the ready line is there (false when it did not come).
bool StartProgram(QProcess& mediator, const QStringList& arguments, QByteArray* out)
{
    mediator.start(Program(), arguments);
    if (!mediator.waitForStarted(10000))
        return false;
    return ZarTest::WaitFor([&] {
        *out += mediator.readAllStandardOutput();
        return ReadyPort(*out) != 0;
    });
}

QString ClientProgram()
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient");
}

// Whether a process is gone without a trace: ended, and reaped by its
// parent (an ended child nobody reaps stays listed, as a zombie).
bool Gone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Whether a process has ended (gone, or a zombie its parent has not reaped).
bool Ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() || line.at(end + 2) == 'Z' || line.at(end + 2) == 'X';
}

// Another account (uid 65534, through zar_call_as_user as root) that holds
// a connection to a port of 127.0.0.1 until the object goes: a bare TCP
// connection ("hold"), or a gRPC one on which it calls Ping again and again
// ("repeat": the method, each call refused).
struct StrangersConnection
{
    QProcess helper;

    bool Open(const QString& mode, quint16 port, const QString& method = QString())
    {
        const QString target = QStringLiteral("127.0.0.1:%1").arg(port);
        helper.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"),
                     mode == QLatin1String("hold")
                         ? QStringList{QStringLiteral("65534"), mode, QStringLiteral("127.0.0.1"),
                                       QString::number(port)}
                         : QStringList{QStringLiteral("65534"), mode, target, method, QString()});
        if (!helper.waitForStarted(10000))
            return false;
        if (mode != QLatin1String("hold"))
            return true;
        QByteArray out;
        ZarTest::WaitFor([&] {
            out += helper.readAllStandardOutput();
            return out.contains('\n') || helper.state() == QProcess::NotRunning;
        });
        return out.startsWith("local ");
    }
    bool Holds() const { return helper.state() == QProcess::Running; }
    ~StrangersConnection()
    {
        helper.closeWriteChannel();
        if (!helper.waitForFinished(10000))
            helper.kill();
    }
};

// The established TCP connections to the port whose other end another
// account holds.
int StrangersConnections(quint16 port)
{
    QVector<TcpSocketEntry> sockets;
    TcpSocketTable::WithLocalPort(port, TcpSocketTable::StateBit(TcpSocketTable::Established), &sockets);
    int count = 0;
    for (const TcpSocketEntry& socket : qAsConst(sockets)) {
        const std::optional<uint> owner = TcpSocketTable::OwnerOfPeer(socket);
        count += owner && *owner == 65534u ? 1 : 0;
    }
    return count;
}

// The process that listens on the port of 127.0.0.1; 0 when none is found.
qint64 ListeningProcess(quint16 port)
{
    QVector<TcpSocketEntry> listening;
    if (!TcpSocketTable::WithLocalPort(port, TcpSocketTable::StateBit(TcpSocketTable::Listen), &listening) ||
        listening.isEmpty())
        return 0;
    const QString socket = QStringLiteral("socket:[%1]").arg(listening.first().inode);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            // (Qt makes the link's text a path below the folder.)
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).endsWith(QLatin1Char('/') + socket))
                return pid.toLongLong();
    }
    return 0;
}

}  // namespace

class StandinMediatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void announcementsArePrinted()
    {
        QProcess mediator;
        mediator.start(Program(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-port"),
                                   QStringLiteral("0"), QStringLiteral("--client-program"),
                                   QStringLiteral("/nonexistent/DruneClient")});
        QVERIFY(mediator.waitForStarted(10000));
        QByteArray out;
        QVERIFY(ZarTest::WaitFor([&] {
            out += mediator.readAllStandardOutput();
            return ReadyPort(out) != 0;
        }));
        const int port = ReadyPort(out);

        auto stub = hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        hkGrpc::PingRequest ping;
        ping.set_pingid(41);
        hkGrpc::PingReply pong;
        QVERIFY(stub->Ping(&context, ping, &pong).ok());
        QCOMPARE(pong.pongid(), 41u);

        // What the main program sends after a start from the pool.
        const QUuid uuid = QUuid::createUuid();
        PythonIntf::HostPresence(uuid, 7005, quint16(port));
        const QByteArray expected =
            QStringLiteral("HostPresence uuid=%1 port=7005\n").arg(uuid.toString(QUuid::WithoutBraces)).toLatin1();
        QVERIFY(ZarTest::WaitFor([&] {
            out += mediator.readAllStandardOutput();
            return out.contains(expected);
        }));

        // The host port registers a client, refuses to start a program for
        // one it does not know, and reports a program it cannot start.
        const int hostPort = HostPort(out);
        QVERIFY(hostPort != 0 && hostPort != port);
        auto host = hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(hostPort).toStdString(), grpc::InsecureChannelCredentials()));
        hkGrpc::Client client;
        client.set_clientuuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
        {
            grpc::ClientContext call;
            hkGrpc::HostPort started;
            QCOMPARE(int(host->StartNewHost(&call, client, &started).error_code()),
                     int(grpc::StatusCode::FAILED_PRECONDITION));
        }
        {
            grpc::ClientContext call;
            hkGrpc::Success connected;
            QVERIFY(host->ClientConnect(&call, client, &connected).ok());
        }
        {
            grpc::ClientContext call;
            hkGrpc::HostPort started;
            const grpc::Status status = host->StartNewHost(&call, client, &started);
            QCOMPARE(int(status.error_code()), int(grpc::StatusCode::UNAVAILABLE));
            QVERIFY(QString::fromStdString(status.error_message()).contains(QLatin1String("/nonexistent/DruneClient")));
            QCOMPARE(started.portnr(), 0);
        }
        {
            grpc::ClientContext call;
            hkGrpc::Success disconnected;
            QVERIFY(host->ClientDisconnect(&call, client, &disconnected).ok());
        }

        // A second mediator on the same port ends with an error.
        QProcess second;
        second.start(Program(),
                     {QStringLiteral("--port"), QString::number(port), QStringLiteral("--host-port"), QStringLiteral("0")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("cannot listen"));

        mediator.kill();
        mediator.waitForFinished(10000);
    }

    // A port that another program holds is named alone, with the system's
    // reason; the mediator does not start.
    void takenPortIsNamed_data()
    {
        QTest::addColumn<bool>("hostPortTaken");
        QTest::newRow("the announcement port") << false;
        QTest::newRow("the host port") << true;
    }
    void takenPortIsNamed()
    {
        QFETCH(bool, hostPortTaken);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        const QString taken = QString::number(holder.serverPort());
        QProcess mediator;
        mediator.start(Program(), {QStringLiteral("--address"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                                   hostPortTaken ? QStringLiteral("0") : taken, QStringLiteral("--host-port"),
                                   hostPortTaken ? taken : QStringLiteral("0")});
        QVERIFY(mediator.waitForFinished(30000));
        QCOMPARE(mediator.exitCode(), 1);
        QCOMPARE(mediator.readAllStandardOutput(), QByteArray());
        const QString said = QString::fromLocal8Bit(mediator.readAllStandardError());
        const QString line = said.split(QLatin1Char('\n')).filter(QStringLiteral("MediatorStandin:")).value(0);
        QCOMPARE(line, QStringLiteral("MediatorStandin: cannot listen on 127.0.0.2:%1 (%2)")
                           .arg(taken, QStringLiteral("The bound address is already in use")));
    }

    // With --address the mediator plays a host of its own on another
    // loopback address: it listens there, and the unit
    // client it starts serves there too, where Halvern reaches the unit's
    // host. A fusion tool it starts announces itself to the mediator's
    // port, whichever it is.
    void addressNamesTheHost()
    {
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/address-host/run");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/../cfg")));
        QProcess mediator;
        mediator.setWorkingDirectory(folder);
        QByteArray out;
        QVERIFY(StartProgram(mediator,
                             {QStringLiteral("--address"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--host-port"), QStringLiteral("0"),
                              QStringLiteral("--client-program"), ClientProgram()},
                             &out));
        const auto end = qScopeGuard([&] {
            ::kill(pid_t(mediator.processId()), SIGTERM);
            mediator.waitForFinished(30000);
        });
        // (What listens on 127.0.0.1 alone cannot be reached at 127.0.0.2.)
        const QString id = NewId();
        HostClient client(quint16(HostPort(out)), id, QStringLiteral("127.0.0.2"));
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        const int port = client.StartNewHost(&code);
        QVERIFY2(port > 0, qPrintable(QString::fromLocal8Bit(mediator.readAllStandardError())));
        QVERIFY(ApiCaller::PingNaming(OwnChannel(port, QStringLiteral("127.0.0.2")), id).ok());
        QCOMPARE(client.Disconnect(), grpc::StatusCode::OK);
    }

    void fusionToolAnnouncesItselfToItsMediator()
    {
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/announce-host/run");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/../cfg")));
        QProcess mediator;
        mediator.setWorkingDirectory(folder);
        QByteArray out;
        QVERIFY(StartProgram(mediator,
                             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-port"),
                              QStringLiteral("0"), QStringLiteral("--mergent-program"),
                              ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent")},
                             &out));
        const auto end = qScopeGuard([&] {
            ::kill(pid_t(mediator.processId()), SIGTERM);
            mediator.waitForFinished(30000);
        });
        const QString id = NewId();
        HostClient client(quint16(HostPort(out)), id);
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::Status status;
        const int port = client.StartMergent(&status);
        QVERIFY2(port > 0, status.error_message().c_str());
        // The tool announces the name it was started with, never the uuid
        // its callers name (that one stays in its environment).
        const QRegularExpression announced(QStringLiteral("HostPresence uuid=(\\S+) port=%1\n").arg(port));
        QRegularExpressionMatch match;
        QVERIFY2(ZarTest::WaitFor([&] {
                     out += mediator.readAllStandardOutput();
                     match = announced.match(QString::fromLatin1(out));
                     return match.hasMatch();
                 }),
                 out.constData());
        QVERIFY(match.captured(1) != id);
    }

    // A client id names the local socket a started program reports to:
    // only uuids are taken, and nothing is created at a path given instead.
    void clientIdsAreUuids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("taken");
        const QString uuid = QStringLiteral("0e1d2c3b-4a59-4687-9a8b-7c6d5e4f3a2b");
        QTest::newRow("a relative path") << "../../x/evil-socket" << QString();
        QTest::newRow("a path of this test")
            << ZarTest::ScratchDir() + QStringLiteral("/evil-socket") << QString();
        QTest::newRow("a uuid in a path") << QStringLiteral("x/%1").arg(uuid) << QString();
        QTest::newRow("a uuid and more") << uuid + QStringLiteral("/..") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a uuid") << uuid << uuid;
        QTest::newRow("a uuid in braces, capitals") << QStringLiteral("{%1}").arg(uuid.toUpper()) << uuid;
    }
    void clientIdsAreUuids()
    {
        QFETCH(QString, id);
        QFETCH(QString, taken);
        MediatorStandin mediator;
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HostClient client(mediator.HostPort(), id);
        grpc::StatusCode code = grpc::StatusCode::OK;
        if (taken.isEmpty()) {
            QCOMPARE(client.Connect(), grpc::StatusCode::INVALID_ARGUMENT);
            QCOMPARE(client.StartNewHost(&code), 0);
            QCOMPARE(code, grpc::StatusCode::INVALID_ARGUMENT);
            QCOMPARE(client.Disconnect(), grpc::StatusCode::INVALID_ARGUMENT);
            QVERIFY(mediator.ConnectedClients().isEmpty());
            QVERIFY(mediator.StartedProcesses().isEmpty());
            QVERIFY(!QFileInfo::exists(ZarTest::ScratchDir() + QStringLiteral("/evil-socket")));
            return;
        }
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        QCOMPARE(mediator.ConnectedClients(), QStringList{taken});
        QCOMPARE(client.Disconnect(), grpc::StatusCode::OK);
    }

    // A client starts one program; at most so many run; and a program ends
    // once its caller's connection is gone, which frees its place.
    void startedProgramsAreBoundedAndEndWithTheirConnection()
    {
        MediatorStandin mediator;
        mediator.SetClientProgram(ClientProgram());
        mediator.SetMaxPrograms(1);
        mediator.SetConnectionLimits(60000, 300);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        const QString firstId = NewId();
        HostClient first(mediator.HostPort(), firstId);
        HostClient second(mediator.HostPort(), NewId());
        QCOMPARE(first.Connect(), grpc::StatusCode::OK);
        QCOMPARE(second.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        const int port = first.StartNewHost(&code);
        QVERIFY(port > 0);
        QCOMPARE(mediator.RunningProcesses().size(), 1);
        {
            // The caller connects at once, as Halvern does. (The program
            // listens on a port that others on this machine may try too,
            // 7002 first: a stranger's short visit before the caller came
            // would start the program's short idle time.)
            const std::shared_ptr<grpc::Channel> channel = OwnChannel(port);
            QVERIFY(ApiCaller::PingNaming(channel, firstId).ok());
            // Halvern lets go of its registration right after the start: the
            // program stays for the caller's connection.
            QCOMPARE(first.Disconnect(), grpc::StatusCode::OK);
            QCOMPARE(first.Connect(), grpc::StatusCode::OK);
            QCOMPARE(first.StartNewHost(&code), 0);
            QCOMPARE(code, grpc::StatusCode::RESOURCE_EXHAUSTED);
            QCOMPARE(second.StartNewHost(&code), 0);
            QCOMPARE(code, grpc::StatusCode::RESOURCE_EXHAUSTED);
            QCOMPARE(mediator.StartedProcesses().size(), 1);

            QCOMPARE(ApiCaller::PingNaming(channel, QString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
            QVERIFY(ApiCaller::PingNaming(channel, firstId).ok());
            // While it is connected the program stays, past the grace.
            QTest::qWait(1000);
            QCOMPARE(mediator.RunningProcesses().size(), 1);
            QVERIFY(ApiCaller::PingNaming(channel, firstId).ok());
        }
        QVERIFY(ZarTest::WaitFor([&] { return mediator.RunningProcesses().isEmpty(); }, 30000));
        QVERIFY(ZarTest::WaitFor([&] { return Gone(mediator.StartedProcesses().first()); }));
        const int next = second.StartNewHost(&code);
        QVERIFY(next > 0);
        QCOMPARE(mediator.RunningProcesses().size(), 1);
    }

    // The caller's connection goes and it connects again from the same
    // local port (one it binds, or a port come round again): the program
    // tells the mediator of the new connection too, and stays for it past
    // the idle time.
    void aCallerBackOnTheSamePortKeepsItsProgram()
    {
        MediatorStandin mediator;
        mediator.SetClientProgram(ClientProgram());
        mediator.SetConnectionLimits(60000, 2000);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        const QString id = NewId();
        HostClient client(mediator.HostPort(), id);
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        const int port = client.StartNewHost(&code);
        QVERIFY(port > 0);
        // A free local port of its own, held by nothing but the caller.
        quint16 from = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            from = probe.serverPort();
        }
        const auto connectionsFrom = [&] {
            QVector<TcpSocketEntry> sockets;
            TcpSocketTable::WithLocalPort(quint16(port), TcpSocketTable::StateBit(TcpSocketTable::Established),
                                          &sockets);
            return std::count_if(sockets.cbegin(), sockets.cend(),
                                 [from](const TcpSocketEntry& socket) { return socket.remotePort == from; });
        };
        {
            const std::shared_ptr<grpc::Channel> channel = ChannelFromPort(port, from);
            QVERIFY(channel);
            QVERIFY(ApiCaller::PingNaming(channel, id).ok());
            // Seen by the mediator's watch (it looks every 200 ms) as the
            // caller's connection.
            QTest::qWait(600);
        }
        QVERIFY(ZarTest::WaitFor([&] { return connectionsFrom() == 0; }));
        // And sees it gone before the caller is back.
        QTest::qWait(600);
        QCOMPARE(mediator.RunningProcesses().size(), 1);
        const std::shared_ptr<grpc::Channel> again = ChannelFromPort(port, from);
        QVERIFY(again);
        QVERIFY(ApiCaller::PingNaming(again, id).ok());
        // Past the idle time, the caller still connected.
        QTest::qWait(3000);
        QCOMPARE(mediator.RunningProcesses().size(), 1);
        QVERIFY(ApiCaller::PingNaming(again, id).ok());
    }

    // Another account of this machine reaches a started program's port
    // too: its connections (a bare one, and one whose calls the program
    // refuses) are not its caller's and keep neither the program nor its
    // place. Nor can it have a program started: the programs serve the
    // mediator's user only.
    void strangersConnectionsKeepNoProgram_data()
    {
        QTest::addColumn<bool>("fusionTool");
        QTest::newRow("a unit client") << false;
        QTest::newRow("a fusion tool") << true;
    }
    void strangersConnectionsKeepNoProgram()
    {
        QFETCH(bool, fusionTool);
        MediatorStandin mediator;
        mediator.SetClientProgram(ClientProgram());
        mediator.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"));
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/strangers-host/run");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/../cfg")));
        mediator.SetHostFolder(folder);
        mediator.SetMaxPrograms(1);
        mediator.SetConnectionLimits(60000, 300);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        mediator.SetClientEnvironment({QStringLiteral("ZAR_TEST_LISTEN_HOST=127.0.0.1"),
                                       QStringLiteral("ZAR_TEST_MEDIATOR_PORT=%1").arg(mediator.Port())});
        const QString firstId = NewId();
        HostClient first(mediator.HostPort(), firstId);
        HostClient second(mediator.HostPort(), NewId());
        QCOMPARE(first.Connect(), grpc::StatusCode::OK);
        QCOMPARE(second.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        grpc::Status status;
        const auto start = [&](HostClient& client) {
            const int port = fusionTool ? client.StartMergent(&status) : client.StartNewHost(&code);
            if (fusionTool)
                code = status.error_code();
            return port;
        };
        const int port = start(first);
        QVERIFY2(port > 0, status.error_message().c_str());
        const QString method = fusionTool ? QStringLiteral("/mergentGrpc.MergentGrpc/GetProgress")
                                          : QStringLiteral("/pythonGrpc.PythonGrpc/Ping");
        // The caller's own call, naming its uuid.
        const auto call = [&](const std::shared_ptr<grpc::Channel>& channel) {
            if (!fusionTool)
                return ApiCaller::PingNaming(channel, firstId).ok();
            auto stub = mergentGrpc::MergentGrpc::NewStub(channel);
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            context.AddMetadata(CallerUuid::Key, firstId.toStdString());
            mergentGrpc::Empty empty;
            mergentGrpc::ProgressReply progress;
            return stub->GetProgress(&context, empty, &progress).ok();
        };

        StrangersConnection bare;
        StrangersConnection refused;
        {
            const std::shared_ptr<grpc::Channel> channel = OwnChannel(port);
            QVERIFY(call(channel));
            QVERIFY(bare.Open(QStringLiteral("hold"), quint16(port)));
            QVERIFY(refused.Open(QStringLiteral("repeat"), quint16(port), method));
            // Even naming the caller's uuid, the other account is refused.
            QCOMPARE(ZarTest::CallAsUser(65534, QStringLiteral("127.0.0.1:%1").arg(port), method,
                                         QStringLiteral("console-uuid=") + firstId),
                     int(grpc::StatusCode::PERMISSION_DENIED));
            QVERIFY(ZarTest::WaitFor([&] { return StrangersConnections(quint16(port)) >= 2; }));
            // While its caller is connected the program stays, past the grace.
            QTest::qWait(1000);
            QCOMPARE(mediator.RunningProcesses().size(), 1);
            QVERIFY(call(channel));
        }
        // The caller has gone; the other account's connections are still
        // there, and the program ends all the same.
        QVERIFY(bare.Holds() && refused.Holds());
        QVERIFY2(ZarTest::WaitFor([&] { return mediator.RunningProcesses().isEmpty(); }, 30000),
                 qPrintable(QStringLiteral("%1 connections of the other account")
                                .arg(StrangersConnections(quint16(port)))));
        QVERIFY(ZarTest::WaitFor([&] { return Gone(mediator.StartedProcesses().first()); }));
        // Its place is free for the next caller.
        QVERIFY(start(second) > 0);
        QCOMPARE(mediator.RunningProcesses().size(), 1);

        // The other account asks the mediator for a program of its own.
        const QString hostTarget = QStringLiteral("127.0.0.1:%1").arg(mediator.HostPort());
        for (const char* rpc : {"StartNewHost", "StartMergent"})
            QCOMPARE(ZarTest::CallAsUser(65534, hostTarget, QStringLiteral("/hkGrpc.HkGrpc/") + QLatin1String(rpc)),
                     int(grpc::StatusCode::PERMISSION_DENIED));
    }

    // Anyone who reaches the ports adds to the records the mediator keeps
    // for tests: each keeps the newest entries only, and an id only as far
    // as a uuid goes.
    void recordsKeepTheNewest()
    {
        MediatorStandin mediator;
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        const int sent = MediatorStandin::MaxRecorded + 10;
        HostClient client(mediator.HostPort(), QString());
        auto presence = hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(mediator.Port()).toStdString(), grpc::InsecureChannelCredentials()));
        const QString tail(1000, QLatin1Char('x'));
        for (int i = 0; i < sent; ++i) {
            const std::string id = QStringLiteral("call %1 %2").arg(i).arg(tail).toStdString();
            client.request.set_clientuuid(id);
            QCOMPARE(client.Connect(), grpc::StatusCode::INVALID_ARGUMENT);
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            hkGrpc::Host host;
            host.set_uuid(id);
            host.set_portnr(quint32(i));
            hkGrpc::Empty empty;
            QVERIFY(presence->HostPresence(&context, host, &empty).ok());
        }
        const QList<MediatorStandin::Call> calls = mediator.Calls();
        QCOMPARE(calls.size(), MediatorStandin::MaxRecorded);
        QVERIFY(calls.first().clientUuid.startsWith(QStringLiteral("call 10 ")));
        QVERIFY(calls.last().clientUuid.startsWith(QStringLiteral("call %1 ").arg(sent - 1)));
        QCOMPARE(calls.last().clientUuid.size(), 64);
        const QList<MediatorStandin::Presence> announced = mediator.Announcements();
        QCOMPARE(announced.size(), MediatorStandin::MaxRecorded);
        QCOMPARE(announced.first().port, 10u);
        QCOMPARE(announced.last().port, quint32(sent - 1));
        QCOMPARE(announced.last().uuid.size(), 64);
    }

    // A fusion tool that ends before it reports its port (here one that
    // cannot start on this host) is answered for at once with what it said,
    // well within the start time, which is never waited out.
    void programEndingBeforeItsPortIsAnsweredAtOnce()
    {
        const QString tool = ZarTest::ScratchDir() + QStringLiteral("/failing-mergent.sh");
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"Mergent: cannot start here: no fusion today.\" >&2\nexit 1\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

        MediatorStandin mediator;
        mediator.SetMergentProgram(tool);
        mediator.SetStartTimeoutMs(600000);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HostClient client(mediator.HostPort(), NewId());
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::Status status;
        // A deadline far below the start time: a reply that waited for it
        // would come as DEADLINE_EXCEEDED.
        QCOMPARE(client.StartMergent(&status, 30), 0);
        QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
        const QString message = QString::fromStdString(status.error_message());
        QVERIFY2(message.startsWith(tool + QStringLiteral(" ended before it reported its port.")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Mergent: cannot start here: no fusion today.")), qPrintable(message));
        QVERIFY(mediator.RunningProcesses().isEmpty());
    }

    // The real fusion tool on a host without a display starts: the mediator
    // starts it offscreen, and it reports its port.
    void fusionToolStartsWithoutADisplay()
    {
        MediatorStandin mediator;
        mediator.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"));
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/mergent-host/run");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/../cfg")));
        mediator.SetHostFolder(folder);
        mediator.SetConnectionLimits(1000, 300);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        // The started programs take this process's environment.
        QList<QPair<const char*, QByteArray>> saved;
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        mediator.SetClientEnvironment({QStringLiteral("ZAR_TEST_LISTEN_HOST=127.0.0.1"),
                                       QStringLiteral("ZAR_TEST_MEDIATOR_PORT=%1").arg(mediator.Port())});
        HostClient client(mediator.HostPort(), NewId());
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::Status status;
        const int port = client.StartMergent(&status);
        for (const auto& variable : qAsConst(saved))
            if (!variable.second.isEmpty())
                qputenv(variable.first, variable.second);
        QVERIFY2(port > 0, status.error_message().c_str());
        // Nobody connects: the program is ended after the first-connection time.
        QVERIFY(ZarTest::WaitFor([&] { return mediator.RunningProcesses().isEmpty(); }, 30000));
    }

    // A program nobody connects to does not stay either, nor as a zombie:
    // the mediator reaps it. (Meanwhile this test takes the orphans of the
    // processes it started, as a system whose first process reaps nothing
    // would keep them: a program handed on to it would stay listed.)
    void unusedProgramEnds()
    {
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        auto reaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
        MediatorStandin mediator;
        mediator.SetClientProgram(ClientProgram());
        mediator.SetConnectionLimits(1000, 300);
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HostClient client(mediator.HostPort(), NewId());
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        QVERIFY(client.StartNewHost(&code) > 0);
        QCOMPARE(mediator.RunningProcesses().size(), 1);
        QVERIFY(ZarTest::WaitFor([&] { return mediator.RunningProcesses().isEmpty(); }, 30000));
        QVERIFY(ZarTest::WaitFor([&] { return Gone(mediator.StartedProcesses().first()); }));
    }

    // However the mediator is stopped, the programs it started end with it:
    // asked first, killed when they do not end within the end wait.
    void stoppedMediatorEndsItsPrograms_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("program");  // how the started program takes it
        QTest::newRow("SIGTERM, a program that ends when asked") << int(SIGTERM) << "stay";
        QTest::newRow("SIGINT, a program that ends when asked") << int(SIGINT) << "stay";
        QTest::newRow("SIGTERM, a program that ignores it") << int(SIGTERM) << "ignore-signals";
        QTest::newRow("SIGINT, a program that ignores it") << int(SIGINT) << "ignore-signals";
        // A closed terminal, a service manager's reload.
        QTest::newRow("SIGHUP, a program that ends when asked") << int(SIGHUP) << "stay";
        QTest::newRow("SIGHUP, a program that ignores it") << int(SIGHUP) << "ignore-signals";
    }
    void stoppedMediatorEndsItsPrograms()
    {
        QFETCH(int, signal);
        QFETCH(QString, program);
        const QString pidFile = ZarTest::ScratchDir() + QStringLiteral("/mediator-stop-%1.pid").arg(QTest::currentDataTag());
        QFile::remove(pidFile);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZAR_TEST_HANDSHAKE_TEXT"), QStringLiteral("45678"));
        environment.insert(QStringLiteral("ZAR_TEST_HANDSHAKE_STAY"), program);
        environment.insert(QStringLiteral("ZAR_TEST_HANDSHAKE_PID_FILE"), pidFile);
        QProcess mediator;
        mediator.setProcessEnvironment(environment);
        // In a session of its own, as a service manager starts it (setsid
        // runs it in its own place: the process id is the mediator's).
        mediator.start(QStringLiteral("setsid"),
                       {Program(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-port"),
                        QStringLiteral("0"), QStringLiteral("--client-program"),
                        ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client"),
                        QStringLiteral("--end-wait"), QStringLiteral("500")});
        QVERIFY(mediator.waitForStarted(10000));
        QByteArray out;
        QVERIFY(ZarTest::WaitFor([&] {
            out += mediator.readAllStandardOutput();
            return ReadyPort(out) != 0;
        }));
        HostClient client(quint16(HostPort(out)), NewId());
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        QCOMPARE(client.StartNewHost(&code), 45678);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().toLongLong();
        QVERIFY(pid > 0 && !Gone(pid));

        QCOMPARE(::kill(pid_t(mediator.processId()), signal), 0);
        QVERIFY(mediator.waitForFinished(30000));
        QCOMPARE(mediator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mediator.exitCode(), 0);
        QVERIFY(Gone(pid));
        QCOMPARE(mediator.readAllStandardError().contains("killing program"), program == QLatin1String("ignore-signals"));
    }

    // Killed, the mediator cannot end what it started: the programs (a unit
    // client and a fusion tool, each started for a client of its own) end
    // with it all the same. (The orphans come to this test, which reaps
    // them.)
    void killedMediatorTakesItsProgramsWithIt()
    {
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        auto reaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/killed-mediator/run");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/../cfg")));
        QProcess mediator;
        mediator.setWorkingDirectory(folder);
        mediator.start(QStringLiteral("setsid"),
                       {Program(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-port"),
                        QStringLiteral("0"), QStringLiteral("--client-program"), ClientProgram(),
                        QStringLiteral("--mergent-program"), ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent")});
        QVERIFY(mediator.waitForStarted(10000));
        QByteArray out;
        QVERIFY(ZarTest::WaitFor([&] {
            out += mediator.readAllStandardOutput();
            return HostPort(out) != 0 && ReadyPort(out) != 0;
        }));
        QList<qint64> programs;
        const auto end = qScopeGuard([&] {
            mediator.kill();
            mediator.waitForFinished(10000);
            for (const qint64 pid : qAsConst(programs)) {
                if (!Ended(pid))
                    ::kill(pid_t(pid), SIGKILL);
                ::waitpid(pid_t(pid), nullptr, 0);
            }
        });
        const QString clientId = NewId();
        HostClient client(quint16(HostPort(out)), clientId);
        HostClient fusion(quint16(HostPort(out)), NewId());
        QCOMPARE(client.Connect(), grpc::StatusCode::OK);
        QCOMPARE(fusion.Connect(), grpc::StatusCode::OK);
        grpc::StatusCode code = grpc::StatusCode::OK;
        const int clientPort = client.StartNewHost(&code);
        QVERIFY2(clientPort > 0, qPrintable(QString::fromLocal8Bit(mediator.readAllStandardError())));
        grpc::Status status;
        const int mergentPort = fusion.StartMergent(&status);
        QVERIFY2(mergentPort > 0, status.error_message().c_str());
        for (const int port : {clientPort, mergentPort}) {
            const qint64 pid = ListeningProcess(quint16(port));
            QVERIFY(pid > 0 && pid != mediator.processId());
            programs << pid;
        }
        QVERIFY(ApiCaller::PingNaming(OwnChannel(clientPort), clientId).ok());

        QCOMPARE(::kill(pid_t(mediator.processId()), SIGKILL), 0);
        QVERIFY(mediator.waitForFinished(10000));
        for (const qint64 pid : qAsConst(programs))
            QVERIFY2(ZarTest::WaitFor([&] { return Ended(pid); }, 30000),
                     qPrintable(QStringLiteral("program %1 still runs").arg(pid)));
    }
};

ZAR_TEST(StandinMediatorTest)
#include "tst_standinmediator.moc"
