#include "DcPortRegistry.h"

#include "DcErrorCodes.h"
#include "DcErrorMessages.h"

#include "common/ZarSaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTextStream>

#include <cerrno>
#include <signal.h>

namespace {

bool ProcessRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

DcPortRegistry::DcPortRegistry(const QString& filePath, quint16 firstPort, int count)
    : filePath(filePath), firstPort(firstPort), count(qMax(1, count))
{
    RegisterDcErrorMessages();
}

QString DcPortRegistry::DefaultFilePath()
{
    return QDir::tempPath() + QStringLiteral("/ZarnithIrqPorts.cfg");
}

QList<DcPortRegistry::Entry> DcPortRegistry::ReadLive() const
{
    QList<Entry> entries;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        bool portOk = false;
        bool pidOk = false;
        const uint port = parts.at(0).toUInt(&portOk);
        const qint64 pid = parts.at(1).toLongLong(&pidOk);
        if (portOk && pidOk && port > 0 && port <= 65535 && ProcessRuns(pid))
            entries.append({quint16(port), pid});
    }
    return entries;
}

bool DcPortRegistry::Write(const QList<Entry>& entries) const
{
    ZarSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const Entry& e : entries)
        out << e.port << ' ' << e.pid << '\n';
    out.flush();
    return file.Commit();
}

ZarResV<quint16> DcPortRegistry::Acquire(const std::function<quint16(quint16)>& bind)
{
    ZarResV<quint16> res;
    res.value = 0;
    QLockFile lock(filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(5000);
    QList<Entry> entries = locked ? ReadLive() : QList<Entry>();
    auto held = [&entries](quint16 port) {
        for (const Entry& e : entries)
            if (e.port == port)
                return true;
        return false;
    };
    quint16 bound = 0;
    if (firstPort == 0) {
        bound = bind(0);
    } else {
        for (int i = 0; i < count && bound == 0; ++i) {
            const int candidate = int(firstPort) + i;
            if (candidate > 65535)
                break;
            if (!held(quint16(candidate)))
                bound = bind(quint16(candidate));
        }
    }
    if (bound == 0) {
        res.AddErrorCode(DcErr::NoFreePort);
        return res;
    }
    if (locked) {
        entries.append({bound, QCoreApplication::applicationPid()});
        Write(entries);
    }
    res.value = bound;
    return res;
}

void DcPortRegistry::Release(quint16 port)
{
    QLockFile lock(filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return;
    QList<Entry> entries = ReadLive();
    const qint64 self = QCoreApplication::applicationPid();
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries.at(i).port == port && entries.at(i).pid == self)
            entries.removeAt(i);
    Write(entries);
}

QList<quint16> DcPortRegistry::Held() const
{
    QList<quint16> ports;
    for (const Entry& e : ReadLive())
        ports.append(e.port);
    return ports;
}
