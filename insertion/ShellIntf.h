// A private Vivado in Tcl mode for the IP generation, with a line-oriented
// command link to it over local TCP: one Tcl line out, one reply back.
//
// The program listens on the loopback address and starts Vivado with a
// generated start script that carries the resource shell_server.tcl; Vivado
// listens in turn, connects back and announces its port, and the program
// links to that port. A random token, written only into the start script,
// must come with the back-connection and opens the command link, so no other
// local process can take either place; each end serves one client.
//
// Everything runs on the owner's thread (the insertion run thread); every
// wait pumps that thread's events in 1 ms steps, so one command is in flight
// at a time and nothing here may be called from an event handled during a
// wait. Abandon alone may be called from any thread.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <atomic>
#include <memory>

class QTextStream;

namespace ShellCode {
constexpr int ExecutableNotFound = int(0x80010401u);
constexpr int StartFailed = int(0x80010402u);
constexpr int ReplyTimedOut = int(0x80010403u);
constexpr int Disconnected = int(0x80010408u);
constexpr int VersionUnknown = int(0x8001040bu);
constexpr int ServerFailed = int(0x80030401u);
constexpr int ScriptResourceFailed = int(0x80030402u);
constexpr int StartScriptFailed = int(0x80030403u);
constexpr int ConnectFailed = int(0x80030405u);
constexpr int ShellLogFailed = int(0x80030406u);
}  // namespace ShellCode

class ShellIntf : public QObject
{
    Q_OBJECT
public:
    explicit ShellIntf(QObject* parent = nullptr);
    ~ShellIntf() override;

    // Starts Vivado and links to it: 0 or a code of ShellCode.
    int Start();
    // With true opens a fresh shell log, into which every later command is
    // written; with false does nothing. 0 or 0x80030406.
    int StartIfRequested(bool requested);
    // Sends one command. A null reply sends without waiting (the reply is
    // dropped when it comes); a null time-out means 900000 ms, 0 none. An
    // empty reply completes the command only when acceptEmptyReply is set.
    // 0, 0x80010403 when no reply came in time, or 0x80010408 when Vivado
    // closed the link meanwhile. A command that fails in Vivado still gives
    // 0: the reply holds Vivado's message.
    int SendCmd(QString cmd, QString* reply, const int* timeoutMs = nullptr, bool acceptEmptyReply = false);
    int SendCmdWithTimeout(const QString& cmd, QString* reply, int timeoutMs);
    // The installed Vivado's version ("2022.2"): from the launcher's
    // -version output, else from a shell's "version -short" (a shell is
    // started and closed again for it when none was ever started).
    int CheckVivadoVersion(QString* version);
    // Ends the shell; the object may start another one. Always 0.
    int Close();

    // From any thread, when the program goes and nobody will wait for this
    // Vivado any more: the start or command under way stops waiting at once
    // (0x80010408, or 0x80030405 for a start), later starts and commands
    // fail at once, the version probe stops, and Close ends the process
    // without waiting for it to exit by itself. For good: the run that owns
    // the link is ending.
    void Abandon() { abandoned = true; }
    bool IsAbandoned() const { return abandoned; }

    // The version in a launcher's -version output: 0, or 0x8001040b.
    static int ParseVersionOutput(const QString& output, QString* version);

    // The debug switches file read at each start (the program folder's
    // DbgCfg.ini unless set).
    void SetDebugSwitchesFile(const QString& path) { debugSwitchesFile = path; }
    // How long Start waits for Vivado to connect back (default 5 minutes);
    // the wait also ends when the Vivado process exits.
    void SetBackConnectTimeout(int ms) { backConnectTimeoutMs = ms; }
    // The listening server's port (0 before a start).
    quint16 ClientPort() const { return clientPort; }
    bool IsStarted() const { return started; }

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);
    void VivadoStdOut(QString text);

private Q_SLOTS:
    void ServerNewConnection();
    void ServerReadyRead();
    void ClientReadyRead();
    void VivadoStdOutSlot();

private:
    int WriteStartScript();
    // Logs the code's catalogue text as an error and returns the code.
    int LogCode(int code);
    // Waits, pumping events in 1 ms steps, until done() or the time passes
    // (0: no limit) or the link is abandoned; true when done.
    template <typename Done> bool PumpUntil(Done done, int timeoutMs);
    int ProbeExecutable(QString* version);
    int ProbeShell(QString* version);

    QTcpServer server;
    // Set by the first accepted back-connection and kept: the mark that a
    // shell was started since construction.
    bool backConnectionAccepted = false;
    bool linkedThisStart = false;
    QTcpSocket client;
    QString clientAddress;
    quint16 clientPort = 0;
    QTemporaryFile startScript;
    QProcess process;
    bool started = false;
    bool linkFailed = false;
    bool waiting = false;
    bool replyComplete = false;
    bool acceptEmpty = false;
    std::unique_ptr<QTemporaryFile> shellLog;
    std::unique_ptr<QTextStream> shellLogStream;
    QString reply;

    // The token of the current start, and the keeping in step of replies:
    // Vivado numbers its replies by the command lines it has read.
    QString token;
    qint64 linesSent = 0;
    qint64 awaitedLine = 0;
    QStringList replyLines;

    QString debugSwitchesFile;
    int backConnectTimeoutMs = 300000;
    std::atomic<bool> abandoned{false};
};
