// The entries a paint job reads (SdfRangeReader) are those the decoder's own
// positioning gives for the range: the value in force at its first sample,
// then every change before its last, at every level and across block ends,
// from the disk and from the unit, whatever number of entries is asked for
// at a time. A damaged block ends them.

#include "ZarTest.h"

#include "FakeRemoteFile.h"
#include "SdfProducerTestUtil.h"
#include "SdfTestWriter.h"

#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfRangeReader.h"
#include "sdf/SignalDataBaseDecoder.h"

#include <memory>

namespace {

using namespace SdfProducerTestUtil;
using SdfTestUtil::Path;

constexpr quint64 Samples = 300000;

// Thirteen bytes a sample: fast (bit 0) toggles every 1 to 3 samples, over
// several raw blocks; bus (byte 1) holds a random value 1 to 30 samples;
// wide (bytes 2-10) changes every 50 samples with cells of 9 and 36 bytes.
QString NewFixture()
{
    const QString path = Path(QStringLiteral("ranges.sdf"));
    const QVector<FixtureSignal> layout = {{1, 1, "fast", 1, 0}, {2, 2, "bus", 8, 8}, {3, 2, "wide", 72, 16}};
    constexpr int SampleBytes = 11;
    QByteArray bytes(int(Samples * SampleBytes), '\0');
    quint32 random = 99;
    auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return random >> 16;
    };
    bool fast = false;
    quint64 fastAt = 0;
    quint64 busAt = 0;
    uchar bus = 0;
    for (quint64 t = 0; t < Samples; ++t) {
        if (t == fastAt) {
            fast = !fast;
            fastAt += 1 + next() % 3;
        }
        if (t == busAt) {
            bus = uchar(next());
            busAt += 1 + next() % 30;
        }
        char* s = bytes.data() + t * SampleBytes;
        s[0] = char(fast ? 1 : 0);
        s[1] = char(bus);
        for (int i = 0; i < 9; ++i)
            s[2 + i] = char((t / 50) * (i + 3));
    }
    return EncodeSamples(path, layout, SampleBytes, bytes) == 0 ? path : QString();
}

using Entries = QVector<QPair<quint64, QByteArray>>;

// What the decoder's cursor gives: the value in force at first, then each
// change before last.
Entries Walk(SdfIntf& sdf, quint32 id, quint8 level, quint64 first, quint64 last, int cellSize)
{
    Entries entries;
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(level);
    auto add = [&](SignalValue* value) {
        entries.append({value->Timestamp(),
                        QByteArray(reinterpret_cast<const char*>(value->CellPointer()), cellSize)});
    };
    SignalValue* value = sdf.ValueAt(first);
    if (!value)
        return entries;
    add(value);
    for (value = sdf.NextTransition(); value && value->Timestamp() < last; value = sdf.NextTransition())
        add(value);
    return entries;
}

// What the reader gives, capacity entries at a time.
Entries Read(SdfRangeReader& reader, int capacity)
{
    Entries entries;
    auto batch = std::vector<SdfRangeReader::Entry>(size_t(capacity));
    for (int n = reader.Read(batch.data(), capacity); n > 0; n = reader.Read(batch.data(), capacity)) {
        for (int i = 0; i < n; ++i)
            entries.append({batch[size_t(i)].timestamp,
                            QByteArray(reinterpret_cast<const char*>(batch[size_t(i)].cell), reader.CellSize())});
    }
    return entries;
}

struct Range
{
    quint64 first;
    quint64 last;
};

// Ranges of every kind for a signal at a level: the whole file, a sample,
// starting at a block's first sample and just before it, inside blocks and
// past the end of the file.
QVector<Range> RangesOf(SdfIntf& sdf, quint32 id, quint8 level)
{
    QVector<Range> ranges = {{0, Samples - 1},      {0, 0},         {7, 7},
                             {12345, 12345 + 400}, {Samples - 100, Samples + 100},
                             {Samples + 5, Samples + 50}};
    const SdfBlockList* blocks = sdf.Decoder()->BlockIndex()->Find(id, level);
    if (blocks && blocks->size() > 1) {
        const quint64 edge = blocks->at(1).firstTimestamp;
        ranges.append({edge, edge + 3000});
        ranges.append({edge - 1, edge + 1});
        ranges.append({edge - 2000, blocks->last().firstTimestamp + 10});
    }
    return ranges;
}

}  // namespace

class SdfRangeReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        fixture = NewFixture();
        QVERIFY(!fixture.isEmpty());
    }

    void sameEntriesAsTheCursor_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("decodedFirst");
        QTest::newRow("local file") << false << false;
        QTest::newRow("on the unit, range decoded first") << true << true;
        QTest::newRow("on the unit, blocks loaded one by one") << true << false;
    }
    void sameEntriesAsTheCursor()
    {
        QFETCH(bool, remote);
        QFETCH(bool, decodedFirst);
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(remote ? static_cast<SdfFile*>(new SdfFileRemote(fixture, &unit))
                                 : static_cast<SdfFile*>(new SdfFileLocal(fixture))),
                 0);
        QCOMPARE(sdf.IsRemote(), remote);
        const bool hold = true;
        sdf.Lock(hold);
        // The fast signal's raw entries lie in several blocks.
        QVERIFY(sdf.Decoder()->BlockIndex()->Find(1, 0)->size() > 1);
        int compared = 0;
        for (quint32 id : {1u, 2u, 3u}) {
            QVERIFY(sdf.FoldingLevels(id) >= 1);
            for (quint8 level = 0; level <= sdf.FoldingLevels(id); ++level) {
                for (const Range& range : RangesOf(sdf, id, level)) {
                    if (decodedFirst) {
                        QVector<DecodeCriteria*> criteria{new DecodeCriteria};
                        criteria[0]->signalId = id;
                        criteria[0]->foldingLevel = level;
                        criteria[0]->firstTimestamp = range.first;
                        criteria[0]->lastTimestamp = range.last;
                        QVERIFY(sdf.Decode(criteria));
                        qDeleteAll(criteria);
                    }
                    for (int capacity : {1, 3, 256}) {
                        std::unique_ptr<SdfRangeReader> reader = sdf.RangeReader(id, level, range.first, range.last);
                        QVERIFY(reader);
                        const Entries got = Read(*reader, capacity);
                        QVERIFY(!reader->Failed());
                        const Entries expected = Walk(sdf, id, level, range.first, range.last, reader->CellSize());
                        QVERIFY(!expected.isEmpty());
                        QVERIFY2(got == expected, qPrintable(QStringLiteral("signal %1, level %2, %3..%4: %5 of %6")
                                                                 .arg(id)
                                                                 .arg(level)
                                                                 .arg(range.first)
                                                                 .arg(range.last)
                                                                 .arg(got.size())
                                                                 .arg(expected.size())));
                        ++compared;
                    }
                }
            }
        }
        sdf.Unlock();
        QVERIFY(compared > 100);
    }

    void unknownSignalsAndLevelsHaveNoReader()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(fixture)), 0);
        QVERIFY(!sdf.RangeReader(99, 0, 0, 10));
        QVERIFY(!sdf.RangeReader(1, 17, 0, 10));
        SdfIntf closed;
        QVERIFY(!closed.RangeReader(1, 0, 0, 10));
    }

    // A block whose index claims more entries than its bytes hold (as many
    // as the shortest entries would fit, so that the file opens) gives the
    // entries it has, then ends, reporting the failure; nothing is read
    // past it.
    void aDamagedBlockEndsTheEntries()
    {
        const QString path = Path(QStringLiteral("short-block.sdf"));
        SdfTestWriter writer;
        QVERIFY(writer.Open(path));
        SdfTestWriter::Signal bit;
        bit.id = 1;
        bit.name = "bit";
        writer.AddSignal(bit);
        const QVector<QByteArray> cells = {QByteArray(1, '\0'), QByteArray(1, '\1'), QByteArray(1, '\0')};
        writer.AddBlock(1, 0, 0, 3, SdfTestWriter::EncodeBlock({0, 10, 20}, cells));
        // Entries of 2, 4 and 4 bytes: room for five of the shortest.
        const QByteArray shortBlock = SdfTestWriter::EncodeBlock({100, 5100, 6100}, cells);
        QCOMPARE(shortBlock.size(), 10);
        writer.AddBlock(1, 0, 100, 5, shortBlock);
        writer.AddBlock(1, 0, 8000, 1, SdfTestWriter::EncodeBlock({8000}, cells.mid(0, 1)));
        SdfFileInfo info;
        info.nrOfSamples = 10000;
        info.nrOfCaptures = 1;
        QVERIFY(writer.Finish(info));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const bool hold = true;
        sdf.Lock(hold);
        std::unique_ptr<SdfRangeReader> reader = sdf.RangeReader(1, 0, 15, 9999);
        QVERIFY(reader);
        const Entries got = Read(*reader, 256);
        QVERIFY(reader->Failed());
        QVector<quint64> times;
        for (const auto& entry : got)
            times.append(entry.first);
        QCOMPARE(times, QVector<quint64>({10, 20, 100, 5100, 6100}));
        sdf.Unlock();
    }

private:
    QString fixture;
};

ZAR_TEST(SdfRangeReaderTest)
#include "tst_sdfrangereader.moc"
