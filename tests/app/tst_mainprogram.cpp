// The two editions of the main program as a user, a script or an
// orchestrating program meets them: real processes on the offscreen
// platform, talking over loopback only.

#include "ZarTest.h"

#include "app/MainProgram.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include "UnknownElements.h"
#include "Unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

#include <chrono>
#include <memory>

namespace {

QString Program(const QString& name)
{
    return ZarTest::BinaryDir() + QStringLiteral("/bin/") + name;
}

// Without a display: no platform, no X or Wayland display named, as on a
// server or in a container; with xDisplay, only that X display is named (a
// display that is gone, as after an ssh session's forwarding ended).
QProcessEnvironment Environment(bool display = true, const QString& xDisplay = QString())
{
    // HOME and the XDG folders are the test's private ones already.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!display) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        if (!xDisplay.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), xDisplay);
    }
    // The version check one second after start-up stays on this machine.
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
    return env;
}

struct Run
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program that ends by itself.
Run RunToEnd(const QString& program, const QStringList& args, int timeoutMs = 60000, bool display = true,
             const QString& xDisplay = QString())
{
    QProcess process;
    process.setProcessEnvironment(Environment(display, xDisplay));
    process.start(program, args);
    Run run;
    run.finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The parent's end of the port report: a local server named by the uuid,
// collecting what the one peer writes until it hangs up.
class PortReceiver : public QObject
{
public:
    PortReceiver() : uuid(QUuid::createUuid())
    {
        server.listen(uuid.toString(QUuid::WithoutBraces));
        connect(&server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server.nextPendingConnection()) {
                ++connections;
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] { received += peer->readAll(); });
                connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
                    received += peer->readAll();
                    hungUp = true;
                });
            }
        });
    }

    QString Argument() const { return QStringLiteral("-python_uuid:") + uuid.toString(); }

    QUuid uuid;
    QLocalServer server;
    QByteArray received;
    int connections = 0;
    bool hungUp = false;
};

QString UsageText(const QString& description)
{
    return QStringLiteral("\nVersion:\n  ") + description +
           QStringLiteral(
               "\n"
               "\nUsage:\n"
               "  ZarnithHelmdeck [-h] [-help] [-ui_mode <arg>]\n"
               "                   [-source <arg>] [-version]\n"
               "                   [-project <project>]\n"
               "\nOptions:\n"
               "  -h, -help   Show this help menu\n"
               "  -ui_mode    User interface mode, allowed values are 'gui' and 'shell'\n"
               "  -source     Source the specified tcl file\n"
               "  -version    Show the application's version\n"
               "  -project    Load this project file\n"
               "\n\n");
}

// As the parent that passed the uuid: it names the uuid in the call.
bool CloseThroughPythonApi(int port, const QUuid& parent)
{
    auto channel = grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                       grpc::InsecureChannelCredentials());
    auto stub = pythonGrpc::PythonGrpc::NewStub(channel);
    grpc::ClientContext context;
    context.AddMetadata("console-uuid", parent.toString(QUuid::WithoutBraces).toStdString());
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    pythonGrpc::Empty request;
    pythonGrpc::Success reply;
    const grpc::Status status = stub->Close(&context, request, &reply);
    return status.ok() && reply.success();
}

}  // namespace

class MainProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void version_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("description");
        QTest::newRow("Kernwell") << "Kernwell" << "Zarnith Kernwell for AMD v2.5.2";
        QTest::newRow("DruneClient") << "DruneClient" << "Zarnith Drune Client for AMD v2.5.2";
    }

    // -version, -h and both together print and end the program on their own,
    // without a window to close.
    void version()
    {
        QFETCH(QString, program);
        QFETCH(QString, description);

        Run run = RunToEnd(Program(program), {QStringLiteral("-version")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromLocal8Bit(run.out), description + QLatin1Char('\n'));

        run = RunToEnd(Program(program), {QStringLiteral("-h")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromLocal8Bit(run.out), UsageText(description));

        run = RunToEnd(Program(program), {QStringLiteral("-h"), QStringLiteral("-version")});
        QVERIFY(run.finished);
        QCOMPARE(QString::fromLocal8Bit(run.out), UsageText(description) + description + QLatin1Char('\n'));
    }

    // Where the windows go: a start that shows none runs offscreen whatever
    // display is named; any other needs a display that opens.
    void displayChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("choice");
        const QStringList none;
        const int asGiven = int(MainProgramDisplay::AsGiven);
        const int offscreen = int(MainProgramDisplay::Offscreen);
        const int missing = int(MainProgramDisplay::Missing);
        const int cannotOpen = int(MainProgramDisplay::CannotOpen);
        // Only ":0" opens.
        QTest::newRow("X display") << QStringList{"p"} << QStringList{"DISPLAY=:0"} << asGiven;
        QTest::newRow("X display gone") << QStringList{"p"} << QStringList{"DISPLAY=:71"} << cannotOpen;
        QTest::newRow("X display gone, headless")
            << QStringList{"p", "-ui_mode", "headless", "-python_api"} << QStringList{"DISPLAY=:71"} << offscreen;
        QTest::newRow("X display gone, version") << QStringList{"p", "-version"} << QStringList{"DISPLAY=:71"}
                                                 << offscreen;
        QTest::newRow("Wayland display") << QStringList{"p"} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << asGiven;
        QTest::newRow("platform chosen") << QStringList{"p"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << asGiven;
        QTest::newRow("X platform without a display") << QStringList{"p"} << QStringList{"QT_QPA_PLATFORM=xcb"}
                                                      << missing;
        QTest::newRow("empty display counts as none") << QStringList{"p"} << QStringList{"DISPLAY="} << missing;
        QTest::newRow("window") << QStringList{"p"} << none << missing;
        QTest::newRow("shell console") << QStringList{"p", "-ui_mode", "shell"} << none << missing;
        QTest::newRow("headless") << QStringList{"p", "-ui_mode", "headless"} << none << offscreen;
        QTest::newRow("headless with the API") << QStringList{"p", "-ui_mode", "headless", "-python_api:7010"} << none
                                               << offscreen;
        QTest::newRow("help") << QStringList{"p", "-h"} << none << offscreen;
        QTest::newRow("long help") << QStringList{"p", "-help"} << none << offscreen;
        QTest::newRow("version") << QStringList{"p", "-version"} << none << offscreen;
        QTest::newRow("the API alone shows the window") << QStringList{"p", "-python_api"} << none << missing;
    }
    void displayChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, environment);
        QFETCH(int, choice);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QCOMPARE(int(ChooseMainProgramDisplay(args, env, [](const QString& name) { return name == ":0"; })), choice);
    }

    // Without a display, or with one that is gone, -h and -version print
    // and end as with one; a start that shows a window says why it cannot
    // on the error output and ends with 1, it never aborts.
    void withoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("xDisplay");
        QTest::addColumn<QString>("said");
        const QString gone = ZarTest::GoneDisplay();
        QTest::newRow("Kernwell, no display") << "Kernwell" << QString() << "no display to show the window on";
        QTest::newRow("DruneClient, no display") << "DruneClient" << QString() << "no display to show the window on";
        QTest::newRow("Kernwell, display gone") << "Kernwell" << gone
                                                << QStringLiteral("Zarnith Kernwell: cannot open display %1.").arg(gone);
        QTest::newRow("DruneClient, display gone")
            << "DruneClient" << gone << QStringLiteral("Zarnith Drune Client: cannot open display %1.").arg(gone);
    }
    void withoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, xDisplay);
        QFETCH(QString, said);
        Run run = RunToEnd(Program(program), {QStringLiteral("-version")}, 60000, false, xDisplay);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("Zarnith "), run.err.constData());
        run = RunToEnd(Program(program), {QStringLiteral("-h")}, 60000, false, xDisplay);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("Usage:"));
        run = RunToEnd(Program(program), {}, 60000, false, xDisplay);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(said.toLocal8Bit()), run.err.constData());
    }

    void pythonApiReportsPort_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        // "offscreen", "none" (no display named) or "gone" (an X display
        // where no server runs).
        QTest::addColumn<QString>("display");
        QTest::newRow("DruneClient headless")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api"} << "offscreen";
        // Kernwell runs headless as the client edition does.
        QTest::newRow("Kernwell headless") << "Kernwell" << QStringList{"-ui_mode", "headless", "-python_api"}
                                           << "offscreen";
        QTest::newRow("DruneClient project without platform")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-project", "@project@"}
            << "offscreen";
        // Headless needs no display: the start goes offscreen by itself,
        // whatever DISPLAY names.
        QTest::newRow("DruneClient headless without a display")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api"} << "none";
        QTest::newRow("Kernwell headless without a display")
            << "Kernwell" << QStringList{"-ui_mode", "headless", "-python_api"} << "none";
        QTest::newRow("DruneClient headless, display gone")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api"} << "gone";
    }

    // An orchestrating program starts the client edition headless with the
    // Python API and learns its port from the local socket named by the
    // uuid: decimal digits, no terminator. A project that names no target
    // platform asks nothing in such a run. The API's Close ends the program
    // through its orderly close.
    void pythonApiReportsPort()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, display);

        QTemporaryDir folder;
        const QString projectPath = folder.filePath(QStringLiteral("noplatform.dpf"));
        const QByteArray projectText = "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\"/>\n";
        {
            QFile project(projectPath);
            QVERIFY(project.open(QIODevice::WriteOnly));
            project.write(projectText);
        }
        args.replaceInStrings(QStringLiteral("@project@"), projectPath);

        PortReceiver receiver;
        QVERIFY(receiver.server.isListening());
        QProcess process;
        process.setProcessEnvironment(Environment(display == QLatin1String("offscreen"),
                                                  display == QLatin1String("gone") ? ZarTest::GoneDisplay() : QString()));
        process.start(Program(program), args << receiver.Argument());
        QVERIFY(process.waitForStarted(10000));

        const bool reported = ZarTest::WaitFor([&] { return receiver.hungUp; }, 60000);
        if (!reported)
            process.kill();
        QVERIFY2(reported, process.readAllStandardError().constData());
        QCOMPARE(receiver.connections, 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+$")).match(QString::fromLatin1(receiver.received)).hasMatch(),
                 receiver.received.constData());
        const int port = receiver.received.toInt();
        // 7002, or the next free port when a parallel run holds it.
        QVERIFY(port >= 7002 && port <= 65535);

        QVERIFY(CloseThroughPythonApi(port, receiver.uuid));
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QFile project(projectPath);
        QVERIFY(project.open(QIODevice::ReadOnly));
        QCOMPARE(project.readAll(), projectText);
    }

    void missingDeviceDatabase_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("DruneClient headless")
            << "DruneClient" << "Zarnith Drune Client" << QStringList{"-ui_mode", "headless", "-python_api"};
        QTest::newRow("Kernwell Python API") << "Kernwell" << "Zarnith Kernwell" << QStringList{"-python_api"};
        // The command line is not handled at all: -version prints nothing.
        QTest::newRow("Kernwell -version")
            << "Kernwell" << "Zarnith Kernwell" << QStringList{"-python_api", "-version"};
        QTest::newRow("DruneClient -h -version")
            << "DruneClient" << "Zarnith Drune Client" << QStringList{"-ui_mode", "headless", "-h", "-version"};
    }

    // A program installed without its device database ends at once in an
    // unattended run: no box waits for a user, the reason goes to the error
    // output, no port is reported, and the exit code tells the failure.
    void missingDeviceDatabase()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QFETCH(QStringList, args);

        QTemporaryDir installed;
        const QString copy = installed.filePath(program);
        QVERIFY(QFile::copy(Program(program), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(Program(program))));
        QVERIFY(!QFile::exists(installed.filePath(QStringLiteral("Fpga.db"))));

        PortReceiver receiver;
        Run run = RunToEnd(copy, args << receiver.Argument());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(
                     QStringLiteral("FPGA database components are missing.\nPlease re-install %1.").arg(title).toLocal8Bit()),
                 run.err.constData());
        QVERIFY2(run.out.isEmpty(), run.out.constData());
        QCoreApplication::processEvents();
        QCOMPARE(receiver.connections, 0);
    }

    // Run headless without a Python API or a script, nothing could use the
    // program without the project it was given: a damaged one ends it at
    // once, with the reason on the error output and a failing exit code.
    void headlessDamagedProjectEnds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("damaged.dpf"));
        {
            QFile project(path);
            QVERIFY(project.open(QIODevice::WriteOnly));
            project.write("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\"><ProbesDic");
        }
        const Run run = RunToEnd(Program(QStringLiteral("DruneClient")),
                                 {QStringLiteral("-ui_mode"), QStringLiteral("headless"), QStringLiteral("-project"), path},
                                 30000);
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Failed to read project file. (%1)").arg(path).toLocal8Bit()),
                 run.err.constData());
    }

    // A project that is no regular file, that the user may not read or
    // that declares entities it must not expand is refused within seconds
    // with the reason on the error output (a device was read to 2 GB and
    // aborted the program, a pipe held it without a word before the script
    // could run), and stands as it was.
    void projectsThatDoNotOpenAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");  // %1: the project's path
        const QString open = QStringLiteral("Failed to open project file in read mode. (%1)\n");
        const QString read = QStringLiteral("Failed to read project file. (%1)\n");
        QTest::newRow("/dev/zero") << "/dev/zero" << open + "It is a character device, not a regular file.";
        QTest::newRow("a link to /dev/zero") << "zero" << open + "It is a character device, not a regular file.";
        QTest::newRow("a pipe") << "fifo" << open + "It is a pipe, not a regular file.";
        QTest::newRow("a folder") << "folder" << open + "It is a folder, not a regular file.";
        QTest::newRow("a file the user may not read") << "unreadable" << open + "Permission denied";
        QTest::newRow("an entity that expands without end")
            << "bomb" << read + "Entity expands to more characters than the entity expansion limit.";
        QTest::newRow("an external entity in an attribute")
            << "external" << read + "Reference to external entity 'e' in attribute value.";
    }
    void projectsThatDoNotOpenAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        if (kind == QLatin1String("unreadable") && !ZarTest::CanRunUnprivileged())
            QSKIP("File permissions do not bound root, and no user namespace can be made here.");
        ZarTest::ReachableFolder folder;
        QVERIFY(folder.IsValid());
        QString path = folder.Path() + QStringLiteral("/board.dpf");
        const QByteArray head = "<?xml version=\"1.0\"?>\n";
        const QByteArray root = "<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"";
        if (kind.startsWith(QLatin1Char('/'))) {
            path = kind;
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QByteArray text = head + root + "/>\n";
            if (kind == QLatin1String("bomb")) {
                QByteArray entities = "<!ENTITY a \"aaaaaaaaaa\">";
                for (char name = 'b'; name <= 'h'; ++name)
                    entities += "<!ENTITY " + QByteArray(1, name) + " \"" +
                                QByteArray("&" + QByteArray(1, char(name - 1)) + ";").repeated(10) + "\">";
                text = head + "<!DOCTYPE Cfg [" + entities + "]>\n" + root + " Flow=\"&h;\"/>\n";
                text.replace(" Flow=\"0\"", "");
            } else if (kind == QLatin1String("external")) {
                text = head + "<!DOCTYPE Cfg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" + root +
                       " Uuid=\"&e;\"/>\n";
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
            file.close();
            if (kind == QLatin1String("unreadable"))
                QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder.Path());

        const QStringList arguments{QStringLiteral("-ui_mode"), QStringLiteral("headless"), QStringLiteral("-project"),
                                    path};
        const auto start = kind == QLatin1String("unreadable")
                               ? ZarTest::Unprivileged(Program(QStringLiteral("DruneClient")), arguments)
                               : qMakePair(Program(QStringLiteral("DruneClient")), arguments);
        QElapsedTimer clock;
        clock.start();
        const Run run = RunToEnd(start.first, start.second, 30000);
        QVERIFY2(run.finished, run.err.constData());
        QVERIFY2(clock.elapsed() < 20000, "the refusal took longer than a start");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(said.arg(path).toLocal8Bit()), run.err.constData());
        QCOMPARE(ZarTest::FolderTree(folder.Path()), before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Elements the program does not know, at every level of a project
    // (a later version's, a hand-made file's), are skipped whole: the
    // project saved after the load holds everything it would hold without
    // them.
    void unknownElementsAtEveryLevelAreSkippedWhole()
    {
        QFile full(ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus-project/full.dpf"));
        QVERIFY(full.open(QIODevice::ReadOnly));
        const QByteArray clean = full.readAll();
        const int depth = ZarTest::XmlDepth(clean);
        QVERIFY(depth >= 5);

        QTemporaryDir folder;
        const QString script = folder.filePath(QStringLiteral("save.tcl"));
        const auto saved = [&](const QByteArray& project, const QString& name) {
            const QString path = folder.filePath(name + QStringLiteral(".dpf"));
            const QString copy = folder.filePath(name + QStringLiteral("-saved.dpf"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(project) != project.size())
                return QByteArray("(not written)");
            file.close();
            QFile tcl(script);
            tcl.open(QIODevice::WriteOnly);
            tcl.write(QStringLiteral("save_project {%1}\nexit\n").arg(copy).toUtf8());
            tcl.close();
            const Run run = RunToEnd(Program(QStringLiteral("DruneClient")),
                                     {QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                                      QStringLiteral("-project"), path, QStringLiteral("-source"), script});
            QFile result(copy);
            if (!run.finished || run.exitCode != 0 || !result.open(QIODevice::ReadOnly))
                return QByteArray("(not saved) ") + run.err;
            return result.readAll();
        };
        const QString expected = ZarTest::CanonicalXml(saved(clean, QStringLiteral("clean")));
        QVERIFY2(expected.startsWith(QLatin1String("Cfg ")), qPrintable(expected));

        // At each level, an unknown element with a child named like a
        // probe, first and last among its siblings.
        for (int level = 2; level <= depth + 1; ++level) {
            const QByteArray project = ZarTest::WithUnknownElementsAt(clean, level, QStringLiteral("Probe"));
            QVERIFY(project.contains("ZzUnknown"));
            QCOMPARE(ZarTest::CanonicalXml(saved(project, QStringLiteral("level%1").arg(level))), expected);
        }
    }

    void shippedPartIsKnown_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("warned");
        QTest::newRow("shipped part") << "xcku040-ffva1156-2-e" << false;
        QTest::newRow("part the database lacks") << "xc9zz999-nope-1" << true;
    }

    // The program reads its device database at start-up: a project naming
    // a part the database ships loads without the unknown-part warning in
    // its log (a part it lacks still gets one).
    void shippedPartIsKnown()
    {
        QFETCH(QString, part);
        QFETCH(bool, warned);
        QTemporaryDir folder;
        const QString projectPath = folder.filePath(QStringLiteral("board.dpf"));
        {
            QFile project(projectPath);
            QVERIFY(project.open(QIODevice::WriteOnly));
            project.write(QStringLiteral("<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"><CoreInsertion>"
                                         "<LinkSettings><Fpga Family=\"kintexu\" Part=\"%1\"/></LinkSettings>"
                                         "</CoreInsertion></Cfg>\n")
                              .arg(part)
                              .toUtf8());
        }
        const QString script = folder.filePath(QStringLiteral("end.tcl"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("exit\n");
        }
        const Run run = RunToEnd(Program(QStringLiteral("Kernwell")),
                                 {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"),
                                  projectPath, QStringLiteral("-source"), script});
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QFile log(folder.filePath(QStringLiteral("board_KW.dpf.html")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("Welcome to"), text.constData());
        QCOMPARE(text.contains(QStringLiteral("Fpga %1 not found in the device database").arg(part).toUtf8()), warned);
    }

    // The -source file is sourced in the Tcl console of Kernwell's shell
    // mode; its path goes to Tcl as one word, so "[" and "$" in it are not
    // evaluated. The script's exit closes the program in order.
    void sourceFileInShellMode()
    {
        QTemporaryDir folder;
        const QString scriptFolder = folder.filePath(QStringLiteral("tcl[pwd]$env"));
        QVERIFY(QDir().mkpath(scriptFolder));
        const QString script = scriptFolder + QStringLiteral("/start.tcl");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("set f [open [file join [file dirname [info script]] marker.txt] w]\n"
                       "puts -nonewline $f sourced\n"
                       "close $f\n"
                       "exit\n");
        }

        const Run run = RunToEnd(Program(QStringLiteral("Kernwell")),
                                 {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-source"), script});
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QFile marker(scriptFolder + QStringLiteral("/marker.txt"));
        QVERIFY2(marker.open(QIODevice::ReadOnly), qPrintable(script));
        QCOMPARE(marker.readAll(), QByteArray("sourced"));
    }

    // Paths with blanks reach the program as one argument each: the project
    // in "my projects/board 1.dpf" is loaded (its log lands beside it) and
    // the script in "my scripts/start it.tcl" is sourced, both given as a
    // starting program passes them.
    void pathsWithBlanks()
    {
        QTemporaryDir folder;
        const QString projectFolder = folder.filePath(QStringLiteral("my projects"));
        const QString scriptFolder = folder.filePath(QStringLiteral("my scripts"));
        QVERIFY(QDir().mkpath(projectFolder));
        QVERIFY(QDir().mkpath(scriptFolder));
        const QString projectPath = projectFolder + QStringLiteral("/board 1.dpf");
        {
            QFile project(projectPath);
            QVERIFY(project.open(QIODevice::WriteOnly));
            project.write("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n");
        }
        const QString script = scriptFolder + QStringLiteral("/start it.tcl");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("set f [open [file join [file dirname [info script]] marker.txt] w]\n"
                       "puts -nonewline $f \"sourced in [pwd]\"\n"
                       "close $f\n"
                       "exit\n");
        }

        const Run run = RunToEnd(Program(QStringLiteral("Kernwell")),
                                 {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"),
                                  projectPath, QStringLiteral("-source"), script});
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QFile marker(scriptFolder + QStringLiteral("/marker.txt"));
        QVERIFY2(marker.open(QIODevice::ReadOnly), run.err.constData());
        // Loading the project moved the current folder to the project's.
        QCOMPARE(QString::fromUtf8(marker.readAll()), QStringLiteral("sourced in ") + projectFolder);
        QVERIFY2(QFile::exists(projectFolder + QStringLiteral("/board 1_KW.dpf.html")),
                 qPrintable(QDir(projectFolder).entryList().join(QLatin1Char(','))));
    }
};

ZAR_TEST(MainProgramTest)
#include "tst_mainprogram.moc"
