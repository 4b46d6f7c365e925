// What the headless program must refuse, as a new user meets it on a
// server: options that cannot be acted on, a configuration that does not
// read, capture files that are devices, an output that cannot be made, and
// a title of megabytes that must still read whole. Each refusal follows a
// run that fused an output: exit code 1, the reason on the error output
// once, no generation started where nothing could be run, and every file
// of the folder (the home with the remembered settings among them) as it
// was, byte for byte.
#include "MgProgramRun.h"
#include "Unprivileged.h"

#include "common/ZarMsgBox.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/InputFilesTabWidget.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/OutputGenerationWidget.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

using namespace MgTestUtil;
using namespace MgProgramRun;

namespace {

// Bytes that are no XML, the same in every run.
QByteArray NoiseBytes(int size)
{
    QByteArray bytes;
    quint32 state = 2463534242u;
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes += char(state & 0xFF);
    }
    bytes[0] = char(0x93);
    return bytes;
}

}  // namespace

class MergentRefusalsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(false);
        dir = FreshFolder(QStringLiteral("refusals"));
        home = dir + QStringLiteral("/home");
        work = dir + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(work));
        const TwoCaptures captures = WriteTwoCaptures(dir);
        pathA = captures.a;
        pathB = captures.b;
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    // A command line that names no configuration (the window would take the
    // one it remembers from the last start, run it and rewrite its output)
    // or names its parent by something that is no uuid (the service would
    // take a port from the pool file beside its folder first): refused by
    // the option's name before anything is read or written.
    void optionsThatCannotBeActedOnAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");  // @cfg@: the configuration of the first run
        QTest::addColumn<QString>("said");
        const QString noName = QStringLiteral("Mergent: --project needs the name of a configuration file.");
        QTest::newRow("empty configuration name") << QStringList{"--project", ""} << noName;
        QTest::newRow("empty configuration name with a log") << QStringList{"--project", "", "--log", "run.log"}
                                                             << noName;
        QTest::newRow("empty configuration name after an equals sign") << QStringList{"--project="} << noName;
        QTest::newRow("configuration name missing") << QStringList{"--project"}
                                                    << "Mergent: Missing value after '--project'.";
        QTest::newRow("console uuid that is none")
            << QStringList{"--offscreen", "--console_uuid", "notauuid"}
            << "Mergent: --console_uuid 'notauuid' is not a uuid.";
        QTest::newRow("empty console uuid") << QStringList{"--offscreen", "--console_uuid", ""}
                                            << "Mergent: --console_uuid '' is not a uuid.";
        QTest::newRow("console uuid that is none beside a configuration")
            << QStringList{"--project", "@cfg@", "--console_uuid", "1554e12f"}
            << "Mergent: --console_uuid '1554e12f' is not a uuid.";
    }
    void optionsThatCannotBeActedOnAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const QString cfg = WriteConfig();
        Run run = RunMergent({QStringLiteral("--project"), cfg}, work, 0, home);
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(dir);
        QVERIFY(before.contains(QStringLiteral("/out.sdf")));

        arguments.replaceInStrings(QStringLiteral("@cfg@"), cfg);
        run = RunMergent(arguments, work, 0, home);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(said.toUtf8()), run.Both().constData());
        QVERIFY2(!run.out.contains("Started new generation"), run.Both().constData());
        // No output rewritten, no settings, no log, no pool file beside the
        // working folder.
        QCOMPARE(ZarTest::FolderTree(dir), before);
    }

    // A configuration that does not read (cut short, empty, bytes that are
    // no XML, a device, a folder, another tool's document) fuses nothing:
    // no generation starts on what the pages would hold, the reason is
    // told once (not "No output signals selected."), the run's log has it
    // and ends "Generation failed", and the earlier output stays whole.
    void configurationsThatDoNotReadAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("project");  // @cfg@: the configuration of the first run
        QTest::addColumn<QStringList>("said");  // each once on the error output
        const QString cannot = QStringLiteral("Failed to read configuration file '%1'.");
        QTest::newRow("cut short") << "cut" << "@cfg@"
                                   << QStringList{cannot.arg("@cfg@"), "Premature end of document."};
        QTest::newRow("empty") << "empty" << "@cfg@"
                               << QStringList{cannot.arg("@cfg@"), "Premature end of document. (line 1, column 0)"};
        QTest::newRow("bytes that are no XML") << "noise" << "@cfg@" << QStringList{cannot.arg("@cfg@")};
        QTest::newRow("another tool's uuid") << "uuid" << "@cfg@"
                                             << QStringList{"The selected configuration file is not valid."};
        QTest::newRow("/dev/zero") << "" << "/dev/zero"
                                   << QStringList{cannot.arg("/dev/zero"),
                                                  "It is a character device, not a regular file."};
        QTest::newRow("/dev/urandom") << "" << "/dev/urandom"
                                      << QStringList{cannot.arg("/dev/urandom"),
                                                     "It is a character device, not a regular file."};
        QTest::newRow("a link to /dev/zero")
            << "link" << "@cfg@" << QStringList{cannot.arg("@cfg@"), "It is a character device, not a regular file."};
        QTest::newRow("a folder") << "" << "@dir@/unitA.rawi.d"
                                  << QStringList{cannot.arg("@dir@/unitA.rawi.d"), "It is a folder, not a regular file."};
        // A pipe held the open until a writer came, and the first SIGTERM
        // did not end the program.
        QTest::newRow("a pipe") << "fifo" << "@cfg@" << QStringList{cannot.arg("@cfg@"), "It is a pipe, not a regular file."};
        QTest::newRow("a file the user may not read")
            << "unreadable" << "@cfg@" << QStringList{cannot.arg("@cfg@"), "Permission denied"};
        // Read as empty, these said "No output signals selected."
        const QString declared =
            QStringLiteral("It declares a document type (line 2), which a configuration file does not hold.");
        QTest::newRow("an entity declaration") << "dtd" << "@cfg@" << QStringList{cannot.arg("@cfg@"), declared};
        QTest::newRow("an external entity") << "external" << "@cfg@" << QStringList{cannot.arg("@cfg@"), declared};
        QTest::newRow("NUL bytes in an attribute")
            << "nul" << "@cfg@" << QStringList{cannot.arg("@cfg@"), "Unexpected ''. (line 4, column "};
    }
    void configurationsThatDoNotReadAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, project);
        QFETCH(QStringList, said);
        const QString cfg = WriteConfig();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/unitA.rawi.d")));
        Run run = RunMergent({QStringLiteral("--project"), cfg}, work, 0, home);
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());

        const QByteArray whole = ReadAll(cfg);
        if (damage == QLatin1String("cut"))
            QVERIFY(WriteFile(cfg, whole.left(whole.size() / 2)));
        else if (damage == QLatin1String("empty"))
            QVERIFY(WriteFile(cfg, QByteArray()));
        else if (damage == QLatin1String("noise"))
            QVERIFY(WriteFile(cfg, NoiseBytes(300)));
        else if (damage == QLatin1String("uuid"))
            QVERIFY(WriteFile(cfg, QByteArray(whole).replace(MgConfigFile::FormatUuid,
                                                             "da9cf284-1b1f-4852-9de5-1849e0804fd0")));
        else if (damage == QLatin1String("link"))
            QVERIFY(QFile::remove(cfg) && QFile::link(QStringLiteral("/dev/zero"), cfg));
        else if (damage == QLatin1String("fifo"))
            QVERIFY(QFile::remove(cfg) && ::mkfifo(QFile::encodeName(cfg).constData(), 0600) == 0);
        else if (damage == QLatin1String("unreadable")) {
            QVERIFY(QFile::remove(cfg));
            if (!ZarTest::MakeUnreadable(cfg))
                QSKIP("No file can be made here that this process may not read.");
        } else if (damage == QLatin1String("dtd"))
            QVERIFY(WriteFile(cfg, QByteArray(whole).replace("?>\n", "?>\n<!DOCTYPE Mergent [<!ENTITY a \"A\">]>\n")));
        else if (damage == QLatin1String("external"))
            QVERIFY(WriteFile(cfg, QByteArray(whole)
                                       .replace("?>\n", "?>\n<!DOCTYPE Mergent [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n")
                                       .replace("label=\"A\"", "label=\"&e;\"")));
        else if (damage == QLatin1String("nul"))
            QVERIFY(WriteFile(cfg, QByteArray(whole).replace("title=\"File 1\"", QByteArray("title=\"F\0le\"", 12))));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(dir);

        const auto place = [&](QString text) {
            return text.replace(QLatin1String("@cfg@"), cfg).replace(QLatin1String("@dir@"), dir);
        };
        const QString log = FreshFolder(QStringLiteral("refusal-log")) + QStringLiteral("/run.log");
        run = RunMergent({QStringLiteral("--project"), place(project), QStringLiteral("--log"), log}, work, 0, home);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        for (const QString& line : said)
            QVERIFY2(run.err.count(place(line).toUtf8()) == 1, run.Both().constData());
        QVERIFY2(!run.Both().contains("No output signals selected."), run.Both().constData());
        QVERIFY2(!run.out.contains("Started new generation"), run.Both().constData());
        QVERIFY2(run.err.trimmed().endsWith("Error : Generation failed"), run.Both().constData());
        const QByteArray logged = ReadAll(log);
        QVERIFY2(logged.contains(place(said.first()).toUtf8()) && logged.trimmed().endsWith("Error : Generation failed"),
                 logged.constData());
        QCOMPARE(ZarTest::FolderTree(dir), before);
    }

    // A window handed a configuration that did not read (the service's,
    // shown for debugging) fails each run with that reason, and the last
    // run's alone, until File > Close starts a new configuration.
    void closeEndsTheRefusalOfAConfigurationThatDidNotRead()
    {
        const QString cfg = WriteConfig();
        QVERIFY(WriteFile(cfg, ReadAll(cfg).left(200)));
        MgMainWindow window;
        QVERIFY(window.LoadConfigFile(cfg).HasCode(MgCode::ConfigRead));
        OutputGenerationWidget* page = window.GenerationPage();
        auto* run = page->findChild<QPushButton*>(QStringLiteral("run_pushButton"));
        QSignalSpy ended(page, &OutputGenerationWidget::RunEnded);
        for (int turn = 1; turn <= 2; ++turn) {
            run->click();
            QVERIFY(ZarTest::WaitFor([&] { return ended.count() == turn; }, 60000));
            QCOMPARE(page->LastResult().Codes(), QList<quint32>{MgCode::ConfigRead});
            QCOMPARE(page->StepText(), QStringLiteral("Generation failed"));
        }
        window.Action("action_Close")->trigger();
        run->click();
        QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 3; }, 60000));
        QCOMPARE(page->LastResult().Codes(), QList<quint32>{MgCode::NoOutputSignals});
    }

    // A capture file that is a device (/dev/zero, /dev/urandom read without
    // end; a raw data info file read whole grew to 2 GiB and aborted) is
    // refused with what it is before any of it is read.
    void captureFilesThatAreDevicesAreRefused_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("alignOnClocks");
        QTest::addColumn<QStringList>("said");  // %1: the file of input B
        const QString character = QStringLiteral("It is a character device, not a regular file.");
        QTest::newRow("raw data info file, /dev/zero")
            << "rawi" << "/dev/zero" << false << QStringList{"Failed to read file '%1'.", character};
        QTest::newRow("raw data info file, /dev/urandom")
            << "rawi" << "/dev/urandom" << false << QStringList{"Failed to read file '%1'.", character};
        QTest::newRow("raw data file, /dev/zero")
            << "rawd" << "/dev/zero" << false << QStringList{"Failed to read raw data file '%1'.", character};
        QTest::newRow("raw data file, /dev/urandom")
            << "rawd" << "/dev/urandom" << false << QStringList{"Failed to read raw data file '%1'.", character};
        QTest::newRow("raw data file, aligned on clocks")
            << "rawd" << "/dev/zero" << true << QStringList{"Could not use file %1: it is not a regular file."};
        QTest::newRow("raw timing file, aligned on clocks")
            << "rawt" << "/dev/urandom" << true << QStringList{"Could not use file %1: it is not a regular file."};
        // A pipe held the open until a writer came (and the first SIGTERM
        // was taken for an abort); a folder and a file the user may not
        // read gave no reason.
        const QString pipe = QStringLiteral("It is a pipe, not a regular file.");
        QTest::newRow("raw data info file, a pipe")
            << "rawi" << "fifo" << false << QStringList{"Failed to read file '%1'.", pipe};
        QTest::newRow("raw data file, a pipe")
            << "rawd" << "fifo" << false << QStringList{"Failed to read raw data file '%1'.", pipe};
        QTest::newRow("raw data file, a folder")
            << "rawd" << "folder" << false
            << QStringList{"Failed to read raw data file '%1'.", "It is a folder, not a regular file."};
        QTest::newRow("raw data file the user may not read")
            << "rawd" << "unreadable" << false << QStringList{"Failed to read raw data file '%1'.", "Permission denied"};
        QTest::newRow("raw data info file the user may not read")
            << "rawi" << "unreadable" << false << QStringList{"Failed to read file '%1'.", "Permission denied"};
        QTest::newRow("raw data file, a pipe, aligned on clocks")
            << "rawd" << "fifo" << true << QStringList{"Could not use file %1: it is not a regular file."};
    }
    void captureFilesThatAreDevicesAreRefused()
    {
        QFETCH(QString, extension);
        QFETCH(QString, device);
        QFETCH(bool, alignOnClocks);
        QFETCH(QStringList, said);
        const QString cfg = WriteConfig(QString(), alignOnClocks);
        Run run = RunMergent({QStringLiteral("--project"), cfg}, work, 0, home);
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        const QString file = pathB.left(pathB.size() - 4) + extension;
        QVERIFY(QFile::remove(file));
        if (device == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (device == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        else if (device == QLatin1String("unreadable")) {
            if (!ZarTest::MakeUnreadable(file))
                QSKIP("No file can be made here that this process may not read.");
        } else
            QVERIFY(QFile::link(device, file));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(dir);

        run = RunMergent({QStringLiteral("--project"), cfg}, work, 0, home);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        for (QString line : said)
            QVERIFY2(run.err.contains(line.replace(QLatin1String("%1"), file).toUtf8()), run.Both().constData());
        QVERIFY2(run.err.trimmed().endsWith("Generation failed"), run.Both().constData());
        QCOMPARE(ZarTest::FolderTree(dir), before);
    }

    // An output whose folder takes no new file says why, as the system
    // says it, for the signal database as for the raw pair; the earlier
    // output stays.
    void outputThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("said");  // %1: the folder
        QTest::newRow("signal database") << "out.sdf" << "Failed to initialize sdf encoder. (ERROR : 0x81003009)";
        QTest::newRow("raw pair") << "out.rawd" << "Failed to open file '%1/out.rawd'.";
    }
    void outputThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, output);
        QFETCH(QString, said);
        const QString closed = dir + QStringLiteral("/closed");
        QVERIFY(QDir().mkpath(closed));
        const QString cfg = WriteConfig(closed + QLatin1Char('/') + output);
        Run run = RunMergent({QStringLiteral("--project"), cfg}, work, 0, home);
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        QVERIFY(QFile::exists(closed + QLatin1Char('/') + output));
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
        auto reopen = qScopeGuard(
            [&] { QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        // The superuser writes into a folder without write permission: one
        // that takes no file from anybody stands in for it.
        QString folder = closed;
        QString config = cfg;
        if (::geteuid() == 0) {
            folder = QStringLiteral("/sys");
            config = WriteConfig(folder + QLatin1Char('/') + output);
        }
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(dir);

        run = RunMergent({QStringLiteral("--project"), config}, work, 0, home);
        QVERIFY2(run.finished, run.Both().constData());
        QCOMPARE(run.exitCode, 1);
        said.replace(QLatin1String("%1"), folder);
        QVERIFY2(run.err.contains((said + QStringLiteral("\nError : Permission denied")).toUtf8()),
                 run.Both().constData());
        QVERIFY2(run.err.trimmed().endsWith("Generation failed"), run.Both().constData());
        QVERIFY(!QFile::exists(QStringLiteral("/sys/") + output));
        QCOMPARE(ZarTest::FolderTree(dir), before);
    }

    // A title of megabytes (the tab bar measured it at every layout: 10 MiB
    // took half a minute) reads whole: the tab shows its start, and the
    // configuration written back holds it whole and reads back the same.
    void largeTitleReadsWhole()
    {
        QString title;
        // Letters, a character beyond the basic plane and a space per
        // repetition, so that a cut in the middle of a pair would show.
        const QString piece = QStringLiteral("Unit A \U0001F600 capture ");
        while (title.size() < 10 * 1024 * 1024)
            title += piece;
        MgConfig config = BothFused({pathA, pathB}, dir + QStringLiteral("/out.sdf"));
        config.inputs[0].title = title;
        const QString cfg = Write(dir + QStringLiteral("/cfg.mgc"), config);
        QVERIFY(!cfg.isEmpty());

        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(cfg).HasError());
        QVERIFY(!window.IsModified());
        InputFilesTabWidget* tabs = window.InputPage();
        QCOMPARE(tabs->FileTitle(0), title);
        QCOMPARE(tabs->tabText(0), InputFilesTabWidget::ShownTitle(title));
        QCOMPARE(tabs->tabText(1), QStringLiteral("File 2"));
        // Written back whole, and read again into another window the same.
        const QString copy = dir + QStringLiteral("/copy.mgc");
        QVERIFY(!window.WriteConfigFile(copy).HasError());
        MgConfig back;
        QVERIFY(!MgConfigFile::ReadFile(copy, &back).HasError());
        QCOMPARE(back.inputs.first().title, title);
        MgMainWindow other;
        QVERIFY(!other.LoadConfigFile(copy).HasError());
        const QString again = dir + QStringLiteral("/again.mgc");
        QVERIFY(!other.WriteConfigFile(again).HasError());
        QCOMPARE(ReadAll(again), ReadAll(copy));
    }

    // What a tab shows of a title: the whole of a short one, else its start
    // and an ellipsis, never half of a character beyond the basic plane.
    void shownTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        const QString sixtyFour(64, QLatin1Char('t'));
        QTest::newRow("short") << "File 1" << "File 1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("64 characters stay") << sixtyFour << sixtyFour;
        QTest::newRow("65 characters: 63 and an ellipsis")
            << sixtyFour + QLatin1Char('u') << QString(63, QLatin1Char('t')) + QChar(0x2026);
        QTest::newRow("a pair at the cut goes whole")
            << QString(62, QLatin1Char('t')) + QStringLiteral("\U0001F600 and more")
            << QString(62, QLatin1Char('t')) + QChar(0x2026);
        QTest::newRow("a pair before the cut stays")
            << QString(61, QLatin1Char('t')) + QStringLiteral("\U0001F600 and more")
            << QString(61, QLatin1Char('t')) + QStringLiteral("\U0001F600") + QChar(0x2026);
    }
    void shownTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(InputFilesTabWidget::ShownTitle(title), shown);
    }

private:
    // Both inputs, both signals, into output (out.sdf of the folder when
    // empty); the path of the configuration.
    QString WriteConfig(const QString& output = QString(), bool alignOnClocks = false) const
    {
        return Write(dir + QStringLiteral("/cfg.mgc"),
                     BothFused({pathA, pathB}, output.isEmpty() ? dir + QStringLiteral("/out.sdf") : output,
                               alignOnClocks));
    }

    QString dir;
    QString home;
    QString work;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentRefusalsTest)
#include "tst_mergentrefusals.moc"
