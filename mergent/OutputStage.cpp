#include "OutputStage.h"

#include "OutputChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QVector>

#include <cerrno>
#include <cstdio>

namespace {

// Whether a name is taken, also by a link that leads nowhere.
bool NameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A new empty file "<target>.<kind>-XXXXXX" that did not exist before
// (created exclusively, so that nothing of that name is ever overwritten).
QString NewFileBeside(const QString& target, const QString& kind, QString* why)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString reason;
    for (int attempt = 0; attempt < 64; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
        const QString name = QStringLiteral("%1.%2-%3").arg(target, kind, suffix);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        reason = file.errorString();
        if (!NameTaken(name))
            break;  // not a clash: the folder refuses new files
    }
    if (why)
        *why = reason;
    return QString();
}

bool RenameOver(const QString& from, const QString& to, QString* why)
{
    // std::rename replaces an existing file of the new name in one step.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = QStringLiteral("'%1' could not be put in place of '%2': %3").arg(from, to, qt_error_string(errno));
    return false;
}

}  // namespace

OutputStage::~OutputStage()
{
    Discard();
}

bool OutputStage::Replaceable(const QString& target)
{
    const QFileInfo info(target);
    return info.isSymLink() || !info.isDir();
}

QString OutputStage::Add(const QString& target, QString* why)
{
    const QString temporary = NewFileBeside(target, QStringLiteral("part"), why);
    if (temporary.isEmpty())
        return temporary;
    QMutexLocker locker(&lock);
    entries.append(Entry{target, temporary});
    return temporary;
}

void OutputStage::RemoveOnCommit(const QString& path)
{
    QMutexLocker locker(&lock);
    if (!path.isEmpty() && !obsolete.contains(path))
        obsolete.append(path);
}

bool OutputStage::Commit(QString* why)
{
    QMutexLocker locker(&lock);
    const int n = entries.size();
    QVector<QString> backups(n);  // where an earlier file waits meanwhile
    QVector<bool> placed(n, false);
    QString failure;

    // The new file keeps what the user allowed the earlier one. Given only
    // now: an earlier file that the user made read-only would otherwise
    // make its replacement unwritable before the run has written it. The
    // "User" flags tell what this process may do, not the file's mode (set,
    // they would give the owner that right), so they are left out.
    const QFile::Permissions thisProcess = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    for (const Entry& e : qAsConst(entries)) {
        const QFileInfo earlier(e.target);
        if (earlier.isFile())
            QFile::setPermissions(e.temporary, earlier.permissions() & ~thisProcess);
    }

    // Moves the earlier file of entry i aside (onto a fresh name, so that
    // the move replaces nothing but that name's placeholder).
    auto stash = [&](int i) {
        const QString& target = entries.at(i).target;
        if (!NameTaken(target))
            return true;
        const QString backup = NewFileBeside(target, QStringLiteral("old"), &failure);
        if (backup.isEmpty()) {
            failure = QStringLiteral("'%1' could not be moved aside: %2").arg(target, failure);
            return false;
        }
        if (!RenameOver(target, backup, &failure)) {
            QFile::remove(backup);
            return false;
        }
        backups[i] = backup;
        return true;
    };
    auto place = [&](int i) {
        placed[i] = RenameOver(entries.at(i).temporary, entries.at(i).target, &failure);
        return placed[i];
    };

    bool ok = true;
    if (n == 1) {
        // One file replaces the earlier one in one step: at every moment
        // the name holds either of them.
        ok = place(0);
    } else if (n > 1) {
        // Several files cannot be exchanged in one step on any common file
        // system. The last file (a raw pair's info file, which every
        // reader opens first and which tells how to read the data file) is
        // moved aside first and put in place last: until the new set is
        // complete, the set of names lacks that file and is refused as
        // incomplete rather than read as a mix of two runs. The earlier
        // files wait under "<name>.old-XXXXXX" names, so that a failure on
        // the way puts them back; a crash on the way leaves them there.
        const int key = n - 1;
        ok = stash(key);
        for (int i = 0; ok && i < key; ++i)
            ok = stash(i) && place(i);
        ok = ok && place(key);
    }

    if (!ok) {
        // Back to the earlier files: a new one that went in place goes, and
        // every earlier one returns to its name.
        QStringList kept;
        for (int i = n - 1; i >= 0; --i) {
            const QString& target = entries.at(i).target;
            if (placed.at(i) && backups.at(i).isEmpty())
                QFile::remove(target);
            if (!backups.at(i).isEmpty() && !RenameOver(backups.at(i), target, nullptr))
                kept << QStringLiteral("The earlier '%1' is kept as '%2'.").arg(target, backups.at(i));
        }
        DiscardLocked();
        if (why)
            *why = kept.isEmpty() ? failure : failure + QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
        return false;
    }

    for (const QString& backup : qAsConst(backups)) {
        if (!backup.isEmpty())
            QFile::remove(backup);
    }
    for (const QString& path : qAsConst(obsolete)) {
        bool isTarget = false;
        for (const Entry& e : qAsConst(entries))
            isTarget = isTarget || FusionOutput::SameFile(e.target, path);
        if (!isTarget && QFileInfo(path).isFile())
            QFile::remove(path);
    }
    entries.clear();
    obsolete.clear();
    return true;
}

void OutputStage::Discard()
{
    QMutexLocker locker(&lock);
    DiscardLocked();
}

void OutputStage::DiscardLocked()
{
    for (const Entry& e : qAsConst(entries))
        QFile::remove(e.temporary);
    entries.clear();
    obsolete.clear();
}

QStringList OutputStage::Targets() const
{
    QMutexLocker locker(&lock);
    QStringList targets;
    for (const Entry& e : entries)
        targets << e.target;
    return targets;
}

bool OutputStage::IsEmpty() const
{
    QMutexLocker locker(&lock);
    return entries.isEmpty();
}
