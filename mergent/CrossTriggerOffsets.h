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

// The cross-triggering state of the input tabs, in tab order: each tab's
// counter as shown, its master box, and its offset versus the master in ns
// (-1: none). A tab without a file counts with the counter 0.
struct CrossTriggerTabs
{
    // The counters wrap at 2^20; a value more than half a turn below the
    // largest has wrapped once more than it.
    static constexpr quint32 Turn = 1048576;
    static constexpr quint32 HalfTurn = 524287;

    QList<quint32> counters;
    QList<bool> masters;
    QList<qint64> offsets;  // one per tab once computed
};

// One round of raising: when the counters spread over more than half a
// turn, each value more than half a turn below the largest gets one turn
// added (as shown, until its file is read again). True when any changed.
bool UnwrapCounters(QList<quint32>& counters);
// The tab with the lowest counter (the first of equal ones) becomes the
// only master, when the master is automatic; true when the masters changed.
bool AutoSelectMaster(const QList<quint32>& counters, QList<bool>& masters, bool automatic);
// Raises wrapped counters, computes the offsets at frequency (that of the
// first tab's counter) and, when automatic, moves the master to the lowest
// counter and computes again. The calculator's failure (two masters) keeps
// the offsets; counters that go on wrapping for as many rounds as there are
// tabs and one more give 0x81005004. Nothing to do without a tab.
ZarRes RecomputeCrossTrigger(CrossTriggerTabs& tabs, quint64 frequency, bool automatic);
