// The program's end of the datagram link with the Vivado-side application:
// it listens for queries and requests, answers queries with an announcement
// of itself, relays link requests to the Vivado interface and acknowledges
// them, raises the main window on request, and says goodbye at close.
#pragma once

#include "VivadoDatagram.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>

class InitClt : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultReceivePort = 45456;
    static constexpr quint16 DefaultSendPort = 45457;
    // The id of the announcement at start.
    static const QUuid StartUpId;

    explicit InitClt(QObject* parent = nullptr);
    ~InitClt() override;

    // Where the link listens and sends; set before Start. By default it
    // listens on every interface (shared with other instances) and sends to
    // this machine only: the command channel of a link reaches the loopback
    // address alone, so only a Vivado on this machine can link, and nothing
    // about the program (process id, project path, host name) goes out to
    // the network.
    void SetReceive(const QHostAddress& address, quint16 port);
    void SetTarget(const QHostAddress& address, quint16 port);
    // The ports of the environment's ZAR_TEST_VIVADO_PORTS, for programs
    // that run side by side on one machine (tests) and must not answer each
    // other's Vivados: "program=<port> application=<port>" (TakePorts). A
    // value that names no ports keeps the ports and says so on the error
    // output; without the variable nothing changes.
    void SetPortsFromEnvironment();
    // Reads "program=<port> application=<port>": where the program receives
    // and where the Vivado-side application receives (its -program_port and
    // -listen_port). Pairs apart by blanks or commas, in any order; a pair
    // left out keeps its port. Any other text (an unknown name, a port of 0
    // or above 65535, a pair named twice) is refused: false, both ports as
    // they were.
    static bool TakePorts(const QString& text, quint16* programPort, quint16* applicationPort);

    // The port the link listens on (the bound one once started).
    quint16 ReceivePort() const;
    QHostAddress TargetAddress() const { return targetAddress; }
    quint16 TargetPort() const { return targetPort; }

    // Binds the receiving socket and announces the program.
    void Start();
    // Sends the closing datagram; later datagrams are left unread.
    void SendClosing();
    bool IsClosing() const { return closing; }

    // The program's address text: the last IPv4 address of the machine other
    // than 127.0.0.1, null when there is none.
    static QString OwnAddress();
    // The announcement's project text, from the run-time state.
    static QString ProjectText();

Q_SIGNALS:
    void RaiseWindow();
    void LinkToVivado(QStringList ipAddresses, int portNr);
    void Log(QString text, quint32 type);

public Q_SLOTS:
    void LinkToVivadoAckSlot(bool success);

private Q_SLOTS:
    void ProcessPendingDatagrams();

private:
    void SendAnnouncement(const QUuid& id);
    void Send(const QByteArray& datagram);
    // Whether a datagram came from this machine.
    static bool IsLocalSender(const QHostAddress& sender);

    QUdpSocket receiveSocket;
    QUdpSocket sendSocket;
    VivadoDatagram datagram;
    bool closing = false;
    QHostAddress receiveAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 receivePort = DefaultReceivePort;
    QHostAddress targetAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 targetPort = DefaultSendPort;
};
