#include "FakeRemoteFile.h"
#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "../fuzz/SdfExercise.h"
#include "common/ZarFile.h"
#include "sdf/CfgFile.h"
#include "sdf/FileDecoders.h"
#include "sdf/SdfBlockCache.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfReadWindow.h"
#include "sdf/SdfResult.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using namespace SdfTestUtil;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A file on this machine whose mappings fail: what an I/O error gives.
class UnmappableLocalFile : public ZarFileLocal
{
public:
    using ZarFileLocal::ZarFileLocal;
    uchar* map(qint64, qint64) override { return nullptr; }
};
constexpr int WideBytes = TenMiBCellBytes;  // 8192-bit signals

DecodeCriteria* Criterion(quint32 id, quint64 first, quint64 last, quint8 level = 0)
{
    auto* c = new DecodeCriteria;
    c->signalId = id;
    c->foldingLevel = level;
    c->firstTimestamp = first;
    c->lastTimestamp = last;
    return c;
}

QString BigFile()
{
    const QString path = Path(QStringLiteral("big.sdf"));
    if (QFile::exists(path))
        return path;
    return WriteTenMiBFile(path) ? path : QString();
}

// clk toggling every 10 samples, 5 per block: blocks at 0, 50, 100, 150.
QString ClockFile(quint64 samples = 200, quint64 captures = 1, quint64 trigger = 0)
{
    const QString path = Path(QStringLiteral("clock-%1-%2-%3.sdf").arg(samples).arg(captures).arg(trigger));
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    SdfTestWriter::Signal clk;
    clk.id = 1;
    clk.name = "clk";
    writer.AddSignal(clk);
    QVector<quint64> ts;
    for (quint64 t = 0; t < 200; t += 10)
        ts.append(t);
    AddToggleBlocks(writer, 1, ts, 5);
    SdfFileInfo info;
    info.nrOfSamples = samples;
    info.nrOfCaptures = captures;
    info.triggerPosition = trigger;
    return writer.Finish(info) ? path : QString();
}

// count 1-bit signals, signal i changing at i % 7 and every 10 samples
// after, three changes a block.
QString ManySignalsFile(int count)
{
    const QString path = Path(QStringLiteral("many-%1.sdf").arg(count));
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    for (int i = 1; i <= count; ++i) {
        SdfTestWriter::Signal signal;
        signal.id = quint32(i);
        signal.name = "s" + QByteArray::number(i);
        writer.AddSignal(signal);
    }
    for (int i = 1; i <= count; ++i) {
        QVector<quint64> ts;
        for (quint64 t = quint64(i % 7); t < 100; t += 10)
            ts.append(t);
        AddToggleBlocks(writer, quint32(i), ts, 3);
    }
    SdfFileInfo info;
    info.nrOfSamples = 100;
    info.nrOfCaptures = 1;
    return writer.Finish(info) ? path : QString();
}

// The value of each signal at t as "timestamp=value", read the one way or
// the other.
QStringList ValuesOneByOne(SdfIntf& sdf, const QVector<quint32>& ids, quint64 t)
{
    QStringList values;
    sdf.SetFoldingLevel(0);
    for (quint32 id : ids) {
        sdf.SelectSignal(id);
        SignalValue* v = sdf.ValueAt(t);
        values << (v ? QStringLiteral("%1=%2").arg(v->Timestamp()).arg(int(*v->Data(0))) : QStringLiteral("none"));
    }
    return values;
}

QStringList ValuesAtOnce(SdfIntf& sdf, const QVector<quint32>& ids, quint64 t)
{
    QStringList values;
    sdf.ValuesAt(ids, t, [&values](int, SignalValue* v) {
        values << (v ? QStringLiteral("%1=%2").arg(v->Timestamp()).arg(int(*v->Data(0))) : QStringLiteral("none"));
        return true;
    });
    return values;
}

QVector<qint64> ChunkLengths(const RemoteFileChunkList& chunks)
{
    QVector<qint64> lengths;
    for (const RemoteFileChunk& c : chunks)
        lengths.append(c.length);
    return lengths;
}

}  // namespace

class SdfIntfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void triggerPositions()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.NextTriggerPosition(0), qint64(-1));  // nothing open
        QCOMPARE(sdf.SamplesPerCapture(), quint64(0));
        QCOMPARE(sdf.Open(new SdfFileLocal(ClockFile(100, 2, 10))), 0);
        QCOMPARE(sdf.SamplesPerCapture(), quint64(50));
        QCOMPARE(sdf.NextTriggerPosition(0), qint64(10));
        QCOMPARE(sdf.NextTriggerPosition(10), qint64(60));
        QCOMPARE(sdf.NextTriggerPosition(59), qint64(60));
        QCOMPARE(sdf.NextTriggerPosition(60), qint64(-1));
        QCOMPARE(sdf.PreviousTriggerPosition(60), qint64(10));
        QCOMPARE(sdf.PreviousTriggerPosition(61), qint64(60));
        QCOMPARE(sdf.PreviousTriggerPosition(10), qint64(-1));
        QCOMPARE(sdf.NextTriggerPosition(-5), qint64(10));
        QCOMPARE(sdf.PreviousTriggerPosition(-5), qint64(-1));
    }

    void openFailureAndReopen()
    {
        const QString path = ClockFile();
        QByteArray good = Read(path);
        QByteArray bad = good;
        bad[0] = char(0x81);
        QVERIFY(!Write(QStringLiteral("reopen.sdf"), bad).isEmpty());
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(Path(QStringLiteral("reopen.sdf")))), int(SdfResult::Corrupt));
        QVERIFY(!sdf.IsOpen());
        QVERIFY(!sdf.WaveConfigFile());
        QVERIFY(sdf.File());
        QVERIFY(!sdf.ValueAt(0));
        QVERIFY(sdf.Signals().isEmpty());
        QCOMPARE(sdf.Unit(), QString());

        Write(QStringLiteral("reopen.sdf"), good);
        QCOMPARE(sdf.Reopen(), 0);
        QVERIFY(sdf.IsOpen());
        QCOMPARE(sdf.WaveConfigFile()->FileName(), Path(QStringLiteral("reopen.cfg")));
        QVERIFY(dynamic_cast<const CfgFileLocal*>(sdf.WaveConfigFile()));
        sdf.Close();
        QVERIFY(!sdf.IsOpen());
        QCOMPARE(sdf.Reopen(), 0);
    }

    // Opening a file checks its wave configuration against its signals: a
    // local one that fails goes; one beside a file on the unit is not
    // checked here.
    void openChecksTheLocalWaveConfiguration_data()
    {
        QTest::addColumn<QByteArray>("wave");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("kept");
        QTest::newRow("matching") << QByteArray("<Wave Name=\"clk\" SignalId=\"1\"/>") << false << true;
        QTest::newRow("another name") << QByteArray("<Wave Name=\"x\" SignalId=\"1\"/>") << false << false;
        QTest::newRow("on the unit") << QByteArray("<Wave Name=\"x\" SignalId=\"1\"/>") << true << true;
    }

    void openChecksTheLocalWaveConfiguration()
    {
        QFETCH(QByteArray, wave);
        QFETCH(bool, remote);
        QFETCH(bool, kept);
        const QString path = ClockFile();
        const QString cfg = SdfIntf::WaveConfigPath(path);
        QVERIFY(!Write(QFileInfo(cfg).fileName(), "<!DOCTYPE SdbCfg>\n<Root>\n " + wave + "\n</Root>\n").isEmpty());
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(remote ? static_cast<SdfFile*>(new SdfFileRemote(path, &unit)) : new SdfFileLocal(path)), 0);
        QCOMPARE(QFile::exists(cfg), kept);
        QFile::remove(cfg);
    }

    void waveConfigPath_data()
    {
        QTest::addColumn<QString>("sdf");
        QTest::addColumn<QString>("cfg");
        QTest::newRow("plain") << "/d/run1.sdf" << "/d/run1.cfg";
        QTest::newRow("twice") << "/d/a.sdf.sdf" << "/d/a.sdf.cfg";
        QTest::newRow("none") << "/d/run1" << "/d/run1cfg";
        QTest::newRow("upper case") << "/d/RUN.SDF" << "/d/RUN.SDFcfg";
    }

    void waveConfigPath()
    {
        QFETCH(QString, sdf);
        QFETCH(QString, cfg);
        QCOMPARE(SdfIntf::WaveConfigPath(sdf), cfg);
    }

    void decodeLocal()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(ClockFile())), 0);
        sdf.Lock(true);
        QVector<DecodeCriteria*> criteria{Criterion(1, 45, 120)};
        QVERIFY(sdf.Decode(criteria));
        QCOMPARE(criteria.size(), 1);
        QCOMPARE(criteria.at(0)->blocks.size(), 3);
        for (quint64 first : {0, 50, 100})
            QVERIFY(sdf.Decoder()->IsCached(1, 0, first));
        QVERIFY(!sdf.Decoder()->IsCached(1, 0, 150));
        qDeleteAll(criteria);

        // Everything cached already: the criterion goes, nothing is read.
        criteria = {Criterion(1, 50, 60), Criterion(1, 120, 180)};
        QVERIFY(sdf.Decode(criteria));
        QCOMPARE(criteria.size(), 1);
        QCOMPARE(criteria.at(0)->blocks.size(), 1);
        qDeleteAll(criteria);

        criteria = {Criterion(9, 0, 10)};  // unknown signal: nothing to read
        QVERIFY(sdf.Decode(criteria));
        QVERIFY(criteria.isEmpty());
        QVector<DecodeCriteria*> none;
        QVERIFY(sdf.Decode(none));
        sdf.Unlock();

        sdf.SelectSignal(1);
        SignalValue* v = sdf.ValueAt(77);
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(70));
        QCOMPARE(sdf.CurrentValue(), v);
        QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(80));
        QCOMPARE(sdf.PreviousTransition()->Timestamp(), quint64(70));
        QCOMPARE(sdf.SeekSignal(1, 70), v);
    }

    // A remote block of 10 MiB is read as 4 + 4 + 2 MiB pieces, and the
    // blocks of every criterion go in one exchange.
    void remoteRangesInOneExchange()
    {
        const QString path = BigFile();
        QVERIFY(!path.isEmpty());
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(path, &unit)), 0);
        QVERIFY(dynamic_cast<const CfgFileRemote*>(sdf.WaveConfigFile()));
        QCOMPARE(static_cast<const CfgFileRemote*>(sdf.WaveConfigFile())->Unit(), &unit);

        sdf.Lock(true);
        QVector<DecodeCriteria*> criteria{Criterion(1, 0, 100), Criterion(2, 0, 100)};
        QVERIFY(sdf.Decode(criteria));
        QCOMPARE(unit.exchanges.size(), 1);
        const RemoteFileChunkList& chunks = unit.exchanges.first();
        QCOMPARE(ChunkLengths(chunks), (QVector<qint64>{4 * MiB, 4 * MiB, 2 * MiB, 4 * MiB, 4 * MiB, 2 * MiB}));
        QCOMPARE(chunks.at(0).offset, qint64(1024));
        QCOMPARE(chunks.at(1).offset, qint64(1024 + 4 * MiB));
        QCOMPARE(chunks.at(2).offset, qint64(1024 + 8 * MiB));
        for (const RemoteFileChunk& c : chunks)
            QCOMPARE(c.destinations.size(), 1);
        qDeleteAll(criteria);

        // Held: both blocks stay although they pass the limit together.
        SdfBlockCache* cache = sdf.Decoder()->Cache();
        QVERIFY(cache->TotalSize() > SdfBlockCache::SizeLimit);
        QVERIFY(sdf.Decoder()->IsCached(1, 0, 0));
        QVERIFY(sdf.Decoder()->IsCached(2, 0, 0));
        sdf.SelectSignal(2);
        SignalValue* v = sdf.ValueAt(5000);
        QVERIFY(v);
        QCOMPARE(v->Timestamp(), quint64(5000));
        QCOMPARE(int(v->Data(0)[WideBytes - 1]), int(char(5000 * 2)));
        const int mapsBefore = unit.mapCalls;
        sdf.Unlock();
        QCOMPARE(unit.mapCalls, mapsBefore);

        // Released: down to the limit at once, keeping the block in use.
        QVERIFY(cache->TotalSize() <= SdfBlockCache::EvictTarget);
        QVERIFY(sdf.Decoder()->IsCached(2, 0, 0));
        QVERIFY(!sdf.Decoder()->IsCached(1, 0, 0));
    }

    // A failed ranges exchange is reported and nothing of it is decoded or
    // cached; the next exchange works normally.
    void failedRemoteRead()
    {
        FakeRemoteFile unit;
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(ClockFile(), &unit)), 0);
        sdf.Lock(false);
        unit.failChunks = true;
        QVector<DecodeCriteria*> criteria{Criterion(1, 0, 199)};
        QVERIFY(!sdf.Decode(criteria));
        QCOMPARE(unit.exchanges.size(), 1);
        QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 0);
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs.first().at(0).toString().contains(QStringLiteral("Failed to read remote file ranges.")));
        qDeleteAll(criteria);

        unit.failChunks = false;
        criteria = {Criterion(1, 0, 199)};
        QVERIFY(sdf.Decode(criteria));
        QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 4);
        qDeleteAll(criteria);
        sdf.SelectSignal(1);
        const int maps = unit.mapCalls;
        QCOMPARE(sdf.ValueAt(95)->Timestamp(), quint64(90));
        QCOMPARE(unit.mapCalls, maps);  // served from the cache
        sdf.Unlock();
    }

    void failedRemoteBlock()
    {
        FakeRemoteFile unit;
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(ClockFile(), &unit)), 0);
        sdf.SelectSignal(1);
        QVERIFY(sdf.ValueAt(10));
        unit.failMap = true;
        QVERIFY(!sdf.ValueAt(60));  // its block cannot be read
        QCOMPARE(logs.size(), 1);
        unit.failMap = false;
        QCOMPARE(sdf.ValueAt(60)->Timestamp(), quint64(60));
    }

    // Reading ranges from the unit reads cached blocks again; the value and
    // the cursor bound to such a block move onto its new entries.
    void remoteRereadKeepsBoundValue()
    {
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(ClockFile(), &unit)), 0);
        sdf.Lock(false);
        sdf.SelectSignal(1);
        SignalValue* v = sdf.ValueAt(70);
        QVERIFY(v);
        const uchar* before = v->CellPointer();
        QVector<DecodeCriteria*> criteria{Criterion(1, 60, 120)};
        QVERIFY(sdf.Decode(criteria));
        QCOMPARE(criteria.size(), 1);
        QCOMPARE(criteria.at(0)->blocks.size(), 2);  // 50 (again) and 100
        qDeleteAll(criteria);
        QVERIFY(v->CellPointer() != before);
        QCOMPARE(v->Timestamp(), quint64(70));
        QCOMPARE(int(*v->Data(0)), 1);
        QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(80));
        QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(90));
        QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(100));
        sdf.Unlock();
    }

    // The values of a great many signals at one sample, read at once from
    // a local file or through the cache from one on the unit, are those
    // read signal by signal (the block starting there, else the one before,
    // else the first), in the order asked; visit can stop the walk. Nothing
    // stays behind for each signal: the cache goes back under its limit.
    void valuesOfManySignalsAtOnce_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("local") << false;
        QTest::newRow("on the unit") << true;
    }
    void valuesOfManySignalsAtOnce()
    {
        QFETCH(bool, remote);
        constexpr int Count = 40000;
        const QString path = ManySignalsFile(Count);
        QVERIFY(!path.isEmpty());
        FakeRemoteFile unit;
        SdfIntf sdf;
        QCOMPARE(sdf.Open(remote ? static_cast<SdfFile*>(new SdfFileRemote(path, &unit)) : new SdfFileLocal(path)), 0);
        sdf.Lock(false);
        QVector<quint32> ids;
        for (int i = Count; i >= 1; i -= 3)  // not in file order
            ids.append(quint32(i));
        ids.append(quint32(Count + 5));  // no such signal
        for (quint64 t : {quint64(0), quint64(3), quint64(20), quint64(33), quint64(1000)}) {
            const QStringList expected = ValuesOneByOne(sdf, ids, t);
            QCOMPARE(expected.last(), QStringLiteral("none"));
            QCOMPARE(ValuesAtOnce(sdf, ids, t), expected);
        }
        QVERIFY(sdf.Decoder()->Cache()->TotalSize() <= SdfBlockCache::SizeLimit);
        int visited = 0;
        sdf.ValuesAt(ids, 20, [&visited](int i, SignalValue*) { return ++visited, i < 9; });
        QCOMPARE(visited, 10);
        sdf.Unlock();
    }

    // A read that fails while the file is opened, whichever section it
    // meets, reports a file that cannot be read (-1), never a damaged one.
    void unreadableWhileOpening()
    {
        FakeRemoteFile unit;
        {
            SdfIntf sdf;
            QCOMPARE(sdf.Open(new SdfFileRemote(ClockFile(), &unit)), 0);
        }
        const int maps = unit.mapCalls;
        QVERIFY(maps >= 3);  // header, index section, info section
        for (int failing = 0; failing < maps; ++failing) {
            FakeRemoteFile failingUnit;
            failingUnit.failMapFrom = failing;
            SdfIntf sdf;
            const int result = sdf.Open(new SdfFileRemote(ClockFile(), &failingUnit));
            QVERIFY2(result == -1, qPrintable(QStringLiteral("map %1 failing gives %2").arg(failing).arg(result)));
            QVERIFY(!sdf.IsOpen());
        }
    }

    // Only a unit that stopped answering makes an unreadable header or info
    // section "could not be read"; on a local file they are damaged.
    void localSectionsThatCannotBeMappedAreDamaged()
    {
        UnmappableLocalFile file(ClockFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        SdfReadWindow window(&file);
        QVERIFY(window.FileSize() > 0);
        FileHeaderDecoder header(&window);
        QCOMPARE(header.Decode(), SdfResult::Corrupt);
        SdfFileInfo info;
        FileInfoDecoder infoDecoder(&window, &info);
        QCOMPARE(infoDecoder.Decode(0), SdfResult::Corrupt);
    }

    void unitNotSet()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(ClockFile())), int(SdfResult::Failed));
    }

    // The fuzzer's seeds are sound files; the inputs it once broke the
    // reader with must open or be refused, and walk, without harm, the same
    // from the disk and from the unit.
    void fuzzSeedsAndFindings()
    {
        const QDir seeds(ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus"));
        QVERIFY(!seeds.entryList(QDir::Files).isEmpty());
        for (const QString& name : seeds.entryList(QDir::Files)) {
            const SdfExerciseResult result =
                SdfExerciseBytes(Read(seeds.filePath(name)), Path(QStringLiteral("seed.sdf")));
            QCOMPARE(result.local, 0);
            QCOMPARE(result.remote, 0);
        }
        const QDir findings(ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/fuzz"));
        for (const QString& name : findings.entryList(QDir::Files)) {
            const SdfExerciseResult result =
                SdfExerciseBytes(Read(findings.filePath(name)), Path(QStringLiteral("finding.sdf")));
            QCOMPARE(result.local, result.remote);
        }
    }
};

ZAR_TEST(SdfIntfTest)
#include "tst_sdfintf.moc"
