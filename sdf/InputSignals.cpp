#include "InputSignals.h"

#include "EncoderPools.h"
#include "SdfFileWriter.h"
#include "SdfSignalDefinition.h"
#include "SdfSignalEncoder.h"
#include "SdfTypes.h"
#include "SignalDataBaseEncoderForSamples.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

// The caller's side of a signal: where it is encoded and its last value.
struct InputSignalsEncoder::Signal
{
    int worker = 0;
    int local = 0;  // index among the worker's signals
    int valueBytes = 1;
    uchar topMask = 0xFF;  // of the value's last byte
    bool hasLast = false;
    uchar lastInline[8];
    std::unique_ptr<uchar[]> lastHeap;  // values of more than 8 bytes

    uchar* Last() { return lastHeap ? lastHeap.get() : lastInline; }
};

// One of the encoder's threads with the signals it encodes. A job holds
// records of one signal's changes: the signal's index among the worker's
// signals and the count (32 bits each), then per change the 64-bit
// timestamp and the value bytes.
struct InputSignalsEncoder::Worker
{
    std::vector<SdfSignalEncoder> encoders;
    std::deque<std::vector<uchar>> queue;  // under the encoder's mutex
    qint64 queued = 0;
    bool finishing = false;
    bool stopping = false;
    std::condition_variable wake;
    std::thread thread;
    // The caller's job being filled and its open record.
    std::vector<uchar> filling;
    size_t recordAt = 0;
    bool recordOpen = false;
};

InputSignalsEncoder::InputSignalsEncoder() = default;

InputSignalsEncoder::~InputSignalsEncoder()
{
    Teardown();
}

int InputSignalsEncoder::Open(const QString& fileName, const SdfSignalDefinitions* signalDefinitions,
                              const SdfFileInfo* fileInfo)
{
    if (writer || !signalDefinitions)
        return -1;
    definitions = signalDefinitions;
    writer.reset(new SdfFileWriter);
    writer->SetDefinitions(definitions);
    writer->SetFileName(fileName);
    writer->SetFileInfo(fileInfo);
    if (writer->Open(false) != 0) {
        failureReason = writer->FailureReason();
        writer.reset();
        return -1;
    }
    failureReason.clear();
    finished = false;
    handOn = SdfHandOnValues(*definitions);
    const int workerCount = std::max(1, std::min(SdfEncoderThreadCount(), definitions->Count()));
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(new Worker);
    ids.reserve(size_t(definitions->Count()));
    signalState.resize(size_t(definitions->Count()));
    int index = 0;
    // Round robin in definition order, so that each thread gets its share
    // of the signals whatever their ids.
    for (const SdfSignalDefinition* definition : definitions->All()) {
        Signal& s = signalState[size_t(index)];
        Worker& w = *workers[size_t(index % workerCount)];
        s.worker = index % workerCount;
        s.local = int(w.encoders.size());
        s.valueBytes = definition->ValueBytes();
        s.topMask = definition->Width() % 8 ? uchar((1u << (definition->Width() % 8)) - 1) : uchar(0xFF);
        if (s.valueBytes > int(sizeof s.lastInline))
            s.lastHeap.reset(new uchar[size_t(s.valueBytes)]);
        w.encoders.emplace_back(definition);
        ids.push_back(definition->id);
        ++index;
    }
    for (size_t i = 0; i < workers.size(); ++i) {
        Worker* w = workers[i].get();
        w->thread = std::thread([this, w] {
            SdfBlockSink sink(writer.get());
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                if (w->stopping)
                    break;
                if (!w->queue.empty()) {
                    std::vector<uchar> job = std::move(w->queue.front());
                    w->queue.pop_front();
                    lock.unlock();
                    const uchar* p = job.data();
                    const uchar* end = p + job.size();
                    while (p < end) {
                        SdfSignalEncoder& encoder = w->encoders[size_t(qFromUnaligned<qint32>(p))];
                        const int count = qFromUnaligned<qint32>(p + 4);
                        const int valueBytes = encoder.Definition()->ValueBytes();
                        p += 8;
                        for (int k = 0; k < count; ++k, p += 8 + valueBytes) {
                            encoder.AddValue(qFromUnaligned<quint64>(p), p + 8, sink);
                            if (encoder.RawCount() >= handOn)
                                encoder.EndRawBlock(sink);
                        }
                    }
                    lock.lock();
                    w->queued -= qint64(job.size());
                    if (spareJobs.size() < 2 * workers.size()) {
                        job.clear();
                        spareJobs.push_back(std::move(job));
                    }
                    queueSpace.notify_all();
                    continue;
                }
                if (w->finishing) {
                    lock.unlock();
                    for (SdfSignalEncoder& encoder : w->encoders)
                        encoder.Finish(sink);
                    lock.lock();
                    break;
                }
                w->wake.wait(lock);
            }
            lock.unlock();
            sink.Flush();
        });
    }
    return 0;
}

int InputSignalsEncoder::IndexOf(int signalId) const
{
    // Producers number their signals 1, 2, 3 ...
    if (signalId >= 1 && size_t(signalId) <= ids.size() && ids[size_t(signalId - 1)] == signalId)
        return signalId - 1;
    const auto it = std::lower_bound(ids.begin(), ids.end(), signalId);
    return it != ids.end() && *it == signalId ? int(it - ids.begin()) : -1;
}

int InputSignalsEncoder::AddValues(int signalId, const quint64* timestamps, const uchar* values, int count)
{
    if (!writer || workers.empty() || finished || count < 0 || (count > 0 && (!timestamps || !values)))
        return -1;
    const int index = IndexOf(signalId);
    if (index < 0)
        return -1;
    Signal& s = signalState[size_t(index)];
    Worker& w = *workers[size_t(s.worker)];
    const int valueBytes = s.valueBytes;
    const size_t entry = size_t(8 + valueBytes);
    uchar* last = s.Last();
    for (int i = 0; i < count; ++i) {
        if (!w.recordOpen) {
            if (w.filling.size() + 8 + entry > size_t(JobBytes) && !w.filling.empty())
                Push(s.worker);
            w.recordAt = w.filling.size();
            w.filling.resize(w.recordAt + 8);
            qToUnaligned<qint32>(s.local, w.filling.data() + w.recordAt);
            qToUnaligned<qint32>(0, w.filling.data() + w.recordAt + 4);
            w.recordOpen = true;
        }
        const size_t at = w.filling.size();
        w.filling.resize(at + entry);
        uchar* out = w.filling.data() + at;
        std::memcpy(out + 8, values + qint64(i) * valueBytes, size_t(valueBytes));
        out[8 + valueBytes - 1] &= s.topMask;
        if (s.hasLast && std::memcmp(out + 8, last, size_t(valueBytes)) == 0) {
            w.filling.resize(at);  // no change
        } else {
            qToUnaligned<quint64>(timestamps[i], out);
            std::memcpy(last, out + 8, size_t(valueBytes));
            s.hasLast = true;
            uchar* counter = w.filling.data() + w.recordAt + 4;
            qToUnaligned<qint32>(qFromUnaligned<qint32>(counter) + 1, counter);
        }
        if (w.filling.size() + entry > size_t(JobBytes)) {
            Push(s.worker);  // closes the record; the next value opens one
        }
    }
    if (w.recordOpen) {
        // A record without a change is taken back.
        if (qFromUnaligned<qint32>(w.filling.data() + w.recordAt + 4) == 0)
            w.filling.resize(w.recordAt);
        w.recordOpen = false;
    }
    return 0;
}

// Hands the caller's job of the worker over, waiting while the worker has
// its fill of jobs.
void InputSignalsEncoder::Push(int index)
{
    Worker& w = *workers[size_t(index)];
    if (w.recordOpen && qFromUnaligned<qint32>(w.filling.data() + w.recordAt + 4) == 0)
        w.filling.resize(w.recordAt);
    w.recordOpen = false;
    if (w.filling.empty())
        return;
    std::unique_lock<std::mutex> lock(mutex);
    queueSpace.wait(lock, [&w] { return w.queued < QueueBytes; });
    w.queued += qint64(w.filling.size());
    w.queue.push_back(std::move(w.filling));
    w.wake.notify_one();
    if (!spareJobs.empty()) {
        w.filling = std::move(spareJobs.back());
        spareJobs.pop_back();
    } else {
        w.filling = std::vector<uchar>();
    }
    lock.unlock();
    w.filling.clear();
    w.filling.reserve(size_t(JobBytes));
}

int InputSignalsEncoder::Finish()
{
    if (!writer || workers.empty())
        return -1;
    if (!finished) {
        for (size_t i = 0; i < workers.size(); ++i)
            Push(int(i));
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& w : workers) {
                w->finishing = true;
                w->wake.notify_one();
            }
        }
        for (auto& w : workers)
            w->thread.join();
        finished = true;
    }
    return writer->HasFailed() ? -1 : 0;
}

int InputSignalsEncoder::WriteAndClose(const SdfSectionFlags& flags)
{
    if (!writer)
        return -1;
    if (!finished)
        Finish();
    const int result = SdfWriteSections(*writer, flags);
    Teardown();
    return result;
}

qint64 InputSignalsEncoder::SignalBytes() const
{
    qint64 bytes = qint64(ids.capacity() * sizeof(int) + signalState.capacity() * sizeof(Signal));
    for (const Signal& s : signalState)
        bytes += s.lastHeap ? s.valueBytes : 0;
    for (const auto& w : workers) {
        bytes += qint64((w->encoders.capacity() - w->encoders.size()) * sizeof(SdfSignalEncoder));
        for (const SdfSignalEncoder& encoder : w->encoders)
            bytes += encoder.HeldBytes();
    }
    return bytes;
}

void InputSignalsEncoder::Teardown()
{
    // Abandoned before Finish: the threads stop after the job they run,
    // and the new file is discarded with the writer.
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& w : workers) {
            w->stopping = true;
            w->wake.notify_one();
        }
    }
    for (auto& w : workers) {
        if (w->thread.joinable())
            w->thread.join();
    }
    workers.clear();
    signalState.clear();
    ids.clear();
    spareJobs.clear();
    if (writer)
        failureReason = writer->FailureReason();
    writer.reset();  // not closed: the new file is discarded
}

QString InputSignalsEncoder::FailureReason() const
{
    return writer ? writer->FailureReason() : failureReason;
}
