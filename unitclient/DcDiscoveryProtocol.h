// The discovery exchange on TCP port 61234: the client connects to a unit
// card's address and sends one request line; the unit answers with one line
// of JSON describing itself and all its cards, then closes.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace DcDiscoveryProtocol {

constexpr quint16 DefaultPort = 61234;
// A reply longer than this is not a unit's answer.
constexpr int MaxReplyBytes = 64 * 1024;

struct Card
{
    QString name;
    QHostAddress address;
    QHostAddress subnetMask;
    QHostAddress gateway;
    bool fixedAddress = false;
};

struct Reply
{
    QString name;
    QString serialNumber;
    QString version;
    QList<Card> cards;
};

QByteArray Request();
bool IsRequest(const QByteArray& line);
QByteArray FormatReply(const Reply& reply);
bool ParseReply(const QByteArray& line, Reply& reply);

}  // namespace DcDiscoveryProtocol
