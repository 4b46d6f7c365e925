// The client of the fusion service against a service of the test's own on
// loopback: the configuration as a start message and 1 MiB chunks, the
// caller's uuid on every call, refusals as result entries, one close; and
// the texts the fusion run derives from progress replies and unit paths.

#include "ZarTest.h"

#include "halvern/HMergent.h"

#include "Mergent.grpc.pb.h"

#include <QMutex>
#include <QTemporaryDir>

#include <grpcpp/grpcpp.h>

namespace {

const QString CallerUuid = QStringLiteral("6f0c2a1e-93a4-4b8e-9d3e-0f4f3c1b2a77");

// Accepts only CallerUuid, as the fusion tool does; records what it gets.
class FusionServiceStandin : public mergentGrpc::MergentGrpc::Service
{
public:
    QMutex lock;
    QList<int> messageSizes;
    QByteArray data;
    int closes = 0;
    bool refuseRun = false;

    static bool Caller(grpc::ServerContext* context)
    {
        const auto& metadata = context->client_metadata();
        const auto it = metadata.find(HMergentGrpc::CallerUuidKey);
        return it != metadata.end() && QByteArray(it->second.data(), int(it->second.size())) == CallerUuid.toLatin1();
    }
    grpc::Status Denied() { return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "Unknown caller."); }

    grpc::Status LoadProjectFile(grpc::ServerContext* context, grpc::ServerReader<mergentGrpc::LoadProjectFileRequest>* reader,
                                 mergentGrpc::Success* reply) override
    {
        if (!Caller(context))
            return Denied();
        QMutexLocker locker(&lock);
        messageSizes.clear();
        data.clear();
        mergentGrpc::LoadProjectFileRequest request;
        while (reader->Read(&request)) {
            messageSizes << int(request.data().size());
            data += QByteArray(request.data().data(), int(request.data().size()));
        }
        reply->set_success(true);
        return grpc::Status::OK;
    }
    grpc::Status Run(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply) override
    {
        if (!Caller(context))
            return Denied();
        reply->set_success(!refuseRun);
        if (refuseRun) {
            reply->set_errcode(0x8100a001);
            reply->set_errmsg("No project loaded.");
        }
        return grpc::Status::OK;
    }
    grpc::Status Close(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply) override
    {
        if (!Caller(context))
            return Denied();
        QMutexLocker locker(&lock);
        ++closes;
        reply->set_success(true);
        return grpc::Status::OK;
    }
};

}  // namespace

class MergentClientTest : public QObject
{
    Q_OBJECT

    FusionServiceStandin service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;

private Q_SLOTS:
    void initTestCase()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        QVERIFY(server && port > 0);
    }
    void cleanupTestCase() { server->Shutdown(); }

    void fileGoesAsStartMessageAndChunks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("empty file: the start message only") << 0 << QList<int>{0};
        QTest::newRow("exactly 1 MiB: one chunk") << 1048576 << QList<int>{0, 1048576};
        QTest::newRow("1 MiB and a byte: two chunks") << 1048577 << QList<int>{0, 1048576, 1};
    }
    void fileGoesAsStartMessageAndChunks()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, messages);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.mgc"));
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        HMergentGrpc client;
        QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(port), CallerUuid).IsEmpty());
        ZarRes res = client.LoadProjectFile(path);
        QVERIFY2(res.IsEmpty(), qPrintable(res.MessagesText(false)));
        QCOMPARE(client.LastMessageCount(), messages.size());
        QMutexLocker locker(&service.lock);
        QCOMPARE(service.messageSizes, messages);
        QVERIFY(service.data == content);
    }

    void unknownCallerIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.mgc"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Mergent/>");
        file.close();
        HMergentGrpc client;
        QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(port), QStringLiteral("someone-else")).IsEmpty());
        ZarRes load = client.LoadProjectFile(path);
        QCOMPARE(load.Codes(), QList<quint32>({0x83004003u}));
        QVERIFY2(load.MessagesText(false).contains("Unknown caller."), qPrintable(load.MessagesText(false)));
        ZarRes run = client.Run();
        QCOMPARE(run.Codes(), QList<quint32>({0x83004007u}));
        QCOMPARE(run.Entry(0).text, QStringLiteral("Failed to run Mergent. (gRPC message : Unknown caller.)"));
    }

    void missingFileAndRefusedRun()
    {
        HMergentGrpc client;
        QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(port), CallerUuid).IsEmpty());
        ZarRes load = client.LoadProjectFile(QStringLiteral("/nonexistent/run.mgc"));
        QCOMPARE(load.Codes(), QList<quint32>({0x83004002u}));
        service.refuseRun = true;
        ZarRes run = client.Run();
        service.refuseRun = false;
        QCOMPARE(run.Entry(0).text, QStringLiteral("Failed to run Mergent. ERROR: No project loaded. (0x8100a001)"));
    }

    void closeReachesTheServiceOnce()
    {
        const int before = service.closes;
        {
            HMergentGrpc client;
            QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(port), CallerUuid).IsEmpty());
            QVERIFY(client.Close().IsEmpty());
            QVERIFY(client.Close().IsEmpty());
        }
        QCOMPARE(service.closes, before + 1);
        // Without a connection nothing is sent.
        HMergentGrpc unconnected;
        QVERIFY(unconnected.LoadProjectFile(QStringLiteral("/nonexistent")).IsEmpty());
        QVERIFY(unconnected.Close().IsEmpty());
    }

    void shownPercent_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("shown");
        QTest::newRow("converting at 0 has no percentage") << "Converting raw files" << 0 << -1;
        QTest::newRow("converting at 100 has no percentage") << "Converting raw files" << 100 << -1;
        QTest::newRow("converting at 50 shows it") << "Converting raw files" << 50 << 50;
        QTest::newRow("other steps show it") << "Writing SDF" << 0 << 0;
    }
    void shownPercent()
    {
        QFETCH(QString, message);
        QFETCH(int, progress);
        QFETCH(int, shown);
        MergentProgress reply;
        reply.message = message;
        reply.progress = progress;
        QCOMPARE(HMergentWorker::ShownPercent(reply), shown);
    }

    void unitPath()
    {
        QCOMPARE(HMergentWorker::UnitPath("/usr/share/drune/home/p/ip1/merged.sdf"), QStringLiteral("HOME/p/ip1/merged.sdf"));
        QCOMPARE(HMergentWorker::UnitPath("/tmp/p/ip1/merged.sdf"), QStringLiteral("/tmp/p/ip1/merged.sdf"));
    }

    void errorText()
    {
        QCOMPARE(HMergentGrpc::ErrorText("bad", 0x1a), QStringLiteral("ERROR: bad (0x0000001a)"));
    }
};

ZAR_TEST(MergentClientTest)
#include "tst_mergentclient.moc"
