// Messages from the unit: the message stream, the callback server that
// replaces it, and the shared registry of the callback servers' ports.

#include "StandinFixture.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcMessageStream.h"
#include "unitclient/DcPortRegistry.h"

#include "DmtGrpc.grpc.pb.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTextStream>

#include <grpcpp/grpcpp.h>

using namespace StandinFixture;

namespace {

// A port free right now, as the first port of a test's registry.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool HasLinkState(const QSignalSpy& spy, quint32 logicalUnit, bool up)
{
    for (const QList<QVariant>& args : spy) {
        const DcUnitMessage m = args.at(0).value<DcUnitMessage>();
        if (m.kind == DcUnitMessage::IpLinkState && m.logicalUnitUuid == logicalUnit && m.linkUp == up)
            return true;
    }
    return false;
}

}  // namespace

class DcMessageStreamTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void streamCarriesLinkState()
    {
        auto unit = Start(QStringLiteral("stream"));
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        DcMessageStream stream(client.get());
        QSignalSpy messages(&stream, &DcMessageStream::UnitMessage);
        QSignalSpy failures(&stream, &DcMessageStream::StreamFailure);
        VERIFY_OK(stream.Start());
        QVERIFY(stream.IsRunning());
        QVERIFY(!stream.UsesInterrupts());

        VERIFY_OK(client->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        QVERIFY(ZarTest::WaitFor([&] { return HasLinkState(messages, LogicalUnitUuid, true); }, 20000));

        // The unit going away ends the stream with one failure report.
        unit->Kill();
        QVERIFY(ZarTest::WaitFor([&] { return failures.count() == 1; }, 20000));
        QVERIFY(failures.first().at(0).toString().contains(QStringLiteral("0x90010008")));
        QVERIFY(!stream.IsRunning());

        // The stream starts again once the client reaches a unit, without
        // being stopped first.
        auto second = Start(QStringLiteral("stream-again"));
        QVERIFY(second);
        client->ReleaseStub();
        VERIFY_OK(client->CreateStub(Loopback(), second->DmtPort()));
        VERIFY_OK(client->ConnectUser(UserName, HashPassword(UserPassword), Loopback(), second->DmtPort()));
        VERIFY_OK(stream.Start());
        QVERIFY(stream.IsRunning());
        messages.clear();
        VERIFY_OK(client->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        QVERIFY(ZarTest::WaitFor([&] { return HasLinkState(messages, LogicalUnitUuid, true); }, 20000));

        stream.Stop();
        QCOMPARE(failures.count(), 1);
    }

    void stoppedStreamIsNoFailure()
    {
        auto unit = Start(QStringLiteral("stream-stop"));
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        DcMessageStream stream(client.get());
        QSignalSpy failures(&stream, &DcMessageStream::StreamFailure);
        VERIFY_OK(stream.Start());
        stream.Stop();
        QVERIFY(!stream.IsRunning());
        VERIFY_OK(client->DisconnectUser());
        QCoreApplication::processEvents();
        QCOMPARE(failures.count(), 0);
        // Without a logged-in user there is nothing to stream.
        QVERIFY(stream.Start().HasCode(DcErr::NotConnected));
    }

    void unitWithoutStreamCallsBack()
    {
        QJsonObject config = Config();
        config[QStringLiteral("messageStream")] = false;
        auto unit = Start(QStringLiteral("callbacks"), config);
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        DcMessageStream stream(client.get());
        stream.interruptBindAddress = QStringLiteral("127.0.0.1");
        stream.portRegistryFile = ZarTest::ScratchDir() + QStringLiteral("/callbacks-ports.cfg");
        stream.firstInterruptPort = FreePort();
        QSignalSpy messages(&stream, &DcMessageStream::UnitMessage);
        VERIFY_OK(stream.Start());
        QVERIFY(stream.UsesInterrupts());
        QVERIFY(stream.InterruptPort() > 0);
        DcPortRegistry registry(stream.portRegistryFile, stream.firstInterruptPort);
        QCOMPARE(registry.Held(), QList<quint16>{stream.InterruptPort()});

        VERIFY_OK(client->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        QVERIFY(ZarTest::WaitFor([&] { return HasLinkState(messages, LogicalUnitUuid, true); }, 20000));

        // Anyone else calling the callback server is turned away.
        auto stub = dmtGrpc::DmtCallback::NewStub(grpc::CreateChannel(
            "127.0.0.1:" + std::to_string(stream.InterruptPort()), grpc::InsecureChannelCredentials()));
        grpc::ClientContext ctx;
        dmtGrpc::UnitMessage forged;
        forged.mutable_iplinkstate()->set_logicalunituuid(LogicalUnitUuid);
        forged.mutable_iplinkstate()->set_linkup(false);
        forged.set_token("guess");
        dmtGrpc::InterruptReply reply;
        QCOMPARE(int(stub->Interrupt(&ctx, forged, &reply).error_code()), int(grpc::StatusCode::PERMISSION_DENIED));
        QCoreApplication::processEvents();
        QVERIFY(!HasLinkState(messages, LogicalUnitUuid, false));

        stream.Stop();
        QVERIFY(!stream.UsesInterrupts());
        QVERIFY(registry.Held().isEmpty());
    }
};

class DcPortRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portsAreSharedAndFreed()
    {
        const QString file = ZarTest::ScratchDir() + QStringLiteral("/ports.cfg");
        const quint16 first = 40000;
        // A port held by a process that no longer runs is free again; one
        // held by a running process is skipped.
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            QTextStream out(&f);
            out << first << " 2147483646\n" << (first + 1) << ' ' << QCoreApplication::applicationPid() << '\n';
        }
        DcPortRegistry registry(file, first, 8);
        QCOMPARE(registry.Held(), QList<quint16>{quint16(first + 1)});
        QList<quint16> offered;
        // The first offer is refused (as a port another program holds).
        ZarResV<quint16> port = registry.Acquire([&](quint16 p) -> quint16 {
            offered.append(p);
            return offered.size() == 1 ? 0 : p;
        });
        VERIFY_OK(port);
        QCOMPARE(offered, (QList<quint16>{first, quint16(first + 2)}));
        QCOMPARE(port.value, quint16(first + 2));
        ZarResV<quint16> second = registry.Acquire([](quint16 p) { return p; });
        QCOMPARE(second.value, first);
        registry.Release(port.value);
        QCOMPARE(registry.Held(), (QList<quint16>{quint16(first + 1), first}));

        DcPortRegistry full(file, first, 2);
        QVERIFY(full.Acquire([](quint16) -> quint16 { return 0; }).HasCode(DcErr::NoFreePort));
    }
};

ZAR_TEST(DcMessageStreamTest)
ZAR_TEST(DcPortRegistryTest)
#include "tst_dcmessages.moc"
