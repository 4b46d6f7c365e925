#include "ZarTest.h"

#include "PllTestFactory.h"

#include "transceiver/DeviceAC.h"
#include "transceiver/FrequencyText.h"

class DeviceLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The reference-clock limits that each family's PLLs check, in MHz.
    void limits_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::newRow("Artix-7") << "QPll_Artix7" << "-3" << "60" << "660";
        QTest::newRow("Kintex-7 grade 3") << "CPll_Kintex7" << "-3" << "60" << "700";
        QTest::newRow("Kintex-7 grade 2") << "CPll_Kintex7" << "-2" << "60" << "670";
        QTest::newRow("Kintex-7 grade 1") << "QPll_Kintex7" << "-1" << "60" << "670";
        QTest::newRow("Kintex-7 no grade") << "CPll_Kintex7" << "" << "60" << "670";
        QTest::newRow("Zynq-7000 grade 3") << "CPll_Zynq7000_Kintex7" << "-3" << "60" << "700";
        QTest::newRow("Virtex-7 GTX grade 3E") << "CPll_Virtex7_Gtx" << "3E" << "60" << "700";
        QTest::newRow("Virtex-7 GTX grade -3L") << "QPll_Virtex7_Gtx" << "-3L" << "60" << "700";
        QTest::newRow("Virtex-7 GTX grade 2") << "QPll_Virtex7_Gtx" << "-2" << "60" << "670";
        QTest::newRow("Virtex-7 GTH") << "CPll_Virtex7_Gth" << "-3" << "60" << "820";
        QTest::newRow("UltraScale") << "QPll_Kintex_UltraScale_Gth" << "-3" << "60" << "650";
        QTest::newRow("UltraScale+") << "CPll_Kintex_UltraScalePlus_Gty" << "-3" << "60" << "650";
        QTest::newRow("Virtex UltraScale+ GTY") << "QPll_Virtex_UltraScalePlus_Gty" << "-3" << "60" << "820";
        QTest::newRow("Versal GTY") << "LCPLL_Versal_Gty" << "-3" << "60" << "820";
        QTest::newRow("Versal GTM") << "RPLL_Versal_Gtm" << "-3" << "60" << "820";
    }
    void limits()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        const auto pll = MakeTestPll(pllClass, grade);
        const quint64 min = ParseMegaText(minimum);
        const quint64 max = ParseMegaText(maximum);
        QCOMPARE(pll->DeviceAc()->MinRefClk(), min);
        QCOMPARE(pll->DeviceAc()->MaxRefClk(), max);
        // Both ends are inside; 1 Hz beyond either is out.
        QVERIFY(pll->CheckRefClk(min));
        QVERIFY(pll->CheckRefClk(max));
        QVERIFY(!pll->CheckRefClk(min - 1));
        QVERIFY(!pll->CheckRefClk(max + 1));
        QVERIFY(!pll->CheckRefClk(ParseMegaText(QStringLiteral("59.999"))));
    }

    // The limits object sees the PLL's device fields as they are at the time
    // of asking.
    void followsTheDevice()
    {
        const auto pll = MakeTestPll(QStringLiteral("QPll_Kintex7"), QStringLiteral("-2"));
        pll->SetPackage(QStringLiteral("ffg900"));
        pll->SetVccint(900);
        const DeviceAC* limits = pll->DeviceAc();
        QCOMPARE(limits->Package(), QStringLiteral("ffg900"));
        QCOMPARE(limits->SpeedGrade(), QStringLiteral("-2"));
        QCOMPARE(limits->Vccint(), 900u);
        QVERIFY(!pll->CheckRefClk(Q_UINT64_C(700000000)));
        pll->SetSpeedGrade(QStringLiteral("-3"));
        QVERIFY(pll->CheckRefClk(Q_UINT64_C(700000000)));
    }
};

ZAR_TEST(DeviceLimitsTest)
#include "tst_devicelimits.moc"
