// Whether the trigger and qualification counters of a capture unit can be
// used: the one rule behind the capture-unit page's load (a counter that
// cannot be used is switched off, its fields left empty and disabled), its
// controls and the script properties that set a counter, which are refused
// with the reason this gives.
#pragma once

#include <QString>

enum class CaptureCounterUse {
    Usable,
    // The capture unit's event counter has no width.
    NoCounter,
    // The qualification counter counts qualified samples: without storage
    // qualification there are none.
    NoStorageQualification,
};

CaptureCounterUse TriggerCounterUse(int counterWidth);
CaptureCounterUse QualificationCounterUse(int counterWidth, bool storageQualification);

// Why the counter (counterName: "trigger counter", "qualification
// counter") of the named capture unit cannot be used; empty when it can.
//   NoCounter: Capture unit "U" has no trigger counter: its event counter width is 0.
//   NoStorageQualification: Capture unit "U" has no qualification counter: it has no storage qualification.
QString CaptureCounterRefusal(CaptureCounterUse use, const QString& counterName, const QString& unitName);
