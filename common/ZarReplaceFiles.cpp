#include "ZarReplaceFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QVector>

#include <cerrno>
#include <cstdio>

bool ZarNameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString ZarNewFileBeside(const QString& target, const QString& kind, QString* why)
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
