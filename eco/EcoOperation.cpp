#include "EcoOperation.h"

#include <memory>

EcoOperation::EcoOperation()
{
    static const int id = [] {
        EcoSelectedNets::RegisterMetaType();
        return qRegisterMetaType<EcoOperation>("EcoOperation");
    }();
    Q_UNUSED(id);
}

EcoOp* EcoOp::Create(int type)
{
    switch (type) {
    case EcoOpTypeDisconnect:
        return new EcoOpDisconnect;
    case EcoOpTypeConsolidate:
        return new EcoOpConsolidate;
    case EcoOpTypeConnect:
        return new EcoOpConnect;
    case EcoOpTypeConnectPendingNets:
        return new EcoOpConnectPendingNets;
    case EcoOpTypeResetAll:
    case EcoOpTypeResetDataGroup:
        return new EcoOpReset;
    default:
        return nullptr;
    }
}

namespace {

// Joins runs of Available probes of one type, from the first selected row
// up to the last; the merged probe keeps the first one's offset.
void MergeAvailableNeighbours(EcoItemDataGroup* group, const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    const int last = rows.last();
    for (int i = rows.first(); i < last && i < group->Count() - 1; ++i) {
        while (i < group->Count() - 1) {
            EcoItemProbe* probe = group->ProbeAt(i);
            const EcoItemProbe* next = group->ProbeAt(i + 1);
            if (probe->State() != EcoAvailable || next->State() != EcoAvailable || probe->Type() != next->Type())
                break;
            probe->SetWidth(probe->Width() + next->Width());
            group->RemoveProbeAt(i + 1);
        }
    }
}

}  // namespace

ZarRes EcoOpDisconnect::Apply(EcoItemTree* tree, const EcoOperation& operation)
{
    ZarRes res;
    if (operation.type != EcoOpTypeDisconnect)
        return res;
    EcoItemDataGroup* group = tree->DataGroupAt(operation.captureUnit, operation.dataGroup);
    if (!group || operation.rows.isEmpty())
        return res;
    for (int row : operation.rows) {
        if (EcoItemProbe* probe = group->ProbeAt(row)) {
            probe->SetState(EcoAvailable);
            probe->SetName(QString());
        }
    }
    MergeAvailableNeighbours(group, operation.rows);
    return res;
}

ZarRes EcoOpConsolidate::Apply(EcoItemTree* tree, const EcoOperation& operation)
{
    ZarRes res;
    if (operation.type != EcoOpTypeConsolidate)
        return res;
    EcoItemDataGroup* group = tree->DataGroupAt(operation.captureUnit, operation.dataGroup);
    if (!group || operation.rows.size() < 2)
        return res;

    // Gather the selected probes behind the first one.
    QList<int> remaining = operation.rows;
    int i = remaining.takeFirst();
    while (!remaining.isEmpty()) {
        while (!remaining.isEmpty() && remaining.first() == i + 1)
            i = remaining.takeFirst();
        if (!remaining.isEmpty()) {
            group->MoveProbe(remaining.takeFirst(), i);
            ++i;
        }
    }

    MergeAvailableNeighbours(group, operation.rows);

    // Offsets follow the new order.
    const int first = operation.rows.first();
    int offset = 0;
    if (first > 0) {
        if (const EcoItemProbe* before = group->ProbeAt(first - 1))
            offset = before->Offset() + before->Width();
    }
    for (int row = first; row <= operation.rows.last(); ++row) {
        EcoItemProbe* probe = group->ProbeAt(row);
        if (!probe)
            break;
        probe->SetOffset(offset);
        offset += probe->Width();
    }
    return res;
}

ZarRes EcoOpConnect::Apply(EcoItemTree* tree, const EcoOperation& operation)
{
    ZarRes res;
    if (operation.type != EcoOpTypeConnect)
        return res;
    EcoItemDataGroup* group = tree->DataGroupAt(operation.captureUnit, operation.dataGroup);
    EcoItemProbe* target = group ? group->ProbeAt(operation.probeRow) : nullptr;
    if (!target)
        return res;

    QList<EcoDesignBrowserItem*> cells;
    if (EcoDesignBrowserItem::SelectedCells(operation.selectedNets, cells)) {
        QString text = QStringLiteral("Cells can not be assigned to available nets.\n\nFound following cells:\n");
        for (const EcoDesignBrowserItem* cell : cells)
            text += QStringLiteral("\t%1\n").arg(cell->name);
        res.AddEntry(0x80010C01, text, ZarRes::SevError, true);
        return res;
    }
    const int count = EcoDesignBrowserItem::TotalBits(operation.selectedNets);
    if (target->Width() < count) {
        res.AddEntry(0x80010C02,
                     QStringLiteral("Too many nets selected for the available space.\n\nSelected net count : "
                                    "%1\nAvailable space : %2")
                         .arg(count)
                         .arg(target->Width()),
                     ZarRes::SevError, true);
        return res;
    }

    int row = operation.probeRow;
    for (const EcoDesignBrowserItem* item : operation.selectedNets) {
        const int w = item->BitCount();
        EcoItemProbe* probe = group->ProbeAt(row);
        if (w <= 0 || !probe)
            continue;
        if (probe->Width() != w) {
            auto* rest = new EcoItemProbe(*probe);
            rest->SetOffset(probe->Offset() + w);
            rest->SetWidth(probe->Width() - w);
            group->InsertProbe(row + 1, rest);
            probe->SetWidth(w);
        }
        probe->SetState(EcoConnected);
        probe->SetName(item->HierarchicalName());
        ++row;
    }
    return res;
}

ZarRes EcoOpConnectPendingNets::Apply(EcoItemTree* tree, const EcoOperation& operation)
{
    ZarRes res;
    if (operation.type != EcoOpTypeConnectPendingNets)
        return res;
    for (EcoItemProbe* probe : tree->AvailableProbes()) {
        int cu = -1;
        int dg = -1;
        if (!tree->FindProbe(probe, cu, dg))
            continue;
        int triggerOffset = -1;
        int dataOffset = -1;
        if (!tree->DataGroupAt(cu, dg)->ProbePortOffsets(probe, triggerOffset, dataOffset))
            continue;
        probe->SetName(GroundPositionName(cu, dg, probe->Width(), triggerOffset, dataOffset));
        probe->SetState(EcoGrounded);
    }
    return res;
}

EcoItemDataGroup* BuildDataGroupFromSource(const EcoSourceDataGroup& source)
{
    auto* group = new EcoItemDataGroup(source.name);
    int offset = 0;
    for (const EcoSourceProbe* entry : source.probes) {
        auto* probe = new EcoItemProbe;
        probe->SetState(EcoUnchanged);
        probe->SetName(entry->name);
        probe->SetWidth(entry->width);
        probe->SetType(entry->type);
        probe->SetOffset(offset);
        offset += entry->width;
        group->AppendProbe(probe);
    }
    return group;
}

ZarRes EcoOpReset::Apply(EcoItemTree* tree, const EcoOperation& operation)
{
    ZarRes res;
    if (!operation.sourceProbes)
        return res;
    const EcoSourceCaptureUnits& source = *operation.sourceProbes;
    if (operation.type == EcoOpTypeResetAll) {
        tree->DeleteAll();
        for (const EcoSourceCaptureUnit* sourceUnit : source) {
            auto* unit = new EcoItemCaptureUnit(sourceUnit->name);
            for (const EcoSourceDataGroup* sourceGroup : sourceUnit->dataGroups)
                unit->AppendDataGroup(BuildDataGroupFromSource(*sourceGroup));
            tree->AppendCaptureUnit(unit);
        }
    } else if (operation.type == EcoOpTypeResetDataGroup) {
        const int cu = operation.captureUnit;
        const int dg = operation.dataGroup;
        if (cu < 0 || cu >= source.size() || dg < 0 || dg >= source.at(cu)->dataGroups.size())
            return res;
        tree->ReplaceDataGroup(cu, dg, BuildDataGroupFromSource(*source.at(cu)->dataGroups.at(dg)));
    }
    return res;
}

EcoDataGroupTask::~EcoDataGroupTask()
{
    qDeleteAll(disconnect);
}

EcoPendingTasks::~EcoPendingTasks()
{
    for (const QList<EcoDataGroupTask*>& unit : captureUnits)
        qDeleteAll(unit);
}

EcoDataGroupTask* EcoPendingTasks::Task(int cu, int dg) const
{
    if (cu < 0 || cu >= captureUnits.size())
        return nullptr;
    const QList<EcoDataGroupTask*>& unit = captureUnits.at(cu);
    return dg >= 0 && dg < unit.size() ? unit.at(dg) : nullptr;
}

bool EcoPendingTasks::CaptureUnitHasWork(int cu) const
{
    if (cu < 0 || cu >= captureUnits.size())
        return false;
    for (const EcoDataGroupTask* task : captureUnits.at(cu))
        if (task->IsPending())
            return true;
    return false;
}

bool EcoPendingTasks::HasWork() const
{
    for (int cu = 0; cu < captureUnits.size(); ++cu)
        if (CaptureUnitHasWork(cu))
            return true;
    return false;
}

namespace {

bool SameSlot(const EcoItemProbe* a, const EcoItemProbe* b)
{
    return a->Name() == b->Name() && a->Width() == b->Width() && a->Offset() == b->Offset();
}

}  // namespace

ZarRes EcoPendingTasks::Build(const EcoSourceCaptureUnits& source, const EcoItemTree& tree, EcoPendingTasks& tasks)
{
    ZarRes res;
    for (int cu = 0; cu < source.size(); ++cu) {
        tasks.captureUnits.append(QList<EcoDataGroupTask*>());
        const QList<EcoSourceDataGroup*>& groups = source.at(cu)->dataGroups;
        for (int dg = 0; dg < groups.size(); ++dg) {
            auto* task = new EcoDataGroupTask;
            tasks.captureUnits.last().append(task);

            std::unique_ptr<EcoItemDataGroup> sourceSide(BuildDataGroupFromSource(*groups.at(dg)));
            const QList<EcoItemProbe*> wanted = tree.ProbesOf(cu, dg);
            for (const EcoItemProbe* old : sourceSide->Probes()) {
                bool kept = false;
                for (const EcoItemProbe* probe : wanted)
                    kept = kept || SameSlot(old, probe);
                if (!kept) {
                    auto* record = new EcoItemProbe(*old);
                    record->SetName(old->Name());
                    task->disconnect.append(record);
                }
            }
            const QList<EcoItemProbe*> before = sourceSide->Probes();
            for (EcoItemProbe* probe : wanted) {
                bool known = false;
                for (const EcoItemProbe* old : before)
                    known = known || SameSlot(old, probe);
                if (!known)
                    task->connect.append(probe);
            }
        }
    }
    return res;
}
