#include "MemoryAllocationEntry.h"

MemoryAllocationEntry::MemoryAllocationEntry(const QString& name, quint32 probeCount, quint32 size) : name(name)
{
    SetProbeCount(probeCount);
    SetSize(size);
}

void MemoryAllocationEntry::SetProbeCount(quint32 count)
{
    probeCount = count;
    Recompute();
}

void MemoryAllocationEntry::SetSize(quint32 megabytes)
{
    size = megabytes;
    Recompute();
}

void MemoryAllocationEntry::Recompute()
{
    if (probeCount != 0)
        maxSamples = quint64(size) * BitsPerMByte / probeCount;
}
