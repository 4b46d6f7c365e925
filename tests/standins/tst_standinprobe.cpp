// The probe server stand-in (ZpServer) as a process: a shut-down waits the
// delay it was asked for, and one it cannot keep is refused.

#include "ZarTest.h"

#include "DmtGrpc.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QProcess>
#include <QRegularExpression>

#include <chrono>

namespace {

class ProbeServerProcess
{
public:
    ~ProbeServerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool Start()
    {
        process.start(ZarTest::BinaryDir() + QStringLiteral("/bin/ZpServer"), {QStringLiteral("--port"), QStringLiteral("0")});
        if (!process.waitForStarted(10000))
            return false;
        const QRegularExpression ready(QStringLiteral("ZpServer ready port=(\\d+)"));
        QByteArray output;
        return ZarTest::WaitFor(
            [&] {
                output += process.readAllStandardOutput();
                const QRegularExpressionMatch match = ready.match(QString::fromLatin1(output));
                port = match.hasMatch() ? match.captured(1).toInt() : 0;
                return port != 0 || process.state() == QProcess::NotRunning;
            },
            15000) &&
               port != 0;
    }

    // The reply's success, false when the call failed.
    bool ShutDown(qint32 delay)
    {
        auto stub = dmtGrpc::DmtGrpc::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        dmtGrpc::ShutDownRequest req;
        req.set_delay(delay);
        dmtGrpc::ShutDownReply reply;
        return stub->ShutDown(&ctx, req, &reply).ok() && reply.success();
    }

    bool Answers()
    {
        auto stub = dmtGrpc::DmtGrpc::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        dmtGrpc::VersionReply reply;
        return stub->GetVersion(&ctx, dmtGrpc::VersionRequest(), &reply).ok();
    }

    QProcess process;
    int port = 0;
};

}  // namespace

class StandinProbeServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The delay is in seconds: past INT_MAX milliseconds it would wrap into
    // some other delay (2147484 s came out as never).
    void shutDownDelays_data()
    {
        QTest::addColumn<qint32>("delay");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the first delay past INT_MAX ms") << 2147484 << false;
        QTest::newRow("the largest 32-bit delay") << 2147483647 << false;
        QTest::newRow("the longest it keeps") << 2147483 << true;
    }
    void shutDownDelays()
    {
        QFETCH(qint32, delay);
        QFETCH(bool, accepted);
        ProbeServerProcess server;
        QVERIFY(server.Start());
        QCOMPARE(server.ShutDown(delay), accepted);
        // Either way it runs on: refused, or waiting some 24 days.
        QVERIFY(server.Answers());
        QVERIFY(server.process.state() == QProcess::Running);
    }

    void shutDownAtOnceEnds()
    {
        ProbeServerProcess server;
        QVERIFY(server.Start());
        QVERIFY(server.ShutDown(0));
        QVERIFY(server.process.waitForFinished(15000));
        QCOMPARE(server.process.exitCode(), 0);
    }
};

ZAR_TEST(StandinProbeServerTest)
#include "tst_standinprobe.moc"
