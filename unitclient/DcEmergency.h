// Recovery of units whose management service does not answer: finding
// them through the maintenance service and restarting, rebooting or
// shutting them down through it.
#pragma once

#include "DcKhClient.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QList>

class DcCfgDrune;

// Pings the maintenance service at every card of every unit, one task per
// card, and reports each card that answers.
class DcEmergencyDiscovery : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcEmergencyDiscovery(QObject* parent = nullptr);

    // Runs until every ping has ended, processing events meanwhile.
    ZarRes Run(const QList<DcCfgDrune*>& drunes);

    quint32 port = DcKhClient::DefaultPort;
    int retries = 2;
    int pingDeadlineMs = 1000;

Q_SIGNALS:
    // The address in text form, as a card of the unit answered there.
    void DiscoveredServer(QString address, QString name, QString serialNumber);
};

class DcEmergencyRestart : public LoggingQObject
{
    Q_OBJECT
public:
    enum Action { RestartSoftware = 0, Reboot = 1, Shutdown = 2 };

    explicit DcEmergencyRestart(QObject* parent = nullptr);

    // Connects, pings (1 s) and runs the restart in a background task,
    // processing events until it ends; the unit's messages go to Log.
    ZarRes Run();

    int action = RestartSoftware;
    QHostAddress address;
    quint32 port = DcKhClient::DefaultPort;
    int delay = 0;
    QString userName;
    QByteArray password;  // lower-case hexadecimal SHA-512 digest
};
