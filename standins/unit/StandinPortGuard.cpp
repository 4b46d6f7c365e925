#include "StandinPortGuard.h"

#include "StandinState.h"

#include "unitclient/DcGrpcInternal.h"

#include <grpcpp/grpcpp.h>

namespace {

// Descriptors the unit keeps for its own work beside the open files and the
// connections: its log, storage and listeners, gRPC's own, walks of paths,
// exports, captures, the clients' callback channels.
constexpr int GuardDescriptorReserve = 40;

int GuardLimit(const QJsonObject& config, const char* key, int fallback)
{
    return qMax(1, config.value(QLatin1String(key)).toInt(fallback));
}

}  // namespace

StandinPortLimits StandinPortLimitsFor(const QJsonObject& config, int descriptorLimit, int maxOpenFiles)
{
    // Held as the largest number of descriptors there may be (a limit of
    // "unlimited" comes as INT_MAX), so that the shares below stay exact.
    const int budget =
        int(qBound<qint64>(8, qint64(descriptorLimit) - maxOpenFiles - GuardDescriptorReserve, qint64(1) << 24));
    StandinPortLimits limits;
    const int idleMs = qMax(0, config.value(QStringLiteral("idleConnectionMs")).toInt(5000));
    ZarConnectionLimits& management = limits.management;
    management.total = qMin(GuardLimit(config, "maxConnections", 1024), qMax(4, budget * 3 / 4));
    management.perSource = config.contains(QStringLiteral("maxConnectionsPerSource"))
                               ? qMin(GuardLimit(config, "maxConnectionsPerSource", 64), management.total)
                               : qMin(64, qMax(2, management.total / 4));
    management.idleMs = idleMs;
    // A client pings, restarts or updates through the maintenance port, on
    // one connection; discovery connections last a few seconds.
    limits.maintenance.total = qBound(4, budget / 8, 64);
    limits.maintenance.perSource = qBound(1, limits.maintenance.total / 4, 16);
    limits.maintenance.idleMs = idleMs;
    limits.discovery.total = qBound(4, budget / 16, 16);
    limits.discovery.perSource = qBound(1, limits.discovery.total / 4, 4);
    limits.discovery.idleMs = idleMs;
    limits.handshakeMs = GuardLimit(config, "handshakeMs", limits.handshakeMs);
    return limits;
}

StandinGuardedServer::StandinGuardedServer(StandinState& state, const QString& name,
                                           const ZarConnectionLimits& limits)
    : server(name, limits, [&state](const QString& line) { state.Log(line); }, QStringLiteral("the unit"))
{
    // What the ended connections' buffers held goes back to the system.
    server.SetConnectionsEnded([&state] { state.memoryToGiveBack = true; });
}

bool StandinGuardedServer::Start(grpc::Service& service, const QString& address, quint16 wanted, int handshakeMs)
{
    if (!server.Listen(address, wanted, nullptr, ZarWildcard::AsGiven))
        return false;
    grpc::ServerBuilder builder;
    DcGrpc::ConfigureServer(builder);
    builder.RegisterService(&service);
    return server.Start(builder, handshakeMs);
}
