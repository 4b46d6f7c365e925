#include "StandinServices.h"

#include "unitclient/DcDiscoveryProtocol.h"
#include "unitclient/DcGrpcInternal.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

StandinDiscovery::StandinDiscovery(StandinState& state, QObject* parent)
    : QObject(parent), s(state), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &StandinDiscovery::Accept);
}

bool StandinDiscovery::Listen(const QString& address, quint16 port)
{
    return server->listen(QHostAddress(address), port);
}

quint16 StandinDiscovery::Port() const
{
    return server->serverPort();
}

void StandinDiscovery::Accept()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // A peer that sends nothing useful is dropped after a while.
        QTimer::singleShot(5000, socket, &QTcpSocket::abort);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 1024)
                    socket->abort();
                return;
            }
            if (!DcDiscoveryProtocol::IsRequest(socket->readLine(1024))) {
                socket->abort();
                return;
            }
            DcDiscoveryProtocol::Reply reply;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                reply.name = s.name;
                reply.serialNumber = s.serialNumber;
                reply.version = s.version;
                for (const dmtGrpc::NicInfo& nic : s.nics) {
                    DcDiscoveryProtocol::Card card;
                    card.name = DcGrpc::QStr(nic.name());
                    card.address = QHostAddress(DcGrpc::QStr(nic.address()));
                    card.subnetMask = QHostAddress(DcGrpc::QStr(nic.subnetmask()));
                    card.gateway = QHostAddress(DcGrpc::QStr(nic.gateway()));
                    card.fixedAddress = nic.fixedaddress();
                    reply.cards.append(card);
                }
            }
            socket->write(DcDiscoveryProtocol::FormatReply(reply));
            socket->disconnectFromHost();
        });
    }
}
