// The Mergent program as its users meet it: the headless run of a
// configuration file as a real process, its command line, and the window's
// pages, file menu and generation driven in process.
#include "MgProgramRun.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/InputFileWidget.h"
#include "mergent/ui/MgCommandLine.h"
#include "mergent/ui/InputFilesTabWidget.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/OutputGenerationWidget.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

using namespace MgTestUtil;
using namespace MgProgramRun;

namespace {

QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

FusionProgress Progress(MgMainWindow& window)
{
    FusionProgress progress;
    MgCmdEmit emitter;
    QObject::connect(&emitter, &MgCmdEmit::Cmd, &window, &MgMainWindow::CmdHandler);
    SendMgCmd(&emitter, new MgCmdGetProgress(&progress), MgCmdWaitMode::Wait);
    return progress;
}

}  // namespace

class MergentProgramTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(false);
        dir = FreshFolder(QStringLiteral("mergent"));
        const TwoCaptures captures = WriteTwoCaptures(dir);
        pathA = captures.a;
        pathB = captures.b;
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    // The run's log file holds its lines as the log shows them, the last
    // one telling how it ended.
    void headlessRunFusesAndLogs_data()
    {
        QTest::addColumn<bool>("withSignals");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("two inputs fused") << true << 0 << "Info : Done";
        QTest::newRow("no output signals") << false << 1 << "Error : Generation failed";
    }
    void headlessRunFusesAndLogs()
    {
        QFETCH(bool, withSignals);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        const QString cfg = WriteConfig(withSignals);
        const Run run = RunMergent({QStringLiteral("--project"), cfg, QStringLiteral("--log"), dir + QStringLiteral("/run.log")});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, exitCode);
        const QStringList lines = Lines(dir + QStringLiteral("/run.log"));
        QVERIFY2(!lines.isEmpty(), run.Both().constData());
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
            QVERIFY(lines.contains(QStringLiteral("Info : Limited file '%1' to 800 samples.").arg(pathA)));
        } else {
            QVERIFY(lines.contains(QStringLiteral("Error : No output signals selected.")));
        }
    }

    // The raw data info files that once crashed the headless run (30,000
    // nested elements) or ran it out of memory (a width of 100,000,000): the
    // file is refused with its reason, the generation fails and the program
    // ends with its failure code.
    void damagedRawInfoFilesFailTheHeadlessRun_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("30,000 nested elements") << "deep-nesting.rawi" << "Elements nested more than 64 levels deep";
        QTest::newRow("a width of 100,000,000") << "width-100000000.rawi"
                                                << "describes signal 'a' of 100000000 bits; a signal has at most 65536.";
    }
    void damagedRawInfoFilesFailTheHeadlessRun()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        pathB = dir + QStringLiteral("/damaged.rawi");
        QVERIFY(QFile::copy(ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/fuzz-rawi/") + file, pathB));
        const Run run = RunMergent({QStringLiteral("--project"), WriteConfig(true), QStringLiteral("--log"),
                                    dir + QStringLiteral("/run.log")});
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = Lines(dir + QStringLiteral("/run.log"));
        QVERIFY2(!lines.isEmpty(), run.Both().constData());
        QCOMPARE(lines.last(), QStringLiteral("Error : Generation failed"));
        // The reading's refusal is told on the console, as a headless run
        // tells every box, naming the file.
        QVERIFY2(run.err.contains("Critical error : ") && run.err.contains(("'" + pathB + "'").toUtf8()) &&
                     run.err.contains(reason.toUtf8()),
                 run.Both().constData());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));
    }

    void headlessRunWithoutLogWritesNone()
    {
        const Run run = RunMergent({QStringLiteral("-project"), WriteConfig(true)}, dir);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(dir + QStringLiteral("/out.sdf")));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.log")}, QDir::Files), QStringList());
    }

    void unreadableProjectEndsWithItsError()
    {
        const QString missing = dir + QStringLiteral("/missing.mgc");
        const Run run = RunMergent({QStringLiteral("--project"), missing, QStringLiteral("--log"), dir + QStringLiteral("/run")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Failed to read configuration file '%1'.").arg(missing).toUtf8()),
                 run.Both().constData());
        // The log name gets its suffix.
        const QStringList lines = Lines(dir + QStringLiteral("/run.log"));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("Error : Generation failed"));
    }

    // Whether a start shows the window, decided before the application
    // exists: without a display, one that does not runs offscreen.
    void showsWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("window");
        QTest::newRow("no options") << QStringList{} << true;
        QTest::newRow("service with its window") << QStringList{"--console_uuid", "u"} << true;
        QTest::newRow("service offscreen") << QStringList{"--offscreen", "--console_uuid", "u"} << false;
        QTest::newRow("headless run") << QStringList{"--project", "x.mgc", "--log", "run.log"} << false;
        QTest::newRow("headless run, one dash") << QStringList{"-project", "x.mgc"} << false;
        QTest::newRow("help") << QStringList{"--help"} << false;
        QTest::newRow("short help") << QStringList{"-h"} << false;
        QTest::newRow("unknown option: the parser's error") << QStringList{"--no-such-option"} << false;
    }
    void showsWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, window);
        QCOMPARE(MgCommandLine::ShowsWindow(QStringList{"Mergent"} + arguments), window);
    }

    void unknownOptionEndsWithOne()
    {
        const Run run = RunMergent({QStringLiteral("--no-such-option")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("no-such-option") || run.out.contains("no-such-option"));
    }

    // A fresh window: one tab "File 1" (file id 2, label File_1, the
    // palette's third colour) that cannot be removed, then the add tab.
    void freshWindowNumbersItsInputs()
    {
        MgMainWindow window;
        InputFilesTabWidget* tabs = window.InputPage();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->FileTabCount(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("File 1"));
        QCOMPARE(tabs->tabText(1), QString());
        QVERIFY(!tabs->isTabEnabled(1));
        QCOMPARE(tabs->FileTab(0)->FileId(), 2);
        QCOMPARE(tabs->FileTab(0)->findChild<QLineEdit*>(QStringLiteral("fileLabel_lineEdit"))->text(),
                 QStringLiteral("File_1"));
        QCOMPARE(tabs->FileTab(0)->WriteRawFile(QString()).colour, QColor(184, 160, 0));
        QVERIFY(!tabs->TabButton(0)->isEnabled());
        QVERIFY(tabs->TabButton(1)->isEnabled());
        QVERIFY(!window.IsModified());

        tabs->TabButton(1)->click();
        QCOMPARE(tabs->FileTabCount(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("File 2"));
        QCOMPARE(tabs->FileTab(1)->FileId(), 3);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(tabs->TabButton(0)->isEnabled() && tabs->TabButton(1)->isEnabled());
        QVERIFY(window.IsModified());
        QCOMPARE(window.windowTitle(), QStringLiteral("Mergent"));
    }

    // Written, read back into another window: the same document, not
    // modified, the tab titles and the remembered file kept.
    void savedFileReadsBackUnmodified()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig(true)).HasError());
        QCOMPARE(window.InputPage()->FileTabCount(), 2);
        QVERIFY(!window.IsModified());
        QCOMPARE(window.windowTitle(), QStringLiteral("Mergent - %1").arg(dir + QStringLiteral("/cfg.mgc")));
        QCOMPARE(window.LogPath(), dir + QStringLiteral("/cfg.log"));
        window.InputPage()->TabButton(2)->click();
        QVERIFY(window.IsModified());
        const QString copy = dir + QStringLiteral("/copy.mgc");
        QVERIFY(!window.WriteConfigFile(copy).HasError());
        const QString saved = window.ConfigToString();

        MgMainWindow other;
        QVERIFY(!other.LoadConfigFile(copy).HasError());
        QCOMPARE(other.ConfigToString(), saved);
        QVERIFY(!other.IsModified());
        QCOMPARE(other.InputPage()->tabText(1), QStringLiteral("File 2"));
        QCOMPARE(other.InputPage()->FileTabCount(), 3);
        QCOMPARE(QSettings(QStringLiteral("ZARNITH Labs"), QStringLiteral("Mergent")).value(QStringLiteral("Config/File")).toString(),
                 copy);
    }

    // A file that cannot be read keeps the configuration and its path.
    void unreadableFileKeepsTheConfiguration()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig(true)).HasError());
        const QString before = window.ConfigToString();
        const ZarRes res = window.LoadConfigFile(dir + QStringLiteral("/missing.mgc"));
        QVERIFY(res.HasCode(MgCode::ConfigOpen));
        QCOMPARE(window.ConfigPath(), dir + QStringLiteral("/cfg.mgc"));
        QCOMPARE(window.ConfigToString(), before);
    }

    void progressAnswersBeforeAndAfterARun()
    {
        MgMainWindow window;
        const FusionProgress before = Progress(window);
        QVERIFY(!before.running);
        QCOMPARE(before.progress, 0);
        QCOMPARE(before.errorCode, 0u);
        QVERIFY(before.errorText.isEmpty());
        // A fresh window has no output signals: the run fails and the
        // progress names the first error.
        QSignalSpy ended(window.GenerationPage(), &OutputGenerationWidget::RunEnded);
        Q_EMIT window.Cmd(new MgCmdRequestRun);
        QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 1; }, 60000));
        QCOMPARE(ended.first().first().toBool(), false);
        const FusionProgress after = Progress(window);
        QVERIFY(!after.running);
        QCOMPARE(after.message, QStringLiteral("Generation failed"));
        QCOMPARE(after.errorCode, MgCode::NoOutputSignals);
        QCOMPARE(after.errorText, QStringLiteral("No output signals selected."));
    }

    void windowRunsAGeneration()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig(true)).HasError());
        QSignalSpy ended(window.GenerationPage(), &OutputGenerationWidget::RunEnded);
        window.GenerationPage()->findChild<QPushButton*>(QStringLiteral("run_pushButton"))->click();
        QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 1; }, 60000));
        QVERIFY(ended.first().first().toBool());
        QVERIFY(window.GenerationPage()->LogWidget()->toPlainText().endsWith(QStringLiteral("Info : Done")));
        QVERIFY(QFile::exists(dir + QStringLiteral("/out.sdf")));
        const FusionProgress progress = Progress(window);
        QCOMPARE(progress.progress, 100);
        QCOMPARE(progress.errorCode, 0u);
        // The run's log lies beside the configuration.
        QVERIFY(Lines(dir + QStringLiteral("/cfg.log")).contains(QStringLiteral("Info : Done")));
    }

private:
    QString WriteConfig(bool withSignals) const
    {
        MgConfig config;
        config.inputs << Input(2, pathA, QStringLiteral("A")) << Input(3, pathB, QStringLiteral("B"));
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        if (withSignals)
            config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                     << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        return Write(dir + QStringLiteral("/cfg.mgc"), config);
    }

    QString dir;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentProgramTest)
#include "tst_mergentprogram.moc"
