// The "Network Interfaces" page against a stand-in unit with two cards, one
// with a fixed address: the address rules of its settings dialog, and a
// change as the user makes it.

#include "AdminFixture.h"

#include "admin/NetworkInterfaces.h"
#include "common/ZarLineEdits.h"
#include "common/ZarTableWidget.h"

#include <QSignalSpy>

using namespace AdminFixture;

namespace {

// The stand-in's cards: eth0 (the one the client reaches, fixed) and eth1.
QJsonObject TwoCards()
{
    QJsonObject config = ClientFixture::Config();
    QJsonObject eth0;
    eth0[QStringLiteral("name")] = QStringLiteral("eth0");
    eth0[QStringLiteral("address")] = QStringLiteral("127.0.0.1");
    eth0[QStringLiteral("subnetMask")] = QStringLiteral("255.0.0.0");
    eth0[QStringLiteral("gateway")] = QStringLiteral("0.0.0.0");
    eth0[QStringLiteral("fixedAddress")] = true;
    QJsonObject eth1;
    eth1[QStringLiteral("name")] = QStringLiteral("eth1");
    eth1[QStringLiteral("address")] = QStringLiteral("10.1.2.3");
    eth1[QStringLiteral("subnetMask")] = QStringLiteral("255.255.255.0");
    eth1[QStringLiteral("gateway")] = QStringLiteral("10.1.2.1");
    eth1[QStringLiteral("fixedAddress")] = false;
    config[QStringLiteral("nics")] = QJsonArray{eth0, eth1};
    return config;
}

QString Cell(const ZarTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void SetEdit(QWidget* dialog, const char* name, const QString& text)
{
    dialog->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
}

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QLatin1String(name))->click();
}

}  // namespace

class NetworkAddressRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void problems_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("expected");
        QTest::newRow("class C mask, no gateway") << "192.168.1.5" << "255.255.255.0" << "" << "";
        QTest::newRow("class B mask with gateway") << "10.0.0.7" << "255.255.0.0" << "10.0.0.1" << "";
        QTest::newRow("all ones mask") << "10.0.0.7" << "255.255.255.255" << "" << "";
        // The edit texts are read back through QHostAddress first: a text
        // that is no address reads as empty.
        QTest::newRow("address and mask both wrong, address first")
            << "300.1.1.1" << "255.255.255.1" << ""
            << "IP address  is not valid.\nSubnet mask 255.255.255.1 is not valid.\n";
        QTest::newRow("mask with a hole is refused") << "10.0.0.7" << "255.0.255.0" << ""
                                                     << "Subnet mask 255.0.255.0 is not valid.\n";
        QTest::newRow("gateway that is no address counts as empty") << "10.0.0.7" << "255.0.0.0" << "10.0.0.999"
                                                                    << "";
        QTest::newRow("IPv6 gateway") << "10.0.0.7" << "255.0.0.0" << "::1"
                                      << "Gateway ::1 is not a valid IP address.";
    }
    void problems()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, expected);
        QCOMPARE(NetworkAddressRules::Problems(NetworkAddressRules::ReadBack(address),
                                               NetworkAddressRules::ReadBack(mask),
                                               NetworkAddressRules::ReadBack(gateway)),
                 expected);
    }
};

class NetworkInterfacesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bench.Start(QStringLiteral("nics"), TwoCards()));
        QVERIFY(bench.Login(AdminName, AdminPassword));
        QTRY_COMPARE(bench.Unit()->nics.size(), 2);
    }

    void listsTheCardsAndOffersChangeOnlyForChangeable()
    {
        NetworkInterfaces page(bench.link);
        page.show();
        auto* table = page.findChild<ZarTableWidget*>(QStringLiteral("network_tableWidget"));
        auto* change = page.findChild<QPushButton*>(QStringLiteral("changeNetworkSettings_pushButton"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(Cell(table, 0, NetworkInterfaces::NameColumn), QStringLiteral("eth0"));
        QCOMPARE(Cell(table, 0, NetworkInterfaces::TypeColumn), QStringLiteral("Fixed address"));
        QCOMPARE(Cell(table, 1, NetworkInterfaces::TypeColumn), QStringLiteral("User changeable address"));
        QCOMPARE(Cell(table, 1, NetworkInterfaces::MaskColumn), QStringLiteral("255.255.255.0"));
        QCOMPARE(table->cellWidget(0, NetworkInterfaces::UsedColumn)->property("icon").toString(),
                 QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QCOMPARE(table->cellWidget(1, NetworkInterfaces::UsedColumn)->property("icon").toString(),
                 QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        table->setCurrentCell(0, 0);
        QVERIFY(!change->isEnabled());
        table->setCurrentCell(1, 0);
        QVERIFY(change->isEnabled());
    }

    // 300.1.1.1 with 255.255.255.1: one critical box with both messages,
    // and the dialog stays open; Cancel then sends nothing.
    void invalidValuesKeepTheDialogOpen()
    {
        NetworkInterfaces page(bench.link);
        QSignalSpy logged(&page, &NetworkInterfaces::Log);
        page.show();
        auto* table = page.findChild<ZarTableWidget*>(QStringLiteral("network_tableWidget"));
        table->setCurrentCell(1, 0);
        ModalAnswerer answerer;
        bool openAfterApply = false;
        answerer.On(QStringLiteral("NetworkSettingsDialog"), [&](QWidget* dialog) {
            SetEdit(dialog, "ipAddress_lineEdit", QStringLiteral("300.1.1.1"));
            SetEdit(dialog, "subnetMask_lineEdit", QStringLiteral("255.255.255.1"));
            QTimer::singleShot(0, dialog, [&, dialog] {
                Click(dialog, "apply_pushButton");
                openAfterApply = dialog->isVisible();
                Click(dialog, "cancel_pushButton");
            });
        });
        Click(&page, "changeNetworkSettings_pushButton");
        QVERIFY(openAfterApply);
        QCOMPARE(answerer.Texts(),
                 QStringList{QStringLiteral("IP address  is not valid.\nSubnet mask 255.255.255.1 is not valid.\n")});
        QCOMPARE(answerer.Classes().count(QStringLiteral("QMessageBox")), 1);
        QCOMPARE(logged.count(), 0);
        QCOMPARE(bench.Unit()->nics.at(1)->address, QHostAddress(QStringLiteral("10.1.2.3")));
    }

    void unchangedApplySendsNothing()
    {
        NetworkInterfaces page(bench.link);
        QSignalSpy sent(&page, &NetworkInterfaces::DcCmdSignal);
        page.show();
        page.findChild<ZarTableWidget*>(QStringLiteral("network_tableWidget"))->setCurrentCell(1, 0);
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("NetworkSettingsDialog"),
                    [](QWidget* dialog) { Click(dialog, "apply_pushButton"); });
        Click(&page, "changeNetworkSettings_pushButton");
        QCOMPARE(answerer.Classes(), QStringList{QStringLiteral("NetworkSettingsDialog")});
        QCOMPARE(sent.count(), 0);
    }

    // A new address, mask and an empty gateway for the card that is not the
    // used one: the unit takes them and the table shows them.
    void changeOfAnotherCard()
    {
        NetworkInterfaces page(bench.link);
        connect(&page, &NetworkInterfaces::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        QSignalSpy logged(&page, &NetworkInterfaces::Log);
        page.show();
        auto* table = page.findChild<ZarTableWidget*>(QStringLiteral("network_tableWidget"));
        table->setCurrentCell(1, 0);
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("NetworkSettingsDialog"), [](QWidget* dialog) {
            SetEdit(dialog, "ipAddress_lineEdit", QStringLiteral("10.1.3.9"));
            SetEdit(dialog, "subnetMask_lineEdit", QStringLiteral("255.255.0.0"));
            SetEdit(dialog, "gateway_lineEdit", QString());
            Click(dialog, "apply_pushButton");
        });
        Click(&page, "changeNetworkSettings_pushButton");
        QCOMPARE(logged.count(), 1);
        QCOMPARE(logged.first().at(0).toString(), QStringLiteral("Successfully updated the network settings."));
        QCOMPARE(logged.first().at(2).toBool(), true);
        QCOMPARE(Cell(table, 1, NetworkInterfaces::AddressColumn), QStringLiteral("10.1.3.9"));
        QCOMPARE(Cell(table, 1, NetworkInterfaces::MaskColumn), QStringLiteral("255.255.0.0"));
        QCOMPARE(Cell(table, 1, NetworkInterfaces::GatewayColumn), QString());

        ZarRes res;
        auto client = StandinFixture::Connect(*bench.unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        QList<DcNicInfo> nics;
        VERIFY_OK(client->GetNics(nics));
        QCOMPARE(nics.size(), 2);
        QCOMPARE(nics.at(1).address, QHostAddress(QStringLiteral("10.1.3.9")));
        QCOMPARE(nics.at(1).subnetMask, QHostAddress(QStringLiteral("255.255.0.0")));
    }

    // The unit, not the page, decides who may change a card.
    void standardUserIsRefusedByTheUnit()
    {
        Bench other;
        QVERIFY(other.Start(QStringLiteral("nics-user"), TwoCards()));
        QVERIFY(other.Login(UserName, UserPassword));
        QTRY_COMPARE(other.Unit()->nics.size(), 2);
        NetworkInterfaces page(other.link);
        connect(&page, &NetworkInterfaces::DcCmdSignal, other.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.show();
        page.findChild<ZarTableWidget*>(QStringLiteral("network_tableWidget"))->setCurrentCell(1, 0);
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("NetworkSettingsDialog"), [](QWidget* dialog) {
            SetEdit(dialog, "ipAddress_lineEdit", QStringLiteral("10.1.3.10"));
            Click(dialog, "apply_pushButton");
        });
        Click(&page, "changeNetworkSettings_pushButton");
        QCOMPARE(other.Unit()->nics.at(1)->address, QHostAddress(QStringLiteral("10.1.2.3")));
    }

private:
    Bench bench;
};

ZAR_TEST(NetworkAddressRulesTest)
ZAR_TEST(NetworkInterfacesTest)
#include "tst_networkinterfaces.moc"
