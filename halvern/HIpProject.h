// An IP's design project (the main program's project file) read for its
// capture units, data groups and signals, which Halvern does not store in
// its own project.
#pragma once

#include "common/ZarRes.h"

class HDrunes;
class HIp;

namespace HIpProject {

constexpr quint32 ErrRead = 0x83001003;

// Rebuilds the IP's capture units from its design project; on failure the
// IP is left without capture units, marked not read (0x83001003 unless the
// path is empty).
ZarRes Load(HIp* ip);
// Every IP of the selected units not read yet; the results merged.
ZarRes LoadAll(HDrunes& drunes);
// True when every IP of the selected units was read; the paths of the
// others are appended to missing when given.
bool AllLoaded(const HDrunes& drunes, QStringList* missing = nullptr);

}  // namespace HIpProject
