#include "AllSignalsTreeModel.h"

int SignalNameNode::Row() const
{
    if (!parent)
        return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return int(i);
    return 0;
}

AllSignalsTreeModel::AllSignalsTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

AllSignalsTreeModel::~AllSignalsTreeModel() = default;

void AllSignalsTreeModel::AddPath(SignalNameNode* node, const QString& path)
{
    QString name = path;
    for (;;) {
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            node->children.push_back(std::make_unique<SignalNameNode>(name, node));
            return;
        }
        const QString level = name.left(slash);
        SignalNameNode* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name == level) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            node->children.push_back(std::make_unique<SignalNameNode>(level, node));
            next = node->children.back().get();
        }
        node = next;
        name = name.mid(slash + 1);
    }
}

void AllSignalsTreeModel::SetNames(const QStringList& names, bool list)
{
    beginResetModel();
    listView = list;
    root.children.clear();
    for (const QString& name : names) {
        if (listView)
            root.children.push_back(std::make_unique<SignalNameNode>(name, &root));
        else
            AddPath(&root, name);
    }
    endResetModel();
}

void AllSignalsTreeModel::SetShortNames(bool value)
{
    beginResetModel();
    shortNames = value;
    endResetModel();
}

const SignalNameNode* AllSignalsTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<const SignalNameNode*>(index.internalPointer()) : &root;
}

QModelIndex AllSignalsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const SignalNameNode* node = Node(parent);
    if (size_t(row) >= node->children.size())
        return QModelIndex();
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex AllSignalsTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const SignalNameNode* up = Node(child)->parent;
    if (!up || up == &root)
        return QModelIndex();
    return createIndex(up->Row(), 0, const_cast<SignalNameNode*>(up));
}

int AllSignalsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(Node(parent)->children.size());
}

int AllSignalsTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant AllSignalsTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const SignalNameNode* node = Node(index);
    const QString& name = node->name;
    // The level before a leading "/" (names read from a VCD start with one)
    // has no name of its own: it shows as the "/" that made it.
    if (name.isEmpty() && !node->children.empty())
        return QStringLiteral("/");
    if (shortNames) {
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            return name.mid(slash + 1);
    }
    return name;
}
