#include "ScriptCmdExtensions.h"

#include <QBuffer>

quint64 SceGetCaptureRange::SamplesPerCaptureAt(int index) const
{
    if (index < 0 || index >= record.samplesPerCaptureList.size())
        return quint64(-1);
    return record.samplesPerCaptureList.at(index);
}

// ---------------------------------------------------------------------------

SceTransferProjectFile::SceTransferProjectFile(QObject* parent) : ScriptCmdExtension(parent) {}

SceTransferProjectFile::~SceTransferProjectFile() = default;

bool SceTransferProjectFile::AppendContent(const QByteArray& chunk)
{
    if (!kept)
        return false;
    if (chunk.isEmpty())
        return true;
    if (!spool) {
        spool = std::make_unique<QTemporaryFile>();
        if (!spool->open()) {
            kept = false;
            return false;
        }
    }
    if (spool->write(chunk) != chunk.size()) {
        kept = false;
        return false;
    }
    size += chunk.size();
    return true;
}

bool SceTransferProjectFile::CopyContentTo(QIODevice& out)
{
    if (!kept)
        return false;
    if (!spool)
        return true;
    // The spool's buffer reaches the disk before it is read back.
    if (!spool->flush() || !spool->seek(0))
        return false;
    constexpr qint64 PieceBytes = 1 << 20;
    qint64 copied = 0;
    while (copied < size) {
        const QByteArray piece = spool->read(qMin(PieceBytes, size - copied));
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return false;
        copied += piece.size();
    }
    return spool->seek(size);
}

QByteArray SceTransferProjectFile::Content()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CopyContentTo(buffer);
    return buffer.data();
}
