// Signal database files in the storage of a stand-in unit process, read
// through the access object over the unit's remote file operations, and
// compared with the same files read from the local disk.

#include "StandinFixture.h"

#include "../sdf/SdfTestUtil.h"

#include "common/RemoteFileIntf.h"
#include "sdf/SdfBlockCache.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalValue.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcRemoteFiles.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

using namespace StandinFixture;
using namespace SdfTestUtil;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString SdfFolder = QStringLiteral("HOME/sdf/");

// ---------------------------------------------------------------------------
// The multi-signal file: five signals of several kinds and widths over two
// captures, with folding levels, in blocks small enough that walks cross
// block ends. Blocks are written signal by signal and level by level, so the
// blocks of one signal and level lie next to each other in the file.

constexpr quint64 MultiSamples = 40000;

quint64 Clk(quint64 t)
{
    return (t / 3) & 1;
}
quint64 Count(quint64 t)
{
    return (t / 7) & 0xFFF;
}
quint64 Bit0(quint64 t)
{
    return Count(t) & 1;
}
quint64 Pair(quint64 t)
{
    return Clk(t) | (Bit0(t) << 1);
}
// 100 bits: every byte moves when the value does; the top byte holds 4 bits.
QByteArray Wide(quint64 t)
{
    QByteArray cell(13, '\0');
    for (int i = 0; i < cell.size(); ++i)
        cell[i] = char(quint8((t / 250) * 7 + quint64(i) * 31));
    cell[12] = char(cell.at(12) & 0x0F);
    return cell;
}

// Level-0 blocks of the value changes, perBlock entries each.
void AddRaw(SdfTestWriter& writer, quint32 id, const std::function<QByteArray(quint64)>& value, int perBlock)
{
    QVector<quint64> ts;
    QVector<QByteArray> cells;
    auto flush = [&]() {
        if (ts.isEmpty())
            return;
        writer.AddBlock(id, 0, ts.first(), quint32(ts.size()), SdfTestWriter::EncodeBlock(ts, cells));
        ts.clear();
        cells.clear();
    };
    QByteArray last;
    for (quint64 t = 0; t < MultiSamples; ++t) {
        const QByteArray v = value(t);
        if (t != 0 && v == last)
            continue;
        last = v;
        ts.append(t);
        cells.append(v);
        if (ts.size() == perBlock)
            flush();
    }
    flush();
}

// Folded cells of one level: one per span of 16^level samples.
void AddFolded(SdfTestWriter& writer, quint32 id, int width, quint64 (*value)(quint64), quint8 level, int perBlock)
{
    const quint64 span = quint64(1) << (4 * level);
    const int bytes = (width + 7) / 8;
    QVector<quint64> ts;
    QVector<QByteArray> cells;
    auto flush = [&]() {
        if (ts.isEmpty())
            return;
        writer.AddBlock(id, level, ts.first(), quint32(ts.size()), SdfTestWriter::EncodeBlock(ts, cells));
        ts.clear();
        cells.clear();
    };
    for (quint64 start = 0; start < MultiSamples; start += span) {
        const quint64 end = qMin(start + span, MultiSamples);
        const quint64 first = value(start);
        quint64 low = first, high = first, last = first;
        bool changed = false;
        for (quint64 t = start; t < end; ++t) {
            const quint64 v = value(t);
            changed = changed || v != last;
            last = v;
            low = qMin(low, v);
            high = qMax(high, v);
        }
        ts.append(start);
        if (width == 1)
            cells.append(QByteArray(1, char((first & 1) | ((last & 1) << 1) | (changed ? 4 : 0))));
        else
            cells.append(Cell(first, bytes) + Cell(last, bytes) + Cell(low, bytes) + Cell(high, bytes));
        if (ts.size() == perBlock)
            flush();
    }
    flush();
}

bool WriteMultiSignalFile(const QString& path)
{
    SdfTestWriter writer;
    if (!writer.Open(path))
        return false;
    auto define = [&writer](quint32 id, quint32 kind, quint32 width, const QByteArray& name, quint32 related = 0,
                            const QVector<quint32>& members = {}) {
        SdfTestWriter::Signal s;
        s.id = id;
        s.kind = kind;
        s.width = width;
        s.name = name;
        s.related = related;
        s.members = members;
        writer.AddSignal(s);
    };
    define(1, 1, 1, "clk");
    define(2, 2, 12, "count");
    define(3, 2, 100, "wide");
    define(4, 4, 1, "count[0]", 2);
    define(5, 8, 2, "pair", 0, {1, 4});

    AddRaw(writer, 1, [](quint64 t) { return Cell(Clk(t), 1); }, 500);
    AddFolded(writer, 1, 1, Clk, 1, 200);
    AddFolded(writer, 1, 1, Clk, 2, 200);
    AddRaw(writer, 2, [](quint64 t) { return Cell(Count(t), 2); }, 300);
    for (quint8 level : {1, 2, 3})
        AddFolded(writer, 2, 12, Count, level, 100);
    AddRaw(writer, 3, Wide, 50);
    AddRaw(writer, 4, [](quint64 t) { return Cell(Bit0(t), 1); }, 400);
    AddRaw(writer, 5, [](quint64 t) { return Cell(Pair(t), 1); }, 400);

    SdfFileInfo info;
    info.nrOfSamples = MultiSamples;
    info.nrOfCaptures = 2;
    info.triggerPosition = 1000;
    info.unit = QStringLiteral("ns");
    return writer.Finish(info);
}

// ---------------------------------------------------------------------------

// Passes every operation on to the unit's file operations and notes the
// ranges exchanges and block maps that the reader asks for.
class CountingRemoteFile : public RemoteFileIntf
{
public:
    explicit CountingRemoteFile(RemoteFileIntf* inner) : inner(inner) {}

    ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override
    {
        return inner->Open(fileName, openMode, handle);
    }
    ZarRes Close(qint32 handle) override { return inner->Close(handle); }
    ZarRes IsOpen(qint32 handle, bool& isOpen) override { return inner->IsOpen(handle, isOpen); }
    ZarRes Size(const QString& fileName, qint64& size) override { return inner->Size(fileName, size); }
    ZarRes Exists(const QString& fileName, bool& exists) override { return inner->Exists(fileName, exists); }
    ZarRes Remove(const QString& fileName) override { return inner->Remove(fileName); }
    ZarRes Read(qint32 handle, char* destination, qint64& count) override
    {
        return inner->Read(handle, destination, count);
    }
    ZarRes Write(qint32 handle, const char* data, qint64& count) override
    {
        return inner->Write(handle, data, count);
    }
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override
    {
        {
            QMutexLocker lock(&mutex);
            maps.append({offset, size});
        }
        Entering();
        return inner->Map(handle, offset, size, destination);
    }
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override
    {
        {
            QMutexLocker lock(&mutex);
            exchanges.append(chunks);
        }
        Entering();
        return inner->ReadChunks(handle, chunks);
    }

    void Reset()
    {
        QMutexLocker lock(&mutex);
        maps.clear();
        exchanges.clear();
        entered = false;
        onFirstRead = nullptr;
    }
    QList<RemoteFileChunkList> Exchanges()
    {
        QMutexLocker lock(&mutex);
        return exchanges;
    }
    int MapCount()
    {
        QMutexLocker lock(&mutex);
        return maps.size();
    }

    // Set when a map or a ranges exchange begins; the first one runs
    // onFirstRead (on the reading thread) before it goes to the unit.
    std::atomic<bool> entered{false};
    std::function<void()> onFirstRead;

private:
    void Entering()
    {
        if (!entered.exchange(true) && onFirstRead)
            onFirstRead();
    }

    RemoteFileIntf* inner;
    QMutex mutex;
    QVector<QPair<qint64, qint64>> maps;
    QList<RemoteFileChunkList> exchanges;
};

// Holds the access object's lock for a scope, as the viewers' threads do.
class Held
{
public:
    explicit Held(SdfIntf& sdf, bool holdCache = false) : sdf(sdf) { sdf.Lock(holdCache); }
    ~Held() { sdf.Unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    SdfIntf& sdf;
};

using Range = QPair<qint64, qint64>;  // offset, length

QVector<Range> Ranges(const RemoteFileChunkList& chunks)
{
    QVector<Range> ranges;
    for (const RemoteFileChunk& c : chunks)
        ranges.append({c.offset, c.length});
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// The FileMap requests that the unit logged after byte `from` of its log,
// sorted: what reached the unit over the wire.
QVector<Range> WireMaps(const DruneStandinProcess& unit, qint64 from)
{
    QVector<Range> ranges;
    QFile log(unit.LogFile());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return ranges;
    static const QRegularExpression line(QStringLiteral("FileMap handle=\\d+ offset=(\\d+) length=(\\d+)"));
    auto it = line.globalMatch(QString::fromUtf8(log.readAll()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ranges.append({m.captured(1).toLongLong(), m.captured(2).toLongLong()});
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

qint64 LogSize(const DruneStandinProcess& unit)
{
    return QFileInfo(unit.LogFile()).size();
}

DecodeCriteria* Criterion(quint32 id, quint64 first, quint64 last, quint8 level = 0)
{
    auto* c = new DecodeCriteria;
    c->signalId = id;
    c->foldingLevel = level;
    c->firstTimestamp = first;
    c->lastTimestamp = last;
    return c;
}

QString Text(SignalValue* value, int width, bool folded)
{
    if (!value)
        return QStringLiteral("none");
    QString out = QString::number(value->Timestamp());
    QString text;
    const QVector<int> which = folded ? QVector<int>{SignalValue::First, SignalValue::Last, SignalValue::Changed,
                                                     SignalValue::Smallest, SignalValue::Largest}
                                      : QVector<int>{SignalValue::Value};
    for (int w : which) {
        out += QLatin1Char(' ') + value->ToString(text, w, SignalValue::Hexadecimal);
        if (width <= 16)
            out += QLatin1Char('/') + value->ToString(text, w, SignalValue::Binary);
    }
    return out;
}

// Everything a viewer reads from the file: its information, its signals,
// and for every signal and level the values at spread positions, value
// changes both ways across block ends, and ranges decoded ahead.
QStringList Dump(SdfIntf& sdf, int steps)
{
    QStringList out;
    Held held(sdf);
    const quint64 samples = sdf.NrOfSamples();
    out << QStringLiteral("info %1 %2 %3 %4 %5")
               .arg(samples)
               .arg(sdf.NrOfCaptures())
               .arg(sdf.TriggerPosition())
               .arg(sdf.Unit())
               .arg(sdf.TimeUnitsPerSecond());
    for (qint64 p : {qint64(0), qint64(samples / 2), qint64(samples)})
        out << QStringLiteral("trigger %1 %2").arg(sdf.NextTriggerPosition(p)).arg(sdf.PreviousTriggerPosition(p));
    QVector<quint32> ids;
    for (const SdfSignal* s : sdf.Signals()) {
        QStringList members;
        for (quint32 m : s->memberOrder)
            members << QString::number(m);
        out << QStringLiteral("signal %1 kind %2 parent %3 width %4 name %5 members %6")
                   .arg(s->id)
                   .arg(s->kind)
                   .arg(s->parentId)
                   .arg(s->width)
                   .arg(s->name, members.join(QLatin1Char(',')));
        if (!ids.contains(s->id))
            ids.append(s->id);
    }
    for (quint32 id : qAsConst(ids)) {
        const int width = sdf.SignalById(id)->width;
        for (int level = 0; level <= sdf.FoldingLevels(id); ++level) {
            const bool folded = level > 0;
            const QString key = QStringLiteral("%1/%2 ").arg(id).arg(level);
            // A range ahead first, as painting does, then positioning and
            // walks that load the blocks around it one by one.
            QVector<DecodeCriteria*> ahead{Criterion(id, samples / 3, samples / 3 + 100, quint8(level))};
            out << key + QStringLiteral("decode ahead %1").arg(sdf.Decode(ahead));
            qDeleteAll(ahead);
            sdf.SelectSignal(id);
            sdf.SetFoldingLevel(quint8(level));
            for (int k = 0; k <= 8; ++k) {
                const quint64 at = samples * quint64(k) / 8;
                out << key + QStringLiteral("at %1: ").arg(at) + Text(sdf.ValueAt(at), width, folded);
            }
            sdf.ValueAt(0);
            for (int i = 0; i < steps; ++i) {
                SignalValue* v = sdf.NextTransition();
                out << key + QStringLiteral("next ") + Text(v, width, folded);
                if (!v)
                    break;
            }
            sdf.ValueAt(samples);
            for (int i = 0; i < steps; ++i) {
                SignalValue* v = sdf.PreviousTransition();
                out << key + QStringLiteral("previous ") + Text(v, width, folded);
                if (!v)
                    break;
            }
            QVector<DecodeCriteria*> criteria{Criterion(id, 0, samples, quint8(level)),
                                              Criterion(id, samples / 3, samples / 3 + 100, quint8(level))};
            out << key + QStringLiteral("decode %1").arg(sdf.Decode(criteria));
            qDeleteAll(criteria);
            out << key + QStringLiteral("after decode ") + Text(sdf.ValueAt(samples / 3 + 50), width, folded);
            for (int i = 0; i < 5; ++i)
                out << key + QStringLiteral("then ") + Text(sdf.NextTransition(), width, folded);
        }
    }
    return out;
}

bool CopyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The blocks of one signal and level, by first timestamp.
QVector<SdfBlockEntry> Blocks(const QString& localPath, quint32 id, quint8 level)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(localPath);
    QVector<SdfBlockEntry> blocks;
    if (decoder.Open(&file) != 0)
        return blocks;
    DecodeCriteria all;
    all.signalId = id;
    all.foldingLevel = level;
    all.lastTimestamp = std::numeric_limits<quint64>::max();
    decoder.SelectBlocks(all);
    for (const SdfBlockEntry* b : qAsConst(all.blocks))
        blocks.append(*b);
    return blocks;
}

QString LogText(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& args : spy)
        lines << args.at(0).toString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

class SdfRemoteTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DcGrpcClient> client;
    DcRemoteFiles files;
    std::unique_ptr<CountingRemoteFile> counting;
    QString localFolder;

    QString Local(const QString& name) const { return localFolder + QLatin1Char('/') + name; }

    // Places a local file into the storage of the given unit as HOME/sdf/name.
    static bool Put(const DruneStandinProcess& target, const QString& localPath, const QString& name)
    {
        return CopyFile(localPath, target.HomeFolder() + QStringLiteral("/sdf/") + name);
    }

    // A unit of its own, with the files in its storage and a client logged
    // in to it; for the cases that stop or end the unit.
    struct OwnUnit
    {
        std::unique_ptr<DruneStandinProcess> unit;
        std::unique_ptr<DcGrpcClient> client;
        DcRemoteFiles files;
        std::unique_ptr<CountingRemoteFile> counting;
    };
    bool StartOwnUnit(OwnUnit& own, const QString& name)
    {
        own.unit = Start(name);
        if (!own.unit)
            return false;
        for (const QString& file : {QStringLiteral("multi.sdf"), QStringLiteral("big.sdf")}) {
            if (!Put(*own.unit, Local(file), file))
                return false;
        }
        ZarRes res;
        own.client = Connect(*own.unit, UserName, UserPassword, &res);
        if (res.HasError()) {
            qWarning("login failed: %s", qPrintable(Text(res)));
            return false;
        }
        own.files.SetClient(own.client.get());
        own.counting = std::make_unique<CountingRemoteFile>(&own.files);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        localFolder = ZarTest::ScratchDir() + QStringLiteral("/local");
        QVERIFY(QDir().mkpath(localFolder));
        QVERIFY(!Write(QStringLiteral("local/example.sdf"), WorkedExample()).isEmpty());
        QVERIFY(WriteTenMiBFile(Local(QStringLiteral("big.sdf"))));
        QVERIFY(WriteMultiSignalFile(Local(QStringLiteral("multi.sdf"))));

        QJsonObject config = Config();
        config[QStringLiteral("traceFileMaps")] = true;
        unit = Start(QStringLiteral("unit"), config);
        QVERIFY(unit);
        for (const QString& name :
             {QStringLiteral("example.sdf"), QStringLiteral("big.sdf"), QStringLiteral("multi.sdf")})
            QVERIFY(Put(*unit, Local(name), name));
        ZarRes res;
        client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        files.SetClient(client.get());
        counting = std::make_unique<CountingRemoteFile>(&files);
    }
    void cleanupTestCase()
    {
        counting.reset();
        client.reset();
        unit.reset();
    }
    void init() { counting->Reset(); }

    // Every value, value change and range comes out of the unit as it does
    // from the local disk.
    void sameAsLocal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("steps");
        QTest::newRow("worked example") << "example.sdf" << 10;
        QTest::newRow("10 MiB blocks") << "big.sdf" << 200;
        QTest::newRow("several signals and levels") << "multi.sdf" << 1200;
    }
    void sameAsLocal()
    {
        QFETCH(QString, name);
        QFETCH(int, steps);
        SdfIntf local;
        QCOMPARE(local.Open(new SdfFileLocal(Local(name))), 0);
        SdfIntf remote;
        QSignalSpy logs(&remote, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(remote.Open(new SdfFileRemote(SdfFolder + name, counting.get())), 0);
        const QStringList expected = Dump(local, steps);
        const QStringList got = Dump(remote, steps);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        QVERIFY2(logs.isEmpty(), qPrintable(LogText(logs)));
        QVERIFY(!counting->Exchanges().isEmpty());  // ranges came in exchanges
    }

    // The values themselves, not only their agreement.
    void knownValues()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("example.sdf"), counting.get())), 0);
        QCOMPARE(sdf.Signals().size(), 1);
        const SdfSignal* clk = sdf.SignalById(1);
        QVERIFY(clk);
        QCOMPARE(clk->name, QStringLiteral("clk"));
        QCOMPARE(clk->kind, 1);
        QCOMPARE(clk->width, 1);
        QString text;
        {
            Held held(sdf);
            sdf.SelectSignal(1);
            QCOMPARE(sdf.ValueAt(0)->ToString(text, SignalValue::Value, SignalValue::Binary), QStringLiteral("0"));
            QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(1));
            QCOMPARE(sdf.CurrentValue()->ToString(text, SignalValue::Value, SignalValue::Binary),
                     QStringLiteral("1"));
            QCOMPARE(sdf.NextTransition()->Timestamp(), quint64(2));
            QVERIFY(!sdf.NextTransition());
        }

        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("multi.sdf"), counting.get())), 0);
        {
            Held held(sdf);
            for (quint64 t : {quint64(0), quint64(7), quint64(12345), MultiSamples - 1}) {
                sdf.SelectSignal(1);
                QCOMPARE(sdf.ValueAt(t)->ToString(text, SignalValue::Value, SignalValue::Unsigned),
                         QString::number(Clk(t)));
                sdf.SelectSignal(2);
                QCOMPARE(sdf.ValueAt(t)->ToString(text, SignalValue::Value, SignalValue::Unsigned),
                         QString::number(Count(t)));
                sdf.SelectSignal(5);
                QCOMPARE(sdf.ValueAt(t)->ToString(text, SignalValue::Value, SignalValue::Unsigned),
                         QString::number(Pair(t)));
            }
            sdf.SelectSignal(2);
            sdf.SetFoldingLevel(3);
            SignalValue* span = sdf.ValueAt(4096 * 2 + 5);
            QCOMPARE(span->Timestamp(), quint64(4096 * 2));
            QCOMPARE(span->ToString(text, SignalValue::Smallest, SignalValue::Unsigned),
                     QString::number(Count(4096 * 2)));
            QCOMPARE(span->ToString(text, SignalValue::Largest, SignalValue::Unsigned),
                     QString::number(Count(4096 * 3 - 1)));
        }
    }

    // A block of 10 MiB travels as 4 + 4 + 2 MiB in one ranges exchange,
    // and the unit gets exactly those three requests.
    void tenMiBBlockInOneExchange()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("big.sdf"), counting.get())), 0);
        counting->Reset();
        const qint64 mark = LogSize(*unit);
        {
            Held held(sdf, true);
            QVector<DecodeCriteria*> criteria{Criterion(1, 0, 100)};
            QVERIFY(sdf.Decode(criteria));
            qDeleteAll(criteria);
            QCOMPARE(counting->Exchanges().size(), 1);
            QCOMPARE(counting->MapCount(), 0);
            const QVector<Range> expected{{1024, 4 * MiB}, {1024 + 4 * MiB, 4 * MiB}, {1024 + 8 * MiB, 2 * MiB}};
            QCOMPARE(Ranges(counting->Exchanges().first()), expected);
            QCOMPARE(WireMaps(*unit, mark), expected);
            QVERIFY(sdf.Decoder()->IsCached(1, 0, 0));

            // Served from the cache: nothing more reaches the unit.
            sdf.SelectSignal(1);
            SignalValue* v = sdf.ValueAt(5000);
            QVERIFY(v);
            QCOMPARE(v->Timestamp(), quint64(5000));
            QCOMPARE(int(v->Data(0)[TenMiBCellBytes - 1]), int(quint8(5000 % 256)));
            QCOMPARE(counting->MapCount(), 0);
            QCOMPARE(counting->Exchanges().size(), 1);
        }

        // The block of the other signal, loaded by positioning rather than
        // ahead, is mapped in the same pieces.
        const qint64 mark2 = LogSize(*unit);
        {
            Held held(sdf);
            sdf.SelectSignal(2);
            QVERIFY(sdf.ValueAt(7));
        }
        QCOMPARE(counting->MapCount(), 1);
        const qint64 second = 1024 + 10 * MiB;
        QCOMPARE(WireMaps(*unit, mark2),
                 (QVector<Range>{{second, 4 * MiB}, {second + 4 * MiB, 4 * MiB}, {second + 8 * MiB, 2 * MiB}}));
    }

    // Neighbouring blocks that the reader groups into one request reach the
    // unit as that one request, not one per block.
    void neighbouringBlocksTravelTogether()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("multi.sdf"), counting.get())), 0);
        counting->Reset();
        const qint64 mark = LogSize(*unit);
        {
            Held held(sdf);
            QVector<DecodeCriteria*> criteria{Criterion(1, 0, MultiSamples), Criterion(2, 0, MultiSamples),
                                              Criterion(2, 0, MultiSamples, 1)};
            QVERIFY(sdf.Decode(criteria));
            qDeleteAll(criteria);
        }
        QCOMPARE(counting->Exchanges().size(), 1);
        const RemoteFileChunkList chunks = counting->Exchanges().first();
        // clk's level-0 blocks lie together, and so do count's levels 0 and 1.
        QCOMPARE(chunks.size(), 2);
        QCOMPARE(chunks.at(0).destinations.size(), Blocks(Local(QStringLiteral("multi.sdf")), 1, 0).size());
        QCOMPARE(WireMaps(*unit, mark), Ranges(chunks));
        for (quint32 id : {1u, 2u}) {
            for (const SdfBlockEntry& b : Blocks(Local(QStringLiteral("multi.sdf")), id, 0))
                QVERIFY(sdf.Decoder()->IsCached(id, 0, b.firstTimestamp));
        }
    }

    // A file cut short while it is open: the exchange that meets the cut
    // fails as a whole, is reported, and nothing of it is decoded or cached,
    // not even the blocks whose bytes did arrive.
    void cutShortWhileOpen()
    {
        const QString stored = unit->HomeFolder() + QStringLiteral("/sdf/cut.sdf");
        QVERIFY(CopyFile(Local(QStringLiteral("multi.sdf")), stored));
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("cut.sdf"), counting.get())), 0);
        const QVector<SdfBlockEntry> counts = Blocks(Local(QStringLiteral("multi.sdf")), 2, 0);
        QVERIFY(counts.size() > 4);
        const SdfBlockEntry cut = counts.at(counts.size() / 2);
        QVERIFY(QFile::resize(stored, qint64(cut.offset) + 10));

        counting->Reset();
        const qint64 mark = LogSize(*unit);
        {
            Held held(sdf);
            QVector<DecodeCriteria*> criteria{Criterion(1, 0, MultiSamples), Criterion(2, 0, MultiSamples)};
            QVERIFY(!sdf.Decode(criteria));
            qDeleteAll(criteria);
            QCOMPARE(counting->Exchanges().size(), 1);
            QCOMPARE(WireMaps(*unit, mark).size(), 2);  // clk's request succeeded, count's did not
            QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 0);
            QCOMPARE(logs.size(), 1);
            QVERIFY2(logs.first().at(0).toString().contains(ZarRes::ErrorText(DcErr::FileMap)),
                     qPrintable(LogText(logs)));
            QCOMPARE(logs.first().at(1).value<ZarLog::MessageType>(), ZarLog::Error);

            // A block behind the cut gives no value; one before it still reads.
            sdf.SelectSignal(2);
            QVERIFY(!sdf.ValueAt(cut.firstTimestamp + 1));
            QVERIFY(!sdf.Decoder()->IsCached(2, 0, cut.firstTimestamp));
            QCOMPARE(logs.size(), 2);
            SignalValue* before = sdf.ValueAt(counts.first().firstTimestamp + 20);
            QVERIFY(before);
            QString text;
            QCOMPARE(before->ToString(text, SignalValue::Value, SignalValue::Unsigned), QString::number(Count(20)));
        }
    }

    // A file removed while open: the unit keeps the open file readable (as
    // its file system does), so reads go on giving the file's own values or
    // none, never others; opening it again is refused.
    void removedWhileOpen()
    {
        QVERIFY(Put(*unit, Local(QStringLiteral("multi.sdf")), QStringLiteral("gone.sdf")));
        SdfIntf local;
        QCOMPARE(local.Open(new SdfFileLocal(Local(QStringLiteral("multi.sdf")))), 0);
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("gone.sdf"), counting.get())), 0);
        VERIFY_OK(files.Remove(SdfFolder + QStringLiteral("gone.sdf")));
        QVERIFY(!QFileInfo::exists(unit->HomeFolder() + QStringLiteral("/sdf/gone.sdf")));

        {
            Held held(sdf);
            Held localHeld(local);
            QString a, b;
            for (quint32 id : {1u, 2u, 3u}) {
                sdf.SelectSignal(id);
                local.SelectSignal(id);
                for (quint64 t = 0; t < MultiSamples; t += 3333) {
                    SignalValue* got = sdf.ValueAt(t);
                    if (got)
                        QCOMPARE(got->ToString(a, SignalValue::Value, SignalValue::Hexadecimal),
                                 local.ValueAt(t)->ToString(b, SignalValue::Value, SignalValue::Hexadecimal));
                }
            }
        }

        QCOMPARE(sdf.Reopen(), -1);
        QVERIFY(!sdf.IsOpen());
        QVERIFY(!sdf.ValueAt(0));
        QVERIFY(!logs.isEmpty());
        QVERIFY2(logs.last().at(0).toString().contains(QStringLiteral("gone.sdf")), qPrintable(LogText(logs)));
    }

    // The unit dies while a read is on its way: the read ends with an error,
    // nothing of it is decoded or cached, and later reads fail too.
    void unitKilledMidRead_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("header read while opening") << 0;
        QTest::newRow("ranges read ahead") << 1;
        QTest::newRow("10 MiB block loaded by positioning") << 2;
    }
    void unitKilledMidRead()
    {
        QFETCH(int, what);
        OwnUnit own;
        QVERIFY(StartOwnUnit(own, QStringLiteral("killed-%1").arg(what)));
        const QString path = SdfFolder + (what == 2 ? QStringLiteral("big.sdf") : QStringLiteral("multi.sdf"));
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        if (what != 0)
            QCOMPARE(sdf.Open(new SdfFileRemote(path, own.counting.get())), 0);

        // The first read stops the unit before it goes out, so that it
        // cannot finish before the unit is gone; the unit ends while the
        // reading thread waits for it.
        own.counting->Reset();
        DruneStandinProcess* target = own.unit.get();
        own.counting->onFirstRead = [target]() { target->Pause(); };
        int opened = 0;
        bool decoded = true;
        SignalValue* value = nullptr;
        std::unique_ptr<QThread> reader(QThread::create([&]() {
            if (what == 0) {
                opened = sdf.Open(new SdfFileRemote(path, own.counting.get()));
                return;
            }
            Held held(sdf);
            if (what == 1) {
                QVector<DecodeCriteria*> criteria{Criterion(1, 0, MultiSamples), Criterion(2, 0, MultiSamples),
                                                  Criterion(3, 0, MultiSamples)};
                decoded = sdf.Decode(criteria);
                qDeleteAll(criteria);
            } else {
                sdf.SelectSignal(1);
                value = sdf.ValueAt(5000);
            }
        }));
        reader->start();
        QVERIFY(ZarTest::WaitFor([&]() { return own.counting->entered.load(); }, 30000));
        own.unit->Kill();
        const bool finished = ZarTest::WaitFor([&]() { return reader->isFinished(); }, 60000);
        if (!finished)
            reader->wait();
        QVERIFY(finished);
        QVERIFY(ZarTest::WaitFor([&]() { return !logs.isEmpty(); }, 10000));
        QVERIFY2(LogText(logs).contains(ZarRes::ErrorText(DcErr::FileMap)), qPrintable(LogText(logs)));

        if (what == 0) {
            // The header could not be read, which is not a damaged file.
            QCOMPARE(opened, -1);
            QVERIFY(!sdf.IsOpen());
            QVERIFY(!sdf.ValueAt(0));
            return;
        }
        if (what == 1)
            QVERIFY(!decoded);
        else
            QVERIFY(!value);
        QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 0);

        // With the unit gone, every further read fails.
        {
            Held held(sdf);
            sdf.SelectSignal(2);
            QVERIFY(!sdf.ValueAt(100));
            QVector<DecodeCriteria*> criteria{Criterion(2, 0, 500)};
            QVERIFY(!sdf.Decode(criteria));
            qDeleteAll(criteria);
            QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 0);
        }
        sdf.Close();
        QCOMPARE(sdf.Reopen(), -1);
    }

    // A unit that stops answering: reads give up at the client's deadline
    // with an error, and go on normally once the unit answers again.
    void unitStopsAnswering()
    {
        OwnUnit own;
        QVERIFY(StartOwnUnit(own, QStringLiteral("hung")));
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(SdfFolder + QStringLiteral("multi.sdf"), own.counting.get())), 0);
        own.client->SetDeadline(1000);
        QVERIFY(own.unit->Pause());
        {
            Held held(sdf);
            QVector<DecodeCriteria*> criteria{Criterion(1, 0, MultiSamples), Criterion(2, 0, MultiSamples)};
            QVERIFY(!sdf.Decode(criteria));
            qDeleteAll(criteria);
            sdf.SelectSignal(3);
            QVERIFY(!sdf.ValueAt(400));
            QCOMPARE(sdf.Decoder()->Cache()->BlockCount(), 0);
            QCOMPARE(logs.size(), 2);

            QVERIFY(own.unit->Resume());
            own.client->SetDeadline(DcGrpcClient::DefaultDeadlineMs);
            criteria = {Criterion(1, 0, MultiSamples), Criterion(2, 0, MultiSamples)};
            QVERIFY(sdf.Decode(criteria));
            qDeleteAll(criteria);
            QVERIFY(sdf.Decoder()->Cache()->BlockCount() > 0);
            SignalValue* wide = sdf.ValueAt(400);
            QVERIFY(wide);
            QCOMPARE(wide->Timestamp(), quint64(250));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(wide->Data(SignalValue::Value)), 13), Wide(400));
        }
    }

    // A path that leaves the unit's storage is refused before any byte is
    // read, although a readable signal database lies there.
    void pathOutsideStorageRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("up from home") << "HOME/../../outside.sdf";
        QTest::newRow("up from a folder") << "HOME/sdf/../../../outside.sdf";
        QTest::newRow("backslashes") << "HOME\\sdf\\..\\..\\..\\outside.sdf";
        QTest::newRow("unit root up") << "/usr/share/drune/../outside.sdf";
        QTest::newRow("local absolute path") << "SCRATCH/outside.sdf";
        QTest::newRow("link out of storage") << "HOME/escape/inside.sdf";
    }
    void pathOutsideStorageRefused()
    {
        QFETCH(QString, path);
        path.replace(QStringLiteral("SCRATCH"), ZarTest::ScratchDir());
        QVERIFY(CopyFile(Local(QStringLiteral("example.sdf")),
                         unit->StorageFolder() + QStringLiteral("/../outside.sdf")));
        const QString secret = ZarTest::ScratchDir() + QStringLiteral("/secret");
        QVERIFY(CopyFile(Local(QStringLiteral("example.sdf")), secret + QStringLiteral("/inside.sdf")));
        const QString link = unit->HomeFolder() + QStringLiteral("/escape");
        if (!QFileInfo(link).isSymLink())
            QVERIFY(QFile::link(secret, link));
        // The same file opens locally: only the unit's refusal stops it.
        SdfIntf local;
        QCOMPARE(local.Open(new SdfFileLocal(ZarTest::ScratchDir() + QStringLiteral("/outside.sdf"))), 0);

        counting->Reset();
        SdfIntf sdf;
        QSignalSpy logs(&sdf, SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        QCOMPARE(sdf.Open(new SdfFileRemote(path, counting.get())), -1);
        QVERIFY(!sdf.IsOpen());
        QCOMPARE(counting->MapCount(), 0);
        QVERIFY(ZarTest::WaitFor([&]() { return !logs.isEmpty(); }, 5000));
        QVERIFY2(LogText(logs).contains(ZarRes::ErrorText(DcErr::FileOutsideStorage)), qPrintable(LogText(logs)));
    }
};

ZAR_TEST(SdfRemoteTest)
#include "tst_sdfremote.moc"
