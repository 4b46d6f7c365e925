#include "ZarTest.h"

#include "common/GigaText.h"

class GigaTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("value");
        QTest::newRow("6.6") << "6.6" << Q_UINT64_C(6600000000);
        QTest::newRow("16.375") << "16.375" << Q_UINT64_C(16375000000);
        QTest::newRow("whole") << "10" << Q_UINT64_C(10000000000);
        QTest::newRow("trailing zeros") << "10.31250000000000" << Q_UINT64_C(10312500000);
        QTest::newRow("no whole part") << ".5" << Q_UINT64_C(500000000);
        QTest::newRow("no fraction") << "3." << Q_UINT64_C(3000000000);
        QTest::newRow("nine fraction digits") << "0.000000001" << Q_UINT64_C(1);
        QTest::newRow("fraction cut after nine digits") << "1.0000000019" << Q_UINT64_C(1000000001);
        QTest::newRow("long fraction") << "2.12345678901234567890123" << Q_UINT64_C(2123456789);
        QTest::newRow("blanks") << " 6.6 " << Q_UINT64_C(6600000000);
        QTest::newRow("largest") << "18446744073.709551615" << Q_UINT64_C(18446744073709551615);
        QTest::newRow("too large") << "18446744073.709551616" << Q_UINT64_C(0);
        QTest::newRow("too many digits") << "99999999999999999999999" << Q_UINT64_C(0);
        QTest::newRow("empty") << "" << Q_UINT64_C(0);
        QTest::newRow("point only") << "." << Q_UINT64_C(0);
        QTest::newRow("two points") << "1.2.3" << Q_UINT64_C(0);
        QTest::newRow("sign") << "-6.6" << Q_UINT64_C(0);
        QTest::newRow("exponent") << "6e9" << Q_UINT64_C(0);
        QTest::newRow("comma") << "6,6" << Q_UINT64_C(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(quint64, value);
        QCOMPARE(ParseGigaText(text), value);
    }
};

ZAR_TEST(GigaTextTest)
#include "tst_gigatext.moc"
