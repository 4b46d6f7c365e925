#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgResultCodes.h"
#include "mergent/RawReader.h"

#include <QFile>

Q_DECLARE_METATYPE(FusionSignal)

using namespace MgTestUtil;

namespace {

FusionSignal Sig(const char* name, int width, int offset, int source = 1, const QString& path = QString())
{
    FusionSignal s;
    s.name = QString::fromLatin1(name);
    s.width = width;
    s.offset = offset;
    s.sourceId = source;
    s.rawInfoPath = path;
    return s;
}

QString Describe(const RawInputBytes& bytes)
{
    QStringList parts;
    for (auto it = bytes.ranges.cbegin(); it != bytes.ranges.cend(); ++it)
        parts << QStringLiteral("{%1:%2}").arg(it.key()).arg(it.value());
    QStringList offsets;
    for (const FusionSignal& s : bytes.OutputSignals(0))
        offsets << QStringLiteral("%1@%2").arg(s.name).arg(s.offset);
    return parts.join(QString()) + QStringLiteral(" packed %1 ").arg(bytes.packedSize) + offsets.join(QLatin1Char(','));
}

}  // namespace

class MgRawReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterMgErrorMessages(); }

    void keptBytes_data()
    {
        QTest::addColumn<QList<FusionSignal>>("signalList");
        QTest::addColumn<QString>("expected");
        QTest::newRow("worked example: touching ranges join, a gap stays")
            << QList<FusionSignal>{Sig("a", 8, 0), Sig("b", 8, 12), Sig("c", 4, 40)}
            << "{0:3}{5:1} packed 4 a@0,b@12,c@24";
        QTest::newRow("one unused byte keeps ranges apart")
            << QList<FusionSignal>{Sig("a", 8, 0), Sig("b", 8, 16)} << "{0:1}{2:1} packed 2 a@0,b@8";
        QTest::newRow("a bus and one of its bits lose nothing")
            << QList<FusionSignal>{Sig("bus", 32, 0), Sig("bus[9]", 1, 9)} << "{0:4} packed 4 bus@0,bus[9]@9";
        QTest::newRow("two signals in one byte, odd sum padded")
            << QList<FusionSignal>{Sig("lo", 4, 0), Sig("hi", 4, 4)} << "{0:1} packed 2 lo@0,hi@4";
    }
    void keptBytes()
    {
        QFETCH(QList<FusionSignal>, signalList);
        QFETCH(QString, expected);
        FusionSignalList list;
        for (const FusionSignal& s : signalList)
            list.Append(s);
        RawInputBytes bytes;
        bytes.Build(list);
        QCOMPARE(Describe(bytes), expected);
    }

    void secondInputStartsAfterTheFirstsPortion()
    {
        FusionSignalList list;
        list.Append(Sig("x", 16, 0, 2));
        RawInputBytes bytes;
        bytes.Build(list);
        QCOMPARE(bytes.packedSize, 2u);
        QCOMPARE(bytes.OutputSignals(4).first().offset, 32);
    }

    void readsTwoInputsSideBySide()
    {
        const QString dir = ZarTest::ScratchDir();
        // Input 1: records of 8 bytes, a at 0 (8 bits), b at 12 (8), c at 40 (4).
        RawCapturePlan one;
        one.signalList = {{"a", 8, 0}, {"b", 8, 4}, {"c", 4, 20}, {"pad", 20, 0}};
        one.samplesPerCapture = 3000;
        QByteArray rec1;
        for (int n = 0; n < 3000; ++n) {
            QByteArray r(8, '\0');
            for (int i = 0; i < 8; ++i)
                r[i] = char((n * 7 + i * 13) & 0xFF);
            rec1 += r;
        }
        const QString p1 = WriteCapture(dir + QStringLiteral("/in1"), one, rec1, 0);
        // Input 2: records of 2 bytes, x at 0 (16 bits).
        RawCapturePlan two;
        two.signalList = {{"x", 16, 0}};
        two.samplesPerCapture = 3000;
        QByteArray rec2;
        for (int n = 0; n < 3000; ++n)
            rec2 += char(n & 0xFF), rec2 += char((n >> 8) & 0xFF);
        const QString p2 = WriteCapture(dir + QStringLiteral("/in2"), two, rec2, 0);

        FusionSignalList selected;
        selected.Append(Sig("x", 16, 0, 5, p2));
        selected.Append(Sig("a", 8, 0, 1, p1));
        selected.Append(Sig("b", 8, 12, 1, p1));
        selected.Append(Sig("c", 4, 40, 1, p1));
        RawReader reader;
        FusionSignalList out;
        RawDataInfoList infos;
        const ZarRes res = reader.Open(selected, out, &infos);
        QVERIFY2(!res.HasError(), qPrintable(ZarRes(res).MessagesText(false)));
        QCOMPARE(reader.SampleWidth(), 6u);
        QCOMPARE(infos.Count(), 2);
        QStringList offsets;
        for (const FusionSignal* s : out.Items())
            offsets << QStringLiteral("%1@%2").arg(s->name).arg(s->offset);
        QCOMPARE(offsets, (QStringList{"a@0", "b@12", "c@24", "x@32"}));

        const quint32 count = 1500;
        QByteArray combined(int(count * 6), '\0');
        reader.Seek(1000);
        reader.Read(count, reinterpret_cast<uchar*>(combined.data()));
        for (quint32 k = 0; k < count; k += 97) {
            const int n = int(1000 + k);
            const char* r = combined.constData() + k * 6;
            QCOMPARE(QByteArray(r, 3), rec1.mid(n * 8, 3));
            QCOMPARE(r[3], rec1.at(n * 8 + 5));
            QCOMPARE(QByteArray(r + 4, 2), rec2.mid(n * 2, 2));
        }
        // Reading on continues where the last read ended.
        reader.Read(1, reinterpret_cast<uchar*>(combined.data()));
        QCOMPARE(QByteArray(combined.constData() + 4, 2), rec2.mid(2500 * 2, 2));
        // Count 0 copies nothing and still returns.
        QVERIFY(!reader.Read(0, reinterpret_cast<uchar*>(combined.data())).HasError());
        QVERIFY(!reader.CheckHolds(2999).HasError());
        QVERIFY(reader.CheckHolds(3000).HasCode(MgCode::RawDataPastEnd));
        // Past the end the input's portion is zero, the other's intact, and
        // the read says that it could not give every record.
        reader.Seek(2999);
        const ZarRes past = reader.Read(2, reinterpret_cast<uchar*>(combined.data()));
        QCOMPARE(past.Codes(), (QList<quint32>{MgCode::RawDataShort, MgCode::RawDataShort}));
        QCOMPARE(QByteArray(combined.constData() + 6 + 4, 2), QByteArray(2, '\0'));
        QCOMPARE(QByteArray(combined.constData(), 3), rec1.mid(2999 * 8, 3));
        reader.Close();
        QCOMPARE(reader.InputCount(), 0);
    }

    // Reads of more records than one run of the file: an input kept whole
    // goes straight into the records, one kept in two pieces is copied;
    // both continue across the runs and end in zeros past the file.
    void readsInRuns_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole records, read straight") << true;
        QTest::newRow("two pieces of each record, copied") << false;
    }
    void readsInRuns()
    {
        QFETCH(bool, whole);
        const quint32 recordBytes = whole ? 2 : 8;
        // More records than one run (ReadBytes) holds.
        const quint32 count = quint32(RawdReaderWorker::ReadBytes / recordBytes) + 1000;
        RawCapturePlan plan;
        plan.signalList = whole ? QList<RawSignal>{{"x", 16, 0}}
                                : QList<RawSignal>{{"a", 8, 0}, {"pad", 8, 0}, {"b", 8, 0}, {"rest", 40, 0}};
        plan.samplesPerCapture = count;
        QByteArray records(int(count * recordBytes), '\0');
        for (quint32 n = 0; n < count; ++n) {
            for (quint32 i = 0; i < recordBytes; ++i)
                records[int(n * recordBytes + i)] = char((n * 31 + i * 7 + (n >> 8)) & 0xFF);
        }
        const QString path =
            WriteCapture(ZarTest::ScratchDir() + QStringLiteral("/runs%1").arg(whole), plan, records, 0);
        FusionSignalList selected;
        if (whole) {
            selected.Append(Sig("x", 16, 0, 1, path));
        } else {
            selected.Append(Sig("a", 8, 0, 1, path));
            selected.Append(Sig("b", 8, 16, 1, path));
        }
        RawReader reader;
        FusionSignalList out;
        QVERIFY(!reader.Open(selected, out).HasError());
        QCOMPARE(reader.SampleWidth(), 2u);
        QByteArray combined(int(count * 2), '\x55');
        reader.Seek(1);
        reader.Read(count, reinterpret_cast<uchar*>(combined.data()));
        for (quint32 k : {0u, 1u, count / 2, count - 1000, count - 2, count - 1}) {
            const int n = int(k + 1);
            const QByteArray expected = n < int(count)
                                            ? (whole ? records.mid(n * 2, 2)
                                                     : QByteArray(1, records.at(n * 8)) + records.at(n * 8 + 2))
                                            : QByteArray(2, '\0');
            QCOMPARE(combined.mid(int(k * 2), 2).toHex(), expected.toHex());
        }
    }

    void readWithoutInputsReturns()
    {
        RawReader reader;
        uchar none = 0;
        reader.Read(10, &none);
        QCOMPARE(none, uchar(0));
    }

    void recordsThatCannotBeRead_data()
    {
        QTest::addColumn<quint32>("gap");
        QTest::addColumn<int>("selectedOffset");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("selected signal beyond the record")
            << 0u << 24 << 0x81003002u << "Signal 'a' (width 8 at bit 24) is not in raw data info file '%1'.";
        QTest::newRow("records of gigabytes") << 4000000000u << 0 << 0x81002002u
                                              << "Raw data info file '%1' describes more signal bits than records "
                                                 "of 1048576 bytes hold (signal 'b' of 8 bits at bit 4000000008).";
    }
    void recordsThatCannotBeRead()
    {
        QFETCH(quint32, gap);
        QFETCH(int, selectedOffset);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        RawCapturePlan plan;
        plan.signalList = {{"a", 8, 0}, {"b", 8, gap}};
        const QString path = WriteCapture(ZarTest::ScratchDir() + QStringLiteral("/odd%1").arg(gap), plan,
                                          QByteArray(64, '\0'), 0);
        FusionSignalList selected;
        selected.Append(Sig("a", 8, selectedOffset, 1, path));
        RawReader reader;
        FusionSignalList out;
        const ZarRes res = reader.Open(selected, out);
        QCOMPARE(res.Codes(), QList<quint32>{code});
        QCOMPARE(res.Entry(0).text, text.arg(path));
        QCOMPARE(reader.InputCount(), 0);
    }

    // The selected signals name what the input's info file describes (with
    // the input's label before a "/"): a signal or one bit of a bus, at its
    // place and width. Anything else would read another signal's bits.
    void selectedSignalsAreTheFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("described");
        QTest::newRow("the signal") << "bus" << 8 << 4 << true;
        QTest::newRow("the signal after its label") << "L/bus" << 8 << 4 << true;
        QTest::newRow("one bit of the bus") << "L/bus[3]" << 1 << 7 << true;
        QTest::newRow("a name with a slash of its own") << "L/top/sig" << 4 << 12 << true;
        QTest::newRow("another name at the signal's place") << "L/alpha" << 8 << 4 << false;
        QTest::newRow("the name at another place") << "bus" << 8 << 5 << false;
        QTest::newRow("the name with another width") << "bus" << 4 << 4 << false;
        QTest::newRow("a bit at the wrong place") << "bus[3]" << 1 << 8 << false;
        QTest::newRow("the label alone is no name") << "L/" << 8 << 4 << false;
    }
    void selectedSignalsAreTheFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, offset);
        QFETCH(bool, described);
        RawCapturePlan plan;
        plan.signalList = {{"bus", 8, 4}, {"top/sig", 4, 0}};
        const QString path = WriteCapture(ZarTest::ScratchDir() + QStringLiteral("/named"), plan, QByteArray(20, '\0'), 0);
        FusionSignalList selected;
        selected.Append(Sig("bus", 8, 4, 1, path));
        FusionSignal s = Sig("", width, offset, 1, path);
        s.name = name;
        selected.Append(s);
        RawReader reader;
        FusionSignalList out;
        const ZarRes res = reader.Open(selected, out);
        if (described) {
            QVERIFY2(!res.HasError(), qPrintable(ZarRes(res).MessagesText(false)));
        } else {
            QCOMPARE(res.Codes(), QList<quint32>{MgCode::InputSignalMissing});
            QCOMPARE(res.Entry(0).text, QStringLiteral("Signal '%1' (width %2 at bit %3) is not in raw data info file '%4'.")
                                            .arg(name)
                                            .arg(width)
                                            .arg(offset)
                                            .arg(path));
            QCOMPARE(reader.InputCount(), 0);
        }
    }

    // A data file that loses records after it was opened: the read names
    // the file and the bytes it lacked.
    void fileThatShrinksIsReported()
    {
        RawCapturePlan plan;
        plan.signalList = {{"a", 16, 0}};
        plan.samplesPerCapture = 100;
        const QString base = ZarTest::ScratchDir() + QStringLiteral("/shrinks");
        const QString path = WriteCapture(base, plan, QByteArray(200, '\x11'), 0);
        FusionSignalList selected;
        selected.Append(Sig("a", 16, 0, 1, path));
        RawReader reader;
        FusionSignalList out;
        QVERIFY(!reader.Open(selected, out).HasError());
        QVERIFY(!reader.CheckHolds(99).HasError());
        QFile rawd(base + QStringLiteral(".rawd"));
        QVERIFY(rawd.resize(150));
        QByteArray records(20, '\0');
        reader.Seek(70);
        const ZarRes res = reader.Read(10, reinterpret_cast<uchar*>(records.data()));
        QCOMPARE(res.Codes(), QList<quint32>{MgCode::RawDataShort});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to read all bytes from raw data file. (ERROR : 0x81002006)\n"
                                                   "Raw data file '%1': 20 bytes asked at byte 140, 10 read.")
                                        .arg(base + QStringLiteral(".rawd")));
        QCOMPARE(records, QByteArray(10, '\x11') + QByteArray(10, '\0'));
    }

    void failingInputStopsTheOpen()
    {
        const QString dir = ZarTest::ScratchDir();
        RawCapturePlan plan;
        plan.signalList = {{"a", 8, 0}};
        const QString good = WriteCapture(dir + QStringLiteral("/good"), plan, QByteArray(2, '\0'), 0);
        const QString noData = dir + QStringLiteral("/nodata.rawi");
        QVERIFY(WriteRawi(noData, plan));
        FusionSignalList selected;
        selected.Append(Sig("a", 8, 0, 1, good));
        selected.Append(Sig("a", 8, 0, 2, noData));
        selected.Append(Sig("a", 8, 0, 3, dir + QStringLiteral("/missing.rawi")));
        RawReader reader;
        FusionSignalList out;
        const ZarRes res = reader.Open(selected, out);
        QCOMPARE(res.Codes(), QList<quint32>{0x81002003u});
        QVERIFY(res.Entry(0).text.startsWith(QStringLiteral("Failed to read raw data file '")));
        QCOMPARE(reader.InputCount(), 0);
        QCOMPARE(out.Count(), 2);  // the signals of the inputs read before the failure
    }
};

ZAR_TEST(MgRawReaderTest)
#include "tst_mgrawreader.moc"
