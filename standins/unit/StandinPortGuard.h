// The stand-in unit's gRPC ports, fronted by the unit itself through the
// suite's port guard (common/ZarPortGuard.h): the unit accepts each
// connection, counts it to its source and hands it to the gRPC server, so
// that no one can take the unit's descriptors with connections they leave
// idle, and the ports keep accepting whatever happened before. The bounds
// leave descriptors in reserve (StandinPortLimitsFor); the gRPC server's
// handshake deadline (StandinPortLimits::handshakeMs) ends a connection that
// never speaks HTTP/2.
#pragma once

#include "common/ZarPortGuard.h"

#include <QJsonObject>
#include <QString>

#include <chrono>

class StandinState;

namespace grpc {
class Service;
}

struct StandinPortLimits
{
    ZarConnectionLimits management;
    ZarConnectionLimits maintenance;
    ZarConnectionLimits discovery;
    int handshakeMs = 10000;
};

// The bounds of the unit's ports. The management port takes the
// configuration's "maxConnections" (1024 by default), within three quarters
// of what the descriptors left beside the open files' cap allow after a
// reserve for the unit's own work, and "maxConnectionsPerSource" of them
// from one source (by default a quarter of those, 64 at most); the
// maintenance and discovery ports get smaller shares. "idleConnectionMs"
// (5000) and "handshakeMs" (10000) as above.
StandinPortLimits StandinPortLimitsFor(const QJsonObject& config, int descriptorLimit, int maxOpenFiles);

// A gRPC service on a port of its own that the port guard fronts; what the
// guard refuses and closes goes to the unit's log.
class StandinGuardedServer
{
public:
    StandinGuardedServer(StandinState& state, const QString& name, const ZarConnectionLimits& limits);

    // Listens on the address and port (0: one the system chooses) and
    // serves the service there; false when it cannot.
    bool Start(grpc::Service& service, const QString& address, quint16 port, int handshakeMs);
    quint16 Port() const { return server.Port(); }
    // Takes no more connections, then ends the server's calls by the
    // deadline.
    void Shutdown(std::chrono::system_clock::time_point deadline) { server.Shutdown(deadline); }

private:
    ZarGuardedServer server;
};
