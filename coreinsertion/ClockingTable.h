// The clocking tables: which reference clock frequencies the link
// configuration offers for the transceivers, which line rates go with each
// reference clock, and which down dividers go with each line rate. They are
// read once from the XML file "clocking.cfg": a copy in the program's folder
// replaces the one built into the program (:/cfg/clocking.cfg). Lookups
// only read the table. GUI thread only.
//
// File layout: a root element (any tag) whose id attribute marks the
// document kind; its "Default" children hold "Clocks" elements (attribute
// freqs, MHz), each with "Rates" children (attributes gbps, Gb/s, and
// downDiv). Every other element is skipped. Number lists are split at ",";
// empty pieces and pieces that are not numbers are dropped.
#pragma once

#include <QList>
#include <QString>

class ZarRes;

struct LineRateSet
{
    QList<double> gbps;    // largest first, duplicates kept
    QList<qint8> downDiv;  // smallest first; each the low eight bits of the listed value
};

struct RefClockSet
{
    QList<double> freqs;  // MHz, in file order
    QList<LineRateSet> rateSets;
};

// The sets in file order.
using ClockingTable = QList<RefClockSet>;

// The marker that the root's id attribute must carry, exactly.
extern const QString ClockingTableId;

// Reads "clocking.cfg" of the program's folder, or the built-in table when
// that folder has none, and appends its sets to the table. Errors (the table
// is then left as it was): 0x80010a01 the file does not open (a file in the
// program's folder that exists but does not open is not replaced by the
// built-in one), 0x80010a02 not well-formed XML, 0x80010a03 the root's id is
// missing or differs.
ZarRes LoadClockingTable(ClockingTable& table);
// The same with the folder given.
ZarRes LoadClockingTable(ClockingTable& table, const QString& programFolder);
// Reads the sets of one file.
ZarRes LoadClockingTableFile(ClockingTable& table, const QString& path);

// Every set's frequencies (MHz), smallest first, duplicates kept.
QList<double> RefClockFrequencies(const ClockingTable& table);
// The line rates (Gb/s, largest first) of the first set that lists the
// reference clock exactly, without those above the maximum (bit/s; all ones
// for no limit). Empty when no set lists the clock.
QList<double> LineRatesForRefClock(const ClockingTable& table, double refClockMHz, quint64 maxLineRate);
// The down dividers of the first rate list, over all sets, that names the
// line rate exactly and has dividers; empty when none does.
QList<qint8> DownDividersForLineRate(const ClockingTable& table, double lineRateGbps);
