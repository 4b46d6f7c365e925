// A file or folder on a unit as the remote file pages list it: a tree of
// items with the entry's name, size, read-only flag and modification time,
// and a check state for choosing entries to download or remove.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct DcFileInfo
{
    qint64 size = 0;  // bytes
    bool readOnly = true;
    QDateTime modified;
};

class DcRfmFileItem
{
public:
    enum Type { Folder = 0, File = 1 };
    static constexpr int ColumnCount = 4;

    DcRfmFileItem(int type, const QString& name, const DcFileInfo& info = DcFileInfo(), int checkState = 0);
    // Deletes the whole subtree.
    ~DcRfmFileItem();
    DcRfmFileItem(const DcRfmFileItem&) = delete;
    DcRfmFileItem& operator=(const DcRfmFileItem&) = delete;

    // Sets the child's parent and appends it; the item owns it from then on.
    void AppendChild(DcRfmFileItem* child);
    // Null outside the list.
    DcRfmFileItem* Child(int index) const;
    int ChildCount() const { return children.size(); }
    // Position in the parent: 0 for the root, -1 when the parent does not
    // hold it.
    int Row() const;
    // Takes the child out without deleting it; false when it is no child.
    bool RemoveChild(DcRfmFileItem* child);
    void DeleteChildren();
    // Number of ancestors.
    int Depth() const;
    // The root gives an empty path, its children their bare names, deeper
    // items the parent's path, "/" and the name.
    QString Path() const;

    // Column 0 the name, 1 the size in decimal, 2 "true" or "false" for the
    // read-only flag, 3 the modification time in Qt's text-date form.
    QVariant Data(int column) const;
    static QVariant HeaderData(int column);

    // Depth first over the subtree from this item: unless filesOnly, a
    // fully checked folder adds its path and is not descended; a file with
    // check state 1 or 2 adds its path; everything else is descended.
    void CollectCheckedPaths(QStringList& paths, bool filesOnly) const;

    int type;
    QString name;
    DcFileInfo info;
    int checkState;
    DcRfmFileItem* parent = nullptr;

private:
    QList<DcRfmFileItem*> children;  // owned, in order
};
