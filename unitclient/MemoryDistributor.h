// Divides a logical unit's capture memory among its capture units, changing
// the sizes of the allocation entries in place: evenly, or in proportion to
// the probes each capture unit stores per sample.
#pragma once

#include "MemoryAllocationEntry.h"

class MemoryDistributor
{
public:
    // The entries are not owned and must outlive the distributor.
    MemoryDistributor(quint32 totalMemory, MemoryAllocationEntries* entries)
        : totalMemory(totalMemory), entries(entries)
    {
    }

    // Every entry gets total / entry count MBytes (rounded down); an empty
    // list is left as it is.
    void DistributeBySize();
    // Every entry gets probe count x total / sum of probe counts MBytes
    // (rounded down); nothing changes when no entry has probes.
    void DistributeBySamples();

    quint32 totalMemory;  // MBytes
    MemoryAllocationEntries* entries;
};
