// Unit paths: the unit's home folder and its short form "HOME", shared by the
// unit transport, the pointer files of signal databases on the unit and the
// fusion tool, which reads the unit paths it is sent.
#pragma once

#include <QString>

namespace DruneHomePath {
extern const char* const HomeFolder;  // "/usr/share/drune/home"
// The home folder that "HOME" stands for on this machine: HomeFolder, or
// the folder that ZAR_TEST_UNIT_HOME names (a stand-in unit's home, for
// programs that tests run beside a stand-in unit).
QString LocalHomeFolder();
// The path with the home folder prefix replaced by "HOME"; other paths unchanged.
QString ToRemote(const QString& path);
// The reverse: a path whose first component is "HOME" ("HOME" itself or
// "HOME/...") with that component replaced by the home folder; other paths,
// also those with "HOME" further on ("/x/HOMEWORK.sdf", "a/HOME/b"),
// unchanged.
QString ToLocal(const QString& path);
// Whether the path's first component is "HOME" (a unit path).
bool IsUnitPath(const QString& path);
}  // namespace DruneHomePath
