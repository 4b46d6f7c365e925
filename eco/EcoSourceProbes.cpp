#include "EcoSourceProbes.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"

EcoSourceDataGroup::~EcoSourceDataGroup()
{
    DeleteProbes();
}

int EcoSourceDataGroup::TriggerWidth() const
{
    int width = 0;
    for (const EcoSourceProbe* probe : probes)
        if (probe->type == EcoDataAndTrigger || probe->type == EcoTriggerOnly)
            width += probe->width;
    return width;
}

int EcoSourceDataGroup::DataOnlyWidth() const
{
    int width = 0;
    for (const EcoSourceProbe* probe : probes)
        if (probe->type == EcoDataOnly)
            width += probe->width;
    return width;
}

QStringList EcoSourceDataGroup::BitNames(bool expand) const
{
    QStringList names;
    for (const EcoSourceProbe* probe : probes) {
        if (expand)
            names << ProbeBitNames(probe->name, probe->width);
        else
            names << probe->name;
    }
    return names;
}

void EcoSourceDataGroup::DeleteProbes()
{
    qDeleteAll(probes);
    probes.clear();
}

EcoSourceCaptureUnit::~EcoSourceCaptureUnit()
{
    qDeleteAll(dataGroups);
}

EcoSourceProbes::~EcoSourceProbes()
{
    Clear();
}

void EcoSourceProbes::Clear()
{
    qDeleteAll(captureUnits);
    captureUnits.clear();
    ipInstanceName.clear();
    insertionNumber = 0;
    valid = false;
}

void EcoSourceProbes::Build(const CfgDB* project)
{
    Clear();
    if (!project)
        return;
    const CfgDBCoreInsertion* core = project->CoreInsertion();
    ipInstanceName = core->RunInsertion()->IpInstanceName();
    insertionNumber = core->RunInsertion()->InstanceNumber();
    const CfgDBCaptureUnits* units = core->CaptureUnits();
    for (int cu = 0; cu < units->Count(); ++cu) {
        const CfgDBCaptureUnit* unit = units->CaptureUnitAt(cu);
        auto* sourceUnit = new EcoSourceCaptureUnit;
        sourceUnit->name = unit->DisplayName();
        const int maxWidth = unit->MaxDataGroupDataWidth();
        for (int dg = 0; dg < unit->NrOfDataGroups(); ++dg) {
            const CfgDBDataGroup* group = unit->DataGroupAt(dg);
            auto* sourceGroup = new EcoSourceDataGroup;
            sourceGroup->name = group->DisplayName();
            int offset = 0;
            for (const CfgDBCaptureUnitSignal* signal : group->Signals()) {
                auto* probe = new EcoSourceProbe;
                probe->type = signal->Trigger() ? EcoDataAndTrigger : EcoDataOnly;
                if (const CfgDBProbe* dictionaryProbe = signal->Probe()) {
                    probe->name = dictionaryProbe->Name();
                    probe->width = dictionaryProbe->Width();
                } else {
                    probe->width = 0;
                }
                probe->offset = offset;
                offset += probe->width;
                sourceGroup->AppendProbe(probe);
            }
            sourceUnit->dataGroups.append(sourceGroup);
        }
        // The data-port bits of a narrower group are tied to ground in the
        // core: one filler entry stands for them.
        for (int dg = 0; dg < sourceUnit->dataGroups.size(); ++dg) {
            EcoSourceDataGroup* group = sourceUnit->dataGroups.at(dg);
            const int dataOnly = group->DataOnlyWidth();
            if (group->TriggerWidth() + dataOnly >= maxWidth)
                continue;
            auto* filler = new EcoSourceProbe;
            filler->type = EcoDataOnly;
            filler->available = 1;
            filler->width = maxWidth - dataOnly;
            filler->offset = dataOnly;
            filler->name = GroundPositionName(cu, dg, filler->width, -1, dataOnly);
            group->AppendProbe(filler);
        }
        captureUnits.append(sourceUnit);
    }
    valid = true;
}

QStringList EcoSourceProbes::CaptureUnitNames() const
{
    QStringList names;
    for (const EcoSourceCaptureUnit* unit : captureUnits)
        names << unit->name;
    return names;
}

QStringList EcoSourceProbes::DataGroupNames(int cu) const
{
    QStringList names;
    if (cu < 0 || cu >= captureUnits.size())
        return names;
    for (const EcoSourceDataGroup* group : captureUnits.at(cu)->dataGroups)
        names << group->name;
    return names;
}

EcoSourceDataGroup* EcoSourceProbes::DataGroup(int cu, int dg) const
{
    if (cu < 0 || cu >= captureUnits.size())
        return nullptr;
    const QList<EcoSourceDataGroup*>& groups = captureUnits.at(cu)->dataGroups;
    return dg >= 0 && dg < groups.size() ? groups.at(dg) : nullptr;
}

QList<EcoSourceProbe*> EcoSourceProbes::ProbesOf(int cu, int dg) const
{
    const EcoSourceDataGroup* group = DataGroup(cu, dg);
    return group ? group->probes : QList<EcoSourceProbe*>();
}

int EcoSourceProbes::TriggerWidth(int cu, int dg) const
{
    const EcoSourceDataGroup* group = DataGroup(cu, dg);
    return group ? group->TriggerWidth() : -1;
}

int EcoSourceProbes::DataOnlyWidth(int cu, int dg) const
{
    const EcoSourceDataGroup* group = DataGroup(cu, dg);
    return group ? group->DataOnlyWidth() : -1;
}

QStringList EcoSourceProbes::BitNames(int cu, int dg, bool expand) const
{
    const EcoSourceDataGroup* group = DataGroup(cu, dg);
    return group ? group->BitNames(expand) : QStringList();
}
