#include "InitClt.h"
#include "common/AppKeys.h"

#include "common/AppState.h"
#include "common/NamedPorts.h"
#include "common/ZarLog.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <cstdio>

const QUuid InitClt::StartUpId = QUuid(QStringLiteral("7addaa0a-c481-11ec-9d64-0242ac120002"));

InitClt::InitClt(QObject* parent) : QObject(parent), datagram(0) {}

InitClt::~InitClt() = default;

void InitClt::SetReceive(const QHostAddress& address, quint16 port)
{
    receiveAddress = address;
    receivePort = port;
}

void InitClt::SetTarget(const QHostAddress& address, quint16 port)
{
    targetAddress = address;
    targetPort = port;
}

bool InitClt::TakePorts(const QString& text, quint16* programPort, quint16* applicationPort)
{
    QHash<QString, quint16> ports;
    if (!ZarTakeNamedPorts(text, {QStringLiteral("program"), QStringLiteral("application")}, &ports))
        return false;
    *programPort = ports.value(QStringLiteral("program"), *programPort);
    *applicationPort = ports.value(QStringLiteral("application"), *applicationPort);
    return true;
}

void InitClt::SetPortsFromEnvironment()
{
    const QString text = qEnvironmentVariable("ZAR_TEST_VIVADO_PORTS");
    if (text.isEmpty())
        return;
    if (!TakePorts(text, &receivePort, &targetPort)) {
        const QByteArray line =
            QStringLiteral("ZAR_TEST_VIVADO_PORTS ignored: \"%1\" names no datagram ports.\n").arg(text).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

quint16 InitClt::ReceivePort() const
{
    return receiveSocket.state() == QAbstractSocket::BoundState ? receiveSocket.localPort() : receivePort;
}

QString InitClt::OwnAddress()
{
    QString text;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost))
            text = address.toString();
    }
    return text;
}

QString InitClt::ProjectText()
{
    AppState* state = AppState::Instance();
    const QString path = state->value(AppKey::ProjectPath).toString();
    const QString name = state->value(AppKey::ProjectName).toString();
    QString text = QStringLiteral("-");
    if (!path.isEmpty())
        text = path + QLatin1Char('/');
    if (!name.isEmpty())
        text += name;
    else
        text = QStringLiteral("-");
    return text;
}

bool InitClt::IsLocalSender(const QHostAddress& sender)
{
    if (sender.isLoopback())
        return true;
    bool ok = false;
    const QHostAddress v4(sender.toIPv4Address(&ok));
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.isEqual(sender, QHostAddress::TolerantConversion) || (ok && own == v4))
            return true;
    }
    return false;
}

void InitClt::Start()
{
    // The bind result is not checked: without the port the program still
    // announces itself.
    receiveSocket.bind(receiveAddress, receivePort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(&receiveSocket, &QUdpSocket::readyRead, this, &InitClt::ProcessPendingDatagrams, Qt::UniqueConnection);
    SendAnnouncement(StartUpId);
}

void InitClt::SendClosing()
{
    closing = true;
    QByteArray bytes;
    VivadoDatagram::WriteClosing(&bytes, QCoreApplication::applicationPid(), OwnAddress());
    Send(bytes);
}

void InitClt::ProcessPendingDatagrams()
{
    if (closing)
        return;
    const qint64 ownPid = QCoreApplication::applicationPid();
    while (receiveSocket.hasPendingDatagrams()) {
        const QNetworkDatagram received = receiveSocket.receiveDatagram();
        // The command channel of a link only ever reaches this machine, so
        // requests from elsewhere are not for this program.
        if (!IsLocalSender(received.senderAddress()))
            continue;
        const QByteArray bytes = received.data();
        qint32 type = -1;
        bool valid = false;
        if (datagram.ReadHeader(&bytes, &type, &valid) != 0 || !valid)
            continue;
        if (type == VivadoDatagram::Query) {
            qint64 pid = 0;
            QString address;
            QString hostName;
            QUuid id;
            if (!datagram.ReadQuery(&pid, &address, &hostName, &id))
                continue;
            Q_EMIT Log(QStringLiteral("Received Vivado query packet (ip=%1,host=%2, pid=%3)")
                           .arg(address, hostName)
                           .arg(pid),
                       quint32(ZarLog::Info));
            SendAnnouncement(id);
        } else if (type == VivadoDatagram::RaiseWindow) {
            qint64 pid = 0;
            QString address;
            if (!datagram.ReadTarget(&pid, &address) || pid != ownPid || address != OwnAddress())
                continue;
            Q_EMIT Log(QStringLiteral("Received bring window to front request."), quint32(ZarLog::Info));
            Q_EMIT RaiseWindow();
            Q_EMIT Log(QStringLiteral("Acknowledged bring window to front request."), quint32(ZarLog::Info));
            QByteArray ack;
            VivadoDatagram::WriteRaiseAck(&ack, ownPid, OwnAddress());
            Send(ack);
        } else if (type == VivadoDatagram::LinkToVivado) {
            qint64 pid = 0;
            QString address;
            QStringList addresses;
            qint32 port = -1;
            datagram.ReadLinkRequest(&pid, &address, &addresses, &port);
            if (pid != ownPid || address != OwnAddress() || port <= 0 || port > 0xFFFF)
                continue;
            Q_EMIT Log(QStringLiteral("Received link to Vivado request."), quint32(ZarLog::Info));
            Q_EMIT LinkToVivado(addresses, port);
        }
        datagram.DeleteStream();
    }
}

void InitClt::LinkToVivadoAckSlot(bool success)
{
    Q_EMIT Log(QStringLiteral("Acknowledged link to Vivado request."), quint32(ZarLog::Info));
    if (success)
        Q_EMIT RaiseWindow();
    QByteArray ack;
    VivadoDatagram::WriteLinkAck(&ack, QCoreApplication::applicationPid(), OwnAddress(), success);
    Send(ack);
}

void InitClt::SendAnnouncement(const QUuid& id)
{
    Q_EMIT Log(QStringLiteral("Replied to Vivado query packet."), quint32(ZarLog::Info));
    QByteArray bytes;
    VivadoDatagram::WriteAnnouncement(&bytes, ProjectText(), QCoreApplication::applicationPid(), OwnAddress(),
                                      QHostInfo::localHostName(), id);
    Send(bytes);
}

void InitClt::Send(const QByteArray& bytes)
{
    sendSocket.writeDatagram(bytes, targetAddress, targetPort);
}
