#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgResultCodes.h"
#include "mergent/RawFiles.h"

using namespace MgTestUtil;

namespace {

// A kept input of the raw data info file's fuzz target.
QByteArray FuzzInput(const char* name)
{
    QFile file(ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/fuzz-rawi/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class MgRawFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterMgErrorMessages(); }

    void offsets_data()
    {
        QTest::addColumn<QList<quint32>>("widthsAndGaps");  // width, gap, width, gap ...
        QTest::addColumn<QList<quint32>>("offsets");
        QTest::addColumn<quint64>("recordBytes");
        QTest::newRow("gap before B, 17 bits give 4 bytes")
            << QList<quint32>{8, 0, 4, 4, 1, 0} << QList<quint32>{0, 12, 16} << quint64(4);
        QTest::newRow("16 bits give 2 bytes") << QList<quint32>{16, 0} << QList<quint32>{0} << quint64(2);
        QTest::newRow("no signals give 0") << QList<quint32>{} << QList<quint32>{} << quint64(0);
        QTest::newRow("a gap of 2^32-8 moves back")
            << QList<quint32>{24, 0, 4, 4294967288u} << QList<quint32>{0, 16} << quint64(4);
        QTest::newRow("a signal ending at the end of the largest record")
            << QList<quint32>{8, 8388600} << QList<quint32>{8388600} << quint64(1048576);
    }
    void offsets()
    {
        QFETCH(QList<quint32>, widthsAndGaps);
        QFETCH(QList<quint32>, offsets);
        QFETCH(quint64, recordBytes);
        RawCapturePlan plan;
        for (int i = 0; i + 1 < widthsAndGaps.size(); i += 2)
            plan.signalList.append({QStringLiteral("s%1").arg(i / 2), widthsAndGaps.at(i), widthsAndGaps.at(i + 1)});
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/offsets.rawi");
        QVERIFY(WriteRawi(path, plan));
        Mergent::RawDataInfo info;
        QVERIFY(!info.Read(path).HasError());
        QList<quint32> got;
        for (const RawSignalItem* s : info.signalItems)
            got.append(s->offset);
        QCOMPARE(got, offsets);
        QCOMPARE(info.recordBytes, recordBytes);
    }

    void busMembersFromTheHighestBitDown()
    {
        RawCapturePlan plan;
        plan.signalList = {{"pad", 5, 0}, {"bus", 3, 0}, {"bit", 1, 0}};
        plan.samplesPerCapture = 1024;
        plan.triggerPosition = 100;
        plan.triggerLatency = 3;
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/bus.rawi");
        QVERIFY(WriteRawi(path, plan, QStringLiteral("{DA9CF284-1B1F-4852-9DE5-1849E0804FD0}")));
        Mergent::RawDataInfo info;
        QVERIFY(!info.Read(path).HasError());
        const RawSignalItem* bus = info.signalItems.at(1);
        QCOMPARE(bus->members.size(), 3);
        QCOMPARE(bus->members.at(0)->name, QStringLiteral("bus[2]"));
        QCOMPARE(bus->members.at(0)->offset, 7u);
        QCOMPARE(bus->members.at(2)->name, QStringLiteral("bus[0]"));
        QCOMPARE(bus->members.at(2)->offset, 5u);
        QCOMPARE(bus->members.at(2)->parent, bus);
        QVERIFY(info.signalItems.at(2)->members.isEmpty());
        QCOMPARE(info.capture.samplesPerCapture, 1024u);
        QCOMPARE(info.capture.triggerPosition, 100u);
        QCOMPARE(info.capture.triggerLatency, 3u);
        QCOMPARE(info.capture.samplingFrequency, 100000000u);
        QCOMPARE(info.capture.customOffsetUnit, QStringLiteral("ns"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("missing file") << QByteArray() << 0x81002001u << "Failed to read file '";
        QTest::newRow("not XML") << QByteArray("<RawDataInfo") << 0x81002001u
                                 << "Failed to read raw data info file '%1'.\nPremature end of document. (line 1, column ";
        QTest::newRow("foreign uuid") << QByteArray("<RawDataInfo Uuid=\"{00000000-1b1f-4852-9de5-1849e0804fd0}\"/>")
                                      << 0x81002002u << "Raw data info file is not valid. (ERROR : 0x81002002)";
        // Kept inputs of the fuzz target: the first exhausted the parser's
        // stack, the second (214 bytes) asked for a hundred million items.
        QTest::newRow("30,000 nested elements") << FuzzInput("deep-nesting.rawi") << 0x81002001u
                                                << "Failed to read raw data info file '%1'.\nElements nested more than 64 "
                                                   "levels deep (line 1, column ";
        QTest::newRow("a width of 100,000,000") << FuzzInput("width-100000000.rawi") << 0x81002002u
                                                << "Raw data info file '%1' describes signal 'a' of 100000000 bits; a "
                                                   "signal has at most 65536.";
        const QByteArray head = "<RawDataInfo Uuid=\"{da9cf284-1b1f-4852-9de5-1849e0804fd0}\"><Signals>";
        QTest::newRow("a signal past the end of the largest record")
            << head + "<Signal Name=\"a\" Width=\"8\" Gap=\"8388601\"/></Signals></RawDataInfo>" << 0x81002002u
            << "Raw data info file '%1' describes more signal bits than records of 1048576 bytes hold (signal 'a' of "
               "8 bits at bit 8388601).";
        QTest::newRow("a signal wider than the widest probe")
            << head + "<Signal Name=\"a\" Width=\"65537\"/></Signals></RawDataInfo>" << 0x81002002u
            << "Raw data info file '%1' describes signal 'a' of 65537 bits; a signal has at most 65536.";
        // Each fits the record, together they take more bits than it has:
        // 129 signals of 65,536 bits, each one but the first moved back.
        QByteArray many = head + "<Signal Name=\"s0\" Width=\"65536\"/>";
        for (int i = 1; i < 129; ++i)
            many += "<Signal Name=\"s" + QByteArray::number(i) + "\" Width=\"65536\" Gap=\"4294901760\"/>";
        QTest::newRow("overlapping signals over the largest record")
            << many + "</Signals></RawDataInfo>" << 0x81002002u
            << "Raw data info file '%1' describes more signal bits than records of 1048576 bytes hold (signal 's128' "
               "of 65536 bits at bit 0).";
    }
    void refusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(quint32, code);
        QFETCH(QString, textStart);
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/refused_%1.rawi").arg(QTest::currentDataTag());
        if (!content.isEmpty())
            QVERIFY(WriteFile(path, content));
        Mergent::RawDataInfo info;
        const ZarRes res = info.Read(path);
        QCOMPARE(res.Codes(), QList<quint32>{code});
        const QString expected = textStart.contains(QLatin1String("%1")) ? textStart.arg(path) : textStart;
        QVERIFY2(res.Entry(0).text.startsWith(expected), qPrintable(res.Entry(0).text));
        QVERIFY(info.signalItems.isEmpty());
        QCOMPARE(info.recordBytes, quint64(0));
    }

    void timing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<quint64>("counter");
        QTest::newRow("bytes 4-7 little-endian") << QByteArray::fromHex("0000000001000080") << 0u << quint64(2147483649u);
        QTest::newRow("bytes after 7 ignored") << QByteArray::fromHex("ffffffff0200000099") << 0u << quint64(2);
        QTest::newRow("empty file") << QByteArray() << 0x81002007u << quint64(0);
        QTest::newRow("seven bytes") << QByteArray::fromHex("00000000010000") << 0x81002008u << quint64(0);
    }
    void timing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        QFETCH(quint64, counter);
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/t_%1.rawt").arg(QTest::currentDataTag());
        QVERIFY(WriteFile(path, bytes));
        RawTiming timing;
        const ZarRes res = timing.Read(path);
        QCOMPARE(res.Codes(), code ? QList<quint32>{code} : QList<quint32>{});
        QCOMPARE(timing.counter, counter);
    }

    void missingTimingFileCannotBeRead()
    {
        RawTiming timing;
        const ZarRes res = timing.Read(ZarTest::ScratchDir() + QStringLiteral("/none.rawt"));
        QCOMPARE(res.Codes(), QList<quint32>{0x81002007u});
        QVERIFY(res.Entry(0).text.startsWith(QStringLiteral("Failed to read file '")));
    }

    void writtenInfoReadsBackWithOverlappingSignals()
    {
        FusionSignal a;
        a.name = QStringLiteral("a");
        a.width = 16;
        a.offset = 8;
        FusionSignal b;
        b.name = QStringLiteral("b");
        b.width = 4;
        b.offset = 4;  // starts before the end of a: its gap wraps
        FusionCaptureSettings settings;
        settings.nrOfCaptures = 2;
        settings.samplesPerCapture = 512;
        settings.triggerPosition = 7;
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/written.rawi");
        QVERIFY(WriteRawDataInfo(path, {a, b}, settings));
        Mergent::RawDataInfo info;
        QVERIFY(!info.Read(path).HasError());
        QCOMPARE(info.signalItems.size(), 2);
        QCOMPARE(info.signalItems.at(0)->offset, 8u);
        QCOMPARE(info.signalItems.at(1)->offset, 4u);
        QCOMPARE(info.capture.nrOfCaptures, 2u);
        QCOMPARE(info.capture.samplesPerCapture, 512u);
        QCOMPARE(info.capture.triggerPosition, 7u);
        QCOMPARE(info.capture.samplingFrequency, 0u);
    }

    void infoListKeepsOrderAndReplaces()
    {
        RawDataInfoList list;
        RawCaptureInfo one;
        one.samplingFrequency = 1;
        RawCaptureInfo two;
        two.samplingFrequency = 2;
        list.Upsert(QStringLiteral("a"), one);
        list.Upsert(QStringLiteral("b"), two);
        list.Upsert(QStringLiteral("a"), two);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Entries().first().path, QStringLiteral("a"));
        QCOMPARE(list.Find(QStringLiteral("a"))->samplingFrequency, 2u);
        QCOMPARE(list.Take(QStringLiteral("b")).samplingFrequency, 2u);
        QVERIFY(!list.Contains(QStringLiteral("b")));
        QCOMPARE(list.Take(QStringLiteral("x")).samplingFrequency, 0u);
    }
};

ZAR_TEST(MgRawFilesTest)
#include "tst_mgrawfiles.moc"
