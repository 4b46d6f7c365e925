// The item model of the all-signals browser: every signal name of the open
// database, as a tree of the levels named by "/" in the names (tree view)
// or as a flat list (list view), optionally showing only the part after
// the last "/" (short names).
#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <vector>

// One name of the tree: a signal when it has no children, else a level.
struct SignalNameNode
{
    explicit SignalNameNode(const QString& name, SignalNameNode* parent = nullptr, int row = 0)
        : parent(parent), name(name), row(row)
    {
    }
    // Row of this node in its parent's children.
    int Row() const { return row; }

    SignalNameNode* parent;
    std::vector<std::unique_ptr<SignalNameNode>> children;
    QString name;
    int row;
};

class AllSignalsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit AllSignalsTreeModel(QObject* parent = nullptr);
    ~AllSignalsTreeModel() override;

    // Rebuilds the nodes from the names, in their order.
    void SetNames(const QStringList& names, bool listView);
    void SetShortNames(bool value);
    bool ListView() const { return listView; }
    bool ShortNames() const { return shortNames; }
    const SignalNameNode* Node(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    class Levels;
    // Adds name under node: up to the first "/" it names a level, shared
    // with an earlier name of the same level (found in levels).
    static void AddPath(SignalNameNode* node, const QString& path, Levels& levels);

    SignalNameNode root{QStringLiteral("ROOT item")};
    bool listView = false;
    bool shortNames = false;
};
