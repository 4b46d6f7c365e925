#include "ZarTest.h"

#include "common/AppEdition.h"
#include "common/CommandLineArgs.h"
#include "common/ZarTclWord.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Program = QStringLiteral("/opt/zarnith/Kernwell");
const QString SomeUuid = QStringLiteral("{6f1c2a3e-5b7d-4e8f-9a0b-1c2d3e4f5a6b}");

// Parses "program + args"; what the options print is collected.
struct Parsed
{
    explicit Parsed(const QStringList& args)
        : record(QStringList{Program} + args, [this](const QString& t) { out += t; },
                 [this](const QString& t) { err += t; })
    {
    }
    QString out;
    QString err;
    CommandLineArgs record;
};

QString Tclsh()
{
    QString tclsh = QStandardPaths::findExecutable(QStringLiteral("tclsh"));
    if (tclsh.isEmpty())
        tclsh = QStandardPaths::findExecutable(QStringLiteral("tclsh8.6"));
    return tclsh;
}

struct TclResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a UTF-8 Tcl script in tclsh with binary standard output, from a
// folder other than the test's own.
TclResult RunTcl(const QString& tclsh, const QString& script)
{
    TclResult result;
    QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/tcl-XXXXXX"));
    QFile body(dir.filePath(QStringLiteral("body.tcl")));
    QFile main(dir.filePath(QStringLiteral("main.tcl")));
    if (!body.open(QIODevice::WriteOnly) || !main.open(QIODevice::WriteOnly))
        return result;
    body.write(script.toUtf8());
    body.close();
    main.write("fconfigure stdout -translation binary\n"
               "source -encoding utf-8 [lindex $argv 0]\n");
    main.close();
    QProcess tcl;
    tcl.setWorkingDirectory(QDir::rootPath());
    tcl.start(tclsh, {main.fileName(), body.fileName()});
    if (!tcl.waitForFinished(30000))
        return result;
    result.exitCode = tcl.exitStatus() == QProcess::NormalExit ? tcl.exitCode() : -1;
    result.out = tcl.readAllStandardOutput();
    result.err = tcl.readAllStandardError();
    return result;
}

}  // namespace

class CommandLineArgsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        AppEdition::Set(AppEdition::Kernwell);
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("uiMode");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<int>("portNr");
        QTest::addColumn<int>("pythonPort");
        QTest::addColumn<QString>("pythonUuid");
        QTest::addColumn<QString>("consoleUuid");
        QTest::addColumn<QString>("error");

        const QString none;
        QTest::newRow("nothing") << QStringList() << none << none << none << none << 0 << 0 << none << none << none;
        QTest::newRow("every option")
            << QStringList{"-ui_mode", "headless", "-project", "a.dpf", "-source", "run.tcl", "-ip_addr", "LocalHost",
                           "-port_nr", "3121", "-console_uuid", SomeUuid, "-python_api:7010",
                           "-python_uuid:" + SomeUuid}
            << "headless" << "a.dpf" << "run.tcl" << "localhost" << 3121 << 7010 << SomeUuid << SomeUuid << none;
        QTest::newRow("values are trimmed") << QStringList{"\t-project\t", "\ta.dpf\n", "-ip_addr", "10.0.0.5\t"} << none
                                            << "a.dpf" << none << "10.0.0.5" << 0 << 0 << none << none << none;
        QTest::newRow("unknown options skipped") << QStringList{"-foo", "bar", "-ui_mode", "gui"} << "gui" << none
                                                 << none << none << 0 << 0 << none << none << none;

        // Python API port.
        QTest::newRow("python_api default") << QStringList{"-python_api"} << none << none << none << none << 0 << 7002
                                            << none << none << none;
        QTest::newRow("python_api bad port")
            << QStringList{"-python_api:abc", "-project", "p.dpf"} << none << "p.dpf" << none << none << 0 << 7002
            << none << none << "Value \"abc\" is not valid port number.";
        QTest::newRow("python_apix") << QStringList{"-python_apix"} << none << none << none << none << 0 << 7002
                                     << none << none << none;
        QTest::newRow("python_api three parts") << QStringList{"-python_api:1:2"} << none << none << none << none << 0
                                                << 7002 << none << none << none;
        // A port no socket can use would reach the server truncated to 16
        // bits, and 0 would switch the API off: both keep the default.
        QTest::newRow("python_api port too large") << QStringList{"-python_api:70000"} << none << none << none << none
                                                   << 0 << 7002 << none << none
                                                   << "Value \"70000\" is not valid port number.";
        QTest::newRow("python_api port zero") << QStringList{"-python_api:0"} << none << none << none << none << 0
                                              << 7002 << none << none << "Value \"0\" is not valid port number.";

        // Python uuid.
        const QString bare = QString(SomeUuid).remove('{').remove('}');
        QTest::newRow("python_uuid without braces") << QStringList{"-python_uuid:" + bare} << none << none << none
                                                    << none << 0 << 0 << SomeUuid << none << none;
        QTest::newRow("python_uuid alone") << QStringList{"-python_uuid"} << none << none << none << none << 0 << 0
                                           << none << none << none;
        QTest::newRow("python_uuid malformed") << QStringList{"-python_uuid:nope"} << none << none << none << none << 0
                                               << 0 << none << none << none;
        QTest::newRow("console_uuid malformed goes on")
            << QStringList{"-console_uuid", "nope", "-project", "p.dpf"} << none << "p.dpf" << none << none << 0 << 0
            << none << none << none;

        // Options that end parsing.
        QTest::newRow("ui_mode is case-sensitive")
            << QStringList{"-project", "first.dpf", "-ui_mode", "Shell", "-project", "later.dpf", "-python_api"}
            << none << "first.dpf" << none << none << 0 << 0 << none << none
            << "Value \"Shell\" is not valid for argument \"-ui_mode\".";
        QTest::newRow("missing value") << QStringList{"-ui_mode", "shell", "-project"} << "shell" << none << none
                                       << none << 0 << 0 << none << none
                                       << "Missing value for arguments \"-project\".";
        QTest::newRow("empty value ends silently")
            << QStringList{"-source  x.tcl", "-python_api"} << none << none << none << none << 0 << 0 << none << none
            << none;
        QTest::newRow("ip_addr last ends silently") << QStringList{"-python_api", "-ip_addr"} << none << none << none
                                                    << none << 0 << 7002 << none << none << none;

        // Vivado server port.
        QTest::newRow("port_nr not a number") << QStringList{"-port_nr", "abc", "-ui_mode", "shell"} << "shell"
                                              << none << none << none << 0 << 0 << none << none << none;
        QTest::newRow("port_nr out of range") << QStringList{"-port_nr", "65536"} << none << none << none << none << 0
                                              << 0 << none << none << none;

        // A value is one argument, blanks and all; options written together
        // in one argument are still taken apart.
        QTest::newRow("blank in a project path")
            << QStringList{"-project", "/home/me/my project.dpf"} << none << "/home/me/my project.dpf" << none
            << none << 0 << 0 << none << none << none;
        QTest::newRow("blanks in a source path, options after it read")
            << QStringList{"-source", "/a b/x  y.tcl", "-ui_mode", "shell"} << "shell" << none << "/a b/x  y.tcl"
            << none << 0 << 0 << none << none << none;
        QTest::newRow("value after options written together")
            << QStringList{"-ui_mode shell -project", "/my projects/p 1.dpf"} << "shell" << "/my projects/p 1.dpf"
            << none << none << 0 << 0 << none << none << none;
        QTest::newRow("value that reads like options stays a value")
            << QStringList{"-project", "-ui_mode shell", "-python_api"} << none << "-ui_mode shell" << none << none
            << 0 << 7002 << none << none << none;
        QTest::newRow("value with outer blanks is trimmed")
            << QStringList{"-project", " my p.dpf "} << none << "my p.dpf" << none << none << 0 << 0 << none
            << none << none;
        QTest::newRow("option and value in one argument") << QStringList{"-ui_mode shell -project x.dpf"} << "shell"
                                                          << "x.dpf" << none << none << 0 << 0 << none << none
                                                          << none;
    }

    // Arguments that are no option are skipped, each named on the error
    // output; the empty pieces of two blanks in a row are not. A -python_api
    // port that is no port refuses the start, naming the value.
    void ignoredArgumentsAndRefusal_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown option and a word")
            << QStringList{"-bogus", "project.dpf", "-ui_mode", "gui"}
            << "Argument \"-bogus\" is not known and is ignored.\nArgument \"project.dpf\" is not known and is "
               "ignored.\n"
            << QString();
        QTest::newRow("two blanks name nothing") << QStringList{"-ui_mode  gui"} << QString() << QString();
        QTest::newRow("options only") << QStringList{"-python_api:7010", "-python_uuid:" + QString(SomeUuid)}
                                      << QString() << QString();
        const QString refused = QStringLiteral(" does not start: give -python_api a port from 1 to 65535 "
                                               "(-python_api alone takes 7002 or the next free port).");
        QTest::newRow("port that is no number")
            << QStringList{"-python_api:abc"} << "Value \"abc\" is not valid port number.\n"
            << "Value \"abc\" is not valid port number.\n" + AppEdition::Title() + refused;
        QTest::newRow("port zero") << QStringList{"-python_api:0"} << "Value \"0\" is not valid port number.\n"
                                   << "Value \"0\" is not valid port number.\n" + AppEdition::Title() + refused;
    }
    void ignoredArgumentsAndRefusal()
    {
        QFETCH(QStringList, args);
        Parsed parsed(args);
        QTEST(parsed.err, "err");
        QTEST(parsed.record.Refusal(), "refusal");
    }

    void options()
    {
        QFETCH(QStringList, args);
        Parsed parsed(args);
        const CommandLineArgs& r = parsed.record;
        QTEST(r.UiMode(), "uiMode");
        QTEST(r.ProjectFile(), "project");
        QTEST(r.SourceFile(), "source");
        QTEST(r.IpAddress(), "ipAddress");
        QTEST(r.PortNr(), "portNr");
        QTEST(r.PythonPort(), "pythonPort");
        QFETCH(QString, pythonUuid);
        QCOMPARE(r.PythonUuid(), QUuid(pythonUuid));
        QFETCH(QString, consoleUuid);
        QCOMPARE(r.ConsoleUuid(), QUuid(consoleUuid));
        QFETCH(QString, error);
        QCOMPARE(r.ErrorText(), error);
        // Arguments that are no option are named apart (ignoredArguments).
        QString errors = parsed.err;
        for (const QString& ignored : r.IgnoredArguments())
            errors.remove(QStringLiteral("Argument \"%1\" is not known and is ignored.\n").arg(ignored));
        QCOMPARE(errors, error.isEmpty() ? QString() : error + '\n');
        QVERIFY(!r.ExitRequested());
        QVERIFY(!r.HelpRequested());
        QVERIFY(parsed.out.isEmpty());
    }

    void splitting()
    {
        QCOMPARE(CommandLineArgs::SplitArguments({"prog", "a b", "c  d", "", "e"}),
                 (QStringList{"prog", "a", "b", "c", "", "d", "", "e"}));
        // The program path and the element after an option that takes a
        // value stay whole.
        QCOMPARE(CommandLineArgs::SplitArguments({"/opt/my apps/Kernwell", "-port_nr", "1 2", "-source", "a b",
                                                  "c d", "-x -project", "e f", "-project", "-source", "g h"}),
                 (QStringList{"/opt/my apps/Kernwell", "-port_nr", "1 2", "-source", "a b", "c", "d", "-x",
                              "-project", "e f", "-project", "-source", "g", "h"}));
        CommandLineArgs pathWithBlank({"/opt/my apps/Kernwell"});
        QCOMPARE(pathWithBlank.Arguments(), QStringList{"/opt/my apps/Kernwell"});
        // A single element is the program path, even when it reads like an
        // option.
        Parsed alone({});
        QCOMPARE(alone.record.Arguments(), QStringList{Program});
        CommandLineArgs onlyOption({"-version"});
        QVERIFY(!onlyOption.ExitRequested());
    }

    void version()
    {
        Parsed parsed({"-version"});
        QCOMPARE(parsed.out, QStringLiteral("Zarnith Kernwell for AMD v2.5.2\n"));
        QVERIFY(parsed.record.ExitRequested());
        QVERIFY(!parsed.record.HelpRequested());

        AppEdition::Set(AppEdition::DruneClient);
        Parsed client({"-version"});
        QCOMPARE(client.out, QStringLiteral("Zarnith Drune Client for AMD v2.5.2\n"));
        QCOMPARE(client.record.Description(), QStringLiteral("Zarnith Drune Client for AMD v2.5.2"));
    }

    void help()
    {
        const QString usage = QStringLiteral(
            "\n"
            "Version:\n"
            "  Zarnith Kernwell for AMD v2.5.2\n"
            "\n"
            "Usage:\n"
            "  ZarnithHelmdeck [-h] [-help] [-ui_mode <arg>]\n"
            "                   [-source <arg>] [-version]\n"
            "                   [-project <project>]\n"
            "\n"
            "Options:\n"
            "  -h, -help   Show this help menu\n"
            "  -ui_mode    User interface mode, allowed values are 'gui' and 'shell'\n"
            "  -source     Source the specified tcl file\n"
            "  -version    Show the application's version\n"
            "  -project    Load this project file\n"
            "\n");
        for (const QString& option : {QStringLiteral("-h"), QStringLiteral("-help")}) {
            Parsed parsed({option, "-project", "p.dpf"});
            QCOMPARE(parsed.out, usage + '\n');
            QCOMPARE(parsed.record.UsageText(), usage);
            QVERIFY(parsed.record.HelpRequested());
            QVERIFY(parsed.record.ExitRequested());
            QCOMPARE(parsed.record.ProjectFile(), QStringLiteral("p.dpf"));
        }
        Parsed both({"-h", "-version"});
        QCOMPARE(both.out, usage + '\n' + QStringLiteral("Zarnith Kernwell for AMD v2.5.2\n"));
    }

    void instanceIsOneRecord()
    {
        const CommandLineArgs& first = CommandLineArgs::Instance();
        QCOMPARE(&CommandLineArgs::Instance(), &first);
        QCOMPARE(first.Arguments().value(0), QCoreApplication::arguments().value(0));
        QCOMPARE(first.Description(), QStringLiteral("Zarnith Kernwell for AMD v2.5.2"));
        QVERIFY(!first.ExitRequested());
    }

    void tclWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/home/me/run.tcl";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "/home/me/my scripts/run it.tcl";
        QTest::newRow("command substitution") << "/tmp/[exit 3]/[file delete -force /tmp/x].tcl";
        QTest::newRow("variables") << "/tmp/$env(HOME)/${x}/$argv.tcl";
        QTest::newRow("windows path") << "C:\\Users\\me\\run.tcl";
        QTest::newRow("backslash escapes stay literal") << "/tmp/\\n\\t\\u0041\\x41\\101.tcl";
        QTest::newRow("trailing backslash") << "/tmp/dir\\";
        QTest::newRow("balanced braces") << "/tmp/{a} {b {c}}.tcl";
        QTest::newRow("open brace") << "/tmp/{unclosed.tcl";
        QTest::newRow("close brace first") << "/tmp/}{.tcl";
        QTest::newRow("escaped brace") << "/tmp/\\{a}.tcl";
        QTest::newRow("quotes") << "/tmp/\"quoted\" 'single'.tcl";
        QTest::newRow("command separators") << "/tmp/a;exit 4;b.tcl";
        QTest::newRow("comment start") << "#/tmp/x.tcl";
        QTest::newRow("expansion prefix") << "{*}/tmp/x y.tcl";
        QTest::newRow("line break") << "/tmp/line\nbreak.tcl";
        QTest::newRow("backslash before line break") << "/tmp/a\\\n  b.tcl";
        QTest::newRow("tab and carriage return") << "/tmp/a\tb\rc.tcl";
        QTest::newRow("control characters") << QStringLiteral("/tmp/a") + QChar(0x01) + QChar(0x7f) + "b.tcl";
        QTest::newRow("tilde") << "~user/run.tcl";
        QTest::newRow("non-ascii") << QStringLiteral("/tmp/Übersicht/日本語 ß.tcl");
        QTest::newRow("everything") << "~ {[$\\\"}; \n\\";
        // Names of design objects and generated instances go the same way.
        QTest::newRow("design pattern") << "u_core/u_sub/*";
        QTest::newRow("generate index") << "gen[0].u_fifo/*";
        QTest::newRow("instance name with a quote") << "a\"[b]$c";
    }

    void tclWord()
    {
        const QString tclsh = Tclsh();
        if (tclsh.isEmpty())
            QSKIP("tclsh is not installed");
        QFETCH(QString, text);
        const QString word = ZarTclWord(text);
        // One word: lappend must add exactly one element, and nothing in it
        // may run (a command substitution would exit early).
        const TclResult result = RunTcl(
            tclsh, QStringLiteral("set words {}\nlappend words %1\n"
                                  "if {[llength $words] != 1} { puts -nonewline SPLIT; exit 9 }\n"
                                  "puts -nonewline [encoding convertto utf-8 [lindex $words 0]]\n")
                       .arg(word));
        QVERIFY2(result.exitCode == 0, qPrintable(QStringLiteral("word %1: exit %2, %3")
                                                      .arg(word)
                                                      .arg(result.exitCode)
                                                      .arg(QString::fromUtf8(result.out + result.err))));
        QCOMPARE(QString::fromUtf8(result.out), text);
    }

    void tclWordStaysReadable()
    {
        QCOMPARE(ZarTclWord(QStringLiteral("/home/me/run.tcl")), QStringLiteral("/home/me/run.tcl"));
        QCOMPARE(ZarTclWord(QStringLiteral("C:\\My Files\\run.tcl")),
                 QStringLiteral("{C:\\My Files\\run.tcl}"));
    }

    void sourceCommand()
    {
        const QString tclsh = Tclsh();
        if (tclsh.isEmpty())
            QSKIP("tclsh is not installed");
        // A script whose path holds everything Tcl would substitute, given
        // relative to the current folder and starting with a tilde (which
        // Tcl's file commands would take for a home folder).
        const QString folder = QStringLiteral("~[error]$HOME{x}\\");
        const QString file = QStringLiteral("~run;\"now\".tcl");
        QDir scratch(ZarTest::ScratchDir());
        QVERIFY(scratch.mkpath(folder));
        QFile script(scratch.filePath(folder + '/' + file));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("puts -nonewline sourced\n");
        script.close();

        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(scratch.path()));
        Parsed parsed({"-source", folder + '/' + file});
        QDir::setCurrent(previous);

        QCOMPARE(parsed.record.SourceFile(), folder + '/' + file);
        const QString command = parsed.record.SourceCommand();
        QVERIFY(command.startsWith(QStringLiteral("source ")));
        const TclResult result = RunTcl(tclsh, command + '\n');
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("sourced"));

        QVERIFY(Parsed({}).record.SourceCommand().isEmpty());
    }
};

ZAR_TEST(CommandLineArgsTest)
#include "tst_commandlineargs.moc"
