// The input-signal front end: values given signal by signal, in runs, come
// out of the file as each signal's changes in time order; and the steps of
// the chain keep their order, their limits and their hand-on counts.
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "sdf/EncoderPools.h"
#include "sdf/InputSignals.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtConcurrent>

#include <algorithm>
#include <functional>

using namespace SdfTestUtil;
using namespace SdfProducerTestUtil;

namespace {

struct Run
{
    int id;
    QVector<quint64> timestamps;
    QByteArray values;
};

// Sets the encoder's thread count for one test.
class Threads
{
public:
    explicit Threads(int count) { SetSdfEncoderThreadCount(count); }
    ~Threads() { SetSdfEncoderThreadCount(0); }
};

int Encode(const QString& path, const SdfSignalDefinitions& definitions, const QVector<Run>& runs, quint64 samples)
{
    SdfFileInfo info;
    InputSignalsEncoder encoder;
    if (encoder.Open(path, &definitions, &info) != 0)
        return -1;
    for (const Run& run : runs) {
        if (encoder.AddValues(run.id, run.timestamps.constData(), reinterpret_cast<const uchar*>(run.values.constData()),
                              run.timestamps.size()) != 0)
            return -1;
    }
    const int finished = encoder.Finish();
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    return finished != 0 ? finished : closed;
}

// Fills a list as a producer does: one value a timestamp from `from` on,
// the value of timestamp t being valueOf(t).
void Fill(InputSignalList* list, int count, quint64 from, const std::function<uchar(quint64)>& valueOf)
{
    for (int i = 0; i < count; ++i) {
        const quint64 t = from + quint64(i);
        list->Current().SetTimestamp(t);
        list->Current().SetInUse(true);
        list->Current().Value()[0] = valueOf(t);
        list->Next();
        list->Current().SetInUse(false);
    }
}

uchar Alternating(quint64 t)
{
    return uchar(t % 2);
}

}  // namespace

class SdfInputSignalsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        // Two transfer workers share the signals.
        QTest::newRow("four threads") << 4;
        QTest::newRow("every thread") << 0;
    }

    // Runs of several signals, interleaved, with repeated values: the file
    // holds each signal's changes, and the busy signal its summary levels.
    void roundTrip()
    {
        QFETCH(int, threads);
        Threads count(threads);
        const QVector<SignalSpec> layout = {{1, 1, "clk", 1, 0},   {2, 2, "nib", 3, 0},  {3, 2, "byte", 8, 0},
                                           {4, 2, "word", 12, 0}, {5, 2, "wide", 33, 0}, {6, 1, "busy", 1, 0}};
        SdfSignalDefinitions definitions;
        Define(definitions, layout);
        QRandomGenerator random(21);
        QVector<Run> runs;
        QVector<QVector<QByteArray>> expectedValues(layout.size());
        QVector<QVector<quint64>> expectedTimes(layout.size());
        QVector<quint64> next(layout.size(), 0);
        QVector<QByteArray> current(layout.size());
        for (int round = 0; round < 6; ++round) {
            for (int k = 0; k < layout.size(); ++k) {
                const int bytes = (layout[k].width + 7) / 8;
                Run run;
                run.id = layout[k].id;
                const int n = k == 5 ? 20000 : int(random.bounded(3000));
                for (int i = 0; i < n; ++i) {
                    if (current[k].isEmpty() || k == 5 || random.bounded(3) == 0) {
                        current[k] = QByteArray(bytes, '\0');
                        for (int b = 0; b < bytes; ++b)
                            current[k][b] = char(random.generate());
                        if (layout[k].width % 8)
                            current[k][bytes - 1] = char(current[k][bytes - 1] & ((1 << (layout[k].width % 8)) - 1));
                    }
                    next[k] += k == 5 ? 1 : 1 + random.bounded(4);
                    run.timestamps.append(next[k]);
                    run.values.append(current[k]);
                    if (expectedValues[k].isEmpty() || expectedValues[k].last() != current[k]) {
                        expectedValues[k].append(current[k]);
                        expectedTimes[k].append(next[k]);
                    }
                }
                runs.append(run);
            }
        }
        const QString path = Path(QStringLiteral("input-%1.sdf").arg(threads));
        QCOMPARE(Encode(path, definitions, runs, 200000), 0);

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        for (int k = 0; k < layout.size(); ++k) {
            QVector<Change> expected;
            for (int i = 0; i < expectedValues[k].size(); ++i)
                expected.append({expectedTimes[k][i], expectedValues[k][i]});
            QCOMPARE(Changes(sdf, quint32(layout[k].id)), expected);
        }
        QVERIFY(sdf.FoldingLevels(6) >= 1);
    }

    // A value that never changes is kept once, whatever the lists it came
    // in.
    void constantSignal()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 2, "still", 8, 0}});
        Run run{1, {}, {}};
        for (int i = 0; i < 5000; ++i) {
            run.timestamps.append(quint64(10 + i));
            run.values.append('\x2A');
        }
        const QString path = Path(QStringLiteral("still.sdf"));
        QCOMPARE(Encode(path, definitions, {run, run}, 10000), 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(Changes(sdf, 1), (QVector<Change>{{10, QByteArray(1, '\x2A')}}));
    }

    void unknownSignalRefused()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 1, "a", 1, 0}});
        SdfFileInfo info;
        InputSignalsEncoder encoder;
        QCOMPARE(encoder.Open(Path(QStringLiteral("unknown.sdf")), &definitions, &info), 0);
        const quint64 t = 0;
        const uchar v = 1;
        QCOMPARE(encoder.AddValues(2, &t, &v, 1), -1);
        QCOMPARE(encoder.AddValues(1, &t, &v, 1), 0);
    }

    // Lists become ready in the order they were taken, however they were
    // handed back.
    void readyInTakenOrder()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 1, "a", 1, 0}});
        InputSignalsBuffer buffer(&definitions);
        buffer.SetListLimit(3);
        QSignalSpy ready(&buffer, &InputSignalsBuffer::ReadBufferReady);
        InputSignalList* first = buffer.NewSignalList(1);
        InputSignalList* second = buffer.NewSignalList(1);
        InputSignalList* third = buffer.NewSignalList(1);
        buffer.SignalListReady(1, third);
        buffer.SignalListReady(1, second);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!buffer.IsEmpty());
        buffer.SignalListReady(1, first);
        QCOMPARE(ready.count(), 3);
        QCOMPARE(buffer.TakeReadyList(1), first);
        QCOMPARE(buffer.TakeReadyList(1), second);
        QCOMPARE(buffer.TakeReadyList(1), third);
        for (InputSignalList* list : {first, second, third})
            buffer.ListDone(1, list);
        QVERIFY(buffer.IsEmpty());
        QCOMPARE(buffer.NewSignalList(2), nullptr);
    }

    // With a limit of 1, a second list of the signal waits until the first
    // has been through the next step.
    void listLimitHoldsTheProducer()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 1, "a", 1, 0}, {2, 1, "b", 1, 1}});
        InputSignalsBuffer buffer(&definitions);
        buffer.SetListLimit(1);
        InputSignalList* first = buffer.NewSignalList(1);
        Fill(first, 10, 0, Alternating);
        buffer.SignalListReady(1, first);
        // Another signal has lists of its own.
        InputSignalList* other = buffer.NewSignalList(2);
        QVERIFY(other);
        QFuture<InputSignalList*> second = QtConcurrent::run([&buffer] { return buffer.NewSignalList(1); });
        QVERIFY(!second.isFinished());
        QCOMPARE(buffer.TakeReadyList(1), first);
        buffer.ListDone(1, first);
        QVERIFY(ZarTest::WaitFor([&] { return second.isFinished(); }));
        QVERIFY(second.result());
        // Given back rewound and empty.
        QCOMPARE(second.result()->Count(), 0);
        QVERIFY(!second.result()->Current().InUse());
    }

    // A batch takes each signal once; a signal with three ready lists is
    // served in three batches.
    void batches()
    {
        SdfSignalDefinitions definitions;
        InputSignalsBuffer buffer(&definitions);
        SignalsPool pool;
        SbToSpSignalsWorker worker(&buffer, &pool, 65536);
        for (int id : {5, 7, 5, 5})
            worker.AddReady(id);
        QCOMPARE(worker.NextBatch(), (QList<int>{5, 7}));
        QCOMPARE(worker.NextBatch(), (QList<int>{5}));
        QCOMPARE(worker.NextBatch(), (QList<int>{5}));
    }

    void handOn_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("handedOn");
        QTest::newRow("65535 values stay for more") << 65535 << 0;
        QTest::newRow("65536 values go to store and fold") << 65536 << 1;
    }

    void handOn()
    {
        QFETCH(int, values);
        QFETCH(int, handedOn);
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 2, "v", 8, 0}});
        InputSignalsBuffer buffer(&definitions);
        buffer.SetListLimit(1);
        SignalsPool pool;
        QCOMPARE(HandOnValuesFor(definitions), 65536);
        SbToSpSignalsWorker worker(&buffer, &pool, HandOnValuesFor(definitions));
        for (int done = 0; done < values; done += InputSignalList::ValuesPerList) {
            InputSignalList* list = buffer.NewSignalList(1);
            Fill(list, std::min(InputSignalList::ValuesPerList, values - done), quint64(done), Alternating);
            buffer.SignalListReady(1, list);
            worker.AddReady(1);
            worker.Process(worker.NextBatch());
        }
        QCOMPARE(pool.Level(), handedOn);
        QCOMPARE(pool.Item(1)->Count(), values);
        QVERIFY(buffer.IsEmpty());
    }

    // The first value of a list that repeats the last of the list before
    // is no change.
    void repeatAcrossListsDropped()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 2, "v", 8, 0}});
        InputSignalsBuffer buffer(&definitions);
        SignalsPool pool;
        SbToSpSignalsWorker worker(&buffer, &pool, 65536);
        for (quint64 from : {0, 100}) {
            InputSignalList* list = buffer.NewSignalList(1);
            Fill(list, 1, from, [](quint64) { return uchar(9); });
            buffer.SignalListReady(1, list);
            worker.AddReady(1);
            worker.Process(worker.NextBatch());
        }
        QCOMPARE(pool.Item(1)->Count(), 1);
    }

    // Items of many signals gather fewer values, so that their memory
    // stays bounded.
    void handOnValuesFor_data()
    {
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("values");
        QTest::newRow("few signals") << 10 << 8 << 65536;
        QTest::newRow("a thousand bits") << 1000 << 1 << 7456;
        QTest::newRow("a hundred thousand bits") << 100000 << 1 << 1024;
    }

    void handOnValuesFor()
    {
        QFETCH(int, signalCount);
        QFETCH(int, width);
        QFETCH(int, values);
        SdfSignalDefinitions definitions;
        for (int id = 1; id <= signalCount; ++id)
            Define(definitions, {{id, width == 1 ? 1 : 2, "s", width, 0}});
        QCOMPARE(HandOnValuesFor(definitions), values);
    }
};

ZAR_TEST(SdfInputSignalsTest)
#include "tst_sdfinputsignals.moc"
