// The fusion service as the orchestration program meets it: a real Mergent
// process started with a console uuid, serving on loopback on a port of the
// pool, reporting that port to its parent and to the host mediator, driven
// by a gRPC client on good and on refused requests.
#include "../MgTestUtil.h"
#include "CallerUuidShapes.h"
#include "MgProgramRun.h"
#include "OtherUser.h"
#include "ZarTest.h"

#include "common/CallerUuid.h"
#include "common/TcpSocketTable.h"

#include "mergent/MergentGrpcIntf.h"
#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/OutputGenerationWidget.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "standins/mediator/MediatorStandin.h"

#include "Mediator.grpc.pb.h"
#include "Mergent.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QUuid>

#include <memory>

#include <unistd.h>

using namespace MgTestUtil;

namespace {

// The addresses the process listens on at the port.
QStringList ListeningAddresses(qint64 pid, int port)
{
    QSet<quint64> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.contains(QLatin1String("socket:[")))
            inodes.insert(target.section(QLatin1Char('['), 1).chopped(1).toULongLong());
    }
    QStringList addresses;
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const TcpSocketEntry& entry : TcpSocketTable::ParseProcTable(file.readAll())) {
            if (entry.state != TcpSocketTable::Listen || entry.localPort != port || !inodes.contains(entry.inode))
                continue;
            // gRPC binds an IPv4 address through an IPv6 socket.
            bool isIpv4 = false;
            const quint32 ipv4 = entry.localAddress.toIPv4Address(&isIpv4);
            addresses << (isIpv4 ? QHostAddress(ipv4) : entry.localAddress).toString();
        }
    }
    return addresses;
}

// A file of the process in /proc (its command line, NUL-separated words).
QByteArray ProcText(qint64 pid, const char* what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int MiB = 1024 * 1024;

bool IsFree(quint16 port)
{
    QTcpServer v4;
    return v4.listen(QHostAddress::LocalHost, port);
}

// A process that ended but was not reaped yet counts as ended.
bool IsRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
}

// One Mergent process in service mode, as the orchestration program starts
// it: --offscreen --console_uuid <uuid>, with its pool in a folder of its
// own, serving on loopback, announcing itself to the given mediator.
class ServiceProcess
{
public:
    ServiceProcess(const QString& name, quint16 mediatorPort) : uuid(QUuid::createUuid()), caller(QUuid::createUuid())
    {
        run = ZarTest::ScratchDir() + QLatin1Char('/') + name + QStringLiteral("/run");
        QDir().mkpath(run);
        QDir().mkpath(run + QStringLiteral("/../cfg"));
        this->mediatorPort = mediatorPort;
    }
    ~ServiceProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString PoolFile() const { return QDir::cleanPath(run + QStringLiteral("/../cfg/TcpPorts.cfg")); }
    // Lists every pool port but the given ones as held by this (running)
    // test process.
    void HoldPoolBut(const QList<int>& free) const
    {
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        QByteArray lines;
        for (int port = TcpPortPoolFirst; port <= TcpPortPoolLast; ++port) {
            if (!free.contains(port))
                lines += QByteArray::number(port) + ' ' + pid + '\n';
        }
        WriteFile(PoolFile(), lines);
    }

    // Starts the program and waits for the port it writes back; false when
    // the program did not start. fileSizeLimit as for StartMergent.
    bool Start(qint64 fileSizeLimit = 0)
    {
        const QString name = uuid.toString(QUuid::WithoutBraces);
        if (!parent.listen(name))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (testListenHost)
            env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
        else
            env.remove(QStringLiteral("ZAR_TEST_LISTEN_HOST"));
        env.insert(QStringLiteral("ZAR_TEST_MEDIATOR_PORT"), QString::number(mediatorPort));
        if (handOver)
            CallerUuid::HandTo(env, caller, otherMachines);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(run);
        process.setProcessChannelMode(QProcess::MergedChannels);
        MgProgramRun::StartMergent(process, {QStringLiteral("--offscreen"), QStringLiteral("--console_uuid"), name},
                                   fileSizeLimit);
        if (!process.waitForStarted(10000))
            return false;
        // The program connects, writes the digits and hangs up; a failed
        // start writes nothing and ends.
        if (!ZarTest::WaitFor([&] { return parent.hasPendingConnections() || process.state() == QProcess::NotRunning; },
                              30000) ||
            !parent.hasPendingConnections())
            return true;
        QLocalSocket* socket = parent.nextPendingConnection();
        ZarTest::WaitFor(
            [&] {
                reported += socket->readAll();
                return socket->state() == QLocalSocket::UnconnectedState;
            },
            30000);
        reported += socket->readAll();
        return true;
    }

    int Port() const { return reported.toInt(); }
    bool Ends(int ms = 30000)
    {
        return ZarTest::WaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }

    template <typename Context>
    void Identify(Context& context, const QString& text) const
    {
        context.AddMetadata(MergentGrpcIntf::CallerUuidKey, text.toStdString());
    }

    std::unique_ptr<mergentGrpc::MergentGrpc::Stub> Client() const
    {
        auto channel = grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(Port()).toStdString(),
                                           grpc::InsecureChannelCredentials());
        return mergentGrpc::MergentGrpc::NewStub(channel);
    }

    static constexpr int TcpPortPoolFirst = 7002;
    static constexpr int TcpPortPoolLast = 7129;

    QUuid uuid;
    // As the suite's programs start it: the uuid its callers name handed
    // over in the environment (the command line's uuid then only names the
    // socket of the port report), for callers on other machines or not.
    bool handOver = false;
    QUuid caller;
    bool otherMachines = false;
    // Tests keep the program on loopback (ZAR_TEST_LISTEN_HOST).
    bool testListenHost = true;
    QString run;
    quint16 mediatorPort = 0;
    QLocalServer parent;
    QProcess process;
    QByteArray reported;
};

// Streams text as the orchestration program does: an empty start message,
// then chunks of at most chunkSize bytes.
grpc::Status Stream(mergentGrpc::MergentGrpc::Stub* stub, const QString& uuidText, const QByteArray& text,
                    bool withStart, mergentGrpc::Success* reply, int chunkSize = MiB)
{
    grpc::ClientContext context;
    if (!uuidText.isNull())
        context.AddMetadata(MergentGrpcIntf::CallerUuidKey, uuidText.toStdString());
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    auto writer = stub->LoadProjectFile(&context, reply);
    mergentGrpc::LoadProjectFileRequest message;
    if (withStart) {
        message.set_startoffile(true);
        writer->Write(message);
    }
    for (int at = 0; at < text.size(); at += chunkSize) {
        mergentGrpc::LoadProjectFileRequest chunk;
        chunk.set_startoffile(false);
        chunk.set_data(text.constData() + at, size_t(std::min(chunkSize, int(text.size()) - at)));
        writer->Write(chunk);
    }
    writer->WritesDone();
    return writer->Finish();
}

template <typename Call>
grpc::Status Unary(const QString& uuidText, Call call)
{
    grpc::ClientContext context;
    if (!uuidText.isNull())
        context.AddMetadata(MergentGrpcIntf::CallerUuidKey, uuidText.toStdString());
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    return call(&context);
}

}  // namespace

class MergentServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(mediator.Start()); }

    void init()
    {
        static int run = 0;
        dir = ZarTest::ScratchDir() + QStringLiteral("/service%1").arg(++run);
        QVERIFY(QDir().mkpath(dir));
        RawCapturePlan a;
        a.signalList = {{QStringLiteral("cnt"), 8, 0}};
        a.samplesPerCapture = 1000;
        QByteArray recA;
        for (int n = 0; n < 1000; ++n)
            recA += char(n & 0xFF), recA += char(0);
        pathA = WriteCapture(dir + QStringLiteral("/unitA"), a, recA, 1000);
        RawCapturePlan b;
        b.signalList = {{QStringLiteral("data"), 12, 0}};
        b.samplesPerCapture = 800;
        QByteArray recB;
        for (int n = 0; n < 800; ++n)
            recB += char((n * 3) & 0xFF), recB += char(((n * 3) >> 8) & 0x0F);
        pathB = WriteCapture(dir + QStringLiteral("/unitB"), b, recB, 1100);
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty());
    }

    // The whole session of the orchestration program: port reported to
    // the parent and the mediator, the configuration streamed in 1 MiB
    // chunks, a run polled to its end, and Close ending the process.
    void sessionLoadsRunsAndCloses()
    {
        ServiceProcess service(QStringLiteral("session"), mediator.Port());
        QVERIFY(service.Start());
        const int port = service.Port();
        QVERIFY2(port >= 7002 && port <= 7129 + MergentGrpcIntf::MaxPortIncrements, service.reported.constData());
        QCOMPARE(service.reported, QByteArray::number(port));
        QVERIFY(ZarTest::WaitFor([&] { return Announced(service.uuid) == port; }, 10000));

        auto stub = service.Client();
        const QString uuidText = service.uuid.toString(QUuid::WithoutBraces);

        // Before any run: not running, no error, both error fields present.
        mergentGrpc::ProgressReply progress;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); }).ok());
        QVERIFY(!progress.isrunning());
        QCOMPARE(progress.progress(), 0);
        QVERIFY(progress.has_errcode());
        QVERIFY(progress.has_errmsg());
        QCOMPARE(progress.errcode(), 0);
        QCOMPARE(progress.errmsg(), std::string());

        // The configuration spans several chunks (a comment pads it), so
        // the file loads only when the chunks are joined in order.
        const QByteArray text = ConfigText(2 * MiB + 12345);
        QVERIFY(text.size() > 2 * MiB);
        mergentGrpc::Success loaded;
        QVERIFY(Stream(stub.get(), uuidText, text, true, &loaded).ok());
        QVERIFY(loaded.success());

        mergentGrpc::Success ran;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Run(c, {}, &ran); }).ok());
        QVERIFY(ran.success());
        // Polled until the run has ended (its last step says so).
        QVERIFY(ZarTest::WaitFor(
            [&] {
                progress.Clear();
                Unary(uuidText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); });
                return !progress.isrunning() && progress.progressmessage() == "Done";
            },
            60000));
        QCOMPARE(progress.progress(), 100);
        QCOMPARE(progress.errcode(), 0);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(dir + QStringLiteral("/out.sdf"))), 0);
        QCOMPARE(sdf.SignalById(1)->name, QStringLiteral("A/cnt"));
        QCOMPARE(sdf.SignalById(2)->name, QStringLiteral("B/data"));
        QCOMPARE(sdf.NrOfSamples(), 800u);

        mergentGrpc::Success closed;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(closed.success());
        QVERIFY(service.Ends());
        QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.process.exitCode(), 0);
    }

    // Under a file size limit, as on a full disk: a configuration that
    // outgrows it is refused, and a run whose output outgrows it ends, each
    // with the system's reason on a line of its own in the reply; no output
    // is left and the tool serves on.
    void fullDiskFailuresCarryTheReason()
    {
        ServiceProcess service(QStringLiteral("fulldisk"), mediator.Port());
        QVERIFY(service.Start(2048));
        QVERIFY2(service.Port() > 0, service.process.readAll().constData());
        auto stub = service.Client();
        const QString uuidText = service.uuid.toString(QUuid::WithoutBraces);

        mergentGrpc::Success loaded;
        QVERIFY(Stream(stub.get(), uuidText, ConfigText(64 * 1024), true, &loaded).ok());
        QVERIFY(!loaded.success());
        QCOMPARE(QString::fromStdString(loaded.errmsg()),
                 QStringLiteral("Failed to write to output file.\nFile too large"));

        const QByteArray text = ConfigText(0);
        QVERIFY(text.size() < 2048);
        QVERIFY(Stream(stub.get(), uuidText, text, true, &loaded).ok());
        QVERIFY(loaded.success());
        mergentGrpc::Success ran;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Run(c, {}, &ran); }).ok());
        QVERIFY(ran.success());
        mergentGrpc::ProgressReply progress;
        QVERIFY(ZarTest::WaitFor(
            [&] {
                progress.Clear();
                Unary(uuidText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); });
                return !progress.isrunning() && progress.errcode() != 0;
            },
            60000));
        QCOMPARE(QString::fromStdString(progress.errmsg()),
                 QStringLiteral("Failed to write to file '%1/out.sdf'.\nFile too large").arg(dir));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));

        mergentGrpc::Success closed;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // A configuration streamed cut short does not read: a run after it
    // fuses nothing (neither the part before the cut nor an empty page),
    // the progress names the reason, the earlier output stays whole; a
    // whole configuration streamed next runs again.
    void configurationThatDoesNotReadIsNotRun()
    {
        ServiceProcess service(QStringLiteral("cut"), mediator.Port());
        QVERIFY(service.Start());
        auto stub = service.Client();
        const QString uuidText = service.uuid.toString(QUuid::WithoutBraces);
        const auto runToEnd = [&](mergentGrpc::ProgressReply* progress) {
            mergentGrpc::Success ran;
            if (!Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Run(c, {}, &ran); }).ok())
                return false;
            return ZarTest::WaitFor(
                [&] {
                    progress->Clear();
                    Unary(uuidText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, progress); });
                    return !progress->isrunning() && (progress->progressmessage() == "Done" ||
                                                      progress->progressmessage() == "Generation failed");
                },
                60000);
        };
        const QByteArray whole = ConfigText(0);
        mergentGrpc::Success loaded;
        mergentGrpc::ProgressReply progress;
        QVERIFY(Stream(stub.get(), uuidText, whole, true, &loaded).ok());
        QVERIFY(runToEnd(&progress));
        QCOMPARE(progress.progressmessage(), std::string("Done"));
        const QByteArray output = MgProgramRun::ReadAll(dir + QStringLiteral("/out.sdf"));
        QVERIFY(!output.isEmpty());

        // Cut inside the output's signals: the inputs before it are whole.
        const QByteArray cut = whole.left(whole.indexOf("<Signal name=\"data\""));
        QVERIFY(Stream(stub.get(), uuidText, cut, true, &loaded).ok());
        QVERIFY(loaded.success());
        QVERIFY(runToEnd(&progress));
        QCOMPARE(progress.progressmessage(), std::string("Generation failed"));
        QCOMPARE(quint32(progress.errcode()), MgCode::ConfigRead);
        QVERIFY2(QString::fromStdString(progress.errmsg()).startsWith(QStringLiteral("Failed to read configuration file '")),
                 progress.errmsg().c_str());
        QVERIFY2(QString::fromStdString(progress.errmsg()).contains(QStringLiteral("Premature end of document.")),
                 progress.errmsg().c_str());
        QCOMPARE(MgProgramRun::ReadAll(dir + QStringLiteral("/out.sdf")), output);

        QVERIFY(Stream(stub.get(), uuidText, whole, true, &loaded).ok());
        QVERIFY(runToEnd(&progress));
        QVERIFY2(progress.progressmessage() == "Done", progress.errmsg().c_str());
        QCOMPARE(progress.errcode(), 0);

        mergentGrpc::Success closed;
        QVERIFY(Unary(uuidText, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // Without a start message nothing is written: the failure travels in
    // the reply, with the status OK.
    void streamWithoutStartIsRefused()
    {
        ServiceProcess service(QStringLiteral("nostart"), mediator.Port());
        QVERIFY(service.Start());
        auto stub = service.Client();
        mergentGrpc::Success reply;
        QVERIFY(Stream(stub.get(), service.uuid.toString(), ConfigText(0), false, &reply).ok());
        QVERIFY(!reply.success());
        QCOMPARE(quint32(reply.errcode()), 0x81003007u);
        QCOMPARE(reply.errmsg(), std::string("Failed to open output file."));
    }

    // A caller that does not name the uuid the tool was started with is
    // refused on every call, and nothing happens: no run starts, no file
    // is loaded, Close does not end the tool.
    void callersWithoutTheUuidAreRefused()
    {
        ServiceProcess service(QStringLiteral("refused"), mediator.Port());
        QVERIFY(service.Start());
        auto stub = service.Client();
        const QStringList wrongCallers = {QString(), QString(""), QStringLiteral("not a uuid"),
                                          QUuid::createUuid().toString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}")};
        for (const QString& caller : wrongCallers) {
            mergentGrpc::Success success;
            mergentGrpc::ProgressReply progress;
            QCOMPARE(Unary(caller, [&](grpc::ClientContext* c) { return stub->Run(c, {}, &success); }).error_code(),
                     grpc::StatusCode::PERMISSION_DENIED);
            QCOMPARE(Unary(caller, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); }).error_code(),
                     grpc::StatusCode::PERMISSION_DENIED);
            QCOMPARE(Stream(stub.get(), caller, ConfigText(0), true, &success).error_code(),
                     grpc::StatusCode::PERMISSION_DENIED);
            QCOMPARE(Unary(caller, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &success); }).error_code(),
                     grpc::StatusCode::PERMISSION_DENIED);
            QVERIFY(!success.success());
        }
        // Two values of which one is wrong: refused too.
        {
            grpc::ClientContext context;
            context.AddMetadata(MergentGrpcIntf::CallerUuidKey, service.uuid.toString().toStdString());
            context.AddMetadata(MergentGrpcIntf::CallerUuidKey, QUuid::createUuid().toString().toStdString());
            mergentGrpc::Success success;
            QCOMPARE(stub->Close(&context, {}, &success).error_code(), grpc::StatusCode::PERMISSION_DENIED);
        }
        QCOMPARE(service.process.state(), QProcess::Running);
        // The right caller (with braces too) sees that nothing ran.
        mergentGrpc::ProgressReply progress;
        QVERIFY(Unary(service.uuid.toString(), [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); })
                    .ok());
        QVERIFY(!progress.isrunning());
        QCOMPARE(progress.errcode(), 0);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out.sdf")));
        mergentGrpc::Success closed;
        QVERIFY(Unary(service.uuid.toString(), [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // Only the whole uuid is served: a value that merely starts with it (a
    // further digit, a second uuid, a long tail) is refused like any other.
    void onlyTheWholeUuidIsServed()
    {
        ServiceProcess service(QStringLiteral("uuid-shapes"), mediator.Port());
        QVERIFY(service.Start());
        auto stub = service.Client();
        for (const ZarTest::CallerUuidShape& shape : ZarTest::CallerUuidShapes(service.uuid)) {
            mergentGrpc::ProgressReply progress;
            const grpc::Status status =
                Unary(shape.value, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); });
            if (shape.served)
                QVERIFY2(status.ok(), shape.name);
            else
                QVERIFY2(status.error_code() == grpc::StatusCode::PERMISSION_DENIED, shape.name);
            // A refused Close leaves the tool serving.
            if (!shape.served) {
                mergentGrpc::Success closed;
                QCOMPARE(Unary(shape.value, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); })
                             .error_code(),
                         grpc::StatusCode::PERMISSION_DENIED);
                QCOMPARE(service.process.state(), QProcess::Running);
            }
        }
        mergentGrpc::Success closed;
        QVERIFY(Unary(service.uuid.toString(), [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // Started as Halvern starts it on this machine, the uuid its calls name
    // handed over in its environment: the uuid is nowhere on its command
    // line, where every account reads it, and the command line's uuid is
    // no key; it listens on loopback only; and another account of this
    // machine is refused whatever uuid it names, on every kind of call,
    // while the tool goes on serving its starter. Started by a host mediator
    // for other machines, another account of this machine is refused too.
    void handedOverUuidServesItsStarterOnly_data()
    {
        QTest::addColumn<bool>("otherMachines");
        QTest::newRow("Halvern on this machine") << false;
        QTest::newRow("a host mediator for other machines") << true;
    }
    void handedOverUuidServesItsStarterOnly()
    {
        QFETCH(bool, otherMachines);
        ServiceProcess service(QStringLiteral("handed-over-%1").arg(otherMachines), mediator.Port());
        service.handOver = true;
        service.otherMachines = otherMachines;
        // Where it listens is its own choice here: on loopback for Halvern.
        service.testListenHost = otherMachines;
        QVERIFY(service.Start());
        const int port = service.Port();
        QVERIFY2(port > 0, service.process.readAll().constData());
        const QString callerText = service.caller.toString(QUuid::WithoutBraces);
        const qint64 pid = service.process.processId();
        QVERIFY(!ProcText(pid, "cmdline").contains(callerText.toLatin1()));
        QVERIFY(ProcText(pid, "cmdline").contains(service.uuid.toString(QUuid::WithoutBraces).toLatin1()));
        if (!otherMachines)
            QCOMPARE(ListeningAddresses(pid, port), QStringList{QStringLiteral("127.0.0.1")});

        auto stub = service.Client();
        mergentGrpc::ProgressReply progress;
        QVERIFY(Unary(callerText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); }).ok());
        QCOMPARE(Unary(service.uuid.toString(QUuid::WithoutBraces),
                       [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); })
                     .error_code(),
                 grpc::StatusCode::PERMISSION_DENIED);

        if (::geteuid() == 0) {
            const QString target = QStringLiteral("127.0.0.1:%1").arg(port);
            const QString named = QStringLiteral("%1=%2").arg(QLatin1String(CallerUuid::Key), callerText);
            for (const char* method : {"/mergentGrpc.MergentGrpc/LoadProjectFile", "/mergentGrpc.MergentGrpc/Run",
                                       "/mergentGrpc.MergentGrpc/GetProgress", "/mergentGrpc.MergentGrpc/Close"})
                QCOMPARE(ZarTest::CallAsUser(65534, target, QLatin1String(method), named),
                         int(grpc::StatusCode::PERMISSION_DENIED));
            QCOMPARE(service.process.state(), QProcess::Running);
        } else {
            qInfo("not root: no call of another account is made");
        }
        QVERIFY(Unary(callerText, [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); }).ok());
        QVERIFY(!progress.isrunning());
        mergentGrpc::Success closed;
        QVERIFY(Unary(callerText, [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
        const QByteArray said = service.process.readAll();
        QVERIFY2(!said.contains(callerText.toLatin1()), said.constData());
    }

    // Started by a program from outside the suite, the uuid on the command
    // line alone: its callers name it, and another account of this machine
    // that read it there is still refused.
    void commandLineUuidRefusesOtherAccounts()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's call made by another user.");
        ServiceProcess service(QStringLiteral("command-line-uuid"), mediator.Port());
        QVERIFY(service.Start());
        const QString target = QStringLiteral("127.0.0.1:%1").arg(service.Port());
        const QString named =
            QStringLiteral("%1=%2").arg(QLatin1String(CallerUuid::Key), service.uuid.toString(QUuid::WithoutBraces));
        QCOMPARE(ZarTest::CallAsUser(65534, target, QStringLiteral("/mergentGrpc.MergentGrpc/Close"), named),
                 int(grpc::StatusCode::PERMISSION_DENIED));
        QCOMPARE(service.process.state(), QProcess::Running);
        auto stub = service.Client();
        mergentGrpc::Success closed;
        QVERIFY(Unary(service.uuid.toString(), [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // Another program serves the port the pool gives: the service ends up
    // on the port above it and reports that one.
    void poolPortHeldByAnotherProgramMovesUp()
    {
        int port = 0;
        // From the top of the pool: parallel runs take ports from its bottom.
        for (int candidate = 7120; candidate >= 7002 && port == 0; --candidate) {
            if (IsFree(quint16(candidate)) && IsFree(quint16(candidate + 1)))
                port = candidate;
        }
        QVERIFY(port != 0);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
        ServiceProcess service(QStringLiteral("moved"), mediator.Port());
        service.HoldPoolBut({port});
        QVERIFY(service.Start());
        QCOMPARE(service.Port(), port + 1);
        QVERIFY(ZarTest::WaitFor([&] { return Announced(service.uuid) == port + 1; }, 10000));
        mergentGrpc::Success closed;
        auto stub = service.Client();
        QVERIFY(Unary(service.uuid.toString(), [&](grpc::ClientContext* c) { return stub->Close(c, {}, &closed); }).ok());
        QVERIFY(service.Ends());
    }

    // With every pool port held the tool cannot serve: it tells the
    // mediator port 0, reports nothing to its parent and ends by itself.
    void fullPoolEndsTheTool()
    {
        ServiceProcess service(QStringLiteral("full"), mediator.Port());
        service.HoldPoolBut({});
        QVERIFY(service.Start());
        QVERIFY(service.reported.isEmpty());
        QVERIFY(service.Ends());
        QCOMPARE(service.process.exitCode(), 0);
        QCOMPARE(Announced(service.uuid), 0);
    }

    // On another host the host mediator starts the tool with the caller's
    // client uuid handed over in its environment, which the caller then
    // names in its calls; the tool announces itself under the name of its
    // command line, never under the uuid its callers name. Stopping the
    // mediator ends the tool.
    void startedThroughTheMediator()
    {
        MediatorStandin host;
        host.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"));
        QVERIFY(host.Start(QStringLiteral("127.0.0.1"), 0, 0));
        // The started tool inherits the folder (its pool) and the loopback
        // settings of this process.
        const QString run = ZarTest::ScratchDir() + QStringLiteral("/mediated/run");
        QVERIFY(QDir().mkpath(run) && QDir().mkpath(run + QStringLiteral("/../cfg")));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(run);
        qputenv("ZAR_TEST_LISTEN_HOST", "127.0.0.1");
        qputenv("ZAR_TEST_MEDIATOR_PORT", QByteArray::number(host.Port()));

        const std::string client = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        auto mediatorStub = hkGrpc::HkGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(host.HostPort()).toStdString(), grpc::InsecureChannelCredentials()));
        hkGrpc::Client request;
        request.set_clientuuid(client);
        hkGrpc::Success connected;
        hkGrpc::ClientPort started;
        grpc::Status startStatus;
        {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            mediatorStub->ClientConnect(&context, request, &connected);
        }
        {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(90));
            startStatus = mediatorStub->StartMergent(&context, request, &started);
        }
        QDir::setCurrent(previous);
        qunsetenv("ZAR_TEST_LISTEN_HOST");
        qunsetenv("ZAR_TEST_MEDIATOR_PORT");
        QVERIFY2(startStatus.ok(), startStatus.error_message().c_str());
        const int port = started.portnr();
        QVERIFY(port > 0);
        QString announcedAs;
        QVERIFY(ZarTest::WaitFor(
            [&] {
                for (const MediatorStandin::Presence& p : host.Announcements())
                    if (int(p.port) == port)
                        announcedAs = p.uuid;
                return !announcedAs.isEmpty();
            },
            10000));
        QVERIFY(!QUuid(announcedAs).isNull());
        QVERIFY(QUuid(announcedAs) != QUuid(QString::fromStdString(client)));
        QCOMPARE(Announced(QUuid(QString::fromStdString(client)), host), -1);

        auto stub = mergentGrpc::MergentGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
        mergentGrpc::ProgressReply progress;
        QVERIFY(Unary(QString::fromStdString(client), [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); })
                    .ok());
        QCOMPARE(Unary(QString(), [&](grpc::ClientContext* c) { return stub->GetProgress(c, {}, &progress); }).error_code(),
                 grpc::StatusCode::PERMISSION_DENIED);

        const QList<qint64> pids = host.StartedProcesses();
        QCOMPARE(pids.size(), 1);
        host.Stop();
        QVERIFY(ZarTest::WaitFor([&] { return !IsRunning(pids.first()); }, 30000));
    }

    void callerCheck_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("allowed");
        const QString id = QStringLiteral("9b2f7c1e-3d4a-4e5f-8a6b-7c8d9e0f1a2b");
        QTest::newRow("same uuid") << id << id << true;
        QTest::newRow("braces on either side") << QStringLiteral("{%1}").arg(id) << id << true;
        QTest::newRow("upper case digits") << id << id.toUpper() << true;
        QTest::newRow("other uuid") << id << QStringLiteral("9b2f7c1e-3d4a-4e5f-8a6b-7c8d9e0f1a2c") << false;
        QTest::newRow("empty value") << id << QString() << false;
        QTest::newRow("not a uuid") << id << QStringLiteral("9b2f7c1e") << false;
        QTest::newRow("started without a valid uuid accepts nobody") << QStringLiteral("abc") << QString() << false;
        QTest::newRow("null uuid given to a null start") << QString() << QUuid().toString() << false;
        for (const ZarTest::CallerUuidShape& shape : ZarTest::CallerUuidShapes(QUuid(id)))
            QTest::newRow(shape.name) << id << shape.value << shape.served;
    }
    void callerCheck()
    {
        QFETCH(QString, expected);
        QFETCH(QString, given);
        QFETCH(bool, allowed);
        QCOMPARE(MergentGrpcIntf::CallerAllowed(QUuid(expected), given), allowed);
    }

    void offsetsListing_data()
    {
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<int>("master");
        QTest::addColumn<QString>("listing");
        QTest::newRow("master first, then ascending, wrapping round")
            << QList<qint64>{40, 0, -25} << 1 << QStringLiteral("Cross-trigger offsets:\n\t0 (Master)\n\t40\n\t-25");
        QTest::newRow("without a master in ascending order")
            << QList<qint64>{40, 10, -25} << -1 << QStringLiteral("Cross-trigger offsets:\n\t-25\n\t10\n\t40");
        QTest::newRow("master already lowest") << QList<qint64>{5, 0} << 1 << QStringLiteral("Cross-trigger offsets:\n\t0 (Master)\n\t5");
    }
    void offsetsListing()
    {
        QFETCH(QList<qint64>, offsets);
        QFETCH(int, master);
        QFETCH(QString, listing);
        QMap<QString, AlignmentEntry> map;
        for (int i = 0; i < offsets.size(); ++i) {
            AlignmentEntry entry;
            entry.masterOffsetNs = offsets.at(i);
            entry.master = i == master;
            map.insert(QStringLiteral("/f%1.rawi").arg(i), entry);
        }
        QCOMPARE(OutputGenerationWidget::OffsetsListing(map), listing);
    }

private:
    // The port the mediator was told for uuid; -1 when it heard nothing.
    int Announced(const QUuid& uuid) const { return Announced(uuid, mediator); }
    static int Announced(const QUuid& uuid, const MediatorStandin& to)
    {
        for (const MediatorStandin::Presence& p : to.Announcements()) {
            if (p.uuid == uuid.toString(QUuid::WithoutBraces))
                return int(p.port);
        }
        return -1;
    }

    // A configuration of both inputs, every signal selected, written to
    // out.sdf; padding bytes of comment after the root element. The tool
    // loads it from a temporary file, so its paths are written relative to
    // the temporary folder.
    QByteArray ConfigText(int padding) const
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
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        QString text = MgConfigFile::ToString(config, QDir::tempPath() + QStringLiteral("/streamed.mgc"));
        if (padding > 0) {
            const int root = text.indexOf(QLatin1Char('>'), text.indexOf(QStringLiteral("<Mergent")));
            text.insert(root + 1, QStringLiteral("<!--%1-->").arg(QString(padding, QLatin1Char('x'))));
        }
        return text.toUtf8();
    }

    MediatorStandin mediator;
    QString dir;
    QString pathA;
    QString pathB;
};

ZAR_TEST(MergentServiceTest)
#include "tst_mergentservice.moc"
