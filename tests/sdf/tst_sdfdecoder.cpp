#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/SdfBlockCache.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"

using namespace SdfTestUtil;

namespace {

// clk (id 1): changes every 10 samples from 0 to 190, five per block, so
// blocks start at 0, 50, 100 and 150. late (id 3): blocks at 100 and 150.
// bus (id 2): 8 bits counting at every sample, with levels 1 and 2.
QString DecoderFile()
{
    const QString path = Path(QStringLiteral("decoder.sdf"));
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    SdfTestWriter::Signal clk;
    clk.id = 1;
    clk.name = "clk";
    writer.AddSignal(clk);
    SdfTestWriter::Signal bus;
    bus.id = 2;
    bus.kind = 2;
    bus.width = 8;
    bus.name = "count";
    writer.AddSignal(bus);
    SdfTestWriter::Signal late;
    late.id = 3;
    late.name = "late";
    writer.AddSignal(late);

    QVector<quint64> ts;
    for (quint64 t = 0; t < 200; t += 10)
        ts.append(t);
    AddToggleBlocks(writer, 1, ts, 5);
    AddToggleBlocks(writer, 3, {100, 120, 150, 170}, 2);

    QVector<quint64> times;
    QVector<QByteArray> cells;
    for (int t = 0; t < 256; ++t) {
        times.append(quint64(t));
        cells.append(Cell(quint64(t), 1));
    }
    writer.AddBlock(2, 0, 0, 256, SdfTestWriter::EncodeBlock(times, cells));
    // Level 1: sixteen spans of sixteen samples; first, last, min, max.
    times.clear();
    cells.clear();
    for (int span = 0; span < 16; ++span) {
        times.append(quint64(span * 16));
        cells.append(Cell(quint64(span * 16), 1) + Cell(quint64(span * 16 + 15), 1) + Cell(quint64(span * 16), 1) +
                     Cell(quint64(span * 16 + 15), 1));
    }
    writer.AddBlock(2, 1, 0, 16, SdfTestWriter::EncodeBlock(times, cells));
    writer.AddBlock(2, 2, 0, 1,
                    SdfTestWriter::EncodeBlock({0}, {Cell(0, 1) + Cell(255, 1) + Cell(0, 1) + Cell(255, 1)}));
    SdfFileInfo info;
    info.nrOfSamples = 256;
    info.nrOfCaptures = 1;
    writer.Finish(info);
    return path;
}

SdfCursor Cursor(quint32 id, quint64 t, quint8 level = 0)
{
    SdfCursor c;
    c.signalId = id;
    c.timestamp = t;
    c.foldingLevel = level;
    return c;
}

QVector<quint64> Firsts(const DecodeCriteria& c)
{
    QVector<quint64> firsts;
    for (const SdfBlockEntry* b : c.blocks)
        firsts.append(b->firstTimestamp);
    return firsts;
}

}  // namespace

class SdfDecoderTest : public QObject
{
    Q_OBJECT

    QString path;

private Q_SLOTS:
    void initTestCase()
    {
        path = DecoderFile();
        QVERIFY(!path.isEmpty());
    }

    void positioning()
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        QCOMPARE(decoder.FoldingLevels(1), 0);
        QCOMPARE(decoder.FoldingLevels(2), 2);
        QCOMPARE(decoder.FoldingLevels(99), 0);
        QCOMPARE(decoder.LastSignalId(), 3);

        // Before the first block: its first entry; behind the last: the
        // entry in force.
        SignalValue* v = decoder.ValueAt(Cursor(3, 5));
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(100));
        v = decoder.ValueAt(Cursor(1, 100000));
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(190));
        QCOMPARE(decoder.CurrentValue(), v);
        v = decoder.ValueAt(Cursor(1, 44));
        QCOMPARE(v->Timestamp(), quint64(40));
        QVERIFY(!decoder.ValueAt(Cursor(99, 0)));
        QVERIFY(!decoder.CurrentValue());
        QVERIFY(!decoder.ValueAt(Cursor(1, 0, 3)));  // no such level
    }

    void transitionsAcrossBlocks()
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        QVERIFY(!decoder.NextTransition());  // nothing positioned yet

        SignalValue* v = decoder.ValueAt(Cursor(1, 40));
        QCOMPARE(v->Timestamp(), quint64(40));
        QVERIFY(!decoder.IsCached(1, 0, 50));
        v = decoder.NextTransition();  // at the end of its block
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(50));
        QVERIFY(decoder.IsCached(1, 0, 50));
        QCOMPARE(int(*v->Data(0)), 1);

        v = decoder.PreviousTransition();
        QCOMPARE(v->Timestamp(), quint64(40));
        v = decoder.PreviousTransition();
        QCOMPARE(v->Timestamp(), quint64(30));
        QVERIFY(!decoder.PreviousTransition(25));  // limit above the previous one

        QVector<quint64> seen;
        decoder.ValueAt(Cursor(1, 0));
        while (SignalValue* next = decoder.NextTransition())
            seen.append(next->Timestamp());
        QCOMPARE(seen.size(), 19);
        QCOMPARE(seen.last(), quint64(190));
        QVERIFY(!decoder.NextTransition());
        QCOMPARE(decoder.PreviousTransition()->Timestamp(), quint64(180));

        // Going backwards from the end loads the blocks before.
        SignalDataBaseDecoder fresh;
        QCOMPARE(fresh.Open(&file), 0);
        fresh.ValueAt(Cursor(1, 150));
        QCOMPARE(fresh.PreviousTransition()->Timestamp(), quint64(140));
        QVERIFY(fresh.IsCached(1, 0, 100));

        decoder.ValueAt(Cursor(1, 0));
        QVERIFY(decoder.NextTransition(15));
        QVERIFY(!decoder.NextTransition(15));
    }

    // An export switches the cursor between signals and continues each
    // where it was left.
    void seekSignal()
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        decoder.ValueAt(Cursor(1, 0));
        QCOMPARE(decoder.NextTransition()->Timestamp(), quint64(10));
        decoder.ValueAt(Cursor(2, 0));
        QCOMPARE(decoder.NextTransition()->Timestamp(), quint64(1));
        SignalValue* v = decoder.SeekSignal(Cursor(1, 10));
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(10));
        QCOMPARE(decoder.NextTransition()->Timestamp(), quint64(20));
        decoder.SeekSignal(Cursor(2, 1));
        QCOMPARE(decoder.NextTransition()->Timestamp(), quint64(2));
        QVERIFY(!decoder.SeekSignal(Cursor(77, 0)));
    }

    void foldedValues()
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        SignalValue* v = decoder.ValueAt(Cursor(2, 40, 1));
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(32));
        QString text;
        QCOMPARE(v->ToString(text, SignalValue::First, SignalValue::Unsigned), QStringLiteral("32"));
        QCOMPARE(v->ToString(text, SignalValue::Largest, SignalValue::Unsigned), QStringLiteral("47"));
        QCOMPARE(int(*v->Data(SignalValue::Changed)), 1);
        v = decoder.ValueAt(Cursor(2, 40, 2));
        QCOMPARE(v->ToString(text, SignalValue::Largest, SignalValue::Hexadecimal), QStringLiteral("FF"));
    }

    void preload()
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        SdfCursor c = Cursor(1, 60);
        c.preload = 1;
        QVERIFY(!decoder.ValueAt(c));  // loads only
        QVERIFY(decoder.IsCached(1, 0, 0));
        QVERIFY(decoder.IsCached(1, 0, 50));
        QVERIFY(decoder.IsCached(1, 0, 100));
        QVERIFY(!decoder.IsCached(1, 0, 150));
    }

    void findBlock_data()
    {
        QTest::addColumn<QVector<quint64>>("firsts");
        QTest::addColumn<quint64>("timestamp");
        QTest::addColumn<int>("found");  // index in firsts, -1 none
        const QVector<quint64> four{0, 50, 100, 150};
        QTest::newRow("at the first") << four << quint64(0) << 0;
        QTest::newRow("inside the first") << four << quint64(49) << 0;
        QTest::newRow("at a start") << four << quint64(50) << 1;
        QTest::newRow("just behind a start") << four << quint64(51) << 1;
        QTest::newRow("just before the last") << four << quint64(149) << 2;
        QTest::newRow("at the last") << four << quint64(150) << 3;
        QTest::newRow("behind all") << four << quint64(1000000) << 3;
        QTest::newRow("before all") << QVector<quint64>{100, 200} << quint64(5) << 0;
        QTest::newRow("one block, before it") << QVector<quint64>{100} << quint64(5) << 0;
        QTest::newRow("one block, behind it") << QVector<quint64>{100} << quint64(500) << 0;
        QTest::newRow("no blocks") << QVector<quint64>{} << quint64(5) << -1;
    }

    // The block in force at the cursor, and the blocks before and after it.
    void findBlock()
    {
        QFETCH(QVector<quint64>, firsts);
        QFETCH(quint64, timestamp);
        QFETCH(int, found);
        SdfBlockIndex index;
        QVector<SdfBlockEntry>& list = index.ListFor(7, 0);
        for (quint64 first : firsts) {
            SdfBlockEntry entry;
            entry.firstTimestamp = first;
            list.append(entry);
        }
        const SdfBlockEntry* block = index.FindBlock(Cursor(7, timestamp));
        if (found < 0) {
            QVERIFY(!block);
            QVERIFY(!index.NextBlock());
            return;
        }
        QVERIFY(block);
        QCOMPARE(block->firstTimestamp, firsts.at(found));
        const SdfBlockEntry* next = index.NextBlock();
        if (found + 1 < firsts.size()) {
            QVERIFY(next);
            QCOMPARE(next->firstTimestamp, firsts.at(found + 1));
            QCOMPARE(index.PreviousBlock()->firstTimestamp, firsts.at(found));
        } else {
            QVERIFY(!next);
        }
    }

    void blocksInRange_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<QVector<quint64>>("blocks");
        QTest::newRow("starts on a block") << quint32(1) << quint64(50) << quint64(60) << QVector<quint64>{50};
        QTest::newRow("inside a block") << quint32(1) << quint64(55) << quint64(60) << QVector<quint64>{50};
        QTest::newRow("over three") << quint32(1) << quint64(45) << quint64(120) << QVector<quint64>{0, 50, 100};
        QTest::newRow("ends on a block") << quint32(1) << quint64(0) << quint64(50) << QVector<quint64>{0, 50};
        QTest::newRow("behind all") << quint32(1) << quint64(300) << quint64(400) << QVector<quint64>{150};
        QTest::newRow("before all") << quint32(3) << quint64(0) << quint64(10) << QVector<quint64>{100};
        QTest::newRow("before into first") << quint32(3) << quint64(0) << quint64(120) << QVector<quint64>{100};
        QTest::newRow("unknown signal") << quint32(9) << quint64(0) << quint64(10) << QVector<quint64>{};
    }

    void blocksInRange()
    {
        QFETCH(quint32, id);
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        QFETCH(QVector<quint64>, blocks);
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        DecodeCriteria c;
        c.signalId = id;
        c.firstTimestamp = first;
        c.lastTimestamp = last;
        decoder.SelectBlocks(c);
        QCOMPARE(Firsts(c), blocks);
    }

    void noSignals()
    {
        SdfTestWriter writer;
        QVERIFY(writer.Open(Path(QStringLiteral("empty.sdf"))));
        SdfFileInfo info;
        info.nrOfSamples = 5;
        info.nrOfCaptures = 1;
        QVERIFY(writer.Finish(info));
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(Path(QStringLiteral("empty.sdf")));
        QCOMPARE(decoder.Open(&file), 0);
        QCOMPARE(decoder.LastSignalId(), -1);
        QVERIFY(decoder.Signals().isEmpty());
        QVERIFY(decoder.HasSignals({}));
    }
};

ZAR_TEST(SdfDecoderTest)
#include "tst_sdfdecoder.moc"
