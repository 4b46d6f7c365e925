#include "ZarTest.h"

#include "PythonClient.h"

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
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <thread>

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
        QCOMPARE(logs.count(), 1);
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

    // Two busy ports in a row: the server takes the third and says so.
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
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.first().at(0).toString(), QStringLiteral("Python interface started on port %1.").arg(port));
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

    // The client edition started by a local parent with two busy ports at
    // the requested one: it serves on the third, tells the parent, answers
    // a Python client's Ping, and listens on the IPv4 loopback only.
    void programStartedByLocalParent()
    {
        const BusyPair busy = OccupyTwo();
        QVERIFY(busy.first);
        const int expected = busy.Port() + 2;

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
        QVERIFY2(reported, program.readAllStandardError().constData());
        QCOMPARE(parent.received, QByteArray::number(expected));

        const PythonRun run =
            RunPythonClient({QString::number(expected), QStringLiteral("ping"), QStringLiteral("7")});
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("pong 7\n"));

        // Only 127.0.0.1: the IPv6 loopback, which a server on [::] takes
        // as well, is refused.
        QTcpServer v6;
        if (v6.listen(QHostAddress::LocalHostIPv6, 0)) {
            v6.close();
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHostIPv6, quint16(expected));
            QVERIFY(!socket.waitForConnected(5000));
        }

        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        pythonGrpc::Success closed;
        QVERIFY(Client(expected)->Close(&context, pythonGrpc::Empty(), &closed).ok());
        QVERIFY(closed.success());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }
};

ZAR_TEST(PythonIntfTest)
#include "tst_pythonintf.moc"
