// MediatorStandin: the host mediator of this machine for development runs.
// It listens on 127.0.0.1 (port 7000 unless --port says otherwise), where
// the main program and the fusion tool announce the ports of their API
// servers, and prints one line per announcement:
//   MediatorStandin ready port=<port>
//   HostPresence uuid=<uuid> port=<port>

#include "MediatorStandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MediatorStandin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host mediator on the local address."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("7000"));
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 0xFFFF) {
        std::fprintf(stderr, "MediatorStandin: invalid port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }

    MediatorStandin mediator;
    mediator.SetPresenceCallback([](const MediatorStandin::Presence& presence) {
        std::printf("HostPresence uuid=%s port=%u\n", qPrintable(presence.uuid), presence.port);
        std::fflush(stdout);
    });
    if (!mediator.Start(QStringLiteral("127.0.0.1"), quint16(port))) {
        std::fprintf(stderr, "MediatorStandin: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("MediatorStandin ready port=%u\n", mediator.Port());
    std::fflush(stdout);
    return app.exec();
}
