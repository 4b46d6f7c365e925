#include "CaptureProgress.h"

void RunningCapture::RegisterMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<RunningCapture>("RunningCapture");
        qRegisterMetaType<CaptureProgress>("CaptureProgress");
        return true;
    }();
    Q_UNUSED(done);
}

CaptureProgress::CaptureProgress()
{
    stateNames = {
        {Idle, QStringLiteral("Idle")},
        {Prefetching, QStringLiteral("Prefetching...")},
        {WaitingForTrigger, QStringLiteral("Waiting for trigger...")},
        {Capturing, QStringLiteral("Capturing...")},
        {Transferring, QStringLiteral("Transferring data...")},
        {Encoding, QStringLiteral("Encoding data...")},
        {Done, QStringLiteral("Done")},
    };
}

qint32 CaptureProgress::FromUnitState(qint32 unitState)
{
    switch (unitState) {
    case 0:
        return Idle;
    case 1:
        return Prefetching;
    case 2:
        return WaitingForTrigger;
    case 3:
    case 4:
        return Capturing;
    case 5:
    case 6:
        return Transferring;
    case 7:
    case 8:
        return Encoding;
    case 9:
        return Done;
    default:
        return -1;
    }
}
