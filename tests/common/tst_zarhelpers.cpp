#include "ZarTest.h"

#include "common/DecimalConverter.h"
#include "common/ZarHelpers.h"

#include <algorithm>

class ZarHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseBitName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("index");
        QTest::newRow("plain") << "data[12]" << true << "data" << 12;
        QTest::newRow("nested") << "m[3][0]" << true << "m[3]" << 0;
        QTest::newRow("empty brackets") << "d[]" << true << "d" << 0;
        QTest::newRow("trailing text") << "data[12]x" << false << "" << -1;
        QTest::newRow("no brackets") << "data" << false << "" << -1;
        QTest::newRow("letter in index") << "data[1a]" << false << "" << -1;
        QTest::newRow("reversed") << "]data[" << false << "" << -1;
        QTest::newRow("non-ascii digit") << QString::fromUtf8("d[\u0663]") << false << "" << -1;
    }
    void parseBitName()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, base);
        QFETCH(int, index);
        QString gotBase = QStringLiteral("untouched");
        int gotIndex = -1;
        QCOMPARE(ParseBitName(text, &gotBase, &gotIndex), ok);
        QCOMPARE(gotBase, ok ? base : QStringLiteral("untouched"));
        QCOMPARE(gotIndex, index);
        QCOMPARE(ParseBitName(text), ok);
    }

    void takeBusFromList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("ascending") << QStringList{"d[0]", "d[1]", "d[2]"} << true << "d[2..0]"
                                   << QStringList{"d[0]", "d[1]", "d[2]"} << QStringList{};
        QTest::newRow("unordered") << QStringList{"q[7]", "q[3]"} << true << "q[3..7]" << QStringList{"q[7]", "q[3]"}
                                   << QStringList{};
        QTest::newRow("single") << QStringList{"a[0]"} << false << "" << QStringList{} << QStringList{"a[0]"};
        QTest::newRow("stops at other bus") << QStringList{"a[0]", "a[1]", "b[0]"} << true << "a[1..0]"
                                            << QStringList{"a[0]", "a[1]"} << QStringList{"b[0]"};
        QTest::newRow("stops at trailing text") << QStringList{"a[0]", "a[1]", "a[5]x"} << true << "a[1..0]"
                                                << QStringList{"a[0]", "a[1]"} << QStringList{"a[5]x"};
        QTest::newRow("not a bit") << QStringList{"clk", "a[0]"} << false << "" << QStringList{}
                                   << QStringList{"clk", "a[0]"};
        QTest::newRow("prefix only") << QStringList{"ab[1]", "ab[", "ab[2]"} << false << "" << QStringList{}
                                     << QStringList{"ab[1]", "ab[", "ab[2]"};
        QTest::newRow("empty") << QStringList{} << false << "" << QStringList{} << QStringList{};
    }
    void takeBusFromList()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, ok);
        QFETCH(QString, bus);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, left);
        QString gotBus = QStringLiteral("old");
        QStringList gotTaken{QStringLiteral("old")};
        QCOMPARE(TakeBusFromList(list, gotBus, gotTaken), ok);
        QCOMPARE(gotBus, bus);
        QCOMPARE(gotTaken, taken);
        QCOMPARE(list, left);
    }

    void naturalLess_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("numbers by value") << "net2" << "net10";
        QTest::newRow("x9 x10") << "x9" << "x10";
        QTest::newRow("digit then letter") << "x2y" << "x12";
        QTest::newRow("upper before its lower") << "Abc" << "abc";
        QTest::newRow("letters interleaved") << "abc" << "Bcd";
        QTest::newRow("prefix first") << "a" << "a0";
        QTest::newRow("digits before letters") << "a9" << "aa";
        QTest::newRow("digits before blank") << "a1" << "a ";
        QTest::newRow("punctuation below digits after digits") << "a " << "a:";
        QTest::newRow("bracket after letters") << "az" << "a[";
        QTest::newRow("brace after bracket") << "a`" << "a{";
        QTest::newRow("long numbers") << "n99999999999999999999" << "n100000000000000000000";
        QTest::newRow("leading zeros tie") << "x01" << "x1";
        QTest::newRow("beyond latin-1") << QString::fromUtf8("a\u00ff") << QString::fromUtf8("a\u0100");
    }
    void naturalLess()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(NaturalLess(a, b));
        QVERIFY(!NaturalLess(b, a));
        QVERIFY(!NaturalLess(a, a));
    }

    // Sorting needs a consistent order; names of real designs mix buses,
    // indices, case and leading zeros.
    void naturalLessSortsConsistently()
    {
        QStringList names{"net10", "Net2",   "net2",  "net02", "n1x", "n10",  "n1",   "data[3]", "data[12]",
                          "data[1]", "Data", "data", "x",     "x0",  "x00",  "x001", "a_b",  "a-b",    "ab1c",
                          "ab12c", "ab2c", "",     "9",     "10",  "010",  "A",    "a",    "_"};
        std::sort(names.begin(), names.end(), NaturalLess);
        for (int i = 0; i < names.size(); ++i)
            for (int j = i + 1; j < names.size(); ++j)
                QVERIFY2(!NaturalLess(names.at(j), names.at(i)),
                         qPrintable(names.at(j) + QStringLiteral(" < ") + names.at(i)));
        QVERIFY(names.indexOf("net2") < names.indexOf("net10"));
        QVERIFY(names.indexOf("data[3]") < names.indexOf("data[12]"));
    }

    void naturalLessNoCase_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("numbers") << "net2" << "NET10" << true;
        QTest::newRow("case ignored") << "ABC" << "abd" << true;
        QTest::newRow("equal but case") << "abc" << "ABC" << false;
        QTest::newRow("leading zeros longer") << "7" << "007" << true;
        QTest::newRow("leading zeros reverse") << "007" << "7" << false;
        QTest::newRow("same length runs") << "a123b" << "a124a" << true;
        QTest::newRow("equal runs continue") << "a12b" << "a12c" << true;
        QTest::newRow("shorter first") << "ab" << "abc" << true;
        QTest::newRow("longer not less") << "abc" << "ab" << false;
    }
    void naturalLessNoCase()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(NaturalLessNoCase(a, b), less);
    }

    void secondsToText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00";
        QTest::newRow("hour") << qint64(3725) << "1:02:05";
        QTest::newRow("day less one") << qint64(86399) << "23:59:59";
        QTest::newRow("hours unpadded") << qint64(100 * 3600 + 61) << "100:01:01";
    }
    void secondsToText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(SecondsToText(seconds), text);
    }

    void versionToNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("number");
        QTest::newRow("program") << "2.5.2" << quint32(0x020502);
        QTest::newRow("two parts") << "1.2" << quint32(0);
        QTest::newRow("four parts") << "1.2.3.4" << quint32(0);
        QTest::newRow("empty middle") << "1..3" << quint32(0x010003);
        QTest::newRow("not a number") << "1.x.3" << quint32(0x010003);
        QTest::newRow("overlapping part") << "1.256.0" << quint32(0x010000 | 0x010000);
    }
    void versionToNumber()
    {
        QFETCH(QString, text);
        QFETCH(quint32, number);
        QCOMPARE(VersionToNumber(text), number);
    }

    void osInfoDescribesThisSystem()
    {
        const OsInfo info;
        QCOMPARE(info.kernelType, QStringLiteral("linux"));
        QCOMPARE(info.productName, info.productName.toLower());
        QVERIFY(!info.productType.isEmpty());
        QVERIFY(!RunningOnDrune());
    }

    void decimalTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<QString>("unsignedText");
        QTest::addColumn<QString>("signBit");
        QTest::addColumn<QString>("twos");
        QTest::newRow("0x85") << QByteArray("\x85", 1) << 8u << "133" << "-5" << "-123";
        QTest::newRow("zero") << QByteArray("\x00", 1) << 8u << "0" << "0" << "0";
        QTest::newRow("minus zero") << QByteArray("\x80", 1) << 8u << "128" << "0" << "-128";
        QTest::newRow("positive") << QByteArray("\x7f", 1) << 8u << "127" << "127" << "127";
        QTest::newRow("12 bits") << QByteArray("\xff\x0f", 2) << 12u << "4095" << "-2047" << "-1";
        QTest::newRow("0xABC") << QByteArray("\xbc\x0a", 2) << 12u << "2748" << "-700" << "-1348";
        // Bits above the width are no part of the sample.
        QTest::newRow("stray high bits") << QByteArray("\xfd", 1) << 4u << "13" << "-5" << "-3";
        QTest::newRow("one bit") << QByteArray("\x01", 1) << 1u << "1" << "0" << "-1";
        QTest::newRow("no bits") << QByteArray() << 0u << "0" << "0" << "0";
        QTest::newRow("128 bits")
            << QByteArray(16, '\xff') << 128u << "340282366920938463463374607431768211455"
            << "-170141183460469231731687303715884105727" << "-1";
        QByteArray min128(16, '\0');
        min128[15] = '\x80';
        QTest::newRow("128 bits most negative") << min128 << 128u << "170141183460469231731687303715884105728"
                                                << "0" << "-170141183460469231731687303715884105728";
    }
    void decimalTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, bits);
        QFETCH(QString, unsignedText);
        QFETCH(QString, signBit);
        QFETCH(QString, twos);
        DecimalConverter converter;
        QString text;
        converter.ToUnsigned(bytes.constData(), bits, text);
        QCOMPARE(text, unsignedText);
        converter.ToSignedSignBit(bytes.constData(), bits, text);
        QCOMPARE(text, signBit);
        converter.ToSignedTwosComplement(bytes.constData(), bits, text);
        QCOMPARE(text, twos);
    }

    // One converter serves a long number after short ones and short ones
    // after it: its buffer only ever grows.
    void converterIsReusedAcrossWidths()
    {
        DecimalConverter converter;
        QString text;
        const QByteArray wide(64, '\xff');
        converter.ToUnsigned("\x07", 3, text);
        QCOMPARE(text, QStringLiteral("7"));
        converter.ToUnsigned(wide.constData(), 512, text);
        QCOMPARE(text.size(), 155);
        QVERIFY(text.startsWith(QLatin1String("13407807929942597099")));
        QVERIFY(text.endsWith(QLatin1String("4095")));
        converter.ToSignedTwosComplement("\x09", 4, text);
        QCOMPARE(text, QStringLiteral("-7"));
    }

    void offsetForms_data()
    {
        QTest::addColumn<int>("kind");  // 0 two's complement, 1 sign and magnitude
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("twos 0xFB") << 0 << QByteArray("\xfb", 1) << 8u << QByteArray("\x7b", 1);
        QTest::newRow("twos 0x00") << 0 << QByteArray("\x00", 1) << 8u << QByteArray("\x80", 1);
        QTest::newRow("sign 0x85") << 1 << QByteArray("\x85", 1) << 8u << QByteArray("\x7b", 1);
        QTest::newRow("sign 0x05") << 1 << QByteArray("\x05", 1) << 8u << QByteArray("\x85", 1);
        QTest::newRow("sign minus zero") << 1 << QByteArray("\x80", 1) << 8u << QByteArray("\x80", 1);
        QTest::newRow("twos 12 bits") << 0 << QByteArray("\xff\x0f", 2) << 12u << QByteArray("\xff\x07", 2);
        QTest::newRow("sign 12 bits") << 1 << QByteArray("\x01\x08", 2) << 12u << QByteArray("\xff\x07", 2);
        QTest::newRow("twos 72 bits") << 0 << QByteArray(9, '\0') << 72u
                                      << QByteArray("\x00\x00\x00\x00\x00\x00\x00\x00\x80", 9);
    }
    void offsetForms()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, source);
        QFETCH(quint32, bits);
        QFETCH(QByteArray, target);
        DecimalConverter converter;
        QByteArray out(target.size() + 1, '\x5a');  // the byte past the width stays
        if (kind == 0)
            converter.TwosComplementToOffset(source.constData(), bits, out.data());
        else
            converter.SignMagnitudeToOffset(source.constData(), bits, out.data());
        QCOMPARE(out.left(target.size()).toHex(), target.toHex());
        QCOMPARE(out.at(target.size()), '\x5a');
    }

    // The offset form orders signed samples as unsigned numbers.
    void offsetFormKeepsSignedOrder()
    {
        DecimalConverter converter;
        int previous = -1;
        for (int v = -127; v <= 127; ++v) {
            const quint8 sm = quint8(v < 0 ? 0x80 | -v : v);
            quint8 offset = 0;
            converter.SignMagnitudeToOffset(&sm, 8, &offset);
            QVERIFY2(offset > previous, qPrintable(QString::number(v)));
            previous = offset;
        }
        previous = -1;
        for (int v = -128; v <= 127; ++v) {
            const quint8 tc = quint8(qint8(v));
            quint8 offset = 0;
            converter.TwosComplementToOffset(&tc, 8, &offset);
            QCOMPARE(int(offset), v + 128);
        }
    }

    void hexAndText()
    {
        DecimalConverter converter;
        mpz_t value;
        mpz_init(value);
        QString text;
        QVERIFY(converter.FromHexText(QStringLiteral("fff"), value));
        converter.ToText(value, text);
        QCOMPARE(text, QStringLiteral("4095"));
        QVERIFY(converter.FromHexText(QString(), value));
        converter.ToText(value, text);
        QCOMPARE(text, QStringLiteral("0"));
        QVERIFY(!converter.FromHexText(QStringLiteral("12g4"), value));
        converter.ToText(value, text);
        QCOMPARE(text, QStringLiteral("0"));
        mpz_set_si(value, -42);
        converter.ToText(value, text);
        QCOMPARE(text, QStringLiteral("-42"));
        mpz_clear(value);
    }
};

ZAR_TEST(ZarHelpersTest)
#include "tst_zarhelpers.moc"
