#include "HSignalsTreeViewModel.h"

#include "HSignalsTreeView.h"

#include "halvern/HProjectItems.h"
#include "halvern/HSignal.h"
#include "halvern/HTrigger.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>

// ---- HSignalsTreeViewItem ----

HSignalsTreeViewItem::HSignalsTreeViewItem(const QString& name, HSignal* signal, HSignalsTreeViewItem* parent)
    : name(name), signal(signal), parent(parent)
{
}

HSignalsTreeViewItem::~HSignalsTreeViewItem()
{
    Clear();
}

void HSignalsTreeViewItem::AppendChild(HSignalsTreeViewItem* child)
{
    child->parent = this;
    children.append(child);
}

HSignalsTreeViewItem* HSignalsTreeViewItem::TakeChild(int index)
{
    if (index < 0 || index >= children.size())
        return nullptr;
    return children.takeAt(index);
}

int HSignalsTreeViewItem::IndexOf(const HSignalsTreeViewItem* child) const
{
    return children.indexOf(const_cast<HSignalsTreeViewItem*>(child));
}

HSignalsTreeViewItem* HSignalsTreeViewItem::FindChild(const QString& childName) const
{
    for (HSignalsTreeViewItem* child : children) {
        if (child->name == childName)
            return child;
    }
    return nullptr;
}

int HSignalsTreeViewItem::Row() const
{
    return parent ? parent->IndexOf(this) : 0;
}

void HSignalsTreeViewItem::Clear()
{
    const QList<HSignalsTreeViewItem*> old = children;
    children.clear();
    qDeleteAll(old);
}

int HSignalsTreeViewItem::BusCount() const
{
    int count = signal && signal->Width() > 1 ? 1 : 0;
    for (const HSignalsTreeViewItem* child : children)
        count += child->BusCount();
    return count;
}

bool HSignalsTreeViewItem::HasRangeTrigger() const
{
    if (signal && signal->HasTrigger()) {
        const qint32 operation = signal->GetTrigger()->Operation();
        if (operation == 6 || operation == 7)
            return true;
    }
    for (const HSignalsTreeViewItem* child : children) {
        if (child->HasRangeTrigger())
            return true;
    }
    return false;
}

bool HSignalsTreeViewItem::Contains(const HSignalsTreeViewItem* item) const
{
    for (const HSignalsTreeViewItem* at = item; at; at = at->parent) {
        if (at == this)
            return true;
    }
    return false;
}

void HSignalsTreeViewItem::CollectSignals(QList<HSignal*>& list) const
{
    if (signal)
        list.append(signal);
    for (const HSignalsTreeViewItem* child : children)
        child->CollectSignals(list);
}

// ---- HSignalsTreeViewModel ----

HSignalsTreeViewModel::HSignalsTreeViewModel(HSignalsTreeViewItem* rootItem, QObject* parent)
    : QAbstractItemModel(parent), rootItem(rootItem)
{
}

HSignalsTreeViewModel::~HSignalsTreeViewModel()
{
    // The owning view deletes the root itself afterwards.
    if (rootItem)
        rootItem->Clear();
}

HSignalsTreeViewItem* HSignalsTreeViewModel::ItemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return rootItem;
    return static_cast<HSignalsTreeViewItem*>(index.internalPointer());
}

QModelIndex HSignalsTreeViewModel::IndexOf(HSignalsTreeViewItem* item, int column) const
{
    if (!item || item == rootItem)
        return QModelIndex();
    const int row = item->Row();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, column, item);
}

QModelIndex HSignalsTreeViewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    HSignalsTreeViewItem* child = ItemOf(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex HSignalsTreeViewModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    HSignalsTreeViewItem* parentItem = ItemOf(index)->Parent();
    if (!parentItem || parentItem == rootItem)
        return QModelIndex();
    return createIndex(parentItem->Row(), 0, parentItem);
}

int HSignalsTreeViewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return ItemOf(parent)->ChildCount();
}

int HSignalsTreeViewModel::columnCount(const QModelIndex&) const
{
    return headerLabels.size();
}

QString HSignalsTreeViewModel::CellText(const HSignalsTreeViewItem* item, int column) const
{
    if (column == 0)
        return item->Name();
    const HSignal* signal = item->Signal();
    if (!signal)
        return QString();
    const HDataGroup* group = signal->DataGroup();
    const HCaptureUnit* unit = group ? group->CaptureUnit() : nullptr;
    switch (columnIds.value(column, -1)) {
    case HSignalColumn::Name:
        return item->Name();
    case HSignalColumn::State:
        if (signal->Selected())
            return QStringLiteral("Selected");
        return group && group->Available() ? QStringLiteral("Available") : QStringLiteral("Not available");
    case HSignalColumn::Width:
        return QString::number(signal->Width());
    case HSignalColumn::DataGroup:
        return group ? group->Name() : QString();
    case HSignalColumn::CaptureUnit:
        return unit ? unit->Name() : QString();
    case HSignalColumn::IpName:
        return unit && unit->Ip() ? unit->Ip()->Name() : QString();
    case HSignalColumn::CanTrigger:
        if (signal->DataOnly() != 0 || !unit || !unit->CanTrigger())
            return QStringLiteral("No");
        return signal->HasTrigger() ? QStringLiteral("Selected") : QStringLiteral("Yes");
    case HSignalColumn::TriggerCapable:
        return signal->DataOnly() != 0 ? QStringLiteral("no") : QStringLiteral("yes");
    default:
        return QString();
    }
}

QVariant HSignalsTreeViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    HSignalsTreeViewItem* item = ItemOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return CellText(item, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? 0x81 : 0x84;
    case Qt::ForegroundRole:
        if (viewKind == 2 && item->Signal() && item->Signal()->HasTrigger() &&
            !item->Signal()->GetTrigger()->Enabled())
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return QVariant();
    case Qt::CheckStateRole: {
        if (viewKind != 2 || index.column() != 0)
            return QVariant();
        if (item->Signal()) {
            const Trigger* trigger = item->Signal()->GetTrigger();
            return trigger && trigger->Enabled() ? Qt::Checked : Qt::Unchecked;
        }
        int checked = 0;
        int partial = 0;
        for (int row = 0; row < item->ChildCount(); ++row) {
            const int state = data(this->index(row, 0, index), Qt::CheckStateRole).toInt();
            if (state == Qt::Checked)
                ++checked;
            else if (state == Qt::PartiallyChecked)
                ++partial;
        }
        int state = Qt::PartiallyChecked;
        if (checked == item->ChildCount())
            state = Qt::Checked;
        else if (checked == 0 && partial == 0)
            state = Qt::Unchecked;
        item->SetCheckState(state);
        return state;
    }
    case HSignalRole::Item:
        return quint64(quintptr(item));
    case HSignalRole::Signal:
        return quint64(quintptr(item->Signal()));
    default:
        return QVariant();
    }
}

Qt::ItemFlags HSignalsTreeViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (!index.isValid())
        return result;
    const HSignalsTreeViewItem* item = ItemOf(index);
    if (viewKind == 0 && item->Signal()) {
        const HSignal* signal = item->Signal();
        const bool groupAvailable = signal->DataGroup() && signal->DataGroup()->Available();
        if (signal->Selected() || !groupAvailable) {
            result &= ~Qt::ItemIsSelectable;
            result &= ~Qt::ItemIsEnabled;
        } else {
            result |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        }
    }
    if (viewKind == 2 && index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    // Rows are dragged by the view itself (its own drag start).
    return result;
}

bool HSignalsTreeViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole && index.column() == 0 && viewKind == 2)
        SetTriggerEnabled(index, value.toInt() != Qt::Unchecked);
    return QAbstractItemModel::setData(index, value, role);
}

void HSignalsTreeViewModel::SetTriggerEnabled(const QModelIndex& index, bool on)
{
    HSignalsTreeViewItem* item = ItemOf(index);
    if (!item || item == rootItem)
        return;
    if (HSignal* signal = item->Signal()) {
        if (on && signal->Width() > 1) {
            const HSignalsTreeViewItemList single{item};
            bool valid = false;
            Q_EMIT ValidTriggerEnabled(&single, valid);
            if (!valid)
                return;
        }
        if (signal->HasTrigger()) {
            signal->GetTrigger()->SetEnabled(on);
            Q_EMIT dataChanged(index, index);
        }
        return;
    }
    const int target = on ? Qt::Checked : Qt::Unchecked;
    if (item->CheckState() == target)
        return;
    item->SetCheckState(target);
    for (int row = 0; row < item->ChildCount(); ++row)
        SetTriggerEnabled(this->index(row, 0, index), on);
    Q_EMIT dataChanged(index, index);
}

QVariant HSignalsTreeViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerLabels.value(section);
    if (role == Qt::TextAlignmentRole)
        return 4;
    return QVariant();
}

void HSignalsTreeViewModel::SetHeaderLabels(const QStringList& labels)
{
    beginResetModel();
    headerLabels = labels;
    endResetModel();
}

void HSignalsTreeViewModel::SetSignals(HSignalList* list)
{
    signalList = list;
    beginResetModel();
    rootItem->Clear();
    if (signalList) {
        for (HSignal* signal : signalList->Items())
            AddSignal(signal->Name(), signal, rootItem);
    }
    endResetModel();
}

void HSignalsTreeViewModel::AddSignal(const QString& path, HSignal* signal, HSignalsTreeViewItem* parent)
{
    if (listMode) {
        parent->AppendChild(new HSignalsTreeViewItem(signal->Name(), signal, parent));
        return;
    }
    HSignalsTreeViewItem* at = parent;
    QString rest = path;
    int slash;
    while ((slash = rest.indexOf(QLatin1Char('/'))) >= 0) {
        const QString head = rest.left(slash);
        rest = rest.mid(slash + 1);
        HSignalsTreeViewItem* branch = at->FindChild(head);
        if (!branch) {
            branch = new HSignalsTreeViewItem(head, nullptr, at);
            at->AppendChild(branch);
        }
        at = branch;
    }
    auto* leaf = new HSignalsTreeViewItem(rest, signal, at);
    at->AppendChild(leaf);
    ItemChanged(leaf);
}

void HSignalsTreeViewModel::AddItems(const QModelIndex&, const HSignalsTreeViewItemList& items)
{
    if (!signalList)
        return;
    std::function<void(const HSignalsTreeViewItem*)> add = [&](const HSignalsTreeViewItem* item) {
        if (HSignal* signal = item->Signal()) {
            if (!signalList->Items().contains(signal)) {
                AddSignal(signal->Name(), signal, rootItem);
                signalList->Append(signal);
            }
        }
        for (int row = 0; row < item->ChildCount(); ++row)
            add(item->Child(row));
    };
    for (const HSignalsTreeViewItem* item : items) {
        if (item)
            add(item);
    }
}

void HSignalsTreeViewModel::RemoveFromList(HSignalsTreeViewItem* item)
{
    if (!signalList)
        return;
    QList<HSignal*> gone;
    item->CollectSignals(gone);
    for (HSignal* signal : gone)
        signalList->Items().removeOne(signal);
}

void HSignalsTreeViewModel::DropItem(HSignalsTreeViewItem* item, bool announce)
{
    HSignalsTreeViewItem* parentItem = item->Parent();
    while (item && parentItem) {
        const int row = parentItem->IndexOf(item);
        if (row < 0)
            return;
        if (announce)
            beginRemoveRows(IndexOf(parentItem), row, row);
        parentItem->TakeChild(row);
        if (announce)
            endRemoveRows();
        RemoveFromList(item);
        delete item;
        // An emptied branch goes too; the root stays.
        if (parentItem->ChildCount() > 0 || parentItem == rootItem)
            return;
        item = parentItem;
        parentItem = item->Parent();
    }
}

void HSignalsTreeViewModel::RemoveItems(const HSignalsTreeViewItemList& items)
{
    // Only the top-most items: those below another given item go with it.
    HSignalsTreeViewItemList kept;
    for (HSignalsTreeViewItem* item : items) {
        if (!item || item == rootItem || kept.contains(item))
            continue;
        bool below = false;
        for (HSignalsTreeViewItem* up = item->Parent(); up && !below; up = up->Parent())
            below = items.contains(up);
        if (!below && rootItem->Contains(item))
            kept.append(item);
    }
    if (kept.isEmpty())
        return;
    beginResetModel();
    for (HSignalsTreeViewItem* item : kept)
        DropItem(item, false);
    endResetModel();
}

void HSignalsTreeViewModel::RemoveSignals(const QList<HSignal*>& signalsToRemove)
{
    for (HSignal* signal : signalsToRemove) {
        if (signalList && !signalList->Items().contains(signal))
            continue;
        if (HSignalsTreeViewItem* item = FindItem(signal))
            DropItem(item, true);
    }
}

void HSignalsTreeViewModel::SetItemsSelected(bool flag, const HSignalsTreeViewItemList& items)
{
    for (HSignalsTreeViewItem* item : items) {
        if (!item || !item->Signal())
            continue;
        item->Signal()->SetSelected(flag);
        if (HSignalsTreeViewItem* own = FindItem(item->Signal()))
            ItemChanged(own);
    }
}

void HSignalsTreeViewModel::SetSignalsSelected(bool flag, const QList<HSignal*>& signalsToSet)
{
    for (HSignal* signal : signalsToSet) {
        if (!signal)
            continue;
        signal->SetSelected(flag);
        if (HSignalsTreeViewItem* own = FindItem(signal))
            ItemChanged(own);
    }
}

void HSignalsTreeViewModel::SetCaptureUnitsAvailable(bool flag, const QList<HCaptureUnit*>& units)
{
    for (HCaptureUnit* unit : units) {
        for (HDataGroup* group : unit->DataGroups())
            group->SetAvailable(flag);
    }
}

void HSignalsTreeViewModel::SetDataGroupsAvailable(bool flag, const QList<HDataGroup*>& groups)
{
    for (HDataGroup* group : groups)
        group->SetAvailable(flag);
}

void HSignalsTreeViewModel::SetTriggerCaptureUnit(const QList<HIp*>& ips, HCaptureUnit* unit)
{
    for (HIp* ip : ips) {
        for (HCaptureUnit* each : ip->CaptureUnits())
            each->SetCanTrigger(!unit || each == unit);
    }
}

void HSignalsTreeViewModel::RefreshSignalItems()
{
    std::function<void(HSignalsTreeViewItem*)> walk = [&](HSignalsTreeViewItem* item) {
        for (int row = 0; row < item->ChildCount(); ++row) {
            HSignalsTreeViewItem* child = item->Child(row);
            if (child->Signal())
                ItemChanged(child);
            walk(child);
        }
    };
    walk(rootItem);
}

void HSignalsTreeViewModel::ItemChanged(HSignalsTreeViewItem* item)
{
    const QModelIndex at = IndexOf(item);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}

HSignalsTreeViewItem* HSignalsTreeViewModel::FindItem(const HSignal* signal) const
{
    std::function<HSignalsTreeViewItem*(HSignalsTreeViewItem*)> walk =
        [&](HSignalsTreeViewItem* item) -> HSignalsTreeViewItem* {
        for (int row = 0; row < item->ChildCount(); ++row) {
            HSignalsTreeViewItem* child = item->Child(row);
            if (child->Signal() == signal)
                return child;
            if (HSignalsTreeViewItem* found = walk(child))
                return found;
        }
        return nullptr;
    };
    return signal ? walk(rootItem) : nullptr;
}

// ---- HSignalsTreeViewModelFilter ----

HSignalsTreeViewModelFilter::HSignalsTreeViewModelFilter(HSignalsTreeView* view)
    : QSortFilterProxyModel(view), view(view)
{
    setRecursiveFilteringEnabled(true);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void HSignalsTreeViewModelFilter::SetFilterText(const QString& text)
{
    filterText = text;
    invalidateFilter();
}

void HSignalsTreeViewModelFilter::SetPatternSyntax(int value)
{
    if (syntax == value)
        return;
    syntax = value;
    invalidateFilter();
}

void HSignalsTreeViewModelFilter::SetHierarchical(bool value)
{
    if (hierarchical == value)
        return;
    hierarchical = value;
    invalidateFilter();
}

QString HSignalsTreeViewModelFilter::WildcardToRegularExpression(const QString& pattern)
{
    static const QString special = QStringLiteral("\\^$.|+()[]{}");
    QString result;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            result += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            result += QLatin1Char('.');
        else if (special.contains(c))
            result += QLatin1Char('\\') + c;
        else
            result += c;
    }
    return result;
}

bool HSignalsTreeViewModelFilter::RowMatches(int sourceRow, const QModelIndex& sourceParent, int column) const
{
    const QAbstractItemModel* source = sourceModel();
    QModelIndex cell = source->index(sourceRow, column, sourceParent);
    QString subject = cell.data(Qt::DisplayRole).toString();
    if (hierarchical) {
        for (QModelIndex up = sourceParent; up.isValid(); up = up.parent())
            subject = source->index(up.row(), column, up.parent()).data(Qt::DisplayRole).toString() +
                      QLatin1Char('/') + subject;
    }
    if (syntax == Wildcards || syntax == RegularExpression) {
        const QString pattern = syntax == Wildcards ? WildcardToRegularExpression(filterText) : filterText;
        QRegularExpression expression(pattern, filterCaseSensitivity() == Qt::CaseInsensitive
                                                   ? QRegularExpression::CaseInsensitiveOption
                                                   : QRegularExpression::NoPatternOption);
        if (!expression.isValid())
            return false;
        return expression.match(subject).hasMatch();
    }
    return subject.contains(filterText, filterCaseSensitivity());
}

bool HSignalsTreeViewModelFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (filterText.isEmpty())
        return true;
    if (filterKeyColumn() != -1)
        return RowMatches(sourceRow, sourceParent, filterKeyColumn());
    for (int column = 0; column < sourceModel()->columnCount(sourceParent); ++column) {
        if (RowMatches(sourceRow, sourceParent, column))
            return true;
    }
    return false;
}

// ---- HSignalsTreeViewLed ----

HSignalsTreeViewLed::HSignalsTreeViewLed(QObject* parent) : QItemDelegate(parent) {}

void HSignalsTreeViewLed::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.state & QStyle::State_Enabled) {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QColor(255, 83, 31, 255));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, QColor(255, 83, 31, 51));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    QStyleOptionButton button;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, option.widget);
    box.moveCenter(option.rect.center());
    const QString path = images.value(text);
    if (path.isEmpty())
        return;
    const QPixmap image = QPixmap(path).scaled(box.width() - 4, box.height() - 4, Qt::IgnoreAspectRatio);
    drawDecoration(painter, option, box, image);
}
