#include "TestZip.h"
#include "ZarTest.h"

#include "common/GzipDecompress.h"

#include <stdexcept>

namespace {

using TestZip::Deflate;
using TestZip::RawDeflate;

QByteArray Zlib(const QByteArray& plain) { return Deflate(plain, 15); }
QByteArray Gzip(const QByteArray& plain) { return Deflate(plain, 15 + 16); }

// Ten bytes of zlib stream (one fixed-code block: a literal 0 and a match of
// 24) that inflate to 25 zero bytes: the output grows to 20, then to 40.
const QByteArray TenToTwentyFive = QByteArray::fromHex("789c63c0050000190001");

const QByteArray Text = QByteArrayLiteral("Drune capture slice: 0123456789 abcdefghij 0123456789 abcdefghij");

}  // namespace

class GzipDecompressTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inflate_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qulonglong>("limit");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("error");  // empty: success

        const qulonglong fullLimit = 1000000000;
        const QByteArray zlibText = Zlib(Text);
        const QByteArray pattern = QByteArray("abc").repeated(50000);

        QTest::newRow("zlib stream") << zlibText << fullLimit << Text << QString();
        QTest::newRow("gzip stream of the same bytes") << Gzip(Text) << fullLimit << Text << QString();
        QTest::newRow("ten bytes give exactly twenty-five") << TenToTwentyFive << fullLimit << QByteArray(25, '\0')
                                                            << QString();
        QTest::newRow("many growth steps") << Zlib(pattern) << fullLimit << pattern << QString();
        QTest::newRow("output room reaches the limit exactly")
            << TenToTwentyFive << qulonglong(40) << QByteArray(25, '\0') << QString();

        const QString inputTooLarge = QStringLiteral("size may use more memory than intended when decompressing");
        const QString outputTooLarge =
            QStringLiteral("size of output string will use more memory then intended when decompressing");
        QTest::newRow("input over half the limit") << TenToTwentyFive << qulonglong(19) << QByteArray()
                                                   << inputTooLarge;
        // The room is counted, not the bytes: the next step of 20 would pass 39.
        QTest::newRow("output room over the limit") << TenToTwentyFive << qulonglong(39) << QByteArray()
                                                    << outputTooLarge;
        QTest::newRow("output over the limit") << Zlib(QByteArray(1000, 'a')) << qulonglong(200) << QByteArray()
                                               << outputTooLarge;

        QTest::newRow("truncated in the data") << zlibText.left(zlibText.size() / 2) << fullLimit << QByteArray()
                                               << QStringLiteral("buffer error");
        QTest::newRow("checksum cut off") << zlibText.chopped(4) << fullLimit << QByteArray()
                                          << QStringLiteral("buffer error");
        QTest::newRow("empty input ends") << QByteArray() << fullLimit << QByteArray() << QStringLiteral("buffer error");
        QByteArray badHeader = zlibText;
        badHeader[1] = char(badHeader.at(1) ^ 0x01);
        QTest::newRow("damaged header") << badHeader << fullLimit << QByteArray()
                                        << QStringLiteral("incorrect header check");
        QByteArray badChecksum = zlibText;
        badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 0x01);
        QTest::newRow("damaged checksum") << badChecksum << fullLimit << QByteArray()
                                          << QStringLiteral("incorrect data check");
    }

    void inflate()
    {
        QFETCH(QByteArray, input);
        QFETCH(qulonglong, limit);
        QFETCH(QByteArray, expected);
        QFETCH(QString, error);
        QString thrown;
        QByteArray output;
        try {
            output = GzipDecompress(input.constData(), std::size_t(input.size()), std::size_t(limit));
        } catch (const std::runtime_error& e) {
            thrown = QString::fromUtf8(e.what());
        }
        QCOMPARE(thrown, error);
        QCOMPARE(output, expected);
    }
};

class InflateRawTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inflate_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("accepted");
        const QByteArray zeros = QByteArray(1 << 20, '\0');
        QTest::newRow("the stated size") << RawDeflate(Text) << qulonglong(Text.size()) << true;
        QTest::newRow("an empty member") << RawDeflate(QByteArray()) << qulonglong(0) << true;
        // A few hundred bytes that would give a megabyte: the inflater stops
        // at the size stated, having made no more.
        QTest::newRow("more than stated") << RawDeflate(zeros) << qulonglong(16) << false;
        QTest::newRow("less than stated") << RawDeflate(Text) << qulonglong(Text.size() + 1) << false;
        QTest::newRow("cut short") << RawDeflate(Text).left(10) << qulonglong(Text.size()) << false;
        QTest::newRow("no stream") << QByteArray() << qulonglong(0) << false;
        QTest::newRow("a zlib header is no raw stream") << Zlib(Text) << qulonglong(Text.size()) << false;
    }
    void inflate()
    {
        QFETCH(QByteArray, input);
        QFETCH(qulonglong, size);
        QFETCH(bool, accepted);
        QByteArray output("left over");
        QCOMPARE(InflateRaw(input.constData(), std::size_t(input.size()), std::size_t(size), &output), accepted);
        QCOMPARE(output.size(), accepted ? int(size) : 0);
        if (accepted && size == qulonglong(Text.size()))
            QCOMPARE(output, Text);
    }
};

ZAR_TEST(GzipDecompressTest)
ZAR_TEST(InflateRawTest)
#include "tst_gzipdecompress.moc"
