#include "AllSignalsTree.h"

#include "viewer/model/AllSignalsTreeModel.h"
#include "DragOverlay.h"
#include "viewer/model/UserAction.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QSet>

const QString AllSignalsTree::AddSignalsMime = QStringLiteral("Syrinth_v2/Waves/AddSignals");

AllSignalsTreeFilter::AllSignalsTreeFilter(QTreeView* view, QObject* parent)
    : QSortFilterProxyModel(parent), view(view)
{
}

void AllSignalsTreeFilter::SetFilter(const QString& text)
{
    filter = text;
    // Filtered anew as a whole: a change row range by row range costs the
    // view a pass over its rows each, and a filter on a million signals
    // keeps or drops rows in many ranges.
    invalidate();
    if (!view)
        return;
    // Open again what the user had open and the filter still shows.
    for (const QPersistentModelIndex& source : qAsConst(expanded)) {
        if (!source.isValid())
            continue;
        const QModelIndex shown = mapFromSource(source);
        if (shown.isValid())
            view->expand(shown);
    }
}

void AllSignalsTreeFilter::Expanded(const QModelIndex& proxyIndex)
{
    const QModelIndex source = mapToSource(proxyIndex);
    if (source.isValid())
        expanded.insert(QPersistentModelIndex(source));
}

void AllSignalsTreeFilter::Collapsed(const QModelIndex& proxyIndex)
{
    expanded.remove(QPersistentModelIndex(mapToSource(proxyIndex)));
}

bool AllSignalsTreeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (filter.isEmpty())
        return true;
    return Matches(sourceModel()->index(sourceRow, 0, sourceParent));
}

bool AllSignalsTreeFilter::Matches(const QModelIndex& sourceIndex) const
{
    const auto* names = static_cast<const AllSignalsTreeModel*>(sourceModel());
    if (names->Node(sourceIndex)->name.contains(filter, Qt::CaseSensitive))
        return true;
    const int rows = names->rowCount(sourceIndex);
    for (int row = 0; row < rows; ++row)
        if (Matches(names->index(row, 0, sourceIndex)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------

namespace {

// The full name of a signal node: its levels, each followed by "/", then
// its own name.
QString FullName(const SignalNameNode* node)
{
    QString name = node->name;
    for (const SignalNameNode* up = node->parent; up && up->parent; up = up->parent)
        name = up->name + QLatin1Char('/') + name;
    return name;
}

void CollectSignals(const SignalNameNode* node, QStringList& out, QSet<QString>& taken)
{
    if (node->children.empty()) {
        const QString name = FullName(node);
        if (!taken.contains(name)) {
            taken.insert(name);
            out.append(name);
        }
        return;
    }
    for (const auto& child : node->children)
        CollectSignals(child.get(), out, taken);
}

UserActionDragAndDrop* DragAction()
{
    return new UserActionDragAndDrop(UserActionSource::NameColumn, UserActionType::DragAndDrop,
                                     UserActionThread::Gui);
}

}  // namespace

AllSignalsTree::AllSignalsTree(QWidget* parent)
    : QTreeView(parent), nameModel(new AllSignalsTreeModel(this)), proxy(new AllSignalsTreeFilter(this, this))
{
    proxy->setSourceModel(nameModel);
    setModel(proxy);
    setHeaderHidden(true);
    // Every row is one line of text: the view need not ask each of a great
    // many rows for its height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    connect(this, &QTreeView::expanded, proxy, &AllSignalsTreeFilter::Expanded);
    connect(this, &QTreeView::collapsed, proxy, &AllSignalsTreeFilter::Collapsed);
}

AllSignalsTree::~AllSignalsTree() = default;

void AllSignalsTree::Reload(SdfIntf* sdf)
{
    QStringList read;
    if (sdf) {
        for (const SdfSignal* signal : sdf->Signals())
            read.append(signal->name);
    }
    SetSignalNames(read);
}

void AllSignalsTree::SetSignalNames(const QStringList& signalNames)
{
    names = signalNames;
    Rebuild();
}

void AllSignalsTree::SetFilter(const QString& text)
{
    proxy->SetFilter(text);
}

void AllSignalsTree::SetViewType(int type)
{
    viewType = type;
    Rebuild();
}

void AllSignalsTree::SetShortNames(bool value)
{
    proxy->ForgetExpanded();
    nameModel->SetShortNames(value);
}

void AllSignalsTree::Rebuild()
{
    proxy->ForgetExpanded();
    nameModel->SetNames(names, viewType != 0);
}

QStringList AllSignalsTree::SelectedSignalNames() const
{
    QStringList out;
    QSet<QString> taken;
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    for (const QModelIndex& index : selected) {
        const QModelIndex source = proxy->mapToSource(index);
        if (source.isValid())
            CollectSignals(nameModel->Node(source), out, taken);
    }
    return out;
}

void AllSignalsTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPosition = event->pos();
        pressed = true;
    }
    QTreeView::mousePressEvent(event);
}

void AllSignalsTree::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !pressed)
        return;
    if ((event->pos() - pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed = false;
    StartDrag(event);
}

void AllSignalsTree::StartDrag(QMouseEvent* event)
{
    auto* start = DragAction();
    start->startExternalDrag = true;
    Q_EMIT UserActionEvent(start);

    auto* mime = new QMimeData;
    mime->setData(AddSignalsMime, SelectedSignalNames().join(QLatin1Char('\n')).toLatin1());
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    QPixmap empty(1, 1);
    empty.fill(Qt::transparent);
    DragOverlay::SetDragPixmap(drag, empty, QPoint(empty.width() / 2, empty.height() / 2));
    drag->exec(Qt::CopyAction);
    DragOverlay::Hide();
    delete drag;

    auto* stop = DragAction();
    stop->stopExternalDrag = true;
    Q_EMIT UserActionEvent(stop);

    // The view saw the press but not its release: end its pressed state.
    QTreeView::mouseMoveEvent(event);
    QMouseEvent release(QEvent::MouseButtonRelease, event->localPos(), event->windowPos(), event->screenPos(),
                        Qt::LeftButton, Qt::NoButton, event->modifiers());
    QTreeView::mouseReleaseEvent(&release);
}

void AllSignalsTree::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void AllSignalsTree::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}
