// Which user holds a caller's end of a loopback connection, as a server of
// this machine asks the kernel; the /proc tables read where the kernel
// cannot be asked; and the gRPC peer texts the servers are given.

#include "ZarTest.h"

#include "common/TcpSocketTable.h"

#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <unistd.h>

namespace {

// The caller's end of a loopback connection to a server of the test, and
// the server's end of it.
struct LoopbackConnection
{
    QTcpServer server;
    QTcpSocket caller;
    QTcpSocket* accepted = nullptr;

    bool Open(const QHostAddress& address)
    {
        if (!server.listen(address, 0))
            return false;
        caller.connectToHost(address, server.serverPort());
        if (!caller.waitForConnected(10000) || !server.waitForNewConnection(10000))
            return false;
        accepted = server.nextPendingConnection();
        return accepted != nullptr;
    }
};

QString Describe(const TcpSocketEntry& entry)
{
    return QStringLiteral("%1:%2 %3:%4 %5 %6")
        .arg(entry.localAddress.toString())
        .arg(entry.localPort)
        .arg(entry.remoteAddress.toString())
        .arg(entry.remotePort)
        .arg(entry.state)
        .arg(entry.uid);
}

bool HasIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// The next connection the server accepted (the event loop may have taken
// it in already).
std::unique_ptr<QTcpSocket> Accepted(QTcpServer& server)
{
    if (!server.hasPendingConnections() && !server.waitForNewConnection(10000))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
}

// A connection of another account (uid 65534, through zar_call_as_user as
// root) to the port, from the local port when one is given; held until
// the object goes.
struct OtherUsersConnection
{
    QProcess helper;
    quint16 localPort = 0;

    bool Open(quint16 port, quint16 fromPort = 0)
    {
        QStringList args{QStringLiteral("65534"), QStringLiteral("hold"), QStringLiteral("127.0.0.1"),
                         QString::number(port)};
        if (fromPort != 0)
            args << QString::number(fromPort);
        helper.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"), args);
        if (!helper.waitForStarted(10000))
            return false;
        QByteArray out;
        ZarTest::WaitFor([&] {
            out += helper.readAllStandardOutput();
            return out.contains('\n') || helper.state() == QProcess::NotRunning;
        });
        if (!out.startsWith("local ")) {
            qWarning("zar_call_as_user: %s %s", out.constData(), helper.readAllStandardError().constData());
            return false;
        }
        localPort = quint16(out.mid(6).trimmed().toUInt());
        return true;
    }
    ~OtherUsersConnection()
    {
        helper.closeWriteChannel();
        if (!helper.waitForFinished(10000))
            helper.kill();
    }
};

}  // namespace

class TcpSocketTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void procTableLinesAreRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("entry");  // empty: left out
        QTest::newRow("listening on IPv4")
            << QByteArray("   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
                          "4711 1 0000000000000000 100 0 0 10 0")
            << QStringLiteral("127.0.0.1:8000 0.0.0.0:0 10 1000");
        QTest::newRow("a connection on IPv4")
            << QByteArray("   1: 0100007F:D431 0100007F:1F40 01 00000000:00000000 02:000A7D2C 00000000 65534        0 "
                          "4712 2 0000000000000000 20 4 30 10 -1")
            << QStringLiteral("127.0.0.1:54321 127.0.0.1:8000 1 65534");
        QTest::newRow("a connection on IPv6")
            << QByteArray("   0: 00000000000000000000000001000000:D431 00000000000000000000000001000000:1F40 01 "
                          "00000000:00000000 00:00000000 00000000     0        0 99 1 0000000000000000 20 4 30 10 -1")
            << QStringLiteral("::1:54321 ::1:8000 1 0");
        QTest::newRow("an IPv4 caller on an IPv6 socket")
            << QByteArray("   2: 0000000000000000FFFF00000100007F:1F40 0000000000000000FFFF00000100007F:D431 01 "
                          "00000000:00000000 00:00000000 00000000     0        0 98 1 0000000000000000 20 4 30 10 -1")
            << QStringLiteral("::ffff:127.0.0.1:8000 ::ffff:127.0.0.1:54321 1 0");
        QTest::newRow("the heading") << QByteArray(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode")
                                     << QString();
        QTest::newRow("cut short") << QByteArray("   3: 0100007F:1F40 00000000:0000 0A 00000000:00000000") << QString();
        QTest::newRow("an address of five bytes")
            << QByteArray("   4: 0100007F00:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 4711")
            << QString();
        QTest::newRow("a port beyond 65535")
            << QByteArray("   5: 0100007F:11F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 4711")
            << QString();
        QTest::newRow("a user that is no number")
            << QByteArray("   6: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  root 0 4711")
            << QString();
    }
    void procTableLinesAreRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, entry);
        const QVector<TcpSocketEntry> entries = TcpSocketTable::ParseProcTable(line + '\n');
        if (entry.isEmpty()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        QCOMPARE(Describe(entries.first()), entry);
    }

    void ownerOfALoopbackCaller_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
        if (HasIpv6Loopback())
            QTest::newRow("IPv6") << QStringLiteral("::1");
    }
    void ownerOfALoopbackCaller()
    {
        QFETCH(QString, address);
        LoopbackConnection connection;
        QVERIFY(connection.Open(QHostAddress(address)));
        const QHostAddress peer = connection.accepted->peerAddress();
        const quint16 peerPort = connection.accepted->peerPort();
        QCOMPARE(TcpSocketTable::OwnerOf(peer, peerPort), std::optional<uint>(::geteuid()));

        // The kernel's answer and the /proc tables list the same sockets.
        QVector<TcpSocketEntry> asked;
        QVector<TcpSocketEntry> read;
        QVERIFY(TcpSocketTable::WithLocalPort(peerPort, TcpSocketTable::ConnectedStates, &asked));
        QVERIFY(TcpSocketTable::WithLocalPortFromProc(peerPort, TcpSocketTable::ConnectedStates, &read));
        QSet<QString> fromKernel;
        QSet<QString> fromProc;
        for (const TcpSocketEntry& entry : qAsConst(asked))
            fromKernel << Describe(entry);
        for (const TcpSocketEntry& entry : qAsConst(read))
            fromProc << Describe(entry);
        QCOMPARE(fromKernel, fromProc);
        QCOMPARE(fromKernel.size(), 1);

        // Once the caller is gone, nobody holds that end.
        connection.caller.abort();
        QVERIFY(ZarTest::WaitFor([&] { return !TcpSocketTable::OwnerOf(peer, peerPort); }));
    }

    void ownerOfAnotherUsersCaller()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QProcess other;
        other.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"),
                    {QStringLiteral("65534"), QStringLiteral("hold"), QStringLiteral("127.0.0.1"),
                     QString::number(server.serverPort())});
        QVERIFY(other.waitForStarted(10000));
        QByteArray out;
        QVERIFY2(ZarTest::WaitFor([&] {
                     out += other.readAllStandardOutput();
                     return out.contains('\n') || other.state() == QProcess::NotRunning;
                 }),
                 other.readAllStandardError().constData());
        QVERIFY2(out.startsWith("local "), out.constData());
        const quint16 port = quint16(out.mid(6).trimmed().toUInt());
        QCOMPARE(TcpSocketTable::OwnerOf(QHostAddress::LocalHost, port), std::optional<uint>(65534));
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
    }

    // A server's question for the one socket at the other end of a
    // connection it accepted: the kernel is asked by both ends, and answers
    // as the whole table does.
    void ownerOfCallerAsksForTheOneSocket_data() { ownerOfALoopbackCaller_data(); }
    void ownerOfCallerAsksForTheOneSocket()
    {
        QFETCH(QString, address);
        LoopbackConnection connection;
        QVERIFY(connection.Open(QHostAddress(address)));
        const QHostAddress peer = connection.accepted->peerAddress();
        const quint16 peerPort = connection.accepted->peerPort();

        const QVector<TcpSocketEntry> own = TcpSocketTable::OwnConnectionsFrom(peer, peerPort);
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first().localPort, connection.server.serverPort());
        QVERIFY(own.first().localAddress.isEqual(QHostAddress(address), QHostAddress::TolerantConversion));

        TcpSocketEntry caller;
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(peer, peerPort, own.first().localAddress, own.first().localPort,
                                                    &caller),
                 TcpSocketTable::Lookup::Found);
        QCOMPARE(caller.uid, uint(::geteuid()));
        QCOMPARE(caller.state, int(TcpSocketTable::Established));
        QCOMPARE(TcpSocketTable::OwnerOfCaller(peer, peerPort), std::optional<uint>(::geteuid()));
        // The same end towards another port is no connection.
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(peer, peerPort, own.first().localAddress,
                                                    quint16(own.first().localPort + 1), &caller),
                 TcpSocketTable::Lookup::NotListed);
        // The server's own end, asked the other way round, is the server's.
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(own.first().localAddress, own.first().localPort, peer, peerPort,
                                                    &caller),
                 TcpSocketTable::Lookup::Found);
        QCOMPARE(caller.localPort, connection.server.serverPort());

        connection.caller.abort();
        QVERIFY(ZarTest::WaitFor([&] { return !TcpSocketTable::OwnerOfCaller(peer, peerPort); }));
    }

    // Another account's caller is told as that account's; a caller whose
    // address and port another account's socket shares for a connection
    // to this process as well cannot be told; and a port that another
    // account took once the first caller was gone is that account's: no
    // answer outlives the connection it was found for.
    void ownerOfCallerBetweenAccounts()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        QTcpServer first;
        QTcpServer second;
        QVERIFY(first.listen(QHostAddress::LocalHost, 0));
        QVERIFY(second.listen(QHostAddress::LocalHost, 0));
        {
            OtherUsersConnection other;
            QVERIFY(other.Open(first.serverPort()));
            const std::unique_ptr<QTcpSocket> accepted = Accepted(first);
            QVERIFY(accepted);
            QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, other.localPort),
                     std::optional<uint>(65534));
        }

        // Ours from a port that another account then shares.
        QTcpSocket ours;
        QVERIFY(ours.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ReuseAddressHint));
        const quint16 shared = ours.localPort();
        ours.connectToHost(QHostAddress::LocalHost, first.serverPort());
        QVERIFY(ours.waitForConnected(10000));
        std::unique_ptr<QTcpSocket> acceptedOurs = Accepted(first);
        QVERIFY(acceptedOurs);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::optional<uint>(::geteuid()));
        {
            OtherUsersConnection other;
            QVERIFY(other.Open(second.serverPort(), shared));
            QCOMPARE(other.localPort, shared);
            const std::unique_ptr<QTcpSocket> acceptedOther = Accepted(second);
            QVERIFY(acceptedOther);
            QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::nullopt);
        }

        // Ours goes; another account connects from that port.
        ours.abort();
        acceptedOurs.reset();
        QVERIFY(ZarTest::WaitFor([&] { return !TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared); }));
        OtherUsersConnection later;
        QVERIFY(later.Open(second.serverPort(), shared));
        const std::unique_ptr<QTcpSocket> acceptedLater = Accepted(second);
        QVERIFY(acceptedLater);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::optional<uint>(65534));
    }

    void grpcPeerTexts_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("address");  // empty: not taken
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << "ipv4:127.0.0.1:4711" << "127.0.0.1" << 4711;
        QTest::newRow("IPv6") << "ipv6:[::1]:4711" << "::1" << 4711;
        QTest::newRow("IPv6, percent-encoded") << "ipv6:%5B::1%5D:4711" << "::1" << 4711;
        QTest::newRow("an IPv4 caller on IPv6") << "ipv6:[::ffff:127.0.0.1]:4711" << "::ffff:127.0.0.1" << 4711;
        QTest::newRow("a Unix socket") << "unix:/tmp/socket" << QString() << 0;
        QTest::newRow("no port") << "ipv4:127.0.0.1" << QString() << 0;
        QTest::newRow("port 0") << "ipv4:127.0.0.1:0" << QString() << 0;
        QTest::newRow("port beyond 65535") << "ipv4:127.0.0.1:65536" << QString() << 0;
        QTest::newRow("a host name") << "ipv4:localhost:4711" << QString() << 0;
        QTest::newRow("empty") << QString() << QString() << 0;
    }
    void grpcPeerTexts()
    {
        QFETCH(QString, peer);
        QFETCH(QString, address);
        QFETCH(int, port);
        QHostAddress parsed;
        quint16 parsedPort = 0;
        QCOMPARE(TcpSocketTable::ParseGrpcPeer(peer, &parsed, &parsedPort), !address.isEmpty());
        if (address.isEmpty())
            return;
        QCOMPARE(parsed, QHostAddress(address));
        QCOMPARE(int(parsedPort), port);
    }
};

ZAR_TEST(TcpSocketTableTest)
#include "tst_tcpsockettable.moc"
