#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/BlockDecoder.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <memory>

using namespace SdfTestUtil;

namespace {

std::unique_ptr<SdfDecodedBlock> Decoded(const QByteArray& bytes, quint32 count, quint64 first,
                                         const BlockDecoder& decoder, quint32 width)
{
    SdfBlockLoad load;
    load.bytes.reset(new uchar[size_t(qMax(1, bytes.size()))]);
    memcpy(load.bytes.get(), bytes.constData(), size_t(bytes.size()));
    load.byteLength = quint32(bytes.size());
    load.entryCount = count;
    load.firstTimestamp = first;
    load.decoder = &decoder;
    std::unique_ptr<SdfDecodedBlock> block(SdfDecodedBlock::Make(load, width));
    if (block)
        block->Decode();
    return block;
}

SdfSignal* MakeSignal(int width)
{
    auto* s = new SdfSignal;
    s->id = 1;
    s->kind = width == 1 ? 1 : 2;
    s->width = width;
    s->valueBytes = (width + 7) / 8;
    return s;
}

}  // namespace

class SdfValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawBlock()
    {
        const BlockDecoderRaw raw;
        auto block = Decoded(QByteArray::fromHex("100011011200"), 3, 0, raw, 1);
        QVERIFY(block);
        QVERIFY(!block->IsPending());
        QCOMPARE(block->Values().Count(), 3);
        const QVector<QPair<quint64, int>> expected{{0, 0}, {1, 1}, {2, 0}};
        SdfEntry e = block->Values().First();
        for (const auto& pair : expected) {
            QVERIFY(e);
            QCOMPARE(e.Timestamp(), pair.first);
            QCOMPARE(int(*e.cell), pair.second);
            e = block->Values().Next();
        }
        QVERIFY(!e);
        // Past the end the cursor stays on the last entry.
        QVERIFY(!block->Values().Next());
        QCOMPARE(block->Values().Current().Timestamp(), quint64(2));
        QCOMPARE(block->Values().Previous().Timestamp(), quint64(1));

        QCOMPARE(block->Seek(5).Timestamp(), quint64(2));
        QCOMPARE(block->Seek(0).Timestamp(), quint64(0));
        QCOMPARE(block->Seek(1).Timestamp(), quint64(1));
        QVERIFY(block->Values().First());
        QVERIFY(!block->Values().Previous());

        auto later = Decoded(QByteArray::fromHex("100011011200"), 3, 100, raw, 1);
        QCOMPARE(later->Seek(50).Timestamp(), quint64(100));
        QCOMPARE(later->Seek(101).Timestamp(), quint64(101));
    }

    // Every target in and around a block of many entries finds the entry in
    // force, and the cursor stands on it for the next step.
    void seekInLargeBlock()
    {
        const BlockDecoderRaw raw;
        QVector<quint64> ts;
        QVector<QByteArray> cells;
        for (int i = 0; i < 1000; ++i) {
            ts.append(quint64(100 + 10 * i));
            cells.append(Cell(quint64(i % 256), 1));
        }
        auto block = Decoded(SdfTestWriter::EncodeBlock(ts, cells), 1000, 100, raw, 8);
        QVERIFY(block);
        for (quint64 target = 0; target <= 10200; ++target) {
            const int index = target < 100 ? 0 : qMin(999, int((target - 100) / 10));
            const SdfEntry found = block->Seek(target);
            QVERIFY2(found, qPrintable(QString::number(target)));
            QCOMPARE(found.Timestamp(), ts.at(index));
            QCOMPARE(block->Values().Current().Timestamp(), ts.at(index));
            const SdfEntry next = block->Values().Next();
            if (index < 999)
                QCOMPARE(next.Timestamp(), ts.at(index + 1));
            else
                QVERIFY(!next);
        }
    }

    void cellSizes()
    {
        const BlockDecoderRaw raw;
        const BlockDecoderFoldedBit bit;
        const BlockDecoderFoldedBus bus;
        QCOMPARE(raw.CellSize(1), 1);
        QCOMPARE(raw.CellSize(12), 2);
        QCOMPARE(bit.CellSize(1), 1);
        QCOMPARE(bus.CellSize(16), 8);
        // Wide signals keep their whole cells.
        QCOMPARE(raw.CellSize(4096), 512);
        QCOMPARE(bus.CellSize(1024), 512);
        QCOMPARE(BlockDecoder::CellSizeFor(3, 1), qint64(1));
        QCOMPARE(BlockDecoder::CellSizeFor(3, 9), qint64(8));
        QCOMPARE(BlockDecoder::CellSizeFor(0, 9), qint64(2));
    }

    // Entries that would run past the block's bytes are never decoded.
    void damagedBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("count");
        QTest::newRow("one entry too many") << QByteArray::fromHex("100011011200") << quint32(4);
        QTest::newRow("cell cut off") << QByteArray::fromHex("10001101") + QByteArray::fromHex("12") << quint32(3);
        QTest::newRow("code cut off") << QByteArray::fromHex("1000e0ff") << quint32(2);
        QTest::newRow("no entries") << QByteArray::fromHex("1000") << quint32(0);
    }

    void damagedBlocks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, count);
        const BlockDecoderRaw raw;
        QVERIFY(!Decoded(bytes, count, 0, raw, 1));
    }

    void foldedBit()
    {
        std::unique_ptr<SdfSignal> signal(MakeSignal(1));
        const BlockDecoderFoldedBit bit;
        auto block = Decoded(QByteArray::fromHex("1005"), 1, 16, bit, 1);
        QVERIFY(block);
        SignalValueFoldedBit value(signal.get());
        const SdfEntry e = block->Values().First();
        value.Bind(e.timestamp, e.cell);
        QCOMPARE(value.Timestamp(), quint64(16));
        QCOMPARE(int(*value.Data(SignalValue::First)), 1);
        QCOMPARE(int(*value.Data(SignalValue::Last)), 0);
        QCOMPARE(int(*value.Data(SignalValue::Value)), 0);
        QCOMPARE(int(*value.Data(SignalValue::Changed)), 1);
        QVERIFY(!value.Data(SignalValue::Smallest));
        QVERIFY(!value.Data(7));
        QString text;
        QCOMPARE(value.ToString(text, SignalValue::First, SignalValue::Binary), QStringLiteral("1"));
    }

    void foldedBus()
    {
        std::unique_ptr<SdfSignal> signal(MakeSignal(16));
        const BlockDecoderFoldedBus bus;
        auto block = Decoded(QByteArray::fromHex("10" "3412785600" "10ffff"), 1, 0, bus, 16);
        QVERIFY(block);
        SignalValueFoldedBus value(signal.get());
        const SdfEntry e = block->Values().First();
        value.Bind(e.timestamp, e.cell);
        QString text;
        QCOMPARE(value.ToString(text, SignalValue::First, SignalValue::Hexadecimal), QStringLiteral("1234"));
        QCOMPARE(value.ToString(text, SignalValue::Last, SignalValue::Hexadecimal), QStringLiteral("5678"));
        QCOMPARE(value.ToString(text, SignalValue::Value, SignalValue::Hexadecimal), QStringLiteral("5678"));
        QCOMPARE(value.ToString(text, SignalValue::Smallest, SignalValue::Hexadecimal), QStringLiteral("1000"));
        QCOMPARE(value.ToString(text, SignalValue::Largest, SignalValue::Hexadecimal), QStringLiteral("FFFF"));
        QCOMPARE(int(*value.Data(SignalValue::Changed)), 1);
        // The flag reads as a value of the bus's width.
        QCOMPARE(value.ToString(text, SignalValue::Changed, SignalValue::Hexadecimal), QStringLiteral("0001"));
        QVERIFY(!value.Data(6));

        auto flat = Decoded(QByteArray::fromHex("10" "0700070007000700"), 1, 0, bus, 16);
        const SdfEntry f = flat->Values().First();
        value.Bind(f.timestamp, f.cell);
        QCOMPARE(int(*value.Data(SignalValue::Changed)), 0);
    }

    void texts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        const QByteArray abc = QByteArray::fromHex("bc0a");
        QTest::newRow("binary") << 12 << abc << 1 << QStringLiteral("101010111100");
        QTest::newRow("hex") << 12 << abc << 2 << QStringLiteral("ABC");
        QTest::newRow("unsigned") << 12 << abc << 3 << QStringLiteral("2748");
        QTest::newRow("two's complement") << 12 << abc << 4 << QStringLiteral("-1348");
        QTest::newRow("sign bit") << 12 << abc << 5 << QStringLiteral("-700");
        QTest::newRow("other format") << 12 << abc << 6 << QString();
        QTest::newRow("zero") << 12 << QByteArray(2, '\0') << 4 << QStringLiteral("0");
        QTest::newRow("hex keeps leading zeros") << 16 << QByteArray::fromHex("0f00") << 2 << QStringLiteral("000F");
        // Wider than any machine word.
        QTest::newRow("72-bit unsigned") << 72 << QByteArray::fromHex("000000000000000001") << 3
                                         << QStringLiteral("18446744073709551616");
        QTest::newRow("72-bit negative") << 72 << QByteArray::fromHex("ffffffffffffffffff") << 4 << QStringLiteral("-1");
    }

    void texts()
    {
        QFETCH(int, width);
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QString, text);
        std::unique_ptr<SdfSignal> signal(MakeSignal(width));
        const QByteArray entry = QByteArray(8, '\0') + bytes;
        SignalValueRaw value(signal.get());
        value.Bind(reinterpret_cast<const uchar*>(entry.constData()),
                   reinterpret_cast<const uchar*>(entry.constData()) + 8);
        QString out;
        QCOMPARE(value.ToString(out, 0, format), text);
        QCOMPARE(out, text);
    }

    void unboundValue()
    {
        std::unique_ptr<SdfSignal> signal(MakeSignal(8));
        SignalValueFoldedBus value(signal.get());
        QString text = QStringLiteral("old");
        QCOMPARE(value.ToString(text, 0, 2), QString());
        QVERIFY(!value.Data(0));
        QCOMPARE(value.Timestamp(), quint64(0));
    }
};

ZAR_TEST(SdfValuesTest)
#include "tst_sdfvalues.moc"
