// The capture memory of a logical unit between the unit (MBytes, 2^20
// bytes, per capture unit) and the project (bytes, per capture unit): the
// conversions, the allocation editor's entries for a project, and sending an
// allocation to the unit before the project takes it.
#pragma once

#include "MemoryAllocationEntry.h"

#include "common/ZarRes.h"

#include <QMap>
#include <QString>

class CfgDB;
class CfgDBDesignDebugging;
class DcCfgList;
class DcCfgLogicalUnit;
class DcCfgSession;
class DruneClient;

// Bytes of a capture memory of that many MBytes.
quint64 CaptureMemoryBytes(quint32 megabytes);
// MBytes of a capture memory in bytes (whole MBytes, rounded down).
quint32 CaptureMemoryMBytes(quint64 bytes);

// Writes each capture unit's memory (index to MBytes) into the project's
// capture-unit settings, in bytes; a capture unit of the project without an
// entry gets 0. True when a value changed.
bool ApplyCaptureMemory(CfgDBDesignDebugging& settings, const QMap<int, quint32>& megabytesByIndex);

// The logical unit's capture units as index to MBytes.
QMap<int, quint32> CaptureMemoryOf(const DcCfgLogicalUnit& logicalUnit);

// Where an allocation goes: the client's current unit, its current session
// and that session's first logical unit.
struct DcMemoryTarget
{
    QString unitName;
    const DcCfgSession* session = nullptr;
    const DcCfgLogicalUnit* logicalUnit = nullptr;
};

// False when any of the three is missing.
bool CurrentMemoryTarget(const DcCfgList& units, DcMemoryTarget& target);

// One entry per capture unit of the project, in capture-unit order: its
// name, its widest data group as probe count and its memory in MBytes.
MemoryAllocationEntries CaptureMemoryEntries(const CfgDB& project);

// Sends the allocation (entry position = capture-unit index, to MBytes) to
// the unit; only when the unit took it, writes it into the project in bytes.
// The project is left as it was on failure.
ZarRes SendCaptureMemory(DruneClient& client, const DcMemoryTarget& target, CfgDB& project,
                         const QMap<int, quint32>& megabytesByIndex);
