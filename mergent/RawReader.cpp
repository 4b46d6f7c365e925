#include "RawReader.h"

#include "MgResultCodes.h"
#include "MgThread.h"
#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "sdf/RawCaptureFiles.h"

#include <cstring>
#include <limits>

namespace {

// A selected signal's name is the input's name of it, or that name after
// the input's label and "/" (labels hold no "/").
bool NamesInputSignal(const QString& selectedName, const QString& inputName)
{
    if (selectedName == inputName)
        return true;
    const int slash = selectedName.indexOf(QLatin1Char('/'));
    return slash >= 0 && selectedName.midRef(slash + 1) == inputName;
}

bool Describes(const RawSignalItem& item, const FusionSignal& s)
{
    return item.width == quint32(s.width) && item.offset == quint32(s.offset) && NamesInputSignal(s.name, item.name);
}

// The refusal of an info file that promises more records than its data
// file holds; asked, when given, the sample the run asked for.
ZarRes PromiseRefusal(const QString& dataPath, quint64 held, quint64 promised, const QString& asked = QString())
{
    ZarRes res;
    res.AddEntry(MgCode::RawDataPastEnd,
                 MgErrorMessage(MgCode::RawDataPastEnd) +
                     QStringLiteral("\nRaw data file '%1' holds %2 samples, its raw data info file promises %3")
                         .arg(dataPath)
                         .arg(held)
                         .arg(promised) +
                     (asked.isEmpty() ? QStringLiteral(".") : QStringLiteral("; sample %1 was asked for.").arg(asked)),
                 ZarRes::SevError);
    return res;
}

}  // namespace

void RawInputBytes::Build(const FusionSignalList& signalList)
{
    ranges.clear();
    rangeSignals.clear();
    packedSize = 0;
    for (const FusionSignal* s : signalList.Items())
        AddSignal(*s);
    MergeRanges();
    quint32 sum = 0;
    for (quint32 length : qAsConst(ranges))
        sum += length;
    packedSize = sum + (sum & 1u);
}

void RawInputBytes::AddSignal(const FusionSignal& signal)
{
    const quint32 offset = quint32(signal.offset);
    const quint32 width = quint32(signal.width);
    const quint32 first = offset / 8;
    // A signal of width 0 occupies no bits; it still keeps its first byte
    // so that it has a place in the output.
    const quint32 end = width == 0 ? offset : offset + width - 1;
    const quint32 length = end / 8 - first + 1;
    auto it = ranges.find(first);
    if (it == ranges.end())
        ranges.insert(first, length);
    else if (it.value() < length)
        it.value() = length;
    FusionSignal inRange = signal;
    inRange.offset = qint32(offset % 8);
    rangeSignals[first].append(inRange);
}

void RawInputBytes::MergeRanges()
{
    auto a = ranges.begin();
    while (a != ranges.end()) {
        auto b = std::next(a);
        if (b == ranges.end())
            break;
        const quint64 aEnd = quint64(a.key()) + a.value();
        if (aEnd < b.key()) {
            a = b;
            continue;
        }
        const quint64 bEnd = quint64(b.key()) + b.value();
        const quint32 shift = 8 * (b.key() - a.key());
        a.value() = quint32(qMax(aEnd, bEnd) - a.key());
        QList<FusionSignal> moved = rangeSignals.take(b.key());
        for (FusionSignal& s : moved) {
            s.offset += qint32(shift);
            rangeSignals[a.key()].append(s);
        }
        ranges.erase(b);
    }
}

QList<FusionSignal> RawInputBytes::OutputSignals(quint32 base) const
{
    QList<FusionSignal> out;
    quint32 before = 0;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        for (FusionSignal s : rangeSignals.value(it.key())) {
            s.offset = qint32(base * 8 + 8 * before + quint32(s.offset));
            out.append(s);
        }
        before += it.value();
    }
    return out;
}

// ---------------------------------------------------------------------------

RawdReaderWorker::RawdReaderWorker(QFile* file, const QString& path, QSharedPointer<const RawInputBytes> bytes,
                                   quint32 recordBytes)
    : file(file), path(path), bytes(std::move(bytes)), recordBytes(recordBytes)
{
    buffer.resize(1024);
    for (auto it = this->bytes->ranges.cbegin(); it != this->bytes->ranges.cend(); ++it)
        pieces.append({it.key(), it.value()});
    whole = pieces.size() == 1 && pieces[0].from == 0 && pieces[0].length == recordBytes;
}

void RawdReaderWorker::Request(qint64 pos, quint32 n, uchar* dest, quint32 destStride)
{
    idleSemaphore.acquire();
    position = pos;
    count = n;
    destination = dest;
    stride = destStride;
    requestSemaphore.release();
}

ZarRes RawdReaderWorker::TakeFailure()
{
    ZarRes taken = failure;
    failure = ZarRes();
    return taken;
}

void RawdReaderWorker::Stop()
{
    idleSemaphore.acquire();  // a running request ends first
    stop.store(true);
    requestSemaphore.release();
    idleSemaphore.acquire();  // given back by Run as it leaves
    idleSemaphore.release();
}

void RawdReaderWorker::Run()
{
    for (;;) {
        requestSemaphore.acquire();
        if (stop.load()) {
            stop.store(false);
            idleSemaphore.release();
            return;
        }
        // Requests follow each other in the file: no seek between them.
        if (position != -1 && position != file->pos())
            file->seek(position);
        const qint64 at = file->pos();
        const bool direct = whole && stride == recordBytes;
        const quint32 perRead = quint32(qBound<qint64>(1, ReadBytes / qMax<quint32>(recordBytes, 1), count));
        const qint64 want = qint64(recordBytes) * count;
        qint64 got = 0;
        uchar* dest = destination;
        for (quint32 done = 0; done < count;) {
            const quint32 n = qMin(perRead, count - done);
            if (direct) {
                got += ReadRecords(n, dest);
            } else {
                got += ReadRecords(n, nullptr);
                CopyData(reinterpret_cast<const uchar*>(buffer.constData()), n, dest);
            }
            dest += qint64(n) * stride;
            done += n;
        }
        // Past the end of the file (or after a read error) this input's
        // portion of the records is zero, the other inputs' stay intact,
        // and the reader learns that these records are not the file's.
        if (got < want && !failure.HasError())
            failure.AddEntry(MgCode::RawDataShort,
                             MgErrorMessage(MgCode::RawDataShort) +
                                 QStringLiteral("\nRaw data file '%1': %2 bytes asked at byte %3, %4 read.")
                                     .arg(path)
                                     .arg(want)
                                     .arg(at)
                                     .arg(got),
                             ZarRes::SevError);
        Q_EMIT Done(0);
        idleSemaphore.release();
    }
}

qint64 RawdReaderWorker::ReadRecords(quint32 n, uchar* out)
{
    const qint64 want = qint64(recordBytes) * n;
    if (!out) {
        if (buffer.size() < want)
            buffer.resize(int(want));
        out = reinterpret_cast<uchar*>(buffer.data());
    }
    qint64 got = 0;
    while (got < want) {
        const qint64 read = file->read(reinterpret_cast<char*>(out) + got, want - got);
        if (read <= 0)
            break;
        got += read;
    }
    if (got < want)
        std::memset(out + got, 0, size_t(want - got));
    return got;
}

void RawdReaderWorker::CopyData(const uchar* source, quint32 n, uchar* dest)
{
    if (pieces.size() == 1) {
        // The common case: one run of bytes of each record.
        const uchar* from = source + pieces[0].from;
        const quint32 length = pieces[0].length;
        for (quint32 r = 0; r < n; ++r, from += recordBytes, dest += stride)
            std::memcpy(dest, from, length);
        return;
    }
    for (quint32 r = 0; r < n; ++r) {
        uchar* out = dest;
        for (const Piece& piece : qAsConst(pieces)) {
            std::memcpy(out, source + piece.from, piece.length);
            out += piece.length;
        }
        source += recordBytes;
        dest += stride;
    }
}

// ---------------------------------------------------------------------------

RawdReader::RawdReader(QObject* parent) : LoggingQObject(parent) {}

RawdReader::~RawdReader()
{
    Close();
}

ZarRes RawdReader::Open(const QString& path, QSharedPointer<const RawInputBytes> inputBytes, quint32 bytesPerRecord)
{
    ZarRes res;
    Q_EMIT Log(QStringLiteral("Opening input file '%1'").arg(path), ZarLog::Info, false);
    // Unbuffered: the records come in runs of megabytes.
    // Its size tells how many records it holds: a device in its place
    // would hold any number, and a pipe would hold the open until a writer
    // came.
    QString why;
    filePath = path;
    if (!ZarOpenRegularFile(file, path, QIODevice::Unbuffered, &why)) {
        res.AddEntry(MgCode::RawDataOpen,
                     ZarWithReason(QStringLiteral("Failed to read raw data file '%1'.").arg(path), why),
                     ZarRes::SevError);
        return res;
    }
    bytes = std::move(inputBytes);
    recordBytes = bytesPerRecord;
    position = 0;
    records = recordBytes > 0 ? quint64(file.size()) / recordBytes : std::numeric_limits<quint64>::max();
    if (!worker) {
        thread = new QThread(this);
        thread->setObjectName(QStringLiteral("RawdReaderThread"));
        worker = new RawdReaderWorker(&file, filePath, bytes, recordBytes);
        worker->moveToThread(thread);
        connect(this, &RawdReader::RunWorker, worker, &RawdReaderWorker::Run);
        connect(worker, &RawdReaderWorker::Done, this, &RawdReader::Done, Qt::DirectConnection);
        thread->start(QThread::InheritPriority);
        Q_EMIT RunWorker();
    }
    return res;
}

void RawdReader::Read(quint32 count, uchar* destination, quint32 stride)
{
    worker->Request(qint64(position), count, destination, stride);
    position += quint64(recordBytes) * count;
}

void RawdReader::Close()
{
    if (!file.isOpen())
        return;
    if (worker) {
        // Stop returns once the worker's loop has left: it reads the file and
        // reaches this reader no more.
        worker->Stop();
        MgThread::End(thread, worker);
        worker = nullptr;
        thread = nullptr;
    }
    Q_EMIT Log(QStringLiteral("Closing input file '%1'").arg(filePath), ZarLog::Info, false);
    file.close();
}

// ---------------------------------------------------------------------------

RawReader::RawReader(QObject* parent) : LoggingQObject(parent) {}

RawReader::~RawReader()
{
    Close();
}

ZarRes RawReader::Open(const FusionSignalList& selected, FusionSignalList& outSignals, RawDataInfoList* infoList)
{
    ZarRes res;
    if (infoList)
        infoList->Clear();
    Close();
    outputRecordBytes = 0;
    const QMap<qint32, QString> files = selected.FilesBySource();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (res.HasError())
            break;
        const qint32 id = it.key();
        const QString& rawiPath = it.value();
        QSharedPointer<RawInputBytes> bytes(new RawInputBytes);
        bytes->Build(selected.OfSource(id));
        Mergent::RawDataInfo info;
        res = info.Read(rawiPath);
        if (infoList)
            infoList->Upsert(rawiPath, info.capture);
        if (!res.HasError())
            res = CheckDescribed(selected.OfSource(id), info);
        if (!res.HasError())
            res = CheckRecords(*bytes, info.recordBytes, rawiPath);
        // The product of two values of a file: kept from wrapping.
        const quint64 spc = info.capture.samplesPerCapture;
        promised.insert(id, spc != 0 && info.capture.nrOfCaptures > std::numeric_limits<quint64>::max() / spc
                                ? std::numeric_limits<quint64>::max()
                                : info.capture.nrOfCaptures * spc);
        if (!res.HasError()) {
            for (const FusionSignal& s : bytes->OutputSignals(outputRecordBytes))
                outSignals.Append(s);
            res = OpenInput(id, RawCaptureFiles::DataFileOfInfoFile(rawiPath), bytes, quint32(info.recordBytes));
        }
        // A description that promises more than its data file holds is
        // refused whatever part of it a run would read: another input may
        // set a range that this one's counts could never have given.
        if (!res.HasError() && inputs.value(id)->RecordsInFile() < promised.value(id))
            res = PromiseRefusal(inputs.value(id)->Path(), inputs.value(id)->RecordsInFile(), promised.value(id));
        packedSizes.insert(id, bytes->packedSize);
        outputRecordBytes += bytes->packedSize;
    }
    if (res.HasError())
        Close();
    return res;
}

ZarRes RawReader::CheckRecords(const RawInputBytes& bytes, quint64 recordBytes, const QString& rawiPath)
{
    ZarRes res;
    // A damaged or foreign info file could describe records of gigabytes
    // (the read buffer holds 1024 of them) or leave a selected signal
    // outside the record (the copy would read past the buffer).
    if (recordBytes > MaxRecordBytes) {
        res.AddEntry(MgCode::RawInfoInvalid,
                     QStringLiteral("Raw data info file '%1' describes records of %2 bytes; at most %3 are read.")
                         .arg(rawiPath)
                         .arg(recordBytes)
                         .arg(MaxRecordBytes),
                     ZarRes::SevError);
        return res;
    }
    for (auto it = bytes.ranges.cbegin(); it != bytes.ranges.cend(); ++it) {
        if (quint64(it.key()) + it.value() <= recordBytes)
            continue;
        const QList<FusionSignal> inRange = bytes.rangeSignals.value(it.key());
        res.AddEntry(MgCode::InputSignalMissing,
                     QStringLiteral("Signal '%1' lies outside the records of file '%2'.")
                         .arg(inRange.isEmpty() ? QString() : inRange.last().name, rawiPath),
                     ZarRes::SevError);
        break;
    }
    return res;
}

ZarRes RawReader::CheckDescribed(const FusionSignalList& selected, const Mergent::RawDataInfo& info)
{
    ZarRes res;
    for (const FusionSignal* s : selected.Items()) {
        bool found = false;
        for (const RawSignalItem* item : info.signalItems) {
            found = Describes(*item, *s);
            for (int m = 0; !found && m < item->members.size(); ++m)
                found = Describes(*item->members.at(m), *s);
            if (found)
                break;
        }
        if (!found) {
            res.AddEntry(MgCode::InputSignalMissing,
                         QStringLiteral("Signal '%1' (width %2 at bit %3) is not in raw data info file '%4'.")
                             .arg(s->name)
                             .arg(s->width)
                             .arg(s->offset)
                             .arg(info.path),
                         ZarRes::SevError);
            break;
        }
    }
    return res;
}

ZarRes RawReader::CheckHolds(quint64 lastSample) const
{
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
        const quint64 held = it.value()->RecordsInFile();
        if (lastSample >= held)
            return PromiseRefusal(it.value()->Path(), held, promised.value(it.key()), QString::number(lastSample));
    }
    return ZarRes();
}

ZarRes RawReader::OpenInput(qint32 id, const QString& path, QSharedPointer<const RawInputBytes> bytes,
                            quint32 recordBytes)
{
    auto* reader = new RawdReader;
    connect(reader, &RawdReader::Log, this, &RawReader::Log);
    connect(reader, &RawdReader::Done, this, &RawReader::ReadDone, Qt::DirectConnection);
    delete inputs.value(id);
    inputs.insert(id, reader);
    return reader->Open(path, std::move(bytes), recordBytes);
}

void RawReader::Seek(quint64 first)
{
    for (RawdReader* input : qAsConst(inputs))
        input->Seek(first);
}

ZarRes RawReader::Read(quint32 count, uchar* destination)
{
    ZarRes res;
    if (inputs.isEmpty())
        return res;
    {
        QMutexLocker lock(&latchMutex);
        latch = inputs.size();
    }
    quint32 offset = 0;
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
        it.value()->Read(count, destination + offset, outputRecordBytes);
        offset += packedSizes.value(it.key());
    }
    {
        QMutexLocker lock(&latchMutex);
        while (latch > 0)
            latchDone.wait(&latchMutex);
    }
    for (RawdReader* input : qAsConst(inputs))
        res.Append(input->TakeFailure());
    return res;
}

void RawReader::ReadDone()
{
    QMutexLocker lock(&latchMutex);
    if (--latch <= 0)
        latchDone.wakeAll();
}

void RawReader::Close()
{
    qDeleteAll(inputs);
    inputs.clear();
    packedSizes.clear();
    promised.clear();
}
