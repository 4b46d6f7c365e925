// A run that fails after a good one, as users met it: the second run of a
// configuration finds a raw data file cut short, a full disk or an abort,
// and the first run's output must still be there byte for byte, with no
// temporary file left beside it; and ranges and raw data info counts that
// give nothing to fuse end the headless run with exit code 1 and a message
// that names them, instead of an output of no samples and "Done".
#include "FileSizeLimit.h"
#include "MgProgramRun.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/OutputGenerationWidget.h"
#include "sdf/SdfContentDigest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <sys/types.h>

#include <limits>
#include <memory>

using namespace MgTestUtil;
using namespace MgProgramRun;

namespace {

constexpr int SamplesA = 1000;

// How the second run is made to fail.
enum class Failure { ShortRawData, FileSizeLimit, Abort };

}  // namespace

Q_DECLARE_METATYPE(Failure)

class MergentEarlierOutputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(false);
        dir = FreshFolder(QStringLiteral("earlier"));
        const TwoCaptures captures = WriteTwoCaptures(dir);
        pathA = captures.a;
        pathB = captures.b;
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    // The headless program: a first run writes the output, the second one
    // fails on a raw data file that lost its last records or under a file
    // size limit below the output's size (as a full disk). Exit code 1 with
    // the reason, a run that failed and was not aborted; the folder holds
    // the same files with the same bytes.
    void failedHeadlessRunKeepsTheEarlierOutput_data()
    {
        QTest::addColumn<bool>("rawPair");
        QTest::addColumn<bool>("alignOnClocks");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QStringList>("reason");  // each on the error output
        const QStringList shortData{"Raw data file '%1/unitB.rawd' holds 600 samples"};
        QTest::newRow("signal database, short raw data file") << false << false << Failure::ShortRawData << shortData;
        QTest::newRow("raw pair, short raw data file") << true << false << Failure::ShortRawData << shortData;
        QTest::newRow("aligned on clocks, short raw data file") << false << true << Failure::ShortRawData << shortData;
        QTest::newRow("signal database, full disk")
            << false << false << Failure::FileSizeLimit
            << QStringList{"Failed to write to file '%1/out.sdf'.", "File too large"};
        QTest::newRow("raw pair, full disk")
            << true << false << Failure::FileSizeLimit
            << QStringList{"Failed to write to file '%1/out.rawd'.", "File too large"};
        QTest::newRow("aligned on clocks, full disk")
            << false << true << Failure::FileSizeLimit << QStringList{"Failed to write to file", "File too large"};
    }
    void failedHeadlessRunKeepsTheEarlierOutput()
    {
        QFETCH(bool, rawPair);
        QFETCH(bool, alignOnClocks);
        QFETCH(Failure, failure);
        QFETCH(QStringList, reason);
        const QString cfg = WriteConfig(rawPair, alignOnClocks);
        Run run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        // The limit below cuts the output (the data file of a pair).
        QVERIFY(ReadAll(dir + (rawPair ? QStringLiteral("/out.rawd") : QStringLiteral("/out.sdf"))).size() > 2048);

        qint64 limit = 0;
        if (failure == Failure::ShortRawData)
            QVERIFY(QFile(pathB.left(pathB.size() - 1) + QLatin1Char('d')).resize(600 * 2));
        else
            limit = 2048;
        const QMap<QString, QByteArray> before = Snapshot();
        run = RunMergent({QStringLiteral("--project"), cfg}, QString(), limit);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        for (QString part : reason)
            QVERIFY2(run.err.contains(part.replace(QLatin1String("%1"), dir).toUtf8()), run.Both().constData());
        QVERIFY2(!run.out.contains("Info : Done"), run.Both().constData());
        // Nobody aborted this run: its last line says it failed.
        QVERIFY2(run.err.trimmed().endsWith("Generation failed"), run.Both().constData());
        QVERIFY2(!run.Both().contains("aborted"), run.Both().constData());
        QCOMPARE(Snapshot(), before);
    }

    // A run killed (kill -9) while it writes leaves the parts of its output
    // beside the earlier output, which stays whole; the next run of the
    // same output removes them and puts its output in place, with nothing
    // left beside it.
    void partsOfAKilledRunGoWithTheNextRun_data()
    {
        QTest::addColumn<bool>("rawPair");
        QTest::newRow("signal database") << false;
        QTest::newRow("raw pair") << true;
    }
    void partsOfAKilledRunGoWithTheNextRun()
    {
        QFETCH(bool, rawPair);
        // Captures of millions of samples: the run writes long enough to be
        // killed on the way.
        RawCapturePlan a;
        a.signalList = {{QStringLiteral("cnt"), 8, 0}};
        a.samplesPerCapture = 4000000;
        RawCapturePlan b;
        b.signalList = {{QStringLiteral("data"), 12, 0}};
        b.samplesPerCapture = 3000000;
        QByteArray recordsA(int(a.samplesPerCapture) * 2, '\0');
        for (int n = 0; n < int(a.samplesPerCapture); ++n)
            recordsA[2 * n] = char(n & 0xFF);
        QByteArray recordsB(int(b.samplesPerCapture) * 2, '\0');
        for (int n = 0; n < int(b.samplesPerCapture); ++n) {
            recordsB[2 * n] = char((n * 3) & 0xFF);
            recordsB[2 * n + 1] = char(((n * 3) >> 8) & 0x0F);
        }
        pathA = WriteCapture(dir + QStringLiteral("/bigA"), a, recordsA, 1000);
        pathB = WriteCapture(dir + QStringLiteral("/bigB"), b, recordsB, 1100);
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
        const QString cfg = WriteConfig(rawPair, false);
        Run run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        const QMap<QString, QByteArray> fused = Snapshot();
        // A database's blocks lie in the order its encoder's threads end
        // them: two encodings compare by what they hold.
        const QString sdf = dir + QStringLiteral("/out.sdf");
        SdfContentDigest fusedDigest;
        QVERIFY(rawPair || fusedDigest.Compute(sdf));
        const auto parts = [this] {
            return QDir(dir).entryList({QStringLiteral("*.part-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        };

        QProcess killed;
        StartMergent(killed, {QStringLiteral("--project"), cfg});
        QVERIFY(killed.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (parts().isEmpty() && killed.state() == QProcess::Running && clock.elapsed() < 60000)
            QThread::usleep(200);
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!parts().isEmpty(), "the run ended before it was killed");
        // The earlier output is whole; only the parts are new.
        QMap<QString, QByteArray> left = Snapshot();
        for (const QString& name : parts())
            left.remove(name);
        QCOMPARE(left, fused);

        run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        QCOMPARE(parts(), QStringList());
        QMap<QString, QByteArray> again = Snapshot();
        QCOMPARE(again.keys(), fused.keys());
        if (!rawPair) {
            SdfContentDigest digest;
            QVERIFY(digest.Compute(sdf));
            QCOMPARE(digest.values, fusedDigest.values);
            again.remove(QStringLiteral("out.sdf"));
            again.insert(QStringLiteral("out.sdf"), fused.value(QStringLiteral("out.sdf")));
        }
        QCOMPARE(again, fused);
    }

    // The window: a run to the end, then one that is aborted as it starts,
    // that finds a raw data file cut short or that meets a full disk (a
    // file size limit below the output's size); the log and the step row
    // tell how it ended (aborted only when the user aborted it) and why,
    // and the first output stays as it was, with nothing beside it.
    void failedWindowRunKeepsTheEarlierOutput_data()
    {
        QTest::addColumn<bool>("rawPair");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("said");  // in the log
        QTest::newRow("signal database, abort") << false << Failure::Abort << "Generation aborted" << "";
        QTest::newRow("raw pair, abort") << true << Failure::Abort << "Generation aborted" << "";
        QTest::newRow("signal database, short raw data file")
            << false << Failure::ShortRawData << "Generation failed" << "";
        QTest::newRow("raw pair, short raw data file") << true << Failure::ShortRawData << "Generation failed" << "";
        QTest::newRow("signal database, full disk")
            << false << Failure::FileSizeLimit << "Generation failed"
            << "Error : Failed to write to file '%1/out.sdf'.\nError : File too large";
        QTest::newRow("raw pair, full disk")
            << true << Failure::FileSizeLimit << "Generation failed"
            << "Error : Failed to write to file '%1/out.rawd'.\nError : File too large";
    }
    void failedWindowRunKeepsTheEarlierOutput()
    {
        QFETCH(bool, rawPair);
        QFETCH(Failure, failure);
        QFETCH(QString, lastLine);
        QFETCH(QString, said);
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig(rawPair, false)).HasError());
        OutputGenerationWidget* page = window.GenerationPage();
        auto* run = page->findChild<QPushButton*>(QStringLiteral("run_pushButton"));
        QSignalSpy ended(page, &OutputGenerationWidget::RunEnded);
        run->click();
        QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 1; }, 60000));
        QVERIFY2(ended.at(0).at(0).toBool(), qPrintable(page->LogWidget()->toPlainText()));

        if (failure == Failure::ShortRawData)
            QVERIFY(QFile(pathB.left(pathB.size() - 1) + QLatin1Char('d')).resize(600 * 2));
        const QMap<QString, QByteArray> before = Snapshot();
        {
            std::unique_ptr<ZarTest::FileSizeLimit> full(
                failure == Failure::FileSizeLimit ? new ZarTest::FileSizeLimit(2048) : nullptr);
            run->click();
            if (failure == Failure::Abort)
                window.RequestAbort();
            QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 2; }, 60000));
        }
        QVERIFY(!ended.at(1).at(0).toBool());
        const QString log = page->LogWidget()->toPlainText();
        QVERIFY2(log.endsWith(lastLine), qPrintable(log));
        QCOMPARE(page->StepText(), lastLine);
        if (failure != Failure::Abort)
            QVERIFY2(!log.contains(QLatin1String("aborted")), qPrintable(log.right(600)));
        QVERIFY2(log.contains(said.replace(QLatin1String("%1"), dir)), qPrintable(log.right(600)));
        QCOMPARE(Snapshot(), before);
    }

    // Ranges that read as no range, lie outside the samples or stand
    // reversed (alone or as one part of a list), raw data info counts whose
    // product does not fit or that promise more samples than the file
    // holds (also when a second, honest input sets the range), and a
    // trigger beyond the captures: refused by name, exit code 1, an
    // earlier output of that name untouched.
    void unfusableRangesAndCountsAreRefused_data()
    {
        QTest::addColumn<QString>("range");  // empty: all samples
        QTest::addColumn<quint64>("captures");
        QTest::addColumn<quint64>("samplesPerCapture");
        QTest::addColumn<quint64>("trigger");
        QTest::addColumn<bool>("beside");  // the honest input B beside, setting the range
        QTest::addColumn<QString>("said");
        const quint64 max = std::numeric_limits<quint64>::max();
        const quint64 half = quint64(1) << 63;
        const quint64 spc = SamplesA;
        QTest::newRow("letters") << "abc" << quint64(1) << spc << quint64(10) << false << "Range 'abc' is malformed.";
        QTest::newRow("reversed") << "20-5" << quint64(1) << spc << quint64(10) << false
                                  << "Range '20-5' is malformed.";
        QTest::newRow("second part reversed") << "1-3,9-2" << quint64(1) << spc << quint64(10) << false
                                              << "Range '9-2' is malformed.\nError : Range stop value '2' is invalid.";
        QTest::newRow("second part reversed, two inputs") << "1-3,9-2" << quint64(1) << spc << quint64(10) << true
                                                          << "Range '9-2' is malformed.";
        QTest::newRow("second part letters") << "1-3,x" << quint64(1) << spc << quint64(10) << false
                                             << "Range 'x' is malformed.";
        QTest::newRow("beyond 64 bits") << "99999999999999999999-1" << quint64(1) << spc << quint64(10) << false
                                        << "Range start value '99999999999999999999' is invalid.";
        QTest::newRow("negative") << "-5--1" << quint64(1) << spc << quint64(10) << false
                                  << "Range '-5--1' is malformed.";
        QTest::newRow("past the last sample") << "990-1000" << quint64(1) << spc << quint64(10) << false
                                              << "Sample 1000 is out of range for file '%1'.";
        QTest::newRow("2^63 captures of 2^63 samples")
            << "" << half << half << quint64(10) << false
            << "describes 9223372036854775808 captures of 9223372036854775808 samples; so many samples cannot be "
               "counted";
        QTest::newRow("2^64 - 1 captures of 2^64 - 1 samples")
            << "" << max << max << quint64(10) << false
            << "describes 18446744073709551615 captures of 18446744073709551615 samples";
        QTest::newRow("2^64 - 1 samples promised") << "" << max << quint64(1) << quint64(0) << false
                                                   << "its raw data info file promises 18446744073709551615";
        QTest::newRow("2^63 - 1 captures of 1 sample beside an honest input")
            << "" << (half - 1) << quint64(1) << quint64(0) << true
            << "Raw data file '%2' holds 1000 samples, its raw data info file promises 9223372036854775807.";
        QTest::newRow("2^64 - 1 captures of 1 sample beside an honest input")
            << "" << max << quint64(1) << quint64(0) << true
            << "Raw data file '%2' holds 1000 samples, its raw data info file promises 18446744073709551615.";
        QTest::newRow("2 captures of 2^62 samples beside an honest input")
            << "" << quint64(2) << (quint64(1) << 62) << quint64(10) << true
            << "Raw data file '%2' holds 1000 samples, its raw data info file promises 9223372036854775808.";
        QTest::newRow("1001 samples promised beside an honest input")
            << "" << quint64(1) << quint64(1001) << quint64(10) << true
            << "Raw data file '%2' holds 1000 samples, its raw data info file promises 1001.";
        QTest::newRow("trigger at 2^64 - 1")
            << "" << quint64(1) << spc << max << false
            << "Raw data info file '%1' puts the trigger at sample 18446744073709551615, beyond its captures of 1000 "
               "samples.";
        QTest::newRow("trigger at 2^64 - 1 beside an honest input")
            << "" << quint64(1) << spc << max << true << "puts the trigger at sample 18446744073709551615";
        QTest::newRow("trigger one past the capture")
            << "0-99" << quint64(1) << spc << spc << false
            << "Raw data info file '%1' puts the trigger at sample 1000, beyond its captures of 1000 samples.";
        QTest::newRow("no captures") << "" << quint64(0) << spc << quint64(10) << false
                                     << "The input files of the output signals hold no samples.";
    }
    void unfusableRangesAndCountsAreRefused()
    {
        QFETCH(QString, range);
        QFETCH(quint64, captures);
        QFETCH(quint64, samplesPerCapture);
        QFETCH(quint64, trigger);
        QFETCH(bool, beside);
        QFETCH(QString, said);
        RawCapturePlan a;
        a.signalList = {{QStringLiteral("cnt"), 8, 0}};
        a.nrOfCaptures = captures;
        a.samplesPerCapture = samplesPerCapture;
        a.triggerPosition = trigger;
        QVERIFY(WriteRawi(pathA, a));
        MgConfig config;
        config.inputs << Input(2, pathA, QStringLiteral("A"));
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2};
        if (beside) {
            config.inputs << Input(3, pathB, QStringLiteral("B"));
            config.output.signalList << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        }
        config.output.useRange = !range.isEmpty();
        config.output.firstSample = QStringLiteral("@range@");
        const QString cfg = Write(dir + QStringLiteral("/cfg.mgc"), config);
        QVERIFY(!cfg.isEmpty());
        // The range exactly as the file gives it.
        QByteArray text = ReadAll(cfg);
        text.replace("@range@-", range.toUtf8());
        QVERIFY(WriteFile(cfg, text));
        QVERIFY(WriteFile(dir + QStringLiteral("/out.sdf"), "an earlier output\n"));
        const QMap<QString, QByteArray> before = Snapshot();

        const Run run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        said.replace(QLatin1String("%1"), pathA);
        said.replace(QLatin1String("%2"), pathA.left(pathA.size() - 1) + QLatin1Char('d'));
        QVERIFY2(run.err.contains(said.toUtf8()), run.Both().constData());
        QVERIFY2(run.err.contains("Generation failed"), run.Both().constData());
        QVERIFY2(!run.out.contains("Info : Done"), run.Both().constData());
        QCOMPARE(Snapshot(), before);
    }

private:
    // Both inputs, both signals, into out.sdf or the pair out.rawd and
    // out.rawi.
    QString WriteConfig(bool rawPair, bool alignOnClocks) const
    {
        const QString output = dir + (rawPair ? QStringLiteral("/out.rawd") : QStringLiteral("/out.sdf"));
        return Write(dir + QStringLiteral("/cfg.mgc"), BothFused({pathA, pathB}, output, alignOnClocks));
    }

    // Every file of the folder, hidden ones too, with its bytes; the log
    // that a window's run keeps beside the configuration only by name.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, name == QLatin1String("cfg.log") ? QByteArray() : ReadAll(dir + QLatin1Char('/') + name));
        return files;
    }

    QString dir;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentEarlierOutputTest)
#include "tst_mergentearlieroutput.moc"
