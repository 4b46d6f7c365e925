#include "CaptureUnitSizing.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBSystem.h"

int BitWidthOf(qint32 value)
{
    quint32 rest = quint32(value);
    if (rest == 0)
        return 1;
    int digits = 0;
    for (; rest != 0; rest >>= 1)
        ++digits;
    return digits;
}

namespace {

int CeilLog2(quint64 value)
{
    int bits = 0;
    while ((quint64(1) << bits) < value)
        ++bits;
    return bits;
}

// ceil(log2 q), at least 1, of q = memory bits / units / perCapture / w /
// ceil(D / w). A unit without data still takes one job word per capture,
// and a zero count gives one bit: neither may divide by zero.
int JobCounterBits(const CfgDBSystem& system, const CfgDBCoreInsertion& coreInsertion,
                   const CfgDBCaptureUnit& unit, quint64 perCapture)
{
    const quint64 units = quint64(qMax(1, coreInsertion.CaptureUnits()->Count()));
    const quint64 width = quint64(qMax(1, coreInsertion.LinkSettings()->Upstream().LinkDataWidth()));
    const quint64 data = quint64(qMax(0, unit.MaxDataGroupDataWidth()));
    const quint64 words = qMax<quint64>(1, (data + width - 1) / width);
    const quint64 memoryBits = quint64(qMax<qint64>(0, system.Value())) * 8388608u;
    const quint32 q = quint32(memoryBits / units / qMax<quint64>(1, perCapture) / width / words);
    if (q <= 1)
        return 1;
    return qMax(1, BitWidthOf(qint32(q - 1)));
}

}  // namespace

CaptureUnitConfigBits CaptureUnitConfigSize(const CfgDBCoreInsertion& coreInsertion,
                                            const CfgDBDesignDebugging* designDebugging, int unitIndex)
{
    Q_UNUSED(designDebugging)
    CaptureUnitConfigBits bits;
    const CfgDBCaptureUnits* units = coreInsertion.CaptureUnits();
    const CfgDBCaptureUnit* unit = units->CaptureUnitAt(unitIndex);
    if (!unit)
        return bits;
    const int groups = unit->NrOfDataGroups();
    const int triggerUnits = unit->NrOfTriggerUnits();
    const int triggerWidth = unit->MaxDataGroupTriggerWidth();
    const int counterWidth = unit->CounterWidth();
    const int unitCount = units->Count();

    bits.groupSelect = groups >= 2 ? CeilLog2(quint64(groups)) : 0;
    bits.triggerWords = 6 * triggerUnits * triggerWidth;
    bits.matchModes = 2 * triggerUnits;
    bits.eventModes = 2 * triggerUnits;
    bits.compareModes = unit->TriggerUnitType() == 1 && triggerUnits != 0 ? 8 * triggerUnits : 0;
    bits.counters = triggerUnits * counterWidth;
    bits.counterEnables = bits.counters != 0 ? triggerUnits : 0;
    bits.crossUnit = unitCount >= 2 && triggerUnits != 0 ? 3 * triggerUnits * unitCount + unitCount : 0;
    bits.qualification = unit->StorageQualification() ? 1 : 0;
    bits.totalBits = bits.groupSelect + bits.triggerWords + bits.matchModes + bits.eventModes + bits.compareModes +
                     bits.counters + bits.counterEnables + bits.crossUnit + bits.qualification;
    bits.bytes = (bits.totalBits + 7) / 8;
    return bits;
}

int CaptureUnitCapturesPerJobBits(const CfgDBSystem& system, const CfgDBCoreInsertion& coreInsertion,
                                  const CfgDBCaptureUnit& unit)
{
    return JobCounterBits(system, coreInsertion, unit, 32);
}

int CaptureUnitRunLengthBits(const CfgDBSystem& system, const CfgDBCoreInsertion& coreInsertion,
                             const CfgDBCaptureUnit& unit)
{
    return JobCounterBits(system, coreInsertion, unit, quint64(qMax(0, unit.FifoDepth())) / 4);
}
