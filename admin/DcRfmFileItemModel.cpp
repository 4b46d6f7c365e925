#include "DcRfmFileItemModel.h"

#include "ByteCountText.h"

#include "unitclient/DcRfmFileItem.h"

#include <QIcon>

namespace {

const QString HomeName = QStringLiteral("HOME");

}  // namespace

DcRfmFileItemModel::DcRfmFileItemModel(DcRfmFileItem* root, QObject* parent) : QAbstractItemModel(parent), root(root)
{
}

DcRfmFileItemModel::~DcRfmFileItemModel() = default;

int DcRfmFileItemModel::columnCount(const QModelIndex&) const
{
    return DcRfmFileItem::ColumnCount;
}

QVariant DcRfmFileItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return DcRfmFileItem::HeaderData(section);
    if (section > 0 && role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter);
    return QVariant();
}

DcRfmFileItem* DcRfmFileItemModel::Item(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<DcRfmFileItem*>(index.internalPointer()) : root;
}

QModelIndex DcRfmFileItemModel::IndexOf(DcRfmFileItem* item) const
{
    if (!item || item == root || !item->parent)
        return QModelIndex();
    return createIndex(item->Row(), 0, item);
}

QModelIndex DcRfmFileItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!root || !hasIndex(row, column, parent))
        return QModelIndex();
    DcRfmFileItem* child = Item(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DcRfmFileItemModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    DcRfmFileItem* up = Item(index)->parent;
    if (!up || up == root)
        return QModelIndex();
    return createIndex(up->Row(), 0, up);
}

int DcRfmFileItemModel::rowCount(const QModelIndex& parent) const
{
    if (!root || parent.column() > 0)
        return 0;
    return Item(parent)->ChildCount();
}

Qt::ItemFlags DcRfmFileItemModel::flags(const QModelIndex& index) const
{
    return (QAbstractItemModel::flags(index) & ~Qt::ItemIsSelectable) | Qt::ItemIsUserCheckable;
}

QVariant DcRfmFileItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const DcRfmFileItem* item = Item(index);
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        return column > 0 ? QVariant(int(Qt::AlignHCenter)) : QVariant();
    case Qt::DisplayRole:
        if (column == 0)
            return item->name;
        if (item->name == HomeName)
            return QVariant();
        if (column == 1)
            return ByteCountText(item->info.size);
        if (column == 2)
            return item->info.readOnly ? QStringLiteral("true") : QStringLiteral("false");
        if (column == 3)
            return item->info.modified.toString(Qt::TextDate);
        return QVariant();
    case Qt::CheckStateRole:
        if (column == 0 && item->Depth() >= 3)
            return item->checkState;
        return QVariant();
    case Qt::DecorationRole:
        if (column == 0 && item->type == DcRfmFileItem::Folder)
            return QIcon(QStringLiteral(":/icons/Folder.png"));
        return QVariant();
    default:
        return QVariant();
    }
}

bool DcRfmFileItemModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == 0)
        ToggleCheckState(index);
    return true;
}

void DcRfmFileItemModel::ToggleCheckState(const QModelIndex& index)
{
    DcRfmFileItem* item = Item(index);
    if (!item)
        return;
    SetCheckStateRecursive(index, item->checkState == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    UpdateParentCheckState(index);
}

void DcRfmFileItemModel::SetCheckStateRecursive(const QModelIndex& index, int state)
{
    DcRfmFileItem* item = Item(index);
    if (!item || !index.isValid())
        return;
    item->checkState = state;
    if (state == Qt::Checked && item->type == DcRfmFileItem::Folder && item->ChildCount() == 0)
        Q_EMIT RequestGetFiles(index);
    // The emission may have inserted the folder's entries.
    for (int row = 0; row < item->ChildCount(); ++row)
        SetCheckStateRecursive(this->index(row, 0, index), state);
    Q_EMIT dataChanged(index, index);
}

void DcRfmFileItemModel::UpdateParentCheckState(const QModelIndex& index)
{
    // Only items that show a check box carry the tri-state: it stops below
    // HOME's direct children.
    const QModelIndex up = index.parent();
    if (!up.isValid() || Item(up)->name == HomeName)
        return;
    const QModelIndex grand = up.parent();
    if (!grand.isValid() || Item(grand)->name == HomeName)
        return;
    UpdateCheckStateFromChildren(up);
}

void DcRfmFileItemModel::UpdateCheckStateFromChildren(const QModelIndex& index)
{
    DcRfmFileItem* item = Item(index);
    if (!item || !index.isValid())
        return;
    bool anyUnchecked = false;
    bool anyPartial = false;
    bool anyChecked = false;
    for (int row = 0; row < item->ChildCount(); ++row) {
        switch (item->Child(row)->checkState) {
        case Qt::Unchecked:
            anyUnchecked = true;
            break;
        case Qt::PartiallyChecked:
            anyPartial = true;
            break;
        default:
            anyChecked = true;
            break;
        }
    }
    int state = Qt::Unchecked;
    if (anyPartial)
        state = Qt::PartiallyChecked;
    else if (anyChecked)
        state = anyUnchecked ? Qt::PartiallyChecked : Qt::Checked;
    item->checkState = state;
    Q_EMIT dataChanged(index, index);
    UpdateParentCheckState(index);
}
