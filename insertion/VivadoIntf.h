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

class CfgDB;
class CommandLineArgs;
class QThread;

class VivadoIntf : public QObject
{
    Q_OBJECT
public:
    explicit VivadoIntf(CfgDB* project);
    // Takes the link down and ends the command channel's thread.
    ~VivadoIntf() override;

    // At start-up: links to the address and port of -ip_addr and -port_nr,
    // when both were given.
    void ConnectFromCommandLine();
    void ConnectFromCommandLine(const CommandLineArgs& args);
    // Takes the link down: "close_server" when linked, then "Link down.".
    void Disconnect();

    // One command; a null reply sends without waiting; -1 the default
    // time-out, 0 none. 0, the channel's 0x80010403 or 0x80010408, -1 for a
    // reply starting "ERROR:", -2 for one starting "WARNING:".
    int SendCmd(const QString& cmd, QString* reply, int timeoutMs = -1);
    int GetHierarchySeparator(QString* separator);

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

    CfgDB* project;
    TclConsole console;
    bool connected = false;
    bool retrying = false;
    QElapsedTimer retryTimer;
    mutable QMutex lastMutex;
    QString lastCommand;
    QString lastReply;
    VivadoPingWorker* pingWorker = nullptr;
    QThread* pingThread = nullptr;
    QMutex interfaceMutex;
};
