// Where an export may write. An export never replaces a file that the open
// database stands on: the database itself and its wave configuration file
// (a copy would read from the file it replaces), nor the file the database
// was imported from (a simulator's dump, which the viewer cannot make
// again). The default name of an export, built from the database's name,
// is exactly such a file after an import: run.vcd made run.sdf, and the
// VCD export of run.sdf defaults to run.vcd.
#pragma once

#include <QString>

// Whether writing target would replace a file the local database stands
// on: the database or its wave configuration file; knownSource, the file
// the viewer imported it from (empty when it does not know); or the dump
// whose import makes a database of the database's name (run.vcd for
// run.sdf), unless that dump was written by this program's own export.
bool ExportWouldReplaceSource(const QString& target, const QString& database,
                              const QString& knownSource = QString());

// The path with "_1", "_2", ... put before its suffix (run.vcd: run_1.vcd):
// the first that names no file or folder.
QString NextFreeExportName(const QString& path);

// Whether the file begins as this program's VCD export does: an optional
// "$date" line, then its "$version" line.
bool IsOwnVcdExport(const QString& path);
