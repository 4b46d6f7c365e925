#include "HSignalAction.h"

#include <QMimeData>

namespace {
void WriteItems(QDataStream& out, const HSignalsTreeViewItemList& items)
{
    out << qint32(items.size());
    for (const HSignalsTreeViewItem* item : items)
        out << qint64(quintptr(item));
}

bool ReadItems(QDataStream& in, HSignalsTreeViewItemList& items)
{
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return false;
    for (qint32 i = 0; i < count; ++i) {
        qint64 address = 0;
        in >> address;
        if (in.status() != QDataStream::Ok)
            return false;
        items.append(reinterpret_cast<HSignalsTreeViewItem*>(quintptr(address)));
    }
    return true;
}
}  // namespace

QDataStream& operator<<(QDataStream& out, const HSignalAction& action)
{
    out << qint32(action.Type()) << action.sourceView << action.targetView;
    WriteItems(out, action.items);
    WriteItems(out, action.deselectedItems);
    return out;
}

QDataStream& operator>>(QDataStream& in, HSignalAction& action)
{
    qint32 type = 0;
    in >> type >> action.sourceView >> action.targetView;
    action.SetType(type);
    if (ReadItems(in, action.items))
        ReadItems(in, action.deselectedItems);
    return in;
}

QByteArray HSignalAction::Encode(const HSignalAction& action)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << action;
    return bytes;
}

bool HSignalAction::Decode(const QMimeData* data, HSignalAction& action)
{
    if (!data || !data->hasFormat(MimeFormat()))
        return false;
    QDataStream in(data->data(MimeFormat()));
    in >> action;
    return in.status() == QDataStream::Ok;
}
