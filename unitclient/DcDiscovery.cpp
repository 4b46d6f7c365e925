#include "DcDiscovery.h"

#include "DcCfg.h"
#include "DcDiscoveryProtocol.h"

#include <QEventLoop>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

DcDiscovery::DcDiscovery(QObject* parent) : LoggingQObject(parent)
{
    qRegisterMetaType<DcCfgLink*>();
}

ZarRes DcDiscovery::Run(const QList<DcCfgDrune*>& drunes)
{
    struct Probe
    {
        DcCfgDrune* drune = nullptr;
        QHostAddress address;
        std::unique_ptr<QTcpSocket> socket;
        QByteArray data;
        bool finished = false;
        bool answered = false;
        DcDiscoveryProtocol::Reply reply;
    };
    std::vector<std::unique_ptr<Probe>> probes;
    for (DcCfgDrune* drune : drunes) {
        for (DcCfgNic* nic : drune->nics) {
            if (!nic->address.isNull()) {
                auto probe = std::make_unique<Probe>();
                probe->drune = drune;
                probe->address = nic->address;
                probes.push_back(std::move(probe));
            }
        }
    }

    QEventLoop loop;
    int pending = int(probes.size());
    auto finish = [&](Probe* probe) {
        if (probe->finished)
            return;
        probe->finished = true;
        probe->socket->abort();
        if (--pending == 0)
            loop.quit();
    };
    for (auto& owned : probes) {
        Probe* probe = owned.get();
        probe->socket = std::make_unique<QTcpSocket>();
        QTcpSocket* socket = probe->socket.get();
        connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write(DcDiscoveryProtocol::Request()); });
        connect(socket, &QTcpSocket::readyRead, socket, [probe, socket, &finish] {
            probe->data += socket->readAll();
            const int end = probe->data.indexOf('\n');
            if (end >= 0) {
                probe->answered = DcDiscoveryProtocol::ParseReply(probe->data.left(end), probe->reply);
                finish(probe);
            } else if (probe->data.size() > DcDiscoveryProtocol::MaxReplyBytes) {
                finish(probe);
            }
        });
        connect(socket, &QTcpSocket::errorOccurred, socket, [probe, &finish] { finish(probe); });
        connect(socket, &QTcpSocket::disconnected, socket, [probe, &finish] { finish(probe); });
    }
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        for (auto& probe : probes)
            finish(probe.get());
    });
    for (auto& probe : probes)
        probe->socket->connectToHost(probe->address, port);
    if (pending > 0) {
        timer.start(timeoutMs);
        loop.exec();
    }

    // The cards are taken offline only now that every answer is in: while
    // the probes wait, the windows still see the state of the run before.
    for (DcCfgDrune* drune : drunes) {
        for (DcCfgNic* nic : drune->nics) {
            nic->online = false;
            nic->accessible = false;
        }
    }
    QList<DcCfgNic*> updated;
    for (auto& probe : probes) {
        if (!probe->answered) {
            Q_EMIT Log(QStringLiteral("No Drune answered at %1.").arg(probe->address.toString()), ZarLog::Debug);
            continue;
        }
        DcCfgDrune* drune = probe->drune;
        const DcDiscoveryProtocol::Reply& reply = probe->reply;
        if (!reply.name.isEmpty())
            drune->name = reply.name;
        if (!reply.serialNumber.isEmpty())
            drune->serialNumber = reply.serialNumber;
        for (const DcDiscoveryProtocol::Card& card : reply.cards) {
            DcCfgNic* nic = drune->NicByName(card.name);
            if (!nic)
                nic = drune->NicByAddress(card.address);
            if (!nic) {
                nic = new DcCfgNic(drune);
                drune->AddNic(nic, true);
            }
            if (!card.name.isEmpty())
                nic->name = card.name;
            nic->address = card.address;
            nic->subnetMask = card.subnetMask;
            nic->gateway = card.gateway;
            nic->fixedAddress = card.fixedAddress;
            nic->online = true;
            if (card.address.isEqual(probe->address, QHostAddress::TolerantConversion))
                nic->accessible = true;
            if (!updated.contains(nic))
                updated.append(nic);
        }
        Q_EMIT Log(QStringLiteral("Discovered Drune '%1' with serial number %2 at %3.")
                       .arg(reply.name, reply.serialNumber, probe->address.toString()),
                   ZarLog::Info);
        Q_EMIT DiscoveredServer(probe->address.toString(), reply.name, reply.serialNumber);
    }
    for (DcCfgNic* nic : updated)
        for (DcCfgLink* link : nic->links)
            Q_EMIT UpdateServerState(link);
    return ZarRes();
}
