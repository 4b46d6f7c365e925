#include "CaptureCounterRules.h"

CaptureCounterUse TriggerCounterUse(int counterWidth)
{
    return counterWidth == 0 ? CaptureCounterUse::NoCounter : CaptureCounterUse::Usable;
}

CaptureCounterUse QualificationCounterUse(int counterWidth, bool storageQualification)
{
    if (!storageQualification)
        return CaptureCounterUse::NoStorageQualification;
    return TriggerCounterUse(counterWidth);
}

QString CaptureCounterRefusal(CaptureCounterUse use, const QString& counterName, const QString& unitName)
{
    switch (use) {
    case CaptureCounterUse::Usable:
        break;
    case CaptureCounterUse::NoCounter:
        return QStringLiteral("Capture unit \"%1\" has no %2: its event counter width is 0.").arg(unitName, counterName);
    case CaptureCounterUse::NoStorageQualification:
        return QStringLiteral("Capture unit \"%1\" has no %2: it has no storage qualification.")
            .arg(unitName, counterName);
    }
    return QString();
}
