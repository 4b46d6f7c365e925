// ZpServer: a stand-in of the USB probe server for Halvern's Probe mode. It
// serves three calls of the unit-management service on loopback: GetVersion
// (which the unit client asks before any state query), GetInitState (the
// probe's state text and whether it is up) and ShutDown (after a delay in
// seconds; one longer than it can wait, some 24 days, is refused with
// success false), which it takes without a login because nothing but this
// PC can reach it. Started without
// arguments it listens on 127.0.0.1:5000, as Halvern expects; tests pass
// --port 0 and read the line
//   ZpServer ready port=<port>
// from its output.

#include "DmtGrpc.grpc.pb.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <grpcpp/grpcpp.h>

#include <unistd.h>

#include <cstdio>
#include <limits>

namespace {

class ProbeService final : public dmtGrpc::DmtGrpc::Service
{
public:
    ProbeService(QString message, bool up) : message(std::move(message)), up(up) {}

    grpc::Status GetVersion(grpc::ServerContext*, const dmtGrpc::VersionRequest*,
                            dmtGrpc::VersionReply* reply) override
    {
        reply->set_version(ZAR_CLIENT_VERSION);
        reply->set_name("Zarnith Probe Server");
        return grpc::Status::OK;
    }

    grpc::Status GetInitState(grpc::ServerContext*, const dmtGrpc::GetInitStateRequest*,
                              dmtGrpc::GetInitStateReply* reply) override
    {
        reply->set_message(message.toStdString());
        reply->set_upandrunning(up);
        return grpc::Status::OK;
    }

    grpc::Status ShutDown(grpc::ServerContext*, const dmtGrpc::ShutDownRequest* req,
                          dmtGrpc::ShutDownReply* reply) override
    {
        reply->set_pid(qint64(::getpid()));
        // The delay is in seconds; a timer holds at most INT_MAX ms, so a
        // longer one would come out as some other delay.
        if (req->delay() > std::numeric_limits<int>::max() / 1000)
            return grpc::Status::OK;
        reply->set_success(true);
        const int delayMs = qMax(0, req->delay()) * 1000;
        // Quit from the event loop once this answer is on its way.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [delayMs] { QTimer::singleShot(delayMs, [] { QCoreApplication::quit(); }); },
            Qt::QueuedConnection);
        return grpc::Status::OK;
    }

private:
    QString message;
    bool up;
};

}  // namespace

int main(int argc, char** argv)
{
    SetUpProgramProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZpServer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in USB probe server on loopback."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("5000"));
    const QCommandLineOption messageOption(QStringLiteral("message"), QStringLiteral("The probe's state text."),
                                           QStringLiteral("text"), QStringLiteral("Probe connected."));
    const QCommandLineOption downOption(QStringLiteral("no-probe"),
                                        QStringLiteral("Report no probe: not up and running."));
    parser.addOptions({portOption, messageOption, downOption});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "ZpServer: invalid port\n");
        return 1;
    }
    ProbeService service(parser.value(messageOption), !parser.isSet(downOption));
    int boundPort = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &boundPort);
    builder.RegisterService(&service);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || boundPort == 0) {
        std::fprintf(stderr, "ZpServer: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("ZpServer ready port=%d\n", boundPort);
    std::fflush(stdout);
    const int code = app.exec();
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    return code;
}
