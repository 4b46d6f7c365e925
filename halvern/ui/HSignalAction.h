// The action the signal views send when the user moves, removes, enables or
// highlights signals; HSignalActionHandler carries it out. It refers to the
// rows of the views' models and owns none of them.
#pragma once

#include "halvern/HAction.h"
#include "halvern/ui/HSignalsTreeViewModel.h"

#include <QModelIndex>

class QMimeData;

// The signal action types. Their values travel inside drag data: fixed.
namespace HSignalActionType {
enum : qint32 {
    Move = 128,
    Return = 130,
    Delete = 131,
    EnableTriggers = 132,
    DisableTriggers = 133,
    Highlight = 135,
    RestoreLayout = 136,
    CheckTriggerUnit = 137
};
}

// The view kinds.
namespace HSignalView {
enum : qint32 { All = 0, Selected = 1, Trigger = 2 };
}

class HSignalAction : public HAction
{
public:
    explicit HSignalAction(qint32 type = 0) : HAction(type) {}

    qint32 SourceView() const { return sourceView; }
    void SetSourceView(qint32 value) { sourceView = value; }
    qint32 TargetView() const { return targetView; }
    void SetTargetView(qint32 value) { targetView = value; }
    HSignalsTreeViewItemList Items() const { return items; }
    void SetItems(const HSignalsTreeViewItemList& value) { items = value; }
    HSignalsTreeViewItemList DeselectedItems() const { return deselectedItems; }
    void SetDeselectedItems(const HSignalsTreeViewItemList& value) { deselectedItems = value; }
    QModelIndex DropIndex() const { return dropIndex; }
    void SetDropIndex(const QModelIndex& value) { dropIndex = value; }

    // The drag payload: type, source, target, the items and the deselected
    // items as addresses within this program. Reading appends to the lists;
    // the addresses are not checked here (see HSignalsTreeView's drop
    // decoding, which keeps only rows of the dragging view).
    friend QDataStream& operator<<(QDataStream& out, const HSignalAction& action);
    friend QDataStream& operator>>(QDataStream& in, HSignalAction& action);

    // The MIME format and the marker text of a signal drag.
    static QString MimeFormat() { return QStringLiteral("Signal action"); }
    static QString MimeText() { return QStringLiteral("Halvern/AllSignalsTable/Signals"); }
    static QByteArray Encode(const HSignalAction& action);
    // False when the data holds no payload or a truncated one.
    static bool Decode(const QMimeData* data, HSignalAction& action);

private:
    qint32 sourceView = -1;
    qint32 targetView = -1;
    HSignalsTreeViewItemList items;
    HSignalsTreeViewItemList deselectedItems;
    QModelIndex dropIndex;
};
