// Finding units: discovery over TCP and the emergency ping over the
// maintenance service, against a stand-in unit process.

#include "StandinFixture.h"

#include "unitclient/DcDiscovery.h"
#include "unitclient/DcEmergency.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

using namespace StandinFixture;

namespace {

// A unit with a second card on another loopback address, where nothing
// listens: reported by the unit, but not reachable from here.
QJsonObject TwoCardConfig()
{
    QJsonObject config = Config();
    QJsonArray nics = config.value(QStringLiteral("nics")).toArray();
    QJsonObject second;
    second[QStringLiteral("name")] = QStringLiteral("eth1");
    second[QStringLiteral("address")] = QStringLiteral("127.0.0.2");
    second[QStringLiteral("subnetMask")] = QStringLiteral("255.0.0.0");
    second[QStringLiteral("gateway")] = QStringLiteral("0.0.0.0");
    nics.append(second);
    config[QStringLiteral("nics")] = nics;
    config[QStringLiteral("name")] = QStringLiteral("Lab unit");
    config[QStringLiteral("serialNumber")] = QStringLiteral("DRS-4711");
    return config;
}

// A unit record as adding a unit by address leaves it: one unnamed card
// with one link.
DcCfgDrune* AddedByAddress(const QString& address)
{
    auto* drune = new DcCfgDrune;
    auto* nic = new DcCfgNic(drune);
    nic->address = QHostAddress(address);
    auto* link = new DcCfgLink(nic);
    link->userName = UserName;
    nic->AddLink(link);
    drune->AddNic(nic);
    return drune;
}

}  // namespace

class DcDiscoveryTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("discovery"), TwoCardConfig());
        QVERIFY(unit);
    }
    void cleanupTestCase() { unit.reset(); }

    void discoverySetsCardFlags()
    {
        QList<DcCfgDrune*> drunes{AddedByAddress(QStringLiteral("127.0.0.1")),
                                  AddedByAddress(QStringLiteral("127.0.0.3"))};
        drunes.at(1)->nics.first()->online = true;  // stale state from an earlier run

        DcDiscovery discovery;
        discovery.port = unit->DiscoveryPort();
        QSignalSpy found(&discovery, &DcDiscovery::DiscoveredServer);
        QSignalSpy states(&discovery, &DcDiscovery::UpdateServerState);
        VERIFY_OK(discovery.Run(drunes));

        DcCfgDrune* lab = drunes.at(0);
        QCOMPARE(lab->name, QStringLiteral("Lab unit"));
        QCOMPARE(lab->serialNumber, QStringLiteral("DRS-4711"));
        QCOMPARE(lab->nics.size(), 2);
        DcCfgNic* eth0 = lab->NicByName(QStringLiteral("eth0"));
        DcCfgNic* eth1 = lab->NicByName(QStringLiteral("eth1"));
        QVERIFY(eth0 && eth1);
        // The placeholder card became eth0 and kept its link.
        QCOMPARE(eth0->links.size(), 1);
        QVERIFY(eth0->online);
        QVERIFY(eth0->accessible);
        QVERIFY(eth1->online);
        QVERIFY(!eth1->accessible);
        QCOMPARE(eth1->address, QHostAddress(QStringLiteral("127.0.0.2")));

        // Nobody answered for the second record.
        QVERIFY(!drunes.at(1)->nics.first()->online);
        QVERIFY(!drunes.at(1)->nics.first()->accessible);

        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().at(0).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(found.first().at(2).toString(), QStringLiteral("DRS-4711"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).value<DcCfgLink*>(), eth0->links.first());

        // A second run reaches eth1 too, and still cannot connect to it.
        VERIFY_OK(discovery.Run(drunes));
        QVERIFY(lab->NicByName(QStringLiteral("eth1"))->online);
        QVERIFY(!lab->NicByName(QStringLiteral("eth1"))->accessible);
        qDeleteAll(drunes);
    }

    // A unit that is slow to answer: while the probe waits, its card keeps
    // the state of the run before (the connection panel reads it to offer
    // the login); the card goes offline only when the wait ends unanswered.
    void cardKeepsItsStateWhileTheProbeWaits()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<DcCfgDrune*> drunes{AddedByAddress(QStringLiteral("127.0.0.1"))};
        DcCfgNic* nic = drunes.first()->nics.first();
        nic->online = nic->accessible = true;
        DcDiscovery discovery;
        discovery.port = silent.serverPort();
        discovery.timeoutMs = 600;
        bool seenDuringWait = false;
        bool checked = false;
        QTimer::singleShot(200, [&] {
            checked = true;
            seenDuringWait = nic->online && nic->accessible;
        });
        VERIFY_OK(discovery.Run(drunes));
        QVERIFY(checked);
        QVERIFY(seenDuringWait);
        QVERIFY(!nic->online);
        QVERIFY(!nic->accessible);
        qDeleteAll(drunes);
    }

    void emergencyPingFindsUnit()
    {
        QList<DcCfgDrune*> drunes{AddedByAddress(QStringLiteral("127.0.0.1")),
                                  AddedByAddress(QStringLiteral("127.0.0.3"))};
        DcEmergencyDiscovery discovery;
        discovery.port = unit->KhPort();
        discovery.pingDeadlineMs = 500;
        QSignalSpy found(&discovery, &DcEmergencyDiscovery::DiscoveredServer);
        VERIFY_OK(discovery.Run(drunes));
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().at(0).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(found.first().at(1).toString(), QStringLiteral("Lab unit"));
        QCOMPARE(found.first().at(2).toString(), QStringLiteral("DRS-4711"));
        qDeleteAll(drunes);
    }
};

ZAR_TEST(DcDiscoveryTest)
#include "tst_dcdiscovery.moc"
