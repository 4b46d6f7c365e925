#include "MgTypes.h"

FusionSignalList& FusionSignalList::operator=(const FusionSignalList& other)
{
    if (&other != this) {
        Clear();
        ownsItems = true;
        CopyFrom(other);
    }
    return *this;
}

void FusionSignalList::Clear()
{
    if (ownsItems)
        qDeleteAll(items);
    items.clear();
}

void FusionSignalList::CopyFrom(const FusionSignalList& other)
{
    for (const FusionSignal* s : other.items)
        items.append(new FusionSignal(*s));
}

QMap<qint32, QString> FusionSignalList::FilesBySource() const
{
    QMap<qint32, QString> files;
    for (const FusionSignal* s : items)
        if (!files.contains(s->sourceId))
            files.insert(s->sourceId, s->rawInfoPath);
    return files;
}

FusionSignalList FusionSignalList::OfSource(qint32 sourceId) const
{
    FusionSignalList list;
    list.ownsItems = false;
    for (FusionSignal* s : items)
        if (s->sourceId == sourceId)
            list.items.append(s);
    return list;
}

QStringList FusionSignalList::Files() const
{
    QStringList files;
    for (const QString& path : FilesBySource())
        if (!files.contains(path))
            files.append(path);
    return files;
}

FusionSignalList FusionSignalList::OfFile(const QString& rawInfoPath) const
{
    FusionSignalList list;
    list.ownsItems = false;
    for (FusionSignal* s : items)
        if (s->rawInfoPath == rawInfoPath)
            list.items.append(s);
    return list;
}
