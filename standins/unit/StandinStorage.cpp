#include "StandinStorage.h"

#include "common/RegularFile.h"
#include "common/ZarReplaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString unitRoot = QStringLiteral("/usr/share/drune");

// Links followed in one path before it counts as a loop, as the kernel does.
constexpr int MaxLinksInPath = 40;
// Walks of one path before a call gives up on a place that keeps changing
// under it.
constexpr int MaxWalks = 16;

bool Inside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

int OpenFolderAt(int folder, const QByteArray& name)
{
    return ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names of a path, without empty ones and ".": they name the folder
// they stand in whatever it is.
QList<QByteArray> SplitNames(const QByteArray& path)
{
    QList<QByteArray> names;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty() && part != ".")
            names.append(part);
    return names;
}

// A name of its own for a file or folder the stand-in makes beside others.
QByteArray UniqueName(const char* prefix)
{
    return QByteArray(prefix) + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// An account for messages: "user root (uid 0)", or "uid N" for one that
// has no name here.
QString AccountText(uid_t uid)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QStringLiteral("user %1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

QString ModeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// The process that holds a lock (flock) on the open file, as the system's
// table of locks gives it; 0 when it gives none.
pid_t LockHolder(int fd)
{
    struct stat info;
    QFile table(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &info) != 0 || !table.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF", the
    // device numbers in hexadecimal; a waiting lock has "->" after the number.
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(quint64(info.st_ino));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == file)
            return pid_t(fields.at(4).toInt());
    }
    return 0;
}

constexpr char PartPrefix[] = ".part-";
constexpr char WorkPrefix[] = ".work-";

// Whether the name is one UniqueName gives with the prefix.
bool IsWorkName(const QByteArray& name, const char* prefix)
{
    const int start = int(std::strlen(prefix));
    if (!name.startsWith(prefix) || name.size() <= start || name.size() > start + 16)
        return false;
    for (int i = start; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Holds the file or folder just made under the name in the folder (fd, open
// on it) for as long as fd stays open: a lock that the system gives up when
// the process ends, however it ends, so that a later clean-up tells work
// that goes on from work that a killed unit left. False when a clean-up took
// the name first (it holds the lock, or removed the name meanwhile).
bool HoldWork(int folder, const QByteArray& name, int fd)
{
    struct stat opened;
    struct stat named;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
           && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named);
}

}  // namespace

QList<QByteArray> StandinFolderEntries(int folder)
{
    return ZarFolderEntriesAt(folder);
}

namespace {

// Removes everything in an open folder; false when something stayed.
bool EmptyFolder(int folder)
{
    bool all = true;
    for (const QByteArray& name : StandinFolderEntries(folder))
        all = StandinRemoveEntry(folder, name) && all;
    return all;
}

}  // namespace

// ---------------------------------------------------------------------------

StandinFd& StandinFd::operator=(StandinFd&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.Release();
    }
    return *this;
}

StandinFd::~StandinFd()
{
    if (fd >= 0)
        ::close(fd);
}

int StandinFd::Release()
{
    const int released = fd;
    fd = -1;
    return released;
}

QString StandinFd::ProcPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// ---------------------------------------------------------------------------

StandinFd StandinOpenEntry(int folder, const QByteArray& name, int flags)
{
    if (name.isEmpty()) {
        errno = EISDIR;
        return StandinFd();
    }
    // Not blocking, so that a pipe in the file's place is refused instead
    // of holding the call.
    StandinFd fd(
        ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, StandinFileMode));
    if (!fd.IsValid())
        return fd;
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0)
        return StandinFd();
    if (!S_ISREG(info.st_mode)) {
        fd = StandinFd();
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return fd;
    }
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return StandinFd();
    return fd;
}

StandinFd StandinPlace::OpenFile(int flags) const
{
    if (!folder.IsValid()) {
        errno = ENOENT;
        return StandinFd();
    }
    return StandinOpenEntry(folder.Get(), name, flags);
}

StandinFd StandinPlace::OpenFolder() const
{
    if (!folder.IsValid()) {
        errno = ENOENT;
        return StandinFd();
    }
    if (name.isEmpty())
        return StandinFd(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0));
    return StandinFd(OpenFolderAt(folder.Get(), name));
}

// ---------------------------------------------------------------------------

StandinStorage::StandinStorage(const QString& rootPath)
    : root(QDir::cleanPath(QDir(rootPath).absolutePath())), rootBytes(QFile::encodeName(root))
{
}

bool StandinStorage::Open(QString* why)
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QString takesOnly =
        QStringLiteral("the unit takes only a folder of its own user's that no other account may write");
    // Its parents are made as the unit's user makes folders (umask 077),
    // the folder itself its users' alone.
    QDir().mkpath(QFileInfo(root).path());
    const int made = ::mkdir(rootBytes.constData(), StandinFolderMode) == 0 || errno == EEXIST ? 0 : errno;
    const uid_t self = ::geteuid();
    struct stat named;
    if (::lstat(rootBytes.constData(), &named) == 0 && S_ISLNK(named.st_mode) && named.st_uid != self
        && named.st_uid != 0)
        return refuse(QStringLiteral("the storage folder %1 is a link that %2 made: %3")
                          .arg(root, AccountText(named.st_uid), takesOnly));
    // What is checked is the folder held open, and what the unit uses is
    // reached from it: a name swapped meanwhile changes nothing.
    StandinFd folder(::open(rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    if (!folder.IsValid() || ::fstat(folder.Get(), &info) != 0)
        return refuse(QStringLiteral("cannot open the storage folder %1: %2")
                          .arg(root, SystemReason(errno == ENOENT && made != 0 ? made : errno)));
    if (info.st_uid != self)
        return refuse(QStringLiteral("the storage folder %1 belongs to %2, mode %3, and the unit runs as %4: %5")
                          .arg(root, AccountText(info.st_uid), ModeText(info.st_mode), AccountText(self), takesOnly));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse(QStringLiteral("the storage folder %1 belongs to %2, mode %3, which lets other accounts write "
                                     "in it: %4")
                          .arg(root, AccountText(info.st_uid), ModeText(info.st_mode), takesOnly));
    rootFd = std::make_shared<StandinFd>(std::move(folder));
    if (!Hold(why)) {
        rootFd = std::make_shared<StandinFd>();
        return false;
    }
    // Paths are compared with resolved ones: the root as the held folder is
    // reached now.
    char resolved[PATH_MAX];
    const ssize_t size =
        ::readlink(QFile::encodeName(rootFd->ProcPath()).constData(), resolved, sizeof resolved - 1);
    if (size > 0 && resolved[0] == '/') {
        root = QFile::decodeName(QByteArray(resolved, int(size)));
        rootBytes = QFile::encodeName(root);
    }
    MakeOwnFoldersPrivate();
    return true;
}

bool StandinStorage::Hold(QString* why)
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QString path = LockFile();
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    StandinFd fd = StandinOpenEntry(rootFd->Get(), name, O_RDWR | O_CREAT);
    if (!fd.IsValid()) {
        const int error = errno;
        struct stat entry;
        const bool other = (error == ELOOP || error == EINVAL || error == EISDIR || error == ENXIO)
                           && ::fstatat(rootFd->Get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        return refuse(QStringLiteral("cannot hold the storage folder %1: its lock file %2 does not open: %3")
                          .arg(root, path, other ? ZarNotRegularText(entry.st_mode) : SystemReason(error)));
    }
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0)
        return refuse(QStringLiteral("cannot hold the storage folder %1: %2").arg(root, SystemReason(errno)));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("cannot hold the storage folder %1: its lock file %2 belongs to %3")
                          .arg(root, path, AccountText(info.st_uid)));
    if ((info.st_mode & 07777) != StandinFileMode)
        ::fchmod(fd.Get(), StandinFileMode);
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return refuse(QStringLiteral("cannot hold the storage folder %1: %2").arg(root, SystemReason(errno)));
        const pid_t holder = LockHolder(fd.Get());
        struct stat process;
        const QByteArray proc = QByteArray("/proc/") + QByteArray::number(holder);
        if (holder > 0 && ::stat(proc.constData(), &process) == 0)
            return refuse(QStringLiteral("the storage folder %1 is in use by another unit: process %2 of %3")
                              .arg(root)
                              .arg(holder)
                              .arg(AccountText(process.st_uid)));
        return refuse(QStringLiteral("the storage folder %1 is in use by another unit").arg(root));
    }
    lock = std::make_shared<StandinFd>(std::move(fd));
    return true;
}

void StandinStorage::MakeOwnFoldersPrivate() const
{
    const auto makePrivate = [](const StandinFd& folder) {
        struct stat info;
        if (folder.IsValid() && ::fstat(folder.Get(), &info) == 0 && info.st_uid == ::geteuid()
            && (info.st_mode & 07777) != StandinFolderMode)
            ::fchmod(folder.Get(), StandinFolderMode);
    };
    for (const char* name : {"home", "log"})
        makePrivate(OwnFolder(name, true));
    for (const char* name : {"captures", "update"})
        makePrivate(OwnFolder(name, false));
    // What a unit killed while it wrote its accounts or its capture records
    // left goes with the rest of its left work (StandinRemoveLeftovers).
}

StandinFd StandinStorage::OwnFolder(const QByteArray& name, bool make) const
{
    if (make && ::mkdirat(rootFd->Get(), name.constData(), StandinFolderMode) != 0 && errno != EEXIST)
        return StandinFd();
    return StandinFd(OpenFolderAt(rootFd->Get(), name));
}

bool StandinStorage::Mount(const QString& unitPath, const QString& folder)
{
    QList<QByteArray> names;
    Refusal why = Refusal::None;
    if (!Map(unitPath, names, why) || names.contains(".."))
        return false;
    QByteArray local = rootBytes;
    for (const QByteArray& name : qAsConst(names))
        local += '/' + name;
    auto fd = std::make_shared<StandinFd>(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd->IsValid() || names.isEmpty())
        return false;
    mounts.append({QFile::decodeName(local), fd});
    return true;
}

int StandinStorage::MountFd(const QString& local) const
{
    for (const Mounted& mount : mounts)
        if (mount.local == local)
            return mount.fd->Get();
    return -1;
}

bool StandinStorage::Map(const QString& clientPath, QList<QByteArray>& names, Refusal& refusal) const
{
    // Nothing longer than the system takes is looked at further.
    if (QFile::encodeName(clientPath).size() >= PATH_MAX) {
        refusal = Refusal::TooLong;
        return false;
    }
    if (clientPath.contains(QChar::Null)) {
        refusal = Refusal::BadName;
        return false;
    }
    QString path = clientPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString below;
    if (path == QLatin1String("HOME") || path.startsWith(QLatin1String("HOME/")))
        below = QStringLiteral("home") + path.mid(4);
    else if (path == unitRoot || path.startsWith(unitRoot + QLatin1Char('/')))
        below = path.mid(unitRoot.size());
    else if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':'))) {
        refusal = Refusal::Outside;
        return false;
    } else
        below = QStringLiteral("home/") + path;
    names = SplitNames(QFile::encodeName(below));
    for (const QByteArray& name : qAsConst(names)) {
        if (name.size() > NAME_MAX) {
            refusal = Refusal::TooLong;
            return false;
        }
    }
    return true;
}

StandinPlace StandinStorage::Walk(const QList<QByteArray>& names, Last last, bool makeFolders, int role,
                                  Access access, Refusal& refusal) const
{
    refusal = Refusal::None;
    for (int attempt = 0; attempt < MaxWalks; ++attempt) {
        StandinPlace place;
        refusal = Refusal::None;
        if (WalkOnce(names, last, makeFolders, role, access, refusal, place))
            return place;
    }
    // The place kept changing while it was walked.
    StandinPlace changing;
    changing.error = EAGAIN;
    return changing;
}

// One walk; false when something on the way changed while it was walked, so
// that the walk must start again. On true the place is valid, or invalid
// with the refusal or with errno.
bool StandinStorage::WalkOnce(const QList<QByteArray>& names, Last last, bool makeFolders, int role, Access access,
                              Refusal& refusal, StandinPlace& place) const
{
    if (!rootFd->IsValid()) {
        place.error = ENOENT;
        return true;
    }
    // The folders walked through, the storage folder first: a folder the
    // walk opened is its own, the storage folder and mounts are borrowed.
    struct Level
    {
        StandinFd own;
        int fd;
        int localSize;
    };
    std::vector<Level> levels;
    levels.push_back({StandinFd(), rootFd->Get(), rootBytes.size()});
    QByteArray local = rootBytes;
    std::deque<QByteArray> pending(names.begin(), names.end());
    int links = 0;

    const auto top = [&levels] { return levels.back().fd; };
    const auto takeTop = [&levels]() -> StandinFd {
        Level& level = levels.back();
        if (level.own.IsValid())
            return std::move(level.own);
        return StandinFd(::fcntl(level.fd, F_DUPFD_CLOEXEC, 0));
    };
    const auto refuse = [&refusal](Refusal why) {
        refusal = why;
        return true;
    };
    const auto failed = [&place](int error) {
        place.error = error;
        return true;
    };
    const auto allowed = [&](const QString& where) { return access == Access::Read || MayChange(role, where); };
    // Reads the link and puts its target's names before the rest; 0 to go
    // on, 1 when the walk ends (refused or failed), 2 to walk again.
    const auto follow = [&](const QByteArray& name) {
        if (++links > MaxLinksInPath) {
            refusal = Refusal::Outside;
            return 1;
        }
        char target[PATH_MAX];
        const ssize_t size = ::readlinkat(top(), name.constData(), target, sizeof target);
        if (size < 0) {
            place.error = errno;
            return errno == EINVAL || errno == ENOENT ? 2 : 1;
        }
        if (size == 0 || size >= ssize_t(sizeof target)) {
            refusal = Refusal::Outside;
            return 1;
        }
        const QByteArray text(target, int(size));
        QList<QByteArray> targetNames;
        if (text.startsWith('/')) {
            // An absolute target is walked from the storage folder, as long
            // as it names a place in it.
            if (text != rootBytes && !text.startsWith(rootBytes + '/')) {
                refusal = Refusal::Outside;
                return 1;
            }
            levels.erase(levels.begin() + 1, levels.end());
            local = rootBytes;
            targetNames = SplitNames(text.mid(rootBytes.size()));
        } else {
            targetNames = SplitNames(text);
        }
        for (auto it = targetNames.crbegin(); it != targetNames.crend(); ++it)
            pending.push_front(*it);
        return 0;
    };

    // Opens the name as a folder of the walk; false with errno otherwise.
    const auto Enter = [&](const QByteArray& name, const QByteArray& next) {
        StandinFd entered(OpenFolderAt(top(), name));
        if (!entered.IsValid())
            return false;
        levels.push_back({std::move(entered), -1, next.size()});
        levels.back().fd = levels.back().own.Get();
        local = next;
        return true;
    };

    while (!pending.empty()) {
        const QByteArray name = pending.front();
        pending.pop_front();
        if (name == "..") {
            // Back to the folder the walk came from: with a link on the way
            // that is where the link led, not the folder the path names.
            if (levels.size() == 1)
                return refuse(Refusal::Outside);
            levels.pop_back();
            local.truncate(levels.back().localSize);
            continue;
        }
        if (name.size() > NAME_MAX)
            return refuse(Refusal::TooLong);
        const QByteArray next = local + '/' + name;
        if (next.size() >= PATH_MAX)
            return refuse(Refusal::TooLong);
        const int mounted = mounts.isEmpty() ? -1 : MountFd(QFile::decodeName(next));
        if (mounted >= 0) {
            levels.push_back({StandinFd(), mounted, next.size()});
            local = next;
            continue;
        }
        const bool lastName = pending.empty() && last != Last::Folder;
        if (!lastName && Enter(name, next))
            continue;
        const int enterError = errno;
        // Not entered (or the last name): what stands at the name?
        struct stat info;
        const bool there = ::fstatat(top(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there && errno != ENOENT)
            return failed(errno);
        if (there && S_ISLNK(info.st_mode) && (!lastName || last == Last::Follow)) {
            const int followed = follow(name);
            if (followed == 2)
                return false;
            if (followed == 1)
                return true;
            continue;
        }
        if (lastName) {
            // Named as it stands.
            const QString where = QFile::decodeName(next);
            if (!allowed(where))
                return refuse(Refusal::NotAllowed);
            place.folder = takeTop();
            place.name = name;
            place.exists = there;
            if (there)
                place.status = info;
            place.local = where;
            return true;
        }
        if (there) {
            // A folder that changed while it was entered is walked again; a
            // file in a folder's place is no folder.
            if (!S_ISDIR(info.st_mode))
                return failed(ENOTDIR);
            return enterError == ELOOP || enterError == ENOTDIR || enterError == ENOENT ? false : failed(enterError);
        }
        // What follows is only named: nothing on the way can be a link or
        // lead back, so it is checked as it stands.
        QList<QByteArray> rest{name};
        rest.append(QList<QByteArray>(pending.begin(), pending.end()));
        QByteArray planned = local;
        for (const QByteArray& part : qAsConst(rest)) {
            if (part == "..")
                return refuse(Refusal::Outside);
            if (part.size() > NAME_MAX)
                return refuse(Refusal::TooLong);
            planned += '/' + part;
        }
        if (planned.size() >= PATH_MAX)
            return refuse(Refusal::TooLong);
        const QString where = QFile::decodeName(planned);
        if (!allowed(where))
            return refuse(Refusal::NotAllowed);
        if (!makeFolders) {
            place.local = where;
            return failed(ENOENT);
        }
        // Made once the whole path is known to be acceptable; a name that
        // someone else took meanwhile sends the walk round again.
        const int toMake = last == Last::Folder ? rest.size() : rest.size() - 1;
        for (int i = 0; i < toMake; ++i) {
            if (::mkdirat(top(), rest.at(i).constData(), StandinFolderMode) != 0)
                return errno == EEXIST ? false : failed(errno);
            if (!Enter(rest.at(i), local + '/' + rest.at(i)))
                return false;
        }
        if (last == Last::Folder)
            break;
        place.folder = takeTop();
        place.name = rest.last();
        place.local = where;
        return true;
    }
    // The path ends on a folder the walk entered.
    const QString where = QFile::decodeName(local);
    if (!allowed(where))
        return refuse(Refusal::NotAllowed);
    place.folder = takeTop();
    place.exists = ::fstat(place.folder.Get(), &place.status) == 0;
    place.local = where;
    return true;
}

StandinPlace StandinStorage::Find(const QString& clientPath, int role, Access access, Refusal* refusal,
                                  bool makeFolders) const
{
    Refusal why = Refusal::None;
    QList<QByteArray> names;
    StandinPlace place;
    if (Map(clientPath, names, why))
        place = Walk(names, access == Access::Remove ? Last::Entry : Last::Follow, makeFolders, role, access, why);
    if (refusal)
        *refusal = why;
    return place;
}

StandinFd StandinStorage::MakeFolder(const QString& clientPath, int role, Refusal* refusal, int* error,
                                     QString* local) const
{
    Refusal why = Refusal::None;
    QList<QByteArray> names;
    StandinPlace place;
    if (Map(clientPath, names, why))
        place = Walk(names, Last::Folder, true, role, Access::Change, why);
    if (refusal)
        *refusal = why;
    if (local)
        *local = place.local;
    if (error)
        *error = place.error;
    return std::move(place.folder);
}

StandinFd StandinStorage::OpenFile(const QString& clientPath, int role, Access access, int flags, Refusal* refusal,
                                   int* error, StandinPlace* place) const
{
    Refusal why = Refusal::None;
    int failure = EAGAIN;
    StandinFd fd;
    for (int attempt = 0; attempt < MaxWalks; ++attempt) {
        StandinPlace found = Find(clientPath, role, access, &why, (flags & O_CREAT) != 0);
        if (!found.IsValid()) {
            failure = found.Error();
            break;
        }
        fd = found.OpenFile(flags);
        failure = fd.IsValid() ? 0 : errno;
        // A link that took the name's place since the walk is walked too.
        if (failure == ELOOP)
            continue;
        if (place)
            *place = std::move(found);
        break;
    }
    if (refusal)
        *refusal = why;
    if (error)
        *error = failure;
    return fd;
}

StandinPlace StandinStorage::FindLocal(const QString& localPath, Refusal* refusal) const
{
    Refusal why = Refusal::None;
    StandinPlace place;
    const QString local = QDir::cleanPath(localPath);
    if (!Inside(local, root))
        why = Refusal::Outside;
    else
        place = Walk(SplitNames(QFile::encodeName(local.mid(root.size()))), Last::Follow, false, 1, Access::Read, why);
    if (refusal)
        *refusal = why;
    return place;
}

StandinFd StandinStorage::EnterFolder(int folder, const QByteArray& name, const QString& local) const
{
    const int mounted = mounts.isEmpty() ? -1 : MountFd(local);
    if (mounted >= 0)
        return StandinFd(::fcntl(mounted, F_DUPFD_CLOEXEC, 0));
    return StandinFd(OpenFolderAt(folder, name));
}

bool StandinStorage::InHome(const QString& localPath) const
{
    return Inside(QDir::cleanPath(localPath), Home());
}

bool StandinStorage::MayChange(int role, const QString& localPath) const
{
    return role == 1 || InHome(localPath);
}

QString StandinStorage::ToUnitPath(const QString& localPath) const
{
    const QString path = QDir::cleanPath(localPath);
    if (Inside(path, Home()))
        return QStringLiteral("HOME") + path.mid(Home().size());
    return unitRoot + path.mid(root.size());
}

// ---------------------------------------------------------------------------

StandinSaveFile::StandinSaveFile(int folder, const QByteArray& name) : folder(folder), name(name) {}

StandinSaveFile::~StandinSaveFile()
{
    Cancel();
}

bool StandinSaveFile::Open()
{
    Cancel();
    failure = 0;
    for (int attempt = 0; attempt < 16 && !fd.IsValid(); ++attempt) {
        temporary = UniqueName(PartPrefix);
        fd = StandinFd(::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, StandinFileMode));
        if (!fd.IsValid() && errno != EEXIST)
            break;
        if (fd.IsValid() && !HoldWork(folder, temporary, fd.Get())) {
            fd = StandinFd();
            errno = EEXIST;
        }
    }
    if (!fd.IsValid()) {
        temporary.clear();
        failure = errno;
    }
    return fd.IsValid();
}

bool StandinSaveFile::Write(const char* data, qint64 size)
{
    if (!fd.IsValid())
        return false;
    while (size > 0 && failure == 0) {
        const ssize_t n = ::write(fd.Get(), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        size -= n;
    }
    return failure == 0;
}

bool StandinSaveFile::Commit(QString* why)
{
    int error = !fd.IsValid() ? EBADF : failure;
    if (error == 0 && ::fsync(fd.Get()) != 0)
        error = errno;
    // Renamed while still held, so that no clean-up takes it for left work
    // meanwhile; once synced, its bytes are on the disk whatever the close
    // says.
    if (error == 0 && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        error = errno;
    if (error == 0)
        fd = StandinFd();
    if (error != 0) {
        Cancel();
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    temporary.clear();
    return true;
}

QString StandinSaveFile::FailureReason() const
{
    return failure != 0 ? QString::fromLocal8Bit(std::strerror(failure)) : QString();
}

void StandinSaveFile::Cancel()
{
    // Removed while still held.
    if (!temporary.isEmpty() && fd.IsValid())
        ::unlinkat(folder, temporary.constData(), 0);
    fd = StandinFd();
    temporary.clear();
}

// ---------------------------------------------------------------------------

bool StandinRemoveEntry(int folder, const QByteArray& name)
{
    return ZarRemoveEntryAt(folder, name);
}

// ---------------------------------------------------------------------------

StandinWorkFolder::StandinWorkFolder(int parent) : parent(parent)
{
    for (int attempt = 0; attempt < 16 && !fd.IsValid(); ++attempt) {
        name = UniqueName(WorkPrefix);
        if (::mkdirat(parent, name.constData(), StandinFolderMode) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        fd = StandinFd(OpenFolderAt(parent, name));
        if (fd.IsValid() && !HoldWork(parent, name, fd.Get()))
            fd = StandinFd();
    }
}

StandinWorkFolder::~StandinWorkFolder()
{
    if (!fd.IsValid())
        return;
    // Emptied through its own descriptor; only an empty folder of its name
    // goes from the parent.
    EmptyFolder(fd.Get());
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

bool StandinWorkFolder::MoveOut(const QByteArray& entry, int folder, const QByteArray& target) const
{
    return fd.IsValid() && ::renameat(fd.Get(), entry.constData(), folder, target.constData()) == 0;
}

bool StandinWorkFolder::LinkOut(const QByteArray& entry, int folder, const QByteArray& target) const
{
    if (!fd.IsValid())
        return false;
    // The file is held while its second name is a part's, so that no
    // clean-up takes that name for left work.
    const StandinFd file = StandinOpenEntry(fd.Get(), entry, O_RDONLY);
    if (!file.IsValid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    const QByteArray link = UniqueName(PartPrefix);
    if (::linkat(fd.Get(), entry.constData(), folder, link.constData(), 0) != 0)
        return false;
    if (::renameat(folder, link.constData(), folder, target.constData()) != 0) {
        ::unlinkat(folder, link.constData(), 0);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

int StandinRemoveLeftWork(int folder)
{
    int removed = 0;
    for (const QByteArray& name : StandinFolderEntries(folder)) {
        const bool part = IsWorkName(name, PartPrefix);
        if (!part && !IsWorkName(name, WorkPrefix))
            continue;
        // Only a file (a part) or a folder (a work folder) of such a name is
        // the unit's work; a link or anything else is not touched.
        struct stat named;
        if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !(part ? S_ISREG(named.st_mode) : S_ISDIR(named.st_mode)))
            continue;
        const StandinFd held(::openat(folder, name.constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (part ? 0 : O_DIRECTORY)));
        struct stat opened;
        // Held by a unit that goes on with it (or taken by another
        // clean-up); removed while this one holds it.
        if (!held.IsValid() || ::flock(held.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(held.Get(), &opened) != 0
            || !SameFile(opened, named))
            continue;
        if (StandinRemoveEntry(folder, name))
            ++removed;
    }
    return removed;
}
