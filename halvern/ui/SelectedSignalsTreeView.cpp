#include "SelectedSignalsTreeView.h"

#include "HSignalAction.h"

SelectedSignalsTreeView::SelectedSignalsTreeView(QWidget* parent) : HSignalsTreeView(parent)
{
    Model()->SetHeaderLabels(
        {QStringLiteral("Signal Name"), QStringLiteral("Can trigger"), QStringLiteral("Width"), QStringLiteral("IP Name")});
    Model()->SetColumnIds({0, 6, 2, 5});
    Led()->SetImages({{QStringLiteral("Yes"), QStringLiteral("://resources/images/circle-32-green.png")},
                      {QStringLiteral("Selected"), QStringLiteral("://resources/images/circle-32-blue.png")},
                      {QStringLiteral("No"), QStringLiteral("://resources/images/circle-32-red.png")}});
    setItemDelegateForColumn(Model()->ColumnOfId(HSignalColumn::CanTrigger), Led());
    CompleteSetup();
}

bool SelectedSignalsTreeView::AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items)
{
    if (!HSignalsTreeView::AddItems(dropIndex, items))
        return false;
    ExpandToSignals(items);
    return true;
}

void SelectedSignalsTreeView::DropSignals(QObject* source, const QMimeData* data, const QPoint& pos)
{
    HSignalAction* action = Decode(source, data);
    if (!action)
        return;
    action->SetRunInGuiThread(true);
    if (action->SourceView() == HSignalView::All)
        action->SetType(HSignalActionType::Move);
    else if (action->SourceView() == HSignalView::Trigger)
        action->SetType(HSignalActionType::Return);
    if (action->Type() == 0) {
        delete action;
        return;
    }
    action->SetTargetView(HSignalView::Selected);
    action->SetDropIndex(indexAt(pos));
    EmitAction(action);
}
