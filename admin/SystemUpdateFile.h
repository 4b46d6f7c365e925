// The description inside a unit update file (extension "duf"): a zip
// archive whose entry "index.xml" names the file kind, the software
// version, the update type and a description. The client reads only that
// entry; the whole file goes to the unit unchanged.
#pragma once

#include "common/ZarRes.h"

#include <QString>

class QFile;

struct SystemUpdateFileInfo
{
    QString path;
    QString version;
    QString type;
    // Lines separated by the two characters backslash and n.
    QString info;
};

namespace SystemUpdateFile {

// The "Id" that marks an update file.
inline const QString FileId = QStringLiteral("4b3bb829-802d-4248-8343-4945deb7faf2");
// An index larger than this is no description: the archive is refused
// before it is inflated.
constexpr qint64 MaxIndexBytes = 1024 * 1024;

// The description as the log view shows it: version, type, and every
// description line indented by three spaces.
QString DescriptionText(const SystemUpdateFileInfo& info);

}  // namespace SystemUpdateFile

// Fills info from the file at path. Errors (%1 the path): 0x90070001
// "System update file \"%1\" not found.", 0x90070002 "... is not
// readable.", 0x90070003 "... is corrupted." (no zip, no "index.xml", an
// index that is no XML or is too large), 0x90070004 "... is invalid." (the
// first element's "Id" is not the update file's).
ZarRes ReadSystemUpdateFileInfo(SystemUpdateFileInfo& info, const QString& path);

// Opens the update file at path for reading, only a regular file and
// without waiting on a pipe. Errors as above: not found, not readable (with
// the system's reason or what the file is instead).
ZarRes OpenSystemUpdateFile(QFile& file, const QString& path);
