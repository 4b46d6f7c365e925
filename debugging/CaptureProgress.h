// One capture unit followed by the progress tracking, and the progress of
// its capture as the pages show it. Both are plain values that travel
// through queued signals.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

struct UnitCaptureState;

struct RunningCapture
{
    qint32 logicalUnit = 0;
    qint32 captureUnitIndex = 0;

    bool operator==(const RunningCapture& other) const
    {
        return logicalUnit == other.logicalUnit && captureUnitIndex == other.captureUnitIndex;
    }

    // Registers RunningCapture and CaptureProgress for queued signals.
    static void RegisterMetaTypes();
};

class CaptureProgress
{
public:
    // Progress states, from the ten capture states the unit reports.
    enum State {
        Idle = 0,
        Prefetching = 1,
        WaitingForTrigger = 2,
        Capturing = 3,
        Transferring = 4,
        Encoding = 5,
        Done = 6,
    };

    CaptureProgress();
    // The unit's report: its state mapped, its counters, flags and folder
    // copied; networkError false. A unit state above 9 gives state -1,
    // which has no name.
    explicit CaptureProgress(const UnitCaptureState& unitState);

    // The progress state of a unit capture state 0 to 9; -1 for any other
    // value.
    static qint32 FromUnitState(qint32 unitState);

    // The name of the state, empty when the map has none.
    QString getStateName() const { return stateNames.value(state); }
    bool IsDone() const { return state == Done; }
    // The state name with what went wrong: the aborted steps as
    // " (transfer, encoding aborted)", and " with overflow" for a finished
    // capture that overflowed. A capture the tracking gave up on (its unit
    // stopped answering) reads CaptureNotReceivedStatus instead.
    QString StatusText() const;
    // Whether StatusText reports an overflow (shown as an error).
    bool ShowsOverflow() const { return overflow && state == Done; }

    qint32 state = Idle;
    QMap<qint32, QString> stateNames;
    quint64 captureNr = 0;
    quint64 sampleNr = 0;
    quint8 progress = 0;
    bool captureAborted = false;
    bool transferAborted = false;
    bool encodingAborted = false;
    bool overflow = false;
    // Set only when the tracking gave up on the capture unit: the state is
    // then Done (nothing more is followed), but the capture was not received.
    bool networkError = false;
    QString outputFolder;
};

Q_DECLARE_METATYPE(RunningCapture)
Q_DECLARE_METATYPE(CaptureProgress)
