#include "CaptureUnitSizing.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBSystem.h"

#include <QUuid>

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

// The width of a counter of n values for n = S * 8388608 / C / perCapture
// / K / Q, as the core's generics expect it.
int JobCounterBits(qint64 memorySize, const CfgDBCoreInsertion& coreInsertion, const CfgDBCaptureUnit& unit,
                   quint64 perCapture, QString* error)
{
    const quint64 units = quint64(qMax(0, coreInsertion.CaptureUnits()->Count()));
    const quint64 width = quint64(qMax(0, coreInsertion.LinkSettings()->Upstream().LinkDataWidth()));
    const quint64 data = quint64(qMax(0, unit.MaxDataGroupDataWidth()));
    QString problem;
    if (units == 0)
        problem = QStringLiteral("The project has no capture unit.");
    else if (data == 0)
        problem = QStringLiteral("The capture unit has no data width.");
    else if (width == 0)
        problem = QStringLiteral("The upstream link has no data width.");
    else if (perCapture == 0)
        problem = QStringLiteral("The capture unit's FIFO depth is below 4.");
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return -1;
    }
    const quint64 words = (data + width - 1) / width;
    const quint64 memoryBits = quint64(memorySize) * 8388608u;
    const quint32 n = quint32(memoryBits / units / perCapture / width / words);
    if (n == 1)
        return 1;
    return BitWidthOf(qint32(n - 1));
}

}  // namespace

CaptureUnitConfigBits CuConfigurationBytes(const CfgDBCoreInsertion& coreInsertion,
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

int CapturesPerJobBits(qint64 memorySize, const CfgDBCoreInsertion& coreInsertion, const CfgDBCaptureUnit& unit,
                       QString* error)
{
    return JobCounterBits(memorySize, coreInsertion, unit, 32, error);
}

int RunLengthCounterBits(qint64 memorySize, const CfgDBCoreInsertion& coreInsertion, const CfgDBCaptureUnit& unit,
                         QString* error)
{
    return JobCounterBits(memorySize, coreInsertion, unit, quint64(qMax(0, unit.FifoDepth())) / 4, error);
}

QByteArray UuidToBytes(const QUuid& uuid)
{
    return QByteArray::fromHex(uuid.toString(QUuid::Id128).toLatin1());
}

int CapturePipelineDepth(quint32 ipType, const CfgDBCaptureUnit& unit)
{
    int depth = ipType == 0 ? 19 : ipType == 1 ? 13 : 0;
    depth += unit.NrOfPipes();
    if (ipType == 1 && unit.DataResync())
        depth += 2;
    return depth;
}
