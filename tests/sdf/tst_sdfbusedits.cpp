// Bus edits of a signal database file through its access object: a new
// signal appended to the open file, seen after a reopen, with the values
// that the members' values give; an edit made already writes nothing.
#include "FakeRemoteFile.h"
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "common/SdfBusEditIntf.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

using namespace SdfTestUtil;
using namespace SdfProducerTestUtil;

namespace {

constexpr int Samples = 5000;
constexpr int SampleBytes = BusFixtureSampleBytes;
const QVector<FixtureSignal>& Layout = BusFixtureSignals;

QByteArray FixtureSamples()
{
    return BusFixtureSamples(Samples);
}

// A fresh copy of the fixture file.
QString Fixture(const QString& name)
{
    const QString path = Path(name);
    QFile::remove(path);
    return EncodeSamples(path, Layout, SampleBytes, FixtureSamples()) == 0 ? path : QString();
}

// The expected value series of a field: per sample.
QVector<QByteArray> Field(int offset, int width)
{
    const QByteArray samples = FixtureSamples();
    QVector<QByteArray> values;
    for (int t = 0; t < Samples; ++t)
        values.append(Bits(reinterpret_cast<const uchar*>(samples.constData()) + t * SampleBytes, offset, width));
    return values;
}

// A unit that records the edits asked of it and answers as told.
class FakeUnit : public FakeRemoteFile, public SdfBusEditIntf
{
public:
    quint32 failWith = 0;
    QStringList asked;

    ZarRes Answer(const QString& what)
    {
        asked << what;
        ZarRes res;
        if (failWith != 0)
            res.AddError(failWith, QStringLiteral("Failed."));
        return res;
    }
    ZarRes SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId, const QString& name,
                        std::atomic<quint8>* progress) override
    {
        ZarRes res = Answer(QStringLiteral("create %1 %2 %3 %4").arg(path).arg(memberIds.size()).arg(busId).arg(name));
        if (!res.HasError())
            busId = 40;
        if (progress)
            *progress = 100;
        return res;
    }
    ZarRes SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                        std::atomic<quint8>*) override
    {
        ZarRes res = Answer(QStringLiteral("expand %1 %2 %3").arg(path).arg(busId).arg(memberIds.size()));
        if (!res.HasError())
            memberIds = {41, 42, 43, 44};
        return res;
    }
    ZarRes SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId, std::atomic<quint8>*) override
    {
        ZarRes res = Answer(QStringLiteral("swap %1 %2 %3").arg(path).arg(busId).arg(swappedBusId));
        if (!res.HasError())
            swappedBusId = 45;
        return res;
    }
};

}  // namespace

class SdfBusEditsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expanding "data" gives data[0] ... data[7], bit i in data[i], with
    // new ids above every id of the file; expanding again writes nothing
    // and gives the same ids.
    void expandBus()
    {
        const QString path = Fixture(QStringLiteral("expand.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVector<quint32> ids;
        bool modified = false;
        std::atomic<quint8> progress{0};
        QCOMPARE(sdf.ExpandBus(1, ids, &progress, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(ids, (QVector<quint32>{6, 7, 8, 9, 10, 11, 12, 13}));
        QCOMPARE(sdf.Reopen(), 0);
        for (int i = 0; i < 8; ++i) {
            const SdfSignal* bit = sdf.SignalById(ids[i]);
            QVERIFY2(bit, qPrintable(QString::number(ids[i])));
            QCOMPARE(bit->name, QStringLiteral("data[%1]").arg(i));
            QCOMPARE(bit->kind, 4);
            QCOMPARE(bit->width, 1);
            QCOMPARE(bit->parentId, 1u);
            QCOMPARE(Changes(sdf, ids[i]), ChangesOf(Field(i, 1)));
        }
        QCOMPARE(Changes(sdf, 1), ChangesOf(Field(0, 8)));

        const QByteArray before = Read(path);
        QVector<quint32> again;
        QCOMPARE(sdf.ExpandBus(1, again, nullptr, &modified), 0);
        QVERIFY(!modified);
        QCOMPARE(again, ids);
        QCOMPARE(Read(path), before);
    }

    // The part an edit appended is read alone, also when nothing was
    // appended since the open or since the last such read (which once ran
    // past the end of the block index).
    void readingTheAddedSignalsWhenNoneWereAdded()
    {
        const QString path = Fixture(QStringLiteral("read-added.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const int before = sdf.Signals().size();
        QCOMPARE(sdf.ReadAddedSignals(), 0);
        QCOMPARE(sdf.Signals().size(), before);
        QVector<quint32> ids;
        QCOMPARE(sdf.ExpandBus(5, ids), 0);
        for (int read = 0; read < 2; ++read) {
            QCOMPARE(sdf.ReadAddedSignals(), 0);
            QCOMPARE(sdf.Signals().size(), before + 4);
            QCOMPARE(sdf.SignalById(ids.last())->name, QStringLiteral("nib[3]"));
            QCOMPARE(Changes(sdf, ids.last()), ChangesOf(Field(14, 1)));
        }
    }

    // Once the edits are cancelled (a viewer that closes), every edit is
    // refused and the file stays as it was.
    void cancelledEditsWriteNothing()
    {
        const QString path = Fixture(QStringLiteral("cancelled.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QByteArray before = Read(path);
        sdf.CancelEdits();
        QVector<quint32> ids;
        QCOMPARE(sdf.ExpandBus(5, ids), -1);
        quint32 busId = 0;
        QCOMPARE(sdf.CreateBus({2, 3, 4}, busId, QStringLiteral("abc")), -1);
        quint32 swapped = 0;
        QCOMPARE(sdf.SwapBus(5, swapped), -1);
        QCOMPARE(Read(path), before);
    }

    // Ids given for every bit are used; one that the file uses already is
    // refused and nothing is written.
    void expandBusWithGivenIds()
    {
        const QString path = Fixture(QStringLiteral("expand-given.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QByteArray before = Read(path);
        QVector<quint32> taken = {100, 101, 102, 3};
        QCOMPARE(sdf.ExpandBus(5, taken), -1);
        QCOMPARE(Read(path), before);
        QVector<quint32> twice = {100, 101, 100, 103};
        QCOMPARE(sdf.ExpandBus(5, twice), -1);
        QCOMPARE(Read(path), before);

        QVector<quint32> ids = {100, 101, 102, 103};
        QCOMPARE(sdf.ExpandBus(5, ids), 0);
        QCOMPARE(ids, (QVector<quint32>{100, 101, 102, 103}));
        QCOMPARE(sdf.Reopen(), 0);
        QCOMPARE(sdf.SignalById(102)->name, QStringLiteral("nib[2]"));
        QCOMPARE(Changes(sdf, 102), ChangesOf(Field(13, 1)));
    }

    // Members that form a bus already give that bus: nothing is written;
    // another id asked for makes a second bus; an id in use is refused.
    void createBus()
    {
        const QString path = Fixture(QStringLiteral("create.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        quint32 bus = 0;
        bool modified = false;
        QCOMPARE(sdf.CreateBus({2, 3, 4}, bus, QStringLiteral("abc[2..0]"), nullptr, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(bus, 6u);
        QCOMPARE(sdf.Reopen(), 0);
        QCOMPARE(Describe(sdf.SignalById(6)), QStringLiteral("id 6 kind 8 'abc[2..0]' width 3 parent 0 source 0 members [2,3,4]"));
        QCOMPARE(Changes(sdf, 6), ChangesOf(Field(8, 3)));

        const QByteArray before = Read(path);
        quint32 found = 0;
        QCOMPARE(sdf.CreateBus({2, 3, 4}, found, QStringLiteral("again"), nullptr, &modified), 0);
        QVERIFY(!modified);
        QCOMPARE(found, 6u);
        QCOMPARE(Read(path), before);

        quint32 inUse = 1;
        QCOMPARE(sdf.CreateBus({2, 3, 4}, inUse, QStringLiteral("taken"), nullptr, &modified), -1);
        QCOMPARE(inUse, 1u);
        QCOMPARE(Read(path), before);

        quint32 second = 77;
        QCOMPARE(sdf.CreateBus({2, 3, 4}, second, QStringLiteral("second"), nullptr, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(second, 77u);
        QCOMPARE(sdf.Reopen(), 0);
        QCOMPARE(Changes(sdf, 77), Changes(sdf, 6));
        // A new id comes after the highest one, not after the one read last.
        quint32 next = 0;
        QCOMPARE(sdf.CreateBus({4, 3}, next, QStringLiteral("cb")), 0);
        QCOMPARE(next, 78u);
    }

    void createBusValues_data()
    {
        QTest::addColumn<QVector<quint32>>("members");
        QTest::addColumn<QVector<int>>("bits");  // per member place: its field's bit, -1 none, -2 "nib != 0"
        QTest::newRow("one bit per member, the first least significant") << QVector<quint32>{4, 2} << QVector<int>{10, 8};
        QTest::newRow("a member listed twice drives its first place only")
            << QVector<quint32>{2, 3, 2} << QVector<int>{8, 9, -1};
        QTest::newRow("a wider member sets its bit while its first byte is not 0")
            << QVector<quint32>{5, 3} << QVector<int>{-2, 9};
    }

    void createBusValues()
    {
        QFETCH(QVector<quint32>, members);
        QFETCH(QVector<int>, bits);
        const QString path = Fixture(QStringLiteral("create-values.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        quint32 bus = 0;
        QCOMPARE(sdf.CreateBus(members, bus, QStringLiteral("bus")), 0);
        QCOMPARE(sdf.Reopen(), 0);

        const QByteArray samples = FixtureSamples();
        QVector<QByteArray> expected;
        for (int t = 0; t < Samples; ++t) {
            const auto* row = reinterpret_cast<const uchar*>(samples.constData()) + t * SampleBytes;
            char value = 0;
            for (int k = 0; k < bits.size(); ++k) {
                bool set = false;
                if (bits[k] == -2)
                    set = Bits(row, 11, 4).at(0) != 0;
                else if (bits[k] >= 0)
                    set = Bits(row, bits[k], 1).at(0) != 0;
                value = char(value | (set ? 1 << k : 0));
            }
            expected.append(QByteArray(1, value));
        }
        QCOMPARE(Changes(sdf, bus), ChangesOf(expected));
    }

    // The bit-reversed copy: 0001 becomes 1000 at the same timestamp.
    // Swapping it gives back its source; swapping the source again gives
    // the copy made before. Neither writes anything.
    void swapBus()
    {
        const QString path = Fixture(QStringLiteral("swap.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        quint32 swapped = 0;
        bool modified = false;
        QCOMPARE(sdf.SwapBus(5, swapped, nullptr, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(swapped, 6u);
        QCOMPARE(sdf.Reopen(), 0);
        QCOMPARE(Describe(sdf.SignalById(6)), QStringLiteral("id 6 kind 8208 'nib' width 4 parent 0 source 5 members []"));
        const QVector<Change> changes = Changes(sdf, 6);
        QCOMPARE(changes.size(), ChangesOf(Field(11, 4)).size());
        // nib counts up every third sample: 0001 from sample 3 on.
        QCOMPARE(changes.at(1), Change(3, QByteArray(1, char(0x8))));
        QCOMPARE(changes.at(2), Change(6, QByteArray(1, char(0x4))));
        QCOMPARE(changes.at(3), Change(9, QByteArray(1, char(0xC))));

        const QByteArray before = Read(path);
        quint32 back = 0;
        QCOMPARE(sdf.SwapBus(6, back, nullptr, &modified), 0);
        QVERIFY(!modified);
        QCOMPARE(back, 5u);
        quint32 same = 0;
        QCOMPARE(sdf.SwapBus(5, same, nullptr, &modified), 0);
        QVERIFY(!modified);
        QCOMPARE(same, 6u);
        QCOMPARE(Read(path), before);
    }

    // The signals an edit adds, read alone (ReadAddedSignals), are what
    // opening the file again gives: the same definitions in the same order,
    // levels and values; and edits on top of them read alike.
    void addedSignalsReadAsAReopenReadsThem_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::newRow("expand") << QStringList{"expand"};
        QTest::newRow("create") << QStringList{"create"};
        QTest::newRow("swap") << QStringList{"swap"};
        QTest::newRow("a bus of the bits of an expanded bus") << QStringList{"expand", "create bits"};
    }
    void addedSignalsReadAsAReopenReadsThem()
    {
        QFETCH(QStringList, edits);
        const QString path = Fixture(QStringLiteral("added-%1.sdf").arg(QTest::currentDataTag()).replace(' ', '-'));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QVector<quint32> bits;
        for (const QString& edit : qAsConst(edits)) {
            bool modified = false;
            quint32 made = 0;
            if (edit == QLatin1String("expand"))
                QCOMPARE(sdf.ExpandBus(1, bits, nullptr, &modified), 0);
            else if (edit == QLatin1String("create"))
                QCOMPARE(sdf.CreateBus({4, 3, 2}, made, QStringLiteral("abc[2..0]"), nullptr, &modified), 0);
            else if (edit == QLatin1String("swap"))
                QCOMPARE(sdf.SwapBus(5, made, nullptr, &modified), 0);
            else
                QCOMPARE(sdf.CreateBus(bits.mid(0, 3), made, QStringLiteral("low"), nullptr, &modified), 0);
            QVERIFY(modified);
            QCOMPARE(sdf.ReadAddedSignals(), 0);
        }
        SdfIntf fresh;
        QCOMPARE(fresh.Open(new SdfFileLocal(path)), 0);
        QStringList read, reopened;
        for (const SdfSignal* signal : sdf.Signals())
            read << Describe(signal) + QStringLiteral(" levels %1").arg(sdf.FoldingLevels(signal->id));
        for (const SdfSignal* signal : fresh.Signals())
            reopened << Describe(signal) + QStringLiteral(" levels %1").arg(fresh.FoldingLevels(signal->id));
        QCOMPARE(read, reopened);
        QVERIFY(read.size() > Layout.size());
        QCOMPARE(sdf.NrOfSamples(), fresh.NrOfSamples());
        for (const SdfSignal* signal : fresh.Signals())
            QCOMPARE(Changes(sdf, signal->id), Changes(fresh, signal->id));
    }

    void refused_data()
    {
        QTest::addColumn<int>("edit");  // 0 create, 1 expand, 2 swap
        QTest::addColumn<QVector<quint32>>("ids");
        QTest::newRow("create without members") << 0 << QVector<quint32>{};
        QTest::newRow("create with an unknown member") << 0 << QVector<quint32>{2, 99};
        QTest::newRow("expand an unknown bus") << 1 << QVector<quint32>{99};
        QTest::newRow("swap an unknown bus") << 2 << QVector<quint32>{99};
    }

    void refused()
    {
        QFETCH(int, edit);
        QFETCH(QVector<quint32>, ids);
        const QString path = Fixture(QStringLiteral("refused.sdf"));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QByteArray before = Read(path);
        quint32 out = 0;
        QVector<quint32> members;
        int result = 0;
        if (edit == 0)
            result = sdf.CreateBus(ids, out, QStringLiteral("x"));
        else if (edit == 1)
            result = sdf.ExpandBus(ids.first(), members);
        else
            result = sdf.SwapBus(ids.first(), out);
        QCOMPARE(result, -1);
        QCOMPARE(out, 0u);
        QVERIFY(members.isEmpty());
        QCOMPARE(Read(path), before);
        QCOMPARE(sdf.Reopen(), 0);
    }

    void noFileOpen()
    {
        SdfIntf sdf;
        quint32 bus = 0;
        bool modified = true;
        QCOMPARE(sdf.CreateBus({1}, bus, QStringLiteral("x"), nullptr, &modified), -1);
        QVERIFY(!modified);
    }

    // A file on the unit is edited by the unit: its answer and the ids it
    // reports come back; a failure gives the code of its last entry.
    void remoteFileAsksTheUnit()
    {
        const QString path = Fixture(QStringLiteral("remote.sdf"));
        {
            SdfIntf local;
            quint32 made = 0;
            QCOMPARE(local.Open(new SdfFileLocal(path)), 0);
            QCOMPARE(local.CreateBus({3, 4}, made, QStringLiteral("bc")), 0);
            QCOMPARE(made, 6u);
        }
        FakeUnit unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        quint32 bus = 0;
        bool modified = false;
        std::atomic<quint8> progress{0};
        QCOMPARE(sdf.CreateBus({2, 3}, bus, QStringLiteral("ab"), &progress, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(bus, 40u);
        QCOMPARE(int(progress.load()), 100);
        QVector<quint32> members = {1, 2};
        QCOMPARE(sdf.ExpandBus(5, members), 0);
        QCOMPARE(members, (QVector<quint32>{41, 42, 43, 44}));
        quint32 swapped = 0;
        QCOMPARE(sdf.SwapBus(5, swapped), 0);
        QCOMPARE(swapped, 45u);
        QCOMPARE(unit.asked, (QStringList{QStringLiteral("create %1 2 0 ab").arg(path),
                                          QStringLiteral("expand %1 5 2").arg(path),
                                          QStringLiteral("swap %1 5 0").arg(path)}));

        unit.failWith = 0x90090006;
        quint32 failed = 0;
        QCOMPARE(sdf.CreateBus({2, 4}, failed, QStringLiteral("ac"), nullptr, &modified), int(0x90090006));
        QVERIFY(modified);
        QCOMPARE(failed, 0u);
        // Edits made already are found in the file without asking.
        quint32 existing = 0;
        QCOMPARE(sdf.CreateBus({3, 4}, existing, QStringLiteral("bc"), nullptr, &modified), 0);
        QVERIFY(!modified);
        QCOMPARE(existing, 6u);
        QCOMPARE(unit.asked.size(), 4);
    }

    // A unit interface without bus edits cannot make them.
    void remoteWithoutBusEdits()
    {
        const QString path = Fixture(QStringLiteral("remote-plain.sdf"));
        FakeRemoteFile files;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &files)), 0);
        quint32 bus = 0;
        QCOMPARE(sdf.CreateBus({2, 3}, bus, QStringLiteral("ab")), -1);
    }
};

ZAR_TEST(SdfBusEditsTest)
#include "tst_sdfbusedits.moc"
