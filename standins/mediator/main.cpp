// MediatorStandin: the host mediator of this machine for development runs.
// It listens on 127.0.0.1: on port 7000 (--port) the main program and the
// fusion tool announce the ports of their API servers; on port 7001
// (--host-port) Halvern asks it to start a unit client (the client edition
// beside this program, or --client-program) or a fusion tool (Mergent
// beside it, or --mergent-program). When it stops (SIGTERM, SIGINT) it ends
// the programs it started: asked first, killed after --end-wait ms. It
// prints:
//   MediatorStandin host port=<host port>
//   MediatorStandin ready port=<port>
//   HostPresence uuid=<uuid> port=<port>

#include "MediatorStandin.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    (void)!::write(stopPipe[1], &byte, 1);
}

// An interrupt or a termination request ends the event loop, so that the
// mediator ends the programs it started on its way out: killed by the
// signal's default, it left them running.
void QuitOnStopSignals(QCoreApplication& app)
{
    if (::pipe2(stopPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MediatorStandin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host mediator on the local address."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("7000"));
    parser.addOption(portOption);
    const QCommandLineOption hostPortOption(QStringLiteral("host-port"),
                                            QStringLiteral("Port Halvern starts programs through (0: any free port)."),
                                            QStringLiteral("port"), QStringLiteral("7001"));
    parser.addOption(hostPortOption);
    const QString binDir = QCoreApplication::applicationDirPath();
    const QCommandLineOption clientOption(QStringLiteral("client-program"),
                                          QStringLiteral("The unit-client program StartNewHost starts."),
                                          QStringLiteral("path"), binDir + QStringLiteral("/DruneClient"));
    parser.addOption(clientOption);
    const QCommandLineOption mergentOption(QStringLiteral("mergent-program"),
                                           QStringLiteral("The fusion tool StartMergent starts."),
                                           QStringLiteral("path"), binDir + QStringLiteral("/Mergent"));
    parser.addOption(mergentOption);
    const QCommandLineOption endWaitOption(
        QStringLiteral("end-wait"),
        QStringLiteral("Milliseconds a started program asked to end may take before it is killed."),
        QStringLiteral("ms"), QString::number(MediatorStandin::DefaultEndWaitMs));
    parser.addOption(endWaitOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 0xFFFF) {
        std::fprintf(stderr, "MediatorStandin: invalid port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    const uint hostPort = parser.value(hostPortOption).toUInt(&ok);
    if (!ok || hostPort > 0xFFFF) {
        std::fprintf(stderr, "MediatorStandin: invalid port %s\n", qPrintable(parser.value(hostPortOption)));
        return 1;
    }

    const int endWait = parser.value(endWaitOption).toInt(&ok);
    if (!ok || endWait < 0) {
        std::fprintf(stderr, "MediatorStandin: invalid time %s\n", qPrintable(parser.value(endWaitOption)));
        return 1;
    }

    QuitOnStopSignals(app);
    MediatorStandin mediator;
    mediator.SetEndWaitMs(endWait);
    mediator.SetPresenceCallback([](const MediatorStandin::Presence& presence) {
        std::printf("HostPresence uuid=%s port=%u\n", qPrintable(presence.uuid), presence.port);
        std::fflush(stdout);
    });
    mediator.SetClientProgram(parser.value(clientOption));
    mediator.SetMergentProgram(parser.value(mergentOption));
    if (!mediator.Start(QStringLiteral("127.0.0.1"), quint16(port), int(hostPort))) {
        std::fprintf(stderr, "MediatorStandin: cannot listen on 127.0.0.1:%u and %u\n", port, hostPort);
        return 1;
    }
    std::printf("MediatorStandin host port=%u\n", mediator.HostPort());
    std::printf("MediatorStandin ready port=%u\n", mediator.Port());
    std::fflush(stdout);
    const int code = app.exec();
    mediator.Stop();
    return code;
}
