// The unit client's engine: the handler chain of the unit commands and the
// command queue whose worker thread serves them one at a time.
#pragma once

#include "common/ZarLog.h"

class DcCmd;
class DcCmdHandlerMain;
class DruneClient;
class ZarCmdHandler;
class ZarCmdQueue;

class DcEngineMain : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcEngineMain(DruneClient* client, QObject* parent = nullptr);
    // Stops the queue thread (commands never served are finished) before the
    // handlers go.
    ~DcEngineMain() override;

    // Appends a handler behind the engine's own; handlers are offered a
    // command in the order they were added. Add handlers before commands
    // flow: the chain is not locked against the queue thread.
    void AddHandler(ZarCmdHandler* handler);
    bool RemoveHandler(ZarCmdHandler* handler);

    ZarCmdHandler* Root() const { return root; }
    DcCmdHandlerMain* MainHandler() const { return mainHandler; }
    ZarCmdQueue* Queue() const { return queue; }

public Q_SLOTS:
    // Queues the command; it is served on the queue thread and deleted there.
    void DcCmdSlot(DcCmd* cmd);

private:
    ZarCmdHandler* root;
    DcCmdHandlerMain* mainHandler;
    ZarCmdQueue* queue;
};
