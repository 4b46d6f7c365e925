#include "SdfMerge.h"

#include "MgResultCodes.h"
#include "common/ZarFile.h"
#include "common/ZarSaveFile.h"
#include "sdf/FileDecoders.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfReadWindow.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalDataBaseDecoder.h"

#include <QFile>

#include <algorithm>

namespace {

// The system's reason of a write to the output that failed. A flush that
// the disk took only in part has none yet: the next try for the rest meets
// the disk's refusal, as in ZarSaveFile::Commit.
QString MergeWriteReason(QSaveFile& out)
{
    out.flush();
    return out.error() != QFileDevice::NoError ? out.errorString() : QString();
}

}  // namespace

SdfMerge::SdfMerge(QObject* parent) : LoggingQObject(parent) {}

SdfMerge::~SdfMerge() = default;

ZarRes SdfMerge::Run(const QStringList& names, int master, const QString& output)
{
    inputNames = names;
    masterIndex = master;
    outputName = output;
    ZarRes res = OpenInputs();
    if (!res.HasError())
        res = Write();
    CloseInputs();
    return res;
}

ZarRes SdfMerge::OpenInputs()
{
    ZarRes res;
    inputs.clear();
    definitions.clear();
    for (const QString& name : qAsConst(inputNames)) {
        Input input;
        input.name = name;
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(name);
        // The header's index offsets are not kept by the decoder: read them
        // with the header decoder over the same bytes.
        ZarFileLocal raw(name);
        bool ok = decoder.Open(&file) == 0 && raw.open(QIODevice::ReadOnly);
        if (ok) {
            SdfReadWindow window(&raw);
            FileHeaderDecoder header(&window);
            ok = header.Decode() == 0 && !header.indexOffsets.isEmpty();
            if (ok) {
                input.indexOffsets = header.indexOffsets;
                input.infoOffset = header.infoOffset;
                input.dataEnd = *std::min_element(header.indexOffsets.cbegin(), header.indexOffsets.cend());
                ok = input.dataEnd >= quint64(SdfHeaderBuilder::AreaSize);
            }
        }
        if (!ok) {
            res.AddEntry(MgCode::SdfOpen, QStringLiteral("Failed to open sdf file '%1'.").arg(name), ZarRes::SevError);
            return res;
        }
        input.info = decoder.FileInfo();
        input.blocks = decoder.BlockIndex()->Lists();
        CopyDefinitions(decoder);
        inputs.append(input);
    }
    return res;
}

void SdfMerge::CopyDefinitions(const SignalDataBaseDecoder& decoder)
{
    for (const SdfSignal* s : decoder.Signals()) {
        if (!s)
            continue;
        SdfSignalDefinition d;
        d.kind = s->kind;
        d.name = s->name;
        d.SetWidth(s->width);
        d.id = int(s->id);
        if (s->kind & SdfSignal::KindBitOfVector)
            d.relatedId = int(s->parentId);
        if (s->kind & SdfSignal::KindSwapped)
            d.relatedId = int(s->sourceId);
        if (s->kind & SdfSignal::KindBus)
            for (quint32 member : s->memberOrder)
                d.AddMember(int(member));
        definitions.insert(d.id, d);
    }
}

void SdfMerge::CloseInputs()
{
    // The decoders are closed as soon as their values are taken; only the
    // kept values remain.
}

ZarRes SdfMerge::Write()
{
    ZarRes res;
    ZarSaveFile out(writePath.isEmpty() ? outputName : writePath);
    if (!out.open(QIODevice::WriteOnly)) {
        res.AddEntry(MgCode::OutputOpen, QStringLiteral("Failed to open output file '%1'.").arg(outputName),
                     ZarRes::SevError);
        return res;
    }
    const QByteArray zeros(SdfHeaderBuilder::AreaSize, '\0');
    if (out.write(zeros) != zeros.size())
        res.AddEntry(MgCode::OutputWrite,
                     ZarWithReason(
                         QStringLiteral("Failed to write %1 bytes to file '%2'.").arg(zeros.size()).arg(outputName),
                         MergeWriteReason(out)),
                     ZarRes::SevError);
    if (!res.HasError())
        res = CopyBlocks(out);
    if (!res.HasError()) {
        ComputeShifts();
        res = WriteSignalIndexes(out);
    }
    if (!res.HasError())
        res = WriteFileInfo(out);
    if (!res.HasError())
        res = WriteHeader(out);
    // Only a complete output is put in place; a failed one leaves nothing.
    // The header, written last, is still in the file's buffer: Commit
    // checks its write too.
    QString why;
    if (res.HasError())
        out.cancelWriting();
    else if (!out.Commit(&why))
        res.AddEntry(MgCode::OutputWrite, QStringLiteral("Failed to write to file '%1'.\n%2").arg(outputName, why),
                     ZarRes::SevError);
    return res;
}

ZarRes SdfMerge::CopyBlocks(QSaveFile& out)
{
    ZarRes res;
    quint64 total = 0;
    for (const Input& input : qAsConst(inputs))
        total += input.dataEnd - SdfHeaderBuilder::AreaSize;
    int lastPercent = -1;
    quint64 copied = 0;
    QByteArray chunk;
    for (const Input& input : qAsConst(inputs)) {
        QFile in(input.name);
        if (!in.open(QIODevice::ReadOnly) || !in.seek(SdfHeaderBuilder::AreaSize)) {
            res.AddEntry(MgCode::SdfOpen, QStringLiteral("Failed to open sdf file '%1'.").arg(input.name),
                         ZarRes::SevError);
            return res;
        }
        quint64 left = input.dataEnd - SdfHeaderBuilder::AreaSize;
        while (left > 0) {
            const qint64 want = qint64(qMin<quint64>(left, ChunkBytes));
            chunk.resize(int(want));
            const qint64 got = in.read(chunk.data(), want);
            if (got != want) {
                res.AddEntry(MgCode::SdfOpen,
                             QStringLiteral("Failed to read %1 bytes from file '%2', read %3 bytes.")
                                 .arg(want)
                                 .arg(input.name)
                                 .arg(got),
                             ZarRes::SevError);
                return res;
            }
            const qint64 written = out.write(chunk.constData(), want);
            if (written != want) {
                res.AddEntry(MgCode::OutputWrite,
                             ZarWithReason(QStringLiteral("Failed to write %1 bytes to file '%2', written %3 bytes.")
                                               .arg(want)
                                               .arg(outputName)
                                               .arg(written),
                                           MergeWriteReason(out)),
                             ZarRes::SevError);
                return res;
            }
            left -= quint64(want);
            copied += quint64(want);
            const int percent = total == 0 ? 100 : int(copied * 100 / total);
            if (percent > lastPercent) {
                Q_EMIT Progress(uchar(percent));
                lastPercent = percent;
            }
        }
    }
    return res;
}

QList<quint64> SdfMerge::Shifts(const QList<quint64>& dataEnds)
{
    QList<quint64> shifts;
    quint64 shift = 0;
    for (quint64 end : dataEnds) {
        shifts.append(shift);
        shift += end - SdfHeaderBuilder::AreaSize;
    }
    return shifts;
}

void SdfMerge::ComputeShifts()
{
    QList<quint64> dataEnds;
    for (const Input& input : qAsConst(inputs))
        dataEnds.append(input.dataEnd);
    const QList<quint64> shifts = Shifts(dataEnds);
    for (int i = 0; i < inputs.size(); ++i) {
        Input& input = inputs[i];
        input.shift = shifts.at(i);
        if (input.shift != 0)
            for (QVector<SdfBlockEntry>& list : input.blocks)
                for (SdfBlockEntry& block : list)
                    block.offset += input.shift;
    }
}

ZarRes SdfMerge::WriteSignalIndexes(QSaveFile& out)
{
    ZarRes res;
    indexOffsets.clear();
    indexOffsets.append(out.pos());
    SdfSignalDefinitions merged;
    for (const SdfSignalDefinition& d : qAsConst(definitions))
        merged.Add(d);
    SdfIndexBuilder index;
    index.SetDefinitions(&merged);
    bool ok = true;
    for (const Input& input : qAsConst(inputs)) {
        for (auto it = input.blocks.cbegin(); it != input.blocks.cend(); ++it) {
            const SdfSignalDefinition* d = merged.Find(int(quint32(it.key())));
            if (!d)
                continue;  // blocks of a signal without a definition cannot be read anyway
            for (const SdfBlockEntry& block : it.value()) {
                EncodedBlockInfo info;
                info.definition = d;
                info.level = int(it.key() >> 32);
                info.fileOffset = qint64(block.offset);
                info.size = block.length;
                info.firstTimestamp = block.firstTimestamp;
                info.count = int(block.entryCount);
                ok = ok && index.Record(info);
            }
        }
    }
    if (!ok)
        res.AddEntry(MgCode::OutputWrite, QStringLiteral("Failed to write signal indexes to file '%1'.").arg(outputName),
                     ZarRes::SevError);
    else if (index.Write(&out) != 0)
        res.AddEntry(MgCode::OutputWrite,
                     ZarWithReason(QStringLiteral("Failed to write signal indexes to file '%1'.").arg(outputName),
                                   MergeWriteReason(out)),
                     ZarRes::SevError);
    return res;
}

ZarRes SdfMerge::WriteFileInfo(QSaveFile& out)
{
    ZarRes res;
    infoOffset = out.pos();
    SdfFileInfo info = inputs.isEmpty() ? SdfFileInfo() : inputs.first().info;
    for (int i = 1; i < inputs.size(); ++i) {
        const SdfFileInfo& other = inputs.at(i).info;
        if (other.nrOfSamples > info.nrOfSamples)
            info.nrOfSamples = other.nrOfSamples;
        if (other.nrOfCaptures > 1) {
            RegisterMgErrorMessages();
            res.AddEntry(MgCode::SdfManyCaptures, QStringLiteral("Merging sdf files is only supported for 1 capture unit."),
                         ZarRes::SevError);
            return res;
        }
        if (i == masterIndex)
            info.triggerPosition = other.triggerPosition;
    }
    SdfInfoWriter writer(&info);
    if (writer.Write(&out) != 0)
        res.AddEntry(MgCode::OutputWrite,
                     ZarWithReason(QStringLiteral("Failed to write the file information to file '%1'.").arg(outputName),
                                   MergeWriteReason(out)),
                     ZarRes::SevError);
    return res;
}

ZarRes SdfMerge::WriteHeader(QSaveFile& out)
{
    ZarRes res;
    SdfHeaderBuilder builder;
    builder.SetIndexOffsets(indexOffsets);
    builder.SetInfoOffset(infoOffset);
    SdfHeaderFlags flags;
    flags.SetDefault();
    const uchar* data = nullptr;
    int length = 0;
    qint64 written = -1;
    if (builder.Build(flags, data, length) && out.seek(0))
        written = out.write(reinterpret_cast<const char*>(data), length);
    if (written != length || length == 0)
        res.AddEntry(MgCode::OutputWrite,
                     ZarWithReason(QStringLiteral("Failed to write %1 bytes to file '%2', written %3 bytes.")
                                       .arg(length)
                                       .arg(outputName)
                                       .arg(written),
                                   MergeWriteReason(out)),
                     ZarRes::SevError);
    return res;
}
