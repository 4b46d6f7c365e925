// The Tcl shell of the core-insertion edition as a user meets it: shell mode
// shows the console alone and sources the -source file after start-up, exit
// ends the program after the rest of its script, and a whole capture runs
// from a Tcl file against a stand-in unit on loopback.
#include "ZarTest.h"

#include "FileSizeLimit.h"
#include "ModalWatcher.h"

#include "tests/unitclient/ClientFixture.h"

#include "app/MainWindow.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/CommandLineArgs.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "scripting/QConsole.h"
#include "scripting/TclConsoleWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>

using namespace ClientFixture;

namespace {

// A folder for the test's files whose path holds no blank: the command
// line is cut at blanks.
QString ScratchFolder()
{
    return ZarTest::ScratchDir() + QStringLiteral("/shell-XXXXXX");
}

std::unique_ptr<MainWindow> NewKernwellWindow()
{
    AppEdition::Set(AppEdition::Kernwell);
    AppState* state = AppState::Instance();
    for (const QString& key : {AppKey::DruneConnected, AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpConnected,
                               AppKey::IpIdRead, AppKey::IpValidId})
        state->setValue(key, QVariant());
    state->setValue(AppKey::DruneConnected, false);
    return std::make_unique<MainWindow>();
}

void CloseWindow(MainWindow* window)
{
    QMetaObject::invokeMethod(window, "on_action_Close_triggered", Qt::QueuedConnection);
    QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
}

// The environment of a shell-mode program started by a test: offscreen,
// its version check pointed at a port where nothing answers.
QProcessEnvironment ShellEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
    return env;
}

// Runs Kernwell in shell mode (-ui_mode shell and the arguments) in env to
// its end, at most a minute (killed then), under a file size limit of
// limitBytes when not 0: the program inherits the limit with SIGXFSZ
// ignored, so that a write past it fails rather than ends the program.
// False when it did not start or did not end in time.
bool RunShellProgram(QProcess& process, const QStringList& args,
                     const QProcessEnvironment& env = ShellEnvironment(), qint64 limitBytes = 0)
{
    process.setProcessEnvironment(env);
    {
        std::unique_ptr<ZarTest::FileSizeLimit> limit;
        if (limitBytes > 0)
            limit = std::make_unique<ZarTest::FileSizeLimit>(limitBytes);
        process.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                      QStringList{QStringLiteral("-ui_mode"), QStringLiteral("shell")} + args);
        if (!process.waitForStarted(10000)) {
            qWarning("Kernwell did not start: %s", qPrintable(process.errorString()));
            return false;
        }
    }
    if (process.waitForFinished(60000))
        return true;
    process.kill();
    return false;
}

QString WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// The block of the console that holds the text, or an invalid block.
QTextBlock BlockWith(QConsole* console, const QString& text)
{
    for (QTextBlock block = console->document()->begin(); block.isValid(); block = block.next())
        if (block.text().contains(text))
            return block;
    return QTextBlock();
}

QColor Colour(const QTextBlock& block)
{
    return block.begin().fragment().charFormat().foreground().color();
}

// Hands the window a command line as the program would on its first turn.
void HandleShellCommandLine(MainWindow* window, const QString& script)
{
    window->HandleCommandLine(CommandLineArgs(
        {QStringLiteral("Kernwell"), QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-source"),
         script}));
}

}  // namespace

class TclShellTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void shellModeSourcesTheScript_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("failed");
        QTest::newRow("a script that runs") << QByteArray("puts {from the script}\nset ::ran 1\n")
                                            << "from the script" << false;
        QTest::newRow("a script that fails")
            << QByteArray("set ::ran 1\nerror {broken on purpose}\n") << "broken on purpose" << true;
        QTest::newRow("a script with a line wider than the console")
            << QByteArray("puts \"wide [string repeat x 400]\"\nset ::ran 1\n") << "wide xxx" << false;
    }

    // Shell mode shows the console alone, as a window of its own; the
    // script is sourced after start-up with its command echoed on the
    // prompt line. A script that fails shows the error in the error colour
    // and the program goes on, the console taking commands. The new prompt
    // shows from the start of its line, whatever the script printed.
    void shellModeSourcesTheScript()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, shown);
        QFETCH(bool, failed);
        QTemporaryDir folder(ScratchFolder());
        const QString path = WriteFile(folder.filePath(QStringLiteral("run.tcl")), script);
        QVERIFY(!path.isEmpty());
        auto window = NewKernwellWindow();
        // The first turn handles the test's own command line (the window
        // shows); hidden again, the window is as at start-up.
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        window->hide();

        HandleShellCommandLine(window.get(), path);
        TclConsoleWidget* page = window->ConsolePage();
        QVERIFY(page->isWindow());
        QVERIFY(page->isVisible());
        QCOMPARE(page->windowTitle(), QStringLiteral("Zarnith Kernwell-A"));
        QVERIFY(!window->isVisible());
        QtclConsole* console = page->Console();
        QVERIFY2(ZarTest::WaitFor([&] { return BlockWith(console, shown).isValid(); }),
                 qPrintable(console->toPlainText()));
        QVERIFY(BlockWith(console, QStringLiteral("tcl> source ")).text().endsWith(QStringLiteral("run.tcl")));
        QCOMPARE(Colour(BlockWith(console, shown)), failed ? QConsole::ErrorColor() : QConsole::OutputColor());
        QVERIFY(ZarTest::WaitFor([&] { return console->toPlainText().endsWith(QStringLiteral("\ntcl> ")); }));
        QCOMPARE(console->horizontalScrollBar()->value(), 0);

        QString result;
        QVERIFY(console->ExecuteCommand(QStringLiteral("set ::ran"), false, true, &result));
        QCOMPARE(result, QStringLiteral("1"));
        QVERIFY(!window->IsShutDown());
        CloseWindow(window.get());
    }
};

// exit typed in the console: the result shows, then the window closes. The
// program's event loop is told to quit, so this class has this one case.
class TclShellExitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void exitClosesTheWindow()
    {
        auto window = NewKernwellWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        QtclConsole* console = window->ConsolePage()->Console();
        QTest::keyClicks(console, QStringLiteral("exit"));
        QTest::keyClick(console, Qt::Key_Return);
        QVERIFY(console->toPlainText().endsWith(QStringLiteral("tcl> exit\nExiting...\ntcl> ")));
        QVERIFY(!window->IsShutDown());
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
        QVERIFY(!window->isVisible());
    }
};

// The programs themselves: exit in a -source script ends Kernwell after the
// rest of the script has run, with exit code 0.
class TclShellProgramTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitInAScriptEndsTheProgram()
    {
        QTemporaryDir folder(ScratchFolder());
        const QString marker = folder.filePath(QStringLiteral("after-exit.txt"));
        const QString script = WriteFile(folder.filePath(QStringLiteral("end.tcl")),
                                         "puts {before exit}\n"
                                         "exit\n"
                                         "set f [open [file join [file dirname [info script]] after-exit.txt] w]\n"
                                         "puts -nonewline $f {the rest ran}\n"
                                         "close $f\n");
        QVERIFY(!script.isEmpty());
        QProcess process;
        const bool finished = RunShellProgram(process, {QStringLiteral("-source"), script});
        QVERIFY2(finished, process.readAllStandardError().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the rest ran"));
    }
};

// The procedure pack is part of the program: a start whose temporary folder
// takes no file, or one under a file-size limit (as a full quota behaves),
// still has every procedure of the pack and its help for the -source file.
class TclShellPackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packLoadsWithoutWritingAFile_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("the temporary folder is a file") << false;
        QTest::newRow("a file-size limit of 8 KiB") << true;
    }

    void packLoadsWithoutWritingAFile()
    {
        QFETCH(bool, sizeLimit);
        QTemporaryDir folder(ScratchFolder());
        const QString notAFolder = WriteFile(folder.filePath(QStringLiteral("not-a-folder")), "a file");
        QVERIFY(!notAFolder.isEmpty());
        const QString script = WriteFile(folder.filePath(QStringLiteral("pack.tcl")),
                                         "set f [open [file join [file dirname [info script]] pack.txt] w]\n"
                                         "puts -nonewline $f [list [info commands get_capture_status] "
                                         "[info exists ::shorthelptext(get_capture_status)] $::shorthelptext(show_gui)]\n"
                                         "close $f\n"
                                         "exit\n");
        QVERIFY(!script.isEmpty());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = ShellEnvironment();
        if (!sizeLimit)
            env.insert(QStringLiteral("TMPDIR"), notAFolder);
        const bool finished =
            RunShellProgram(process, {QStringLiteral("-source"), script}, env, sizeLimit ? 8192 : 0);
        QVERIFY2(finished, process.readAll().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile file(folder.filePath(QStringLiteral("pack.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("get_capture_status 1 {Shows the main window}"));
    }
};

// The program under a file size limit (a full quota behaves so): a project
// save that the limit stops answers the system's reason and keeps the
// earlier file byte for byte; the project log, cut at the limit, says so
// once on the error output, and the program goes on.
class TclShellFileSizeLimitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Saves that fit while the log no longer does: every save points the
    // log at its file again, and the log's failure is still said once.
    void logBeyondTheLimitSaidOnceOverManySaves()
    {
        QTemporaryDir folder(ScratchFolder());
        const QString project =
            WriteFile(folder.filePath(QStringLiteral("demo.dpf")),
                      "<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n");
        QVERIFY(!project.isEmpty());
        const QString script = WriteFile(folder.filePath(QStringLiteral("save.tcl")),
                                         "set failed 0\n"
                                         "for {set i 0} {$i < 60} {incr i} {\n"
                                         "    incr failed [catch {save_project}]\n"
                                         "}\n"
                                         "set f [open [file join [file dirname [info script]] result.txt] w]\n"
                                         "puts -nonewline $f $failed\n"
                                         "close $f\n"
                                         "exit\n");
        QVERIFY(!script.isEmpty());
        QProcess process;
        const bool finished = RunShellProgram(
            process, {QStringLiteral("-project"), project, QStringLiteral("-source"), script}, ShellEnvironment(), 4096);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(finished, qPrintable(errors));
        QCOMPARE(process.exitCode(), 0);
        QFile result(folder.filePath(QStringLiteral("result.txt")));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), QByteArray("0"));
        const QString log = folder.filePath(QStringLiteral("demo_KW.dpf.html"));
        QCOMPARE(QFileInfo(log).size(), qint64(4096));
        QVERIFY2(errors.count(QStringLiteral("Failed to write to log file '%1'").arg(log)) == 1, qPrintable(errors));
    }

    void saveAndLogBeyondTheLimit()
    {
        QTemporaryDir folder(ScratchFolder());
        const QByteArray earlier("<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n");
        const QString project = WriteFile(folder.filePath(QStringLiteral("demo.dpf")), earlier);
        QVERIFY(!project.isEmpty());
        const QString script = WriteFile(folder.filePath(QStringLiteral("save.tcl")),
                                         "set failed [catch {save_project} message]\n"
                                         "set f [open [file join [file dirname [info script]] result.txt] w]\n"
                                         "puts -nonewline $f \"$failed\\n$message\"\n"
                                         "close $f\n"
                                         "exit\n");
        QVERIFY(!script.isEmpty());
        QProcess process;
        // The program ignores SIGXFSZ itself too.
        const bool finished = RunShellProgram(
            process, {QStringLiteral("-project"), project, QStringLiteral("-source"), script}, ShellEnvironment(), 512);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(finished, qPrintable(errors));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QFile result(folder.filePath(QStringLiteral("result.txt")));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(result.readAll()),
                 QStringLiteral("1\nFailed to save project file '%1'\nFile too large").arg(project));
        QFile kept(project);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), earlier);
        // Nothing of the failed save is left beside it.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("demo.dpf*")}, QDir::Files),
                 QStringList{QStringLiteral("demo.dpf")});

        const QString log = folder.filePath(QStringLiteral("demo_KW.dpf.html"));
        QCOMPARE(QFileInfo(log).size(), qint64(512));
        const QString said =
            QStringLiteral("Failed to write to log file '%1'; the log goes on without it.\nFile too large\n").arg(log);
        QVERIFY2(errors.count(said) == 1, qPrintable(errors));
    }
};

// A whole capture from a Tcl file: the window is connected to a stand-in
// unit, and the file, sourced as -source does, selects the capture unit,
// starts an immediate capture and polls its status until it is done.
class TclShellCaptureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void captureFromATclFile()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        auto unit = StandinFixture::Start(QStringLiteral("tcl-capture"), config);
        QVERIFY(unit);
        auto window = NewKernwellWindow();
        QVERIFY(ZarTest::WaitFor([&] { return window->isVisible(); }));
        Isolate(window->Unit()->Client(), *unit, QStringLiteral("tcl-capture"));
        DcCfgLink* link = AddUnit(*window->Unit());
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*window->Unit(), link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*window->Unit(), link, SessionUuid));

        QTemporaryDir folder(ScratchFolder());
        const QString path = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(!WriteFile(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" "
                                 "Flow=\"0\"/>\n")
                     .isEmpty());
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        CfgDB* project = window->Project();
        CfgDBCaptureUnit* captureUnit = project->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        CfgDBProbesDictionary* dict = project->ProbesDictionary();
        captureUnit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus"), 8)));
        captureUnit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("counter"), 16), true, false));
        captureUnit->UpdateMaxGroupWidths();
        window->UpdateCfg(false);
        QCOMPARE(window->SaveProjectFile(), 0u);
        window->ConnectDrune(false);
        QVERIFY(ZarTest::WaitFor([] { return AppState::Instance()->value(AppKey::IpValidId).toBool(); }, 10000));

        const QString script = WriteFile(
            folder.filePath(QStringLiteral("capture.tcl")),
            QStringLiteral("select_design_debugging\n"
                           "select_debugging_cu {%1}\n"
                           "start_single_capture\n"
                           "set status {}\n"
                           "for {set i 0} {$i < 300} {incr i} {\n"
                           "    set status [get_capture_status]\n"
                           "    if {$status eq {Done}} break\n"
                           "    after 100\n"
                           "}\n"
                           "puts \"capture status: $status\"\n"
                           "if {$status ne {Done}} { error \"the capture did not finish: $status\" }\n")
                .arg(captureUnit->DisplayName())
                .toUtf8());
        QVERIFY(!script.isEmpty());
        HandleShellCommandLine(window.get(), script);
        QtclConsole* console = window->ConsolePage()->Console();
        QVERIFY2(ZarTest::WaitFor([&] { return BlockWith(console, QStringLiteral("capture status:")).isValid(); },
                                  60000),
                 qPrintable(console->toPlainText()));
        QCOMPARE(BlockWith(console, QStringLiteral("capture status:")).text(), QStringLiteral("capture status: Done"));
        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        QCOMPARE(page->Page(0)->CaptureSettings()->StatusText(), QStringLiteral("Done"));
        // The data group now names the capture: closing offers to save it.
        ModalWatcher watcher;
        watcher.On(QStringLiteral("SaveChangesDialog"), [](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();
        });
        CloseWindow(window.get());
    }
};

ZAR_TEST(TclShellTest)
ZAR_TEST(TclShellExitTest)
ZAR_TEST(TclShellProgramTest)
ZAR_TEST(TclShellPackTest)
ZAR_TEST(TclShellFileSizeLimitTest)
ZAR_TEST(TclShellCaptureTest)
#include "tst_tclshell.moc"
