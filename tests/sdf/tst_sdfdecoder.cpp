#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/SdfBlockCache.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"

#include <vector>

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
        std::vector<SdfBlockEntry> list;
        for (quint64 first : firsts) {
            SdfBlockEntry entry;
            entry.firstTimestamp = first;
            list.push_back(entry);
        }
        index.AddList(7, 0, list.data(), int(list.size()));
        index.Seal();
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

    // The index as the reader fills it: lists by signal and level, each in
    // order of first timestamps whatever the order of its blocks, two lists
    // of one signal and level (from two index sections) joined, signals
    // numbered closely or far apart, in rising order or not.
    void blockIndexLists_data()
    {
        QTest::addColumn<QList<QVector<quint64>>>("added");  // id, level, then the firsts
        QTest::addColumn<QList<QVector<quint64>>>("found");  // id, level, then the firsts found
        QTest::addColumn<QList<QVector<quint64>>>("missing");  // id, level
        using L = QList<QVector<quint64>>;
        QTest::newRow("numbered closely")
            << L{{1, 0, 0, 50}, {2, 0, 0}, {2, 1, 0}, {3, 0, 7}} << L{{1, 0, 0, 50}, {2, 0, 0}, {2, 1, 0}, {3, 0, 7}}
            << L{{4, 0}, {0, 0}, {1, 1}, {3, 2}};
        QTest::newRow("numbered far apart") << L{{7, 0, 1}, {1000000000, 0, 2}, {4000000000u, 0, 3}}
                                            << L{{7, 0, 1}, {1000000000, 0, 2}, {4000000000u, 0, 3}}
                                            << L{{8, 0}, {999999999, 0}};
        QTest::newRow("falling ids") << L{{3, 0, 30}, {2, 0, 20}, {1, 0, 10}} << L{{1, 0, 10}, {2, 0, 20}, {3, 0, 30}}
                                     << L{{4, 0}};
        QTest::newRow("blocks out of order") << L{{1, 0, 30, 10, 20}} << L{{1, 0, 10, 20, 30}} << L{};
        QTest::newRow("one list in two sections")
            << L{{5, 0, 10, 40}, {6, 0, 1}, {5, 1, 0}, {5, 0, 20}} << L{{5, 0, 10, 20, 40}, {6, 0, 1}, {5, 1, 0}}
            << L{{5, 2}};
        QTest::newRow("two sections of numbered signals")
            << L{{1, 0, 0}, {2, 0, 0}, {1, 0, 9}, {3, 0, 0}} << L{{1, 0, 0, 9}, {2, 0, 0}, {3, 0, 0}} << L{};
    }

    void blockIndexLists()
    {
        QFETCH(QList<QVector<quint64>>, added);
        QFETCH(QList<QVector<quint64>>, found);
        QFETCH(QList<QVector<quint64>>, missing);
        SdfBlockIndex index;
        for (const QVector<quint64>& list : added) {
            std::vector<SdfBlockEntry> blocks;
            for (int i = 2; i < list.size(); ++i) {
                SdfBlockEntry block;
                block.firstTimestamp = list.at(i);
                block.entryCount = quint32(i);
                blocks.push_back(block);
            }
            index.AddList(quint32(list.at(0)), int(list.at(1)), blocks.data(), int(blocks.size()));
        }
        index.Seal();
        for (const QVector<quint64>& list : found) {
            const SdfBlockList* blocks = index.Find(quint32(list.at(0)), int(list.at(1)));
            QVERIFY2(blocks, qPrintable(QStringLiteral("signal %1, level %2").arg(list.at(0)).arg(list.at(1))));
            QVector<quint64> firsts;
            for (const SdfBlockEntry& block : *blocks)
                firsts.append(block.firstTimestamp);
            QCOMPARE(firsts, list.mid(2));
            if (list.at(1) > 0)
                QVERIFY(index.Level(quint32(list.at(0))) >= int(list.at(1)));
        }
        for (const QVector<quint64>& list : missing)
            QVERIFY(!index.Find(quint32(list.at(0)), int(list.at(1))));
        int lists = 0;
        index.ForEach([&lists](quint64, const SdfBlockList&) { ++lists; });
        QCOMPARE(lists, found.size());
        QCOMPARE(index.Lists().size(), found.size());
    }

    // Signals come in file order; each id is found, the first definition
    // of an id kept, a member found under its bus.
    void signalTable()
    {
        SdfSignalTable table;
        const auto make = [](quint32 id, quint32 parent, const char* name) {
            auto* signal = new SdfSignal;
            signal->id = id;
            signal->parentId = parent;
            signal->kind = parent ? SdfSignal::KindBitOfVector : SdfSignal::KindBit;
            signal->name = QString::fromLatin1(name);
            return signal;
        };
        table.Add(make(5, 0, "five"));
        table.Add(make(3, 0, "three"));
        table.Add(make(9, 0, "nine"));
        table.Add(make(3, 0, "three again"));
        table.Add(make(12, 9, "member of nine"));
        table.Add(make(1, 0, "one"));
        QCOMPARE(table.Find(5)->name, QStringLiteral("five"));
        QCOMPARE(table.Find(3)->name, QStringLiteral("three"));
        QCOMPARE(table.Find(9)->name, QStringLiteral("nine"));
        QCOMPARE(table.Find(1)->name, QStringLiteral("one"));
        QCOMPARE(table.Find(12)->name, QStringLiteral("member of nine"));
        QVERIFY(!table.Find(4));
        QCOMPARE(table.Ids(), (QVector<quint32>{5, 3, 9, 3, 12, 1}));
        QCOMPARE(table.Definitions().at(3)->name, QStringLiteral("three"));

        // A member id held by two signals: the one of the lower id gives
        // it, also when it comes later; a placeholder that a definition
        // replaces is found as that definition.
        SdfSignal* seven = make(7, 0, "seven");
        auto* placeholder = new SdfSignal;
        placeholder->id = 12;
        seven->AddMember(placeholder);
        table.Add(seven);
        QCOMPARE(table.Find(12)->kind, 0);
        table.Add(make(12, 7, "member of seven"));
        QCOMPARE(table.Find(12)->name, QStringLiteral("member of seven"));
        table.Add(make(13, 9, "second member of nine"));
        QCOMPARE(table.Find(13)->name, QStringLiteral("second member of nine"));
        QVERIFY(!table.Find(14));
        table.Clear();
        QVERIFY(!table.Find(12));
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
