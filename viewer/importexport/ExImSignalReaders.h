// The export's sample source: for every exported signal a small ring of its
// upcoming value changes, read through the one decode cursor of the open
// database, so that an export walks all signals in sample order without
// holding a whole signal in memory. The values it hands to the signal
// records point into the rings: a value stays valid until AdvanceAll drops
// its change.
//
// The readers move the database's shared cursor: the caller holds the
// database's lock (SdfIntf::Lock) for the whole walk.
#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

class SdfIntf;
struct ExImSignal;

// A view on one change record in a ring: the sample number (8 bytes) and the
// value bytes behind it.
class ExImSampleRecord
{
public:
    explicit ExImSampleRecord(quint32 valueBytes = 0) : valueBytes(valueBytes) {}
    void SetValueBytes(quint32 bytes) { valueBytes = bytes; }
    void SetRecord(uchar* address) { record = address; }
    quint32 Size() const { return valueBytes + 8; }
    quint64 SampleNr() const;
    const uchar* Value() const { return record + 8; }
    void SetSampleNr(quint64 sampleNr);
    void SetValue(const uchar* value);

private:
    quint32 valueBytes;
    uchar* record = nullptr;
};

class ExImSignalReader
{
public:
    static constexpr int RingRecords = 128;

    explicit ExImSignalReader(SdfIntf* sdf) : sdf(sdf) {}
    ExImSignalReader(const ExImSignalReader&) = delete;
    ExImSignalReader& operator=(const ExImSignalReader&) = delete;

    void SetSignalId(quint32 id) { signalId = id; }
    // Binds the record that receives the values and sizes the ring.
    void SetSignal(ExImSignal* signal);
    // Empties the ring and fills it from the value in force at first.
    void Start(quint64 first, quint64 last);
    // The sample number of the oldest change in the ring; false when empty.
    bool NextChange(quint64& sampleNr) const;
    // Hands the oldest change to the signal record when it lies at or
    // before sampleNr.
    void UpdateValue(quint64 sampleNr);
    // Drops the oldest change when it lies at or before sampleNr; refills
    // when fewer than two remain.
    void Advance(quint64 sampleNr);

    int Count() const { return count; }

private:
    void Append(quint64 sampleNr, const uchar* value);
    // Takes changes after the cursor's current one until the ring is full,
    // the data ends or a change beyond the range was taken.
    void Fill();
    uchar* Slot(int index) { return ring.get() + std::size_t(index) * recordSize; }

    SdfIntf* sdf;
    quint32 signalId = 0;
    ExImSignal* signal = nullptr;
    quint32 valueBytes = 0;
    quint32 recordSize = 8;
    std::unique_ptr<uchar[]> ring;
    int readIndex = 0;
    int writeIndex = 0;
    int count = 0;
    bool endOfData = false;
    quint64 first = 0;
    quint64 last = 0;
    // The newest change taken into the ring: a refill skips what it has.
    bool hasNewest = false;
    quint64 newest = 0;
    // The sample number of the cursor's current change.
    quint64 current = 0;
    ExImSampleRecord view;
};

class ExImSignalReaders
{
public:
    ExImSignalReaders() = default;
    ExImSignalReaders(const ExImSignalReaders&) = delete;
    ExImSignalReaders& operator=(const ExImSignalReaders&) = delete;

    void SetSdf(SdfIntf* database) { sdf = database; }
    void Add(quint32 signalId, ExImSignal* signal);
    void StartAll(quint64 first, quint64 last);
    void UpdateAll(quint64 sampleNr);
    void AdvanceAll(quint64 sampleNr);
    // The smallest next change of all readers (all ones when none); false
    // when no reader has one.
    bool NextChange(quint64& sampleNr) const;
    void Clear()
    {
        readers.clear();
        merge.clear();
    }
    int Count() const { return int(readers.size()); }

    // The same walk visiting only the readers whose signals change, for a
    // writer that writes only what changed: a heap of the readers by their
    // next change, so that a step costs what changes there, not the number
    // of signals. After StartAll and the first sample's update and advance:
    // StartMerge; then, as long as NextMerged gives a sample, TakeMerged
    // hands the changes at that sample to their signals and lists their
    // readers (in list order), and AdvanceMerged drops those changes and
    // puts the readers back by their next ones.
    void StartMerge();
    bool NextMerged(quint64& sampleNr) const;
    void TakeMerged(quint64 sampleNr, std::vector<int>& taken);
    void AdvanceMerged(quint64 sampleNr, const std::vector<int>& taken);

private:
    SdfIntf* sdf = nullptr;
    std::vector<std::unique_ptr<ExImSignalReader>> readers;
    // (next change, reader index), the smallest first.
    std::vector<std::pair<quint64, int>> merge;
};
