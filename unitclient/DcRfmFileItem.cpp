#include "DcRfmFileItem.h"

DcRfmFileItem::DcRfmFileItem(int type, const QString& name, const DcFileInfo& info, int checkState)
    : type(type), name(name), info(info), checkState(checkState)
{
}

DcRfmFileItem::~DcRfmFileItem()
{
    DeleteChildren();
}

void DcRfmFileItem::AppendChild(DcRfmFileItem* child)
{
    if (!child || child == this)
        return;
    if (child->parent && child->parent != this)
        child->parent->RemoveChild(child);
    child->parent = this;
    if (!children.contains(child))
        children.append(child);
}

DcRfmFileItem* DcRfmFileItem::Child(int index) const
{
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

int DcRfmFileItem::Row() const
{
    if (!parent)
        return 0;
    return parent->children.indexOf(const_cast<DcRfmFileItem*>(this));
}

bool DcRfmFileItem::RemoveChild(DcRfmFileItem* child)
{
    if (!children.removeOne(child))
        return false;
    child->parent = nullptr;
    return true;
}

void DcRfmFileItem::DeleteChildren()
{
    const QList<DcRfmFileItem*> gone = children;
    children.clear();
    qDeleteAll(gone);
}

int DcRfmFileItem::Depth() const
{
    int depth = 0;
    for (const DcRfmFileItem* item = parent; item; item = item->parent)
        ++depth;
    return depth;
}

QString DcRfmFileItem::Path() const
{
    if (!parent)
        return QString();
    if (!parent->parent)
        return name;
    return parent->Path() + QLatin1Char('/') + name;
}

QVariant DcRfmFileItem::Data(int column) const
{
    switch (column) {
    case 0:
        return name;
    case 1:
        return QString::number(info.size);
    case 2:
        return info.readOnly ? QStringLiteral("true") : QStringLiteral("false");
    case 3:
        return info.modified.toString(Qt::TextDate);
    default:
        return QVariant();
    }
}

QVariant DcRfmFileItem::HeaderData(int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("Name");
    case 1:
        return QStringLiteral("Size");
    case 2:
        return QStringLiteral("Read Only");
    case 3:
        return QStringLiteral("Modified");
    default:
        return QVariant();
    }
}

void DcRfmFileItem::CollectCheckedPaths(QStringList& paths, bool filesOnly) const
{
    if (type == Folder && !filesOnly && checkState == Qt::Checked) {
        paths.append(Path());
        return;
    }
    if (type == File && (checkState == Qt::PartiallyChecked || checkState == Qt::Checked)) {
        paths.append(Path());
        return;
    }
    for (const DcRfmFileItem* child : children)
        child->CollectCheckedPaths(paths, filesOnly);
}
