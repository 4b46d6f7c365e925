#include "ZarTest.h"

#include "insertion/VivadoIntf.h"

#include "common/CommandLineArgs.h"
#include "common/ZarMsgBox.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

namespace {

// The Vivado-side application's command channel, in a thread of its own
// (the program waits for each reply while blocking its own thread). It
// answers the keep-alive word with the pong, a line starting "warn" with a
// warning, "hang up" by closing the connection without a reply and any
// other line with an empty line.
class FakeVivado : public QThread
{
public:
    FakeVivado()
    {
        start();
        while (port == 0)
            QThread::msleep(1);
    }
    ~FakeVivado() override
    {
        stop = true;
        wait();
    }

    QStringList Lines() const
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
    int Connections() const { return connections; }

    std::atomic<int> port{0};

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        QTcpSocket* socket = nullptr;
        while (!stop) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                if (server.waitForNewConnection(20)) {
                    delete socket;
                    socket = server.nextPendingConnection();
                    socket->setParent(nullptr);
                    ++connections;
                }
                continue;
            }
            socket->waitForReadyRead(20);
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                {
                    QMutexLocker lock(&mutex);
                    lines.append(line);
                }
                if (line == QLatin1String("zarnith_ping"))
                    socket->write("zarnith_pong\n");
                else if (line.startsWith(QLatin1String("warn")))
                    socket->write("WARNING: careful\n");
                else if (line == QLatin1String("hang up"))
                    socket->disconnectFromHost();
                else if (line != QLatin1String("close_server"))
                    socket->write("\n");
                socket->flush();
            }
        }
        delete socket;
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    mutable QMutex mutex;
    QStringList lines;
};

CommandLineArgs Args(const QStringList& options)
{
    return CommandLineArgs(QStringList{QStringLiteral("prog")} + options);
}

}  // namespace

class VivadoIntfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failing command must not wait for a user.
        ZarMsgBox::setGuiEnabled(false);
    }

    void commandLineWithoutServerDoesNotLink_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("address only") << QStringList{"-ip_addr", "127.0.0.1"};
        QTest::newRow("port zero") << QStringList{"-ip_addr", "127.0.0.1", "-port_nr", "0"};
        QTest::newRow("port not a number") << QStringList{"-ip_addr", "127.0.0.1", "-port_nr", "abc"};
        QTest::newRow("port only") << QStringList{"-port_nr", "PORT"};
    }

    void commandLineWithoutServerDoesNotLink()
    {
        QFETCH(QStringList, options);
        FakeVivado vivado;
        options.replaceInStrings(QStringLiteral("PORT"), QString::number(vivado.port));
        VivadoIntf intf(nullptr);
        QSignalSpy acks(&intf, &VivadoIntf::ConnectAck);
        QSignalSpy states(&intf, &VivadoIntf::VivadoConnected);
        intf.ConnectFromCommandLine(Args(options));
        QCOMPARE(acks.count(), 0);
        QCOMPARE(states.count(), 0);
        QVERIFY(!intf.IsConnected());
        QCOMPARE(vivado.Connections(), 0);
    }

    void commandLineServerLinksKeepsAliveAndCloses()
    {
        FakeVivado vivado;
        VivadoIntf intf(nullptr);
        QSignalSpy acks(&intf, &VivadoIntf::ConnectAck);
        QSignalSpy states(&intf, &VivadoIntf::VivadoConnected);
        intf.ConnectFromCommandLine(
            Args({QStringLiteral("-ip_addr"), QStringLiteral("127.0.0.1"), QStringLiteral("-port_nr"),
                  QString::number(vivado.port)}));
        QCOMPARE(acks.count(), 1);
        QCOMPARE(acks.first().at(0).toBool(), true);
        QVERIFY(intf.IsConnected());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(1).toString(), QStringLiteral("Link is up."));
        QVERIFY(vivado.Lines().contains(QStringLiteral("set_param tcl.collectionResultDisplayLimit 0")));

        QVERIFY(ZarTest::WaitFor([&] { return vivado.Lines().contains(QStringLiteral("zarnith_ping")); }));

        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("warn me"), &reply), -2);
        QCOMPARE(reply, QStringLiteral("WARNING: careful"));
        QCOMPARE(intf.LastCommand(), QStringLiteral("warn me"));
        QCOMPARE(intf.LastReply(), QStringLiteral("WARNING: careful"));

        intf.Disconnect();
        QVERIFY(!intf.IsConnected());
        QCOMPARE(states.last().at(0).toBool(), false);
        QCOMPARE(states.last().at(1).toString(), QStringLiteral("Link down."));
        QVERIFY(ZarTest::WaitFor([&] { return vivado.Lines().contains(QStringLiteral("close_server")); }));
        // Without a link a command fails at once.
        QCOMPARE(intf.SendCmd(QStringLiteral("get_designs"), &reply), int(0x80010408u));
    }

    // Vivado closing while a command waits: the command fails as
    // disconnected at once instead of waiting out its time-out (a script
    // sourced without time-out would wait for ever).
    void peerClosingDuringACommandFailsIt()
    {
        FakeVivado vivado;
        VivadoIntf intf(nullptr);
        intf.ConnectFromCommandLine(Args({QStringLiteral("-ip_addr"), QStringLiteral("127.0.0.1"),
                                          QStringLiteral("-port_nr"), QString::number(vivado.port)}));
        QVERIFY(intf.IsConnected());
        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("hang up"), &reply, 60000), int(0x80010408u));
        QVERIFY(reply.isEmpty());
        // The next command fails at once too.
        QCOMPARE(intf.SendCmd(QStringLiteral("get_designs"), &reply, 60000), int(0x80010408u));
    }

    void unreachableServerReportsLinkDown()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        VivadoIntf intf(nullptr);
        QSignalSpy acks(&intf, &VivadoIntf::ConnectAck);
        intf.ConnectFromCommandLine(Args({QStringLiteral("-ip_addr"), QStringLiteral("127.0.0.1"),
                                          QStringLiteral("-port_nr"), QString::number(port)}));
        QCOMPARE(acks.count(), 1);
        QCOMPARE(acks.first().at(0).toBool(), false);
        QVERIFY(!intf.IsConnected());
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 s") << qint64(5000) << QStringLiteral("05 seconds");
        QTest::newRow("1 s") << qint64(1500) << QStringLiteral("01 second");
        QTest::newRow("61 s") << qint64(61000) << QStringLiteral("01 minute, 01 second");
        QTest::newRow("3725 s") << qint64(3725000) << QStringLiteral("1 hour, 02 minutes, 05 seconds");
        QTest::newRow("2 h") << qint64(7200000) << QStringLiteral("2 hours, 00 minute, 00 second");
    }

    void durationText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VivadoIntf::DurationText(ms), text);
    }
};

ZAR_TEST(VivadoIntfTest)
#include "tst_vivadointf.moc"
