// The capture state of one capture unit as the unit reports it: the unit's
// own state 0 to 9 with its counters and flags. The progress tracking turns
// it into the pages' CaptureProgress.
#pragma once

#include <QString>

struct UnitCaptureState
{
    // 0 idle, 1 prefetching, 2 waiting for the trigger, 3 and 4 capturing,
    // 5 and 6 transferring, 7 and 8 encoding, 9 done.
    quint32 state = 0;
    quint64 captureNr = 0;
    quint64 sampleNr = 0;
    quint8 progress = 0;
    bool captureAborted = false;
    bool transferAborted = false;
    bool encodingAborted = false;
    bool overflow = false;
    QString outputFolder;
};

// The status of a capture whose unit stopped answering before the capture
// was received (the progress tracking gave it up): what the capture pages
// show and scripts read in place of a state, never "Done", and what Halvern
// takes from its unit clients as a lost unit.
inline const QString CaptureNotReceivedStatus = QStringLiteral("Not received: the Drune could not be reached");
