#include "EcoItems.h"

#include "common/BusBits.h"

EcoItemProbe::EcoItemProbe(const EcoItemProbe& other)
    : EcoItem(),
      state(other.state),
      width(other.width),
      offset(other.offset),
      type(other.type),
      hovered(other.hovered),
      selected(other.selected)
{
}

EcoItemDataGroup::~EcoItemDataGroup()
{
    for (EcoItemProbe* probe : probes)
        delete probe;
}

EcoItemProbe* EcoItemDataGroup::ProbeAt(int row) const
{
    return row >= 0 && row < probes.size() ? probes.at(row) : nullptr;
}

QList<EcoItemProbe*> EcoItemDataGroup::AvailableProbes() const
{
    QList<EcoItemProbe*> list;
    for (EcoItemProbe* probe : probes)
        if (probe->State() == EcoAvailable)
            list << probe;
    return list;
}

bool EcoItemDataGroup::AllProbesConnected() const
{
    for (const EcoItemProbe* probe : probes)
        if (!probe->IsConnected())
            return false;
    return true;
}

bool EcoItemDataGroup::Contains(const EcoItemProbe* probe) const
{
    return RowOf(probe) >= 0;
}

int EcoItemDataGroup::RowOf(const EcoItemProbe* probe) const
{
    for (int i = 0; i < probes.size(); ++i)
        if (probes.at(i) == probe)
            return i;
    return -1;
}

void EcoItemDataGroup::AppendProbe(EcoItemProbe* probe)
{
    probes.append(probe);
}

void EcoItemDataGroup::InsertProbe(int row, EcoItemProbe* probe)
{
    if (row < 0 || row > probes.size())
        row = probes.size();
    probes.insert(row, probe);
}

void EcoItemDataGroup::MoveProbe(int from, int to)
{
    if (from < 0 || from >= probes.size() || to < 0 || to >= probes.size())
        return;
    EcoItemProbe* probe = probes.takeAt(from);
    probes.insert(from < to ? to - 1 : to, probe);
}

void EcoItemDataGroup::RemoveProbeAt(int row)
{
    if (row >= 0 && row < probes.size())
        delete probes.takeAt(row);
}

bool EcoItemDataGroup::ProbePortOffsets(const EcoItemProbe* probe, int& triggerOffset, int& dataOffset) const
{
    triggerOffset = 0;
    dataOffset = 0;
    bool seenDataAndTrigger = false;
    bool seenDataOnly = false;
    bool found = false;
    for (const EcoItemProbe* p : probes) {
        if (p->Type() == EcoDataAndTrigger)
            seenDataAndTrigger = true;
        else if (p->Type() == EcoDataOnly)
            seenDataOnly = true;
        if (p == probe) {
            found = true;
            break;
        }
        if (p->Type() == EcoDataAndTrigger)
            triggerOffset += p->Width();
        else if (p->Type() == EcoDataOnly)
            dataOffset += p->Width();
    }
    if (seenDataAndTrigger && !seenDataOnly) {
        dataOffset = -1;
    } else {
        triggerOffset = -1;
        if (!seenDataOnly)
            dataOffset = -1;
    }
    return found && (seenDataAndTrigger || seenDataOnly);
}

EcoItemCaptureUnit::~EcoItemCaptureUnit()
{
    for (EcoItemDataGroup* group : dataGroups)
        delete group;
}

EcoItemDataGroup* EcoItemCaptureUnit::DataGroupAt(int index) const
{
    return index >= 0 && index < dataGroups.size() ? dataGroups.at(index) : nullptr;
}

void EcoItemCaptureUnit::AppendDataGroup(EcoItemDataGroup* group)
{
    dataGroups.append(group);
}

void EcoItemCaptureUnit::ReplaceDataGroup(int index, EcoItemDataGroup* group)
{
    if (index < 0 || index >= dataGroups.size()) {
        delete group;
        return;
    }
    delete dataGroups.at(index);
    dataGroups[index] = group;
}

bool EcoItemCaptureUnit::FindDataGroupOf(const EcoItemProbe* probe, int& index) const
{
    for (int i = 0; i < dataGroups.size(); ++i) {
        if (dataGroups.at(i)->Contains(probe)) {
            index = i;
            return true;
        }
    }
    return false;
}

EcoItemTree::~EcoItemTree()
{
    DeleteAll();
}

EcoItemCaptureUnit* EcoItemTree::CaptureUnitAt(int index) const
{
    return index >= 0 && index < captureUnits.size() ? captureUnits.at(index) : nullptr;
}

EcoItemDataGroup* EcoItemTree::DataGroupAt(int cu, int dg) const
{
    const EcoItemCaptureUnit* unit = CaptureUnitAt(cu);
    return unit ? unit->DataGroupAt(dg) : nullptr;
}

QList<EcoItemProbe*> EcoItemTree::ProbesOf(int cu, int dg) const
{
    const EcoItemDataGroup* group = DataGroupAt(cu, dg);
    return group ? group->Probes() : QList<EcoItemProbe*>();
}

bool EcoItemTree::FindProbe(const EcoItemProbe* probe, int& cu, int& dg) const
{
    for (int i = 0; i < captureUnits.size(); ++i) {
        int index = -1;
        if (captureUnits.at(i)->FindDataGroupOf(probe, index)) {
            cu = i;
            dg = index;
            return true;
        }
    }
    return false;
}

void EcoItemTree::ReplaceDataGroup(int cu, int dg, EcoItemDataGroup* group)
{
    EcoItemCaptureUnit* unit = CaptureUnitAt(cu);
    if (!unit) {
        delete group;
        return;
    }
    unit->ReplaceDataGroup(dg, group);
}

bool EcoItemTree::AllProbesConnected() const
{
    for (const EcoItemCaptureUnit* unit : captureUnits)
        for (const EcoItemDataGroup* group : unit->DataGroups())
            if (!group->AllProbesConnected())
                return false;
    return true;
}

QList<EcoItemProbe*> EcoItemTree::AvailableProbes() const
{
    QList<EcoItemProbe*> list;
    for (const EcoItemCaptureUnit* unit : captureUnits)
        for (const EcoItemDataGroup* group : unit->DataGroups())
            list << group->AvailableProbes();
    return list;
}

void EcoItemTree::AppendCaptureUnit(EcoItemCaptureUnit* unit)
{
    captureUnits.append(unit);
}

void EcoItemTree::DeleteAll()
{
    for (EcoItemCaptureUnit* unit : captureUnits)
        delete unit;
    captureUnits.clear();
}

bool IsGroundNet(const QString& name)
{
    return name.contains(QLatin1String("GND_net")) || name.contains(QLatin1String("const0"));
}

QStringList ExpandBusBits(const QString& busName)
{
    QStringList names;
    const int open = busName.lastIndexOf(QLatin1Char('['));
    const int close = busName.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < open)
        return names;
    const QString base = busName.left(open);
    const QStringList bounds = busName.mid(open + 1, close - open - 1).split(QStringLiteral(".."));
    if (bounds.size() != 2)
        return names;
    bool okA = false;
    bool okB = false;
    const int a = bounds.at(0).toInt(&okA);
    const int b = bounds.at(1).toInt(&okB);
    if (!okA || !okB)
        return names;
    for (int index : BusBitIndices(b, a))
        names << QStringLiteral("%1[%2]").arg(base).arg(index);
    return names;
}

QStringList ProbeBitNames(const QString& name, int width)
{
    if (width == 1)
        return QStringList{name};
    return ExpandBusBits(name);
}

QStringList BitNamesOfProbes(const QList<EcoItemProbe*>& probes)
{
    QStringList names;
    for (const EcoItemProbe* probe : probes)
        names << ProbeBitNames(probe->Name(), probe->Width());
    return names;
}

static void PortWordAndStart(int triggerOffset, int dataOffset, QString& word, int& start)
{
    if (triggerOffset != -1) {
        word = QStringLiteral("Trig");
        start = triggerOffset;
    } else if (dataOffset != -1) {
        word = QStringLiteral("Data");
        start = dataOffset;
    } else {
        word.clear();
        start = 0;
    }
}

QStringList ProbePinNames(int cu, int dg, int triggerOffset, int dataOffset, int width)
{
    QString word;
    int start = 0;
    PortWordAndStart(triggerOffset, dataOffset, word, start);
    QStringList names;
    for (int i = 0; i < width; ++i)
        names << QStringLiteral("cu%1_dg%2_%3[%4]").arg(cu).arg(dg).arg(word).arg(start + i);
    return names;
}

QString GroundPositionName(int cu, int dg, int width, int triggerOffset, int dataOffset)
{
    QString word;
    int start = 0;
    PortWordAndStart(triggerOffset, dataOffset, word, start);
    QString name = QStringLiteral("const0_cu%1_dg%2_%3").arg(cu).arg(dg).arg(word);
    if (width == 1)
        name += QStringLiteral("[%1]").arg(start);
    else
        name += QStringLiteral("[%1..%2]").arg(start + width - 1).arg(start);
    return name;
}
