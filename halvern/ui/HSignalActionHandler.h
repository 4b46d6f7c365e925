// Carries out the signal actions of the three signal views, the trigger
// equation toolbar and the window: moves signals between the lists, keeps
// the signals' selected flags and trigger records in step with them, and
// keeps two rules: a capture unit records one data group at a time, and all
// trigger signals come from one capture unit. Holds no state between
// actions: everything lives in the records' flags and the views' models.
#pragma once

#include "halvern/HActionQueue.h"
#include "halvern/ui/HSignalsTreeViewModel.h"

#include <QList>

class HIpList;
class HSignal;
class HSignalAction;
class HSignalsTreeView;
class HSignalsTreeViewFilter;

class HSignalActionHandler : public HActionSink
{
public:
    HSignalActionHandler() = default;
    HSignalActionHandler(HIpList* ipList, HSignalsTreeViewFilter* allFilter, HSignalsTreeViewFilter* selectedFilter,
                         HSignalsTreeViewFilter* triggerFilter, HSignalsTreeView* allView,
                         HSignalsTreeView* selectedView, HSignalsTreeView* triggerView);
    // The window fills an empty handler once its views exist.
    void Init(HIpList* ipList, HSignalsTreeViewFilter* allFilter, HSignalsTreeViewFilter* selectedFilter,
              HSignalsTreeViewFilter* triggerFilter, HSignalsTreeView* allView, HSignalsTreeView* selectedView,
              HSignalsTreeView* triggerView);

    // Types 128 to 137; any other action is left undone for the next
    // handler. Types 128-136 run on the GUI thread, 137 on any.
    void Handle(HAction* action) override;

    void UpdateTriggerCaptureUnit();
    void RestoreAvailability();
    void SetSignalsTrigger(bool flag, const QList<HSignal*>& signalList);

    void MoveSignals(HSignalAction* action);
    void ReturnSignals(HSignalAction* action);
    void DeleteSignals(HSignalAction* action);
    void SetTriggersEnabled(HSignalAction* action);
    void UpdateAvailability(HSignalAction* action);
    void RestoreSignalsLayout();
    // Empties the action's items when one of them cannot trigger.
    static void CheckTriggerCaptureUnit(HSignalAction* action);

private:
    HSignalsTreeView* ViewOfKind(int kind) const;
    // Takes the action's rows out of its source list (and a selected
    // signal out of the trigger list); deselect clears their selected flag
    // in "All Signals".
    void TakeOut(HSignalAction* action, bool deselect, bool dropSelectedTriggers);

    HIpList* ipList = nullptr;
    HSignalsTreeViewFilter* allFilter = nullptr;
    HSignalsTreeViewFilter* selectedFilter = nullptr;
    HSignalsTreeViewFilter* triggerFilter = nullptr;
    HSignalsTreeView* allView = nullptr;
    HSignalsTreeView* selectedView = nullptr;
    HSignalsTreeView* triggerView = nullptr;
};
