// The maintenance service and the start-up checks: ping, restart, system
// update, init state and version, against stand-in unit processes.

#include "StandinFixture.h"

#include "unitclient/DcDruneVersion.h"
#include "unitclient/DcEmergency.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcKhClient.h"
#include "unitclient/DcMessageStream.h"

#include "KhGrpc.grpc.pb.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>

#include <grpcpp/grpcpp.h>

using namespace StandinFixture;

namespace {

constexpr int StartupMs = 3000;

ZarRes Restart(const DruneStandinProcess& unit, const QString& user, const QString& password,
               QStringList* messages = nullptr)
{
    DcEmergencyRestart restart;
    restart.action = DcEmergencyRestart::RestartSoftware;
    restart.address = Loopback();
    restart.port = unit.KhPort();
    restart.userName = user;
    restart.password = HashPassword(password);
    QObject::connect(&restart, &DcEmergencyRestart::Log, &restart,
                     [messages](QString text, ZarLog::MessageType, bool) {
                         if (messages)
                             messages->append(text);
                     });
    return restart.Run();
}

}  // namespace

class DcMaintenanceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;

private Q_SLOTS:
    void initTestCase()
    {
        QJsonObject config = Config();
        config[QStringLiteral("startupMs")] = StartupMs;
        unit = Start(QStringLiteral("maintenance"), config);
        QVERIFY(unit);
    }
    void cleanupTestCase() { unit.reset(); }

    void initStateWaitEndsWhenUp()
    {
        DcDruneVersion version;
        DcDruneVersion::InitState state;
        VERIFY_OK(version.QueryInitState(Loopback(), false, state, unit->DmtPort()));
        QVERIFY(state.connected);
        QVERIFY(state.featureImplemented);
        QCOMPARE(state.queries, 1);
        if (!state.upAndRunning)
            QCOMPARE(state.message, QStringLiteral("The Drune is starting."));

        DcDruneVersion::InitState waited;
        VERIFY_OK(version.QueryInitState(Loopback(), true, waited, unit->DmtPort()));
        QVERIFY(waited.upAndRunning);
        QCOMPARE(waited.message, QStringLiteral("The Drune is up and running."));
        // The wait ended with the first "up" answer, not after all 50.
        QVERIFY(waited.queries < version.maxQueries);
    }

    void unreachableUnitIsNotConnected()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        DcDruneVersion version;
        DcDruneVersion::InitState state;
        ZarRes res = version.QueryInitState(Loopback(), true, state, port);
        QVERIFY(res.HasError());
        QVERIFY(!state.connected);
        QCOMPARE(state.queries, 0);
    }

    void pingAnswersWithId()
    {
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QString name;
        QString serial;
        VERIFY_OK(client.Ping(4711, 1000, &name, &serial));
        QCOMPARE(name, QStringLiteral("Drune Stand-in"));
        QCOMPARE(serial, QStringLiteral("DRS-0001"));
    }

    void restartNeedsAdministrator()
    {
        ZarRes res = Restart(*unit, UserName, UserPassword);
        QVERIFY2(res.HasCode(DcErr::AdminRequired), qPrintable(Text(res)));
        res = Restart(*unit, AdminName, QStringLiteral("wrong"));
        QVERIFY(res.HasCode(DcErr::LoginRefused));
        res = Restart(*unit, QStringLiteral("nobody"), AdminPassword);
        QVERIFY(res.HasCode(DcErr::LoginRefused));
    }

    void restartAsAdministrator()
    {
        DcDruneVersion version;
        DcDruneVersion::InitState state;
        VERIFY_OK(version.QueryInitState(Loopback(), true, state, unit->DmtPort()));
        QVERIFY(state.upAndRunning);

        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        DcMessageStream stream(client.get());
        QSignalSpy messages(&stream, &DcMessageStream::UnitMessage);
        VERIFY_OK(stream.Start());

        QStringList log;
        VERIFY_OK(Restart(*unit, AdminName, AdminPassword, &log));
        QVERIFY(log.contains(QStringLiteral("Restarting the Drune software...")));

        // Connected users are told to close and are logged out.
        QVERIFY(ZarTest::WaitFor(
            [&] {
                for (const QList<QVariant>& args : messages)
                    if (args.at(0).value<DcUnitMessage>().closeClient)
                        return true;
                return false;
            },
            20000));
        quint32 count = 0;
        QVERIFY(client->SessionCount(count).HasCode(DcErr::UserNotConnected));

        // The unit starts again and is up after its start-up time.
        VERIFY_OK(version.QueryInitState(Loopback(), false, state, unit->DmtPort()));
        QVERIFY(!state.upAndRunning);
        VERIFY_OK(version.QueryInitState(Loopback(), true, state, unit->DmtPort()));
        QVERIFY(state.upAndRunning);
        QVERIFY(state.queries > 1);
        Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
    }

    void systemUpdateIsReceived()
    {
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QByteArray archive = UpdateFile(QByteArray(int(2.5 * 1024 * 1024), 'u'));
        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QStringList messages;
        VERIFY_OK(client.SystemUpdate(buffer, archive.size(), false,
                                      [&](const QString& text, int) { messages.append(text); }));
        QVERIFY(messages.contains(QStringLiteral("System update done.")));
        QFile stored(unit->StorageFolder() + QStringLiteral("/update/update.duf"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), archive);

        QBuffer empty;
        QVERIFY(empty.open(QIODevice::ReadOnly));
        QVERIFY(client.SystemUpdate(empty, 0, false, {}).HasCode(DcErr::UpdateFailed));
    }
};

// A unit that answers pings with the wrong id and runs another version.
class DcOddUnitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrongPongAndVersion()
    {
        QJsonObject config = Config();
        config[QStringLiteral("pongOffset")] = 1;
        config[QStringLiteral("version")] = QStringLiteral("0.0.1");
        auto unit = Start(QStringLiteral("odd"), config);
        QVERIFY(unit);

        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QVERIFY(client.Ping(4711).HasCode(DcErr::Ping));
        // The restart stops at the failed ping.
        QStringList log;
        ZarRes res = Restart(*unit, AdminName, AdminPassword, &log);
        QVERIFY(res.HasCode(DcErr::Ping));
        QVERIFY(log.isEmpty());

        DcDruneVersion version;
        QSignalSpy logged(&version, &DcDruneVersion::Log);
        ZarResV<bool> same = version.Check(Loopback(), unit->DmtPort());
        VERIFY_OK(same);
        QVERIFY(!same.value);
        QCOMPARE(logged.count(), 1);
        QCOMPARE(logged.first().at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QVERIFY(logged.first().at(2).toBool());
        QVERIFY(logged.first().at(0).toString().contains(QStringLiteral("0.0.1")));
    }
};

// A maintenance service whose update ends without the unit's final reply:
// it takes the whole file, says something, and then fails or just stops.
class BrokenUpdateService final : public khGrpc::KhGrpc::Service
{
public:
    explicit BrokenUpdateService(grpc::Status ending) : ending(std::move(ending)) {}

    grpc::Status SystemUpdate(grpc::ServerContext*,
                              grpc::ServerReaderWriter<khGrpc::SystemUpdateReply, khGrpc::SystemUpdateRequest>* stream)
        override
    {
        khGrpc::SystemUpdateRequest request;
        while (stream->Read(&request)) {
        }
        khGrpc::SystemUpdateReply reply;
        reply.set_message("Installing...");
        stream->Write(reply);
        return ending;
    }

private:
    grpc::Status ending;
};

class DcBrokenUpdateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void updateWithoutFinalReplyFails_data()
    {
        QTest::addColumn<bool>("statusOk");
        QTest::newRow("unit reports an error") << false;
        QTest::newRow("unit just stops") << true;
    }
    void updateWithoutFinalReplyFails()
    {
        QFETCH(bool, statusOk);
        BrokenUpdateService service(statusOk ? grpc::Status::OK
                                             : grpc::Status(grpc::StatusCode::INTERNAL, "installer crashed"));
        grpc::ServerBuilder builder;
        int port = 0;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
        QVERIFY(server && port > 0);

        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), quint32(port)));
        QByteArray archive(1000, 'u');
        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QStringList messages;
        const ZarRes res = client.SystemUpdate(buffer, archive.size(), false,
                                               [&](const QString& text, int) { messages.append(text); });
        QCOMPARE(messages, QStringList{QStringLiteral("Installing...")});
        QVERIFY2(res.HasCode(DcErr::UpdateFailed), qPrintable(Text(res)));
        QCOMPARE(res.HasCode(DcErr::Communication), !statusOk);
        server->Shutdown();
    }
};

ZAR_TEST(DcMaintenanceTest)
ZAR_TEST(DcBrokenUpdateTest)
ZAR_TEST(DcOddUnitTest)
#include "tst_dcmaintenance.moc"
