#include "HdlArchive.h"

#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGui/private/qzipreader_p.h>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

quint32 Read16(const QByteArray& data, qint64 at)
{
    return quint32(quint8(data.at(int(at)))) | quint32(quint8(data.at(int(at + 1)))) << 8;
}

quint32 Read32(const QByteArray& data, qint64 at)
{
    return Read16(data, at) | Read16(data, at + 2) << 16;
}

}  // namespace

bool ZipEntryNames(const QString& archivePath, QStringList* names)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // The end record (22 bytes and a comment of up to 65535) closes the file.
    const qint64 size = data.size();
    qint64 end = -1;
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (Read32(data, at) == 0x06054b50u) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const quint32 count = Read16(data, end + 10);
    qint64 at = Read32(data, end + 16);
    names->clear();
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > end || Read32(data, at) != 0x02014b50u)
            return false;
        const qint64 nameLength = Read16(data, at + 28);
        const qint64 next = at + 46 + nameLength + Read16(data, at + 30) + Read16(data, at + 32);
        if (next > end)
            return false;
        names->append(QString::fromUtf8(data.mid(int(at + 46), int(nameLength))));
        at = next;
    }
    return true;
}

bool ZipEntryStaysInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    // A drive letter ("C:...") names a place of its own on Windows.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return false;
    const QStringList steps = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !steps.contains(QStringLiteral(".."));
}

bool ExtractZipInto(const QString& archivePath, const QString& folder, QString* error)
{
    QZipReader zip(archivePath, QIODevice::ReadOnly);
    if (!zip.exists() || !zip.isReadable() || zip.status() != QZipReader::NoError) {
        SetError(error, QStringLiteral("Cannot read the archive '%1'.").arg(archivePath));
        return false;
    }
    // The reader quietly drops leading "/" and "../" of entry names; the
    // names as stored decide whether the archive is refused.
    QStringList names;
    if (!ZipEntryNames(archivePath, &names) || names.isEmpty()) {
        SetError(error, QStringLiteral("The archive '%1' is damaged or empty.").arg(archivePath));
        return false;
    }
    for (const QString& name : names) {
        if (!ZipEntryStaysInside(name)) {
            SetError(error, QStringLiteral("The archive entry '%1' leaves the folder.").arg(name));
            return false;
        }
    }
    const QVector<QZipReader::FileInfo> entries = zip.fileInfoList();
    if (entries.size() != names.size()) {
        SetError(error, QStringLiteral("The archive '%1' is damaged.").arg(archivePath));
        return false;
    }
    for (const QZipReader::FileInfo& entry : entries) {
        if (entry.isSymLink || !ZipEntryStaysInside(entry.filePath)) {
            SetError(error, QStringLiteral("The archive entry '%1' leaves the folder.").arg(entry.filePath));
            return false;
        }
    }
    const QDir target(folder);
    if (!target.mkpath(QStringLiteral("."))) {
        SetError(error, QStringLiteral("Cannot create the folder '%1'.").arg(folder));
        return false;
    }
    for (const QZipReader::FileInfo& entry : entries) {
        const QString path = target.filePath(entry.filePath);
        if (entry.isDir) {
            if (!target.mkpath(entry.filePath)) {
                SetError(error, QStringLiteral("Cannot create the folder '%1'.").arg(path));
                return false;
            }
            continue;
        }
        if (!target.mkpath(QFileInfo(entry.filePath).path())) {
            SetError(error, QStringLiteral("Cannot create the folder of '%1'.").arg(path));
            return false;
        }
        const QByteArray data = zip.fileData(entry.filePath);
        if (zip.status() != QZipReader::NoError || data.size() != entry.size) {
            SetError(error, QStringLiteral("Cannot read the archive entry '%1'.").arg(entry.filePath));
            return false;
        }
        QString why;
        if (!ZarSaveFile::WriteWhole(path, data, QIODevice::NotOpen, &why)) {
            SetError(error, QStringLiteral("Cannot write '%1'.\n%2").arg(path, why));
            return false;
        }
    }
    return true;
}

bool TakeTemplate(const QString& path, QByteArray* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = file.readAll();
    file.close();
    file.remove();
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    return ZarSaveFile::WriteWhole(path, bytes);
}
