#include "ZarZipArchive.h"

#include "GzipDecompress.h"
#include "RegularFile.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

constexpr quint32 EndOfDirectorySignature = 0x06054b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr quint32 DirectoryEntrySignature = 0x02014b50;
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr int EndOfDirectoryBytes = 22;
constexpr int Zip64EndBytes = 56;
constexpr int Zip64LocatorBytes = 20;
constexpr quint16 Zip64ExtraId = 0x0001;
// A field of the classic records at its largest value: the value is in the
// zip64 record (the end record's) or the zip64 extra field (a member's).
constexpr quint16 Zip64Mark16 = 0xffff;
constexpr quint32 Zip64Mark32 = 0xffffffff;
// No archive of ours comes near it, and sums and ratios of sizes stay far
// from overflow below it.
constexpr quint64 MaxZip64Value = quint64(1) << 52;
constexpr int DirectoryEntryBytes = 46;
constexpr int LocalHeaderBytes = 30;
constexpr int MaxCommentBytes = 0xffff;
constexpr quint16 MethodStored = 0;
constexpr quint16 MethodDeflated = 8;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagUtf8Name = 0x0800;
// Deflate gives at most 1032 bytes for every byte of its stream.
constexpr qint64 MaxDeflateRatio = 1032;

quint16 U16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 U32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 U64(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// The values of a member's zip64 extra field ("extra" is its whole extra
// data): as the field's marks ask, its uncompressed size, compressed size and
// local header offset, in that order, each only where the directory entry
// holds the mark. A field that is not there, or too short for what the
// entry asks, leaves the values as they were (the marks then do not fit the
// archive and are refused as such).
void ReadZip64Extra(const QByteArray& extra, qint64* size, qint64* compressedSize, qint64* localHeaderOffset)
{
    qint64 at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = U16(extra, at);
        const qint64 length = U16(extra, at + 2);
        const qint64 data = at + 4;
        if (data + length > extra.size())
            return;
        if (id == Zip64ExtraId) {
            qint64* wanted[] = {size, compressedSize, localHeaderOffset};
            qint64 next = data;
            for (qint64* value : wanted) {
                if (*value != qint64(Zip64Mark32))
                    continue;
                if (next + 8 > data + length)
                    return;
                const quint64 read = U64(extra, next);
                next += 8;
                if (read <= MaxZip64Value)
                    *value = qint64(read);
            }
            return;
        }
        at = data + length;
    }
}

bool ReadAt(QFile& file, qint64 offset, qint64 size, QByteArray* bytes)
{
    if (offset < 0 || size < 0 || !file.seek(offset))
        return false;
    *bytes = file.read(size);
    return bytes->size() == size;
}

}  // namespace

ZarZipArchive::ZarZipArchive(const QString& path) : path(path)
{
    ReadDirectory();
    if (!problem.isEmpty()) {
        entries.clear();
        names.clear();
    }
}

void ZarZipArchive::ReadDirectory()
{
    // A pipe would hold the open until a writer came; a device has no size
    // to find the directory by.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::NotOpen, &why)) {
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        problem = QStringLiteral("it cannot be opened: %1").arg(why);
        return;
    }
    archiveSize = file.size();

    // The end record is the last thing in the file, followed only by its
    // comment.
    const qint64 tailSize = std::min<qint64>(archiveSize, EndOfDirectoryBytes + MaxCommentBytes);
    QByteArray tail;
    if (tailSize < EndOfDirectoryBytes || !ReadAt(file, archiveSize - tailSize, tailSize, &tail)) {
        problem = QStringLiteral("it is not a zip archive");
        return;
    }
    qint64 end = -1;
    for (qint64 at = tail.size() - EndOfDirectoryBytes; at >= 0; --at) {
        if (U32(tail, at) == EndOfDirectorySignature &&
            at + EndOfDirectoryBytes + U16(tail, at + 20) <= tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        problem = QStringLiteral("it is not a zip archive");
        return;
    }
    qint64 count = U16(tail, end + 10);
    qint64 directorySize = U32(tail, end + 12);
    qint64 directoryOffset = U32(tail, end + 16);
    const qint64 endOffset = archiveSize - tailSize + end;
    // Where the directory must end: the end record, or the zip64 end record
    // that comes before it.
    qint64 directoryLimit = endOffset;
    if (count == Zip64Mark16 || directorySize == Zip64Mark32 || directoryOffset == Zip64Mark32) {
        // A zip64 archive: its locator lies right before the end record and
        // tells where the zip64 end record is, whose counts and offsets are
        // those of the archive.
        QByteArray locator;
        QByteArray record;
        const qint64 locatorOffset = endOffset - Zip64LocatorBytes;
        if (locatorOffset >= 0 && ReadAt(file, locatorOffset, Zip64LocatorBytes, &locator)
            && U32(locator, 0) == Zip64LocatorSignature) {
            const quint64 recordOffset = U64(locator, 8);
            if (locatorOffset < Zip64EndBytes || recordOffset > quint64(locatorOffset - Zip64EndBytes)
                || !ReadAt(file, qint64(recordOffset), Zip64EndBytes, &record)
                || U32(record, 0) != Zip64EndSignature) {
                problem = QStringLiteral("its directory lies beyond the file");
                return;
            }
            const quint64 count64 = U64(record, 32);
            const quint64 size64 = U64(record, 40);
            const quint64 offset64 = U64(record, 48);
            if (count64 > MaxZip64Value || size64 > MaxZip64Value || offset64 > MaxZip64Value) {
                problem = QStringLiteral("its directory lies beyond the file");
                return;
            }
            count = qint64(count64);
            directorySize = qint64(size64);
            directoryOffset = qint64(offset64);
            directoryLimit = qint64(recordOffset);
        }
    }
    if (directoryOffset + directorySize > directoryLimit || directorySize > MaxDirectoryBytes) {
        problem = QStringLiteral("its directory lies beyond the file");
        return;
    }
    QByteArray directory;
    if (!ReadAt(file, directoryOffset, directorySize, &directory)) {
        problem = QStringLiteral("its directory cannot be read");
        return;
    }

    qint64 at = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (at + DirectoryEntryBytes > directory.size() || U32(directory, at) != DirectoryEntrySignature) {
            problem = QStringLiteral("its directory is damaged");
            return;
        }
        EntryInfo info;
        info.flags = U16(directory, at + 8);
        info.method = U16(directory, at + 10);
        info.crc = U32(directory, at + 16);
        info.compressedSize = U32(directory, at + 20);
        info.size = U32(directory, at + 24);
        const int nameLength = U16(directory, at + 28);
        const int extraLength = U16(directory, at + 30);
        const int commentLength = U16(directory, at + 32);
        info.localHeaderOffset = U32(directory, at + 42);
        const qint64 next = at + DirectoryEntryBytes + nameLength + extraLength + commentLength;
        if (next > directory.size()) {
            problem = QStringLiteral("its directory is damaged");
            return;
        }
        if (info.size == Zip64Mark32 || info.compressedSize == Zip64Mark32 || info.localHeaderOffset == Zip64Mark32)
            ReadZip64Extra(directory.mid(int(at + DirectoryEntryBytes + nameLength), extraLength), &info.size,
                           &info.compressedSize, &info.localHeaderOffset);
        const QByteArray rawName = directory.mid(int(at + DirectoryEntryBytes), nameLength);
        const QString name =
            (info.flags & FlagUtf8Name) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);

        // The data of a member lies after its local header, before the
        // directory.
        if (info.localHeaderOffset + LocalHeaderBytes + nameLength + info.compressedSize > directoryOffset) {
            problem = QStringLiteral("the sizes given for \"%1\" do not fit the archive").arg(name);
            return;
        }
        if (!entries.contains(name)) {
            entries.insert(name, info);
            names.append(name);
        }
        at = next;
    }
}

qint64 ZarZipArchive::StatedSize(const QString& name) const
{
    const auto it = entries.constFind(name);
    return it == entries.constEnd() ? -1 : it.value().size;
}

QString ZarZipArchive::Locate(const QString& name, QFile& file, EntryInfo* found, qint64* dataOffset) const
{
    if (!IsSound())
        return problem;
    const auto it = entries.constFind(name);
    if (it == entries.constEnd())
        return QStringLiteral("it holds no \"%1\"").arg(name);
    const EntryInfo& info = it.value();
    if ((info.flags & FlagEncrypted) || (info.method != MethodStored && info.method != MethodDeflated))
        return QStringLiteral("\"%1\" is encrypted or compressed in a way that is not read").arg(name);
    // A stored member is as long as its content; a deflated one can be
    // neither far shorter (deflate's largest ratio) nor much longer (stored
    // blocks add a few bytes in 64 KiB).
    const bool plausible =
        info.method == MethodStored
            ? info.compressedSize == info.size
            : info.size <= info.compressedSize * MaxDeflateRatio &&
                  info.compressedSize <= info.size + info.size / 16 + 1024;
    if (!plausible)
        return QStringLiteral("the sizes given for \"%1\" do not fit the archive").arg(name);
    QByteArray header;
    if (!ZarOpenRegularFile(file, path) || !ReadAt(file, info.localHeaderOffset, LocalHeaderBytes, &header) ||
        U32(header, 0) != LocalHeaderSignature)
        return QStringLiteral("\"%1\" cannot be read").arg(name);
    *dataOffset = info.localHeaderOffset + LocalHeaderBytes + U16(header, 26) + U16(header, 28);
    if (*dataOffset + info.compressedSize > archiveSize)
        return QStringLiteral("\"%1\" lies beyond the file").arg(name);
    *found = info;
    return QString();
}

QByteArray ZarZipArchive::Entry(const QString& name, qint64 maxBytes, QString* entryProblem) const
{
    if (entryProblem)
        entryProblem->clear();
    auto fail = [&](const QString& text) {
        if (entryProblem)
            *entryProblem = text;
        return QByteArray();
    };
    QFile file;
    EntryInfo info;
    qint64 dataOffset = 0;
    const QString cannot = Locate(name, file, &info, &dataOffset);
    if (!cannot.isEmpty())
        return fail(cannot);
    if (info.size > maxBytes)
        return fail(QStringLiteral("\"%1\" is larger than %2 bytes").arg(name).arg(maxBytes));
    QByteArray data;
    if (!ReadAt(file, dataOffset, info.compressedSize, &data))
        return fail(QStringLiteral("\"%1\" lies beyond the file").arg(name));

    QByteArray bytes;
    if (info.method == MethodStored)
        bytes = data;
    else if (!InflateRaw(data.constData(), std::size_t(data.size()), std::size_t(info.size), &bytes))
        return fail(QStringLiteral("\"%1\" does not inflate to its stated size").arg(name));
    if (crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())) != info.crc)
        return fail(QStringLiteral("\"%1\" fails its checksum").arg(name));
    return bytes;
}

bool ZarZipArchive::CheckEntry(const QString& name, QString* entryProblem) const
{
    if (entryProblem)
        entryProblem->clear();
    auto fail = [&](const QString& text) {
        if (entryProblem)
            *entryProblem = text;
        return false;
    };
    QFile file;
    EntryInfo info;
    qint64 dataOffset = 0;
    const QString cannot = Locate(name, file, &info, &dataOffset);
    if (!cannot.isEmpty())
        return fail(cannot);
    if (!file.seek(dataOffset))
        return fail(QStringLiteral("\"%1\" cannot be read").arg(name));

    constexpr qint64 PieceBytes = 256 * 1024;
    const bool deflated = info.method == MethodDeflated;
    z_stream zs{};
    if (deflated && inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("\"%1\" cannot be read").arg(name));
    QByteArray in;
    QByteArray out(int(PieceBytes), Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 produced = 0;
    qint64 left = info.compressedSize;
    bool ended = !deflated;
    QString trouble;
    while (trouble.isEmpty() && left > 0) {
        in = file.read(qMin(left, PieceBytes));
        if (in.isEmpty()) {
            trouble = QStringLiteral("\"%1\" lies beyond the file").arg(name);
            break;
        }
        left -= in.size();
        if (!deflated) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(in.constData()), uInt(in.size()));
            produced += in.size();
            continue;
        }
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(in.size());
        // Until this piece is used up and the inflater has no more output
        // waiting (a full output buffer may leave some).
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            const int ret = inflate(&zs, Z_NO_FLUSH);
            const qint64 got = out.size() - qint64(zs.avail_out);
            produced += got;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData()), uInt(got));
            if (produced > info.size) {
                trouble = QStringLiteral("\"%1\" does not inflate to its stated size").arg(name);
                break;
            }
            if (ret == Z_STREAM_END) {
                ended = true;
            } else if (ret == Z_BUF_ERROR && zs.avail_in == 0) {
                break;  // the next piece, please
            } else if (ret != Z_OK) {
                // A damaged stream, or one that can go no further.
                trouble = QStringLiteral("\"%1\" does not inflate to its stated size").arg(name);
            }
        } while (trouble.isEmpty() && !ended && (zs.avail_in > 0 || zs.avail_out == 0));
        // Data after the end of the stream is no part of the member.
        if (trouble.isEmpty() && ended && (zs.avail_in > 0 || left > 0))
            trouble = QStringLiteral("\"%1\" does not inflate to its stated size").arg(name);
    }
    if (deflated)
        inflateEnd(&zs);
    if (!trouble.isEmpty())
        return fail(trouble);
    if (!ended || produced != info.size)
        return fail(QStringLiteral("\"%1\" does not inflate to its stated size").arg(name));
    if (crc != info.crc)
        return fail(QStringLiteral("\"%1\" fails its checksum").arg(name));
    return true;
}
