#include "ZarTest.h"

#include "transceiver/RxCdrProbe.h"

#include <memory>

namespace {

std::unique_ptr<RxCdrProbe> MakeTable(const QString& type)
{
    if (type == QLatin1String("GTH"))
        return std::make_unique<RxCdrProbe_Gth>();
    return std::make_unique<RxCdrProbe_Gtx>();
}

}  // namespace

class RxCdrTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tablesHoldTwentyOneRows()
    {
        QCOMPARE(RxCdrProbe_Gth().Count(), 21);
        QCOMPARE(RxCdrProbe_Gtx().Count(), 21);
    }

    // The row found for a divider, a rate, an equalizer and a tolerance; an
    // empty text means no row.
    void find_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("divider");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<QString>("equalizer");
        QTest::addColumn<int>("ppm");
        QTest::addColumn<QString>("cdrText");
        QTest::newRow("GTH at 8 Gb/s exactly: the lower band's row 2")
            << "GTH" << 1 << Q_UINT64_C(8000000000) << "LPM" << 200 << "83'h0_0020_07FE_2000_C208_0018";
        QTest::newRow("GTH just above 8 Gb/s: row 1")
            << "GTH" << 1 << Q_UINT64_C(8000000001) << "LPM" << 200 << "83'h0_0020_07FE_2000_C208_001A";
        QTest::newRow("GTH at the upper bound 13.1 Gb/s: row 1")
            << "GTH" << 1 << Q_UINT64_C(13100000000) << "LPM" << 200 << "83'h0_0020_07FE_2000_C208_001A";
        QTest::newRow("GTH at 13.2 Gb/s: none") << "GTH" << 1 << Q_UINT64_C(13200000000) << "LPM" << 200 << "";
        QTest::newRow("GTH, DFE, 1250 ppm: row 12")
            << "GTH" << 1 << Q_UINT64_C(5000000000) << "DFE" << 1250 << "83'h0_0020_07FE_1000_C208_8018";
        QTest::newRow("GTH, divider 8, LPM in LPM/DFE")
            << "GTH" << 8 << Q_UINT64_C(1250000000) << "LPM" << 700 << "83'h0_0020_07FE_0400_C220_8018";
        QTest::newRow("GTX at 1 Gb/s: none") << "GTX" << 1 << Q_UINT64_C(1000000000) << "LPM" << 200 << "";
        QTest::newRow("GTX, divider 2, DFE in LPM/DFE: row 13")
            << "GTX" << 2 << Q_UINT64_C(5000000000) << "DFE" << 200 << "72'h03_0000_23FF_4020_0020";
        QTest::newRow("GTX, 700 ppm tops out at 12 Gb/s")
            << "GTX" << 1 << Q_UINT64_C(12500000000) << "LPM" << 700 << "";
        QTest::newRow("GTX, 200 ppm reaches 12.5 Gb/s")
            << "GTX" << 1 << Q_UINT64_C(12500000000) << "LPM" << 200 << "72'h0B_0000_23FF_1040_0020";
        QTest::newRow("divider 16: none") << "GTX" << 16 << Q_UINT64_C(500000000) << "LPM" << 200 << "";
        QTest::newRow("a tolerance the table lacks: none")
            << "GTH" << 1 << Q_UINT64_C(5000000000) << "LPM" << 100 << "";
    }
    void find()
    {
        QFETCH(QString, type);
        QFETCH(int, divider);
        QFETCH(quint64, lineRate);
        QFETCH(QString, equalizer);
        QFETCH(int, ppm);
        QFETCH(QString, cdrText);
        const auto table = MakeTable(type);
        const RxCdrProbeItem* row = table->Find(divider, lineRate, equalizer, ppm);
        QCOMPARE(row ? row->cdrText : QString(), cdrText);
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<quint16>>("words");
        QTest::newRow("72 bits: five words, least significant first")
            << "72'h0B_0000_23FF_1040_0020" << QVector<quint16>{0x0020, 0x1040, 0x23FF, 0x0000, 0x000B};
        QTest::newRow("83 bits: six words")
            << "83'h0_0020_07FE_2000_C208_001A" << QVector<quint16>{0x001A, 0xC208, 0x2000, 0x07FE, 0x0020, 0x0000};
        QTest::newRow("no width prefix") << "1_2345" << QVector<quint16>{0x2345, 0x0001};
        QTest::newRow("not hexadecimal gives 0") << "8'hZZ" << QVector<quint16>{0x0000};
        QTest::newRow("empty") << "" << QVector<quint16>{};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QVector<quint16>, words);
        QCOMPARE(RxCdrWords(text), words);
    }
};

ZAR_TEST(RxCdrTest)
#include "tst_rxcdr.moc"
