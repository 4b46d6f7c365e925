#include "ZarTest.h"

#include "insertion/InitClt.h"
#include "insertion/VivadoDatagram.h"

#include "common/AppState.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUdpSocket>

namespace {

// The Vivado-side application's end, on loopback: it receives what the
// program sends and sends requests to the program's port.
class VivadoSide
{
public:
    VivadoSide() { socket.bind(QHostAddress::LocalHost, 0); }

    quint16 Port() const { return socket.localPort(); }

    void SendTo(quint16 port, const QByteArray& bytes) { socket.writeDatagram(bytes, QHostAddress::LocalHost, port); }

    QByteArray NextBytes(int timeoutMs = 5000)
    {
        if (!ZarTest::WaitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return QByteArray();
        return socket.receiveDatagram().data();
    }

    // The next datagram the program sent, decoded up to its type.
    bool Next(qint32* type, VivadoDatagram* decoder, int timeoutMs = 5000)
    {
        if (!ZarTest::WaitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return false;
        const QByteArray bytes = socket.receiveDatagram().data();
        bool valid = false;
        return decoder->ReadHeader(&bytes, type, &valid) == 0 && valid;
    }

    QUdpSocket socket;
};

}  // namespace

class InitCltTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppState::Instance()->setValue(QStringLiteral("Project/Path"), QString());
        AppState::Instance()->setValue(QStringLiteral("Project/Name"), QString());
    }

    void announcesItselfAndAnswersQueries()
    {
        VivadoSide vivado;
        InitClt link;
        link.SetReceive(QHostAddress::LocalHost, 0);
        link.SetTarget(QHostAddress::LocalHost, vivado.Port());
        QSignalSpy logs(&link, &InitClt::Log);
        link.Start();

        VivadoDatagram decoder(1);
        qint32 type = -1;
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::Announcement));
        QString project;
        qint64 pid = 0;
        QString address;
        QString host;
        QUuid id;
        QVERIFY(decoder.ReadAnnouncement(&project, &pid, &address, &host, &id));
        QCOMPARE(project, QStringLiteral("-"));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QCOMPARE(address, InitClt::OwnAddress());
        QCOMPARE(id, InitClt::StartUpId);

        AppState::Instance()->setValue(QStringLiteral("Project/Path"), QStringLiteral("/work/p"));
        AppState::Instance()->setValue(QStringLiteral("Project/Name"), QStringLiteral("top"));
        const QUuid asker = QUuid::createUuid();
        QByteArray query;
        VivadoDatagram::WriteQuery(&query, 77, QStringLiteral("10.0.0.9"), QStringLiteral("vivadohost"), asker);
        vivado.SendTo(link.ReceivePort(), query);
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::Announcement));
        QVERIFY(decoder.ReadAnnouncement(&project, &pid, &address, &host, &id));
        QCOMPARE(project, QStringLiteral("/work/p/top"));
        QCOMPARE(id, asker);
        bool logged = false;
        for (const QList<QVariant>& line : logs)
            logged |= line.at(0).toString() ==
                      QStringLiteral("Received Vivado query packet (ip=10.0.0.9,host=vivadohost, pid=77)");
        QVERIFY(logged);
    }

    // The Vivado-side application runs on this machine: the program answers
    // it on loopback, at the port the application listens on.
    void answersOnLoopbackInTheAgreedFormat()
    {
        InitClt defaults;
        QCOMPARE(defaults.ReceivePort(), quint16(45456));
        QCOMPARE(defaults.TargetAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(defaults.TargetPort(), quint16(45457));

        VivadoSide vivado;
        InitClt link;
        link.SetReceive(QHostAddress::LocalHost, 0);
        link.SetTarget(QHostAddress::LocalHost, vivado.Port());
        link.Start();
        QVERIFY(!vivado.NextBytes().isEmpty());
        QByteArray query;
        VivadoDatagram::WriteQuery(&query, 12, QStringLiteral("127.0.0.1"), QStringLiteral("here"),
                                   QUuid::createUuid());
        vivado.SendTo(link.ReceivePort(), query);
        const QByteArray bytes = vivado.NextBytes();
        QByteArray expected = QByteArray::fromHex("00000048");
        for (const char c : QByteArray("cac9be7e-9aac-46e1-9676-c7082608d6a1"))
            expected += QByteArray(1, '\0') + QByteArray(1, c);
        expected += QByteArray::fromHex("0000008000101001");
        QCOMPARE(bytes.left(expected.size()).toHex(' '), expected.toHex(' '));
    }

    void takePorts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("program");
        QTest::addColumn<int>("application");
        QTest::newRow("both, blank apart") << "program=40001 application=40002" << true << 40001 << 40002;
        QTest::newRow("both, comma apart, other order") << "application=7,program=8" << true << 8 << 7;
        QTest::newRow("one named, the other kept") << " application=5000 " << true << 45456 << 5000;
        QTest::newRow("empty text") << "" << false << 45456 << 45457;
        QTest::newRow("unknown name") << "program=1 vivado=2" << false << 45456 << 45457;
        QTest::newRow("port 0") << "program=0" << false << 45456 << 45457;
        QTest::newRow("port above 65535") << "application=65536" << false << 45456 << 45457;
        QTest::newRow("not a number") << "program=4x" << false << 45456 << 45457;
        QTest::newRow("no equals sign") << "program 4000" << false << 45456 << 45457;
        QTest::newRow("named twice") << "program=1 program=2" << false << 45456 << 45457;
    }
    void takePorts()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(int, program);
        QFETCH(int, application);
        quint16 programPort = InitClt::DefaultReceivePort;
        quint16 applicationPort = InitClt::DefaultSendPort;
        QCOMPARE(InitClt::TakePorts(text, &programPort, &applicationPort), taken);
        QCOMPARE(int(programPort), program);
        QCOMPARE(int(applicationPort), application);
    }

    // A program started for a test listens and answers on the ports the
    // environment names; a value that names none leaves the defaults.
    void portsFromTheEnvironment()
    {
        const QByteArray own = qgetenv("ZAR_TEST_VIVADO_PORTS");
        const auto restore = qScopeGuard([&] { qputenv("ZAR_TEST_VIVADO_PORTS", own); });
        // The test main gave this process ports of its own.
        QVERIFY(!own.isEmpty());
        quint16 program = 0;
        quint16 application = 0;
        QVERIFY(InitClt::TakePorts(QString::fromLatin1(own), &program, &application));
        QVERIFY(program != 0 && application != 0 && program != application);
        QVERIFY(program != InitClt::DefaultReceivePort && application != InitClt::DefaultSendPort);

        VivadoSide vivado;
        const quint16 listening = ZarTest::ReserveUdpPort();
        QVERIFY(listening != 0);
        qputenv("ZAR_TEST_VIVADO_PORTS",
                QStringLiteral("program=%1, application=%2").arg(listening).arg(vivado.Port()).toLatin1());
        InitClt link;
        link.SetPortsFromEnvironment();
        QCOMPARE(link.ReceivePort(), listening);
        QCOMPARE(link.TargetPort(), vivado.Port());
        link.Start();
        QCOMPARE(link.ReceivePort(), listening);
        VivadoDatagram decoder(1);
        qint32 type = -1;
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::Announcement));
        QByteArray query;
        VivadoDatagram::WriteQuery(&query, 5, QStringLiteral("127.0.0.1"), QStringLiteral("here"), QUuid::createUuid());
        vivado.SendTo(listening, query);
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::Announcement));

        qputenv("ZAR_TEST_VIVADO_PORTS", "program=nothing");
        InitClt defaults;
        defaults.SetPortsFromEnvironment();
        QCOMPARE(defaults.ReceivePort(), InitClt::DefaultReceivePort);
        QCOMPARE(defaults.TargetPort(), InitClt::DefaultSendPort);
    }

    void relaysRequestsMeantForThisInstanceOnly()
    {
        VivadoSide vivado;
        InitClt link;
        link.SetReceive(QHostAddress::LocalHost, 0);
        link.SetTarget(QHostAddress::LocalHost, vivado.Port());
        link.Start();
        VivadoDatagram decoder(1);
        qint32 type = -1;
        QVERIFY(vivado.Next(&type, &decoder));

        QSignalSpy links(&link, &InitClt::LinkToVivado);
        QSignalSpy raises(&link, &InitClt::RaiseWindow);
        const qint64 ownPid = QCoreApplication::applicationPid();
        const QString own = InitClt::OwnAddress();
        const QStringList targets{QStringLiteral("127.0.0.1")};

        QByteArray bytes;
        VivadoDatagram::WriteLinkRequest(&bytes, ownPid + 1, own, targets, 4567);
        vivado.SendTo(link.ReceivePort(), bytes);
        VivadoDatagram::WriteLinkRequest(&bytes, ownPid, own + QStringLiteral("x"), targets, 4567);
        vivado.SendTo(link.ReceivePort(), bytes);
        VivadoDatagram::WriteLinkRequest(&bytes, ownPid, own, targets, 4567);
        vivado.SendTo(link.ReceivePort(), bytes);
        QVERIFY(ZarTest::WaitFor([&] { return links.count() == 1; }));
        QCOMPARE(links.first().at(0).toStringList(), targets);
        QCOMPARE(links.first().at(1).toInt(), 4567);

        link.LinkToVivadoAckSlot(true);
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::LinkToVivadoAck));
        qint64 pid = 0;
        QString address;
        bool success = false;
        QVERIFY(decoder.ReadLinkAck(&pid, &address, &success));
        QVERIFY(success);
        QCOMPARE(raises.count(), 1);

        VivadoDatagram::WriteRaise(&bytes, ownPid, own);
        vivado.SendTo(link.ReceivePort(), bytes);
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::RaiseWindowAck));
        QCOMPARE(raises.count(), 2);
        // Only the one request for this instance got through.
        QCOMPARE(links.count(), 1);
    }

    void closingSaysGoodbyeAndStopsAnswering()
    {
        VivadoSide vivado;
        InitClt link;
        link.SetReceive(QHostAddress::LocalHost, 0);
        link.SetTarget(QHostAddress::LocalHost, vivado.Port());
        link.Start();
        VivadoDatagram decoder(1);
        qint32 type = -1;
        QVERIFY(vivado.Next(&type, &decoder));

        link.SendClosing();
        QVERIFY(link.IsClosing());
        QVERIFY(vivado.Next(&type, &decoder));
        QCOMPARE(type, qint32(VivadoDatagram::Closing));
        qint64 pid = 0;
        QString address;
        QVERIFY(decoder.ReadTarget(&pid, &address));
        QCOMPARE(pid, QCoreApplication::applicationPid());

        QByteArray query;
        VivadoDatagram::WriteQuery(&query, 1, QString(), QString(), QUuid::createUuid());
        vivado.SendTo(link.ReceivePort(), query);
        // The program reads nothing more, so the query stays unanswered.
        QVERIFY(!vivado.Next(&type, &decoder, 300));
    }
};

ZAR_TEST(InitCltTest)
#include "tst_initclt.moc"
