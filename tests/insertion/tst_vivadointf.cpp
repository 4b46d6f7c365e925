#include "ZarTest.h"

#include "insertion/VivadoIntf.h"

#include "common/CommandLineArgs.h"
#include "common/ZarMsgBox.h"

#include <QMap>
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
// warning, "hang up" by closing the connection without a reply, "pause <ms>"
// by not answering anything for that long and then an empty line, a line of
// the script with the script's writes, and any other line with an empty line.
class FakeVivado : public QThread
{
public:
    // Raw writes for a command line, each after a delay in ms.
    using Writes = QList<QPair<int, QByteArray>>;

    explicit FakeVivado(const QMap<QString, Writes>& script = {}) : script(script)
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
    int Pings() const { return pings; }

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
                if (line == QLatin1String("zarnith_ping")) {
                    ++pings;
                    socket->write("zarnith_pong\n");
                } else if (script.contains(line)) {
                    for (const auto& write : script.value(line)) {
                        QThread::msleep(ulong(write.first));
                        socket->write(write.second);
                        socket->flush();
                    }
                } else if (line.startsWith(QLatin1String("pause "))) {
                    QThread::msleep(line.mid(6).toULong());
                    socket->write("\n");
                } else if (line.startsWith(QLatin1String("warn"))) {
                    socket->write("WARNING: careful\n");
                } else if (line == QLatin1String("hang up")) {
                    socket->disconnectFromHost();
                } else if (line != QLatin1String("close_server")) {
                    socket->write("\n");
                }
                socket->flush();
            }
        }
        delete socket;
    }

private:
    const QMap<QString, Writes> script;
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::atomic<int> pings{0};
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
        // Without a link a command fails at once, and the last reply says
        // why rather than repeating the earlier command's warning.
        QCOMPARE(intf.SendCmd(QStringLiteral("get_designs"), &reply), int(0x80010408u));
        QCOMPARE(intf.LastReply(), QStringLiteral("Vivado shell is disconnected."));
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

    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reply");
        QTest::newRow("late pong before the reply") << QByteArray("zarnith_pong\nres\n") << 0 << "res";
        QTest::newRow("two lines run together") << QByteArray("l1\nl2\n") << 0 << "l1l2";
        QTest::newRow("trimmed") << QByteArray("  spaced \r\n") << 0 << "spaced";
        QTest::newRow("error") << QByteArray("ERROR: x\n") << -1 << "ERROR: x";
        QTest::newRow("warning") << QByteArray("WARNING: y\n") << -2 << "WARNING: y";
        QTest::newRow("error in mixed case is a result") << QByteArray("Error: z\n") << 0 << "Error: z";
        QTest::newRow("empty reply") << QByteArray("\n") << 0 << "";
    }

    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(QString, reply);
        FakeVivado vivado({{QStringLiteral("query"), {{0, bytes}}}});
        VivadoIntf intf(nullptr);
        QCOMPARE(intf.Connect(QStringList{QStringLiteral("localhost")}, vivado.port), 0);
        QString text = QStringLiteral("untouched");
        QCOMPARE(intf.SendCmd(QStringLiteral("query"), &text, 5000), result);
        QCOMPARE(text, reply);
        QCOMPARE(intf.LastReply(), reply);
    }

    // A late pong alone does not complete a command: it waits for its own
    // reply, which may come in a later batch.
    void latePongAloneKeepsWaiting()
    {
        FakeVivado vivado({{QStringLiteral("query"), {{0, "zarnith_pong\n"}, {50, "res\n"}}}});
        VivadoIntf intf(nullptr);
        QCOMPARE(intf.Connect(QStringList{QStringLiteral("127.0.0.1")}, vivado.port), 0);
        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("query"), &reply, 5000), 0);
        QCOMPARE(reply, QStringLiteral("res"));
    }

    // The reply of a command that timed out, or that nobody waited for, is
    // dropped when it comes instead of being taken as the next reply.
    void staleRepliesAreDropped()
    {
        FakeVivado vivado({{QStringLiteral("slow"), {{400, "old\n"}}},
                           {QStringLiteral("quick"), {{0, "old\n"}}},
                           {QStringLiteral("fast"), {{0, "new\n"}}}});
        VivadoIntf intf(nullptr);
        QCOMPARE(intf.Connect(QStringList{QStringLiteral("127.0.0.1")}, vivado.port), 0);
        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("slow"), &reply, 100), int(0x80010403u));
        QCOMPARE(intf.SendCmd(QStringLiteral("fast"), &reply, 5000), 0);
        QCOMPARE(reply, QStringLiteral("new"));

        QCOMPARE(intf.SendCmd(QStringLiteral("slow"), nullptr), 0);
        QCOMPARE(intf.SendCmd(QStringLiteral("fast"), &reply, 5000), 0);
        QCOMPARE(reply, QStringLiteral("new"));

        // Come while nothing waited: dropped as well.
        QCOMPARE(intf.SendCmd(QStringLiteral("quick"), nullptr), 0);
        QVERIFY(ZarTest::WaitFor([&] { return vivado.Lines().contains(QStringLiteral("quick")); }));
        QCOMPARE(intf.SendCmd(QStringLiteral("fast"), &reply, 5000), 0);
        QCOMPARE(reply, QStringLiteral("new"));
    }

    // Missed pongs put the link into retrying, renewed at every miss; the
    // next pong brings it up once.
    void keepAliveRetriesAndRecovers()
    {
        FakeVivado vivado;
        VivadoIntf intf(nullptr);
        QSignalSpy states(&intf, &VivadoIntf::VivadoConnected);
        QCOMPARE(intf.Connect(QStringList{QStringLiteral("127.0.0.1")}, vivado.port), 0);
        QCOMPARE(states.count(), 1);
        QVERIFY(ZarTest::WaitFor([&] { return vivado.Pings() >= 2; }));
        // Vivado busy: the keep-alive is not answered for a while.
        QCOMPARE(intf.SendCmd(QStringLiteral("pause 1200"), nullptr), 0);
        const auto texts = [&](const QString& text) {
            int n = 0;
            for (const QList<QVariant>& state : states)
                n += state.at(1).toString() == text;
            return n;
        };
        QVERIFY(ZarTest::WaitFor([&] { return texts(QStringLiteral("Link down for 00 second, retrying...")) >= 2; }));
        QVERIFY(intf.IsRetrying());
        QVERIFY(!intf.IsConnected());
        for (const QList<QVariant>& state : states.mid(1)) {
            if (state.at(1).toString().startsWith(QLatin1String("Link down for"))) {
                QCOMPARE(state.at(0).toBool(), false);
                QCOMPARE(state.at(2).toBool(), true);
            }
        }
        QVERIFY(ZarTest::WaitFor([&] { return intf.IsConnected(); }));
        const int pings = vivado.Pings();
        QVERIFY(ZarTest::WaitFor([&] { return vivado.Pings() >= pings + 3; }));
        QCOMPARE(texts(QStringLiteral("Link is up.")), 2);
        QCOMPARE(states.last().at(1).toString(), QStringLiteral("Link is up."));
        // The command channel is in step again.
        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("warn"), &reply, 5000), -2);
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

    // Without a link a check tells the user how to link, when asked to.
    void checkConnectedWhenDown()
    {
        VivadoIntf intf(nullptr);
        QSignalSpy messages(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        QVERIFY(!intf.CheckConnected(false));
        QCOMPARE(messages.count(), 0);
        QVERIFY(!intf.CheckConnected(true));
        QCOMPARE(messages.count(), 1);
        const QString text = messages.first().at(0).toString();
        QVERIFY2(text.contains(QStringLiteral("Zarnith Kernwell is not connected to Vivado.\nPlease open Vivado and "
                                              "click on the \"Zarnith Kernwell\" button.")),
                 qPrintable(text));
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
