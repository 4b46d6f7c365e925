#include "CaptureProgress.h"

#include "UnitCaptureState.h"

#include <QStringList>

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

CaptureProgress::CaptureProgress(const UnitCaptureState& unitState) : CaptureProgress()
{
    state = FromUnitState(qint32(qMin<quint32>(unitState.state, 0x7fffffffu)));
    captureNr = unitState.captureNr;
    sampleNr = unitState.sampleNr;
    progress = unitState.progress;
    captureAborted = unitState.captureAborted;
    transferAborted = unitState.transferAborted;
    encodingAborted = unitState.encodingAborted;
    overflow = unitState.overflow;
    outputFolder = unitState.outputFolder;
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

QString CaptureProgress::StatusText() const
{
    // The tracking ended without the capture: it was never received, so it
    // is not told as done.
    if (networkError)
        return CaptureNotReceivedStatus;
    QString text = getStateName();
    {
        QStringList aborted;
        if (captureAborted)
            aborted << QStringLiteral("capture");
        if (transferAborted)
            aborted << QStringLiteral("transfer");
        if (encodingAborted)
            aborted << QStringLiteral("encoding");
        if (!aborted.isEmpty())
            text += QStringLiteral(" (") + aborted.join(QStringLiteral(", ")) + QStringLiteral(" aborted)");
    }
    if (ShowsOverflow())
        text += QStringLiteral(" with overflow");
    return text;
}
