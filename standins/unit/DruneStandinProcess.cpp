#include "DruneStandinProcess.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// Runs in the child between fork and exec. A paused unit must stay paused
// until Resume: in the group of the program that started it, the system
// would hang it up and continue it when that group is orphaned (the shell
// or job that started a test run ends while the unit is stopped), and the
// unit would end as though it had gone away. In a group of its own, whose
// parent is the test in another group, that never happens while the test
// runs. Signals of the terminal (Ctrl+C) no longer reach it there, so it
// ends with the thread that started it instead of outliving a test that
// was interrupted.
void DruneStandinProcess::UnitProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

DruneStandinProcess::DruneStandinProcess(const QString& storageFolder)
    : storage(QDir::cleanPath(QDir(storageFolder).absolutePath()))
{
    process.setProcessChannelMode(QProcess::MergedChannels);
}

DruneStandinProcess::~DruneStandinProcess()
{
    if (IsRunning())
        Kill();
}

QString DruneStandinProcess::ProgramPath()
{
    return QStringLiteral(ZAR_DRUNE_STANDIN);
}

QJsonObject DruneStandinProcess::DefaultConfig()
{
    QJsonObject nic;
    nic[QStringLiteral("name")] = QStringLiteral("eth0");
    nic[QStringLiteral("address")] = QStringLiteral("127.0.0.1");
    nic[QStringLiteral("subnetMask")] = QStringLiteral("255.0.0.0");
    nic[QStringLiteral("gateway")] = QStringLiteral("0.0.0.0");
    QJsonObject config;
    config[QStringLiteral("name")] = QStringLiteral("Drune Stand-in");
    config[QStringLiteral("serialNumber")] = QStringLiteral("DRS-0001");
    config[QStringLiteral("nics")] = QJsonArray{nic};
    config[QStringLiteral("users")] = QJsonArray();
    config[QStringLiteral("sessions")] = QJsonArray();
    return config;
}

QJsonObject DruneStandinProcess::User(const QString& userName, const QString& password, int role)
{
    QJsonObject user;
    user[QStringLiteral("userName")] = userName;
    user[QStringLiteral("fullName")] = userName;
    user[QStringLiteral("role")] = role;
    user[QStringLiteral("passwordSha512")] =
        QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha512).toHex());
    return user;
}

bool DruneStandinProcess::Start(int timeoutMs)
{
    output.clear();
    dmtPort = khPort = discoveryPort = 0;
    // The unit makes its storage folder itself, as it would when started by
    // hand; the configuration goes beside it.
    QDir().mkpath(QFileInfo(storage).path());
    const QString configFile = storage + QStringLiteral(".json");
    QSaveFile file(configFile);
    if (!file.open(QIODevice::WriteOnly)) {
        output = QStringLiteral("cannot write %1").arg(configFile);
        return false;
    }
    // Qt's commit does not see a write that failed while its buffer was
    // flushed (a full disk): the write and the flush are checked first.
    const QByteArray json = QJsonDocument(config).toJson();
    if (file.write(json) != json.size() || !file.flush() || !file.commit()) {
        output = QStringLiteral("cannot write %1").arg(configFile);
        return false;
    }
    QStringList arguments{QStringLiteral("--storage"), storage, QStringLiteral("--config"), configFile,
                          QStringLiteral("--address"), address,
                          QStringLiteral("--dmt-port"), QString::number(wantedDmtPort), QStringLiteral("--kh-port"),
                          QStringLiteral("0"), QStringLiteral("--discovery-port"), QStringLiteral("0")};
    if (openFileLimit > 0 || fileSizeLimit > 0) {
        // prlimit sets the limits (soft and hard) and then becomes the
        // unit, so that the process id stays the unit's own for Kill, Pause
        // and Resume.
        QStringList limits;
        if (openFileLimit > 0)
            limits << QStringLiteral("--nofile=%1").arg(openFileLimit);
        if (fileSizeLimit > 0)
            limits << QStringLiteral("--fsize=%1").arg(fileSizeLimit);
        process.start(QStringLiteral("prlimit"), limits + QStringList{QStringLiteral("--"), ProgramPath()} + arguments);
    } else {
        process.start(ProgramPath(), arguments);
    }
    if (!process.waitForStarted(timeoutMs)) {
        output = process.errorString();
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("DruneStandin ready dmt=(\\d+) kh=(\\d+) discovery=(\\d+)"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (process.bytesAvailable() == 0 && !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        output += QString::fromLocal8Bit(process.readAll());
        const QRegularExpressionMatch match = ready.match(output);
        if (match.hasMatch()) {
            dmtPort = quint16(match.captured(1).toUInt());
            khPort = quint16(match.captured(2).toUInt());
            discoveryPort = quint16(match.captured(3).toUInt());
            return true;
        }
    }
    Kill();
    return false;
}

void DruneStandinProcess::Kill()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

bool DruneStandinProcess::Stop(int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (process.waitForFinished(timeoutMs))
        return true;
    Kill();
    return false;
}

bool DruneStandinProcess::Pause()
{
    const qint64 pid = process.processId();
    if (!IsRunning() || pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    // The signal takes effect a moment later; a request served meanwhile
    // would make the unit look alive. Wait until the system shows the
    // process stopped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        stat.close();
        const int end = line.lastIndexOf(')');
        const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : '?';
        if (state == 'T' || state == 't')
            return true;
        QThread::usleep(500);
    }
    return false;
}

bool DruneStandinProcess::Resume()
{
    const qint64 pid = process.processId();
    return IsRunning() && pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0;
}

bool DruneStandinProcess::IsRunning() const
{
    return process.state() != QProcess::NotRunning;
}

bool DruneStandinProcess::WaitForExit(int timeoutMs)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

QString DruneStandinProcess::Output()
{
    output += QString::fromLocal8Bit(process.readAll());
    return output;
}
