// The command channel to the Vivado-side application in the user's Vivado:
// a TCP connection to the loopback address on the port the application
// announced, one command line out and one reply back. A worker thread of its
// own owns the socket; callers hand it one operation at a time and wait.
// VivadoPingWorker keeps the link checked with the keep-alive word.
#pragma once

#include "common/ZarThread.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QTcpSocket;

namespace VivadoLinkCode {
constexpr int ReplyTimedOut = int(0x80010403u);
constexpr int Disconnected = int(0x80010408u);
}  // namespace VivadoLinkCode

class TclConsoleWorker : public QObject
{
    Q_OBJECT
public:
    enum Operation { OpConnect = 0, OpDisconnect = 1, OpSend = 2 };

    TclConsoleWorker();
    ~TclConsoleWorker() override;

    // Written by the caller before it wakes the worker.
    Operation operation = OpSend;
    QString host;
    quint16 port = 0;
    QString command;
    QString* reply = nullptr;
    int* result = nullptr;
    int timeoutMs = 0;

    QSemaphore wake;
    QSemaphore done;
    std::atomic<bool> stopRequested{false};
    // Set by the console from any thread: no command waits for a reply.
    std::atomic<bool> abandoned{false};

Q_SIGNALS:
    void Log(QString msg, quint32 type, bool msgBox = false);

public Q_SLOTS:
    // The worker loop: waits for an operation, performs it, gives done.
    void Run();
    // Ends the loop from any thread.
    void Stop();

private Q_SLOTS:
    void ReadyRead();

private:
    int DoConnect();
    void DoDisconnect();
    int DoSend();
    // Reads every complete line now available (reply lock held): counts the
    // keep-alive answers, drops what belongs to no waiting command and
    // collects the rest for the command in flight.
    void ConsumeLines();
    // Whether replies of earlier commands that nobody read may still arrive.
    bool OutOfStep() const { return staleUntilPong > pongsRead; }

    QTcpSocket* socket = nullptr;
    QString* callerReply = nullptr;
    QString collected;
    QMutex replyLock;
    bool isKeepAlive = false;
    bool awaiting = false;
    bool replyComplete = false;
    // Keeping the channel in step. The application answers the lines in the
    // order it gets them, and only a keep-alive answer can be told apart
    // from other replies. A command that timed out or was sent without
    // waiting leaves a reply in the channel; it is read and dropped up to
    // the answer of a keep-alive sent after it, which the next waiting
    // command sends ahead of itself (a keep-alive command is its own mark).
    qint64 pingsSent = 0;
    qint64 pongsRead = 0;
    // The keep-alive answer after which no stale reply can come; 0 for none.
    qint64 staleUntilPong = 0;
    // The answer that completes the keep-alive command in flight.
    qint64 ownPong = 0;
};

class TclConsole : public QObject
{
    Q_OBJECT
public:
    explicit TclConsole(QObject* parent = nullptr);
    ~TclConsole() override;

    // 0 when connected, -1 when not; always to 127.0.0.1, whatever the host.
    int Connect(const QString& host, int port);
    void Disconnect();
    // 0, 0x80010403 (time-out) or 0x80010408 (no connection, or the peer
    // closed it before replying). A null reply
    // sends without waiting; -1 is the default time-out, 0 or less none.
    // With the time-out dialog allowed, a failure asks the user (on the GUI
    // thread, while message boxes are on) to retry with another time-out.
    // The reply of a command that timed out or was sent without waiting is
    // dropped when it comes, never taken as a later command's reply.
    int SendCmd(const QString& cmd, QString* reply, int timeoutMs, bool showTimeoutDialog);

    // From any thread, when the program goes: the command waiting for its
    // reply stops waiting at once with 0x80010408 and the connection is
    // closed (a reply that comes after could no longer be told from the
    // next one's); later commands that want a reply fail at once the same
    // way, and none asks the time-out dialog. Vivado itself is the user's
    // and is left as it is. Commands sent without waiting, and the
    // keep-alive (which waits 100 ms only), still go out while the
    // connection is open. A new Connect ends the state.
    void Abandon();
    bool IsAbandoned() const { return worker->abandoned; }

    // Sets the default time-out and stores it as the persisted default.
    void SetDefaultTimeout(int ms);
    int DefaultTimeout() const { return defaultTimeout; }

Q_SIGNALS:
    void RunThread();
    void Log(QString msg, quint32 type, bool msgBox = false);

public Q_SLOTS:
    // Sets the default time-out only (the options dialog stored it).
    void VivadoLinkTimeoutChanged(int timeout);

private:
    int HandOff(TclConsoleWorker::Operation op, const QString& host, int port, const QString& cmd, QString* reply,
                int timeoutMs);
    enum class RetryChoice { NotAsked, Retry, Abort };
    // The time-out dialog, on the GUI thread while the caller waits; not
    // asked while message boxes are off (nobody would answer).
    RetryChoice AskRetry(int* newTimeout);

    TclConsoleWorker* worker;
    QThread thread;
    std::atomic<int> defaultTimeout{900000};
    QMutex handOff;
};

// The keep-alive of the Vivado link: pings through the owner's console while
// the owner's interface mutex is free. It reaches the two only through the
// link, which the owner cuts before it stops the thread: a keep-alive whose
// thread outlives its owner touches neither.
class VivadoPingWorker : public QObject
{
    Q_OBJECT
public:
    VivadoPingWorker(QMutex* interfaceMutex, TclConsole* console, std::shared_ptr<ZarOwnerLink> link);

    // Called directly from the owner's thread: the loop ends at its next
    // look, and pings no more.
    void Stop();
    bool IsRunning() const { return running; }

Q_SIGNALS:
    void VivadoLinkUp();
    void VivadoLinkRetrying();

public Q_SLOTS:
    void Start();

private:
    QMutex* interfaceMutex;
    TclConsole* console;
    std::shared_ptr<ZarOwnerLink> link;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};
