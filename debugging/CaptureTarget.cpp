#include "CaptureTarget.h"

CaptureTarget::CaptureTarget(const QString& deviceSerialNr, qint32 logicalUnit, qint32 captureUnitIndex)
    : deviceSerialNr(deviceSerialNr), logicalUnit(logicalUnit)
{
    if (captureUnitIndex != -1)
        captureUnitIndexes.append(captureUnitIndex);
}

qint32 CaptureTarget::CaptureUnitIndex(int position) const
{
    if (position < 0 || position >= captureUnitIndexes.size())
        return -1;
    return captureUnitIndexes.at(position);
}

void CaptureTarget::AddCaptureUnitIndex(qint32 index)
{
    captureUnitIndexes.append(index);
}

void CaptureTarget::RegisterMetaType()
{
    qRegisterMetaType<CaptureTarget>("CaptureTarget");
}
