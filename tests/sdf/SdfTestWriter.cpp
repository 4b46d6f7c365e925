#include "SdfTestWriter.h"

#include "sdf/SdfIntCode.h"

#include <QtEndian>

QByteArray SdfTestWriter::FileTypeUuid()
{
    return QByteArray::fromHex("389c884868d4e911bb652a2ae2dbcce4");
}

QByteArray SdfTestWriter::Code(quint64 value, int fieldBytes)
{
    return SdfIntCode::Encode(value, fieldBytes);
}

QByteArray SdfTestWriter::EncodeBlock(const QVector<quint64>& timestamps, const QVector<QByteArray>& cells)
{
    QByteArray bytes;
    for (int i = 0; i < timestamps.size(); ++i) {
        bytes += Code(timestamps.at(i) - timestamps.at(0));
        bytes += cells.at(i);
    }
    return bytes;
}

bool SdfTestWriter::Open(const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(QByteArray(1024, '\0')) == 1024;
}

void SdfTestWriter::AddSignal(const Signal& signal)
{
    signalDefs.append(signal);
    pending = true;
}

quint64 SdfTestWriter::AddBlock(quint32 signalId, quint8 level, quint64 firstTimestamp, quint32 entryCount,
                                const QByteArray& bytes)
{
    SdfBlockEntry entry;
    entry.offset = quint64(file.pos());
    entry.length = quint32(bytes.size());
    entry.firstTimestamp = firstTimestamp;
    entry.entryCount = entryCount;
    file.write(bytes);
    AddIndexRecord(signalId, level, entry);
    return entry.offset;
}

void SdfTestWriter::AddIndexRecord(quint32 signalId, quint8 level, const SdfBlockEntry& entry)
{
    for (Record& record : records) {
        if (record.signalId == signalId && record.level == level) {
            record.blocks.append(entry);
            pending = true;
            return;
        }
    }
    records.append({signalId, level, {entry}});
    pending = true;
}

quint64 SdfTestWriter::WriteIndexSection()
{
    QByteArray content;
    content += char(1);
    content += Code(quint64(signalDefs.size()), 4);
    for (const Signal& s : qAsConst(signalDefs)) {
        content += Code(s.id, 4);
        content += Code(s.kind, 4);
        if (s.kind & 0x14)
            content += Code(s.related, 4);
        content += Code(s.width, 4);
        if (s.kind & 0x8) {
            for (quint32 m : s.members)
                content += Code(m, 4);
        }
        content += Code(quint64(s.name.size()), 4);
        content += s.name;
    }
    for (const Record& r : qAsConst(records)) {
        content += char(2);
        content += Code(r.signalId, 4);
        content += Code(r.level, 1);
        content += Code(quint64(r.blocks.size()) * 4);
        for (const SdfBlockEntry& b : r.blocks) {
            content += Code(b.offset);
            content += Code(b.length, 4);
            content += Code(b.firstTimestamp);
            content += Code(b.entryCount, 4);
        }
    }
    content += char(0);
    const quint64 offset = quint64(file.pos());
    file.write(QByteArray(1, char(3)) + Code(quint64(content.size()), 4) + content);
    indexOffsets.append(offset);
    signalDefs.clear();
    records.clear();
    pending = false;
    return offset;
}

bool SdfTestWriter::Finish(const SdfFileInfo& info)
{
    return Finish(info, Header());
}

bool SdfTestWriter::Finish(const SdfFileInfo& info, const Header& header)
{
    if (pending || indexOffsets.isEmpty())
        WriteIndexSection();
    const quint64 infoOffset = quint64(file.pos());
    if (header.withInfo) {
        QByteArray bytes;
        bytes += char(1) + Code(info.nrOfSamples);
        bytes += char(2) + Code(info.nrOfCaptures);
        bytes += char(3) + Code(info.triggerPosition);
        bytes += char(4) + Code(info.timeUnitsPerSecond);
        if (!info.unit.isEmpty()) {
            const QByteArray text = info.unit.toUtf8();
            quint64 value = 0;
            for (int i = text.size() - 1; i >= 0; --i)
                value = (value << 8) | uchar(text.at(i));
            bytes += char(5) + Code(value);
        }
        bytes += char(0);
        file.write(bytes);
    }
    QByteArray head;
    head += char(header.firstByte);
    head += header.uuid;
    uchar version[4];
    qToLittleEndian<quint32>(header.version, version);
    head += char(2);
    head += QByteArray(reinterpret_cast<const char*>(version), 4);
    for (quint64 offset : qAsConst(indexOffsets))
        head += char(3) + Code(offset);
    head += char(4) + Code(infoOffset);
    head += char(0);
    file.seek(0);
    file.write(head);
    file.close();
    return file.error() == QFileDevice::NoError;
}
