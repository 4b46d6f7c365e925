#include "SdfContentDigest.h"

#include "BlockDecoder.h"
#include "SdfBlockIndex.h"
#include "SdfFile.h"
#include "SdfIntCode.h"
#include "SdfSignal.h"
#include "SignalDataBaseDecoder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

void AddNumber(QCryptographicHash& hash, quint64 value)
{
    uchar bytes[8];
    qToLittleEndian(value, bytes);
    hash.addData(reinterpret_cast<const char*>(bytes), 8);
}

void AddText(QCryptographicHash& hash, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    AddNumber(hash, quint64(bytes.size()));
    hash.addData(bytes);
}

}  // namespace

bool SdfContentDigest::Compute(const QString& path)
{
    blocks.clear();
    values.clear();
    fileSize = QFileInfo(path).size();
    blockCount = 0;
    SignalDataBaseDecoder decoder;
    SdfFileLocal sdf(path);
    QFile file(path);
    if (decoder.Open(&sdf) != 0 || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash blockHash(QCryptographicHash::Sha256);
    QCryptographicHash valueHash(QCryptographicHash::Sha256);
    for (QCryptographicHash* hash : {&blockHash, &valueHash}) {
        const SdfFileInfo& info = decoder.FileInfo();
        for (quint64 v : {info.nrOfSamples, info.nrOfCaptures, info.triggerPosition, info.timeUnitsPerSecond})
            AddNumber(*hash, v);
        AddText(*hash, info.unit);
        for (const SdfSignal* s : decoder.Signals()) {
            for (quint64 v : {quint64(s->id), quint64(s->kind), quint64(s->parentId), quint64(s->sourceId),
                              quint64(s->width)})
                AddNumber(*hash, v);
            AddText(*hash, s->name);
            for (quint32 member : s->memberOrder)
                AddNumber(*hash, member);
        }
    }
    QVector<quint32> ids = decoder.SignalIds();
    std::sort(ids.begin(), ids.end());
    for (quint32 id : ids) {
        const SdfSignal* signal = decoder.SignalById(id);
        if (!signal)
            continue;
        for (int level = 0; level <= 16; ++level) {
            const SdfBlockList* list = decoder.BlockIndex()->Find(id, level);
            if (!list)
                continue;
            const int cell = int(BlockDecoder::CellSizeFor(level, quint32(signal->width)));
            for (QCryptographicHash* hash : {&blockHash, &valueHash}) {
                AddNumber(*hash, id);
                AddNumber(*hash, quint64(level));
            }
            for (const SdfBlockEntry& block : *list) {
                QByteArray bytes;
                if (!file.seek(qint64(block.offset)) || (bytes = file.read(block.length)).size() != int(block.length))
                    return false;
                ++blockCount;
                AddNumber(blockHash, block.firstTimestamp);
                AddNumber(blockHash, block.entryCount);
                AddNumber(blockHash, block.length);
                blockHash.addData(bytes);
                const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
                qint64 left = bytes.size();
                for (quint32 e = 0; e < block.entryCount; ++e) {
                    quint64 delta = 0;
                    const int n = SdfIntCode::Decode(p, left, delta);
                    if (n <= 0 || left - n < cell)
                        return false;
                    AddNumber(valueHash, block.firstTimestamp + delta);
                    valueHash.addData(reinterpret_cast<const char*>(p + n), cell);
                    p += n + cell;
                    left -= n + cell;
                }
            }
        }
    }
    blocks = blockHash.result().toHex();
    values = valueHash.result().toHex();
    return true;
}
