// The program's interface to the user's own Vivado, in which the
// Vivado-side application runs: it holds the link state (up, down,
// retrying), links when the datagram link relays a request or when the
// command line names a port, keeps the link checked by the keep-alive, and
// carries the Tcl commands of the rest of the program under one mutex.
#pragma once

#include "TclConsole.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class CfgDB;
class CommandLineArgs;
class QThread;

class VivadoIntf : public QObject
{
    Q_OBJECT
public:
    // How long the keep-alive's thread is waited for once it is told to
    // stop; one that takes longer ends by itself.
    static constexpr int PingStopWaitMs = 3000;

    explicit VivadoIntf(CfgDB* project);
    // Takes the link down and ends the command channel's thread.
    ~VivadoIntf() override;

    // At start-up: links to the address and port of -ip_addr and -port_nr,
    // when both were given.
    void ConnectFromCommandLine();
    void ConnectFromCommandLine(const CommandLineArgs& args);
    // Takes the link down: "close_server" when linked, then "Link down.".
    void Disconnect();
    // From any thread, when the program goes: the command in flight stops
    // waiting for the user's Vivado at once (its channel closed, Vivado left
    // running) and later commands fail at once, without the time-out dialog,
    // so a Vivado that stopped answering holds up no caller. Until the next
    // Connect.
    void Abandon() { console.Abandon(); }
    bool IsAbandoned() const { return console.IsAbandoned(); }

    // One command; a null reply sends without waiting; -1 the default
    // time-out, 0 none. 0, the channel's 0x80010403 or 0x80010408, -1 for a
    // reply starting "ERROR:", -2 for one starting "WARNING:".
    int SendCmd(const QString& cmd, QString* reply, int timeoutMs = -1);
    // Sources a Tcl script in Vivado, without time-out; the reply is checked
    // like a command's (the second form keeps it from the caller).
    int SourceScript(const QString& file, QString* reply);
    int SourceScript(const QString& file);
    // Writes the script text into a new temporary file (removed on return)
    // and sources it like SourceScript; 0x80030413 when no file can be made.
    int SourceScriptText(const QString& script, QString* reply);
    int GetHierarchySeparator(QString* separator);

    // Whether Vivado has a synthesized (not yet placed; a placed one is
    // accepted with a warning) or an implemented design open. They report
    // their own failures; showMessage adds the box for a design of the wrong
    // kind. A project in the RTL flow has no synthesized design to check.
    bool CheckSynthesizedDesign(bool showMessage);
    bool CheckImplementedDesign(bool showMessage);
    // Whether the link is up. While it is retrying the user may wait for it
    // (the not-responding dialog) or give up; when it is down the user is
    // told how to link when showMessage is set. May be called from any
    // thread: the dialogs are shown on the GUI thread while the caller waits.
    bool CheckConnected(bool showMessage);

    bool IsConnected() const { return connected; }
    bool IsRetrying() const { return retrying; }
    QString LastCommand() const;
    QString LastReply() const;
    CfgDB* Project() const { return project; }

    // The duration text of the retrying message ("1 hour, 02 minutes, 05
    // seconds").
    static QString DurationText(qint64 ms);

Q_SIGNALS:
    void ConnectAck(bool success);
    void VivadoConnected(bool connected, QString msg = QString(), bool retrying = false);
    void Log(QString text, quint32 type, bool msgBox = false);
    void StartPing();

public Q_SLOTS:
    // Links to the Vivado-side application; 0, or the channel's result.
    int Connect(QStringList ipAddresses, int portNr);
    void VivadoLinkTimeoutChanged(int timeout);

private Q_SLOTS:
    void EmitVivadoLinkUp();
    void EmitVivadoLinkDown();
    void EmitVivadoLinkRetrying();

private:
    void StartPingThread();
    void StopPingThread();
    // Checks a reply as every command does: remembered, then -1, -2 or 0.
    int CheckReply(const QString& reply);
    // Takes the interface mutex. The GUI thread serves the dialogs that a
    // command holding the mutex on another thread waits for meanwhile.
    void LockInterface();
    // The open-design query of the design checks: the STATUS of the first
    // global clock buffer, false (reported) when there is no open design.
    bool QueryDesignStatus(QString* status);

    CfgDB* project;
    TclConsole console;
    // Written on the GUI thread, read by the callers' threads.
    std::atomic<bool> connected{false};
    std::atomic<bool> retrying{false};
    QElapsedTimer retryTimer;
    mutable QMutex lastMutex;
    QString lastCommand;
    QString lastReply;
    // Counts the keep-alives stopped (GUI thread).
    quint64 pingGeneration = 0;
    VivadoPingWorker* pingWorker = nullptr;
    QThread* pingThread = nullptr;  // a child of this object while the keep-alive runs
    std::shared_ptr<ZarOwnerLink> pingLink;
    QMutex interfaceMutex;
};
