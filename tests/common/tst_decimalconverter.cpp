#include "ZarTest.h"

#include "common/DecimalConverter.h"

class DecimalConverterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("unsignedText");
        QTest::addColumn<QString>("twosComplement");
        QTest::addColumn<QString>("signBit");
        QTest::newRow("0x85") << QByteArray::fromHex("85") << 8 << "133" << "-123" << "-5";
        QTest::newRow("zero") << QByteArray::fromHex("0000") << 12 << "0" << "0" << "0";
        QTest::newRow("0xABC") << QByteArray::fromHex("bc0a") << 12 << "2748" << "-1348" << "-700";
        QTest::newRow("positive") << QByteArray::fromHex("7f") << 8 << "127" << "127" << "127";
        QTest::newRow("one bit set") << QByteArray::fromHex("01") << 1 << "1" << "-1" << "0";
        QTest::newRow("128 bits")
            << QByteArray::fromHex("ffffffffffffffffffffffffffffffff") << 128
            << "340282366920938463463374607431768211455" << "-1"
            << "-170141183460469231731687303715884105727";
        QTest::newRow("no bits") << QByteArray() << 0 << "0" << "0" << "0";
    }

    void conversions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bits);
        QFETCH(QString, unsignedText);
        QFETCH(QString, twosComplement);
        QFETCH(QString, signBit);
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        DecimalConverter converter;  // one converter serves many conversions
        QString text;
        converter.ToUnsigned(data, bits, text);
        QCOMPARE(text, unsignedText);
        converter.ToSignedTwosComplement(data, bits, text);
        QCOMPARE(text, twosComplement);
        converter.ToSignedSignBit(data, bits, text);
        QCOMPARE(text, signBit);
    }
};

ZAR_TEST(DecimalConverterTest)
#include "tst_decimalconverter.moc"
