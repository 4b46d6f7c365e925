// Zip archives made byte by byte for the readers' tests, with every field
// that a damaged archive may get wrong open to a test: the sizes and
// checksum stated in the headers, the flags, the method.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace TestZip {

struct Member
{
    QString name;
    QByteArray content;
    bool deflated = true;
    // The stream stored for the member; by default the content, deflated
    // when asked.
    QByteArray stored;
    bool storedGiven = false;
    // Stated in both headers; -1: the true value.
    qint64 statedSize = -1;
    qint64 statedCompressedSize = -1;
    qint64 statedCrc = -1;
    quint16 flags = 0;

    Member() = default;
    Member(const QString& name, const QByteArray& content, bool deflated = true)
        : name(name), content(content), deflated(deflated)
    {
    }
    // A member whose stored stream is given as is (and states the
    // content's size and checksum).
    Member& WithStream(const QByteArray& stream)
    {
        stored = stream;
        storedGiven = true;
        return *this;
    }
};

// The input compressed by zlib itself: a zlib (windowBits 15), gzip
// (15 + 16) or raw (-15, as zip members are stored) stream.
inline QByteArray Deflate(const QByteArray& plain, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int ret = deflate(&zs, Z_FINISH);
    out.resize(ret == Z_STREAM_END ? int(zs.total_out) : 0);
    deflateEnd(&zs);
    return out;
}

inline QByteArray RawDeflate(const QByteArray& plain)
{
    return Deflate(plain, -15);
}

inline void Put16(QByteArray& bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

inline void Put32(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// The archive: local headers with their data, the directory, the end record.
inline QByteArray Archive(const QList<Member>& members)
{
    QByteArray bytes;
    QByteArray directory;
    for (const Member& m : members) {
        const QByteArray name = m.name.toUtf8();
        const QByteArray data = m.storedGiven ? m.stored : (m.deflated ? RawDeflate(m.content) : m.content);
        const quint32 crc =
            m.statedCrc >= 0 ? quint32(m.statedCrc)
                             : quint32(crc32(0L, reinterpret_cast<const Bytef*>(m.content.constData()),
                                             uInt(m.content.size())));
        const quint32 size = m.statedSize >= 0 ? quint32(m.statedSize) : quint32(m.content.size());
        const quint32 compressed = m.statedCompressedSize >= 0 ? quint32(m.statedCompressedSize) : quint32(data.size());
        const quint16 method = m.deflated ? 8 : 0;
        const quint32 offset = quint32(bytes.size());

        Put32(bytes, 0x04034b50);
        Put16(bytes, 20);
        Put16(bytes, m.flags);
        Put16(bytes, method);
        Put32(bytes, 0);  // time and date
        Put32(bytes, crc);
        Put32(bytes, compressed);
        Put32(bytes, size);
        Put16(bytes, quint16(name.size()));
        Put16(bytes, 0);
        bytes += name;
        bytes += data;

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, m.flags);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, compressed);
        Put32(directory, size);
        Put16(directory, quint16(name.size()));
        Put16(directory, 0);  // extra
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(bytes.size());
    bytes += directory;
    Put32(bytes, 0x06054b50);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, quint16(members.size()));
    Put16(bytes, quint16(members.size()));
    Put32(bytes, quint32(directory.size()));
    Put32(bytes, directoryOffset);
    Put16(bytes, 0);
    return bytes;
}

}  // namespace TestZip
