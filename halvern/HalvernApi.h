// Halvern's API for scripts (HalvernApiGrpc): edits the project's units and
// IPs, reads their properties and states, saves the project and closes the
// program. It never touches the project itself: every such call becomes an
// action that the handler chain runs in order with all others, and the call
// waits for it. Calls are served one at a time. The service listens on
// 127.0.0.1 only unless the setting "Api/AllInterfaces" opens it to every
// interface: it has no login, and a caller can remove units, save the
// project under any name and close the program. Of this machine, only the
// user Halvern runs as is served: a call whose socket belongs to another
// account (or whose user cannot be told) is refused with PERMISSION_DENIED
// and a line of the log; callers of other machines reach it only through
// "Api/AllInterfaces". Halvern accepts the connections itself
// (ZarGuardedServer), within ConnectionLimits.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "common/CheckedService.h"
#include "common/ZarPortGuard.h"

#include <QObject>

#include <memory>

class HAction;
class HalvernApiService;

namespace grpc {
class Service;
}

class HalvernApi : public QObject
{
    Q_OBJECT
public:
    // At most 64 connections at a time, 32 of them from one source (a user
    // of this machine, or another machine's address); an idle one is closed
    // for a new one after 5 s without data, one that has not spoken HTTP/2
    // within HandshakeMs is ended.
    static constexpr ZarConnectionLimits ConnectionLimits{64, 32, 5000};
    static constexpr int HandshakeMs = 10000;

    explicit HalvernApi(QObject* parent = nullptr);
    ~HalvernApi() override;

    // Logs whether the port could be bound; on failure also CloseApp. The
    // result is always empty.
    ZarRes StartServer(quint16 port);
    bool Running() const { return server != nullptr; }

    // The setting that opens the service to every interface (off unless
    // set).
    static bool AllInterfaces();
    static void SetAllInterfaces(bool value);
    // Who holds a caller's socket, from the next start on (tests put in
    // another user's); unset: the kernel's socket table.
    void SetPeerOwnerLookup(PeerOwnerLookup lookup) { peerLookup = std::move(lookup); }

Q_SIGNALS:
    void Action(HAction* action);
    void CloseApp();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    std::unique_ptr<HalvernApiService> service;
    PeerOwnerLookup peerLookup;
    // Stands in front of the service: only this machine's user is served.
    std::unique_ptr<grpc::Service> checked;
    std::unique_ptr<ZarGuardedServer> server;
};
