#include "ZarReplaceFiles.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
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

// A new file of that name, made here and now: never one that was there,
// never through a link (O_EXCL refuses any name that is taken, a link to
// nothing too). Its descriptor, or -1 with errno.
int CreateNew(const QByteArray& native)
{
    int made = -1;
    do {
        made = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (made < 0 && errno == EINTR);
    return made;
}

// Whether the name still leads to the open file.
bool StillNamed(int fd, const QByteArray& native)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(native.constData(), &named) == 0 && SameFile(opened, named);
}

constexpr int MaxRemovedDepth = 256;

bool RemoveEntryAt(int folder, const QByteArray& name, int depth)
{
    struct stat info;
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0;
    if (depth >= MaxRemovedDepth) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int inner = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (inner < 0) {
        // Swapped for a link (or a file) since it was looked at: it goes as
        // what it is now.
        return (errno == ELOOP || errno == ENOTDIR) && ::unlinkat(folder, name.constData(), 0) == 0;
    }
    for (const QByteArray& entry : ZarFolderEntriesAt(inner))
        RemoveEntryAt(inner, entry, depth + 1);
    ::close(inner);
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0;
}

bool Refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

}  // namespace

QList<QByteArray> ZarFolderEntriesAt(int folder)
{
    QList<QByteArray> names;
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool ZarRemoveEntryAt(int folder, const QByteArray& name)
{
    return RemoveEntryAt(folder, name, 0);
}

bool ZarHeldPart::Take(const QString& target, const QString& kind, QString* why)
{
    return TakeNew(target, kind, false, why);
}

bool ZarHeldPart::TakeWithWork(const QString& target, const QString& kind, QString* why)
{
    return TakeNew(target, kind, true, why);
}

bool ZarHeldPart::TakeNew(const QString& target, const QString& kind, bool withWork, QString* why)
{
    Release();
    QString reason;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString suffix = RandomSuffix();
        const QString candidate = QStringLiteral("%1.%2-%3").arg(target, kind, suffix);
        const QByteArray native = QFile::encodeName(candidate);
        const QByteArray workNative = native + ".new";
        // The work file first: once the part shows, its work's name is taken.
        const int work = withWork ? CreateNew(workNative) : -1;
        if (withWork && work < 0) {
            reason = qt_error_string(errno);
            if (errno == EEXIST)
                continue;
            break;  // not a clash: the folder refuses new files
        }
        const int made = CreateNew(native);
        if (made < 0) {
            const int error = errno;
            reason = qt_error_string(error);
            if (work >= 0) {
                ::unlink(workNative.constData());
                ::close(work);
            }
            if (error == EEXIST)
                continue;
            break;
        }
        // Another run's clean-up may have found the new files before the
        // lock (the work file alone, too, before its part was there): the
        // part is ours only when its names still lead to them.
        const bool locked = ::flock(made, LOCK_EX | LOCK_NB) == 0 && StillNamed(made, native);
        const bool ours = locked && (work < 0 || StillNamed(work, workNative));
        reason = qt_error_string(errno);
        if (work >= 0)
            ::close(work);
        if (!ours) {
            if (locked)
                ::unlink(native.constData());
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
    const QString prefix = QStringLiteral("%1.%2-").arg(targetInfo.fileName(), kind);
    // Every name is looked at and removed from the folder's descriptor: in a
    // folder that others may write, a name checked and then used by path
    // may lead elsewhere by the time it is used.
    int folder = -1;
    do {
        folder = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    } while (folder < 0 && errno == EINTR);
    if (folder < 0)
        return 0;
    QMap<QString, QStringList> groups;
    for (const QByteArray& entry : ZarFolderEntriesAt(folder)) {
        QString part;
        const QString name = QFile::decodeName(entry);
        if (PartOf(name, prefix, &part))
            groups[part].append(name);
    }
    int removed = 0;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QByteArray partName = QFile::encodeName(group.key());
        int lock = -1;
        struct stat named;
        if (::fstatat(folder, partName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
            // Only a file or folder of that name is a part; a link or
            // anything else is not touched, nor is its group.
            if (!S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
                continue;
            lock = ::openat(folder, partName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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
            if (name != group.key() && ZarRemoveEntryAt(folder, QFile::encodeName(name)))
                ++removed;
        }
        if (lock >= 0) {
            if (ZarRemoveEntryAt(folder, partName))
                ++removed;
            ::close(lock);
        }
    }
    ::close(folder);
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
        const int made = CreateNew(QFile::encodeName(name));
        if (made >= 0) {
            ::close(made);
            return name;
        }
        reason = qt_error_string(errno);
        if (errno != EEXIST)
            break;  // not a clash: the folder refuses new files
    }
    if (why)
        *why = reason;
    return QString();
}

void ZarKeepPermissions(const QString& file, const QString& earlier)
{
    // The rights of the three classes only: no set-id bits are handed on.
    struct stat before;
    if (::lstat(QFile::encodeName(earlier).constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return;
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat now;
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode))
        ::fchmod(fd, before.st_mode & 0777);
    ::close(fd);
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

bool ZarMakeOwnFile(const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT && errno != EISDIR)
        return Refuse(why, qt_error_string(errno));
    const int made = CreateNew(native);
    if (made < 0)
        return Refuse(why, qt_error_string(errno));
    ::close(made);
    return true;
}

bool ZarReplaceRegularFile(const QString& path, const QByteArray& bytes, QString* why)
{
    struct stat earlier;
    const bool there = ::lstat(QFile::encodeName(path).constData(), &earlier) == 0;
    if (!there && errno != ENOENT)
        return Refuse(why, qt_error_string(errno));
    if (there && !S_ISREG(earlier.st_mode))
        return Refuse(why, ZarNotRegularText(earlier.st_mode));
    const QString kind = QStringLiteral("part");
    ZarRemoveLeftParts(path, kind);
    ZarHeldPart part;
    if (!part.TakeWithWork(path, kind, why))
        return false;
    const QByteArray work = QFile::encodeName(part.WorkName());
    // The work file is this process's own, made a moment ago.
    int fd = -1;
    do {
        fd = ::open(work.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    QString reason;
    if (fd < 0)
        reason = qt_error_string(errno);
    // A write that the disk takes in part goes on with the rest, whose
    // write then meets the disk's refusal.
    for (qint64 done = 0; fd >= 0 && reason.isEmpty() && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            reason = qt_error_string(errno);
    }
    if (fd >= 0) {
        // As QSaveFile: the earlier file's mode, the content on the disk
        // before the name leads to it.
        if (reason.isEmpty() && there && ::fchmod(fd, earlier.st_mode & 0777) != 0)
            reason = qt_error_string(errno);
        if (reason.isEmpty() && ::fsync(fd) != 0 && errno != EINVAL)
            reason = qt_error_string(errno);
        if (::close(fd) != 0 && reason.isEmpty())
            reason = qt_error_string(errno);
    }
    if (reason.isEmpty() && ZarRenameOver(part.WorkName(), path, &reason))
        return true;
    ::unlink(work.constData());
    return Refuse(why, reason);
}
