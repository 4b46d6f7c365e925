// Sizing rules of a capture unit that the insertion flow checks and the
// debug core's configuration package is built from: the length of the
// unit's configuration shift register, and the widths of its per-job
// capture counter and run-length counter. Kept here, below the insertion
// flow, so that both the generation and the insertion use one rule.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QUuid;

class CfgDBCaptureUnit;
class CfgDBCoreInsertion;
class CfgDBDesignDebugging;
class CfgDBSystem;

// 1 for 0, else the number of binary digits of the value taken as
// unsigned (1 for 1, 10 for 1023, 32 for -1).
int BitWidthOf(qint32 value);

// The bits of a capture unit's configuration vector, by field, LSB first in
// this order; the core decodes the same layout (zri_capture_unit).
struct CaptureUnitConfigBits
{
    int groupSelect = 0;     // ceil(log2 G) when the unit has 2 groups or more
    int triggerWords = 0;    // 6 words of T bits per trigger unit
    int matchModes = 0;      // 2 bits per trigger unit
    int eventModes = 0;      // 2 bits per trigger unit
    int compareModes = 0;    // 8 bits per trigger unit of the compare type
    int counters = 0;        // W bits per trigger unit
    int counterEnables = 0;  // 1 bit per trigger unit when counters exist
    int crossUnit = 0;       // 3 bits per trigger unit and unit, plus 1 per unit, with 2 units or more
    int qualification = 0;   // 1 with storage qualification
    int totalBits = 0;
    int bytes = 0;           // (totalBits + 7) / 8
};

// The configuration vector of the unit at that index of the section's
// capture units (all zero for an index outside the list).
CaptureUnitConfigBits CuConfigurationBytes(const CfgDBCoreInsertion& coreInsertion,
                                           const CfgDBDesignDebugging* designDebugging, int unitIndex);

// Width of the counter of captures per job: with S the capture memory
// value of the System section, C the units, D the unit's largest data
// width, K the upstream job width and Q = ceil(D / K),
// n = S * 8388608 / C / 32 / K / Q (64-bit product, unsigned divisions left
// to right, cut to 32 bits); 1 for n = 1, else the bit width of n - 1 (32
// for n = 0). -1, with *error set, when a divisor would be zero: no capture
// unit, no data or job width.
int CapturesPerJobBits(qint64 memorySize, const CfgDBCoreInsertion& coreInsertion, const CfgDBCaptureUnit& unit,
                       QString* error = nullptr);
// The same with FifoDepth / 4 in place of 32; -1 also for a FifoDepth
// below 4.
int RunLengthCounterBits(qint64 memorySize, const CfgDBCoreInsertion& coreInsertion, const CfgDBCaptureUnit& unit,
                         QString* error = nullptr);

// The 16 bytes of the Uuid, in the order of its text form.
QByteArray UuidToBytes(const QUuid& uuid);

// The clock cycles from a probe to the capture memory: 19 for the standard
// IP (type 0), 13 for the extended-width IP (type 1), 0 for other types;
// plus the unit's pipeline stages, plus 2 for the extended-width IP with
// data resynchronisation.
int CapturePipelineDepth(quint32 ipType, const CfgDBCaptureUnit& unit);
