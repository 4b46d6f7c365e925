// The encoder's building blocks: signal definitions, the growable byte
// memory, the file writer's bytes and block index, the ring of sample
// buffers, and a signal's encoding state, which keeps its buffers from block
// to block.
#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "sdf/EncodedValues.h"
#include "sdf/EncoderPools.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfResult.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"

#include <QSignalSpy>

#include <climits>


using namespace SdfTestUtil;

namespace {

SdfSignalDefinition Definition(int id, int width, const QString& name, int kind = 1)
{
    SdfSignalDefinition d;
    d.id = id;
    d.kind = kind;
    d.name = name;
    d.SetWidth(width);
    return d;
}

uchar* Data(QByteArray& bytes)
{
    return reinterpret_cast<uchar*>(bytes.data());
}

// A block of entries already coded, for the writer.
EncodedBlockInfo Block(QByteArray& bytes, const SdfSignalDefinition* definition, int count)
{
    EncodedBlockInfo b;
    b.data = Data(bytes);
    b.size = bytes.size();
    b.definition = definition;
    b.count = count;
    return b;
}

// Writes the sections and the default header the way the encoder does.
int FinishFile(SdfFileWriter& writer)
{
    qint64 index = 0, info = 0, list = 0;
    if (writer.WriteIndexSection(index) != 0 || writer.WriteInfoSection(info) != 0 ||
        writer.WriteListSection(list) != 0)
        return -1;
    SdfHeaderBuilder builder;
    builder.SetIndexOffsets({index});
    builder.SetInfoOffset(info);
    builder.SetListOffset(list);
    SdfHeaderFlags flags;
    flags.SetDefault();
    const uchar* data = nullptr;
    int length = 0;
    if (!builder.Build(flags, data, length) || writer.WriteHeader(data, length) != 0)
        return -1;
    return writer.Close();
}

// The byte after the header area's terminator, counted from 1, as the
// reader reports it.
int HeaderEnd(const QString& path)
{
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(path)) != 0)
        return -1;
    return sdf.Decoder() ? sdf.Decoder()->HeaderEnd() : -1;
}

}  // namespace

class SdfWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void definitions()
    {
        SdfSignalDefinitions definitions;
        QCOMPARE(definitions.NextId(), 1);
        for (int id : {1, 2, 3})
            QVERIFY(definitions.Add(Definition(id, 1, QStringLiteral("s"))));
        QCOMPARE(definitions.NextId(), 4);
        QVERIFY(!definitions.Add(Definition(2, 8, QStringLiteral("again"))));
        QCOMPARE(definitions.Find(2)->Width(), 1);

        SdfSignalDefinition d;
        d.SetWidth(9);
        QCOMPARE(d.ValueBytes(), 2);
        // A raw capture's info file may state any 32-bit width: no overflow.
        d.SetWidth(INT_MAX);
        QCOMPARE(d.ValueBytes(), 268435456);
        d.SetWidth(9);
        d.SetBitOffset(13);
        QCOMPARE(d.ByteOffset(), 1);
        QCOMPARE(d.Shift(), 5);

        SdfSignalDefinition bus = Definition(7, 300, QStringLiteral("bus"), 8);
        for (int i = 0; i < 300; ++i)
            bus.AddMember(1000 + i);
        QVERIFY(definitions.Add(bus));
        const auto& members = definitions.Find(7)->Members();
        QCOMPARE(members.size(), 300);
        QCOMPARE(members.first(), 1000);
        QCOMPARE(members.last(), 1299);
    }

    void memoryGrowsAtItsLimit()
    {
        EncodedSignalMemory buffer(1024, 1024, 9);
        const qint64 capacity = buffer.Capacity();
        buffer.Advance(capacity - 9 - 4);
        buffer.EnsureRoom(3);
        QCOMPARE(buffer.Capacity(), capacity);
        buffer.EnsureRoom(4);  // reaches the limit exactly
        QVERIFY(buffer.Capacity() > capacity);
        // Room for more than one growth step at once.
        buffer.EnsureRoom(10000);
        QVERIFY(buffer.Capacity() - buffer.UsedSize() > 10000);
        QCOMPARE(buffer.UsedSize(), capacity - 13);
    }

    // The writer reproduces the format's worked example byte for byte.
    void workedExample()
    {
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(1, 1, QStringLiteral("clk")));
        SdfFileInfo info;
        info.nrOfSamples = 3;
        info.nrOfCaptures = 1;
        SdfFileWriter writer;
        writer.SetFileName(Path(QStringLiteral("example.sdf")));
        writer.SetDefinitions(&definitions);
        writer.SetFileInfo(&info);
        QCOMPARE(writer.Open(false), 0);
        QByteArray block = QByteArray::fromHex("100011011200");
        EncodedBlockInfo b = Block(block, definitions.Find(1), 3);
        QCOMPARE(writer.WriteBlock(b), 0);
        QCOMPARE(b.fileOffset, qint64(1024));
        QCOMPARE(FinishFile(writer), 0);
        QCOMPARE(Read(Path(QStringLiteral("example.sdf"))).toHex(), WorkedExample().toHex());
    }

    void sections()
    {
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(2, 4, QStringLiteral("nib"), 2));
        SdfFileInfo info;
        info.unit = QStringLiteral("ns");
        SdfListSection list;
        SdfFileWriter writer;
        const QString path = Path(QStringLiteral("sections.sdf"));
        writer.SetFileName(path);
        writer.SetDefinitions(&definitions);
        writer.SetFileInfo(&info);
        writer.SetListSection(&list);
        QCOMPARE(writer.Open(false), 0);
        QCOMPARE(FinishFile(writer), 0);
        const QByteArray bytes = Read(path);
        // Header: UUID, version, index at 1024, info at 1036, end.
        QCOMPARE(bytes.left(29).toHex(), QByteArray("01389c884868d4e911bb652a2ae2dbcce4"
                                                    "0201000101"
                                                    "033400"
                                                    "04340c"
                                                    "00"));
        // Index: definitions only (id 2, kind 2, width 4, "nib"), no block records.
        QCOMPARE(bytes.mid(1024, 12).toHex(), QByteArray("031a0111121214136e696200"));
        // Info: zeros, then the unit "ns" stands reversed; then the empty list.
        QCOMPARE(bytes.mid(1036).toHex(), QByteArray("01100210031004100540736e00"
                                                     "10"));
    }

    void unitText_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("short") << QStringLiteral("us") << QByteArray("us");
        QTest::newRow("seven bytes") << QStringLiteral("1234567") << QByteArray("1234567");
        QTest::newRow("cut to seven bytes") << QStringLiteral("12345678") << QByteArray("1234567");
        // "µµµµ" is eight bytes in UTF-8; a character is not cut in two.
        QTest::newRow("cut at a character") << QString::fromUtf8("\xc2\xb5\xc2\xb5\xc2\xb5\xc2\xb5")
                                             << QByteArray("\xc2\xb5\xc2\xb5\xc2\xb5");
    }

    void unitText()
    {
        QFETCH(QString, unit);
        QFETCH(QByteArray, stored);
        QCOMPARE(SdfInfoWriter::UnitBytes(unit), stored);
    }

    void appendToCompleteFile()
    {
        const QString path = Write(QStringLiteral("append.sdf"), WorkedExample());
        const int headerEnd = HeaderEnd(path);
        QCOMPARE(headerEnd, 29);
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(2, 1, QStringLiteral("new")));
        SdfFileWriter writer;
        writer.SetFileName(path);
        writer.SetDefinitions(&definitions);
        QCOMPARE(writer.Open(true), 0);
        QCOMPARE(Read(path).at(0), char(0x81));
        QByteArray block = QByteArray::fromHex("1001");
        EncodedBlockInfo b = Block(block, definitions.Find(2), 1);
        QCOMPARE(writer.WriteBlock(b), 0);
        QCOMPARE(b.fileOffset, qint64(WorkedExample().size()));
        qint64 index = 0;
        QCOMPARE(writer.WriteIndexSection(index), 0);
        SdfHeaderBuilder builder;
        builder.SetIndexOffsets({index});
        SdfHeaderFlags flags;
        flags.Clear();
        flags.indexOffsets = true;
        const uchar* data = nullptr;
        int length = 0;
        QVERIFY(builder.Build(flags, data, length));
        QCOMPARE(writer.WriteAtPosition(headerEnd, data, length), 0);
        QCOMPARE(Read(path).at(0), char(0x81));
        QCOMPARE(writer.Close(), 0);

        const QByteArray bytes = Read(path);
        QCOMPARE(bytes.at(0), char(0x01));
        // The old index section (1030) first, then the new one (1063).
        QCOMPARE(bytes.mid(22, 10).toHex(), QByteArray("033406"
                                                       "04341c"
                                                       "033427"
                                                       "00"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), int(SdfResult::Ok));
        QCOMPARE(sdf.Signals().size(), 2);
        QVERIFY(sdf.SignalById(2));
    }

    // An append that is not closed, or that failed, leaves the file as it was.
    void abandonedAppendIsUndone_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("destroyed before Close") << false;
        QTest::newRow("failed") << true;
    }

    void abandonedAppendIsUndone()
    {
        QFETCH(bool, fail);
        const QString path = Write(QStringLiteral("undo.sdf"), WorkedExample());
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(2, 1, QStringLiteral("new")));
        {
            SdfFileWriter writer;
            writer.SetFileName(path);
            writer.SetDefinitions(&definitions);
            QCOMPARE(writer.Open(true), 0);
            QByteArray block = QByteArray::fromHex("1001");
            EncodedBlockInfo b = Block(block, definitions.Find(2), 1);
            QCOMPARE(writer.WriteBlock(b), 0);
            qint64 index = 0;
            QCOMPARE(writer.WriteIndexSection(index), 0);
            const uchar patch[4] = {3, 0x34, 0x27, 0};
            QCOMPARE(writer.WriteAtPosition(29, patch, 4), 0);
            if (fail) {
                writer.Fail();
                QCOMPARE(writer.Close(), -1);
            }
        }
        QCOMPARE(Read(path).toHex(), WorkedExample().toHex());
    }

    // A new file appears only when it is closed; until then, and after a
    // failure, a file of the same name stays as it was.
    void newFileAppearsAtClose()
    {
        const QString path = Write(QStringLiteral("replaced.sdf"), QByteArray("old contents"));
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(1, 1, QStringLiteral("clk")));
        SdfFileInfo info;
        info.nrOfSamples = 3;
        info.nrOfCaptures = 1;
        for (bool fail : {true, false}) {
            SdfFileWriter writer;
            writer.SetFileName(path);
            writer.SetDefinitions(&definitions);
            writer.SetFileInfo(&info);
            QCOMPARE(writer.Open(false), 0);
            QByteArray block = QByteArray::fromHex("100011011200");
            EncodedBlockInfo b = Block(block, definitions.Find(1), 3);
            QCOMPARE(writer.WriteBlock(b), 0);
            QCOMPARE(Read(path), QByteArray("old contents"));
            if (fail)
                writer.Fail();
            QCOMPARE(FinishFile(writer), fail ? -1 : 0);
        }
        QCOMPARE(Read(path).toHex(), WorkedExample().toHex());
        QCOMPARE(QDir(ZarTest::ScratchDir()).entryList({QStringLiteral("replaced.sdf*")}, QDir::Files).size(), 1);
    }

    void appendNeedsAnExistingFile()
    {
        SdfFileWriter writer;
        writer.SetFileName(Path(QStringLiteral("absent.sdf")));
        QCOMPARE(writer.Open(true), -1);
        QVERIFY(!QFile::exists(Path(QStringLiteral("absent.sdf"))));
    }

    // Buffers reach the reader in the order they were taken for writing.
    void ringPublishesInOrder()
    {
        SamplesBufferPool pool(4, 16, false);
        QVERIFY(pool.Count() >= 2);
        QSignalSpy ready(&pool, &ObjectPool::ReadBufferReady);
        QCOMPARE(pool.Outstanding(), 0);
        int first = -1, second = -1;
        pool.GetWriteBuffer(&first);
        pool.GetWriteBuffer(&second);
        QCOMPARE(pool.Outstanding(), 2);
        pool.ReleaseWriteBuffer(&second);
        QCOMPARE(ready.count(), 0);
        pool.ReleaseWriteBuffer(&first);
        QCOMPARE(ready.count(), 2);
        int read = -1;
        pool.GetReadBuffer(&read);
        QCOMPARE(read, first);
        pool.GetReadBuffer(&read);
        QCOMPARE(read, second);
        pool.ReleaseReadBuffer(&second);
        QCOMPARE(pool.Outstanding(), 2);  // returns count in ring order too
        pool.ReleaseReadBuffer(&first);
        QCOMPARE(pool.Outstanding(), 0);
    }

    // A signal's raw block buffer and level cells are kept from block to
    // block: after the first blocks the encoding state grows only by the
    // cells of a level that has not written its first block (2048 at most),
    // however many values follow.
    void signalStateStaysFlat()
    {
        SdfSignalDefinition d = Definition(1, 1, QStringLiteral("t"));
        SdfSignalDefinitions definitions;
        definitions.Add(d);
        SdfFileWriter writer;
        writer.SetFileName(Path(QStringLiteral("flat.sdf")));
        writer.SetDefinitions(&definitions);
        QCOMPARE(writer.Open(false), 0);
        SdfBlockSink sink(&writer);
        SdfSignalEncoder encoder(definitions.Find(1));
        QCOMPARE(encoder.HeldBytes(), qint64(sizeof encoder));
        qint64 afterTwo = 0;
        quint64 t = 0;
        for (int block = 0; block < 40; ++block) {
            for (int i = 0; i < 8192; ++i, ++t)
                encoder.AddBit(t, uchar(t & 1), sink);
            encoder.EndRawBlock(sink);
            // Level 2 (cells of 256 samples) writes its first block after
            // 2048 * 256 samples, 64 of these blocks.
            if (block == 1)
                afterTwo = encoder.HeldBytes();
        }
        QVERIFY(afterTwo > 0);
        QVERIFY2(encoder.HeldBytes() <= afterTwo + 64 * 1024,
                 qPrintable(QStringLiteral("%1 bytes after 2 blocks, %2 after 40").arg(afterTwo).arg(encoder.HeldBytes())));
        encoder.Finish(sink);
        sink.Flush();
        QVERIFY(!writer.HasFailed());
    }

    // Blocks of many signals and levels, written in no order of signal or
    // level, are indexed each under its signal and level, in time order;
    // the index holds a few dozen bytes a block and nothing more per signal.
    void indexOfManySignals()
    {
        constexpr int Signals = 3000;
        SdfSignalDefinitions definitions;
        for (int id = 1; id <= Signals; ++id)
            definitions.Add(Definition(id, 1, QStringLiteral("s%1").arg(id)));
        const QString path = Path(QStringLiteral("many.sdf"));
        SdfFileWriter writer;
        writer.SetFileName(path);
        writer.SetDefinitions(&definitions);
        SdfFileInfo info;
        info.nrOfSamples = 100;
        info.nrOfCaptures = 1;
        writer.SetFileInfo(&info);
        QCOMPARE(writer.Open(false), 0);
        // Signal id gets raw blocks at 50 and 0 (in that order) holding the
        // values 1 and 0, and signals with an even id a level-1 block at 0.
        QByteArray one = QByteArray::fromHex("1001");
        QByteArray zero = QByteArray::fromHex("1000");
        QByteArray cell = QByteArray::fromHex("1006");
        int blocks = 0;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < Signals; ++i) {
                const int id = 1 + (i * 7919) % Signals;  // a permutation
                EncodedBlockInfo b = Block(round == 0 ? one : zero, definitions.Find(id), 1);
                b.firstTimestamp = round == 0 ? 50 : 0;
                QCOMPARE(writer.WriteBlock(b), 0);
                ++blocks;
                if (round == 1 && id % 2 == 0) {
                    EncodedBlockInfo c = Block(cell, definitions.Find(id), 1);
                    c.level = 1;
                    QCOMPARE(writer.WriteBlock(c), 0);
                    ++blocks;
                }
            }
        }
        QCOMPARE(FinishFile(writer), 0);

        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        QCOMPARE(decoder.Signals().size(), Signals);
        for (int id : {1, 2, 1500, Signals}) {
            const SdfBlockList* raw = decoder.BlockIndex()->Find(quint32(id), 0);
            QVERIFY(raw);
            QCOMPARE(raw->size(), 2);
            QCOMPARE(raw->at(0).firstTimestamp, quint64(0));
            QCOMPARE(raw->at(1).firstTimestamp, quint64(50));
            QVERIFY(raw->at(1).offset < raw->at(0).offset);  // written first
            const SdfBlockList* folded = decoder.BlockIndex()->Find(quint32(id), 1);
            QCOMPARE(folded != nullptr, id % 2 == 0);
        }
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        sdf.SelectSignal(1234);
        sdf.SetFoldingLevel(0);
        SignalValue* v = sdf.ValueAt(0);
        QVERIFY(v);
        QCOMPARE(int(*v->Data(SignalValue::Value)), 0);
        v = sdf.NextTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(50));
        QCOMPARE(int(*v->Data(SignalValue::Value)), 1);

        SdfIndexBuilder index;
        index.SetDefinitions(&definitions);
        EncodedBlockInfo b = Block(one, definitions.Find(1), 1);
        for (int i = 0; i < blocks; ++i) {
            b.definition = definitions.Find(1 + i % Signals);
            b.fileOffset = 1024 + 2 * i;
            QVERIFY(index.Record(b));
        }
        QVERIFY2(index.HeldBytes() < 40 * blocks, qPrintable(QString::number(index.HeldBytes())));
    }

    // Blocks written together in one run each get their own offset.
    void blocksWrittenInOneRun()
    {
        SdfSignalDefinitions definitions;
        definitions.Add(Definition(1, 1, QStringLiteral("a")));
        definitions.Add(Definition(2, 8, QStringLiteral("b"), 2));
        const QString path = Path(QStringLiteral("run.sdf"));
        SdfFileWriter writer;
        writer.SetFileName(path);
        writer.SetDefinitions(&definitions);
        SdfFileInfo info;
        info.nrOfSamples = 3;
        info.nrOfCaptures = 1;
        writer.SetFileInfo(&info);
        QCOMPARE(writer.Open(false), 0);
        // a: 0 1 0 at 0, 1, 2; then b: 7 at 0, 9 at 2.
        QByteArray run = QByteArray::fromHex("100011011200") + QByteArray::fromHex("1007" "1209");
        QVector<EncodedBlockInfo> blocks = {Block(run, definitions.Find(1), 3), Block(run, definitions.Find(2), 2)};
        blocks[0].size = 6;
        blocks[1].data += 6;
        blocks[1].size = 4;
        QCOMPARE(writer.WriteBlocks(Data(run), run.size(), blocks), 0);
        QCOMPARE(blocks[0].fileOffset, qint64(1024));
        QCOMPARE(blocks[1].fileOffset, qint64(1030));
        QCOMPARE(FinishFile(writer), 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        sdf.SelectSignal(2);
        sdf.SetFoldingLevel(0);
        SignalValue* v = sdf.ValueAt(0);
        QVERIFY(v);
        QCOMPARE(int(*v->Data(SignalValue::Value)), 7);
        v = sdf.NextTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(2));
        QCOMPARE(int(*v->Data(SignalValue::Value)), 9);
    }
};

ZAR_TEST(SdfWriterTest)
#include "tst_sdfwriter.moc"
