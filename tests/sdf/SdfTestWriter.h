// Writes signal database files for tests and benchmarks, byte for byte in
// the file format: blocks are streamed to the file as they come; the index
// sections, the info section and the header follow at the end.
#pragma once

#include "sdf/SdfTypes.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

class SdfTestWriter
{
public:
    struct Signal
    {
        quint32 id = 0;
        quint32 kind = 1;
        quint32 related = 0;  // written when kind has bit 2 or bit 4
        quint32 width = 1;
        QVector<quint32> members;  // written when kind has bit 3
        QByteArray name;
    };

    struct Header
    {
        quint8 firstByte = 0x01;
        quint32 version = 0x01010001;
        QByteArray uuid = FileTypeUuid();  // 16 bytes as on disk
        bool withInfo = true;
    };

    static QByteArray FileTypeUuid();
    // Entries (timestamp, cell) as block bytes, deltas from the first
    // timestamp.
    static QByteArray EncodeBlock(const QVector<quint64>& timestamps, const QVector<QByteArray>& cells);
    static QByteArray Code(quint64 value, int fieldBytes = 8);

    bool Open(const QString& path);
    void AddSignal(const Signal& signal);
    // Writes the block's bytes and records it for the next index section.
    quint64 AddBlock(quint32 signalId, quint8 level, quint64 firstTimestamp, quint32 entryCount,
                     const QByteArray& bytes);
    // Records a block entry without writing bytes (for damaged files).
    void AddIndexRecord(quint32 signalId, quint8 level, const SdfBlockEntry& entry);
    // Writes the signals and blocks gathered so far as one index section.
    quint64 WriteIndexSection();
    // Writes any pending index section, the info section and the header,
    // and closes the file.
    bool Finish(const SdfFileInfo& info, const Header& header);
    bool Finish(const SdfFileInfo& info);
    quint64 Position() const { return quint64(file.pos()); }

private:
    struct Record
    {
        quint32 signalId;
        quint8 level;
        QVector<SdfBlockEntry> blocks;
    };

    QFile file;
    QVector<Signal> signalDefs;
    QVector<Record> records;
    QVector<quint64> indexOffsets;
    bool pending = false;
};
