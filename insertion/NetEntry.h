// The records of the user's synthesized netlist while it is browsed: a Cell
// is one instance of the design hierarchy (the top design included), a Net
// one net or one bus found under a cell. A bus is written as its base name
// with "[msb..lsb]", one bit as the base name with "[index]"; the netlist
// explorer writes these names and the net connection dialog and the data
// group page read them.
//
// Entries are used by one thread at a time (the GUI thread, or the net
// connection dialog's background task while the GUI thread waits).
#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class Cell;

class NetEntry
{
public:
    explicit NetEntry(Cell* parentCell = nullptr) : parent(parentCell) {}

    // The hierarchical name: the parent's full name, the separator (when
    // that name is not empty) and the own name. An entry without parent (the
    // top cell) has an empty full name, so the top design's name never shows.
    QString FullName() const;

    // The hierarchy separator of full names, for the whole process. Set from
    // the netlist explorer before names are built.
    static void SetSeparator(const QString& separator);
    static QString Separator();

    Cell* parent;  // not owned; null for the top cell and the explorer's results
    QString name;  // relative to the parent
    bool childrenLoaded = false;
};

class Net : public NetEntry
{
public:
    using NetEntry::NetEntry;
};

class Cell : public NetEntry
{
public:
    explicit Cell(Cell* parentCell = nullptr) : NetEntry(parentCell) {}
    // Deletes the nets of every filter key; child cells are not owned.
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // The key of the filter flags held now: submodules 4, flip-flops 2,
    // MARK_DEBUG 1.
    int FilterKey() const;

    // Appends under the current key; the cell owns the net.
    void AddNet(Net* net);
    // The list under the current key, or null when none was added.
    QList<Net*>* Nets();
    bool HasNets() const;
    // New filter flags. With discard, the nets of the previous key are
    // deleted first; the lists of the other keys stay.
    void SetFilter(bool markDebug, bool flipFlops, bool submodules, bool discard);

    // The filter under which the cell's nets are looked up now.
    bool markDebugOnly = false;
    bool flipFlopsOnly = false;
    bool searchSubmodules = false;
    // The nets found under each filter key, owned.
    QHash<int, QList<Net*>> nets;
};

// The number of bits a name stands for: "d[7..0]" 8, "d[3]" and "d" 1,
// "d[0..7]" -6, "d[1..2..3]" 0; a width beyond an int's range reads as the
// nearest int.
int BusWidthFromName(const QString& name);

// The bit indices of a bus name, ascending, and its base: "d[3..0]" gives
// 0, 1, 2, 3 and "d" (true); "d[5]" gives 5 and "d" (false, one index);
// "d[0..3]" gives no index and "d" (false), as does a range of more than
// MaxBusBits (common/BusBits.h). A name without a bit select gives false
// and leaves the base untouched.
bool ExpandBusName(const QString& name, QStringList& indices, QString& baseName);

// Registers "Net*" and "Cell*", which tree items keep in their user data;
// any number of calls.
void RegisterNetEntryMetaTypes();

Q_DECLARE_METATYPE(Net*)
Q_DECLARE_METATYPE(Cell*)
