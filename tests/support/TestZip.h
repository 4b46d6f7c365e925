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

enum Zip64Field { Zip64Size = 1, Zip64CompressedSize = 2, Zip64Offset = 4 };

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
    // The directory fields given in the zip64 extra field (their classic
    // fields marked 0xFFFFFFFF): Zip64Size, Zip64CompressedSize and
    // Zip64Offset together. Sizes that the classic fields cannot hold go
    // there in any case, as every zip tool writes them.
    int zip64Fields = 0;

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

inline void Put64(QByteArray& bytes, quint64 value)
{
    char le[8];
    qToLittleEndian(value, le);
    bytes.append(le, 8);
}

// How an archive ends: the classic end record alone, or (zip64) a zip64
// end record and its locator before it, the classic record's directory
// offset marked 0xFFFFFFFF, as "zip -fz" writes it.
enum class End { Classic, Zip64 };

// The archive: local headers with their data, the directory, the end record.
inline QByteArray Archive(const QList<Member>& members, End end = End::Classic)
{
    constexpr quint32 Mark = 0xFFFFFFFF;
    QByteArray bytes;
    QByteArray directory;
    for (const Member& m : members) {
        const QByteArray name = m.name.toUtf8();
        const QByteArray data = m.storedGiven ? m.stored : (m.deflated ? RawDeflate(m.content) : m.content);
        const quint32 crc =
            m.statedCrc >= 0 ? quint32(m.statedCrc)
                             : quint32(crc32(0L, reinterpret_cast<const Bytef*>(m.content.constData()),
                                             uInt(m.content.size())));
        const quint64 size = m.statedSize >= 0 ? quint64(m.statedSize) : quint64(m.content.size());
        const quint64 compressed = m.statedCompressedSize >= 0 ? quint64(m.statedCompressedSize) : quint64(data.size());
        const quint16 method = m.deflated ? 8 : 0;
        const quint64 offset = quint64(bytes.size());
        int fields = m.zip64Fields;
        if (size >= Mark)
            fields |= Zip64Size;
        if (compressed >= Mark)
            fields |= Zip64CompressedSize;
        // In the directory only what is marked, in the order the format
        // gives; in the local header both sizes.
        QByteArray centralExtra;
        QByteArray localExtra;
        if (fields) {
            QByteArray values;
            if (fields & Zip64Size)
                Put64(values, size);
            if (fields & Zip64CompressedSize)
                Put64(values, compressed);
            if (fields & Zip64Offset)
                Put64(values, offset);
            Put16(centralExtra, 0x0001);
            Put16(centralExtra, quint16(values.size()));
            centralExtra += values;
            Put16(localExtra, 0x0001);
            Put16(localExtra, 16);
            Put64(localExtra, size);
            Put64(localExtra, compressed);
        }
        const quint16 version = fields ? 45 : 20;

        Put32(bytes, 0x04034b50);
        Put16(bytes, version);
        Put16(bytes, m.flags);
        Put16(bytes, method);
        Put32(bytes, 0);  // time and date
        Put32(bytes, crc);
        Put32(bytes, fields ? Mark : quint32(compressed));
        Put32(bytes, fields ? Mark : quint32(size));
        Put16(bytes, quint16(name.size()));
        Put16(bytes, quint16(localExtra.size()));
        bytes += name;
        bytes += localExtra;
        bytes += data;

        Put32(directory, 0x02014b50);
        Put16(directory, version);
        Put16(directory, version);
        Put16(directory, m.flags);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, (fields & Zip64CompressedSize) ? Mark : quint32(compressed));
        Put32(directory, (fields & Zip64Size) ? Mark : quint32(size));
        Put16(directory, quint16(name.size()));
        Put16(directory, quint16(centralExtra.size()));
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, (fields & Zip64Offset) ? Mark : quint32(offset));
        directory += name;
        directory += centralExtra;
    }
    const quint64 directoryOffset = quint64(bytes.size());
    bytes += directory;
    if (end == End::Zip64) {
        const quint64 recordOffset = quint64(bytes.size());
        Put32(bytes, 0x06064b50);
        Put64(bytes, 44);  // the record's size after this field
        Put16(bytes, 45);
        Put16(bytes, 45);
        Put32(bytes, 0);  // this disk
        Put32(bytes, 0);  // the directory's disk
        Put64(bytes, quint64(members.size()));
        Put64(bytes, quint64(members.size()));
        Put64(bytes, quint64(directory.size()));
        Put64(bytes, directoryOffset);
        Put32(bytes, 0x07064b50);
        Put32(bytes, 0);  // the zip64 end record's disk
        Put64(bytes, recordOffset);
        Put32(bytes, 1);  // disks
    }
    Put32(bytes, 0x06054b50);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, quint16(members.size()));
    Put16(bytes, quint16(members.size()));
    Put32(bytes, quint32(directory.size()));
    Put32(bytes, end == End::Zip64 ? Mark : quint32(directoryOffset));
    Put16(bytes, 0);
    return bytes;
}

// The raw deflate stream of that many MiB of zero bytes, made of one
// compressed MiB repeated (each piece ends on a full flush, so the pieces
// are alike and stand alone), and its content's checksum: a member of
// gigabytes in an archive of a few megabytes, made at once.
inline QByteArray ZerosStream(qint64 mebibytes, quint32* crc)
{
    const QByteArray zeros(1024 * 1024, '\0');
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const auto piece = [&zs](const QByteArray& in, int flush) {
        QByteArray out(int(deflateBound(&zs, uLong(in.size()))) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        zs.avail_in = uInt(in.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, flush);
        out.resize(out.size() - int(zs.avail_out));
        return out;
    };
    const QByteArray first = piece(zeros, Z_FULL_FLUSH);
    const QByteArray again = piece(zeros, Z_FULL_FLUSH);
    const QByteArray last = piece(QByteArray(), Z_FINISH);
    deflateEnd(&zs);
    if (first != again || mebibytes < 1)
        return QByteArray();
    const uLong pieceCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    uLong sum = pieceCrc;
    for (qint64 i = 1; i < mebibytes; ++i)
        sum = crc32_combine(sum, pieceCrc, z_off_t(zeros.size()));
    *crc = quint32(sum);
    return first.repeated(int(mebibytes)) + last;
}

}  // namespace TestZip
