#include "StandinServices.h"

#include "unitclient/DcDiscoveryProtocol.h"
#include "unitclient/DcGrpcInternal.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace {

constexpr qint64 DiscoveryRefusalWindowMs = 10000;

qint64 DiscoveryNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

StandinDiscovery::StandinDiscovery(StandinState& state, const ZarConnectionLimits& limits, QObject* parent)
    : QObject(parent), s(state), limits(limits), server(new QTcpServer(this)), refusals(DiscoveryRefusalWindowMs)
{
    connect(server, &QTcpServer::newConnection, this, &StandinDiscovery::Accept);
    // The server stops accepting after an error it takes for lasting; the
    // descriptors it lacked come back.
    connect(server, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(100, server, &QTcpServer::resumeAccepting); });
}

StandinDiscovery::~StandinDiscovery()
{
    // Its sockets go while the counts they update are still there.
    delete server;
    LogRefusals(true);
}

void StandinDiscovery::LogRefusals(bool everything)
{
    for (const RepeatedRefusals::Count& count : refusals.Due(DiscoveryNowMs(), everything))
        s.Log(QStringLiteral("Refused %1 more discovery connections from %2 within %3 s.")
                  .arg(count.refusals)
                  .arg(StandinState::LogName(count.kind.isEmpty() ? QStringLiteral("other sources") : count.kind))
                  .arg(double(DiscoveryRefusalWindowMs) / 1000.0));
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
    LogRefusals(false);
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const QString source = ZarConnectionSource(int(socket->socketDescriptor()));
        if (open >= limits.total || bySource.value(source) >= limits.perSource) {
            if (refusals.Refused(source, DiscoveryNowMs()))
                s.Log(QStringLiteral("Refused a discovery connection from %1: %2 open from there, %3 in all.")
                          .arg(StandinState::LogName(source))
                          .arg(bySource.value(source))
                          .arg(open));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open;
        ++bySource[source];
        connect(socket, &QObject::destroyed, this, [this, source] {
            --open;
            auto count = bySource.find(source);
            if (count != bySource.end() && --count.value() <= 0)
                bySource.erase(count);
        });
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
