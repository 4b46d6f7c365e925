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

    // Every conversion but the two into binary tested above, by name: the
    // text, the width, the result code and the text it gives.
    void conversions_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("sdec -128 on 8") << "SdecToBin" << "-128" << 8 << 0 << "10000000";
        QTest::newRow("sdec -1 on 8") << "SdecToBin" << "-1" << 8 << 0 << "11111111";
        QTest::newRow("sdec -1 on 32") << "SdecToBin" << "-1" << 32 << 0 << QString(32, '1');
        QTest::newRow("sdec -1 on 64") << "SdecToBin" << "-1" << 64 << 0 << QString(64, '1');
        QTest::newRow("sdec 5 on 4") << "SdecToBin" << "5" << 4 << 0 << "0101";
        QTest::newRow("sdec below the range keeps low bits") << "SdecToBin" << "-300" << 8 << 0 << "11010100";
        QTest::newRow("sdec lone minus") << "SdecToBin" << "-" << 8 << -1 << "00000000";
        QTest::newRow("sdec minus inside") << "SdecToBin" << "5-" << 8 << -1 << "00000000";
        QTest::newRow("sdec width 65") << "SdecToBin" << "1" << 65 << -2 << "kept";
        QTest::newRow("sdec hex digit") << "SdecToBin" << "1A" << 8 << -1 << "kept";
        QTest::newRow("bin to dec with symbols reads 0") << "BinToDec" << "XXXX0101" << 8 << 0 << "0";
        QTest::newRow("bin to dec all ones") << "BinToDec" << "11111111" << 8 << 0 << "255";
        QTest::newRow("bin to dec empty") << "BinToDec" << "" << 8 << 0 << "0";
        QTest::newRow("bin to dec X on 65") << "BinToDec" << "X1" << 65 << -2 << "kept";
        QTest::newRow("bin to sdec -1") << "BinToSdec" << "11111111" << 8 << 0 << "-1";
        QTest::newRow("bin to sdec -128") << "BinToSdec" << "10000000" << 8 << 0 << "-128";
        QTest::newRow("bin to sdec 127") << "BinToSdec" << "01111111" << 8 << 0 << "127";
        QTest::newRow("dec to sdec 2^31 on 32") << "DecToSdec" << "2147483648" << 32 << 0 << "-2147483648";
        QTest::newRow("dec to sdec max on 64") << "DecToSdec" << "18446744073709551615" << 64 << 0 << "-1";
        QTest::newRow("sdec to dec -1 on 16") << "SdecToDec" << "-1" << 16 << 0 << "65535";
        QTest::newRow("sdec to dec empty") << "SdecToDec" << "" << 16 << -1 << "kept";
        QTest::newRow("sdec to hex -1 on 12") << "SdecToHex" << "-1" << 12 << 0 << "FFF";
        QTest::newRow("dec to hex 255 on 6") << "DecToHex" << "255" << 6 << 0 << "FF";
        QTest::newRow("dec to hex width 65") << "DecToHex" << "1" << 65 << -2 << "kept";
        QTest::newRow("hex to dec FF") << "HexToDec" << "FF" << 8 << 0 << "255";
        QTest::newRow("hex to dec with symbols reads 0") << "HexToDec" << "X5" << 8 << 0 << "0";
        QTest::newRow("hex to sdec 80") << "HexToSdec" << "80" << 8 << 0 << "-128";
        QTest::newRow("bin to hex eight X") << "BinToHex" << "XXXXXXXX" << 8 << 0 << "XX";
        QTest::newRow("bin to hex six R") << "BinToHex" << "RRRRRR" << 6 << 0 << "RR";
        QTest::newRow("bin to hex 0101111") << "BinToHex" << "0101111" << 7 << 0 << "2F";
        QTest::newRow("bin to hex 010") << "BinToHex" << "010" << 3 << 0 << "2";
        QTest::newRow("bin to hex empty") << "BinToHex" << "" << 0 << 0 << "";
        QTest::newRow("bin to hex mixed nibble kept") << "BinToHex" << "0XX1" << 4 << -3 << "0XX1";
        // F and B edge symbols would read back as the digits F and B.
        QTest::newRow("bin to hex falling edges kept") << "BinToHex" << "FFFF0000" << 8 << -3 << "FFFF0000";
        QTest::newRow("bin to hex either edges kept") << "BinToHex" << "BB" << 2 << -3 << "BB";
        QTest::newRow("bin to hex bad character") << "BinToHex" << "01Z1" << 4 << -1 << "kept";
    }
    void conversions()
    {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, code);
        QFETCH(QString, out);
        const RadixDigits digits;
        QString result = QStringLiteral("kept");
        int got = 99;
        if (op == "SdecToBin")
            got = digits.SdecToBin(text, result, width);
        else if (op == "BinToDec")
            got = digits.BinToDec(text, result, width);
        else if (op == "BinToSdec")
            got = digits.BinToSdec(text, result, width);
        else if (op == "DecToSdec")
            got = digits.DecToSdec(text, result, width);
        else if (op == "SdecToDec")
            got = digits.SdecToDec(text, result, width);
        else if (op == "SdecToHex")
            got = digits.SdecToHex(text, result, width);
        else if (op == "DecToHex")
            got = digits.DecToHex(text, result, width);
        else if (op == "HexToDec")
            got = digits.HexToDec(text, result, width);
        else if (op == "HexToSdec")
            got = digits.HexToSdec(text, result, width);
        else if (op == "BinToHex")
            got = digits.BinToHex(text, result, width);
        QCOMPARE(got, code);
        QCOMPARE(result, out);
    }

    // A radix switch there and back gives the trigger the unit had: binary
    // to hexadecimal and back is the same binary, or the switch is refused.
    void switchingRadixKeepsTheTrigger_data()
    {
        QTest::addColumn<QString>("binary");
        for (const char* text : {"11110000", "FFFF0000", "BBBB", "RRRRXXXX", "NNNN0101", "0000FFFF", "1011"})
            QTest::newRow(text) << text;
    }
    void switchingRadixKeepsTheTrigger()
    {
        QFETCH(QString, binary);
        const RadixDigits digits;
        QString hex;
        if (digits.BinToHex(binary, hex) != 0)
            return;
        QString back;
        QCOMPARE(digits.HexToBin(hex, back, binary.size()), 0);
        QCOMPARE(back, binary);
    }

    void binGroups()
    {
        QString digit;
        for (const char* group : {"1", "01", "001", "0001"}) {
            QCOMPARE(RadixDigits::BinGroupToHexDigit(group, digit), 0);
            QCOMPARE(digit, QStringLiteral("1"));
        }
        QCOMPARE(RadixDigits::BinGroupToHexDigit("XXX", digit), 0);
        QCOMPARE(digit, QStringLiteral("X"));
        QCOMPARE(RadixDigits::BinGroupToHexDigit("RN", digit), -3);
        QCOMPARE(digit, QString());
        QCOMPARE(RadixDigits::BinGroupToHexDigit("FFFF", digit), -3);
        QCOMPARE(RadixDigits::BinGroupToHexDigit("", digit), -3);
    }
};

ZAR_TEST(RadixDigitsTest)
#include "tst_radixdigits.moc"
