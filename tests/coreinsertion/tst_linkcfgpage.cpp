// The link configuration page as the user and the script contexts meet it:
// through its widgets and its get and set operations, on a project of its
// own.
#include "LinkCfgFixture.h"

#include "coreinsertion/RefClockDesignQuery.h"

#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "config/Fpga.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

bool Logged(const QSignalSpy& spy, const QString& text, quint32 type, bool box = false)
{
    for (const QList<QVariant>& args : spy)
        if (args.at(0).toString() == text && args.at(1).toUInt() == type && args.at(2).toBool() == box)
            return true;
    return false;
}

// The design the reference clock check asks, as a table.
class TableDesign : public RefClockDesignQuery
{
public:
    bool open = true;
    QString port = QStringLiteral("gt_refclk_p");
    QString clock = QStringLiteral("gt_refclk_p");
    QString period = QStringLiteral("6.400");
    QStringList asked;

    bool DesignOpen() override { return open; }
    QString PortOfPin(const QString& pin) override
    {
        asked.append(QStringLiteral("port ") + pin);
        return port;
    }
    QString ClockOfPin(const QString& pin) override
    {
        asked.append(QStringLiteral("clock ") + pin);
        return clock;
    }
    QString ClockPeriod(const QString& name) override
    {
        asked.append(QStringLiteral("period ") + name);
        return period;
    }
};

}  // namespace

class LinkCfgDeviceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshProjectTakesTheFirstPart()
    {
        LinkPage fixture(0, false);
        QStringList seen;
        QObject::connect(&fixture.page, &CiLinkCfg::DeviceChanged, [&] {
            seen.append(fixture.Link().Fpga().Family() + QLatin1Char('|') + fixture.Link().Fpga().Part());
        });
        fixture.page.SetCfg(&fixture.project, true);
        // Once, after the family is stored and before the part is.
        QCOMPARE(seen, QStringList{"Artix-7|"});
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7a35tcpg236-1"));
        QCOMPARE(fixture.Link().Fpga().Package(), QStringLiteral("cpg236"));
        QCOMPARE(fixture.Items("fpgaFamily_comboBox"),
                 (QStringList{"Artix-7", "Kintex UltraScale", "Kintex UltraScale+", "Kintex-7", "Versal Prime"}));
        QCOMPARE(fixture.page.GetPart(), QStringLiteral("xc7a35tcpg236-1"));
    }

    void searchFieldFindsPartsByPrefix()
    {
        LinkPage fixture;
        auto* search = fixture.Find<QLineEdit>("fpgaSearch_lineEdit");
        QSignalSpy devices(&fixture.page, &CiLinkCfg::DeviceChanged);
        // Two families have parts that begin with "xcku": the first in the
        // database wins.
        QTest::keyClicks(search, QStringLiteral("XCKU"));
        QCOMPARE(fixture.page.GetFamily(), QStringLiteral("Kintex UltraScale"));
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xcku040-ffva1156-2-e"));
        QCOMPARE(devices.count(), 1);
        QTest::keyClicks(search, QStringLiteral("5p"));
        QCOMPARE(fixture.page.GetFamily(), QStringLiteral("Kintex UltraScale+"));
        QCOMPARE(fixture.page.GetPackage(), QStringLiteral("ffvb676"));
        QCOMPARE(fixture.page.GetPart(), QStringLiteral("xcku5p-ffvb676-2-e"));
        QVERIFY(search->palette().color(QPalette::Text) != QColor(Qt::red));

        // No part begins with it: red, and nothing changes.
        QTest::keyClicks(search, QStringLiteral("z"));
        QCOMPARE(search->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xcku5p-ffvb676-2-e"));
        QVERIFY(!fixture.page.SetPart(QStringLiteral("xcku5pz")));

        // An empty prefix matches every part: the database's first.
        search->clear();
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7a35tcpg236-1"));
        QVERIFY(search->palette().color(QPalette::Text) != QColor(Qt::red));
    }

    void packageChangeKeepsAnOfferedSpeedGrade()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QSignalSpy devices(&fixture.page, &CiLinkCfg::DeviceChanged);
        // fbg676 offers only -1: its first grade and first part.
        QVERIFY(fixture.page.SetPackage(QStringLiteral("fbg676")));
        QCOMPARE(fixture.page.GetSpeedGrade(), QStringLiteral("-1"));
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7k325tfbg676-1"));
        // Back on ffg900, which offers -1 as well: the grade stays.
        QVERIFY(fixture.page.SetPackage(QStringLiteral("ffg900")));
        QCOMPARE(fixture.Items("fpgaSpeedGrade_comboBox"), (QStringList{"-1", "-2"}));
        QCOMPARE(fixture.page.GetSpeedGrade(), QStringLiteral("-1"));
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7k325tffg900-1"));
        QVERIFY(fixture.page.SetSpeedGrade(QStringLiteral("-2")));
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7k325tffg900-2"));
        // Package, grade and part changes announce no device change.
        QCOMPARE(devices.count(), 0);
        QVERIFY(!fixture.page.SetSpeedGrade(QStringLiteral("-3")));
        QVERIFY(!fixture.page.SetPackage(QStringLiteral("FFG900")));
    }

    void sameFamilyAnnouncesNothing()
    {
        LinkPage fixture;
        QSignalSpy devices(&fixture.page, &CiLinkCfg::DeviceChanged);
        QVERIFY(fixture.page.SetFamily(QStringLiteral("Artix-7")));
        QCOMPARE(devices.count(), 0);
        QVERIFY(!fixture.page.SetFamily(QStringLiteral("Spartan-7")));
        QVERIFY(fixture.page.SetFamily(QStringLiteral("Kintex-7")));
        QCOMPARE(devices.count(), 1);
        QCOMPARE(fixture.Link().Fpga().Part(), QStringLiteral("xc7k325tffg900-2"));
    }

    void refreshFillsAMissingPart_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("newFamily");
        QTest::addColumn<QString>("part");
        QTest::newRow("the family's first part") << "Kintex-7" << "Kintex-7" << "xc7k325tffg900-2";
        QTest::newRow("without family, the database's first")
            << QString() << "Artix-7" << "xc7a35tcpg236-1";
    }
    void refreshFillsAMissingPart()
    {
        QFETCH(QString, family);
        QFETCH(QString, newFamily);
        QFETCH(QString, part);
        LinkPage fixture(0, false);
        fixture.Link().Fpga().SetFamily(family);
        fixture.page.SetCfg(&fixture.project, false);
        fixture.page.UpdateFromCfg();
        QCOMPARE(fixture.Link().Fpga().Family(), newFamily);
        QCOMPARE(fixture.Link().Fpga().Part(), part);
        QCOMPARE(fixture.page.GetFamily(), newFamily);
        QCOMPARE(fixture.page.GetPart(), part);
    }

    void refreshAnnouncesNothing()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        QVERIFY(fixture.page.SetConnector(1));
        fixture.Link().RefClock().SetFrequency(312500000.0);
        fixture.Link().Upstream().SetMgtEnabled(3, false);
        QSignalSpy devices(&fixture.page, &CiLinkCfg::DeviceChanged);
        QSignalSpy links(&fixture.page, &CiLinkCfg::LinkChanged);
        QSignalSpy clocks(&fixture.page, &CiLinkCfg::RefClockChanged);
        QSignalSpy rates(&fixture.page, &CiLinkCfg::LineRateChanged);
        fixture.page.UpdateFromCfg();
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("0111"));
        QCOMPARE(fixture.Combo("refClkFrequency_comboBox")->currentText(), QStringLiteral("312.5"));
        QCOMPARE(devices.count() + links.count() + clocks.count() + rates.count(), 0);
    }

    void artixFixesThePllChoice()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QComboBox* pll = fixture.Combo("xilPllType_comboBox");
        pll->setCurrentIndex(2);
        QCOMPARE(fixture.Link().RefClock().XilPllType(), 2);
        QVERIFY(fixture.page.SetFamily(QStringLiteral("Artix-7")));
        QCOMPARE(pll->currentText(), QStringLiteral("Automatic"));
        QVERIFY(!pll->isEnabled());
        QCOMPARE(fixture.Link().RefClock().XilPllType(), 0);
        QVERIFY(fixture.page.SetFamily(QStringLiteral("Kintex-7")));
        QVERIFY(pll->isEnabled());
    }
};

class LinkCfgLanesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void upstreamLaneTexts()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("0011")));
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("0011"));
        QVERIFY(fixture.Check("MGTTxP1_checkBox")->isChecked());
        QVERIFY(!fixture.Check("MGTTxP2_checkBox")->isChecked());
        // "1" sets lane 0 and leaves lanes 1 to 3 as they were.
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("1")));
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("0011"));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("0")));
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("0010"));
        QVERIFY(!fixture.page.SetUpstreamBank(QStringLiteral("118")));
    }

    void aBankWithoutLanesTwoAndThreeRefusesThem()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("115")));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("1111")));
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("0011"));
        QVERIFY(!fixture.Check("MGTTxP3_checkBox")->isEnabled());
        QVERIFY(fixture.Find<QLineEdit>("MGTTxP3_lineEdit")->text().isEmpty());
        QCOMPARE(fixture.Find<QLineEdit>("MGTTxP0_lineEdit")->text(), QStringLiteral("AA1"));
        QCOMPARE(fixture.Find<QLineEdit>("MGTType_lineEdit")->text(), QStringLiteral("GTX"));
        QCOMPARE(fixture.Link().Upstream().MGTType(), QStringLiteral("GTX"));
    }

    void downstreamLaneTexts()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("1111")));
        QVERIFY(fixture.page.SetDownstreamLanes(QStringLiteral("0100")));
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("0100"));
        QVERIFY(fixture.Check("MGTRxP2_checkBox")->isChecked());
        QVERIFY(!fixture.page.SetDownstreamLanes(QStringLiteral("0")));
        QVERIFY(fixture.page.SetDownstreamLanes(QStringLiteral("0000")));
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("0100"));
        QVERIFY(fixture.page.SetDownstreamLanes(QStringLiteral("10")));
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("0010"));
        QCOMPARE(fixture.Find<QLineEdit>("downstreamTransceiverBank_lineEdit")->text(), QStringLiteral("116"));
        QCOMPARE(fixture.Link().Downstream().Bank(), QStringLiteral("116"));
    }

    void connectorChoosesTheDownstreamLink()
    {
        LinkPage fixture;
        auto* stack = fixture.Find<QStackedWidget>("stackedWidget");
        auto* rateGroup = fixture.Find<QGroupBox>("downstreamLinkRate_groupBox");
        QVERIFY(!fixture.page.SetConnector(2));
        QVERIFY(fixture.page.SetConnector(1));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("upstreamTransceiver_page"));
        QCOMPARE(fixture.Link().Downstream().LinkType(), 1);
        QCOMPARE(fixture.Link().Connector().Type(), 1);
        QVERIFY(rateGroup->isEnabled());
        QCOMPARE(fixture.page.GetConnector(), 1);
        QVERIFY(fixture.page.SetConnector(0));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("upstreamI2C_page"));
        QCOMPARE(fixture.Link().Downstream().LinkType(), 0);
        QVERIFY(!rateGroup->isEnabled());
        QVERIFY(!fixture.page.SetConnector(-1));
        QCOMPARE(fixture.page.GetConnector(), 0);
    }

    void downstreamLaneNeedsItsUpstreamLane_data()
    {
        QTest::addColumn<int>("connector");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("transceiver link: a box tells why")
            << 1
            << QStringList{"A downstream MGT pin can not be selected when the corresponding upstream MGT pin is not "
                           "selected.\n\nThe selected downstream MGT pin will now be disabled.\nPlease select a "
                           "different downstream MGT pin."};
        QTest::newRow("I2C link: cleared without a box") << 0 << QStringList{};
    }
    void downstreamLaneNeedsItsUpstreamLane()
    {
        QFETCH(int, connector);
        QFETCH(QStringList, boxes);
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("1111")));
        QVERIFY(fixture.page.SetConnector(connector));
        QVERIFY(fixture.page.SetDownstreamLanes(QStringLiteral("0010")));
        QSignalSpy links(&fixture.page, &CiLinkCfg::LinkChanged);
        QSignalSpy shown(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        // The user clears upstream lane 1.
        fixture.Check("MGTTxP1_checkBox")->click();
        QCOMPARE(fixture.page.GetUpstreamLanes(), QStringLiteral("1101"));
        QCOMPARE(links.count(), 1);
        QStringList texts;
        for (const QList<QVariant>& args : shown)
            texts.append(args.at(0).toString());
        QCOMPARE(texts, boxes);
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("0000"));
        QVERIFY(!fixture.Check("MGTRxP1_checkBox")->isChecked());
    }

    void tickingADownstreamLaneOnADisabledUpstreamLane()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("1011")));
        QVERIFY(fixture.page.SetConnector(1));
        QSignalSpy shown(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        fixture.Check("MGTRxP2_checkBox")->click();
        QCOMPARE(shown.count(), 1);
        const QString text = shown.first().at(0).toString();
        QVERIFY(text.endsWith(QStringLiteral("Please select a different downstream MGT pin.")));
        QVERIFY(!text.contains(QStringLiteral("will now be disabled")));
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("0000"));
        // On an enabled upstream lane the tick stays, alone.
        fixture.Check("MGTRxP3_checkBox")->click();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(fixture.page.GetDownstreamLanes(), QStringLiteral("1000"));
    }

    void typedI2cPinFollowsTheLongestPrefix()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QComboBox* scl = fixture.Combo("sclPackagePin_comboBox");
        QCOMPARE(LinkPage::Items(scl), (QStringList{"A10", "A11", "B2", "C3"}));
        QVERIFY(fixture.page.SetI2cPins(QStringLiteral("B2"), QStringLiteral("C3")));
        QCOMPARE(fixture.Link().Downstream().SclPin(), QStringLiteral("B2"));
        const QString normalStyle = scl->styleSheet();

        scl->lineEdit()->clear();
        QTest::keyClicks(scl->lineEdit(), QStringLiteral("A1"));
        QCOMPARE(scl->styleSheet(), QStringLiteral("QComboBox:editable { color: red; }"));
        QCOMPARE(scl->itemText(scl->currentIndex()), QStringLiteral("A10"));
        QCOMPARE(scl->currentText(), QStringLiteral("A1"));
        QCOMPARE(fixture.Link().Downstream().SclPin(), QStringLiteral("B2"));

        QTest::keyClicks(scl->lineEdit(), QStringLiteral("1"));
        QCOMPARE(scl->styleSheet(), normalStyle);
        QCOMPARE(fixture.Link().Downstream().SclPin(), QStringLiteral("A11"));

        QString sclPin;
        QString sdaPin;
        fixture.page.GetI2cPins(sclPin, sdaPin);
        QCOMPARE(sclPin, QStringLiteral("A11"));
        QCOMPARE(sdaPin, QStringLiteral("C3"));
        // A transceiver pin is no I2C pin.
        QVERIFY(!fixture.page.SetI2cPins(QStringLiteral("AB1"), QStringLiteral("A10")));
        QCOMPARE(fixture.Link().Downstream().SdaPin(), QStringLiteral("A10"));
    }

    void lowIoVoltageNeedsALevelShifter()
    {
        LinkPage fixture;
        auto* warning = fixture.Find<QLabel>("ioVoltageWarning_label");
        QVERIFY(warning->isHidden());
        QVERIFY(fixture.page.SetI2cIoStandards(QStringLiteral("LVCMOS33"), QStringLiteral("LVCMOS18")));
        QCOMPARE(fixture.Link().Downstream().SdaType(), 2);
        QVERIFY(!warning->isHidden());
        QVERIFY(fixture.page.SetI2cIoStandards(QStringLiteral("LVCMOS25"), QStringLiteral("LVCMOS25")));
        QVERIFY(warning->isHidden());
        QVERIFY(!fixture.page.SetI2cIoStandards(QStringLiteral("LVCMOS25"), QStringLiteral("LVTTL")));
        QString scl;
        QString sda;
        fixture.page.GetI2cIoStandards(scl, sda);
        QCOMPARE(scl, QStringLiteral("LVCMOS25"));
        QCOMPARE(sda, QStringLiteral("LVCMOS25"));
    }

    void swingSelectorsShowWithAdvancedSettings()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QComboBox* swing = fixture.Combo("MGTTxP0_TxDiffCtrl_comboBox");
        QVERIFY(swing->isHidden());
        fixture.Link().Upstream().TxDiffCtrl().SetAdvanced(true);
        fixture.page.UpdateFromCfg();
        QVERIFY(!swing->isHidden());
        QVERIFY(!fixture.Combo("txDiffCtrlVio_comboBox")->isHidden());
        QCOMPARE(swing->count(), 16);
        QCOMPARE(swing->itemText(0), QStringLiteral("269 mV"));
        QCOMPARE(swing->currentText(), QStringLiteral("924 mV (default)"));
        swing->setCurrentIndex(3);
        QCOMPARE(fixture.Link().Upstream().TxDiffCtrl().Value(0), 474);
        // The value survives a refresh.
        fixture.page.UpdateFromCfg();
        QCOMPARE(swing->currentText(), QStringLiteral("474 mV"));
        // The downstream swing is the probe's: its own table.
        QComboBox* down = fixture.Combo("MGTRxP0_TxDiffCtrl_comboBox");
        QCOMPARE(down->count(), 32);
        QCOMPARE(down->currentText(), QStringLiteral("933 mV (default)"));
        QVERIFY(down->isHidden());

        fixture.Combo("txDiffCtrlVio_comboBox")->setCurrentIndex(0);
        QVERIFY(fixture.Link().Upstream().InsertVio());
    }

    void equalization()
    {
        LinkPage fixture;
        fixture.page.SetEqualization(2);
        QCOMPARE(fixture.page.GetEqualization(), 2);
        QCOMPARE(fixture.Combo("rxEqualisation_comboBox")->currentText(), QStringLiteral("DFE"));
        fixture.page.SetEqualization(7);
        QCOMPARE(fixture.page.GetEqualization(), 2);
    }
};

class LinkCfgClockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void referenceClockBanks_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QStringList>("banks");
        QTest::addColumn<QString>("refClockBank");
        // The part's first bank was the upstream and reference clock bank;
        // it stays the reference clock bank while it is a candidate.
        QTest::newRow("7-series: the banks either side")
            << "xc7k325tffg900-2" << "116" << QStringList{"115", "116", "117"} << "115";
        QTest::newRow("UltraScale: two banks either side")
            << "xcku040-ffva1156-2-e" << "226" << QStringList{"224", "225", "226", "227", "228"} << "224";
        QTest::newRow("UltraScale without bank 225: 224 is no candidate either")
            << "xcku035-fbva676-2-e" << "226" << QStringList{"226", "227", "228"} << "226";
        QTest::newRow("a bank at the end")
            << "xcku040-ffva1156-2-e" << "228" << QStringList{"226", "227", "228"} << "228";
    }
    void referenceClockBanks()
    {
        QFETCH(QString, part);
        QFETCH(QString, bank);
        QFETCH(QStringList, banks);
        QFETCH(QString, refClockBank);
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(part));
        QVERIFY(fixture.page.SetUpstreamBank(bank));
        QCOMPARE(fixture.Items("refClockTransceiverBank_comboBox"), banks);
        // One that is no candidate becomes the upstream bank.
        QCOMPARE(fixture.page.GetRefClockBank(), refClockBank);
        QCOMPARE(fixture.Link().RefClock().Bank(), refClockBank);
    }

    void bankIoTypes()
    {
        OpenTestDeviceDatabase();
        Fpga* part = FpgaDb::Instance()->FindFamily(QStringLiteral("Kintex-7"))->FindPart(QStringLiteral("xc7k325tffg900-2"));
        QVERIFY(part);
        QCOMPARE(part->BankIoType(QStringLiteral("116")), QStringLiteral("GTX"));
        QCOMPARE(part->BankIoType(QStringLiteral("12")), QStringLiteral("HP"));
        QCOMPARE(part->BankIoType(QStringLiteral("999")), QString());
        // A bank without a type is left out.
        QCOMPARE(part->BankIoTypes({"115", "999", "12"}), (QStringList{"GTX", "HP"}));
    }

    void referenceClockInputs()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetRefClockBank(QStringLiteral("117")));
        QCOMPARE(fixture.Link().RefClock().Bank(), QStringLiteral("117"));
        QCOMPARE(fixture.Find<QLineEdit>("MGTRefClkP0_lineEdit")->text(), QStringLiteral("AC17"));
        QVERIFY(fixture.page.SetRefClockInput(QStringLiteral("10")));
        QCOMPARE(fixture.page.GetRefClockInput(), QStringLiteral("10"));
        QCOMPARE(fixture.Link().RefClock().RefClock(), 1u);
        QVERIFY(fixture.Check("MGTRefClkP1_checkBox")->isChecked());
        QVERIFY(fixture.page.SetRefClockInput(QStringLiteral("01")));
        QCOMPARE(fixture.page.GetRefClockInput(), QStringLiteral("01"));
        QVERIFY(fixture.page.SetRefClockInput(QStringLiteral("00")));
        QCOMPARE(fixture.page.GetRefClockInput(), QStringLiteral("01"));
        QVERIFY(!fixture.page.SetRefClockBank(QStringLiteral("118")));
        // Bank 115 has no second input.
        QVERIFY(fixture.page.SetRefClockBank(QStringLiteral("115")));
        QVERIFY(!fixture.Check("MGTRefClkP1_checkBox")->isEnabled());
    }

    void lineRatesFollowTheReferenceClock()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        QSignalSpy clocks(&fixture.page, &CiLinkCfg::RefClockChanged);
        QVERIFY(fixture.page.SetRefClockFrequency(156250000.0));
        QCOMPARE(clocks.count(), 1);
        QCOMPARE(fixture.Combo("refClkFrequency_comboBox")->currentText(), QStringLiteral("156.25"));
        QCOMPARE(fixture.page.GetRefClockFrequency(), 156250000.0);
        // Platform 0 stops at 12.5 Gb/s.
        QCOMPARE(fixture.Items("refClockLineRate_comboBox"), (QStringList{"12.5", "10", "8.125", "6.25", "5"}));
        QCOMPARE(fixture.page.GetLineRate(), quint64(12500000000));
        QVERIFY(!fixture.page.SetRefClockFrequency(200000000.0));
        QCOMPARE(fixture.page.GetRefClockFrequency(), 156250000.0);

        QSignalSpy rates(&fixture.page, &CiLinkCfg::LineRateChanged);
        QVERIFY(fixture.page.SetLineRate(10000000000));
        QCOMPARE(rates.count(), 1);
        QCOMPARE(fixture.Link().RefClock().LineRate(), quint64(10000000000));
        QVERIFY(!fixture.page.SetLineRate(11000000000));
        QCOMPARE(fixture.page.GetPllTypeUsed(), fixture.Find<QLabel>("pllTypeUsedValue_label")->text());
        QVERIFY(!fixture.page.GetPllTypeUsed().isEmpty());
    }

    void aStoredRateThatIsNoLongerOfferedReverts()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        fixture.Link().RefClock().SetFrequency(156250000.0);
        fixture.Link().RefClock().SetLineRate(16250000000);
        QSignalSpy logs(&fixture.page, &CiLinkCfg::Log);
        QSignalSpy rates(&fixture.page, &CiLinkCfg::LineRateChanged);
        fixture.page.UpdateFromCfg();
        QVERIFY2(Logged(logs, QStringLiteral("The selected line rate of 16.25 Gb/s is not supported, reverting to 12.5 Gb/s."),
                        ZarLog::Warning),
                 qPrintable(QString::number(logs.count())));
        QCOMPARE(fixture.Link().RefClock().LineRate(), quint64(12500000000));
        // The refresh announces nothing.
        QCOMPARE(rates.count(), 0);
    }

    void aFrequencyTheTableDoesNotListStaysStored()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        fixture.Link().RefClock().SetFrequency(200000000.0);
        fixture.Link().RefClock().SetLineRate(10000000000);
        QSignalSpy logs(&fixture.page, &CiLinkCfg::Log);
        fixture.page.UpdateFromCfg();
        QCOMPARE(fixture.Combo("refClkFrequency_comboBox")->currentText(), QStringLiteral("100"));
        QCOMPARE(fixture.Link().RefClock().Frequency(), 200000000.0);
        QVERIFY(Logged(logs, QStringLiteral("No valid line rate found for a reference clock at 200 MHz."), ZarLog::Error));
        QCOMPARE(fixture.Link().RefClock().LineRate(), quint64(0));
        QCOMPARE(fixture.Combo("refClockLineRate_comboBox")->count(), 0);
        // Choosing the item already shown stores it.
        QVERIFY(fixture.page.SetRefClockFrequency(100000000.0));
        QCOMPARE(fixture.Link().RefClock().Frequency(), 100000000.0);
        QVERIFY(fixture.Combo("refClockLineRate_comboBox")->count() > 0);
    }

    void linkRateIsLanesTimesLineRate()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        QVERIFY(fixture.page.SetRefClockFrequency(156250000.0));
        QVERIFY(fixture.page.SetLineRate(12500000000));
        QVERIFY(fixture.page.SetUpstreamLanes(QStringLiteral("0011")));
        QCOMPARE(fixture.Find<QLineEdit>("refclockLinkRate_lineEdit")->text(), QStringLiteral("25"));
        QCOMPARE(fixture.page.GetLinkRate(), quint64(25000000000));
        QCOMPARE(fixture.Find<QLineEdit>("downLineRate_lineEdit")->text(), QStringLiteral("12.5"));
    }

    void pllChoiceNamesTheFamilysPlls_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("Versal") << "xcvm1802" << QStringList{"Automatic", "RPLL", "LCPLL"};
        QTest::newRow("UltraScale+") << "xcku5p" << QStringList{"Automatic", "CPLL", "QPLL"};
    }
    void pllChoiceNamesTheFamilysPlls()
    {
        QFETCH(QString, part);
        QFETCH(QStringList, items);
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xcvm1802")));
        QVERIFY(fixture.page.SetPart(part));
        QCOMPARE(fixture.Items("xilPllType_comboBox"), items);
    }

    void designClockPeriodIsCompared_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("error");
        QTest::newRow("6.4 ns against 156.25 MHz") << "6.400" << false;
        QTest::newRow("6.5 ns against 156.25 MHz") << "6.500" << true;
    }
    void designClockPeriodIsCompared()
    {
        QFETCH(QString, period);
        QFETCH(bool, error);
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetRefClockBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetRefClockFrequency(156250000.0));
        auto design = std::make_unique<TableDesign>();
        design->period = period;
        TableDesign* asked = design.get();
        fixture.page.SetDesignQuery(std::move(design));
        QSignalSpy logs(&fixture.page, &CiLinkCfg::Log);
        // The user picks the reference clock input.
        fixture.Check("MGTRefClkP0_checkBox")->click();
        QCOMPARE(asked->asked, (QStringList{"port AB17", "clock AB17", "period gt_refclk_p"}));
        QVERIFY(Logged(logs, QStringLiteral("\nReference clock pin AB17 (gt_refclk_p) already used in target design."),
                       ZarLog::Info));
        QVERIFY(Logged(logs,
                       QStringLiteral("Detected clock period in timing constraint is %1ns, user defined reference clock "
                                      "period is 6.400ns.")
                           .arg(period),
                       ZarLog::Info));
        const QString mismatch = QStringLiteral("Detected clock period in timing constraint is %1ns does not match the "
                                                "user defined reference clock period of 6.400ns.")
                                     .arg(period);
        QCOMPARE(Logged(logs, mismatch, ZarLog::Error, true), error);
        QCOMPARE(logs.count(), error ? 3 : 2);
        // The check never changes the project.
        QCOMPARE(fixture.Link().RefClock().Frequency(), 156250000.0);
    }

    void noDesignNoCheck()
    {
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        auto design = std::make_unique<TableDesign>();
        design->open = false;
        TableDesign* asked = design.get();
        fixture.page.SetDesignQuery(std::move(design));
        fixture.Check("MGTRefClkP0_checkBox")->click();
        QVERIFY(asked->asked.isEmpty());

        // A pin without a port asks no further.
        asked->open = true;
        asked->port = QStringLiteral("-");
        QSignalSpy logs(&fixture.page, &CiLinkCfg::Log);
        fixture.Check("MGTRefClkP0_checkBox")->click();
        QCOMPARE(asked->asked.size(), 1);
        QCOMPARE(logs.count(), 0);
    }
};

// The page drawn for a part of each series. With ZAR_SCREENSHOT_DIR set, the
// pictures are kept there to be looked at.
class LinkCfgScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageForEachSeries_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("connector");
        QTest::newRow("kintex7") << "xc7k325tffg900-2" << 0;
        QTest::newRow("kintexuplus") << "xcku5p-ffvb676-2-e" << 1;
        QTest::newRow("versal") << "xcvm1802-vsva2197-2MP-e-S" << 1;
    }
    void pageForEachSeries()
    {
        QFETCH(QString, part);
        QFETCH(int, connector);
        LinkPage fixture;
        QVERIFY(fixture.page.SetPart(part));
        QVERIFY(fixture.page.SetConnector(connector));
        QVERIFY(fixture.page.SetRefClockFrequency(156250000.0));
        fixture.Link().Upstream().TxDiffCtrl().SetAdvanced(true);
        fixture.page.UpdateFromCfg();
        fixture.page.resize(900, 860);
        fixture.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.page));
        const QImage image = fixture.page.grab().toImage();
        QCOMPARE(image.size(), QSize(900, 860) * fixture.page.devicePixelRatioF());
        const QString folder = qEnvironmentVariable("ZAR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(image.save(QStringLiteral("%1/linkcfg-%2.png").arg(folder, QLatin1String(QTest::currentDataTag()))));
    }
};

ZAR_TEST(LinkCfgDeviceTest)
ZAR_TEST(LinkCfgLanesTest)
ZAR_TEST(LinkCfgClockTest)
ZAR_TEST(LinkCfgScreens)
#include "tst_linkcfgpage.moc"
