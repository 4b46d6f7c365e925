// Helpers shared by the signal database tests.
#pragma once

#include "SdfTestWriter.h"
#include "ZarTest.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace SdfTestUtil {

// The complete example file of the format: one 1-bit signal clk (id 1),
// three samples, one capture, level 0 only.
inline QByteArray WorkedExample()
{
    QByteArray header = QByteArray::fromHex(
        "01"
        "389c884868d4e911bb652a2ae2dbcce4"
        "0201000101"
        "033406"
        "04341c"
        "00");
    header.append(QByteArray(1024 - header.size(), '\0'));
    return header + QByteArray::fromHex(
                        "100011011200"                // 1024: block
                        "032013"                      // 1030: index section
                        "011111111113636c6b"          // definitions
                        "0211101434001610" "13"       // block index record
                        "00"                          // end of index content
                        "011302110310041000");        // 1052: info
}

inline QString Path(const QString& name)
{
    return ZarTest::ScratchDir() + QLatin1Char('/') + name;
}

inline QString Write(const QString& name, const QByteArray& bytes)
{
    const QString path = Path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

inline QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A kept input of the fuzz targets, below tests/sdf/data.
inline QByteArray FuzzInput(const QString& name)
{
    return Read(ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/") + name);
}

inline QByteArray Cell(quint64 value, int bytes)
{
    QByteArray cell(bytes, '\0');
    for (int i = 0; i < bytes && i < 8; ++i)
        cell[i] = char((value >> (8 * i)) & 0xFF);
    return cell;
}

// A 1-bit signal as blocks of `perBlock` entries toggling at the given
// timestamps, written to an open writer.
inline void AddToggleBlocks(SdfTestWriter& writer, quint32 id, const QVector<quint64>& timestamps, int perBlock)
{
    for (int start = 0; start < timestamps.size(); start += perBlock) {
        QVector<quint64> ts;
        QVector<QByteArray> cells;
        for (int i = start; i < qMin(start + perBlock, timestamps.size()); ++i) {
            ts.append(timestamps.at(i));
            cells.append(Cell(quint64(i % 2), 1));
        }
        writer.AddBlock(id, 0, ts.first(), quint32(ts.size()), SdfTestWriter::EncodeBlock(ts, cells));
    }
}

// Two wide signals (ids 1 and 2, kind 2, TenMiBCellBytes * 8 bits), each
// one level-0 block of exactly 10 MiB (entries padded at the end), so that
// a remote read of either takes 4 + 4 + 2 MiB. Entry i of signal id holds
// the byte i * id in every byte of its cell.
constexpr int TenMiBCellBytes = 1024;
constexpr int TenMiBEntries = 10200;

inline bool WriteTenMiBFile(const QString& path)
{
    SdfTestWriter writer;
    if (!writer.Open(path))
        return false;
    for (quint32 id : {1u, 2u}) {
        SdfTestWriter::Signal s;
        s.id = id;
        s.kind = 2;
        s.width = TenMiBCellBytes * 8;
        s.name = QByteArray("wide") + QByteArray::number(id);
        writer.AddSignal(s);
        QVector<quint64> ts;
        QVector<QByteArray> cells;
        for (int i = 0; i < TenMiBEntries; ++i) {
            ts.append(quint64(i));
            cells.append(QByteArray(TenMiBCellBytes, char(i * int(id))));
        }
        QByteArray bytes = SdfTestWriter::EncodeBlock(ts, cells);
        bytes.append(QByteArray(10 * 1024 * 1024 - bytes.size(), '\0'));
        writer.AddBlock(id, 0, 0, TenMiBEntries, bytes);
    }
    SdfFileInfo info;
    info.nrOfSamples = TenMiBEntries;
    info.nrOfCaptures = 1;
    return writer.Finish(info);
}

}  // namespace SdfTestUtil
