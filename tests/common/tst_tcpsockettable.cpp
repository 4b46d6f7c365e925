// Which user holds a caller's end of a loopback connection, as a server of
// this process notes it when it accepts the connection; the /proc tables
// read where the kernel cannot be asked; and the gRPC peer texts the
// servers are given.

#include "OtherUser.h"
#include "ZarTest.h"

#include "common/TcpSocketTable.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

// A listening socket on 127.0.0.1 whose connections the test accepts
// itself, so that it sees each as the kernel hands it over, also one
// already gone.
struct RawListener
{
    int fd = -1;
    quint16 port = 0;

    bool Listen()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port = ntohs(address.sin_port);
        return true;
    }
    // The next connection, or -1 when none comes within 10 s.
    int Accept()
    {
        pollfd wait = {fd, POLLIN, 0};
        if (::poll(&wait, 1, 10000) != 1)
            return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ~RawListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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
        TcpSocketEntry ends;
        QVERIFY(TcpSocketTable::EndsOf(int(connection.accepted->socketDescriptor()), &ends));
        QCOMPARE(ends.remotePort, peerPort);
        QCOMPARE(ends.localPort, connection.server.serverPort());
        QVERIFY(ends.inode != 0);
        QCOMPARE(TcpSocketTable::OwnerOfPeer(ends), std::optional<uint>(::geteuid()));

        // The kernel's answer and the /proc tables list the same sockets.
        // Only those towards this server count: on a busy machine another
        // connection may have the same local port towards another place.
        QVector<TcpSocketEntry> asked;
        QVector<TcpSocketEntry> read;
        QVERIFY(TcpSocketTable::WithLocalPort(peerPort, TcpSocketTable::ConnectedStates, &asked));
        QVERIFY(TcpSocketTable::WithLocalPortFromProc(peerPort, TcpSocketTable::ConnectedStates, &read));
        QSet<QString> fromKernel;
        QSet<QString> fromProc;
        for (const TcpSocketEntry& entry : qAsConst(asked))
            if (entry.remotePort == connection.server.serverPort())
                fromKernel << Describe(entry);
        for (const TcpSocketEntry& entry : qAsConst(read))
            if (entry.remotePort == connection.server.serverPort())
                fromProc << Describe(entry);
        QCOMPARE(fromKernel, fromProc);
        QCOMPARE(fromKernel.size(), 1);

        // Noted at accept, the caller is told by the connection for as long
        // as the server holds it; a connection not noted tells nobody.
        QCOMPARE(TcpSocketTable::OwnerOfCaller(peer, peerPort), std::nullopt);
        TcpSocketTable::NoteAccepted(int(connection.accepted->socketDescriptor()));
        QCOMPARE(TcpSocketTable::OwnerOfCaller(peer, peerPort), std::optional<uint>(::geteuid()));

        // Once the caller is gone, nobody holds that end.
        connection.caller.abort();
        QVERIFY(ZarTest::WaitFor([&] { return !TcpSocketTable::OwnerOfPeer(ends); }));
        connection.accepted->abort();
        QCOMPARE(TcpSocketTable::OwnerOfCaller(peer, peerPort), std::nullopt);
    }

    void ownerOfAnotherUsersCaller()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        RawListener server;
        QVERIFY(server.Listen());
        OtherUsersConnection other;
        QVERIFY(other.Open(server.port));
        const int accepted = server.Accept();
        QVERIFY(accepted >= 0);
        TcpSocketEntry ends;
        QVERIFY(TcpSocketTable::EndsOf(accepted, &ends));
        QCOMPARE(ends.remotePort, other.localPort);
        QCOMPARE(TcpSocketTable::OwnerOfPeer(ends), std::optional<uint>(65534));
        TcpSocketTable::NoteAccepted(accepted);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, other.localPort), std::optional<uint>(65534));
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

        TcpSocketEntry own;
        QVERIFY(TcpSocketTable::EndsOf(int(connection.accepted->socketDescriptor()), &own));
        QCOMPARE(own.localPort, connection.server.serverPort());
        QVERIFY(own.localAddress.isEqual(QHostAddress(address), QHostAddress::TolerantConversion));
        QVERIFY(own.remoteAddress.isEqual(peer, QHostAddress::TolerantConversion));

        TcpSocketEntry caller;
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(peer, peerPort, own.localAddress, own.localPort, &caller),
                 TcpSocketTable::Lookup::Found);
        QCOMPARE(caller.uid, uint(::geteuid()));
        QCOMPARE(caller.state, int(TcpSocketTable::Established));
        // The same end towards another port is no connection.
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(peer, peerPort, own.localAddress, quint16(own.localPort + 1),
                                                    &caller),
                 TcpSocketTable::Lookup::NotListed);
        // The server's own end, asked the other way round, is the server's
        // socket itself.
        QCOMPARE(TcpSocketTable::ConnectionWithEnds(own.localAddress, own.localPort, peer, peerPort, &caller),
                 TcpSocketTable::Lookup::Found);
        QCOMPARE(caller.localPort, connection.server.serverPort());
        QCOMPARE(caller.inode, own.inode);

        connection.caller.abort();
        QVERIFY(ZarTest::WaitFor([&] { return !TcpSocketTable::OwnerOfPeer(own); }));
    }

    // Another account's caller is told as that account's; a caller whose
    // address and port another account's socket shares for a connection
    // to this process as well cannot be told; and a port that another
    // account took once the first caller was gone is that account's: no
    // answer outlives the connection it was noted for.
    void ownerOfCallerBetweenAccounts()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        RawListener first;
        RawListener second;
        // The later caller's own server: the earlier connection from that
        // port to the second may still be in the kernel's time-wait table.
        RawListener third;
        QVERIFY(first.Listen());
        QVERIFY(second.Listen());
        QVERIFY(third.Listen());
        {
            OtherUsersConnection other;
            QVERIFY(other.Open(first.port));
            const int accepted = first.Accept();
            QVERIFY(accepted >= 0);
            TcpSocketTable::NoteAccepted(accepted);
            QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, other.localPort),
                     std::optional<uint>(65534));
            ::close(accepted);
        }

        // Ours from a port that another account then shares.
        QTcpSocket ours;
        QVERIFY(ours.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ReuseAddressHint));
        const quint16 shared = ours.localPort();
        ours.connectToHost(QHostAddress::LocalHost, first.port);
        QVERIFY(ours.waitForConnected(10000));
        const int acceptedOurs = first.Accept();
        QVERIFY(acceptedOurs >= 0);
        TcpSocketTable::NoteAccepted(acceptedOurs);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::optional<uint>(::geteuid()));
        {
            OtherUsersConnection other;
            QVERIFY(other.Open(second.port, shared));
            QCOMPARE(other.localPort, shared);
            const int acceptedOther = second.Accept();
            QVERIFY(acceptedOther >= 0);
            TcpSocketTable::NoteAccepted(acceptedOther);
            QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::nullopt);
            ::close(acceptedOther);
        }

        // Ours goes; another account connects from that port.
        ours.abort();
        ::close(acceptedOurs);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::nullopt);
        OtherUsersConnection later;
        QVERIFY(later.Open(third.port, shared));
        const int acceptedLater = third.Accept();
        QVERIFY(acceptedLater >= 0);
        TcpSocketTable::NoteAccepted(acceptedLater);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(QHostAddress::LocalHost, shared), std::optional<uint>(65534));
        ::close(acceptedLater);
    }

    // Another account that shares the end of one of our sockets (bound
    // with SO_REUSEADDR, as gRPC's clients bind theirs) connects and is gone
    // at once: reset, or closed, which leaves its end in the kernel's
    // time-wait table under user 0. Its connection, accepted after that,
    // is told as nobody's: never as the user of the socket that shares its
    // end, nor as user 0; and one bound to a device, from an address of its
    // choosing, is told as its own.
    void aCallerGoneAtOnceIsNobodys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shareOurs");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("owner");  // -1: nobody
        QTest::newRow("reset from the end of ours") << "reset" << true << QString() << -1;
        QTest::newRow("closed at once") << "close" << false << QString() << -1;
        QTest::newRow("closed at once from the end of ours") << "close" << true << QString() << -1;
        QTest::newRow("bound to the loopback device") << "hold" << false << QStringLiteral("lo") << 65534;
    }
    void aCallerGoneAtOnceIsNobodys()
    {
        QFETCH(QString, how);
        QFETCH(bool, shareOurs);
        QFETCH(QString, device);
        QFETCH(int, owner);
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        ZarTest::SharedEnd ours;
        QVERIFY(ours.Open());
        RawListener server;
        QVERIFY(server.Listen());

        QProcess other;
        QString from = shareOurs ? ours.From() : QStringLiteral("127.0.0.1");
        if (!device.isEmpty())
            from = QStringLiteral("127.20.0.9");
        QStringList args{QStringLiteral("65534"), QStringLiteral("127.0.0.1"), QString::number(server.port),
                         QStringLiteral("/none.None/Nothing"), QString(), how, QStringLiteral("1"), from};
        if (!device.isEmpty())
            args << device;
        other.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_race_as_user"), args);
        auto ended = qScopeGuard([&] {
            other.closeWriteChannel();
            other.waitForFinished(30000);
        });
        QByteArray out;
        QVERIFY(ZarTest::WaitFor([&] {
            out += other.readAllStandardOutput();
            return out.contains("local ") && out.indexOf('\n') > 0;
        }));
        if (how != QLatin1String("hold")) {
            QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(30000));
            out += other.readAllStandardOutput();
            QVERIFY2(out.contains("made 1"), (out + other.readAllStandardError()).constData());
        }
        const quint16 callerPort = quint16(out.mid(6, out.indexOf('\n') - 6).toUInt());
        if (shareOurs)
            QCOMPARE(callerPort, ours.Port());
        const QHostAddress callerAddress(device.isEmpty() ? QStringLiteral("127.0.0.1") : QStringLiteral("127.20.0.9"));
        if (how == QLatin1String("close") && device.isEmpty()) {
            // The kernel's entry for the orphaned end has no inode; it names
            // user 0 once the kernel keeps it in its time-wait form, and may
            // still name its maker a moment before (on a loaded machine).
            TcpSocketEntry orphan;
            QVERIFY(ZarTest::WaitFor([&] {
                return TcpSocketTable::ConnectionWithEnds(callerAddress, callerPort, QHostAddress::LocalHost,
                                                          server.port, &orphan) == TcpSocketTable::Lookup::Found &&
                       orphan.state == TcpSocketTable::FinWait2;
            }));
            QVERIFY2(orphan.uid == 0u || orphan.uid == 65534u, qPrintable(QString::number(orphan.uid)));
            QCOMPARE(orphan.inode, quint64(0));
        }
        const int accepted = server.Accept();
        QVERIFY(accepted >= 0);
        TcpSocketEntry ends;
        QVERIFY(TcpSocketTable::EndsOf(accepted, &ends));
        QCOMPARE(ends.remotePort, callerPort);
        TcpSocketTable::NoteAccepted(accepted);
        QCOMPARE(TcpSocketTable::OwnerOfCaller(callerAddress, callerPort),
                 owner < 0 ? std::nullopt : std::optional<uint>(uint(owner)));
        ::close(accepted);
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
