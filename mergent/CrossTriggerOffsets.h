// Offsets of the units of a cross-triggered capture versus their master,
// in nanoseconds, from the cross-trigger counters of their raw captures.
#pragma once

#include "common/ZarRes.h"

#include <QList>

struct CrossTriggerEntry
{
    bool master = false;
    quint64 counter = 0;
};

class CrossTriggerOffsets
{
public:
    // The free-running counter wraps at this many ticks (2^20 - 1, one
    // short of 2^20, as the units count).
    static constexpr quint64 CounterWrap = 1048575;

    // One offset per entry, in their order: ticks after the master's counter
    // (unwrapped once) in ns at the frequency; 0 for all at frequency 0; -1
    // for all without a master. Two or more masters: 0x81005002, no offsets.
    ZarResV<QList<qint64>> Compute(const QList<CrossTriggerEntry>& entries);
    // Sets hasMaster; more than one master is an error.
    ZarRes CheckMasters();

    quint64 frequency = 0;  // counter ticks per second
    bool hasMaster = false;
    QList<CrossTriggerEntry> entries;
    QList<qint64> offsets;
};
