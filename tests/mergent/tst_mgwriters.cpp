#include "MgTestUtil.h"
#include "FileSizeLimit.h"
#include "RenameFault.h"
#include "ZarTest.h"

#include "common/ZarSaveFile.h"
#include "mergent/FusionWriters.h"
#include "mergent/MgResultCodes.h"
#include "mergent/OutputStage.h"
#include "mergent/Raw2X.h"
#include "mergent/RawFiles.h"
#include "mergent/RawReader.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <memory>

using namespace MgTestUtil;

namespace {

// A pump without a writer: a consumer thread notes every buffer.
class RecordingPump : public Raw2X
{
public:
    using Raw2X::Raw2X;
    ZarRes Open(const QList<FusionSignal>&, const FusionCaptureSettings&, const QString&) override { return ZarRes(); }

protected:
    FusionWriter* Writer() const override { return nullptr; }
};

struct Consumer
{
    QStringList buffers;  // "level" or "level last"
    std::unique_ptr<QThread> thread;

    void Start(SampleBufferPool* pool)
    {
        thread.reset(QThread::create([this, pool] {
            for (;;) {
                SampleBuffer* b = pool->AcquireFilled();
                const bool last = b->last;
                buffers << (QString::number(b->level) + (last ? QStringLiteral(" last") : QString()));
                pool->Release();
                if (last)
                    break;
            }
        }));
        thread->start();
    }
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FusionSignal Sig(const char* name, int width, int offset)
{
    FusionSignal s;
    s.name = QString::fromLatin1(name);
    s.width = width;
    s.offset = offset;
    return s;
}

QList<quint64> Stamps(SdfIntf& sdf, quint32 id)
{
    QList<quint64> stamps;
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(0);
    for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition())
        stamps << v->Timestamp();
    return stamps;
}

// Three records of one byte each, 1, 2, 3, through an SDF writer, put in
// place when written.
ZarRes WriteThree(const QString& name, const SampleTiming* timing)
{
    SampleBufferPool pool;
    pool.Reset(1);
    SdfWriter writer;
    OutputStage stage;
    FusionCaptureSettings settings;
    settings.nrOfCaptures = 1;
    settings.triggerPosition = 1;
    settings.samplingFrequency = 100000000;
    ZarRes res = writer.Open(&pool, {Sig("v", 8, 0), Sig("b", 1, 0)}, settings, name, 1, timing, &stage);
    if (res.HasError())
        return res;
    SampleBuffer* b = pool.AcquireFree();
    b->data[0] = 1;
    b->data[1] = 2;
    b->data[2] = 3;
    b->level = 3;
    b->last = true;
    pool.Commit();
    writer.WaitDone();
    res = writer.RunResult();
    if (!res.HasError() && !stage.Commit())
        res.AddEntry(0x81003005u, QStringLiteral("not put in place"), ZarRes::SevError);
    return res;
}

}  // namespace

class MgWritersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterMgErrorMessages(); }

    // A raw pair's info file describes the records its data file holds.
    void rawOutputCounts_data()
    {
        QTest::addColumn<quint64>("captures");
        QTest::addColumn<quint64>("samplesPerCapture");
        QTest::addColumn<quint64>("records");
        QTest::addColumn<quint64>("writtenCaptures");
        QTest::addColumn<quint64>("writtenSamplesPerCapture");
        QTest::newRow("captures kept when they cover the records") << 2ull << 1024ull << 2048ull << 2ull << 1024ull;
        QTest::newRow("captures discarded: one capture of all") << 1ull << 1ull << 1000ull << 1ull << 1000ull;
        QTest::newRow("a subset of fewer records") << 4ull << 1024ull << 2048ull << 1ull << 2048ull;
        QTest::newRow("no samples per capture") << 3ull << 0ull << 300ull << 1ull << 300ull;
        QTest::newRow("a product that would wrap") << (1ull << 40) << (1ull << 40) << 0ull << 1ull << 0ull;
    }
    void rawOutputCounts()
    {
        QFETCH(quint64, captures);
        QFETCH(quint64, samplesPerCapture);
        QFETCH(quint64, records);
        QFETCH(quint64, writtenCaptures);
        QFETCH(quint64, writtenSamplesPerCapture);
        FusionCaptureSettings settings;
        settings.nrOfCaptures = captures;
        settings.samplesPerCapture = samplesPerCapture;
        settings.triggerPosition = 7;
        const FusionCaptureSettings written = RawOutputCounts(settings, records);
        QCOMPARE(written.nrOfCaptures, writtenCaptures);
        QCOMPARE(written.samplesPerCapture, writtenSamplesPerCapture);
        QCOMPARE(written.triggerPosition, quint64(7));
    }

    void pumpFillsBuffers_data()
    {
        QTest::addColumn<QList<quint64>>("firstsAndCounts");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<QStringList>("buffers");
        QTest::newRow("2500 samples") << QList<quint64>{0, 2500} << false
                                      << QStringList{"1024", "1024", "452 last"};
        QTest::newRow("two ranges, one last flag") << QList<quint64>{0, 2048, 4096, 100} << false
                                                   << QStringList{"1024", "1024", "100 last"};
        QTest::newRow("abort makes the first buffer the last") << QList<quint64>{0, 5000} << true
                                                               << QStringList{"1024 last"};
        QTest::newRow("no range still ends the writer") << QList<quint64>{} << false << QStringList{};
    }
    void pumpFillsBuffers()
    {
        QFETCH(QList<quint64>, firstsAndCounts);
        QFETCH(bool, abort);
        QFETCH(QStringList, buffers);
        RawReader source;
        SampleBufferPool pool;
        pool.Reset(4);
        RecordingPump pump(&source, &pool);
        QStringList logs;
        connect(&pump, &Raw2X::Log, this, [&logs](QString text) { logs << text; });
        QList<uchar> percents;
        connect(&pump, &Raw2X::SampleProgress, this, [&percents](qulonglong, uchar p) { percents << p; },
                Qt::DirectConnection);
        Consumer consumer;
        consumer.Start(&pool);
        QList<Raw2X::Range> ranges;
        for (int i = 0; i + 1 < firstsAndCounts.size(); i += 2)
            ranges << qMakePair(firstsAndCounts.at(i), firstsAndCounts.at(i + 1));
        std::atomic<bool> abortFlag{abort};
        QVERIFY(pump.EncodeRanges(ranges, &abortFlag).IsEmpty());
        if (ranges.isEmpty()) {
            // The pump without a writer commits nothing; end the consumer.
            SampleBuffer* b = pool.AcquireFree();
            b->level = 0;
            b->last = true;
            pool.Commit();
        }
        QVERIFY(consumer.thread->wait(5000));
        if (!ranges.isEmpty())
            QCOMPARE(consumer.buffers, buffers);
        if (ranges.size() == 2)
            QCOMPARE(logs, (QStringList{"Processing samples 0 to 2047...", "Processing samples 4096 to 4195..."}));
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.first(), uchar(0));
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY(percents.at(i) > percents.at(i - 1));
        if (!abort)
            QCOMPARE(percents.last(), uchar(100));
    }

    // A merge takes buffers of up to 65536 records and 1 MiB.
    void mergeBuffers_data()
    {
        QTest::addColumn<quint32>("recordBytes");
        QTest::addColumn<quint32>("records");
        QTest::newRow("8-byte records") << 8u << 65536u;
        QTest::newRow("16-byte records fill 1 MiB") << 16u << 65536u;
        QTest::newRow("32-byte records") << 32u << 32768u;
        QTest::newRow("1000-byte records") << 1000u << 1048u;
        QTest::newRow("records larger than a buffer: one") << 5u * 1024u * 1024u << 1u;
    }
    void mergeBuffers()
    {
        QFETCH(quint32, recordBytes);
        QFETCH(quint32, records);
        QCOMPARE(SampleBufferPool::MergeRecordsFor(recordBytes), records);
    }

    void stamps_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QList<quint64>>("stamps");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<quint64>("trigger");
        QTest::addColumn<QString>("unit");
        QTest::newRow("ps at 100 MHz from 500") << true << QList<quint64>{500, 10500, 20500} << quint64(30500)
                                                << quint64(10500) << "ps";
        QTest::newRow("record numbers without timing") << false << QList<quint64>{0, 1, 2} << quint64(3) << quint64(1)
                                                       << "";
    }
    void stamps()
    {
        QFETCH(bool, timed);
        QFETCH(QList<quint64>, stamps);
        QFETCH(quint64, samples);
        QFETCH(quint64, trigger);
        QFETCH(QString, unit);
        SampleTiming timing;
        timing.unitsPerSecond = 1000000000000ull;
        timing.samplingFrequency = 100000000;
        timing.offset = 500;
        timing.unit = QStringLiteral("ps");
        timing.firstSignalId = 4;
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stamps_%1").arg(timed);
        QVERIFY(QDir().mkpath(dir));
        const ZarRes res = WriteThree(dir + QStringLiteral("/fused.final.sdf"), timed ? &timing : nullptr);
        QVERIFY(res.IsEmpty());
        const QString sdfPath = dir + QStringLiteral("/fused.sdf");
        QVERIFY(QFile::exists(sdfPath));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(sdfPath)), 0);
        const quint32 first = timed ? 4 : 1;
        QVERIFY(sdf.SignalById(first));
        QCOMPARE(sdf.SignalById(first)->kind, 2);
        QCOMPARE(sdf.SignalById(first + 1)->kind, 1);
        QCOMPARE(Stamps(sdf, first), stamps);
        QCOMPARE(sdf.NrOfSamples(), samples);
        QCOMPARE(sdf.TriggerPosition(), trigger);
        QCOMPARE(sdf.Unit(), unit);
        // The fourth value holds the sampling frequency; the access object
        // reports it only for files without a unit text.
        if (unit.isEmpty())
            QCOMPARE(sdf.TimeUnitsPerSecond(), qint64(100000000));
    }

    // The raw writer names its pair after the output's name up to its first
    // dot; the pair waits under temporary names until the stage puts it in
    // place, and a removal before that takes only the temporary files.
    void rawWriterNamesAndRemovesItsPair_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("put in place") << false;
        QTest::newRow("removed before") << true;
    }
    void rawWriterNamesAndRemovesItsPair()
    {
        QFETCH(bool, removed);
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/rawpair%1").arg(removed);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(WriteFile(dir + QStringLiteral("/fused.rawi"), "earlier info"));
        SampleBufferPool pool;
        pool.Reset(2);
        RawWriter writer;
        OutputStage stage;
        FusionCaptureSettings settings;
        settings.nrOfCaptures = 1;
        settings.samplesPerCapture = 2;
        settings.triggerPosition = 1;
        QVERIFY(writer.Open(&pool, {Sig("x", 16, 0)}, settings, dir + QStringLiteral("/fused.final.sdf"), 2, &stage)
                    .IsEmpty());
        // A second open is ignored.
        QVERIFY(writer.Open(&pool, {}, settings, dir + QStringLiteral("/other.sdf"), 2, &stage).IsEmpty());
        SampleBuffer* b = pool.AcquireFree();
        b->data[0] = 0x34;
        b->data[1] = 0x12;
        b->data[2] = 0x78;
        b->data[3] = 0x56;
        b->level = 2;
        b->last = true;
        pool.Commit();
        writer.WaitDone();
        QVERIFY(writer.RunResult().IsEmpty());
        QCOMPARE(stage.Targets(), (QStringList{dir + QStringLiteral("/fused.rawd"), dir + QStringLiteral("/fused.rawi")}));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/fused.rawd")));
        QCOMPARE(Bytes(dir + QStringLiteral("/fused.rawi")), QByteArray("earlier info"));
        if (removed) {
            writer.RemoveOutput();
            QVERIFY(stage.IsEmpty());
            QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"fused.rawi"});
            QCOMPARE(Bytes(dir + QStringLiteral("/fused.rawi")), QByteArray("earlier info"));
            return;
        }
        QVERIFY(stage.Commit());
        QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{"fused.rawd", "fused.rawi"}));
        QFile rawd(dir + QStringLiteral("/fused.rawd"));
        QVERIFY(rawd.open(QIODevice::ReadOnly));
        QCOMPARE(rawd.readAll().toHex(), QByteArray("34127856"));
        rawd.close();
        Mergent::RawDataInfo info;
        QVERIFY(info.Read(dir + QStringLiteral("/fused.rawi")).IsEmpty());
        QCOMPARE(info.signalItems.size(), 1);
        QCOMPARE(info.recordBytes, 2u);
        QCOMPARE(info.capture.samplesPerCapture, 2u);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/other.rawd")));
    }

    // A full disk (a file size limit) stops the data file's write: the
    // failure tells the system's reason and how many bytes reached the file,
    // none when the limit stood at the start (the write answered -1), and
    // the run leaves no file.
    void rawWriterOnAFullDiskSaysWhatWasWritten_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("written");
        QTest::newRow("nothing reached the file") << 0 << 0;
        QTest::newRow("a part reached the file") << 3 << 3;
    }
    void rawWriterOnAFullDiskSaysWhatWasWritten()
    {
        QFETCH(int, limit);
        QFETCH(int, written);
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/rawfull%1").arg(limit);
        QVERIFY(QDir().mkpath(dir));
        SampleBufferPool pool;
        pool.Reset(2);
        RawWriter writer;
        OutputStage stage;
        FusionCaptureSettings settings;
        settings.nrOfCaptures = 1;
        settings.samplesPerCapture = 2;
        QVERIFY(writer.Open(&pool, {Sig("x", 16, 0)}, settings, dir + QStringLiteral("/fused.sdf"), 2, &stage)
                    .IsEmpty());
        {
            ZarTest::FileSizeLimit full(limit);
            SampleBuffer* b = pool.AcquireFree();
            std::fill(b->data.begin(), b->data.begin() + 4, uchar(0x5A));
            b->level = 2;
            b->last = true;
            pool.Commit();
            writer.WaitDone();
        }
        const ZarRes res = writer.RunResult();
        QCOMPARE(res.Codes(), QList<quint32>{0x81003008u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to write to file '%1/fused.rawd'.\nFile too large\n"
                                                   "Expected to write 4 bytes, but only %2 were written.")
                                        .arg(dir)
                                        .arg(written));
        stage.Discard();
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void rawOutputThatCannotBeReplaced()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/blocked");
        // A folder in the way of the data file cannot be removed as a file.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/fused.rawd/inner")));
        SampleBufferPool pool;
        pool.Reset(2);
        RawWriter writer;
        OutputStage stage;
        const ZarRes res =
            writer.Open(&pool, {Sig("x", 16, 0)}, FusionCaptureSettings(), dir + QStringLiteral("/fused.sdf"), 2, &stage);
        QVERIFY(res.HasCode(0x81003005u));
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to create file '%1/fused.rawd'.").arg(dir));
        writer.WaitDone();
        stage.Discard();
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
    }

    void sdfWriterThatCannotOpen()
    {
        const QString missing = ZarTest::ScratchDir() + QStringLiteral("/no/such/folder/out.sdf");
        const ZarRes res = WriteThree(missing, nullptr);
        QCOMPARE(res.Codes(), QList<quint32>{0x81003009u});
        // With the system's reason, as the raw writer gives it.
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to initialize sdf encoder. (ERROR : 0x81003009)\nNo such file or directory"));
    }
};

ZAR_TEST(MgWritersTest)

// The stage that keeps a run's files under temporary names: put in place
// whole, or not at all.
class MgOutputStageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A pair over an earlier pair (or none): in place together; when the
    // second file cannot be put in place, the first goes back and the
    // earlier pair stays. No temporary or set-aside file is left.
    void pairGoesInPlaceWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("infoLost");
        QTest::newRow("over an earlier pair") << true << false;
        QTest::newRow("where none was") << false << false;
        QTest::newRow("the info file lost: the earlier pair stays") << true << true;
        QTest::newRow("the info file lost: nothing stays") << false << true;
    }
    void pairGoesInPlaceWholeOrNotAtAll()
    {
        QFETCH(bool, earlier);
        QFETCH(bool, infoLost);
        static int run = 0;
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stage%1").arg(++run);
        QVERIFY(QDir().mkpath(dir));
        const QString rawd = dir + QStringLiteral("/out.rawd");
        const QString rawi = dir + QStringLiteral("/out.rawi");
        if (earlier) {
            QVERIFY(WriteFile(rawd, "earlier data"));
            QVERIFY(WriteFile(rawi, "earlier info"));
        }
        QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        OutputStage stage;
        QString why;
        const QString newData = stage.Add(rawd, &why);
        const QString newInfo = stage.Add(rawi, &why);
        QVERIFY2(!newData.isEmpty() && !newInfo.isEmpty(), qPrintable(why));
        QCOMPARE(QFileInfo(newData).absolutePath(), dir);
        QVERIFY(WriteFile(newData, "new data"));
        QVERIFY(WriteFile(newInfo, "new info"));
        if (infoLost)
            QVERIFY(QFile::remove(newInfo));

        const bool committed = stage.Commit(&why);
        QCOMPARE(committed, !infoLost);
        QVERIFY(stage.IsEmpty());
        if (committed) {
            QCOMPARE(Bytes(rawd), QByteArray("new data"));
            QCOMPARE(Bytes(rawi), QByteArray("new info"));
            before = QStringList{"out.rawd", "out.rawi"};
        } else {
            QVERIFY2(why.contains(rawi), qPrintable(why));
            QCOMPARE(Bytes(rawd), earlier ? QByteArray("earlier data") : QByteArray());
            QCOMPARE(Bytes(rawi), earlier ? QByteArray("earlier info") : QByteArray());
        }
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), before);
    }

    // A pair whose info file the file system refuses to put in place, over
    // an earlier pair: the earlier data file comes back before the earlier
    // info file, so that at no moment the names hold the earlier info file
    // beside the new data file, which a reader would take as one capture.
    void refusedInfoFileBringsTheEarlierInfoFileBackLast()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stagerollback");
        QVERIFY(QDir().mkpath(dir));
        const QString rawd = dir + QStringLiteral("/out.rawd");
        const QString rawi = dir + QStringLiteral("/out.rawi");
        QVERIFY(WriteFile(rawd, "earlier data"));
        QVERIFY(WriteFile(rawi, "earlier info"));
        OutputStage stage;
        QString why;
        QVERIFY(WriteFile(stage.Add(rawd), "new data"));
        QVERIFY(WriteFile(stage.Add(rawi), "new info"));
        QStringList renamed;
        {
            ZarTest::RenameFault fault(rawi);
            QVERIFY(!stage.Commit(&why));
            QCOMPARE(fault.Refused(), 1);
            renamed = fault.NewNames();
        }
        QVERIFY2(why.contains(rawi) && why.contains(QStringLiteral("Input/output error")), qPrintable(why));
        QCOMPARE(Bytes(rawd), QByteArray("earlier data"));
        QCOMPARE(Bytes(rawi), QByteArray("earlier info"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"out.rawd", "out.rawi"}));
        // Onto the targets: the new data file, the new info file (refused),
        // then back the earlier data file, and the earlier info file last.
        QStringList ontoTargets;
        for (const QString& name : qAsConst(renamed)) {
            if (name == rawd || name == rawi)
                ontoTargets << QFileInfo(name).fileName();
        }
        QCOMPARE(ontoTargets, (QStringList{"out.rawd", "out.rawi", "out.rawd", "out.rawi"}));
    }

    // Discarded (or dropped) before the commit: the targets as they were.
    // An earlier output of another name goes only with a commit, and a
    // name of the target itself, written another way, is not removed.
    void discardKeepsAndCommitRemovesTheOldName()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stagenames");
        QVERIFY(QDir().mkpath(dir));
        const QString target = dir + QStringLiteral("/out.sdf");
        const QString old = dir + QStringLiteral("/out.final.sdf");
        QVERIFY(WriteFile(target, "earlier"));
        QVERIFY(WriteFile(old, "old name"));
        {
            OutputStage stage;
            QVERIFY(WriteFile(stage.Add(target), "dropped"));
            stage.RemoveOnCommit(old);
        }
        {
            OutputStage stage;
            QVERIFY(WriteFile(stage.Add(target), "discarded"));
            stage.Discard();
            QVERIFY(stage.Commit());
        }
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"out.final.sdf", "out.sdf"}));
        QCOMPARE(Bytes(target), QByteArray("earlier"));

        OutputStage stage;
        QVERIFY(WriteFile(stage.Add(target), "new"));
        stage.RemoveOnCommit(old);
        stage.RemoveOnCommit(dir + QStringLiteral("/./out.sdf"));
        QVERIFY(QFile::exists(old));
        QVERIFY(stage.Commit());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"out.sdf"});
        QCOMPARE(Bytes(target), QByteArray("new"));
    }

    // An earlier file that the user made read-only: its replacement stays
    // writable while the run writes it (a writer refuses to write a file
    // that is not), and takes the earlier file's permissions once in place.
    void readOnlyEarlierFileIsReplacedWithItsPermissions()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stagereadonly");
        QVERIFY(QDir().mkpath(dir));
        const QString target = dir + QStringLiteral("/out.sdf");
        QVERIFY(WriteFile(target, "earlier"));
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        OutputStage stage;
        QString why;
        const QString temporary = stage.Add(target, &why);
        QVERIFY2(!temporary.isEmpty(), qPrintable(why));
        QVERIFY(QFileInfo(temporary).permissions() & QFile::WriteOwner);
        QVERIFY2(ZarSaveFile::WriteWhole(temporary, "new", QIODevice::NotOpen, &why), qPrintable(why));
        QVERIFY2(stage.Commit(&why), qPrintable(why));
        QCOMPARE(Bytes(target), QByteArray("new"));
        QVERIFY(QFileInfo(target).permissions() & QFile::ReadOwner);
        QCOMPARE(QFileInfo(target).permissions() & writable, QFile::Permissions());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"out.sdf"});
    }

    // A folder in the target's way is not replaceable; a file that cannot
    // be made beside it says why.
    void refusals()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/stagerefusals");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/folder/inner")));
        QVERIFY(!OutputStage::Replaceable(dir + QStringLiteral("/folder")));
        QVERIFY(OutputStage::Replaceable(dir + QStringLiteral("/none")));
        OutputStage stage;
        QString why;
        QVERIFY(stage.Add(dir + QStringLiteral("/no/such/folder/out.sdf"), &why).isEmpty());
        QVERIFY2(why.contains(QStringLiteral("No such file or directory")), qPrintable(why));
        QVERIFY(stage.IsEmpty());
    }
};

ZAR_TEST(MgOutputStageTest)
#include "tst_mgwriters.moc"
