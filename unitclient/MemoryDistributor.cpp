#include "MemoryDistributor.h"

void MemoryDistributor::DistributeBySize()
{
    if (!entries || entries->isEmpty())
        return;
    const quint32 share = totalMemory / quint32(entries->size());
    for (MemoryAllocationEntry& entry : *entries)
        entry.SetSize(share);
}

void MemoryDistributor::DistributeBySamples()
{
    if (!entries)
        return;
    quint64 probes = 0;
    for (const MemoryAllocationEntry& entry : *entries)
        probes += entry.ProbeCount();
    if (probes == 0)
        return;
    // In 64 bits: probe count x total overflows 32 bits for large units, and
    // a wrapped product would hand out memory the unit does not have.
    for (MemoryAllocationEntry& entry : *entries)
        entry.SetSize(quint32(quint64(entry.ProbeCount()) * totalMemory / probes));
}
