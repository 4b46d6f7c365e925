// The input-signal front end: values given signal by signal, in runs, come
// out of the file as each signal's changes in time order, in raw blocks of
// the hand-on count, and a signal that is only declared costs little.
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "sdf/EncoderPools.h"
#include "sdf/InputSignals.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SignalDataBaseDecoder.h"

#include <QRandomGenerator>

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
        const QVector<FixtureSignal> layout = {{1, 1, "clk", 1, 0},   {2, 2, "nib", 3, 0},  {3, 2, "byte", 8, 0},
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

    void handOn_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<QVector<quint32>>("blocks");
        QTest::newRow("65535 values: one block") << 65535 << QVector<quint32>{65535};
        QTest::newRow("65536 values: one full block") << 65536 << QVector<quint32>{65536};
        QTest::newRow("65537 values: a full block and one") << 65537 << QVector<quint32>{65536, 1};
    }

    // A raw block is written once it holds the hand-on count, wherever the
    // runs end.
    void handOn()
    {
        QFETCH(int, values);
        QFETCH(QVector<quint32>, blocks);
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 2, "v", 8, 0}});
        QCOMPARE(SdfHandOnValues(definitions), 65536);
        QVector<Run> runs;
        for (int done = 0; done < values;) {
            Run run{1, {}, {}};
            for (int i = 0; i < 1000 && done < values; ++i, ++done) {
                run.timestamps.append(quint64(done));
                run.values.append(char(done % 2));
            }
            runs.append(run);
        }
        const QString path = Path(QStringLiteral("handon.sdf"));
        QCOMPARE(Encode(path, definitions, runs, quint64(values)), 0);
        QCOMPARE(RawBlockCounts(path, 1), blocks);
    }

    // A run whose first value repeats the last of the run before adds no
    // change; nor do bits above the signal's width.
    void repeatsAcrossRunsDropped()
    {
        SdfSignalDefinitions definitions;
        Define(definitions, {{1, 2, "v", 3, 0}});
        const Run first{1, {0, 5}, QByteArray("\x01\x02", 2)};
        const Run second{1, {9, 12, 20}, QByteArray("\x02\x0A\x03", 3)};
        const QString path = Path(QStringLiteral("repeats.sdf"));
        QCOMPARE(Encode(path, definitions, {first, second}, 21), 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(Changes(sdf, 1), (QVector<Change>{{0, QByteArray(1, '\x01')},
                                                   {5, QByteArray(1, '\x02')},
                                                   {20, QByteArray(1, '\x03')}}));
    }

    // Raw blocks of many signals are smaller, so that their memory stays
    // bounded.
    void handOnValues_data()
    {
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("values");
        QTest::newRow("few signals") << 10 << 8 << 65536;
        QTest::newRow("a thousand bits") << 1000 << 1 << 6710;
        QTest::newRow("a hundred thousand bits") << 100000 << 1 << 1024;
    }

    void handOnValues()
    {
        QFETCH(int, signalCount);
        QFETCH(int, width);
        QFETCH(int, values);
        SdfSignalDefinitions definitions;
        for (int id = 1; id <= signalCount; ++id)
            Define(definitions, {{id, width == 1 ? 1 : 2, "s", width, 0}});
        QCOMPARE(SdfHandOnValues(definitions), values);
    }

    // A dump that declares a great many signals, each with a value or two:
    // the encoder keeps a few hundred bytes a signal, not a buffer each.
    void manySignalsStaySmall()
    {
        const int count = 100000;
        SdfSignalDefinitions definitions;
        for (int id = 1; id <= count; ++id) {
            SdfSignalDefinition d;
            d.id = id;
            d.SetWidth(1);
            definitions.Add(d);
        }
        SdfFileInfo info;
        InputSignalsEncoder encoder;
        const QString path = Path(QStringLiteral("many.sdf"));
        QCOMPARE(encoder.Open(path, &definitions, &info), 0);
        const quint64 times[2] = {0, 7};
        const uchar values[2] = {0, 1};
        for (int id = 1; id <= count; ++id)
            QCOMPARE(encoder.AddValues(id, times, values, id % 3 == 0 ? 1 : 2), 0);
        QCOMPARE(encoder.Finish(), 0);
        const qint64 perSignal = encoder.SignalBytes() / count;
        QVERIFY2(perSignal <= 400, qPrintable(QStringLiteral("%1 bytes a signal").arg(perSignal)));
        info.nrOfSamples = 8;
        info.nrOfCaptures = 1;
        SdfSectionFlags flags;
        flags.SetDefault();
        QCOMPARE(encoder.WriteAndClose(flags), 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        QCOMPARE(Changes(sdf, 99999), (QVector<Change>{{0, QByteArray(1, '\0')}}));
        QCOMPARE(Changes(sdf, 100000), (QVector<Change>{{0, QByteArray(1, '\0')}, {7, QByteArray(1, '\1')}}));
    }
};

ZAR_TEST(SdfInputSignalsTest)
#include "tst_sdfinputsignals.moc"
