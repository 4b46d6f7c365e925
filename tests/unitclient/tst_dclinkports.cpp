// The ports of a unit on this computer, as a demonstration or a test names
// them in the stand-in's own form.

#include "ZarTest.h"

#include "unitclient/DcDruneLink.h"

class DcLoopbackPortsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesPorts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<uint>("management");
        QTest::addColumn<uint>("maintenance");
        QTest::addColumn<uint>("discovery");
        // Unchanged settings: 5000, 4999, 61234.
        QTest::newRow("the stand-in's ready line") << "dmt=40001 kh=40002 discovery=40003" << true << 40001u
                                                   << 40002u << 40003u;
        QTest::newRow("any order, commas") << "discovery=3,dmt=1, kh=2" << true << 1u << 2u << 3u;
        QTest::newRow("a pair left out keeps its port") << "dmt=6000" << true << 6000u << 4999u << 61234u;
        QTest::newRow("highest port") << "kh=65535" << true << 5000u << 65535u << 61234u;
        QTest::newRow("empty text is refused") << "" << false << 5000u << 4999u << 61234u;
        QTest::newRow("blanks only are refused") << "  " << false << 5000u << 4999u << 61234u;
        QTest::newRow("an unknown name is refused, the others too")
            << "dmt=40001 web=80" << false << 5000u << 4999u << 61234u;
        QTest::newRow("port 0 is refused") << "dmt=0" << false << 5000u << 4999u << 61234u;
        QTest::newRow("a port above 65535 is refused") << "discovery=65536" << false << 5000u << 4999u << 61234u;
        QTest::newRow("no number is refused") << "dmt=abc" << false << 5000u << 4999u << 61234u;
        QTest::newRow("a sign is refused") << "dmt=-1" << false << 5000u << 4999u << 61234u;
        QTest::newRow("no value is refused") << "dmt=" << false << 5000u << 4999u << 61234u;
        QTest::newRow("no name is refused") << "=5000" << false << 5000u << 4999u << 61234u;
        QTest::newRow("a pair named twice is refused") << "dmt=1 dmt=2" << false << 5000u << 4999u << 61234u;
    }

    // Taken ports keep the callbacks on loopback; a refusal changes nothing.
    void takesPorts()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(uint, management);
        QFETCH(uint, maintenance);
        QFETCH(uint, discovery);
        DcLinkSettings settings;
        QCOMPARE(DcTakeLoopbackPorts(text, &settings), taken);
        QCOMPARE(uint(settings.managementPort), management);
        QCOMPARE(uint(settings.maintenancePort), maintenance);
        QCOMPARE(uint(settings.discoveryPort), discovery);
        QCOMPARE(settings.interruptBindAddress,
                 taken ? QStringLiteral("127.0.0.1") : QStringLiteral("0.0.0.0"));
    }
};

ZAR_TEST(DcLoopbackPortsTest)

#include "tst_dclinkports.moc"
