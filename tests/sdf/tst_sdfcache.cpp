#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/BlockDecoder.h"
#include "sdf/SdfBlockCache.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

using namespace SdfTestUtil;

namespace {

// A wide signal (1024-byte cells) so that blocks are big.
constexpr quint32 WideId = 1;
constexpr quint32 ByteId = 2;
constexpr int WideBits = 8192;

void AddSignal(SdfSignalTable& table, quint32 id, int width)
{
    auto* s = new SdfSignal;
    s->id = id;
    s->kind = 2;
    s->width = width;
    s->valueBytes = (width + 7) / 8;
    table.Add(s);
}

QByteArray WideBlock(int entries)
{
    QVector<quint64> ts;
    QVector<QByteArray> cells;
    for (int i = 0; i < entries; ++i) {
        ts.append(quint64(i));
        cells.append(QByteArray(WideBits / 8, char(i)));
    }
    return SdfTestWriter::EncodeBlock(ts, cells);
}

SdfDecodedBlock* Insert(SdfBlockCache& cache, quint32 id, quint64 first, const QByteArray& bytes, quint32 count,
                        const BlockDecoder& decoder, bool defer = false)
{
    SdfBlockLoad load;
    load.signalId = id;
    load.level = 0;
    load.firstTimestamp = first;
    load.bytes.reset(new uchar[size_t(bytes.size())]);
    memcpy(load.bytes.get(), bytes.constData(), size_t(bytes.size()));
    load.byteLength = quint32(bytes.size());
    load.entryCount = count;
    load.decoder = &decoder;
    load.defer = defer;
    return cache.Insert(load);
}

QByteArray ByteBlock(const QVector<QPair<quint64, int>>& entries)
{
    QVector<quint64> ts;
    QVector<QByteArray> cells;
    for (const auto& e : entries) {
        ts.append(e.first);
        cells.append(Cell(quint64(e.second), 1));
    }
    return SdfTestWriter::EncodeBlock(ts, cells);
}

}  // namespace

class SdfCacheTest : public QObject
{
    Q_OBJECT

    SdfSignalTable table;
    BlockDecoderRaw raw;

private Q_SLOTS:
    void initTestCase()
    {
        AddSignal(table, WideId, WideBits);
        AddSignal(table, ByteId, 8);
    }

    // While held, nothing is evicted however much is inserted; releasing the
    // hold brings the cache down to its limit at once.
    void holdThenRelease()
    {
        SdfBlockCache cache(&table);
        cache.SetHold(true);
        const QByteArray block = WideBlock(128);
        const int count = 200;  // well past the 129th insertion
        for (int i = 0; i < count; ++i)
            QVERIFY(Insert(cache, WideId, quint64(i) * 1000, block, 128, raw));
        QCOMPARE(cache.BlockCount(), count);
        QVERIFY(cache.TotalSize() > SdfBlockCache::SizeLimit);
        cache.SetHold(false);
        QVERIFY(cache.TotalSize() <= SdfBlockCache::EvictTarget);
        QVERIFY(cache.BlockCount() > 0);
        // The oldest went first.
        QVERIFY(!cache.Contains(WideId, 0, 0));
        QVERIFY(cache.Contains(WideId, 0, quint64(count - 1) * 1000));
    }

    // Without a hold the size is looked at every 129th insertion; the block
    // under the cursor stays even when it is the oldest.
    void evictionKeepsCurrentBlocks()
    {
        SdfBlockCache cache(&table);
        const QByteArray block = WideBlock(256);
        QVERIFY(Insert(cache, ByteId, 0, ByteBlock({{0, 1}, {4, 2}}), 2, raw));
        SdfCursor cursor;
        cursor.signalId = ByteId;
        cursor.timestamp = 4;
        SdfEntry entry;
        QVERIFY(cache.Position(cursor, entry));
        for (int i = 0; i < 127; ++i)
            QVERIFY(Insert(cache, WideId, quint64(i) * 1000, block, 256, raw));
        QCOMPARE(cache.BlockCount(), 128);  // far above the limit, not looked at yet
        QVERIFY(cache.TotalSize() > SdfBlockCache::SizeLimit);
        QVERIFY(Insert(cache, WideId, 999999, block, 256, raw));
        QVERIFY(cache.BlockCount() < 128);
        QVERIFY(cache.TotalSize() <= SdfBlockCache::EvictTarget + quint64(256) * (8 + WideBits / 8));
        QVERIFY(cache.Contains(ByteId, 0, 0));
        QCOMPARE(int(*entry.cell), 2);
    }

    void positioning()
    {
        SdfBlockCache cache(&table);
        QVERIFY(Insert(cache, ByteId, 100, ByteBlock({{100, 1}, {110, 2}}), 2, raw));
        QVERIFY(Insert(cache, ByteId, 200, ByteBlock({{200, 3}, {220, 4}}), 2, raw));
        SdfCursor cursor;
        cursor.signalId = ByteId;
        SdfEntry entry;

        cursor.timestamp = 50;  // before every cached block
        QVERIFY(cache.Position(cursor, entry));
        QCOMPARE(entry.Timestamp(), quint64(100));
        cursor.timestamp = 1000;  // behind them all
        QVERIFY(cache.Position(cursor, entry));
        QCOMPARE(entry.Timestamp(), quint64(220));
        cursor.timestamp = 150;
        QVERIFY(cache.Position(cursor, entry));
        QCOMPARE(entry.Timestamp(), quint64(110));

        // Walking on crosses into the next cached block.
        QVERIFY(!cache.NextEntry());
        QVERIFY(cache.NextBlock());
        QCOMPARE(cache.FirstEntryOfBlock().Timestamp(), quint64(200));
        QCOMPARE(cache.NextEntry().Timestamp(), quint64(220));
        QVERIFY(!cache.NextBlock());
        QVERIFY(cache.PreviousBlock());
        QCOMPARE(cache.LastEntryOfBlock().Timestamp(), quint64(110));
        QVERIFY(!cache.PreviousBlock());

        cursor.preload = 1;
        QVERIFY(!cache.Position(cursor, entry));
        cursor.preload = 0;
        cursor.signalId = WideId;  // nothing cached for it
        QVERIFY(!cache.Position(cursor, entry));
        QVERIFY(!cache.NextEntry());
    }

    // A block inserted again under the same first timestamp replaces the
    // cached entries; the cached object, the cursor's entry and every bound
    // value move onto the new entries before the old ones are freed.
    void replacement()
    {
        SdfBlockCache cache(&table);
        SignalValueRaw value(table.Find(ByteId));
        int moves = 0;
        cache.SetMoveHandler([&](const uchar* b, const uchar* e, const SdfValueArray& moved) {
            ++moves;
            const uchar* bound = value.TimestampPointer();
            if (bound >= b && bound < e) {
                const SdfEntry entry = moved.EntryAt(int((bound - b) / moved.EntrySize()));
                value.Bind(entry.timestamp, entry.cell);
            }
        });
        SdfDecodedBlock* first =
            Insert(cache, ByteId, 0, ByteBlock({{0, 0x11}, {5, 0x22}, {9, 0x33}}), 3, raw);
        QVERIFY(first);
        SdfCursor cursor;
        cursor.signalId = ByteId;
        cursor.timestamp = 6;
        SdfEntry entry;
        QVERIFY(cache.Position(cursor, entry));
        value.Bind(entry.timestamp, entry.cell);
        QCOMPARE(int(*value.Data(0)), 0x22);
        const uchar* oldCell = value.CellPointer();

        SdfDecodedBlock* again =
            Insert(cache, ByteId, 0, ByteBlock({{0, 0x44}, {5, 0x55}, {9, 0x66}}), 3, raw, true);
        QCOMPARE(again, first);
        QCOMPARE(cache.Current()->currentBlock, first);
        QCOMPARE(cache.BlockCount(), 1);
        QCOMPARE(moves, 1);
        QVERIFY(value.CellPointer() != oldCell);
        QCOMPARE(value.Timestamp(), quint64(5));
        QCOMPARE(int(*value.Data(0)), 0x55);
        QCOMPARE(cache.CurrentEntry().Timestamp(), quint64(5));
        QCOMPARE(int(*cache.NextEntry().cell), 0x66);

        // A damaged block never replaces a good one.
        QVERIFY(!Insert(cache, ByteId, 0, QByteArray::fromHex("1000"), 3, raw));
        QCOMPARE(int(*value.Data(0)), 0x55);
    }
};

ZAR_TEST(SdfCacheTest)
#include "tst_sdfcache.moc"
