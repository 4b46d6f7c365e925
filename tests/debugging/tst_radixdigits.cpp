#include "ZarTest.h"

#include "debugging/RadixDigits.h"

class RadixDigitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setsInOrder()
    {
        const RadixDigits digits;
        QCOMPARE(digits.Digits(RadixDigits::Decimal), QStringLiteral("0123456789"));
        QCOMPARE(digits.Digits(RadixDigits::SignedDecimal), QStringLiteral("-0123456789"));
        QCOMPARE(digits.Digits(RadixDigits::HexWithSymbols), QStringLiteral("0123456789ABCDEFXRFBN"));
        QCOMPARE(digits.Digits(RadixDigits::Hex), QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(digits.Digits(RadixDigits::BinWithSymbols), QStringLiteral("01XRFBN"));
        QCOMPARE(digits.Digits(RadixDigits::Bin), QStringLiteral("01"));
        QCOMPARE(digits.Digits(6), QString());
        QCOMPARE(digits.Digits(-1), QString());
        // Upper case only.
        QVERIFY(digits.Accepts(RadixDigits::Hex, QStringLiteral("1F")));
        QVERIFY(!digits.Accepts(RadixDigits::Hex, QStringLiteral("1f")));
    }

    void decToBin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<int>("bits");
        QTest::newRow("5 on 8") << "5" << 8 << "00000101" << 3;
        QTest::newRow("zero") << "0" << 4 << "0000" << 0;
        QTest::newRow("empty reads as 0") << "" << 5 << "00000" << 0;
        QTest::newRow("high bits dropped") << "300" << 8 << "00101100" << 9;
        QTest::newRow("one bit") << "1" << 1 << "1" << 1;
        QTest::newRow("all ones at 64") << "18446744073709551615" << 64 << QString(64, '1') << 64;
        QTest::newRow("above signed range") << "9223372036854775808" << 64 << "1" + QString(63, '0') << 64;
        QTest::newRow("beyond 64 bits reads 0") << "18446744073709551616" << 8 << "00000000" << 0;
        QTest::newRow("zero width") << "3" << 0 << "" << 2;
        QTest::newRow("negative width") << "3" << -4 << "" << 2;
    }
    void decToBin()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, binary);
        QFETCH(int, bits);
        const RadixDigits digits;
        QString out = QStringLiteral("untouched");
        int count = -1;
        QCOMPARE(ConvertValueRadix(digits, text, out, width, &count), 0);
        QCOMPARE(out, binary);
        QCOMPARE(count, bits);
        // Without a bit count the result is the same.
        QString again;
        QCOMPARE(digits.DecToBin(text, again, width), 0);
        QCOMPARE(again, binary);
    }

    void decToBinRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("code");
        QTest::newRow("minus sign") << "-1" << 8 << -1;
        QTest::newRow("hex digit") << "1A" << 8 << -1;
        QTest::newRow("space") << " 5" << 8 << -1;
        QTest::newRow("plus sign") << "+5" << 8 << -1;
        QTest::newRow("width 65") << "5" << 65 << -2;
        // The characters are checked before the width.
        QTest::newRow("bad character and width 65") << "X" << 65 << -1;
    }
    void decToBinRefusals()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, code);
        const RadixDigits digits;
        QString out = QStringLiteral("kept");
        int count = -7;
        QCOMPARE(ConvertValueRadix(digits, text, out, width, &count), code);
        QCOMPARE(out, QStringLiteral("kept"));
        QCOMPARE(count, -7);
    }

    void hexToBin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<int>("bits");
        QTest::newRow("F0 on 8") << "F0" << 8 << "11110000" << 8;
        QTest::newRow("3F on 6") << "3F" << 6 << "111111" << 8;
        QTest::newRow("XX on 6") << "XX" << 6 << "XXXXXX" << 8;
        QTest::newRow("RN on 8") << "RN" << 8 << "RRRRNNNN" << 8;
        QTest::newRow("B is the digit") << "B" << 4 << "1011" << 4;
        QTest::newRow("F is the digit") << "F" << 4 << "1111" << 4;
        QTest::newRow("range low on 5") << "10" << 5 << "10000" << 8;
        QTest::newRow("range high on 5") << "1F" << 5 << "11111" << 8;
        QTest::newRow("X on 1 bit") << "X" << 1 << "X" << 4;
        QTest::newRow("A on 3") << "A" << 3 << "010" << 4;
        QTest::newRow("longer text keeps low bits") << "1A5" << 8 << "10100101" << 12;
        QTest::newRow("short text is the low digits") << "5" << 8 << "XXXX0101" << 4;
        QTest::newRow("short text on 10 bits") << "2F" << 10 << "XX00101111" << 8;
        QTest::newRow("empty on 6") << "" << 6 << "XXXXXX" << 0;
        QTest::newRow("no width limit") << "0123456789ABCDEF0" << 68
                                        << "00000001001000110100010101100111100010011010101111001101111011110000"
                                        << 68;
        QTest::newRow("zero width") << "F" << 0 << "" << 4;
        QTest::newRow("negative width") << "F" << -3 << "" << 4;
    }
    void hexToBin()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, binary);
        QFETCH(int, bits);
        const RadixDigits digits;
        QString out;
        int count = -1;
        QCOMPARE(ConvertValueRadixSigned(digits, text, out, width, &count), 0);
        QCOMPARE(out, binary);
        QCOMPARE(count, bits);
        QCOMPARE(out.size(), qMax(width, 0));
    }

    void hexToBinRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lower case") << "1f";
        QTest::newRow("G") << "G";
        QTest::newRow("minus") << "-1";
        QTest::newRow("symbol outside the set") << "Z0";
    }
    void hexToBinRefusals()
    {
        QFETCH(QString, text);
        const RadixDigits digits;
        QString out = QStringLiteral("kept");
        int count = -7;
        QCOMPARE(digits.HexToBin(text, out, 8, &count), -1);
        QCOMPARE(out, QStringLiteral("kept"));
        QCOMPARE(count, -7);
    }

    void hexDigitGroups()
    {
        QCOMPARE(RadixDigits::HexDigitToBinGroup('0'), QStringLiteral("0000"));
        QCOMPARE(RadixDigits::HexDigitToBinGroup('9'), QStringLiteral("1001"));
        QCOMPARE(RadixDigits::HexDigitToBinGroup('A'), QStringLiteral("1010"));
        QCOMPARE(RadixDigits::HexDigitToBinGroup('R'), QStringLiteral("RRRR"));
        QCOMPARE(RadixDigits::HexDigitToBinGroup('N'), QStringLiteral("NNNN"));
        QCOMPARE(RadixDigits::HexDigitToBinGroup('a'), QString());
        QCOMPARE(RadixDigits::HexDigitToBinGroup(QChar(0x00C4)), QString());
    }
};

ZAR_TEST(RadixDigitsTest)
#include "tst_radixdigits.moc"
