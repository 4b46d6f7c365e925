// The item model of the remote file browser: a tree of unit files and
// folders under an invisible root whose only child is the HOME row, in four
// columns (name, size, read-only, modified), with tri-state check marks from
// HOME's grandchildren down. It never talks to the unit: when a check mark
// needs the contents of a folder it emits RequestGetFiles, and the owner
// lists the folder and announces the rows before the emission returns.
#pragma once

#include <QAbstractItemModel>

class DcRfmFileItem;

class DcRfmFileItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The root is not owned; the owner keeps it alive while the model lives.
    explicit DcRfmFileItemModel(DcRfmFileItem* root, QObject* parent = nullptr);
    ~DcRfmFileItemModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A check-state change on column 0 toggles the item whatever the value;
    // anything else is ignored. True in every case.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    DcRfmFileItem* Item(const QModelIndex& index) const;
    QModelIndex IndexOf(DcRfmFileItem* item) const;

    // Unchecked becomes checked, checked or partial becomes unchecked; the
    // state goes down the subtree (loading folders) and up the ancestors.
    void ToggleCheckState(const QModelIndex& index);
    void SetCheckStateRecursive(const QModelIndex& index, int state);
    void UpdateParentCheckState(const QModelIndex& index);
    void UpdateCheckStateFromChildren(const QModelIndex& index);

    // The row notifications, for the owner that changes the tree.
    void BeginRemoveRows(const QModelIndex& parent, int first, int last) { beginRemoveRows(parent, first, last); }
    void EndRemoveRows() { endRemoveRows(); }
    void BeginInsertRows(const QModelIndex& parent, int first, int last) { beginInsertRows(parent, first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginResetModel() { beginResetModel(); }
    void EndResetModel() { endResetModel(); }

Q_SIGNALS:
    // A folder without children has just been checked.
    void RequestGetFiles(QModelIndex index);

private:
    DcRfmFileItem* root;
};
