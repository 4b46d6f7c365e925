// Runs of the headless program that used to end "Done" with a wrong or
// destroyed result: an output named like an input or the configuration,
// the same raw file named twice, a raw data file shorter than its info
// file says, a raw output that could not be fused again, output signals
// that the file does not hold or that share a name, and a failed run that
// ended with exit code 0 and said nothing.
#include "MgProgramRun.h"

#include "mergent/MgResultCodes.h"
#include "mergent/RawFiles.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace MgTestUtil;
using namespace MgProgramRun;

namespace {

constexpr int SamplesA = 1000;
constexpr int SamplesB = 800;

int CountOf(int n) { return n & 0xFF; }
int DataOf(int n) { return (n * 3) & 0xFFF; }

// The value of a field of a raw record (least significant bit first).
quint32 FieldOf(const QByteArray& records, int recordStart, quint32 offset, quint32 width)
{
    quint32 value = 0;
    for (quint32 bit = 0; bit < width; ++bit) {
        const quint32 at = offset + bit;
        if (uchar(records.at(recordStart + int(at / 8))) & (1u << (at % 8)))
            value |= 1u << bit;
    }
    return value;
}

// The ids of the signals of an SDF file by name.
QMap<QString, quint32> IdsByName(SdfIntf& sdf)
{
    QMap<QString, quint32> ids;
    for (quint32 id = 1; id < 64; ++id) {
        if (const SdfSignal* s = sdf.SignalById(id))
            ids.insert(s->name, id);
    }
    return ids;
}

}  // namespace

class MergentFaultsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        dir = FreshFolder(QStringLiteral("faults"));
        const TwoCaptures captures = WriteTwoCaptures(dir);
        pathA = captures.a;
        pathB = captures.b;
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    // Whatever the run would write or delete first (the output field's
    // file, the file the writer makes of it, a temporary file of the
    // alignment) must not be one of the configuration's own files: the run
    // is refused before anything is touched.
    void outputThatNamesAnInputIsRefused_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("rawPair");
        QTest::addColumn<bool>("alignOnClocks");
        QTest::addColumn<QString>("named");
        QTest::newRow("a raw pair written over an input") << "unitA.rawi" << true << false << "unitA.rawd";
        QTest::newRow("a raw pair whose name has a second dot") << "unitB.x.sdf" << true << false << "unitB.rawd";
        QTest::newRow("an input's raw data file as the output") << "unitA.rawd" << false << false << "unitA.rawd";
        QTest::newRow("an input's timing file as the output") << "unitB.rawt" << false << false << "unitB.rawt";
        QTest::newRow("the configuration itself") << "cfg.mgc" << false << false << "cfg.mgc";
        QTest::newRow("the alignment's temporary file") << "unitA_0.sdf" << false << true << "unitA_0.sdf";
    }
    void outputThatNamesAnInputIsRefused()
    {
        QFETCH(QString, output);
        QFETCH(bool, rawPair);
        QFETCH(bool, alignOnClocks);
        QFETCH(QString, named);
        MgConfig config = TwoInputs();
        config.output.fileName = dir + QLatin1Char('/') + output;
        config.output.format = rawPair ? MgOutputFileConfig::RawFilePair : MgOutputFileConfig::SdfFile;
        config.output.alignOnClocks = alignOnClocks;
        const QString cfg = Write(dir + QStringLiteral("/cfg.mgc"), config);
        QVERIFY(!cfg.isEmpty());
        const QMap<QString, QByteArray> before = Snapshot();

        const Run run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(named.toUtf8()), run.Both().constData());
        QVERIFY2(run.err.contains("Generation failed"), run.Both().constData());
        // Every file of the configuration is as it was, and no output came.
        QCOMPARE(Snapshot(), before);
    }

    // A configuration read from disk may name one raw file in two tabs:
    // both inputs' signals reach the output with the file's values, whether
    // merged sample by sample or aligned on clocks.
    void sameRawFileTwiceKeepsBothInputs_data()
    {
        QTest::addColumn<bool>("alignOnClocks");
        QTest::newRow("merged sample by sample") << false;
        QTest::newRow("aligned on clocks") << true;
    }
    void sameRawFileTwiceKeepsBothInputs()
    {
        QFETCH(bool, alignOnClocks);
        MgConfig config;
        config.inputs << Input(2, pathA, QStringLiteral("L1")) << Input(3, pathA, QStringLiteral("L2"))
                      << Input(4, pathB, QStringLiteral("L3"));
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = alignOnClocks;
        config.output.useCrossTriggering = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 3}
                                 << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 4};
        const Run run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/twice.mgc"), config)});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(dir + QStringLiteral("/out.sdf"))), 0);
        const QMap<QString, quint32> ids = IdsByName(sdf);
        QCOMPARE(ids.keys(), (QStringList{"L1/cnt", "L2/cnt", "L3/data"}));
        const auto first = SdfChanges(sdf, ids.value(QStringLiteral("L1/cnt")));
        const auto second = SdfChanges(sdf, ids.value(QStringLiteral("L2/cnt")));
        QVERIFY(first.size() > 100);
        QCOMPARE(second, first);
        // No temporary file stays beside the inputs.
        QCOMPARE(QDir(dir).entryList({QStringLiteral("unit*.sdf")}, QDir::Files), QStringList());
    }

    // A raw data file that holds fewer records than its info file promises
    // ends the run with the reading error, naming the file and the counts;
    // nothing is written.
    void shortRawDataFileEndsTheRun_data()
    {
        QTest::addColumn<bool>("alignOnClocks");
        QTest::newRow("merged sample by sample") << false;
        QTest::newRow("aligned on clocks") << true;
    }
    void shortRawDataFileEndsTheRun()
    {
        QFETCH(bool, alignOnClocks);
        const QString rawd = dir + QStringLiteral("/unitB.rawd");
        QFile file(rawd);
        QVERIFY(file.resize(600 * 2));
        MgConfig config = TwoInputs();
        config.output.alignOnClocks = alignOnClocks;
        config.output.useCrossTriggering = false;
        const Run run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/short.mgc"), config)});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("0x81002005"), run.Both().constData());
        QVERIFY2(run.err.contains(rawd.toUtf8()), run.Both().constData());
        QVERIFY2(run.err.contains("600") && run.err.contains("800"), run.Both().constData());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));
    }

    // Mergent's raw pair describes its records (one capture of all of
    // them), so that it fuses again to the same values.
    void rawOutputFusesAgain()
    {
        MgConfig config = TwoInputs();
        config.output.format = MgOutputFileConfig::RawFilePair;
        config.output.fileName = dir + QStringLiteral("/first.rawd");
        Run run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/first.mgc"), config)});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        const QByteArray firstRecords = ReadAll(dir + QStringLiteral("/first.rawd"));
        QCOMPARE(firstRecords.size(), SamplesB * 4);
        Mergent::RawDataInfo info;
        QVERIFY(!info.Read(dir + QStringLiteral("/first.rawi")).HasError());
        QCOMPARE(info.capture.nrOfCaptures * info.capture.samplesPerCapture, quint64(SamplesB));
        QCOMPARE(info.recordBytes, quint64(4));

        // The pair as the only input, every signal, into a second pair.
        MgConfig again;
        MgInputConfig input = Input(2, dir + QStringLiteral("/first.rawi"), QStringLiteral("F"));
        input.selectAllSignals = true;
        again.inputs << input;
        again.output.format = MgOutputFileConfig::RawFilePair;
        again.output.alignOnClocks = false;
        again.output.fileName = dir + QStringLiteral("/second.rawd");
        run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/again.mgc"), again)});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        Mergent::RawDataInfo second;
        QVERIFY(!second.Read(dir + QStringLiteral("/second.rawi")).HasError());
        QCOMPARE(second.signalItems.size(), 2);
        QCOMPARE(second.signalItems.at(0)->name, QStringLiteral("F/A/cnt"));
        QCOMPARE(second.signalItems.at(1)->name, QStringLiteral("F/B/data"));
        QCOMPARE(second.capture.nrOfCaptures * second.capture.samplesPerCapture, quint64(SamplesB));
        const QByteArray secondRecords = ReadAll(dir + QStringLiteral("/second.rawd"));
        QCOMPARE(quint64(secondRecords.size()), SamplesB * second.recordBytes);
        // The same values, wherever each pair keeps them in its records.
        for (int signal = 0; signal < 2; ++signal) {
            const RawSignalItem* a = info.signalItems.at(signal);
            const RawSignalItem* b = second.signalItems.at(signal);
            QCOMPARE(a->width, b->width);
            for (int n = 0; n < SamplesB; ++n) {
                const quint32 first = FieldOf(firstRecords, n * int(info.recordBytes), a->offset, a->width);
                QCOMPARE(FieldOf(secondRecords, n * int(second.recordBytes), b->offset, b->width), first);
                QCOMPARE(first, quint32(signal == 0 ? CountOf(n) : DataOf(n)));
            }
        }
    }

    // A headless run tells how it ended: exit code 0 only after "Done";
    // a failure says why on the error output, with or without a log file.
    void headlessRunReportsItsEnd_data()
    {
        QTest::addColumn<bool>("withSignals");
        QTest::addColumn<bool>("withLog");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("done") << true << false << 0 << "Done";
        QTest::newRow("failed, without a log") << false << false << 1 << "No output signals selected.";
        QTest::newRow("failed, with a log") << false << true << 1 << "No output signals selected.";
    }
    void headlessRunReportsItsEnd()
    {
        QFETCH(bool, withSignals);
        QFETCH(bool, withLog);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        MgConfig config = TwoInputs();
        if (!withSignals)
            config.output.signalList.clear();
        QStringList args = {QStringLiteral("--project"), Write(dir + QStringLiteral("/cfg.mgc"), config)};
        if (withLog)
            args << QStringLiteral("--log") << dir + QStringLiteral("/run.log");
        const Run run = RunMergent(args);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(run.out.contains(said.toUtf8()), run.Both().constData());
        } else {
            QVERIFY2(run.err.contains(said.toUtf8()), run.Both().constData());
            QVERIFY2(run.err.contains("Generation failed"), run.Both().constData());
        }
        QCOMPARE(QFile::exists(dir + QStringLiteral("/run.log")), withLog);
    }

    // An output signal that its file does not hold (as when a tab's file
    // was exchanged for another) is an error, not another signal's values
    // under its name.
    void signalTheFileDoesNotHoldIsRefused()
    {
        RawCapturePlan other;
        other.signalList = {{QStringLiteral("beta"), 8, 0}};
        other.samplesPerCapture = 100;
        const QString pathC = WriteCapture(dir + QStringLiteral("/unitC"), other, QByteArray(200, '\x5a'), 0);
        MgConfig config;
        config.inputs << Input(2, pathC, QStringLiteral("C"));
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("alpha"), 8, 0, 2};
        const Run run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/other.mgc"), config)});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("alpha") && run.err.contains(pathC.toUtf8()), run.Both().constData());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));
    }

    // Two output signals of one name (two inputs without their prefix) are
    // refused by the output check.
    void twoSignalsOfOneNameAreRefused()
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("data"), 8, 0}};
        plan.samplesPerCapture = 100;
        MgConfig config;
        config.inputs << Input(2, WriteCapture(dir + QStringLiteral("/u1"), plan, QByteArray(200, '\1'), 0), "U1")
                      << Input(3, WriteCapture(dir + QStringLiteral("/u2"), plan, QByteArray(200, '\2'), 0), "U2");
        config.inputs[0].prefixSignals = false;
        config.inputs[1].prefixSignals = false;
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("data"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("data"), 8, 0, 3};
        const Run run = RunMergent({QStringLiteral("--project"), Write(dir + QStringLiteral("/names.mgc"), config)});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("'data'"), run.Both().constData());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));
    }

private:
    // Both inputs with their labels A and B, both signals, into out.sdf.
    MgConfig TwoInputs() const
    {
        MgConfig config;
        config.inputs << Input(2, pathA, QStringLiteral("A")) << Input(3, pathB, QStringLiteral("B"));
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        return config;
    }

    // Every file of the folder (and below) with its bytes.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, ReadAll(path));
        }
        return files;
    }

    QString dir;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentFaultsTest)
#include "tst_mergentfaults.moc"
