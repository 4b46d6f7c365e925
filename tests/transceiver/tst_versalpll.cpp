#include "ZarTest.h"

#include "PllTestFactory.h"

class VersalPllTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lcpllLineRates()
    {
        const auto pll = MakeTestPll(QStringLiteral("LCPLL_Versal_Gty"), QStringLiteral("-2"), Q_UINT64_C(156250000));
        const PllRates rates = pll->LineRates();
        QCOMPARE(rates.size(), 368);
        QCOMPARE(rates.mid(0, 5), GigaRates({28.125, 27.8125, 27.5, 27.1875, 26.875}));
        QCOMPARE(rates.last(), Q_UINT64_C(1201171875));
    }

    void findDividers_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("result");
        QTest::addColumn<quint32>("refDiv");
        QTest::addColumn<quint32>("fbDiv");
        QTest::addColumn<quint32>("postDiv");
        QTest::addColumn<quint32>("outDiv");
        QTest::addColumn<quint64>("vco");
        const auto row = [](const char* name, const char* pllClass, quint64 refClock, quint64 lineRate, int result,
                            quint32 refDiv, quint32 fbDiv, quint32 postDiv, quint32 outDiv, quint64 vco) {
            QTest::newRow(name) << QString(pllClass) << refClock << lineRate << result << refDiv << fbDiv << postDiv
                                << outDiv << vco;
        };
        // Output divider 1 would need a 5.15625 GHz VCO, below the range.
        row("LCPLL 10.3125 Gb/s", "LCPLL_Versal_Gty", 156250000, 10312500000, 0, 1, 66, 1, 2, 10312500000);
        // The exact clock is 161 132 812.5 Hz: both neighbours are accepted.
        row("LCPLL clock rounded down", "LCPLL_Versal_Gty", 161132812, 25781250000, 0, 1, 80, 1, 1, 12890625000);
        row("LCPLL clock rounded up", "LCPLL_Versal_Gtyp", 161132813, 25781250000, 0, 1, 80, 1, 1, 12890625000);
        row("LCPLL clock 2 Hz off", "LCPLL_Versal_Gty", 161132814, 25781250000, -1, 0, 0, 0, 0, 0);
        // The PAM4 line: twice the VCO at output divider 2.
        row("GTM LCPLL", "LCPLL_Versal_Gtm", 156250000, 26562500000, 0, 1, 85, 1, 2, 13281250000);
        row("RPLL divider 1, clock halved", "RPLL_Versal_Gty", 156250000, 12500000000, 0, 2, 80, 1, 1, 6250000000);
        row("GTM RPLL", "RPLL_Versal_Gtm", 156250000, 10000000000, -1, 0, 0, 0, 0, 0);
    }
    void findDividers()
    {
        QFETCH(QString, pllClass);
        QFETCH(quint64, refClock);
        QFETCH(quint64, lineRate);
        QFETCH(int, result);
        QFETCH(quint32, refDiv);
        QFETCH(quint32, fbDiv);
        QFETCH(quint32, postDiv);
        QFETCH(quint32, outDiv);
        QFETCH(quint64, vco);
        const auto pll = MakeTestPll(pllClass, QStringLiteral("-2"));
        PllConfig config;
        QCOMPARE(pll->FindDividers(refClock, lineRate, &config), result);
        if (result == 0) {
            QCOMPARE(config.refDiv, refDiv);
            QCOMPARE(config.fbDiv, fbDiv);
            QCOMPARE(config.fb45Div, 1u);
            QCOMPARE(config.postDiv, postDiv);
            QCOMPARE(config.txOutDiv, outDiv);
            QCOMPARE(config.vco, vco);
        }
        // No attribute writer: never a configuration, found or not.
        QCOMPARE(pll->Configure(refClock, lineRate, false), nullptr);
    }

    void reachable_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("LCPLL top rate") << "LCPLL_Versal_Gty" << "-2" << Q_UINT64_C(28210000000) << true;
        QTest::newRow("LCPLL above the top") << "LCPLL_Versal_Gty" << "-2" << Q_UINT64_C(28300000000) << false;
        QTest::newRow("GTYP LCPLL grade 3") << "LCPLL_Versal_Gtyp" << "-3" << Q_UINT64_C(32750000000) << true;
        QTest::newRow("GTYP LCPLL grade 2") << "LCPLL_Versal_Gtyp" << "-2" << Q_UINT64_C(32750000000) << false;
        QTest::newRow("GTM LCPLL grade 2") << "LCPLL_Versal_Gtm" << "-2" << Q_UINT64_C(28210000000) << true;
        QTest::newRow("GTM LCPLL grade 1") << "LCPLL_Versal_Gtm" << "-1" << Q_UINT64_C(28210000000) << false;
        QTest::newRow("RPLL 4 Gb/s") << "RPLL_Versal_Gty" << "-2" << Q_UINT64_C(4000000000) << true;
        QTest::newRow("GTM RPLL") << "RPLL_Versal_Gtm" << "-2" << Q_UINT64_C(4000000000) << false;
    }
    void reachable()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(quint64, lineRate);
        QFETCH(bool, reachable);
        QCOMPARE(MakeTestPll(pllClass, grade)->IsLineRateReachable(lineRate), reachable);
    }

    // What each PLL offers from 156.25 MHz.
    void offered_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint64>("fastest");
        QTest::addColumn<quint64>("slowest");
        QTest::newRow("GTM LCPLL") << "LCPLL_Versal_Gtm" << 104 << Q_UINT64_C(28125000000) << Q_UINT64_C(9531250000);
        QTest::newRow("GTY RPLL") << "RPLL_Versal_Gty" << 4 << Q_UINT64_C(12500000000) << Q_UINT64_C(1562500000);
        QTest::newRow("GTYP RPLL") << "RPLL_Versal_Gtyp" << 4 << Q_UINT64_C(12500000000) << Q_UINT64_C(1562500000);
        QTest::newRow("GTM RPLL") << "RPLL_Versal_Gtm" << 0 << Q_UINT64_C(0) << Q_UINT64_C(0);
    }
    void offered()
    {
        QFETCH(QString, pllClass);
        QFETCH(int, count);
        QFETCH(quint64, fastest);
        QFETCH(quint64, slowest);
        const auto pll = MakeTestPll(pllClass, QStringLiteral("-2"), Q_UINT64_C(156250000));
        const PllRates rates = pll->LineRates();
        QCOMPARE(rates.size(), count);
        QCOMPARE(rates.value(0), fastest);
        QCOMPARE(rates.isEmpty() ? 0 : rates.last(), slowest);
        QCOMPARE(pll->RefClocksForLineRate(fastest).isEmpty(), count == 0);
    }

    // Line-rate limits in Gb/s.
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
        row("GTY grade 1 below 800 mV", "LCPLL_Versal_Gty", "-1", 780, 1, 8.0, 25.78125);
        row("GTY grade 1", "LCPLL_Versal_Gty", "-1", 800, 2, 4.0, 13.28125);
        row("GTY grade 2", "LCPLL_Versal_Gty", "-2", 1000, 8, 1.2, 3.5263);
        row("GTY divider 16", "LCPLL_Versal_Gty", "-2", 1000, 16, 0.0, 0.0);
        row("GTYP grade 1 below 800 mV", "LCPLL_Versal_Gtyp", "-1", 700, 1, 8.0, 25.78125);
        row("GTYP grade 3", "LCPLL_Versal_Gtyp", "-3", 1000, 1, 8.0, 32.75);
        row("GTYP grade 2", "LCPLL_Versal_Gtyp", "-2", 1000, 1, 8.0, 32.0);
        row("GTYP divider 4", "LCPLL_Versal_Gtyp", "-1", 700, 4, 2.0, 8.1875);
        row("GTM grade 1 first", "LCPLL_Versal_Gtm", "-1-3", 1000, 2, 19.0, 26.5625);
        row("GTM grade 3", "LCPLL_Versal_Gtm", "-3", 1000, 2, 19.0, 29.0);
        row("GTM without grade", "LCPLL_Versal_Gtm", "", 1000, 2, 19.0, 0.0);
        row("GTM divider 4", "LCPLL_Versal_Gtm", "", 1000, 4, 9.5, 15.0);
        row("GTM divider 1", "LCPLL_Versal_Gtm", "-2", 1000, 1, 0.0, 0.0);
        row("RPLL divider 1", "RPLL_Versal_Gty", "-2", 1000, 1, 8.0, 12.5);
        row("RPLL divider 8", "RPLL_Versal_Gtyp", "-2", 1000, 8, 1.2, 2.0);
        row("RPLL divider 16", "RPLL_Versal_Gty", "-2", 1000, 16, 0.0, 0.0);
        row("GTM RPLL", "RPLL_Versal_Gtm", "-2", 1000, 1, 0.0, 0.0);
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
};

ZAR_TEST(VersalPllTest)
#include "tst_versalpll.moc"
