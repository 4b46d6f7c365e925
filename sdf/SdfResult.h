// Result codes of the signal database reader and writer. Operations return
// them as int: 0 for success, a negative code for a failure. The encoder's
// own operations return Ok or Failed only.
#pragma once

namespace SdfResult {

enum Code : int {
    Ok = 0,
    Failed = -1,             // the file cannot be named, opened, read or written
    UuidCut = -2,            // the header's file-type UUID runs past the header area
    VersionCut = -3,         // the header's version word runs past the header area
    BadInfoOffset = -5,      // the header's info offset cannot be read
    BadHeaderItem = -6,      // the header's list offset cannot be read, or an unknown header tag
    NotSignalDatabase = -10, // a readable file of another type
    Corrupt = -20,           // damaged, truncated, or still being written
    NewerFormat = -30,       // written by a newer format level
};

}  // namespace SdfResult
