// The Mergent program as its users meet it: the headless run of a
// configuration file as a real process, its command line, and the window's
// pages, file menu and generation driven in process.
#include "../MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgCmd.h"
#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/MgPages.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

using namespace MgTestUtil;

namespace {

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

Run RunMergent(const QStringList& args)
{
    Run run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"), args);
    run.finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll();
    return run;
}

QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class MergentProgramTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        static int run = 0;
        dir = ZarTest::ScratchDir() + QStringLiteral("/mergent%1").arg(++run);
        QVERIFY(QDir().mkpath(dir));
        RawCapturePlan a;
        a.signalList = {{QStringLiteral("cnt"), 8, 0}};
        a.samplesPerCapture = 1000;
        a.triggerPosition = 10;
        QByteArray recA;
        for (int n = 0; n < 1000; ++n)
            recA += char(n & 0xFF), recA += char(0);
        pathA = WriteCapture(dir + QStringLiteral("/unitA"), a, recA, 1000);
        RawCapturePlan b;
        b.signalList = {{QStringLiteral("data"), 12, 0}};
        b.samplesPerCapture = 800;
        b.triggerPosition = 10;
        QByteArray recB;
        for (int n = 0; n < 800; ++n)
            recB += char((n * 3) & 0xFF), recB += char(((n * 3) >> 8) & 0x0F);
        pathB = WriteCapture(dir + QStringLiteral("/unitB"), b, recB, 1100);
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    void headlessRunFusesAndLogs_data()
    {
        QTest::addColumn<bool>("withSignals");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("two inputs fused") << true << "Done";
        QTest::newRow("no output signals") << false << "Generation failed";
    }
    void headlessRunFusesAndLogs()
    {
        QFETCH(bool, withSignals);
        QFETCH(QString, lastLine);
        const QString cfg = WriteConfig(withSignals);
        const Run run = RunMergent({QStringLiteral("--project"), cfg, QStringLiteral("--log"), dir + QStringLiteral("/run.log")});
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = Lines(dir + QStringLiteral("/run.log"));
        QVERIFY2(!lines.isEmpty(), run.output.constData());
        QCOMPARE(lines.last(), lastLine);
        QCOMPARE(QFile::exists(dir + QStringLiteral("/out.sdf")), withSignals);
        if (withSignals) {
            SdfIntf sdf;
            QCOMPARE(sdf.Open(new SdfFileLocal(dir + QStringLiteral("/out.sdf"))), 0);
            // Both inputs, prefixed with their labels, over the samples
            // that both hold.
            QCOMPARE(sdf.SignalById(1)->name, QStringLiteral("A/cnt"));
            QCOMPARE(sdf.SignalById(2)->name, QStringLiteral("B/data"));
            QCOMPARE(sdf.NrOfSamples(), 800u);
        } else {
            QVERIFY(lines.contains(QStringLiteral("No output signals selected.")));
        }
    }

    void headlessRunWithoutLogWritesNone()
    {
        const Run run = RunMergent({QStringLiteral("-project"), WriteConfig(true)});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(dir + QStringLiteral("/out.sdf")));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.log")}, QDir::Files), QStringList());
    }

    void unreadableProjectStillEnds()
    {
        const Run run = RunMergent({QStringLiteral("--project"), dir + QStringLiteral("/missing.mgc"),
                                    QStringLiteral("--log"), dir + QStringLiteral("/run")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The log name gets its suffix.
        const QStringList lines = Lines(dir + QStringLiteral("/run.log"));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("Generation failed"));
    }

    void unknownOptionEndsWithOne()
    {
        const Run run = RunMergent({QStringLiteral("--no-such-option")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.output.contains("no-such-option"));
    }

    void freshWindowNumbersItsInputs()
    {
        MgMainWindow window;
        window.SetMessageBoxes(false);
        QTabWidget* tabs = window.InputPage()->Tabs();
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("File 1"));
        QCOMPARE(window.Project().config.inputs.first().id, 2u);
        window.InputPage()->findChild<QPushButton*>(QStringLiteral("addFile"))->click();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("File 2"));
        QCOMPARE(window.Project().config.inputs.last().id, 3u);
        QVERIFY(window.IsModified());
    }

    void savedFileReadsBackUnmodified()
    {
        MgMainWindow window;
        window.SetMessageBoxes(false);
        QVERIFY(!window.ReadConfigFile(WriteConfig(true)).HasError());
        QCOMPARE(window.InputPage()->Tabs()->count(), 2);
        QVERIFY(!window.IsModified());
        window.Project().config.output.alignResolution = QStringLiteral("ps");
        QVERIFY(window.IsModified());
        QVERIFY(window.SaveAs(dir + QStringLiteral("/copy.xml")));
        QVERIFY(QFile::exists(dir + QStringLiteral("/copy.xml.mgc")));
        QVERIFY(!window.IsModified());
        const QString saved = window.Project().ToString();

        MgMainWindow other;
        other.SetMessageBoxes(false);
        QVERIFY(!other.ReadConfigFile(dir + QStringLiteral("/copy.xml.mgc")).HasError());
        QCOMPARE(other.Project().ToString(), saved);
        QVERIFY(!other.IsModified());
        QCOMPARE(other.InputPage()->Tabs()->tabText(1), QStringLiteral("File 2"));
    }

    void progressAnswersBeforeAndAfterARun()
    {
        MgMainWindow window;
        window.SetMessageBoxes(false);
        FusionProgress before = window.Progress();
        QVERIFY(!before.running);
        QCOMPARE(before.progress, 0);
        QCOMPARE(before.errorCode, 0u);
        QVERIFY(before.errorText.isEmpty());
        // A fresh window has no output signals: the run fails and the
        // progress names the first error.
        bool done = false;
        connect(&window, &MgMainWindow::GenerationDone, this, [&] { done = true; });
        Q_EMIT window.Cmd(new MgCmdRequestRun);
        QVERIFY(ZarTest::WaitFor([&] { return done; }, 60000));
        const FusionProgress after = window.Progress();
        QVERIFY(!after.running);
        QCOMPARE(after.errorCode, MgCode::NoOutputSignals);
        QCOMPARE(after.errorText, QStringLiteral("No output signals selected."));
    }

    void windowRunsAGeneration()
    {
        MgMainWindow window;
        window.SetMessageBoxes(false);
        QVERIFY(!window.ReadConfigFile(WriteConfig(true)).HasError());
        bool done = false;
        bool failed = true;
        connect(&window, &MgMainWindow::GenerationDone, this, [&](bool f) {
            done = true;
            failed = f;
        });
        window.StartGeneration(false, QString());
        QVERIFY(ZarTest::WaitFor([&] { return done; }, 60000));
        QVERIFY(!failed);
        QVERIFY(window.GenerationPage()->LogView()->toPlainText().endsWith(QStringLiteral("Done")));
        QVERIFY(QFile::exists(dir + QStringLiteral("/out.sdf")));
        const FusionProgress progress = window.Progress();
        QCOMPARE(progress.progress, 100);
        QCOMPARE(progress.errorCode, 0u);
    }

private:
    QString WriteConfig(bool withSignals) const
    {
        MgConfig config;
        MgInputConfig a;
        a.id = 2;
        a.title = QStringLiteral("File 1");
        a.rawInfoPath = pathA;
        a.label = QStringLiteral("A");
        a.prefixSignals = true;
        MgInputConfig b = a;
        b.id = 3;
        b.title = QStringLiteral("File 2");
        b.rawInfoPath = pathB;
        b.label = QStringLiteral("B");
        config.inputs << a << b;
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        if (withSignals)
            config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                     << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        const QString path = dir + QStringLiteral("/cfg.mgc");
        return MgConfigFile::WriteFile(path, config).HasError() ? QString() : path;
    }

    QString dir;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentProgramTest)
#include "tst_mergentprogram.moc"
