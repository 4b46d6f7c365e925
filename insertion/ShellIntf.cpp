#include "ShellIntf.h"

#include "VivadoLauncher.h"

#include "common/ReturnMessages.h"
#include "common/ZarDbgCfg.h"
#include "common/ZarLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitShellResources()
{
    Q_INIT_RESOURCE(InsertionResources);
}

namespace {

const QString TemporaryTemplate = QStringLiteral("%1/ZarnithCoreInsertion");
const QString ShellServerResource = QStringLiteral(":/tcl_scripts/tcl_scripts/shell_server.tcl");
constexpr int DefaultTimeoutMs = 900000;
constexpr int ProcessStartMs = 30000;
// Vivado's replies end with a line of this character and the number of the
// command line answered (see shell_server.tcl).
constexpr char ReplyEnd = '\x1f';

QString NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString text;
    for (quint32 word : words)
        text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return text;
}

}  // namespace

ShellIntf::ShellIntf(QObject* parent)
    : QObject(parent), startScript(TemporaryTemplate.arg(QDir::tempPath())),
      debugSwitchesFile(ZarDbgCfg::DefaultFilePath())
{
    InitShellResources();
    connect(&server, &QTcpServer::newConnection, this, &ShellIntf::ServerNewConnection);
    connect(&client, &QTcpSocket::readyRead, this, &ShellIntf::ClientReadyRead);
    connect(&process, &QProcess::readyRead, this, &ShellIntf::VivadoStdOutSlot);
    // Standard error is not read; left in a pipe it could fill and stall
    // Vivado.
    process.setStandardErrorFile(QProcess::nullDevice());
}

ShellIntf::~ShellIntf()
{
    shellLogStream.reset();
    shellLog.reset();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

int ShellIntf::LogCode(int code)
{
    Q_EMIT Log(ReturnMessages::Instance()->Text(quint32(code)), ZarLog::Error);
    return code;
}

template <typename Done>
bool ShellIntf::PumpUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (abandoned || (timeoutMs != 0 && timer.elapsed() > timeoutMs))
            return false;
        QThread::msleep(1);
    }
}

int ShellIntf::WriteStartScript()
{
    if (!startScript.open())
        return LogCode(ShellCode::StartScriptFailed);
    startScript.resize(0);
    QFile resource(ShellServerResource);
    if (!resource.open(QIODevice::ReadOnly | QIODevice::Text)) {
        startScript.close();
        return LogCode(ShellCode::ScriptResourceFailed);
    }
    QTextStream out(&startScript);
    out << QStringLiteral("set clientIpAddress %1\n").arg(clientAddress)
        << QStringLiteral("set clientPortNr %1\n").arg(clientPort)
        << QStringLiteral("set clientToken %1\n").arg(token) << '\n'
        << QString::fromUtf8(resource.readAll());
    out.flush();
    const bool written = out.status() == QTextStream::Ok;
    startScript.close();
    return written ? 0 : LogCode(ShellCode::StartScriptFailed);
}

int ShellIntf::Start()
{
    started = false;
    linkFailed = false;
    linkedThisStart = false;
    if (abandoned)
        return LogCode(ShellCode::ConnectFailed);
    if (server.isListening())
        server.close();
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return LogCode(ShellCode::ServerFailed);
    clientAddress = QStringLiteral("127.0.0.1");
    clientPort = server.serverPort();
    token = NewToken();

    if (const int res = WriteStartScript())
        return res;

    const QString executable = VivadoLauncher::ExecutablePath();
    if (!QFileInfo::exists(executable))
        return ShellCode::ExecutableNotFound;

    const ZarDbgCfg switches(debugSwitchesFile);
    // Each argument is passed whole, so folders with blanks stay intact.
    QStringList arguments;
    if (switches.KeepVivadoLog()) {
        const QString logFolder = switches.VivadoLogPath();
        arguments << QStringLiteral("-mode") << QStringLiteral("tcl") << QStringLiteral("-source")
                  << startScript.fileName() << QStringLiteral("-journal")
                  << QStringLiteral("%1/vivado_journal.txt").arg(logFolder) << QStringLiteral("-log")
                  << QStringLiteral("%1/vivado_log.txt").arg(logFolder);
    } else {
        arguments << QStringLiteral("-notrace") << QStringLiteral("-mode") << QStringLiteral("tcl")
                  << QStringLiteral("-nojournal") << QStringLiteral("-nolog") << QStringLiteral("-source")
                  << startScript.fileName();
    }
    VivadoLauncher::Start(process, executable, arguments);
    if (!process.waitForStarted(ProcessStartMs))
        return ShellCode::StartFailed;

    // Ends when linked, when linking failed, when Vivado exits, or at the
    // bound.
    PumpUntil([this] { return started || linkFailed || process.state() == QProcess::NotRunning; },
              backConnectTimeoutMs);
    if (!started)
        return LogCode(ShellCode::ConnectFailed);
    return 0;
}

void ShellIntf::ServerNewConnection()
{
    while (server.hasPendingConnections()) {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, this, &ShellIntf::ServerReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ShellIntf::ServerReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    // Once our Vivado linked, whoever else connected is not it.
    if (linkedThisStart) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    // "<token> <port>": anything else is not our Vivado.
    const QStringList words = QString::fromUtf8(socket->readLine()).simplified().split(QLatin1Char(' '));
    bool isPort = false;
    const uint port = words.size() == 2 ? words.at(1).toUInt(&isPort, 10) : 0;
    if (words.size() != 2 || words.at(0) != token || !isPort || port == 0 || port > 0xFFFF) {
        socket->abort();
        return;
    }
    linkedThisStart = true;
    backConnectionAccepted = true;
    // Serves this one Vivado only: the others that connected meanwhile (and
    // have not said anything yet) are dropped with the listener.
    server.close();
    const QString address = socket->peerAddress().toString();
    socket->close();
    for (QTcpSocket* other : server.findChildren<QTcpSocket*>())
        if (other != socket)
            other->abort();

    linesSent = 0;
    awaitedLine = 0;
    replyLines.clear();
    client.abort();
    client.connectToHost(address, quint16(port), QIODevice::ReadWrite);
    if (!client.waitForConnected(1000)) {
        LogCode(ShellCode::ConnectFailed);
        Q_EMIT Log(client.errorString(), ZarLog::Error);
        linkFailed = true;
        return;
    }
    // The first line opens the link; it gets no reply.
    client.write((token + QLatin1Char('\n')).toLocal8Bit());
    client.flush();
    Q_EMIT Log(QStringLiteral("Connected to shell %1:%2").arg(address).arg(port), ZarLog::Info);
    started = true;
}

int ShellIntf::StartIfRequested(bool requested)
{
    if (!requested)
        return 0;
    shellLogStream.reset();
    shellLog = std::make_unique<QTemporaryFile>(TemporaryTemplate.arg(QDir::tempPath()));
    if (!shellLog->open()) {
        shellLog.reset();
        return LogCode(ShellCode::ShellLogFailed);
    }
    shellLogStream = std::make_unique<QTextStream>(shellLog.get());
    return 0;
}

int ShellIntf::SendCmd(QString cmd, QString* replyOut, const int* timeoutMs, bool acceptEmptyReply)
{
    if (abandoned) {
        if (replyOut)
            replyOut->clear();
        return LogCode(ShellCode::Disconnected);
    }
    acceptEmpty = acceptEmptyReply;
    const int timeout = timeoutMs ? *timeoutMs : DefaultTimeoutMs;
    replyComplete = false;
    if (!cmd.endsWith(QLatin1Char('\n')))
        cmd += QLatin1Char('\n');
    if (shellLogStream) {
        *shellLogStream << '\n' << cmd;
        shellLogStream->flush();
    }
    client.write(cmd.toLocal8Bit());
    client.flush();
    // Vivado answers every line; the reply that counts is the last line's.
    linesSent += cmd.count(QLatin1Char('\n'));
    waiting = replyOut != nullptr;
    if (!waiting)
        return 0;

    awaitedLine = linesSent;
    replyOut->clear();
    reply.clear();
    // A Vivado that has gone never answers: the wait ends with it.
    PumpUntil([this] { return replyComplete || client.state() != QAbstractSocket::ConnectedState; }, timeout);
    int result = 0;
    if (replyComplete)
        *replyOut = reply;
    else if (abandoned || client.state() != QAbstractSocket::ConnectedState)
        result = LogCode(ShellCode::Disconnected);
    else
        result = LogCode(ShellCode::ReplyTimedOut);
    waiting = false;
    acceptEmpty = false;
    return result;
}

int ShellIntf::SendCmdWithTimeout(const QString& cmd, QString* replyOut, int timeoutMs)
{
    return SendCmd(cmd, replyOut, &timeoutMs, false);
}

void ShellIntf::ClientReadyRead()
{
    while (client.canReadLine()) {
        const QByteArray raw = client.readLine();
        if (raw.startsWith(ReplyEnd)) {
            bool ok = false;
            const qint64 answered = raw.mid(1).trimmed().toLongLong(&ok);
            const QString text = replyLines.join(QLatin1Char('\n'));
            replyLines.clear();
            // The replies of commands nobody waits for any more are dropped.
            if (!ok || !waiting || answered != awaitedLine)
                continue;
            if (!text.isEmpty() || acceptEmpty) {
                reply = text;
                replyComplete = true;
            }
            continue;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty())
            replyLines.append(line);
    }
}

void ShellIntf::VivadoStdOutSlot()
{
    const QString text = QString::fromLatin1(process.readAllStandardOutput());
    if (text.isEmpty())
        return;
    Q_EMIT Log(text, ZarLog::Info);
    Q_EMIT VivadoStdOut(text);
}

int ShellIntf::Close()
{
    if (abandoned) {
        // Nobody waits for this Vivado any more, and one stuck in a command
        // would not read its "exit": it is ours, so it ends now.
        client.abort();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    } else if (client.state() == QAbstractSocket::ConnectedState) {
        SendCmd(QStringLiteral("exit"), nullptr);
        // Vivado closes the link as it exits.
        PumpUntil([this] { return client.state() != QAbstractSocket::ConnectedState; }, 1000);
        client.close();
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    started = false;
    Q_EMIT Log(QStringLiteral("Closed shell."), ZarLog::Info);
    shellLogStream.reset();
    if (shellLog)
        shellLog->close();
    return 0;
}

int ShellIntf::ParseVersionOutput(const QString& output, QString* version)
{
    QStringList lines = output.trimmed().split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (lines.size() >= 3) {
        if (!lines.at(0).startsWith(QLatin1String("Vivado")) || !lines.at(1).startsWith(QLatin1String("SW Build")) ||
            !lines.at(2).startsWith(QLatin1String("IP Build"))) {
            lines.removeFirst();
            continue;
        }
        const QStringList words = lines.at(0).split(QLatin1Char(' '));
        if (words.size() < 2)
            return ShellCode::VersionUnknown;
        QString text = words.at(1);
        if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
            text.remove(0, 1);
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() < 2)
            return ShellCode::VersionUnknown;
        for (const QString& part : parts) {
            if (part.isEmpty())
                return ShellCode::VersionUnknown;
            for (const QChar c : part)
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return ShellCode::VersionUnknown;
        }
        *version = text;
        return 0;
    }
    return ShellCode::VersionUnknown;
}

int ShellIntf::ProbeExecutable(QString* version)
{
    const QString executable = VivadoLauncher::ExecutablePath();
    if (!QFileInfo::exists(executable))
        return ShellCode::ExecutableNotFound;
    if (abandoned)
        return ShellCode::StartFailed;
    QProcess probe;
    probe.setStandardErrorFile(QProcess::nullDevice());
    VivadoLauncher::Start(probe, executable, QStringList{QStringLiteral("-version")});
    if (!probe.waitForStarted(ProcessStartMs))
        return ShellCode::StartFailed;
    // Output is read while more comes within the start time; short waits,
    // so that an abandoned link stops listening at once.
    QByteArray output;
    QElapsedTimer quiet;
    quiet.start();
    while (!abandoned && quiet.elapsed() < ProcessStartMs) {
        if (probe.waitForReadyRead(100)) {
            output += probe.readAllStandardOutput();
            quiet.restart();
        } else if (probe.state() == QProcess::NotRunning) {
            break;
        }
    }
    output += probe.readAllStandardOutput();
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished(5000);
    }
    const QString text = QString::fromLocal8Bit(output);
    Q_EMIT Log(QStringLiteral("Vivado command '%1 -version' returned version:\n%2").arg(executable, text),
               ZarLog::Info);
    QString found;
    if (const int res = ParseVersionOutput(text, &found))
        return res;
    Q_EMIT Log(QStringLiteral("Filtered Vivado version: %1").arg(found), ZarLog::Info);
    *version = found;
    return 0;
}

int ShellIntf::ProbeShell(QString* version)
{
    const bool startHere = !backConnectionAccepted;
    if (startHere) {
        if (const int res = Start()) {
            Close();
            // Start has logged the codes of its later steps.
            return res == ShellCode::ExecutableNotFound || res == ShellCode::StartFailed ? LogCode(res) : res;
        }
    }
    QString answer;
    // A failed command has logged its code.
    int res = SendCmd(QStringLiteral("version -short"), &answer);
    if (res == 0 && (answer.contains(QLatin1String("invalid command")) || !answer.contains(QLatin1Char('.'))))
        res = LogCode(ShellCode::VersionUnknown);
    if (startHere)
        Close();
    if (res != 0)
        return res;
    Q_EMIT Log(QStringLiteral("Found Vivado version: %1").arg(answer), ZarLog::Info);
    *version = answer;
    return 0;
}

int ShellIntf::CheckVivadoVersion(QString* version)
{
    if (ProbeExecutable(version) == 0)
        return 0;
    return ProbeShell(version);
}
