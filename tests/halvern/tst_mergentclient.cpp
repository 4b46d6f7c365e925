// The client of the fusion service against a service of the test's own on
// loopback: the configuration as a start message and 1 MiB chunks, the
// caller's uuid on every call, refusals as result entries, one close, a
// deadline on every call and a canceller that ends the call in flight; and
// the texts the fusion run derives from progress replies and unit paths.

#include "SilentFusionTool.h"
#include "ZarTest.h"

#include "halvern/HCallCanceller.h"
#include "halvern/HMergent.h"

#include "Mergent.grpc.pb.h"

#include <QMutex>
#include <QTemporaryDir>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <thread>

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
    SilentFusionTool silentTool;

    static QString WriteFile(const QTemporaryDir& dir, const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("run.mgc"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        QVERIFY(server && port > 0);
        QVERIFY(silentTool.Start());
    }
    void cleanupTestCase() { server->Shutdown(); }

    // A tool that stops answering: each call fails by its own deadline,
    // naming the tool and the call, and the client is marked as one not to
    // wait for again.
    void silentToolFailsEachCallByItsDeadline_data()
    {
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("configuration") << "LoadProjectFile" << 0x83004003u
                                       << "Failed to send project file '%1'.\nMergent did not answer LoadProjectFile "
                                          "within 300 ms.";
        QTest::newRow("run") << "Run" << 0x83004007u
                             << "Failed to run Mergent. Mergent did not answer Run within 300 ms.";
        QTest::newRow("progress") << "GetProgress" << 0x83004008u
                                  << "Failed to read Mergent progress. Mergent did not answer GetProgress within "
                                     "300 ms.";
        QTest::newRow("close") << "Close" << 0x8300100cu
                               << "Failed to gracefully close the Mergent interface. Mergent did not answer Close "
                                  "within 300 ms.";
    }
    void silentToolFailsEachCallByItsDeadline()
    {
        QFETCH(QString, rpc);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "<Mergent/>");
        silentTool.SetSilent(rpc);
        HMergentGrpc client;
        client.SetCallLimitMs(300);
        QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(silentTool.Port()), CallerUuid).IsEmpty());
        ZarRes res;
        if (rpc == QLatin1String("LoadProjectFile"))
            res = client.LoadProjectFile(path);
        else if (rpc == QLatin1String("Run"))
            res = client.Run();
        else if (rpc == QLatin1String("GetProgress")) {
            MergentProgress progress;
            res = client.GetProgress(progress);
        } else
            res = client.Close();
        QCOMPARE(res.Codes(), QList<quint32>{code});
        QCOMPARE(res.Entry(0).text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
        QVERIFY(client.Unanswered());
        silentTool.SetSilent(QString());
    }

    // A stop cancels the call in flight long before its deadline, and every
    // later one (the destructor's close included) until resumed.
    void cancellerEndsTheCallInFlight()
    {
        auto calls = std::make_shared<HCallCanceller>();
        HMergentGrpc client;
        client.SetCanceller(calls);
        client.SetCallLimitMs(600000);
        QVERIFY(client.Connect(QHostAddress::LocalHost, quint32(silentTool.Port()), CallerUuid).IsEmpty());
        // The calls earlier tests gave up have left.
        QVERIFY(ZarTest::WaitFor([&] { return silentTool.Waiting() == 0; }));
        silentTool.SetSilent(QStringLiteral("GetProgress"));
        std::atomic<bool> returned{false};
        ZarRes res;
        std::thread caller([&] {
            MergentProgress progress;
            res = client.GetProgress(progress);
            returned = true;
        });
        const bool held = ZarTest::WaitFor([&] { return silentTool.Waiting() == 1; });
        calls->CancelAll();
        const bool ended = ZarTest::WaitFor([&] { return returned.load(); });
        caller.join();
        QVERIFY(held);
        QVERIFY(ended);
        QCOMPARE(res.Codes(), QList<quint32>{0x83004008u});
        QVERIFY(!client.Unanswered());
        // Still cancelled: a close to the silent tool ends at once.
        silentTool.SetSilent(QStringLiteral("Close"));
        QCOMPARE(client.Close().Codes(), QList<quint32>{0x8300100cu});
        silentTool.SetSilent(QString());
    }

    void sendDeadlineGrowsWithTheConfiguration_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("limitMs");
        QTest::newRow("an empty file gets the call's limit") << qint64(0) << qint64(15000);
        QTest::newRow("a second more for each 256 KiB") << qint64(262144) << qint64(16000);
        QTest::newRow("10 MiB") << qint64(10485760) << qint64(55000);
    }
    void sendDeadlineGrowsWithTheConfiguration()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, limitMs);
        QCOMPARE(HMergentGrpc::SendLimitMs(bytes, 15000), limitMs);
    }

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
