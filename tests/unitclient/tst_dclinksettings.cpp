// The ports of a unit that a program started by a test or a demo reaches:
// the fixed ones, or those ZAR_TEST_UNIT_PORTS names.

#include "ZarTest.h"

#include "unitclient/DcDruneLink.h"
#include "unitclient/DruneClient.h"

class DcLinkSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("ZAR_TEST_UNIT_PORTS"); }

    void fromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<quint32>("management");
        QTest::addColumn<quint32>("maintenance");
        QTest::addColumn<quint32>("discovery");
        QTest::addColumn<QString>("bindAddress");
        QTest::newRow("the stand-in's ready line is taken, callbacks on loopback")
            << QByteArray("dmt=5101 kh=5102 discovery=5103") << 5101u << 5102u << 5103u << "127.0.0.1";
        QTest::newRow("unset keeps the fixed ports") << QByteArray() << 5000u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("bare numbers keep the fixed ports")
            << QByteArray("5101,5102,5103") << 5000u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("a port above 65535 keeps the fixed ports")
            << QByteArray("dmt=5101 kh=70000") << 5000u << 4999u << 61234u << "0.0.0.0";
    }
    void fromEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(quint32, management);
        QFETCH(quint32, maintenance);
        QFETCH(quint32, discovery);
        QFETCH(QString, bindAddress);
        if (!value.isEmpty())
            qputenv("ZAR_TEST_UNIT_PORTS", value);
        const DcLinkSettings settings = DcLinkSettingsFromEnvironment();
        QCOMPARE(settings.managementPort, management);
        QCOMPARE(settings.maintenancePort, maintenance);
        QCOMPARE(quint32(settings.discoveryPort), discovery);
        QCOMPARE(settings.interruptBindAddress, bindAddress);
    }

    // A client made while the variable is set uses those ports.
    void clientTakesThem()
    {
        qputenv("ZAR_TEST_UNIT_PORTS", "dmt=5201 kh=5202 discovery=5203");
        DruneClient client;
        QCOMPARE(client.LinkSettings().managementPort, 5201u);
        QCOMPARE(client.LinkSettings().maintenancePort, 5202u);
        QCOMPARE(client.LinkSettings().discoveryPort, quint16(5203));
    }
};

ZAR_TEST(DcLinkSettingsTest)
#include "tst_dclinksettings.moc"
