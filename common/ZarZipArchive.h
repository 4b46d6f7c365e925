// A zip archive from outside (the device database, a settings bundle, a unit
// update file), read member by member with every size it states checked
// against the archive itself before anything is read or allocated. A
// damaged archive (sizes beyond the file, a member inflating to more or less
// than it states, a directory that does not add up) is refused with a
// reason, never read into an endless loop or an allocation of gigabytes.
// Stored and deflated members are read, with their sizes and offsets where
// the classic fields cannot hold them (zip64: members of 4 GiB and more,
// and archives that tools write so whatever the size); encrypted members
// and archives split over several disks are not.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QFile;

class ZarZipArchive
{
public:
    // The directory is read into memory whole; no archive the suite reads
    // comes near this.
    static constexpr qint64 MaxDirectoryBytes = qint64(64) * 1024 * 1024;

    // Reads the archive's directory; Problem() tells what is wrong when
    // IsSound() is false.
    explicit ZarZipArchive(const QString& path);

    bool IsSound() const { return problem.isEmpty(); }
    // "it cannot be opened", "it is not a zip archive", ...
    QString Problem() const { return problem; }

    // The member names in directory order (a name listed twice once).
    QStringList Names() const { return names; }
    bool Contains(const QString& name) const { return entries.contains(name); }
    // The size a member states for its content; -1 when there is none.
    qint64 StatedSize(const QString& name) const;

    // The content of the named member, of at most maxBytes; empty, with
    // *entryProblem set, when the archive has no such member ("it holds no
    // ...") or it cannot be read as stated. An empty member gives empty
    // bytes and leaves *entryProblem empty.
    QByteArray Entry(const QString& name, qint64 maxBytes, QString* entryProblem) const;
    // Whether the named member reads as stated (its content inflates to its
    // stated size and matches its checksum), read piece by piece so that a
    // member of any size is checked in little memory; false with
    // *entryProblem set otherwise, as Entry would say.
    bool CheckEntry(const QString& name, QString* entryProblem) const;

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
    // The member's record and where its data begins in the open file, or
    // the problem that keeps it from being read.
    QString Locate(const QString& name, QFile& file, EntryInfo* info, qint64* dataOffset) const;

    QString path;
    qint64 archiveSize = 0;
    QHash<QString, EntryInfo> entries;
    QStringList names;
    QString problem;
};
