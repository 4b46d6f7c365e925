// The device database archive "Fpga.db", a zip file, read entry by entry
// with every size it states checked against the archive itself and against
// what a database file can need. A damaged archive (sizes beyond the file,
// an entry inflating to more than it states, a directory that does not add
// up) is refused with a reason, never read into an endless loop or an
// allocation of gigabytes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class FpgaDbArchive
{
public:
    // The largest file the database holds needs a few megabytes; this
    // leaves ample room.
    static constexpr qint64 MaxEntryBytes = qint64(64) * 1024 * 1024;

    // Reads the archive's directory; Problem() tells what is wrong when
    // IsSound() is false.
    explicit FpgaDbArchive(const QString& path);

    bool IsSound() const { return problem.isEmpty(); }
    QString Problem() const { return problem; }

    // The bytes of the named entry; empty, with *entryProblem set, when the
    // archive has no such entry or it cannot be read as stated.
    QByteArray Entry(const QString& name, QString* entryProblem) const;

private:
    struct EntryInfo
    {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
        qint64 localHeaderOffset = 0;
    };

    void ReadDirectory();

    QString path;
    qint64 archiveSize = 0;
    QHash<QString, EntryInfo> entries;
    QString problem;
};
