// A host mediator of our own for tests and development: the service that
// unit-client instances of the main program and fusion-tool instances
// announce their API port to (HostPresence). It records every announcement
// and answers Ping; it starts no instances of its own (StartNewHost and
// StartMergent answer that they are not supported).
#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

class MediatorStandinService;

namespace grpc {
class Server;
}

class MediatorStandin
{
public:
    struct Presence
    {
        QString uuid;
        quint32 port = 0;
    };

    MediatorStandin();
    ~MediatorStandin();
    MediatorStandin(const MediatorStandin&) = delete;
    MediatorStandin& operator=(const MediatorStandin&) = delete;

    // Serves on the address ("127.0.0.1") and port (0: one the system
    // chooses); false when it cannot bind.
    bool Start(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0);
    void Stop();
    quint16 Port() const { return boundPort; }

    // The announcements received so far, oldest first.
    QList<Presence> Announcements() const;
    // Called on a gRPC thread for every announcement, after it was recorded.
    void SetPresenceCallback(std::function<void(const Presence&)> callback);

private:
    friend class MediatorStandinService;
    void Record(const Presence& presence);

    std::unique_ptr<MediatorStandinService> service;
    std::unique_ptr<grpc::Server> server;
    quint16 boundPort = 0;
    mutable QMutex mutex;
    QList<Presence> presences;
    std::function<void(const Presence&)> callback;
};
