#include "ZarTest.h"
#include "CallerUuidShapes.h"
#include "OtherUser.h"

#include "ApiCaller.h"
#include "PythonClient.h"

#include "common/CallerUuid.h"
#include "common/ScriptCmd.h"
#include "scripting/PythonIntf.h"
#include "scripting/chMain.h"
#include "standins/mediator/MediatorStandin.h"

#include "Mediator.grpc.pb.h"
#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace ApiCaller;
using namespace PythonClient;

namespace {

std::unique_ptr<pythonGrpc::PythonGrpc::Stub> Client(int port)
{
    auto channel = grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                       grpc::InsecureChannelCredentials());
    return pythonGrpc::PythonGrpc::NewStub(channel);
}

// A loopback port that is busy for as long as the returned server lives.
std::unique_ptr<QTcpServer> Occupy(quint16 port = 0)
{
    auto server = std::make_unique<QTcpServer>();
    server->listen(QHostAddress::LocalHost, port);
    return server;
}

// The pool lives in "../cfg" of the current folder: a case that starts
// from the pool gets a folder of its own.
class PoolFolder
{
public:
    explicit PoolFolder(const QString& name) : previous(QDir::currentPath())
    {
        run = ZarTest::ScratchDir() + QLatin1Char('/') + name + QStringLiteral("/run");
        QDir().mkpath(run);
        QDir().mkpath(run + QStringLiteral("/../cfg"));
        QDir::setCurrent(run);
    }
    ~PoolFolder() { QDir::setCurrent(previous); }

    QString File() const { return QDir::cleanPath(run + QStringLiteral("/../cfg/TcpPorts.cfg")); }
    // Lists every pool port but the given ones as held by this (running)
    // process.
    void TakeAllBut(const QList<int>& free) const
    {
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        QByteArray lines;
        for (int port = 7002; port <= 7129; ++port) {
            if (!free.contains(port))
                lines += QByteArray::number(port) + ' ' + pid + '\n';
        }
        QFile file(File());
        file.open(QIODevice::WriteOnly);
        file.write(lines);
    }
    QByteArray Read() const
    {
        QFile file(File());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QString run;

private:
    QString previous;
};

// Two neighbouring loopback ports that this test holds, with the port above
// them free when chosen.
struct BusyPair
{
    std::unique_ptr<QTcpServer> first;
    std::unique_ptr<QTcpServer> second;
    int Port() const { return first->serverPort(); }
};

bool IsFree(quint16 port)
{
    QTcpServer v4;
    QTcpServer v6;
    return v4.listen(QHostAddress::LocalHost, port) && v6.listen(QHostAddress::LocalHostIPv6, port);
}

BusyPair OccupyTwo()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        BusyPair pair;
        pair.first = Occupy();
        const int port = pair.first->serverPort();
        if (port == 0 || port + 2 > 0xFFFF)
            continue;
        pair.second = Occupy(quint16(port + 1));
        if (pair.second->isListening() && IsFree(quint16(port + 2)))
            return pair;
    }
    return BusyPair();
}

// The root of the command tree as far as the hand-off can tell: it answers
// every command and records when each one starts and ends. While a command
// runs it serves the GUI thread's events for a while, as a long command
// that shows progress does, so that a second command handed over too early
// would start inside it.
class RecordingRoot : public ScriptCmdHandler
{
public:
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        const int started = ++starts;
        events << QStringLiteral("start %1 %2").arg(cmd.verb(), cmd.args());
        ZarTest::WaitFor([&] { return starts != started; }, 300);
        events << QStringLiteral("end %1 %2").arg(cmd.verb(), cmd.args());
        cmd.setHandled(true);
        reply.setResult(QString());
    }

    int starts = 0;
    QStringList events;
};

// The parent's end of the port report: a local server named by the uuid,
// collecting what its peer writes until the peer hangs up.
class ParentListener : public QObject
{
public:
    ParentListener() : uuid(QUuid::createUuid())
    {
        listening = server.listen(uuid.toString(QUuid::WithoutBraces));
        connect(&server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server.nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] { received += peer->readAll(); });
                connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
                    received += peer->readAll();
                    hungUp = true;
                });
            }
        });
    }

    QUuid uuid;
    QLocalServer server;
    bool listening = false;
    QByteArray received;
    bool hungUp = false;
};

QString Program(const QString& name)
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin/") + name;
}

// One call of an rpc of each kind, naming each of the given uuids in its
// metadata; answered tells whether the service's reply reached the caller.
struct KindCall
{
    grpc::Status status;
    bool answered = false;
};

KindCall CallOfKind(const QString& kind, int port, const QStringList& named)
{
    auto stub = Client(port);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    for (const QString& uuid : named)
        context.AddMetadata("console-uuid", uuid.toStdString());
    KindCall call;
    if (kind == QLatin1String("unary")) {
        pythonGrpc::Empty reply;
        call.status = stub->ShowGui(&context, pythonGrpc::Empty(), &reply);
        call.answered = call.status.ok();
    } else if (kind == QLatin1String("client stream")) {
        pythonGrpc::ProjectFileSendReply reply;
        auto writer = stub->ProjectFileSend(&context, &reply);
        pythonGrpc::ProjectFileSendRequest message;
        message.set_startoffile(true);
        message.set_filename("p.dpf");
        writer->Write(message);
        message.set_startoffile(false);
        message.set_data("<Cfg/>");
        writer->Write(message);
        writer->WritesDone();
        call.status = writer->Finish();
        call.answered = call.status.ok();
    } else if (kind == QLatin1String("server stream")) {
        pythonGrpc::GetProbesRequest request;
        request.set_captureunit("Capture Unit 1");
        auto reader = stub->GetProbes(&context, request);
        pythonGrpc::GetProbesReply reply;
        while (reader->Read(&reply))
            call.answered = true;
        call.status = reader->Finish();
        call.answered = call.answered || call.status.ok();
    } else {
        auto stream = stub->MsgStream(&context);
        pythonGrpc::MsgStreamRequest ping;
        ping.set_ping(5);
        stream->Write(ping);
        stream->WritesDone();
        pythonGrpc::MsgStreamReply reply;
        while (stream->Read(&reply))
            call.answered = call.answered || reply.pong() == 5;
        call.status = stream->Finish();
    }
    return call;
}

// The call made on a thread of its own while this thread serves the events
// the server hands it; false when it did not end within a minute.
bool CallServed(const QString& kind, int port, const QStringList& named, KindCall* call)
{
    std::atomic<bool> done{false};
    std::thread caller([&] {
        *call = CallOfKind(kind, port, named);
        done = true;
    });
    const bool ended = ZarTest::WaitFor([&] { return done.load(); }, 60000);
    caller.join();
    return ended;
}

// The listening TCP sockets of a process: "address port", the address as
// QHostAddress writes it.
QStringList ListeningSockets(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.contains(QLatin1String("socket:[")))
            inodes.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    QStringList sockets;
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != "0A" || !inodes.contains(fields.at(9)))
                continue;
            const QByteArray hex = fields.at(1).left(fields.at(1).indexOf(':'));
            const uint port = fields.at(1).mid(fields.at(1).indexOf(':') + 1).toUInt(nullptr, 16);
            // The address is written as 32-bit words in the machine's order.
            QByteArray bytes;
            for (int word = 0; word + 8 <= hex.size(); word += 8) {
                const quint32 value = hex.mid(word, 8).toUInt(nullptr, 16);
                for (int shift = 0; shift < 32; shift += 8)
                    bytes.append(char((value >> shift) & 0xFF));
            }
            QHostAddress address;
            if (bytes.size() == 4)
                address.setAddress(quint32((quint8(bytes[0]) << 24) | (quint8(bytes[1]) << 16) |
                                           (quint8(bytes[2]) << 8) | quint8(bytes[3])));
            else
                address.setAddress(reinterpret_cast<const quint8*>(bytes.constData()));
            // An IPv6 socket bound to an IPv4 address shows it mapped.
            bool mapped = false;
            const quint32 v4 = address.toIPv4Address(&mapped);
            if (mapped)
                address.setAddress(v4);
            sockets << QStringLiteral("%1 %2").arg(address.toString()).arg(port);
        }
    }
    return sockets;
}

// The addresses of this machine that other machines reach it by.
QList<QHostAddress> NetworkAddresses()
{
    QList<QHostAddress> addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && !address.isLinkLocal() && address.scopeId().isEmpty())
            addresses << address;
    }
    return addresses;
}

QProcessEnvironment ProgramEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
    env.remove(QStringLiteral("ZAR_TEST_LISTEN_HOST"));
    return env;
}

grpc::Status CloseNaming(int port, const QString& uuid)
{
    auto stub = Client(port);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    if (!uuid.isEmpty())
        context.AddMetadata("console-uuid", uuid.toStdString());
    pythonGrpc::Success closed;
    const grpc::Status status = stub->Close(&context, pythonGrpc::Empty(), &closed);
    return status.ok() && !closed.success() ? grpc::Status(grpc::StatusCode::UNKNOWN, "close refused") : status;
}

// The main program started by a user with -python_api, as a script meets
// it: the port it serves once it listens on every loopback address (the
// first one at or above a free one: the addresses are bound one after the
// other, and a port that one of them cannot have is let go again), or 0,
// the program killed, with the listening sockets seen.
int StartedByUser(QProcess& program, QStringList* sockets)
{
    auto probe = Occupy();
    const int first = probe->serverPort();
    probe.reset();
    program.setProcessEnvironment(ProgramEnvironment());
    program.start(Program(QStringLiteral("DruneClient")),
                  {QStringLiteral("-ui_mode"), QStringLiteral("headless"), QStringLiteral("-python_api:%1").arg(first)});
    if (!program.waitForStarted(10000))
        return 0;
    const bool ipv6 = QTcpServer().listen(QHostAddress::LocalHostIPv6, 0);
    int port = 0;
    const bool serving = ZarTest::WaitFor(
        [&] {
            *sockets = ListeningSockets(program.processId());
            for (const QString& socket : qAsConst(*sockets)) {
                const int p = socket.section(QLatin1Char(' '), 1).toInt();
                const bool whole = sockets->contains(QStringLiteral("127.0.0.1 %1").arg(p)) &&
                                   (!ipv6 || sockets->contains(QStringLiteral("::1 %1").arg(p)));
                if (whole && p >= first && p < first + 64 && (port == 0 || p < port))
                    port = p;
            }
            return port != 0;
        },
        60000);
    if (!serving)
        program.kill();
    return serving ? port : 0;
}

}  // namespace

class PythonIntfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startSkipsTheBusyPortAndServes()
    {
        auto busy = Occupy();
        QVERIFY(busy->isListening());
        const int first = busy->serverPort();

        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        QSignalSpy logs(&api, &PythonIntf::Log);
        QSignalSpy closes(&api, &PythonIntf::CloseApp);
        int port = first;
        api.StartByPort(port);
        QVERIFY(port > first);
        QCOMPARE(api.BoundPort(), port);
        QCOMPARE(closes.count(), 0);
        QCOMPARE(logs.count(), 2);
        QCOMPARE(logs.first().at(0).toString(), QStringLiteral("Python interface started on port %1.").arg(port));

        // A real server answers on the port.
        QSignalSpy serviceLogs(&api, &PythonIntf::Log);
        pythonGrpc::PingReply pong;
        std::thread caller([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            pythonGrpc::PingRequest ping;
            ping.set_pingid(0xab);
            Client(port)->Ping(&context, ping, &pong);
        });
        QVERIFY(ZarTest::WaitFor([&] { return serviceLogs.count() == 1; }));
        caller.join();
        QCOMPARE(pong.pongid(), 0xabu);
        QCOMPARE(serviceLogs.first().at(0).toString(), QStringLiteral("Received ping with id 0x000000ab."));
    }

    void noPortLeftClosesTheProgram()
    {
        auto busy = Occupy(65535);
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        if (!busy->isListening()) {
            // Someone else holds the last port, which serves the test as well.
            QTcpServer probe;
            QVERIFY2(!probe.listen(QHostAddress::LocalHost, 65535), "port 65535 neither ours nor busy");
        }
        QSignalSpy logs(&api, &PythonIntf::Log);
        QSignalSpy closes(&api, &PythonIntf::CloseApp);
        int port = 65535;
        api.StartByPort(port);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(logs.last().at(0).toString(), QStringLiteral("Failed to start Python interface on port 65535."));
        QCOMPARE(api.BoundPort(), 0);
    }

    void portIsReportedToTheParent()
    {
        ParentListener parent;
        QVERIFY(parent.listening);
        // The child writes from another process; a thread stands in for it.
        bool reported = false;
        std::thread child([&] { reported = PythonIntf::ReportPortToParent(parent.uuid, 7003); });
        QVERIFY(ZarTest::WaitFor([&] { return parent.hungUp; }));
        child.join();
        QVERIFY(reported);
        QCOMPARE(parent.received, QByteArray("7003"));
    }

    void startFromThePoolAnnouncesTheMediator()
    {
        PoolFolder folder(QStringLiteral("pool"));
        MediatorStandin mediator;
        QVERIFY(mediator.Start());
        const QUuid uuid = QUuid::createUuid();
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        api.SetHostMediatorPort(mediator.Port());
        QSignalSpy logs(&api, &PythonIntf::Log);
        QSignalSpy closes(&api, &PythonIntf::CloseApp);
        api.StartByUuid(uuid);
        const int port = api.BoundPort();
        QVERIFY(port >= 7002 && port <= 7129);
        QCOMPARE(closes.count(), 0);
        QCOMPARE(logs.last().at(0).toString(),
                 QStringLiteral("Python interface (UUID=%1) started on port %2.").arg(uuid.toString()).arg(port));

        const QList<MediatorStandin::Presence> announced = mediator.Announcements();
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().uuid, uuid.toString(QUuid::WithoutBraces));
        QCOMPARE(announced.first().port, quint32(port));
        QVERIFY(folder.Read().contains(QByteArray::number(port) + ' ' +
                                       QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }

    // With every pool port held by running processes the start fails, tells
    // the mediator port 0 and closes the program.
    void fullPoolClosesTheProgram()
    {
        PoolFolder folder(QStringLiteral("pool-full"));
        folder.TakeAllBut({});
        const QByteArray before = folder.Read();
        MediatorStandin mediator;
        QVERIFY(mediator.Start());
        const QUuid uuid = QUuid::createUuid();
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        api.SetHostMediatorPort(mediator.Port());
        QSignalSpy logs(&api, &PythonIntf::Log);
        QSignalSpy closes(&api, &PythonIntf::CloseApp);
        api.StartByUuid(uuid);
        QCOMPARE(api.BoundPort(), 0);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(logs.last().at(0).toString(),
                 QStringLiteral("Failed to start Python interface (UUID=%1). No valid port could be found.")
                     .arg(uuid.toString()));
        const QList<MediatorStandin::Presence> announced = mediator.Announcements();
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().uuid, uuid.toString(QUuid::WithoutBraces));
        QCOMPARE(announced.first().port, 0u);
        QCOMPARE(folder.Read(), before);
    }

    // Without a mediator the start still serves.
    void startFromThePoolWithoutMediator()
    {
        PoolFolder folder(QStringLiteral("pool-nomediator"));
        MediatorStandin absent;
        QVERIFY(absent.Start());
        const quint16 deadPort = absent.Port();
        absent.Stop();
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        api.SetHostMediatorPort(deadPort);
        QSignalSpy closes(&api, &PythonIntf::CloseApp);
        api.StartByUuid(QUuid::createUuid());
        QVERIFY(api.BoundPort() >= 7002 && api.BoundPort() <= 7129);
        QCOMPARE(closes.count(), 0);
    }

    // Another process serves a pool port with SO_REUSEPORT (gRPC's default
    // on Linux): the start must not share it and split its calls, but move
    // on to the next pool port.
    void poolPortServedWithReusePortIsNotShared()
    {
        PoolFolder folder(QStringLiteral("pool-reuse"));
        int port = 0;
        // From the top of the pool: parallel runs take ports from its bottom.
        for (int candidate = 7128; candidate >= 7002 && port == 0; --candidate) {
            if (IsFree(quint16(candidate)) && IsFree(quint16(candidate + 1)))
                port = candidate;
        }
        QVERIFY(port != 0);
        {
            // Served the way a gRPC server does by default.
            grpc::ServerBuilder builder;
            builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 1);
            hkGrpc::HkGrpc::Service service;
            int bound = 0;
            builder.AddListeningPort(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                     grpc::InsecureServerCredentials(), &bound);
            builder.RegisterService(&service);
            std::unique_ptr<grpc::Server> sharing = builder.BuildAndStart();
            QVERIFY(sharing);
            QCOMPARE(bound, port);

            folder.TakeAllBut({port, port + 1});
            MediatorStandin mediator;
            QVERIFY(mediator.Start());
            chMain root(nullptr, nullptr);
            PythonIntf api(&root);
            api.SetListenHost(QStringLiteral("127.0.0.1"));
            api.SetHostMediatorPort(mediator.Port());
            api.StartByUuid(QUuid::createUuid());
            QCOMPARE(api.BoundPort(), port + 1);
            const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
            QVERIFY(folder.Read().contains(QByteArray::number(port + 1) + ' ' + pid + '\n'));
            QVERIFY(!folder.Read().contains(QByteArray::number(port) + ' ' + pid + '\n'));
            sharing->Shutdown();
        }
    }

    void missingParentIsNotReported()
    {
        QVERIFY(!PythonIntf::ReportPortToParent(QUuid::createUuid(), 7002, 200));
    }

    void callsGoThroughTheGuiThreadAndWaitersWakeAtClose()
    {
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        auto busy = Occupy();
        int port = busy->serverPort();
        busy.reset();
        api.StartByPort(port);
        QVERIFY(api.BoundPort() != 0);

        // Close runs the root's close on the GUI thread.
        QSignalSpy closes(&root, &chMain::CloseApp);
        pythonGrpc::Success closed;
        std::thread closer([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            Client(port)->Close(&context, pythonGrpc::Empty(), &closed);
        });
        QVERIFY(ZarTest::WaitFor([&] { return closes.count() == 1; }));
        closer.join();
        QVERIFY(closed.success());

        // A caller waiting without limit for the window to close is woken.
        pythonGrpc::WaitGuiClosedReply waited;
        waited.set_timeout(true);
        std::atomic<bool> answered{false};
        std::thread waiter([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
            pythonGrpc::WaitGuiClosedRequest request;
            request.set_timeout(-1);
            grpc::Status status = Client(port)->WaitGuiClosed(&context, request, &waited);
            answered = status.ok();
        });
        // A wake before the call reached its wait is lost, so wake until
        // the answer is there.
        QVERIFY(ZarTest::WaitFor([&] {
            api.Shutdown();
            return answered.load();
        }));
        waiter.join();
        QVERIFY(!waited.timeout());
    }

    // Two busy ports in a row: the server takes the third and says so, and
    // that it is not the port asked for, as a warning.
    void twoBusyPortsServeOnTheThird()
    {
        const BusyPair busy = OccupyTwo();
        QVERIFY(busy.first);
        chMain root(nullptr, nullptr);
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        QSignalSpy logs(&api, &PythonIntf::Log);
        int port = busy.Port();
        api.StartByPort(port);
        QCOMPARE(port, busy.Port() + 2);
        QCOMPARE(api.BoundPort(), port);
        QCOMPARE(logs.count(), 2);
        QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("Python interface started on port %1.").arg(port));
        QCOMPARE(logs.at(1).at(0).toString(),
                 QStringLiteral("Port %1 is taken: the Python API serves on port %2.").arg(busy.Port()).arg(port));
        QCOMPARE(logs.at(1).at(1).value<ZarLog::MessageType>(), ZarLog::Warning);
    }

    // A Python script built from the project's .proto alone: Ping is
    // answered with its own id, and two calls sent at the same moment from
    // two threads run their commands strictly one after the other.
    void pythonClientPingsAndCallsRunOneAtATime()
    {
        RecordingRoot root;
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        int port = Occupy()->serverPort();
        api.StartByPort(port);
        QVERIFY(api.BoundPort() != 0);

        PythonRun run = RunPythonClient({QString::number(port), QStringLiteral("ping"), QStringLiteral("3735928559")});
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("pong 3735928559\n"));

        run = RunPythonClient({QString::number(port), QStringLiteral("together")});
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("together ok\n"));
        // Each call stores the root context, then sets show_gui.
        QCOMPARE(root.events.size(), 8);
        for (int i = 0; i < root.events.size(); i += 2) {
            QVERIFY2(root.events.at(i).startsWith(QLatin1String("start ")), qPrintable(root.events.join('|')));
            QCOMPARE(root.events.at(i + 1), QStringLiteral("end ") + root.events.at(i).mid(6));
        }
        QCOMPARE(root.events.filter(QStringLiteral("start set_property true")).size(), 1);
        QCOMPARE(root.events.filter(QStringLiteral("start set_property false")).size(), 1);
    }

    // A server started for another program answers only calls that name
    // the uuid it was given; any other call, of every kind of rpc, is
    // refused before a command or a message reaches the program.
    void callerUuidGuardsEveryKindOfRpc_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<bool>("served");
        const QString uuid = QStringLiteral("4f1c2b3a-5d6e-4f70-8192-a3b4c5d6e7f8");
        const QString other = QStringLiteral("4f1c2b3a-5d6e-4f70-8192-a3b4c5d6e7f9");
        for (const char* kind : {"unary", "client stream", "server stream", "bidi stream"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, no uuid").arg(QLatin1String(kind))))
                << kind << QStringList() << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, another uuid").arg(QLatin1String(kind))))
                << kind << QStringList{other} << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, a word").arg(QLatin1String(kind))))
                << kind << QStringList{QStringLiteral("../x")} << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, the uuid and another").arg(QLatin1String(kind))))
                << kind << QStringList{uuid, other} << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, the uuid").arg(QLatin1String(kind))))
                << kind << QStringList{uuid} << true;
        }
        QTest::newRow("unary, the uuid in braces and capitals")
            << "unary" << QStringList{QStringLiteral("{%1}").arg(uuid.toUpper())} << true;
        for (const ZarTest::CallerUuidShape& shape : ZarTest::CallerUuidShapes(QUuid(uuid))) {
            for (const char* kind : {"unary", "bidi stream"})
                QTest::newRow(qPrintable(QStringLiteral("%1, shape: %2").arg(QLatin1String(kind), QLatin1String(shape.name))))
                    << kind << QStringList{shape.value} << shape.served;
        }
    }
    void callerUuidGuardsEveryKindOfRpc()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, named);
        QFETCH(bool, served);
        RecordingRoot root;
        PythonIntf api(&root);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        api.SetCallerUuid(QUuid(QStringLiteral("4f1c2b3a-5d6e-4f70-8192-a3b4c5d6e7f8")));
        int port = Occupy()->serverPort();
        api.StartByPort(port);
        QVERIFY(api.BoundPort() != 0);

        KindCall call;
        QVERIFY(CallServed(kind, port, named, &call));
        if (served) {
            QVERIFY2(call.status.error_code() != grpc::StatusCode::PERMISSION_DENIED, call.status.error_message().c_str());
            QVERIFY(call.answered);
            if (kind != QLatin1String("bidi stream"))
                QVERIFY(root.starts > 0);
        } else {
            QCOMPARE(call.status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
            QVERIFY(!call.answered);
            QCOMPARE(root.events, QStringList());
        }
    }

    // A user's start serves only callers whose socket belongs to the user
    // the program runs as, without a token; others are refused before any
    // command, each refusal logged. (Who holds the socket stands in here
    // for the kernel's answer.)
    void userStartServesItsOwnUserOnly_data()
    {
        QTest::addColumn<int>("owner");  // -1: a socket the table does not list
        QTest::addColumn<QString>("why");  // empty: served
        QTest::newRow("the program's own user") << int(::geteuid()) << QString();
        QTest::newRow("another account")
            << 65534 << QStringLiteral("its socket belongs to user 65534, not to user %1, who runs this program").arg(::geteuid());
        QTest::newRow("a caller the table does not list")
            << -1 << QStringLiteral("its socket is not among this machine's, so its user cannot be told");
    }
    void userStartServesItsOwnUserOnly()
    {
        QFETCH(int, owner);
        QFETCH(QString, why);
        RecordingRoot root;
        PythonIntf api(&root);
        std::atomic<bool> askedForLoopback{false};
        api.SetPeerOwnerLookup([&](const QHostAddress& address, quint16) -> std::optional<uint> {
            askedForLoopback = address.isLoopback();
            return owner < 0 ? std::nullopt : std::optional<uint>(uint(owner));
        });
        QSignalSpy logs(&api, &PythonIntf::Log);
        int port = Occupy()->serverPort();
        api.StartByPort(port);
        QVERIFY(api.BoundPort() != 0);
        KindCall call;
        QVERIFY(CallServed(QStringLiteral("unary"), port, {}, &call));
        QVERIFY(askedForLoopback);
        QStringList lines;
        for (const QList<QVariant>& log : qAsConst(logs))
            lines << log.at(0).toString();
        const QStringList refusals = lines.filter(QStringLiteral("Refused the call"));
        if (why.isEmpty()) {
            QVERIFY2(call.status.ok(), call.status.error_message().c_str());
            QVERIFY(root.starts > 0);
            QVERIFY(refusals.isEmpty());
            return;
        }
        QCOMPARE(call.status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(root.events, QStringList());
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith(QStringLiteral("Refused the call /pythonGrpc.PythonGrpc/ShowGui from ipv4:127.0.0.1:")),
                 qPrintable(refusals.first()));
        QVERIFY2(refusals.first().endsWith(QStringLiteral(": %1.").arg(why)), qPrintable(refusals.first()));
    }

    // The main program started by a user with -python_api serves scripts on
    // this machine only, of its own user: it listens on the loopback
    // addresses and nowhere else, so a call to an address other machines
    // reach is refused, and another account's call is refused too.
    void userStartServesThisMachineOnly()
    {
        QProcess program;
        QStringList sockets;
        const int port = StartedByUser(program, &sockets);
        QVERIFY2(port != 0, qPrintable(sockets.join(QStringLiteral(", ")) + QLatin1Char('\n') +
                                       QString::fromLocal8Bit(program.readAllStandardError())));
        const bool ipv6 = QTcpServer().listen(QHostAddress::LocalHostIPv6, 0);

        for (const QString& socket : qAsConst(sockets)) {
            const QHostAddress address(socket.section(QLatin1Char(' '), 0, 0));
            QVERIFY2(address.isLoopback(), qPrintable(sockets.join(QStringLiteral(", "))));
        }
        QVERIFY2(sockets.contains(QStringLiteral("127.0.0.1 %1").arg(port)), qPrintable(sockets.join(QStringLiteral(", "))));
        if (ipv6)
            QVERIFY2(sockets.contains(QStringLiteral("::1 %1").arg(port)), qPrintable(sockets.join(QStringLiteral(", "))));

        // A script on this machine is served on both loopback addresses,
        // without naming anything; the same script of another account is
        // refused.
        QVERIFY(PingNaming(QStringLiteral("127.0.0.1:%1").arg(port), QString()).ok());
        if (ipv6)
            QVERIFY(PingNaming(QStringLiteral("[::1]:%1").arg(port), QString()).ok());
        if (::geteuid() == 0) {
            for (const QString& target : ipv6 ? QStringList{QStringLiteral("127.0.0.1:%1").arg(port),
                                                            QStringLiteral("[::1]:%1").arg(port)}
                                              : QStringList{QStringLiteral("127.0.0.1:%1").arg(port)})
                QCOMPARE(ZarTest::CallAsUser(65534, target, QStringLiteral("/pythonGrpc.PythonGrpc/Ping")),
                         int(grpc::StatusCode::PERMISSION_DENIED));
            // Refused before anything reached the program: it still serves.
            QVERIFY(PingNaming(QStringLiteral("127.0.0.1:%1").arg(port), QString()).ok());
        } else {
            qInfo("not root: another account's call is left to userStartServesItsOwnUserOnly");
        }
        // Another machine reaches this one at its network addresses: there
        // nothing listens.
        const QList<QHostAddress> outside = NetworkAddresses();
        if (outside.isEmpty())
            qInfo("this machine has no address but loopback: the listening sockets above are the check");
        for (const QHostAddress& address : outside) {
            QTcpSocket socket;
            socket.connectToHost(address, quint16(port));
            QVERIFY2(!socket.waitForConnected(5000), qPrintable(address.toString()));
            const QString target = address.protocol() == QAbstractSocket::IPv6Protocol
                                       ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
                                       : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
            QCOMPARE(PingNaming(target, QString()).error_code(), grpc::StatusCode::UNAVAILABLE);
        }

        QVERIFY(CloseNaming(port, QString()).ok());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // Another account calls Close and is gone at once, before its socket
    // can be looked up: reset from the end of one of the program's user's
    // own sockets, which it shares (bound with SO_REUSEADDR, as gRPC's
    // clients bind theirs), or closed, which leaves its end in the kernel's
    // time-wait table under user 0. The program goes on serving its user.
    void aCallerGoneAtOnceDoesNotEndTheProgram()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can make a call as another account.");
        QProcess program;
        QStringList sockets;
        const int port = StartedByUser(program, &sockets);
        QVERIFY2(port != 0, qPrintable(sockets.join(QStringLiteral(", ")) + QLatin1Char('\n') +
                                       QString::fromLocal8Bit(program.readAllStandardError())));
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });
        ZarTest::SharedEnd ours;
        QVERIFY(ours.Open());
        for (const QString& how : {QStringLiteral("reset"), QStringLiteral("close")}) {
            const int tries = how == QLatin1String("reset") ? 30 : 1;
            const QByteArray out =
                ZarTest::RaceAsUser(65534, quint16(port), QStringLiteral("/pythonGrpc.PythonGrpc/Close"), std::string(),
                                    how, tries, ours.From());
            QVERIFY2(out.contains(QStringLiteral("made %1").arg(tries).toUtf8()), out.constData());
            QVERIFY2(PingNaming(QStringLiteral("127.0.0.1:%1").arg(port), QString()).ok(), qPrintable(how));
            QVERIFY2(!program.waitForFinished(1000), qPrintable(how));
        }
        stop.dismiss();
        QVERIFY(CloseNaming(port, QString()).ok());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // Started for a host mediator's caller (-console_uuid), the program
    // serves only calls that name that uuid: others are refused and change
    // nothing (a refused Close leaves it running). Either edition: the
    // whole uuid is served, not a value that only starts with it.
    void orchestratedStartServesItsStarterOnly_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::newRow("DruneClient") << "DruneClient";
        QTest::newRow("Kernwell") << "Kernwell";
    }
    void orchestratedStartServesItsStarterOnly()
    {
        QFETCH(QString, edition);
        PoolFolder folder(QStringLiteral("console-start-") + edition);
        MediatorStandin mediator;
        QVERIFY(mediator.Start());
        const QUuid uuid = QUuid::createUuid();
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("ZAR_TEST_MEDIATOR_PORT"), QString::number(mediator.Port()));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.run);
        program.start(Program(edition),
                      {QStringLiteral("-ui_mode"), QStringLiteral("headless"), QStringLiteral("-console_uuid"),
                       uuid.toString()});
        QVERIFY(program.waitForStarted(10000));
        int port = 0;
        const bool announced = ZarTest::WaitFor(
            [&] {
                for (const MediatorStandin::Presence& presence : mediator.Announcements())
                    if (presence.uuid == uuid.toString(QUuid::WithoutBraces))
                        port = int(presence.port);
                return port != 0;
            },
            60000);
        if (!announced)
            program.kill();
        QVERIFY2(announced, program.readAllStandardError().constData());

        const QString target = QStringLiteral("127.0.0.1:%1").arg(port);
        const QString own = uuid.toString(QUuid::WithoutBraces);
        QCOMPARE(PingNaming(target, QString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(PingNaming(target, QUuid::createUuid().toString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(CloseNaming(port, QString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(CloseNaming(port, QUuid::createUuid().toString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        for (const ZarTest::CallerUuidShape& shape : ZarTest::CallerUuidShapes(uuid)) {
            const grpc::Status status = PingNaming(target, shape.value);
            if (shape.served) {
                QVERIFY2(status.ok(), shape.name);
            } else {
                QVERIFY2(status.error_code() == grpc::StatusCode::PERMISSION_DENIED, shape.name);
                QVERIFY2(CloseNaming(port, shape.value).error_code() == grpc::StatusCode::PERMISSION_DENIED, shape.name);
            }
        }
        QVERIFY(!program.waitForFinished(500));
        QVERIFY(PingNaming(target, own).ok());
        // Another account of this machine reads the uuid on the command
        // line: naming it does not make it the caller.
        if (::geteuid() == 0) {
            QCOMPARE(ZarTest::CallAsUser(65534, target, QStringLiteral("/pythonGrpc.PythonGrpc/Close"),
                                         QStringLiteral("console-uuid=") + own),
                     int(grpc::StatusCode::PERMISSION_DENIED));
            QVERIFY(!program.waitForFinished(500));
        }

        QVERIFY(CloseNaming(port, own).ok());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // The client edition started by a local parent with two busy ports at
    // the requested one: it serves on the next free port (the third, unless
    // another process on the machine took that one while the program
    // started), tells the parent, answers its parent alone (a Python client
    // that does not name the parent's uuid is refused), and listens on the
    // IPv4 loopback only.
    void programStartedByLocalParent()
    {
        const BusyPair busy = OccupyTwo();
        QVERIFY(busy.first);
        const int third = busy.Port() + 2;

        ParentListener parent;
        QVERIFY(parent.listening);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
        program.setProcessEnvironment(env);
        program.start(Program(QStringLiteral("DruneClient")),
                      {QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                       QStringLiteral("-python_api:%1").arg(busy.Port()),
                       QStringLiteral("-python_uuid:") + parent.uuid.toString()});
        QVERIFY(program.waitForStarted(10000));
        const bool reported = ZarTest::WaitFor([&] { return parent.hungUp; }, 60000);
        if (!reported)
            program.kill();
        QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(reported, qPrintable(errors));
        bool isPort = false;
        const int served = parent.received.toInt(&isPort);
        QVERIFY2(isPort && served >= third, parent.received.constData());
        // Whoever started it reads where the API went, in the program's own
        // words: gRPC's report of the ports it could not bind stays off.
        const QString moved =
            QStringLiteral("Port %1 is taken: the Python API serves on port %2.\n").arg(busy.Port()).arg(served);
        QVERIFY2(ZarTest::WaitFor([&] {
                     errors += QString::fromLocal8Bit(program.readAllStandardError());
                     return errors.contains(moved);
                 }),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("Address already in use")), qPrintable(errors));

        const PythonRun run =
            RunPythonClient({QString::number(served), QStringLiteral("ping"), QStringLiteral("7")});
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode != 0 && run.err.contains("PERMISSION_DENIED"), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QVERIFY(PingNaming(QStringLiteral("127.0.0.1:%1").arg(served), parent.uuid.toString()).ok());

        // Only 127.0.0.1: the IPv6 loopback, which a server on [::] takes
        // as well, is refused.
        QTcpServer v6;
        if (v6.listen(QHostAddress::LocalHostIPv6, 0)) {
            v6.close();
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHostIPv6, quint16(served));
            QVERIFY(!socket.waitForConnected(5000));
        }

        QVERIFY(CloseNaming(served, parent.uuid.toString(QUuid::WithoutBraces)).ok());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // Started as Halvern starts a unit client: the uuid its calls name is
    // handed over in the environment, so it is not on the command line,
    // where every account reads it; the command line's uuid only names the
    // socket of the port report and serves nobody; another account naming
    // the right uuid is refused.
    void programStartedWithTheUuidHandedOver()
    {
        ParentListener parent;
        QVERIFY(parent.listening);
        const QUuid caller = QUuid::createUuid();
        QProcess program;
        QProcessEnvironment env = ProgramEnvironment();
        CallerUuid::HandTo(env, caller);
        program.setProcessEnvironment(env);
        program.start(Program(QStringLiteral("DruneClient")),
                      {QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                       QStringLiteral("-python_api:%1").arg(Occupy()->serverPort()),
                       QStringLiteral("-python_uuid:") + parent.uuid.toString(QUuid::WithoutBraces)});
        QVERIFY(program.waitForStarted(10000));
        const bool reported = ZarTest::WaitFor([&] { return parent.hungUp; }, 60000);
        if (!reported)
            program.kill();
        QVERIFY2(reported, program.readAllStandardError().constData());
        const int served = parent.received.toInt();
        QVERIFY(served > 0);
        const QString callerText = caller.toString(QUuid::WithoutBraces);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        QVERIFY(!commandLine.readAll().contains(callerText.toLatin1()));

        const QString target = QStringLiteral("127.0.0.1:%1").arg(served);
        QCOMPARE(PingNaming(target, parent.uuid.toString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(CloseNaming(served, parent.uuid.toString()).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QVERIFY(PingNaming(target, callerText).ok());
        if (::geteuid() == 0) {
            QCOMPARE(ZarTest::CallAsUser(65534, target, QStringLiteral("/pythonGrpc.PythonGrpc/Close"),
                                         QStringLiteral("console-uuid=") + callerText),
                     int(grpc::StatusCode::PERMISSION_DENIED));
        }
        QVERIFY(!program.waitForFinished(500));
        QVERIFY(CloseNaming(served, callerText).ok());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }
};

ZAR_TEST(PythonIntfTest)
#include "tst_pythonintf.moc"
