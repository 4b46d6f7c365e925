// The part of the scripting API service that carries script commands from
// the gRPC threads to the GUI thread, one command at a time, and the waits
// of callers that want to know when the main window closes.
#pragma once

#include "common/ZarLog.h"

#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ScriptCmd;
class ScriptCmdHandler;
class ScriptCmdReply;
struct PythonGrpcPendingReads;

// Lives in the GUI thread and runs the handed-over command there.
class PythonGrpcServiceGuiThread : public QObject
{
    Q_OBJECT
public:
    explicit PythonGrpcServiceGuiThread(ScriptCmdHandler* handler);

    ScriptCmdHandler* handler;
    // Guards the pending pair: set by the rpc thread, used by the slot.
    QMutex pendingMutex;
    ScriptCmd* pendingCmd = nullptr;
    ScriptCmdReply* pendingReply = nullptr;
    QSemaphore completion;

    // Runs the reads of one call here, on the GUI thread, and puts the
    // root's stored context back afterwards.
    void RunReads(PythonGrpcPendingReads& reads);

public Q_SLOTS:
    void HandleCmd();
};

class PythonGrpcServiceBase : public LoggingQObject
{
    Q_OBJECT
public:
    // Constructed on the GUI thread.
    PythonGrpcServiceBase(ScriptCmdHandler* handler, QObject* parent = nullptr);
    ~PythonGrpcServiceBase() override;

    // Executes one command on the GUI thread and returns when the context
    // tree has answered into the reply. Commands of several rpcs pass one
    // after the other. Once the service stops, a waiting or new command is
    // answered with an error instead.
    void RunOnGui(ScriptCmd& cmd, ScriptCmdReply& reply);

    // Holds the commands of one call together until the lock goes: the
    // context a call's first command stores is the one its next commands
    // run in, so no command of another client may come between them. Calls
    // that send no command (the waits, the event stream) take none, and
    // reads go through ReadOnGui instead.
    std::unique_lock<std::mutex> HoldCall() { return std::unique_lock<std::mutex>(callMutex); }

    // Runs the commands that reads sends (through RunOnGui) on the GUI
    // thread in one go, beside the calls that HoldCall orders: commands that
    // only read what the program holds (context steps and get_property of a
    // setting or of the capture state), whose answer is valid at any
    // moment, so a poll need not wait behind a command that waits (a capture
    // start waits for its first progress report, serving events meanwhile,
    // and runs these reads then). Calls that change the unit or the project
    // keep HoldCall and their order. The root's stored context is put back
    // once the reads are done: a call in flight goes on in the context it
    // chose, between its steps and inside its command. Once the service
    // stops, every command of reads is answered with an error instead.
    void ReadOnGui(const std::function<void()>& reads);

    // Waits at most timeoutMs (taken as unsigned: -1 waits without limit)
    // for WakeGuiClosedWaiters; true when the wait ended by time-out.
    bool WaitGuiClosed(qint32 timeoutMs);
    // Wakes every caller of WaitGuiClosed, then sleeps 100 ms so that their
    // answers are on their way before the server stops.
    void WakeGuiClosedWaiters();

    // No command is handed to the GUI thread any more; waiting callers are
    // answered. Called before the server stops.
    void Stop();

Q_SIGNALS:
    void HandleCmdSignal();

private:
    std::mutex callMutex;
    QMutex handOff;
    PythonGrpcServiceGuiThread* guiThread;
    std::atomic<bool> stopping{false};
    QMutex guiClosedMutex;
    QWaitCondition guiClosed;
};
