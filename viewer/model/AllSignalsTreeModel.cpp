#include "AllSignalsTreeModel.h"

#include <QHash>
#include <QPair>

// The first child of each name under each node, while the tree is built:
// a level is found at once however many names share its parent (a dump may
// declare a million scopes side by side).
class AllSignalsTreeModel::Levels
{
public:
    SignalNameNode* Find(const SignalNameNode* parent, const QString& name) const
    {
        return first.value(qMakePair(parent, name), nullptr);
    }
    void Add(SignalNameNode* child)
    {
        const auto key = qMakePair(static_cast<const SignalNameNode*>(child->parent), child->name);
        if (!first.contains(key))
            first.insert(key, child);
    }

private:
    QHash<QPair<const SignalNameNode*, QString>, SignalNameNode*> first;
};

AllSignalsTreeModel::AllSignalsTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

AllSignalsTreeModel::~AllSignalsTreeModel() = default;

void AllSignalsTreeModel::AddPath(SignalNameNode* node, const QString& path, Levels& levels)
{
    auto add = [&node, &levels](const QString& name) {
        node->children.push_back(std::make_unique<SignalNameNode>(name, node, int(node->children.size())));
        levels.Add(node->children.back().get());
        return node->children.back().get();
    };
    int from = 0;
    for (;;) {
        const int slash = path.indexOf(QLatin1Char('/'), from);
        if (slash < 0) {
            add(path.mid(from));
            return;
        }
        const QString level = path.mid(from, slash - from);
        SignalNameNode* next = levels.Find(node, level);
        if (!next)
            next = add(level);
        node = next;
        from = slash + 1;
    }
}

void AllSignalsTreeModel::SetNames(const QStringList& names, bool list)
{
    beginResetModel();
    listView = list;
    root.children.clear();
    root.children.reserve(list ? size_t(names.size()) : 0);
    Levels levels;
    for (const QString& name : names) {
        if (listView)
            root.children.push_back(std::make_unique<SignalNameNode>(name, &root, int(root.children.size())));
        else
            AddPath(&root, name, levels);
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
    // The level before a leading "/" (names read from a VCD start with one)
    // has an empty name, and shows it as any level shows its name.
    const QString& name = Node(index)->name;
    if (shortNames) {
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            return name.mid(slash + 1);
    }
    return name;
}
