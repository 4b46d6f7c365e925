#include "FpgaDbArchive.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

constexpr quint32 EndOfDirectorySignature = 0x06054b50;
constexpr quint32 DirectoryEntrySignature = 0x02014b50;
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr int EndOfDirectoryBytes = 22;
constexpr int DirectoryEntryBytes = 46;
constexpr int LocalHeaderBytes = 30;
constexpr int MaxCommentBytes = 0xffff;
constexpr quint16 MethodStored = 0;
constexpr quint16 MethodDeflated = 8;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagUtf8Name = 0x0800;

quint16 U16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 U32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool ReadAt(QFile& file, qint64 offset, qint64 size, QByteArray* bytes)
{
    if (offset < 0 || size < 0 || !file.seek(offset))
        return false;
    *bytes = file.read(size);
    return bytes->size() == size;
}

}  // namespace

FpgaDbArchive::FpgaDbArchive(const QString& path) : path(path)
{
    ReadDirectory();
}

void FpgaDbArchive::ReadDirectory()
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("it cannot be opened");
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
    const int count = U16(tail, end + 10);
    const qint64 directorySize = U32(tail, end + 12);
    const qint64 directoryOffset = U32(tail, end + 16);
    const qint64 endOffset = archiveSize - tailSize + end;
    if (directoryOffset + directorySize > endOffset || directorySize > MaxEntryBytes) {
        problem = QStringLiteral("its directory lies beyond the file");
        return;
    }
    QByteArray directory;
    if (!ReadAt(file, directoryOffset, directorySize, &directory)) {
        problem = QStringLiteral("its directory cannot be read");
        return;
    }

    qint64 at = 0;
    for (int i = 0; i < count; ++i) {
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
        const QByteArray rawName = directory.mid(int(at + DirectoryEntryBytes), nameLength);
        const QString name =
            (info.flags & FlagUtf8Name) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);

        // Every size must fit the archive: the data of an entry lies after
        // its local header, before the directory.
        const bool fits = info.localHeaderOffset + LocalHeaderBytes + nameLength + info.compressedSize <=
                          directoryOffset;
        const bool plausible =
            (info.method == MethodStored && info.compressedSize == info.size) || info.method == MethodDeflated;
        if (!fits || info.size > MaxEntryBytes || !plausible || (info.flags & FlagEncrypted)) {
            problem = QStringLiteral("the sizes given for \"%1\" do not fit the archive").arg(name);
            return;
        }
        if (!entries.contains(name))
            entries.insert(name, info);
        at = next;
    }
}

QByteArray FpgaDbArchive::Entry(const QString& name, QString* entryProblem) const
{
    auto fail = [&](const QString& text) {
        if (entryProblem)
            *entryProblem = text;
        return QByteArray();
    };
    if (!IsSound())
        return fail(problem);
    const auto it = entries.constFind(name);
    if (it == entries.constEnd())
        return fail(QStringLiteral("it holds no \"%1\"").arg(name));
    const EntryInfo& info = it.value();

    QFile file(path);
    QByteArray header;
    if (!file.open(QIODevice::ReadOnly) || !ReadAt(file, info.localHeaderOffset, LocalHeaderBytes, &header) ||
        U32(header, 0) != LocalHeaderSignature)
        return fail(QStringLiteral("\"%1\" cannot be read").arg(name));
    const qint64 dataOffset = info.localHeaderOffset + LocalHeaderBytes + U16(header, 26) + U16(header, 28);
    QByteArray data;
    if (dataOffset + info.compressedSize > archiveSize || !ReadAt(file, dataOffset, info.compressedSize, &data))
        return fail(QStringLiteral("\"%1\" lies beyond the file").arg(name));

    QByteArray bytes;
    if (info.method == MethodStored) {
        bytes = data;
    } else {
        // Inflated into exactly the stated size: a stream that wants more,
        // or ends short, is damaged.
        bytes.resize(int(info.size));
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return fail(QStringLiteral("\"%1\" cannot be inflated").arg(name));
        stream.next_in = reinterpret_cast<Bytef*>(data.data());
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        const int result = inflate(&stream, Z_FINISH);
        const qint64 produced = qint64(stream.total_out);
        inflateEnd(&stream);
        if (result != Z_STREAM_END || produced != info.size)
            return fail(QStringLiteral("\"%1\" does not inflate to its stated size").arg(name));
    }
    if (crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())) != info.crc)
        return fail(QStringLiteral("\"%1\" fails its checksum").arg(name));
    return bytes;
}
