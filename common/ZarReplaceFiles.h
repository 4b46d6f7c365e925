// New files that take the place of earlier files of their names, written
// beside them first: one file replaces its earlier one in one rename; a set
// of files (a raw capture's data, trigger and info files) goes in place as a
// whole or not at all, the earlier files set aside meanwhile and put back
// on a failure.
//
//     // the new files are written beside their targets, then:
//     QString why;
//     if (!ZarReplaceSet(targets, [&](int i, QString* why) { return ZarRenameOver(news[i], targets[i], why); },
//                        &why))
//         ... every target holds its earlier file (or nothing) again; why says what failed ...
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Whether a file, a folder or a link (also one that leads nowhere) has that
// name.
bool ZarNameTaken(const QString& path);

// A new empty file "<target>.<kind>-XXXXXX" beside target that did not exist
// before (made exclusively, so that nothing of that name is overwritten).
// Empty, with the system's reason in why, when the folder takes no new file.
QString ZarNewFileBeside(const QString& target, const QString& kind, QString* why = nullptr);

// A part of a target's place held by this process: "<target>.<kind>-XXXXXX",
// made empty beside target (exclusively) and locked for as long as it is
// held. The lock is an advisory one on the file (flock), which the system
// gives up when the process ends, however it ends (kill -9 too). The work
// goes under names that begin with the part's name and a dot (WorkName(),
// or a temporary folder "<Name()>.XXXXXX"), so that a later run of the same
// target tells what a run that was killed left behind from what a run that
// goes on writes (ZarRemoveLeftParts). The holder removes or puts in place
// its work before it lets the part go.
class ZarHeldPart
{
public:
    ZarHeldPart() = default;
    ~ZarHeldPart() { Release(); }
    ZarHeldPart(const ZarHeldPart&) = delete;
    ZarHeldPart& operator=(const ZarHeldPart&) = delete;

    // Makes and holds a new part of target; false, with the system's
    // reason, when the folder takes no new file.
    bool Take(const QString& target, const QString& kind, QString* why = nullptr);
    // The same with its work file (WorkName()) made too, empty, before the
    // part: in a folder that other accounts may write, whoever watches for
    // new parts finds that name taken by a file of this user's (made
    // exclusively, never through a link), which the sticky bit keeps from
    // them. The work then opens by that name.
    bool TakeWithWork(const QString& target, const QString& kind, QString* why = nullptr);
    bool IsHeld() const { return fd >= 0; }
    // The held file's name; empty while none is held.
    QString Name() const { return name; }
    // The name of the one file that the work writes: "<Name()>.new".
    QString WorkName() const { return name.isEmpty() ? name : name + QStringLiteral(".new"); }
    // Removes the held file and gives its lock up.
    void Release();

private:
    bool TakeNew(const QString& target, const QString& kind, bool withWork, QString* why);

    int fd = -1;
    QString name;
};

// Removes beside target what runs that ended without cleaning up (a kill, a
// crash, a power cut) left of its parts: every "<target>.<kind>-XXXXXX" (six
// letters or digits) whose lock no process holds, with everything whose
// name begins with it and a dot (files, folders and links, never what a
// link leads to: see ZarRemoveEntryAt). The parts of runs that go on, and
// names of other forms, stay. How many names were removed.
int ZarRemoveLeftParts(const QString& target, const QString& kind);

// Removes the entry name of the open folder (a descriptor): a file or a
// link as such, a folder with all it holds. Each folder is opened from the
// one above it without following a link (O_NOFOLLOW) and emptied through
// that descriptor, so that a folder that another account swaps for a link
// meanwhile goes as a link and nothing where the link leads is touched.
// Folders nested deeper than 256 levels stay. False, with errno set, when
// something stayed.
bool ZarRemoveEntryAt(int folder, const QByteArray& name);

// The names in the open folder (a descriptor), without "." and "..".
QList<QByteArray> ZarFolderEntriesAt(int folder);

// Gives file the permissions of the earlier file it is to replace, so that
// the new file keeps what the user allowed the earlier one (read-only
// stays read-only); nothing when there is no earlier regular file (a link
// in its place gives none: another account may have put it there). Given
// only once the new file is written: a read-only file could not be written.
// The mode is read from the earlier name itself (lstat) and given to file
// through a descriptor opened without following a link.
void ZarKeepPermissions(const QString& file, const QString& earlier);

// Makes path a new empty file of this process's own, for a writer that
// then opens it by name (QSaveFile follows a link at its name to write
// where it leads): what stood under the name (a file a killed run left, a
// link another account put there) is removed first as a name, never what
// a link leads to, and the file is made exclusively, never through a link.
// False, with the system's reason, when either step fails ("Operation not
// permitted" for another account's file in a folder with the sticky bit).
bool ZarMakeOwnFile(const QString& path, QString* why = nullptr);

// Writes bytes as the whole content of the regular file path, created or
// replaced in one step, never through a link: a link in path's place (also
// one that leads nowhere), a pipe, a device or a folder there is left as it
// is and refused with what it is in why ("It is a link, not a regular
// file."). The bytes go into the work file of a part held beside path
// (ZarHeldPart::TakeWithWork), which is synced, given the earlier file's
// mode and renamed over path: a link put in path's place meanwhile is
// replaced, not followed. False, with the system's reason, when a step
// fails; path is then as it was.
bool ZarReplaceRegularFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Renames from to to, replacing a file of that name in one step. False, with
// "'from' could not be put in place of 'to': reason" in why.
bool ZarRenameOver(const QString& from, const QString& to, QString* why = nullptr);

// Puts a set of new files in place of targets, in their order: place(i, why)
// moves the i-th new file to targets[i] and gives the reason when it cannot.
// A single file replaces its earlier one in one step (place finds the
// earlier file there). Of several, each earlier file is moved aside to
// "<target>.old-XXXXXX" before place runs (place finds the name free), and
// the last target's (for a raw set the info file, which every reader opens
// first and which tells how to read the others) goes first and its new file
// comes last: until the new set is complete the names lack that file and
// are refused as incomplete rather than read as a mix of two sets. On a
// failure the new files that went in place go and every earlier file
// returns to its name, the last target's last again; why then holds the
// failure, and where an earlier file could not be put back, the name it
// is kept under. The set-aside files go after a success.
bool ZarReplaceSet(const QStringList& targets, const std::function<bool(int index, QString* why)>& place,
                   QString* why = nullptr);
