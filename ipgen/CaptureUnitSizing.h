// Sizing rules of a capture unit that the insertion flow checks and the
// debug core's configuration package is built from: the length of the
// unit's configuration shift register, and the widths of its per-job
// capture counter and run-length counter. Kept here, below the insertion
// flow, so that both the generation and the insertion use one rule.
#pragma once

#include <QtGlobal>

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
CaptureUnitConfigBits CaptureUnitConfigSize(const CfgDBCoreInsertion& coreInsertion,
                                            const CfgDBDesignDebugging* designDebugging, int unitIndex);

// Width of the counter of captures per job: with S the capture memory
// (MiB), n units, D the unit's largest data width and w the upstream job
// width, q = S * 8388608 / n / 32 / w / ceil(D / w) (unsigned, cut to 32
// bits); ceil(log2 q), at least 1.
int CaptureUnitCapturesPerJobBits(const CfgDBSystem& system, const CfgDBCoreInsertion& coreInsertion,
                                  const CfgDBCaptureUnit& unit);
// The same with FifoDepth / 4 in place of 32.
int CaptureUnitRunLengthBits(const CfgDBSystem& system, const CfgDBCoreInsertion& coreInsertion,
                             const CfgDBCaptureUnit& unit);
