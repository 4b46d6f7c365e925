#include "ZarTest.h"

#include "PllTestFactory.h"

#include <algorithm>

namespace {

std::unique_ptr<QPll> MakeTestQPll(const QString& name, const QString& grade, quint64 refClock = 0,
                                   const QString& package = QString())
{
    std::unique_ptr<PllXil> pll = MakeTestPll(name, grade, refClock, package);
    return std::unique_ptr<QPll>(dynamic_cast<QPll*>(pll.release()));
}

}  // namespace

class QPllTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rates of both QPLLs, each once, largest first; the selector is
    // left as it was.
    void lineRatesOfBothQplls_data()
    {
        QTest::addColumn<quint32>("selected");
        QTest::newRow("QPLL0 selected") << 0u;
        QTest::newRow("QPLL1 selected") << 1u;
    }
    void lineRatesOfBothQplls()
    {
        QFETCH(quint32, selected);
        const auto pll = MakeTestQPll(QStringLiteral("QPll_Kintex_UltraScale_Gth"), QStringLiteral("-2"),
                                      Q_UINT64_C(156250000));
        pll->SetQpllIndex(selected);
        const PllRates rates = pll->LineRates();
        QCOMPARE(pll->QpllIndex(), selected);
        QCOMPARE(rates.size(), 427);
        QCOMPARE(rates.first(), Q_UINT64_C(16250000000));  // QPLL0 alone, divider 1
        QVERIFY(rates.contains(Q_UINT64_C(4687500000)));    // QPLL1 alone, divider 2
        QCOMPARE(rates.last(), Q_UINT64_C(501302083));      // QPLL1, divider 16
        PllRates sorted = rates;
        std::sort(sorted.begin(), sorted.end(), std::greater<quint64>());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        QCOMPARE(rates, sorted);
    }

    // FindDividers tries QPLL0, then QPLL1, and stays on the one that
    // matched; without a match the selector is left alone.
    void findDividers_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<quint32>("selected");
        QTest::addColumn<int>("result");
        QTest::addColumn<quint32>("qpll");
        QTest::addColumn<quint32>("fbDiv");
        QTest::addColumn<quint32>("outDiv");
        QTest::newRow("QPLL0") << Q_UINT64_C(10312500000) << 1u << 0 << 0u << 66u << 1u;
        QTest::newRow("only QPLL1") << Q_UINT64_C(4687500000) << 0u << 0 << 1u << 60u << 2u;
        QTest::newRow("unreachable, QPLL0 selected") << Q_UINT64_C(20000000000) << 0u << -1 << 0u << 0u << 0u;
        QTest::newRow("unreachable, QPLL1 selected") << Q_UINT64_C(20000000000) << 1u << -1 << 1u << 0u << 0u;
    }
    void findDividers()
    {
        QFETCH(quint64, lineRate);
        QFETCH(quint32, selected);
        QFETCH(int, result);
        QFETCH(quint32, qpll);
        QFETCH(quint32, fbDiv);
        QFETCH(quint32, outDiv);
        const auto pll = MakeTestQPll(QStringLiteral("QPll_Kintex_UltraScale_Gth"), QStringLiteral("-2"));
        pll->SetQpllIndex(selected);
        PllConfig config;
        QCOMPARE(pll->FindDividers(Q_UINT64_C(156250000), lineRate, &config), result);
        QCOMPARE(pll->QpllIndex(), qpll);
        QCOMPARE(pll->IsLineRateReachable(lineRate), result == 0);
        QCOMPARE(pll->QpllIndex(), qpll);
        if (result == 0) {
            QCOMPARE(config.refDiv, 1u);
            QCOMPARE(config.fbDiv, fbDiv);
            QCOMPARE(config.postDiv, 2u);
            QCOMPARE(config.txOutDiv, outDiv);
            QCOMPARE(config.vco, lineRate * outDiv);
        }
    }

    // The Kintex-7 QPLL: the upper band needs grade 2 or 3, and its top
    // rate at output divider 1 a flip-chip package.
    void kintex7Bands_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint64>("fastest");
        QTest::newRow("ff package, grade 2") << "ffg900" << "-2" << 18 << Q_UINT64_C(10312500000);
        QTest::newRow("ff package, grade 1: lower band only") << "ffg900" << "-1" << 8 << Q_UINT64_C(7812500000);
        QTest::newRow("other package, grade 2") << "fbg676" << "-2" << 15 << Q_UINT64_C(6250000000);
        QTest::newRow("other package, grade 1") << "fbg676" << "-1" << 7 << Q_UINT64_C(6250000000);
    }
    void kintex7Bands()
    {
        QFETCH(QString, package);
        QFETCH(QString, grade);
        QFETCH(int, count);
        QFETCH(quint64, fastest);
        const auto pll = MakeTestQPll(QStringLiteral("QPll_Kintex7"), grade, Q_UINT64_C(156250000), package);
        const PllRates rates = pll->LineRates();
        QCOMPARE(rates.size(), count);
        QCOMPARE(rates.first(), fastest);
    }

    void refClocksOfTheSelectedQpll()
    {
        // 6.7 Gb/s lies in the lower band only; the clocks reach both ends
        // of the 60 to 670 MHz limits.
        const auto pll =
            MakeTestQPll(QStringLiteral("QPll_Kintex7"), QStringLiteral("-2"), 0, QStringLiteral("ffg900"));
        const PllRates lower = pll->RefClocksForLineRate(Q_UINT64_C(6700000000));
        QCOMPARE(lower.size(), 19);
        QCOMPARE(lower.first(), Q_UINT64_C(67000000));
        QCOMPARE(lower.last(), Q_UINT64_C(670000000));
        pll->SetQpllIndex(1);
        QCOMPARE(pll->RefClocksForLineRate(Q_UINT64_C(6700000000)), PllRates());
    }

    // Line-rate limits in Gb/s by family, QPLL, speed grade, core voltage,
    // package and output divider.
    void lineRateRange_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<quint32>("qpll");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint32>("vccint");
        QTest::addColumn<QString>("package");
        QTest::addColumn<quint32>("outDiv");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const auto row = [](const char* name, const char* pllClass, quint32 qpll, const char* grade, quint32 vccint,
                            const char* package, quint32 outDiv, double minimum, double maximum) {
            QTest::newRow(name) << QString(pllClass) << qpll << QString(grade) << vccint << QString(package) << outDiv
                                << minimum << maximum;
        };
        row("Artix US+ GTH QPLL0 grade 1", "QPll_Artix_UltraScalePlus_Gth", 0, "-1", 1000, "", 1, 9.8, 12.5);
        row("Artix US+ GTH QPLL0 grade 1, 800 mV", "QPll_Artix_UltraScalePlus_Gth", 0, "-1", 800, "", 1, 9.8, 10.3125);
        row("Artix US+ GTH QPLL0 below 720 mV", "QPll_Artix_UltraScalePlus_Gth", 0, "-1", 700, "", 1, 9.8, 0.0);
        row("Artix US+ GTH QPLL0 divider 16", "QPll_Artix_UltraScalePlus_Gth", 0, "-2", 1000, "", 16, 0.6125, 1.0234);
        row("Artix US+ GTH QPLL1 grade 2", "QPll_Artix_UltraScalePlus_Gth", 1, "-2", 1000, "", 1, 8.0, 13.0);
        row("Artix US+ GTH QPLL1 grade 1", "QPll_Artix_UltraScalePlus_Gth", 1, "-1", 1000, "", 1, 8.0, 10.3125);
        row("Artix US+ GTY QPLL0 any grade", "QPll_Artix_UltraScalePlus_Gty", 0, "-1", 1000, "", 1, 9.8, 16.375);
        row("Artix US+ GTY QPLL0 below 850 mV", "QPll_Artix_UltraScalePlus_Gty", 0, "-2", 800, "", 1, 9.8, 12.5);
        row("Artix US+ GTY QPLL0 divider 8", "QPll_Artix_UltraScalePlus_Gty", 0, "-2", 1000, "", 8, 1.225, 2.04688);
        row("Artix US+ GTY QPLL1 grade 1", "QPll_Artix_UltraScalePlus_Gty", 1, "-1", 1000, "", 1, 8.0, 12.5);
        row("Kintex US GTH QPLL0 grade 1", "QPll_Kintex_UltraScale_Gth", 0, "-1", 1000, "", 1, 9.8, 12.5);
        row("Kintex US GTH QPLL0 grade 2", "QPll_Kintex_UltraScale_Gth", 0, "-2", 1000, "", 1, 9.8, 16.375);
        row("Kintex US GTH QPLL0 divider 4", "QPll_Kintex_UltraScale_Gth", 0, "-1", 1000, "", 4, 2.45, 4.0938);
        row("Kintex US GTH QPLL1 grade 3", "QPll_Kintex_UltraScale_Gth", 1, "-3", 1000, "", 1, 8.0, 13.0);
        row("Virtex US GTH grade 1 at 950 mV", "QPll_Virtex_UltraScale_Gth", 0, "-1", 950, "", 1, 9.8, 12.5);
        row("Virtex US GTH grade 1 at 1000 mV", "QPll_Virtex_UltraScale_Gth", 0, "-1", 1000, "", 1, 9.8, 16.375);
        row("Virtex US GTH QPLL1 without grade", "QPll_Virtex_UltraScale_Gth", 1, "", 1000, "", 1, 8.0, 13.0);
        row("Kintex US+ GTH grade 2", "QPll_Kintex_UltraScalePlus_Gth", 0, "-2", 900, "", 1, 9.8, 16.375);
        row("Kintex US+ GTH grade 1, divider 2", "QPll_Zynq_UltraScalePlus_Gth", 0, "-1", 900, "", 2, 4.9, 8.15);
        row("Kintex US+ GTH grade 2 at 800 mV", "QPll_Kintex_UltraScalePlus_Gth", 0, "-2", 800, "", 2, 4.9, 8.1875);
        row("Kintex US+ GTH grade 1 at 800 mV", "QPll_Kintex_UltraScalePlus_Gth", 0, "-1", 800, "", 1, 9.8, 10.3125);
        row("Kintex US+ GTH below 720 mV", "QPll_Kintex_UltraScalePlus_Gth", 0, "-1", 700, "", 1, 9.8, 0.0);
        row("Kintex US+ GTH QPLL1 grade 1", "QPll_Kintex_UltraScalePlus_Gth", 1, "-1", 900, "", 1, 8.0, 12.5);
        row("Kintex US+ GTH QPLL1 grade 1, 800mV", "QPll_Kintex_UltraScalePlus_Gth", 1, "-1", 800, "", 1, 8.0, 10.3125);
        row("Kintex US+ GTH QPLL1 grade 3", "QPll_Kintex_UltraScalePlus_Gth", 1, "-3", 700, "", 1, 8.0, 13.0);
        row("US+ GTY QPLL0 grade 3", "QPll_Kintex_UltraScalePlus_Gty", 0, "-3", 900, "", 1, 9.8, 32.75);
        row("US+ GTY QPLL0 grade 2", "QPll_Virtex_UltraScalePlus_Gty", 0, "-2", 900, "", 1, 9.8, 28.21);
        row("US+ GTY QPLL0 grade 1", "QPll_Virtex_UltraScalePlus_Gty", 0, "-1", 900, "", 1, 9.8, 25.7813);
        row("US+ GTY QPLL0 grade 2 below 720 mV", "QPll_Zynq_UltraScalePlus_Gty", 0, "-2", 700, "", 1, 9.8, 12.5);
        row("US+ GTY QPLL0 grade 2, divider 2", "QPll_Kintex_UltraScale_Gty", 0, "-2", 900, "", 2, 4.9, 16.375);
        row("US+ GTY QPLL0 grade 1, divider 2", "QPll_Virtex_UltraScale_Gty", 0, "-1", 900, "", 2, 4.9, 12.5);
        row("US+ GTY QPLL0 divider 16", "QPll_Kintex_UltraScale_Gty", 0, "-2", 900, "", 16, 0.6125, 2.04688);
        row("US+ GTY divider 32, full rate only", "QPll_Kintex_UltraScale_Gty", 0, "-2", 900, "", 32, 0.0, 1.02344);
        row("US+ GTY QPLL1 grade 2", "QPll_Kintex_UltraScalePlus_Gty", 1, "-2", 900, "", 1, 8.0, 26.0);
        row("US+ GTY QPLL1 grade 1", "QPll_Kintex_UltraScalePlus_Gty", 1, "-1", 900, "", 1, 8.0, 25.7813);
        row("Artix-7 grade 2", "QPll_Artix7", 0, "-2", 1000, "", 1, 3.2, 6.6);
        row("Artix-7 low voltage", "QPll_Artix7", 1, "-2", 900, "", 1, 3.2, 3.75);
        row("Artix-7 grade 1, divider 8", "QPll_Artix7", 0, "-1", 1000, "", 8, 0.5, 0.8);
        row("Artix-7 without grade", "QPll_Artix7", 0, "", 1000, "", 1, 0.0, 0.0);
        row("Zynq-7000 GTP grade 2", "QPll_Zynq7000_Artix7", 1, "-2", 900, "", 1, 3.2, 6.25);
        row("Kintex-7 lower band, ff", "QPll_Kintex7", 0, "-2", 1000, "ffg900", 1, 5.93, 8.0);
        row("Kintex-7 lower band, other package", "QPll_Zynq7000_Kintex7", 0, "-2", 1000, "fbg676", 1, 5.93, 6.6);
        row("Kintex-7 lower band, divider 16", "QPll_Kintex7", 0, "-2", 1000, "ffg900", 16, 0.0, 0.0);
        row("Kintex-7 upper band grade 3, ff", "QPll_Kintex7", 1, "-3", 1000, "ffg900", 1, 9.8, 12.5);
        row("Kintex-7 upper band, other package", "QPll_Kintex7", 1, "-3", 1000, "fbg676", 1, 0.0, 0.0);
        row("Kintex-7 upper band grade 2, divider 16", "QPll_Kintex7", 1, "-2", 1000, "fbg676", 16, 0.6125, 0.64453125);
        row("Kintex-7 upper band grade 1", "QPll_Kintex7", 1, "-1", 1000, "ffg900", 2, 0.0, 0.0);
        row("Virtex-7 GTX any package", "QPll_Virtex7_Gtx", 0, "-2", 1000, "", 1, 5.93, 8.0);
        row("Virtex-7 GTX upper band grade 2", "QPll_Virtex7_Gtx", 1, "-2", 1000, "", 1, 9.8, 10.3125);
        row("Virtex-7 GTH lower band grade 2", "QPll_Virtex7_Gth", 0, "-2", 1000, "", 1, 8.0, 11.3);
        row("Virtex-7 GTH lower band grade 1, divider 16", "QPll_Virtex7_Gth", 0, "-1", 1000, "", 16, 0.5, 0.53125);
        row("Virtex-7 GTH upper band grade 2, divider 1", "QPll_Virtex7_Gth", 1, "-2", 1000, "", 1, 0.0, 0.0);
        row("Virtex-7 GTH upper band grade 2, divider 2", "QPll_Virtex7_Gth", 1, "-2", 1000, "", 2, 5.925, 6.25);
        row("Virtex-7 GTH upper band grade 3, divider 8", "QPll_Virtex7_Gth", 1, "-3", 1000, "", 8, 1.48125, 1.63);
    }
    void lineRateRange()
    {
        QFETCH(QString, pllClass);
        QFETCH(quint32, qpll);
        QFETCH(QString, grade);
        QFETCH(quint32, vccint);
        QFETCH(QString, package);
        QFETCH(quint32, outDiv);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const auto pll = MakeTestQPll(pllClass, grade, 0, package);
        pll->SetQpllIndex(qpll);
        pll->SetVccint(vccint);
        const PllRange range = pll->LineRateRange(outDiv);
        QCOMPARE(range.minimum, GigaCount(minimum));
        QCOMPARE(range.maximum, GigaCount(maximum));
    }

    // VCO bands in GHz.
    void vcoRange_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<quint32>("qpll");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::newRow("UltraScale QPLL0") << "QPll_Artix_UltraScalePlus_Gty" << 0u << "-1" << 9.8 << 16.375;
        QTest::newRow("UltraScale QPLL1") << "QPll_Zynq_UltraScalePlus_Gth" << 1u << "-1" << 8.0 << 13.0;
        QTest::newRow("Artix-7 PLL1") << "QPll_Zynq7000_Artix7" << 1u << "-1" << 1.6 << 3.3;
        QTest::newRow("Kintex-7 lower band") << "QPll_Kintex7" << 0u << "" << 5.93 << 8.0;
        QTest::newRow("Kintex-7 upper band grade 3") << "QPll_Kintex7" << 1u << "-3" << 9.8 << 12.5;
        QTest::newRow("Kintex-7 upper band grade 2") << "QPll_Virtex7_Gtx" << 1u << "-2" << 9.8 << 10.3125;
        QTest::newRow("Kintex-7 upper band grade 1") << "QPll_Kintex7" << 1u << "-1" << 0.0 << 0.0;
        QTest::newRow("Virtex-7 GTH lower band grade 2") << "QPll_Virtex7_Gth" << 0u << "-2" << 8.0 << 11.85;
        QTest::newRow("Virtex-7 GTH lower band grade 1") << "QPll_Virtex7_Gth" << 0u << "-1" << 8.0 << 8.5;
        QTest::newRow("Virtex-7 GTH lower band without grade") << "QPll_Virtex7_Gth" << 0u << "" << 0.0 << 0.0;
        QTest::newRow("Virtex-7 GTH upper band grade 3") << "QPll_Virtex7_Gth" << 1u << "-3" << 11.85 << 13.1;
        QTest::newRow("Virtex-7 GTH upper band grade 2") << "QPll_Virtex7_Gth" << 1u << "-2" << 11.85 << 12.5;
        QTest::newRow("Virtex-7 GTH upper band grade 1") << "QPll_Virtex7_Gth" << 1u << "-1" << 0.0 << 0.0;
    }
    void vcoRange()
    {
        QFETCH(QString, pllClass);
        QFETCH(quint32, qpll);
        QFETCH(QString, grade);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const auto pll = MakeTestQPll(pllClass, grade);
        pll->SetQpllIndex(qpll);
        QCOMPARE(pll->VcoRange().minimum, GigaCount(minimum));
        QCOMPARE(pll->VcoRange().maximum, GigaCount(maximum));
    }

    // The 7-series GTX and GTH have one QPLL, whatever band is selected.
    void qpllIndex_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<quint32>("selected");
        QTest::addColumn<quint32>("index");
        QTest::newRow("Kintex-7") << "QPll_Kintex7" << 1u << 0u;
        QTest::newRow("Zynq-7000") << "QPll_Zynq7000_Kintex7" << 1u << 0u;
        QTest::newRow("Virtex-7 GTX") << "QPll_Virtex7_Gtx" << 1u << 0u;
        QTest::newRow("Virtex-7 GTH") << "QPll_Virtex7_Gth" << 1u << 0u;
        QTest::newRow("Artix-7 PLL0") << "QPll_Artix7" << 0u << 0u;
        QTest::newRow("Artix-7 PLL1") << "QPll_Artix7" << 1u << 1u;
        QTest::newRow("UltraScale QPLL1") << "QPll_Kintex_UltraScale_Gty" << 1u << 1u;
    }
    void qpllIndex()
    {
        QFETCH(QString, pllClass);
        QFETCH(quint32, selected);
        QFETCH(quint32, index);
        const auto pll = MakeTestQPll(pllClass, QStringLiteral("-2"));
        QCOMPARE(pll->QpllIndex(), 0u);
        pll->SetQpllIndex(selected);
        QCOMPARE(pll->QpllIndex(), index);
    }
};

ZAR_TEST(QPllTest)
#include "tst_qpll.moc"
