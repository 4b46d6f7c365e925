#include "OutputStage.h"

#include "OutputChecks.h"

#include "common/ZarReplaceFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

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
    const QString kind = QStringLiteral("part");
    ZarRemoveLeftParts(target, kind);
    auto part = std::make_shared<ZarHeldPart>();
    if (!part->TakeWithWork(target, kind, why))
        return QString();
    const QString temporary = part->WorkName();
    QMutexLocker locker(&lock);
    entries.append(Entry{target, temporary, part});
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

    // The new file keeps what the user allowed the earlier one. Given only
    // now: an earlier file that the user made read-only would otherwise
    // make its replacement unwritable before the run has written it.
    QStringList targets;
    for (const Entry& e : qAsConst(entries)) {
        ZarKeepPermissions(e.temporary, e.target);
        targets << e.target;
    }

    // A raw pair's info file, added last, goes in place last.
    const bool placed = ZarReplaceSet(
        targets,
        [this](int i, QString* failure) {
            return ZarRenameOver(entries.at(i).temporary, entries.at(i).target, failure);
        },
        why);
    if (!placed) {
        DiscardLocked();
        return false;
    }
    // In place: the parts go.
    for (const Entry& e : qAsConst(entries))
        e.part->Release();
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
    for (const Entry& e : qAsConst(entries)) {
        QFile::remove(e.temporary);
        e.part->Release();
    }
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
