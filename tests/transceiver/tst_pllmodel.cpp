#include "ZarTest.h"

#include "PllTestFactory.h"

#include "transceiver/DrpEnc.h"
#include "transceiver/PllAttributes.h"

#include "config/CfgDBLinkSettings.h"

#include <algorithm>

namespace {

// Remembers what the PLL handed it.
class RecordingEncoder : public DrpEnc
{
public:
    void Encode(const PllAttributes* attributes, QVector<quint64>* writes) override
    {
        encoded = attributes;
        writes->append(Q_UINT64_C(0x0000001100001234));
    }
    const PllAttributes* encoded = nullptr;
};

class EncodingPll : public CPll_Kintex7
{
public:
    using CPll_Kintex7::CPll_Kintex7;
    DrpEnc* DrpEncoder() override { return &encoder; }
    RecordingEncoder encoder;
};

}  // namespace

class PllModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What each family class says of itself when made; the UltraScale+ GTH
    // and the GTY quads run at 900 mV.
    void classFacts_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("qpll");
        QTest::addColumn<quint32>("vccint");
        const QStringList cplls{"CPll_Artix_UltraScalePlus_Gth", "CPll_Artix_UltraScalePlus_Gty",
                                "CPll_Kintex_UltraScale_Gth", "CPll_Kintex_UltraScale_Gty",
                                "CPll_Kintex_UltraScalePlus_Gth", "CPll_Kintex_UltraScalePlus_Gty",
                                "CPll_Kintex7", "CPll_Virtex_UltraScale_Gth", "CPll_Virtex_UltraScale_Gty",
                                "CPll_Virtex_UltraScalePlus_Gty", "CPll_Virtex7_Gth", "CPll_Virtex7_Gtx",
                                "CPll_Zynq_UltraScalePlus_Gth", "CPll_Zynq_UltraScalePlus_Gty",
                                "CPll_Zynq7000_Kintex7"};
        for (const QString& name : cplls)
            QTest::newRow(qPrintable(name)) << name << "CPLL" << false << 1000u;
        const QStringList qpllsAt1000{"QPll_Artix7", "QPll_Zynq7000_Artix7", "QPll_Kintex7", "QPll_Zynq7000_Kintex7",
                                      "QPll_Virtex7_Gtx", "QPll_Virtex7_Gth", "QPll_Kintex_UltraScale_Gth",
                                      "QPll_Virtex_UltraScale_Gth", "QPll_Artix_UltraScalePlus_Gth",
                                      "QPll_Artix_UltraScalePlus_Gty"};
        for (const QString& name : qpllsAt1000)
            QTest::newRow(qPrintable(name)) << name << "QPLL" << true << 1000u;
        const QStringList qpllsAt900{"QPll_Kintex_UltraScalePlus_Gth", "QPll_Zynq_UltraScalePlus_Gth",
                                     "QPll_Kintex_UltraScale_Gty", "QPll_Virtex_UltraScale_Gty",
                                     "QPll_Kintex_UltraScalePlus_Gty", "QPll_Virtex_UltraScalePlus_Gty",
                                     "QPll_Zynq_UltraScalePlus_Gty"};
        for (const QString& name : qpllsAt900)
            QTest::newRow(qPrintable(name)) << name << "QPLL" << true << 900u;
        for (const QString& name : QStringList{"LCPLL_Versal_Gty", "LCPLL_Versal_Gtyp", "LCPLL_Versal_Gtm"})
            QTest::newRow(qPrintable(name)) << name << "LCPLL" << false << 1000u;
        for (const QString& name : QStringList{"RPLL_Versal_Gty", "RPLL_Versal_Gtyp", "RPLL_Versal_Gtm"})
            QTest::newRow(qPrintable(name)) << name << "RPLL" << false << 1000u;
    }
    void classFacts()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, typeName);
        QFETCH(bool, qpll);
        QFETCH(quint32, vccint);
        const auto pll = MakeTestPll(pllClass);
        QVERIFY(pll);
        QCOMPARE(pll->TypeName(), typeName);
        QCOMPARE(pll->IsQpll(), qpll);
        QCOMPARE(pll->Vccint(), vccint);
        QCOMPARE(pll->SpeedGrade(), QStringLiteral("1"));
        QCOMPARE(pll->RefClock(), Q_UINT64_C(0));
        QVERIFY(!pll->IsIpSide());
        QVERIFY(pll->DeviceAc());
        // No reference clock gives no rate; a line rate of 0 has no setting.
        QCOMPARE(pll->LineRates(), PllRates());
        PllConfig config;
        QCOMPARE(pll->FindDividers(Q_UINT64_C(156250000), 0, &config), -1);
    }

    // The reference clock may be off by 1 Hz from what a setting needs.
    void refClockTolerance_data()
    {
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<int>("result");
        QTest::newRow("exact") << Q_UINT64_C(125000000) << 0;
        QTest::newRow("1 Hz below") << Q_UINT64_C(124999999) << 0;
        QTest::newRow("1 Hz above") << Q_UINT64_C(125000001) << 0;
        QTest::newRow("2 Hz below") << Q_UINT64_C(124999998) << -1;
        QTest::newRow("2 Hz above") << Q_UINT64_C(125000002) << -1;
    }
    void refClockTolerance()
    {
        QFETCH(quint64, refClock);
        QFETCH(int, result);
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"));
        PllConfig config;
        QCOMPARE(pll->FindDividers(refClock, Q_UINT64_C(6250000000), &config), result);
        if (result == 0) {
            QCOMPARE(config.refClock, refClock);
            QCOMPARE(config.lineRate, Q_UINT64_C(6250000000));
            QCOMPARE(config.fbDiv, 5u);
            QCOMPARE(config.fb45Div, 5u);
            QCOMPARE(config.vco, Q_UINT64_C(3125000000));
        }
    }

    // The receiver's output divider follows the downstream link; the probe
    // side receives where the IP side transmits.
    void outputDividers_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("package");
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<bool>("symLink");
        QTest::addColumn<quint32>("division");
        QTest::addColumn<bool>("ipSide");
        QTest::addColumn<quint32>("tx");
        QTest::addColumn<quint32>("rx");
        const QString k7 = QStringLiteral("CPll_Kintex7");
        const QString k7q = QStringLiteral("QPll_Kintex7");
        const QString ff = QStringLiteral("ffg900");
        const quint64 r125 = Q_UINT64_C(125000000);
        const quint64 r156 = Q_UINT64_C(156250000);
        const quint64 l625 = Q_UINT64_C(6250000000);
        const quint64 l10 = Q_UINT64_C(10000000000);
        QTest::newRow("link rate downstream") << k7 << QString() << r125 << l625 << true << 1u << true << 1u << 1u;
        QTest::newRow("halved downstream") << k7 << QString() << r125 << l625 << true << 2u << true << 1u << 2u;
        QTest::newRow("halved downstream, probe side")
            << k7 << QString() << r125 << l625 << true << 2u << false << 2u << 1u;
        QTest::newRow("automatic downstream at 6.25 Gb/s")
            << k7 << QString() << r125 << l625 << false << 1u << true << 1u << 4u;
        QTest::newRow("automatic downstream at 10 Gb/s") << k7q << ff << r156 << l10 << false << 1u << true << 1u << 8u;
        QTest::newRow("automatic downstream, probe side")
            << k7q << ff << r156 << l10 << false << 1u << false << 8u << 1u;
    }
    void outputDividers()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, package);
        QFETCH(quint64, refClock);
        QFETCH(quint64, lineRate);
        QFETCH(bool, symLink);
        QFETCH(quint32, division);
        QFETCH(bool, ipSide);
        QFETCH(quint32, tx);
        QFETCH(quint32, rx);
        CfgDBLinkSettings link;
        link.Downstream().SetSymLink(symLink);
        link.Downstream().SetLinkRateDivision(division);
        const auto pll = MakeTestPll(pllClass, &link);
        pll->SetSpeedGrade(QStringLiteral("-2"));
        pll->SetPackage(package);
        pll->SetIpSide(ipSide);
        PllConfig config;
        QCOMPARE(pll->FindDividers(refClock, lineRate, &config), 0);
        QCOMPARE(config.txOutDiv, tx);
        QCOMPARE(config.rxOutDiv, rx);
    }

    // A VCO and a line rate exactly at their maxima are accepted; 1 Hz more
    // of reference clock pushes that setting out.
    void limitsIncluded()
    {
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"), Q_UINT64_C(132000000));
        QCOMPARE(pll->LineRates().value(0), Q_UINT64_C(6600000000));
        pll->SetRefClock(Q_UINT64_C(132000001));
        QCOMPARE(pll->LineRates().value(0), Q_UINT64_C(5280000040));
        QVERIFY(pll->CheckVco(Q_UINT64_C(1600000000)));
        QVERIFY(pll->CheckVco(Q_UINT64_C(3300000000)));
        QVERIFY(!pll->CheckVco(Q_UINT64_C(3300000001)));
        QVERIFY(pll->CheckLineRate(Q_UINT64_C(3200000000), 1));
        QVERIFY(!pll->CheckLineRate(Q_UINT64_C(3199999999), 1));
    }

    // No reference clock, and one so large that the VCO products would wrap
    // around 64 bits into the VCO range, both give no rate; neither does a
    // band that the device lacks (an empty VCO range).
    void unusableRefClock_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<quint64>("refClock");
        QTest::newRow("none") << "CPll_Kintex7" << "-2" << Q_UINT64_C(0);
        QTest::newRow("none, with an empty upper band") << "QPll_Kintex7" << "-1" << Q_UINT64_C(0);
        // 20 x this clock is 2^64 + 3 125 000 004.
        QTest::newRow("products beyond 64 bits") << "CPll_Kintex7" << "-2" << Q_UINT64_C(922337203841727581);
    }
    void unusableRefClock()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(quint64, refClock);
        const auto pll = MakeTestPll(pllClass, grade, refClock);
        QCOMPARE(pll->LineRates(), PllRates());
        PllConfig config;
        QCOMPARE(pll->FindDividers(refClock, 0, &config), -1);
    }

    // Every listed rate is found back by the other searches: a divider
    // setting for the same clock, and the clock (give or take 1 Hz) among
    // the rate's reference clocks.
    void listedRatesFoundBack_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("package");
        QTest::addColumn<quint64>("refClock");
        QTest::newRow("Kintex-7 CPLL") << "CPll_Kintex7" << "-2" << "" << Q_UINT64_C(125000000);
        QTest::newRow("Virtex-7 GTH CPLL") << "CPll_Virtex7_Gth" << "-2" << "" << Q_UINT64_C(100000000);
        QTest::newRow("Artix-7 PLLs") << "QPll_Artix7" << "-2" << "" << Q_UINT64_C(125000000);
        QTest::newRow("Kintex-7 QPLL") << "QPll_Kintex7" << "-2" << "ffg900" << Q_UINT64_C(156250000);
        QTest::newRow("Kintex UltraScale GTH QPLLs") << "QPll_Kintex_UltraScale_Gth" << "-2" << ""
                                                    << Q_UINT64_C(156250000);
        QTest::newRow("Virtex UltraScale+ GTY QPLLs, odd clock")
            << "QPll_Virtex_UltraScalePlus_Gty" << "-2" << "" << Q_UINT64_C(322265625);
        QTest::newRow("Versal GTY LCPLL") << "LCPLL_Versal_Gty" << "-2" << "" << Q_UINT64_C(156250000);
        QTest::newRow("Versal GTM LCPLL") << "LCPLL_Versal_Gtm" << "-2" << "" << Q_UINT64_C(156250000);
        QTest::newRow("Versal GTY RPLL") << "RPLL_Versal_Gty" << "-2" << "" << Q_UINT64_C(156250000);
    }
    void listedRatesFoundBack()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, grade);
        QFETCH(QString, package);
        QFETCH(quint64, refClock);
        const auto pll = MakeTestPll(pllClass, grade, refClock, package);
        const PllRates rates = pll->LineRates();
        QVERIFY(!rates.isEmpty());
        for (const quint64 rate : rates) {
            QVERIFY2(pll->IsLineRateReachable(rate), qPrintable(QString::number(rate)));
            PllConfig config;
            QVERIFY2(pll->FindDividers(refClock, rate, &config) == 0, qPrintable(QString::number(rate)));
            const PllRates clocks = pll->RefClocksForLineRate(rate);
            const bool found = std::any_of(clocks.begin(), clocks.end(), [&](quint64 clock) {
                return clock + 1 >= refClock && clock <= refClock + 1;
            });
            QVERIFY2(found, qPrintable(QString::number(rate)));
        }
    }

    void encodeDrp()
    {
        EncodingPll pll(nullptr);
        const QByteArray enables("\x01\x00\x01\x01", 4);
        pll.SetTransceiverEnables(enables);
        PllAttributes attributes(nullptr);
        QVector<quint64> writes;
        QCOMPARE(pll.EncodeDrp(&attributes, &writes), 0);
        QCOMPARE(pll.encoder.EncodedPll(), static_cast<Pll*>(&pll));
        QCOMPARE(pll.encoder.Enables(), enables);
        QCOMPARE(pll.encoder.encoded, &attributes);
        QCOMPARE(writes.size(), 1);

        // A family without encoder writes nothing and succeeds.
        const auto plain = MakeTestPll(QStringLiteral("LCPLL_Versal_Gty"));
        QCOMPARE(plain->EncodeDrp(&attributes, &writes), 0);
        QCOMPARE(writes.size(), 1);
    }

    void autoDownstreamRate_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<quint64>("downstream");
        QTest::newRow("10 Gb/s") << Q_UINT64_C(10000000000) << Q_UINT64_C(1250000000);
        QTest::newRow("6.25 Gb/s") << Q_UINT64_C(6250000000) << Q_UINT64_C(1562500000);
        QTest::newRow("upper end kept") << Q_UINT64_C(1563000000) << Q_UINT64_C(1563000000);
        QTest::newRow("just above the upper end") << Q_UINT64_C(1563000001) << Q_UINT64_C(781500000);
        QTest::newRow("lower end doubled") << Q_UINT64_C(650000000) << Q_UINT64_C(1300000000);
        QTest::newRow("just above the lower end") << Q_UINT64_C(650000001) << Q_UINT64_C(650000001);
        QTest::newRow("500 Mb/s") << Q_UINT64_C(500000000) << Q_UINT64_C(1000000000);
        QTest::newRow("zero") << Q_UINT64_C(0) << Q_UINT64_C(0);
    }
    void autoDownstreamRate()
    {
        QFETCH(quint64, lineRate);
        QFETCH(quint64, downstream);
        QCOMPARE(AutoDownstreamRate(lineRate), downstream);
    }

    void downstreamRate_data()
    {
        QTest::addColumn<bool>("symLink");
        QTest::addColumn<quint32>("division");
        QTest::addColumn<double>("megabits");
        QTest::newRow("automatic") << false << 1u << 1250.0;
        QTest::newRow("link rate divided by 4") << true << 4u << 2500.0;
        QTest::newRow("damaged division of 0") << true << 0u << 10000.0;
    }
    void downstreamRate()
    {
        QFETCH(bool, symLink);
        QFETCH(quint32, division);
        QFETCH(double, megabits);
        CfgDBLinkSettings link;
        link.Downstream().SetSymLink(symLink);
        link.Downstream().SetLinkRateDivision(division);
        PllAttributes attributes(&link);
        PllConfig setting;
        setting.lineRate = Q_UINT64_C(10000000000);
        attributes.Compute(setting);
        QCOMPARE(attributes.DownstreamRate(), megabits);
    }
};

ZAR_TEST(PllModelTest)
#include "tst_pllmodel.moc"
