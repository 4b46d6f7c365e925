// One capture unit's share of a logical unit's capture memory: the bits it
// stores per sample, the memory it gets in MBytes (2^20 bytes) and the number
// of samples that fit into that memory.
#pragma once

#include <QList>
#include <QString>

class MemoryAllocationEntry
{
public:
    // Bits in one MByte.
    static constexpr quint64 BitsPerMByte = 8388608;

    MemoryAllocationEntry() = default;
    MemoryAllocationEntry(const QString& name, quint32 probeCount, quint32 size);

    void SetName(const QString& text) { name = text; }
    // Both setters recompute the sample count when the probe count is not 0;
    // with a probe count of 0 it keeps its previous value.
    void SetProbeCount(quint32 count);
    void SetSize(quint32 megabytes);

    QString Name() const { return name; }
    quint32 ProbeCount() const { return probeCount; }
    quint32 Size() const { return size; }
    quint64 MaxSamples() const { return maxSamples; }

private:
    void Recompute();

    QString name;
    quint32 probeCount = 0;
    quint32 size = 0;
    quint64 maxSamples = 0;
};

using MemoryAllocationEntries = QList<MemoryAllocationEntry>;
