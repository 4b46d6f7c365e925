#include "DcMemoryConfig.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DruneClient.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"

namespace {

constexpr int MByteShift = 20;

}  // namespace

quint64 CaptureMemoryBytes(quint32 megabytes)
{
    return quint64(megabytes) << MByteShift;
}

quint32 CaptureMemoryMBytes(quint64 bytes)
{
    return quint32(qMin<quint64>(bytes >> MByteShift, 0xffffffffu));
}

bool ApplyCaptureMemory(CfgDBDesignDebugging& settings, const QMap<int, quint32>& megabytesByIndex)
{
    bool changed = false;
    for (int i = 0; i < settings.Count(); ++i) {
        CfgDBCaptureUnitSettings* record = settings.CaptureUnitSettingsAt(i);
        if (!record)
            continue;
        const quint64 bytes = CaptureMemoryBytes(megabytesByIndex.value(i, 0));
        if (record->CaptureSettings().CaptureMemory() == bytes)
            continue;
        record->CaptureSettings().SetCaptureMemory(bytes);
        changed = true;
    }
    return changed;
}

QMap<int, quint32> CaptureMemoryOf(const DcCfgLogicalUnit& logicalUnit)
{
    QMap<int, quint32> memory;
    for (const DcCfgLogicalUnit::CaptureUnit& unit : logicalUnit.captureUnits)
        memory.insert(int(unit.index), unit.memory);
    return memory;
}

bool CurrentMemoryTarget(const DcCfgList& units, DcMemoryTarget& target)
{
    target = DcMemoryTarget();
    if (!units.Current() || !units.CurrentSession() || !units.CurrentLogicalUnit())
        return false;
    target.unitName = units.CurrentName();
    target.session = units.CurrentSession();
    target.logicalUnit = units.CurrentLogicalUnit();
    return true;
}

MemoryAllocationEntries CaptureMemoryEntries(const CfgDB& project)
{
    MemoryAllocationEntries entries;
    const CfgDBCaptureUnits* captureUnits = project.CoreInsertion()->CaptureUnits();
    for (int i = 0; i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        const CfgDBCaptureUnitSettings* settings = project.DesignDebugging()->CaptureUnitSettingsAt(i);
        entries << MemoryAllocationEntry(unit->DisplayName(), quint32(qMax(0, unit->MaxDataGroupDataWidth())),
                                         settings ? CaptureMemoryMBytes(settings->CaptureSettings().CaptureMemory())
                                                  : 0u);
    }
    return entries;
}

ZarRes SendCaptureMemory(DruneClient& client, const DcMemoryTarget& target, CfgDB& project,
                         const QMap<int, quint32>& megabytesByIndex)
{
    ZarRes res = client.SetLogicalUnitMemConfig(target.unitName, target.session, target.logicalUnit, megabytesByIndex);
    if (!res.HasError())
        ApplyCaptureMemory(*project.DesignDebugging(), megabytesByIndex);
    return res;
}
