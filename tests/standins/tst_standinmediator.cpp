// The stand-in host mediator as a process, the way a development run starts
// it: it tells its port, answers Ping, prints every announcement and
// refuses to share its port with a second mediator.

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

}  // namespace

class StandinMediatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void announcementsArePrinted()
    {
        QProcess mediator;
        mediator.start(Program(), {QStringLiteral("--port"), QStringLiteral("0")});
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

        // A second mediator on the same port ends with an error.
        QProcess second;
        second.start(Program(), {QStringLiteral("--port"), QString::number(port)});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("cannot listen"));

        mediator.kill();
        mediator.waitForFinished(10000);
    }
};

ZAR_TEST(StandinMediatorTest)
#include "tst_standinmediator.moc"
