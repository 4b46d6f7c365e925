#include "ZarTest.h"

#include "scripting/PythonIntf.h"
#include "scripting/chMain.h"

#include "Mediator.grpc.pb.h"
#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpServer>

#include <chrono>
#include <mutex>
#include <vector>
#include <thread>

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

// The host mediator of the machine, as far as a started program talks to it.
class FakeMediator : public hkGrpc::HkGrpc::Service
{
public:
    FakeMediator()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(this);
        server = builder.BuildAndStart();
    }
    ~FakeMediator() override { server->Shutdown(); }

    grpc::Status HostPresence(grpc::ServerContext*, const hkGrpc::Host* host, hkGrpc::Empty*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        uuids.push_back(host->uuid());
        ports.push_back(host->portnr());
        return grpc::Status::OK;
    }

    int port = 0;
    std::mutex mutex;
    std::vector<std::string> uuids;
    std::vector<quint32> ports;
    std::unique_ptr<grpc::Server> server;
};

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
        const QUuid uuid = QUuid::createUuid();
        QLocalServer parent;
        QVERIFY(parent.listen(uuid.toString(QUuid::WithoutBraces)));
        QByteArray received;
        bool disconnected = false;
        connect(&parent, &QLocalServer::newConnection, this, [&] {
            QLocalSocket* socket = parent.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, this, [&, socket] { received += socket->readAll(); });
            connect(socket, &QLocalSocket::disconnected, this, [&, socket] {
                received += socket->readAll();
                disconnected = true;
            });
        });
        // The child writes from another process; a thread stands in for it.
        bool reported = false;
        std::thread child([&] { reported = PythonIntf::ReportPortToParent(uuid, 7003); });
        QVERIFY(ZarTest::WaitFor([&] { return disconnected; }));
        child.join();
        QVERIFY(reported);
        QCOMPARE(received, QByteArray("7003"));
    }

    void startFromThePoolAnnouncesTheMediator()
    {
        // The pool lives in "../cfg" of the current folder.
        const QString previous = QDir::currentPath();
        const QString run = ZarTest::ScratchDir() + QStringLiteral("/pool/run");
        QDir().mkpath(run);
        QDir::setCurrent(run);

        FakeMediator mediator;
        QVERIFY(mediator.port != 0);
        const QUuid uuid = QUuid::createUuid();
        {
            chMain root(nullptr, nullptr);
            PythonIntf api(&root);
            api.SetListenHost(QStringLiteral("127.0.0.1"));
            api.SetHostMediatorPort(quint16(mediator.port));
            QSignalSpy logs(&api, &PythonIntf::Log);
            QSignalSpy closes(&api, &PythonIntf::CloseApp);
            api.StartByUuid(uuid);
            const int port = api.BoundPort();
            QVERIFY(port >= 7002 && port <= 7129);
            QCOMPARE(closes.count(), 0);
            QCOMPARE(logs.last().at(0).toString(),
                     QStringLiteral("Python interface (UUID=%1) started on port %2.").arg(uuid.toString()).arg(port));

            std::lock_guard<std::mutex> lock(mediator.mutex);
            QCOMPARE(mediator.uuids.size(), size_t(1));
            QCOMPARE(QString::fromStdString(mediator.uuids.front()), uuid.toString(QUuid::WithoutBraces));
            QCOMPARE(mediator.ports.front(), quint32(port));
            QFile pool(run + QStringLiteral("/../cfg/TcpPorts.cfg"));
            QVERIFY(pool.open(QIODevice::ReadOnly));
            QVERIFY(pool.readAll().contains(QByteArray::number(port) + ' ' +
                                            QByteArray::number(QCoreApplication::applicationPid())));
        }
        QDir::setCurrent(previous);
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
};

ZAR_TEST(PythonIntfTest)
#include "tst_pythonintf.moc"
