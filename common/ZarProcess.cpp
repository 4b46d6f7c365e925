#include "ZarProcess.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace {

// Linux stand-in for the process snapshot: the numeric folders of /proc.
// The executable's name comes from the "exe" link, which, unlike "comm", is
// not cut at 15 characters.
QString ExecutableName(const QString& procDir)
{
    const QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        QString name = QFileInfo(target).fileName();
        const QLatin1String deleted(" (deleted)");
        if (name.endsWith(deleted))
            name.chop(deleted.size());
        return name;
    }
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray first = cmdline.read(4096).split('\0').value(0);
        if (!first.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(first)).fileName();
    }
    return QString();
}

QList<quint32> ProcessIds()
{
    QList<quint32> ids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const quint32 pid = name.toUInt(&ok);
        if (ok && pid != 0)
            ids << pid;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

quint32 IsApplicationRunning(const QString& name)
{
    if (name.isEmpty())
        return 0;
    for (const quint32 pid : ProcessIds()) {
        if (ExecutableName(QStringLiteral("/proc/%1").arg(pid)) == name)
            return pid;
    }
    return 0;
}

QList<ZarProcessEntry*> GetProcessList()
{
    QList<ZarProcessEntry*> list;
    for (const quint32 pid : ProcessIds()) {
        const QString dir = QStringLiteral("/proc/%1").arg(pid);
        if (!QFileInfo::exists(dir))
            continue;  // ended while we looked
        auto* entry = new ZarProcessEntry;
        entry->processId = pid;
        entry->exeFile = ExecutableName(dir);
        list << entry;
    }
    return list;
}

namespace ZarDir {

namespace {

void ListBelow(const QString& name, const QString& folder, QList<QFileInfo>& list, QSet<QString>& visited)
{
    // A folder reached twice (through a link loop) is searched once.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == name)
            list << entry;
        if (entry.isDir())
            ListBelow(name, entry.absoluteFilePath(), list, visited);
    }
}

}  // namespace

void List(const QString& name, const QString& folder, QList<QFileInfo>& list)
{
    QSet<QString> visited;
    ListBelow(name, folder, list, visited);
}

bool MakePath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const int slash = absolute.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString parent = slash == 0 ? QStringLiteral("/") : absolute.left(slash);
    if (parent != absolute && !QFileInfo::exists(parent) && !MakePath(parent))
        return false;
    return QDir().mkdir(absolute);
}

}  // namespace ZarDir
