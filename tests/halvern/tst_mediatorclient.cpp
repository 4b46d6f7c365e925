// Halvern's host mediator client against nothing, against the stand-in
// mediator that cannot start a program, and end to end: the stand-in starts
// a real unit-client instance whose scripting service answers on the port
// the client was given.

#include "ZarTest.h"

#include "halvern/HCapture.h"
#include "halvern/HalvernCfg.h"
#include "halvern/MediatorClient.h"
#include "standins/mediator/MediatorStandin.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>

namespace {

// A loopback port nobody listens on.
quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList CallsOf(const MediatorStandin& mediator, QStringList* uuids)
{
    QStringList rpcs;
    for (const MediatorStandin::Call& call : mediator.Calls()) {
        rpcs << call.rpc;
        uuids->append(call.clientUuid);
    }
    return rpcs;
}

}  // namespace

class MediatorClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The client edition started by the stand-in checks for no update.
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void texts()
    {
        HalvernCfg project;
        MediatorClient client(&project);
        QCOMPARE(client.Target(QHostAddress(QStringLiteral("192.0.2.5"))), QStringLiteral("192.0.2.5:7001"));
        QCOMPARE(client.Target(QHostAddress(QStringLiteral("2001:db8::5"))), QStringLiteral("[2001:db8::5]:7001"));
        QCOMPARE(client.ClientUuid().size(), 36);
        QVERIFY(!client.ClientUuid().contains(QLatin1Char('{')));
        QCOMPARE(MediatorClient::ErrorText(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down")),
                 QStringLiteral("ERROR: down (0x0000000e)"));
        // Without Connect nothing is sent and nothing fails.
        quint32 port = 5;
        QVERIFY(client.StartRemoteClient(port).IsEmpty());
        QCOMPARE(port, 5u);
    }

    void noMediatorListening()
    {
        HalvernCfg project;
        MediatorClient client(&project);
        client.SetMediatorPort(UnusedPort());
        quint32 port = 99;
        const ZarRes res = client.RequestRemoteClient(QHostAddress::LocalHost, port);
        QCOMPARE(res.Codes(), (QList<quint32>{0x83002004, 0x83002005}));
        QCOMPARE(port, 0u);
        QVERIFY(res.Entry(0).text.startsWith(QLatin1String("Failed to connect client channel for the Mediator.\n")));
        QVERIFY(res.Entry(0).text.endsWith(QLatin1String("(0x0000000e)")));
        QCOMPARE(res.Entry(0).severity, 4);
    }

    // A unit on the IPv6 loopback is reached as well.
    void ipv6Host()
    {
        MediatorStandin mediator;
        if (!mediator.Start(QStringLiteral("[::1]"), 0, 0))
            QSKIP("No IPv6 loopback here.");
        HalvernCfg project;
        MediatorClient client(&project);
        client.SetMediatorPort(mediator.HostPort());
        quint32 port = 0;
        const ZarRes res = client.RequestRemoteClient(QHostAddress::LocalHostIPv6, port);
        // Reached: the stand-in has no program to start.
        QCOMPARE(res.Codes(), QList<quint32>{0x83002006});
    }

    void startThatFailsStillUnregisters_data()
    {
        QTest::addColumn<bool>("mergent");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<QString>("text");
        QTest::newRow("unit client") << false << quint32(0x83002006) << "StartNewHost"
                                     << "Failed to start remote Probe Client on port 0.\nERROR: ";
        QTest::newRow("fusion tool") << true << quint32(0x83002007) << "StartMergent"
                                     << "Failed to start remote Mergent on port 0.\nERROR: ";
    }
    void startThatFailsStillUnregisters()
    {
        QFETCH(bool, mergent);
        QFETCH(quint32, code);
        QFETCH(QString, rpc);
        QFETCH(QString, text);
        MediatorStandin mediator;  // no programs to start
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HalvernCfg project;
        project.SetMode(HalvernCfg::Probe);
        MediatorClient client(&project);
        client.SetMediatorPort(mediator.HostPort());
        quint32 port = 99;
        const ZarRes res = mergent ? client.RequestRemoteMergent(QHostAddress::LocalHost, port)
                                   : client.RequestRemoteClient(QHostAddress::LocalHost, port);
        QCOMPARE(res.Codes(), QList<quint32>{code});
        QVERIFY2(res.Entry(0).text.startsWith(text), qPrintable(res.Entry(0).text));
        QCOMPARE(port, 0u);
        QStringList uuids;
        QCOMPARE(CallsOf(mediator, &uuids), (QStringList{"ClientConnect", rpc, "ClientDisconnect"}));
        QCOMPARE(uuids, (QStringList{client.ClientUuid(), client.ClientUuid(), client.ClientUuid()}));
        QVERIFY(mediator.ConnectedClients().isEmpty());
    }

    void eachRequestHasItsOwnUuid()
    {
        MediatorStandin mediator;
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HalvernCfg project;
        QStringList sent;
        for (int i = 0; i < 2; ++i) {
            MediatorClient client(&project);
            client.SetMediatorPort(mediator.HostPort());
            quint32 port = 0;
            client.RequestRemoteClient(QHostAddress::LocalHost, port);
            sent << client.ClientUuid();
        }
        QStringList uuids;
        CallsOf(mediator, &uuids);
        QCOMPARE(uuids, (QStringList{sent[0], sent[0], sent[0], sent[1], sent[1], sent[1]}));
        QVERIFY(sent[0] != sent[1]);
    }

    // As the session connection meets it in Drune mode: a started unit
    // client on the returned port answers its scripting service.
    void startsARealUnitClient()
    {
        MediatorStandin mediator;
        mediator.SetClientProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient"));
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        MediatorClient client(&project);
        client.SetMediatorPort(mediator.HostPort());
        quint32 port = 0;
        const ZarRes res = client.RequestRemoteClient(QHostAddress::LocalHost, port);
        QVERIFY2(!res.HasError(), res.IsEmpty() ? "" : qPrintable(res.Entry(0).text));
        QVERIFY(port > 0 && port <= 0xFFFF);
        QCOMPARE(mediator.StartedProcesses().size(), 1);

        auto stub = pythonGrpc::PythonGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
        // It serves the client that had it started, which names its uuid.
        for (const QString& named : {QString(), QUuid::createUuid().toString(QUuid::WithoutBraces), client.ClientUuid()}) {
            grpc::ClientContext context;
            if (!named.isEmpty())
                context.AddMetadata("console-uuid", named.toStdString());
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            pythonGrpc::PingRequest ping;
            ping.set_pingid(12);
            pythonGrpc::PingReply pong;
            const grpc::Status status = stub->Ping(&context, ping, &pong);
            if (named != client.ClientUuid()) {
                QCOMPARE(status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
                continue;
            }
            QVERIFY(status.ok());
            QCOMPARE(pong.pongid(), 12u);
        }
        grpc::ClientContext context;
        context.AddMetadata("console-uuid", client.ClientUuid().toStdString());
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        pythonGrpc::Success closed;
        QVERIFY(stub->Close(&context, pythonGrpc::Empty(), &closed).ok());
    }

    // A unit's host runs its programs in its own folder and environment.
    void startedClientGetsTheHostsFolderAndEnvironment()
    {
        QTemporaryDir host;
        QFile portFile(host.filePath(QStringLiteral("port.txt")));
        QVERIFY(portFile.open(QIODevice::WriteOnly) && portFile.write("4321") == 4);
        portFile.close();
        MediatorStandin mediator;
        mediator.SetClientProgram(ZarTest::BinaryDir() + QStringLiteral("/tests/halvern_handshake_client"));
        mediator.SetHostFolder(host.path());
        // Only the started program sees the variable, and finds the file
        // only in the host's folder.
        QVERIFY(qEnvironmentVariableIsEmpty("ZAR_TEST_HANDSHAKE_FILE"));
        mediator.SetClientEnvironment({QStringLiteral("ZAR_TEST_HANDSHAKE_FILE=port.txt")});
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0, 0));
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        MediatorClient client(&project);
        client.SetMediatorPort(mediator.HostPort());
        quint32 port = 0;
        const ZarRes res = client.RequestRemoteClient(QHostAddress::LocalHost, port);
        QVERIFY2(!res.HasError(), res.IsEmpty() ? "" : qPrintable(res.Entry(0).text));
        QCOMPARE(port, 4321u);
    }

    void captureTakesTheMediatorPortOfATestRun_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<quint16>("port");
        QTest::newRow("unset: the hosts' port") << QByteArray() << quint16(7001);
        QTest::newRow("a port is taken") << QByteArray("7301") << quint16(7301);
        QTest::newRow("above 65535 is ignored") << QByteArray("70000") << quint16(7001);
        QTest::newRow("0 is ignored") << QByteArray("0") << quint16(7001);
        QTest::newRow("a word is ignored") << QByteArray("port") << quint16(7001);
    }
    void captureTakesTheMediatorPortOfATestRun()
    {
        QFETCH(QByteArray, value);
        QFETCH(quint16, port);
        const QByteArray before = qgetenv("ZAR_TEST_MEDIATOR_PORT");
        if (value.isEmpty())
            qunsetenv("ZAR_TEST_MEDIATOR_PORT");
        else
            qputenv("ZAR_TEST_MEDIATOR_PORT", value);
        HalvernCfg project;
        HCapture capture(&project);
        if (before.isEmpty())
            qunsetenv("ZAR_TEST_MEDIATOR_PORT");
        else
            qputenv("ZAR_TEST_MEDIATOR_PORT", before);
        QCOMPARE(capture.MediatorPort(), port);
    }
};

ZAR_TEST(MediatorClientTest)
#include "tst_mediatorclient.moc"
