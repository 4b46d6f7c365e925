#include "SignalDataBaseEncoderForSamples.h"

#include "EncoderPools.h"
#include "FileDecoders.h"
#include "SdfFileWriter.h"
#include "SdfSampleEncoding.h"
#include "SdfSignalDefinition.h"
#include "SdfSignalEncoder.h"

#include <algorithm>
#include <cstring>

SignalDataBaseEncoderForSamples::SignalDataBaseEncoderForSamples(QObject* parent) : QObject(parent) {}

SignalDataBaseEncoderForSamples::~SignalDataBaseEncoderForSamples()
{
    Teardown();
}

int SignalDataBaseEncoderForSamples::SamplesPerBufferFor(const SdfSignalDefinitions& definitions)
{
    // Each change takes a slot: an 8-byte header and the value.
    qint64 worstPerSample = 0;
    for (const SdfSignalDefinition* d : definitions.All())
        worstPerSample += 8 + d->ValueBytes();
    if (worstPerSample == 0)
        return SamplesPerBuffer;
    return int(std::max<qint64>(MinSamplesPerBuffer, std::min<qint64>(SamplesPerBuffer, ListBudget / worstPerSample)));
}

int SignalDataBaseEncoderForSamples::HandOnValuesFor(const SdfSignalDefinitions& definitions)
{
    return SdfHandOnValues(definitions);
}

bool SignalDataBaseEncoderForSamples::DefinitionsFit() const
{
    if (!definitions || sampleBytes <= 0)
        return false;
    const qint64 sampleBits = qint64(sampleBytes) * 8;
    for (const SdfSignalDefinition* d : definitions->All()) {
        if (d->Width() < 1 || quint32(d->Width()) > FileIndexDecoderSignalDefinitions::MaxWidth || d->BitOffset() < 0 ||
            qint64(d->BitOffset()) + d->Width() > sampleBits)
            return false;
        // The file gives a bus exactly one member id per bit.
        if ((d->kind & 0x8) && d->Members().size() != d->Width())
            return false;
    }
    return true;
}

int SignalDataBaseEncoderForSamples::Open(bool append)
{
    if (writer || !DefinitionsFit())
        return -1;
    failureReason.clear();
    writer.reset(new SdfFileWriter);
    writer->SetDefinitions(definitions);
    writer->SetFileName(fileName);
    writer->SetFileInfo(fileInfo);
    writer->SetListSection(listSection);
    if (writer->Open(append) != 0) {
        DropWriter();
        return -1;
    }
    finished = false;
    sampleCount = 0;
    // The first buffer stands alone: the threads, and the pool that feeds
    // them, are sized by the work its samples give (StartWorkers).
    samplesPool.reset();
    const int perBuffer = SamplesPerBufferFor(*definitions);
    if (timestamped)
        firstBuffer.reset(new SamplesWithTimestampBuffer(sampleBytes, perBuffer));
    else
        firstBuffer.reset(new SamplesBuffer(sampleBytes, sampleBytes, perBuffer));
    currentBuffer = firstBuffer.get();
    currentBuffer->Rewind();
    currentBuffer->firstSample = 0;
    encoders.clear();
    encoders.reserve(size_t(definitions->Count()));
    for (const SdfSignalDefinition* definition : definitions->All())
        encoders.emplace_back(definition);
    // The groups and threads wait for the first buffer, whose work they are
    // measured on.
    layout.reset();
    workers.reset();
    return 0;
}

// Groups the signals by the work the first buffer gives them and starts as
// many threads as there are groups, at most the encoder's thread count: a
// quiet capture of one sample word is one group on one thread, whose pass
// over the samples more threads would only repeat; a busy or wide one is
// dealt to every thread. The pool gets two buffers more than threads (one
// being filled, one waiting while the threads take the others), and the
// first buffer's samples go into its first.
void SignalDataBaseEncoderForSamples::StartWorkers()
{
    const SamplesBuffer& first = *firstBuffer;
    const int most = SdfEncoderThreadCount();
    QVector<double> activity;
    if (first.Samples() > 0)
        activity = SdfSampleLayout::BitActivity(first.start, first.Samples(), first.stride, sampleBytes, nullptr);
    else
        activity.fill(0.0, (sampleBytes + 7) / 8);
    const QVector<double> work = SdfSampleLayout::SignalWork(*definitions, activity);
    const int groups = most == 1 ? 1 : SdfSampleLayout::GroupsFor(work, most * SdfSampleLayout::GroupsPerThread);
    layout.reset(new SdfSampleLayout(*definitions, sampleBytes, groups, &work));
    const int threads = std::max(1, std::min(most, int(layout->Groups().size())));
    samplesPool.reset(new SamplesBufferPool(sampleBytes, first.Capacity(), timestamped, nullptr, threads + 2));
    currentBuffer = static_cast<SamplesBuffer*>(samplesPool->GetWriteBuffer(&currentIndex));
    currentBuffer->Rewind();
    currentBuffer->firstSample = first.firstSample;
    const qint64 bytes = first.writePosition - first.start;
    std::memcpy(currentBuffer->start, first.start, size_t(bytes));
    currentBuffer->writePosition += bytes;
    firstBuffer.reset();
    workers.reset(new SdfSampleWorkers(*layout, encoders, writer.get(), samplesPool.get(), threads,
                                       HandOnValuesFor(*definitions)));
}

int SignalDataBaseEncoderForSamples::ThreadCount() const
{
    return workers ? workers->ThreadCount() : 0;
}

QString SignalDataBaseEncoderForSamples::FailureReason() const
{
    return writer ? writer->FailureReason() : failureReason;
}

// Closes or abandons the file with the writer, keeping its reason.
void SignalDataBaseEncoderForSamples::DropWriter()
{
    if (!writer)
        return;
    failureReason = writer->FailureReason();
    writer.reset();
}

void SignalDataBaseEncoderForSamples::HandOverBuffer()
{
    if (!workers)
        StartWorkers();
    // Only the caller writes samples, so the full buffer's last sample stays
    // as it is until it has been copied into the next buffer.
    const uchar* last = currentBuffer->end - currentBuffer->stride;
    Publish();
    currentBuffer = static_cast<SamplesBuffer*>(samplesPool->GetWriteBuffer(&currentIndex));
    currentBuffer->Rewind();
    currentBuffer->SetPrevious(last);
}

int SignalDataBaseEncoderForSamples::AddSamples(const uchar* samples, int count)
{
    if (!currentBuffer || timestamped || count < 0 || (count > 0 && !samples))
        return -1;
    const int stride = currentBuffer->stride;
    while (count > 0) {
        const int room = int((currentBuffer->end - currentBuffer->writePosition) / stride);
        const int n = std::min(count, room);
        std::memcpy(currentBuffer->writePosition, samples, size_t(n) * size_t(stride));
        currentBuffer->writePosition += qint64(n) * stride;
        sampleCount += quint64(n);
        samples += qint64(n) * stride;
        count -= n;
        if (currentBuffer->writePosition == currentBuffer->end) {
            HandOverBuffer();
            currentBuffer->firstSample = sampleCount;
        }
    }
    return 0;
}

int SignalDataBaseEncoderForSamples::AddSamplesWithTimestamps(const uchar* samples, const quint64* timestamps,
                                                              int count)
{
    if (!currentBuffer || !timestamped || count < 0 || (count > 0 && (!samples || !timestamps)))
        return -1;
    for (int i = 0; i < count; ++i) {
        std::memcpy(currentBuffer->writePosition, samples, size_t(sampleBytes));
        qToUnaligned(timestamps[i], currentBuffer->writePosition + sampleBytes);
        currentBuffer->writePosition += currentBuffer->stride;
        samples += sampleBytes;
        if (currentBuffer->writePosition == currentBuffer->end) {
            HandOverBuffer();
            currentBuffer->firstSample = 0;
        }
    }
    return 0;
}

// Hands the current buffer to the workers; an empty one goes straight back
// to the pool.
void SignalDataBaseEncoderForSamples::Publish()
{
    const bool empty = currentBuffer->Samples() == 0;
    samplesPool->ReleaseWriteBuffer(&currentIndex);
    int readIndex = -1;
    auto* buffer = static_cast<SamplesBuffer*>(samplesPool->GetReadBuffer(&readIndex));
    if (empty)
        samplesPool->ReleaseReadBuffer(&readIndex);
    else
        workers->Publish(buffer, readIndex);
}

// Lets the workers finish what they hold: the last buffer is encoded and
// every signal writes the rest of its blocks.
void SignalDataBaseEncoderForSamples::Drain()
{
    if (!workers && currentBuffer)
        StartWorkers();
    if (currentBuffer) {
        Publish();
        currentBuffer = nullptr;
    }
    workers->Finish();
}

int SignalDataBaseEncoderForSamples::Finish()
{
    if (!writer || (!samplesPool && !firstBuffer))
        return -1;
    if (!finished) {
        Drain();
        finished = true;
    }
    return writer->HasFailed() ? -1 : 0;
}

int SdfWriteSections(SdfFileWriter& writer, const SdfSectionFlags& flags)
{
    QVector<qint64> indexOffsets;
    qint64 infoOffset = 0;
    qint64 listOffset = 0;
    if (flags.index) {
        qint64 offset = 0;
        if (writer.WriteIndexSection(offset) == 0)
            indexOffsets.append(offset);
    }
    if (flags.info)
        writer.WriteInfoSection(infoOffset);
    if (flags.list)
        writer.WriteListSection(listOffset);
    SdfHeaderBuilder builder;
    builder.SetIndexOffsets(indexOffsets);
    builder.SetInfoOffset(infoOffset);
    builder.SetListOffset(listOffset);
    const uchar* data = nullptr;
    int length = 0;
    if (flags.header) {
        SdfHeaderFlags headerFlags;
        headerFlags.SetDefault();
        if (builder.Build(headerFlags, data, length))
            writer.WriteHeader(data, length);
        else
            writer.Fail();
    }
    if (flags.headerPatch) {
        SdfHeaderFlags headerFlags;
        headerFlags.Clear();
        headerFlags.indexOffsets = true;
        // The new entry replaces the old terminator and must end inside the
        // header area, else the file could not be read again.
        if (builder.Build(headerFlags, data, length) && flags.headerPosition >= 1 &&
            qint64(flags.headerPosition) - 1 + length <= SdfFileWriter::HeaderArea)
            writer.WriteAtPosition(flags.headerPosition, data, length);
        else
            writer.Fail();
    }
    return writer.Close();
}

int SignalDataBaseEncoderForSamples::WriteFileSections(const SdfSectionFlags& flags)
{
    if (!writer)
        return -1;
    if ((samplesPool || firstBuffer) && !finished)
        Finish();
    return SdfWriteSections(*writer, flags);
}

int SignalDataBaseEncoderForSamples::WriteAndClose(const SdfSectionFlags& flags)
{
    const int result = WriteFileSections(flags);
    Teardown();
    return result;
}

void SignalDataBaseEncoderForSamples::Teardown()
{
    // Abandoned before Finish: the threads stop after the job they run,
    // and the file is discarded or the append undone with the writer.
    currentBuffer = nullptr;
    workers.reset();
    encoders.clear();
    layout.reset();
    samplesPool.reset();
    firstBuffer.reset();
    DropWriter();  // an encoding not closed is discarded or undone here
}
