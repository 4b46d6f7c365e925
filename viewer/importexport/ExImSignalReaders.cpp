#include "ExImSignalReaders.h"

#include "ExImFileIntf.h"

#include "sdf/SdfIntf.h"
#include "sdf/SignalValue.h"

#include <algorithm>
#include <cstring>
#include <functional>

quint64 ExImSampleRecord::SampleNr() const
{
    quint64 value;
    std::memcpy(&value, record, 8);
    return value;
}

void ExImSampleRecord::SetSampleNr(quint64 sampleNr)
{
    std::memcpy(record, &sampleNr, 8);
}

void ExImSampleRecord::SetValue(const uchar* value)
{
    if (valueBytes)
        std::memcpy(record + 8, value, valueBytes);
}

void ExImSignalReader::SetSignal(ExImSignal* exported)
{
    signal = exported;
    valueBytes = exported ? exported->byteCount : 0;
    recordSize = valueBytes + 8;
    ring = std::make_unique<uchar[]>(std::size_t(recordSize) * RingRecords);
    view.SetValueBytes(valueBytes);
    readIndex = writeIndex = count = 0;
    endOfData = false;
    hasNewest = false;
}

void ExImSignalReader::Append(quint64 sampleNr, const uchar* value)
{
    view.SetRecord(Slot(writeIndex));
    view.SetSampleNr(sampleNr);
    view.SetValue(value);
    writeIndex = (writeIndex + 1) % RingRecords;
    ++count;
    hasNewest = true;
    newest = sampleNr;
}

void ExImSignalReader::Fill()
{
    while (count < RingRecords && !endOfData) {
        if (current > last)
            return;
        SignalValue* next = sdf->NextTransition();
        if (!next) {
            endOfData = true;
            return;
        }
        current = next->Timestamp();
        // A refill passes the changes that the ring holds already.
        if (hasNewest && current <= newest)
            continue;
        Append(current, next->Data(SignalValue::Value));
    }
}

void ExImSignalReader::Start(quint64 firstSample, quint64 lastSample)
{
    first = firstSample;
    last = lastSample;
    readIndex = writeIndex = count = 0;
    endOfData = false;
    hasNewest = false;
    if (!sdf || !ring)
        return;
    sdf->SelectSignal(signalId);
    SignalValue* value = sdf->ValueAt(first);
    if (!value) {
        endOfData = true;
        return;
    }
    current = value->Timestamp();
    Append(current, value->Data(SignalValue::Value));
    Fill();
}

bool ExImSignalReader::NextChange(quint64& sampleNr) const
{
    if (count == 0)
        return false;
    quint64 value;
    std::memcpy(&value, ring.get() + std::size_t(readIndex) * recordSize, 8);
    sampleNr = value;
    return true;
}

void ExImSignalReader::UpdateValue(quint64 sampleNr)
{
    if (count == 0 || !signal)
        return;
    view.SetRecord(Slot(readIndex));
    if (view.SampleNr() <= sampleNr)
        signal->SetValue(view.Value());
}

void ExImSignalReader::Advance(quint64 sampleNr)
{
    if (count == 0)
        return;
    view.SetRecord(Slot(readIndex));
    if (view.SampleNr() > sampleNr)
        return;
    readIndex = (readIndex + 1) % RingRecords;
    --count;
    if (count >= 2 || endOfData || !sdf)
        return;
    // Nothing more is needed once the ring holds a change beyond the range.
    if (hasNewest && newest > last)
        return;
    SignalValue* value = sdf->SeekSignal(signalId, sampleNr);
    if (!value) {
        endOfData = true;
        return;
    }
    current = value->Timestamp();
    Fill();
}

void ExImSignalReaders::Add(quint32 signalId, ExImSignal* signal)
{
    auto reader = std::make_unique<ExImSignalReader>(sdf);
    reader->SetSignalId(signalId);
    reader->SetSignal(signal);
    readers.push_back(std::move(reader));
}

void ExImSignalReaders::StartAll(quint64 first, quint64 last)
{
    for (auto& reader : readers)
        reader->Start(first, last);
}

void ExImSignalReaders::UpdateAll(quint64 sampleNr)
{
    for (auto& reader : readers)
        reader->UpdateValue(sampleNr);
}

void ExImSignalReaders::AdvanceAll(quint64 sampleNr)
{
    for (auto& reader : readers)
        reader->Advance(sampleNr);
}

bool ExImSignalReaders::NextChange(quint64& sampleNr) const
{
    sampleNr = ~quint64(0);
    bool any = false;
    for (const auto& reader : readers) {
        quint64 next;
        if (reader->NextChange(next)) {
            any = true;
            if (next < sampleNr)
                sampleNr = next;
        }
    }
    return any;
}

void ExImSignalReaders::StartMerge()
{
    merge.clear();
    for (size_t i = 0; i < readers.size(); ++i) {
        quint64 next;
        if (readers[i]->NextChange(next))
            merge.emplace_back(next, int(i));
    }
    std::make_heap(merge.begin(), merge.end(), std::greater<>());
}

bool ExImSignalReaders::NextMerged(quint64& sampleNr) const
{
    if (merge.empty())
        return false;
    sampleNr = merge.front().first;
    return true;
}

void ExImSignalReaders::TakeMerged(quint64 sampleNr, std::vector<int>& taken)
{
    taken.clear();
    while (!merge.empty() && merge.front().first <= sampleNr) {
        std::pop_heap(merge.begin(), merge.end(), std::greater<>());
        const int index = merge.back().second;
        merge.pop_back();
        readers[size_t(index)]->UpdateValue(sampleNr);
        taken.push_back(index);
    }
    // Of one sample the heap gives them by index already.
    if (!std::is_sorted(taken.begin(), taken.end()))
        std::sort(taken.begin(), taken.end());
}

void ExImSignalReaders::AdvanceMerged(quint64 sampleNr, const std::vector<int>& taken)
{
    for (int index : taken) {
        ExImSignalReader& reader = *readers[size_t(index)];
        reader.Advance(sampleNr);
        quint64 next;
        if (reader.NextChange(next)) {
            merge.emplace_back(next, index);
            std::push_heap(merge.begin(), merge.end(), std::greater<>());
        }
    }
}
