// The item model behind Halvern's three signal lists ("All Signals",
// "Selected Signals", "Trigger Signals"): a tree built from the "/"-separated
// signal names, or a flat list of full names, over one of the project's
// signal lists, which the model edits in place (rows added append their
// signals to it, rows removed take them out). Beside it the filter proxy
// (plain text, wildcards or a regular expression, on one column or all, on
// the cell or on the whole path) and the delegate that paints a state text
// as a coloured dot. GUI thread only.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QItemDelegate>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

class HCaptureUnit;
class HDataGroup;
class HIp;
class HSignal;
class HSignalList;
class HSignalsTreeView;

// One row: a leaf carries a signal, a branch stands for a level of the
// signal names. Owns its children.
class HSignalsTreeViewItem
{
public:
    HSignalsTreeViewItem(const QString& name, HSignal* signal, HSignalsTreeViewItem* parent);
    ~HSignalsTreeViewItem();
    HSignalsTreeViewItem(const HSignalsTreeViewItem&) = delete;
    HSignalsTreeViewItem& operator=(const HSignalsTreeViewItem&) = delete;

    QString Name() const { return name; }
    HSignal* Signal() const { return signal; }
    HSignalsTreeViewItem* Parent() const { return parent; }
    void SetParent(HSignalsTreeViewItem* value) { parent = value; }
    int CheckState() const { return checkState; }
    void SetCheckState(int value) { checkState = value; }

    // Null when out of range.
    HSignalsTreeViewItem* Child(int index) const { return children.value(index); }
    int ChildCount() const { return children.size(); }
    void AppendChild(HSignalsTreeViewItem* child);
    // Removes and returns the child; null when out of range.
    HSignalsTreeViewItem* TakeChild(int index);
    int IndexOf(const HSignalsTreeViewItem* child) const;
    // The first child of that name, leaf or branch.
    HSignalsTreeViewItem* FindChild(const QString& childName) const;
    // The index in the parent's children: 0 for the root, -1 when absent.
    int Row() const;
    // Deletes every child.
    void Clear();
    // Signals wider than one bit here and below.
    int BusCount() const;
    // A signal here or below with a range operation ("[...]", "![...]").
    bool HasRangeTrigger() const;
    // True when the item is this one or lies below it.
    bool Contains(const HSignalsTreeViewItem* item) const;
    // This item's signal and those below it, depth first.
    void CollectSignals(QList<HSignal*>& list) const;

private:
    QString name;
    HSignal* signal;
    HSignalsTreeViewItem* parent;
    QList<HSignalsTreeViewItem*> children;
    int checkState = 0;
};

using HSignalsTreeViewItemList = QList<HSignalsTreeViewItem*>;

// The column ids; column 0 always shows the item's name.
namespace HSignalColumn {
enum : int { Name = 0, State = 1, Width = 2, DataGroup = 3, CaptureUnit = 4, IpName = 5, CanTrigger = 6,
             TriggerCapable = 7 };
}

// The roles that carry a row's item and signal (as unsigned 64-bit numbers).
namespace HSignalRole {
enum : int { Item = 256, Signal = 257 };
}

class HSignalsTreeViewModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    HSignalsTreeViewModel(HSignalsTreeViewItem* rootItem, QObject* parent);
    ~HSignalsTreeViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual void SetHeaderLabels(const QStringList& labels);
    QStringList HeaderLabels() const { return headerLabels; }
    QVector<int> ColumnIds() const { return columnIds; }
    void SetColumnIds(const QVector<int>& ids) { columnIds = ids; }
    // -1 when no column shows the id.
    int ColumnOfId(int id) const { return columnIds.indexOf(id); }

    int ViewKind() const { return viewKind; }
    void SetViewKind(int value) { viewKind = value; }
    bool ListMode() const { return listMode; }
    void SetListMode(bool value) { listMode = value; }
    HSignalList* Signals() const { return signalList; }
    HSignalsTreeViewItem* RootItem() const { return rootItem; }
    HSignalsTreeViewItem* ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(HSignalsTreeViewItem* item, int column = 0) const;

    // Rebuilds every row from the list, which the model keeps (not a copy).
    void SetSignals(HSignalList* list);
    // Adds, below the root, each item's signal the list does not hold yet
    // (a branch stands for every signal below it) and appends it to the
    // list. The rows are not announced: the caller invalidates the proxy.
    void AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items);
    // Takes the top-most of the items out, with their signals, and prunes
    // branches left empty.
    void RemoveItems(const HSignalsTreeViewItemList& items);
    // The same for signals; each row taken out is announced.
    void RemoveSignals(const QList<HSignal*>& signalsToRemove);
    void SetItemsSelected(bool flag, const HSignalsTreeViewItemList& items);
    void SetSignalsSelected(bool flag, const QList<HSignal*>& signalsToSet);
    void SetCaptureUnitsAvailable(bool flag, const QList<HCaptureUnit*>& units);
    void SetDataGroupsAvailable(bool flag, const QList<HDataGroup*>& groups);
    // canTrigger of every capture unit of the IPs: set for the given unit
    // only, or for all when none is given.
    void SetTriggerCaptureUnit(const QList<HIp*>& ips, HCaptureUnit* unit);
    // Reports every leaf changed (so trigger widgets follow their records).
    void RefreshSignalItems();
    void ItemChanged(HSignalsTreeViewItem* item);
    // Depth first; null when the signal has no row.
    HSignalsTreeViewItem* FindItem(const HSignal* signal) const;

Q_SIGNALS:
    // Before a bus signal's trigger is enabled by its check box; a receiver
    // sets valid to let it happen.
    void ValidTriggerEnabled(const HSignalsTreeViewItemList* items, bool& valid);

private:
    void AddSignal(const QString& path, HSignal* signal, HSignalsTreeViewItem* parent);
    QString CellText(const HSignalsTreeViewItem* item, int column) const;
    void SetTriggerEnabled(const QModelIndex& index, bool on);
    // Takes the item out of its parent (announced when asked), removes its
    // signals from the list, deletes it and prunes the emptied branches.
    void DropItem(HSignalsTreeViewItem* item, bool announce);
    void RemoveFromList(HSignalsTreeViewItem* item);

    int viewKind = -1;
    bool listMode = false;
    HSignalList* signalList = nullptr;
    QStringList headerLabels;
    QVector<int> columnIds;
    HSignalsTreeViewItem* rootItem;
};

class HSignalsTreeViewModelFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum Syntax : int { PlainText = 0, Wildcards = 1, RegularExpression = 2 };

    explicit HSignalsTreeViewModelFilter(HSignalsTreeView* view);

    QString FilterText() const { return filterText; }
    void SetFilterText(const QString& text);
    int PatternSyntax() const { return syntax; }
    void SetPatternSyntax(int value);
    bool Hierarchical() const { return hierarchical; }
    void SetHierarchical(bool value);

    // The wildcard pattern as a regular expression: "*" any text, "?" one
    // character, every other character taken literally.
    static QString WildcardToRegularExpression(const QString& pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool RowMatches(int sourceRow, const QModelIndex& sourceParent, int column) const;

    HSignalsTreeView* view;
    QString filterText;
    int syntax = PlainText;
    bool hierarchical = false;
};

// Paints a state text as the image the map gives for it, with the
// selection or hover fill; the text itself is not drawn.
class HSignalsTreeViewLed : public QItemDelegate
{
    Q_OBJECT
public:
    explicit HSignalsTreeViewLed(QObject* parent = nullptr);

    void SetImages(const QHash<QString, QString>& map) { images = map; }
    QHash<QString, QString> Images() const { return images; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QHash<QString, QString> images;
};
