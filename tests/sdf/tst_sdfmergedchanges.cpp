// The merged changes of many signals are, value for value and in order,
// what the decoder's cursor gives signal by signal (the walk the export
// made before): the value in force at the range's first sample, then every
// later change up to its last one, in time order and at one time in the
// order of the signals. On databases of many signals whose blocks lie
// scattered over the file, of wide values, of a time at which thousands
// change, of entries that repeat a time; over the whole file and parts of
// it; with the budget of an export and with one so small that the windows
// narrow, single times go in pieces and few changes are taken at once.
#include "SdfTestUtil.h"
#include "SdfTestWriter.h"
#include "ZarTest.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfMergedChanges.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace {

struct Taken
{
    quint64 time;
    quint32 column;
    QByteArray value;  // empty with start: none in force
    bool start;

    bool operator==(const Taken& other) const
    {
        return time == other.time && column == other.column && value == other.value && start == other.start;
    }
};

char* toString(const Taken& t)
{
    return qstrdup(QStringLiteral("%1 %2 at %3 (%4)")
                       .arg(t.start ? QStringLiteral("start") : QStringLiteral("change"))
                       .arg(t.column)
                       .arg(t.time)
                       .arg(QString::fromLatin1(t.value.toHex()))
                       .toLatin1()
                       .constData());
}

// The cursor's walk: for each signal the value at first, then the changes
// after the one taken before, up to last.
QVector<Taken> ByCursor(SdfIntf& sdf, const QVector<quint32>& ids, quint64 first, quint64 last)
{
    QVector<Taken> starts;
    QVector<Taken> changes;
    bool hold = false;
    sdf.Lock(hold);
    sdf.SetFoldingLevel(0);
    for (int c = 0; c < ids.size(); ++c) {
        const SdfSignal* signal = sdf.SignalById(ids.at(c));
        const int bytes = signal ? (signal->width + 7) / 8 : 0;
        sdf.SelectSignal(ids.at(c));
        SignalValue* value = sdf.ValueAt(first);
        if (!value) {
            starts.append({0, quint32(c), QByteArray(), true});
            continue;
        }
        quint64 newest = value->Timestamp();
        const QByteArray bytesOf(reinterpret_cast<const char*>(value->Data(SignalValue::Value)), bytes);
        if (newest <= first) {
            starts.append({newest, quint32(c), bytesOf, true});
        } else {
            starts.append({0, quint32(c), QByteArray(), true});
            if (newest <= last)
                changes.append({newest, quint32(c), bytesOf, false});
        }
        while ((value = sdf.NextTransition()) != nullptr) {
            const quint64 time = value->Timestamp();
            if (time <= newest)
                continue;
            if (time > last)
                break;
            newest = time;
            changes.append({time, quint32(c),
                            QByteArray(reinterpret_cast<const char*>(value->Data(SignalValue::Value)), bytes), false});
        }
    }
    sdf.Unlock();
    std::stable_sort(changes.begin(), changes.end(), [](const Taken& a, const Taken& b) { return a.time < b.time; });
    return starts + changes;
}

QVector<Taken> ByMerge(SdfIntf& sdf, const QVector<quint32>& ids, quint64 first, quint64 last, qint64 budget,
                       int* batches = nullptr)
{
    QVector<int> cells;
    for (quint32 id : ids)
        cells.append((sdf.SignalById(id)->width + 7) / 8);
    bool hold = false;
    sdf.Lock(hold);
    std::unique_ptr<SdfMergedChanges> merged = sdf.MergedChanges(ids, cells);
    QVector<Taken> taken;
    if (!merged) {
        sdf.Unlock();
        return taken;
    }
    if (budget > 0)
        merged->SetBudget(budget);
    merged->Start(first, last);
    const SdfMergedChanges::Change* begin;
    const SdfMergedChanges::Change* end;
    while (merged->NextStart(begin, end)) {
        for (const SdfMergedChanges::Change* c = begin; c != end; ++c) {
            if (c->value == SdfMergedChanges::NoValue)
                taken.append({0, c->column, QByteArray(), true});
            else
                taken.append({c->time, c->column,
                              QByteArray(reinterpret_cast<const char*>(merged->Value(*c)), cells.at(int(c->column))),
                              true});
        }
    }
    int count = 0;
    while (merged->Next(begin, end)) {
        ++count;
        for (const SdfMergedChanges::Change* c = begin; c != end; ++c)
            taken.append({c->time, c->column,
                          QByteArray(reinterpret_cast<const char*>(merged->Value(*c)), cells.at(int(c->column))),
                          false});
    }
    if (batches)
        *batches = count;
    const bool failed = merged->Failed();
    sdf.Unlock();
    if (failed)
        taken.append({0, 0, QByteArray("failed"), false});
    return taken;
}

// A database of count signals of the widths given in turn, each with
// blocks of entries at rising times (some repeating one); the blocks of all
// signals written in a shuffled order, so that a signal's blocks lie
// scattered over the file.
struct Shape
{
    int count = 0;
    QVector<int> widths{1};
    int maxBlocks = 3;
    int maxEntries = 40;
    int maxStep = 30;
    int repeatOneIn = 0;  // a repeated time every so many entries (0: none)
    quint64 together = 0;  // every signal also changes at this time (0: not)
    quint64 burstUntil = 0;  // each block's entries before this time, but its last one long after (0: not)
    quint64 samples = 0;   // of the file; 0: after the last time
};

QString WriteDatabase(const QString& path, const Shape& shape, quint32 seed)
{
    QRandomGenerator random(seed);
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    struct Pending
    {
        quint32 id;
        quint64 first;
        quint32 entries;
        QByteArray bytes;
    };
    QVector<Pending> blocks;
    quint64 latest = 0;
    for (int i = 0; i < shape.count; ++i) {
        SdfTestWriter::Signal signal;
        signal.id = quint32(i + 1);
        signal.width = quint32(shape.widths.at(i % shape.widths.size()));
        signal.kind = signal.width == 1 ? 1 : 2;
        signal.name = "s" + QByteArray::number(i);
        writer.AddSignal(signal);
        const int cell = int((signal.width + 7) / 8);
        quint64 time = random.bounded(5);
        const int blockCount = 1 + int(random.bounded(shape.maxBlocks));
        for (int b = 0; b < blockCount; ++b) {
            QVector<quint64> times;
            QVector<QByteArray> cells;
            const int entries = 1 + int(random.bounded(shape.maxEntries));
            for (int e = 0; e < entries; ++e) {
                if (shape.together && time < shape.together && time + quint64(shape.maxStep) >= shape.together)
                    time = shape.together;
                times.append(time);
                QByteArray value(cell, '\0');
                for (int k = 0; k < cell; ++k)
                    value[k] = char(random.bounded(256));
                if (signal.width % 8)
                    value[cell - 1] = char(uchar(value[cell - 1]) & ((1u << (signal.width % 8)) - 1));
                cells.append(value);
                const bool repeat = shape.repeatOneIn > 0 && random.bounded(shape.repeatOneIn) == 0;
                time += repeat ? 0 : 1 + random.bounded(shape.maxStep);
                if (shape.burstUntil && e == entries - 2)
                    time += shape.burstUntil * 50;
            }
            latest = std::max(latest, times.last());
            blocks.append({signal.id, times.first(), quint32(entries), SdfTestWriter::EncodeBlock(times, cells)});
            // Blocks start at times of their own, as producers write them.
            time = std::max(time, times.last() + 1);
        }
    }
    // Scattered: the blocks in a shuffled order, each signal's still in
    // time order in its list.
    for (int i = blocks.size() - 1; i > 0; --i)
        std::swap(blocks[i], blocks[int(random.bounded(i + 1))]);
    for (const Pending& block : qAsConst(blocks))
        writer.AddBlock(block.id, 0, block.first, block.entries, block.bytes);
    SdfFileInfo info;
    info.nrOfSamples = shape.samples ? shape.samples : latest + 2;
    info.nrOfCaptures = 1;
    return writer.Finish(info) ? path : QString();
}

}  // namespace

class SdfMergedChangesTest : public QObject
{
    Q_OBJECT

    QString folder;
    QMap<QString, QString> databases;

private Q_SLOTS:
    void initTestCase()
    {
        folder = ZarTest::ScratchDir() + QStringLiteral("/merged-changes");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        Shape scattered;
        scattered.count = 300;
        scattered.widths = {1, 3, 8, 13, 64, 200};
        databases.insert(QStringLiteral("300 signals of six widths"),
                         WriteDatabase(folder + QStringLiteral("/scattered.sdf"), scattered, 1));
        Shape many;
        many.count = 5000;
        many.maxBlocks = 1;
        many.maxEntries = 4;
        many.maxStep = 400;
        databases.insert(QStringLiteral("5000 quiet signals"), WriteDatabase(folder + QStringLiteral("/many.sdf"), many, 2));
        Shape busy;
        busy.count = 20;
        busy.maxBlocks = 6;
        busy.maxEntries = 3000;
        busy.maxStep = 3;
        databases.insert(QStringLiteral("20 busy signals"), WriteDatabase(folder + QStringLiteral("/busy.sdf"), busy, 3));
        Shape wide;
        wide.count = 12;
        wide.widths = {65536, 1, 4000};
        wide.maxEntries = 30;
        databases.insert(QStringLiteral("signals of 65536 bits"), WriteDatabase(folder + QStringLiteral("/wide.sdf"), wide, 4));
        Shape together;
        together.count = 3000;
        together.maxBlocks = 2;
        together.maxEntries = 6;
        together.maxStep = 50;
        together.together = 100;
        databases.insert(QStringLiteral("3000 signals changing at one time"),
                         WriteDatabase(folder + QStringLiteral("/together.sdf"), together, 5));
        Shape repeats;
        repeats.count = 200;
        repeats.widths = {1, 16};
        repeats.repeatOneIn = 4;
        databases.insert(QStringLiteral("times that repeat"), WriteDatabase(folder + QStringLiteral("/repeats.sdf"), repeats, 6));
        Shape burst;
        burst.count = 40;
        burst.maxBlocks = 2;
        burst.maxEntries = 4000;
        burst.maxStep = 2;
        burst.burstUntil = 8000;
        databases.insert(QStringLiteral("blocks of a burst and a late entry"),
                         WriteDatabase(folder + QStringLiteral("/burst.sdf"), burst, 7));
        for (auto it = databases.cbegin(); it != databases.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    }

    void sameAsTheCursor_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("range");  // 0 whole, 1 from inside, 2 a middle part, 3 one sample, 4 beyond the data
        QTest::addColumn<qint64>("budget");
        for (auto it = databases.cbegin(); it != databases.cend(); ++it) {
            for (int range = 0; range < 5; ++range) {
                for (qint64 budget : {qint64(0), qint64(256) << 10})
                    QTest::addRow("%s, range %d, %s", qPrintable(it.key()), range,
                                  budget ? "small budget" : "export's budget")
                        << it.key() << range << budget;
            }
        }
    }

    void sameAsTheCursor()
    {
        QFETCH(QString, database);
        QFETCH(int, range);
        QFETCH(qint64, budget);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(databases.value(database))), 0);
        QVector<quint32> ids;
        for (const SdfSignal* signal : sdf.Signals())
            ids.append(signal->id);
        const quint64 samples = sdf.NrOfSamples();
        quint64 first = 0;
        quint64 last = samples - 1;
        if (range == 1) {
            first = samples / 3 + 1;
        } else if (range == 2) {
            first = samples / 4 + 3;
            last = samples / 2 + 7;
        } else if (range == 3) {
            first = last = samples / 2;
        } else if (range == 4) {
            first = samples + 10;
            last = samples + 20;
        }
        const QVector<Taken> expected = ByCursor(sdf, ids, first, last);
        int batches = 0;
        const QVector<Taken> merged = ByMerge(sdf, ids, first, last, budget, &batches);
        QCOMPARE(merged.size(), expected.size());
        for (int i = 0; i < merged.size(); ++i)
            QCOMPARE(merged.at(i), expected.at(i));
        // The small budget takes the changes in many windows.
        if (budget > 0 && expected.size() - ids.size() > 20000)
            QVERIFY2(batches > 4, qPrintable(QString::number(batches)));
    }

    // The signals in another order, and one listed twice: each its own
    // column, at one time in the order given.
    void columnsInTheOrderGiven()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(databases.value(QStringLiteral("3000 signals changing at one time")))), 0);
        QVector<quint32> ids;
        for (const SdfSignal* signal : sdf.Signals())
            ids.prepend(signal->id);
        ids.insert(7, ids.at(100));
        const quint64 last = sdf.NrOfSamples() - 1;
        for (qint64 budget : {qint64(0), qint64(256) << 10}) {
            const QVector<Taken> expected = ByCursor(sdf, ids, 0, last);
            QCOMPARE(ByMerge(sdf, ids, 0, last, budget), expected);
        }
    }

    // A block whose last entry runs past its bytes ends its signal's
    // changes there; the other signals are whole, and nothing is read past
    // the block.
    void damagedBlockEndsItsSignal()
    {
        const QString path = folder + QStringLiteral("/damaged.sdf");
        SdfTestWriter writer;
        QVERIFY(writer.Open(path));
        for (quint32 id : {1u, 2u}) {
            SdfTestWriter::Signal signal;
            signal.id = id;
            signal.width = 8;
            signal.kind = 2;
            signal.name = "s" + QByteArray::number(id);
            writer.AddSignal(signal);
        }
        const QVector<quint64> times{0, 300, 70000, 90000};
        const QVector<QByteArray> cells{"a", "b", "c", "d"};
        writer.AddBlock(1, 0, 0, 4, SdfTestWriter::EncodeBlock(times, cells));
        // Signal 2: its second block claims a fifth entry that is not there.
        writer.AddBlock(2, 0, 0, 2, SdfTestWriter::EncodeBlock({0, 10}, {"p", "q"}));
        writer.AddBlock(2, 0, 20, 4, SdfTestWriter::EncodeBlock({20, 30, 90000}, {"r", "s", "t"}));
        SdfFileInfo info;
        info.nrOfSamples = 100000;
        info.nrOfCaptures = 1;
        QVERIFY(writer.Finish(info));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        const QVector<Taken> merged = ByMerge(sdf, {1, 2}, 0, 99999, 0);
        QVector<Taken> ofTwo;
        for (const Taken& t : merged) {
            if (t.column == 1 && !t.start)
                ofTwo.append(t);
        }
        QVERIFY(ofTwo.size() >= 1 && ofTwo.size() <= 4);
        QCOMPARE(ofTwo.first(), (Taken{10, 1, "q", false}));
        int ofOne = 0;
        for (const Taken& t : merged)
            ofOne += t.column == 0 && !t.start ? 1 : 0;
        QCOMPARE(ofOne, 3);
    }
};

ZAR_TEST(SdfMergedChangesTest)
#include "tst_sdfmergedchanges.moc"
