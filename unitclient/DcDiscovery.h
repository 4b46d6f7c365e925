// Unit discovery over TCP: asks every card of every known unit who it is
// and updates the records: each card that a unit reports is online, and
// accessible when it is the card through which the unit answered.
#pragma once

#include "DcDiscoveryProtocol.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QList>

class DcCfgDrune;
class DcCfgLink;

class DcDiscovery : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcDiscovery(QObject* parent = nullptr);

    // Synchronous: returns when every card has answered, refused or timed
    // out. Cards a unit reports that the record lacks are added to it.
    ZarRes Run(const QList<DcCfgDrune*>& drunes);

    quint16 port = DcDiscoveryProtocol::DefaultPort;
    int timeoutMs = 2000;

Q_SIGNALS:
    // The address in text form, as a card of the unit answered there.
    void DiscoveredServer(QString address, QString name, QString serialNumber);
    // Every link of a card whose state the discovery set.
    void UpdateServerState(DcCfgLink* link);
};
