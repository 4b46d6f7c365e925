// Users, sessions, cards, registers and the unit's own calls against a
// stand-in unit process.

#include "StandinFixture.h"

#include "unitclient/DcDruneVersion.h"
#include "unitclient/DcErrorCodes.h"

#include "DmtGrpc.grpc.pb.h"

#include <QJsonDocument>

#include <grpcpp/grpcpp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace StandinFixture;

namespace {

// A relay on loopback in front of a port whose connections reach the
// target only after a delay: the unit's side of each connection, its
// handshake included, comes late, as from a busy computer or a slow network.
class SlowRelay
{
public:
    SlowRelay(quint16 target, int delayMs) : target(target), delayMs(delayMs)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(listener, 8) != 0)
            return;
        socklen_t length = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        acceptor = std::thread([this] { Accept(); });
    }
    ~SlowRelay()
    {
        stop = true;
        if (acceptor.joinable())
            acceptor.join();
        for (std::thread& t : relays)
            t.join();
        if (listener >= 0)
            ::close(listener);
    }
    quint16 Port() const { return port; }

private:
    static sockaddr_in Loopback(quint16 port)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        return addr;
    }
    void Accept()
    {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0)
                relays.emplace_back([this, client] { Relay(client); });
        }
    }
    void Relay(int client)
    {
        // The injected fault: nothing of the target reaches the client yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(target);
        if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            char buffer[16384];
            while (!stop) {
                pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(p, 2, 50) <= 0)
                    continue;
                bool open = true;
                for (int i = 0; i < 2 && open; ++i) {
                    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                    open = n > 0 && ::send(p[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) == n;
                }
                if (!open)
                    break;
            }
        }
        if (server >= 0)
            ::close(server);
        ::close(client);
    }

    const quint16 target;
    const int delayMs;
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    std::vector<std::thread> relays;
};

}  // namespace

class DcConnectionTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;

private Q_SLOTS:
    void initTestCase()
    {
        // The cases try wrong passwords on purpose, more of them from this
        // one address than the unit takes without a delay.
        QJsonObject config = Config();
        config[QStringLiteral("loginFreeFailures")] = 1000;
        unit = Start(QStringLiteral("connection"), config);
        QVERIFY(unit);
    }
    void cleanupTestCase() { unit.reset(); }

    void loginChecksDigest()
    {
        ZarRes res;
        auto admin = Connect(*unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        QVERIFY(admin->IsUserConnected());
        QCOMPARE(admin->UserRole(), 1);
        QVERIFY(admin->UserId() != 0);

        auto wrong = Connect(*unit, AdminName, QStringLiteral("guess"), &res);
        QVERIFY(res.HasError());
        QVERIFY(res.HasCode(DcErr::LoginRefused));
        QVERIFY(!wrong->IsUserConnected());

        auto unknown = Connect(*unit, QStringLiteral("mallory"), AdminPassword, &res);
        QVERIFY(res.HasCode(DcErr::LoginRefused));

        // A standard user cannot open an administrator connection.
        DcGrpcClient client;
        VERIFY_OK(client.CreateStub(Loopback(), unit->DmtPort()));
        QVERIFY(client.CreateStub(Loopback(), unit->DmtPort()).HasCode(DcErr::StubExists));
        res = client.ConnectUser(UserName, HashPassword(UserPassword), Loopback(), unit->DmtPort(), true);
        QVERIFY(res.HasCode(DcErr::AdminRequired));

        // After logging out, the user's id is refused.
        const quint32 id = admin->UserId();
        VERIFY_OK(admin->DisconnectUser());
        QVERIFY(!admin->IsUserConnected());
        QVERIFY(admin->DisconnectUser(id).HasCode(DcErr::UserNotConnected));
    }

    void sessionsAreReadAndUsed()
    {
        QList<DcCfgSession*> sessions;
        VERIFY_OK(DcReadSessions(Loopback(), unit->DmtPort(), UserName, HashPassword(UserPassword), sessions));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first()->uuid, SessionUuid);
        QCOMPARE(sessions.first()->name, QStringLiteral("Bench"));
        QCOMPARE(sessions.first()->logicalUnits.size(), 1);
        const DcCfgLogicalUnit lu = sessions.first()->LogicalUnits().first();
        QCOMPARE(lu.uuid, LogicalUnitUuid);
        QCOMPARE(lu.connectorIds.value(0), qMakePair(quint16(2), quint16(3)));
        QCOMPARE(lu.memory, 2048u);
        QCOMPARE(lu.UsedLanes(), (QList<quint32>{0, 1}));
        qDeleteAll(sessions);
        sessions.clear();
        QVERIFY(DcReadSessions(Loopback(), unit->DmtPort(), UserName, HashPassword(QStringLiteral("x")), sessions)
                    .HasCode(DcErr::LoginRefused));

        ZarRes res;
        auto alice = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        auto alice2 = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        auto admin = Connect(*unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);

        QString folder;
        VERIFY_OK(alice->SessionUse(SessionUuid, DcGrpcClient::SessionConnect, &folder));
        QCOMPARE(folder, QStringLiteral("HOME/sessions/session_7"));
        QString again;
        VERIFY_OK(alice->SessionTargetFolder(SessionUuid, again));
        QCOMPARE(again, folder);
        DcCfgSession state;
        VERIFY_OK(admin->SessionInfoByUuid(SessionUuid, state));
        QVERIFY(state.state.inUse);
        QCOMPARE(state.state.userName, UserName);
        QCOMPARE(state.state.clientUuid, DcClientName::Uuid());

        // In use by another connection: refused, also for a plain release.
        QVERIFY(admin->SessionUse(SessionUuid, DcGrpcClient::SessionConnect).HasCode(DcErr::SessionInUse));
        QVERIFY(admin->SessionUse(SessionUuid, DcGrpcClient::SessionDisconnect).HasCode(DcErr::SessionInUse));
        // The same user takes it over by reconnecting.
        VERIFY_OK(alice2->SessionUse(SessionUuid, DcGrpcClient::SessionReconnect));
        // An administrator may force it free.
        VERIFY_OK(admin->SessionUse(SessionUuid, DcGrpcClient::SessionDisconnectForce));
        VERIFY_OK(admin->SessionInfoByUuid(SessionUuid, state));
        QVERIFY(!state.state.inUse);
        QVERIFY(alice->SessionUse(99, DcGrpcClient::SessionConnect).HasCode(DcErr::SessionUnknown));

        // Logging out releases the sessions the user held.
        VERIFY_OK(alice->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        VERIFY_OK(alice->DisconnectUser());
        VERIFY_OK(admin->SessionInfoByUuid(SessionUuid, state));
        QVERIFY(!state.state.inUse);

        // Administration of sessions needs an administrator.
        DcCfgSession extra;
        VERIFY_OK(admin->SessionNewUuid(extra.uuid));
        QCOMPARE(extra.uuid, SessionUuid + 1);
        extra.name = QStringLiteral("Extra");
        QVERIFY(alice2->SessionAdd(extra).HasCode(DcErr::AdminRequired));
        VERIFY_OK(admin->SessionAdd(extra));
        quint32 count = 0;
        VERIFY_OK(alice2->SessionCount(count));
        QCOMPARE(count, 2u);
        VERIFY_OK(admin->SessionRemove(extra.uuid));

        // A project file lands beside the logical unit, under its bare name,
        // sent by the session's holder.
        VERIFY_OK(alice2->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        VERIFY_OK(alice2->SendProjectFile(SessionUuid, LogicalUnitUuid, QStringLiteral("C:\\p\\..\\design.dpf"),
                                          QByteArray("<Cfg/>")));
        VERIFY_OK(alice2->SessionInfoByUuid(SessionUuid, state));
        QCOMPARE(state.logicalUnits.first()->projectFilePath,
                 QStringLiteral("HOME/projects/session_7/lu_70/design.dpf"));
        QFile stored(unit->HomeFolder() + QStringLiteral("/projects/session_7/lu_70/design.dpf"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("<Cfg/>"));
    }

    void usersAreAdministered()
    {
        ZarRes res;
        auto admin = Connect(*unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        auto alice = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        QList<DcCfgUser> users;
        VERIFY_OK(alice->GetUsers(users));
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.at(0).userName, AdminName);
        QCOMPARE(users.at(0).RoleText(), QStringLiteral("Administrator"));
        QVERIFY(users.at(1).online);

        DcCfgUser bob;
        bob.userName = QStringLiteral("bob");
        bob.fullName = QStringLiteral("Bob");
        bob.password = HashPassword(QStringLiteral("bob secret"));
        QVERIFY(alice->UserAdd(bob).HasCode(DcErr::AdminRequired));
        VERIFY_OK(admin->UserAdd(bob));
        QVERIFY(admin->UserAdd(bob).HasCode(DcErr::UserExists));
        auto bobClient = Connect(*unit, QStringLiteral("bob"), QStringLiteral("bob secret"), &res);
        VERIFY_OK(res);
        // Own password: only with the current one.
        QVERIFY(bobClient->UserChangePassword(QStringLiteral("bob"), HashPassword(QStringLiteral("x")),
                                              HashPassword(QStringLiteral("new")))
                    .HasCode(DcErr::LoginRefused));
        VERIFY_OK(bobClient->UserChangePassword(QStringLiteral("bob"), HashPassword(QStringLiteral("bob secret")),
                                                HashPassword(QStringLiteral("new"))));
        Connect(*unit, QStringLiteral("bob"), QStringLiteral("new"), &res);
        VERIFY_OK(res);
        bob.role = 1;
        VERIFY_OK(admin->UserEdit(bob));
        VERIFY_OK(admin->UserDelete(QStringLiteral("bob")));
        Connect(*unit, QStringLiteral("bob"), QStringLiteral("new"), &res);
        QVERIFY(res.HasCode(DcErr::LoginRefused));
    }

    void cardsRegistersAndDisk()
    {
        ZarRes res;
        auto admin = Connect(*unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        auto alice = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);

        QList<DcNicInfo> nics;
        VERIFY_OK(alice->GetNics(nics));
        QCOMPARE(nics.size(), 1);
        QCOMPARE(nics.first().name, QStringLiteral("eth0"));
        QCOMPARE(nics.first().address, Loopback());
        const QHostAddress newAddress(QStringLiteral("127.0.0.9"));
        QVERIFY(alice->SetNicAddress(QStringLiteral("eth0"), newAddress, QHostAddress(QStringLiteral("255.0.0.0")),
                                     QHostAddress(QStringLiteral("0.0.0.0")), 0)
                    .HasCode(DcErr::AdminRequired));
        QVERIFY(admin->SetNicAddress(QStringLiteral("eth7"), newAddress, QHostAddress(QStringLiteral("255.0.0.0")),
                                     QHostAddress(QStringLiteral("0.0.0.0")), 0)
                    .HasCode(DcErr::NicNotFound));

        VERIFY_OK(alice->MmrWrite(0x40, 0x12345678, 0xffffffff));
        VERIFY_OK(alice->MmrWrite(0x40, 0x0000ab00, 0x0000ff00));
        quint32 value = 0;
        VERIFY_OK(alice->MmrRead(0x40, value));
        QCOMPARE(value, 0x1234ab78u);
        quint32 data = 0x55;
        VERIFY_OK(alice->MmrAccessProbe(1, 2, 1, 0, 0x10, data, 0xff));
        data = 0;
        VERIFY_OK(alice->MmrAccessProbe(1, 2, 0, 0, 0x10, data, 0));
        QCOMPARE(data, 0x55u);
        data = 7;
        VERIFY_OK(alice->MmrAccessIp(0, 1, 0, 0x20, data, 0xf));
        data = 0;
        VERIFY_OK(alice->MmrAccessIp(0, 0, 0, 0x20, data, 0));
        QCOMPARE(data, 7u);

        quint64 size = 0, used = 0, free = 0;
        quint8 usage = 0;
        VERIFY_OK(alice->DiskUsage(size, used, free, usage));
        QVERIFY(size > 0);
        QCOMPARE(used + free, size);
        QVERIFY(usage <= 100);

        DcUsbProbeInfo probe;
        VERIFY_OK(alice->GetUsbProbeInfo(probe));

        QString version;
        QString name;
        QString serial;
        VERIFY_OK(alice->GetVersion(version, &name, &serial));
        QCOMPARE(version, DcDruneVersion::ClientVersion());
        QCOMPARE(serial, QStringLiteral("DRS-0001"));
    }

    void shutDownNeedsAdministrator()
    {
        ZarRes res;
        auto alice = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        QVERIFY(alice->ShutDown(0, false).HasCode(DcErr::AdminRequired));
        QVERIFY(unit->IsRunning());
    }

    // A unit whose side of the connection is slow to start (a busy
    // computer, a slow network) is still reached: the first call waits for
    // the handshake within its own deadline instead of failing at once.
    void slowHandshakeStillConnects()
    {
        SlowRelay relay(unit->DmtPort(), 1000);
        QVERIFY(relay.Port() != 0);
        DcGrpcClient client;
        VERIFY_OK(client.CreateStub(Loopback(), relay.Port()));
        QString message;
        bool up = false;
        DcGrpcClient::CallStatus status = DcGrpcClient::CallStatus::Other;
        VERIFY_OK(client.GetInitState(message, up, &status, 10000));
        QCOMPARE(int(status), int(DcGrpcClient::CallStatus::Ok));
        QVERIFY(up);
        VERIFY_OK(client.ConnectUser(UserName, HashPassword(UserPassword), Loopback(), relay.Port()));
        QVERIFY(client.IsUserConnected());
        VERIFY_OK(client.DisconnectUser());
    }

    // Capture calls from a caller that is not logged in are answered, and
    // refused.
    void captureCallsNeedALoggedInUser()
    {
        auto stub = dmtGrpc::DmtGrpc::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(unit->DmtPort()), grpc::InsecureChannelCredentials()));
        grpc::ClientContext ctx;
        dmtGrpc::CaptureUnitRequest req;
        req.set_userid(987654);
        dmtGrpc::CaptureStateReply reply;
        QVERIFY(stub->CaptureState(&ctx, req, &reply).ok());
        QVERIFY(!reply.success());
        grpc::ClientContext ctx2;
        dmtGrpc::CaptureDeleteRequest del;
        del.set_userid(987654);
        dmtGrpc::SuccessReply delReply;
        QVERIFY(stub->CaptureDelete(&ctx2, del, &delReply).ok());
        QVERIFY(!delReply.success());
    }
};

// Shutting the unit down ends its process: a unit of its own.
class DcShutDownTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void administratorShutsDown()
    {
        auto unit = Start(QStringLiteral("shutdown"));
        QVERIFY(unit);
        ZarRes res;
        auto admin = Connect(*unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        qint64 pid = 0;
        VERIFY_OK(admin->ShutDown(0, true, &pid));
        QVERIFY(pid > 0);
        QVERIFY(unit->WaitForExit(20000));
        admin->SetDeadline(3000);
        QList<DcCfgUser> users;
        QVERIFY(admin->GetUsers(users).HasCode(DcErr::Communication));
    }
};

// The demo configuration that README and ./run.sh use stays loadable.
class DcDemoUnitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoConfigurationServes()
    {
        QFile file(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-unit.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(!config.isEmpty());
        auto unit = Start(QStringLiteral("demo"), config);
        QVERIFY(unit);
        QList<DcCfgSession*> sessions;
        VERIFY_OK(DcReadSessions(Loopback(), unit->DmtPort(), QStringLiteral("demo"), HashPassword(QStringLiteral("demo")),
                                 sessions));
        QCOMPARE(sessions.size(), 1);
        qDeleteAll(sessions);
    }
};

ZAR_TEST(DcConnectionTest)
ZAR_TEST(DcDemoUnitTest)
ZAR_TEST(DcShutDownTest)
#include "tst_dcconnection.moc"
