#include "SdfFileWriter.h"

#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"
#include "SdfTypes.h"

#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The file-type UUID 48889c38-d468-11e9-bb65-2a2ae2dbcce4 as it lies on disk.
const uchar FileTypeUuidBytes[16] = {0x38, 0x9C, 0x88, 0x48, 0x68, 0xD4, 0xE9, 0x11,
                                     0xBB, 0x65, 0x2A, 0x2A, 0xE2, 0xDB, 0xCC, 0xE4};
const uchar VersionBytes[4] = {0x01, 0x00, 0x01, 0x01};  // 0x01010001

// A write that the disk took only in part reports no error; the write of
// the rest then meets the disk's refusal, whose reason the device keeps.
bool WriteAll(QIODevice* device, const void* data, qint64 n)
{
    const char* bytes = static_cast<const char*>(data);
    qint64 done = 0;
    while (done < n) {
        const qint64 written = device->write(bytes + done, n - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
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

namespace {

// The bytes of one record in the log at most: id, level, four codes.
constexpr int IndexRecordBytes = 5 + 4 * SdfIntCode::MaxLength;
constexpr qint64 IndexFirstChunk = 4096;
constexpr qint64 IndexLargestChunk = qint64(1) << 20;

}  // namespace

// Counts the section's bytes, or writes them through a buffer.
class SdfIndexBuilder::Output
{
public:
    explicit Output(QIODevice* device) : device(device)
    {
        if (device)
            buffer.reset(new uchar[size_t(IndexLargestChunk)]);
    }
    void Append(const void* data, qint64 n)
    {
        size += n;
        if (!device)
            return;
        if (used + n > IndexLargestChunk)
            Flush();
        if (n > IndexLargestChunk) {
            ok = ok && WriteAll(device, data, n);
            return;
        }
        std::memcpy(buffer.get() + used, data, size_t(n));
        used += n;
    }
    void Byte(uchar byte) { Append(&byte, 1); }
    bool Code(quint64 value, int fieldBytes)
    {
        uchar code[SdfIntCode::MaxLength];
        const int n = SdfIntCode::Encode(value, fieldBytes, code);
        Append(code, n);
        return n > 0;
    }
    // A name as Latin-1, as QString::toLatin1 gives it ("?" for a character
    // beyond), without a copy made for it.
    void Latin1(const QString& text)
    {
        const qint64 n = text.size();
        size += n;
        if (!device)
            return;
        const QChar* chars = text.constData();
        for (qint64 from = 0; from < n;) {
            if (used == IndexLargestChunk)
                Flush();
            const qint64 piece = std::min(n - from, IndexLargestChunk - used);
            uchar* out = buffer.get() + used;
            for (qint64 i = 0; i < piece; ++i) {
                const ushort c = chars[from + i].unicode();
                out[i] = c > 0xFF ? uchar('?') : uchar(c);
            }
            used += piece;
            from += piece;
        }
    }
    bool Flush()
    {
        if (device && used > 0)
            ok = ok && WriteAll(device, buffer.get(), used);
        used = 0;
        return ok;
    }
    qint64 Size() const { return size; }

private:
    QIODevice* device;
    std::unique_ptr<uchar[]> buffer;
    qint64 used = 0;
    qint64 size = 0;
    bool ok = true;
};

SdfIndexBuilder::~SdfIndexBuilder() = default;

bool SdfIndexBuilder::Record(const EncodedBlockInfo& block)
{
    if (block.level < 0 || block.level > 255)
        return false;
    if (chunks.empty() || chunkUsed.back() + IndexRecordBytes > chunkSize) {
        chunkSize = chunks.empty() ? IndexFirstChunk : std::min(2 * chunkSize, IndexLargestChunk);
        chunks.emplace_back(new uchar[size_t(chunkSize)]);
        chunkUsed.push_back(0);
        held += chunkSize;
    }
    uchar* start = chunks.back().get() + chunkUsed.back();
    const quint32 id = quint32(block.definition->id);
    qToLittleEndian(id, start);
    start[4] = uchar(block.level);
    uchar* out = start + 5;
    const quint64 values[4] = {quint64(block.fileOffset), quint64(block.size), block.firstTimestamp,
                               quint64(block.count)};
    const int widths[4] = {8, 4, 8, 4};
    for (int i = 0; i < 4; ++i) {
        const int n = SdfIntCode::Encode(values[i], widths[i], out);
        if (n == 0)
            return false;
        out += n;
    }
    chunkUsed.back() += out - start;
    ++recordCount;
    return true;
}

// The content of the section after its length: the definitions, the
// records of each signal and level, the terminating 0.
int SdfIndexBuilder::Content(Output& out, const std::vector<Ref>& refs) const
{
    bool ok = true;
    out.Byte(1);
    ok = ok && out.Code(quint64(definitions ? definitions->Count() : 0), 4);
    if (definitions) {
        for (const SdfSignalDefinition* d : definitions->All()) {
            ok = ok && out.Code(quint32(d->id), 4) && out.Code(quint32(d->kind), 4);
            if (d->kind & 0x14)
                ok = ok && out.Code(quint32(d->relatedId), 4);
            ok = ok && out.Code(quint32(d->Width()), 4);
            if (d->kind & 0x8) {
                for (int member : d->Members())
                    ok = ok && out.Code(quint32(member), 4);
            }
            ok = ok && out.Code(quint64(d->name.size()), 4);
            out.Latin1(d->name);
        }
    }
    for (size_t first = 0; first < refs.size();) {
        size_t end = first;
        while (end < refs.size() && refs[end].key == refs[first].key)
            ++end;
        out.Byte(2);
        ok = ok && out.Code(refs[first].key >> 8, 4) && out.Code(refs[first].key & 0xFF, 1) &&
             out.Code(quint64(end - first) * 4, 8);
        for (size_t r = first; r < end; ++r) {
            const uchar* record = chunks[size_t(refs[r].place >> 32)].get() + (refs[r].place & 0xFFFFFFFFu) + 5;
            qint64 length = 0;
            for (int i = 0; i < 4; ++i)
                length += SdfIntCode::Length(record[length]);
            out.Append(record, length);
        }
        first = end;
    }
    out.Byte(0);
    return ok ? 0 : -1;
}

int SdfIndexBuilder::Write(QIODevice* device)
{
    // Each record by its key (id, then level) and its place in the log,
    // which keeps a signal's blocks in the order they came.
    std::vector<Ref> refs;
    refs.reserve(size_t(recordCount));
    for (size_t c = 0; c < chunks.size(); ++c) {
        const uchar* chunk = chunks[c].get();
        for (qint64 at = 0; at < chunkUsed[c];) {
            const quint64 key = (quint64(qFromLittleEndian<quint32>(chunk + at)) << 8) | chunk[at + 4];
            refs.push_back({key, (quint64(c) << 32) | quint64(at)});
            at += 5;
            for (int i = 0; i < 4; ++i)
                at += SdfIntCode::Length(chunk[at]);
        }
    }
    // By key, the log's order kept within a key: by the key's digits, as a
    // file of a million signals has a million keys.
    if (!std::is_sorted(refs.begin(), refs.end())) {
        std::vector<Ref> sorted(refs.size());
        std::vector<size_t> counts(65537);
        for (int shift = 0; shift < 40; shift += 16) {
            std::fill(counts.begin(), counts.end(), 0);
            for (const Ref& ref : refs)
                ++counts[size_t((ref.key >> shift) & 0xFFFF) + 1];
            for (size_t d = 1; d < counts.size(); ++d)
                counts[d] += counts[d - 1];
            for (const Ref& ref : refs)
                sorted[counts[size_t((ref.key >> shift) & 0xFFFF)]++] = ref;
            refs.swap(sorted);
        }
    }
    // Measured first: the section's length precedes its content.
    Output measure(nullptr);
    if (Content(measure, refs) != 0)
        return -1;
    Output out(device);
    out.Byte(3);
    if (!out.Code(quint64(measure.Size()), 4) || Content(out, refs) != 0)
        return -1;
    return out.Flush() ? 0 : -1;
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
    if (!ok) {
        KeepFileReason();
        failed.store(true);
    }
    return ok ? 0 : -1;
}

void SdfFileWriter::KeepReason(const QString& text)
{
    QMutexLocker lock(&reasonMutex);
    if (reason.isEmpty())
        reason = text;
}

// The file's error is the system's reason only while the file has one: a
// failure of the writer's own (a value that does not fit) leaves it clear.
void SdfFileWriter::KeepFileReason()
{
    if (file && file->error() != QFileDevice::NoError)
        KeepReason(file->errorString());
}

QString SdfFileWriter::FailureReason() const
{
    QMutexLocker lock(&reasonMutex);
    return reason;
}

int SdfFileWriter::Open(bool appendToFile)
{
    if (file || fileName.isEmpty())
        return -1;
    append = appendToFile;
    failed.store(false);
    {
        QMutexLocker lock(&reasonMutex);
        reason.clear();
    }
    if (!append) {
        // Written beside the target and put in place by Close, so a failed
        // or abandoned encoding never leaves a partial file, nor spoils a
        // file of the same name.
        auto* saveFile = new QSaveFile(fileName);
        file.reset(saveFile);
        const QByteArray zeros(HeaderArea, '\0');
        if (!saveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(saveFile, zeros.constData(), zeros.size())) {
            KeepFileReason();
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
    if (!existing->exists()) {
        // Not opened, which would make it: the system's text for a missing file.
        KeepReason(QString::fromLocal8Bit(std::strerror(ENOENT)));
        file.reset();
        return -1;
    }
    if (!existing->open(QIODevice::ReadWrite | QIODevice::Unbuffered) || existing->size() < HeaderArea) {
        KeepFileReason();
        file.reset();
        return -1;
    }
    oldSize = existing->size();
    oldHeader = existing->read(HeaderArea);
    if (oldHeader.size() != HeaderArea || MarkInProgress() != 0 || !existing->seek(oldSize)) {
        KeepFileReason();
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
        if (!committed)
            KeepFileReason();
        file.reset();
        return committed ? 0 : -1;
    }
    const bool flushed = file->flush();
    if (!flushed)
        KeepFileReason();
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
