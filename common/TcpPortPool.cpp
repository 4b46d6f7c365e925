#include "TcpPortPool.h"

#include "common/ZarProcess.h"
#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace {

QString PoolFolder()
{
    return QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../cfg"));
}

void SortByPort(QList<TcpPortEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TcpPortEntry& a, const TcpPortEntry& b) { return a.port < b.port; });
}

}  // namespace

TcpPortPool::TcpPortPool()
    : filePath(PoolFolder() + QStringLiteral("/TcpPorts.cfg")), lock(filePath + QStringLiteral(".lock"))
{
    QDir().mkdir(PoolFolder());
    // A Take or Release holds the lock for a few milliseconds, but a process
    // that is swapped out or scanning a long process list can hold it much
    // longer: breaking in after milliseconds would let two processes rewrite
    // the file at once and lose entries. A holder that died is detected by
    // QLockFile at once; only a live but hung holder waits this long.
    lock.setStaleLockTime(StaleLockMs);
    for (int port = FirstPort; port <= LastPort; ++port)
        freePorts.append(quint16(port));
}

int TcpPortPool::Take(quint32 processId)
{
    if (!lock.lock())
        return -1;
    if (!Load()) {
        lock.unlock();
        return -1;
    }
    if (freePorts.isEmpty()) {
        lock.unlock();
        return -1;
    }
    const quint16 port = freePorts.takeFirst();
    entries.append({port, processId});
    SortByPort(entries);
    Save();
    lock.unlock();
    return port;
}

void TcpPortPool::Release(quint16 port)
{
    if (!lock.lock())
        return;
    // The file is read again first: other processes may have taken ports
    // since this one's Take, and saving the old image would free theirs.
    const bool loaded = Load();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).port == port) {
            entries.removeAt(i);
            break;
        }
    }
    freePorts.append(port);
    if (loaded)
        Save();
    lock.unlock();
}

bool TcpPortPool::Drop(quint16 port)
{
    return freePorts.removeOne(port);
}

bool TcpPortPool::Load()
{
    QFile file(filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    entries.clear();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        bool portOk = false;
        bool pidOk = false;
        const uint port = parts.at(0).trimmed().toUInt(&portOk);
        const uint pid = parts.at(1).trimmed().toUInt(&pidOk);
        if (!portOk || !pidOk || port > 0xFFFF)
            continue;
        entries.append({quint16(port), quint32(pid)});
    }
    file.close();

    // Entries of processes that have ended free their ports.
    QSet<quint32> running;
    const QList<ZarProcessEntry*> processes = GetProcessList();
    for (const ZarProcessEntry* process : processes)
        running.insert(process->processId);
    qDeleteAll(processes);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&running](const TcpPortEntry& e) { return !running.contains(e.processId); }),
                  entries.end());

    for (const TcpPortEntry& entry : entries)
        freePorts.removeAll(entry.port);
    // Not saved here: Take and Release save once, after their own change.
    return true;
}

void TcpPortPool::Save()
{
    // Written whole or not at all, so another process never reads half a list.
    ZarSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    for (const TcpPortEntry& entry : entries)
        out << entry.port << ' ' << entry.processId << '\n';
    out.flush();
    file.Commit();
}
