#include "HSignalsTreeView.h"

#include "HalvernPanelImages.h"

#include "HSignalAction.h"

#include "halvern/HProjectItems.h"
#include "halvern/HSignal.h"
#include "halvern/HTrigger.h"

#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace {
const char* const triggerIndicatorStyle =
    "QTreeView::indicator {   border: 1px solid #ff531f;   border-radius: 4px;   background-color: grey;}"
    "QTreeView::indicator:checked {   background-color: #ff531f;}"
    "QTreeView::indicator:hover {   border: 2px solid #ff531f;}";

// The most names a drag pixmap lists.
constexpr int dragLines = 17;
}  // namespace

HSignalsTreeView::HSignalsTreeView(QWidget* parent) : QTreeView(parent)
{
    HalvernPanelImages::Init();
    setMouseTracking(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&actionEmit, &HActionEmit::Action, this, &HSignalsTreeView::Action);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &HSignalsTreeView::SortClicked);
    rootItem = new HSignalsTreeViewItem(QStringLiteral("ROOT item"), nullptr, nullptr);
    treeModel = new HSignalsTreeViewModel(rootItem, this);
    treeProxy = new HSignalsTreeViewModelFilter(this);
    treeProxy->setSourceModel(treeModel);
    setModel(treeProxy);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &HSignalsTreeView::CustomContextMenuRequested);
    defaultWidths = {{0, 250}, {1, 75}, {2, 75}, {3, 100}, {4, 100}, {5, 100}, {6, 100}, {7, 75}};
    connect(this, &QTreeView::expanded, this, &HSignalsTreeView::OnBranchExpanded);
    connect(this, &QTreeView::collapsed, this, &HSignalsTreeView::OnBranchCollapsed);
}

HSignalsTreeView::~HSignalsTreeView()
{
    // The proxy and the model go before the items they point into. Taking
    // the model away reports a selection change, which must not reach the
    // derived views any more.
    ready = false;
    setModel(nullptr);
    delete treeProxy;
    delete treeModel;
    delete rootItem;
}

void HSignalsTreeView::CompleteSetup()
{
    ready = true;
    setStyleSheet(QString::fromLatin1(triggerIndicatorStyle));
    treeModel->SetViewKind(ViewKind());
    BuildColumnMenu();
}

void HSignalsTreeView::BuildColumnMenu()
{
    columnMenu.clear();
    const QStringList labels = treeModel->HeaderLabels();
    const QVector<int> ids = treeModel->ColumnIds();
    for (int column = 0; column < labels.size(); ++column) {
        QAction* action = columnMenu.addAction(labels.at(column));
        action->setCheckable(true);
        action->setChecked(true);
        action->setData(ids.value(column, column));
    }
    connect(&columnMenu, &QMenu::triggered, this, &HSignalsTreeView::ShowHideTriggered, Qt::UniqueConnection);
    hiddenWidths = QVector<int>(labels.size(), 0);
}

void HSignalsTreeView::ApplyDefaultWidths()
{
    const QVector<int> ids = treeModel->ColumnIds();
    for (int column = 0; column < ids.size(); ++column) {
        if (defaultWidths.contains(ids.at(column)))
            setColumnWidth(column, defaultWidths.value(ids.at(column)));
    }
}

void HSignalsTreeView::SetSignals(HSignalList* list)
{
    treeModel->SetSignals(list);
    ApplyDefaultWidths();
}

void HSignalsTreeView::SetListView(bool on)
{
    if (treeModel->ListMode() == on)
        return;
    treeModel->SetListMode(on);
    treeModel->SetSignals(treeModel->Signals());
}

void HSignalsTreeView::ForEachSourceRow(const std::function<void(const QModelIndex&)>& visit) const
{
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < treeModel->rowCount(parent); ++row) {
            const QModelIndex at = treeModel->index(row, 0, parent);
            visit(at);
            walk(at);
        }
    };
    walk(QModelIndex());
}

void HSignalsTreeView::SetFilterText(const QString& text)
{
    const QString previous = treeProxy->FilterText();
    if (previous.isEmpty()) {
        expandedItems.clear();
        ForEachSourceRow([this](const QModelIndex& source) {
            const QModelIndex shown = treeProxy->mapFromSource(source);
            if (shown.isValid() && isExpanded(shown))
                expandedItems.insert(treeModel->ItemOf(source));
        });
    }
    treeProxy->SetFilterText(text);
    if (!previous.isEmpty()) {
        const QSignalBlocker blocker(this);
        ForEachSourceRow([this](const QModelIndex& source) {
            const QModelIndex shown = treeProxy->mapFromSource(source);
            if (shown.isValid())
                setExpanded(shown, expandedItems.contains(treeModel->ItemOf(source)));
        });
    }
}

bool HSignalsTreeView::AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items)
{
    if (ViewKind() == 2 && !CheckTriggerConfiguration(&items, true))
        return false;
    treeModel->AddItems(dropIndex, items);
    treeProxy->invalidate();
    return true;
}

void HSignalsTreeView::RemoveItems(const HSignalsTreeViewItemList& items)
{
    QSet<HSignalsTreeViewItem*> open;
    ForEachSourceRow([&](const QModelIndex& source) {
        const QModelIndex shown = treeProxy->mapFromSource(source);
        if (shown.isValid() && isExpanded(shown))
            open.insert(treeModel->ItemOf(source));
    });
    treeModel->RemoveItems(items);
    treeProxy->invalidate();
    const QSignalBlocker blocker(this);
    ForEachSourceRow([&](const QModelIndex& source) {
        if (open.contains(treeModel->ItemOf(source)))
            expand(treeProxy->mapFromSource(source));
    });
}

void HSignalsTreeView::DropSignals(QObject*, const QMimeData*, const QPoint&) {}

bool HSignalsTreeView::AcceptsDrag(QObject*, const QMimeData* data)
{
    return data && data->hasFormat(QStringLiteral("text/plain"));
}

void HSignalsTreeView::DropFrom(QObject* source, const QMimeData* data, const QPoint& pos)
{
    if (data && data->text() == HSignalAction::MimeText())
        DropSignals(source, data, pos);
}

bool HSignalsTreeView::HasItem(const HSignalsTreeViewItem* item) const
{
    // Walks down from the root and only compares addresses: the candidate
    // itself may be no item at all.
    std::function<bool(const HSignalsTreeViewItem*)> walk = [&](const HSignalsTreeViewItem* at) {
        for (int row = 0; row < at->ChildCount(); ++row) {
            const HSignalsTreeViewItem* child = at->Child(row);
            if (child == item || walk(child))
                return true;
        }
        return false;
    };
    return item && walk(rootItem);
}

HSignalAction* HSignalsTreeView::Decode(QObject* source, const QMimeData* data)
{
    // Drag data holds addresses: only a drag that one of our own views
    // started in this process may be read, and only its own rows kept.
    auto* view = qobject_cast<HSignalsTreeView*>(source);
    if (!view)
        return nullptr;
    auto* action = new HSignalAction;
    if (!HSignalAction::Decode(data, *action) || action->SourceView() != view->ViewKind()) {
        delete action;
        return nullptr;
    }
    HSignalsTreeViewItemList kept;
    for (HSignalsTreeViewItem* item : action->Items()) {
        if (view->HasItem(item))
            kept.append(item);
    }
    action->SetItems(kept);
    HSignalsTreeViewItemList keptDeselected;
    for (HSignalsTreeViewItem* item : action->DeselectedItems()) {
        if (view->HasItem(item))
            keptDeselected.append(item);
    }
    action->SetDeselectedItems(keptDeselected);
    return action;
}

QMimeData* HSignalsTreeView::MakeDragData(const HSignalsTreeViewItemList& items) const
{
    HSignalAction action(0);
    action.SetSourceView(ViewKind());
    action.SetItems(items);
    auto* data = new QMimeData;
    data->setData(HSignalAction::MimeFormat(), HSignalAction::Encode(action));
    data->setText(HSignalAction::MimeText());
    return data;
}

void HSignalsTreeView::SetItemsSelected(bool flag, const HSignalsTreeViewItemList& items)
{
    treeModel->SetItemsSelected(flag, items);
    treeProxy->invalidate();
}

void HSignalsTreeView::SetSignalsSelected(bool flag, const QList<HSignal*>& signalList)
{
    treeModel->SetSignalsSelected(flag, signalList);
}

void HSignalsTreeView::RemoveSignals(const QList<HSignal*>& signalList)
{
    treeModel->RemoveSignals(signalList);
    treeProxy->invalidate();
}

void HSignalsTreeView::SetCaptureUnitsAvailable(const QList<HCaptureUnit*>& units, bool flag)
{
    treeModel->SetCaptureUnitsAvailable(flag, units);
    treeProxy->invalidate();
}

void HSignalsTreeView::SetDataGroupsAvailable(const QList<HDataGroup*>& groups, bool flag)
{
    treeModel->SetDataGroupsAvailable(flag, groups);
    treeProxy->invalidate();
}

void HSignalsTreeView::SetTriggerCaptureUnit(const QList<HIp*>& ips, HCaptureUnit* unit)
{
    treeModel->SetTriggerCaptureUnit(ips, unit);
    treeProxy->invalidate();
}

void HSignalsTreeView::ItemChanged(HSignalsTreeViewItem* item)
{
    treeModel->ItemChanged(item);
}

QList<HCaptureUnit*> HSignalsTreeView::CaptureUnits() const
{
    QList<HCaptureUnit*> units;
    ForEachSourceRow([&](const QModelIndex& source) {
        const HSignal* signal = treeModel->ItemOf(source)->Signal();
        HCaptureUnit* unit = signal && signal->DataGroup() ? signal->DataGroup()->CaptureUnit() : nullptr;
        if (unit && !units.contains(unit))
            units.append(unit);
    });
    return units;
}

void HSignalsTreeView::ItemsOfSignals(const QList<HSignal*>& signalList, HSignalsTreeViewItemList& items) const
{
    QList<HSignal*> left = signalList;
    ForEachSourceRow([&](const QModelIndex& source) {
        HSignalsTreeViewItem* item = treeModel->ItemOf(source);
        if (item->Signal() && left.removeOne(item->Signal()))
            items.append(item);
    });
}

void HSignalsTreeView::KeepCaptureUnitItems(const HCaptureUnit* unit, HSignalsTreeViewItemList& items)
{
    for (int i = items.size() - 1; i >= 0; --i) {
        const HSignal* signal = items.at(i)->Signal();
        const HCaptureUnit* own = signal && signal->DataGroup() ? signal->DataGroup()->CaptureUnit() : nullptr;
        if (own != unit)
            items.removeAt(i);
    }
}

void HSignalsTreeView::SelectedLeafItems(HSignalsTreeViewItemList& items) const
{
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& shown) {
        HSignalsTreeViewItem* item = treeModel->ItemOf(treeProxy->mapToSource(shown));
        if (item && item->ChildCount() == 0 && !items.contains(item))
            items.append(item);
        for (int row = 0; row < treeProxy->rowCount(shown); ++row)
            collect(treeProxy->index(row, 0, shown));
    };
    if (!selectionModel())
        return;
    for (const QModelIndex& shown : selectionModel()->selectedIndexes()) {
        if (shown.column() == 0)
            collect(shown);
    }
}

void HSignalsTreeView::ExpandToSignals(const HSignalsTreeViewItemList& items)
{
    QList<HSignal*> wanted;
    for (const HSignalsTreeViewItem* item : items)
        item->CollectSignals(wanted);
    const QSignalBlocker blocker(this);
    ForEachSourceRow([&](const QModelIndex& source) {
        const HSignal* signal = treeModel->ItemOf(source)->Signal();
        if (!signal || !wanted.contains(const_cast<HSignal*>(signal)))
            return;
        for (QModelIndex up = source.parent(); up.isValid(); up = up.parent())
            expand(treeProxy->mapFromSource(up));
    });
}

void HSignalsTreeView::SetFilterCaseSensitive(bool on)
{
    treeProxy->setFilterCaseSensitivity(on ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void HSignalsTreeView::SetFilterKeyColumn(int column)
{
    treeProxy->setFilterKeyColumn(column);
}

void HSignalsTreeView::SetFilterSyntax(int syntax)
{
    treeProxy->SetPatternSyntax(syntax);
}

void HSignalsTreeView::SetFilterHierarchical(bool on)
{
    treeProxy->SetHierarchical(on);
}

QString HSignalsTreeView::RowOperationText(const QModelIndex& sourceIndex) const
{
    const HSignal* signal = treeModel->ItemOf(sourceIndex)->Signal();
    if (!signal || !signal->HasTrigger())
        return QString();
    static const QStringList texts{QStringLiteral("=="), QStringLiteral("!="), QStringLiteral(" >"),
                                   QStringLiteral(" <"), QStringLiteral(">="), QStringLiteral("<="),
                                   QStringLiteral("[...]"), QStringLiteral("![...]")};
    return texts.value(signal->GetTrigger()->Operation());
}

bool HSignalsTreeView::CheckTriggerConfiguration(const HSignalsTreeViewItemList* items, bool showMessage)
{
    int busses = 0;
    bool range = false;
    if (items) {
        for (const HSignalsTreeViewItem* item : *items) {
            busses += item->BusCount();
            range = range || item->HasRangeTrigger();
        }
        if (busses == 0)
            return true;
    }
    for (int row = 0; row < treeModel->rowCount(); ++row) {
        const QModelIndex source = treeModel->index(row, 0);
        const HSignal* signal = treeModel->ItemOf(source)->Signal();
        if (!signal || !signal->HasTrigger() || !signal->GetTrigger()->Enabled())
            continue;
        if (signal->Width() > 1)
            ++busses;
        const QString operation = RowOperationText(source);
        if (operation == QLatin1String("[...]") || operation == QLatin1String("![...]"))
            range = true;
    }
    QString message;
    if (range && busses > 1)
        message = QStringLiteral("The number of busses is limited to 1 when a range operator is used.");
    else if (!range && busses > 2)
        message = QStringLiteral("The number of busses is limited to 2 when no range operator is used.");
    if (message.isEmpty())
        return true;
    if (showMessage)
        ZarMsgBox::warning(this, QStringLiteral("Unsupported Configuration"), message, QMessageBox::Ok);
    return false;
}

void HSignalsTreeView::SortClicked(int section)
{
    if (sortColumn == -1 || sortColumn == section)
        sortState = (sortState + 1) % 3;
    sortColumn = section;
    switch (sortState) {
    case 1:
        header()->setSortIndicatorShown(true);
        header()->setSortIndicator(section, Qt::AscendingOrder);
        treeProxy->setDynamicSortFilter(true);
        setSortingEnabled(true);
        treeProxy->sort(section, Qt::AscendingOrder);
        break;
    case 2:
        header()->setSortIndicator(section, Qt::DescendingOrder);
        treeProxy->sort(section, Qt::DescendingOrder);
        break;
    default:
        setSortingEnabled(false);
        header()->setSortIndicatorShown(false);
        header()->setSectionsClickable(true);
        treeProxy->sort(-1);
        sortColumn = -1;
        break;
    }
}

void HSignalsTreeView::CustomContextMenuRequested(const QPoint& pos)
{
    columnMenu.exec(header()->mapToGlobal(pos));
}

void HSignalsTreeView::ShowHideTriggered(QAction* action)
{
    const int column = treeModel->ColumnIds().indexOf(action->data().toInt());
    if (column < 0 || column >= hiddenWidths.size())
        return;
    if (!action->isChecked()) {
        hiddenWidths[column] = columnWidth(column);
        setColumnHidden(column, true);
    } else {
        setColumnHidden(column, false);
        setColumnWidth(column, hiddenWidths.at(column));
        hiddenWidths[column] = 0;
    }
}

void HSignalsTreeView::OnBranchExpanded(const QModelIndex& proxyIndex)
{
    expandedItems.insert(treeModel->ItemOf(treeProxy->mapToSource(proxyIndex)));
}

void HSignalsTreeView::OnBranchCollapsed(const QModelIndex& proxyIndex)
{
    expandedItems.remove(treeModel->ItemOf(treeProxy->mapToSource(proxyIndex)));
}

void HSignalsTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
    QTreeView::mousePressEvent(event);
}

void HSignalsTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex shown = indexAt(event->pos());
    if (ViewKind() < 2 && shown.isValid()) {
        HSignalsTreeViewItem* item = treeModel->ItemOf(treeProxy->mapToSource(shown));
        if (item) {
            auto* action = new HSignalAction(HSignalActionType::Move);
            action->SetSourceView(ViewKind());
            action->SetTargetView(ViewKind() + 1);
            action->SetItems({item});
            action->SetRunInGuiThread(true);
            actionEmit.EmitAction(action, false);
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void HSignalsTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        HSignalsTreeViewItemList items;
        SelectedLeafItems(items);
        auto* action = new HSignalAction(HSignalActionType::Delete);
        action->SetSourceView(ViewKind());
        action->SetItems(items);
        action->SetRunInGuiThread(true);
        actionEmit.EmitAction(action, false);
    }
    QTreeView::keyPressEvent(event);
}

HSignalsTreeViewItemList HSignalsTreeView::DraggedItems(const HSignalsTreeViewItemList& leaves) const
{
    return leaves;
}

QPixmap HSignalsTreeView::DragPixmap(const HSignalsTreeViewItemList& items)
{
    QFont font(QStringLiteral("Arial"));
    const QFontMetrics metrics(font);
    const int count = items.size();
    const int lines = qMin(count, dragLines);
    const int h = metrics.height();
    auto lineText = [&](int line) {
        return count > dragLines && line == dragLines - 1 ? QStringLiteral("...") : items.at(line)->Name();
    };
    int widest = 0;
    for (int line = 0; line < lines; ++line)
        widest = qMax(widest, metrics.horizontalAdvance(lineText(line)));
    QPixmap pixmap(widest + h, h * (lines + 1));
    pixmap.fill(QColor(128, 128, 128, 64));
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawRect(QRect(1, 1, pixmap.width() - 2, pixmap.height() - 2));
    for (int line = 0; line < lines; ++line)
        painter.drawText(QPointF(0.5 * h, 1.25 * h + line * h), lineText(line));
    return pixmap;
}

void HSignalsTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    HSignalsTreeViewItemList leaves;
    SelectedLeafItems(leaves);
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDragData(DraggedItems(leaves)));
    drag->setPixmap(DragPixmap(leaves));
    drag->exec(Qt::CopyAction);
    mouseReleaseEvent(event);
}

void HSignalsTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event->source(), event->mimeData()))
        event->acceptProposedAction();
}

void HSignalsTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void HSignalsTreeView::dropEvent(QDropEvent* event)
{
    DropFrom(event->source(), event->mimeData(), event->pos());
}

void HSignalsTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (ready && ViewKind() == 0 && (!selected.isEmpty() || !deselected.isEmpty())) {
        auto collect = [this](const QItemSelection& selection) {
            HSignalsTreeViewItemList items;
            for (const QModelIndex& shown : selection.indexes()) {
                if (shown.column() != 0)
                    continue;
                if (HSignalsTreeViewItem* item = treeModel->ItemOf(treeProxy->mapToSource(shown)))
                    items.append(item);
            }
            return items;
        };
        const HSignalsTreeViewItemList on = collect(selected);
        const HSignalsTreeViewItemList off = collect(deselected);
        if (!on.isEmpty() || !off.isEmpty()) {
            auto* action = new HSignalAction(HSignalActionType::Highlight);
            action->SetSourceView(0);
            action->SetItems(on);
            action->SetDeselectedItems(off);
            action->SetRunInGuiThread(true);
            actionEmit.EmitAction(action, false);
        }
    }
    QTreeView::selectionChanged(selected, deselected);
}

// ---- AllSignalsTreeView ----

AllSignalsTreeView::AllSignalsTreeView(QWidget* parent) : HSignalsTreeView(parent)
{
    Model()->SetHeaderLabels({QStringLiteral("Signal Name"), QStringLiteral("State"), QStringLiteral("Width"),
                              QStringLiteral("Trigger"), QStringLiteral("Capture Unit"), QStringLiteral("Data Group"),
                              QStringLiteral("IP Name")});
    Model()->SetColumnIds({0, 1, 2, 7, 4, 3, 5});
    Led()->SetImages({{QStringLiteral("Available"), QStringLiteral("://resources/images/circle-32-green.png")},
                      {QStringLiteral("Selected"), QStringLiteral("://resources/images/circle-32-blue.png")},
                      {QStringLiteral("Not available"), QStringLiteral("://resources/images/circle-32-red.png")}});
    setItemDelegateForColumn(Model()->ColumnOfId(HSignalColumn::State), Led());
    CompleteSetup();
}

bool AllSignalsTreeView::AcceptsDrag(QObject* source, const QMimeData* data)
{
    if (!HSignalsTreeView::AcceptsDrag(source, data))
        return false;
    std::unique_ptr<HSignalAction> action(Decode(source, data));
    return action && action->SourceView() == HSignalView::Selected;
}

void AllSignalsTreeView::DropSignals(QObject* source, const QMimeData* data, const QPoint&)
{
    HSignalAction* action = Decode(source, data);
    if (!action)
        return;
    action->SetRunInGuiThread(true);
    if (action->SourceView() == HSignalView::Selected)
        action->SetType(HSignalActionType::Return);
    if (action->Type() == 0) {
        delete action;
        return;
    }
    action->SetTargetView(HSignalView::All);
    EmitAction(action);
}

HSignalsTreeViewItemList AllSignalsTreeView::DraggedItems(const HSignalsTreeViewItemList& leaves) const
{
    // A capture unit records one data group at a time: per capture unit
    // only the items of the first data group met go.
    QHash<const HCaptureUnit*, const HDataGroup*> chosen;
    HSignalsTreeViewItemList kept;
    for (HSignalsTreeViewItem* item : leaves) {
        const HSignal* signal = item->Signal();
        if (!signal || !signal->DataGroup())
            continue;
        const HDataGroup* group = signal->DataGroup();
        const HCaptureUnit* unit = group->CaptureUnit();
        if (!chosen.contains(unit))
            chosen.insert(unit, group);
        if (chosen.value(unit) == group)
            kept.append(item);
    }
    return kept;
}
