// One live connection of this client to a unit, through one configured link
// (DcCfgLink): a management client towards the link's card, the user logged
// in on it, the delivery of the unit's messages (stream or callbacks), and a
// watch on whether the unit still answers. A unit that stays silent for
// silenceLimitMs (or whose message stream breaks, or that asks the client
// to close) is reported once through Lost; the link then makes no more
// calls to it.
#pragma once

#include "DcPortRegistry.h"
#include "DcUnitMessage.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>

#include <functional>
#include <memory>

class DcCfgLink;
class DcCfgNic;
class DcGrpcClient;

// Where the client finds a unit's services, and how it watches them. The
// unit's fixed ports are the defaults; tests and demos on loopback give the
// ports their stand-in unit took.
struct DcLinkSettings
{
    quint32 managementPort = 5000;
    quint16 discoveryPort = 61234;
    quint32 maintenancePort = 4999;
    // The callback server for a unit that cannot stream its messages.
    QString interruptBindAddress = QStringLiteral("0.0.0.0");
    QString portRegistryFile = DcPortRegistry::DefaultFilePath();
    quint16 firstInterruptPort = DcPortRegistry::DefaultFirstPort;
    int interruptPortCount = DcPortRegistry::DefaultCount;
    // How often the unit is asked whether it still answers, and how long it
    // may stay silent before the link counts as lost (the command wait).
    int watchIntervalMs = 1000;
    int silenceLimitMs = 5000;
};

// The settings with the ports a unit that is not on its fixed ports took,
// read through `variable` (the process environment in the program):
// ZAR_TEST_DMT_PORT, ZAR_TEST_KH_PORT and ZAR_TEST_DISCOVERY_PORT, and
// ZAR_TEST_LISTEN_HOST for the callback server's address. This is how a
// test or demo starts the program against a stand-in unit on loopback. A
// variable that is unset, or not a port from 1 to 65535, leaves its
// setting as it was.
DcLinkSettings DcLinkSettingsFromEnvironment(DcLinkSettings settings,
                                             const std::function<QString(const char*)>& variable);

class DcDruneLink : public LoggingQObject
{
    Q_OBJECT
public:
    // The link record is not owned and must outlive this object.
    DcDruneLink(DcCfgLink* cfg, const DcLinkSettings& settings, QObject* parent = nullptr);
    // Stops the message delivery and the watch; does not call the unit.
    ~DcDruneLink() override;

    DcCfgLink* Cfg() const { return cfg; }
    DcGrpcClient* Grpc() const;
    std::shared_ptr<DcGrpcClient> SharedGrpc() const;
    QHostAddress Address() const { return address; }

    // Logs the link's user (name and password digest of the record) in at
    // the card's address, as an administrator connection when asked, then
    // starts the message delivery and the watch. On failure nothing stays
    // open.
    ZarRes Connect(bool adminConnection);
    // Stops the delivery and the watch; with callUnit (and a unit that was
    // not lost) logs the user out on the unit.
    ZarRes Disconnect(bool callUnit);
    bool IsLost() const;

    // Asks the unit to give the card a new address (after 100 ms when it is
    // the card this link goes through). For this card the link then
    // reconnects through the new address.
    ZarRes ChangeNicAddress(DcCfgNic* nic, const QHostAddress& address, const QHostAddress& subnetMask,
                            const QHostAddress& gateway);

Q_SIGNALS:
    // From the delivery's own thread.
    void UnitMessage(DcCfgLink* link, DcUnitMessage message);
    // Once, from the delivery's or the watch's thread.
    void Lost(DcCfgLink* link, QString reason);

private:
    void StartWatch();
    void StopWatch();
    void ReportLost(const QString& reason);

    struct Impl;
    std::unique_ptr<Impl> d;
    DcCfgLink* cfg;
    DcLinkSettings settings;
    QHostAddress address;
};
