// Every program started the way a server or a new user on a lab machine
// starts it: no display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) or
// an X display that is gone (an ssh session whose forwarding ended), in most
// rows under a file size limit (prlimit, as a full quota behaves), with a
// home of its own, one that cannot be written or none at all, a port that is
// taken or no port, options that mean nothing. A start that shows no window
// runs; one that cannot do what was asked says why on the error output and
// ends with 1; none ends by a signal; a write beyond the limit fails with the
// system's reason; nothing is written at the file system's root. Started as
// a service manager or a pipeline starts them (outputs into a pipe whose
// reader has gone, descriptors 0-2 closed, a hang-up), the programs go on
// as with outputs that take nothing. Real processes, on loopback only.
#include "ZarTest.h"

#include "RoadProcess.h"

#include "mergent/MgConfigFile.h"
#include "standins/mediator/MediatorStandin.h"
#include "unitclient/DcDiscoveryProtocol.h"

#include "HalvernApiGrpc.grpc.pb.h"
#include "Mediator.grpc.pb.h"
#include "Mergent.grpc.pb.h"
#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace {

constexpr int LimitBytes = 8192;

// A program of bin/, or of another folder of the build ("bench/...").
QString Program(const QString& name)
{
    return ZarTest::BinaryDir() + (name.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("/bin/")) +
           name;
}

// A dump of one signal with many changes: its database is larger than the
// limit.
QString WriteDump(const QString& folder)
{
    QByteArray text = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n"
                      "$enddefinitions $end\n";
    for (int step = 0; step < 20000; ++step)
        text += '#' + QByteArray::number(step * 10) + '\n' + QByteArray::number(step % 2) + "!\n";
    const QString path = folder + QStringLiteral("/dump.vcd");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

// How a start is expected to go on.
enum class Ending
{
    Exits,          // ends by itself
    PythonApi,      // reports its Python API port to its parent; closed through the API
    FusionService,  // reports the fusion service's port to its parent; closed through the service
    HalvernApi,     // serves Halvern's API on the given port; closed through it
    Unreachable     // has no way in: says so on the error output and keeps running until ended
};

// The parent's end of a port report: a local server named by a uuid, taking
// what the one peer writes until it hangs up.
class PortReport : public QObject
{
public:
    PortReport() : uuid(QUuid::createUuid()) { server.listen(Name()); }
    QString Name() const { return uuid.toString(QUuid::WithoutBraces); }
    // The port, once reported; 0 while none is.
    int Port()
    {
        while (QLocalSocket* peer = server.nextPendingConnection()) {
            sockets.append(peer);
            peer->setParent(this);
        }
        for (QLocalSocket* peer : qAsConst(sockets)) {
            received += peer->readAll();
            if (peer->state() == QLocalSocket::UnconnectedState)
                done = true;
        }
        return done ? received.trimmed().toInt() : 0;
    }

    QUuid uuid;
    QLocalServer server;
    QList<QLocalSocket*> sockets;
    QByteArray received;
    bool done = false;
};

template <typename Stub, typename Request, typename Reply>
bool CloseNaming(Stub& stub, const QString& uuid, int seconds = 10)
{
    grpc::ClientContext context;
    if (!uuid.isEmpty())
        context.AddMetadata("console-uuid", uuid.toStdString());
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
    Request request;
    Reply reply;
    return stub.Close(&context, request, &reply).ok() && reply.success();
}

std::string Target(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port).toStdString();
}

// A capture of one 16-bit signal with 60000 samples of scattered values, as
// a unit writes it: far more output than the limit lets through.
QString WriteCapture(const QString& base)
{
    const QString rawi =
        QStringLiteral("<RawDataInfo Uuid=\"{da9cf284-1b1f-4852-9de5-1849e0804fd0}\">\n  <Signals>\n"
                       "    <Signal Name=\"cnt\" Width=\"16\"/>\n  </Signals>\n"
                       "  <Capture NrOfCaptures=\"1\" SamplesPerCapture=\"60000\" TriggerPosition=\"10\" "
                       "TriggerLatency=\"0\" SamplingFrequency=\"100000000\" CrossTriggerFrequency=\"100000000\" "
                       "SignalPadding=\"0\"/>\n</RawDataInfo>\n");
    QByteArray records;
    quint32 value = 12345;
    for (int n = 0; n < 60000; ++n) {
        value = value * 1103515245u + 12345u;
        records += char((value >> 16) & 0xFF);
        records += char((value >> 24) & 0xFF);
    }
    const QByteArray timing("\0\0\0\0\xe8\x03\0\0", 8);
    const QList<QPair<QString, QByteArray>> files{
        {base + QStringLiteral(".rawi"), rawi.toUtf8()}, {base + QStringLiteral(".rawd"), records},
        {base + QStringLiteral(".rawt"), timing}};
    for (const auto& file : files) {
        QFile out(file.first);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return QString();
    }
    return base + QStringLiteral(".rawi");
}

QString WriteFusionConfig(const QString& folder)
{
    const QString rawi = WriteCapture(folder + QStringLiteral("/unitA"));
    if (rawi.isEmpty())
        return QString();
    MgInputConfig input;
    input.id = 2;
    input.title = QStringLiteral("File 1");
    input.rawInfoPath = rawi;
    input.label = QStringLiteral("A");
    MgConfig config;
    config.inputs << input;
    config.output.fileName = folder + QStringLiteral("/out.sdf");
    config.output.alignOnClocks = false;
    config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 16, 0, 2};
    const QString path = folder + QStringLiteral("/x.mgc");
    return MgConfigFile::WriteFile(path, config).HasError() ? QString() : path;
}

// A start's own folder below the scratch folder (the prefix and a number),
// with run/, its working folder, and cfg/; empty when it cannot be made.
QString StartFolder(const QString& prefix)
{
    static int count = 0;
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/%1%2").arg(prefix).arg(++count);
    return QDir().mkpath(folder + QStringLiteral("/run")) && QDir().mkpath(folder + QStringLiteral("/cfg"))
               ? folder
               : QString();
}

// Puts into an argument of a row what its marks stand for: @cfg@ a fusion
// configuration written in the folder, @folder@ the folder, @uuid@ the name
// the program reports its port to, @port@ the free port. False when the
// configuration could not be written.
bool PutIn(QString& argument, const QString& folder, const QString& reportName, quint16 port)
{
    if (argument.contains(QLatin1String("@cfg@"))) {
        const QString cfg = WriteFusionConfig(folder);
        if (cfg.isEmpty())
            return false;
        argument.replace(QStringLiteral("@cfg@"), cfg);
    }
    argument.replace(QStringLiteral("@folder@"), folder);
    argument.replace(QStringLiteral("@uuid@"), reportName);
    argument.replace(QStringLiteral("@port@"), QString::number(port));
    return true;
}

// The test's environment for a start, without the variables named: the
// version check kept off the network, the APIs on loopback, the fusion tool
// announcing itself to the test's mediator.
QProcessEnvironment StartEnvironment(const QStringList& without, quint16 mediatorPort)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : without)
        env.remove(name);
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
    env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ZAR_TEST_MEDIATOR_PORT"), QString::number(mediatorPort));
    return env;
}

// How a start's standard descriptors are given, as a service manager, cron or
// a pipeline gives them.
enum class Outputs
{
    GoneReader,     // output and error output a pipe whose reader has gone (`prog 2>&1 | true`, a journal gone)
    OutputsClosed,  // 1 and 2 closed (cron, a service without a login session)
    AllClosed       // 0, 1 and 2 closed
};

// How a start with such outputs is seen to go on, beyond the endings of
// the programs' own table.
enum class Serving
{
    Ends = 100,       // ends by itself, having written (the row's file is there)
    Api,              // serves its API (Ending::PythonApi, FusionService, HalvernApi) and is closed through it
    Unit,             // the stand-in unit: answers discovery (its event loop runs, past its ready line); then killed
    Mediator,         // the stand-in mediator: prints an announcement and answers Ping; then the row's signal ends it
    Window            // Nerith: builds its window after it wrote its notice and runs on; then killed
};

// A program started with the standard descriptors of the row: set up in
// the child, after QProcess's own and before the program runs.
class StartedWithOutputs : public QProcess
{
public:
    explicit StartedWithOutputs(Outputs outputs) : outputs(outputs)
    {
        if (outputs == Outputs::GoneReader && ::pipe2(pipe, O_CLOEXEC) == 0) {
            ::close(pipe[0]);
            pipe[0] = -1;
        }
    }
    ~StartedWithOutputs() override
    {
        if (pipe[1] >= 0)
            ::close(pipe[1]);
    }
    bool Ready() const { return outputs != Outputs::GoneReader || pipe[1] >= 0; }

protected:
    void setupChildProcess() override
    {
        switch (outputs) {
        case Outputs::GoneReader:
            ::dup2(pipe[1], STDOUT_FILENO);
            ::dup2(pipe[1], STDERR_FILENO);
            break;
        case Outputs::AllClosed:
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
            break;
        case Outputs::OutputsClosed:
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
            break;
        }
    }

private:
    const Outputs outputs;
    int pipe[2] = {-1, -1};
};

// Whether the stand-in unit at the port answers a discovery request; it
// does so on its event loop.
bool AnswersDiscovery(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(DcDiscoveryProtocol::Request());
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(2000))
        reply += socket.readAll();
    return reply.contains("\"serialNumber\"");
}

template <typename Stub>
bool MediatorPing(Stub& stub)
{
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
    hkGrpc::PingRequest ping;
    ping.set_pingid(7);
    hkGrpc::PingReply pong;
    return stub.Ping(&context, ping, &pong).ok() && pong.pongid() == 7;
}

// Where a start's per-user files go.
enum class Home
{
    Own,         // the test's private HOME and XDG folders
    Unwritable,  // HOME below a plain file, no XDG folders named
    None         // no HOME, no XDG folders named
};

// What the runs may not write: the per-user folders at the root, where a
// program without HOME would put them.
QMap<QString, QByteArray> RootFolders()
{
    QMap<QString, QByteArray> trees;
    for (const QString& folder : {QStringLiteral("/.config"), QStringLiteral("/.local"), QStringLiteral("/.cache")}) {
        const QMap<QString, QByteArray> tree = ZarTest::FolderTree(folder);
        for (auto it = tree.begin(); it != tree.end(); ++it)
            trees.insert(folder + it.key(), it.value());
        if (QFileInfo::exists(folder))
            trees.insert(folder, "exists");
    }
    return trees;
}

// The private folders of runs without HOME still in the temporary folder.
QStringList NoHomeFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zarnith-nohome-*")}, QDir::Dirs);
}

}  // namespace

class ServerStartsTest : public QObject
{
    Q_OBJECT

    MediatorStandin mediator;

private Q_SLOTS:
    void initTestCase()
    {
        // A program inherits an ignored signal: the programs must ignore it
        // themselves.
        std::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty());
        // The fusion service announces itself to the host mediator.
        QVERIFY(mediator.Start(QStringLiteral("127.0.0.1"), 0));
    }

    void start_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // Rows of the first part: no display, the test's own home.
        QTest::addColumn<bool>("displayGone");
        QTest::addColumn<int>("home");
        const int exits = int(Ending::Exits);
        const QString noDisplay = QStringLiteral("no display to show the window on");
        const int own = int(Home::Own);

        QTest::newRow("DruneClient headless with the API keeps running")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"} << true
            << int(Ending::PythonApi) << 0 << QString() << false << own;
        QTest::newRow("Kernwell help") << "Kernwell" << QStringList{"-h"} << true << exits << 0 << "Usage:" << false << own;
        QTest::newRow("Kernwell window cannot start") << "Kernwell" << QStringList{} << true << exits << 1 << noDisplay << false << own;
        QTest::newRow("Mergent headless run") << "Mergent" << QStringList{"--project", "@cfg@"} << false << exits << 0
                                              << "Done" << false << own;
        // The run fails on its output, which its error names.
        QTest::newRow("Mergent headless run beyond the limit ends with its error")
            << "Mergent" << QStringList{"--project", "@cfg@"} << true << exits << 1 << "out.sdf" << false << own;
        QTest::newRow("Mergent service") << "Mergent" << QStringList{"--offscreen", "--console_uuid", "@uuid@"} << true
                                         << int(Ending::FusionService) << 0 << QString() << false << own;
        QTest::newRow("Mergent window cannot start") << "Mergent" << QStringList{} << true << exits << 1 << noDisplay << false << own;
        QTest::newRow("Mergent help") << "Mergent" << QStringList{"--help"} << true << exits << 0 << "--project" << false << own;
        QTest::newRow("Halvern headless") << "Halvern" << QStringList{"--headless", "--port", "@port@"} << true
                                          << int(Ending::HalvernApi) << 0 << QString() << false << own;
        // Nothing could reach these: they say so, and how to give them a
        // way in, then run on until ended from outside.
        QTest::newRow("Halvern headless without a port says nothing can reach it")
            << "Halvern" << QStringList{"--headless"} << true << int(Ending::Unreachable) << 0
            << "Halvern runs headless without --port: nothing can reach it. Give its API a port with --port "
               "<portNr>; this run goes on until it is ended from outside.\n" << false << own;
        QTest::newRow("DruneClient headless without API or script says nothing can reach it")
            << "DruneClient" << QStringList{"-ui_mode", "headless"} << true << int(Ending::Unreachable) << 0
            << "Zarnith Drune Client runs headless without -python_api and without -source: nothing can reach "
               "it. Give it a Python API port with -python_api:<port>" << false << own;
        QTest::newRow("Halvern window cannot start") << "Halvern" << QStringList{} << true << exits << 1 << noDisplay << false << own;
        QTest::newRow("Nerith help") << "Nerith" << QStringList{"-h"} << true << exits << 0 << "--project" << false << own;
        QTest::newRow("Nerith window cannot start") << "Nerith" << QStringList{} << true << exits << 1 << noDisplay << false << own;

        // A display that is gone: a start without a window never needs it,
        // one with a window names it and ends.
        const QString gone = ZarTest::GoneDisplay();
        const QString cannotOpen = QStringLiteral(": cannot open display %1.\n").arg(gone);
        QTest::newRow("display gone: Kernwell version")
            << "Kernwell" << QStringList{"-version"} << true << exits << 0 << "Zarnith Kernwell for AMD v2.5.2" << true
            << own;
        QTest::newRow("display gone: Halvern help") << "Halvern" << QStringList{"--help"} << true << exits << 0
                                                    << "Select Halvern start behaviour" << true << own;
        QTest::newRow("display gone: Nerith help")
            << "Nerith" << QStringList{"--help"} << true << exits << 0 << "--project" << true << own;
        QTest::newRow("display gone: DruneClient headless with the API")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"} << true
            << int(Ending::PythonApi) << 0 << QString() << true << own;
        QTest::newRow("display gone: Halvern headless")
            << "Halvern" << QStringList{"--headless", "--port", "@port@"} << true << int(Ending::HalvernApi) << 0
            << QString() << true << own;
        QTest::newRow("display gone: Mergent headless run")
            << "Mergent" << QStringList{"--project", "@cfg@"} << false << exits << 0 << "Done" << true << own;
        QTest::newRow("display gone: Mergent service")
            << "Mergent" << QStringList{"--offscreen", "--console_uuid", "@uuid@"} << true
            << int(Ending::FusionService) << 0 << QString() << true << own;
        QTest::newRow("display gone: Kernwell headless says how it is reached")
            << "Kernwell" << QStringList{"-ui_mode", "headless"} << true << int(Ending::Unreachable) << 0
            << "Zarnith Kernwell runs headless without -python_api and without -source: nothing can reach it."
            << true << own;
        QTest::newRow("display gone: Kernwell window") << "Kernwell" << QStringList{} << true << exits << 1
                                                       << "Zarnith Kernwell" + cannotOpen << true << own;
        QTest::newRow("display gone: DruneClient window") << "DruneClient" << QStringList{} << true << exits << 1
                                                          << "Zarnith Drune Client" + cannotOpen << true << own;
        QTest::newRow("display gone: Halvern window")
            << "Halvern" << QStringList{} << true << exits << 1 << "Halvern" + cannotOpen << true << own;
        QTest::newRow("display gone: Nerith window")
            << "Nerith" << QStringList{} << true << exits << 1 << "Nerith" + cannotOpen << true << own;
        QTest::newRow("display gone: Mergent window")
            << "Mergent" << QStringList{} << true << exits << 1 << "Mergent" + cannotOpen << true << own;

        // A port that is taken: the API serves on the next one and says
        // where; Halvern's API has no next one and a headless Halvern ends.
        QTest::newRow("taken port: DruneClient serves on the next one")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api:@taken@", "-python_uuid:@uuid@"}
            << true << int(Ending::PythonApi) << 0 << "Port @taken@ is taken: the Python API serves on port "
            << false << own;
        QTest::newRow("taken port: Halvern headless ends")
            << "Halvern" << QStringList{"--headless", "--port", "@taken@"} << true << exits << 1
            << "Failed to start the Halvern API interface on port @taken@." << false << own;

        // A port value that is no port: nothing is served anywhere.
        const QString refused = QStringLiteral(" does not start: give -python_api a port from 1 to 65535");
        QTest::newRow("bad port: DruneClient") << "DruneClient"
                                               << QStringList{"-ui_mode", "headless", "-python_api:abc"} << true
                                               << exits << 1 << "Zarnith Drune Client" + refused << false << own;
        QTest::newRow("bad port: Kernwell beyond 65535") << "Kernwell" << QStringList{"-python_api:70000"} << true
                                                         << exits << 1 << "Value \"70000\" is not valid port number."
                                                         << false << own;
        QTest::newRow("bad port: Halvern") << "Halvern" << QStringList{"--headless", "--port", "abc"} << true << exits
                                           << 1 << "Halvern: --port 'abc' is not a port number (1 to 65535)."
                                           << false << own;
        QTest::newRow("bad port: Halvern beyond 65535")
            << "Halvern" << QStringList{"--headless", "--port", "70000"} << true << exits << 1
            << "Halvern: --port '70000' is not a port number (1 to 65535)." << false << own;

        // Options that mean nothing are named; the start goes on.
        QTest::newRow("unknown option: Kernwell") << "Kernwell" << QStringList{"-bogus", "-version"} << true << exits
                                                  << 0 << "Argument \"-bogus\" is not known and is ignored."
                                                  << false << own;
        QTest::newRow("unknown start mode: Halvern")
            << "Halvern" << QStringList{"--headless", "--port", "@port@", "--start", "Bogus"} << true
            << int(Ending::HalvernApi) << 0
            << "Halvern: start mode 'Bogus' is none of Welcome, Drune and Probe (the case counts): starting as "
               "Welcome."
            << false << own;
        QTest::newRow("unknown option: Halvern ends") << "Halvern" << QStringList{"--bogus"} << true << exits << 1
                                                      << "Unknown option 'bogus'" << false << own;
        QTest::newRow("argument without option: Halvern")
            << "Halvern" << QStringList{"--headless", "--port", "@port@", "project.hvn"} << true
            << int(Ending::HalvernApi) << 0
            << "Halvern: argument 'project.hvn' is no option and is ignored (see --help)." << false << own;
        QTest::newRow("argument without option: Mergent")
            << "Mergent" << QStringList{"--project", "@cfg@", "extra"} << false << exits << 0
            << "Mergent: argument 'extra' is no option and is ignored (see --help)." << false << own;

        // A home that cannot be written: the start goes on and says that
        // nothing it learns is kept.
        const int unwritable = int(Home::Unwritable);
        const QString notWritten = QStringLiteral(": settings cannot be written to '@home@/.config' (Not a directory): "
                                                  "they are not kept after this run.");
        QTest::newRow("unwritable home: DruneClient headless with the API")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"} << true
            << int(Ending::PythonApi) << 0 << "Zarnith Drune Client" + notWritten << false << unwritable;
        QTest::newRow("unwritable home: Halvern headless")
            << "Halvern" << QStringList{"--headless", "--port", "@port@"} << true << int(Ending::HalvernApi) << 0
            << "Halvern" + notWritten << false << unwritable;
        QTest::newRow("unwritable home: Mergent headless run")
            << "Mergent" << QStringList{"--project", "@cfg@"} << false << exits << 0 << "Mergent" + notWritten << false
            << unwritable;
        QTest::newRow("unwritable home: Nerith window cannot start")
            << "Nerith" << QStringList{} << true << exits << 1 << noDisplay << false << unwritable;

        // No home at all: nothing lands at the root, and the start says
        // once that its settings are not kept.
        const int none = int(Home::None);
        const QString notKept = QStringLiteral(": no HOME is set: settings are not kept after this run.");
        QTest::newRow("no home: Kernwell version") << "Kernwell" << QStringList{"-version"} << true << exits << 0
                                                   << "Zarnith Kernwell" + notKept << false << none;
        QTest::newRow("no home: DruneClient headless with the API")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"} << true
            << int(Ending::PythonApi) << 0 << "Zarnith Drune Client" + notKept << false << none;
        QTest::newRow("no home: Halvern headless")
            << "Halvern" << QStringList{"--headless", "--port", "@port@"} << true << int(Ending::HalvernApi) << 0
            << "Halvern" + notKept << false << none;
        QTest::newRow("no home: Mergent service")
            << "Mergent" << QStringList{"--offscreen", "--console_uuid", "@uuid@"} << true
            << int(Ending::FusionService) << 0 << "Mergent" + notKept << false << none;
        QTest::newRow("no home: Nerith help")
            << "Nerith" << QStringList{"--help"} << true << exits << 0 << "Nerith" + notKept << false << none;
        // The VCD import's benchmark, one import as its cases run it: the
        // same start-up and the same checks of its input as the programs.
        const QString bench = QStringLiteral("bench/vcd_import_bench");
        QTest::newRow("VCD import bench imports") << bench << QStringList{"--import", "@vcd@", "out.sdf"} << false
                                                  << exits << 0 << QString() << false << own;
        QTest::newRow("VCD import bench beyond the limit ends with its error")
            << bench << QStringList{"--import", "@vcd@", "out.sdf"} << true << exits << 1 << "\nFile too large"
            << false << own;
        QTest::newRow("VCD import bench refuses /dev/zero")
            << bench << QStringList{"--import", "/dev/zero", "out.sdf"} << true << exits << 1
            << "It is a character device, not a regular file." << false << own;
        QTest::newRow("VCD import bench refuses a pipe")
            << bench << QStringList{"--import", "@fifo@", "out.sdf"} << true << exits << 1
            << "It is a pipe, not a regular file." << false << own;
    }

    void start()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, limited);
        QFETCH(int, ending);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, displayGone);
        QFETCH(int, home);

        if (!QFileInfo::exists(Program(program)))
            QSKIP("Built without the benchmarks.");
        const QString folder = StartFolder(QStringLiteral("start"));
        QVERIFY(!folder.isEmpty());
        PortReport report;
        QVERIFY(report.server.isListening());
        const quint16 port = RoadProcess::FreePort();
        // A port another program holds, on the address the APIs listen on.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const QString taken = QString::number(holder.serverPort());
        said.replace(QStringLiteral("@taken@"), taken);
        const QString unwritableHome = folder + QStringLiteral("/a-file/home");
        said.replace(QStringLiteral("@home@"), unwritableHome);
        for (QString& argument : arguments) {
            QVERIFY(PutIn(argument, folder, report.Name(), port));
            if (argument == QLatin1String("@vcd@")) {
                argument = WriteDump(folder);
                QVERIFY(!argument.isEmpty());
            }
            if (argument == QLatin1String("@fifo@")) {
                argument = folder + QStringLiteral("/pipe.vcd");
                QCOMPARE(::mkfifo(QFile::encodeName(argument).constData(), 0600), 0);
            }
            argument.replace(QStringLiteral("@taken@"), taken);
        }

        QProcessEnvironment env = StartEnvironment(
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")},
            mediator.Port());
        if (displayGone)
            env.insert(QStringLiteral("DISPLAY"), ZarTest::GoneDisplay());
        if (Home(home) != Home::Own) {
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                env.remove(QLatin1String(name));
            env.remove(QStringLiteral("HOME"));
        }
        if (Home(home) == Home::Unwritable) {
            QFile file(folder + QStringLiteral("/a-file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            env.insert(QStringLiteral("HOME"), unwritableHome);
        }
        const QMap<QString, QByteArray> rootBefore = RootFolders();
        const QStringList noHomeBefore = NoHomeFolders();

        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder + QStringLiteral("/run"));
        if (limited)
            process.start(QStringLiteral("prlimit"),
                          QStringList{QStringLiteral("--fsize=%1").arg(LimitBytes), Program(program)} + arguments);
        else
            process.start(Program(program), arguments);
        QVERIFY(process.waitForStarted(10000));
        QByteArray out;
        QByteArray err;
        auto output = [&] {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            return QString::fromLocal8Bit(out + "\n--- error output ---\n" + err);
        };

        bool closed = true;
        switch (Ending(ending)) {
        case Ending::Exits:
            break;
        case Ending::Unreachable: {
            const bool told = ZarTest::WaitFor(
                [&] { return output().contains(said) || process.state() == QProcess::NotRunning; }, 60000);
            QVERIFY2(told && process.state() == QProcess::Running, qPrintable(output()));
            // Said once, on the error output, and the program runs on.
            QCOMPARE(QString::fromLocal8Bit(err).count(said), 1);
            process.kill();
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(RootFolders(), rootBefore);
            return;
        }
        case Ending::PythonApi:
        case Ending::FusionService: {
            int reported = 0;
            const bool got = ZarTest::WaitFor(
                [&] { return (reported = report.Port()) > 0 || process.state() == QProcess::NotRunning; }, 60000);
            QVERIFY2(got && reported > 0, qPrintable(output()));
            const std::shared_ptr<grpc::Channel> channel =
                grpc::CreateChannel(Target(reported), grpc::InsecureChannelCredentials());
            if (Ending(ending) == Ending::PythonApi) {
                auto stub = pythonGrpc::PythonGrpc::NewStub(channel);
                closed = CloseNaming<pythonGrpc::PythonGrpc::Stub, pythonGrpc::Empty, pythonGrpc::Success>(
                    *stub, report.Name(), 30);
            } else {
                auto stub = mergentGrpc::MergentGrpc::NewStub(channel);
                closed = CloseNaming<mergentGrpc::MergentGrpc::Stub, mergentGrpc::Empty, mergentGrpc::Success>(
                    *stub, report.Name(), 30);
            }
            break;
        }
        case Ending::HalvernApi: {
            auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(
                grpc::CreateChannel(Target(port), grpc::InsecureChannelCredentials()));
            closed = ZarTest::WaitFor(
                [&] {
                    return process.state() == QProcess::NotRunning ||
                           CloseNaming<halvernApiGrpc::HalvernApiGrpc::Stub, halvernApiGrpc::Empty,
                                       halvernApiGrpc::Success>(*stub, QString(), 2);
                },
                60000);
            break;
        }
        }
        const bool finished = process.waitForFinished(60000);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        const QString text = output();
        QVERIFY2(finished, qPrintable(text));
        QVERIFY2(closed, qPrintable(text));
        // Killed by a signal (SIGXFSZ, an abort for a missing display) is
        // never an answer.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(text));
        QVERIFY2(process.exitCode() == exitCode,
                 qPrintable(QStringLiteral("exit %1\n").arg(process.exitCode()) + text));
        // A failed start says why on the error output.
        QVERIFY2((exitCode == 0 ? text : QString::fromLocal8Bit(err)).contains(said), qPrintable(text));
        // A sentence of the program's own is said once.
        if (said.endsWith(QLatin1Char('.')) || said.endsWith(QLatin1String(".\n")))
            QVERIFY2(text.count(said) == 1, qPrintable(text));
        // Nothing at the root; without HOME, the run's own folder is gone
        // with it.
        QCOMPARE(RootFolders(), rootBefore);
        QCOMPARE(NoHomeFolders(), noHomeBefore);
    }

    // Started by a service manager, cron or a pipeline: what a program writes
    // to an output whose reader has gone fails and the program goes on, as
    // with outputs closed from the start, where the program's first pipe or
    // file must not take the output's number; the stand-in mediator ends on
    // a hang-up as on a termination request.
    void startWithOutputsThatTakeNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("serving");
        QTest::addColumn<int>("ending");  // for Serving::Api: how it is closed
        QTest::addColumn<QString>("made");  // a file of the run's folder that a run that ends leaves
        QTest::addColumn<int>("stopSignal");  // Serving::Mediator: what ends it
        const int gone = int(Outputs::GoneReader);
        const int closed = int(Outputs::OutputsClosed);
        const int allClosed = int(Outputs::AllClosed);
        const int ends = int(Serving::Ends);
        const int api = int(Serving::Api);
        const QStringList mergentRun{"--project", "@cfg@"};
        const QStringList unit{"--storage", "@folder@/storage", "--dmt-port", "0", "--kh-port", "0",
                               "--discovery-port", "@port@"};
        const QStringList mediatorArgs{"--port", "@port@", "--host-port", "0", "--client-program",
                                       "/nonexistent/DruneClient"};
        const QStringList clientApi{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"};

        QTest::newRow("gone reader: Mergent headless run")
            << "Mergent" << mergentRun << gone << ends << 0 << "out.sdf" << 0;
        QTest::newRow("output and error output closed: Mergent headless run")
            << "Mergent" << mergentRun << closed << ends << 0 << "out.sdf" << 0;
        QTest::newRow("0-2 closed: Mergent headless run")
            << "Mergent" << mergentRun << allClosed << ends << 0 << "out.sdf" << 0;
        QTest::newRow("gone reader: Mergent service")
            << "Mergent" << QStringList{"--offscreen", "--console_uuid", "@uuid@"} << gone << api
            << int(Ending::FusionService) << QString() << 0;
        QTest::newRow("gone reader: DruneStandin")
            << "DruneStandin" << unit << gone << int(Serving::Unit) << 0 << QString() << 0;
        QTest::newRow("0-2 closed: DruneStandin")
            << "DruneStandin" << unit << allClosed << int(Serving::Unit) << 0 << QString() << 0;
        QTest::newRow("gone reader: MediatorStandin, SIGTERM")
            << "MediatorStandin" << mediatorArgs << gone << int(Serving::Mediator) << 0 << QString() << int(SIGTERM);
        QTest::newRow("gone reader: MediatorStandin, SIGHUP")
            << "MediatorStandin" << mediatorArgs << gone << int(Serving::Mediator) << 0 << QString() << int(SIGHUP);
        QTest::newRow("0-2 closed: MediatorStandin, SIGHUP")
            << "MediatorStandin" << mediatorArgs << allClosed << int(Serving::Mediator) << 0 << QString()
            << int(SIGHUP);
        // The notice is its first write, before the window is built.
        QTest::newRow("gone reader: Nerith window")
            << "Nerith" << QStringList{"extra"} << gone << int(Serving::Window) << 0 << QString() << 0;
        QTest::newRow("gone reader: Nerith help")
            << "Nerith" << QStringList{"--help"} << gone << ends << 0 << QString() << 0;
        QTest::newRow("gone reader: DruneClient headless with the API")
            << "DruneClient" << clientApi << gone << api << int(Ending::PythonApi) << QString() << 0;
        QTest::newRow("0-2 closed: DruneClient headless with the API")
            << "DruneClient" << clientApi << allClosed << api << int(Ending::PythonApi) << QString() << 0;
        QTest::newRow("gone reader: Halvern headless")
            << "Halvern" << QStringList{"--headless", "--port", "@port@", "extra"} << gone << api
            << int(Ending::HalvernApi) << QString() << 0;
    }

    void startWithOutputsThatTakeNothing()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, outputs);
        QFETCH(int, serving);
        QFETCH(int, ending);
        QFETCH(QString, made);
        QFETCH(int, stopSignal);

        const QString folder = StartFolder(QStringLiteral("outputs"));
        QVERIFY(!folder.isEmpty());
        PortReport report;
        QVERIFY(report.server.isListening());
        const quint16 port = RoadProcess::FreePort();
        for (QString& argument : arguments)
            QVERIFY(PutIn(argument, folder, report.Name(), port));
        QProcessEnvironment env = StartEnvironment(
            {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("XDG_RUNTIME_DIR")},
            mediator.Port());
        // Nerith's window; the others start without one anyway.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString data = folder + QStringLiteral("/data");
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);

        StartedWithOutputs process{Outputs(outputs)};
        QVERIFY(process.Ready());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder + QStringLiteral("/run"));
        process.start(Program(program), arguments);
        QVERIFY(process.waitForStarted(10000));
        const auto running = [&] { return process.state() == QProcess::Running; };
        const auto ended = [&] {
            return process.exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("ended by a signal")
                       : QStringLiteral("ended with %1").arg(process.exitCode());
        };

        switch (Serving(serving)) {
        case Serving::Ends:
            QVERIFY(process.waitForFinished(60000));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(ended()));
            if (!made.isEmpty())
                QVERIFY(QFileInfo(folder + QLatin1Char('/') + made).size() > 0);
            return;
        case Serving::Api: {
            bool closed = false;
            if (Ending(ending) == Ending::HalvernApi) {
                auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(
                    grpc::CreateChannel(Target(port), grpc::InsecureChannelCredentials()));
                closed = ZarTest::WaitFor(
                    [&] {
                        return !running() || CloseNaming<halvernApiGrpc::HalvernApiGrpc::Stub, halvernApiGrpc::Empty,
                                                         halvernApiGrpc::Success>(*stub, QString(), 2);
                    },
                    60000) &&
                         running();
            } else {
                int reported = 0;
                QVERIFY(ZarTest::WaitFor([&] { return (reported = report.Port()) > 0 || !running(); }, 60000));
                QVERIFY2(reported > 0, qPrintable(ended()));
                const auto channel = grpc::CreateChannel(Target(reported), grpc::InsecureChannelCredentials());
                if (Ending(ending) == Ending::PythonApi) {
                    auto stub = pythonGrpc::PythonGrpc::NewStub(channel);
                    closed = CloseNaming<pythonGrpc::PythonGrpc::Stub, pythonGrpc::Empty, pythonGrpc::Success>(
                        *stub, report.Name(), 30);
                } else {
                    auto stub = mergentGrpc::MergentGrpc::NewStub(channel);
                    closed = CloseNaming<mergentGrpc::MergentGrpc::Stub, mergentGrpc::Empty, mergentGrpc::Success>(
                        *stub, report.Name(), 30);
                }
            }
            QVERIFY2(closed, qPrintable(ended()));
            QVERIFY(process.waitForFinished(60000));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(ended()));
            return;
        }
        case Serving::Unit:
            // Its ready line is written before its event loop runs.
            QVERIFY2(ZarTest::WaitFor([&] { return !running() || AnswersDiscovery(port); }, 60000) && running(),
                     qPrintable(ended()));
            QVERIFY(AnswersDiscovery(port));
            process.kill();
            QVERIFY(process.waitForFinished(10000));
            return;
        case Serving::Mediator: {
            auto stub = hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(Target(port), grpc::InsecureChannelCredentials()));
            QVERIFY2(ZarTest::WaitFor([&] { return !running() || MediatorPing(*stub); }, 60000) && running(),
                     qPrintable(ended()));
            // The announcement's line is printed before the call is answered.
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            hkGrpc::Host host;
            host.set_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
            host.set_portnr(7005);
            hkGrpc::Empty empty;
            QVERIFY(stub->HostPresence(&context, host, &empty).ok());
            QVERIFY2(MediatorPing(*stub), qPrintable(ended()));
            QCOMPARE(::kill(pid_t(process.processId()), stopSignal), 0);
            QVERIFY(process.waitForFinished(30000));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(ended()));
            return;
        }
        case Serving::Window:
            // Its viewer's per-user folder comes with the window.
            QVERIFY2(ZarTest::WaitFor(
                         [&] { return !running() || QFileInfo::exists(data + QStringLiteral("/ZARNITH Labs/Nerith")); },
                         60000) &&
                         running(),
                     qPrintable(ended()));
            process.kill();
            QVERIFY(process.waitForFinished(10000));
            return;
        }
    }
};

ZAR_TEST(ServerStartsTest)
#include "tst_serverstarts.moc"
