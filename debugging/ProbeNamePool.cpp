#include "ProbeNamePool.h"

#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

ProbeNamePool::ProbeNamePool(CfgDBProbesDictionary* dictionary, CfgDBDataGroup* group)
    : dictionary(dictionary), group(group)
{
}

void ProbeNamePool::SetNames(QVector<ProbeNameEntry> names)
{
    wanted = std::move(names);
}

void ProbeNamePool::Update()
{
    if (!dictionary || !group)
        return;
    // resize keeps the capacity: the records are reused, not reallocated.
    current.resize(0);
    for (const CfgDBCaptureUnitSignal* signal : group->Signals()) {
        ProbeNameEntry entry;
        entry.name = signal->Probe() ? signal->Probe()->Name() : QString();
        entry.width = signal->ProbeWidth();
        entry.trigger = signal->Trigger();
        current.append(entry);
    }
    while (group->NrOfSignals() > 0)
        group->RemoveSignalAt(0);
    for (const ProbeNameEntry& entry : wanted) {
        CfgDBProbe* probe = dictionary->AddProbe(entry.name, entry.width);
        auto* signal = new CfgDBCaptureUnitSignal(probe);
        signal->SetTrigger(entry.trigger);
        group->AddSignal(signal);
    }
}
