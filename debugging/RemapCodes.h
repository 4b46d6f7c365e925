// Result codes of probe remapping: the row operations of the remapping
// dialog and of the data group selection, and the remapping file's reader
// and replay. Scripts see them as numbers, so they never change.
#pragma once

#include <QtGlobal>

namespace RemapCode {

enum : quint32 {
    Ok = 0,
    // Row operations.
    NoCaptureUnit = 0x80010701,   // no page, or no valid current tab
    NoDataGroup = 0x80010702,     // the current page has no current data group
    RangeHoldsBus = 0x80010703,   // a row of a make-bus range is already a bus
    RowOutside = 0x80010704,      // a row, or a range's last row, outside the group
    InvalidJson = 0x80010705,     // remapping file: parse error (or too large)
    NotABus = 0x80010705,         // split of a single probe (the operation tells the two apart)
    DataGroupNotFound = 0x80010706,
    ProjectInUse = 0x80010707,    // a work (insertion run, ECO flow) uses the project's records
    // Remapping file.
    FileNotFound = 0x80010781,
    InvalidFormat = 0x80010783,
    InvalidCommand = 0x80010784,
    ResetNotBoolean = 0x80010785,
    KeyCount = 0x80010786,
    ActionNotObject = 0x80010787,
    MemberNotString = 0x80010788,
    InvalidMember = 0x80010789,
    MissingField = 0x8001078A,
    ProbeNotFound = 0x8001078B,
    RangeBackwards = 0x8001078C,
    CaptureUnitNotFound = 0x8001078D,
    NoCurrentCaptureUnit = 0x8001078E,
    DataGroupNotInUnit = 0x8001078F,
    MixedBus = 0x80010790,
};

}  // namespace RemapCode
