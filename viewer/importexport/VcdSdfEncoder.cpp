#include "VcdSdfEncoder.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntCode.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Values of up to this many bytes travel in the change itself.
constexpr int VcdInlineValueBytes = 4;
// A raw block holds at most 65536 values, and fewer of wide values, so
// that the block a thread builds stays small.
constexpr qint64 VcdBlockBytes = qint64(4) << 20;
constexpr qint64 VcdMaxBlockValues = 65536;
constexpr qint64 VcdMinBlockValues = 64;

// The temporary file of many signals: at most this many slices (so that the
// bookkeeping of a batch stays small), a slice's signals estimated to hold
// at most this much state when read a batch at a time, and units read whole
// of at most this much (less when the file is small, so that every thread
// gets several).
constexpr qint64 VcdMaxSlices = 4096;
constexpr qint64 VcdSliceStateBytes = qint64(16) << 20;
constexpr qint64 VcdMaxUnitBytes = qint64(8) << 20;
constexpr qint64 VcdMinUnitBytes = qint64(64) << 10;
constexpr qint64 VcdUnitsPerThread = 8;
constexpr qint64 VcdSpillWriteBytes = qint64(1) << 20;

int BlockValuesOf(int valueBytes)
{
    return int(std::clamp(VcdBlockBytes / (8 + valueBytes), VcdMinBlockValues, VcdMaxBlockValues));
}

// Bytes of a raw block entry at most: the time code (the coder may write
// one byte past the longest code) and the value.
qint64 RawEntryBytesOf(int valueBytes)
{
    return SdfIntCode::MaxLength + 1 + qint64(valueBytes);
}

// Numbers of the temporary file: 7 bits a byte, the lowest first, the top
// bit set on every byte but the last.
inline uchar* PutNumber(uchar* out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = uchar(value | 0x80);
        value >>= 7;
    }
    *out++ = uchar(value);
    return out;
}

// False when the number runs past end or beyond 64 bits: the file is the
// encoder's own, so that means it was not read back as it was written.
inline bool TakeNumber(const uchar*& p, const uchar* end, quint64& value)
{
    value = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const uchar byte = *p++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

}  // namespace

void VcdChangeBatch::Add(quint32 signal, quint64 time, const uchar* value, quint32& lastChange, bool sameStep)
{
    const int bytes = (*valueBytes)[signal];
    if (sameStep && lastChange < changes.size()) {
        Change& last = changes[lastChange];
        if (last.signal == signal && last.time == time) {
            if (bytes <= VcdInlineValueBytes) {
                last.value = 0;
                std::memcpy(&last.value, value, size_t(bytes));
            } else {
                std::memcpy(arena.data() + last.value, value, size_t(bytes));
            }
            return;
        }
    }
    // Written in place: a change put together beside and copied would be
    // read back before its parts reach memory.
    lastChange = quint32(changes.size());
    changes.emplace_back();
    Change& change = changes.back();
    change.time = time;
    change.signal = signal;
    if (bytes <= VcdInlineValueBytes) {
        quint32 inlined = 0;
        std::memcpy(&inlined, value, size_t(bytes));
        change.value = inlined;
    } else {
        change.value = quint32(arena.size());
        arena.insert(arena.end(), value, value + bytes);
    }
}

qint64 VcdChangeBatch::BytesOf(int valueBytes)
{
    return qint64(sizeof(Change)) + (valueBytes > VcdInlineValueBytes ? valueBytes : 0);
}

const uchar* VcdChangeBatch::Value(const Change& change) const
{
    if ((*valueBytes)[change.signal] <= VcdInlineValueBytes)
        return reinterpret_cast<const uchar*>(&change.value);
    return arena.data() + change.value;
}

// ---------------------------------------------------------------------------

// A signal that changes in more than one batch keeps its encoder (open
// summary cells and blocks) and its last value from one batch to the next.
struct VcdSdfEncoder::SignalState
{
    explicit SignalState(const SdfSignalDefinition* definition)
        : encoder(definition), last(size_t(definition->ValueBytes()))
    {
    }
    SdfSignalEncoder encoder;
    std::vector<uchar> last;
    bool valued = false;  // last holds a value (read a batch at a time from the temporary file)
};

// What one encoding thread reuses from signal to signal: the sink that
// gathers its blocks, the buffer of raw blocks made straight from a batch,
// and the changes of the temporary file it reads.
struct VcdSdfEncoder::Worker
{
    explicit Worker(SdfFileWriter* writer) : sink(writer) {}
    SdfBlockSink sink;
    SdfByteRun raw;
    std::vector<uchar> changes;
};

// A run of slices of the temporary file that one thread encodes: read whole
// (its signals one after the other), or, a single slice too large for
// that, a batch at a time.
struct VcdSdfEncoder::Unit
{
    size_t firstSlice = 0;
    size_t endSlice = 0;
    bool byBatch = false;
    qint64 bytes = 0;     // of all batches
    qint64 estimate = 0;  // bytes the thread holds while encoding it
};

// Where one batch's changes of a unit are read: the signal whose changes
// come next (its header read), and the end of the slice it lies in.
struct VcdSdfEncoder::Piece
{
    const uchar* p = nullptr;
    const uchar* sliceEnd = nullptr;
    const uchar* base = nullptr;  // where the unit's first slice begins
    size_t batch = 0;
    size_t slice = 0;
    quint32 from = 0;  // signal index the next header counts from
    quint32 signal = 0;
    quint64 count = 0;
    bool done = false;
};

namespace {

// The changes of one signal in the temporary file go to its encoder,
// without the values that repeat the one before (last, valued). False when
// they do not read.
bool VcdFeedChanges(const uchar*& p, const uchar* end, quint64 count, bool bit, int bytes,
                    SdfSignalEncoder& encoder, uchar* last, bool& valued, int blockValues, SdfBlockSink& sink)
{
    quint64 time = 0;  // the first time is given whole, the others from the one before
    if (bit) {
        for (quint64 i = 0; i < count; ++i) {
            quint64 number = 0;
            if (!TakeNumber(p, end, number))
                return false;
            time += number >> 1;
            const uchar value = uchar(number & 1);
            if (valued && last[0] == value)
                continue;
            if (time > SdfTimestampMask)
                return false;
            encoder.AddBit(time, value, sink);
            last[0] = value;
            valued = true;
            if (encoder.RawCount() >= blockValues)
                encoder.EndRawBlock(sink);
        }
        return true;
    }
    for (quint64 i = 0; i < count; ++i) {
        quint64 number = 0;
        if (!TakeNumber(p, end, number) || end - p < bytes)
            return false;
        time += number;
        const uchar* value = p;
        p += bytes;
        if (valued && std::memcmp(last, value, size_t(bytes)) == 0)
            continue;
        if (time > SdfTimestampMask)
            return false;
        encoder.AddValue(time, value, sink);
        std::memcpy(last, value, size_t(bytes));
        valued = true;
        if (encoder.RawCount() >= blockValues)
            encoder.EndRawBlock(sink);
    }
    return true;
}

}  // namespace

VcdSdfEncoder::VcdSdfEncoder() = default;

// An encoder that was not finished stops its threads, and the new file is
// discarded with the writer; the temporary file goes with its handle.
VcdSdfEncoder::~VcdSdfEncoder()
{
    aborted.store(true);
    Wait();
}

qint64 VcdSdfEncoder::StateBytesOf(int valueBytes)
{
    // The encoder and its first two summary levels, with the entries of a
    // quarter of a first-level block (2048 cells of a time code of a few
    // bytes and, for a bus, four values) and a sixteenth as many above, and
    // the last value; allocations beside. A signal that changes all through
    // the dump fills whole blocks at several levels and holds more.
    const qint64 entry = 3 + 4 * qint64(valueBytes);
    return 1024 + qint64(sizeof(SignalState)) + 2 * qint64(sizeof(SdfFoldLevel)) + (512 + 32) * entry +
           2 * qint64(valueBytes);
}

qint64 VcdSdfEncoder::BusyStateBytesOf(int valueBytes)
{
    // Four levels, each with an open block of up to 2048 cells (a bit's cell
    // is a byte, but a value byte may be a narrow bus's).
    const qint64 entry = 3 + 4 * qint64(valueBytes);
    return 1024 + qint64(sizeof(SignalState)) +
           4 * (qint64(sizeof(SdfFoldLevel)) + qint64(SdfFoldLevel::CellsPerBlock) * entry) + 2 * qint64(valueBytes);
}

qint64 VcdSdfEncoder::WorkBytesOf(int valueBytes)
{
    // The blocks the sink gathers, the raw block being built (its buffer
    // grows by a quarter at a time), the state of a signal met only in the
    // last batch, and what the sink's list and the stack hold.
    const qint64 block = BlockValuesOf(valueBytes) * RawEntryBytesOf(valueBytes);
    return SdfBlockSink::RunBytes + block + block / 4 + StateBytesOf(valueBytes) + 65536;
}

qint64 VcdSdfEncoder::SpillBytesPerBatch() const
{
    return spillAsked ? qint64(sliceStart.size()) * qint64(sizeof(quint32)) + qint64(sizeof(qint64)) : 0;
}

int VcdSdfEncoder::Open()
{
    if (writer || !signalDefinitions || !fileInfo)
        return -1;
    std::unique_ptr<SdfFileWriter> made(new SdfFileWriter);
    made->SetDefinitions(signalDefinitions);
    made->SetFileName(fileName);
    made->SetFileInfo(fileInfo);
    if (made->Open(false) != 0) {
        KeepReason(made->FailureReason());
        return -1;
    }
    writer = std::move(made);
    const int count = signalDefinitions->Count();
    definitions.assign(size_t(count), nullptr);
    valueBytes.assign(size_t(count), 1);
    for (const SdfSignalDefinition* definition : signalDefinitions->All()) {
        if (definition->id < 1 || definition->id > count)
            return -1;  // not numbered 1, 2, 3 ...
        definitions[size_t(definition->id - 1)] = definition;
        valueBytes[size_t(definition->id - 1)] = definition->ValueBytes();
    }
    running.SetValueBytes(&valueBytes);
    const int threads = std::max(1, SdfEncoderThreadCount());
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(new Worker(writer.get()));
    // Turns of a few signals, so that the threads share the work also when
    // a few signals change most.
    signalsPerTurn = std::max(1, std::min(64, count / (threads * 8)));
    if (spillAsked)
        SetUpSlices();
    return 0;
}

void VcdSdfEncoder::Wait()
{
    if (runner.joinable())
        runner.join();
}

// Takes the batch as the running one once the one before is encoded, and
// gives back an empty batch, of the same room when more are to come.
bool VcdSdfEncoder::TakeBatch(VcdChangeBatch& batch, bool more)
{
    if (!writer)
        return false;
    Wait();
    if (Stopped())
        return false;
    running.Swap(batch);
    batch.Clear();
    if (more)
        batch.Reserve(running.Reserved());
    return true;
}

int VcdSdfEncoder::Encode(VcdChangeBatch& batch)
{
    if (!TakeBatch(batch, true))
        return -1;
    const bool spill = spillAsked;
    spilling = spilling || spill;
    try {
        runner = std::thread([this, spill] {
            if (!spill)
                Run(false);
            else if (SortRunning())
                SpillRunning();
        });
    } catch (const std::system_error&) {
        // No thread to spare: encoded before the reader goes on.
        if (!spill)
            Run(false);
        else if (SortRunning())
            SpillRunning();
    }
    return Stopped() ? -1 : 0;
}

int VcdSdfEncoder::Drain(VcdChangeBatch& last)
{
    if (!TakeBatch(last, false))
        return -1;
    if (!spilling) {
        Run(true);
        running.Clear();
    } else {
        if (SortRunning())
            SpillRunning();
        // The batches' memory goes before the signals are encoded.
        VcdChangeBatch().Swap(running);
        sorted.reset();
        sortedCapacity = 0;
        std::vector<quint32>().swap(sliceOf);
        std::vector<quint32>().swap(start);
        std::vector<uchar>().swap(spillBuffer);
        if (!Stopped())
            EncodeSpilled();
    }
    return Stopped() || writer->HasFailed() ? -1 : 0;
}

int VcdSdfEncoder::Finish(const SdfSectionFlags& flags)
{
    if (!writer || Stopped())
        return -1;
    spillFile.reset();
    const int result = SdfWriteSections(*writer, flags);
    KeepReason(writer->FailureReason());
    writer.reset();
    return result;
}

void VcdSdfEncoder::KeepReason(const QString& reason)
{
    QMutexLocker lock(&reasonMutex);
    if (failureReason.isEmpty())
        failureReason = reason;
}

// The temporary file's error, while it has one, is the system's reason.
void VcdSdfEncoder::KeepSpillReason()
{
    if (spillFile && spillFile->error() != QFileDevice::NoError)
        KeepReason(spillFile->errorString());
}

QString VcdSdfEncoder::FailureReason() const
{
    {
        QMutexLocker lock(&reasonMutex);
        if (!failureReason.isEmpty())
            return failureReason;
    }
    return writer ? writer->FailureReason() : QString();
}

// Sorts the running batch by signal (stable, so each signal's changes stay
// in time order) into a copy, where each signal's changes lie together:
// start and sorted. Of few signals each gets its changes at once; many
// signals get them in two steps, first into their slice and then in
// place within it, so that the places written to at a time stay few enough
// for the cache.
bool VcdSdfEncoder::SortRunning()
{
    try {
        const std::vector<VcdChangeBatch::Change>& changes = running.Changes();
        const size_t signalCount = definitions.size();
        start.assign(signalCount + 1, 0);
        for (const VcdChangeBatch::Change& change : changes)
            ++start[change.signal + 1];
        for (size_t s = 0; s < signalCount; ++s)
            start[s + 1] += start[s];
        if (changes.size() > sortedCapacity) {
            // Not cleared: every place is written before it is read.
            sorted.reset();
            sorted.reset(new VcdChangeBatch::Change[changes.size()]);
            sortedCapacity = changes.size();
        }
        if (sliceOf.empty()) {
            std::vector<quint32> fill(start.begin(), start.end() - 1);
            for (const VcdChangeBatch::Change& change : changes)
                sorted[fill[change.signal]++] = change;
            return true;
        }
        const size_t slices = sliceStart.size() - 1;
        std::vector<quint32> fill(slices);
        for (size_t k = 0; k < slices; ++k)
            fill[k] = start[sliceStart[k]];
        for (const VcdChangeBatch::Change& change : changes)
            sorted[fill[sliceOf[change.signal]]++] = change;
        std::vector<VcdChangeBatch::Change> slice;
        std::vector<quint32> within;
        for (size_t k = 0; k < slices; ++k) {
            const quint32 first = start[sliceStart[k]];
            const quint32 end = start[sliceStart[k + 1]];
            if (end - first < 2)
                continue;
            slice.assign(sorted.get() + first, sorted.get() + end);
            within.assign(start.begin() + sliceStart[k], start.begin() + sliceStart[k + 1]);
            for (const VcdChangeBatch::Change& change : slice)
                sorted[within[change.signal - sliceStart[k]]++] = change;
        }
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
        return false;
    }
    return true;
}

// Encodes the signals of the sorted running batch on every worker. Each
// worker writes what its sink gathered before the batch counts as done: a
// signal may go to another worker in the next batch, and its blocks must
// reach the file in time order.
void VcdSdfEncoder::Run(bool last)
{
    if (!SortRunning())
        return;
    if (states.size() != definitions.size()) {
        try {
            states.resize(definitions.size());
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
            failed.store(true);
            return;
        }
    }
    nextSignal.store(0);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < workers.size(); ++i) {
        try {
            helpers.emplace_back([this, i, last] { EncodeSignals(*workers[i], last); });
        } catch (const std::system_error&) {
            break;  // the threads there are take the signals
        }
    }
    EncodeSignals(*workers[0], last);
    for (std::thread& helper : helpers)
        helper.join();
    if (writer->HasFailed())
        failed.store(true);
}

void VcdSdfEncoder::EncodeSignals(Worker& worker, bool last)
{
    const int count = int(definitions.size());
    try {
        for (;;) {
            const int first = nextSignal.fetch_add(signalsPerTurn);
            if (first >= count || Stopped())
                break;
            const int end = std::min(count, first + signalsPerTurn);
            for (int s = first; s < end; ++s)
                EncodeSignal(worker, quint32(s), last);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
    try {
        worker.sink.Flush();
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
}

// The signal's changes of the running batch, without values that repeat
// the one before, go through its encoder; its raw block ends with the
// batch, and in the last batch its levels are written and its state freed
// at once.
void VcdSdfEncoder::EncodeSignal(Worker& worker, quint32 signal, bool last)
{
    quint32 next = start[signal];
    const quint32 to = start[signal + 1];
    std::unique_ptr<SignalState>& state = states[signal];
    const SdfSignalDefinition* definition = definitions[signal];
    const size_t bytes = size_t(valueBytes[signal]);
    if (next == to) {
        if (last && state) {
            state->encoder.Finish(worker.sink);
            state.reset();
        }
        return;
    }
    if (last && !state && to - next < quint32(SdfFoldLevel::CellsPerBlock)) {
        // Too few values for a block of the first summary level: a raw block
        // is all the file gets of this signal, made straight from the batch.
        SdfByteRun& raw = worker.raw;
        raw.Clear();
        raw.Reserve(qint64(to - next) * RawEntryBytesOf(int(bytes)));
        uchar* out = raw.data;
        const uchar* previous = nullptr;
        quint64 first = 0;
        int entries = 0;
        for (; next < to; ++next) {
            const VcdChangeBatch::Change& change = sorted[next];
            const uchar* value = running.Value(change);
            if (previous && std::memcmp(previous, value, bytes) == 0)
                continue;
            if (entries == 0)
                first = change.time;
            out += SdfIntCode::EncodeShortest((change.time - first) & SdfTimestampMask, out);
            std::memcpy(out, value, bytes);
            out += bytes;
            previous = value;
            ++entries;
        }
        raw.Add(out - raw.data);
        worker.sink.Put(definition, 0, first, entries, raw.data, raw.size);
        return;
    }
    const uchar* previous = state ? state->last.data() : nullptr;
    if (!state && !last)
        state.reset(new SignalState(definition));
    SdfSignalEncoder once(definition);  // a signal met only in the last batch
    SdfSignalEncoder& encoder = state ? state->encoder : once;
    const int blockValues = BlockValuesOf(int(bytes));
    for (; next < to; ++next) {
        const VcdChangeBatch::Change& change = sorted[next];
        const uchar* value = running.Value(change);
        if (previous && std::memcmp(previous, value, bytes) == 0)
            continue;
        encoder.AddValue(change.time, value, worker.sink);
        previous = value;
        if (encoder.RawCount() >= blockValues)
            encoder.EndRawBlock(worker.sink);
    }
    if (!state) {
        once.Finish(worker.sink);
    } else if (last) {
        state->encoder.Finish(worker.sink);
        state.reset();
    } else {
        if (previous && previous != state->last.data())
            std::memcpy(state->last.data(), previous, bytes);
        state->encoder.EndRawBlock(worker.sink);
        state->encoder.ReleaseRawBuffer();
    }
}

// ---------------------------------------------------------------------------
// The temporary file of a dump of many signals.

// Slices of consecutive signals: at most VcdMaxSlices of them, each of
// signals whose estimated state, held while a slice is encoded a batch at a
// time, stays within VcdSliceStateBytes (at least one signal).
void VcdSdfEncoder::SetUpSlices()
{
    const qint64 count = qint64(definitions.size());
    const qint64 perSlice = std::max<qint64>(1, (count + VcdMaxSlices - 1) / VcdMaxSlices);
    sliceStart.assign(1, 0);
    qint64 inSlice = 0;
    qint64 state = 0;
    for (qint64 s = 0; s < count; ++s) {
        const qint64 bytes = StateBytesOf(valueBytes[size_t(s)]);
        if (inSlice > 0 && (inSlice == perSlice || state + bytes > VcdSliceStateBytes)) {
            sliceStart.push_back(quint32(s));
            inSlice = 0;
            state = 0;
        }
        ++inSlice;
        state += bytes;
    }
    sliceStart.push_back(quint32(count));
    sliceOf.resize(size_t(count));
    for (size_t k = 0; k + 1 < sliceStart.size(); ++k)
        std::fill(sliceOf.begin() + sliceStart[k], sliceOf.begin() + sliceStart[k + 1], quint32(k));
}

// Beside the new file, where there is room for it; unlinked at once where
// the system allows, so that nothing is left behind whatever happens.
bool VcdSdfEncoder::OpenSpill()
{
    auto* file = new QTemporaryFile(fileName + QStringLiteral(".changes-XXXXXX"));
    spillFile.reset(file);
    if (!file->open()) {
        KeepSpillReason();
        spillFile.reset();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::unlink(QFile::encodeName(file->fileName()).constData()) == 0)
        file->setAutoRemove(false);
#endif
    spillSize = 0;
    return true;
}

bool VcdSdfEncoder::SpillWrite(const uchar* data, qint64 size)
{
    // A write that the disk took only in part reports no error: the write
    // of the rest meets the disk's refusal and its reason.
    for (qint64 done = 0; done < size;) {
        const qint64 written = spillFile->write(reinterpret_cast<const char*>(data) + done, size - done);
        if (written <= 0) {
            KeepSpillReason();
            return false;
        }
        done += written;
    }
    spillSize += size;
    return true;
}

bool VcdSdfEncoder::SpillRead(qint64 offset, qint64 size, uchar* out)
{
    QMutexLocker lock(&spillMutex);
    if (!spillFile->seek(offset)) {
        // The seek writes out what the file's buffer holds; of a flush the
        // disk took in part, the rest meets the disk's refusal.
        spillFile->flush();
        KeepSpillReason();
        return false;
    }
    while (size > 0) {
        const qint64 got = spillFile->read(reinterpret_cast<char*>(out), size);
        if (got <= 0)
            return false;
        out += got;
        size -= got;
    }
    return true;
}

qint64 VcdSdfEncoder::PieceBegin(size_t batch, size_t slice) const
{
    const size_t slices = sliceStart.size() - 1;
    return slice == 0 ? 0 : qint64(pieceEnds[batch * slices + slice - 1]);
}

qint64 VcdSdfEncoder::PieceEnd(size_t batch, size_t slice) const
{
    return qint64(pieceEnds[batch * (sliceStart.size() - 1) + slice]);
}

// Writes the sorted running batch to the file, a piece a slice: for each
// signal with changes, the distance of its index from the one after the
// signal before in the slice (the slice's first signal at the start) and
// its count of changes, then each change: for a bit the time after the one
// before (the first time whole) times two plus the bit, for wider values
// that time and the value's bytes.
void VcdSdfEncoder::SpillRunning()
{
    try {
        if (!spillFile && !OpenSpill()) {
            failed.store(true);
            return;
        }
        const size_t slices = sliceStart.size() - 1;
        int widest = 1;
        for (int bytes : valueBytes)
            widest = std::max(widest, bytes);
        spillBuffer.resize(size_t(VcdSpillWriteBytes + 2 * 10 + widest));
        uchar* const buffer = spillBuffer.data();
        uchar* const limit = buffer + VcdSpillWriteBytes;
        uchar* out = buffer;
        const qint64 base = spillSize;
        bool ok = true;
        auto flush = [&]() {
            ok = ok && SpillWrite(buffer, out - buffer);
            out = buffer;
        };
        batchBase.push_back(base);
        pieceEnds.reserve(pieceEnds.size() + slices);
        for (size_t k = 0; k < slices && ok; ++k) {
            quint32 from = sliceStart[k];
            for (quint32 s = sliceStart[k]; s < sliceStart[k + 1]; ++s) {
                const quint32 first = start[s];
                const quint32 end = start[s + 1];
                if (first == end)
                    continue;
                if (out + 20 > limit)
                    flush();
                out = PutNumber(out, s - from);
                out = PutNumber(out, end - first);
                from = s + 1;
                const bool bit = definitions[s]->Width() == 1;
                const int bytes = valueBytes[s];
                quint64 time = 0;
                for (quint32 i = first; i < end; ++i) {
                    if (out + 10 + bytes > limit)
                        flush();
                    const VcdChangeBatch::Change& change = sorted[i];
                    const uchar* value = running.Value(change);
                    const quint64 step = change.time - time;
                    time = change.time;
                    if (bit) {
                        out = PutNumber(out, (step << 1) | (value[0] & 1));
                    } else {
                        out = PutNumber(out, step);
                        std::memcpy(out, value, size_t(bytes));
                        out += bytes;
                    }
                }
            }
            const qint64 pieceEnd = spillSize + (out - buffer) - base;
            if (pieceEnd > qint64(std::numeric_limits<quint32>::max())) {
                ok = false;
                break;
            }
            pieceEnds.push_back(quint32(pieceEnd));
        }
        flush();
        if (!ok)
            failed.store(true);
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
}

// Cuts the slices into units, checks that the largest fits the budget,
// and encodes them on as many threads as the budget allows.
int VcdSdfEncoder::EncodeSpilled()
{
    const size_t batches = batchBase.size();
    const size_t slices = sliceStart.size() - 1;
    std::vector<Unit> units;
    try {
        std::vector<qint64> sliceBytes(slices, 0);
        qint64 total = 0;
        for (size_t b = 0; b < batches; ++b) {
            for (size_t k = 0; k < slices; ++k)
                sliceBytes[k] += PieceEnd(b, k) - PieceBegin(b, k);
        }
        for (qint64 bytes : sliceBytes)
            total += bytes;
        const qint64 threads = qint64(workers.size());
        const qint64 unitBytes = std::clamp(total / (threads * VcdUnitsPerThread), VcdMinUnitBytes, VcdMaxUnitBytes);
        Unit unit;
        for (size_t k = 0; k < slices; ++k) {
            if (sliceBytes[k] > unitBytes || (unit.endSlice > unit.firstSlice && unit.bytes + sliceBytes[k] > unitBytes)) {
                if (unit.endSlice > unit.firstSlice)
                    units.push_back(unit);
                unit = Unit();
                unit.firstSlice = k;
                unit.endSlice = k;
            }
            if (sliceBytes[k] > unitBytes) {
                Unit alone;
                alone.firstSlice = k;
                alone.endSlice = k + 1;
                alone.byBatch = true;
                alone.bytes = sliceBytes[k];
                units.push_back(alone);
                unit.firstSlice = unit.endSlice = k + 1;
                continue;
            }
            unit.endSlice = k + 1;
            unit.bytes += sliceBytes[k];
        }
        if (unit.endSlice > unit.firstSlice)
            units.push_back(unit);
        // What a thread holds for each unit: a unit read whole, its pieces'
        // places and one signal's work at a time; a slice read a batch at a
        // time, its largest piece and the state of all its signals.
        qint64 largest = 0;
        size_t largestUnit = 0;
        for (size_t u = 0; u < units.size(); ++u) {
            Unit& one = units[u];
            int widest = 1;
            qint64 state = 0;
            for (quint32 s = sliceStart[one.firstSlice]; s < sliceStart[one.endSlice]; ++s) {
                widest = std::max(widest, valueBytes[s]);
                if (one.byBatch)
                    state += StateBytesOf(valueBytes[s]);
            }
            if (one.byBatch) {
                qint64 piece = 0;
                for (size_t b = 0; b < batches; ++b)
                    piece = std::max(piece, PieceEnd(b, one.firstSlice) - PieceBegin(b, one.firstSlice));
                one.estimate = piece + state + WorkBytesOf(widest);
            } else {
                one.estimate = one.bytes + qint64(batches * sizeof(Piece)) + WorkBytesOf(widest);
            }
            if (one.estimate > largest) {
                largest = one.estimate;
                largestUnit = u;
            }
        }
        if (spillBudget > 0 && largest > spillBudget) {
            const Unit& over = units[largestUnit];
            signalsOverBudget = int(sliceStart[over.endSlice] - sliceStart[over.firstSlice]);
            failed.store(true);
            return -1;
        }
        qint64 count = std::min<qint64>(threads, qint64(units.size()));
        if (spillBudget > 0 && largest > 0)
            count = std::max<qint64>(1, std::min(count, spillBudget / largest));
        std::atomic<size_t> next{0};
        std::vector<std::thread> helpers;
        for (qint64 i = 1; i < count; ++i) {
            try {
                helpers.emplace_back([this, i, &units, &next] { EncodeUnits(*workers[size_t(i)], units, next); });
            } catch (const std::system_error&) {
                break;  // the threads there are take the units
            }
        }
        EncodeUnits(*workers[0], units, next);
        for (std::thread& helper : helpers)
            helper.join();
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
    if (writer->HasFailed())
        failed.store(true);
    return Stopped() ? -1 : 0;
}

void VcdSdfEncoder::EncodeUnits(Worker& worker, const std::vector<Unit>& units, std::atomic<size_t>& next)
{
    try {
        for (;;) {
            const size_t u = next.fetch_add(1);
            if (u >= units.size() || Stopped())
                break;
            if (units[u].byBatch)
                EncodeSliceByBatch(worker, units[u]);
            else
                EncodeWhole(worker, units[u]);
        }
        std::vector<uchar>().swap(worker.changes);
        worker.sink.Flush();
    } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
        failed.store(true);
    }
}

// A unit read whole: each signal from its first change to its last, the
// changes of each batch taken in turn, with one encoder at a time.
void VcdSdfEncoder::EncodeWhole(Worker& worker, const Unit& unit)
{
    const size_t batches = batchBase.size();
    worker.changes.resize(size_t(unit.bytes));
    std::vector<Piece> pieces(batches);
    uchar* at = worker.changes.data();
    for (size_t b = 0; b < batches; ++b) {
        const qint64 begin = PieceBegin(b, unit.firstSlice);
        const qint64 size = PieceEnd(b, unit.endSlice - 1) - begin;
        if (size > 0 && !SpillRead(batchBase[b] + begin, size, at)) {
            failed.store(true);
            return;
        }
        Piece& piece = pieces[b];
        piece.base = piece.p = at;
        piece.batch = b;
        piece.slice = unit.firstSlice;
        piece.sliceEnd = at + (PieceEnd(b, unit.firstSlice) - begin);
        piece.from = sliceStart[unit.firstSlice];
        at += size;
    }
    // The header of the next signal of a piece, across the ends of slices.
    const auto nextHeader = [this, &unit](Piece& piece) {
        for (;;) {
            if (piece.p < piece.sliceEnd) {
                quint64 distance = 0;
                if (!TakeNumber(piece.p, piece.sliceEnd, distance) ||
                    !TakeNumber(piece.p, piece.sliceEnd, piece.count) ||
                    distance >= quint64(sliceStart[piece.slice + 1] - piece.from))
                    return false;
                piece.signal = piece.from + quint32(distance);
                piece.from = piece.signal + 1;
                return true;
            }
            if (++piece.slice >= unit.endSlice) {
                piece.done = true;
                return true;
            }
            piece.sliceEnd = piece.base + (PieceEnd(piece.batch, piece.slice) - PieceBegin(piece.batch, unit.firstSlice));
            piece.from = sliceStart[piece.slice];
        }
    };
    for (Piece& piece : pieces) {
        if (!nextHeader(piece)) {
            failed.store(true);
            return;
        }
    }
    std::vector<uchar> last;
    for (quint32 s = sliceStart[unit.firstSlice]; s < sliceStart[unit.endSlice]; ++s) {
        if (Stopped())
            return;
        const SdfSignalDefinition* definition = definitions[s];
        const int bytes = valueBytes[s];
        const bool bit = definition->Width() == 1;
        const int blockValues = BlockValuesOf(bytes);
        last.resize(size_t(bytes));
        bool valued = false;
        SdfSignalEncoder encoder(definition);
        for (Piece& piece : pieces) {
            if (piece.done || piece.signal != s)
                continue;
            if (!VcdFeedChanges(piece.p, piece.sliceEnd, piece.count, bit, bytes, encoder, last.data(), valued,
                                blockValues, worker.sink) ||
                !nextHeader(piece)) {
                failed.store(true);
                return;
            }
        }
        encoder.Finish(worker.sink);
    }
}

// A slice too large to be read whole: a batch at a time, each of its
// signals keeping its state from one to the next. Raw blocks are kept
// shorter as the slice holds more signals, so that their open blocks stay
// within the slice's share.
void VcdSdfEncoder::EncodeSliceByBatch(Worker& worker, const Unit& unit)
{
    const size_t k = unit.firstSlice;
    const quint32 first = sliceStart[k];
    const quint32 count = sliceStart[k + 1] - first;
    std::vector<std::unique_ptr<SignalState>> slice(count);
    for (size_t b = 0; b < batchBase.size(); ++b) {
        if (Stopped())
            return;
        const qint64 begin = PieceBegin(b, k);
        const qint64 size = PieceEnd(b, k) - begin;
        worker.changes.resize(size_t(size));
        if (size > 0 && !SpillRead(batchBase[b] + begin, size, worker.changes.data())) {
            failed.store(true);
            return;
        }
        const uchar* p = worker.changes.data();
        const uchar* end = p + size;
        quint32 from = first;
        while (p < end) {
            quint64 distance = 0;
            quint64 changes = 0;
            if (!TakeNumber(p, end, distance) || !TakeNumber(p, end, changes) ||
                distance >= quint64(first + count - from)) {
                failed.store(true);
                return;
            }
            const quint32 s = from + quint32(distance);
            from = s + 1;
            std::unique_ptr<SignalState>& state = slice[s - first];
            if (!state)
                state.reset(new SignalState(definitions[s]));
            const int bytes = valueBytes[s];
            const int blockValues = int(std::clamp<qint64>(VcdSliceStateBytes / (qint64(count) * RawEntryBytesOf(bytes)),
                                                           VcdMinBlockValues, BlockValuesOf(bytes)));
            if (!VcdFeedChanges(p, end, changes, definitions[s]->Width() == 1, bytes, state->encoder,
                                state->last.data(), state->valued, blockValues, worker.sink)) {
                failed.store(true);
                return;
            }
        }
    }
    for (std::unique_ptr<SignalState>& state : slice) {
        if (state) {
            state->encoder.Finish(worker.sink);
            state.reset();
        }
    }
}
