#include "ZarTest.h"

#include "PllTestFactory.h"

#include "transceiver/PllAttributes.h"

#include "config/CfgDBLinkSettings.h"

namespace {

PllConfig Setting(quint64 refClock, quint64 lineRate, quint32 refDiv, quint32 fbDiv, quint32 fb45Div,
                  quint32 txOutDiv, quint32 rxOutDiv, quint64 vco = 0, bool qpll = false)
{
    PllConfig setting;
    setting.refClock = refClock;
    setting.lineRate = lineRate;
    setting.refDiv = refDiv;
    setting.fbDiv = fbDiv;
    setting.fb45Div = fb45Div;
    setting.txOutDiv = txOutDiv;
    setting.rxOutDiv = rxOutDiv;
    setting.vco = vco;
    setting.qpll = qpll;
    return setting;
}

}  // namespace

class PllAttributesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Whole MHz divided by 25, rounded up.
    void clk25Div_data()
    {
        QTest::addColumn<quint64>("refClock");
        QTest::addColumn<quint32>("divider");
        QTest::newRow("125 MHz") << Q_UINT64_C(125000000) << 5u;
        QTest::newRow("156.25 MHz") << Q_UINT64_C(156250000) << 7u;
        QTest::newRow("25 MHz") << Q_UINT64_C(25000000) << 1u;
        QTest::newRow("125.5 MHz counts as 125") << Q_UINT64_C(125500000) << 5u;
        QTest::newRow("26 MHz") << Q_UINT64_C(26000000) << 2u;
        QTest::newRow("below 1 MHz") << Q_UINT64_C(999999) << 0u;
    }
    void clk25Div()
    {
        QFETCH(quint64, refClock);
        QFETCH(quint32, divider);
        const PllAttributes attributes(nullptr);
        QCOMPARE(attributes.Clk25Div(Setting(refClock, 0, 1, 1, 1, 1, 1)), divider);
    }

    // Fractions of a MHz count; the divider stops at 32.
    void clk25Divider_data()
    {
        QTest::addColumn<double>("refClock");
        QTest::addColumn<quint32>("divider");
        QTest::newRow("125 MHz") << 125e6 << 5u;
        QTest::newRow("125.5 MHz") << 125.5e6 << 6u;
        QTest::newRow("156.25 MHz") << 156.25e6 << 7u;
        QTest::newRow("25 MHz") << 25e6 << 1u;
        QTest::newRow("0 Hz") << 0.0 << 1u;
        QTest::newRow("800 MHz") << 800e6 << 32u;
        QTest::newRow("1 GHz") << 1e9 << 32u;
    }
    void clk25Divider()
    {
        QFETCH(double, refClock);
        QFETCH(quint32, divider);
        QCOMPARE(Clk25Divider(refClock), divider);
    }

    void autoDownstreamRate_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<quint64>("downstream");
        QTest::newRow("10 Gb/s") << Q_UINT64_C(10000000000) << Q_UINT64_C(1250000000);
        QTest::newRow("6.25 Gb/s") << Q_UINT64_C(6250000000) << Q_UINT64_C(1562500000);
        QTest::newRow("500 Mb/s doubles") << Q_UINT64_C(500000000) << Q_UINT64_C(1000000000);
        QTest::newRow("1.563 Gb/s stays") << Q_UINT64_C(1563000000) << Q_UINT64_C(1563000000);
        QTest::newRow("650 Mb/s doubles") << Q_UINT64_C(650000000) << Q_UINT64_C(1300000000);
        QTest::newRow("0 stays 0") << Q_UINT64_C(0) << Q_UINT64_C(0);
    }
    void autoDownstreamRate()
    {
        QFETCH(quint64, lineRate);
        QFETCH(quint64, downstream);
        QCOMPARE(AutoDownstreamRate(lineRate), downstream);
        QCOMPARE(PllAttributes(nullptr).AutoDownstreamRate(lineRate), double(downstream));
    }

    // A 156.25 MHz reference clock gives the CLK25 codes 6 on every
    // transceiver type, through each family's Configure.
    void clk25CodesOfEveryFamily_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("package");
        QTest::addColumn<quint64>("lineRate");
        QTest::newRow("GTP") << "QPll_Artix7" << "" << Q_UINT64_C(6250000000);
        QTest::newRow("GTX CPLL") << "CPll_Kintex7" << "" << Q_UINT64_C(6250000000);
        QTest::newRow("GTX QPLL") << "QPll_Kintex7" << "ffg900" << Q_UINT64_C(10312500000);
        QTest::newRow("GTH QPLL") << "QPll_Virtex7_Gth" << "" << Q_UINT64_C(10312500000);
        QTest::newRow("UltraScale GTH QPLL") << "QPll_Kintex_UltraScale_Gth" << "" << Q_UINT64_C(10312500000);
        QTest::newRow("UltraScale+ GTY CPLL") << "CPll_Kintex_UltraScalePlus_Gty" << "" << Q_UINT64_C(6250000000);
    }
    void clk25CodesOfEveryFamily()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, package);
        QFETCH(quint64, lineRate);
        const auto pll = MakeTestPll(pllClass, QStringLiteral("-2"), Q_UINT64_C(156250000), package);
        const PllAttributes* attributes = pll->Configure(Q_UINT64_C(156250000), lineRate, false);
        QVERIFY(attributes);
        quint16 rx = 0;
        quint16 tx = 0;
        if (const auto* gtp = dynamic_cast<const PllAttributes_Gtp*>(attributes)) {
            rx = gtp->RxClk25DivCode();
            tx = gtp->TxClk25DivCode();
        } else if (const auto* gtx = dynamic_cast<const PllAttributes_GtxGth*>(attributes)) {
            rx = gtx->RxClk25DivCode();
            tx = gtx->TxClk25DivCode();
        } else if (const auto* us = dynamic_cast<const PllAttributes_GthuGtyu*>(attributes)) {
            rx = us->RxClk25DivCode();
            tx = us->TxClk25DivCode();
        } else {
            QFAIL("unknown writer");
        }
        QCOMPARE(rx, quint16(6));
        QCOMPARE(tx, quint16(6));
    }

    // The 7-series quad at FbDiv 66 (10.3125 Gb/s from 156.25 MHz, upper
    // band): every code of the writer.
    void gtxQuadCodes()
    {
        const auto pll = MakeTestPll(QStringLiteral("QPll_Kintex7"), QStringLiteral("-2"), Q_UINT64_C(156250000),
                                     QStringLiteral("ffg900"));
        const auto* codes = dynamic_cast<const PllAttributes_Gtx*>(
            pll->Configure(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), false));
        QVERIFY(codes);
        QCOMPARE(codes->QpllRefClkDivCode(), quint16(16));
        QCOMPARE(codes->QpllFbDivCode(), quint16(320));
        QCOMPARE(codes->QpllFbDivRatio(), quint16(0));
        QCOMPARE(codes->QpllCfgLow(), quint16(0x0181));
        QCOMPARE(codes->QpllCfgHigh(), quint16(0x0068));
        QCOMPARE(codes->TxOutDivCode(), quint16(0));
        QCOMPARE(codes->RxOutDivCode(), quint16(0));
        QCOMPARE(codes->RxIntDataWidth(), quint16(1));
        QCOMPARE(codes->RxDataWidthCode(), quint16(4));
        // Divider 1, LPM, 10.3125 Gb/s: the table's first GTX row.
        QCOMPARE(codes->RxCdrWords(), (QVector<quint16>{0x0020, 0x1040, 0x23FF, 0x0000, 0x000B}));
        QCOMPARE(codes->RxCdrConfig(), QStringLiteral("x\"03000023ff40100020\""));
    }

    // The 7-series quad's configuration word by VCO band; a VCO between the
    // bands keeps the word as it was.
    void gtxQuadConfigWord_data()
    {
        QTest::addColumn<bool>("qpll");
        QTest::addColumn<quint64>("vco");
        QTest::addColumn<quint16>("word");
        QTest::newRow("lower band at its top, 8.0 GHz") << true << Q_UINT64_C(8000000000) << quint16(0x01C1);
        QTest::newRow("upper band at its bottom, 9.80 GHz") << true << Q_UINT64_C(9800000000) << quint16(0x0181);
        QTest::newRow("upper band at its top, 12.5 GHz") << true << Q_UINT64_C(12500000000) << quint16(0x0181);
        QTest::newRow("between the bands: unchanged") << true << Q_UINT64_C(9000000000) << quint16(0x0181);
        QTest::newRow("channel PLL setting") << false << Q_UINT64_C(9000000000) << quint16(0x01C1);
    }
    void gtxQuadConfigWord()
    {
        QFETCH(bool, qpll);
        QFETCH(quint64, vco);
        QFETCH(quint16, word);
        PllAttributes_Gtx codes(nullptr, false);
        // The word before: the upper band's.
        codes.Compute(Setting(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), 1, 66, 1, 1, 1,
                              Q_UINT64_C(10312500000), true));
        codes.Compute(Setting(Q_UINT64_C(156250000), Q_UINT64_C(5000000000), 1, 64, 1, 2, 2, vco, qpll));
        QCOMPARE(codes.QpllCfgLow(), word);
    }

    // Divider values that a code table does not list keep their codes.
    void valuesOutsideTheTablesKeepTheirCodes()
    {
        PllAttributes_Gth codes(nullptr, false);
        codes.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(5000000000), 2, 4, 5, 2, 2));
        QCOMPARE(codes.CpllRefClkDivCode(), quint16(0));
        QCOMPARE(codes.CpllFbDivCode(), quint16(2));
        QCOMPARE(codes.CpllFbDiv45Code(), quint16(1));
        QCOMPARE(codes.TxOutDivCode(), quint16(1));
        codes.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(5000000000), 7, 7, 3, 32, 2));
        QCOMPARE(codes.CpllRefClkDivCode(), quint16(0));
        QCOMPARE(codes.CpllFbDivCode(), quint16(2));
        QCOMPARE(codes.CpllFbDiv45Code(), quint16(1));
        QCOMPARE(codes.TxOutDivCode(), quint16(1));
        QCOMPARE(codes.QpllFbDivRatio(), quint16(1));
    }

    void gtpCodes()
    {
        PllAttributes_Gtp codes(nullptr);
        codes.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(2500000000), 2, 5, 5, 2, 8));
        QCOMPARE(codes.RefClkDivCode(), quint16(0));
        QCOMPARE(codes.FbDivCode(), quint16(3));
        QCOMPARE(codes.FbDiv45Code(), quint16(1));
        QCOMPARE(codes.CfgLow(), quint16(0x01C1));
        QCOMPARE(codes.CfgHigh(), quint16(0x0068));
        QCOMPARE(codes.TxOutDivCode(), quint16(1));
        QCOMPARE(codes.RxOutDivCode(), quint16(3));
        QCOMPARE(codes.RxClk25DivCode(), quint16(4));
        // The GTP has no output divider 16.
        codes.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(2500000000), 1, 1, 4, 16, 16));
        QCOMPARE(codes.RefClkDivCode(), quint16(16));
        QCOMPARE(codes.FbDivCode(), quint16(16));
        QCOMPARE(codes.FbDiv45Code(), quint16(0));
        QCOMPARE(codes.TxOutDivCode(), quint16(1));
        QCOMPARE(codes.RxOutDivCode(), quint16(3));
    }

    // UltraScale: QPLL FBDIV is the divider minus 2; RX output divider 32
    // has a code, and the TX code of an unlisted divider stays.
    void ultraScaleCodes()
    {
        PllAttributes_Gthu codes(nullptr);
        codes.Compute(Setting(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), 1, 66, 1, 1, 8));
        QCOMPARE(codes.QpllFbDiv(), quint16(64));
        QCOMPARE(codes.QpllRefClkDivCode(), quint16(16));
        QCOMPARE(codes.RxOutDivCode(), quint16(3));
        codes.Compute(Setting(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), 3, 20, 1, 3, 32));
        QCOMPARE(codes.RxOutDivCode(), quint16(5));
        QCOMPARE(codes.TxOutDivCode(), quint16(0));
        QCOMPARE(codes.QpllRefClkDivCode(), quint16(1));
        QCOMPARE(codes.CpllFbDivCode(), quint16(15));
    }

    // The clock-recovery words come from the table row of the setting; a
    // setting without a row keeps the words of the last one.
    void rxCdrWords()
    {
        PllAttributes_Gth codes(nullptr, false);
        QCOMPARE(codes.RxCdrWords(), QVector<quint16>(6, 0));
        codes.Compute(Setting(Q_UINT64_C(100000000), Q_UINT64_C(8000000000), 1, 4, 5, 1, 1));
        const QVector<quint16> row2{0x0018, 0xC208, 0x2000, 0x07FE, 0x0020, 0x0000};
        QCOMPARE(codes.RxCdrWords(), row2);
        codes.Compute(Setting(Q_UINT64_C(100000000), Q_UINT64_C(13200000000), 1, 4, 5, 1, 1));
        QCOMPARE(codes.RxCdrWords(), row2);

        PllConfig dfe = Setting(Q_UINT64_C(100000000), Q_UINT64_C(5000000000), 1, 4, 5, 2, 2);
        dfe.equalizer = true;
        PllAttributes_Gtx gtx(nullptr, false);
        gtx.Compute(dfe);
        QCOMPARE(gtx.RxCdrWords(), (QVector<quint16>{0x0020, 0x4020, 0x23FF, 0x0000, 0x0003}));
    }

    // The HDL's RXCDR_CFG text by downstream rate: from 800 Mb/s on the
    // first, below it the second.
    void rxCdrConfigText_data()
    {
        QTest::addColumn<bool>("gth");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<QString>("text");
        QTest::newRow("GTH at 800 Mb/s") << true << Q_UINT64_C(800000000) << "x\"0002007FE0800C2200018\"";
        QTest::newRow("GTH below") << true << Q_UINT64_C(799999999) << "x\"0002007FE0400C2200018\"";
        QTest::newRow("GTX at 800 Mb/s") << false << Q_UINT64_C(800000000) << "x\"03000023ff40100020\"";
        QTest::newRow("GTX below") << false << Q_UINT64_C(799999999) << "x\"03000023ff40080020\"";
    }
    void rxCdrConfigText()
    {
        QFETCH(bool, gth);
        QFETCH(quint64, lineRate);
        QFETCH(QString, text);
        // A fresh project: the downstream link runs at the link rate.
        const PllConfig setting = Setting(Q_UINT64_C(100000000), lineRate, 1, 4, 5, 8, 8);
        std::unique_ptr<PllAttributes_GtxGth> codes;
        if (gth)
            codes = std::make_unique<PllAttributes_Gth>(nullptr, false);
        else
            codes = std::make_unique<PllAttributes_Gtx>(nullptr, false);
        QCOMPARE(codes->RxCdrConfig(), QString());
        codes->Compute(setting);
        QCOMPARE(codes->RxCdrConfig(), text);
    }

    // The 64-bit link width of the debug switches file widens RX_DATA_WIDTH.
    void linkWidth()
    {
        PllAttributes_Gtx wide(nullptr, true);
        wide.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(6250000000), 1, 5, 5, 1, 1));
        QCOMPARE(wide.RxDataWidthCode(), quint16(6));
        PllAttributes_Gtx narrow(nullptr, false);
        narrow.Compute(Setting(Q_UINT64_C(125000000), Q_UINT64_C(6250000000), 1, 5, 5, 1, 1));
        QCOMPARE(narrow.RxDataWidthCode(), quint16(4));
    }

    // The writer reads the downstream link from the project's settings.
    void downstreamRateFromTheProject()
    {
        CfgDBLinkSettings link;
        link.Downstream().SetSymLink(false);
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), &link);
        pll->SetSpeedGrade(QStringLiteral("-2"));
        pll->SetIpSide(true);
        const PllAttributes* attributes = pll->Configure(Q_UINT64_C(125000000), Q_UINT64_C(5000000000), false);
        QVERIFY(attributes);
        QCOMPARE(attributes->DownstreamRate(), 1250.0);
        link.Downstream().SetSymLink(true);
        link.Downstream().SetLinkRateDivision(4);
        attributes = pll->Configure(Q_UINT64_C(125000000), Q_UINT64_C(5000000000), false);
        QVERIFY(attributes);
        QCOMPARE(attributes->DownstreamRate(), 1250.0);
        link.Downstream().SetLinkRateDivision(2);
        attributes = pll->Configure(Q_UINT64_C(125000000), Q_UINT64_C(5000000000), false);
        QCOMPARE(attributes->DownstreamRate(), 2500.0);
    }
};

ZAR_TEST(PllAttributesTest)
#include "tst_pllattributes.moc"
