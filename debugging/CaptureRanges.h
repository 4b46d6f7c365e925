// The capture ranges that a capture settings panel asks the unit for
// through capture control: what it asks with, and what the unit answers.
#pragma once

#include <QList>
#include <QPair>
#include <QtGlobal>

struct CaptureRangesRequest
{
    int ipType = 0;       // 0 standard, 1 extended-width IP
    int sampleWidth = 0;  // the capture unit's largest data-group width
    int ipMemory = 0;     // the capture unit's FIFO depth
    bool init = false;
    int transferType = 1;  // 1 burst, 2 stream
    bool transferTypeChanged = false;
    quint64 nrOfCaptures = 0;
    bool nrOfCapturesChanged = false;
    quint64 samplesPerCapture = 0;
    bool samplesPerCaptureChanged = false;
    quint64 triggerPosition = 0;
    bool triggerPositionChanged = false;
};

struct CaptureRangesReply
{
    bool success = false;
    QPair<quint64, quint64> nrOfCapturesRange{0, 0};
    quint64 nrOfCaptures = 0;
    QPair<quint64, quint64> samplesPerCaptureRange{0, 0};
    QList<quint64> samplesPerCaptureList;
    quint64 samplesPerCapture = 0;
    QPair<quint64, quint64> triggerPositionRange{0, 0};
    quint64 triggerPosition = 0;
};
