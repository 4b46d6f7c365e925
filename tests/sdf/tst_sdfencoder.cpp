// The sample encoder as its callers use it: samples in, a signal database
// file out, read back through the reader. The encoder's block order depends
// on thread timing, so files are compared by their decoded values, never by
// their bytes.
#include "SdfProducerTestUtil.h"
#include "SdfTestUtil.h"
#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntCode.h"
#include "sdf/SdfResult.h"
#include "sdf/SdfSignal.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/SignalValue.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <memory>

using namespace SdfTestUtil;

namespace {

// How a field of the samples behaves from sample to sample.
enum Pattern { Random, Constant, Toggle, Sometimes };

struct Field
{
    int offset;
    int width;
    Pattern pattern;
};

struct Change
{
    quint64 timestamp;
    QByteArray value;
};

// Samples with every field's changes, as the decoder must give them back.
struct Capture
{
    int sampleBytes = 0;
    QVector<Field> fields;
    QByteArray samples;
    QVector<quint64> timestamps;  // empty: the sample numbers
    QVector<QVector<Change>> changes;
    int Count() const { return samples.size() / sampleBytes; }
};

QByteArray RandomValue(QRandomGenerator& random, int width)
{
    QByteArray v((width + 7) / 8, '\0');
    for (char& byte : v)
        byte = char(random.generate());
    if (width % 8)
        v[v.size() - 1] = char(v[v.size() - 1] & ((1 << (width % 8)) - 1));
    return v;
}

// Bits not covered by any field are noise, so that samples differ where no
// signal does.
Capture Generate(const QVector<Field>& fields, int sampleBytes, int count, bool withTimestamps, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    Capture c;
    c.sampleBytes = sampleBytes;
    c.fields = fields;
    c.changes.resize(fields.size());
    c.samples.resize(sampleBytes * count);
    QVector<QByteArray> values;
    for (const Field& f : fields)
        values.append(RandomValue(random, f.width));
    quint64 t = 5;
    for (int i = 0; i < count; ++i) {
        uchar* row = reinterpret_cast<uchar*>(c.samples.data()) + qint64(i) * sampleBytes;
        for (int b = 0; b < sampleBytes; b += 4) {
            const quint32 noise = random.generate();
            for (int k = b; k < std::min(b + 4, sampleBytes); ++k)
                row[k] = uchar(noise >> (8 * (k - b)));
        }
        const quint64 timestamp = withTimestamps ? t : quint64(i);
        if (withTimestamps) {
            c.timestamps.append(t);
            t += 1 + random.bounded(5);
        }
        for (int k = 0; k < fields.size(); ++k) {
            const Field& f = fields[k];
            QByteArray& v = values[k];
            if (i > 0) {
                if (f.pattern == Random || (f.pattern == Sometimes && random.bounded(50) == 0))
                    v = RandomValue(random, f.width);
                else if (f.pattern == Toggle)
                    v[0] = char(v[0] ^ 1);
            }
            const auto* value = reinterpret_cast<const uchar*>(v.constData());
            for (int bit = 0; bit < f.width; ++bit) {
                const int at = f.offset + bit;
                const bool set = (value[bit / 8] >> (bit % 8)) & 1;
                row[at / 8] = uchar(set ? row[at / 8] | (1 << (at % 8)) : row[at / 8] & ~(1 << (at % 8)));
            }
        }
        // What each signal reads, taken bit by bit from the finished sample
        // (fields may share bits).
        for (int k = 0; k < fields.size(); ++k) {
            const Field& f = fields[k];
            QByteArray read((f.width + 7) / 8, '\0');
            for (int bit = 0; bit < f.width; ++bit) {
                const int at = f.offset + bit;
                if ((row[at / 8] >> (at % 8)) & 1)
                    read[bit / 8] = char(read[bit / 8] | (1 << (bit % 8)));
            }
            if (c.changes[k].isEmpty() || c.changes[k].last().value != read)
                c.changes[k].append({timestamp, read});
        }
    }
    return c;
}

void Define(SdfSignalDefinitions& definitions, const QVector<Field>& fields, int firstId = 1)
{
    for (int k = 0; k < fields.size(); ++k) {
        SdfSignalDefinition d;
        d.id = firstId + k;
        d.kind = fields[k].width == 1 ? 1 : 2;
        d.name = QStringLiteral("s%1").arg(d.id);
        d.SetWidth(fields[k].width);
        d.SetBitOffset(fields[k].offset);
        definitions.Add(d);
    }
}

// Feeds the samples in runs of varying length, as a reader of a raw file or
// a bus edit does.
void Feed(SignalDataBaseEncoderForSamples& encoder, const Capture& c, quint32 seed = 3)
{
    QRandomGenerator random(seed);
    const auto* bytes = reinterpret_cast<const uchar*>(c.samples.constData());
    for (int done = 0; done < c.Count();) {
        const int n = std::min(c.Count() - done, 1 + int(random.bounded(100000)));
        if (c.timestamps.isEmpty())
            encoder.AddSamples(bytes + qint64(done) * c.sampleBytes, n);
        else
            encoder.AddSamplesWithTimestamps(bytes + qint64(done) * c.sampleBytes, c.timestamps.constData() + done, n);
        done += n;
    }
}

void Prepare(SignalDataBaseEncoderForSamples& encoder, const QString& path, const SdfSignalDefinitions& definitions,
             int sampleBytes, SdfFileInfo* info = nullptr, bool timestamps = false)
{
    encoder.SetFileName(path);
    encoder.SetSampleBytes(sampleBytes);
    encoder.SetHasTimestamps(timestamps);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(info);
}

// Completes a finished encoding of sample numbers, one capture, into a new
// file; WriteAndClose's result.
int Complete(SignalDataBaseEncoderForSamples& encoder, SdfFileInfo& info)
{
    info.nrOfSamples = encoder.SampleCount();
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.WriteAndClose(flags);
}

// Encodes a capture into a new file; the encoder's result.
int Encode(const Capture& c, const QString& path)
{
    SdfSignalDefinitions definitions;
    Define(definitions, c.fields);
    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    Prepare(encoder, path, definitions, c.sampleBytes, &info, !c.timestamps.isEmpty());
    if (encoder.Open(false) != 0)
        return -1;
    Feed(encoder, c);
    const int finished = encoder.Finish();
    info.nrOfSamples = c.timestamps.isEmpty() ? encoder.SampleCount() : c.timestamps.last() + 1;
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    return finished != 0 ? finished : closed;
}

// One decoded entry: the value (raw), or first, last, minimum, maximum and
// changed (summary levels).
struct Entry
{
    quint64 timestamp;
    QByteArray first, last, low, high;
    bool changed;
};

QVector<Entry> Walk(SignalDataBaseDecoder& decoder, quint32 id, int level)
{
    const SdfSignal* signal = decoder.SignalById(id);
    QVector<Entry> entries;
    if (!signal)
        return entries;
    const int bytes = signal->valueBytes;
    auto data = [](SignalValue* v, int which, int n) {
        const uchar* p = v->Data(which);
        return p ? QByteArray(reinterpret_cast<const char*>(p), n) : QByteArray();
    };
    SdfCursor cursor;
    cursor.signalId = id;
    cursor.foldingLevel = quint8(level);
    for (SignalValue* v = decoder.ValueAt(cursor); v; v = decoder.NextTransition()) {
        Entry e;
        e.timestamp = v->Timestamp();
        if (level == 0) {
            e.first = e.last = data(v, SignalValue::Value, bytes);
            e.changed = false;
        } else if (signal->width == 1) {
            // A bit cell has no minimum or maximum: it changed or it did not.
            e.first = data(v, SignalValue::First, 1);
            e.last = data(v, SignalValue::Last, 1);
            e.changed = *v->Data(SignalValue::Changed) != 0;
            e.low = e.changed ? QByteArray(1, '\0') : e.first;
            e.high = e.changed ? QByteArray(1, '\1') : e.first;
        } else {
            e.first = data(v, SignalValue::First, bytes);
            e.last = data(v, SignalValue::Last, bytes);
            e.low = data(v, SignalValue::Smallest, bytes);
            e.high = data(v, SignalValue::Largest, bytes);
            e.changed = e.low != e.high;
        }
        entries.append(e);
    }
    return entries;
}

bool Below(const QByteArray& a, const QByteArray& b)
{
    for (int i = a.size() - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return uchar(a[i]) < uchar(b[i]);
    }
    return false;
}

// A summary cell covers the time from its timestamp to the next cell's: its
// first value is the value in force at its start, its last the value in
// force just before the next cell, minimum and maximum those of every value
// in force in between; it changed when a value changed inside it.
QString CheckCells(const QVector<Entry>& cells, const QVector<Change>& changes, bool bit)
{
    auto inForce = [&changes](quint64 t) {
        auto it = std::upper_bound(changes.begin(), changes.end(), t,
                                   [](quint64 v, const Change& c) { return v < c.timestamp; });
        return int(it - changes.begin()) - 1;
    };
    if (cells.isEmpty() || cells.first().timestamp != changes.first().timestamp)
        return QStringLiteral("first cell not at the first value");
    for (int i = 0; i < cells.size(); ++i) {
        const Entry& cell = cells[i];
        const bool lastCell = i + 1 == cells.size();
        if (!lastCell && cells[i + 1].timestamp <= cell.timestamp)
            return QStringLiteral("cells out of order at %1").arg(cell.timestamp);
        const int from = inForce(cell.timestamp);
        const int to = lastCell ? changes.size() - 1 : inForce(cells[i + 1].timestamp - 1);
        QByteArray low = changes[from].value, high = low;
        for (int k = from + 1; k <= to; ++k) {
            if (Below(changes[k].value, low))
                low = changes[k].value;
            if (Below(high, changes[k].value))
                high = changes[k].value;
        }
        const bool changed = bit ? to > from : low != high;
        if (cell.first != changes[from].value || cell.last != changes[to].value || cell.low != low ||
            cell.high != high || cell.changed != changed)
            return QStringLiteral("cell at %1 disagrees with the raw values: %2 %3 %4 %5 %6 / %7 %8 %9 %10 %11 (%12..%13)")
                .arg(cell.timestamp)
                .arg(QString(cell.first.toHex()), QString(cell.last.toHex()), QString(cell.low.toHex()),
                     QString(cell.high.toHex()))
                .arg(cell.changed)
                .arg(QString(changes[from].value.toHex()), QString(changes[to].value.toHex()), QString(low.toHex()),
                     QString(high.toHex()))
                .arg(changed)
                .arg(changes[from].timestamp)
                .arg(changes[to].timestamp);
    }
    return QString();
}

// Checks every signal of the capture at every level, and that every block
// starts with a delta of 0.
QString Check(const QString& path, const Capture& c, int firstId = 1)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(path);
    const int opened = decoder.Open(&file);
    if (opened != 0)
        return QStringLiteral("open gave %1").arg(opened);
    for (int k = 0; k < c.fields.size(); ++k) {
        const quint32 id = quint32(firstId + k);
        const QVector<Entry> raw = Walk(decoder, id, 0);
        const QVector<Change>& changes = c.changes[k];
        if (raw.size() != changes.size())
            return QStringLiteral("signal %1: %2 values for %3 changes").arg(id).arg(raw.size()).arg(changes.size());
        for (int i = 0; i < raw.size(); ++i) {
            if (raw[i].timestamp != changes[i].timestamp || raw[i].first != changes[i].value)
                return QStringLiteral("signal %1: value %2 differs").arg(id).arg(i);
        }
        for (int level = 1; level <= decoder.FoldingLevels(id); ++level) {
            const QString problem = CheckCells(Walk(decoder, id, level), changes, c.fields[k].width == 1);
            if (!problem.isEmpty())
                return QStringLiteral("signal %1, level %2: %3").arg(id).arg(level).arg(problem);
        }
    }
    QFile bytes(path);
    if (!bytes.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read back");
    const auto& lists = decoder.BlockIndex()->Lists();
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        for (const SdfBlockEntry& block : it.value()) {
            bytes.seek(qint64(block.offset));
            if (bytes.read(1) != QByteArray(1, char(0x10)))
                return QStringLiteral("block at %1 does not start with delta 0").arg(block.offset);
        }
    }
    return QString();
}

int FoldingLevels(const QString& path, quint32 id)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(path);
    return decoder.Open(&file) == 0 ? decoder.FoldingLevels(id) : -1;
}

// The tested layout: a 4-bit field at offset 6 (across a byte boundary), an
// 8-bit one at shift 3, a 70-bit one across two 64-bit words, a bit that
// never changes and one that changes at every sample; 13 bytes a sample.
QVector<Field> Layout()
{
    return {{6, 4, Random}, {91, 8, Random}, {19, 70, Random}, {99, 1, Constant}, {100, 1, Toggle},
            {101, 2, Sometimes}};
}

class ThreadCount
{
public:
    explicit ThreadCount(int count) { SetSdfEncoderThreadCount(count); }
    ~ThreadCount() { SetSdfEncoderThreadCount(0); }
};


int HeaderEnd(const QString& path)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(path);
    return decoder.Open(&file) == 0 ? decoder.HeaderEnd() : -1;
}

// Appends the capture's fields as new signals, numbered from firstId, as a
// bus edit does: timestamped samples, only an index section and the header
// entry that points to it. checkOpen runs while the file is being appended.
int Append(const Capture& c, const QString& path, int firstId, const std::function<void()>& whileOpen = {},
           bool close = true)
{
    const int headerEnd = HeaderEnd(path);
    SdfSignalDefinitions definitions;
    Define(definitions, c.fields, firstId);
    SignalDataBaseEncoderForSamples encoder;
    Prepare(encoder, path, definitions, c.sampleBytes, nullptr, true);
    if (encoder.Open(true) != 0)
        return -1;
    if (whileOpen)
        whileOpen();
    Feed(encoder, c);
    if (!close)
        return 0;  // abandoned
    const int finished = encoder.Finish();
    SdfSectionFlags flags;
    flags.Clear();
    flags.index = true;
    flags.headerPatch = true;
    flags.headerPosition = headerEnd;
    const int closed = encoder.WriteAndClose(flags);
    return finished != 0 ? finished : closed;
}

Capture WithTimestamps(Capture c, const QVector<quint64>& timestamps)
{
    c.timestamps = timestamps;
    for (auto& changes : c.changes) {
        for (Change& change : changes)
            change.timestamp = timestamps[int(change.timestamp)];
    }
    return c;
}

}  // namespace

class SdfEncoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("timestamps");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("toggleLevels");  // of the bit that changes at every sample
        // A level-2 block needs 2048 cells of 256 samples.
        QTest::newRow("sample numbers, every thread") << false << 0 << 600000 << 2;
        QTest::newRow("sample numbers, one thread") << false << 1 << 150000 << 1;
        QTest::newRow("timestamps, two threads") << true << 2 << 150000 << 1;
    }

    void manySignals_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("every thread") << 0;
    }

    // More signals than one dispatch job (64) takes; after the first buffer
    // only the first 64 change, so the signals behind the first job have
    // nothing to append.
    void manySignals()
    {
        QFETCH(int, threads);
        ThreadCount count(threads);
        QVector<Field> fields;
        for (int i = 0; i < 300; ++i)
            fields.append({i, 1, i < 64 ? Random : Constant});
        const Capture c = Generate(fields, 38, 40000, false);
        const QString path = Path(QStringLiteral("many.sdf"));
        QCOMPARE(Encode(c, path), 0);
        QCOMPARE(Check(path, c), QString());
    }

    // Signals that share bits of the sample (a bus and bits within it) each
    // read their own bits.
    void sharedBits()
    {
        const Capture c =
            Generate({{0, 12, Sometimes}, {3, 1, Random}, {8, 8, Sometimes}, {10, 1, Toggle}}, 2, 100000, false);
        const QString path = Path(QStringLiteral("shared.sdf"));
        QCOMPARE(Encode(c, path), 0);
        QCOMPARE(Check(path, c), QString());
    }

    // Decoded values equal the input at every sample, and every cell of
    // every summary level agrees with them.
    void roundTrip()
    {
        QFETCH(bool, timestamps);
        QFETCH(int, threads);
        QFETCH(int, samples);
        QFETCH(int, toggleLevels);
        ThreadCount count(threads);
        const Capture c = Generate(Layout(), 13, samples, timestamps);
        const QString path = Path(QStringLiteral("roundtrip.sdf"));
        QCOMPARE(Encode(c, path), 0);
        QCOMPARE(Check(path, c), QString());
        QCOMPARE(FoldingLevels(path, 4), 0);  // never changes
        QCOMPARE(FoldingLevels(path, 5), toggleLevels);
    }

    void levelsNeed2048Cells_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("levels");
        // A bit that toggles at every sample fills one level-1 cell in 16.
        QTest::newRow("2047 cells: raw blocks only") << 32752 << 0;
        QTest::newRow("2048 cells and an open one: level 1") << 32784 << 1;
    }

    void levelsNeed2048Cells()
    {
        QFETCH(int, samples);
        QFETCH(int, levels);
        const Capture c = Generate({{0, 1, Toggle}}, 1, samples, false);
        const QString path = Path(QStringLiteral("levels.sdf"));
        QCOMPARE(Encode(c, path), 0);
        QCOMPARE(FoldingLevels(path, 1), levels);
        QCOMPARE(Check(path, c), QString());
    }

    // Summary cells as the file stores them: a bus window that went 5, 9, 5
    // is first 5, last 5, smallest 5, largest 9; 0x00FF is below 0x0100 (the
    // high byte decides); a bit window that went 0, 1, 1 is the byte 0x06
    // (first 0, last 1, changed). 2049 windows, so that level 1 is written.
    void foldedCells()
    {
        const int windows = 2049;
        QByteArray samples(windows * 16 * 3, '\0');
        for (int k = 0; k < windows; ++k) {
            for (int i = 0; i < 16; ++i) {
                const quint16 low = k % 2 == 0 ? 5 : 0x0100;
                const quint16 high = k % 2 == 0 ? 9 : 0x00FF;
                const quint16 bus = i == 1 ? high : low;
                char* row = samples.data() + (k * 16 + i) * 3;
                row[0] = char(bus & 0xFF);
                row[1] = char(bus >> 8);
                row[2] = char(i == 0 ? 0 : 1);
            }
        }
        const QString path = Path(QStringLiteral("cells.sdf"));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(path, {{1, 2, "bus", 16, 0}, {2, 1, "bit", 1, 16}}, 3, samples), 0);

        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        const QVector<Entry> bus = Walk(decoder, 1, 1);
        QCOMPARE(bus.size(), windows);
        QCOMPARE(bus[0].timestamp, quint64(0));
        QCOMPARE(bus[0].first, Cell(5, 2));
        QCOMPARE(bus[0].last, Cell(5, 2));
        QCOMPARE(bus[0].low, Cell(5, 2));
        QCOMPARE(bus[0].high, Cell(9, 2));
        QCOMPARE(bus[1].timestamp, quint64(16));
        QCOMPARE(bus[1].low, Cell(0x00FF, 2));
        QCOMPARE(bus[1].high, Cell(0x0100, 2));
        const SdfBlockList* bits = decoder.BlockIndex()->Find(2, 1);
        QVERIFY(bits && !bits->isEmpty());
        const QByteArray bytes = Read(path).mid(int(bits->first().offset), 2);
        QCOMPARE(bytes.toHex(), QByteArray("1006"));
    }

    void samplesPerBuffer_data()
    {
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("samples");
        QTest::newRow("one bit") << 1 << 1 << 65536;
        QTest::newRow("a 4096-bit bus") << 1 << 4096 << 65536;
        // Lists of 2048 bits that all change at every sample: 18432 bytes a
        // sample, 64 MiB in all.
        QTest::newRow("2048 bits") << 2048 << 1 << 3640;
        QTest::newRow("100000 bits") << 100000 << 1 << 1024;
    }

    void samplesPerBuffer()
    {
        QFETCH(int, signalCount);
        QFETCH(int, width);
        QFETCH(int, samples);
        SdfSignalDefinitions definitions;
        for (int i = 0; i < signalCount; ++i) {
            SdfSignalDefinition d;
            d.id = i + 1;
            d.SetWidth(width);
            definitions.Add(d);
        }
        QCOMPARE(SignalDataBaseEncoderForSamples::SamplesPerBufferFor(definitions), samples);
    }

    void bufferBoundaries_data()
    {
        QTest::addColumn<QVector<int>>("runs");
        QTest::newRow("65537 at once") << QVector<int>{65537};
        QTest::newRow("a full buffer, then one") << QVector<int>{65536, 1};
        QTest::newRow("nothing added in between") << QVector<int>{65536, 0, 1};
    }

    // One full buffer and one of one sample: the full one fills the signal's
    // list at once and goes out as one block, the single sample at the end.
    void bufferBoundaries()
    {
        QFETCH(QVector<int>, runs);
        const Capture c = Generate({{0, 1, Toggle}}, 1, 65537, false);
        SdfSignalDefinitions definitions;
        Define(definitions, c.fields);
        SdfFileInfo info;
        const QString path = Path(QStringLiteral("buffers.sdf"));
        SignalDataBaseEncoderForSamples encoder;
        Prepare(encoder, path, definitions, 1, &info);
        QCOMPARE(encoder.Open(false), 0);
        int done = 0;
        for (int n : runs) {
            QCOMPARE(encoder.AddSamples(reinterpret_cast<const uchar*>(c.samples.constData()) + done, n), 0);
            done += n;
        }
        QCOMPARE(encoder.SampleCount(), quint64(65537));
        QCOMPARE(encoder.Finish(), 0);
        QCOMPARE(Complete(encoder, info), 0);
        QCOMPARE(SdfProducerTestUtil::RawBlockCounts(path, 1), (QVector<quint32>{65536, 1}));
        QCOMPARE(Check(path, c), QString());
    }

    // Appending to a complete file: the file is marked as being written while
    // open and complete afterwards; the header lists the old index section
    // before the new one; old and new signals read back.
    void appendSignals()
    {
        const Capture old = Generate({{0, 16, Sometimes}, {16, 1, Toggle}}, 3, 100000, false);
        const QString path = Path(QStringLiteral("append.sdf"));
        QCOMPARE(Encode(old, path), 0);
        const qint64 oldSize = QFileInfo(path).size();
        const QByteArray oldHeader = Read(path).left(1024);

        QVector<quint64> timestamps;
        for (const Change& change : old.changes[0])
            timestamps.append(change.timestamp);
        const Capture added = WithTimestamps(
            Generate({{0, 1, Random}, {1, 1, Random}, {2, 6, Sometimes}}, 1, timestamps.size(), false, 11),
            timestamps);
        char firstByteWhileOpen = 0;
        QCOMPARE(Append(added, path, 3, [&] { firstByteWhileOpen = Read(path).at(0); }), 0);
        QCOMPARE(int(uchar(firstByteWhileOpen)), 0x81);

        const QByteArray bytes = Read(path);
        QCOMPARE(int(uchar(bytes.at(0))), 0x01);
        // Header: the old items up to the old terminator, then one new index
        // entry pointing behind the old end of the file, then a terminator.
        const int oldEnd = oldHeader.indexOf(char(0), 22);
        QCOMPARE(bytes.left(oldEnd), oldHeader.left(oldEnd));
        QCOMPARE(bytes.at(oldEnd), char(3));
        quint64 newIndex = 0;
        const int n = SdfIntCode::Decode(reinterpret_cast<const uchar*>(bytes.constData()) + oldEnd + 1, 9, newIndex);
        QVERIFY(n > 0);
        QVERIFY(newIndex >= quint64(oldSize));
        QCOMPARE(bytes.at(oldEnd + 1 + n), char(0));
        QCOMPARE(Check(path, old), QString());
        QCOMPARE(Check(path, added, 3), QString());
    }

    // An append whose header entry would run past the header area is refused
    // and the file stays as it was.
    void appendRefusedWhenHeaderIsFull()
    {
        const Capture old = Generate({{0, 8, Sometimes}}, 1, 5000, false);
        const QString path = Path(QStringLiteral("full.sdf"));
        QCOMPARE(Encode(old, path), 0);
        // Empty index sections appended until the header has no room left
        // for another entry: tag 3, a 2-byte offset (the file stays below
        // 4096 bytes) and the terminator.
        int headerEnd = HeaderEnd(path);
        QVERIFY(headerEnd > 0);
        while (headerEnd - 1 + 4 <= 1024) {
            SdfSignalDefinitions none;
            SdfFileWriter writer;
            writer.SetFileName(path);
            writer.SetDefinitions(&none);
            QCOMPARE(writer.Open(true), 0);
            qint64 index = 0;
            QCOMPARE(writer.WriteIndexSection(index), 0);
            const QByteArray patch = QByteArray(1, char(3)) + SdfIntCode::Encode(quint64(index)) + QByteArray(1, '\0');
            QCOMPARE(writer.WriteAtPosition(headerEnd, reinterpret_cast<const uchar*>(patch.constData()),
                                            patch.size()),
                     0);
            QCOMPARE(writer.Close(), 0);
            headerEnd += patch.size() - 1;
        }
        QCOMPARE(HeaderEnd(path), headerEnd);
        const QByteArray before = Read(path);
        QVERIFY(before.size() < 4000);
        QVector<quint64> timestamps{0, 10, 20};
        const Capture added = WithTimestamps(Generate({{0, 1, Toggle}}, 1, 3, false), timestamps);
        QCOMPARE(Append(added, path, 2), -1);
        QCOMPARE(Read(path), before);
        QCOMPARE(Check(path, old), QString());
    }

    void failuresLoseNothing_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("new file, disk full") << false << true;
        QTest::newRow("new file, encoder abandoned") << false << false;
        QTest::newRow("append, disk full") << true << true;
        QTest::newRow("append, encoder abandoned") << true << false;
    }

    // A new file that cannot be completed is not made (a file of that name
    // stays as it was); a failed append leaves the complete file as it was.
    void failuresLoseNothing()
    {
        QFETCH(bool, append);
        QFETCH(bool, fullDisk);
        const QString path = Path(QStringLiteral("failing.sdf"));
        const Capture old = Generate({{0, 8, Sometimes}}, 1, 3000, false);
        if (append)
            QCOMPARE(Encode(old, path), 0);
        else
            Write(QStringLiteral("failing.sdf"), QByteArray("an older file"));
        const QByteArray before = Read(path);

        const Capture busy = Generate({{0, 16, Random}}, 2, 200000, false);
        QVector<quint64> timestamps;
        for (int i = 0; i < busy.Count(); ++i)
            timestamps.append(quint64(i));
        int result = 0;
        {
#ifdef Q_OS_UNIX
            std::unique_ptr<ZarTest::FileSizeLimit> limit(
                fullDisk ? new ZarTest::FileSizeLimit(before.size() + 65536) : nullptr);
#else
            if (fullDisk)
                QSKIP("needs a file size limit");
#endif
            if (append)
                result = Append(WithTimestamps(busy, timestamps), path, 2, {}, fullDisk);
            else if (fullDisk)
                result = Encode(busy, path);
            else {
                SdfSignalDefinitions definitions;
                Define(definitions, busy.fields);
                SignalDataBaseEncoderForSamples encoder;
                Prepare(encoder, path, definitions, 2);
                QCOMPARE(encoder.Open(false), 0);
                Feed(encoder, busy);
            }
        }
        QCOMPARE(result, fullDisk ? -1 : 0);
        QCOMPARE(Read(path), before);
        QCOMPARE(QDir(ZarTest::ScratchDir()).entryList({QStringLiteral("failing.sdf*")}, QDir::Files).size(), 1);
        if (append)
            QCOMPARE(Check(path, old), QString());
    }

    void definitionsMustFitTheSamples_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("members");
        QTest::newRow("no bits") << 0 << 0 << -1;
        QTest::newRow("past the end of the sample") << 9 << 8 << -1;
        QTest::newRow("negative offset") << -1 << 4 << -1;
        QTest::newRow("bus with a member id missing") << 0 << 8 << 7;
    }

    void definitionsMustFitTheSamples()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(int, members);
        SdfSignalDefinitions definitions;
        SdfSignalDefinition d;
        d.id = 1;
        d.kind = members >= 0 ? 8 : 2;
        d.SetWidth(width);
        d.SetBitOffset(offset);
        for (int i = 0; i < members; ++i)
            d.AddMember(10 + i);
        definitions.Add(d);
        const QString path = Path(QStringLiteral("unfit.sdf"));
        SignalDataBaseEncoderForSamples encoder;
        Prepare(encoder, path, definitions, 2);
        QCOMPARE(encoder.Open(false), -1);
        const uchar sample[2] = {1, 2};
        QCOMPARE(encoder.AddSamples(sample, 1), -1);
        QCOMPARE(encoder.Finish(), -1);
        SdfSectionFlags flags;
        flags.SetDefault();
        QCOMPARE(encoder.WriteAndClose(flags), -1);
        QVERIFY(!QFile::exists(path));
    }

    // Samples of a file without signals pass through, more than the buffers
    // hold, and make a file with no definitions.
    void noSignals()
    {
        SdfSignalDefinitions definitions;
        SdfFileInfo info;
        const QString path = Path(QStringLiteral("nosignals.sdf"));
        SignalDataBaseEncoderForSamples encoder;
        Prepare(encoder, path, definitions, 1, &info);
        QCOMPARE(encoder.Open(false), 0);
        const QByteArray samples(200000, '\x5A');
        for (int i = 0; i < 20; ++i)
            QCOMPARE(encoder.AddSamples(reinterpret_cast<const uchar*>(samples.constData()), samples.size()), 0);
        QCOMPARE(encoder.Finish(), 0);
        QCOMPARE(Complete(encoder, info), 0);
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        QCOMPARE(decoder.Open(&file), 0);
        QVERIFY(decoder.SignalIds().isEmpty());
        QCOMPARE(decoder.FileInfo().nrOfSamples, quint64(4000000));
    }

    // The threads a capture gets, with eight at hand: a quiet capture of
    // one sample word takes one (more would each pass over the same
    // samples again); a busy one, and a wide one, several; the values are
    // those of the samples either way.
    void threadsByTheWork_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("several");
        QTest::newRow("64 quiet bits") << 64 << int(Constant) << false;
        QTest::newRow("64 busy bits") << 64 << int(Random) << true;
        QTest::newRow("2048 quiet bits") << 2048 << int(Constant) << true;
    }
    void threadsByTheWork()
    {
        QFETCH(int, bits);
        QFETCH(int, pattern);
        QFETCH(bool, several);
        ThreadCount count(8);
        // Of each 16 bits one changes now and then; the others as the row
        // says.
        QVector<Field> fields;
        for (int b = 0; b < bits; ++b)
            fields.append({b, 1, b % 16 == 0 ? Sometimes : Pattern(pattern)});
        const Capture c = Generate(fields, bits / 8, 20000, false);
        SdfSignalDefinitions definitions;
        Define(definitions, c.fields);
        SdfFileInfo info;
        const QString path = Path(QStringLiteral("threads-%1-%2.sdf").arg(bits).arg(pattern));
        SignalDataBaseEncoderForSamples encoder;
        Prepare(encoder, path, definitions, c.sampleBytes, &info);
        QCOMPARE(encoder.Open(false), 0);
        QCOMPARE(encoder.ThreadCount(), 0);  // decided on the first buffer
        Feed(encoder, c);
        QCOMPARE(encoder.Finish(), 0);
        const int threads = encoder.ThreadCount();
        QCOMPARE(Complete(encoder, info), 0);
        QVERIFY2(several ? threads > 1 : threads == 1, qPrintable(QString::number(threads)));
        QVERIFY(threads <= 8);
        QCOMPARE(Check(path, c), QString());
    }

    // Finishing without samples writes no block; the index section holds
    // the definitions and no block index record.
    void noSamples()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{0, 1, Toggle}});
        SdfFileInfo info;
        const QString path = Path(QStringLiteral("empty.sdf"));
        SignalDataBaseEncoderForSamples encoder;
        Prepare(encoder, path, definitions, 1, &info);
        QCOMPARE(encoder.Open(false), 0);
        QCOMPARE(encoder.Finish(), 0);
        SdfSectionFlags flags;
        flags.SetDefault();
        QCOMPARE(encoder.WriteAndClose(flags), 0);
        const QByteArray bytes = Read(path);
        QCOMPARE(int(bytes.at(0)), 1);
        // The index section right behind the header area: tag 3, 9 content
        // bytes: definitions (1; id 1, kind 1, width 1, name "s1"), end.
        QCOMPARE(bytes.mid(1024, 11).toHex(), QByteArray("0319"
                                                       "0111"
                                                       "1111111273"
                                                       "3100"));
    }
};

ZAR_TEST(SdfEncoderTest)
#include "tst_sdfencoder.moc"
