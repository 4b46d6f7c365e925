// Every program started the way a server starts it: no display (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM) and, in most rows, under a file size
// limit (prlimit, as a full quota behaves). A start that shows no window
// runs; a start that shows one says why on the error output and ends with 1;
// a write beyond the limit fails with the system's reason instead of killing
// the program. Real processes, on loopback only.
#include "ZarTest.h"

#include "RoadProcess.h"

#include "mergent/MgConfigFile.h"
#include "standins/mediator/MediatorStandin.h"

#include "HalvernApiGrpc.grpc.pb.h"
#include "Mergent.grpc.pb.h"
#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QUuid>

#include <sys/stat.h>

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
        const int exits = int(Ending::Exits);
        const QString noDisplay = QStringLiteral("no display to show the window on");

        QTest::newRow("DruneClient headless with the API keeps running")
            << "DruneClient" << QStringList{"-ui_mode", "headless", "-python_api", "-python_uuid:@uuid@"} << true
            << int(Ending::PythonApi) << 0 << QString();
        QTest::newRow("Kernwell help") << "Kernwell" << QStringList{"-h"} << true << exits << 0 << "Usage:";
        QTest::newRow("Kernwell window cannot start") << "Kernwell" << QStringList{} << true << exits << 1 << noDisplay;
        QTest::newRow("Mergent headless run") << "Mergent" << QStringList{"--project", "@cfg@"} << false << exits << 0
                                              << "Done";
        // The run fails on its output, which its error names.
        QTest::newRow("Mergent headless run beyond the limit ends with its error")
            << "Mergent" << QStringList{"--project", "@cfg@"} << true << exits << 1 << "out.sdf";
        QTest::newRow("Mergent service") << "Mergent" << QStringList{"--offscreen", "--console_uuid", "@uuid@"} << true
                                         << int(Ending::FusionService) << 0 << QString();
        QTest::newRow("Mergent window cannot start") << "Mergent" << QStringList{} << true << exits << 1 << noDisplay;
        QTest::newRow("Mergent help") << "Mergent" << QStringList{"--help"} << true << exits << 0 << "--project";
        QTest::newRow("Halvern headless") << "Halvern" << QStringList{"--headless", "--port", "@port@"} << true
                                          << int(Ending::HalvernApi) << 0 << QString();
        // Nothing could reach these: they say so, and how to give them a
        // way in, then run on until ended from outside.
        QTest::newRow("Halvern headless without a port says nothing can reach it")
            << "Halvern" << QStringList{"--headless"} << true << int(Ending::Unreachable) << 0
            << "Halvern runs headless without --port: nothing can reach it. Give its API a port with --port "
               "<portNr>; this run goes on until it is ended from outside.\n";
        QTest::newRow("DruneClient headless without API or script says nothing can reach it")
            << "DruneClient" << QStringList{"-ui_mode", "headless"} << true << int(Ending::Unreachable) << 0
            << "Zarnith Drune Client runs headless without -python_api and without -source: nothing can reach "
               "it. Give it a Python API port with -python_api:<port>";
        QTest::newRow("Halvern window cannot start") << "Halvern" << QStringList{} << true << exits << 1 << noDisplay;
        QTest::newRow("Nerith help") << "Nerith" << QStringList{"-h"} << true << exits << 0 << "--project";
        QTest::newRow("Nerith window cannot start") << "Nerith" << QStringList{} << true << exits << 1 << noDisplay;
        // The VCD import's benchmark, one import as its cases run it: the
        // same start-up and the same checks of its input as the programs.
        const QString bench = QStringLiteral("bench/vcd_import_bench");
        QTest::newRow("VCD import bench imports") << bench << QStringList{"--import", "@vcd@", "out.sdf"} << false
                                                  << exits << 0 << QString();
        QTest::newRow("VCD import bench beyond the limit ends with its error")
            << bench << QStringList{"--import", "@vcd@", "out.sdf"} << true << exits << 1 << "\nFile too large";
        QTest::newRow("VCD import bench refuses /dev/zero")
            << bench << QStringList{"--import", "/dev/zero", "out.sdf"} << true << exits << 1
            << "It is a character device, not a regular file.";
        QTest::newRow("VCD import bench refuses a pipe")
            << bench << QStringList{"--import", "@fifo@", "out.sdf"} << true << exits << 1
            << "It is a pipe, not a regular file.";
    }
    void start()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, limited);
        QFETCH(int, ending);
        QFETCH(int, exitCode);
        QFETCH(QString, said);

        if (!QFileInfo::exists(Program(program)))
            QSKIP("Built without the benchmarks.");
        static int count = 0;
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/start%1").arg(++count);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/run")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/cfg")));
        PortReport report;
        QVERIFY(report.server.isListening());
        const quint16 port = RoadProcess::FreePort();
        for (QString& argument : arguments) {
            if (argument.contains(QLatin1String("@cfg@"))) {
                const QString cfg = WriteFusionConfig(folder);
                QVERIFY(!cfg.isEmpty());
                argument.replace(QStringLiteral("@cfg@"), cfg);
            }
            if (argument == QLatin1String("@vcd@")) {
                argument = WriteDump(folder);
                QVERIFY(!argument.isEmpty());
            }
            if (argument == QLatin1String("@fifo@")) {
                argument = folder + QStringLiteral("/pipe.vcd");
                QCOMPARE(::mkfifo(QFile::encodeName(argument).constData(), 0600), 0);
            }
            argument.replace(QStringLiteral("@uuid@"), report.Name());
            argument.replace(QStringLiteral("@port@"), QString::number(port));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
        env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("ZAR_TEST_MEDIATOR_PORT"), QString::number(mediator.Port()));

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
    }
};

ZAR_TEST(ServerStartsTest)
#include "tst_serverstarts.moc"
