// The capture configuration document as the stand-in unit reads it, and
// its trigger and qualification equations applied to the samples of the
// stand-in's design (StandinDesign.h).
#pragma once

#include "DmtGrpc.pb.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace StandinTrigger {

// One condition of an equation term, as the document gives it.
struct Condition
{
    int offset = 0;
    int width = 0;
    int operation = 0;
    QString value1;
    QString value2;
};
struct Equation
{
    std::vector<Condition> andTerm;
    std::vector<Condition> orTerm;
    bool enableAnd = true;
    bool invertAnd = false;
    bool enableOr = false;
    bool invertOr = false;
    bool combineWithAnd = true;
    bool invertCombined = false;
};
// What the unit reads from the capture configuration document.
struct Settings
{
    int transferMode = 1;  // 1 burst, 2 stream
    quint64 nrOfCaptures = 1;
    quint64 samplesPerCapture = 32;
    quint64 triggerPosition = 0;
    int triggerDelay = 0;
    bool triggerCounterEnable = false;
    quint64 triggerCounterValue = 1;
    bool triggerCounterContiguous = false;
    bool qualificationCounterEnable = false;
    quint64 qualificationCounterValue = 1;
    bool storageQualification = false;
    Equation trigger;
    Equation qualification;
};
// False with a reason for a document the unit cannot take, settings then
// left as they were. A number attribute that is given must be a decimal
// number its field holds (an empty text, a word, a sign on an unsigned
// field or a number past the field is refused); an absent one takes its
// default. The transfer mode is 1 or 2, a condition's operation 0 to 7.
bool ParseDocument(const QByteArray& document, Settings& settings, QString& error);

// The probes of a configuration as the unit samples them: each takes the
// design signal of its name, else the next design signal that no probe
// names, in the design's order (none once they are used up: it stays 0).
// The row holds the trigger probes first, then the others.
struct ProbeMap
{
    struct Probe
    {
        int signal = -1;
        int width = 0;
        bool isTrigger = false;
    };
    explicit ProbeMap(const dmtGrpc::CaptureConfig& config);
    // The probes' values at clock t, cut to their widths, in row order.
    void Values(quint64 t, quint32 seed, std::vector<quint64>& out) const;
    // Bit of the trigger bits (the trigger probes one after another).
    int TriggerBit(const std::vector<quint64>& values, int bit) const;

    std::vector<Probe> probes;
    // Trigger bit -> (probe, bit of the probe), for the bits a condition
    // can name (MaxConditionBit and below).
    std::vector<std::pair<int, int>> triggerBits;
    quint64 rowBits = 0;
};

// The highest trigger bit a condition reaches: its offset and its width are
// each read up to 2^20.
constexpr int MaxConditionBit = 2 << 20;

// The bytes one capture takes in the capture memory: its rows (the probes
// and the padding, in whole 16-bit words, at least one word) times the
// samples. False when that exceeds room; *captureBytes is then left alone.
// Computed without overflow for any probes, padding and sample count.
bool CaptureBytesWithin(const ProbeMap& map, quint32 padding, quint64 samplesPerCapture, quint64 room,
                        quint64* captureBytes);

// Whether the equation holds for the values now and one clock before: the
// AND term (true when empty), the OR term (false when empty), then the
// output flags.
bool EquationHolds(const ProbeMap& map, const std::vector<quint64>& now, const std::vector<quint64>& before,
                   const Equation& eq);

}  // namespace StandinTrigger
