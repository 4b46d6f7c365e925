// The common base of Halvern's three signal lists and the "All Signals"
// list. A view shows one of the project's signal lists through its own
// model and filter proxy, turns double-clicks, drags, drops, the Delete key
// and (in "All Signals") row highlighting into HSignalActions, offers the
// operations the signal action handler and the filter panel call, and holds
// the bus rule of the trigger list.
#pragma once

#include "halvern/HAction.h"
#include "halvern/ui/HSignalsTreeViewModel.h"

#include <QMap>
#include <QPixmap>
#include <QMenu>
#include <QPoint>
#include <QSet>
#include <QTreeView>
#include <QVector>

#include <functional>

class HCaptureUnit;
class HDataGroup;
class HIp;
class HSignal;
class HSignalAction;
class HSignalList;
class QMimeData;

class HSignalsTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit HSignalsTreeView(QWidget* parent = nullptr);
    ~HSignalsTreeView() override;

    // 0 all signals, 1 selected signals, 2 trigger signals.
    virtual int ViewKind() const = 0;
    virtual void SetFilterText(const QString& text);
    virtual void SetListView(bool on);
    // The model keeps and edits this very list.
    virtual void SetSignals(HSignalList* list);
    // Adds the items' signals; the trigger list checks its bus rule first
    // and refuses (false) when it is broken.
    virtual bool AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items);
    virtual void RemoveItems(const HSignalsTreeViewItemList& items);
    // A drop of signal data (the marker text checked) from the view that
    // dragged it; source is null for data from elsewhere.
    virtual void DropSignals(QObject* source, const QMimeData* data, const QPoint& pos);
    // Whether a drag entering the view is taken.
    virtual bool AcceptsDrag(QObject* source, const QMimeData* data);
    // What a drop event does: the marker text checked, then DropSignals.
    void DropFrom(QObject* source, const QMimeData* data, const QPoint& pos);
    // The drag data of the highlighted rows, as a drag from here carries it.
    QMimeData* MakeDragData(const HSignalsTreeViewItemList& items) const;

    HSignalsTreeViewModel* Model() const { return treeModel; }
    HSignalsTreeViewModelFilter* Proxy() const { return treeProxy; }
    HSignalsTreeViewLed* Led() { return &led; }
    QMenu* ColumnMenu() { return &columnMenu; }

    void SetItemsSelected(bool flag, const HSignalsTreeViewItemList& items);
    void SetSignalsSelected(bool flag, const QList<HSignal*>& signalList);
    void RemoveSignals(const QList<HSignal*>& signalList);
    void SetCaptureUnitsAvailable(const QList<HCaptureUnit*>& units, bool flag);
    void SetDataGroupsAvailable(const QList<HDataGroup*>& groups, bool flag);
    void SetTriggerCaptureUnit(const QList<HIp*>& ips, HCaptureUnit* unit);
    void ItemChanged(HSignalsTreeViewItem* item);
    // The distinct capture units of the view's signals, depth first.
    QList<HCaptureUnit*> CaptureUnits() const;
    // One item per signal of the list that the view shows.
    void ItemsOfSignals(const QList<HSignal*>& signalList, HSignalsTreeViewItemList& items) const;
    static void KeepCaptureUnitItems(const HCaptureUnit* unit, HSignalsTreeViewItemList& items);
    // The highlighted rows' leaves (a highlighted branch gives every leaf
    // below it that the filter shows).
    void SelectedLeafItems(HSignalsTreeViewItemList& items) const;
    void ExpandToSignals(const HSignalsTreeViewItemList& items);
    void SetFilterCaseSensitive(bool on);
    void SetFilterKeyColumn(int column);
    void SetFilterSyntax(int syntax);
    void SetFilterHierarchical(bool on);
    // The bus rule: at most two busses with an enabled trigger, one when a
    // range operation is used. Items null: the rows as they are (an
    // operation was just chosen). A refusal shows the warning when asked.
    bool CheckTriggerConfiguration(const HSignalsTreeViewItemList* items, bool showMessage);
    // The text of the row's trigger operation; the trigger list answers
    // from its row widgets, the others from the records.
    virtual QString RowOperationText(const QModelIndex& sourceIndex) const;

    // The sort state: 0 unsorted, 1 ascending, 2 descending.
    int SortState() const { return sortState; }
    // Builds the drag pixmap of the items' names.
    static QPixmap DragPixmap(const HSignalsTreeViewItemList& items);
    // The signal action of a drag, decoded only when it comes from a signal
    // view of this program (source), keeping only rows that view still
    // has; null otherwise. Addresses in the data are never followed before
    // they are found in the source's model.
    static HSignalAction* Decode(QObject* source, const QMimeData* data);
    // True when the item is a row of this view's model.
    bool HasItem(const HSignalsTreeViewItem* item) const;

Q_SIGNALS:
    void Action(HAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

    // Called by every derived constructor at its end.
    void CompleteSetup();
    void EmitAction(HAction* action, bool wait = false) { actionEmit.EmitAction(action, wait); }
    // The items the drag carries; the all-signals list keeps one data
    // group per capture unit.
    virtual HSignalsTreeViewItemList DraggedItems(const HSignalsTreeViewItemList& leaves) const;
    // The leaves of every source row, depth first.
    void ForEachSourceRow(const std::function<void(const QModelIndex&)>& visit) const;

private Q_SLOTS:
    void CustomContextMenuRequested(const QPoint& pos);
    void ShowHideTriggered(QAction* action);
    void OnBranchExpanded(const QModelIndex& proxyIndex);
    void OnBranchCollapsed(const QModelIndex& proxyIndex);
    void SortClicked(int section);

private:
    void BuildColumnMenu();
    void ApplyDefaultWidths();

    HActionEmit actionEmit;
    HSignalsTreeViewLed led;
    HSignalsTreeViewItem* rootItem;
    HSignalsTreeViewModel* treeModel;
    HSignalsTreeViewModelFilter* treeProxy;
    QMap<int, int> defaultWidths;
    QVector<int> hiddenWidths;
    QMenu columnMenu;
    QPoint pressPos;
    int sortState = 0;
    int sortColumn = -1;
    QSet<HSignalsTreeViewItem*> expandedItems;
    // Set from the end of the derived constructor to the start of the
    // destructor: the selection reports of setModel must not reach
    // ViewKind before or after the derived view exists.
    bool ready = false;
};

class AllSignalsTreeView : public HSignalsTreeView
{
public:
    explicit AllSignalsTreeView(QWidget* parent = nullptr);

    int ViewKind() const override { return 0; }
    void DropSignals(QObject* source, const QMimeData* data, const QPoint& pos) override;
    bool AcceptsDrag(QObject* source, const QMimeData* data) override;

protected:
    HSignalsTreeViewItemList DraggedItems(const HSignalsTreeViewItemList& leaves) const override;
};
