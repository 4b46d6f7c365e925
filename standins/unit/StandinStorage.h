// The stand-in's storage folder plays the unit's file system below
// "/usr/share/drune": its "home" sub-folder is the unit's home ("HOME"),
// its "log" sub-folder the unit's log folder.
//
// A client path is never handed to the system as a whole: it is walked from
// the storage folder, held open, one name at a time, each folder opened
// without following a link, and a link is followed only by reading it and
// walking its target in the same way. ".." goes back to the folder the walk
// came from, never to what the name ".." leads to now. The call then acts on
// the last folder it reached, by descriptor. So a folder that someone swaps
// for a link while a call runs cannot lead the call out of the storage: the
// walk either reaches the folder it checked or refuses.
//
// Its operations only read what is fixed at start (the root, the mounts), so
// callers use them without the state's lock, from any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <memory>

#include <sys/stat.h>

// The system's reason for an errno, for an error text.
inline QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the unit makes in its storage belongs to its users alone: the
// process that serves them, no other account of the machine.
constexpr mode_t StandinFolderMode = 0700;
constexpr mode_t StandinFileMode = 0600;

// A file descriptor that closes itself.
class StandinFd
{
public:
    StandinFd() = default;
    explicit StandinFd(int fd) : fd(fd) {}
    StandinFd(StandinFd&& other) noexcept : fd(other.Release()) {}
    StandinFd& operator=(StandinFd&& other) noexcept;
    StandinFd(const StandinFd&) = delete;
    StandinFd& operator=(const StandinFd&) = delete;
    ~StandinFd();

    int Get() const { return fd; }
    bool IsValid() const { return fd >= 0; }
    int Release();
    // The path that reaches exactly this open file or folder, for code that
    // takes a path ("/proc/self/fd/N"); valid while this stays open.
    QString ProcPath() const;

private:
    int fd = -1;
};

// What a walk reached: the folder holding the named entry, held open, and
// the entry's name in it; or the folder itself when the path ends on one the
// walk entered (the storage folder, a mount, a path ending in "..").
class StandinPlace
{
public:
    bool IsValid() const { return folder.IsValid(); }
    // The folder holding Name(), or the place itself when Name() is empty.
    int Folder() const { return folder.Get(); }
    const QByteArray& Name() const { return name; }
    bool IsFolderItself() const { return name.isEmpty(); }
    // Whether the entry was there when the walk looked, and what it was
    // (a link in the last place only when the walk was told not to follow).
    bool Exists() const { return exists; }
    const struct stat& Status() const { return status; }
    bool IsFile() const { return exists && S_ISREG(status.st_mode); }
    bool IsFolder() const { return exists && S_ISDIR(status.st_mode); }
    // The local path of the place by the names the walk went through, links
    // resolved: for messages, the unit form and the rights of the place.
    const QString& Local() const { return local; }
    // Why an invalid place without a refusal is none: the system's errno
    // (ENOENT for a missing folder on the way, EAGAIN for a place that kept
    // changing while it was walked).
    int Error() const { return error; }

    // Opens the named entry with the flags (O_RDONLY, O_WRONLY | O_CREAT,
    // ...): never through a link, never a folder or a device, only a regular
    // file. -1 with errno set otherwise (ELOOP when a link took the name's
    // place since the walk).
    StandinFd OpenFile(int flags) const;
    // The place as an open folder: the folder itself, or the named entry
    // opened as a folder without following a link.
    StandinFd OpenFolder() const;

private:
    friend class StandinStorage;
    StandinFd folder;
    QByteArray name;
    bool exists = false;
    struct stat status = {};
    QString local;
    int error = 0;
};

class StandinStorage
{
public:
    // Why a client path is refused: it leaves the storage, it is longer
    // than the system takes, it holds a NUL character (the system would cut
    // the name there and reach another file), or the caller's role may not
    // change what it names.
    enum class Refusal { None, Outside, TooLong, BadName, NotAllowed };
    // What a call does with the file a client path names.
    enum class Access { Read, Change, Remove };

    // The storage at that path; nothing is made or opened before Open.
    explicit StandinStorage(const QString& root);

    // Takes the storage folder for this unit, before anything reads or
    // writes in it. The folder is made (0700) when missing, and refused
    // (false, with the reason for the start's refusal in why) when another
    // account could change it: one that is not the unit's user's own, one
    // that its group or others may write (sticky or not), or a link that
    // another account made in its place (a link of the unit's user or of
    // root is followed). So no accounts or files that another account put
    // there are ever taken for the unit's. It is then held for as long as
    // the storage lives, by a lock on "unit.lock" in it (created 0600, so
    // that only the unit's user can open it, let alone hold it), and
    // refused when another unit holds it, naming the process and its user.
    // Held, the unit's own folders in it (home, log, and captures and
    // update where they are) are made its users' alone again (0700)
    // whatever an earlier release left; what a unit killed while it wrote
    // left there goes afterwards, with the mounts in place
    // (StandinRemoveLeftovers). The storage folder itself keeps the mode
    // its owner gave it.
    bool Open(QString* why);

    // The storage folder, held open once Open succeeded (else -1): the unit
    // reaches its own files (accounts, log, capture records) from it.
    int RootFolder() const { return rootFd->Get(); }
    // A folder of the unit's own directly in the storage folder ("log",
    // "captures"), opened without following a link, and with make made
    // (0700) when missing. Invalid with errno otherwise.
    StandinFd OwnFolder(const QByteArray& name, bool make) const;

    // The storage folder with every link in its own path resolved.
    QString Root() const { return root; }
    QString Home() const { return root + QStringLiteral("/home"); }
    QString LogFolder() const { return root + QStringLiteral("/log"); }
    // The file whose lock holds the storage for the unit (see Open): it
    // stays while the unit runs, or a second unit could take the storage.
    QString LockFile() const { return root + QStringLiteral("/unit.lock"); }

    // Serves a folder outside the storage at a unit path ("HOME/sessions"),
    // as a unit serves a share mounted there: the walk enters the folder
    // instead of what the storage holds at that place. Before any call is
    // served. False when the unit path is not in the storage or the folder
    // cannot be opened.
    bool Mount(const QString& unitPath, const QString& folder);

    // The unit form ("HOME/...") of a local path inside the home folder.
    QString ToUnitPath(const QString& localPath) const;
    // Whether a local path lies in the home folder, where standard users
    // keep their files; the rest of the storage (the unit's log, its capture
    // records) is the unit's own.
    bool InHome(const QString& localPath) const;
    // Whether a user of the role may write or remove the local path: below
    // HOME anyone, elsewhere in the storage an administrator (role 1) only.
    bool MayChange(int role, const QString& localPath) const;

    // The one walk of every call that reads, writes or removes a file on a
    // user's behalf. The place a client path names, every link on the way
    // and in the last place followed (for a removal the last place is named
    // as it stands, so that a link there is removed, not its target). An
    // invalid place with the refusal when the path leaves the storage (".."
    // past its top, an absolute path elsewhere, a link whose target lies
    // outside, existing or not, or too many links in a row), is longer than
    // the system takes (PATH_MAX bytes, NAME_MAX per name), holds a NUL, or
    // changes what the role may not change; an invalid place without a
    // refusal when the system failed on the way or a folder on the way is
    // missing (StandinPlace::Error tells which). Reading is open in the
    // whole storage; a change or a removal also needs MayChange. With
    // makeFolders the missing folders before the last name are made, once
    // the whole path is known to be acceptable.
    StandinPlace Find(const QString& clientPath, int role, Access access, Refusal* refusal,
                      bool makeFolders = false) const;
    // The folder a client path names, made with every missing folder on the
    // way, as a change of the role. Invalid with the refusal (or the
    // system's errno in error) as Find.
    StandinFd MakeFolder(const QString& clientPath, int role, Refusal* refusal, int* error = nullptr,
                         QString* local = nullptr) const;

    // Find, then the named entry opened as StandinPlace::OpenFile does; a
    // link put in the last place meanwhile sends the walk round again.
    // Invalid with the refusal, or with the system's errno in error (ENOENT
    // when there is nothing to open, EISDIR for a folder).
    StandinFd OpenFile(const QString& clientPath, int role, Access access, int flags, Refusal* refusal, int* error,
                       StandinPlace* place = nullptr) const;

    // The place of a local path inside the storage (one the unit made, or a
    // link's place in a listing), walked as Find walks a client path.
    StandinPlace FindLocal(const QString& localPath, Refusal* refusal = nullptr) const;
    // A folder's entry entered as the walk would: a mount's folder at a
    // mounted place, else the entry opened as a folder without following a
    // link. local is the entry's local path.
    StandinFd EnterFolder(int folder, const QByteArray& name, const QString& local) const;

private:
    enum class Last { Follow, Entry, Folder };
    struct Mounted
    {
        QString local;
        std::shared_ptr<StandinFd> fd;
    };
    StandinPlace Walk(const QList<QByteArray>& names, Last last, bool makeFolders, int role, Access access,
                      Refusal& refusal) const;
    bool WalkOnce(const QList<QByteArray>& names, Last last, bool makeFolders, int role, Access access,
                  Refusal& refusal, StandinPlace& place) const;
    bool Map(const QString& clientPath, QList<QByteArray>& names, Refusal& refusal) const;
    int MountFd(const QString& local) const;

    bool Hold(QString* why);
    void MakeOwnFoldersPrivate() const;

    QString root;
    QByteArray rootBytes;
    std::shared_ptr<StandinFd> rootFd = std::make_shared<StandinFd>();
    std::shared_ptr<StandinFd> lock = std::make_shared<StandinFd>();
    QList<Mounted> mounts;
};

// A file written whole or not at all in a folder held open: the bytes go to
// a new file of a name of its own beside the target (".part-<hex>", made,
// never opened through a link, and held while it is written: see
// StandinRemoveLeftWork), which takes the target's name only when all of it
// is on the disk. A link at the target's name is replaced, never followed.
class StandinSaveFile
{
public:
    StandinSaveFile(int folder, const QByteArray& name);
    ~StandinSaveFile();  // an uncommitted file goes

    bool Open();
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Puts the file in place; false, with the system's reason, when any
    // write failed or it could not be put in place (the target then stays as
    // it was).
    bool Commit(QString* why = nullptr);
    void Cancel();
    // The file being written, for code that takes a path; valid until the
    // commit or the cancel.
    int Descriptor() const { return fd.Get(); }
    // The system's reason for the first open or write that failed, empty
    // while none did.
    QString FailureReason() const;

private:
    int folder;
    QByteArray name;
    QByteArray temporary;
    StandinFd fd;
    int failure = 0;  // errno of the first failed write
};

// The named entry of an open folder opened with the flags, as StandinPlace::
// OpenFile opens it: never through a link, a regular file only.
StandinFd StandinOpenEntry(int folder, const QByteArray& name, int flags);

// The names in an open folder, "." and ".." left out.
QList<QByteArray> StandinFolderEntries(int folder);

// Removes the named entry of the folder: a file or a link as it stands, a
// folder with everything below it, walked by descriptor so that nothing
// outside it is touched. False with errno set when something stayed.
bool StandinRemoveEntry(int folder, const QByteArray& name);

// A folder of a new name of its own in the folder (".work-<hex>", held while
// it lives: see StandinRemoveLeftWork), which only this process writes in
// (mode 0700): work that code by path does there (an encoder, a writer)
// meets no name that someone else put in its way. It goes, with what is left
// in it, when the object goes.
class StandinWorkFolder
{
public:
    explicit StandinWorkFolder(int parent);
    ~StandinWorkFolder();
    bool IsValid() const { return fd.IsValid(); }
    int Get() const { return fd.Get(); }
    QString ProcPath() const { return fd.ProcPath(); }
    // Moves an entry of the work folder to a name in another folder, in one
    // step: a link at the target's name is replaced, not followed.
    bool MoveOut(const QByteArray& name, int folder, const QByteArray& target) const;
    // Gives an entry of the work folder a second name in another folder, in
    // one step (the work folder keeps its own).
    bool LinkOut(const QByteArray& name, int folder, const QByteArray& target) const;

private:
    int parent;
    QByteArray name;
    StandinFd fd;
};

// Removes from the open folder what units that ended without finishing
// their work (a kill, a crash, a power cut) left there: the parts of
// StandinSaveFile and the folders of StandinWorkFolder whose lock no process
// holds. Their makers hold them with an advisory lock (flock) that the
// system gives up when the process ends, however it ends, so the work of a
// unit that goes on, also another unit's in a folder both serve, stays.
// Other names, and links of those names, are not touched. How many went.
int StandinRemoveLeftWork(int folder);
