#include "VivadoIntf.h"

#include "common/CommandLineArgs.h"
#include "common/UserFeedback.h"
#include "common/ZarLog.h"

#include <QThread>

VivadoIntf::VivadoIntf(CfgDB* project) : project(project)
{
    connect(&console, &TclConsole::Log, this, &VivadoIntf::Log);
}

VivadoIntf::~VivadoIntf()
{
    StopPingThread();
}

QString VivadoIntf::LastCommand() const
{
    QMutexLocker lock(&lastMutex);
    return lastCommand;
}

QString VivadoIntf::LastReply() const
{
    QMutexLocker lock(&lastMutex);
    return lastReply;
}

void VivadoIntf::ConnectFromCommandLine()
{
    ConnectFromCommandLine(CommandLineArgs::Instance());
}

void VivadoIntf::ConnectFromCommandLine(const CommandLineArgs& args)
{
    // The parser gives 0 for a -port_nr that was not given, and port 0 names
    // no server.
    const QString address = args.IpAddress();
    const int port = args.PortNr();
    if (address.isEmpty() || port <= 0 || port > 0xFFFF)
        return;
    // Connect starts or stops the keep-alive and reports the link state.
    Connect(QStringList{address}, port);
}

void VivadoIntf::Disconnect()
{
    QMutexLocker lock(&interfaceMutex);
    StopPingThread();
    const bool wasUp = connected;
    if (wasUp) {
        {
            QMutexLocker last(&lastMutex);
            lastCommand = QStringLiteral("close_server");
        }
        console.SendCmd(QStringLiteral("close_server"), nullptr, -1, true);
    }
    console.Disconnect();
    if (wasUp) {
        connected = false;
        retrying = false;
        Q_EMIT VivadoConnected(false, QStringLiteral("Link down."), false);
    }
}

int VivadoIntf::Connect(QStringList ipAddresses, int portNr)
{
    Disconnect();
    int result = -1;
    for (const QString& address : ipAddresses) {
        result = console.Connect(address, portNr);
        if (result == 0)
            break;
    }
    const bool success = result == 0;
    UserFeedback::Instance()->ShowLogMessageSlot(success ? QStringLiteral("Successfully connected to Vivado.")
                                                         : QStringLiteral("Failed to connect to Vivado!"),
                                                 success ? uint(ZarLog::Info) : uint(ZarLog::Error));
    Q_EMIT ConnectAck(success);
    if (!success) {
        StopPingThread();
        if (connected) {
            connected = false;
            Q_EMIT VivadoConnected(false, QStringLiteral("Link down."), false);
        }
        return result;
    }
    StartPingThread();
    if (!connected) {
        connected = true;
        retrying = false;
        Q_EMIT VivadoConnected(true, QStringLiteral("Link is up."), false);
    }
    QString reply;
    SendCmd(QStringLiteral("set_param tcl.collectionResultDisplayLimit 0"), &reply, -1);
    return 0;
}

int VivadoIntf::CheckReply(const QString& reply)
{
    {
        QMutexLocker last(&lastMutex);
        lastReply = reply;
    }
    if (reply.left(6) == QLatin1String("ERROR:"))
        return -1;
    if (reply.left(8) == QLatin1String("WARNING:"))
        return -2;
    return 0;
}

int VivadoIntf::SendCmd(const QString& cmd, QString* reply, int timeoutMs)
{
    QMutexLocker lock(&interfaceMutex);
    {
        QMutexLocker last(&lastMutex);
        lastCommand = cmd;
    }
    const int result = console.SendCmd(cmd, reply, timeoutMs, true);
    if (result != 0 || !reply)
        return result;
    return CheckReply(*reply);
}

int VivadoIntf::GetHierarchySeparator(QString* separator)
{
    separator->clear();
    return SendCmd(QStringLiteral("get_hierarchy_separator"), separator, -1);
}

void VivadoIntf::VivadoLinkTimeoutChanged(int timeout)
{
    console.VivadoLinkTimeoutChanged(timeout);
}

void VivadoIntf::StartPingThread()
{
    if (pingThread)
        return;
    pingThread = new QThread;
    pingThread->setObjectName(QStringLiteral("VivadoPingWorker"));
    pingWorker = new VivadoPingWorker(&interfaceMutex, &console);
    pingWorker->moveToThread(pingThread);
    connect(this, &VivadoIntf::StartPing, pingWorker, &VivadoPingWorker::Start);
    connect(pingWorker, &VivadoPingWorker::VivadoLinkUp, this, &VivadoIntf::EmitVivadoLinkUp, Qt::QueuedConnection);
    connect(pingWorker, &VivadoPingWorker::VivadoLinkRetrying, this, &VivadoIntf::EmitVivadoLinkRetrying,
            Qt::QueuedConnection);
    pingThread->start(QThread::InheritPriority);
    Q_EMIT StartPing();
}

void VivadoIntf::StopPingThread()
{
    if (!pingThread)
        return;
    pingWorker->Stop();
    if (pingThread->isRunning()) {
        pingThread->quit();
        if (!pingThread->wait(1000)) {
            pingThread->terminate();
            pingThread->wait(1000);
        }
    }
    delete pingWorker;
    delete pingThread;
    pingWorker = nullptr;
    pingThread = nullptr;
}

void VivadoIntf::EmitVivadoLinkUp()
{
    if (connected)
        return;
    connected = true;
    retrying = false;
    Q_EMIT VivadoConnected(true, QStringLiteral("Link is up."), false);
}

void VivadoIntf::EmitVivadoLinkDown()
{
    if (!connected)
        return;
    connected = false;
    retrying = false;
    Q_EMIT VivadoConnected(false, QStringLiteral("Link down."), false);
}

void VivadoIntf::EmitVivadoLinkRetrying()
{
    connected = false;
    if (!retrying)
        retryTimer.start();
    retrying = true;
    Q_EMIT VivadoConnected(false,
                           QStringLiteral("Link down for %1, retrying...").arg(DurationText(retryTimer.elapsed())),
                           true);
}

QString VivadoIntf::DurationText(qint64 ms)
{
    const qint64 total = ms / 1000;
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString text;
    if (h != 0)
        text += QStringLiteral("%1 hour%2, ").arg(h).arg(h > 1 ? QStringLiteral("s") : QString());
    if (h != 0 || m != 0)
        text += QStringLiteral("%1 minute%2, ").arg(two(m), m > 1 ? QStringLiteral("s") : QString());
    text += QStringLiteral("%1 second%2").arg(two(s), s > 1 ? QStringLiteral("s") : QString());
    return text;
}
