// The sample encoder under many short encodings at once, as a unit with
// several capture units runs them: every encoding must come to an end. A
// hang fails through a watchdog with a message, instead of blocking the
// test run; no timing is asserted.
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "sdf/EncoderPools.h"
#include "sdf/InputSignals.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/SignalValue.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace SdfTestUtil;

namespace {

class ThreadCount
{
public:
    explicit ThreadCount(int count) { SetSdfEncoderThreadCount(count); }
    ~ThreadCount() { SetSdfEncoderThreadCount(0); }
};

class GlobalPoolSize
{
public:
    explicit GlobalPoolSize(int count) : saved(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(count);
    }
    ~GlobalPoolSize() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }

private:
    const int saved;
};

// Runs work on threads of its own and waits for all of them; when they are
// not through after a generous while, the test process ends with a message
// naming the hang (a hung thread can be neither joined nor left behind).
void RunWithWatchdog(int threads, const std::function<void(int)>& work, const char* what)
{
    std::mutex mutex;
    std::condition_variable done;
    int running = threads;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            work(i);
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            done.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::minutes(3), [&] { return running == 0; })) {
            std::fprintf(stderr, "HANG: %s: %d of %d encodings never finished\n", what, running, threads);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
    for (std::thread& t : workers)
        t.join();
}

// Four signals in 4-byte samples: a bit that toggles at every sample, the
// sample number's low byte, a 16-bit value that changes now and then, and
// a constant bit.
QByteArray Samples(int count, quint32 seed)
{
    QByteArray bytes(count * 4, '\0');
    quint32 slow = seed;
    for (int i = 0; i < count; ++i) {
        if (i % 37 == 0)
            slow = slow * 1103515245u + 12345u;
        const quint32 row = quint32(i & 1) | (quint32(i & 0xFF) << 1) | ((slow >> 8 & 0xFFFF) << 9) | (1u << 25);
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + k] = char(row >> (8 * k));
    }
    return bytes;
}

// The four signals of the rows: a toggling bit, the sample number's low
// byte, a slowly changing 16-bit value and a constant bit.
const QVector<SdfProducerTestUtil::FixtureSignal> Layout = {
    {1, 1, "s1", 1, 0}, {2, 2, "s2", 8, 1}, {3, 2, "s3", 16, 9}, {4, 1, "s4", 1, 25}};

// Encodes the samples into path, fed in runs of `run` samples; an empty
// text, or what went wrong.
QString Encode(const QString& path, const QByteArray& samples, int run)
{
    const int result = SdfProducerTestUtil::EncodeSamples(path, Layout, 4, samples, 1, QString(), run);
    return result == 0 ? QString() : QStringLiteral("encoding failed (%1)").arg(result);
}

// The same signals given signal by signal, as the VCD import does, through
// the input-signal front end.
QString EncodeBySignal(const QString& path, const QByteArray& samples)
{
    SdfSignalDefinitions definitions;
    SdfProducerTestUtil::Define(definitions, Layout);
    SdfFileInfo info;
    InputSignalsEncoder encoder;
    if (encoder.Open(path, &definitions, &info) != 0)
        return QStringLiteral("not opened");
    const int count = samples.size() / 4;
    QVector<quint64> timestamps(count);
    for (int i = 0; i < count; ++i)
        timestamps[i] = quint64(i);
    for (int k = 0; k < 4; ++k) {
        QByteArray values;
        for (int i = 0; i < count; ++i) {
            quint32 row = 0;
            for (int b = 0; b < 4; ++b)
                row |= quint32(uchar(samples[i * 4 + b])) << (8 * b);
            const quint32 v = (row >> Layout[k].bitOffset) & ((1u << Layout[k].width) - 1);
            values.append(char(v & 0xFF));
            if (Layout[k].width > 8)
                values.append(char(v >> 8));
        }
        if (encoder.AddValues(k + 1, timestamps.constData(), reinterpret_cast<const uchar*>(values.constData()),
                              count) != 0)
            return QStringLiteral("values refused");
    }
    if (encoder.Finish() != 0)
        return QStringLiteral("not finished");
    info.nrOfSamples = quint64(count);
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    if (encoder.WriteAndClose(flags) != 0)
        return QStringLiteral("not written");
    return QString();
}

// The toggling bit has one value per sample.
int ToggleValues(const QString& path)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(path);
    if (decoder.Open(&file) != 0)
        return -1;
    SdfCursor cursor;
    cursor.signalId = 1;
    int n = 0;
    for (SignalValue* v = decoder.ValueAt(cursor); v; v = decoder.NextTransition())
        ++n;
    return n;
}

}  // namespace

class SdfEncoderStressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The end of an encoding asks whether anything is still upstream while
    // the caller waits for the pools to go idle: that wait must not make
    // free buffers look taken.
    void idleWaitLeavesBuffersFree()
    {
        ThreadCount threads(4);
        SamplesBufferPool pool(4, 16, false);
        QCOMPARE(pool.Outstanding(), 0);
        std::atomic<bool> finished{false};
        std::thread waiter([&] {
            for (int i = 0; i < 2000000; ++i)
                pool.WaitUntilIdle();
            finished = true;
        });
        int seen = 0;
        while (!finished.load() && seen == 0)
            seen = pool.Outstanding();
        waiter.join();
        QCOMPARE(seen, 0);
    }

    // Several encoders at once, each running many small encodings (the
    // stand-in unit's captures) and a few of one or more full buffers, an
    // empty last buffer among them, with the encoder's own threads and Qt's
    // global pool scarce or plenty.
    void manyEncodingsEnd_data()
    {
        QTest::addColumn<int>("encoderThreads");
        QTest::addColumn<int>("globalThreads");
        QTest::newRow("one encoder thread, one global") << 1 << 1;
        QTest::newRow("two encoder threads, one global") << 2 << 1;
        QTest::newRow("three encoder threads, two global") << 3 << 2;
        QTest::newRow("eight encoder threads, two global") << 8 << 2;
        QTest::newRow("eight encoder threads, eight global") << 8 << 8;
    }

    void manyEncodingsEnd()
    {
        QFETCH(int, encoderThreads);
        QFETCH(int, globalThreads);
        ThreadCount threads(encoderThreads);
        GlobalPoolSize global(globalThreads);
        const int encoders = 4;
        // SDF_STRESS_ROUNDS asks for more rounds, for a long run by hand.
        const int rounds = std::max(16, qEnvironmentVariableIntValue("SDF_STRESS_ROUNDS"));
        // 1024 samples as the demo capture has; one full buffer, which
        // leaves the last one empty; a full buffer and a bit.
        const int sizes[] = {1024, 2, 1024, 65536, 70000};
        QVector<QByteArray> samples;
        for (int size : sizes)
            samples.append(Samples(size, quint32(size)));
        const QString folder = ZarTest::ScratchDir();
        std::vector<QString> problems(static_cast<size_t>(encoders));
        RunWithWatchdog(
            encoders,
            [&](int e) {
                for (int r = 0; r < rounds && problems[size_t(e)].isEmpty(); ++r) {
                    // Mostly the small ones; a long one every eighth round.
                    const int k = r % 8 == 7 ? 3 + (r / 8 + e) % 2 : (r + e) % 3;
                    const QString path = QStringLiteral("%1/stress%2_%3.sdf").arg(folder).arg(e).arg(r);
                    QString problem = Encode(path, samples[k], 1 + (r * 7919) % 3000);
                    if (problem.isEmpty() && ToggleValues(path) != sizes[k])
                        problem = QStringLiteral("%1 toggles for %2 samples").arg(ToggleValues(path)).arg(sizes[k]);
                    if (!problem.isEmpty())
                        problems[size_t(e)] = QStringLiteral("encoder %1, round %2: %3").arg(e).arg(r).arg(problem);
                    QFile::remove(path);
                }
            },
            "sample encoder");
        for (const QString& problem : problems)
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // An encoding that itself runs as a task of Qt's global pool (the
    // fusion tool's generation does) while that pool has a single thread:
    // the encoder's own work must not wait for a thread of that pool.
    void encodingInsideAGlobalPoolTask_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("one buffer") << 1024 << false;
        QTest::newRow("two buffers") << 70000 << false;
        QTest::newRow("signal by signal") << 5000 << true;
    }

    void encodingInsideAGlobalPoolTask()
    {
        QFETCH(int, samples);
        QFETCH(bool, bySignal);
        ThreadCount threads(2);
        GlobalPoolSize global(1);
        const QByteArray bytes = Samples(samples, 5);
        const QString path = Path(QStringLiteral("inside-task.sdf"));
        QString problem;
        RunWithWatchdog(
            1,
            [&](int) {
                // Shared, so that the task may still be returning from
                // release when the waiter has gone on.
                auto done = std::make_shared<QSemaphore>();
                QThreadPool::globalInstance()->start([&, done] {
                    problem = bySignal ? EncodeBySignal(path, bytes) : Encode(path, bytes, 4096);
                    done->release();
                });
                done->acquire();
            },
            "encoding inside a global pool task");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(ToggleValues(path), samples);
    }
};

ZAR_TEST(SdfEncoderStressTest)
#include "tst_sdfencoderstress.moc"
