#include "ZarTest.h"

#include "transceiver/FrequencyText.h"
#include "common/GigaText.h"

#include <limits>

class FrequencyTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One text read in giga units and in mega units.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("giga");
        QTest::addColumn<quint64>("mega");
        QTest::newRow("6.25") << "6.25" << Q_UINT64_C(6250000000) << Q_UINT64_C(6250000);
        QTest::newRow("trailing zero") << "6.250" << Q_UINT64_C(6250000000) << Q_UINT64_C(6250000);
        QTest::newRow("trailing zeros") << "6.2500000" << Q_UINT64_C(6250000000) << Q_UINT64_C(6250000);
        QTest::newRow("whole") << "10" << Q_UINT64_C(10000000000) << Q_UINT64_C(10000000);
        QTest::newRow("point without decimals") << "10." << Q_UINT64_C(10000000000) << Q_UINT64_C(10000000);
        QTest::newRow("16.375") << "16.375" << Q_UINT64_C(16375000000) << Q_UINT64_C(16375000);
        QTest::newRow("below one") << "0.5" << Q_UINT64_C(500000000) << Q_UINT64_C(500000);
        QTest::newRow("156.25") << "156.25" << Q_UINT64_C(156250000000) << Q_UINT64_C(156250000);
        QTest::newRow("660") << "660" << Q_UINT64_C(660000000000) << Q_UINT64_C(660000000);
        QTest::newRow("zero") << "0" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("tenth decimal dropped") << "1.0000000015" << Q_UINT64_C(1000000001) << Q_UINT64_C(1000000);
        QTest::newRow("seventh decimal dropped in mega")
            << "156.2500009" << Q_UINT64_C(156250000900) << Q_UINT64_C(156250000);
        QTest::newRow("largest giga") << "18446744073.709551615" << Q_UINT64_C(18446744073709551615)
                                      << Q_UINT64_C(18446744073709551);
        QTest::newRow("too large") << "18446744073.709551616" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("empty") << "" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("letters") << "abc" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("comma") << "6,25" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("two points") << "1.2.3" << Q_UINT64_C(0) << Q_UINT64_C(0);
        QTest::newRow("sign") << "-5" << Q_UINT64_C(0) << Q_UINT64_C(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(quint64, giga);
        QFETCH(quint64, mega);
        QCOMPARE(ParseGigaText(text), giga);
        QCOMPARE(ParseMegaText(text), mega);
    }

    void decimalDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<quint32>("decimals");
        QTest::newRow("trailing zero dropped") << "6.250" << Q_UINT64_C(625) << 2u;
        QTest::newRow("zero fraction") << "10.0" << Q_UINT64_C(10) << 0u;
        QTest::newRow("no point") << "100" << Q_UINT64_C(100) << 0u;
        QTest::newRow("leading zeros") << "007.50" << Q_UINT64_C(75) << 1u;
        QTest::newRow("blanks around") << " 6.25 " << Q_UINT64_C(625) << 2u;
        QTest::newRow("largest") << "18446744073709551615" << Q_UINT64_C(18446744073709551615) << 0u;
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << Q_UINT64_C(0) << 0u;
        QTest::newRow("two points") << "1.2.3" << Q_UINT64_C(0) << 0u;
        QTest::newRow("point only") << "." << Q_UINT64_C(0) << 0u;
        QTest::newRow("empty") << "" << Q_UINT64_C(0) << 0u;
    }
    void decimalDigits()
    {
        QFETCH(QString, text);
        QFETCH(quint64, value);
        QFETCH(quint32, decimals);
        const DecimalDigits d = ParseDecimalDigits(text);
        QCOMPARE(d.value, value);
        QCOMPARE(d.decimals, decimals);
    }

    void megaToDouble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hz");
        QTest::newRow("156.25") << "156.25" << 156250000.0;
        QTest::newRow("fraction of a hertz kept") << "156.2500001" << 156250000.1;
        QTest::newRow("one hertz") << "0.000001" << 1.0;
        QTest::newRow("not a number") << "x" << 0.0;
    }
    void megaToDouble()
    {
        QFETCH(QString, text);
        QFETCH(double, hz);
        QCOMPARE(ParseMegaTextToDouble(text), hz);
    }

    void format()
    {
        QCOMPARE(FormatGiga(Q_UINT64_C(6250000000)), QStringLiteral("6.25"));
        QCOMPARE(FormatGiga(Q_UINT64_C(10312500000)), QStringLiteral("10.3125"));
        QCOMPARE(FormatGiga(0), QStringLiteral("0"));
        // Counts from 2^63 on stay positive.
        QCOMPARE(FormatGiga(std::numeric_limits<quint64>::max()), QStringLiteral("18446744073.7"));
        QCOMPARE(FormatMega(Q_UINT64_C(156250000)), QStringLiteral("156.25"));
        QCOMPARE(FormatMega(1), QStringLiteral("1e-06"));
        QCOMPARE(FormatMegaDouble(156250000.0), QStringLiteral("156.25"));
        QCOMPARE(FormatNumber(12.5), QStringLiteral("12.5"));
        QCOMPARE(FormatNumber(1234567890123.0), QStringLiteral("1.23456789012e+12"));
    }

    void convert()
    {
        QCOMPARE(FromGiga(6.25), Q_UINT64_C(6250000000));
        QCOMPARE(ToGiga(Q_UINT64_C(6250000000)), 6.25);
        QCOMPARE(FromMega(156.25), Q_UINT64_C(156250000));
        QCOMPARE(ToMega(Q_UINT64_C(156250000)), 156.25);
        QCOMPARE(FromGiga(1.5e-9), Q_UINT64_C(1));  // truncated, not rounded
        QCOMPARE(FromGiga(1e10), Q_UINT64_C(10000000000000000000));  // upper half of the range
        QCOMPARE(FromGiga(1e12), std::numeric_limits<quint64>::max());
        QCOMPARE(FromGiga(-1.0), Q_UINT64_C(0));
        QCOMPARE(FromMega(std::numeric_limits<double>::quiet_NaN()), Q_UINT64_C(0));
    }
};

ZAR_TEST(FrequencyTextTest)
#include "tst_frequencytext.moc"
