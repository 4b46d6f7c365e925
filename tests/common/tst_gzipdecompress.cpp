#include "ZarTest.h"

#include "common/GzipDecompress.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// The input compressed by zlib itself, with a zlib (windowBits 15) or gzip
// (15 + 16) frame.
QByteArray Deflate(const QByteArray& plain, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int ret = deflate(&zs, Z_FINISH);
    out.resize(ret == Z_STREAM_END ? int(zs.total_out) : 0);
    deflateEnd(&zs);
    return out;
}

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

ZAR_TEST(GzipDecompressTest)
#include "tst_gzipdecompress.moc"
