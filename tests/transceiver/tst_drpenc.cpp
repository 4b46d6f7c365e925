#include "ZarTest.h"

#include "PllTestFactory.h"

#include "transceiver/DrpEnc.h"
#include "transceiver/PllAttributes.h"

namespace {

using Words = QVector<quint64>;


QByteArray Enables(std::initializer_list<int> flags)
{
    QByteArray bytes;
    for (const int flag : flags)
        bytes.append(char(flag));
    return bytes;
}

// Configures the PLL for the pair and encodes its writer; the writes, or
// none when no setting reaches the line rate.
Words Encoded(PllXil& pll, quint64 refClock, quint64 lineRate, const QByteArray& enables)
{
    pll.SetTransceiverEnables(enables);
    PllAttributes* attributes = pll.Configure(refClock, lineRate, false);
    if (!attributes)
        return {};
    Words writes;
    pll.EncodeDrp(attributes, &writes);
    return writes;
}

quint32 LaneOf(quint64 word)
{
    return quint32(word >> 44) & 0xF;
}

bool Marked(quint64 word)
{
    return (word >> 51) & 1;
}

}  // namespace

class DrpEncTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wordLayout()
    {
        QCOMPARE(DrpWord(4, 0x33, 0x8000, 0xF800), Q_UINT64_C(0x000040338000F800));
        QCOMPARE(DrpWord(3, 0xAD, 0x0018, 0xFFFF, true), Q_UINT64_C(0x000830AD0018FFFF));
        // Fields keep their own width.
        QCOMPARE(DrpWord(0x15, 0x1ABC, 0x12345, 0x1FFFF), Q_UINT64_C(0x00005ABC2345FFFF));
    }

    // A 7-series GTX channel PLL on lane 1: the CPLL, channel and clock
    // recovery writes, the last one marked.
    void gtxChannelPll()
    {
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"), Q_UINT64_C(125000000));
        const Words expected{
            Q_UINT64_C(0x0000105E10001F00), Q_UINT64_C(0x0000105E00800080), Q_UINT64_C(0x0000105E0003007F),
            Q_UINT64_C(0x0000101161007FC0), Q_UINT64_C(0x0000106A0004001F), Q_UINT64_C(0x0000108800000070),
            Q_UINT64_C(0x0000108800000007), Q_UINT64_C(0x000010A80020FFFF), Q_UINT64_C(0x000010A91020FFFF),
            Q_UINT64_C(0x000010AA23FFFFFF), Q_UINT64_C(0x000010AB0000FFFF), Q_UINT64_C(0x000810AC000300FF)};
        QCOMPARE(Encoded(*pll, Q_UINT64_C(125000000), Q_UINT64_C(6250000000), Enables({0, 1, 0, 0})), expected);
    }

    // The 7-series quad at FbDiv 66 with lanes 0, 2 and 3 enabled: the
    // common block's writes, then nine per lane (six on the GTH: ten), and
    // only the very last write carries the marker.
    void sevenSeriesQuad_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<QString>("package");
        QTest::addColumn<int>("cdrWords");
        QTest::newRow("GTX") << "QPll_Kintex7" << "ffg900" << 5;
        QTest::newRow("GTH") << "QPll_Virtex7_Gth" << "" << 6;
    }
    void sevenSeriesQuad()
    {
        QFETCH(QString, pllClass);
        QFETCH(QString, package);
        QFETCH(int, cdrWords);
        const auto pll = MakeTestPll(pllClass, QStringLiteral("-2"), Q_UINT64_C(156250000), package);
        const Words writes =
            Encoded(*pll, Q_UINT64_C(156250000), Q_UINT64_C(10312500000), Enables({1, 0, 1, 1}));
        const int perLane = 4 + cdrWords;
        QCOMPARE(writes.size(), 5 + 3 * perLane);
        const Words common{Q_UINT64_C(0x000040338000F800), Q_UINT64_C(0x000040320181FFFF),
                           Q_UINT64_C(0x00004033006807FF), Q_UINT64_C(0x00004036014003FF),
                           Q_UINT64_C(0x0000403700000040)};
        QCOMPARE(writes.mid(0, 5), common);
        const quint32 lanes[] = {0, 2, 3};
        for (int i = 5; i < writes.size(); ++i) {
            QCOMPARE(LaneOf(writes.at(i)), lanes[(i - 5) / perLane]);
            QCOMPARE(Marked(writes.at(i)), i == writes.size() - 1);
        }
    }

    // The GTP quad: its PLL's writes in the common block (at PLL0's or
    // PLL1's addresses), then four per enabled lane.
    void gtpQuad_data()
    {
        QTest::addColumn<quint32>("selector");
        QTest::addColumn<Words>("common");
        QTest::newRow("PLL0") << 0u
                              << Words{Q_UINT64_C(0x0000400420003E00), Q_UINT64_C(0x0000400201C1FFFF),
                                       Q_UINT64_C(0x00004003006807FF), Q_UINT64_C(0x0000400400800080),
                                       Q_UINT64_C(0x000040040002003F)};
        QTest::newRow("PLL1") << 1u
                              << Words{Q_UINT64_C(0x0000402B20003E00), Q_UINT64_C(0x0000402C01C1FFFF),
                                       Q_UINT64_C(0x0000402C006807FF), Q_UINT64_C(0x0000402B00800080),
                                       Q_UINT64_C(0x0000402B0002003F)};
    }
    void gtpQuad()
    {
        QFETCH(quint32, selector);
        QFETCH(Words, common);
        const auto pll = MakeTestPll(QStringLiteral("QPll_Artix7"), QStringLiteral("-2"), Q_UINT64_C(156250000));
        dynamic_cast<DrpEnc_Gtp*>(pll->DrpEncoder())->SetPllSelector(selector);
        const Words lane0{Q_UINT64_C(0x00000011018007C0), Q_UINT64_C(0x0000006A0006003F),
                          Q_UINT64_C(0x0000008800000070), Q_UINT64_C(0x0000008800000007)};
        QCOMPARE(Encoded(*pll, Q_UINT64_C(156250000), Q_UINT64_C(6250000000), Enables({1, 0, 0, 0})),
                 common + lane0);
    }

    // UltraScale quads write the registers of the QPLL that the setting
    // belongs to: 10.3125 Gb/s on QPLL0 (FbDiv 66), 4.6875 Gb/s only on
    // QPLL1 (FbDiv 60).
    void ultraScaleQuad_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<Words>("common");
        QTest::addColumn<quint64>("txOutDivWord");
        QTest::newRow("QPLL0") << Q_UINT64_C(10312500000)
                               << Words{Q_UINT64_C(0x0000401808000F80), Q_UINT64_C(0x00004014004000FF)}
                               << Q_UINT64_C(0x0000007C00000700);
        QTest::newRow("QPLL1") << Q_UINT64_C(4687500000)
                               << Words{Q_UINT64_C(0x0000405808000F80), Q_UINT64_C(0x00004054003A00FF)}
                               << Q_UINT64_C(0x0000007C01000700);
    }
    void ultraScaleQuad()
    {
        QFETCH(quint64, lineRate);
        QFETCH(Words, common);
        QFETCH(quint64, txOutDivWord);
        const auto pll =
            MakeTestPll(QStringLiteral("QPll_Kintex_UltraScale_Gth"), QStringLiteral("-2"), Q_UINT64_C(156250000));
        const Words writes = Encoded(*pll, Q_UINT64_C(156250000), lineRate, Enables({1, 0, 0, 0}));
        QCOMPARE(writes.size(), 6);
        QCOMPARE(writes.mid(0, 2), common);
        QCOMPARE(writes.at(2), Q_UINT64_C(0x0000006D003000F8));
        QCOMPARE(writes.at(3), Q_UINT64_C(0x0000007A3000F800));
        QCOMPARE(writes.at(4), txOutDivWord);
    }

    // An UltraScale channel PLL writes each enabled lane.
    void ultraScaleChannelPll()
    {
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex_UltraScale_Gth"), QStringLiteral("-2"),
                                     Q_UINT64_C(156250000));
        const Words writes = Encoded(*pll, Q_UINT64_C(156250000), Q_UINT64_C(6250000000), Enables({0, 0, 0, 1}));
        const Words cpll{Q_UINT64_C(0x0000302A8000F800), Q_UINT64_C(0x0000302800800080),
                         Q_UINT64_C(0x000030280002007F)};
        QCOMPARE(writes.size(), 7);
        QCOMPARE(writes.mid(0, 3), cpll);
    }

    // Without an enabled lane only the common block is written, and a
    // channel PLL writes nothing.
    void noLaneEnabled_data()
    {
        QTest::addColumn<QString>("pllClass");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("count");
        QTest::newRow("GTP quad") << "QPll_Artix7" << Q_UINT64_C(6250000000) << 5;
        QTest::newRow("GTX quad") << "QPll_Virtex7_Gtx" << Q_UINT64_C(10312500000) << 5;
        QTest::newRow("UltraScale quad") << "QPll_Kintex_UltraScale_Gty" << Q_UINT64_C(10312500000) << 2;
        QTest::newRow("GTX channel PLL") << "CPll_Kintex7" << Q_UINT64_C(6250000000) << 0;
        QTest::newRow("UltraScale channel PLL") << "CPll_Kintex_UltraScale_Gty" << Q_UINT64_C(6250000000) << 0;
    }
    void noLaneEnabled()
    {
        QFETCH(QString, pllClass);
        QFETCH(quint64, lineRate);
        QFETCH(int, count);
        const auto pll = MakeTestPll(pllClass, QStringLiteral("-2"), Q_UINT64_C(156250000));
        QVERIFY(pll->Configure(Q_UINT64_C(156250000), lineRate, false));
        QCOMPARE(Encoded(*pll, Q_UINT64_C(156250000), lineRate, Enables({0, 0, 0, 0})).size(), count);
    }

    // The quad's common block is lane 4: a fifth enable must not write
    // channel registers into it.
    void onlyFourLanes()
    {
        const auto pll = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"), Q_UINT64_C(125000000));
        const Words writes =
            Encoded(*pll, Q_UINT64_C(125000000), Q_UINT64_C(6250000000), Enables({0, 0, 0, 1, 1, 1}));
        QCOMPARE(writes.size(), 12);
        for (const quint64 word : writes)
            QCOMPARE(LaneOf(word), 3u);
    }

    // An encoder handed the writer of another transceiver type, or none,
    // writes nothing.
    void foreignWriter()
    {
        PllAttributes_Gtp gtp(nullptr);
        PllAttributes_Gthu gthu(nullptr);
        Words writes;
        DrpEnc_Gtx gtx;
        gtx.SetEnables(Enables({1, 1, 1, 1}));
        gtx.Encode(&gtp, &writes);
        gtx.Encode(nullptr, &writes);
        DrpEnc_Gtp gtpEncoder;
        gtpEncoder.Encode(&gthu, &writes);
        DrpEnc_Gthu gthuEncoder;
        gthuEncoder.Encode(&gtp, &writes);
        QVERIFY(writes.isEmpty());
    }

    // The encoder writes the CPLL for a channel PLL and the quad for a quad
    // PLL; a Versal PLL leaves the choice as it was.
    void pllKindFollowsThePll()
    {
        DrpEnc_Gthu encoder;
        QVERIFY(encoder.Cpll());
        const auto quad = MakeTestPll(QStringLiteral("QPll_Kintex_UltraScale_Gth"));
        encoder.SetPll(quad.get());
        QVERIFY(!encoder.Cpll());
        const auto versal = MakeTestPll(QStringLiteral("LCPLL_Versal_Gty"));
        encoder.SetPll(versal.get());
        QVERIFY(!encoder.Cpll());
        const auto channel = MakeTestPll(QStringLiteral("CPll_Kintex_UltraScale_Gth"));
        encoder.SetPll(channel.get());
        QVERIFY(encoder.Cpll());
        QVERIFY(!versal->DrpEncoder());
        Words writes;
        QCOMPARE(versal->EncodeDrp(nullptr, &writes), 0);
        QVERIFY(writes.isEmpty());
    }
};

ZAR_TEST(DrpEncTest)
#include "tst_drpenc.moc"
