#include "DcDiscoveryProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DcDiscoveryProtocol {

namespace {
const char* const requestLine = "ZARNITH-DRUNE-DISCOVER 1";
}

QByteArray Request()
{
    return QByteArray(requestLine) + '\n';
}

bool IsRequest(const QByteArray& line)
{
    return line.trimmed() == requestLine;
}

QByteArray FormatReply(const Reply& reply)
{
    QJsonArray cards;
    for (const Card& card : reply.cards) {
        QJsonObject c;
        c[QStringLiteral("name")] = card.name;
        c[QStringLiteral("address")] = card.address.toString();
        c[QStringLiteral("subnetMask")] = card.subnetMask.toString();
        c[QStringLiteral("gateway")] = card.gateway.toString();
        c[QStringLiteral("fixedAddress")] = card.fixedAddress;
        cards.append(c);
    }
    QJsonObject root;
    root[QStringLiteral("name")] = reply.name;
    root[QStringLiteral("serialNumber")] = reply.serialNumber;
    root[QStringLiteral("version")] = reply.version;
    root[QStringLiteral("nics")] = cards;
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

bool ParseReply(const QByteArray& line, Reply& reply)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (!root.value(QStringLiteral("serialNumber")).isString() || !root.value(QStringLiteral("nics")).isArray())
        return false;
    reply = Reply();
    reply.name = root.value(QStringLiteral("name")).toString();
    reply.serialNumber = root.value(QStringLiteral("serialNumber")).toString();
    reply.version = root.value(QStringLiteral("version")).toString();
    for (const QJsonValue& value : root.value(QStringLiteral("nics")).toArray()) {
        const QJsonObject c = value.toObject();
        Card card;
        card.name = c.value(QStringLiteral("name")).toString();
        card.address = QHostAddress(c.value(QStringLiteral("address")).toString());
        card.subnetMask = QHostAddress(c.value(QStringLiteral("subnetMask")).toString());
        card.gateway = QHostAddress(c.value(QStringLiteral("gateway")).toString());
        card.fixedAddress = c.value(QStringLiteral("fixedAddress")).toBool();
        reply.cards.append(card);
    }
    return true;
}

}  // namespace DcDiscoveryProtocol
