// DruneStandin: a small capture unit of our own for tests and development.
// It serves the unit management service, the maintenance service and the
// discovery responder on one address, keeps its files in a storage folder,
// and prints one line with its ports once it listens:
//   DruneStandin ready dmt=<port> kh=<port> discovery=<port>

#include "StandinLeftovers.h"
#include "StandinLogins.h"
#include "StandinPortGuard.h"
#include "StandinServices.h"

#include "common/CheckedService.h"
#include "common/ProgramStart.h"
#include "unitclient/DcErrorMessages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "DruneStandin: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    SetUpProgramProcess();
    // Every file and folder the unit makes (captures, projects, exports, its
    // log, the records of its captures) is its users' alone, also those that
    // libraries make by name.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("DruneStandin"));
    RegisterDcErrorMessages();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in capture unit on a local address."));
    parser.addHelpOption();
    const QCommandLineOption storageOption(QStringLiteral("storage"),
                                           QStringLiteral("Storage folder; its home/ sub-folder is the unit's HOME."),
                                           QStringLiteral("folder"));
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Configuration file (JSON)."),
                                          QStringLiteral("file"));
    const QCommandLineOption addressOption(QStringLiteral("address"), QStringLiteral("Address to listen on."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dmtOption(QStringLiteral("dmt-port"),
                                       QStringLiteral("Port of the management service (0: any free port)."),
                                       QStringLiteral("port"), QStringLiteral("5000"));
    const QCommandLineOption khOption(QStringLiteral("kh-port"),
                                      QStringLiteral("Port of the maintenance service (0: any free port)."),
                                      QStringLiteral("port"), QStringLiteral("4999"));
    const QCommandLineOption discoveryOption(QStringLiteral("discovery-port"),
                                             QStringLiteral("Port of the discovery responder (0: any free port)."),
                                             QStringLiteral("port"), QStringLiteral("61234"));
    parser.addOptions({storageOption, configOption, addressOption, dmtOption, khOption, discoveryOption});
    parser.process(app);

    if (!parser.isSet(storageOption))
        return Fail(QStringLiteral("--storage is required"));
    QJsonObject config;
    QString error;
    if (!LoadStandinConfig(parser.value(configOption), config, error))
        return Fail(error);
    const QString address = parser.value(addressOption);
    QHostAddress parsed;
    if (!parsed.setAddress(address))
        return Fail(QStringLiteral("invalid address %1").arg(address));

    // A storage that another account could change is none of the unit's,
    // and two units on one storage would write the same captures and
    // records: the storage is checked and held (StandinStorage::Open), and
    // the accounts kept there read, before any call is served.
    StandinStorage storage(parser.value(storageOption));
    if (!storage.Open(&error))
        return Fail(error);

    // Every client connection and open file takes a descriptor; the usual
    // soft limit of 1024 is far below what the system allows.
    const int descriptorLimit = RaiseDescriptorLimit();
    StandinState state(config, std::move(storage));
    if (!state.LoadAccounts(&error))
        return Fail(error);
    // Folders the unit serves at places of its storage, as shares mounted
    // there ("mounts": {"HOME/sessions": "/srv/shared/sessions"}).
    const QJsonObject mounts = config.value(QStringLiteral("mounts")).toObject();
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (!state.storage.Mount(it.key(), it.value().toString()))
            return Fail(QStringLiteral("cannot serve %1 at %2").arg(it.value().toString(), it.key()));
    }
    StandinRemoveLeftovers(state);
    StandinShutdown shutdown = [](int delayMs) {
        QMetaObject::invokeMethod(
            qApp, [delayMs] { QTimer::singleShot(delayMs, qApp, &QCoreApplication::quit); }, Qt::QueuedConnection);
    };

    StandinDmtService dmt(state, shutdown);
    StandinKhService kh(state, shutdown);
    // Connections are bounded within the descriptors that the open files'
    // cap leaves (StandinPortGuard.h).
    int maxOpenFiles = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        maxOpenFiles = state.maxOpenFiles;
    }
    const StandinPortLimits limits = StandinPortLimitsFor(state.config, descriptorLimit, maxOpenFiles);
    StandinGuardedServer dmtServer(state, QStringLiteral("management"), limits.management);
    if (!dmtServer.Start(dmt, address, quint16(parser.value(dmtOption).toUInt()), limits.handshakeMs))
        return Fail(QStringLiteral("cannot listen on %1 port %2").arg(address, parser.value(dmtOption)));
    StandinGuardedServer khServer(state, QStringLiteral("maintenance"), limits.maintenance);
    if (!khServer.Start(kh, address, quint16(parser.value(khOption).toUInt()), limits.handshakeMs))
        return Fail(QStringLiteral("cannot listen on %1 port %2").arg(address, parser.value(khOption)));
    const int dmtPort = dmtServer.Port();
    const int khPort = khServer.Port();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.dmtPort = quint16(dmtPort);
    }
    StandinLoginWatch logins(state);
    StandinDiscovery discovery(state, limits.discovery);
    if (!discovery.Listen(address, quint16(parser.value(discoveryOption).toUInt())))
        return Fail(QStringLiteral("cannot listen on %1 port %2").arg(address, parser.value(discoveryOption)));

    std::printf("DruneStandin ready dmt=%d kh=%d discovery=%u\n", dmtPort, khPort, unsigned(discovery.Port()));
    std::fflush(stdout);

    const int code = app.exec();
    DisconnectAll(state, QStringLiteral("The Drune shuts down."));
    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(2);
    dmtServer.Shutdown(deadline);
    khServer.Shutdown(deadline);
    return code;
}
