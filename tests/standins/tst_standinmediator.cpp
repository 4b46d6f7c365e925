// The stand-in host mediator as a process, the way a development run starts
// it: it tells its ports, answers Ping, prints every announcement, registers
// clients on its host port, refuses a start for a client that is not
// registered, and refuses to share its port with a second mediator.

#include "ZarTest.h"

#include "scripting/PythonIntf.h"

#include "Mediator.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <chrono>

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
};

ZAR_TEST(StandinMediatorTest)
#include "tst_standinmediator.moc"
