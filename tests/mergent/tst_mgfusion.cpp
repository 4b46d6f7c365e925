// Generations run as a user meets them: two raw captures of two units on
// disk, a stand-in of the window answering the generation's commands on the
// GUI thread, the run on the global pool, and the output read back.
#include "FileSizeLimit.h"
#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/AlignFuse.h"
#include "mergent/CrossTriggerOffsets.h"
#include "mergent/Fuse.h"
#include "mergent/MgResultCodes.h"
#include "mergent/RawFiles.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

Q_DECLARE_METATYPE(FusionCaptureSettings)

using namespace MgTestUtil;

namespace {

constexpr int Samples = 3000;

int CountOf(int n) { return n & 0xFF; }
int FlagOf(int n) { return (n / 7) & 1; }
int DataOf(int n) { return (n * 3) & 0xFFF; }

// The changes of a value per sample, stamped start + n × step.
QList<Change> Expected(int (*valueOf)(int), int first, int count, quint64 start, quint64 step)
{
    QList<Change> changes;
    for (int n = 0; n < count; ++n) {
        const int v = valueOf(first + n);
        if (changes.isEmpty() || changes.last().second != v)
            changes.append({start + quint64(n) * step, v});
    }
    return changes;
}

}  // namespace

class MgFusionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        static int run = 0;
        dir = ZarTest::ScratchDir() + QStringLiteral("/fusion%1").arg(++run);
        QVERIFY(QDir().mkpath(dir));
        // Unit A: cnt (8 bits), flag (1 bit after a gap of 3), 4 spare bits;
        // 100 MHz, trigger at 100, cross-trigger counter 1000 (the master).
        RawCapturePlan a;
        a.signalList = {{"cnt", 8, 0}, {"flag", 1, 3}, {"spare", 4, 0}};
        a.samplesPerCapture = Samples;
        a.triggerPosition = 100;
        a.samplingFrequency = 100000000;
        QByteArray recA;
        for (int n = 0; n < Samples; ++n)
            recA += char(CountOf(n)), recA += char((FlagOf(n) << 3) | 0xF0);
        pathA = WriteCapture(dir + QStringLiteral("/unitA"), a, recA, 1000);
        // Unit B: data (12 bits); 50 MHz, trigger at 100, latency 4,
        // counter 1500.
        RawCapturePlan b;
        b.signalList = {{"data", 12, 0}};
        b.samplesPerCapture = Samples;
        b.triggerPosition = 100;
        b.triggerLatency = 4;
        b.samplingFrequency = 50000000;
        QByteArray recB;
        for (int n = 0; n < Samples; ++n)
            recB += char(DataOf(n) & 0xFF), recB += char(DataOf(n) >> 8);
        pathB = WriteCapture(dir + QStringLiteral("/unitB"), b, recB, 1500);
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());

        responder.reset(new Responder);
        auto add = [this](const char* name, int width, int offset, int source, const QString& path) {
            FusionSignal s;
            s.name = QString::fromLatin1(name);
            s.width = width;
            s.offset = offset;
            s.sourceId = source;
            s.rawInfoPath = path;
            responder->selected.Append(s);
        };
        add("A/cnt", 8, 0, 1, pathA);
        add("A/flag", 1, 11, 1, pathA);
        add("B/data", 12, 0, 2, pathB);
        responder->rangeText = QStringLiteral("0-%1").arg(Samples - 1);
        responder->lastSample = Samples - 1;
        FusionCaptureSettings settings;
        settings.nrOfCaptures = 1;
        settings.samplesPerCapture = Samples;
        settings.triggerPosition = 100;
        settings.samplingFrequency = 100000000;
        settings.fileId = 1;
        responder->captureSettings = {settings, settings};
        responder->totalSamples = {{1, Samples}, {2, Samples}};
        responder->paths = {{1, pathA}, {2, pathB}};
        logs.clear();
        done = false;
    }

    void rawPairHoldsEveryInputsBytes()
    {
        auto fuse = Start(new RawFuse, OutputConfig::RawFilePair, dir + QStringLiteral("/fused.final.x"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        QCOMPARE(logs.last(), QStringLiteral("Done\n"));
        QVERIFY(logs.contains(QStringLiteral("Copying the number captures.")));
        QVERIFY(logs.contains(QStringLiteral("Elapsed time : ") + logs.at(logs.size() - 2).mid(15)));

        Mergent::RawDataInfo info;
        QVERIFY(info.Read(dir + QStringLiteral("/fused.rawi")).IsEmpty());
        QCOMPARE(info.recordBytes, 4u);
        QCOMPARE(info.signalItems.at(2)->offset, 16u);
        QCOMPARE(info.capture.nrOfCaptures, 1u);
        QCOMPARE(info.capture.samplesPerCapture, quint64(Samples));
        QFile rawd(dir + QStringLiteral("/fused.rawd"));
        QVERIFY(rawd.open(QIODevice::ReadOnly));
        const QByteArray bytes = rawd.readAll();
        QCOMPARE(bytes.size(), Samples * 4);
        for (int n = 0; n < Samples; ++n) {
            const uchar* r = reinterpret_cast<const uchar*>(bytes.constData()) + 4 * n;
            QCOMPARE(int(r[0]), CountOf(n));
            QCOMPARE(int((r[1] >> 3) & 1), FlagOf(n));
            QCOMPARE(int(r[2] | ((r[3] & 0x0F) << 8)), DataOf(n));
        }
    }

    void sdfHoldsEverySignalPerSample()
    {
        responder->rangeText = QStringLiteral("1000-1999,2500-2599");
        auto fuse = Start(new RawFuse, OutputConfig::SdfFile, dir + QStringLiteral("/fused.sdf"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        QCOMPARE(logs.last(), QStringLiteral("Done\n"));
        QVERIFY(logs.contains(QStringLiteral("Processing samples 2500 to 2599...")));
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(dir + QStringLiteral("/fused.sdf"))), 0);
        QCOMPARE(sdf.SignalById(1)->name, QStringLiteral("A/cnt"));
        QCOMPARE(sdf.NrOfSamples(), 1100u);
        QList<Change> expected = Expected(DataOf, 1000, 1000, 0, 1);
        for (const Change& c : Expected(DataOf, 2500, 100, 1000, 1))
            if (c.second != expected.last().second)
                expected.append(c);
        QCOMPARE(SdfChanges(sdf, 3), expected);
        QCOMPARE(SdfChanges(sdf, 2).first(), Change(0, FlagOf(1000)));
    }

    void clockAlignmentPutsEachInputAtItsTime()
    {
        // Cross-triggering: A is the master, B's counter lies 500 ticks at
        // 100 MHz after it.
        CrossTriggerOffsets ct;
        ct.frequency = 100000000;
        const ZarResV<QList<qint64>> masterOffsets = ct.Compute({{true, 1000}, {false, 1500}});
        QCOMPARE(masterOffsets.value, (QList<qint64>{0, 5000}));
        responder->offsets.insert(pathA, AlignmentEntry{0, QStringLiteral("ns"), true, 0});
        responder->offsets.insert(pathB, AlignmentEntry{0, QStringLiteral("ns"), false, masterOffsets.value.at(1)});
        auto* align = new AlignFuse;
        align->SetAlignResolution(QStringLiteral("ns"));
        align->SetUseCrossTriggering(true);
        QStringList steps;
        connect(align, &AlignFuse::FuseStep, this, [&steps](QString step) { steps << step; });
        auto fuse = Start(align, -1, dir + QStringLiteral("/aligned.sdf"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 60000));
        QVERIFY2(logs.last() == QStringLiteral("Done\n"), qPrintable(logs.join(QLatin1Char('\n'))));
        QCOMPARE(steps, (QStringList{"Converting raw files to sdf files...", "Merging sdf files...", "Done"}));

        // Triggers at 1000 ns (A) and 2000 + 80 ns of latency (B): A starts
        // at 1080, B at 2080 - 2080 + 5000 = 5000.
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(dir + QStringLiteral("/aligned.sdf"))), 0);
        QCOMPARE(SdfChanges(sdf, 1), Expected(CountOf, 0, Samples, 1080, 10));
        QCOMPARE(SdfChanges(sdf, 2), Expected(FlagOf, 0, Samples, 1080, 10));
        QCOMPARE(SdfChanges(sdf, 3), Expected(DataOf, 0, Samples, 5000, 20));
        QCOMPARE(sdf.TriggerPosition(), 1080u + 100 * 10);
        QCOMPARE(sdf.Unit(), QStringLiteral("ns"));
        // The temporary files are gone; the raw inputs stay.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/unitA_0.sdf")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/unitB_0.sdf")));
        QVERIFY(QFile::exists(pathA));
    }

    void missingTimingFileFailsTheAlignment()
    {
        QVERIFY(QFile::remove(dir + QStringLiteral("/unitB.rawt")));
        auto* align = new AlignFuse;
        auto fuse = Start(align, -1, dir + QStringLiteral("/aligned.sdf"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        QCOMPARE(logs.last(), QStringLiteral("Generation failed\n"));
        QVERIFY(fuse->Result().HasCode(0x8100200cu));
        QVERIFY(logs.contains(QStringLiteral("Could not find file %1/unitB.rawt.").arg(dir)));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/aligned.sdf")));
    }

    void endings_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<quint64>("fileSamples");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("format 2 writes nothing") << 2 << false << quint64(Samples) << "Done\n";
        QTest::newRow("abort leaves no output") << 0 << true << quint64(Samples) << "Generation aborted\n";
        QTest::newRow("range beyond an input") << 0 << false << quint64(2000) << "Generation failed\n";
        QTest::newRow("malformed range text") << 1 << false << quint64(Samples) << "Generation failed\n";
    }
    void endings()
    {
        QFETCH(int, format);
        QFETCH(bool, abort);
        QFETCH(quint64, fileSamples);
        QFETCH(QString, lastLine);
        responder->totalSamples[2] = fileSamples;
        if (QByteArray(QTest::currentDataTag()) == "malformed range text")
            responder->rangeText = QStringLiteral("0-10,x");
        auto* raw = new RawFuse;
        if (abort)
            raw->Abort();
        auto fuse = Start(raw, format, dir + QStringLiteral("/ending.sdf"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        QCOMPARE(logs.last(), lastLine);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/ending.sdf")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/ending.rawd")));
        if (fileSamples < quint64(Samples))
            QVERIFY(logs.contains(QStringLiteral("Sample %1 is out of range for file '%2'.").arg(Samples - 1).arg(pathB)));
        // A range that does not read is refused by name before anything
        // is written.
        if (QByteArray(QTest::currentDataTag()) == "malformed range text") {
            QVERIFY(logs.contains(QStringLiteral("Range 'x' is malformed.\nRange start value 'x' is invalid.")));
            QVERIFY(!logs.contains(QStringLiteral("Encoding raw data...")));
        }
    }

    // A full disk (a file size limit) fails the generation with the reason
    // and leaves no cut output: the earlier outputs of those names, a raw
    // pair's as a signal database's, stay whole and no temporary file is
    // left.
    void aFullDiskFailsTheGeneration_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("range");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("raw data cut at its last flush")
            << int(OutputConfig::RawFilePair) << "0-2999" << qint64(4096) << "full.rawd" << "\nFile too large";
        QTest::newRow("raw information cut")
            << int(OutputConfig::RawFilePair) << "0-9" << qint64(64) << "full.rawi" << "\nFile too large";
        QTest::newRow("signal database")
            << int(OutputConfig::SdfFile) << "0-2999" << qint64(2048) << "full.sdf" << "\nFile too large";
    }
    void aFullDiskFailsTheGeneration()
    {
        QFETCH(int, format);
        QFETCH(QString, range);
        QFETCH(qint64, limit);
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        const QStringList outputs{"full.rawd", "full.rawi", "full.sdf"};
        for (const QString& name : outputs) {
            QFile earlier(dir + QLatin1Char('/') + name);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier output\n");
        }
        responder->rangeText = range;
        std::unique_ptr<Fuse> fuse;
        {
            ZarTest::FileSizeLimit full(limit);
            fuse = Start(new RawFuse, format, dir + QStringLiteral("/full.x"));
            QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        }
        QVERIFY(!fuse->Succeeded());
        QVERIFY(logs.last() != QStringLiteral("Done\n"));
        const QString text = logs.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("Failed to write to file '%1/%2'.%3").arg(dir, failing, reason)),
                 qPrintable(text));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("full*"), QStringLiteral(".full*")}, QDir::Files | QDir::Hidden),
                 outputs);
        for (const QString& name : outputs) {
            QFile kept(dir + QLatin1Char('/') + name);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("an earlier output\n"));
        }
    }

    void deletedWhileRunningWaitsForItsTask()
    {
        // Every command answered late: the generation is deleted while it
        // waits for its first answer, and no later command is sent.
        responder->extra = nullptr;
        auto* raw = new RawFuse;
        connect(raw, &Fuse::Cmd, responder.get(), &Responder::CmdHandler);
        raw->Start(dir + QStringLiteral("/deleted.sdf"));
        QElapsedTimer timer;
        timer.start();
        delete raw;
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/deleted.sdf")));
        QCoreApplication::processEvents();
        QVERIFY(responder->seen.size() <= 1);
    }

    void failedOutputCheckStopsFirst()
    {
        responder->configErrors.AddEntry(0x81003003u, QStringLiteral("No output signals selected."), ZarRes::SevError);
        auto fuse = Start(new RawFuse, 0, dir + QStringLiteral("/none.sdf"));
        QVERIFY(ZarTest::WaitFor([this] { return done; }, 30000));
        QCOMPARE(logs.last(), QStringLiteral("Generation failed\n"));
        QVERIFY(logs.contains(QStringLiteral("No output signals selected.")));
        QCOMPARE(responder->seen, QList<qint32>{MgCmdCheckOutputConfig::Type});
    }

private:
    std::unique_ptr<Fuse> Start(Fuse* fuse, int format, const QString& output)
    {
        if (auto* raw = qobject_cast<RawFuse*>(fuse))
            raw->SetOutputFormat(format);
        connect(fuse, &Fuse::Cmd, responder.get(), &Responder::CmdHandler);
        connect(fuse, &Fuse::Log, this, [this](QString text) { logs << text; });
        connect(fuse, &Fuse::Done, this, [this] { done = true; });
        fuse->Start(output);
        return std::unique_ptr<Fuse>(fuse);
    }

    QString dir;
    QString pathA;
    QString pathB;
    std::unique_ptr<Responder> responder;
    QStringList logs;
    bool done = false;
};

ZAR_TEST(MgFusionTest)

namespace {

// A generation whose range is set by the test, its steps run on the GUI
// thread (the commands then reach the responder synchronously).
class SettingsProbe : public RawFuse
{
public:
    void SetRange(const QString& text) { rangeText = text; }
};

FusionCaptureSettings Settings(quint64 captures, quint64 spc, quint64 trigger)
{
    FusionCaptureSettings s;
    s.nrOfCaptures = captures;
    s.samplesPerCapture = spc;
    s.triggerPosition = trigger;
    s.samplingFrequency = 100000000;
    return s;
}

}  // namespace

class MgCaptureSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reconcile_data()
    {
        QTest::addColumn<QList<FusionCaptureSettings>>("inputs");
        QTest::addColumn<QString>("range");
        QTest::addColumn<quint64>("captures");
        QTest::addColumn<quint64>("spc");
        QTest::addColumn<quint64>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("same settings, whole captures")
            << QList<FusionCaptureSettings>{Settings(2, 1024, 10), Settings(2, 1024, 10)} << "0-2047" << quint64(2)
            << quint64(1024) << quint64(10) << "Copying the number captures.";
        QTest::newRow("range off the capture boundaries")
            << QList<FusionCaptureSettings>{Settings(2, 1024, 10), Settings(2, 1024, 10)} << "100-2047" << quint64(1)
            << quint64(1) << quint64(10)
            << "The selected output range does not match the input signal values. The range information will be discarded.";
        QTest::newRow("different triggers align on the smallest")
            << QList<FusionCaptureSettings>{Settings(2, 1024, 10), Settings(2, 1024, 7)} << "0-1023" << quint64(1)
            << quint64(1024) << quint64(7) << "Aligning the trigger positions.";
        QTest::newRow("a subset of the captures")
            << QList<FusionCaptureSettings>{Settings(4, 1024, 10), Settings(2, 1024, 10)} << "0-1023" << quint64(1)
            << quint64(1024) << quint64(10) << "Copying a subset of the captures.";
        QTest::newRow("different samples per capture")
            << QList<FusionCaptureSettings>{Settings(2, 1024, 10), Settings(2, 512, 10)} << "0-1023" << quint64(1)
            << quint64(1) << quint64(10)
            << "The input files do not all have the same number or samples per capture. The number or samples per "
               "capture information will be discarded.";
        QTest::newRow("no capture settings answered") << QList<FusionCaptureSettings>{} << "0-1023" << quint64(1)
                                                      << quint64(1) << quint64(1)
                                                      << "The input files gave no capture settings. The capture "
                                                         "information will be discarded.";
        QTest::newRow("zero samples per capture")
            << QList<FusionCaptureSettings>{Settings(2, 0, 3), Settings(2, 0, 3)} << "0-1023" << quint64(1) << quint64(1)
            << quint64(3)
            << "The selected output range does not match the input signal values. The range information will be discarded.";
    }
    void reconcile()
    {
        QFETCH(QList<FusionCaptureSettings>, inputs);
        QFETCH(QString, range);
        QFETCH(quint64, captures);
        QFETCH(quint64, spc);
        QFETCH(quint64, trigger);
        QFETCH(QString, message);
        Responder responder;
        responder.captureSettings = inputs;
        SettingsProbe fuse;
        connect(&fuse, &Fuse::Cmd, &responder, &Responder::CmdHandler);
        QStringList logs;
        connect(&fuse, &Fuse::Log, this, [&logs](QString text) { logs << text; });
        fuse.SetRange(range);
        QVERIFY(fuse.ReadCaptureSettings());
        QVERIFY2(logs.contains(message), qPrintable(logs.join(QLatin1Char('\n'))));
        QCOMPARE(fuse.OutputSettings().nrOfCaptures, captures);
        QCOMPARE(fuse.OutputSettings().samplesPerCapture, spc);
        QCOMPARE(fuse.OutputSettings().triggerPosition, trigger);
        if (inputs.size() == 2 && inputs.first().SameCapture(inputs.last()))
            QCOMPARE(logs.at(1), QStringLiteral("The input files:\n\t- have the same capture settings"));
    }
};

ZAR_TEST(MgCaptureSettingsTest)
#include "tst_mgfusion.moc"
