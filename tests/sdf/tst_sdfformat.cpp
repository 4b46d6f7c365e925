#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "../fuzz/SdfExercise.h"

#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntCode.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfResult.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"

#include <functional>

using namespace SdfTestUtil;

namespace {

SdfTestWriter::Signal Bit(quint32 id, const QByteArray& name)
{
    SdfTestWriter::Signal s;
    s.id = id;
    s.kind = 1;
    s.width = 1;
    s.name = name;
    return s;
}

SdfFileInfo Info(quint64 samples, quint64 captures = 1, quint64 trigger = 0)
{
    SdfFileInfo info;
    info.nrOfSamples = samples;
    info.nrOfCaptures = captures;
    info.triggerPosition = trigger;
    return info;
}

// A small valid file: clk toggling at 0..9, one block; the caller may bend
// the writer before it finishes.
QString SmallFile(const QString& name, const std::function<void(SdfTestWriter&, SdfTestWriter::Header&)>& bend = {},
                  SdfFileInfo info = Info(10))
{
    SdfTestWriter writer;
    if (!writer.Open(Path(name)))
        return QString();
    writer.AddSignal(Bit(1, "clk"));
    AddToggleBlocks(writer, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10);
    SdfTestWriter::Header header;
    if (bend)
        bend(writer, header);
    writer.Finish(info, header);
    return Path(name);
}

int OpenCode(const QString& path)
{
    SdfIntf sdf;
    return sdf.Open(new SdfFileLocal(path));
}

}  // namespace

class SdfFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void intCode_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0") << quint64(0) << QByteArray::fromHex("10");
        QTest::newRow("5") << quint64(5) << QByteArray::fromHex("15");
        QTest::newRow("15") << quint64(15) << QByteArray::fromHex("1f");
        QTest::newRow("16") << quint64(16) << QByteArray::fromHex("2010");
        QTest::newRow("255") << quint64(255) << QByteArray::fromHex("20ff");
        QTest::newRow("256") << quint64(256) << QByteArray::fromHex("3100");
        QTest::newRow("1024") << quint64(1024) << QByteArray::fromHex("3400");
        QTest::newRow("4095") << quint64(4095) << QByteArray::fromHex("3fff");
        QTest::newRow("4096") << quint64(4096) << QByteArray::fromHex("401000");
        QTest::newRow("4660") << quint64(4660) << QByteArray::fromHex("401234");
        QTest::newRow("65536") << quint64(65536) << QByteArray::fromHex("510000");
        QTest::newRow("1048576") << quint64(1048576) << QByteArray::fromHex("60100000");
        QTest::newRow("2^56-1") << (Q_UINT64_C(1) << 56) - 1 << QByteArray::fromHex("e0ffffffffffffff");
        QTest::newRow("2^60-1") << (Q_UINT64_C(1) << 60) - 1 << QByteArray::fromHex("ffffffffffffffff");
    }

    void intCode()
    {
        QFETCH(quint64, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(SdfIntCode::Encode(value, 8), bytes);

        // Followed by a stray byte, which the reader must not take.
        const QByteArray stream = bytes + char(0x7f);
        quint64 decoded = 0;
        const int n = SdfIntCode::Decode(reinterpret_cast<const uchar*>(stream.constData()), stream.size(), decoded);
        QCOMPARE(n, bytes.size());
        QCOMPARE(decoded, value);
        // Cut short, it is refused.
        QCOMPARE(SdfIntCode::Decode(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size() - 1, decoded), 0);
    }

    void intCodeLimits()
    {
        // Nothing from 2^60 on can be coded; a value wider than its field is
        // refused both ways.
        QCOMPARE(SdfIntCode::Encode(Q_UINT64_C(1) << 60, 8), QByteArray());
        QCOMPARE(SdfIntCode::Encode(256, 1), QByteArray());
        quint64 value = 0;
        const QByteArray wide = QByteArray::fromHex("3100");
        QCOMPARE(SdfIntCode::Decode(reinterpret_cast<const uchar*>(wide.constData()), 2, value, 1), -1);
        QCOMPARE(SdfIntCode::Decode(reinterpret_cast<const uchar*>(wide.constData()), 2, value, 4), 2);
        QCOMPARE(value, quint64(256));
    }

    void workedExample()
    {
        const QString path = Write(QStringLiteral("example.sdf"), WorkedExample());
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);

        const QVector<SdfSignal*> signalList = sdf.Signals();
        QCOMPARE(signalList.size(), 1);
        QCOMPARE(signalList.at(0)->id, quint32(1));
        QCOMPARE(signalList.at(0)->kind, 1);
        QCOMPARE(signalList.at(0)->width, 1);
        QCOMPARE(signalList.at(0)->name, QStringLiteral("clk"));

        const SdfBlockList* blocks = sdf.Decoder()->BlockIndex()->Find(1, 0);
        QVERIFY(blocks);
        QCOMPARE(blocks->size(), 1);
        QCOMPARE(blocks->at(0).offset, quint64(1024));
        QCOMPARE(blocks->at(0).length, quint32(6));
        QCOMPARE(blocks->at(0).firstTimestamp, quint64(0));
        QCOMPARE(blocks->at(0).entryCount, quint32(3));
        QCOMPARE(sdf.FoldingLevels(1), 0);
        QCOMPARE(sdf.Decoder()->HeaderEnd(), 29);

        QCOMPARE(sdf.NrOfSamples(), quint64(3));
        QCOMPARE(sdf.NrOfCaptures(), quint64(1));
        QCOMPARE(sdf.TriggerPosition(), quint64(0));
        QCOMPARE(sdf.TimeUnitsPerSecond(), qint64(0));
        QCOMPARE(sdf.Unit(), QString());

        // Values 0, 1, 0 at 0, 1, 2, each a transition.
        sdf.SelectSignal(1);
        SignalValue* v = sdf.ValueAt(0);
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(0));
        QCOMPARE(int(*v->Data(0)), 0);
        v = sdf.NextTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(1));
        QCOMPARE(int(*v->Data(0)), 1);
        v = sdf.NextTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(2));
        QCOMPARE(int(*v->Data(0)), 0);
        QVERIFY(!sdf.NextTransition());
        v = sdf.PreviousTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(1));
        v = sdf.ValueAt(7);
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(2));

        // One capture of three samples with its trigger at 0.
        QCOMPARE(sdf.SamplesPerCapture(), quint64(3));
        QCOMPARE(sdf.NextTriggerPosition(0), qint64(-1));
        QCOMPARE(sdf.PreviousTriggerPosition(2), qint64(0));
        QCOMPARE(sdf.PreviousTriggerPosition(0), qint64(-1));
    }

    // The test writer must produce the example byte for byte, or every
    // other file the tests write is suspect.
    void writerMatchesWorkedExample()
    {
        SdfTestWriter writer;
        QVERIFY(writer.Open(Path(QStringLiteral("written.sdf"))));
        writer.AddSignal(Bit(1, "clk"));
        AddToggleBlocks(writer, 1, {0, 1, 2}, 3);
        QVERIFY(writer.Finish(Info(3)));
        QCOMPARE(Read(Path(QStringLiteral("written.sdf"))).toHex(), WorkedExample().toHex());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        const QByteArray example = WorkedExample();
        auto patched = [&example](int offset, const QByteArray& with) {
            QByteArray b = example;
            b.replace(offset, with.size(), with);
            return b;
        };
        QTest::newRow("being written") << patched(0, QByteArray(1, char(0x81))) << int(SdfResult::Corrupt);
        QTest::newRow("header never written") << patched(0, QByteArray(31, '\0')) << int(SdfResult::Corrupt);
        QTest::newRow("format level 258") << patched(18, QByteArray::fromHex("01000201")) << int(SdfResult::NewerFormat);
        // The newer level is refused before the (here broken) index is read.
        QTest::newRow("format level 258, bad index")
            << patched(18, QByteArray::fromHex("01000201")).replace(1030, 3, QByteArray::fromHex("00ffff")) << int(SdfResult::NewerFormat);
        QTest::newRow("format level 257, other minor") << patched(18, QByteArray::fromHex("ffff0101")) << int(SdfResult::Ok);
        QTest::newRow("zero uuid") << patched(1, QByteArray(16, '\0')) << int(SdfResult::NotSignalDatabase);
        // The UUID is only looked at once the sections have been read.
        QTest::newRow("zero uuid, bad info")
            << patched(1, QByteArray(16, '\0')).replace(1052, 2, QByteArray::fromHex("0111")) << int(SdfResult::Corrupt);
        QTest::newRow("1 sample, 1 capture") << patched(1052, QByteArray::fromHex("0111")) << int(SdfResult::Corrupt);
        QTest::newRow("0 samples") << patched(1052, QByteArray::fromHex("0110")) << int(SdfResult::Corrupt);
        QTest::newRow("0 captures") << patched(1054, QByteArray::fromHex("0210")) << int(SdfResult::Corrupt);
        QTest::newRow("unknown header tag") << patched(25, QByteArray(1, char(0x09))) << int(SdfResult::BadHeaderItem);
        QTest::newRow("no index offset") << patched(22, QByteArray::fromHex("04341c000000")) << int(SdfResult::Corrupt);
        QTest::newRow("empty file") << QByteArray() << int(SdfResult::Failed);
        QTest::newRow("signal without level-0 blocks")
            << patched(1043, QByteArray::fromHex("12")) << int(SdfResult::Corrupt);  // record of id 2
        QTest::newRow("entry count 0") << patched(1050, QByteArray::fromHex("10")) << int(SdfResult::Corrupt);
        QTest::newRow("block past the end") << patched(1046, QByteArray::fromHex("3fff")) << int(SdfResult::Corrupt);
        QTest::newRow("block shorter than its entries") << patched(1048, QByteArray::fromHex("15")) << int(SdfResult::Corrupt);
        QTest::newRow("level 17") << Read(SmallFile(QStringLiteral("level17.sdf"), [](SdfTestWriter& w, SdfTestWriter::Header&) {
            SdfBlockEntry entry;
            entry.offset = 1024;
            entry.length = 20;
            entry.entryCount = 1;
            w.AddIndexRecord(1, 17, entry);
        })) << int(SdfResult::Corrupt);
        QTest::newRow("index past the end") << patched(23, QByteArray::fromHex("3fff")) << int(SdfResult::Failed);
        QTest::newRow("index count runs off")
            << patched(1034, QByteArray::fromHex("15")) << int(SdfResult::Corrupt);  // five definitions announced
        QTest::newRow("truncated in the index") << example.left(1040) << int(SdfResult::Corrupt);
        QTest::newRow("truncated in the info") << example.left(1055) << int(SdfResult::Corrupt);
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        const QString path = Write(QStringLiteral("refused.sdf"), bytes);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), code);
        QCOMPARE(sdf.IsOpen(), code == 0);
    }

    // Every cut of a file loses its info section at least and is refused;
    // every single flipped bit of the header, blocks and sections opens or
    // is refused, and then walks, without harm, from the disk and from the
    // unit alike.
    void damagedFiles()
    {
        const QByteArray example = WorkedExample();
        const QString path = Path(QStringLiteral("damaged.sdf"));
        QVector<int> lengths{0, 1, 17, 21, 28, 29, 500};
        for (int length = 1024; length < example.size(); ++length)
            lengths.append(length);
        for (int length : qAsConst(lengths)) {
            const SdfExerciseResult result = SdfExerciseBytes(example.left(length), path);
            QVERIFY2(result.local != 0, qPrintable(QString::number(length)));
            QCOMPARE(result.remote, result.local);
        }
        int refused = 0;
        for (int byte = 0; byte < example.size(); byte = byte == 28 ? 1024 : byte + 1) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray flipped = example;
                flipped[byte] = char(flipped.at(byte) ^ (1 << bit));
                const SdfExerciseResult result = SdfExerciseBytes(flipped, path);
                QCOMPARE(result.remote, result.local);
                refused += result.local != 0 ? 1 : 0;
            }
        }
        QVERIFY(refused > 0);
    }

    void missingFile()
    {
        QCOMPARE(OpenCode(Path(QStringLiteral("nothing-here.sdf"))), int(SdfResult::Failed));
        QCOMPARE(OpenCode(QString()), int(SdfResult::Failed));
    }

    void unitText()
    {
        SdfFileInfo info = Info(10);
        info.unit = QStringLiteral("ns");
        info.timeUnitsPerSecond = 5;
        const QString path = SmallFile(QStringLiteral("unit.sdf"), {}, info);
        const QByteArray bytes = Read(path);
        QVERIFY(bytes.endsWith(QByteArray::fromHex("011a02110310041505" "40736e" "00")));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(sdf.Unit(), QStringLiteral("ns"));
        QCOMPARE(sdf.TimeUnitsPerSecond(), qint64(1000000000));

        const QList<QPair<QString, qint64>> units{{QStringLiteral("us"), Q_INT64_C(1000000)},
                                                  {QStringLiteral("ps"), Q_INT64_C(1000000000000)},
                                                  {QStringLiteral("fs"), Q_INT64_C(1000000000000000)},
                                                  {QStringLiteral("s"), 1}};
        for (const auto& unit : units) {
            info.unit = unit.first;
            QCOMPARE(sdf.Open(new SdfFileLocal(SmallFile(QStringLiteral("unit.sdf"), {}, info))), 0);
            QCOMPARE(sdf.TimeUnitsPerSecond(), unit.second);
        }

        // Without a unit text there is no tag 5, and the stored rate counts.
        info.unit.clear();
        const QString plain = SmallFile(QStringLiteral("unit.sdf"), {}, info);
        QVERIFY(Read(plain).endsWith(QByteArray::fromHex("011a0211031004" "15" "00")));
        QCOMPARE(sdf.Open(new SdfFileLocal(plain)), 0);
        QCOMPARE(sdf.TimeUnitsPerSecond(), qint64(5));
    }

    // A bus edit appends a second index section; both are read, first
    // listed first, and the blocks of one signal and level are merged in
    // order of their first timestamps.
    void twoIndexSections()
    {
        SdfTestWriter writer;
        QVERIFY(writer.Open(Path(QStringLiteral("two.sdf"))));
        writer.AddSignal(Bit(1, "clk"));
        AddToggleBlocks(writer, 1, {100, 101, 102}, 3);
        writer.WriteIndexSection();
        SdfTestWriter::Signal bus;
        bus.id = 2;
        bus.kind = 8;
        bus.width = 1;
        bus.members = {1};
        bus.name = "bus";
        writer.AddSignal(bus);
        AddToggleBlocks(writer, 2, {0, 5}, 2);
        AddToggleBlocks(writer, 1, {0, 1, 2}, 3);
        QVERIFY(writer.Finish(Info(200)));

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(Path(QStringLiteral("two.sdf")))), 0);
        QCOMPARE(sdf.Decoder()->SignalIds(), (QVector<quint32>{1, 2}));
        QCOMPARE(sdf.Decoder()->LastSignalId(), 2);
        const SdfBlockList* blocks = sdf.Decoder()->BlockIndex()->Find(1, 0);
        QVERIFY(blocks);
        QCOMPARE(blocks->size(), 2);
        QCOMPARE(blocks->at(0).firstTimestamp, quint64(0));
        QCOMPARE(blocks->at(1).firstTimestamp, quint64(100));
        quint32 busId = 0;
        QVERIFY(sdf.FindBus({1}, busId));
        QCOMPARE(busId, quint32(2));
        QVERIFY(!sdf.FindBus({}, busId));
        QVERIFY(!sdf.FindBus({2}, busId));
    }

    void memberOfVector()
    {
        SdfTestWriter writer;
        QVERIFY(writer.Open(Path(QStringLiteral("member.sdf"))));
        SdfTestWriter::Signal vec;
        vec.id = 1;
        vec.kind = 2;
        vec.width = 4;
        vec.name = "v";
        writer.AddSignal(vec);
        SdfTestWriter::Signal bit = Bit(5, "v[0]");
        bit.kind = 4;
        bit.related = 1;
        writer.AddSignal(bit);
        SdfTestWriter::Signal orphan = Bit(6, "w[0]");
        orphan.kind = 4;
        orphan.related = 9;  // no such signal
        writer.AddSignal(orphan);
        writer.AddBlock(1, 0, 0, 1, SdfTestWriter::EncodeBlock({0}, {Cell(3, 1)}));
        AddToggleBlocks(writer, 5, {0, 1}, 2);
        AddToggleBlocks(writer, 6, {0, 1}, 2);
        QVERIFY(writer.Finish(Info(10)));

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(Path(QStringLiteral("member.sdf")))), 0);
        SdfSignal* top = sdf.SignalById(1);
        QVERIFY(top);
        QVERIFY(top->members.contains(5));
        QCOMPARE(sdf.SignalById(5), top->members.value(5));
        QCOMPARE(sdf.SignalById(5)->parentId, quint32(1));
        QVERIFY(sdf.SignalById(6));
        QCOMPARE(sdf.Signals().size(), 3);
        QVERIFY(sdf.HasSignals({1, 5, 6}));
        QVERIFY(!sdf.HasSignals({1, 7}));
        QVERIFY(sdf.HasSignals({}));

        // A member's values are read like any signal's.
        sdf.SelectSignal(5);
        SignalValue* v = sdf.ValueAt(0);
        QVERIFY(v);
        QCOMPARE(v->Signal(), sdf.SignalById(5));
        QCOMPARE(int(*v->Data(0)), 0);
        v = sdf.NextTransition();
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(1));
        QCOMPARE(int(*v->Data(0)), 1);
        QVERIFY(!sdf.NextTransition());
        QCOMPARE(sdf.SeekSignal(6, 0)->Signal(), sdf.SignalById(6));
    }

    // Ids named twice keep one definition; the signal list never holds a
    // pointer to a definition that was dropped.
    void duplicateIds()
    {
        SdfTestWriter writer;
        QVERIFY(writer.Open(Path(QStringLiteral("dup.sdf"))));
        writer.AddSignal(Bit(1, "a"));
        writer.AddSignal(Bit(1, "b"));
        SdfTestWriter::Signal m = Bit(3, "m");
        m.kind = 4;
        m.related = 1;
        writer.AddSignal(m);
        writer.AddSignal(m);
        AddToggleBlocks(writer, 1, {0, 1}, 2);
        AddToggleBlocks(writer, 3, {0, 1}, 2);
        QVERIFY(writer.Finish(Info(10)));

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(Path(QStringLiteral("dup.sdf")))), 0);
        const QVector<SdfSignal*> list = sdf.Signals();
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0), list.at(1));
        QCOMPARE(list.at(0)->name, QStringLiteral("a"));
        QCOMPARE(list.at(2), list.at(3));
        QCOMPARE(list.at(2), sdf.SignalById(3));
    }
};

ZAR_TEST(SdfFormatTest)
#include "tst_sdfformat.moc"
