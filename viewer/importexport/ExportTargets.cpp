#include "ExportTargets.h"

#include "ExImFileIntf.h"

#include "sdf/SdfIntf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Two names of one file: through links when both exist, else as written.
bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

}  // namespace

bool IsOwnVcdExport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray line = file.readLine(4096);
    if (line.startsWith("$date "))
        line = file.readLine(4096);
    return line == ExImFileIntfVcd::VersionLine().toLatin1();
}

bool ExportWouldReplaceSource(const QString& target, const QString& database, const QString& knownSource)
{
    if (target.isEmpty() || database.isEmpty())
        return false;
    if (SameFile(target, database) || SameFile(target, SdfIntf::WaveConfigPath(database)))
        return true;
    // Only a file can be replaced; a folder in the way fails the export.
    if (!QFileInfo(target).isFile())
        return false;
    if (SameFile(target, knownSource))
        return true;
    // The VCD import makes run.sdf of run.vcd: a dump of that name beside
    // the database is its source, unless an export of ours wrote it.
    const QString vcd = QStringLiteral(".vcd");
    const QString sdf = QStringLiteral(".sdf");
    if (!target.endsWith(vcd) || !database.endsWith(sdf))
        return false;
    if (!SameFile(target.left(target.size() - vcd.size()) + sdf, database))
        return false;
    return !IsOwnVcdExport(target);
}

QString NextFreeExportName(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    for (int n = 1;; ++n) {
        QString candidate = QStringLiteral("%1_%2").arg(stem).arg(n);
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}
