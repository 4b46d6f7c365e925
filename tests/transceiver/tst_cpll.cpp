#include "ZarTest.h"

#include "PllTestFactory.h"

class CPllTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineRates_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<PllRates>("rates");
        QTest::newRow("Kintex-7 at 125 MHz")
            << "CPll_Kintex7" << "-2" << Q_UINT64_C(125000000)
            << GigaRates({6.25, 5.0, 4.0, 3.75, 3.125, 2.5, 2.0, 1.875, 1.5625, 1.25, 1.0, 0.9375, 0.78125, 0.625,
                          0.5});
        QTest::newRow("Kintex UltraScale+ GTH at 156.25 MHz")
            << "CPll_Kintex_UltraScalePlus_Gth" << "-2" << Q_UINT64_C(156250000)
            << GigaRates({7.8125, 6.25, 5.0, 4.6875, 3.90625, 3.125, 2.5, 2.34375, 1.953125, 1.5625, 1.25, 1.171875,
                          0.9765625, 0.78125, 0.625, 0.5859375});
        QTest::newRow("Kintex UltraScale GTY without grade 1 or 2")
            << "CPll_Kintex_UltraScale_Gty" << "-3" << Q_UINT64_C(125000000) << PllRates();
        QTest::newRow("Artix UltraScale+ GTY grade 3 alone")
            << "CPll_Artix_UltraScalePlus_Gty" << "-3" << Q_UINT64_C(125000000) << PllRates();
    }
    void lineRates()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(quint64, refClock);
        QFETCH(PllRates, rates);
        QCOMPARE(MakeTestPll(pllClass, grade, refClock)->LineRates(), rates);
    }

    void refClocksForLineRate()
    {
        // Quotients truncated, within 60 to 670 MHz.
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"));
        const PllRates expected{125000000, 156250000, 195312500, 208333333, 250000000, 260416666,
                                312500000, 390625000, 416666666, 520833333, 625000000};
        QCOMPARE(pll->RefClocksForLineRate(Q_UINT64_C(6250000000)), expected);
    }

    void findDividers_data()
    {
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<quint32>("fbDiv");
        QTest::newRow("125 MHz") << Q_UINT64_C(125000000) << 5u;
        QTest::newRow("156.25 MHz") << Q_UINT64_C(156250000) << 4u;
    }
    void findDividers()
    {
        QFETCH(quint64, refClock);
        QFETCH(quint32, fbDiv);
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"));
        PllConfig config;
        QCOMPARE(pll->FindDividers(refClock, Q_UINT64_C(6250000000), &config), 0);
        QCOMPARE(config.refDiv, 1u);
        QCOMPARE(config.fbDiv, fbDiv);
        QCOMPARE(config.fb45Div, 5u);
        QCOMPARE(config.postDiv, 1u);
        QCOMPARE(config.txOutDiv, 1u);
        QCOMPARE(config.vco, Q_UINT64_C(3125000000));
        QVERIFY(!config.qpll);
    }

    // Line-rate limits by family, speed grade and core voltage, in Gb/s.
    void lineRateRange_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint32>("vccint");
        QTest::addColumn<quint32>("outDiv");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const auto row = [](const char* name, const char* pllClass, const char* grade, quint32 vccint, quint32 outDiv,
                            double minimum, double maximum) {
            QTest::newRow(name) << QString(pllClass) << QString(grade) << vccint << outDiv << minimum << maximum;
        };
        row("7-series GTX, divider 1", "CPll_Kintex7", "-1", 1000, 1, 3.2, 6.6);
        row("7-series GTX, divider 8", "CPll_Virtex7_Gtx", "-1", 1000, 8, 0.5, 0.825);
        row("divider 16 is not a CPLL divider", "CPll_Zynq7000_Kintex7", "-2", 1000, 16, 0.0, 0.0);
        row("Virtex-7 GTH grade 1", "CPll_Virtex7_Gth", "-1", 1000, 1, 3.2, 8.0);
        row("Virtex-7 GTH grade 2", "CPll_Virtex7_Gth", "-2", 1000, 1, 3.2, 10.3125);
        row("Virtex-7 GTH grade 3, divider 8", "CPll_Virtex7_Gth", "-3", 1000, 8, 0.5, 1.29);
        row("Artix US+ GTH grade 3", "CPll_Artix_UltraScalePlus_Gth", "-3", 1000, 1, 4.0, 12.5);
        row("Artix US+ GTH grade 1 below 720 mV", "CPll_Artix_UltraScalePlus_Gth", "-1", 700, 1, 0.0, 0.0);
        row("Artix US+ GTY grade 2", "CPll_Artix_UltraScalePlus_Gty", "-2", 1000, 1, 4.0, 12.5);
        row("Artix US+ GTY grade 2 below 850 mV", "CPll_Artix_UltraScalePlus_Gty", "-2", 800, 1, 0.0, 0.0);
        row("Artix US+ GTY grade 1", "CPll_Artix_UltraScalePlus_Gty", "-1", 1000, 2, 2.0, 4.25);
        row("Kintex US GTH at 900 mV", "CPll_Kintex_UltraScale_Gth", "-2", 900, 1, 4.0, 8.5);
        row("Kintex US GTH grade 2 at 950 mV", "CPll_Kintex_UltraScale_Gth", "-2", 950, 1, 4.0, 12.5);
        row("Kintex US GTH grade 1 at 950 mV", "CPll_Kintex_UltraScale_Gth", "-1", 950, 1, 4.0, 8.5);
        row("Kintex US GTH grade 3 at 950 mV", "CPll_Kintex_UltraScale_Gth", "-3", 950, 1, 0.0, 0.0);
        row("Kintex US GTH at 1000 mV", "CPll_Kintex_UltraScale_Gth", "-1", 1000, 4, 1.0, 3.125);
        row("Kintex US GTH at 850 mV", "CPll_Kintex_UltraScale_Gth", "-2", 850, 1, 0.0, 0.0);
        row("Kintex US GTY grade 1", "CPll_Kintex_UltraScale_Gty", "-1", 1000, 1, 4.0, 8.5);
        row("Kintex US+ GTH grade 3", "CPll_Kintex_UltraScalePlus_Gth", "-3", 700, 1, 4.0, 12.5);
        row("Kintex US+ GTH any grade at 720 mV", "CPll_Zynq_UltraScalePlus_Gth", "-2", 720, 8, 0.5, 1.0625);
        row("Kintex US+ GTH below 720 mV", "CPll_Kintex_UltraScalePlus_Gth", "-1", 700, 1, 0.0, 0.0);
        row("Kintex US+ GTY grade 2 at 720 mV", "CPll_Kintex_UltraScalePlus_Gty", "-2", 720, 1, 4.0, 12.5);
        row("Kintex US+ GTY grade 2 below 720 mV", "CPll_Virtex_UltraScalePlus_Gty", "-2", 700, 1, 0.0, 0.0);
        row("Kintex US+ GTY grade 1", "CPll_Zynq_UltraScalePlus_Gty", "-1", 720, 1, 4.0, 8.5);
        row("Virtex US GTH grade 1 at 950 mV", "CPll_Virtex_UltraScale_Gth", "-1", 950, 1, 4.0, 8.5);
        row("Virtex US GTH grade 1 at 1000 mV", "CPll_Virtex_UltraScale_Gth", "-1", 1000, 1, 4.0, 12.5);
        row("Virtex US GTY without grade", "CPll_Virtex_UltraScale_Gty", "", 950, 1, 4.0, 12.5);
    }
    void lineRateRange()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(quint32, vccint);
        QFETCH(quint32, outDiv);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const auto pll = MakeTestPll(pllClass, grade);
        pll->SetVccint(vccint);
        const PllRange range = pll->LineRateRange(outDiv);
        QCOMPARE(range.minimum, GigaCount(minimum));
        QCOMPARE(range.maximum, GigaCount(maximum));
    }

    // VCO ranges in GHz.
    void vcoRange_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint32>("vccint");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const auto row = [](const char* name, const char* pllClass, const char* grade, quint32 vccint, double minimum,
                            double maximum) {
            QTest::newRow(name) << QString(pllClass) << QString(grade) << vccint << minimum << maximum;
        };
        row("Kintex-7", "CPll_Kintex7", "-3", 1000, 1.6, 3.3);
        row("Virtex-7 GTH", "CPll_Virtex7_Gth", "-1", 1000, 1.6, 5.16);
        row("Artix US+ grade 2", "CPll_Artix_UltraScalePlus_Gth", "-2", 1000, 2.0, 6.25);
        row("Artix US+ grade 2 below 850 mV", "CPll_Artix_UltraScalePlus_Gty", "-2", 800, 2.0, 4.25);
        row("Artix US+ grade 3", "CPll_Artix_UltraScalePlus_Gth", "-3", 1000, 2.0, 4.25);
        row("Kintex US grade 1", "CPll_Kintex_UltraScale_Gth", "-1", 1000, 2.0, 4.25);
        row("Kintex US grade 2", "CPll_Kintex_UltraScale_Gty", "-2", 1000, 2.0, 6.25);
        row("Kintex US+ GTH grade 3", "CPll_Kintex_UltraScalePlus_Gth", "-3", 700, 2.0, 6.25);
        row("Kintex US+ GTH grade 2 below 850 mV", "CPll_Kintex_UltraScalePlus_Gth", "-2", 800, 2.0, 4.25);
        row("Kintex US+ GTY grade 2 at 720 mV", "CPll_Kintex_UltraScalePlus_Gty", "-2", 720, 2.0, 6.25);
        row("Kintex US+ GTY grade 2 below 720 mV", "CPll_Kintex_UltraScalePlus_Gty", "-2", 700, 2.0, 4.25);
        row("Virtex US grade 1 at 950 mV", "CPll_Virtex_UltraScale_Gth", "-1", 950, 2.0, 4.25);
        row("Virtex US grade 1 at 1000 mV", "CPll_Virtex_UltraScale_Gty", "-1", 1000, 2.0, 6.25);
    }
    void vcoRange()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(quint32, vccint);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const auto pll = MakeTestPll(pllClass, grade);
        pll->SetVccint(vccint);
        QCOMPARE(pll->VcoRange().minimum, GigaCount(minimum));
        QCOMPARE(pll->VcoRange().maximum, GigaCount(maximum));
    }
};

ZAR_TEST(CPllTest)
#include "tst_cpll.moc"
