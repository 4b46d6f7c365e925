#include "ScriptCmdExtensions.h"

quint64 SceGetCaptureRange::SamplesPerCaptureAt(int index) const
{
    if (index < 0 || index >= record.samplesPerCaptureList.size())
        return quint64(-1);
    return record.samplesPerCaptureList.at(index);
}
