// Every gRPC server of the suite that another account of this machine
// reaches, flooded by that account (uid 65534) with connections it leaves
// idle or resets at once, the program started as its user starts it but
// with few descriptors (prlimit), so that a server that gives its port up
// once accept4 fails shows it at once. During the flood and after it, the
// program's own user is served on a connection of its own; the program
// keeps descriptors to spare meanwhile; after the flood its descriptors and
// memory come back near where they were, its port takes connections again,
// and it still ends as asked. Real processes, on loopback only.
#include "ZarTest.h"

#include "GenericCall.h"
#include "OtherUser.h"
#include "ProcessUsage.h"
#include "RoadProcess.h"

#include "standins/mediator/MediatorStandin.h"

#include <grpcpp/grpcpp.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include <unistd.h>

#include <chrono>
#include <memory>

namespace {

// Far fewer than the usual 1024: gRPC's own listener met "Too many open
// files" at once and never accepted again.
constexpr int DescriptorLimit = 256;
constexpr qint64 MiB = 1024 * 1024;

// How a program tells the port it serves on.
enum class PortFrom
{
    Given,     // the free port put in its command line (@port@)
    Reported,  // written to the local server named by @uuid@, as to a parent
    Printed    // "ready port=<port>" on its output
};

// A program as a user (or the host mediator) starts it, and a call its user
// makes: the method, and metadata ("key=value", @uuid@ put in) it carries.
struct Server
{
    QString program;
    QStringList arguments;
    PortFrom portFrom = PortFrom::Given;
    std::string method;
    QString metadata;
    // How it is ended: a call of this method, or (empty) SIGTERM.
    std::string close;
};

// The status code of one call of the method on a connection of its own,
// made as this process's user (the program's).
grpc::StatusCode Call(quint16 port, const std::string& method, const QString& metadata, int deadlineMs = 5000)
{
    grpc::ChannelArguments arguments;
    // Channels with the same arguments share their connections: this one
    // makes its own.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    grpc::GenericStub stub(grpc::CreateCustomChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                                     grpc::InsecureChannelCredentials(), arguments));
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(deadlineMs));
    const int equals = metadata.indexOf(QLatin1Char('='));
    if (equals > 0)
        context.AddMetadata(metadata.left(equals).toStdString(), metadata.mid(equals + 1).toStdString());
    grpc::Slice nothing("", 0);
    grpc::ByteBuffer request(&nothing, 1);
    grpc::ByteBuffer reply;
    return ZarTest::CallAndWait(stub, context, method, request, &reply).error_code();
}

// The program, started as described, with the descriptor limit.
class Started
{
public:
    Started(const Server& server, quint16 mediatorPort) : server(server)
    {
        report.listen(uuid.toString(QUuid::WithoutBraces));
        QStringList arguments;
        given = RoadProcess::FreePort();
        for (QString argument : server.arguments) {
            argument.replace(QStringLiteral("@port@"), QString::number(given));
            argument.replace(QStringLiteral("@uuid@"), uuid.toString(QUuid::WithoutBraces));
            arguments << argument;
        }
        metadata = server.metadata;
        metadata.replace(QStringLiteral("@uuid@"), uuid.toString(QUuid::WithoutBraces));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
        env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("ZAR_TEST_MEDIATOR_PORT"), QString::number(mediatorPort));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(ZarTest::ScratchDir());
        // prlimit runs the program in its own process: the id is the
        // program's.
        process.start(QStringLiteral("prlimit"),
                      QStringList{QStringLiteral("--nofile=%1").arg(DescriptorLimit),
                                  ZarTest::BinaryDir() + QStringLiteral("/bin/") + server.program} +
                          arguments);
    }
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Waits until the program serves its user; false when it does not.
    bool Serving()
    {
        if (!process.waitForStarted(10000))
            return false;
        return ZarTest::WaitFor(
            [&] {
                if (process.state() == QProcess::NotRunning)
                    return true;
                port = FindPort();
                return port != 0 && Served();
            },
            60000) &&
               process.state() == QProcess::Running;
    }
    bool Served(int deadlineMs = 5000) { return Call(port, server.method, metadata, deadlineMs) == grpc::StatusCode::OK; }
    // Ends the program as its user does; false when it did not end well.
    bool End()
    {
        if (server.close.empty())
            process.terminate();
        else if (Call(port, server.close, metadata, 30000) != grpc::StatusCode::OK)
            return false;
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QString Output()
    {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return QString::fromLocal8Bit(out + "\n--- error output ---\n" + err.right(4000));
    }
    qint64 Pid() const { return process.processId(); }
    quint16 Port() const { return port; }

private:
    quint16 FindPort()
    {
        Output();
        switch (server.portFrom) {
        case PortFrom::Given: {
            // A port taken meanwhile: the main program serves on the next.
            const QRegularExpressionMatch moved =
                QRegularExpression(QStringLiteral("serves on port (\\d+)")).match(QString::fromLocal8Bit(err));
            return moved.hasMatch() ? quint16(moved.captured(1).toUInt()) : given;
        }
        case PortFrom::Reported:
            while (QLocalSocket* peer = report.nextPendingConnection()) {
                peer->setParent(&report);
                peers << peer;
            }
            for (QLocalSocket* peer : qAsConst(peers)) {
                reported += peer->readAll();
                if (peer->state() == QLocalSocket::UnconnectedState)
                    return quint16(reported.trimmed().toUInt());
            }
            return 0;
        case PortFrom::Printed: {
            const QRegularExpressionMatch ready =
                QRegularExpression(QStringLiteral("ready port=(\\d+)")).match(QString::fromLocal8Bit(out));
            return ready.hasMatch() ? quint16(ready.captured(1).toUInt()) : 0;
        }
        }
        return 0;
    }

    const Server server;
    const QUuid uuid = QUuid::createUuid();
    QString metadata;
    QLocalServer report;
    QList<QLocalSocket*> peers;
    QByteArray reported;
    QProcess process;
    QByteArray out;
    QByteArray err;
    quint16 given = 0;
    quint16 port = 0;
};

// Another account's flood of the port: "idle", 600 connections held open
// without a byte sent; "reset", connections that send a call and are reset
// at once, one after the other until it is ended.
class Flood
{
public:
    Flood(const QString& kind, quint16 port, const std::string& method) : kind(kind)
    {
        const QString tests = ZarTest::BinaryDir() + QStringLiteral("/tests/");
        if (kind == QLatin1String("idle"))
            helper.start(tests + QStringLiteral("zar_call_as_user"),
                         {QStringLiteral("65534"), QStringLiteral("flood"), QStringLiteral("127.0.0.1"),
                          QString::number(port), QStringLiteral("600")});
        else
            helper.start(tests + QStringLiteral("zar_race_as_user"),
                         {QStringLiteral("65534"), QStringLiteral("127.0.0.1"), QString::number(port),
                          QString::fromStdString(method), QString(), QStringLiteral("reset"), QStringLiteral("0")});
    }
    ~Flood() { End(); }

    // Waits until the flood is in full swing: every idle connection made,
    // or thousands reset.
    bool UnderWay()
    {
        const QByteArray mark = kind == QLatin1String("idle") ? "open " : "so far 2000";
        return helper.waitForStarted(10000) &&
               ZarTest::WaitFor([&] { return (said += helper.readAllStandardOutput()).contains(mark); }, 60000);
    }
    void End()
    {
        if (helper.state() == QProcess::NotRunning)
            return;
        helper.closeWriteChannel();
        // A helper whose connect waits for a port that accepts no more.
        if (!helper.waitForFinished(30000)) {
            helper.kill();
            helper.waitForFinished(10000);
        }
    }
    QString Said() { return QString::fromLocal8Bit(said + helper.readAll()); }

private:
    const QString kind;
    QProcess helper;
    QByteArray said;
};

void AddFloods()
{
    QTest::addColumn<QString>("flood");
    QTest::newRow("idle connections") << "idle";
    QTest::newRow("connections reset at once") << "reset";
}

// The program's user is served through the flood and after it; the
// program's descriptors stay below its limit with a reserve, and come back
// with its memory once the flood is gone.
void FloodAndServe(const Server& server)
{
    QFETCH(QString, flood);
    if (::geteuid() != 0)
        QSKIP("Only root can flood as another account.");
    // The fusion tool announces itself to a host mediator.
    MediatorStandin mediator;
    QVERIFY(mediator.Start());
    Started program(server, mediator.Port());
    QVERIFY2(program.Serving(), qPrintable(program.Output()));
    const qint64 pid = program.Pid();
    const int descriptorsBefore = ZarTest::DescriptorsOf(pid);
    const qint64 memoryBefore = ZarTest::ResidentBytesOf(pid);

    int most = 0;
    const auto held = [&] {
        most = qMax(most, ZarTest::DescriptorsOf(pid));
        return most;
    };
    {
        Flood stranger(flood, program.Port(), server.method);
        QVERIFY2(stranger.UnderWay(), qPrintable(stranger.Said()));
        held();
        QVERIFY2(ZarTest::WaitFor([&] { return held() && program.Served(); }, 30000),
                 qPrintable(QStringLiteral("not served during the flood; %1 descriptors at most\n").arg(most) +
                            program.Output()));
        held();
        stranger.End();
    }
    QVERIFY2(most < DescriptorLimit - 32,
             qPrintable(QStringLiteral("%1 descriptors at most, of %2").arg(most).arg(DescriptorLimit)));
    QVERIFY2(ZarTest::WaitFor([&] { return ZarTest::DescriptorsOf(pid) <= descriptorsBefore + 2; }, 30000),
             qPrintable(QStringLiteral("%1 descriptors, %2 before")
                            .arg(ZarTest::DescriptorsOf(pid))
                            .arg(descriptorsBefore)));
    QVERIFY2(ZarTest::WaitFor([&] { return ZarTest::ResidentBytesOf(pid) - memoryBefore < 20 * MiB; }, 30000),
             qPrintable(QStringLiteral("%1 bytes, %2 before").arg(ZarTest::ResidentBytesOf(pid)).arg(memoryBefore)));
    // The port takes connections again.
    QVERIFY2(program.Served(30000), qPrintable(program.Output()));
    QVERIFY2(program.End(), qPrintable(program.Output()));
}

}  // namespace

// The main program headless with the Python API on a port of the user's
// (-python_api:<port>), as a user's scripts reach it.
class PythonApiFloodTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void floodLeavesTheUserServed_data() { AddFloods(); }
    void floodLeavesTheUserServed()
    {
        FloodAndServe({QStringLiteral("DruneClient"),
                       {QStringLiteral("-ui_mode"), QStringLiteral("headless"), QStringLiteral("-python_api:@port@")},
                       PortFrom::Given,
                       "/pythonGrpc.PythonGrpc/Ping",
                       QString(),
                       "/pythonGrpc.PythonGrpc/Close"});
    }
};

// Halvern headless with its API on the given port.
class HalvernApiFloodTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void floodLeavesTheUserServed_data() { AddFloods(); }
    void floodLeavesTheUserServed()
    {
        FloodAndServe({QStringLiteral("Halvern"),
                       {QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("@port@")},
                       PortFrom::Given,
                       "/halvernApiGrpc.HalvernApiGrpc/Ping",
                       QString(),
                       "/halvernApiGrpc.HalvernApiGrpc/Close"});
    }
};

// The fusion tool's service, started for a caller who names its uuid.
class MergentServiceFloodTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void floodLeavesTheUserServed_data() { AddFloods(); }
    void floodLeavesTheUserServed()
    {
        FloodAndServe({QStringLiteral("Mergent"),
                       {QStringLiteral("--offscreen"), QStringLiteral("--console_uuid"), QStringLiteral("@uuid@")},
                       PortFrom::Reported,
                       "/mergentGrpc.MergentGrpc/GetProgress",
                       QStringLiteral("console-uuid=@uuid@"),
                       "/mergentGrpc.MergentGrpc/Close"});
    }
};

// The stand-in host mediator: its presence port.
class MediatorFloodTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void floodLeavesTheUserServed_data() { AddFloods(); }
    void floodLeavesTheUserServed()
    {
        FloodAndServe({QStringLiteral("MediatorStandin"),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-port"), QStringLiteral("0"),
                        QStringLiteral("--client-program"), QStringLiteral("/nonexistent/DruneClient")},
                       PortFrom::Printed,
                       "/hkGrpc.HkGrpc/Ping",
                       QString(),
                       std::string()});
    }
};

ZAR_TEST(PythonApiFloodTest)
ZAR_TEST(HalvernApiFloodTest)
ZAR_TEST(MergentServiceFloodTest)
ZAR_TEST(MediatorFloodTest)
#include "tst_serverfloods.moc"
