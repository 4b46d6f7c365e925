// Result codes of the docking viewer program: 0x82001NNN, its project file.
// Entries carry the text with the file name filled in, severity 4, neither
// shown nor marked for a box: the window shows them.
#pragma once

#include <QString>

namespace NerithCode {
// "Failed to open project file '%1'.": the file cannot be opened for
// reading or for writing.
constexpr quint32 ProjectOpen = 0x82001001u;
// "The selected project file '%1' is not valid.": not a project file of
// this program, or damaged.
constexpr quint32 ProjectInvalid = 0x82001002u;
// "Failed to write project file '%1'.": the file was opened but could not
// be written out in full; the file on disk stays as it was.
constexpr quint32 ProjectWrite = 0x82001003u;
// "The file '%1' is neither a Nerith project (.ner) nor a signal database
// (.sdf).": a file named on the command line that Nerith cannot open.
constexpr quint32 NotProjectOrWaves = 0x82001004u;
// "The project file '%1' names more than 1000 tabs; Nerith opens at most
// 1000.": a project beyond NerithProjectFile::MaxTabs; the window keeps its
// tabs.
constexpr quint32 TooManyTabs = 0x82001005u;
}  // namespace NerithCode

// The code's text with %1 filled with the file name; empty for another code.
QString NerithCodeText(quint32 code, const QString& fileName);
