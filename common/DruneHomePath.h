// Unit paths: the unit's home folder and its short form "HOME", shared by the
// unit transport and the pointer files of signal databases on the unit.
#pragma once

#include <QString>

namespace DruneHomePath {
extern const char* const HomeFolder;  // "/usr/share/drune/home"
// The path with the home folder prefix replaced by "HOME"; other paths unchanged.
QString ToRemote(const QString& path);
// The reverse: a path whose first component is "HOME" ("HOME" itself or
// "HOME/...") with that component replaced by the home folder; other paths,
// also those with "HOME" further on ("/x/HOMEWORK.sdf", "a/HOME/b"),
// unchanged.
QString ToLocal(const QString& path);
}  // namespace DruneHomePath
