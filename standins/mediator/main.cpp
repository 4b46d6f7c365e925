// MediatorStandin: the host mediator of a unit's host for development runs.
// It listens on 127.0.0.1, or the address --address names (another
// loopback address plays another host on this machine): on port 7000
// (--port) the main program and the fusion tool announce the ports of their
// API servers; on port 7001 (--host-port) Halvern asks it to start a unit
// client (the client edition beside this program, or --client-program) or a
// fusion tool (Mergent beside it, or --mergent-program). The programs it
// starts serve on its address, where Halvern reaches them, and announce
// themselves to its port. When it stops (SIGTERM, SIGINT, SIGHUP) it ends
// the programs it started: asked first, killed after --end-wait ms; killed
// itself, it takes them with it (their parent-death signal). It prints:
//   MediatorStandin host port=<host port>
//   MediatorStandin ready port=<port>
//   HostPresence uuid=<uuid> port=<port>

#include "MediatorStandin.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>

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

// An interrupt, a termination request or a hang-up (its terminal closed, a
// service manager's reload) ends the event loop, so that the mediator ends
// the programs it started on its way out: killed by the signal's default,
// it left them running.
void QuitOnStopSignals(QCoreApplication& app)
{
    if (::pipe2(stopPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// gRPC's form of an address: an IPv6 one in brackets.
QString GrpcHost(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address.toString())
                                                                : address.toString();
}

// Why the mediator could not listen: the port or ports of the two that
// cannot be bound on the address, each with the system's reason (a port of
// 0 is one the system chooses, which is never taken).
QString ListenProblem(const QHostAddress& address, uint port, uint hostPort)
{
    const QString where = GrpcHost(address);
    if (port != 0 && port == hostPort)
        return QStringLiteral("cannot listen on %1:%2 twice: --port and --host-port must differ").arg(where).arg(port);
    QStringList problems;
    for (const uint candidate : {port, hostPort}) {
        QTcpServer probe;
        if (probe.listen(address, quint16(candidate)))
            continue;
        const QString problem = QStringLiteral("%1:%2 (%3)").arg(where).arg(candidate).arg(probe.errorString());
        if (!problems.contains(problem))
            problems << problem;
    }
    if (problems.isEmpty())
        return QStringLiteral("cannot listen on %1:%2 and %3").arg(where).arg(port).arg(hostPort);
    return QStringLiteral("cannot listen on ") + problems.join(QStringLiteral(" or "));
}

// What a started program is told of its host: the address it serves on,
// which is the mediator's own, and the mediator's port for its
// announcement. A value the mediator's own environment gives is kept.
QStringList HostEnvironment(const QString& listenHost, quint16 presencePort)
{
    QStringList variables;
    if (!qEnvironmentVariableIsSet("ZAR_TEST_LISTEN_HOST"))
        variables << QStringLiteral("ZAR_TEST_LISTEN_HOST=") + listenHost;
    if (!qEnvironmentVariableIsSet("ZAR_TEST_MEDIATOR_PORT"))
        variables << QStringLiteral("ZAR_TEST_MEDIATOR_PORT=%1").arg(presencePort);
    return variables;
}

}  // namespace

int main(int argc, char** argv)
{
    SetUpProgramProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MediatorStandin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host mediator on a local address."));
    parser.addHelpOption();
    const QCommandLineOption addressOption(
        QStringLiteral("address"), QStringLiteral("Address to listen on; the programs it starts serve there too."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    parser.addOption(addressOption);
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

    QHostAddress address;
    if (!address.setAddress(parser.value(addressOption))) {
        std::fprintf(stderr, "MediatorStandin: invalid address %s\n", qPrintable(parser.value(addressOption)));
        return 1;
    }
    const QString listenHost = GrpcHost(address);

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
    if (!mediator.Start(listenHost, quint16(port), int(hostPort))) {
        std::fprintf(stderr, "MediatorStandin: %s\n", qPrintable(ListenProblem(address, port, hostPort)));
        return 1;
    }
    // The port is known once it listens (one the system chose).
    mediator.SetClientEnvironment(HostEnvironment(listenHost, mediator.Port()));
    std::printf("MediatorStandin host port=%u\n", mediator.HostPort());
    std::printf("MediatorStandin ready port=%u\n", mediator.Port());
    std::fflush(stdout);
    const int code = app.exec();
    mediator.Stop();
    return code;
}
