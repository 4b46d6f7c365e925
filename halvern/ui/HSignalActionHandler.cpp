#include "HSignalActionHandler.h"

#include "HSignalAction.h"
#include "HSignalsTreeView.h"
#include "HSignalsTreeViewFilter.h"

#include "halvern/HProjectItems.h"
#include "halvern/HSignal.h"
#include "halvern/HTrigger.h"
#include "halvern/HalvernSettings.h"

#include <QComboBox>

namespace {
HCaptureUnit* UnitOf(const HSignal* signal)
{
    return signal && signal->DataGroup() ? signal->DataGroup()->CaptureUnit() : nullptr;
}

QList<HSignal*> SignalsOf(const HSignalsTreeViewItemList& items)
{
    QList<HSignal*> list;
    for (const HSignalsTreeViewItem* item : items)
        item->CollectSignals(list);
    return list;
}

bool HoldsSelectedSignal(const HCaptureUnit* unit)
{
    for (const HDataGroup* group : unit->DataGroups()) {
        for (const HSignal* signal : group->Signals().Items()) {
            if (signal->Selected())
                return true;
        }
    }
    return false;
}

// Only the rows the view still has: an action queued earlier may name rows
// that an action before it removed.
HSignalsTreeViewItemList StillShown(const HSignalsTreeView* view, const HSignalsTreeViewItemList& items)
{
    HSignalsTreeViewItemList kept;
    for (HSignalsTreeViewItem* item : items) {
        if (view && view->HasItem(item))
            kept.append(item);
    }
    return kept;
}
}  // namespace

HSignalActionHandler::HSignalActionHandler(HIpList* ipList, HSignalsTreeViewFilter* allFilter,
                                           HSignalsTreeViewFilter* selectedFilter,
                                           HSignalsTreeViewFilter* triggerFilter, HSignalsTreeView* allView,
                                           HSignalsTreeView* selectedView, HSignalsTreeView* triggerView)
{
    Init(ipList, allFilter, selectedFilter, triggerFilter, allView, selectedView, triggerView);
}

void HSignalActionHandler::Init(HIpList* ipList, HSignalsTreeViewFilter* allFilter,
                                HSignalsTreeViewFilter* selectedFilter, HSignalsTreeViewFilter* triggerFilter,
                                HSignalsTreeView* allView, HSignalsTreeView* selectedView,
                                HSignalsTreeView* triggerView)
{
    this->ipList = ipList;
    this->allFilter = allFilter;
    this->selectedFilter = selectedFilter;
    this->triggerFilter = triggerFilter;
    this->allView = allView;
    this->selectedView = selectedView;
    this->triggerView = triggerView;
}

HSignalsTreeView* HSignalActionHandler::ViewOfKind(int kind) const
{
    switch (kind) {
    case HSignalView::All:
        return allView;
    case HSignalView::Selected:
        return selectedView;
    case HSignalView::Trigger:
        return triggerView;
    default:
        return nullptr;
    }
}

void HSignalActionHandler::Handle(HAction* action)
{
    const qint32 type = action->Type();
    if (type < HActionType::SignalFirst || type > HActionType::SignalLast)
        return;
    if (!allView || !selectedView || !triggerView)
        return;
    if (type == HSignalActionType::RestoreLayout) {
        // The load sends it as a plain action.
        RestoreSignalsLayout();
        action->SetDone(true);
        return;
    }
    auto* signalAction = dynamic_cast<HSignalAction*>(action);
    if (!signalAction)
        return;
    if (type != HSignalActionType::CheckTriggerUnit) {
        const HSignalsTreeView* source = ViewOfKind(signalAction->SourceView());
        signalAction->SetItems(StillShown(source, signalAction->Items()));
        signalAction->SetDeselectedItems(StillShown(source, signalAction->DeselectedItems()));
    }
    switch (type) {
    case HSignalActionType::Move:
        MoveSignals(signalAction);
        break;
    case HSignalActionType::Return:
        ReturnSignals(signalAction);
        break;
    case HSignalActionType::Delete:
        DeleteSignals(signalAction);
        break;
    case HSignalActionType::EnableTriggers:
    case HSignalActionType::DisableTriggers:
        SetTriggersEnabled(signalAction);
        break;
    case HSignalActionType::Highlight:
        UpdateAvailability(signalAction);
        break;
    case HSignalActionType::CheckTriggerUnit:
        CheckTriggerCaptureUnit(signalAction);
        break;
    default:
        return;
    }
    action->SetDone(true);
}

void HSignalActionHandler::SetSignalsTrigger(bool flag, const QList<HSignal*>& signalList)
{
    for (HSignal* signal : signalList)
        signal->SetTrigger(flag);
}

void HSignalActionHandler::MoveSignals(HSignalAction* action)
{
    const HSignalsTreeViewItemList items = action->Items();
    if (items.isEmpty())
        return;
    const int source = action->SourceView();
    const int target = action->TargetView();
    if (source == HSignalView::All && target == HSignalView::Selected) {
        selectedView->AddItems(action->DropIndex(), items);
        allView->SetSignalsSelected(true, SignalsOf(items));
        allView->Proxy()->invalidate();
        return;
    }
    if (source != HSignalView::Selected || target != HSignalView::Trigger)
        return;
    HSignalsTreeViewItemList kept;
    for (HSignalsTreeViewItem* item : items) {
        if (item->Signal() && item->Signal()->DataOnly() == 0)
            kept.append(item);
    }
    if (!kept.isEmpty()) {
        const HIp* ip = UnitOf(kept.first()->Signal()) ? UnitOf(kept.first()->Signal())->Ip() : nullptr;
        for (int i = kept.size() - 1; i >= 0; --i) {
            const HCaptureUnit* unit = UnitOf(kept.at(i)->Signal());
            if (!unit || unit->Ip() != ip)
                kept.removeAt(i);
        }
    }
    const QList<HCaptureUnit*> triggerUnits = triggerView->CaptureUnits();
    if (!triggerUnits.isEmpty())
        HSignalsTreeView::KeepCaptureUnitItems(triggerUnits.first(), kept);
    if (!triggerView->AddItems(action->DropIndex(), kept))
        return;
    SetSignalsTrigger(true, SignalsOf(kept));
    UpdateTriggerCaptureUnit();
}

void HSignalActionHandler::ReturnSignals(HSignalAction* action)
{
    // Dragged back out: out of the lists after the source, and the trigger
    // records go.
    TakeOut(action, action->TargetView() == HSignalView::All, true);
}

void HSignalActionHandler::DeleteSignals(HSignalAction* action)
{
    // Deleted from the selected list the signals keep their trigger
    // records; from the trigger list they lose them.
    TakeOut(action, true, false);
}

void HSignalActionHandler::TakeOut(HSignalAction* action, bool deselect, bool dropSelectedTriggers)
{
    const HSignalsTreeViewItemList items = action->Items();
    const QList<HSignal*> signalList = SignalsOf(items);
    HSignalsTreeView* source = ViewOfKind(action->SourceView());
    if (!source)
        return;
    if (source == selectedView) {
        triggerView->RemoveSignals(signalList);
        if (deselect) {
            allView->SetSignalsSelected(false, signalList);
            allView->Proxy()->invalidate();
        }
        RestoreAvailability();
    }
    if (source == triggerView || (source == selectedView && dropSelectedTriggers))
        SetSignalsTrigger(false, signalList);
    source->RemoveItems(items);
    UpdateTriggerCaptureUnit();
}

void HSignalActionHandler::SetTriggersEnabled(HSignalAction* action)
{
    if (action->SourceView() != HSignalView::Trigger)
        return;
    const bool on = action->Type() == HSignalActionType::EnableTriggers;
    HSignalsTreeViewItemList touched;
    std::function<void(HSignalsTreeViewItem*)> walk = [&](HSignalsTreeViewItem* item) {
        if (item->Signal() && item->Signal()->HasTrigger() && !touched.contains(item))
            touched.append(item);
        for (int row = 0; row < item->ChildCount(); ++row)
            walk(item->Child(row));
    };
    for (HSignalsTreeViewItem* item : action->Items())
        walk(item);
    if (on) {
        // The bus rule holds for the toolbar too: the rows switched on now
        // count against the ones already on.
        HSignalsTreeViewItemList switchedOn;
        for (HSignalsTreeViewItem* item : touched) {
            if (!item->Signal()->GetTrigger()->Enabled())
                switchedOn.append(item);
        }
        if (!switchedOn.isEmpty() && !triggerView->CheckTriggerConfiguration(&switchedOn, true))
            return;
    }
    for (HSignalsTreeViewItem* item : touched) {
        item->Signal()->GetTrigger()->SetEnabled(on);
        triggerView->ItemChanged(item);
    }
}

void HSignalActionHandler::UpdateAvailability(HSignalAction* action)
{
    // 1. Capture units released by the rows no longer highlighted.
    QList<HDataGroup*> groups;
    for (HSignal* signal : SignalsOf(action->DeselectedItems())) {
        if (signal->DataGroup() && !groups.contains(signal->DataGroup()))
            groups.append(signal->DataGroup());
    }
    QList<HCaptureUnit*> releasedUnits;
    for (HDataGroup* group : groups) {
        if (group->CaptureUnit() && !releasedUnits.contains(group->CaptureUnit()))
            releasedUnits.append(group->CaptureUnit());
    }
    QList<HCaptureUnit*> highlightedUnits;
    HSignalsTreeViewItemList highlighted;
    allView->SelectedLeafItems(highlighted);
    for (HSignal* signal : SignalsOf(highlighted)) {
        if (UnitOf(signal) && !highlightedUnits.contains(UnitOf(signal)))
            highlightedUnits.append(UnitOf(signal));
    }
    QList<HDataGroup*> released;
    for (HCaptureUnit* unit : releasedUnits) {
        if (HoldsSelectedSignal(unit) || highlightedUnits.contains(unit))
            continue;
        released.append(unit->DataGroups());
    }
    allView->SetDataGroupsAvailable(released, true);

    // 2. Units newly used: the first data group met in the walk is chosen.
    QHash<HCaptureUnit*, QString> chosen;
    QList<HCaptureUnit*> usedUnits;
    QList<HDataGroup*> rejected;
    for (HSignal* signal : SignalsOf(action->Items())) {
        HDataGroup* group = signal->DataGroup();
        HCaptureUnit* unit = UnitOf(signal);
        if (!group || !unit)
            continue;
        if (!chosen.contains(unit))
            chosen.insert(unit, group->Name());
        if (chosen.value(unit) == group->Name()) {
            if (!usedUnits.contains(unit))
                usedUnits.append(unit);
        } else if (!rejected.contains(group)) {
            rejected.append(group);
        }
    }
    // 3. and 4. The other groups of a used unit become not available.
    QList<HDataGroup*> unavailable = rejected;
    for (HCaptureUnit* unit : usedUnits) {
        for (HDataGroup* group : unit->DataGroups()) {
            if (group->Name() != chosen.value(unit) && !unavailable.contains(group))
                unavailable.append(group);
        }
    }
    allView->SetDataGroupsAvailable(unavailable, false);
}

void HSignalActionHandler::RestoreSignalsLayout()
{
    const QList<QPair<int, HSignalsTreeViewFilter*>> panels{{0, allFilter}, {1, selectedFilter}};
    for (const auto& panel : panels) {
        HSignalsTreeViewFilter* filter = panel.second;
        if (!filter)
            continue;
        const int viewType = ReadSignalViewType(panel.first);
        const int expandState = ReadTreeExpandState(panel.first);
        if (viewType != -1)
            filter->ViewTypeComboBox()->setCurrentIndex(viewType);
        if (filter->ViewTypeComboBox()->currentIndex() == 0) {
            if (expandState == 1)
                filter->on_expandAll_pushButton_clicked();
            else if (expandState == 0)
                filter->on_collapseAll_pushButton_clicked();
        }
    }
}

void HSignalActionHandler::CheckTriggerCaptureUnit(HSignalAction* action)
{
    for (const HSignalsTreeViewItem* item : action->Items()) {
        const HCaptureUnit* unit = UnitOf(item->Signal());
        if (unit && !unit->CanTrigger()) {
            action->SetItems({});
            return;
        }
    }
}

void HSignalActionHandler::UpdateTriggerCaptureUnit()
{
    if (!triggerView || !selectedView || !ipList)
        return;
    const QList<HCaptureUnit*> units = triggerView->CaptureUnits();
    selectedView->SetTriggerCaptureUnit(ipList->Items(), units.value(0));
}

void HSignalActionHandler::RestoreAvailability()
{
    if (!ipList || !allView)
        return;
    QList<HCaptureUnit*> free;
    for (HIp* ip : ipList->Items()) {
        for (HCaptureUnit* unit : ip->CaptureUnits()) {
            if (!HoldsSelectedSignal(unit))
                free.append(unit);
        }
    }
    allView->SetCaptureUnitsAvailable(free, true);
}
