#include "InputTree.h"

#include "mergent/MgCmd.h"
#include "mergent/RawFiles.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

const char* const InputTree::MimeFormat = "InputTree/Signals";
const char* const InputTree::MimeText = "SelectedSignals";

InputTreeModel::InputTreeModel(const QList<RawSignalItem*>& items, QObject* parent)
    : QAbstractItemModel(parent), topLevel(items)
{
}

const RawSignalItem* InputTreeModel::ItemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<const RawSignalItem*>(index.internalPointer()) : nullptr;
}

QModelIndex InputTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const RawSignalItem* owner = ItemOf(parent);
    const QList<RawSignalItem*>& rows = owner ? owner->members : topLevel;
    if (row < 0 || row >= rows.size())
        return QModelIndex();
    return createIndex(row, column, rows.at(row));
}

QModelIndex InputTreeModel::parent(const QModelIndex& index) const
{
    const RawSignalItem* item = ItemOf(index);
    if (!item || !item->parent)
        return QModelIndex();
    const int row = topLevel.indexOf(item->parent);
    return row < 0 ? QModelIndex() : createIndex(row, 0, item->parent);
}

int InputTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const RawSignalItem* owner = ItemOf(parent);
    return owner ? owner->members.size() : topLevel.size();
}

int InputTreeModel::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant InputTreeModel::data(const QModelIndex& index, int role) const
{
    const RawSignalItem* item = ItemOf(index);
    if (!item)
        return QVariant();
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return item->name;
        case 1:
            return item->width;
        case 2:
            return item->offset;
        default:
            break;
        }
    }
    if (role == Qt::ToolTipRole && index.column() == 0)
        return item->name;
    return QVariant();
}

QVariant SignalListHeader(int section, Qt::Orientation orientation, int role, const QString& thirdColumn)
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("Signal Name");
    case 1:
        return QStringLiteral("Width");
    case 2:
        return thirdColumn;
    default:
        return QString();
    }
}

QVariant InputTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return SignalListHeader(section, orientation, role, QStringLiteral("Offset"));
}

// ---------------------------------------------------------------------------

InputTree::InputTree(QWidget* parent) : QTreeView(parent)
{
    header()->setStretchLastSection(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &InputTree::ShowContextMenu);
}

void InputTree::Describe(SignalSelection& selection) const
{
    selection.fileId = fileId;
    selection.path = filePath;
    selection.SetColour(colour);
    selection.SetPrefix(prefix);
    selection.SetLabel(label);
}

void InputTree::SelectionOfAll(SignalSelection& selection) const
{
    if (!model())
        return;
    Describe(selection);
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (const RawSignalItem* item = InputTreeModel::ItemOf(model()->index(row, 0)))
            selection.Append(new SignalSelection::Signal{item->name, item->width, item->offset});
    }
}

void InputTree::SelectionOfSelected(SignalSelection& selection) const
{
    if (!selectionModel())
        return;
    Describe(selection);
    for (const QModelIndex& index : selectionModel()->selectedRows(0)) {
        if (const RawSignalItem* item = InputTreeModel::ItemOf(index))
            selection.Append(new SignalSelection::Signal{item->name, item->width, item->offset});
    }
}

QByteArray InputTree::Payload(const SignalSelection& selection)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << selection;
    return bytes;
}

void InputTree::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addSeparator();
    QAction* add = menu.addAction(QStringLiteral("Add Selected Signals"));
    add->setShortcut(QKeySequence());
    connect(add, &QAction::triggered, this, &InputTree::AddSelectedSignals);
    menu.exec(mapToGlobal(pos));
}

void InputTree::AddSelectedSignals()
{
    SignalSelection selection;
    SelectionOfSelected(selection);
    if (selection.Count() == 0)
        return;
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &InputTree::Cmd);
    SendMgCmd(&emitter, new MgCmdAddSignals(&selection), MgCmdWaitMode::Wait);
}

void InputTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragStart = event->pos();
    QTreeView::mousePressEvent(event);
}

void InputTree::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - dragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    SignalSelection selection;
    SelectionOfSelected(selection);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(MimeFormat), Payload(selection));
    mime->setText(QLatin1String(MimeText));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
    QTreeView::mouseMoveEvent(event);
    mouseReleaseEvent(event);
}

void InputTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
}
