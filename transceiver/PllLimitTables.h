// Building blocks of the PLL families' limit tables. Limits are written as
// the decimal Gb/s and GHz texts of the data sheets and converted exactly
// once; tables are indexed by output divider 1, 2, 4, 8, 16, 32.
#pragma once

#include "Pll.h"

#include <initializer_list>

// What the limits of a device depend on: the speed grade digits that its
// grade text names and the core voltage in mV.
struct PllDevice
{
    explicit PllDevice(const Pll& pll);
    bool grade1;
    bool grade2;
    bool grade3;
    quint32 vccint;
};

// A giga-unit text as an exact count ("12.5" -> 12500000000).
quint64 PllGiga(const char* text);
PllRange PllGigaRange(const char* minimum, const char* maximum);

// Values per output divider, in the order 1, 2, 4, 8, 16, 32.
class PllGigaList
{
public:
    PllGigaList(std::initializer_list<const char*> texts);
    // The value for an output divider; 0 for a divider past the list or one
    // that is not a power of two.
    quint64 At(quint32 outDiv) const;

private:
    QVector<quint64> values;
};

// minimum and maximum for an output divider from two lists; 0 to 0 when the
// minimum list has no entry for it.
PllRange PllRangeAt(const PllGigaList& minimums, const PllGigaList& maximums, quint32 outDiv);
