#include "SdfFileWriter.h"

#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"
#include "SdfTypes.h"

#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>

#include <limits>

namespace {

// The file-type UUID 48889c38-d468-11e9-bb65-2a2ae2dbcce4 as it lies on disk.
const uchar FileTypeUuidBytes[16] = {0x38, 0x9C, 0x88, 0x48, 0x68, 0xD4, 0xE9, 0x11,
                                     0xBB, 0x65, 0x2A, 0x2A, 0xE2, 0xDB, 0xCC, 0xE4};
const uchar VersionBytes[4] = {0x01, 0x00, 0x01, 0x01};  // 0x01010001

bool WriteAll(QIODevice* device, const void* data, qint64 n)
{
    return device->write(static_cast<const char*>(data), n) == n;
}

bool WriteByte(QIODevice* device, uchar byte)
{
    return WriteAll(device, &byte, 1);
}

bool WriteCode(QIODevice* device, quint64 value, int fieldBytes)
{
    uchar code[SdfIntCode::MaxLength];
    const int n = SdfIntCode::Encode(value, fieldBytes, code);
    return n > 0 && WriteAll(device, code, n);
}

}  // namespace

int SdfListSection::Write(QIODevice* device) const
{
    if (!WriteCode(device, quint64(items.size()), 8))
        return -1;
    for (const Item& item : items) {
        const uchar flags = uchar((item.hasFirst ? 1 : 0) | (item.firstMarked ? 2 : 0) |
                                  (item.hasSecond ? 4 : 0) | (item.secondMarked ? 8 : 0));
        if (!WriteByte(device, flags))
            return -1;
        if (item.hasFirst && !item.firstMarked && !WriteCode(device, item.first, 8))
            return -1;
        if (item.hasSecond && !item.secondMarked && !WriteCode(device, item.second, 8))
            return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------

bool SdfHeaderBuilder::Build(const SdfHeaderFlags& flags, const uchar*& data, int& length)
{
    // Every item is at most 17 bytes, and the buffer has room beyond the
    // area for one, so the size is checked after each.
    int n = 0;
    auto code = [this, &n](quint64 value) {
        const int k = SdfIntCode::Encode(value, 8, buffer + n);
        n += k;
        return k > 0;
    };
    bool ok = true;
    if (flags.uuid) {
        buffer[n++] = 1;
        std::memcpy(buffer + n, FileTypeUuidBytes, 16);
        n += 16;
    }
    if (flags.version) {
        buffer[n++] = 2;
        std::memcpy(buffer + n, VersionBytes, 4);
        n += 4;
    }
    if (flags.indexOffsets) {
        for (qint64 offset : qAsConst(indexOffsets)) {
            if (n >= AreaSize)
                break;
            buffer[n++] = 3;
            ok = ok && code(quint64(offset));
        }
    }
    if (flags.infoOffset && n < AreaSize) {
        buffer[n++] = 4;
        ok = ok && code(quint64(infoOffset));
    }
    if (flags.listOffset && n < AreaSize) {
        buffer[n++] = 5;
        ok = ok && code(quint64(listOffset));
    }
    if (n < AreaSize)
        buffer[n++] = 0;
    else
        ok = false;
    this->length = n;
    data = buffer;
    length = n;
    return ok && n <= AreaSize;
}

// ---------------------------------------------------------------------------

SdfIndexBuilder::~SdfIndexBuilder()
{
    qDeleteAll(records);
}

bool SdfIndexBuilder::Record(const EncodedBlockInfo& block)
{
    const quint64 key = quint64(quint32(block.definition->id)) | (quint64(quint32(block.level)) << 32);
    SignalIndices*& indices = records[key];
    if (!indices)
        indices = new SignalIndices(*block.definition, block.level);
    return indices->AddEntry(block);
}

void SdfIndexBuilder::Append(const void* data, int n)
{
    content.append(static_cast<const char*>(data), n);
}

bool SdfIndexBuilder::AppendCode(quint64 value, int fieldBytes)
{
    uchar code[SdfIntCode::MaxLength];
    const int n = SdfIntCode::Encode(value, fieldBytes, code);
    Append(code, n);
    return n > 0;
}

int SdfIndexBuilder::Write(QIODevice* device)
{
    content.clear();
    content.reserve(1024);
    bool ok = true;
    content.append(char(1));
    ok = ok && AppendCode(quint64(definitions ? definitions->Count() : 0), 4);
    if (definitions) {
        for (const SdfSignalDefinition* d : definitions->Map()) {
            ok = ok && AppendCode(quint32(d->id), 4) && AppendCode(quint32(d->kind), 4);
            if (d->kind & 0x14)
                ok = ok && AppendCode(quint32(d->relatedId), 4);
            ok = ok && AppendCode(quint32(d->Width()), 4);
            if (d->kind & 0x8) {
                for (int member : d->Members())
                    ok = ok && AppendCode(quint32(member), 4);
            }
            const QByteArray name = d->name.toLatin1();
            ok = ok && AppendCode(quint64(name.size()), 4);
            content.append(name);
        }
    }
    for (SignalIndices* indices : qAsConst(records)) {
        const uchar* header = nullptr;
        int headerLength = 0;
        indices->Header(header, headerLength);
        content.append(char(2));
        Append(header, headerLength);
        Append(indices->Data(), int(indices->UsedSize()));
    }
    content.append(char(0));
    ok = ok && WriteByte(device, 3) && WriteCode(device, quint64(content.size()), 4) &&
         WriteAll(device, content.constData(), content.size());
    content = QByteArray();
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------

QByteArray SdfInfoWriter::UnitBytes(const QString& unit)
{
    QByteArray bytes = unit.toUtf8();
    if (bytes.size() > 7) {
        int n = 7;
        while (n > 0 && (uchar(bytes.at(n)) & 0xC0) == 0x80)
            --n;  // do not cut a character in two
        bytes.truncate(n);
    }
    return bytes;
}

int SdfInfoWriter::Write(QIODevice* device) const
{
    const SdfFileInfo empty;
    const SdfFileInfo& i = info ? *info : empty;
    const quint64 values[4] = {i.nrOfSamples, i.nrOfCaptures, i.triggerPosition, i.timeUnitsPerSecond};
    for (int tag = 1; tag <= 4; ++tag) {
        if (!WriteByte(device, uchar(tag)) || !WriteCode(device, values[tag - 1], 8))
            return -1;
    }
    const QByteArray unit = UnitBytes(i.unit);
    if (!unit.isEmpty()) {
        quint64 value = 0;
        for (int k = unit.size() - 1; k >= 0; --k)
            value = (value << 8) | uchar(unit.at(k));
        if (!WriteByte(device, 5) || !WriteCode(device, value, 8))
            return -1;
    }
    return WriteByte(device, 0) ? 0 : -1;
}

// ---------------------------------------------------------------------------

SdfFileWriter::SdfFileWriter() : indexBuilder(new SdfIndexBuilder) {}

SdfFileWriter::~SdfFileWriter()
{
    if (file)
        Abandon();
}

void SdfFileWriter::SetDefinitions(const SdfSignalDefinitions* definitions)
{
    definitionCount = definitions ? definitions->Count() : 0;
    indexBuilder->SetDefinitions(definitions);
}

int SdfFileWriter::Check(bool ok)
{
    if (!ok)
        failed.store(true);
    return ok ? 0 : -1;
}

int SdfFileWriter::Open(bool appendToFile)
{
    if (file || fileName.isEmpty())
        return -1;
    append = appendToFile;
    failed.store(false);
    if (!append) {
        // Written beside the target and put in place by Close, so a failed
        // or abandoned encoding never leaves a partial file, nor spoils a
        // file of the same name.
        auto* saveFile = new QSaveFile(fileName);
        file.reset(saveFile);
        const QByteArray zeros(HeaderArea, '\0');
        if (!saveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(saveFile, zeros.constData(), zeros.size())) {
            file.reset();
            return -1;
        }
        position = HeaderArea;
        writeback.Reset(0);
        return 0;
    }
    // Appending needs an existing signal database: at least its header area.
    // Unbuffered, so that no write that failed lingers to be retried later.
    auto* existing = new QFile(fileName);
    file.reset(existing);
    if (!existing->exists() || !existing->open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
        existing->size() < HeaderArea) {
        file.reset();
        return -1;
    }
    oldSize = existing->size();
    oldHeader = existing->read(HeaderArea);
    if (oldHeader.size() != HeaderArea || MarkInProgress() != 0 || !existing->seek(oldSize)) {
        Abandon();
        return -1;
    }
    position = oldSize;
    writeback.Reset(oldSize);
    return 0;
}

int SdfFileWriter::WriteAt(qint64 offset, const uchar* data, int length)
{
    if (!file)
        return Check(false);
    const qint64 back = file->pos();
    const bool ok = file->seek(offset) && WriteAll(file.get(), data, length) && file->flush() && file->seek(back);
    return Check(ok);
}

int SdfFileWriter::MarkInProgress()
{
    const uchar mark = 0x81;
    return WriteAt(0, &mark, 1);
}

int SdfFileWriter::WriteBlock(EncodedBlockInfo& block)
{
    QMutexLocker lock(&mutex);
    if (!file || failed.load())
        return -1;
    // The block index stores a block's length in 32 bits.
    if (block.size <= 0 || quint64(block.size) > std::numeric_limits<quint32>::max())
        return Check(false);
    if (!WriteAll(file.get(), block.data, block.size) || !file->flush())
        return Check(false);
    block.fileOffset = position;
    position += block.size;
    const qint64 end = position;
    const int result = Check(indexBuilder->Record(block));
    lock.unlock();
    writeback.Written(*file, end);
    return result;
}

int SdfFileWriter::WriteBlocks(const uchar* data, qint64 size, QVector<EncodedBlockInfo>& blocks)
{
    QMutexLocker lock(&mutex);
    if (!file || failed.load())
        return -1;
    for (const EncodedBlockInfo& block : qAsConst(blocks)) {
        if (block.size <= 0 || quint64(block.size) > std::numeric_limits<quint32>::max() || block.data < data ||
            block.data + block.size > data + size)
            return Check(false);
    }
    if (!WriteAll(file.get(), data, size) || !file->flush())
        return Check(false);
    bool recorded = true;
    for (EncodedBlockInfo& block : blocks) {
        block.fileOffset = position + (block.data - data);
        recorded = indexBuilder->Record(block) && recorded;
    }
    position += size;
    const qint64 end = position;
    const int result = Check(recorded);
    lock.unlock();
    writeback.Written(*file, end);
    return result;
}

int SdfFileWriter::WriteIndexSection(qint64& offset)
{
    if (!file)
        return Check(false);
    offset = file->pos();
    return Check(indexBuilder->Write(file.get()) == 0 && file->flush());
}

int SdfFileWriter::WriteInfoSection(qint64& offset)
{
    if (!file)
        return Check(false);
    offset = file->pos();
    return Check(SdfInfoWriter(fileInfo).Write(file.get()) == 0 && file->flush());
}

int SdfFileWriter::WriteListSection(qint64& offset)
{
    if (!listSection)
        return 0;
    if (!file)
        return Check(false);
    offset = file->pos();
    return Check(listSection->Write(file.get()) == 0 && file->flush());
}

int SdfFileWriter::WriteHeader(const uchar* data, int length)
{
    return WriteAt(0, data, length);
}

int SdfFileWriter::WriteAtPosition(qint64 position, const uchar* data, int length)
{
    if (position < 1)
        return Check(false);
    return WriteAt(position - 1, data, length);
}

int SdfFileWriter::Close()
{
    if (!file)
        return 0;
    const uchar complete = 0x01;
    if (failed.load() || WriteAt(0, &complete, 1) != 0) {
        Abandon();
        return -1;
    }
    if (!append) {
        const bool committed = static_cast<QSaveFile*>(file.get())->commit();
        file.reset();
        return committed ? 0 : -1;
    }
    const bool flushed = file->flush();
    file->close();
    file.reset();
    return flushed ? 0 : -1;
}

void SdfFileWriter::Abandon()
{
    failed.store(true);
    if (!append) {
        static_cast<QSaveFile*>(file.get())->cancelWriting();
        file.reset();  // the temporary file goes with it
        return;
    }
    // Undo the append through a handle of its own: cut the file back and
    // restore its header area, which also puts back its completion byte and
    // its old header terminator.
    file->close();
    file.reset();
    QFile existing(fileName);
    if (existing.open(QIODevice::ReadWrite | QIODevice::Unbuffered) && existing.resize(oldSize) && existing.seek(0))
        existing.write(oldHeader);
}
