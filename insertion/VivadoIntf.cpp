#include "VivadoIntf.h"

#include "VivadoGuiRequest.h"
#include "VivadoNotRespondingDialog.h"

#include "common/AppEdition.h"
#include "common/CommandLineArgs.h"
#include "common/ReturnMessages.h"
#include "common/UserFeedback.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "common/ZarTclWord.h"
#include "config/CfgDB.h"

#include <QDir>
#include <QTemporaryFile>
#include <QThread>

#include <mutex>

namespace {

// The first global clock buffer of the open design; none means that no
// synthesized or implemented design is open.
const QString FirstClockBuffer = QStringLiteral(
    "current_instance -quiet; set my_cell [lindex [get_cells -quiet -hierarchical -filter {REF_NAME =~ BUFG*}] 0]; ");

}  // namespace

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

void VivadoIntf::LockInterface()
{
    if (!VivadoGuiRequest::OnGuiThread()) {
        interfaceMutex.lock();
        return;
    }
    while (!interfaceMutex.tryLock(1))
        VivadoGuiRequest::ServePending();
}

void VivadoIntf::Disconnect()
{
    LockInterface();
    std::unique_lock<QMutex> lock(interfaceMutex, std::adopt_lock);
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
    LockInterface();
    std::unique_lock<QMutex> lock(interfaceMutex, std::adopt_lock);
    {
        QMutexLocker last(&lastMutex);
        lastCommand = cmd;
    }
    const int result = console.SendCmd(cmd, reply, timeoutMs, true);
    if (result != 0) {
        // No reply came (a Vivado gone or silent): what the callers show as
        // "Vivado returned" is why, not the reply of an earlier command.
        QMutexLocker last(&lastMutex);
        lastReply = ReturnMessages::Instance()->Text(quint32(result));
        return result;
    }
    if (!reply)
        return result;
    return CheckReply(*reply);
}

int VivadoIntf::SourceScript(const QString& file, QString* reply)
{
    // The file name is one word whatever it holds: a folder name with a
    // bracket, a quote or a dollar in it must not run anything in Vivado.
    return SendCmd(QStringLiteral("source -notrace ") + ZarTclWord(file), reply, 0);
}

int VivadoIntf::SourceScript(const QString& file)
{
    QString reply;
    return SourceScript(file, &reply);
}

int VivadoIntf::SourceScriptText(const QString& script, QString* reply)
{
    QTemporaryFile file(QStringLiteral("%1/ZarnithCoreInsertion").arg(QDir::tempPath()));
    if (!file.open() || file.write(script.toUtf8()) < 0 || !file.flush()) {
        if (reply)
            reply->clear();
        return int(0x80030413u);
    }
    file.close();
    // A null reply would not wait, and the file would go before Vivado reads it.
    QString ownReply;
    return SourceScript(file.fileName(), reply ? reply : &ownReply);
}

int VivadoIntf::GetHierarchySeparator(QString* separator)
{
    separator->clear();
    return SendCmd(QStringLiteral("get_hierarchy_separator"), separator, -1);
}

bool VivadoIntf::QueryDesignStatus(QString* status)
{
    QString reply;
    if (SendCmd(FirstClockBuffer + QStringLiteral("llength $my_cell"), &reply, -1) != 0) {
        Q_EMIT Log(QStringLiteral("Failed to read current designs from Vivado."), ZarLog::Error, true);
        return false;
    }
    if (reply == QLatin1String("0")) {
        Q_EMIT Log(QStringLiteral("Could not detect an open design in Vivado.\nPlease go to Vivado and open a "
                                  "synthesized design."),
                   ZarLog::Error, true);
        return false;
    }
    if (reply.contains(QLatin1String("invalid command")))
        return false;
    if (SendCmd(FirstClockBuffer + QStringLiteral("get_property STATUS [get_cells [subst {$my_cell}]]"), status,
                -1) != 0) {
        Q_EMIT Log(QStringLiteral("Failed to read cell property from Vivado."), ZarLog::Error, true);
        return false;
    }
    return true;
}

bool VivadoIntf::CheckSynthesizedDesign(bool showMessage)
{
    if (project && project->Flow() == CfgDB::FlowRtl)
        return false;
    QString status;
    if (!QueryDesignStatus(&status))
        return false;
    if (status == QLatin1String("UNPLACED"))
        return true;
    if (status == QLatin1String("PLACED")) {
        Q_EMIT Log(QStringLiteral("It seems the design has already been placed.\nContinuing anyways."),
                   ZarLog::Warning);
        return true;
    }
    if (showMessage)
        ZarMsgBox::warning(nullptr, QString(),
                           QStringLiteral("No synthesis runs found in Vivado.\nPlease open a synthesised design."),
                           QMessageBox::Ok);
    return false;
}

bool VivadoIntf::CheckImplementedDesign(bool showMessage)
{
    QString status;
    if (!QueryDesignStatus(&status))
        return false;
    if (status == QLatin1String("PLACED"))
        return true;
    if (showMessage)
        ZarMsgBox::critical(
            nullptr, QString(),
            QStringLiteral("No implementation runs found in Vivado.\nPlease open a implemented design."),
            QMessageBox::Ok);
    return false;
}

bool VivadoIntf::CheckConnected(bool showMessage)
{
    if (connected)
        return true;
    if (retrying) {
        // Nobody could answer the dialog in an unattended run: the link is
        // simply not up.
        if (!ZarMsgBox::guiEnabled())
            return false;
        VivadoGuiRequest::Run([this] {
            // The link may have come back since the caller looked.
            if (connected)
                return;
            VivadoNotRespondingDialog dialog;
            connect(this, &VivadoIntf::VivadoConnected, &dialog, &VivadoNotRespondingDialog::VivadoConnected);
            dialog.exec();
            if (dialog.LinkAborted())
                EmitVivadoLinkDown();
        });
        return connected;
    }
    if (showMessage) {
        const QString title = AppEdition::Title();
        ZarMsgBox::warning(nullptr, QStringLiteral("Not Linked to Vivado"),
                           QStringLiteral("%1 is not connected to Vivado.\n").arg(title) +
                               QStringLiteral("Please open Vivado and click on the \"%1\" button.").arg(title),
                           QMessageBox::Ok);
    }
    return false;
}

void VivadoIntf::VivadoLinkTimeoutChanged(int timeout)
{
    console.VivadoLinkTimeoutChanged(timeout);
}

void VivadoIntf::StartPingThread()
{
    if (pingThread)
        return;
    pingThread = new QThread(this);
    pingThread->setObjectName(QStringLiteral("VivadoPingWorker"));
    pingLink = ZarOwnerLink::Create();
    pingWorker = new VivadoPingWorker(&interfaceMutex, &console, pingLink);
    pingWorker->moveToThread(pingThread);
    connect(this, &VivadoIntf::StartPing, pingWorker, &VivadoPingWorker::Start);
    // A result that was still queued when its keep-alive stopped no longer
    // tells anything (a late "up" would revive a link taken down).
    const quint64 generation = pingGeneration;
    connect(
        pingWorker, &VivadoPingWorker::VivadoLinkUp, this,
        [this, generation] {
            if (generation == pingGeneration)
                EmitVivadoLinkUp();
        },
        Qt::QueuedConnection);
    connect(
        pingWorker, &VivadoPingWorker::VivadoLinkRetrying, this,
        [this, generation] {
            if (generation == pingGeneration)
                EmitVivadoLinkRetrying();
        },
        Qt::QueuedConnection);
    pingThread->start(QThread::InheritPriority);
    Q_EMIT StartPing();
}

void VivadoIntf::StopPingThread()
{
    if (!pingThread)
        return;
    ++pingGeneration;
    pingWorker->Stop();
    // Waits for a keep-alive under way (its own time limit is short); the
    // loop touches the console and the mutex no more after this.
    pingLink->Cut();
    ZarEndThread(pingThread, pingWorker, PingStopWaitMs);
    pingLink.reset();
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
