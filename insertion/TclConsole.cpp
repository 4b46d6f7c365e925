#include "TclConsole.h"
#include "common/AppKeys.h"

#include "VivadoGuiRequest.h"
#include "VivadoTimeoutDialog.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

const QString KeepAlive = QStringLiteral("zarnith_ping");
const QString KeepAliveAnswer = QStringLiteral("zarnith_pong");

}  // namespace

TclConsoleWorker::TclConsoleWorker() = default;

TclConsoleWorker::~TclConsoleWorker()
{
    delete socket;
}

void TclConsoleWorker::Run()
{
    for (;;) {
        wake.acquire();
        if (stopRequested)
            break;
        int res = 0;
        switch (operation) {
        case OpConnect:
            res = DoConnect();
            break;
        case OpDisconnect:
            DoDisconnect();
            break;
        case OpSend:
            res = DoSend();
            break;
        }
        if (result)
            *result = res;
        done.release();
    }
    stopRequested = false;
}

void TclConsoleWorker::Stop()
{
    stopRequested = true;
    wake.release();
}

int TclConsoleWorker::DoConnect()
{
    DoDisconnect();
    socket = new QTcpSocket;
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    if (!socket->waitForConnected(1000))
        return -1;
    connect(socket, &QTcpSocket::readyRead, this, &TclConsoleWorker::ReadyRead);
    return 0;
}

void TclConsoleWorker::DoDisconnect()
{
    {
        // A new connection starts in step.
        QMutexLocker lock(&replyLock);
        pingsSent = pongsRead = staleUntilPong = ownPong = 0;
    }
    if (!socket)
        return;
    socket->abort();
    delete socket;
    socket = nullptr;
}

int TclConsoleWorker::DoSend()
{
    // The keep-alive waits a moment only and goes on as before: the close
    // still says goodbye on an idle channel.
    if (reply && abandoned && command != KeepAlive) {
        DoDisconnect();
        return VivadoLinkCode::Disconnected;
    }
    // What came while no command waited is read (and dropped) first.
    QCoreApplication::processEvents();
    {
        QMutexLocker lock(&replyLock);
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return VivadoLinkCode::Disconnected;
        ConsumeLines();
        awaiting = true;
        isKeepAlive = command == KeepAlive;
        replyComplete = false;
        collected.clear();
        QByteArray out;
        if (isKeepAlive) {
            ownPong = ++pingsSent;
        } else if (reply && OutOfStep()) {
            // The mark after which this command's reply comes.
            out = KeepAlive.toLocal8Bit() + '\n';
            ++pingsSent;
        }
        if (reply) {
            reply->clear();
            callerReply = reply;
        } else if (!isKeepAlive) {
            // Nobody reads this reply: drop it when it comes.
            staleUntilPong = pingsSent + 1;
        }
        out += (command + QLatin1Char('\n')).toLocal8Bit();
        socket->write(out);
        socket->flush();
    }
    int res = 0;
    if (reply) {
        QElapsedTimer timer;
        timer.start();
        bool timedOut = false;
        bool lost = false;
        for (;;) {
            QCoreApplication::processEvents();
            {
                QMutexLocker lock(&replyLock);
                if (replyComplete)
                    break;
            }
            if (abandoned && !isKeepAlive) {
                lost = true;
                break;
            }
            if (timeoutMs > 0 && timer.elapsed() > timeoutMs)
                timedOut = true;
            if (timedOut)
                break;
            // A peer that has gone never answers: without this a command
            // with no time-out (script sourcing) would wait for ever. What
            // it sent before closing has been read by now.
            if (socket->state() != QAbstractSocket::ConnectedState) {
                lost = true;
                break;
            }
            // Wakes as soon as data arrives (ReadyRead runs inside).
            if (!socket->waitForReadyRead(1))
                QThread::usleep(100);
        }
        if (timedOut)
            res = VivadoLinkCode::ReplyTimedOut;
        else if (lost)
            res = VivadoLinkCode::Disconnected;
        {
            QMutexLocker lock(&replyLock);
            callerReply = nullptr;
            // The reply may still come; a keep-alive answer is known by its text.
            if (res != 0 && !isKeepAlive)
                staleUntilPong = pingsSent + 1;
        }
        if (abandoned && !isKeepAlive && !replyComplete)
            DoDisconnect();
    }
    QMutexLocker lock(&replyLock);
    isKeepAlive = false;
    awaiting = false;
    replyComplete = false;
    return res;
}

void TclConsoleWorker::ReadyRead()
{
    QMutexLocker lock(&replyLock);
    if (socket)
        ConsumeLines();
}

void TclConsoleWorker::ConsumeLines()
{
    bool readLine = false;
    while (socket->canReadLine()) {
        QString line = QString::fromUtf8(socket->readLine()).trimmed();
        const bool answer = line.contains(KeepAliveAnswer);
        if (answer) {
            ++pongsRead;
            if (!OutOfStep())
                staleUntilPong = 0;
        }
        if (!awaiting || !callerReply || replyComplete)
            continue;
        if (isKeepAlive) {
            // The keep-alive command waits for its own answer; what comes
            // before it belongs to earlier commands.
            if (answer && pongsRead >= ownPong) {
                collected = line;
                readLine = true;
            }
            continue;
        }
        // Before the mark everything is a stale reply; a late answer of an
        // earlier keep-alive is not this command's reply either.
        if (OutOfStep())
            continue;
        if (answer) {
            line.remove(KeepAliveAnswer);
            if (line.isEmpty())
                continue;
        }
        // The lines of a multi-line reply run together.
        collected += line;
        readLine = true;
    }
    if (readLine && callerReply && !replyComplete) {
        *callerReply = collected;
        replyComplete = true;
    }
}

// ---------------------------------------------------------------------------

TclConsole::TclConsole(QObject* parent) : QObject(parent)
{
    thread.setObjectName(QStringLiteral("TclConsoleWorker"));
    worker = new TclConsoleWorker;
    worker->moveToThread(&thread);
    thread.start(QThread::InheritPriority);
    connect(worker, &TclConsoleWorker::Log, this, &TclConsole::Log);
    connect(this, &TclConsole::RunThread, worker, &TclConsoleWorker::Run);
    Q_EMIT RunThread();

    AppPersistentSettings settings;
    const QString key = AppKey::VivadoTimeout;
    if (settings.contains(key))
        defaultTimeout = settings.value(key).toInt();
}

TclConsole::~TclConsole()
{
    Disconnect();
    if (thread.isRunning()) {
        worker->Stop();
        while (worker->stopRequested)
            QThread::msleep(1);
        thread.quit();
        thread.wait();
    }
    delete worker;
}

int TclConsole::HandOff(TclConsoleWorker::Operation op, const QString& host, int port, const QString& cmd,
                        QString* reply, int timeoutMs)
{
    QMutexLocker serial(&handOff);
    int result = 0;
    worker->operation = op;
    worker->host = host;
    worker->port = quint16(port);
    worker->command = cmd;
    worker->reply = reply;
    worker->result = &result;
    worker->timeoutMs = timeoutMs;
    worker->wake.release();
    while (!worker->done.tryAcquire(1, 1)) {
    }
    worker->result = nullptr;
    worker->reply = nullptr;
    return result;
}

int TclConsole::Connect(const QString& host, int port)
{
    worker->abandoned = false;
    return HandOff(TclConsoleWorker::OpConnect, host, port, QString(), nullptr, 0);
}

void TclConsole::Disconnect()
{
    HandOff(TclConsoleWorker::OpDisconnect, QString(), 0, QString(), nullptr, 0);
}

void TclConsole::Abandon()
{
    // Read by the worker between its polls: the wait in progress ends at
    // its next pass, without the hand-off's lock (the caller holds it).
    worker->abandoned = true;
}

int TclConsole::SendCmd(const QString& cmd, QString* reply, int timeoutMs, bool showTimeoutDialog)
{
    int timeout = timeoutMs == -1 ? defaultTimeout.load() : timeoutMs;
    int result = HandOff(TclConsoleWorker::OpSend, QString(), 0, cmd, reply, timeout);
    // Nobody is there to answer the dialog, and a retry would only wait.
    while (result != 0 && showTimeoutDialog && !worker->abandoned) {
        int newTimeout = 0;
        const RetryChoice choice = AskRetry(&newTimeout);
        if (choice == RetryChoice::NotAsked)
            break;
        if (choice == RetryChoice::Abort) {
            // Abort: the command goes once more with the same time-out.
            result = HandOff(TclConsoleWorker::OpSend, QString(), 0, cmd, reply, timeout);
            break;
        }
        timeout = newTimeout;
        result = HandOff(TclConsoleWorker::OpSend, QString(), 0, cmd, reply, timeout);
    }
    if (reply && cmd != KeepAlive)
        reply->remove(KeepAliveAnswer);
    return result;
}

TclConsole::RetryChoice TclConsole::AskRetry(int* newTimeout)
{
    // Unattended runs never wait for a user.
    if (!ZarMsgBox::guiEnabled())
        return RetryChoice::NotAsked;
    const int oldTimeout = defaultTimeout;
    bool retry = false;
    QString oldText;
    QString newText;
    int chosen = 0;
    const bool shown = VivadoGuiRequest::Run([&] {
        VivadoTimeoutDialog dialog;
        dialog.SetTimeout(oldTimeout);
        dialog.exec();
        retry = dialog.Retry();
        oldText = dialog.TimeoutText(oldTimeout);
        newText = dialog.CurrentTimeoutText();
        chosen = dialog.CurrentTimeout();
    });
    if (!shown)
        return RetryChoice::NotAsked;
    if (!retry)
        return RetryChoice::Abort;
    Q_EMIT Log(QStringLiteral("Changed Vivado link timeout from ") + oldText + QStringLiteral(" to ") + newText +
                   QStringLiteral("."),
               0, false);
    *newTimeout = chosen;
    SetDefaultTimeout(chosen);
    return RetryChoice::Retry;
}

void TclConsole::SetDefaultTimeout(int ms)
{
    defaultTimeout = ms;
    AppPersistentSettings settings;
    settings.setValue(AppKey::VivadoTimeout, ms);
}

void TclConsole::VivadoLinkTimeoutChanged(int timeout)
{
    defaultTimeout = timeout;
}

// ---------------------------------------------------------------------------

VivadoPingWorker::VivadoPingWorker(QMutex* interfaceMutex, TclConsole* console, std::shared_ptr<ZarOwnerLink> link)
    : interfaceMutex(interfaceMutex), console(console), link(std::move(link))
{
}

void VivadoPingWorker::Start()
{
    if (running.exchange(true))
        return;
    while (!stopRequested) {
        link->Use([this] {
            if (stopRequested || !interfaceMutex->tryLock())
                return;
            QString reply;
            const int res = console->SendCmd(KeepAlive, &reply, 100, false);
            if (res == 0 && reply.contains(KeepAliveAnswer))
                Q_EMIT VivadoLinkUp();
            else
                Q_EMIT VivadoLinkRetrying();
            interfaceMutex->unlock();
        });
        QThread::msleep(100);
    }
    running = false;
}

void VivadoPingWorker::Stop()
{
    stopRequested = true;
}
