// The files of a generation's output, written under temporary names beside
// the files they are to replace and put in place only when the whole run
// has ended well. A run that fails or is aborted, whatever the step, leaves
// an earlier output of the same names as it was and removes its temporary
// files.
//
//     OutputStage stage;
//     const QString rawd = stage.Add(target, &why);   // write into rawd
//     ...
//     if (runEndedWell) stage.Commit(&why); else stage.Discard();
//
// The files are put in place in the order they were added, the last one
// last; for a raw pair that is the data file, then the info file that
// every reader opens first (see Commit).
//
// Each temporary file belongs to a part of its target that the run holds
// ("<target>.part-XXXXXX", ZarHeldPart): the file itself is
// "<target>.part-XXXXXX.new". A run killed on the way leaves them; the next
// run of the same target removes them, and never those of a run that goes
// on.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class ZarHeldPart;

class OutputStage
{
public:
    OutputStage() = default;
    OutputStage(const OutputStage&) = delete;
    OutputStage& operator=(const OutputStage&) = delete;
    // Removes the temporary files that were not put in place.
    ~OutputStage();

    // Whether a file can be put at target: false when a folder is in the
    // way (a file, a link or nothing is replaced).
    static bool Replaceable(const QString& target);

    // Makes a new empty file beside target ("<target>.part-XXXXXX.new") for
    // the run to write in place of target, and returns its name; what runs
    // killed on the way left of target's parts goes first. Empty, with the
    // system's reason in why, when no file can be made there. Any thread.
    QString Add(const QString& target, QString* why = nullptr);
    // A file to remove once the output is in place: an earlier output of
    // another name than the run writes. Ignored when it is a target.
    void RemoveOnCommit(const QString& path);

    // Puts every temporary file in place of its target (with the
    // permissions the earlier file of that name had, or a new file's) and
    // forgets them.
    // False, with the reason, when one could not be put in place; then
    // every target holds its earlier file again (or, where that could not
    // be put back either, why names where the earlier file is kept) and
    // the temporary files are removed.
    bool Commit(QString* why = nullptr);
    // Removes the temporary files and forgets them.
    void Discard();

    QStringList Targets() const;
    bool IsEmpty() const;

private:
    struct Entry
    {
        QString target;
        QString temporary;
        std::shared_ptr<ZarHeldPart> part;
    };
    void DiscardLocked();

    mutable QMutex lock;
    QList<Entry> entries;
    QStringList obsolete;
};
