// Halvern's API for scripts (HalvernApiGrpc): edits the project's units and
// IPs, reads their properties and states, saves the project and closes the
// program. It never touches the project itself: every such call becomes an
// action that the handler chain runs in order with all others, and the call
// waits for it. Calls are served one at a time. The service listens on
// 127.0.0.1 only unless the setting "Api/AllInterfaces" opens it to every
// interface: it has no login, and a caller can remove units, save the
// project under any name and close the program.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QObject>

#include <memory>

class HAction;
class HalvernApiService;

namespace grpc {
class Server;
}

class HalvernApi : public QObject
{
    Q_OBJECT
public:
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

Q_SIGNALS:
    void Action(HAction* action);
    void CloseApp();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    std::unique_ptr<HalvernApiService> service;
    std::unique_ptr<grpc::Server> server;
};
