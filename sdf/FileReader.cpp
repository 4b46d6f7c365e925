#include "FileReader.h"

#include "BlockDecoder.h"
#include "FileDecoders.h"
#include "SdfBlockIndex.h"
#include "SdfFile.h"
#include "SdfReadWindow.h"
#include "SdfSignal.h"
#include "SdfTypes.h"
#include "common/ZarFile.h"

#include <QUuid>

#include <algorithm>

namespace {
const char* const FileTypeUuid = "48889c38-d468-11e9-bb65-2a2ae2dbcce4";
}

FileReader::FileReader(SdfSignalTable* table, SdfBlockIndex* index, SdfFileInfo* info, QObject* parent)
    : QObject(parent), table(table), index(index), info(info)
{
}

FileReader::~FileReader()
{
    Close();
}

void FileReader::Close()
{
    headerDecoder.reset();
    indexDecoder.reset();
    infoDecoder.reset();
    window.reset();
    file.reset();
}

QString FileReader::FileName() const
{
    return file ? file->fileName() : QString();
}

int FileReader::Open(const SdfFile* sdf)
{
    Close();
    openFailure.clear();
    if (!sdf)
        return SdfResult::Failed;
    ZarFileLocal* local = nullptr;
    if (auto* remote = dynamic_cast<const SdfFileRemote*>(sdf)) {
        if (!remote->Unit())
            return SdfResult::Failed;
        auto* remoteFile = new ZarFileRemote(remote->Unit());
        connect(remoteFile, &ZarFileRemote::Log, this, &FileReader::Log);
        file.reset(remoteFile);
    } else {
        local = new ZarFileLocal;
        file.reset(local);
    }
    if (!file->setFileName(sdf->FileName()) || sdf->FileName().isEmpty()) {
        Close();
        return SdfResult::Failed;
    }
    // A local pipe would hold the open until a writer came, and a device
    // has no size to read by: both are refused as they open, as is a file
    // the user may not read, each with the reason.
    if (local ? !local->OpenRegular(&openFailure) : !file->open(QIODevice::ReadOnly)) {
        Close();
        return SdfResult::Failed;
    }
    window.reset(new SdfReadWindow(file.get()));
    if (window->FileSize() <= 0) {
        Close();
        return SdfResult::Failed;
    }
    headerDecoder.reset(new FileHeaderDecoder(window.get()));
    indexDecoder.reset(new FileIndexDecoder(window.get(), table, index));
    infoDecoder.reset(new FileInfoDecoder(window.get(), info));

    int result = headerDecoder->Decode();
    if (result == 0)
        result = ReadIndexSections();
    if (result == 0)
        result = infoDecoder->Decode(headerDecoder->infoOffset);
    if (result == 0)
        result = CheckBlocks();
    if (result != 0) {
        Close();
        return result;
    }
    headerEnd = headerDecoder->headerEnd;
    const QUuid uuid(headerDecoder->uuidData1, headerDecoder->uuidData2, headerDecoder->uuidData3,
                     headerDecoder->uuidData4[0], headerDecoder->uuidData4[1], headerDecoder->uuidData4[2],
                     headerDecoder->uuidData4[3], headerDecoder->uuidData4[4], headerDecoder->uuidData4[5],
                     headerDecoder->uuidData4[6], headerDecoder->uuidData4[7]);
    if (uuid.toString().toLower() != QStringLiteral("{%1}").arg(QLatin1String(FileTypeUuid))) {
        Close();
        return SdfResult::NotSignalDatabase;
    }
    return 0;
}

int FileReader::ReadAppended()
{
    if (!file || !window || !headerDecoder)
        return SdfResult::Failed;
    const QVector<quint64> known = headerDecoder->indexOffsets;
    window->UpdateFileSize();
    int result = headerDecoder->Decode();
    if (result != 0)
        return result;
    const QVector<quint64>& now = headerDecoder->indexOffsets;
    // Only sections added after those read: anything else is another file.
    if (now.size() < known.size() || !std::equal(known.cbegin(), known.cend(), now.cbegin()))
        return SdfResult::Failed;
    const int before = table->Ids().size();
    for (int i = known.size(); i < now.size() && result == 0; ++i)
        result = indexDecoder->Decode(now[i]);
    if (result != 0)
        return result;
    index->Seal();
    const QVector<quint32>& ids = table->Ids();
    for (int i = before; i < ids.size(); ++i) {
        if (!index->HasRawBlocks(ids[i]))
            return SdfResult::Corrupt;
    }
    result = infoDecoder->Decode(headerDecoder->infoOffset);
    if (result == 0)
        result = CheckBlocks();
    headerEnd = headerDecoder->headerEnd;
    return result;
}

int FileReader::ReadIndexSections()
{
    index->Clear();
    table->Clear();
    int result = 0;
    for (quint64 offset : qAsConst(headerDecoder->indexOffsets)) {
        result = indexDecoder->Decode(offset);
        if (result != 0)
            break;
    }
    index->Seal();
    for (quint32 id : table->Ids()) {
        if (!index->HasRawBlocks(id))
            return SdfResult::Corrupt;
    }
    return result;
}

// Blocks that lie past the end of the file, hold no entry, or are too short
// for their entries mark a damaged file; refusing it here keeps the decoder
// from reading or allocating by such numbers.
int FileReader::CheckBlocks() const
{
    const quint64 fileSize = quint64(window->FileSize());
    int result = 0;
    index->ForEach([&](quint64 key, const SdfBlockList& list) {
        if (result != 0)
            return;
        const quint32 id = quint32(key & 0xFFFFFFFFu);
        const int level = int(key >> 32);
        const SdfSignal* signal = table->Find(id);
        const qint64 cellSize = signal ? BlockDecoder::CellSizeFor(level, quint32(signal->width)) : 0;
        for (const SdfBlockEntry& block : list) {
            if (block.entryCount == 0 || block.offset > fileSize || block.length > fileSize - block.offset ||
                qint64(block.length) < qint64(block.entryCount) * (1 + cellSize)) {
                result = SdfResult::Corrupt;
                return;
            }
        }
    });
    return result;
}
