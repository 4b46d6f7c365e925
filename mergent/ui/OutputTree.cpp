#include "OutputTree.h"

#include "InputTree.h"

#include "mergent/MgCmd.h"
#include "mergent/SignalSelection.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

QString OutputSignalItem::DisplayName() const
{
    return prefixOn ? prefix + QLatin1Char('/') + name : name;
}

OutputTreeModel::OutputTreeModel(OutputSignalItem* root, QObject* parent) : QAbstractItemModel(parent), root(root) {}

const QList<OutputSignalItem*>& OutputTreeModel::Items() const
{
    return root->children;
}

QByteArray OutputTreeModel::SignalKey(const OutputSignalItem& item)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(item.name.toUtf8());
    hash.addData(QByteArray::number(item.width));
    hash.addData(QByteArray::number(item.offset));
    hash.addData(item.sourceFile.toUtf8());
    return hash.result();
}

QModelIndex OutputTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const OutputSignalItem* owner = parent.isValid() ? static_cast<OutputSignalItem*>(parent.internalPointer()) : root;
    if (row < 0 || row >= owner->children.size())
        return QModelIndex();
    return createIndex(row, column, owner->children.at(row));
}

QModelIndex OutputTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    const OutputSignalItem* item = static_cast<OutputSignalItem*>(index.internalPointer());
    OutputSignalItem* owner = item->parent;
    if (!owner || owner == root || !owner->parent)
        return QModelIndex();
    return createIndex(owner->parent->children.indexOf(owner), 0, owner);
}

int OutputTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const OutputSignalItem* owner = parent.isValid() ? static_cast<OutputSignalItem*>(parent.internalPointer()) : root;
    return owner->children.size();
}

int OutputTreeModel::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant OutputTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const OutputSignalItem* item = static_cast<OutputSignalItem*>(index.internalPointer());
    const QString source = shortSourcePath ? QFileInfo(item->sourceFile).fileName() : item->sourceFile;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return item->DisplayName();
        if (index.column() == 1)
            return quint32(item->width);
        return source;
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return item->DisplayName();
        if (index.column() == 2)
            return source;
        return QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(int(Qt::AlignHCenter | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole:
        return item->colour.isValid() ? QVariant(item->colour) : QVariant();
    default:
        return QVariant();
    }
}

QVariant OutputTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return SignalListHeader(section, orientation, role, QStringLiteral("Source"));
}

void OutputTreeModel::Sort()
{
    std::stable_sort(root->children.begin(), root->children.end(), [](const OutputSignalItem* a, const OutputSignalItem* b) {
        return a->sourceId != b->sourceId ? a->sourceId < b->sourceId : a->offset < b->offset;
    });
}

void OutputTreeModel::AddSignals(const SignalSelection& selection)
{
    beginResetModel();
    for (int i = 0; i < selection.Count(); ++i) {
        const SignalSelection::Signal* s = selection.At(i);
        auto* item = new OutputSignalItem;
        item->sourceId = selection.fileId;
        item->name = s->name;
        item->width = qint32(s->width);
        item->offset = qint32(s->offset);
        item->sourceFile = selection.path;
        item->colour = selection.Colour();
        item->prefixOn = selection.Prefix();
        item->prefix = selection.Label();
        const QByteArray key = SignalKey(*item);
        if (keys.contains(key)) {
            delete item;
            continue;
        }
        item->parent = root;
        root->children.append(item);
        keys.insert(key);
    }
    Sort();
    endResetModel();
}

void OutputTreeModel::SetSignals(const QList<OutputSignalItem*>& items)
{
    beginResetModel();
    qDeleteAll(root->children);
    root->children.clear();
    keys.clear();
    for (OutputSignalItem* item : items) {
        item->parent = root;
        root->children.append(item);
        keys.insert(SignalKey(*item));
    }
    Sort();
    endResetModel();
}

void OutputTreeModel::SetShortSourcePath(bool on)
{
    beginResetModel();
    shortSourcePath = on;
    endResetModel();
}

bool OutputTreeModel::Handle(MgCmd* cmd)
{
    switch (cmd->Code()) {
    case MgCmdUpateColors::Type: {
        auto* c = static_cast<MgCmdUpateColors*>(cmd);
        beginResetModel();
        for (OutputSignalItem* item : qAsConst(root->children))
            if (item->sourceId == c->sourceId)
                item->colour = c->colour;
        endResetModel();
        break;
    }
    case MgCmdSetPrefix::Type: {
        auto* c = static_cast<MgCmdSetPrefix*>(cmd);
        beginResetModel();
        for (OutputSignalItem* item : qAsConst(root->children)) {
            if (item->sourceId == c->sourceId) {
                item->prefixOn = c->prefixOn;
                item->prefix = c->prefix;
            }
        }
        endResetModel();
        break;
    }
    case MgCmdRemoveSignals::Type: {
        auto* c = static_cast<MgCmdRemoveSignals*>(cmd);
        QStringList names = c->names;
        beginResetModel();
        for (int i = 0; i < root->children.size();) {
            OutputSignalItem* item = root->children.at(i);
            const bool matches = c->all || (item->sourceId == c->sourceId && (!c->hasNames || names.contains(item->name)));
            if (!matches) {
                ++i;
                continue;
            }
            if (c->hasNames)
                names.removeOne(item->name);
            keys.remove(SignalKey(*item));
            delete root->children.takeAt(i);
            if (c->hasNames && names.isEmpty())
                break;
        }
        endResetModel();
        break;
    }
    default:
        return false;
    }
    cmd->handled = true;
    return true;
}

// ---------------------------------------------------------------------------

OutputTree::OutputTree(QWidget* parent) : QTreeView(parent), root(new OutputSignalItem)
{
    root->name = QStringLiteral("ROOT");
    outputModel = new OutputTreeModel(root, this);
    setModel(outputModel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &OutputTree::ShowContextMenu);
}

OutputTree::~OutputTree()
{
    setModel(nullptr);
    delete outputModel;
    delete root;
}

void OutputTree::Emit(MgCmd* cmd)
{
    MgCmdEmit emitter;
    connect(&emitter, &MgCmdEmit::Cmd, this, &OutputTree::Cmd);
    SendMgCmd(&emitter, cmd, MgCmdWaitMode::NoWait);
}

void OutputTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        RemoveSelected();
    QTreeView::keyPressEvent(event);
}

void OutputTree::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addSeparator();
    QAction* selected = menu.addAction(QStringLiteral("Remove Selected Signals"));
    selected->setShortcut(QKeySequence());
    connect(selected, &QAction::triggered, this, &OutputTree::RemoveSelected);
    QAction* all = menu.addAction(QStringLiteral("Remove All Signals"));
    all->setShortcut(QKeySequence());
    connect(all, &QAction::triggered, this, &OutputTree::RemoveAll);
    menu.exec(mapToGlobal(pos));
}

void OutputTree::RemoveSelected()
{
    if (!selectionModel())
        return;
    QMap<qint32, QStringList> bySource;
    for (const QModelIndex& index : selectionModel()->selectedRows(0)) {
        const OutputSignalItem* item = static_cast<OutputSignalItem*>(index.internalPointer());
        bySource[item->sourceId].append(item->name);
    }
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it)
        Emit(new MgCmdRemoveSignals(it.key(), &it.value()));
}

void OutputTree::RemoveAll()
{
    Emit(new MgCmdRemoveSignals(true));
}

// ---------------------------------------------------------------------------

QLongLongValidator::QLongLongValidator(qint64 bottom, qint64 top, QObject* parent)
    : QValidator(parent), bottom(bottom), top(top)
{
}

QValidator::State QLongLongValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Intermediate;
    const QString simplified = input.simplified();
    if (simplified.startsWith(QLatin1Char('-')) && bottom >= 0)
        return Invalid;
    if (simplified.startsWith(QLatin1Char('+')) && top < 0)
        return Invalid;
    bool ok = false;
    const qint64 value = input.toLongLong(&ok, 10);
    return ok && value >= bottom && value <= top ? Acceptable : Invalid;
}
