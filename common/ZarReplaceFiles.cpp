#include "ZarReplaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six letters or digits that make a name beside a target unlikely to be
// taken; the open that follows still refuses a name that is.
QString RandomSuffix()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return suffix;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name is "<prefix>XXXXXX" or "<prefix>XXXXXX.<anything>": the part
// it belongs to ("<prefix>XXXXXX") in *part.
bool PartOf(const QString& name, const QString& prefix, QString* part)
{
    constexpr int SuffixLength = 6;
    if (!name.startsWith(prefix) || name.size() < prefix.size() + SuffixLength)
        return false;
    for (int i = prefix.size(); i < prefix.size() + SuffixLength; ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    const int end = prefix.size() + SuffixLength;
    if (name.size() > end && name.at(end) != QLatin1Char('.'))
        return false;
    *part = name.left(end);
    return true;
}

void RemoveName(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

}  // namespace

bool ZarHeldPart::Take(const QString& target, const QString& kind, QString* why)
{
    Release();
    QString reason;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString suffix = RandomSuffix();
        const QString candidate = QStringLiteral("%1.%2-%3").arg(target, kind, suffix);
        const QByteArray native = QFile::encodeName(candidate);
        const int made = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0) {
            reason = qt_error_string(errno);
            if (errno == EEXIST)
                continue;
            break;  // not a clash: the folder refuses new files
        }
        // Another run's clean-up may have found the new file before its
        // lock: the part is ours only when its name still leads to it.
        struct stat opened;
        struct stat named;
        if (::flock(made, LOCK_EX | LOCK_NB) != 0 || ::fstat(made, &opened) != 0 ||
            ::lstat(native.constData(), &named) != 0 || !SameFile(opened, named)) {
            reason = qt_error_string(errno);
            ::close(made);
            continue;
        }
        fd = made;
        name = candidate;
        return true;
    }
    if (why)
        *why = reason;
    return false;
}

void ZarHeldPart::Release()
{
    if (fd < 0)
        return;
    // Removed while still locked: no clean-up takes it for a left part.
    ::unlink(QFile::encodeName(name).constData());
    ::close(fd);
    fd = -1;
    name.clear();
}

int ZarRemoveLeftParts(const QString& target, const QString& kind)
{
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString prefix = QStringLiteral("%1.%2-").arg(targetInfo.fileName(), kind);
    QMap<QString, QStringList> groups;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QString part;
        if (PartOf(name, prefix, &part))
            groups[part].append(name);
    }
    int removed = 0;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString partPath = folder + QLatin1Char('/') + group.key();
        const QByteArray native = QFile::encodeName(partPath);
        int lock = -1;
        struct stat named;
        if (::lstat(native.constData(), &named) == 0) {
            // Only a file or folder of that name is a part; a link or
            // anything else is not touched, nor is its group.
            if (!S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
                continue;
            lock = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened;
            if (lock < 0)
                continue;
            // Held by a run that goes on (or taken by another clean-up).
            if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock, &opened) != 0 || !SameFile(opened, named)) {
                ::close(lock);
                continue;
            }
        }
        // Without its part, the work was left by a run that let the part
        // go before it ended: nobody writes it any more either.
        for (const QString& name : group.value()) {
            if (name == group.key())
                continue;
            RemoveName(folder + QLatin1Char('/') + name);
            ++removed;
        }
        if (lock >= 0) {
            RemoveName(partPath);
            ++removed;
            ::close(lock);
        }
    }
    return removed;
}

bool ZarNameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString ZarNewFileBeside(const QString& target, const QString& kind, QString* why)
{
    QString reason;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString suffix = RandomSuffix();
        const QString name = QStringLiteral("%1.%2-%3").arg(target, kind, suffix);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        reason = file.errorString();
        if (!ZarNameTaken(name))
            break;  // not a clash: the folder refuses new files
    }
    if (why)
        *why = reason;
    return QString();
}

void ZarKeepPermissions(const QString& file, const QString& earlier)
{
    // The "User" flags tell what this process may do, not the file's mode
    // (set, they would give the owner that right), so they are left out.
    const QFile::Permissions thisProcess = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const QFileInfo info(earlier);
    if (info.isFile())
        QFile::setPermissions(file, info.permissions() & ~thisProcess);
}

bool ZarRenameOver(const QString& from, const QString& to, QString* why)
{
    // std::rename replaces an existing file of the new name in one step.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = QStringLiteral("'%1' could not be put in place of '%2': %3").arg(from, to, qt_error_string(errno));
    return false;
}

bool ZarReplaceSet(const QStringList& targets, const std::function<bool(int index, QString* why)>& place,
                   QString* why)
{
    const int n = targets.size();
    QVector<QString> backups(n);  // where an earlier file waits meanwhile
    QVector<bool> placed(n, false);
    QString failure;

    // Moves the earlier file of target i aside (onto a fresh name, so that
    // the move replaces nothing but that name's placeholder).
    auto stash = [&](int i) {
        const QString& target = targets.at(i);
        if (!ZarNameTaken(target))
            return true;
        const QString backup = ZarNewFileBeside(target, QStringLiteral("old"), &failure);
        if (backup.isEmpty()) {
            failure = QStringLiteral("'%1' could not be moved aside: %2").arg(target, failure);
            return false;
        }
        if (!ZarRenameOver(target, backup, nullptr)) {
            failure = QStringLiteral("'%1' could not be moved aside: %2").arg(target, qt_error_string(errno));
            QFile::remove(backup);
            return false;
        }
        backups[i] = backup;
        return true;
    };
    auto put = [&](int i) {
        placed[i] = place(i, &failure);
        return placed[i];
    };

    bool ok = true;
    if (n == 1) {
        // At every moment the name holds either file.
        ok = put(0);
    } else if (n > 1) {
        // Several files cannot be exchanged in one step on any common file
        // system; a crash on the way leaves the earlier files under their
        // set-aside names.
        const int key = n - 1;
        ok = stash(key);
        for (int i = 0; ok && i < key; ++i)
            ok = stash(i) && put(i);
        ok = ok && put(key);
    }

    if (!ok) {
        // Back to the earlier files: a new one that went in place goes, and
        // every earlier one returns to its name, the last target's last, so
        // that the names never hold it beside new files of the others.
        QStringList kept;
        for (int i = 0; i < n; ++i) {
            const QString& target = targets.at(i);
            if (placed.at(i) && backups.at(i).isEmpty())
                QFile::remove(target);
            if (!backups.at(i).isEmpty() && !ZarRenameOver(backups.at(i), target, nullptr))
                kept << QStringLiteral("The earlier '%1' is kept as '%2'.").arg(target, backups.at(i));
        }
        if (why)
            *why = kept.isEmpty() ? failure : failure + QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
        return false;
    }
    for (const QString& backup : qAsConst(backups)) {
        if (!backup.isEmpty())
            QFile::remove(backup);
    }
    return true;
}
