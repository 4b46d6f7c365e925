#include "FileDecoders.h"

#include "SdfBlockIndex.h"
#include "SdfIntCode.h"
#include "SdfReadWindow.h"
#include "SdfSignal.h"

#include "common/ZarFile.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

FileDecoder::~FileDecoder() = default;

int FileDecoder::ReadTag(quint8& tag)
{
    if (window->Remaining() < 1 || !window->Cursor())
        return SdfResult::Corrupt;
    tag = *window->Cursor();
    return window->Advance(1) == 0 ? 0 : SdfResult::Corrupt;
}

int FileDecoder::ReadCode(quint64& value, int fieldBytes, int* byteCount)
{
    quint64 v = 0;
    int n = 0;
    const uchar* p = window->Cursor();
    if (p && window->Remaining() > SdfIntCode::MaxLength) {
        // A whole code at hand (an index section of a million signals reads
        // millions of them).
        n = SdfIntCode::DecodeWhole(p, v);
        if (fieldBytes < 8 && (v >> (8 * fieldBytes)) != 0)
            n = -1;
    } else {
        n = SdfIntCode::Decode(p, window->Remaining(), v, fieldBytes);
    }
    if (n <= 0)
        return SdfResult::Corrupt;
    if (window->Advance(n) != 0)
        return SdfResult::Corrupt;
    value = v;
    if (byteCount)
        *byteCount = n;
    return 0;
}

int FileDecoder::ReadCode(quint8& destination, int* byteCount)
{
    quint64 v = 0;
    const int res = ReadCode(v, 1, byteCount);
    if (res == 0)
        destination = quint8(v);
    return res;
}

int FileDecoder::ReadCode(quint32& destination, int* byteCount)
{
    quint64 v = 0;
    const int res = ReadCode(v, 4, byteCount);
    if (res == 0)
        destination = quint32(v);
    return res;
}

int FileDecoder::ReadCode(quint64& destination, int* byteCount)
{
    return ReadCode(destination, 8, byteCount);
}

// ---------------------------------------------------------------------------

namespace {

// Copies n raw bytes from the window and moves past them.
bool ReadRaw(SdfReadWindow* window, void* destination, int n)
{
    if (window->Remaining() < n || !window->Cursor())
        return false;
    std::memcpy(destination, window->Cursor(), size_t(n));
    return window->Advance(n) == 0;
}

constexpr quint32 SupportedFormatLevel = 0x0101;

// A window over a file in the unit's storage that cannot be mapped means the
// unit stopped answering: that says nothing about the file, which may be
// sound, so the caller is told it could not be read (-1) and may try again.
// A local file whose header or info section cannot be mapped counts as
// damaged (-20), as any other section that cannot be read.
bool UnitStoppedAnswering(const SdfReadWindow* window)
{
    return dynamic_cast<const ZarFileRemote*>(window->File()) != nullptr;
}

}  // namespace

int FileHeaderDecoder::Decode()
{
    indexOffsets.clear();
    window->SetWindowLength(1024);
    int result = 0;
    if (window->Seek(0) != 0) {
        if (UnitStoppedAnswering(window))
            return SdfResult::Failed;
        // Nothing read: the empty index list below makes it damaged.
        result = SdfResult::Corrupt;
    }
    while (result == 0) {
        quint8 tag = 0;
        if (ReadTag(tag) != 0) {
            result = SdfResult::Corrupt;
            break;
        }
        if (tag == 0)
            break;
        switch (tag) {
        case 1: {
            uchar d1[4], d2[2], d3[2];
            if (!ReadRaw(window, d1, 4) || !ReadRaw(window, d2, 2) || !ReadRaw(window, d3, 2) ||
                !ReadRaw(window, uuidData4, 8)) {
                result = SdfResult::UuidCut;
                break;
            }
            uuidData1 = qFromLittleEndian<quint32>(d1);
            uuidData2 = qFromLittleEndian<quint16>(d2);
            uuidData3 = qFromLittleEndian<quint16>(d3);
            break;
        }
        case 2: {
            uchar v[4];
            if (!ReadRaw(window, v, 4)) {
                result = SdfResult::VersionCut;
                break;
            }
            version = qFromLittleEndian<quint32>(v);
            if ((version >> 16) > SupportedFormatLevel)
                return SdfResult::NewerFormat;
            break;
        }
        case 3: {
            quint64 offset = 0;
            if (ReadCode(offset) == 0)
                indexOffsets.append(offset);
            break;
        }
        case 4:
            if (ReadCode(infoOffset) != 0)
                result = SdfResult::BadInfoOffset;
            break;
        case 5:
            if (ReadCode(listOffset) != 0)
                result = SdfResult::BadHeaderItem;
            break;
        case 0x81:
            return SdfResult::Corrupt;  // still being written
        default:
            result = SdfResult::BadHeaderItem;
            break;
        }
    }
    if (indexOffsets.isEmpty())
        return SdfResult::Corrupt;
    if (result == 0)
        headerEnd = int(window->Position());
    return result;
}

// ---------------------------------------------------------------------------

FileIndexDecoder::FileIndexDecoder(SdfReadWindow* window, SdfSignalTable* table, SdfBlockIndex* index)
    : FileDecoder(window), table(table), definitions(window, table), blocks(window, index)
{
}

FileIndexDecoder::~FileIndexDecoder() = default;

int FileIndexDecoder::Decode(quint64 offset)
{
    window->SetWindowLength(1024);
    if (offset > quint64(window->FileSize()) || window->Seek(qint64(offset)) != 0)
        return SdfResult::Failed;
    for (;;) {
        quint8 tag = 0;
        if (ReadTag(tag) != 0)
            return SdfResult::Corrupt;
        int res = 0;
        switch (tag) {
        case 0:
            return 0;
        case 1:
            res = definitions.Decode();
            break;
        case 2:
            // Every signal has raw blocks: room for their lists at once, so
            // that the index does not grow by copying itself.
            if (!reserved) {
                blocks.Reserve(size_t(table->Ids().size()));
                reserved = true;
            }
            res = blocks.Decode();
            break;
        case 3: {
            quint32 length = 0;
            res = ReadCode(length);
            if (res == 0) {
                window->SetWindowLength(length);
                if (window->Seek(window->Position()) != 0)
                    return SdfResult::Failed;
            }
            break;
        }
        default:
            break;  // unknown items are skipped a byte at a time
        }
        if (res != 0)
            return res;
    }
}

int FileIndexDecoderSignalDefinitions::Decode()
{
    quint32 count = 0;
    if (ReadCode(count) != 0)
        return SdfResult::Corrupt;
    for (quint32 n = 0; n < count; ++n) {
        quint32 id = 0, kind = 0, parentId = 0, sourceId = 0, width = 0, nameLength = 0;
        if (ReadCode(id) != 0 || ReadCode(kind) != 0)
            return SdfResult::Corrupt;
        if ((kind & SdfSignal::KindBitOfVector) && ReadCode(parentId) != 0)
            return SdfResult::Corrupt;
        if ((kind & SdfSignal::KindSwapped) && ReadCode(sourceId) != 0)
            return SdfResult::Corrupt;
        if (ReadCode(width) != 0 || width > MaxWidth)
            return SdfResult::Corrupt;
        QVector<quint32> memberIds;
        if ((kind & SdfSignal::KindBus) && width > 0) {
            // Every member id takes at least one byte.
            if (qint64(width) > window->Remaining())
                return SdfResult::Corrupt;
            memberIds.resize(int(width));
            for (quint32 i = 0; i < width; ++i) {
                if (ReadCode(memberIds[int(i)]) != 0)
                    return SdfResult::Corrupt;
            }
        }
        if (ReadCode(nameLength) != 0 || nameLength > quint32(INT_MAX) || qint64(nameLength) > window->Remaining())
            return SdfResult::Corrupt;
        const QString name =
            QString::fromLatin1(reinterpret_cast<const char*>(window->Cursor()), int(nameLength));
        if (window->Advance(nameLength) != 0)
            return SdfResult::Corrupt;

        auto* signal = new SdfSignal;
        signal->kind = int(kind);
        signal->id = id;
        signal->parentId = parentId;
        signal->sourceId = sourceId;
        signal->width = int(width);
        signal->valueBytes = int((width + 7) / 8);
        signal->name = name;
        signal->reversed = (kind & SdfSignal::KindReversed) != 0;
        for (quint32 memberId : memberIds) {
            auto* placeholder = new SdfSignal;
            placeholder->id = memberId;
            placeholder->width = 1;
            placeholder->valueBytes = 1;
            signal->AddMember(placeholder);
        }
        table->Add(signal);
    }
    return 0;
}

void FileIndexDecoderSignalsBlock::Reserve(size_t lists)
{
    index->Reserve(lists);
}

int FileIndexDecoderSignalsBlock::Decode()
{
    quint32 id = 0;
    quint8 level = 0;
    quint64 values = 0;
    if (ReadCode(id) != 0 || ReadCode(level) != 0 || ReadCode(values) != 0)
        return SdfResult::Corrupt;
    if (level > MaxLevel)
        return SdfResult::Corrupt;
    const quint64 count = values / 4;
    // Every block takes at least four bytes, which bounds what a damaged
    // count can make us reserve.
    if (count > quint64(window->Remaining()) / 4)
        return SdfResult::Corrupt;
    // The index puts each list in order of first timestamps.
    list.resize(size_t(count));
    for (quint64 i = 0; i < count; ++i) {
        SdfBlockEntry& entry = list[size_t(i)];
        if (ReadCode(entry.offset) != 0 || ReadCode(entry.length) != 0 || ReadCode(entry.firstTimestamp) != 0 ||
            ReadCode(entry.entryCount) != 0)
            return SdfResult::Corrupt;
    }
    index->AddList(id, level, list.data(), int(count));
    return 0;
}

// ---------------------------------------------------------------------------

int FileInfoDecoder::Decode(quint64 offset)
{
    *info = SdfFileInfo();
    int result = 0;
    window->SetWindowLength(1024);
    if (offset > quint64(window->FileSize())) {
        result = SdfResult::Failed;
    } else if (window->Seek(qint64(offset)) != 0) {
        if (UnitStoppedAnswering(window))
            return SdfResult::Failed;
        // Nothing read: no samples, which the check below finds damaged.
        result = SdfResult::Failed;
    } else {
        bool done = false;
        while (!done && result == 0) {
            quint8 tag = 0;
            if (ReadTag(tag) != 0) {
                result = SdfResult::Corrupt;
                break;
            }
            switch (tag) {
            case 0:
                done = true;
                break;
            case 1:
                result = ReadCode(info->nrOfSamples);
                break;
            case 2:
                result = ReadCode(info->nrOfCaptures);
                break;
            case 3:
                result = ReadCode(info->triggerPosition);
                break;
            case 4:
                result = ReadCode(info->timeUnitsPerSecond);
                break;
            case 5: {
                quint64 text = 0;
                result = ReadCode(text);
                if (result == 0) {
                    char bytes[16] = {};
                    qToLittleEndian<quint64>(text, bytes);
                    info->unit = QString::fromUtf8(bytes);
                }
                break;
            }
            default:
                break;
            }
        }
    }
    if (info->nrOfSamples == 0 || info->nrOfCaptures == 0 || info->nrOfSamples <= info->nrOfCaptures)
        return SdfResult::Corrupt;
    return result;
}
