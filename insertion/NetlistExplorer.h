// Answers questions about the synthesized design open in the user's Vivado
// (top module, hierarchy separator, child cells, nets and clocks) by sending
// Tcl through the Vivado interface and parsing the replies.
//
// Its operations run on the caller's thread: the net connection dialog runs
// net and clock searches, and the separator query, from a pool task while
// the GUI thread keeps serving events. Every query holds the interface's
// mutex while it runs; the explorer itself locks nothing, so its result list
// and separator cache serve one search at a time.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Cell;
class Net;
class VivadoIntf;

// How the net connection dialog narrows a net search.
struct NetSearchFilter
{
    enum MatchType { Wildcards = 0, RegExp = 1, RegExpNoCase = 2 };

    bool nameFilterEnabled = false;
    // The search also covers every cell below the given one.
    bool hierarchical = false;
    int matchType = Wildcards;
    // Appended as the query's trailing argument.
    QString pattern;
    // Matched against net names when the name filter is on and it is not
    // empty.
    QString namePattern;
};

class NetlistExplorer : public QObject
{
    Q_OBJECT
public:
    explicit NetlistExplorer(VivadoIntf* intf, QObject* parent = nullptr);
    // Deletes the records of the last search.
    ~NetlistExplorer() override;

    VivadoIntf* Intf() const { return intf; }

    // The design's top module; empty (and 0) when no design is open. Also
    // refreshes the cached separator.
    int TopDesign(QString* top);
    // Cached once a query succeeded; asked again while it is unknown.
    QString HierarchySeparator();
    // The child cells of several cells in one exchange, as one flat list of
    // hierarchical names.
    int ModuleHierarchy(const QList<Cell*>& cells, QStringList* childCells);
    // The non-primitive cells below a path (leading separators and trailing
    // separators or "*" are dropped; empty for the top).
    int ChildCells(const QString& instancePath, QStringList* childCells);
    // The same for a browsed cell; null or the top cell asks for the top.
    int ChildCellsOfEntry(const Cell* cell, QStringList* childCells);

    // Nets (FindNets) or clock nets (FindClocks) under an instance, bus bits
    // folded into "base[msb..lsb]" records, sorted by name. On return
    // *result designates the explorer's own list, valid until the next
    // search. -1 "Failed to find cell", -2 no synthesized design view, or
    // the command's code. A filter of null searches unfiltered. The forms
    // with a path give their error text to the caller; those with a cell log
    // it with a box.
    int FindNets(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                 QList<Net*>** result, QString* error);
    int FindClocks(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly,
                   const NetSearchFilter* filter, QList<Net*>** result, QString* error);
    int FindNets(const Cell* cell, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                 QList<Net*>** result);
    int FindClocks(const Cell* cell, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                   QList<Net*>** result);

    // The get_nets query of a search ("SIGNAL" or "*CLOCK*").
    static QString NetQuery(const QString& type, bool markDebugOnly, bool flipFlopsOnly,
                            const NetSearchFilter& filter);
    // The names of a search reply, bus bits folded, sorted by NaturalLess.
    static QStringList GroupNetNames(const QString& reply);

Q_SIGNALS:
    void Status(QString status);
    void Log(QString text, quint32 type, bool msgBox = false);

private:
    int Search(const QString& instancePath, const QString& type, bool markDebugOnly, bool flipFlopsOnly,
               const NetSearchFilter* filter, QList<Net*>** result, QString* error);
    void ClearResults();

    VivadoIntf* intf;
    // Empty until known.
    QString separator;
    // The last search's records, owned.
    QList<Net*> results;
};
